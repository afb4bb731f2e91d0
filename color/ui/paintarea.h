// The paint area's class and pictures: the rollup and dialog paint-area
// pictures of the colour UI context, loaded from the BMP files that
// [Config] RollupPaintArea and PaintArea name, and the small BMP reader
// behind them.
#pragma once

#include "color/palmain.h"
#include "platform/base/windef.h"

struct RasterBitmap;

// The dialog paint-area picture in dialog units (the rollup's comes from
// PaintAreaRollupSize).
constexpr int kPaintAreaDialogWidth = 90;
constexpr int kPaintAreaDialogHeight = 61;

BOOL PaintAreaRegister(HINSTANCE instance);
void PaintAreaUnregister(HINSTANCE instance);

// Messages of the paint area, and those it sends its parent.
constexpr UINT PAN_PICKED = 2074;  // posted: the pick tool picked a colour
constexpr UINT PAN_DROP = 2075;    // wParam, lParam: screen x, y of a drag's end
constexpr UINT PAM_FILL = 2076;    // lParam: ColourRecord or null (the current colour)
constexpr UINT PAM_SCATTERPALETTE = 2077;
constexpr UINT PAM_GETCOLOUR = 2078;
constexpr UINT PAM_SETCOLOUR = 2079;
constexpr UINT PAM_GETTOOL = 2080;
constexpr UINT PAM_SETTOOL = 2081;
constexpr UINT PAN_DESTROYED = 2082;
constexpr UINT PAM_SETBRUSHMIX = 2083;
constexpr UINT PAM_GETBRUSHMIX = 2084;
constexpr UINT PAM_SETBRUSHSIZE = 2085;
constexpr UINT PAM_GETBRUSHSIZE = 2086;
constexpr UINT PAM_SETBRUSHLEVEL = 2087;
constexpr UINT PAM_GETBRUSHLEVEL = 2088;

// Tools.
constexpr int kPaintAreaPick = 1;
constexpr int kPaintAreaBrush = 2;

// Dialog-control entry points; each answers 0 when the control has no
// state.  Set-up picks the rollup picture (flag set) or the dialog's,
// re-creates it at the area's size and loads it from its file.
int PaintAreaSetup(HWND dialog, int id, HINSTANCE instance, PaletteContext* context, BOOL rollup);
int PaintAreaSetTool(HWND dialog, int id, int tool);
int PaintAreaGetTool(HWND dialog, int id);
int PaintAreaSetBrushSize(HWND dialog, int id, int value);
int PaintAreaSetBrushLevel(HWND dialog, int id, int value);
int PaintAreaSetBrushMix(HWND dialog, int id, int value);
int PaintAreaInvalidate(HWND dialog, int id);
int PaintAreaCopyPicture(HWND dialog, int id, const RasterBitmap* bitmap);
RasterBitmap* PaintAreaGetPicture(HWND dialog, int id);
void PaintAreaGetColour(HWND dialog, int id, ColourRecord* out);
int PaintAreaSetColour(HWND dialog, int id, const ColourRecord* colour);

// Load the picture's file into the context's picture (filled white, the
// image scaled onto it with the picture's proportions).  With ask an open
// dialog chooses the file and a failure is reported; without, nothing is
// reported.  1 or 0.
int PaintAreaLoadPicture(PaletteContext* context, HWND window, int ask);
int PaintAreaLoadRollupPicture(PaletteContext* context, HWND window, int ask);

// BMP reader codes.
enum : int {
  BMP_READ_OK = 0,
  BMP_READ_BAD_FORMAT = 2,  // not a picture this reader takes
  BMP_READ_SHORT = 3,       // the file ends early or cannot be positioned
  BMP_READ_NO_FILE = 4,
  BMP_READ_NO_MEMORY = 5,
};
// Reads a 1-, 4-, 8- or 24-bit uncompressed BMP file into a new RGB
// bitmap (*out, freed by the caller); a code above.
int BmpRead(LPCSTR path, RasterBitmap** out);
// The same over bytes in memory.
int BmpReadBytes(const uint8_t* data, size_t size, RasterBitmap** out);
