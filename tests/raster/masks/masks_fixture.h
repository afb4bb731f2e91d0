// Owners, plane access and seeded data for the mask-processing tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbmask.h"
#include "raster/rbmaskops.h"
#include "raster/rbplane.h"
#include "tests/raster/rasterfixture.h"

namespace masktest {

using rastertest::Bitmap;
using rastertest::GetBit;
using rastertest::Row;
using rastertest::SetBit;

// Owns planes, run masks and contexts for the tests and builds small inputs for them. Plane, Mask
// and Context free their object in the destructor and convert to the raw pointer, so they go
// straight into library calls. Copying is deleted because two owners would free the same object
// twice. The builder functions that return raw pointers leave ownership to the caller, who wraps
// the result in one of these types.
struct Plane {
  RasterPlane* p = nullptr;
  explicit Plane(RasterPlane* plane) : p(plane) {}
  Plane(int w, int h, int fill = 0) : p(RasterCreatePlane(w, h)) { RasterClearPlane(p, fill); }
  ~Plane() { RasterFreePlane(p); }
  Plane(const Plane&) = delete;
  Plane& operator=(const Plane&) = delete;
  operator RasterPlane*() const { return p; }
  RasterPlane* operator->() const { return p; }
  // No bounds check: x and y must lie inside the plane. The row offset uses the stride, which may
  // exceed the width.
  uint8_t& at(int x, int y) const { return p->data[static_cast<size_t>(y) * p->stride + x]; }
  std::vector<int> row(int y) const {
    std::vector<int> v;
    for (int x = 0; x < p->width; ++x) v.push_back(at(x, y));
    return v;
  }
  std::vector<int> column(int x) const {
    std::vector<int> v;
    for (int y = 0; y < p->height; ++y) v.push_back(at(x, y));
    return v;
  }
  // Pixels row by row without stride padding, so the size is width * height and two planes can be
  // compared directly.
  std::vector<uint8_t> all() const {
    std::vector<uint8_t> v;
    for (int y = 0; y < p->height; ++y)
      for (int x = 0; x < p->width; ++x) v.push_back(at(x, y));
    return v;
  }
};

// A one-row plane holding the values.
inline RasterPlane* LinePlane(const std::vector<int>& values) {
  RasterPlane* p = RasterCreatePlane(static_cast<int>(values.size()), 1);
  // Plain indexing is enough with a single row. Values are cut to 8 bits.
  for (size_t i = 0; i < values.size(); ++i) p->data[i] = static_cast<uint8_t>(values[i]);
  return p;
}

struct Mask {
  RunMask* m = nullptr;
  explicit Mask(RunMask* mask) : m(mask) {}
  ~Mask() { RasterFreeRunMask(m); }
  Mask(const Mask&) = delete;
  Mask& operator=(const Mask&) = delete;
  operator RunMask*() const { return m; }
  RunMask* operator->() const { return m; }
};

struct Context {
  RasterContext* c = RasterCreateContext();
  Context() = default;
  ~Context() { RasterFreeContext(c); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  operator RasterContext*() const { return c; }
  RasterContext* operator->() const { return c; }
};

// A cleared one-bit bitmap.
inline RasterBitmap* MonoBitmap(int w, int h) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_MONO, w, h, 0, 0);
  RasterFillBits(b, 0);
  return b;
}

// A run mask whose set pixels are where pred(x, y) holds.
template <class F>
RunMask* MaskWhere(int w, int h, F pred) {
  Bitmap mono(MonoBitmap(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pred(x, y)) SetBit(mono, x, y, true);
  return RasterRunMaskFromMono(mono);
}

inline ColourRecord Rgb(int r, int g, int b) {
  // Zeroes the fields that are not set below.
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = PAL_TYPE_CUSTOM;
  // Components are stored blue first: Rgb(1, 2, 3) gives 3, 2, 1.
  c.c[0] = static_cast<uint8_t>(b);
  c.c[1] = static_cast<uint8_t>(g);
  c.c[2] = static_cast<uint8_t>(r);
  return c;
}

inline ColourRecord Grey(int v) {
  ColourRecord c{};
  c.model = CLR_MODEL_GREY;
  c.paletteType = PAL_TYPE_CUSTOM;
  c.c[0] = static_cast<uint8_t>(v);
  return c;
}

}  // namespace masktest
