// The lists a print job collects in its resource pass: the plate list (the
// four process plates and one plate per spot ink, each with its screen),
// the font-character list and the resource-name list, all in handle
// memory; and the default screens of the plates.
#pragma once

#include <cstdint>

#include "printman/printjob.h"

constexpr int kFontCodesMax = 256;
constexpr int kResourceNameMax = 260;  // bytes of a name slot, terminator included

// One entry of the font-character list (744 bytes).
struct FontEntry {
  int32_t reserved0;
  int32_t height;
  int32_t reserved2[2];
  int32_t faceIndex;
  uint32_t style;
  int32_t resourceClass;  // 1 the printer holds it, 2 the job downloads it (font download)
  int32_t reserved7;
  int32_t codeCount;
  uint32_t state;         // 0x100 used, 0x400 a code above 32; low byte the font kind
  int32_t type3Allowed;
  int32_t printerHolds;
  int32_t nameKind;
  char names[2][90];      // from byte 52
  uint16_t codes[kFontCodesMax];  // from byte 232
};
static_assert(sizeof(FontEntry) == 744, "font entries are 744 bytes");

struct FontList {
  int32_t capacity;
  int32_t count;
  FontEntry entries[1];
};

// The font as the resource pass describes it.
struct FontKey {
  int32_t faceIndex;
  int32_t height;
  uint32_t style;
};

struct NameList {
  int32_t free;
  int32_t count;
  char** slots;
};

HmHandle ResListCreatePlates();
int ResListAddColourPlate(HmHandle plateList, const ColourRecord* colour, PaletteContext* context, int* allProcessOut);
BOOL ResListPlateExists(const PlateList* list, const ColourRecord* colour);
void ResListResetProcessPlates(HmHandle plateList);
PlateList* ResListGrowPlates(HmHandle plateList, int capacity);
void ResListMovePlate(PlateList* list, int from, int to);
void ResListMergePlates(PrintJob* job, HmHandle pagePlates, HmHandle jobPlates);
void ResListCopySelection(PrintJob* job);
int PmMarkSheetPlates(PrintJob* job);
BOOL ResListPlateUsedByPage(PrintJob* job, const PlateList* pagePlates, const PlateList* jobPlates,
                            const ColourRecord* colour, int plateIndex);
BOOL ResListHasSpotPlates(PrintJob* job, const PlateList* list);
int ResListMaxPlateFrequency(PrintJob* job);
void ResListSetFrequency(PrintJob* job, double frequency);
void ResListResetScreens(PrintJob* job);
int PmGetScreenFrequency(int resolution);

HmHandle ResListCreateFonts();
// Records a code of a font; 0 on failure, also when the font already holds
// 256 codes (no room for more).
int ResListAddFontChar(HmHandle fontList, const FontKey* font, int code, int type3Allowed, int printerHolds,
                       const char* name);
BOOL ResListFindFont(const FontList* list, const FontKey* font, int* indexOut);

HmHandle ResListCreateNames();
// Adds a name unless it is there (names are cut at 259 characters).
int ResListAddString(HmHandle nameList, const char* text);
BOOL ResListContainsString(const NameList* list, const char* text);
int ResListGrowNames(HmHandle nameList, int capacity);
void ResListFreeNames(HmHandle nameList);
// A private copy of a name list with copies of its texts, or 0.
HmHandle ResListDuplicateNames(HmHandle nameList);
