// Polylines and polygons.  Thin polylines are chains of one-pixel lines;
// thick ones are filled quadrilaterals, one per segment, joined by butt,
// bevel, round or mitre joins, drawn into a one-bit mask that is then
// painted in the second colour.  Polygons are filled with the context's
// style: uniform directly by the scan-line fill, fountains and patterns
// through a mask of the polygon.  With the antialias switch on, thick
// polylines and filled polygons are drawn into a supersampled mask and
// reduced to a coverage plane.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbdrawint.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbmask.h"
#include "raster/rbmerge.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"

namespace {

// Owners of the temporaries of one call.
struct BitmapOwner {
  // Starts null so that a function can return before the bitmap is made. Owners are destroyed in
  // reverse order of declaration, so a grey view declared after its plane goes first.
  RasterBitmap* b = nullptr;
  ~BitmapOwner() { RasterFreeBitmap(b); }
};
struct ContextOwner {
  RasterContext* c = nullptr;
  ~ContextOwner() { RasterFreeContext(c); }
};
struct PlaneOwner {
  // Declare it before the owner of a grey view on the same plane, since the view uses the plane's
  // data.
  RasterPlane* p = nullptr;
  ~PlaneOwner() { RasterFreePlane(p); }
};
struct BlockOwner {
  // Untyped, as it holds point arrays as well as length arrays from RasterAlloc.
  void* p = nullptr;
  ~BlockOwner() { RasterFreeBlock(p); }
};

// The black-and-white colour 1: what marks a mask pixel.
ColourRecord MaskInk() {
  // The braces zero the fields not set below.
  ColourRecord c{};
  c.model = CLR_MODEL_BW;
  c.paletteType = PAL_TYPE_CUSTOM;
  c.c[0] = 1;
  return c;
}

// A fresh context that paints set bits into a mask: uniform style of the
// black-and-white colour 1 under the given fill rule, identity mapping,
// copy, opaque, replace.
RasterContext* MaskPainter(int fillRule) {
  RasterContext* c = RasterCreateContext();
  if (!c) return nullptr;
  ColourRecord ink = MaskInk();
  FillStyle* style =
      RasterCreateFill(FILL_UNIFORM, 1, 1, &ink, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr,
                       nullptr, fillRule);
  if (!style) {
    RasterFreeContext(c);
    return nullptr;
  }
  // Setting a style returns the one it replaces, which is freed here; the context now holds the
  // new one.
  RasterFreeFill(RasterSetFillStyle(c, style));
  return c;
}

// Maps logical points to bitmap pixels in a new block that the caller frees. Asking for room for
// at least one point keeps a null result meaning a failed allocation.
RasterPoint* MapPoints(const RasterContext* context, const RasterPoint* points, int n) {
  auto* p = static_cast<RasterPoint*>(RasterAlloc(sizeof(RasterPoint) * static_cast<size_t>(std::max(n, 1))));
  if (!p) return nullptr;
  RasterLogicalToBitmapPoints(p, context, points, n);
  return p;
}

// Saturates instead of wrapping, so a far-off point stays on its own side.
inline int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

inline int32_t RoundHalfUp(double v) {
  // Adds 0.5 and truncates toward zero.
  double r = std::trunc(v + 0.5);
  // Cut to the 32-bit range before the cast, because converting a double outside that range is
  // undefined.
  return static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

}  // namespace

// ---------------------------------------------------------------------------
// Geometry of thick segments.

void RasterSegmentQuad(RasterPoint* quad, const RasterPoint* a, const RasterPoint* b,
                       int penWidth) {
  // Converted before subtracting, since the difference of two 32-bit coordinates may not fit in 32
  // bits.
  double dx = static_cast<double>(b->x) - a->x, dy = static_cast<double>(b->y) - a->y;
  double len = std::sqrt(dx * dx + dy * dy);
  int64_t X = 0, Y = 0;
  // Equal end points have no direction; the offsets stay 0 and the four corners fall together.
  if (len > 0) {
    // The offset is the direction turned a quarter, with length penWidth - 1, as edge pixels are
    // counted too. From (0,0) to (10,0) with pen 5 it is (0,4), giving sides at rows 2 and -2:
    // five rows.
    double ox = (penWidth - 1) / len * -dy, oy = (penWidth - 1) / len * dx;
    // Halves round away from zero, so opposite directions get mirrored offsets.
    auto away = [](double v) {
      return static_cast<int64_t>(v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
    };
    X = away(ox);
    Y = away(oy);
  }
  // One side gets half the offset and the other the rest, so the sides stay exactly X, Y apart
  // even for odd values: 3 splits into 1 and -2.
  int64_t hx = X >> 1, hy = Y >> 1;
  // Corners 0 and 1 run along one side from a to b, and corners 2 and 3 come back along the other.
  // The joins rely on this order.
  quad[0] = {Clamp32(a->x + hx), Clamp32(a->y + hy)};
  quad[1] = {Clamp32(b->x + hx), Clamp32(b->y + hy)};
  quad[2] = {Clamp32(b->x + hx - X), Clamp32(b->y + hy - Y)};
  quad[3] = {Clamp32(a->x + hx - X), Clamp32(a->y + hy - Y)};
}

namespace {

// A point on the line and its direction, of unit length or zero.
struct Line {
  double px, py, dx, dy;
};

// Two equal points give a zero direction, which RasterIntersectLines then reports as parallel.
Line OffsetLine(const RasterPoint& from, const RasterPoint& to) {
  double dx = static_cast<double>(to.x) - from.x, dy = static_cast<double>(to.y) - from.y;
  double len = std::sqrt(dx * dx + dy * dy);
  if (len > 0) {
    dx /= len;
    dy /= len;
  } else {
    dx = dy = 0;
  }
  return {static_cast<double>(from.x), static_cast<double>(from.y), dx, dy};
}

// The point of line 2 where it meets line 1; false for parallel lines.
bool RasterIntersectLines(const Line& l1, const Line& l2, double* x, double* y) {
  double den = l2.dx * l1.dy - l1.dx * l2.dy;
  if (den == 0) return false;
  double t = ((l1.px - l2.px) * l1.dy + (l2.py - l1.py) * l1.dx) / den;
  *x = l2.px + t * l2.dx;
  *y = l2.py + t * l2.dy;
  return true;
}

// The quads of a thick polyline, each with its four corners, and the
// circles of round joins (centre, diameter), in drawing order.
struct Shape {
  // For a circle p[0] is the centre and the other corners are unused; the diameter reaches
  // DrawShapes separately.
  bool circle;
  RasterPoint p[4];
};

// Computes the mitre join at a vertex between quads qa and qb: sets qa's end
// corners and qb's start corners.  A refused join leaves them square.
void MitreJoin(RasterPoint* qa, RasterPoint* qb) {
  // a1 and b1 are the sides through corners 0 and 1, and a2 and b2 the opposite ones. With pen 5,
  // (0,0) to (10,0) followed by (10,0) to (10,10) crosses at (8,2) and (12,-2).
  Line a1 = OffsetLine(qa[0], qa[1]), a2 = OffsetLine(qa[3], qa[2]);
  Line b1 = OffsetLine(qb[0], qb[1]), b2 = OffsetLine(qb[3], qb[2]);
  double cross = b1.dx * a1.dy - a1.dx * b1.dy;
  // cross is the sine of the turn. Under 0.01 the sides are nearly parallel, for a straight run or
  // a full reversal, and their crossing could lie very far away.
  if (100 * cross > -1 && 100 * cross < 1) return;
  double x1, y1, x2, y2;
  if (!RasterIntersectLines(a1, b1, &x1, &y1) || !RasterIntersectLines(a2, b2, &x2, &y2)) return;
  // The inner side: left (side 1) when the polyline turns left.
  bool left = a1.dx * b1.dy - a1.dy * b1.dx > 0;
  if (left) {
    double t = (qb[1].x - x1) * b1.dx + (qb[1].y - y1) * b1.dy;
    // t tells how far the inner corner lies before the end of the next segment. At 0 or less that
    // segment is too short to hold the corner, so the crossing with its other side is taken.
    if (t <= 0) RasterIntersectLines(a1, b2, &x1, &y1);
  } else {
    double t = (qb[2].x - x2) * b2.dx + (qb[2].y - y2) * b2.dy;
    if (t <= 0) RasterIntersectLines(a2, b1, &x2, &y2);
  }
  RasterPoint c1{RoundHalfUp(x1), RoundHalfUp(y1)}, c2{RoundHalfUp(x2), RoundHalfUp(y2)};
  // Both quads take the same rounded corners, so they meet without a gap.
  qa[1] = c1;
  qa[2] = c2;
  qb[0] = c1;
  qb[3] = c2;
}

// The shapes of a thick polyline of pixel points; false for a bad join.
bool ThickShapes(const RasterPoint* v, int n, int w, uint32_t flags, std::vector<Shape>* out) {
  uint32_t join = flags & RASTER_JOIN_MASK;
  if (join != RASTER_JOIN_BUTT && join != RASTER_JOIN_BEVEL && join != RASTER_JOIN_ROUND &&
      join != RASTER_JOIN_MITRE)
    return false;
  // Two points cannot be closed: the second segment would only retrace the first.
  bool closed = (flags & RASTER_POLY_CLOSED) && n > 2;
  // Four points make 4 segments when closed and 3 when open.
  int segments = closed ? n : n - 1;
  std::vector<Shape> quads(static_cast<size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    quads[i].circle = false;
    // The wrap gives the closing segment, from the last point back to the first.
    RasterSegmentQuad(quads[i].p, &v[i], &v[(i + 1) % n], w);
  }
  auto circle = [&](const RasterPoint& c) {
    Shape s{};
    s.circle = true;
    s.p[0] = c;
    out->push_back(s);
  };
  switch (join) {
    case RASTER_JOIN_BUTT:
      for (auto& q : quads) out->push_back(q);
      break;
    case RASTER_JOIN_BEVEL:
      for (int i = 0; i < segments; ++i) {
        if (i > 0 || closed) {
          // For the first segment this wraps to the last, which happens only when closed.
          const Shape& prev = quads[(i + segments - 1) % segments];
          Shape j{};
          // The joint is a quad from the end corners of the previous segment to the start corners
          // of this one, which fills the wedge between them.
          j.p[0] = prev.p[1];
          j.p[1] = prev.p[2];
          j.p[2] = quads[i].p[3];
          j.p[3] = quads[i].p[0];
          // Closed and first: the joint goes out here, and the segment itself is added after the
          // branch. Either way a segment is added once.
          if (i == 0) {
            out->push_back(j);
          } else {
            out->push_back(quads[i]);
            out->push_back(j);
            continue;
          }
        }
        out->push_back(quads[i]);
      }
      break;
    case RASTER_JOIN_ROUND:
      // A circle at the first point and one after each segment, so an open polyline also gets
      // round ends.
      circle(v[0]);
      for (int i = 0; i < segments; ++i) {
        out->push_back(quads[i]);
        circle(v[(i + 1) % n]);
      }
      break;
    case RASTER_JOIN_MITRE:
      if (n >= 3) {
        int joins = closed ? n : n - 2;
        for (int k = 0; k < joins; ++k) {
          // An open polyline joins quads k and k + 1, a closed one the quad before k and k. Four
          // open points give the pairs 0-1 and 1-2; closed, the pair 3-0 comes first.
          int a = closed ? (k + segments - 1) % segments : k;
          int b = closed ? k : k + 1;
          MitreJoin(quads[a].p, quads[b].p);
        }
      }
      // Added after the loop because a quad may be changed by a join at either end.
      for (auto& q : quads) out->push_back(q);
      break;
  }
  return true;
}

// Draws the shapes into a one-bit mask with a mask painter.
int DrawShapes(RasterContext* painter, RasterBitmap* mask, const std::vector<Shape>& shapes,
               int w) {
  // Overlapping shapes just set the same mask bits again, so the pen's opacity is applied once,
  // when the finished mask is painted.
  for (const Shape& s : shapes) {
    if (s.circle) {
      // The ellipse is drawn at the painter's position, so that must be set before the call.
      RasterSetPosition(painter, &s.p[0]);
      if (!RasterEllipse(painter, mask, w, w)) return 0;
    } else if (!RasterPolygon(painter, mask, s.p, 4)) {
      return 0;
    }
  }
  return 1;
}

// A box in 64-bit coordinates, so that growing it around far points cannot
// wrap.
struct Box {
  // Starts inside out, so the first Add sets the four sides.
  int64_t left = INT64_MAX, top = INT64_MIN, right = INT64_MIN, bottom = INT64_MAX;
  void Add(int64_t x, int64_t y, int64_t grow) {
    left = std::min(left, x - grow);
    right = std::max(right, x + grow);
    bottom = std::min(bottom, y - grow);
    top = std::max(top, y + grow);
  }
  void Grow(int64_t d) {
    left -= d;
    bottom -= d;
    right += d;
    top += d;
  }
  // The part within `margin` pixels of the bitmap; false when none.
  bool CutTo(RasterRect* out, const RasterBitmap* b, int64_t margin) const {
    // With a bitmap 100 wide and a margin of 10, columns -10 to 109 remain. The sides are narrowed
    // to 32 bits only after this cut.
    int64_t l = std::max<int64_t>(left, -margin), r = std::min<int64_t>(right, b->width - 1 + margin);
    int64_t bo = std::max<int64_t>(bottom, -margin), t = std::min<int64_t>(top, b->height - 1 + margin);
    if (l > r || bo > t) return false;
    *out = {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
            static_cast<int32_t>(bo)};
    return true;
  }
};

// Circles are given their whole diameter on each side, more than the radius they need. With w 0
// they would count as points, but the one caller passes 0 for mitre joins, which make no circles.
Box ShapesBounds(const std::vector<Shape>& shapes, int w) {
  Box box;
  for (const Shape& s : shapes) {
    if (s.circle)
      box.Add(s.p[0].x, s.p[0].y, w);
    else
      for (int i = 0; i < 4; ++i) box.Add(s.p[i].x, s.p[i].y, 0);
  }
  return box;
}

// Pens wider than this are refused: their supersampled widths would leave
// 32 bits.
constexpr int kWidestPen = 1 << 24;

}  // namespace

// Mask memory grows with the square of the factor: 8 takes 64 bits a pixel, 4 takes 16. One long
// side is enough for the smaller factor, so 201 x 10 gets 4.
int RasterPolylineSupersample(int width, int height) { return width > 200 || height > 200 ? 4 : 8; }

// Half the polyline factors, with the same limit of 200 on either side.
int RasterPolygonSupersample(int width, int height) { return width > 200 || height > 200 ? 2 : 4; }

// ---------------------------------------------------------------------------
// Polylines.

int RasterPolylineThin(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                       int n) {
  if (!context || !bitmap || !bitmap->bits || !points || n < 2) return 0;
  BlockOwner mapped;
  auto* p = MapPoints(context, points, n);
  mapped.p = p;
  if (!p) return 0;
  context->position = p[0];
  ColourRecord c;
  // Converted once for this bitmap and used for all segments.
  RasterColourForDrawing(&c, bitmap, &context->secondColour);
  bool smooth = context->antialias == 1;
  int r = 1;
  for (int i = 0; i + 1 < n; ++i) {
    r = smooth ? RasterSmoothLinePixels(context, bitmap, &p[i], &p[i + 1], 0, 1, &c)
               : RasterLinePixels(context, bitmap, &p[i], &p[i + 1], 0, 1, &c);
    // Stops at the first failing segment; those before it stay drawn.
    if (!r) break;
  }
  return r;
}

namespace {

// Pen width 2 and more.
int ThickPolyline(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points, int n,
                  int w, uint32_t flags) {
  if (!bitmap->bits) return 0;
  BlockOwner mapped;
  auto* p = MapPoints(context, points, n);
  mapped.p = p;
  if (!p) return 0;
  std::vector<Shape> shapes;
  // This first set of shapes is in bitmap pixels. It serves to reject a bad join and to measure
  // mitres, and is built again below at mask scale.
  if (!ThickShapes(p, n, w, flags, &shapes)) return 0;
  Box whole;
  // Mitre corners can reach well past the pen width, so the box is taken from the corners
  // themselves. Other joins stay within a pen width of the points.
  if ((flags & RASTER_JOIN_MASK) == RASTER_JOIN_MITRE) {
    whole = ShapesBounds(shapes, 0);
    whole.Grow(1);  // rounding of the mitre corners
  } else {
    for (int i = 0; i < n; ++i) whole.Add(p[i].x, p[i].y, w);
  }
  // A box far larger than the bitmap is cut to the bitmap and two pen
  // widths around it: nothing beyond can show.
  RasterRect box;
  if (!whole.CutTo(&box, bitmap, 2 * static_cast<int64_t>(w) + 2)) return 1;
  int64_t W = static_cast<int64_t>(box.right) - box.left + 1;
  int64_t H = static_cast<int64_t>(box.top) - box.bottom + 1;
  bool aa = context->antialias == 1;
  // Without antialiasing the factor is 1, and the geometry below serves both cases.
  int F = aa ? RasterPolylineSupersample(static_cast<int>(W), static_cast<int>(H)) : 1;
  // The geometry in the mask's frame: moved to the box and supersampled,
  // each point on the centre of its supersampled cell.
  for (int i = 0; i < n; ++i) {
    // With left 10 and F 8, column 12 becomes 2 x 8 + 4 = 20, the middle of cells 16 to 23. With F
    // 1 the added half is 0.
    int64_t x = (static_cast<int64_t>(p[i].x) - box.left) * F + F / 2;
    int64_t y = (static_cast<int64_t>(p[i].y) - box.bottom) * F + F / 2;
    // Overwrites the bitmap pixels, so the box had to be found before this loop.
    p[i] = {Clamp32(x), Clamp32(y)};
  }
  shapes.clear();
  // Built anew with the pen w x F instead of scaling the old corners, so that rounding errors are
  // a fraction of a bitmap pixel.
  ThickShapes(p, n, w * F, flags, &shapes);
  ContextOwner painter;
  painter.c = MaskPainter(1);
  BitmapOwner mask;
  mask.b = RasterCreateBitmap(RASTER_MONO, static_cast<int>(W * F), static_cast<int>(H * F), 0, 0);
  if (!painter.c || !mask.b) return 0;
  RasterFillBits(mask.b, 0);
  if (!DrawShapes(painter.c, mask.b, shapes, w * F)) return 0;
  // The one-bit mask already has the bitmap's scale and is painted directly.
  if (!aa)
    return RasterPaintMask(context, bitmap, box.left, box.bottom, static_cast<int>(W),
                           static_cast<int>(H), mask.b, 0, 0, &context->secondColour, 0);
  PlaneOwner plane;
  plane.p = RasterCreatePlane(static_cast<int>(W), static_cast<int>(H));
  if (!plane.p) return 0;
  // A new plane is not cleared on creation.
  RasterClearPlane(plane.p, 0);
  BitmapOwner grey;
  grey.b = RasterGreyFromPlane(plane.p);
  if (!grey.b) return 0;
  RasterSetQuality(painter.c, 2);
  // Shrinks the mask by F in both directions into the grey view, so the coverage lands in the
  // plane's bytes.
  if (!RasterBlit(painter.c, grey.b, 0, 0, static_cast<int>(W), static_cast<int>(H), mask.b, 0, 0,
                  static_cast<int>(W * F), static_cast<int>(H * F), RASTER_OP_COPY))
    return 0;
  return RasterPaintCoverage(context, bitmap, box.left, box.bottom, static_cast<int>(W),
                             static_cast<int>(H), plane.p, 0, 0, &context->secondColour);
}

}  // namespace

int RasterPolyline(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points, int n,
                   int penWidth, uint32_t flags) {
  // The upper limit keeps w x F within 32 bits: a pen of 1 << 24 times 8 is 1 << 27.
  if (!context || !bitmap || !points || n < 2 || penWidth < 1 || penWidth > kWidestPen) return 0;
  if (penWidth == 1) {
    if (!(flags & RASTER_POLY_CLOSED)) return RasterPolylineThin(context, bitmap, points, n);
    BlockOwner copy;
    auto* c = static_cast<RasterPoint*>(RasterAlloc(sizeof(RasterPoint) * (static_cast<size_t>(n) + 1)));
    copy.p = c;
    if (!c) return 0;
    std::memcpy(c, points, sizeof(RasterPoint) * static_cast<size_t>(n));
    // Repeating the first point at the end draws the closing line: three points become four,
    // joined by three lines.
    c[n] = points[0];
    return RasterPolylineThin(context, bitmap, c, n + 1);
  }
  return ThickPolyline(context, bitmap, points, n, penWidth, flags);
}

// Allocates a block one point longer, copies, and then replaces the old one. On failure *points
// still holds the old array. A null point adds nothing and gives 1, and count must match what
// *points holds.
int RasterAppendPolylinePoint(RasterPoint** points, int count, const RasterPoint* point) {
  if (!point) return 1;
  if (!points || count < 0) return 0;
  auto* p = static_cast<RasterPoint*>(RasterAlloc(sizeof(RasterPoint) * (static_cast<size_t>(count) + 1)));
  if (!p) return 0;
  if (count && *points) std::memcpy(p, *points, sizeof(RasterPoint) * static_cast<size_t>(count));
  p[count] = *point;
  // Freed after the new point has been copied, so point may lie inside the old array.
  RasterFreeBlock(*points);
  *points = p;
  return 1;
}

// ---------------------------------------------------------------------------
// Polygons.

int RasterPolygonOutline(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                         int n) {
  // The points are bitmap pixels here; RasterPolygon and RasterPolyPolygon map them first. No
  // points at all is accepted and draws nothing.
  if (!context || !bitmap || !bitmap->bits || (n > 0 && !points)) return 0;
  if (n == 0) return 1;
  context->position = points[0];
  ColourRecord c;
  RasterColourForDrawing(&c, bitmap, &context->secondColour);
  // One point has no line to draw and is painted as a pixel.
  if (n == 1)
    return RasterPaintPixelConverted(bitmap, points[0].x, points[0].y, &c, context->opacity,
                                     context->displayRop, context->mergeMode);
  bool smooth = context->antialias == 1;
  for (int i = 0; i < n; ++i) {
    const RasterPoint& a = points[i];
    // The wrap closes the outline, so the caller does not repeat the first point.
    const RasterPoint& b = points[(i + 1) % n];
    int r = smooth ? RasterSmoothLinePixels(context, bitmap, &a, &b, 0, 1, &c)
                   : RasterLinePixels(context, bitmap, &a, &b, 0, 1, &c);
    if (!r) return 0;
  }
  return 1;
}

// Unlike MaskPainter this takes the fill rule from the given context, or 0 without one, so that
// the mask covers the same areas as the real fill would. The caller frees the context.
RasterContext* RasterCreateMaskContext(const RasterContext* context) {
  RasterContext* c = RasterCreateContext();
  if (!c) return nullptr;
  ColourRecord white{};
  white.model = CLR_MODEL_RGB;
  white.paletteType = PAL_TYPE_CUSTOM;
  white.c[0] = white.c[1] = white.c[2] = 255;
  int rule = context && context->fill ? context->fill->fillRule : 0;
  FillStyle* style = RasterCreateFill(FILL_UNIFORM, 1, 1, &white, nullptr, nullptr, nullptr, 0, 0,
                                      0, 0, nullptr, nullptr, rule);
  if (!style) {
    RasterFreeContext(c);
    return nullptr;
  }
  // Frees the style that was replaced, not the new one.
  RasterFreeFill(RasterSetFillStyle(c, style));
  return c;
}

// Fills a scratch bitmap of the mask's size with the context's style, then copies it to the target
// through the mask. origin is the target pixel that the lower left of maskRect falls on.
int RasterFillThroughMask(RasterContext* context, RasterBitmap* target, const RasterBitmap* mask,
                          const RasterPoint* origin, const RasterRect* maskRect) {
  if (!context || !target || !target->bits || !mask || !origin || !maskRect) return 0;
  // The clip mask takes runs, so the one-bit mask is converted; until the scratch takes it over,
  // it must be freed on failure.
  RunMask* run = RasterRunMaskFromMono(mask);
  if (!run) return 0;
  BitmapOwner scratch;
  scratch.b = RasterCreateScratchBitmap(target, mask->width, mask->height);
  if (!scratch.b) {
    RasterFreeRunMask(run);
    return 0;
  }
  RasterFreeRunMask(RasterSetClipMask(scratch.b, run));  // the scratch owns it now
  RasterRect targetBounds, scratchBounds, srcRect, dstRect;
  RasterBitmapBounds(&targetBounds, target);
  RasterBitmapBounds(&scratchBounds, scratch.b);
  int w = maskRect->right - maskRect->left + 1, h = maskRect->top - maskRect->bottom + 1;
  if (!RasterClipBlitRects(&targetBounds, origin->x, origin->y, w, h, &scratchBounds,
                           maskRect->left, maskRect->bottom, &srcRect, &dstRect))
    return 1;  // nothing of it shows
  // The style fills the whole scratch bitmap first (without its mask, so
  // that every pixel of the fountain is laid), then the mask selects.
  RunMask* held = RasterSetClipMask(scratch.b, nullptr);
  int r = RasterFillBitmapWithStyle(context, scratch.b);
  // Put back before the result is tested, so the scratch owner frees it on failure as well.
  RasterSetClipMask(scratch.b, held);
  if (!r) return 0;
  return RasterBlitAuto(context, target, &dstRect, scratch.b, &srcRect);
}

// Same method as RasterFillThroughMask, but with a mask or coverage plane that the caller owns; at
// least one of them is required.
int RasterFillThroughCoverage(RasterContext* context, RasterBitmap* target, RunMask* runMask,
                              RasterPlane* coverage, const RasterPoint* origin,
                              const RasterRect* rect) {
  if (!context || !target || !target->bits || (!runMask && !coverage) || !origin || !rect)
    return 0;
  int w = target->width, h = target->height;
  // The scratch is no larger than the smallest of the target, the plane and the mask, so the copy
  // does not read past either.
  if (coverage) {
    w = std::min(w, coverage->width);
    h = std::min(h, coverage->height);
  }
  if (runMask) {
    w = std::min(w, runMask->width);
    h = std::min(h, runMask->height);
  }
  BitmapOwner scratch;
  scratch.b = RasterCreateScratchBitmap(target, w, h);
  if (!scratch.b) return 0;
  // Filled while neither the mask nor the plane is attached, so the style is laid over the whole
  // scratch.
  int r = RasterFillBitmapWithStyle(context, scratch.b);
  RasterRect targetBounds, scratchBounds, srcRect, dstRect;
  RasterBitmapBounds(&targetBounds, target);
  RasterBitmapBounds(&scratchBounds, scratch.b);
  int rw = rect->right - rect->left + 1, rh = rect->top - rect->bottom + 1;
  if (r && RasterClipBlitRects(&targetBounds, origin->x, origin->y, rw, rh, &scratchBounds,
                               rect->left, rect->bottom, &srcRect, &dstRect)) {
    // Both are lent for this one copy. They must be taken off again before the scratch is freed at
    // the end of the function.
    RasterSetClipMask(scratch.b, runMask);
    RasterSetTransparencyPlane(scratch.b, coverage);
    r = RasterBlitAuto(context, target, &dstRect, scratch.b, &srcRect);
    // The caller keeps both.
    RasterSetClipMask(scratch.b, nullptr);
    RasterSetTransparencyPlane(scratch.b, nullptr);
  }
  return r;
}

int RasterFillPolygonStyledEx(RasterContext* context, RasterBitmap* bitmap,
                              const RasterPoint* points, int total, const int* lengths,
                              int subpaths) {
  if (!context || !bitmap || !bitmap->bits || !points || total < 1) return 0;
  RasterRect box;
  RasterPointsBounds(&box, points, total);
  // A box far larger than the bitmap (mapped points far outside) keeps only
  // the part over the bitmap; the fountain then spans that part.
  int64_t W = static_cast<int64_t>(box.right) - box.left + 1;
  int64_t H = static_cast<int64_t>(box.top) - box.bottom + 1;
  int64_t area = static_cast<int64_t>(bitmap->width) * bitmap->height;
  // A box is kept whole up to 65535 a side and 16 times the bitmap's area plus 1048576 pixels. For
  // a 100 x 100 bitmap that is 1208576: 1000 x 1000 stays, 2000 x 1000 is cut.
  if (W > 65535 || H > 65535 || W * H > 16 * area + (1 << 20)) {
    RasterRect bounds, cut;
    RasterBitmapBounds(&bounds, bitmap);
    RasterInflateRect(&bounds, 1, 1);
    // Nothing over the bitmap is a success.
    if (!RasterIntersectRect(&cut, &box, &bounds)) return 1;
    box = cut;
    W = static_cast<int64_t>(box.right) - box.left + 1;
    H = static_cast<int64_t>(box.top) - box.bottom + 1;
  }
  BitmapOwner mask;
  mask.b = RasterCreateBitmap(RASTER_MONO, static_cast<int>(W), static_cast<int>(H), 0, 0);
  ContextOwner painter;
  painter.c = RasterCreateMaskContext(context);
  BlockOwner moved;
  auto* m = static_cast<RasterPoint*>(RasterAlloc(sizeof(RasterPoint) * static_cast<size_t>(total)));
  moved.p = m;
  if (!mask.b || !painter.c || !m) return 0;
  RasterFillBits(mask.b, 0);
  // After a cut some points lie outside the mask. They are still passed on, since leaving them out
  // would change the shape of the part inside.
  for (int i = 0; i < total; ++i)
    m[i] = {Clamp32(static_cast<int64_t>(points[i].x) - box.left),
            Clamp32(static_cast<int64_t>(points[i].y) - box.bottom)};
  // The rule was copied from the context's style by RasterCreateMaskContext.
  int filled = RasterFillPolygonPixelsEx(painter.c, mask.b, m, total, lengths, subpaths,
                                         painter.c->fill->fillRule, false);
  RasterPoint origin{box.left, box.bottom};
  RasterRect rect{0, static_cast<int32_t>(H - 1), static_cast<int32_t>(W - 1), 0};
  // Runs whether or not the mask fill succeeded; the result is 1 only when both did.
  int painted = RasterFillThroughMask(context, bitmap, mask.b, &origin, &rect);
  return filled && painted;
}

// Counts the subpaths by adding lengths until total is reached: lengths 3 and 4 with total 7 give
// 2. Null lengths mean a single polygon, passed on as 0 subpaths.
int RasterFillPolygonStyled(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                            int total, const int* lengths) {
  int subpaths = 0;
  if (lengths) {
    int sum = 0;
    while (sum < total) {
      // A length of 0 or less could keep the sum from ever reaching total, so it is refused.
      if (lengths[subpaths] <= 0) return 0;
      sum += lengths[subpaths++];
    }
  }
  return RasterFillPolygonStyledEx(context, bitmap, points, total, lengths, subpaths);
}

namespace {

// The antialiased fill of pixel points (types 2 to 8).
int SmoothPolygon(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* p, int n) {
  const FillStyle* style = context->fill;
  int rememberedRop = 0;
  if (context->displayRop != 1) {
    rememberedRop = context->displayRop;
    context->displayRop = 1;
  }
  // The switch is off only while the mask is built. It goes back to 1, the value this function is
  // entered with, before the coverage is painted.
  context->antialias = 0;
  RasterRect box;
  RasterPointsBounds(&box, p, n);
  // The bitmap with one pixel around it, so the part kept, and with it the mask, has a bounded
  // size.
  RasterRect near{-1, bitmap->height, bitmap->width, -1};
  RasterRect cut;
  int result = 0;
  if (RasterIntersectRect(&cut, &box, &near)) {
    box = cut;
    int W = box.right - box.left + 1, H = box.top - box.bottom + 1;
    int F = RasterPolygonSupersample(W, H);
    ContextOwner painter;
    painter.c = MaskPainter(style->fillRule);
    BitmapOwner mask;
    mask.b = RasterCreateBitmap(RASTER_MONO, W * F, H * F, 0, 0);
    BlockOwner scaled;
    auto* s = static_cast<RasterPoint*>(RasterAlloc(sizeof(RasterPoint) * static_cast<size_t>(n)));
    scaled.p = s;
    PlaneOwner plane;
    plane.p = RasterCreatePlane(W, H);
    if (painter.c && mask.b && s && plane.p) {
      RasterFillBits(mask.b, 0);
      for (int i = 0; i < n; ++i)
        s[i] = {Clamp32((static_cast<int64_t>(p[i].x) - box.left) * F + F / 2),
                Clamp32((static_cast<int64_t>(p[i].y) - box.bottom) * F + F / 2)};
      result = RasterFillPolygonPixelsEx(painter.c, mask.b, s, n, nullptr, 0, style->fillRule,
                                         false);
      // Cleared before the reduction, since creation leaves the bytes unset.
      RasterClearPlane(plane.p, 0);
      BitmapOwner grey;
      grey.b = RasterGreyFromPlane(plane.p);
      RasterSetQuality(painter.c, 2);
      if (result && grey.b)
        result = RasterBlit(painter.c, grey.b, 0, 0, W, H, mask.b, 0, 0, W * F, H * F,
                            RASTER_OP_COPY) != 0;
      else
        result = 0;
      context->antialias = 1;
      int savedMerge = context->mergeMode;
      if (rememberedRop) {
        // The remembered drawing mode comes back for the paint, and 2, 3 and 4 are also expressed
        // as the and, or and xor merge modes. Zeroing the variable tells the end of the function
        // that nothing is left to restore.
        context->displayRop = rememberedRop;
        if (rememberedRop == 2) context->mergeMode = RASTER_MERGE_AND;
        if (rememberedRop == 3) context->mergeMode = RASTER_MERGE_OR;
        if (rememberedRop == 4) context->mergeMode = RASTER_MERGE_XOR;
        rememberedRop = 0;
      }
      if (result) {
        RasterPoint origin{box.left, box.bottom};
        RasterRect rect{0, H - 1, W - 1, 0};
        // A uniform style needs just its one colour; the others are laid on a scratch bitmap first
        // and copied through the plane.
        result = style->type == FILL_UNIFORM
                     ? RasterPaintCoverage(context, bitmap, box.left, box.bottom, W, H, plane.p, 0,
                                           0, &style->stops[0])
                     : RasterFillThroughCoverage(context, bitmap, nullptr, plane.p, &origin, &rect);
      }
      // The merge mode was changed for this paint alone.
      context->mergeMode = savedMerge;
    }
  } else {
    result = 1;  // nothing near the bitmap
  }
  // Also reached when the box misses the bitmap or an allocation failed, where the restoring above
  // did not run.
  context->antialias = 1;
  if (rememberedRop) context->displayRop = rememberedRop;
  return result;
}

}  // namespace

int RasterPolygon(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points, int n) {
  if (!context || !bitmap || !bitmap->bits || n < 0) return 0;
  // No fill style or no points: nothing to draw, and no error.
  if (!context->fill || n == 0) return 1;
  if (!points) return 0;
  BlockOwner mapped;
  auto* p = MapPoints(context, points, n);
  mapped.p = p;
  if (!p) return 0;
  // A repeated closing point is dropped, because the fills and the outline close the shape
  // themselves. The unmapped points are compared.
  if (n > 1 && points[0].x == points[n - 1].x && points[0].y == points[n - 1].y) --n;
  uint32_t type = context->fill->type;
  bool styled = type >= FILL_UNIFORM && type <= FILL_CALLBACK;
  // A style type outside the filled range draws the outline only, in the second colour.
  if (!styled) return RasterPolygonOutline(context, bitmap, p, n);
  if (context->antialias == 1) return SmoothPolygon(context, bitmap, p, n);
  // One colour can go straight to the bitmap; the other styles need a mask to select from a filled
  // scratch.
  if (type == FILL_UNIFORM)
    return RasterFillPolygonPixelsEx(context, bitmap, p, n, nullptr, 0, context->fill->fillRule,
                                     false);
  return RasterFillPolygonStyledEx(context, bitmap, p, n, nullptr, 0);
}

int RasterPolyPolygon(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                      const int* counts, int polygons) {
  if (!context || !bitmap || !bitmap->bits || !points || !counts || polygons < 1) return 0;
  if (!context->fill) return 1;
  int64_t total64 = 0;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 0) return 0;
    // Added up in 64 bits, so large counts cannot wrap before the test below.
    total64 += counts[i];
  }
  if (total64 > INT32_MAX) return 0;
  int total = static_cast<int>(total64);
  BlockOwner mappedOwner, lengthOwner;
  auto* mapped = static_cast<RasterPoint*>(RasterAlloc(sizeof(RasterPoint) * static_cast<size_t>(std::max(total, 1))));
  auto* lengths = static_cast<int*>(RasterAlloc(sizeof(int) * static_cast<size_t>(polygons)));
  mappedOwner.p = mapped;
  lengthOwner.p = lengths;
  if (!mapped || !lengths) return 0;
  int used = 0, kept = 0;
  const RasterPoint* src = points;
  for (int i = 0; i < polygons; ++i) {
    int n = counts[i];
    // Written right after the points kept so far. A dropped closing point is thus overwritten by
    // the next polygon: counts 5, closed, and 3 fill slots 0 to 3 and 4 to 6, with used ending at
    // 7.
    RasterLogicalToBitmapPoints(mapped + used, context, src, n);
    if (n > 1 && src[0].x == src[n - 1].x && src[0].y == src[n - 1].y) --n;
    // Advances by the full count, not by the trimmed n, to stay in step with the caller's array.
    src += counts[i];
    // Empty polygons get no length, so kept may be less than polygons.
    if (n <= 0) continue;
    lengths[kept++] = n;
    used += n;
  }
  if (used == 0) return 1;
  uint32_t type = context->fill->type;
  int aa = context->antialias;
  context->antialias = 0;  // never antialiased
  int r;
  if (type == FILL_OUTLINE) {
    // Outlines are drawn one by one, as a line must not join two polygons.
    r = 1;
    int at = 0;
    for (int i = 0; i < kept && r; ++i) {
      r = RasterPolygonOutline(context, bitmap, mapped + at, lengths[i]);
      at += lengths[i];
    }
  } else if (type == FILL_UNIFORM) {
    // The polygons go in as subpaths of one fill, so the fill rule acts across them and one can
    // cut a hole in another.
    r = RasterFillPolygonPixelsEx(context, bitmap, mapped, used, lengths, kept,
                                  context->fill->fillRule, false);
  } else if (type <= FILL_CALLBACK) {
    r = RasterFillPolygonStyledEx(context, bitmap, mapped, used, lengths, kept);
  } else {
    r = 0;
  }
  // Put back on success and failure alike.
  context->antialias = aa;
  return r;
}

// ---------------------------------------------------------------------------
// Thick lines.

int RasterThickLine(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* first,
                    const RasterPoint* second, int penWidth) {
  if (!context || !bitmap || !bitmap->bits || !first || !second) return 0;
  // A pen below 1 draws nothing and counts as success, while RasterPolyline refuses it.
  if (penWidth < 1) return 1;
  if (penWidth == 1) return RasterLine(context, bitmap, first, second);
  RasterPoint ends[2] = {*first, *second};
  if (context->antialias != 1) {
    FillStyle* own = RasterCreateFill(FILL_UNIFORM, 1, 1, &context->secondColour, nullptr, nullptr,
                                      nullptr, 0, 0, 0, 0, nullptr, nullptr, 0);
    if (!own) return 0;
    // The context's own style is held here, not freed, and must go back before the temporary one
    // is released.
    FillStyle* previous = RasterSetFillStyle(context, own);
    int r = RasterPolyline(context, bitmap, ends, 2, penWidth, RASTER_JOIN_BEVEL);
    RasterSetFillStyle(context, previous);
    RasterFreeFill(own);
    return r;
  }
  // Antialiased: the line's box supersampled by a factor that grows with
  // its aspect ratio, then reduced as a whole onto a coverage plane.
  RasterPoint p, q;
  RasterLogicalToBitmap(&p, context, first);
  RasterLogicalToBitmap(&q, context, second);
  if (penWidth > kWidestPen) return 0;
  Box whole;
  whole.Add(p.x, p.y, penWidth);
  whole.Add(q.x, q.y, penWidth);
  RasterRect box;
  if (!whole.CutTo(&box, bitmap, 2 * static_cast<int64_t>(penWidth) + 2)) return 1;
  int W = box.right - box.left + 1, H = box.top - box.bottom + 1;
  double ratio = static_cast<double>(H) / W;
  // The factor follows the shape of the box: 100 x 5 has a ratio of 0.05 and gets 16, 100 x 15
  // gets 8, and 100 x 50 gets 4.
  int f = (ratio > 10 || ratio < 0.1) ? 16 : (ratio > 5 || ratio < 0.2) ? 8 : 4;
  RasterPoint s[2] = {{Clamp32((static_cast<int64_t>(p.x) - box.left) * f + f / 2),
                       Clamp32((static_cast<int64_t>(p.y) - box.bottom) * f + f / 2)},
                      {Clamp32((static_cast<int64_t>(q.x) - box.left) * f + f / 2),
                       Clamp32((static_cast<int64_t>(q.y) - box.bottom) * f + f / 2)}};
  std::vector<Shape> shapes;
  // With two points there is no vertex to join, so this gives a single quad. The widest pen times
  // 16 is 1 << 28 and still fits.
  ThickShapes(s, 2, penWidth * f, RASTER_JOIN_BEVEL, &shapes);
  ContextOwner painter;
  painter.c = MaskPainter(1);
  BitmapOwner mask;
  mask.b = RasterCreateBitmap(RASTER_MONO, W * f, H * f, 0, 0);
  PlaneOwner plane;
  plane.p = RasterCreatePlane(W, H);
  if (!painter.c || !mask.b || !plane.p) return 0;
  RasterFillBits(mask.b, 0);
  if (!DrawShapes(painter.c, mask.b, shapes, penWidth * f)) return 0;
  RasterClearPlane(plane.p, 0);
  BitmapOwner grey;
  grey.b = RasterGreyFromPlane(plane.p);
  if (!grey.b) return 0;
  RasterSetQuality(painter.c, 2);
  // Reduces the mask by f into the plane through the grey view, as ThickPolyline does.
  if (!RasterBlit(painter.c, grey.b, 0, 0, W, H, mask.b, 0, 0, W * f, H * f, RASTER_OP_COPY))
    return 0;
  return RasterPaintCoverage(context, bitmap, box.left, box.bottom, W, H, plane.p, 0, 0,
                             &context->secondColour);
}
