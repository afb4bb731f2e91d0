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

// Load the picture's file into the context's picture (filled white, the
// image scaled onto it with the picture's proportions).  Only loading
// without a dialog (ask 0) is built: ask 1 answers 0.  1 or 0; nothing is
// reported.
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
