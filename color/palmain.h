// Palettes in memory and the palette context: the colour library's
// per-client state with its three palettes.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"
#include "suite/runtime/hmem.h"

struct ClrTransformSet;
struct RasterBitmap;
struct RasterContext;

constexpr int kPalNameBytes = 32;        // stored names: at most 31 characters
constexpr int kPalEntryBytes = 44;       // a stored PaletteEntry
constexpr int kPalEditMax = 3006;        // edits and text loads keep counts at most this
constexpr int kPalEmptyEntries = 100;    // the block an emptied palette gets
constexpr int kPalFileNameBytes = 264;

// One named colour.  In memory the block of a palette is an array of these;
// files hold them field by field (palfile).
struct PaletteEntry {
  ColourRecord colour;
  char name[kPalNameBytes];
};
static_assert(sizeof(PaletteEntry) == kPalEntryBytes, "entries are packed 44-byte records");

struct Palette {
  int32_t type;           // PALETTE_TYPE now loaded, 0 before any load
  HmHandle entries;       // block of PaletteEntry, capacity > count where kept so
  int32_t count;
  char fileName[kPalFileNameBytes];
  int32_t loadResult;
  int32_t modified;       // 1 after an edit, 0 after a load
  int32_t changed;        // 1 after an edit, a text load, a failed load, a clear
};

// The colour library's per-client state.  The colour-management and user
// interface members are filled by the layers that own them.
struct PaletteContext {
  Palette custom;         // type 5
  Palette shared;         // the predefined type loaded last, or the working list
  Palette second;         // type 4
  LPSTR configFile;       // points at configFileBuffer
  char configFileBuffer[260];
  LPSTR customDir;        // points at customDirBuffer; ends with a separator
  char customDirBuffer[260];
  HWND owner;             // told of every edit (PalNotifyOwner)
  uint8_t currentType;
  uint8_t dialogModel;
  int32_t halftone;
  int32_t paletteDisplay;
  HPALETTE logicalPalette;
  int32_t realised;
  int32_t palettePresent;
  int32_t calibration;
  ClrTransformSet* transformSet;
  void* displayRecord;    // the raster engine's display record
  HmHandle ownHandle;
  int32_t printerTransforms;
  int32_t slotGroupPreference;
  // The colour user interface's fields (color/ui): the two swatch bitmaps
  // (RGB and CMYK, the size of the last swatch drawn) and that swatch's
  // rectangle, the drawing context that fills them, and the rollup and
  // dialog paint-area pictures.  The display record is displayRecord.
  RasterBitmap* uiRgbSwatch;
  RasterBitmap* uiCmykSwatch;
  int32_t uiSwatchRect[4];
  RasterContext* uiDrawing;
  RasterBitmap* uiRollupPicture;
  RasterBitmap* uiDialogPicture;
  int32_t paletteWindowOption;  // the last field
};

// The message the owner window receives after an edit: wParam 1026, lParam 0.
constexpr UINT kPalOwnerMessage = 0x4803;
constexpr WPARAM kPalOwnerNotifyCode = 1026;
void PalNotifyOwner(PaletteContext* context);

// Frees a palette's block; count 0.
void PalFreeEntries(Palette* palette);
// Gives the palette a new zero-filled block of n entries (the old one is
// freed) and count 0; 1, or 0 when it cannot be had.
BOOL PalNewBlock(Palette* palette, int entries);
// Makes the block hold at least n entries; 1, or 0 when memory runs out.
BOOL PalEnsureCapacity(Palette* palette, int entries);

// Appends to the custom palette and notifies the owner: the new index, or
// -1 when memory runs out or the block is missing.  A full palette (3006
// entries or more) has its last entry replaced instead.
int PalAppendEntry(PaletteContext* context, const ColourRecord* colour, LPCSTR name);

// Fills the shared palette with the catalogue's spot inks (type 3); 1, or 0
// when the catalogue cannot be opened or memory runs out.
BOOL PalBuildInkPalette(PaletteContext* context);
