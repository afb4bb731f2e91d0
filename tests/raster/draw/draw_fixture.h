// Contexts, colours, styles and pixel sets for the drawing tests.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "tests/raster/rasterfixture.h"

namespace drawtest {

using rastertest::Bitmap;
using rastertest::Bytes;
using rastertest::GetBit;
using rastertest::MakePalette;
using rastertest::Palette;
using rastertest::Row;
using rastertest::SetBit;

struct Context {
  RasterContext* c = RasterCreateContext();
  Context() = default;
  ~Context() { RasterFreeContext(c); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  operator RasterContext*() const { return c; }
  RasterContext* operator->() const { return c; }
};

inline ColourRecord Rgb(int r, int g, int b) {
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = PAL_TYPE_CUSTOM;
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

inline ColourRecord Mono(int v) {
  ColourRecord c{};
  c.model = CLR_MODEL_BW;
  c.paletteType = PAL_TYPE_CUSTOM;
  c.c[0] = static_cast<uint8_t>(v);
  return c;
}

// A bitmap of a type (codes 8 and 9 make paletted ones) with every byte 0.
inline RasterBitmap* Make(int type, int width, int height) {
  RasterBitmap* b = RasterCreateBitmap(type, width, height, 0, 0);
  if (b) RasterFillBits(b, 0);
  return b;
}

// A clip mask from a one-bit picture: set where keep(x, y).
template <class F>
RunMask* ClipOf(int w, int h, F keep) {
  Bitmap m(Make(RASTER_MONO, w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetBit(m, x, y, keep(x, y));
  return RasterRunMaskFromMono(m);
}

// Installs a uniform style of one colour with a fill rule.
inline void SetUniform(RasterContext* c, const ColourRecord& colour, int fillRule = 0) {
  FillStyle* s = RasterCreateFill(FILL_UNIFORM, 1, 1, &colour, nullptr, nullptr, nullptr, 0, 0, 0,
                                  0, nullptr, nullptr, fillRule);
  RasterFreeFill(RasterSetFillStyle(c, s));
}

inline void SetOutline(RasterContext* c) {
  ColourRecord black = Rgb(0, 0, 0);
  FillStyle* s = RasterCreateFill(FILL_OUTLINE, 1, 1, &black, nullptr, nullptr, nullptr, 0, 0, 0,
                                  0, nullptr, nullptr, 0);
  RasterFreeFill(RasterSetFillStyle(c, s));
}

typedef std::set<std::pair<int, int>> PixelSet;

// The pixels of a grey bitmap that are not 0.
inline PixelSet Painted(const RasterBitmap* b) {
  PixelSet s;
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x)
      if (Row(b, y)[x]) s.insert({x, y});
  return s;
}

// Grey pixel value.
inline int At(const RasterBitmap* b, int x, int y) { return Row(b, y)[x]; }

// True when the stand-in of the coverage painter is linked (it paints
// nothing and answers 0); tests of what it paints skip then.
inline bool CoveragePainterMissing() {
  Bitmap b(Make(RASTER_GREY, 1, 1));
  RasterPlane* p = RasterCreatePlane(1, 1);
  RasterClearPlane(p, 255);
  Context c;
  ColourRecord white = Grey(255);
  int r = RasterPaintCoverage(c, b, 0, 0, 1, 1, p, 0, 0, &white);
  RasterFreePlane(p);
  return r == 0;
}

inline bool StyleFillMissing() {
  Bitmap b(Make(RASTER_GREY, 1, 1));
  Context c;
  SetUniform(c, Grey(255));
  return RasterFillBitmapWithStyle(c, b) == 0;
}

}  // namespace drawtest
