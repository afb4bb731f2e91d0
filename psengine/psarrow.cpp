// Arrowheads at the ends of open subpaths.
#include "psengine/psarrow.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "printman/psemit.h"
#include "psengine/pspage.h"
#include "psengine/pspaint.h"

namespace {

// Shortens open subpaths at ends that carry arrowheads, and writes the heads as PostScript when
// asked to. PsDrawArrowheads splits the path into subpaths and fixes both directions,
// PsDrawOneArrowhead brackets each head with its colour and line settings, and PsArrowheadCore
// sizes, places and writes the shape. The path's points are changed in place even when nothing is
// drawn, so a second pass over the same points shortens them again. Head widths are kept between
// the two limits below.
constexpr int32_t kMinHeadWidth = 3556;
constexpr int32_t kMaxHeadWidth = 127000;

bool Differs(const POINT& a, const POINT& b) { return a.x != b.x || a.y != b.y; }

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
LONG RoundAway(double v) { return static_cast<LONG>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

int64_t IntLength(double x, double y) { return static_cast<int64_t>(std::sqrt(x * x + y * y)); }

// The shape's parts, checked against the block's size.
struct Shape {
  int32_t length = 0;
  int count = 0;
  const BYTE* nodes = nullptr;
  const uint8_t* points = nullptr;
};

// The block holds the length at byte 0, the node count at 4 and the points' offset at 6, counted
// from byte 4. The sums are done in 64 bits so they cannot wrap. The shape points into the block,
// so it is valid only while the handle stays locked.
bool ReadShape(const uint8_t* block, DWORD size, Shape* s) {
  if (!block || size < kPsArrowNodes) return false;
  std::memcpy(&s->length, block, 4);
  uint16_t count, offset;
  std::memcpy(&count, block + 4, 2);
  std::memcpy(&offset, block + 6, 2);
  if (static_cast<uint64_t>(kPsArrowNodes) + count > size) return false;
  if (static_cast<uint64_t>(4) + offset + 8ull * count > size) return false;
  s->count = count;
  s->nodes = block + kPsArrowNodes;
  s->points = block + 4 + offset;
  return true;
}

POINT ShapePoint(const Shape& s, int i) {
  int32_t xy[2];
  // Copied bytewise, since the offset comes from the block and need not be aligned.
  std::memcpy(xy, s.points + 8 * i, 8);
  return POINT{xy[0], xy[1]};
}

}  // namespace

int PsSubpathClosedAhead(const BYTE* types, int index, int count) {
  // The node at index is not itself tested. The search ends at the next move, so a later subpath's
  // closing flag does not count.
  for (int i = index + 1; i < count && !PathIsMove(types[i]); ++i)
    if (types[i] & PATH_CLOSED) return 1;
  return 0;
}

void PsArrowStartDirection(const POINT* points, const BYTE* types, int start, int end, POINT* out) {
  int i = start + 1;
  *out = points[start];
  // Skips points that coincide with the start: (0,0), (0,0), (10,0) gives (10,0). If all coincide,
  // out equals the start and the direction becomes zero, which PsArrowheadCore handles.
  for (; i < end && !PathIsMove(types[i]); ++i) {
    *out = points[i];
    if (Differs(points[i], points[start])) return;
  }
}

void PsArrowEndDirection(const POINT* points, const BYTE*, int start, int end, POINT* out) {
  int last = end - 1;
  for (int j = last - 1; j >= start; --j)
    if (Differs(points[j], points[last])) {
      *out = points[j];
      return;
    }
  *out = points[start];
}

void PsArrowPenMatrices(const OutlineRecord* outline, XfMatrix* toPen, XfMatrix* fromPen) {
  XfMatrix o;
  if (outline->flags & OUTLINE_SCALED)
    o = outline->penMatrix;
  else
    XfSetIdentity(&o);
  // Only the linear part matters for a pen, so the translation is dropped before the matrix is
  // inverted or joined.
  o.m[2] = o.m[5] = 0;
  XfMatrix pen, shape;
  XfSetIdentity(&pen);
  XfSetIdentity(&shape);
  int stretch = outline->nibStretch;
  double w = outline->width;
  // Must come before the general case, which divides by the stretch.
  if (stretch == 0) {
    XfSetIdentity(toPen);
    XfSetIdentity(fromPen);
    return;
  }
  if (stretch == 100) {
    XfSetLinear(&shape, w / 512, 0, 0, w / 512);
  } else {
    // The nib angle is in millionths of a degree and becomes radians, with its sign turned.
    double a = -(outline->nibAngle * 1e-6 * 0.017453292519943);
    double c = std::cos(a), s = std::sin(a);
    XfSetLinear(&pen, 100 * c / stretch, s, -100 * s / stretch, c);
    // The stretch is a percentage, hence 51200 as 100 times 512. With stretch 50, width 5120 and
    // angle 0, the two scales are 5 and 10.
    XfSetLinear(&shape, stretch * w * c / 51200, -stretch * w * s / 51200, w * s / 512, w * c / 512);
  }
  XfMatrix inverse = o;
  XfInvert(&inverse);
  *toPen = inverse;
  XfConcat(toPen, &pen);
  *fromPen = shape;
  XfConcat(fromPen, &o);
}

void PsArrowheadCore(PrintJob* job, PsPathRecord* path, POINT neighbour, POINT* end, HmHandle handle,
                     BOOL singlePoint, int32_t dx, int32_t dy, int whichEnd, BOOL draw, const XfMatrix* toPen,
                     const XfMatrix* fromPen) {
  (void)path;
  if (!handle) return;
  const uint8_t* block = static_cast<const uint8_t*>(HmLock(handle, 0));
  Shape shape;
  if (!block || !ReadShape(block, HmGetSize(handle), &shape)) {
    if (block) HmUnlock(handle);
    return;
  }
  // A subpath whose points all coincide has no direction, so its head points along positive x.
  if (dx == 0 && dy == 0) dx = 254000;
  POINT p{dx, dy};
  XfTransformPoints(&p, toPen, 1);
  PsNormaliseVector(&p);
  XfTransformPoints(&p, fromPen, 1);
  int64_t l = IntLength(dx, dy);
  if (l <= 0) l = 1;
  // The bracket divided by l is the part of p at right angles to the line's direction, and 32/16
  // doubles it. The next line caps the size before rounding, so the value fits a LONG.
  double q = (static_cast<double>(p.y) * dx - static_cast<double>(p.x) * dy) * 32 / (16.0 * l);
  int64_t m = std::llabs(static_cast<long long>(RoundAway(std::fabs(q) > 2e9 ? 2e9 : q)));
  if (m < kMinHeadWidth) m = kMinHeadWidth;
  if (m > kMaxHeadWidth) m = kMaxHeadWidth;
  // The head's length in sixteenths of a unit, scaled by width. Length 20000 at width 63500 gives
  // 160000, or 10000 units; along direction (30000, 40000) that makes ox 6000 and oy 8000.
  int64_t t = static_cast<int64_t>(shape.length) * m * 16 / kMaxHeadWidth;
  int32_t ox = static_cast<int32_t>(static_cast<double>(t) * dx / (16.0 * l));
  int32_t oy = static_cast<int32_t>(static_cast<double>(t) * dy / (16.0 * l));
  POINT tip = *end;
  int64_t reach = IntLength(static_cast<double>(end->x) - neighbour.x, static_cast<double>(end->y) - neighbour.y);
  // If the last segment is long enough, the line's end is pulled back and the head's tip keeps the
  // original end point. Otherwise the line stays and the head moves outward by its length.
  if (!singlePoint && reach * 16 >= t) {
    end->x -= ox;
    end->y -= oy;
  } else {
    tip.x += ox;
    tip.y += oy;
  }
  // A measuring pass leaves here, with the end already moved.
  if (!draw) {
    HmUnlock(handle);
    return;
  }
  double width = static_cast<double>(m) / 254 * 0.072;
  PsOpenGroup(job);
  PsEmit(job, "0 %.5lf %.5lf 0 @w\r\n", width, width);
  PsCloseGroup(job);
  // The factor is 1 at the largest width, 127000. A start head is also mirrored in y.
  float s = static_cast<float>(m * 7.874015864217654e-06f);
  XfMatrix head;
  XfSetIdentity(&head);
  XfScaleAbout(&head, s, whichEnd == PS_ARROW_START ? -s : s, 0, 0);
  // The angle goes to millionths of a degree, so straight up is about 90,000,000. Scaling and
  // turning happen about the origin and must come before the move to the tip.
  LONG angle = RoundAway(RoundAway(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 1e6) *
                         57.29577951308329);
  XfRotate(&head, angle);
  XfTranslate(&head, tip.x, tip.y);

  PsOpenGroup(job);
  // Counts nodes since the last paint operator. A lone move paints nothing, so fewer than two are
  // never painted.
  int pending = 0;
  bool closedSeen = false;
  for (int i = 0; i < shape.count; ++i) {
    if (i > 0 && i % 100 == 0) {
      PsCloseGroup(job);
      PsEmit(job, "\r\n");
      PsOpenGroup(job);
    }
    BYTE t8 = shape.nodes[i];
    POINT pt = ShapePoint(shape, i);
    XfTransformPoints(&pt, &head, 1);
    if (PathIsMove(t8)) {
      if (closedSeen) {
        // Consecutive closed subpaths are held back and share one f, as a shape with a hole needs.
        // An open subpath coming next forces the fill out first.
        if (pending >= 2 && !PsSubpathClosedAhead(shape.nodes, i, shape.count)) {
          PsEmit(job, "f \r\n");
          pending = 0;
        }
      } else if (pending >= 2) {
        PsEmit(job, "S \r\n");
        pending = 0;
      }
      closedSeen = false;
      PsEmitPoint(job, &pt, 1.0);
      PsEmit(job, "m\r\n");
    } else {
      PsEmitPoint(job, &pt, 1.0);
      // A curve's control points match neither test and write only coordinates, which wait for the
      // operator at the curve's end.
      if (PathIsLine(t8))
        PsEmit(job, "%c\r\n", (t8 & PATH_ATTR) ? 'l' : 'L');
      else if (PathIsCurveEnd(t8))
        PsEmit(job, "%c\r\n", (t8 & PATH_ATTR) ? 'c' : 'C');
    }
    ++pending;
    if (t8 & PATH_CLOSED) closedSeen = true;
  }
  if (pending >= 2) PsEmit(job, closedSeen ? "f\r\n" : "S\r\n");
  PsCloseGroup(job);
  HmUnlock(handle);
}

void PsDrawOneArrowhead(PrintJob* job, PsPathRecord* path, POINT neighbour, POINT* end, HmHandle shape,
                        BOOL singlePoint, int32_t dx, int32_t dy, int whichEnd, BOOL draw) {
  const OutlineRecord* o = path->outline;
  XfMatrix toPen, fromPen;
  PsArrowPenMatrices(o, &toPen, &fromPen);
  if (draw) {
    PsOpenGroup(job);
    PsEmit(job, "@j\r\n");
    // Both colours come from the outline, because the shape's closed parts are filled and its open
    // parts stroked.
    PsEmitColour(job, &o->colour, TRUE, 0);
    PsEmitColour(job, &o->colour, TRUE, 1);
    PsEmitScreenRecord(job, PsOutlineScreen(o), 'g');
    PsEmitScreenRecord(job, PsOutlineScreen(o), 'G');
    // Resets the dash pattern, cap and join, so a dashed line does not get a dashed head.
    PsEmit(job, "[] 0 d 0 J 0 j\r\n");
    PsEmit(job, "%d R ", PsOutlineOverprint(o));
    PsEmit(job, "%d O\r\n", PsOutlineOverprint(o));
    PsCloseGroup(job);
  }
  PsArrowheadCore(job, path, neighbour, end, shape, singlePoint, dx, dy, whichEnd, draw, &toPen, &fromPen);
  if (draw) {
    PsOpenGroup(job);
    PsEmit(job, "@J\r\n");
    PsCloseGroup(job);
  }
}

void PsDrawArrowheads(PrintJob* job, PsPathRecord* path, BOOL draw) {
  if (!job || !path || !path->outline || path->count <= 0) return;
  const OutlineRecord* o = path->outline;
  POINT* pts = path->points;
  const BYTE* types = path->types;
  int n = path->count;
  int i = 0;
  while (i < n) {
    int start = i++;
    while (i < n && !PathIsMove(types[i])) ++i;
    int end = i;  // one past the subpath's last node
    bool drawing = false, closed = false;
    for (int j = start; j < end; ++j) {
      if (j > start && !PathIsMove(types[j])) drawing = true;
      if (types[j] & PATH_CLOSED) closed = true;
    }
    // This also drops subpaths of a single node, so start + 1 and last - 1 below stay inside the
    // subpath.
    if (!drawing || closed) continue;
    int last = end - 1;
    POINT startDir, endDir;
    PsArrowStartDirection(pts, types, start, end, &startDir);
    if (Differs(pts[last], pts[last - 1]))
      endDir = pts[last - 1];
    else
      PsArrowEndDirection(pts, types, start, end, &endDir);
    // Both ends' directions and neighbours as the path stands, before
    // either end is pulled back.
    POINT startNeighbour = pts[start + 1], endNeighbour = pts[last - 1];
    // Both directions point outward. For a line from (0,0) to (100,0), the start gets (-100, 0)
    // and the end (100, 0).
    int32_t sdx = pts[start].x - startDir.x, sdy = pts[start].y - startDir.y;
    int32_t edx = pts[last].x - endDir.x, edy = pts[last].y - endDir.y;
    if (o->startArrow)
      PsDrawOneArrowhead(job, path, startNeighbour, &pts[start], o->startArrow, PathIsMove(types[start + 1]), sdx,
                         sdy, PS_ARROW_START, draw);
    if (o->endArrow)
      PsDrawOneArrowhead(job, path, endNeighbour, &pts[last], o->endArrow, PathIsMove(types[last]), edx, edy,
                         PS_ARROW_END, draw);
  }
}
