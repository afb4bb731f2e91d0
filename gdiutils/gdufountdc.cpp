// Fountain fills on a device context: whole bands over the reference box,
// confined to the path by the caller (a clip region, or the XOR method).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "color/clrfount.h"
#include "gdiutils/gdudcint.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/xform.h"

namespace {

// Works out band polygons in logical coordinates and fills them one after another through
// Painter::Paint. A Painter sets the raster operation, pen and fill mode for its lifetime and
// restores them when it goes. Colours must succeed before Paint, which reads the block locked
// there; the band count is settled before that, since it sizes the block. A non-zero clipMode
// overwrites pixels, so the radial and square bands may overlap to hide seams. A zero clipMode
// draws with XOR, where a pixel covered twice would change back, so neighbouring bands must meet
// without overlap.
BOOL LibraryColours(UdxGdiParams* context, const FillRecord* fill, int n, HmHandle* out) {
  FountainStop stops[kFountainMaxColours];
  int count = FountainColourCount(fill);
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = fill->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i;
    ClrRecordLoad(&stops[i].colour, e);
    stops[i].position = static_cast<int16_t>(GduGetU16(e + kColourRecordBytes));
  }
  FountainFill f;
  // The step count is the caller's n, already limited to what the device can show, and not the one
  // stored in the fill.
  f.steps = static_cast<int16_t>(n);
  f.blend = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_BLEND));
  f.midFlag = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_BLENDOPTION));
  f.midPoint = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_MIDPOINT));
  f.stopCount = static_cast<int16_t>(count);
  f.stops = stops;
  *out = 0;
  return ClrFountainColours(context->colourMode == 2, &f, context->fountainSteps, out) && *out;
}

// Shared by the four painters and never null, since the setter turns null into the default.
GduDcFountainColourSource g_source = LibraryColours;

LONG Clamp32(double v) {
  // Converting NaN to an integer is undefined, and the clamp would let it through.
  if (std::isnan(v)) return 0;
  v = std::round(v);
  // The limits lie just inside the 32-bit range, so a huge coordinate is pulled in instead of
  // overflowing the cast.
  return static_cast<LONG>(std::clamp(v, -2147483620.0, 2147483620.0));
}

// Device length of a logical vector.
int64_t DeviceLength(DrawSurface* surface, double vx, double vy) {
  // The origin is mapped as well and subtracted, so a shift in the mapping does not count as
  // length.
  POINT p[2] = {{0, 0}, {Clamp32(vx), Clamp32(vy)}};
  double x0, y0, x1, y1;
  SurfLPtoDPDouble(surface, &p[0], &x0, &y0);
  SurfLPtoDPDouble(surface, &p[1], &x1, &y1);
  double d = std::hypot(x1 - x0, y1 - y0);
  // The cap keeps the cast to an integer defined for very large distances.
  return d > 1e12 ? int64_t(1e12) : static_cast<int64_t>(d);
}

// The common set-up of every painter: ROP2, null pen, fill mode, colours.
struct Painter {
  UdxGdiParams* context;
  FillRecord* fill;
  HDC dc;
  int oldRop = 0;
  HGDIOBJ oldPen = nullptr;
  int oldFill = 0;
  HmHandle colourBlock = 0;
  const ColourRecord* colours = nullptr;
  int n = 0;

  Painter(UdxGdiParams* c, FillRecord* f, int clipMode) : context(c), fill(f), dc(GduDC(c->surface)) {
    int rop = GetROP2(dc);
    // With a clip, R2_NOTCOPYPEN already set on the DC is kept, and another mode becomes
    // R2_COPYPEN.
    oldRop = SetROP2(dc, clipMode ? (rop == R2_NOTCOPYPEN ? R2_NOTCOPYPEN : R2_COPYPEN) : R2_XORPEN);
    // A real pen would outline the bands, and under XOR a shared edge would be drawn twice.
    oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    oldFill = SetPolyFillMode(dc, context->polyFillMode == WINDING ? WINDING : ALTERNATE);
  }
  // A stored 0 or null means that the matching call failed and changed nothing, so there is
  // nothing to put back.
  ~Painter() {
    if (colourBlock) HmFree(colourBlock);
    if (oldPen) SelectObject(dc, oldPen);
    if (oldRop) SetROP2(dc, oldRop);
    if (oldFill) SetPolyFillMode(dc, oldFill);
  }
  int Requested() const {
    // 0 asks for the device's count; a negative count from a file is one band.
    int steps = FillGetI16(fill, FOUNT_OFF_STEPS);
    if (steps == 0) steps = context->fountainSteps;
    return steps < 1 ? 1 : steps;
  }
  // Limits the bands to one per device pixel, with two for very short lengths: 256 over 100 pixels
  // gives 100, 256 over 2 gives 2, and even 1 over 2 gives 2.
  static int Cap(int requested, int64_t pixels) {
    int n = requested;
    if (pixels < n) n = static_cast<int>(pixels);
    if (pixels < 3) n = 2;
    return n < 1 ? 1 : n;
  }
  bool Colours(int count) {
    // n is set before the fetch because Paint later clamps its index to it, and the size check
    // below proves the block holds that many records.
    n = count;
    if (!g_source(context, fill, n, &colourBlock) || !colourBlock) return false;
    colours = static_cast<const ColourRecord*>(HmLock(colourBlock, 2));
    return colours && HmGetSize(colourBlock) >= DWORD(n) * sizeof(ColourRecord);
  }
  bool Paint(const PathPoint* points, int count, int colour) {
    colour = std::clamp(colour, 0, n - 1);
    return GduFillPolygonColour(context, points, count, &colours[colour]) != 0;
  }
};

struct Centre {
  int64_t cx, cy, w, h, xoff, yoff;
};

// The offsets are kept beside the centre because the painters add their size to half the box to
// reach the farthest side. A box from 0 to 1000 with an offset of 20 percent has xoff 200 and cx
// 700, and 500 + 200 is the distance to the left edge.
Centre FountainCentre(const RECT* r, const FillRecord* fill) {
  Centre c;
  c.w = int64_t(r->right) - r->left;
  c.h = int64_t(r->top) - r->bottom;
  c.xoff = static_cast<int64_t>(std::trunc(double(c.w) * FillGetI32(fill, FOUNT_OFF_CENTREX) / 100.0));
  c.yoff = static_cast<int64_t>(std::trunc(double(c.h) * FillGetI32(fill, FOUNT_OFF_CENTREY) / 100.0));
  c.cx = (int64_t(r->left) + r->right) / 2 + c.xoff;
  c.cy = (int64_t(r->top) + r->bottom) / 2 + c.yoff;
  return c;
}

void Rotate(double angle, double cx, double cy, double x, double y, double* ox, double* oy) {
  // Angles are in millionths of a degree: 45000000 is 45 degrees.
  double a = angle * 1e-6 * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  *ox = cx + (x - cx) * c - (y - cy) * s;
  *oy = cy + (x - cx) * s + (y - cy) * c;
}

}  // namespace

void GduSetDcFountainColourSource(GduDcFountainColourSource source) { g_source = source ? source : LibraryColours; }

int GduPaintLinearFountain(UdxGdiParams* context, const PathPoint* points, int count, const RECT* reference,
                           const RECT* bounds, FillRecord* fill, int clipMode) {
  Painter p(context, fill, clipMode);
  double angle = FillGetI32(fill, FOUNT_OFF_ANGLE);
  double cx = double((int64_t(reference->left) + reference->right) / 2);
  double cy = double((int64_t(reference->top) + reference->bottom) / 2);
  // The frame: the reference box turned into the fountain's direction.
  double fl = 1e300, fr = -1e300, fb = 1e300, ft = -1e300;
  double rx[4] = {double(reference->left), double(reference->right), double(reference->right), double(reference->left)};
  double ry[4] = {double(reference->bottom), double(reference->bottom), double(reference->top), double(reference->top)};
  for (int i = 0; i < 4; ++i) {
    double x, y;
    // Turning the corners back by the angle lays the fountain along x, so plain minima and maxima
    // give its extent.
    Rotate(-angle, cx, cy, rx[i], ry[i], &x, &y);
    fl = std::min(fl, x), fr = std::max(fr, x), fb = std::min(fb, y), ft = std::max(ft, y);
  }
  fl = std::round(fl) - 1, fr = std::round(fr) + 1, fb = std::round(fb), ft = std::round(ft);
  // Corners 0 and 1 lie on the starting edge and 3 and 2 on the ending one, so the sides from 0 to
  // 3 and from 1 to 2 run along the fountain.
  double cxs[4] = {fl, fl, fr, fr}, cys[4] = {fb, ft, ft, fb};
  double c[4][2];
  for (int i = 0; i < 4; ++i) Rotate(angle, cx, cy, cxs[i], cys[i], &c[i][0], &c[i][1]);
  // The path's extent along the fountain.
  double pl = 1e300, pr = -1e300;
  auto extend = [&](double x, double y) {
    double ox, oy;
    Rotate(-angle, cx, cy, x, y, &ox, &oy);
    pl = std::min(pl, ox), pr = std::max(pr, ox);
  };
  // Without points the corners of the bounds stand for the path.
  if (points && count > 0) {
    for (int i = 0; i < count; ++i) extend(points[i].x, points[i].y);
  } else {
    extend(bounds->left, bounds->bottom), extend(bounds->right, bounds->bottom);
    extend(bounds->right, bounds->top), extend(bounds->left, bounds->top);
  }
  pl = std::round(pl) - 1, pr = std::round(pr) + 1;
  double fw = std::max(fr - fl, 1.0);
  // The path's start and end are expressed in thousandths of the frame, to leave out parts the
  // path does not reach. In a frame 1000 wide, a path from 250 to 500 gives 250 and 501; the added
  // 1 makes up for the fraction cut off.
  int64_t start = std::clamp<int64_t>(static_cast<int64_t>((pl - fl) / fw * 1000), 0, 1000);
  int64_t end = std::clamp<int64_t>(static_cast<int64_t>((pr - fl) / fw * 1000) + 1, 1, 1000);
  int pad = FillGetI16(fill, FOUNT_OFF_EDGEPAD);
  // The pad goes from percent to the same thousandths: 10 becomes 100, a negative pad 0.
  int64_t pm = pad >= 100 ? 1000 : pad < 1 ? 0 : pad * 10;
  double padA[2] = {std::trunc((c[3][0] - c[0][0]) * pm / 1000), std::trunc((c[3][1] - c[0][1]) * pm / 1000)};
  double padB[2] = {std::trunc((c[2][0] - c[1][0]) * pm / 1000), std::trunc((c[2][1] - c[1][1]) * pm / 1000)};
  double spanA[2] = {c[3][0] - c[0][0] - 2 * padA[0], c[3][1] - c[0][1] - 2 * padA[1]};
  double spanB[2] = {c[2][0] - c[1][0] - 2 * padB[0], c[2][1] - c[1][1] - 2 * padB[1]};
  int n = Painter::Cap(p.Requested(), DeviceLength(context->surface, spanA[0], spanA[1]));
  if (!p.Colours(n)) return 0;
  // Gives point i of n on one long side. Band i ends on the very points where band i + 1 begins,
  // so rounding leaves neither gap nor overlap between them.
  auto boundary = [&](int i, int which, PathPoint* out) {
    const double* base = which ? c[1] : c[0];
    const double* pv = which ? padB : padA;
    const double* sv = which ? spanB : spanA;
    out->x = Clamp32(base[0] + pv[0] + std::trunc(sv[0] * i / n));
    out->y = Clamp32(base[1] + pv[1] + std::trunc(sv[1] * i / n));
  };
  auto pt = [](const double* v) { return PathPoint{Clamp32(v[0]), Clamp32(v[1])}; };
  // The leading pad strip takes the first colour; it is left out when the path starts beyond it.
  if (pm >= start) {
    PathPoint q[4] = {pt(c[0]), pt(c[1]), {Clamp32(c[1][0] + padB[0]), Clamp32(c[1][1] + padB[1])},
                      {Clamp32(c[0][0] + padA[0]), Clamp32(c[0][1] + padA[1])}};
    if (!p.Paint(q, 4, 0)) return 0;
  }
  if (end >= pm) {
    for (int i = 1; i <= n; ++i) {
      // Skips bands that end before the path starts. With 10 bands and pm 100 a band takes 80, so
      // for a start of 250 band 1 ends at 180 and is skipped, while band 2 ends at 260 and is
      // painted.
      if (i * (1000 - 2 * pm) / n + pm < start) continue;
      PathPoint q[4];
      boundary(i - 1, 0, &q[0]);
      boundary(i - 1, 1, &q[1]);
      boundary(i, 1, &q[2]);
      boundary(i, 0, &q[3]);
      if (!p.Paint(q, 4, i - 1)) return 0;
    }
  }
  // The trailing pad strip takes the last colour, if the path reaches that far.
  if (end >= 1000 - pm) {
    PathPoint q[4];
    boundary(n, 0, &q[0]);
    boundary(n, 1, &q[1]);
    q[2] = pt(c[2]);
    q[3] = pt(c[3]);
    if (!p.Paint(q, 4, n - 1)) return 0;
  }
  return 1;
}

int GduCirclePolygon(UdxGdiParams* context, PathPoint* out, int radius, int ringWidth, int cx, int cy) {
  // Places the control points so that one Bezier curve follows a quarter circle closely.
  const double k = 0.5522388059701493;
  int written = 0;
  auto circle = [&](double r, bool reverse) {
    double x = cx, y = cy;
    double pts[13][2] = {{x + r, y},         {x + r, y + r * k}, {x + r * k, y + r}, {x, y + r},
                         {x - r * k, y + r}, {x - r, y + r * k}, {x - r, y},         {x - r, y - r * k},
                         {x - r * k, y - r}, {x, y - r},         {x + r * k, y - r}, {x + r, y - r * k},
                         {x + r, y}};
    // Mirroring in y turns the direction round while keeping the starting point, so the inner
    // circle cuts a hole in winding mode as well as alternate mode.
    if (reverse)
      for (int i = 0; i < 13; ++i) pts[i][1] = 2 * y - pts[i][1];
    int first = written;
    for (int q = 0; q < 4; ++q) {
      PathPoint control[4];
      for (int j = 0; j < 4; ++j) {
        control[j].x = std::clamp<LONG>(Clamp32(pts[3 * q + j][0]), -457200000, 457200000);
        control[j].y = std::clamp<LONG>(Clamp32(pts[3 * q + j][1]), -457200000, 457200000);
      }
      PathPoint flat[33];
      int segments = GduFlattenCurve(context->surface, control, flat, context->flattenLevel);
      // Later quarters skip their first point, which is the last one's end. With the 32 segments
      // that flat can hold, a circle takes 33 + 3 x 32 = 129 points and a ring 258, which fits the
      // radial painter's 280.
      for (int j = q == 0 ? 0 : 1; j <= segments; ++j) out[written++] = flat[j];
    }
    // Closes the circle exactly, whatever the rounding of the last point.
    out[written - 1] = out[first];
  };
  circle(radius, false);
  // A ring as wide as the radius is a full disc and gets no inner circle; radius 100 with width 30
  // gets one of radius 70. The line joining the two circles is run there and back, so it encloses
  // nothing.
  if (ringWidth < radius) circle(double(radius) - ringWidth, true);
  return written;
}

int GduPaintRadialFountain(UdxGdiParams* context, const RECT* reference, const RECT* bounds, FillRecord* fill,
                           int clipMode) {
  Painter p(context, fill, clipMode);
  Centre c = FountainCentre(reference, fill);
  int64_t R = static_cast<int64_t>(std::hypot(double(c.w / 2 + std::llabs(c.xoff)), double(c.h / 2 + std::llabs(c.yoff))));
  // The same limit as the coordinate clamp in GduCirclePolygon.
  R = std::min<int64_t>(R, 457200000);
  int pad = FillGetI16(fill, FOUNT_OFF_EDGEPAD);
  // The pad counts on both sides of the centre: R 500 with pad 10 gives 500 - 100 = 400. The clamp
  // holds r0 within 0 to R for negative or large pads.
  int64_t r0 = std::clamp<int64_t>(R - R * 2 * pad / 100, 0, R);
  int64_t rDevice = DeviceLength(context->surface, 0, double(R));
  int n = Painter::Cap(p.Requested(), rDevice);
  if (!p.Colours(n)) return 0;
  // Small fountains under a clip are painted as full discs from the outside in, each covering the
  // middle of the one before. This relies on overwriting, so XOR mode always uses rings.
  bool small = clipMode && rDevice < 401;
  int64_t grow = clipMode ? GduLogicalPixel(context->surface) : 0;
  PathPoint work[280];
  int64_t outer = R;
  int cx = static_cast<int>(std::clamp<int64_t>(c.cx, INT_MIN, INT_MAX));
  int cy = static_cast<int>(std::clamp<int64_t>(c.cy, INT_MIN, INT_MAX));
  for (int i = 1; i <= n; ++i) {
    // With R 500, r0 400 and 4 bands the inner radii are 300, 200, 100 and 0; the first band
    // starts at R, so it also takes the pad.
    int64_t inner = r0 - i * r0 / n;
    int64_t ro = std::min<int64_t>(outer + grow, 457200000);
    int64_t ring = small || inner <= 0 ? ro : ro - inner;
    int count = GduCirclePolygon(context, work, static_cast<int>(ro), static_cast<int>(ring), cx, cy);
    if (!p.Paint(work, count, i - 1)) return 0;
    // The next band starts from the plain radius and not from the grown one, so the overlap does
    // not build up.
    outer = inner;
  }
  return 1;
}

int GduPaintConicalFountain(UdxGdiParams* context, const RECT* reference, const RECT* bounds, FillRecord* fill,
                            int clipMode) {
  Painter p(context, fill, clipMode);
  Centre c = FountainCentre(reference, fill);
  // The extra 1 makes up for the fractions lost in halving and truncating.
  double R = std::trunc(std::hypot(double(c.h / 2 + std::llabs(c.yoff)), double(c.w / 2 + std::llabs(c.xoff))) + 1);
  R = std::min(R, 1e9);
  int n = p.Requested();
  // One band has no wedge angle; it is painted as two half-planes.
  if (n < 2) n = 2;
  if (!p.Colours(n)) return 0;
  double angle = FillGetI32(fill, FOUNT_OFF_ANGLE);
  double cx = double(c.cx), cy = double(c.cy);
  auto at = [&](double a, double x, double y) {
    double ox, oy;
    Rotate(a, cx, cy, cx + x, cy + y, &ox, &oy);
    return PathPoint{Clamp32(ox), Clamp32(oy)};
  };
  // The side facing the fill's angle takes the last colour and the opposite side the first.
  if (n == 2) {
    PathPoint front[4] = {at(angle, 0, -R), at(angle, R, -R), at(angle, R, R), at(angle, 0, R)};
    PathPoint back[4] = {at(angle, 0, R), at(angle, -R, R), at(angle, -R, -R), at(angle, 0, -R)};
    if (!p.Paint(back, 4, 0)) return 0;
    return p.Paint(front, 4, 1) ? 1 : 0;
  }
  double H = 180000000.0 / (n - 1);
  // The outer corners lie at distance R / cos(H / 2), so the straight outer edge of a wedge still
  // stays R away from the centre.
  double half = std::tan(H / 2 * 1e-6 * M_PI / 180.0);
  PathPoint centre{Clamp32(cx), Clamp32(cy)};
  PathPoint first = at(angle, R, R * half), previous = first;
  for (int k = 1; k <= n - 1; ++k) {
    // The last corner is the exact mirror of the first, so the two halves meet without a sliver
    // from rounding.
    PathPoint next = k == n - 1 ? PathPoint{Clamp32(2 * cx - first.x), Clamp32(2 * cy - first.y)}
                                : at(angle + k * H, R, R * half);
    PathPoint tri[3] = {centre, previous, next};
    PathPoint mirror[3] = {centre, {Clamp32(2 * cx - previous.x), Clamp32(2 * cy - previous.y)},
                           {Clamp32(2 * cx - next.x), Clamp32(2 * cy - next.y)}};
    // The wedge and its mirror through the centre take colours counted from opposite ends. With n
    // = 5 the wedges get 3, 2, 1, 0 and the mirrors 1, 2, 3, 4, so the last colour is centred on
    // the angle and the first lies opposite.
    if (!p.Paint(tri, 3, n - 1 - k)) return 0;
    if (!p.Paint(mirror, 3, k)) return 0;
    previous = next;
  }
  return 1;
}

int GduPaintSquareFountain(UdxGdiParams* context, const PathPoint* points, int count, const RECT* reference,
                           const RECT* bounds, FillRecord* fill, int clipMode) {
  Painter p(context, fill, clipMode);
  Centre c = FountainCentre(reference, fill);
  double a = double(c.w / 2 + std::llabs(c.xoff)), b = double(c.h / 2 + std::llabs(c.yoff));
  int64_t angle = FillGetI32(fill, FOUNT_OFF_ANGLE);
  // The doubled remainder keeps the result positive: 135 degrees gives 45 and -30 gives 60.
  int64_t theta = ((angle % 90000000) + 90000000) % 90000000;
  double s;
  if (theta == 0) {
    s = std::max(a, b);
  } else {
    double t = theta * 1e-6 * M_PI / 180.0;
    // Half the side a turned square needs to cover the box: a = b = 100 at 45 degrees gives 141.
    s = std::trunc(std::max(a * std::cos(t) + b * std::sin(t), a * std::sin(t) + b * std::cos(t)));
  }
  int pad = FillGetI16(fill, FOUNT_OFF_EDGEPAD);
  double s0 = std::clamp(s - std::trunc(s * 2 * pad / 100), 0.0, s);
  int64_t sDevice = DeviceLength(context->surface, 0, s);
  int n = Painter::Cap(p.Requested(), sDevice);
  if (!p.Colours(n)) return 0;
  bool small = clipMode && sDevice < 401;
  double grow = clipMode ? GduLogicalPixel(context->surface) : 0;
  double cx = double(c.cx), cy = double(c.cy);
  // Only the angle within a quarter turn matters: the square repeats.
  double turn = double(theta);
  // Writes the corners and the first one again, five points; the reverse order makes the inner
  // square a hole in winding mode too.
  auto square = [&](double h, bool reverse, PathPoint* out) {
    double xs[4] = {-h, h, h, -h}, ys[4] = {-h, -h, h, h};
    for (int i = 0; i < 4; ++i) {
      int j = reverse ? 3 - i : i;
      double ox, oy;
      Rotate(turn, cx, cy, cx + xs[j], cy + ys[j], &ox, &oy);
      out[i] = PathPoint{Clamp32(ox), Clamp32(oy)};
    }
    out[4] = out[0];
  };
  double outer = s;
  for (int i = 1; i <= n; ++i) {
    double inner = s0 - std::trunc(double(i) * s0 / n);
    PathPoint q[10];
    square(outer + grow, false, q);
    int m = 5;
    // The last band and small fountains use solid squares, which later bands paint over.
    if (!small && i < n) {
      // Under a clip the hole shrinks by a pixel so that the next band overlaps its edge; in XOR
      // mode grow is 0 and the edges meet.
      square(std::max(inner - grow, 0.0), true, q + 5);
      m = 10;
    }
    if (!p.Paint(q, m, i - 1)) return 0;
    outer = inner;
  }
  return 1;
}
