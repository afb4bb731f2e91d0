// Small bitmaps and pixel access for the blit tests.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbpalette.h"
#include "tests/raster/rasterfixture.h"

namespace blittest {

using rastertest::Bitmap;
using rastertest::Bytes;
using rastertest::GetBit;
using rastertest::MakePalette;
using rastertest::Palette;
using rastertest::SetBit;

}  // namespace blittest
