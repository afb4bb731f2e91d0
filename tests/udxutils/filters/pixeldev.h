// A small back end for picture tests: FillPolygons and FillPathColour
// (straight segments) fill an in-memory picture at pixel centres with the
// even-odd rule.  Pixel (x, y) has its centre at ((x + 0.5) s, (y + 0.5) s)
// for s logical units a pixel.  A pixel holds the colour's blue, green
// and red bytes packed (0 is left untouched by a fill).
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "color/clrmodel.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxrecords.h"

class PixelDevice : public UdxDriver {
 public:
  // scale: logical units a pixel.
  PixelDevice(int width, int height, int scale = 1)
      : UdxDriver(nullptr), w(width), h(height), s(scale), pixels(width * height, 0) {}

  static uint32_t Value(const ColourRecord* c) { return c->c[0] | (c->c[1] << 8) | (c->c[2] << 16) | 0x1000000u; }
  uint32_t At(int x, int y) const { return pixels[y * w + x]; }

  ~PixelDevice() override { UdxClipRegionFree(&clip); }

  int32_t QueryCapability(int32_t capability, const void*) override { return caps.count(capability) ? 1 : 0; }
  int32_t FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) override {
    ++fills;
    Fill({std::vector<POINT>(points, points + count)}, Value(colour));
    return fillResult;
  }
  int32_t FillPathColour(const POINT* points, const BYTE* types, int32_t count, const ColourRecord* colour) override {
    Fill(Polygons(points, types, count), Value(colour));
    return 0;
  }
  // A uniform fill of a path of straight segments.
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types, const RECT*,
                   RECT*) override {
    ++paths;
    if (!style || !style->fill || FillType(style->fill) != FILL_UNIFORM) return 0;
    ColourRecord c;
    ClrRecordLoad(&c, style->fill->bytes + FILL_OFF_UNIFORM_COLOUR);
    Fill(Polygons(points, types, count), Value(&c));
    return 0;
  }
  // Takes the clip only when acceptClip is set; then clips itself.
  int32_t SetClipPath(const UdxClipRegion* region) override {
    ++setClips;
    if (!acceptClip) return 202;
    UdxClipRegionFree(&clip);
    UdxClipRegionCopy(region, &clip, 0);
    mask = Mask(&clip, w, h, s);
    return 0;
  }
  int32_t ClearClipping() override {
    ++clears;
    UdxClipRegionFree(&clip);
    UdxClipRegionInit(&clip);
    mask.clear();
    return 0;
  }

  // Subpaths start at move-to nodes (kind 0).
  static std::vector<std::vector<POINT>> Polygons(const POINT* points, const BYTE* types, int32_t count) {
    std::vector<std::vector<POINT>> polys;
    for (int i = 0; i < count; ++i) {
      if ((types[i] & 0xC0) == 0 || polys.empty()) polys.emplace_back();
      polys.back().push_back(points[i]);
    }
    return polys;
  }

  // The pixels whose centres lie inside the region.
  static std::vector<bool> Mask(const UdxClipRegion* r, int w, int h, int scale = 1) {
    std::vector<bool> m(w * h, false);
    PixelDevice scratch(w, h, scale);
    if (r->kind == UDX_CLIP_PATH) scratch.Fill(Polygons(r->points, r->types, r->count), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double px = (x + 0.5) * scale, py = (y + 0.5) * scale;
        bool in = false;
        switch (r->kind) {
          case UDX_CLIP_NONE: in = true; break;
          case UDX_CLIP_XRANGE: in = px >= r->low && px < r->high; break;
          case UDX_CLIP_YRANGE: in = py >= r->low && py < r->high; break;
          case UDX_CLIP_RECT: in = px >= r->left && px < r->right && py >= r->bottom && py < r->top; break;
          case UDX_CLIP_PATH: in = scratch.At(x, y) != 0; break;
        }
        m[y * w + x] = in;
      }
    return m;
  }

  void Fill(const std::vector<std::vector<POINT>>& polys, uint32_t value) {
    for (int y = 0; y < h; ++y) {
      double sy = (y + 0.5) * s;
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
          if ((x + 0.5) * s >= xs[k] && (x + 0.5) * s < xs[k + 1] && (mask.empty() || mask[y * w + x])) pixels[y * w + x] = value;
    }
  }

  int w, h, s;
  std::vector<uint32_t> pixels;
  int fills = 0;
  int paths = 0;
  int setClips = 0;
  int clears = 0;
  bool acceptClip = false;
  std::set<int> caps;
  UdxClipRegion clip{};
  std::vector<bool> mask;
  int32_t fillResult = 0;
};
