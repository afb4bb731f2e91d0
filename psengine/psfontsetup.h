// The job's font set-up: before the first page every font of the job's
// font list is settled as a font the printer holds (re-encoded under a name
// of its own), an installed Type 1 font downloaded by the job, a Type 3
// font of glyph bitmaps, a Type 1 font built from the glyph outlines, or
// left to be drawn as outlines.
#pragma once

#include <cstdint>
#include <string>

#include "fontman/fmfaces.h"
#include "fontman/fontman.h"
#include "printman/printjob.h"
#include "printman/reslist.h"

// The pass over the font list (the job start calls it inside the set-up);
// downloadPass 0 only names the fonts, 1 writes the downloads.
void PsSetupFonts(PrintJob* job, int downloadPass);
// The Type 3 font of the entry from glyph bitmaps at the device's size: 1
// when written completely, 0 when not written or cut short.  The weight
// suffix is appended to base (size bytes); the font's name goes to name.
int PsDefineType3Font(PrintJob* job, FontEntry* entry, char* base, int baseSize, char* name, int nameSize);

// Installed Type 1 fonts: downloaded from their file, or the printer's
// copy re-encoded.  1 also when nothing was downloaded; 0 when the font
// cannot be named or its file cannot be read.
int PsDownloadPrinterFont(PrintJob* job, FontHandle font, FontEntry* entry, FontList* list, int index,
                          int downloadPass, const FaceInfo* face);
// 0 failed, 1 the font's file must be downloaded, 2 the printer holds it
// (or an earlier entry settled it).  name and second get up to 90 bytes;
// *driverKind the name kind the driver or the earlier entry gives.
int PsFindPostScriptName(PrintJob* job, const char* faceName, int styleClass, FontEntry* entry, FontList* list,
                         int index, char* name, char* second, int* driverKind);
// The printer driver's name of a face (its download escapes); 1 when it
// named it, with *nameKind 1 the printer holds it or 2 the driver sent it.
int PsQueryDriverFace(HDC dc, const char* faceName, BOOL bold, BOOL italic, char* name, int nameSize, int* nameKind);
// True when the printer lists a device font of the face, weight class and
// slant.
BOOL PsHasDeviceFace(HDC dc, const char* faceName, BOOL bold, BOOL italic);
// A Type 1 font built from the face's glyph outlines, downloaded: 1 when
// the entry was settled, 0 without codes or when the build fails.
int PsDownloadOutlineFont(PrintJob* job, FontHandle font, FontEntry* entry, FontList* list, int index,
                          const FaceInfo* face, int downloadPass);
// Re-encodes a printer font to the Windows character set under a name of
// its own (with its widths in the download pass); that name goes to out.
void PsWriteReencode(PrintJob* job, FontHandle font, FontEntry* entry, FontList* list, int index,
                     int downloadPass, const FaceInfo* face, const char* postScriptName, char* out, int outSize);
// Route through the printer, a font the printer holds: 1, or 0 when the
// driver cannot name the face.
int PsReencodeDriverFont(PrintJob* job, FontEntry* entry, FontList* list, int index, const char* faceName);
// A block of a 16-bit length and that many bytes, written raw (the print
// file gets the bytes, the printer's pass-through the whole block).  0
// after an abort or on a short write (which sets the abort flag).
int PsEmitRawBlock(PrintJob* job, const void* block);

// The index of a done earlier entry (kind 3 with codes above 32 used) of
// the same face and style, or -1.
int PsFindDoneFont(const FontList* list, int index);

// The questions the set-up asks the font manager and the system (the font
// manager's own unless replaced, for tests).  type1File answers the path
// of the installed Type 1 font file of a face and style class (0 regular,
// 1 italic, 2 bold, 3 bold italic) and its PostScript name.
struct PsSetupServices {
  FontHandle (*select)(int faceIndex, uint32_t style, int height);
  BOOL (*release)(FontHandle font);
  BOOL (*faceInfo)(int index, FaceInfo* info);
  BOOL (*displayName)(FmFaceDisplayRequest* request);
  BOOL (*glyphBitmap)(FontHandle font, UINT code, RECT* box, HmHandle* block, void** bits, DWORD* byteCount);
  BOOL (*type1File)(const char* faceName, int styleClass, std::string* path, std::string* postScriptName);
};
void PsSetSetupServices(const PsSetupServices* services);
const PsSetupServices* PsGetSetupServices();

// The face file the platform's font list holds for a face name and style
// class when it is a Type 1 file (the rasteriser's answer on this system):
// its path and the /FontName its clear text defines.
BOOL PsFindType1File(const char* faceName, int styleClass, std::string* path, std::string* postScriptName);
// The /FontName of a Type 1 font file's clear text (PFB or PFA), at most
// size - 1 characters of what a PostScript name holds; 0 without one.
BOOL PsReadType1FontName(const uint8_t* bytes, size_t size, char* out, int outSize);
