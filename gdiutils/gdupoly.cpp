// Polygons, curves and bounds on a device context: paths into closed
// integer polygons, curve flattening sized for the device, bounding
// rectangles, the bounds accumulator and the two drawing primitives.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gdiutils/gdudcint.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/surfdraw.h"
#include "suite/runtime/xform.h"

// Works out how integer paths show on a device context and paints them as polygons.
// GduPolygonizePath runs a Polygonizer over the path, which flattens curves with GduFlattenCurve,
// closes subpaths and sorts the polygons into groups, and starts over with coarser curves when the
// points do not fit. The polygon painters test their input with a PaintGate before they call the
// surface. On the way, bounds join the rectangle that the shared render state points to, those of
// hidden polygons included. That state also lends the Polygonizer its scratch buffer, so the
// output must be a different array.
int GduTechnology(DrawSurface* surface) {
  HDC dc = GduDC(surface);
  if (!dc) return -1;
  int t = GetDeviceCaps(dc, TECHNOLOGY);
  return t == 11 ? DT_RASPRINTER : t;
}

// The larger side of the control points' box picks the count, in device units, or in logical units
// without a surface. A box of 200 by 90 pixels gives 16 segments at level 1, 8 at level 2 and 2
// from level 4 on.
int GduCurveSegmentCount(DrawSurface* surface, const PathPoint* control, int level) {
  RECT b;
  XfBoundPoints(control, 4, &b);
  int64_t w = int64_t(b.right) - b.left, h = int64_t(b.top) - b.bottom;
  if (surface) {
    POINT corners[2] = {{b.left, b.bottom}, {b.right, b.top}};
    POINT device[2];
    SurfLPtoDP(surface, corners, device, 2);
    w = std::llabs(int64_t(device[1].x) - device[0].x);
    h = std::llabs(int64_t(device[1].y) - device[0].y);
  }
  int64_t s = std::max(w, h);
  int n = s < 30 ? 4 : s < 160 ? 8 : s < 650 ? 16 : 32;
  if (level > 1) {
    // The guard keeps the shift below the width of an int; the next line then lifts the 0 to 2.
    n = level - 1 >= 31 ? 0 : n >> (level - 1);
    if (n < 2) n = 2;
  }
  return n;
}

// Writes n + 1 points, so out needs up to 33 entries. Both ends are copied rather than computed,
// so neighbouring segments meet exactly.
void GduCurvePoints(const PathPoint* c, PathPoint* out, int n) {
  if (n > 32) n = 32;
  if (n < 1) n = 1;
  for (int k = 0; k <= n; ++k) {
    if (k == 0) {
      out[k] = c[0];
      continue;
    }
    if (k == n) {
      out[k] = c[3];
      continue;
    }
    double t = double(k) / n, u = 1 - t;
    // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    double x = a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x;
    double y = a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y;
    // Converting a double outside the integer range is undefined, so the value is clamped before
    // the cast.
    out[k].x = static_cast<LONG>(std::trunc(std::clamp(x, double(INT_MIN), double(INT_MAX))));
    out[k].y = static_cast<LONG>(std::trunc(std::clamp(y, double(INT_MIN), double(INT_MAX))));
  }
}

// Returns the number of segments; out holds one point more, beginning with control[0].
int GduFlattenCurve(DrawSurface* surface, const PathPoint* control, PathPoint* out, int level) {
  int n = GduCurveSegmentCount(surface, control, level);
  GduCurvePoints(control, out, n);
  return n;
}

// Gives the box with top and bottom ordered for the surface's mapping; without a surface top stays
// the larger value.
void GduPointsBounds(DrawSurface* surface, const PathPoint* points, int count, RECT* out) {
  XfBoundPoints(points, count, out);
  if (!surface) return;
  bool swap = GduTechnology(surface) == DT_METAFILE;
  if (!swap) {
    SIZE w{}, v{};
    SurfGetWindowExt(surface, &w);
    SurfGetViewportExt(surface, &v);
    // Extents of the same sign mean that logical y grows downwards, as in a 1 to 1 mapping, so top
    // has to be the smaller value.
    swap = (w.cy < 0) == (v.cy < 0);
  }
  if (swap) std::swap(out->top, out->bottom);
}

void GduAccumulateBounds(const RECT* rect) {
  RECT* acc = GduState().bounds;
  if (!acc || !rect) return;
  // The rectangle may come ordered for a y-down mapping.
  LONG top = std::max(rect->top, rect->bottom), bottom = std::min(rect->top, rect->bottom);
  // Right below left marks an empty accumulator, the state GduDrawPath sets up, so the first
  // rectangle replaces it instead of being merged.
  if (acc->right < acc->left) {
    *acc = RECT{rect->left, top, rect->right, bottom};
    return;
  }
  acc->left = std::min(acc->left, rect->left);
  acc->right = std::max(acc->right, rect->right);
  acc->top = std::max(acc->top, top);
  acc->bottom = std::min(acc->bottom, bottom);
}

// Scales by window over viewport extent and rounds down, but never below 1: with extents 1000 and
// 300 one pixel is 3 units. A zero viewport extent also gives 1.
int GduPixelsToLogicalX(DrawSurface* surface, int n) {
  SIZE w{}, v{};
  SurfGetWindowExt(surface, &w);
  SurfGetViewportExt(surface, &v);
  if (!v.cx) return 1;
  int64_t r = int64_t(std::llabs(w.cx)) * std::llabs(int64_t(n)) / std::llabs(v.cx);
  return r < 1 ? 1 : static_cast<int>(std::min<int64_t>(r, INT_MAX));
}

int GduPixelsToLogicalY(DrawSurface* surface, int n) {
  SIZE w{}, v{};
  SurfGetWindowExt(surface, &w);
  SurfGetViewportExt(surface, &v);
  if (!v.cy) return 1;
  int64_t r = int64_t(std::llabs(w.cy)) * std::llabs(int64_t(n)) / std::llabs(v.cy);
  return r < 1 ? 1 : static_cast<int>(std::min<int64_t>(r, INT_MAX));
}

// Maps two device points one pixel apart and takes the larger distance; the subtraction removes
// the origin's offset.
int GduLogicalPixel(DrawSurface* surface) {
  POINT device[2] = {{0, 0}, {1, 1}}, logical[2];
  SurfDPtoLP(surface, device, logical, 2);
  int64_t dx = std::llabs(int64_t(logical[1].x) - logical[0].x);
  int64_t dy = std::llabs(int64_t(logical[1].y) - logical[0].y);
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(std::max(dx, dy), 1), INT_MAX));
}

namespace {

// What decides whether polygons on a surface can show, worked out once for
// a run of them: the technology, whether bounds come swapped, one pixel in
// logical units (displays) or the clip box (other raster devices).
struct PaintGate {
  UdxGdiParams* context;
  DrawSurface* surface;
  int tech = -1;
  bool swap = false;
  int pixelX = 0, pixelY = 0;
  LONG bl = 0, br = 0, bb = 0, bt = 0;
  // Asks the surface once, so a run of polygons can be tested without repeating the queries. A
  // metafile or a banded printer needs no clip box, since Pass lets everything through there.
  explicit PaintGate(UdxGdiParams* c) : context(c), surface(c->surface) {
    if (!surface) return;
    tech = GduTechnology(surface);
    swap = tech == DT_METAFILE;
    if (!swap) {
      SIZE w{}, v{};
      SurfGetWindowExt(surface, &w);
      SurfGetViewportExt(surface, &v);
      swap = (w.cy < 0) == (v.cy < 0);
    }
    if (tech == DT_RASDISPLAY) {
      pixelX = GduPixelsToLogicalX(surface, 1);
      pixelY = GduPixelsToLogicalY(surface, 1);
    } else if (!(tech == DT_METAFILE || (tech == DT_RASPRINTER && context->bandActive))) {
      RECT box;
      SurfGetClipBox(surface, &box);
      bl = std::min(box.left, box.right), br = std::max(box.left, box.right);
      bb = std::min(box.top, box.bottom), bt = std::max(box.top, box.bottom);
    }
  }
  // Adds the points' bounds to the accumulator; whether they can show.
  bool Pass(const PathPoint* points, int count) const {
    RECT b;
    XfBoundPoints(points, count, &b);
    if (swap) std::swap(b.top, b.bottom);
    // Comes before the tests below, so polygons that are clipped away or have no surface still
    // count in the bounds.
    GduAccumulateBounds(&b);
    if (!surface) return false;
    if (tech == DT_RASDISPLAY) {
      RECT r = b;
      // Widens the box by one pixel so that a flat polygon still covers an area; the top moves
      // away from the bottom whichever way y runs.
      r.right = GduSatAdd(r.right, pixelX);
      r.top = GduSatAdd(r.top, r.top >= r.bottom ? pixelY : -int64_t(pixelY));
      return SurfRectVisible(surface, &r) != 0;
    }
    if (tech == DT_METAFILE || (tech == DT_RASPRINTER && context->bandActive)) return true;
    LONG pl = b.left, pr = b.right, pb = std::min(b.top, b.bottom), pt = std::max(b.top, b.bottom);
    // The comparisons include equality, so a polygon that just touches the clip box passes.
    return pl <= br && pr >= bl && pb <= bt && pt >= bb;
  }
};

}  // namespace

// Paints the polygons as one shape. Fewer than two points or a hidden shape counts as success,
// while a missing surface gives 0.
int GduPaintPolygons(UdxGdiParams* context, const PathPoint* points, const int32_t* counts, int polygons,
                     int pointCount) {
  if (pointCount < 2 || !context) return 1;
  const PaintGate gate(context);
  const bool visible = gate.Pass(points, pointCount);
  DrawSurface* surface = context->surface;
  if (!surface) return 0;
  if (!visible) return 1;
  GduObserve(GDU_DRAW_POLYGONS, points, pointCount);
  // One call for the whole set lets the fill mode treat inner polygons as holes, which separate
  // calls would not do.
  if (polygons > 1) return SurfPolyPolygon(surface, points, reinterpret_cast<const INT*>(counts), polygons);
  return SurfPolygon(surface, points, pointCount);
}

// Unlike GduPaintPolygons, tests each polygon by itself and paints each as its own shape.
int GduPaintPolygonEach(UdxGdiParams* context, const PathPoint* points, const int32_t* counts, int polygons) {
  if (!context) return 1;
  const PaintGate gate(context);
  int result = 1;
  // The pieces that can show, in order, painted in one call: the caller's
  // lists themselves until a piece is left out.
  std::vector<PathPoint> shown;
  std::vector<INT> shownCounts;
  bool whole = true;
  size_t at = 0;
  for (int i = 0; i < polygons; ++i) {
    const int n = counts[i];
    // A negative count ends the call before anything is painted, as painting happens only after
    // the loop.
    if (n < 0) return 0;
    const PathPoint* p = points + at;
    const bool visible = n >= 2 && gate.Pass(p, n);
    if (n >= 2 && !visible && !context->surface) result = 0;
    if (visible) GduObserve(GDU_DRAW_POLYGONS, p, n);
    // The first piece left out starts the copy with all pieces before it. If the third of five is
    // hidden, two are copied here, the fourth and fifth are added below, and four are sent.
    if (whole && !visible) {
      whole = false;
      shown.assign(points, p);
      shownCounts.assign(counts, counts + i);
    } else if (!whole && visible) {
      shown.insert(shown.end(), p, p + n);
      shownCounts.push_back(n);
    }
    at += size_t(n);
  }
  const PathPoint* sendPoints = whole ? points : shown.data();
  const INT* sendCounts = whole ? reinterpret_cast<const INT*>(counts) : shownCounts.data();
  const int send = whole ? polygons : int(shownCounts.size());
  if (send > 0 && !SurfPolygonEach(context->surface, sendPoints, sendCounts, send)) result = 0;
  return result;
}

int GduPolyline(DrawSurface* surface, const PathPoint* points, int count) {
  if (count < 2) return 1;
  RECT b;
  GduPointsBounds(surface, points, count, &b);
  GduAccumulateBounds(&b);
  GduObserve(GDU_DRAW_POLYLINE, points, count);
  return SurfPolyline(surface, points, count);
}

// ---------------------------------------------------------------------------
// Paths into polygons.

namespace {

// State of one pass over a path. Finished polygons go to out and counts, while the subpath being
// built stays in scratch until Flush accepts or drops it.
struct Polygonizer {
  UdxGdiParams* context;
  DrawSurface* flattenSurface;
  PathPoint* out;
  int32_t* counts;
  int32_t* groups;
  PathPoint* scratch;
  int emitted = 0;      // points written
  int polygons = 0;
  int groupCount = 0;
  int inGroup = 0;      // polygons of the current group
  bool newGroup = false;
  int64_t running = 0;  // points of every subpath, dropped ones too
  int dropped = 0;
  bool hasClosed = false;
  bool done = false;
  // The subpath being built.
  bool started = false;
  int n = 0;
  int64_t length = 0;  // its points, past the scratch too
  bool overflow = false;
  bool curveOverflow = false;

  // Tells whether no polygon written so far begins at p, by stepping through out with the counts.
  bool FreshFirst(const PathPoint& p) const {
    int at = 0;
    for (int i = 0; i < polygons; ++i) {
      if (out[at].x == p.x && out[at].y == p.y) return false;
      at += counts[i];
    }
    return true;
  }

  // Ends the subpath being built; spanMove is the move-to that ends it.
  void Flush(bool spanMove) {
    if (!started) return;
    started = false;
    // Dropped subpaths are added too, so GduPolygonizePath sees the size the path would have
    // needed.
    running += curveOverflow ? kGduPolygonLimit : length;
    if (overflow) {
      ++dropped;
      return;
    }
    if (n < 2) return;
    // Repeats the first point at the end where the subpath does not return to it and the scratch
    // has room.
    if ((scratch[n - 1].x != scratch[0].x || scratch[n - 1].y != scratch[0].y) && n < kGduPointsB)
      scratch[n++] = scratch[0];
    int m = n;
    if (emitted + m > kGduPointsA || polygons >= kGduCounts - 1) {
      ++dropped;
      return;
    }
    // A square with its closing point has m = 5 and gets 3 tries. If none finds an unused first
    // point, the polygon is left out without counting as dropped.
    int tries = m - 2;
    bool fresh = false;
    for (int t = 0; t < tries; ++t) {
      if (FreshFirst(scratch[0])) {
        fresh = true;
        break;
      }
      // Rotate by one point; the closing point follows the new first.
      for (int i = 0; i < m - 1; ++i) scratch[i] = scratch[i + 1];
      // A B C A becomes B C A B, the same outline from another start.
      scratch[m - 1] = scratch[0];
    }
    if (!fresh) return;
    // The group is closed only when a further polygon arrives, so no empty group is written; Run
    // closes the last one.
    if (newGroup && inGroup > 0) {
      if (groups) groups[groupCount] = inGroup;
      ++groupCount;
      inGroup = 0;
    }
    newGroup = false;
    for (int i = 0; i < m; ++i) out[emitted + i] = scratch[i];
    emitted += m;
    counts[polygons++] = m;
    ++inGroup;
    if (spanMove) newGroup = true;
    if (emitted >= kGduPointsA) done = true;
  }

  // Counts the point even when the scratch is full, so length keeps the true size.
  void Append(const PathPoint& p) {
    ++length;
    if (n >= kGduPointsB) {
      overflow = true;
      return;
    }
    scratch[n++] = p;
  }

  void Run(const BYTE* types, const PathPoint* points, int count) {
    for (int i = 0; i < count && !done; ++i) {
      BYTE t = types[i];
      // A subpath is closed by 0x08 on its move-to or on its last node (a
      // path built node by node often marks only the last): either makes
      // the path fillable, as on the raster device.
      if (t & PATH_CLOSED) hasClosed = true;
      switch (PathKind(t)) {
        case PATH_MOVE:
          Flush((t & PATH_SPAN) != 0);
          if (done) break;
          started = true;
          n = 0;
          length = 0;
          overflow = curveOverflow = false;
          Append(points[i]);
          break;
        case PATH_LINE:
          if (started) Append(points[i]);
          break;
        case PATH_CURVE_END: {
          if (!started) break;
          // A curve end without two control nodes right before it is taken as a line to its point.
          if (i < 2 || !PathIsControl(types[i - 1]) || !PathIsControl(types[i - 2]) || n == 0) {
            Append(points[i]);
            break;
          }
          PathPoint control[4] = {scratch[n - 1], points[i - 2], points[i - 1], points[i]};
          // After an overflow the scratch no longer ends at the previous node, so the curve's
          // start comes from the source path.
          if (overflow) control[0] = points[i - 3 >= 0 ? i - 3 : i];
          PathPoint flat[33];
          int segments = GduFlattenCurve(flattenSurface, control, flat, context->flattenLevel);
          if (length + segments > kGduPolygonLimit) {
            // The subpath keeps what it has and counts as full, so that
            // the conversion is tried again with coarser curves.
            curveOverflow = true;
            Flush(false);
            done = true;
            break;
          }
          // Starts at 1 because flat[0] is the point that began the curve and is already in place.
          for (int k = 1; k <= segments; ++k) Append(flat[k]);
          break;
        }
        default:
          break;
      }
    }
    if (!done) Flush(false);
    if (inGroup > 0) {
      if (groups) groups[groupCount] = inGroup;
      ++groupCount;
    }
  }
};

}  // namespace

// Fills the output arrays with closed polygons and raises the flatten level while the path is too
// big. Always returns 1; what did not fit shows in dropped.
int GduPolygonizePath(UdxGdiParams* context, const BYTE* types, const PathPoint* points, int count,
                      PathPoint* outPoints, int32_t* outCounts, int* pointTotal, int* polygonCount,
                      int32_t* groupCounts, int* groupCount, int* dropped) {
  GduRenderState& s = GduState();
  int entryLevel = context->flattenLevel;
  DrawSurface* surface = context->surface;
  int tech = GduTechnology(surface);
  // Without a surface the segment count follows logical size, not device pixels.
  DrawSurface* flattenSurface = (tech == DT_METAFILE || tech == DT_PLOTTER) ? nullptr : surface;
  int64_t previous = -1;
  Polygonizer p{};
  for (int attempt = 0; attempt < 32; ++attempt) {
    // Each attempt starts from an empty state and writes over the output of the one before.
    p = Polygonizer{};
    p.context = context;
    p.flattenSurface = flattenSurface;
    p.out = outPoints;
    p.counts = outCounts;
    p.groups = groupCounts;
    p.scratch = s.pointsB;
    p.Run(types, points, count);
    int64_t limit = p.polygons == 1 ? kGduPolygonLimit : kGduPointsA;
    // A path of lines only has the same size on the next attempt, which equals previous and ends
    // the loop after two passes.
    if (p.hasClosed && p.running >= limit && p.running != previous) {
      previous = p.running;
      ++context->flattenLevel;
      continue;
    }
    break;
  }
  // The level lives in the caller's record, so the raised value must not outlast this call.
  context->flattenLevel = entryLevel;
  // A single polygon holds at most 4000 points.
  while (p.polygons > 0 && p.emitted > (p.polygons == 1 ? kGduPolygonLimit : kGduPointsA)) {
    // Polygons are given up from the end until the rest fits, and a group that loses its last
    // polygon goes with it.
    p.emitted -= outCounts[--p.polygons];
    ++p.dropped;
    if (groupCounts && p.groupCount > 0 && --groupCounts[p.groupCount - 1] == 0) --p.groupCount;
    else if (!groupCounts && p.groupCount > 0) p.groupCount = p.polygons ? p.groupCount : 0;
  }
  // A path in which no node carries 0x08 gives no polygons at all, though its subpaths were built.
  if (!p.hasClosed) {
    p.polygons = 0;
    p.emitted = 0;
    p.groupCount = 0;
  }
  // Flush stops at kGduCounts - 1 polygons, so this ending zero has an index below kGduCounts.
  outCounts[p.polygons] = 0;
  if (pointTotal) *pointTotal = p.emitted;
  if (polygonCount) *polygonCount = p.polygons;
  if (groupCount) *groupCount = p.groupCount;
  if (dropped) *dropped = p.dropped;
  return 1;
}

// Width 100 with nibStretch 150 gives 150; arrows multiply that by 18, to 2700.
int GduOutlineExtent(const OutlineRecord* outline) {
  if (!outline || (outline->flags & 7) == 1) return 0;
  int64_t v = outline->width;
  if (outline->nibStretch > 100) v = int64_t(outline->width) * outline->nibStretch / 100;
  if (outline->flags & OUTLINE_SCALED) {
    POINT p[2] = {{0, 0}, {static_cast<LONG>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)),
                           static_cast<LONG>(std::clamp<int64_t>(v, INT_MIN, INT_MAX))}};
    XfMatrix m = outline->penMatrix;
    XfTransformPoints(p, &m, 2);
    // Measures the transformed diagonal, so an identity matrix turns 100 into 141. Subtracting the
    // transformed origin removes any shift in the matrix.
    double dx = double(p[1].x) - p[0].x, dy = double(p[1].y) - p[0].y;
    v = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
  }
  if (outline->startArrow || outline->endArrow) v *= 18;
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}
