// A back end for the lens passes: it logs clips, paths, fill-contents
// requests and releases as text, answers IsVisible from a rectangle, and
// hands DrawFillContents and DrawContents to the test (the client's
// redraw).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxrecords.h"

// Turns the calls that reach the end of a device chain into one string, so a test can check their
// order with a single comparison. Points are kept beside the log for tests that need the geometry.
// Contents requests are logged before the test's callback runs, so anything drawn from the
// callback appears after the request that caused it.
class LensDevice : public UdxDriver {
 public:
  LensDevice() : UdxDriver(nullptr) {}

  struct Path {
    std::vector<POINT> points;
    bool fill = false, outline = false, lens = false;
    ColourRecord colour{};
    RECT bounds{};
  };

  // Touching edges count as visible, and no rectangle means visible. With y upward, bottom is
  // compared with top.
  int32_t IsVisible(const RECT* r) override {
    if (!r) return 1;
    return r->left <= visible.right && r->right >= visible.left && r->bottom <= visible.top &&
                   r->top >= visible.bottom
               ? 1
               : 0;
  }
  // Regions other than paths log -1 and add nothing to clips, so clips counts path regions only.
  int32_t AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t) override {
    log += "clip(" + std::to_string(region->kind == UDX_CLIP_PATH ? region->count : -1) + ")";
    if (region->kind == UDX_CLIP_PATH) clips.emplace_back(region->points, region->points + region->count);
    return clipResult;
  }
  int32_t RemoveLastClipRegion() override { return log += "unclip", 0; }
  // Copies the points, so tests can look at them after the caller's arrays are gone. A null style
  // logs path().
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* p, const BYTE*, const RECT* bounds,
                   RECT*) override {
    Path path;
    path.points.assign(p, p + count);
    if (style) {
      path.fill = style->fill != nullptr;
      path.outline = style->outline != nullptr;
      path.lens = style->lens != nullptr;
      // The colour is read from uniform fills only; for others it stays zeroed.
      if (style->fill && FillType(style->fill) == FILL_UNIFORM)
        ClrRecordLoad(&path.colour, style->fill->bytes + FILL_OFF_UNIFORM_COLOUR);
    }
    if (bounds) path.bounds = *bounds;
    paths.push_back(path);
    log += std::string("path(") + (path.fill ? "F" : "") + (path.outline ? "O" : "") + (path.lens ? "L" : "") + ")";
    return 0;
  }
  int32_t DrawFillContents(uintptr_t contents) override {
    log += "contents(" + std::to_string(contents) + ")";
    if (onFillContents) onFillContents(contents);
    return 1;
  }
  int32_t DrawContents(uintptr_t contents) override {
    log += "container(" + std::to_string(contents) + ")";
    if (onContents) onContents(contents);
    return 1;
  }
  void ReleaseObject(uintptr_t object) override { log += "release(" + std::to_string(object) + ")"; }

  RECT visible{-100000000, 100000000, 100000000, -100000000};
  // Lets a test choose what AddClipRegion returns.
  int32_t clipResult = 0;
  std::string log;
  std::vector<Path> paths;
  std::vector<std::vector<POINT>> clips;
  // May stay empty: both callbacks are tested before they are called.
  std::function<void(uintptr_t)> onFillContents;
  std::function<void(uintptr_t)> onContents;
};
