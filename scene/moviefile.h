// Movie files: the writers a render feeds frame by frame (through the AVI
// file library, to an export filter, or raw into a caller's file), the
// packed bitmaps they take, and the movie module's error state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mac/mactypes.h"
#include "platform/gdi/wingdi.h"
#include "platform/vfw/vfw.h"

class CFile;
struct GrafPort;

// Error class of the last movie operation: -1 none, 1 the compressed stream
// could not be made, 2 the file or its stream could not be created, 4 a
// frame could not be written.
extern int32_t MovErrorClass;
// Non-zero while the current movie goes to an export filter.
extern int32_t MovExportMode;

enum : int32_t {
  kMovErrNone = -1,
  kMovErrCompressor = 1,
  kMovErrCreate = 2,
  kMovErrFrame = 4,
};

// Status codes of the movie steps.
enum : int32_t {
  kMovStatusBadArg = 0x30000,
  kMovStatusFailed = 0x50000,
};

// The compression options the compressor dialog chose (fccHandler "DIB "
// or "MJPG"); AviOpenCompressed hands them to AVIMakeCompressedStream.
AVICOMPRESSOPTIONS* AviCompressOptions();

// The movie content choice a running render fixed at its start (-1: none,
// then the content-choice hook is asked).  The render command sets it so
// that every read during the render answers the same value.
void AviSetRenderContentChoice(int32_t choice);
int32_t AviGetRenderContentChoice();

// The movie block of the render output.
struct MovieOutput {
  FileSpec file;              // copy of the output's location
  RECT frameRect;
  PAVIFILE aviFile;           // null when not open
  PAVISTREAM plainStream;
  PAVISTREAM compStream;
  CFile* rawArchive;          // null unless the caller gave one
  int32_t extraBytes;         // what the caller appends after the frames
  int32_t frameCounter;       // the next frame's index (32 bits: long movies)
  int16_t framesPerSecond;
  int32_t rangeStartSec;      // whole seconds, cut toward zero
  int32_t rangeEndSec;
  int32_t frameCount;         // the frames the render loop makes; 0: from the seconds
};

// The number of frames a render of [start, end] makes at fps: frame i at
// start + i / fps while that is not past end (a thousandth of a frame of
// slack for rounding), so 0-1 s at 10 fps is 11 frames.  0 for fps <= 0 or
// end < start.  The frame loop and the movie headers share this count.
int32_t MovFrameCount(float start, float end, int32_t fps);

// Colour-table entries of a 40-byte or 12-byte bitmap header in memory.
uint32_t AviDibColourCount(const void* header);
// Colour-table bytes: entries x 4 (40-byte header) or x 3 (core header).
uint16_t AviDibPaletteSize(const void* header);
// A packed bitmap (header, colour table, bottom-up rows) of the bitmap in
// movable global memory, at `bits` (0: the bitmap's own; up to 1, 4, 8,
// else 24), or null.  The caller frees it with GlobalFree.
HGLOBAL AviPackedDibFromBitmap(HBITMAP bitmap, DWORD compression, int32_t bits, HPALETTE palette);
// The placeholder picture of a movie without rendered frames (the only
// frame such a movie gets) as a packed 24-bit DIB in global memory, which
// the caller frees; null when memory runs out.  The compressor chooser
// shows it as its sample frame.
HGLOBAL AviPlaceholderPackedDib();

// Raw route: the headers of an uncompressed movie of frameCount frames,
// with room for extraBytes after them inside the form; counter := 0.  1, or
// 0 when the movie would pass the 32-bit sizes, a rate or scale is not
// positive, or a write failed.
int32_t AviWriteRawHeader(CFile* archive, HBITMAP bitmap, int32_t bits, int32_t rate, int32_t frameCount,
                          int32_t scale, int32_t* counter, int32_t extraBytes);
// One "00db" chunk of the bitmap's rows; counter + 1.  1, or 0 on failure.
int32_t AviWriteRawFrame(CFile* archive, HBITMAP bitmap, int32_t bits, int32_t* counter);

// Opens a movie through the AVI file library for frames like the bitmap;
// the outcome shows in MovErrorClass and in the handles.  The result of
// setting the format (or the failure that stopped the opening).
HRESULT AviOpenCompressed(const char* path, PAVIFILE* file, PAVISTREAM* compressed, PAVISTREAM* plain,
                          HBITMAP bitmap, int32_t bits, int32_t rate, int32_t length, int32_t scale,
                          int32_t* counter);
// Writes the bitmap's rows as sample *counter; counter + 1.  1, or 0 on
// failure or without a stream (MovErrorClass 4 unless already set).
int32_t AviWriteCompressedFrame(PAVISTREAM compressed, HBITMAP bitmap, int32_t bits, int32_t* counter);
// Releases the streams and the file (which finishes the movie) when the
// library was started by AviOpenCompressed; always 1.
int32_t AviCloseCompressed(PAVIFILE file, PAVISTREAM compressed, PAVISTREAM plain);

// Starts the movie with the frame of the port: 0, 0x50000 when the frame
// could not be written, 0x30000 for a frame rate of 0 or less (nothing
// opened).  The placeholder route (content choice 0, compressed) answers 1
// on success and 0 on failure.
int32_t AviBeginMovie(GrafPort* framePort, MovieOutput* movie);
// Writes the port's frame: 0, or 0x50000 (the movie is then closed).
int32_t AviWriteFrame(GrafPort* framePort, MovieOutput* movie);
// The rows AviWriteFrame writes for the port's frame outside an export
// (the packed bitmap's rows at the port's depth), into `out`: their bytes,
// or 0 when they could not be made or pass `room`.
size_t AviPackFrameRows(GrafPort* framePort, uint8_t* out, size_t room);
// Writes rows from AviPackFrameRows as the movie's next frame (raw or
// through the AVI file library; null rows fail): 0, or 0x50000 (the movie
// is then closed).
int32_t AviWritePackedFrame(MovieOutput* movie, const uint8_t* rows, size_t bytes);
// Finishes the movie: 0, or 0x50000 when the export failed.
int32_t AviEndMovie(MovieOutput* movie);
