// The render output: the one record a render hands each finished frame to,
// which routes it by output kind (4: the movie), and the movie file dialog
// that chooses between an AVI movie and an export format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mac/mactypes.h"
#include "scene/moviefile.h"

struct GrafPort;

enum : int16_t { kOutputMovie = 4, kOutputSeries = 2 };
enum : uint8_t { kMovieStateFirst = 1, kMovieStateRunning = 3 };
enum : int32_t { kMovStatusNoMovies = 0x4B50000 };

// The picture-series record of kind 2 (its steps do nothing yet).
struct PictureSeries {
  FileSpec file;
  RECT rect;
  int32_t state;
};

struct RenderOutput {
  FileSpec file;
  uint8_t numberedNames;   // completes output names (set by every render)
  int16_t kind;            // 4 the movie; 1, 2, 3, 5 do nothing and succeed
  int16_t antialias;       // 0..3
  float outputScale;
  int16_t framesPerSecond;
  uint8_t flagB;
  uint16_t background[3];
  int32_t firstFrame;      // frames counted from 1 at time 0 (32 bits: long movies)
  int32_t currentFrame;
  uint8_t movieState;      // 1 before the first frame, 3 running
  MovieOutput movie;
  PictureSeries series;
};

// The one render output; 0.
int32_t MovGetOutput(RenderOutput** out);
// The first frame number of a range start: trunc(fps x start + 0.001 + 1).
int32_t MovFirstFrameNumber(int32_t framesPerSecond, float rangeStart);
// Arms the output before the first frame: 0, 0x30000 without an output,
// 0x4B50000 for a movie while movie support is off, or a naming status.
int32_t MovOpenOutput(RenderOutput* output);
// Hands a frame to the output (antialiased 32-bit frames through the alpha
// pass); the status of its output.
int32_t MovOutputFrame(GrafPort* port, RenderOutput* output, const RECT* frame, const RECT* second);
// The frame as it is; advances the current frame number on success.
int32_t MovOutputFrameDirect(RenderOutput* output, GrafPort* port, const RECT* frame, const RECT* second);
// Whether the output's next frame may come packed (a running movie, not
// to an export filter): then MovOutputPackedFrame writes what
// MovOutputFrame would write for the port MovPackOutputFrame packed.
bool MovOutputTakesPackedFrames(const RenderOutput* output);
// Whether the output's frames after its first may come packed: it takes
// them now, or it is a movie that has not begun (its first frame begins it).
bool MovOutputMayTakePackedFrames(const RenderOutput* output);
// The rows the movie takes for the port's frame (after the alpha pass of
// MovOutputFrame) into `out`: their bytes, or 0 when they could not be
// made or pass `room`.  The port's pixels are left as they were.
size_t MovPackOutputFrame(GrafPort* port, const RenderOutput* output, const RECT* frame, uint8_t* out, size_t room);
// Writes packed rows as the movie's next frame: MovOutputFrame's status
// (0x30000 when the output takes no packed frames); advances the current
// frame number on success.
int32_t MovOutputPackedFrame(RenderOutput* output, const uint8_t* rows, size_t bytes);
// The write of MovOutputPackedFrame alone, for an output that takes packed
// frames: neither checked nor counted, and touching only the movie's file
// (its handles, the movie library and its error class), so that a thread of
// its own may write while the program's thread leaves the movie alone.
int32_t MovWritePackedRows(RenderOutput* output, const uint8_t* rows, size_t bytes);
// 0, the movie's closing status, or 0x30000 without an output.
int32_t MovCloseOutput(RenderOutput* output);
// Completes a name while numbered names are on: an empty one becomes " f"
// and the current frame number in five digits; a file name without a dot
// gets ".AVI".  0, or 0x30000.
int32_t MovMakeOutputName(RenderOutput* output, FileSpec* record);

// The movie file dialog's filter string: the AVI entry (text 61492, its "-"
// between description and pattern), then every export pair whose
// description does not hold "AVI"; *aviEntry gets the 1-based list position
// of the pair that does (0: none).  A run of zero-terminated strings ended
// by an empty one, from malloc (the caller frees it), or null.
char* MovBuildMovieFilter(const char* filterList, int32_t* aviEntry);
// The export list's pair (1-based) that dialog entry `entry` stands for:
// 0 for entry 1 (the AVI movie) or an entry out of range.
int32_t MovFilterEntryToPair(int32_t entry, int32_t aviEntry, const char* filterList);
// The name the movie file dialog proposes: the current scene's name with
// ".avi" in place of its extension; empty without a scene.
std::string MovProposedMovieName();
// Runs the movie file dialog; on OK and an accepted format stores the path
// in outPath (outSize bytes with its end) and in the output's location,
// tells the document and remembers the folder.  1, else 0.
int32_t MovAskMovieFile(char* outPath, size_t outSize, FileSpec* outputFile);

int32_t MovCreatePreviewWindow(void** frame, void** child, int32_t visible);
HWND MovAttachPreview(void* view, void* child);
int32_t MovDestroyPreviewWindow(void* frame, void* child);
