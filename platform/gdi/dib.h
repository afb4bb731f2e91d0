// Reading caller-supplied device-independent bitmaps.
#pragma once

#include <vector>

#include "platform/gdi/dc.h"

namespace gdi {

struct DibFormat {
  int width = 0;
  int height = 0;  // rows, always positive
  bool topDown = false;
  int bpp = 0;
  uint32_t masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> colors;
  int stride = 0;
};

// Checks a header and reads its colour table (palette indices resolve
// through the palette selected in `dc`); false for anything unsupported.
bool ReadDibFormat(const BITMAPINFO* info, UINT usage, DC* dc, DibFormat* out);
// A buffer over `rows` rows of DIB bits laid out as the format says (the
// first stored row is the bottom one of a bottom-up DIB).
PixelBuffer DibView(const DibFormat& format, const void* bits, int rows);

}  // namespace gdi
