// A small back end for picture tests: FillPolygons and FillPathColour
// (straight segments) fill an in-memory picture at pixel centres with the
// even-odd rule.  One logical unit is one pixel; pixel (x, y) has its
// centre at (x + 0.5, y + 0.5).  A pixel holds the colour's blue, green
// and red bytes packed (0 is left untouched by a fill).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "color/clrmodel.h"
#include "udxutils/udxbase.h"

class PixelDevice : public UdxDriver {
 public:
  PixelDevice(int width, int height) : UdxDriver(nullptr), w(width), h(height), pixels(width * height, 0) {}

  static uint32_t Value(const ColourRecord* c) { return c->c[0] | (c->c[1] << 8) | (c->c[2] << 16) | 0x1000000u; }
  uint32_t At(int x, int y) const { return pixels[y * w + x]; }

  int32_t QueryCapability(int32_t, const void*) override { return 0; }
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override {
    ++fills;
    Fill({std::vector<POINT>(points, points + count)}, Value(colour));
    return fillResult;
  }
  int32_t FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override {
    std::vector<std::vector<POINT>> polys;
    for (int i = 0; i < count; ++i) {
      if ((types[i] & 0x06) == 0x02 || polys.empty()) polys.emplace_back();
      polys.back().push_back(points[i]);
    }
    Fill(polys, Value(colour));
    return 0;
  }

  void Fill(const std::vector<std::vector<POINT>>& polys, uint32_t value) {
    for (int y = 0; y < h; ++y) {
      double sy = y + 0.5;
      std::vector<double> xs;
      for (const auto& p : polys) {
        size_t n = p.size();
        for (size_t i = 0; i < n; ++i) {
          POINT a = p[i], b = p[(i + 1) % n];
          if ((a.y <= sy) == (b.y <= sy)) continue;
          xs.push_back(a.x + (sy - a.y) * double(b.x - a.x) / double(b.y - a.y));
        }
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2)
        for (int x = 0; x < w; ++x)
          if (x + 0.5 >= xs[k] && x + 0.5 < xs[k + 1]) pixels[y * w + x] = value;
    }
  }

  int w, h;
  std::vector<uint32_t> pixels;
  int fills = 0;
  int32_t fillResult = 0;
};
