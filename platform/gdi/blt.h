// The block-transfer engine shared by BitBlt, StretchBlt, MaskBlt, PatBlt
// and the device-independent bitmap calls.
#pragma once

#include "platform/gdi/dc.h"

namespace gdi {

struct BltSource {
  const PixelBuffer* px = nullptr;  // null for operations without a source
  COLORREF bkColor = RGB(255, 255, 255);  // for colour to monochrome conversion
  bool hasBk = false;
  // The source rectangle in buffer pixels; a negative size mirrors.
  int x = 0, y = 0, width = 0, height = 0;
};

// Transfers into the device rectangle (x, y, width, height) of `dest`
// (negative sizes mirror) with a ternary operation; where `mask` is given
// its 0 bits use the operation in bits 24-31 of `rop`.
bool Transfer(DC* dest, int x, int y, int width, int height, const BltSource& src, DWORD rop,
              const PixelBuffer* mask = nullptr, int maskX = 0, int maskY = 0);

}  // namespace gdi
