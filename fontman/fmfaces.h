// The installed face list: the faces that can be selected by index, each
// with the style mask of the eighteen weight and slant styles it has.
// Built at start-up from the screen's TrueType faces and the faces the Type 1
// rasteriser offers; printer faces are added on request.
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/wingdifont.h"

// Flags of FaceInfo.
#define FM_FI_SYMBOL 0x01
#define FM_FI_TEXT 0x02
#define FM_FI_PRINTER 0x04
#define FM_FI_LISTED 0x08
#define FM_FI_CONFIRMED 0x10

// Face kinds.
#define FM_KIND_TYPE1 0
#define FM_KIND_GDI 1

struct FaceInfo {
  char faceName[32];
  LONG faceIndex;
  DWORD styleMask;
  DWORD kind;
  DWORD flags;
};

// The face of an index of the list (0 or more), or the slot face of -20..-1
// while a slot carries it.  0 for any other index or a null pointer.
BOOL FmGetFaceInfo(int index, FaceInfo* info);
// Calls proc for each text face (symbol clear) or symbol face (set), in list
// order, until it returns 0.  1 when every record could be read.
typedef BOOL (*FmFaceProc)(const FaceInfo* face, void* user);
BOOL FmForEachFace(FmFaceProc proc, void* user, BOOL symbol);
// The face of exactly this name; without one *notFound is 1 and the default
// face is described.
BOOL FmParseFaceSpec(LPCSTR name, FaceInfo* info, BOOL* notFound);

struct FmFaceDisplayRequest {
  int faceIndex;
  DWORD style;
  LPSTR name;
  int nameSize;
  LPSTR residentName;  // optional
  int residentSize;
  BOOL* resident;      // optional
};
// The face name and, when asked, the PostScript name of a printer-resident
// font from [PSResidentFonts] of the font ini file (key: face name followed
// by the style text).
BOOL FmGetFaceDisplayName(FmFaceDisplayRequest* request);
// [FontMapV20]: a mapped face (in the list, confirmed) and one of the four
// numbers chosen by the style 0x40, 0x80, 0x1000, 0x2000; otherwise the
// default face, style and the number 1000 with *defaulted 1.
BOOL FmGetFontMap(LPCSTR face, DWORD styleMask, int* faceIndex, DWORD* style, int* number, BOOL* defaulted);
BOOL FmGetMappedFaceName(LPCSTR face, LPSTR buffer, int size);
// The first face GDI enumerates for the name, with the style bit of its
// weight and italic in the low 18 bits of *styleMask.
BOOL FmFindEnumeratedFace(LPCSTR face, LPSTR buffer, int size, DWORD* styleMask);

int FmGetFaceCount();
int FmGetTextFaceCount();
int FmGetSymbolFaceCount();
BOOL FmGetFaceAlias(int index, LPSTR buffer, int size);

// 1 when the Type 1 rasteriser is available and renders the LOGFONT's face.
BOOL FmIsType1Available(const LOGFONTA* font);
// Enumerates again and confirms the faces; 1 when every step succeeded and
// no slot was in use.
BOOL FmRefreshFaces();
// Adds the resident fonts of a printer context.
BOOL FmAddPrinterFaces(HDC* dc);

// Lookups.  By exact name (bytes, with case): the index or -1.  By name
// without case and one single style bit (0x1 to 0x8000) that the face has:
// the index or -1.
int FmFindFaceExact(LPCSTR name);
int FmFindFaceStyle(LPCSTR name, DWORD style);
BOOL FmIsFarEastFace(int index);
// The vertical ("@" name) counterpart of a Far-East face and back; the same
// index when there is none.
int FmVerticalFace(int index);

// The style bit of a weight (100..900) and slant; below 100 gives 0x1.
DWORD FmStyleBitOfWeight(int weight, BOOL italic);
// Keeps the lowest of several style bits; a bit the face lacks becomes 0x40
// when the face has it, else the face's lowest style bit below 0x10000.
// The bits above the 18 style bits are kept.
DWORD FmAdjustStyleToFace(int faceIndex, DWORD style);
