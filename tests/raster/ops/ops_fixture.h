// Small bitmaps, pixel access and a blit wrapper for the blit-family tests.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "tests/raster/rasterfixture.h"

namespace opstest {

using rastertest::Bitmap;
using rastertest::Bytes;
using rastertest::GetBit;
using rastertest::MakePalette;
using rastertest::Palette;
using rastertest::Row;
using rastertest::SetBit;

struct Context {
  RasterContext* c = RasterCreateContext();
  ~Context() { RasterFreeContext(c); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  Context() = default;
  operator RasterContext*() const { return c; }
  RasterContext* operator->() const { return c; }
};

// A bitmap of a type (codes 8 and 9 make paletted ones) with every byte 0.
inline RasterBitmap* Make(int type, int width, int height) {
  RasterBitmap* b = RasterCreateBitmap(type, width, height, 0, 0);
  if (b) RasterFillBits(b, 0);
  return b;
}

// The whole of src onto the whole of dst.
inline int BlitAll(const RasterContext* context, RasterBitmap* dst, const RasterBitmap* src,
                   int operation) {
  return RasterBlit(context, dst, 0, 0, dst->width, dst->height, src, 0, 0, src->width,
                    src->height, operation);
}

// A run-length mask whose rows all hold the same runs (clear, set, ...).
inline RunMask* MaskOfRuns(int width, int height, const std::vector<int>& runs) {
  std::vector<uint8_t> bits(static_cast<size_t>((width + 31) / 32 * 4) * height, 0);
  const size_t stride = static_cast<size_t>((width + 31) / 32 * 4);
  for (int y = 0; y < height; ++y) {
    int x = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      for (int k = 0; k < runs[i] && x < width; ++k, ++x)
        if (i & 1) bits[y * stride + (x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
  RunMask* mask = RasterCreateRunMask(width, height);
  RasterRunMaskFromBits(mask, bits.data(), static_cast<ptrdiff_t>(stride));
  return mask;
}

}  // namespace opstest
