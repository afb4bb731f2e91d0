// Small helpers of the raster device tests: parameter records, paths,
// pixels and PNG pictures of what was drawn.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbdraw.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxhandle.h"

namespace rasterfix {

// A create-mode record: the logical rectangle (0, h * unit, w * unit, 0)
// less one unit on the right and top, so that the extents right - left + 1
// and top - bottom + 1 are exactly unit times the pixel size.
inline UdxRasterParams Create(int kind, int width, int height, int unit = 1) {
  UdxRasterParams p{};
  p.create = 1;
  p.kind = kind;
  p.width = width;
  p.height = height;
  p.xResolution = p.yResolution = 96;
  p.left = 0;
  p.bottom = 0;
  p.right = width * unit - 1;
  p.top = height * unit - 1;
  p.fountainSteps = 64;
  p.ditherSelector = 0;
  return p;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

inline Rgb Pixel(const RasterBitmap* b, int x, int y) {
  ColourRecord c{};
  RasterReadPixel(&c, b, x, y);
  return Rgb{c.c[2], c.c[1], c.c[0]};
}

inline ColourRecord Colour(int r, int g, int b) { return ClrMakeRgb(r, g, b); }

// A closed polygon path: the first node a move with the span marker, the
// last a line that closes.
inline void Polygon(const std::vector<POINT>& corners, std::vector<POINT>* points, std::vector<BYTE>* types) {
  for (size_t i = 0; i < corners.size(); ++i) {
    points->push_back(corners[i]);
    types->push_back(i == 0 ? 0x0A : 0x40);
  }
  points->push_back(corners[0]);
  types->push_back(0x40 | 0x08);
}

inline void Rect(int left, int bottom, int right, int top, std::vector<POINT>* points, std::vector<BYTE>* types) {
  Polygon({{left, bottom}, {right, bottom}, {right, top}, {left, top}}, points, types);
}

// Counts pixels that are not white.
inline int Inked(const RasterBitmap* b) {
  int n = 0;
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x)
      if (!(Pixel(b, x, y) == Rgb{255, 255, 255})) ++n;
  return n;
}

// The test output folder (the build's test directory).
inline std::string OutputPath(const std::string& name) { return name; }

// Writes the bitmap as a PNG file (rows turned top first) for a session to
// look at.
inline void WritePng(const RasterBitmap* b, const std::string& name) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b->width, b->height);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x) {
      const Rgb c = Pixel(b, x, b->height - 1 - y);
      reinterpret_cast<uint32_t*>(data + y * stride)[x] = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
    }
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, OutputPath(name).c_str());
  cairo_surface_destroy(s);
}

}  // namespace rasterfix
