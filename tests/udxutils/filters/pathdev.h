// A back end that keeps the last path, clip region and style it was given
// and answers capabilities from a list.
#pragma once

#include <set>
#include <vector>

#include "gdiutils/gdufill.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxclip.h"

class PathDevice : public UdxDriver {
 public:
  PathDevice() : UdxDriver(nullptr) {}
  int32_t QueryCapability(int32_t capability, const void*) override { return caps.count(capability) ? 1 : 0; }
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* p, const BYTE* t, const RECT* bounds,
                   RECT*) override {
    ++paths;
    if (style) lastStyle = *style;
    if (style && style->fill) fillCopy = *style->fill;
    points.assign(p, p + count);
    types.assign(t, t + count);
    if (bounds) lastBounds = *bounds;
    return 0;
  }
  int32_t AddClipRegion(const UdxClipRegion* region, int32_t, int32_t) override {
    clipKind = region->kind;
    clipPoints.clear();
    if (region->kind == UDX_CLIP_PATH) clipPoints.assign(region->points, region->points + region->count);
    return 0;
  }
  void ReleaseObject(uintptr_t object) override { released.push_back(object); }
  int32_t InheritState(UdxDevice*) override { return inherit; }

  std::set<int> caps;
  int paths = 0;
  UdxStyle lastStyle{};
  FillRecord fillCopy{};  // the last fill's bytes (the record may be a filter's temporary)
  std::vector<POINT> points;
  std::vector<BYTE> types;
  RECT lastBounds{};
  int clipKind = -1;
  std::vector<POINT> clipPoints;
  std::vector<uintptr_t> released;
  int32_t inherit = 0;
};
