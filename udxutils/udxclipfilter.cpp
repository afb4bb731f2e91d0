// The clip filter: the clip stack of a back end that keeps none, clipped
// natively by the back end when it takes the combined region, else here.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "fontman/fmoutline.h"
#include "fontman/fontman.h"
#include "platform/base/codepage.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/xform.h"
#include "gdiutils/gduband.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxstroke.h"

namespace {

// The weld behind the path clipper holds a few thousand nodes of result;
// longer paths are cut first (fills into bands of at most this many nodes,
// strokes into runs) and each piece is clipped on its own.  The band cutter
// itself takes at most kGduClipMaxInput nodes: longer fills are refused
// (600) rather than lost.
constexpr int32_t kClipPieceNodes = 2000;

struct PathPass {
  UdxDevice* next;
  const UdxStyle* style;
  const RECT* bounds;
  RECT* extent;
  const ColourRecord* colour;
  int32_t last;  // the answer of the last call sent
  // A bitmap's frame: a next device that cannot take the frame's pattern
  // fill itself gets its contents rendered and tiled over each piece.
  UdxDevice* patternSource = nullptr;
};

int32_t SendPath(const PathPoint* points, const BYTE* types, int32_t count, uintptr_t user) {
  auto* p = reinterpret_cast<PathPass*>(user);
  if (count <= 0) return 1;
  if (p->patternSource && p->style && p->style->fill &&
      !p->next->QueryCapability(UDX_CAP_FILL, p->style->fill)) {
    p->last = UdxRenderPatternContents(p->next, p->patternSource, p->style->fill, count, points, types, p->bounds);
    return p->last == 0;
  }
  p->last = p->next->DrawPath(p->style, count, points, types, p->bounds, p->extent);
  return p->last == 0;
}

// Clips a path by the shape and hands the pieces to the callback; a fill
// path longer than the weld takes is cut into bands first, and each band
// is clipped on its own.
struct SplitPass {
  const GduClipShape* shape;
  GduPieceCallback callback;
  uintptr_t user;
};

int32_t ClipOne(const POINT* points, const BYTE* types, int32_t count, const GduClipShape* shape,
                GduPieceCallback callback, uintptr_t user);

int32_t ClipBand(const PathPoint* points, const BYTE* types, int32_t count, uintptr_t user) {
  auto* s = reinterpret_cast<SplitPass*>(user);
  if (count <= 0) return 1;
  return ClipOne(points, types, count, s->shape, s->callback, s->user);
}

// A band reaches across the whole coordinate space, which the weld does not
// cut reliably: it is clipped as the rectangle of the band over the path's
// own extent (and a margin) instead, which cuts the path the same way.
GduClipShape ShapeOver(const GduClipShape* shape, const POINT* points, int32_t count) {
  GduClipShape s = *shape;
  if (shape->kind != GDU_CLIP_BAND || count <= 0 || !points) return s;
  int64_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  for (int32_t i = 1; i < count; ++i) {
    minX = std::min<int64_t>(minX, points[i].x);
    maxX = std::max<int64_t>(maxX, points[i].x);
    minY = std::min<int64_t>(minY, points[i].y);
    maxY = std::max<int64_t>(maxY, points[i].y);
  }
  auto c = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -2147483000LL, 2147483000LL)); };
  s.kind = GDU_CLIP_RECT;
  if (shape->band.axis == 2) {  // x range
    s.x0 = shape->band.low;
    s.x1 = shape->band.high;
    s.y0 = c(maxY + 16);
    s.y1 = c(minY - 16);
  } else {
    s.x0 = c(minX - 16);
    s.x1 = c(maxX + 16);
    s.y0 = shape->band.high;
    s.y1 = shape->band.low;
  }
  return s;
}

int32_t ClipOne(const POINT* points, const BYTE* types, int32_t count, const GduClipShape* shape,
                GduPieceCallback callback, uintptr_t user) {
  const GduClipShape over = ShapeOver(shape, points, count);
  return GduClipPathCallback(points, types, count, &over, callback, user);
}

int32_t ClipFill(const POINT* points, const BYTE* types, int32_t count, const GduClipShape* shape,
                 GduPieceCallback callback, uintptr_t user) {
  if (count <= kClipPieceNodes) return ClipOne(points, types, count, shape, callback, user);
  SplitPass split{shape, callback, user};
  return GduEnumFillPieces(points, types, count, kClipPieceNodes, ClipBand, reinterpret_cast<uintptr_t>(&split));
}

// A stroked path longer than the weld takes goes in runs of consecutive
// segments, each run starting with a move to the point the one before
// ended on: the same lines, clipped run by run.
int32_t ClipStroke(const POINT* points, const BYTE* types, int32_t count, const GduClipShape* shape,
                   GduPieceCallback callback, uintptr_t user) {
  if (count <= kClipPieceNodes) return ClipOne(points, types, count, shape, callback, user);
  std::vector<POINT> runPoints;
  std::vector<BYTE> runTypes;
  int32_t start = 0;
  while (start < count - 1) {
    int32_t end = std::min(count, start + kClipPieceNodes);
    // A run does not end inside a curve's control points.
    while (end < count && end - start > 4 && (types[end - 1] & 0xC0) == 0x80) --end;
    runPoints.assign(points + start, points + end);
    runTypes.assign(types + start, types + end);
    if (start > 0) runTypes[0] = static_cast<BYTE>(runTypes[0] & ~0xC8);  // a plain move-to
    for (BYTE& t : runTypes) t = static_cast<BYTE>(t & ~0x08);
    if (!ClipOne(runPoints.data(), runTypes.data(), end - start, shape, callback, user)) return 0;
    start = end - 1;
  }
  return 1;
}

int32_t SendFillColour(const PathPoint* points, const BYTE* types, int32_t count, uintptr_t user) {
  auto* p = reinterpret_cast<PathPass*>(user);
  if (count <= 0) return 1;
  p->last = p->next->FillPathColour(points, types, count, p->colour);
  return p->last == 0;
}

int32_t SendStrokeColour(const PathPoint* points, const BYTE* types, int32_t count, uintptr_t user) {
  auto* p = reinterpret_cast<PathPass*>(user);
  if (count <= 0) return 1;
  p->last = p->next->StrokePathColour(points, types, count, p->colour);
  return p->last == 0;
}

}  // namespace

UdxClipFilter::UdxClipFilter(UdxDeviceHandle* owner, UdxDevice* next, int32_t quality, int32_t miterLimit)
    : UdxFilter(owner, next), quality_(quality), miterLimit_(miterLimit) {
  UdxClipRegionInit(&combined_);
}

UdxClipFilter::~UdxClipFilter() {
  ReleaseFont();
  delete stack_;
  UdxClipRegionFree(&combined_);
}

void UdxClipFilter::PolygonTypes(int32_t count, BYTE* types) {
  for (int32_t i = 0; i < count; ++i) types[i] = 0x40;
  if (count > 0) types[0] = 0x08;
  if (count > 1) types[count - 1] = 0x48;
}

bool UdxClipFilter::Hidden() const { return UdxClipRegionIsEmpty(&combined_); }

bool UdxClipFilter::ApplyClip(bool allowEmulation) {
  native_ = 0;
  unclipped_ = 1;
  if (combined_.kind == UDX_CLIP_NONE || !stack_) return true;
  if (next_->SetClipPath(&combined_) == 0) {
    native_ = 1;
    return true;
  }
  if (!allowEmulation) return false;
  unclipped_ = 0;
  return true;
}

void UdxClipFilter::ClearNativeClip() {
  if (combined_.kind == UDX_CLIP_NONE) return;
  if (native_) {
    next_->ClearClipping();
    native_ = 0;
  }
  unclipped_ = 1;
}

void UdxClipFilter::Rebuild() {
  UdxClipRegionFree(&combined_);
  UdxClipRegionInit(&combined_);
  if (stack_) stack_->Combine(&combined_);
  UpdateBounds();
}

// A range reaches across the whole coordinate space in its other direction,
// so that IsVisible keeps answering for what lies inside it.
void UdxClipFilter::UpdateBounds() {
  UdxClipRegionToGdu(&combined_, &shape_);
  switch (combined_.kind) {
    case UDX_CLIP_XRANGE: bounds_ = {combined_.low, INT32_MAX, combined_.high, INT32_MIN}; break;
    case UDX_CLIP_YRANGE: bounds_ = {INT32_MIN, combined_.high, INT32_MAX, combined_.low}; break;
    case UDX_CLIP_RECT: bounds_ = {combined_.left, combined_.top, combined_.right, combined_.bottom}; break;
    case UDX_CLIP_PATH:
      if (combined_.count > 0) UdxPointsBounds(combined_.points, combined_.count, &bounds_);
      break;
    default: bounds_ = {0, 0, 0, 0};
  }
}

void UdxClipFilter::PopLast() {
  if (!stack_) return;
  UdxClipItem* last = stack_->Last();
  if (last == stack_) {
    stack_ = nullptr;
  } else {
    last->previous->next = nullptr;
  }
  last->previous = nullptr;
  last->next = nullptr;
  delete last;
}

int32_t UdxClipFilter::AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) {
  if (!allowEmulation && mode == UdxClipItem::INTERSECT && !unclipped_) return UDX_E_CLIP;
  const bool nested = next_->QueryCapability(UDX_CAP_NESTED_CLIP_PATHS, nullptr) != 0;
  if (!nested) ClearNativeClip();
  UdxClipItem* item = UdxClipItem::Create(mode, region, 0);
  if (!item) {
    if (!nested) ApplyClip(true);
    return UDX_E_CLIP;
  }
  if (stack_)
    stack_->Append(item);
  else
    stack_ = item;
  item->Combine(&combined_);
  UdxClipRegionToGdu(&combined_, &shape_);
  if (ApplyClip(allowEmulation != 0)) {
    if (nested) item->savedFlag = native_;
    UpdateBounds();
    return 0;
  }
  if (nested) {
    PopLast();
    Rebuild();
    const UdxClipItem* last = stack_ ? stack_->Last() : nullptr;
    native_ = unclipped_ = last ? last->savedFlag : 0;
    if (!last) unclipped_ = 1;
  } else {
    RemoveLastClipRegion();
  }
  return UDX_E_CLIP;
}

int32_t UdxClipFilter::RemoveLastClipRegion() {
  const bool nested = next_->QueryCapability(UDX_CAP_NESTED_CLIP_PATHS, nullptr) != 0;
  ClearNativeClip();
  PopLast();
  Rebuild();
  if (!nested) {
    ApplyClip(true);
    UpdateBounds();
    return 0;
  }
  // The device restored the previous clip itself; the filter takes the
  // state it had after that entry.
  const UdxClipItem* last = stack_ ? stack_->Last() : nullptr;
  if (last) {
    native_ = last->savedFlag;
    unclipped_ = last->savedFlag;
  } else {
    native_ = 0;
    unclipped_ = 1;
  }
  return 0;
}

int32_t UdxClipFilter::IsVisible(const RECT* bounds) {
  if (unclipped_) return next_->IsVisible(bounds);
  if (!bounds || Hidden()) return 0;
  RECT r = *bounds;
  RectIntersect(&r, &bounds_);
  return (r.right > r.left && r.top > r.bottom) ? 1 : 0;
}

int32_t UdxClipFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                const RECT* bounds, RECT* extent) {
  if (unclipped_) return next_->DrawPath(style, count, points, types, bounds, extent);
  if (Hidden() || !style) return 0;
  if (count > kGduClipMaxInput) return UDX_E_CLIP;
  const UdxStyle saved = *style;
  const OutlineRecord* outline = saved.outline;
  const bool hasOutline = outline && (outline->flags & 7) != OUTLINE_NONE;
  const bool behind = hasOutline && (outline->flags & OUTLINE_BEHIND);
  bool ok = true;
  if (behind) ok = UdxStrokeOutline(this, types, points, count, outline, quality_, miterLimit_) != 0;
  if (ok && saved.fill && FillType(saved.fill) != FILL_NONE) {
    // The fill pass goes on without the outline: a copy of the style, the
    // caller's records untouched.
    UdxStyle fillOnly = saved;
    fillOnly.outline = nullptr;
    PathPass pass{next_, &fillOnly, bounds, extent, nullptr, 0};
    pass.patternSource = framePatternSource_;
    ok = ClipFill(points, types, count, &shape_, SendPath, reinterpret_cast<uintptr_t>(&pass)) != 0;
  }
  if (ok && hasOutline && !behind) ok = UdxStrokeOutline(this, types, points, count, outline, quality_, miterLimit_) != 0;
  return ok ? 0 : UDX_E_CLIP;
}

int32_t UdxClipFilter::FillPolygons(const POINT* points, int32_t count, const ColourRecord* colour) {
  if (unclipped_) return next_->FillPolygons(points, count, colour);
  if (Hidden() || count <= 0) return 0;
  // The node types grow with the polygon: no fixed buffer to overrun.
  std::vector<BYTE> types(static_cast<size_t>(count));
  PolygonTypes(count, types.data());
  return FillPathColour(points, types.data(), count, colour);
}

namespace {

// The boundary of a clip region as closed polygons (curve nodes taken by
// their points), and whether a point lies inside (even-odd).
struct RegionEdges {
  std::vector<std::pair<POINT, POINT>> edges;
  const UdxClipRegion* region;

  explicit RegionEdges(const UdxClipRegion* r) : region(r) {
    const LONG big = INT32_MAX, small = INT32_MIN;
    auto box = [&](LONG l, LONG t, LONG rt, LONG b) {
      POINT c[4] = {{l, t}, {rt, t}, {rt, b}, {l, b}};
      for (int i = 0; i < 4; ++i) edges.push_back({c[i], c[(i + 1) % 4]});
    };
    switch (r->kind) {
      case UDX_CLIP_XRANGE: box(r->low, big, r->high, small); break;
      case UDX_CLIP_YRANGE: box(small, r->high, big, r->low); break;
      case UDX_CLIP_RECT: box(r->left, r->top, r->right, r->bottom); break;
      case UDX_CLIP_PATH: {
        int32_t start = 0;
        for (int32_t i = 1; i <= r->count; ++i) {
          if (i == r->count || (r->types[i] & 0xC0) == 0) {
            for (int32_t k = start; k < i; ++k)
              edges.push_back({r->points[k], r->points[k + 1 < i ? k + 1 : start]});
            start = i;
          }
        }
        break;
      }
      default: break;
    }
  }
  bool Inside(double x, double y) const {
    bool in = false;
    for (const auto& e : edges) {
      double ay = e.first.y, by = e.second.y;
      if ((ay <= y) == (by <= y)) continue;
      double cx = e.first.x + (y - ay) * (double(e.second.x) - e.first.x) / (by - ay);
      if (cx > x) in = !in;
    }
    return in;
  }
};

}  // namespace

int32_t UdxClipFilter::StrokePolyline(const POINT* points, int32_t count, const ColourRecord* colour) {
  if (unclipped_) return next_->StrokePolyline(points, count, colour);
  if (Hidden() || count <= 0 || !points) return 0;
  // Lines are cut here (the path clipper cuts areas): each segment is split
  // where it crosses the region's boundary and the inside parts are joined
  // into runs, sent one after another.
  RegionEdges region(&combined_);
  std::vector<POINT> run;
  int32_t last = 0;
  auto flush = [&]() {
    if (run.size() >= 2) last = next_->StrokePolyline(run.data(), static_cast<int32_t>(run.size()), colour);
    run.clear();
  };
  auto at = [](POINT a, POINT b, double t) {
    return POINT{static_cast<LONG>(std::lround(a.x + (double(b.x) - a.x) * t)),
                 static_cast<LONG>(std::lround(a.y + (double(b.y) - a.y) * t))};
  };
  for (int32_t i = 0; i + 1 < count; ++i) {
    POINT a = points[i], b = points[i + 1];
    std::vector<double> ts = {0.0, 1.0};
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    for (const auto& e : region.edges) {
      double ex = double(e.second.x) - e.first.x, ey = double(e.second.y) - e.first.y;
      double den = dx * ey - dy * ex;
      if (den == 0) continue;
      double wx = double(e.first.x) - a.x, wy = double(e.first.y) - a.y;
      double t = (wx * ey - wy * ex) / den, u = (wx * dy - wy * dx) / den;
      if (t > 0 && t < 1 && u >= 0 && u <= 1) ts.push_back(t);
    }
    std::sort(ts.begin(), ts.end());
    for (size_t k = 0; k + 1 < ts.size(); ++k) {
      double t0 = ts[k], t1 = ts[k + 1];
      if (t1 <= t0) continue;
      double tm = (t0 + t1) / 2;
      if (region.Inside(a.x + dx * tm, a.y + dy * tm)) {
        POINT p0 = at(a, b, t0), p1 = at(a, b, t1);
        if (run.empty() || run.back().x != p0.x || run.back().y != p0.y) {
          flush();
          run.push_back(p0);
        }
        run.push_back(p1);
      } else {
        flush();
      }
    }
  }
  flush();
  // A refused run does not stop the others, and the clipping itself
  // cannot fail here.
  (void)last;
  return 0;
}

int32_t UdxClipFilter::FillPathColour(const POINT* points, const BYTE* types, int32_t count,
                                      const ColourRecord* colour) {
  if (unclipped_) return next_->FillPathColour(points, types, count, colour);
  if (Hidden()) return 0;
  if (count > kGduClipMaxInput) return UDX_E_CLIP;
  PathPass pass{next_, nullptr, nullptr, nullptr, colour, 0};
  return ClipFill(points, types, count, &shape_, SendFillColour, reinterpret_cast<uintptr_t>(&pass))
             ? 0
             : UDX_E_FAILED;
}

int32_t UdxClipFilter::StrokePathColour(const POINT* points, const BYTE* types, int32_t count,
                                        const ColourRecord* colour) {
  if (unclipped_) return next_->StrokePathColour(points, types, count, colour);
  if (Hidden()) return 0;
  PathPass pass{next_, nullptr, nullptr, nullptr, colour, 0};
  return ClipStroke(points, types, count, &shape_, SendStrokeColour, reinterpret_cast<uintptr_t>(&pass))
             ? 0
             : UDX_E_FAILED;
}

int32_t UdxClipFilter::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                     int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  if (unclipped_) return next_->DrawRectangle(style, cx, cy, width, height, radius, rotation, bounds, extent);
  return UdxDrawRectangleAsPath(this, style, cx, cy, width, height, radius, rotation, bounds, extent);
}

int32_t UdxClipFilter::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                   int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                   const RECT* bounds, RECT* extent) {
  if (unclipped_)
    return next_->DrawEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
  return UdxDrawEllipseAsPath(this, style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds,
                              extent);
}

int32_t UdxClipFilter::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                  const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  if (unclipped_) return next_->DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
  if (Hidden()) return 0;
  XfMatrix identity;
  XfSetIdentity(&identity);
  const XfMatrix* xf = transform ? transform : &identity;
  const RECT* visible = crop ? crop : imageRect;
  if (combined_.kind == UDX_CLIP_RECT && visible && !XfHasSkew(xf)) {
    // The visible rectangle cut to the clip rectangle in drawing
    // coordinates and mapped back.
    POINT c[2] = {{visible->left, visible->top}, {visible->right, visible->bottom}};
    XfTransformPoints(c, xf, 2);
    RECT drawn = {std::min(c[0].x, c[1].x), std::max(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                  std::min(c[0].y, c[1].y)};
    if (!RectIntersect(&drawn, &bounds_)) return 0;
    XfMatrix inverse = *xf;
    if (!XfInvert(&inverse)) return 0;
    POINT back[2] = {{drawn.left, drawn.top}, {drawn.right, drawn.bottom}};
    XfTransformPoints(back, &inverse, 2);
    RECT reduced = {std::min(back[0].x, back[1].x), std::max(back[0].y, back[1].y), std::max(back[0].x, back[1].x),
                    std::min(back[0].y, back[1].y)};
    LONG dx = reduced.left - visible->left, dy = reduced.bottom - visible->bottom;
    XfMatrix m;
    XfSetIdentity(&m);
    XfTranslate(&m, dx, dy);
    XfConcat(&m, xf);
    XfTranslateD(&m, -double(dx), -double(dy));
    return next_->DrawBitmap(style, image, kind, imageRect, &m, &reduced, render, extra);
  }
  if (combined_.kind == UDX_CLIP_PATH && next_->QueryCapability(UDX_CAP_BITMAP_PATH_CLIP, nullptr))
    return next_->DrawPrimitive(style, image, kind, combined_.count, combined_.points, combined_.types, imageRect,
                                crop, transform, 0);
  return DrawBitmapInFrame(style, image, kind, imageRect, transform, crop, render, extra);
}

// The bitmap as the contents of its frame: the destination rectangle
// through the transform becomes a path filled with a pattern whose
// contents are the bitmap; the fill is clipped like any other, and where
// the back end realises it, its procedure player (replaced for this call)
// draws the bitmap on the last device of the pattern's chain.  The
// pattern's cell is the frame's bounds and 20 units more, mapped from its
// left-top corner one to one, so the bitmap lands where it would have.
int32_t UdxClipFilter::DrawBitmapInFrame(const UdxStyle* style, ImageObject* image, int32_t kind,
                                         const RECT* imageRect, const XfMatrix* transform, const RECT* crop,
                                         int32_t render, int32_t extra) {
  if (!imageRect) return UDX_E_CLIP;
  XfMatrix identity;
  XfSetIdentity(&identity);
  const XfMatrix* xf = transform ? transform : &identity;
  POINT frame[5] = {{imageRect->left, imageRect->top},
                    {imageRect->right, imageRect->top},
                    {imageRect->right, imageRect->bottom},
                    {imageRect->left, imageRect->bottom},
                    {imageRect->left, imageRect->top}};
  XfTransformPoints(frame, xf, 5);
  const BYTE frameTypes[5] = {0x0C, 0x44, 0x44, 0x44, 0x48};
  RECT bounds;
  XfBoundPoints(frame, 5, &bounds);
  auto fill = std::unique_ptr<FillRecord>(new (std::nothrow) FillRecord{});
  if (!fill) return UDX_E_NO_MEMORY;
  const int64_t width = std::llabs(int64_t{bounds.right} - bounds.left) + 20;
  const int64_t height = std::llabs(int64_t{bounds.top} - bounds.bottom) + 20;
  if (width > INT32_MAX || height > INT32_MAX) return UDX_E_CLIP;
  FillSetI16(fill.get(), FILL_OFF_TYPE, FILL_VECTOR);
  // The contents are named by the player's context, which holds the call;
  // the identifier only has to be non-zero.
  FillSetI32(fill.get(), FILL_OFF_CONTENTS, 1);
  FillSetI32(fill.get(), FILL_OFF_TILE_CELL, static_cast<int32_t>(width));
  FillSetI32(fill.get(), FILL_OFF_TILE_CELL + 4, static_cast<int32_t>(height));
  FillSetI32(fill.get(), 24, bounds.left);
  FillSetI32(fill.get(), 28, bounds.top);
  FillSetI32(fill.get(), 32, static_cast<int32_t>(bounds.left + width));
  FillSetI32(fill.get(), 36, static_cast<int32_t>(bounds.top - height));
  FrameBitmap call{style, image, kind, imageRect, transform, crop, render, extra};
  const UdxProcedurePlayer player{&UdxClipFilter::BitmapProcedure, nullptr, nullptr, nullptr, &call};
  UdxProcedurePlayer old{};
  next_->SetProcedurePlayer(&player, &old);
  UdxStyle frameStyle{};
  frameStyle.fill = fill.get();
  UdxDevice* savedSource = framePatternSource_;
  framePatternSource_ = owner_ ? static_cast<UdxDevice*>(owner_) : next_;
  RECT scratch{};
  const int32_t r = DrawPath(&frameStyle, 5, frame, frameTypes, &bounds, &scratch);
  framePatternSource_ = savedSource;
  next_->SetProcedurePlayer(&old, nullptr);
  return r;
}

int32_t UdxClipFilter::BitmapProcedure(void* device, uintptr_t, void* context) {
  const auto* call = static_cast<const FrameBitmap*>(context);
  UdxDevice* last = device ? static_cast<UdxDevice*>(device)->FindLast() : nullptr;
  if (call && last)
    last->DrawBitmap(call->style, call->image, call->kind, call->imageRect, call->transform, call->crop, call->render,
                     call->extra);
  return 1;
}

void UdxClipFilter::ReleaseFont() {
  if (font_) FmReleaseFont(font_);
  font_ = 0;
}

void UdxClipFilter::SelectFont() {
  ReleaseFont();
  font_ = FmSelectFace(nullptr, face_, styleWord_, size_, &textTransform_, angle_, FALSE);
}

int32_t UdxClipFilter::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  if (transform)
    textTransform_ = *transform;
  else
    XfSetIdentity(&textTransform_);
  textBounds_ = bounds;
  textStyle_ = style ? *style : UdxStyle{};
  return next_->BeginTextGroup(style, transform, bounds);
}

int32_t UdxClipFilter::EndTextGroup() {
  ReleaseFont();
  return next_->EndTextGroup();
}

int32_t UdxClipFilter::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                    int32_t angle) {
  if (style && (style->fill || style->outline)) {
    textStyle_.fill = style->fill;
    textStyle_.outline = style->outline;
  }
  face_ = face;
  styleWord_ = styleWord;
  size_ = size;
  angle_ = angle;
  if (unclipped_) return next_->SetCharStyle(style, face, styleWord, size, angle);
  SelectFont();
  return 0;
}

int32_t UdxClipFilter::DrawChar(uint32_t code, const POINT* position) {
  if (unclipped_) return next_->DrawChar(code, position);
  uint16_t c = static_cast<uint16_t>(code);
  return DrawChars(1, &c, position);
}

int32_t UdxClipFilter::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (unclipped_) return next_->DrawChars(count, codes, positions);
  if (Hidden()) return 0;
  for (int32_t i = 0; i < count; ++i) {
    int32_t r = DrawGlyph(codes[i], &positions[i]);
    if (r != 0) return r;
  }
  return 0;
}

int32_t UdxClipFilter::DrawString(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                  int32_t angle, const XfMatrix* transform, const POINT* positions, const char* text,
                                  int32_t length, const RECT* bounds) {
  if (unclipped_)
    return next_->DrawString(style, face, styleWord, size, angle, transform, positions, text, length, bounds);
  if (Hidden() || !text || !positions) return 0;
  textStyle_ = style ? *style : UdxStyle{};
  face_ = face;
  styleWord_ = styleWord;
  size_ = size;
  angle_ = angle;
  if (transform)
    textTransform_ = *transform;
  else
    XfSetIdentity(&textTransform_);
  textBounds_ = bounds;
  SelectFont();
  int32_t n = length > 0 ? length : static_cast<int32_t>(std::strlen(text));
  int32_t r = 0;
  // A two-byte character of the code page is drawn at its lead byte's place.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  for (int32_t i = 0; i < n && r == 0;) {
    uint32_t ch = 0xFFFD;
    size_t used = CodePageRead(bytes + i, size_t(n - i), &ch);
    if (used == 0) ch = 0xFFFD, used = 1;
    r = DrawGlyph(static_cast<uint16_t>(ch), &positions[i]);
    i += int32_t(used);
  }
  ReleaseFont();
  return r;
}

int32_t UdxClipFilter::DrawGlyph(uint16_t code, const POINT* position) {
  HmHandle block = 0;
  void* address = nullptr;
  if (!font_ || !FmCopyGlyphOutline(font_, code, &block, &address)) return UDX_E_CLIP;
  const uint8_t* bytes = static_cast<const uint8_t*>(address);
  uint16_t n = 0;
  std::memcpy(&n, bytes, 2);
  if (n == 0) {
    HmFree(block);
    return 0;
  }
  std::vector<POINT> points(n);
  std::vector<BYTE> types(n);
  std::memcpy(points.data(), bytes + 4, sizeof(POINT) * n);
  std::memcpy(types.data(), bytes + 4 + sizeof(POINT) * n, n);
  HmFree(block);
  if (angle_ != 0) {
    XfMatrix turn;
    XfSetIdentity(&turn);
    XfRotateAbout(&turn, angle_, 0, 0);
    XfTransformPoints(points.data(), &turn, n);
  }
  // The position through the group transform without its translation.
  const XfMatrix& m = textTransform_;
  XfMatrix place = m;
  place.m[2] += m.m[0] * double(position->x) + m.m[1] * double(position->y);
  place.m[5] += m.m[3] * double(position->x) + m.m[4] * double(position->y);
  XfTransformPoints(points.data(), &place, n);
  for (uint16_t k = 1; k < n; ++k) types[k] &= static_cast<BYTE>(~0x02);
  RECT scratch{};
  return DrawPath(&textStyle_, n, points.data(), types.data(), textBounds_, &scratch);
}
