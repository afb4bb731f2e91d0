// Module state shared by the font manager's files.  Private.
#pragma once

#include "fontman/fmfaces.h"
#include "platform/base/windef.h"

#define FM_SLOT_COUNT 20
#define FM_MODULE "FMfntman"
#define FM_TT_MODULE "FMttf"

// Record flags of a face (the FaceInfo flags differ).
#define FM_FR_SYMBOL 0x01
#define FM_FR_TEXT 0x02
#define FM_FR_FAREAST 0x04
#define FM_FR_PRINTER 0x08
#define FM_FR_LISTED 0x10

#define FM_STATE_CONFIRMED 1
#define FM_STATE_PENDING 2

struct FmFaceRecord {
  char alias[16];
  char name[32];
  DWORD styleMask;
  DWORD kind;
  DWORD state;
  DWORD flags;
};

// The face list.
bool FmFaceRecordAt(int index, FmFaceRecord* out);
void FmFacesClear(LPCSTR fontsDir);
bool FmFacesFree();
bool FmFacesEnumerate(HDC dc, int option);
bool FmFacesAddType1(HDC dc);
void FmFacesReadOptimization();
// Adds a face or merges it into the record of the same name and printer flag.
bool FmFaceAdd(LPCSTR name, LPCSTR alias, DWORD styleMask, bool symbol, bool farEast, bool printer, DWORD kind,
               DWORD state);

// Defaults chosen at start-up.
extern int g_fmDefaultFace;
extern DWORD g_fmDefaultStyle;

// Slots, for the face list's refresh.
bool FmSlotsAllFree();
void FmSlotsZeroUnused();
