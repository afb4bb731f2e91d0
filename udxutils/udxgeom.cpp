// Shape paths, Bezier flattening, polygons of paths and the drawing of
// rectangles and ellipses as paths.
#include "udxutils/udxgeom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"

namespace {

// Builds rectangles, ellipses, arcs, pies and rings as parallel arrays of points and type bytes,
// and turns such paths back into closed polygons. The drawing functions size scratch blocks, let a
// shape function fill them and hand the result to the device's DrawPath. Polygon conversion walks
// the type bytes, flattens each Bezier through a step count and repeated halving, and runs again
// with coarser curves when there are too many points. The top two bits of a type byte steer that
// walk: 0x00 starts a figure, 0x40 is a line, 0xC0 a control point and 0x80 the end of a curve.
constexpr int64_t kTurn = 360000000;
// Angles are whole millionths of a degree, so a quarter turn is exact and the tests for whole
// quarters and full turns can use integer equality.
constexpr int64_t kQuarter = 90000000;

// Halves move away from zero on both sides, so 2.5 gives 3 and -2.5 gives -3 and mirrored curves
// stay mirrored. Results outside the LONG range are clamped before the cast.
LONG RoundHalfAway(double v) {
  double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return static_cast<LONG>(-2147483647 - 1);
  return static_cast<LONG>(r);
}

// NaN fails to equal itself and becomes 0; values out of range are clamped, because casting either
// to LONG would be undefined.
LONG TruncClamp(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return static_cast<LONG>(-2147483647 - 1);
  return static_cast<LONG>(v);
}

// C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -1 over 4
// gives -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

void DeviceFrom(void* context, int32_t count, const POINT* source, POINT* destination) {
  static_cast<UdxDevice*>(context)->FromDevice(count, source, destination);
}
void DeviceTo(void* context, int32_t count, const POINT* source, POINT* destination) {
  static_cast<UdxDevice*>(context)->ToDevice(count, source, destination);
}

// The longer side of the box picks the steps, and each quality level above 1 halves them down to a
// floor of 2. A 200 by 50 box gets 16 steps, and at quality 3 it gets 16 >> 2 = 4. Absolute
// differences are taken because a device mapping may flip an axis. Each result is a power of two,
// which is what the halving in UdxBezierEvaluate can produce exactly.
int32_t StepsForBox(const POINT* corners, int32_t quality) {
  int64_t w = std::llabs(static_cast<int64_t>(corners[1].x) - corners[0].x);
  int64_t h = std::llabs(static_cast<int64_t>(corners[1].y) - corners[0].y);
  int64_t m = std::max(w, h);
  int32_t steps = m >= 650 ? 32 : m >= 160 ? 16 : m >= 30 ? 8 : 4;
  if (quality > 1) {
    int shift = quality - 1 > 8 ? 8 : quality - 1;
    steps >>= shift;
    if (steps < 2) steps = 2;
  }
  return steps;
}

void BoxCorners(const POINT* curve, POINT* corners) {
  RECT box;
  UdxBezierControlBox(curve, &box);
  corners[0] = {box.left, box.top};
  corners[1] = {box.right, box.bottom};
}

struct DPoint {
  double x, y;
};

// Halves the control polygon until each piece is one step, writing the end
// point of every piece.
void Subdivide(const DPoint* c, int depth, POINT* out, int32_t* n) {
  // At depth 0 only the end point counts; the controls of the last piece are dropped.
  if (depth == 0) {
    out[(*n)++] = {RoundHalfAway(c[3].x), RoundHalfAway(c[3].y)};
    return;
  }
  DPoint l[4], r[4];
  DPoint m01 = {(c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2};
  DPoint m12 = {(c[1].x + c[2].x) / 2, (c[1].y + c[2].y) / 2};
  DPoint m23 = {(c[2].x + c[3].x) / 2, (c[2].y + c[3].y) / 2};
  DPoint a = {(m01.x + m12.x) / 2, (m01.y + m12.y) / 2};
  DPoint b = {(m12.x + m23.x) / 2, (m12.y + m23.y) / 2};
  DPoint mid = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  l[0] = c[0], l[1] = m01, l[2] = a, l[3] = mid;
  r[0] = mid, r[1] = b, r[2] = m23, r[3] = c[3];
  Subdivide(l, depth - 1, out, n);
  Subdivide(r, depth - 1, out, n);
}

// Builds a path of at most cap points in locked scratch blocks (build
// returns its point count, 0 when it failed) and draws it on the device.
template <class Build>
int32_t DrawBuiltPath(UdxDevice* device, const UdxStyle* style, int32_t cap, const RECT* bounds, RECT* extent,
                      Build build) {
  HmHandle hp = 0, ht = 0;
  void* p = nullptr;
  void* t = nullptr;
  if (!HmAllocLock(&hp, &p, static_cast<DWORD>(cap * sizeof(POINT)))) return UDX_E_NO_MEMORY;
  // The point block is already held at this stage and must be released before leaving.
  if (!HmAllocLock(&ht, &t, static_cast<DWORD>(cap))) {
    HmFree(hp);
    return UDX_E_NO_MEMORY;
  }
  auto* points = static_cast<POINT*>(p);
  auto* types = static_cast<BYTE*>(t);
  int32_t n = build(points, types);
  // A build that returns 0 gives the same error code as a failed allocation, and DrawPath is not
  // called.
  int32_t result = n ? device->DrawPath(style, n, points, types, bounds, extent) : UDX_E_NO_MEMORY;
  HmFree(hp);
  HmFree(ht);
  return result;
}

}  // namespace

// Without a device the record stays zeroed, and UdxBezierStepCountEx then measures the curve in
// its own units.
UdxBezierConverter UdxBezierConverterFor(UdxDevice* device) {
  UdxBezierConverter c{};
  if (device) {
    c.context = device;
    c.fromDevice = DeviceFrom;
    c.toDevice = DeviceTo;
  }
  return c;
}

int32_t UdxRectToPath(int32_t left, int32_t top, int32_t right, int32_t bottom, POINT* points, BYTE* types) {
  if (points) {
    points[0] = {left, top};
    points[1] = {right, top};
    points[2] = {right, bottom};
    points[3] = {left, bottom};
    points[4] = {left, top};
  }
  if (types) {
    // The last point repeats the first, and both carry 0x08, the bit UdxPathToPolygons looks for
    // to treat a path as closed.
    static const BYTE t[5] = {0x0C, 0x44, 0x44, 0x44, 0x48};
    std::memcpy(types, t, 5);
  }
  return 1;
}

void UdxRectToFramePath(const RECT* rect, const XfMatrix* transform, POINT* points, BYTE* types, RECT* bounds) {
  UdxRectToPath(rect->left, rect->top, rect->right, rect->bottom, points, types);
  // The transform comes before the bounds, so the bounds enclose the turned or skewed corners and
  // not the original rectangle.
  if (transform) XfTransformPoints(points, transform, 5);
  UdxPointsBounds(points, 5, bounds);
}

// Here top receives the largest y and bottom the smallest, the reverse of UdxBezierControlBox, so
// the two kinds of box can't be swapped. An empty array gives an all-zero rectangle.
void UdxPointsBounds(const POINT* points, int32_t count, RECT* out) {
  if (!out) return;
  if (!points || count < 1) {
    *out = RECT{0, 0, 0, 0};
    return;
  }
  RECT r = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (int32_t i = 1; i < count; ++i) {
    r.left = std::min(r.left, points[i].x);
    r.right = std::max(r.right, points[i].x);
    r.bottom = std::min(r.bottom, points[i].y);
    r.top = std::max(r.top, points[i].y);
  }
  *out = r;
}

// The outline is laid out with one corner at (0, 0), then rotated and shifted so that its middle
// lands on (cx, cy). Nothing is written when the capacity is too small.
int32_t UdxRectanglePath(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t radius, int32_t rotation,
                         int32_t capacity, POINT* points, BYTE* types) {
  if (!points || !types) return 0;
  int64_t W = width, H = height;
  struct L {
    int64_t x, y;
  } local[17];
  int32_t n;
  if (radius <= 0) {
    if (capacity < 5) return 0;
    local[0] = {0, 0}, local[1] = {W, 0}, local[2] = {W, H}, local[3] = {0, H}, local[4] = {0, 0};
    static const BYTE t[5] = {0x0C, 0x44, 0x44, 0x44, 0x48};
    std::memcpy(types, t, 5);
    n = 5;
  } else {
    if (capacity < 17) return 0;
    int64_t R = radius;
    // The insets take the sign of the side, so a negative width or height still rounds the corners
    // inward.
    int64_t ex = W > 0 ? R : -R, ey = H > 0 ? R : -R;
    // Control points lie 9/20 of the radius from the corner, which is 0.55 of it from the curve's
    // ends, close to a circular arc. With radius 100 the first corner runs from (W-100, 0) through
    // (W-45, 0) and (W, 45) to (W, 100).
    int64_t tx = (9 * ex) / 20, ty = (9 * ey) / 20;
    L pts[17] = {{ex, 0},     {W - ex, 0}, {W - tx, 0}, {W, ty},     {W, ey},    {W, H - ey},
                 {W, H - ty}, {W - tx, H}, {W - ex, H}, {ex, H},     {tx, H},    {0, H - ty},
                 {0, H - ey}, {0, ey},     {0, ty},     {tx, 0},     {ex, 0}};
    std::memcpy(local, pts, sizeof pts);
    types[0] = 0x1C;
    // Each pass covers one side and the corner after it: a line, two controls and a curve end. The
    // last pass also writes index 16, which is then replaced by the closing byte.
    for (int k = 0; k < 4; ++k) {
      types[1 + 4 * k] = 0x54;
      types[2 + 4 * k] = 0xC0;
      types[3 + 4 * k] = 0xC0;
      types[4 + 4 * k] = 0x94;
    }
    types[16] = 0x98;
    n = 17;
  }
  float theta = static_cast<float>(rotation * 1e-6 * 0.017453292519943);
  float c = std::cos(theta), s = std::sin(theta);
  float hh = static_cast<float>(H) * 0.5f, hw = static_cast<float>(W) * 0.5f;
  // The offset is the centre minus the rotated half size. For a 100 by 50 rectangle at (200, 100)
  // without rotation it is (150, 75), where the local corner (0, 0) lands.
  float mx = s * hh - c * hw + static_cast<float>(cx);
  float my = static_cast<float>(cy) - c * hh - s * hw;
  for (int32_t i = 0; i < n; ++i) {
    float x = static_cast<float>(local[i].x), y = static_cast<float>(local[i].y);
    points[i] = {TruncClamp(x * c - y * s + mx + 0.5f), TruncClamp(y * c + x * s + my + 0.5f)};
  }
  return n;
}

// The arc is built on a circle of radius 256 around the origin, one Bezier per quarter or part of
// one, and is scaled, rotated and moved only at the end. A ring needs both inner sizes positive
// and adds a scaled copy of the arc running backwards.
int32_t UdxEllipsePath(int32_t cx, int32_t cy, int32_t width, int32_t height, int32_t innerWidth, int32_t innerHeight,
                       int32_t startAngle, int32_t endAngle, int32_t keepDirection, int32_t pie, int32_t rotation,
                       int32_t capacity, POINT* points, BYTE* types) {
  if (capacity < 6 || !points || !types) return 0;
  bool ring = innerWidth > 0 && innerHeight > 0;
  int64_t w = std::llabs(static_cast<int64_t>(width)), h = std::llabs(static_cast<int64_t>(height));
  int64_t iw = std::llabs(static_cast<int64_t>(innerWidth)), ih = std::llabs(static_cast<int64_t>(innerHeight));
  // Swapping the sizes makes the inner arc the forward one and the outer arc the backward one,
  // which reverses the direction of the whole ring.
  if (ring && !keepDirection) {
    std::swap(w, iw);
    std::swap(h, ih);
  }
  int64_t start = startAngle, end = endAngle;
  // Adds the fewest whole turns that make the start non-negative: -90 degrees becomes 270, and
  // -360 becomes 0.
  if (start < 0) start += kTurn * FloorDiv(359999999 - start, kTurn);
  // The end is moved past the start, so 270 to 90 becomes 270 to 450. Equal angles become a full
  // turn, not an empty arc.
  if (end <= start) end += kTurn * FloorDiv(start - end + kTurn, kTurn);
  bool full = end - start == kTurn;

  // Segment count, for the capacity check.
  int32_t segments = 0;
  // Segments break at multiples of 90 degrees, so 45 to 200 makes three: 45-90, 90-180 and
  // 180-200. The drawing loop below must cut in the same way, or the capacity check would no
  // longer cover what is written.
  for (int64_t a = start; a < end;) {
    int64_t b = std::min(end, (FloorDiv(a, kQuarter) + 1) * kQuarter);
    ++segments;
    a = b;
  }
  int32_t arcPoints = 1 + 3 * segments;
  int32_t need = arcPoints + (pie ? 2 : 0);
  if (ring) need += arcPoints;
  if (need > capacity) return 0;

  std::memset(points, 0, static_cast<size_t>(capacity) * sizeof(POINT));
  std::memset(types, 0, static_cast<size_t>(capacity));
  int32_t n = 0;
  // A pie starts at the centre, so the arc's first point becomes a line to it instead of a new
  // figure.
  if (pie) {
    points[n] = {0, 0};
    types[n++] = 0x08;
  }
  int32_t firstArc = n;
  auto circle = [](int64_t angle) {
    double r = static_cast<double>(angle) * 1e-6 * 0.017453292519943;
    return POINT{RoundHalfAway(256 * std::cos(r)), RoundHalfAway(256 * std::sin(r))};
  };
  points[n] = circle(start);
  types[n] = pie ? 0x40 : 0x00;
  if (full && !pie) types[n] |= static_cast<BYTE>(0x08 | (start % kQuarter == 0 ? 0x20 : 0x10));
  types[n] |= 0x04;
  ++n;
  for (int64_t a = start; a < end;) {
    int64_t b = std::min(end, (FloorDiv(a, kQuarter) + 1) * kQuarter);
    int64_t b2 = std::min(end, (FloorDiv(b, kQuarter) + 1) * kQuarter);
    bool whole = b - a == kQuarter;
    // A joint gets 0x20 only when whole quarters lie on both sides, where the two control handles
    // are equally long; other joints get 0x10.
    bool nextWhole = b < end && b2 - b == kQuarter;
    POINT p = circle(a), q = circle(b);
    double d = static_cast<double>(b - a) * 1e-6 * 0.0087266462599715;
    // This is the handle length, 4/3 of the tangent of a quarter of the sweep, in 1/256 of the
    // radius; d is half the sweep in radians. A whole quarter gives 141, so the curve from (256,
    // 0) to (0, 256) has the controls (256, 141) and (141, 256). A segment is above 0 and at most
    // 90 degrees, so the sine is not zero.
    int64_t G = static_cast<int64_t>(341.3333333333333 * (1 - std::cos(d)) / std::sin(d));
    points[n] = {static_cast<LONG>(p.x - p.y * G / 256), static_cast<LONG>(p.y + p.x * G / 256)};
    types[n++] = 0xC0;
    points[n] = {static_cast<LONG>(q.x + q.y * G / 256), static_cast<LONG>(q.y - q.x * G / 256)};
    types[n++] = 0xC0;
    points[n] = q;
    types[n++] = static_cast<BYTE>(0x80 | (whole && nextWhole ? 0x20 : 0x10));
    a = b;
  }
  int32_t lastArc = n - 1;
  types[lastArc] |= 0x04;
  if (pie) {
    types[lastArc] &= static_cast<BYTE>(~0x30);
    points[n] = {0, 0};
    types[n++] = 0x48;
  } else if (full) {
    types[lastArc] &= static_cast<BYTE>(~(0x04 | 0x30));
    types[lastArc] |= static_cast<BYTE>(0x08 | (end % kQuarter == 0 ? 0x20 : 0x10));
  }
  if (ring) {
    float rx = w ? static_cast<float>(iw) / static_cast<float>(w) : 0.0f;
    float ry = h ? static_cast<float>(ih) / static_cast<float>(h) : 0.0f;
    int32_t firstInner = n;
    // Walking back over the arc keeps each pair of controls between its two curve ends, so the
    // type bytes can be copied along. Only the first and last copies need new kinds.
    for (int32_t i = lastArc; i >= firstArc; --i) {
      points[n] = {TruncClamp(static_cast<float>(points[i].x) * rx + 0.5f),
                   TruncClamp(static_cast<float>(points[i].y) * ry + 0.5f)};
      types[n++] = types[i];
    }
    types[firstInner] = static_cast<BYTE>((types[firstInner] & ~(0xC0 | 0x30)) | (pie ? 0x40 : 0x00));
    types[n - 1] = static_cast<BYTE>((types[n - 1] & ~0xC0) | 0x80 | 0x08);
    // A ring's pie has no centre point: both centre entries move to the ends of the second arc, so
    // the straight sides join the two arcs.
    if (pie) {
      points[0] = points[n - 1];
      points[lastArc + 1] = points[firstInner];
      types[lastArc + 1] = 0x40;
    }
  } else if (!keepDirection) {
    // The layout of starts, lines, controls and curve ends reads the same from both ends, so
    // reversing the points alone turns the direction while the top bits of the types still fit.
    std::reverse(points, points + n);
  }
  float theta = static_cast<float>(rotation * 1e-6 * 0.017453292519943);
  float c = std::cos(theta), s = std::sin(theta);
  // The factor is 1/512, as the circle is 512 units across: with a width of 1000, a point at 256
  // lands 500 from the centre.
  float sx = static_cast<float>(w) * 0.001953125f, sy = static_cast<float>(h) * 0.001953125f;
  float fx = static_cast<float>(cx), fy = static_cast<float>(cy);
  for (int32_t i = 0; i < n; ++i) {
    float x = static_cast<float>(points[i].x) * sx, y = static_cast<float>(points[i].y) * sy;
    points[i] = {TruncClamp(fx + c * x + s * y + 0.5f), TruncClamp(fy + c * y - s * x + 0.5f)};
  }
  return n;
}

int32_t UdxDrawRectangleAsPath(UdxDevice* device, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                               int32_t height, int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  if (!device) return UDX_E_NO_MEMORY;
  int32_t cap = radius > 0 ? 17 : 5;
  return DrawBuiltPath(device, style, cap, bounds, extent, [&](POINT* points, BYTE* types) {
    return UdxRectanglePath(cx, cy, width, height, radius, rotation, cap, points, types);
  });
}

int32_t UdxDrawEllipseAsPath(UdxDevice* device, const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                             int32_t height, int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                             const RECT* bounds, RECT* extent) {
  if (!device) return UDX_E_NO_MEMORY;
  // A full turn that starts off a quarter, such as 45 to 405 degrees, needs five segments and so 1
  // + 3 * 5 = 16 points; a pie adds the centre twice. Longer sweeps can exceed this and then fail.
  int32_t cap = pie ? 18 : 16;
  return DrawBuiltPath(device, style, cap, bounds, extent, [&](POINT* points, BYTE* types) {
    return UdxEllipsePath(cx, cy, width, height, 0, 0, startAngle, endAngle, 1, pie, rotation, cap, points, types);
  });
}

RECT UdxBezierControlBox(const POINT* curve, RECT* box) {
  RECT r = {curve[0].x, curve[0].y, curve[0].x, curve[0].y};
  for (int i = 1; i < 4; ++i) {
    r.left = std::min(r.left, curve[i].x);
    r.top = std::min(r.top, curve[i].y);
    r.right = std::max(r.right, curve[i].x);
    r.bottom = std::max(r.bottom, curve[i].y);
  }
  if (box) *box = r;
  return r;
}

// Only the box corners are converted to device units, so the smoothness follows the size on the
// device while the curve itself stays in logical units.
int32_t UdxBezierStepCount(UdxDevice* device, const POINT* curve, int32_t quality) {
  POINT corners[2];
  BoxCorners(curve, corners);
  if (device) {
    POINT d[2];
    device->ToDevice(2, corners, d);
    return StepsForBox(d, quality);
  }
  return StepsForBox(corners, quality);
}

int32_t UdxBezierStepCountEx(const UdxBezierConverter* converter, const POINT* curve, int32_t quality) {
  POINT corners[2];
  BoxCorners(curve, corners);
  if (converter && converter->toDevice) {
    POINT d[2];
    converter->toDevice(converter->context, 2, corners, d);
    return StepsForBox(d, quality);
  }
  return StepsForBox(corners, quality);
}

// The step count is raised to the next power of two, at most 32, so 10 becomes 16. The return
// value is the number of pieces; out receives one point more, as it begins with the unrounded
// start point.
int32_t UdxBezierEvaluate(const POINT* curve, POINT* out, int32_t steps) {
  int depth = 0;
  int32_t pieces = 1;
  while (pieces < steps && pieces < 32) {
    pieces *= 2;
    ++depth;
  }
  DPoint c[4];
  for (int i = 0; i < 4; ++i) c[i] = {static_cast<double>(curve[i].x), static_cast<double>(curve[i].y)};
  int32_t n = 0;
  out[n++] = curve[0];
  Subdivide(c, depth, out, &n);
  return pieces;
}

int32_t UdxFlattenCurve(UdxDevice* device, const POINT* curve, POINT* out, int32_t quality) {
  return UdxBezierEvaluate(curve, out, UdxBezierStepCount(device, curve, quality));
}

int32_t UdxFlattenBezier(const UdxBezierConverter* converter, const POINT* curve, POINT* out, int32_t quality) {
  return UdxBezierEvaluate(curve, out, UdxBezierStepCountEx(converter, curve, quality));
}

int32_t UdxFlattenBezierOnDevice(UdxDevice* device, const POINT* curve, POINT* out) {
  UdxBezierConverter c = UdxBezierConverterFor(device);
  return UdxFlattenBezier(&c, curve, out, 1);
}

namespace {

bool Same(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

// One conversion at a quality level.  seen counts the points of every
// finished polygon before the limits were applied.
struct PolygonRun {
  UdxDevice* device;
  UdxPolygonOutput* out;
  int32_t polygons = 0;
  int32_t groups = 0;
  int32_t groupPolygons = 0;
  int64_t seen = 0;
  bool closed = false;
  std::vector<POINT> work;

  // Closes the collected points, makes their start unique and appends them to the output. Work is
  // emptied on every way out, so the next figure starts clean even when this one is dropped.
  void Finish() {
    std::vector<POINT>& p = work;
    int32_t size = static_cast<int32_t>(p.size());
    if (size < 2) {
      p.clear();
      return;
    }
    // Counted before the limits can drop the polygon, so the caller learns how much the path
    // wanted and can retry with coarser curves.
    seen += size;
    if (!Same(p.front(), p.back()) && size < kUdxPolygonMax) p.push_back(p.front());
    size = static_cast<int32_t>(p.size());
    // One slot of counts stays free for the terminating 0 that Run writes.
    if (out->pointCount + size > kUdxPolygonTotal || polygons + 1 >= kUdxPolygonCounts) {
      p.clear();
      return;
    }
    // A start that an earlier polygon has is rotated away.
    auto taken = [&](const POINT& q) {
      int32_t at = 0;
      for (int32_t k = 0; k < polygons; ++k) {
        if (Same(out->points[at], q)) return true;
        at += out->counts[k];
      }
      return false;
    };
    int32_t turns = 0;
    while (taken(p.front())) {
      // A closed polygon of size points has size - 1 different places to start. Once all are tried
      // and taken, the polygon is left out.
      if (turns >= size - 2) {
        p.clear();
        return;
      }
      // The old start appears at both ends, so the front copy goes and the new front is repeated
      // at the back: A B C A becomes B C A B, with the size unchanged.
      p.erase(p.begin());
      p.push_back(p.front());
      ++turns;
    }
    std::memcpy(out->points + out->pointCount, p.data(), static_cast<size_t>(size) * sizeof(POINT));
    out->pointCount += size;
    out->counts[polygons++] = size;
    ++groupPolygons;
    p.clear();
  }

  void EndGroup() {
    // A group whose polygons were all dropped gets no entry, so group counts are not zero.
    if (groupPolygons == 0) return;
    if (out->groupCounts && groups < kUdxPolygonCounts) out->groupCounts[groups] = groupPolygons;
    ++groups;
    groupPolygons = 0;
  }

  // Everything is reset first, because UdxPathToPolygons calls this again for each coarser quality
  // and the output is rewritten from its beginning.
  void Run(const BYTE* types, const POINT* points, int32_t count, int32_t quality) {
    out->pointCount = 0;
    polygons = groups = groupPolygons = 0;
    seen = 0;
    closed = false;
    work.clear();
    // Room for the most steps a curve can get, 32, plus its start point.
    POINT flat[33];
    for (int32_t i = 0; i < count; ++i) {
      BYTE t = types[i];
      if (t & 0x08) closed = true;
      if ((t & 0x02) && i > 0) {
        // The pending polygon must be finished before the group ends, or it would be counted in
        // the next group.
        Finish();
        EndGroup();
      }
      switch (t & 0xC0) {
        case 0x00:
          Finish();
          work.push_back(points[i]);
          break;
        case 0x40:
          if (work.empty()) work.push_back(points[i]);
          else if (static_cast<int32_t>(work.size()) < kUdxPolygonMax) work.push_back(points[i]);
          break;
        case 0x80: {
          // A curve end reads the three points before it: the previous end and two controls.
          // Controls themselves are skipped in the switch.
          if (i < 3) break;
          int32_t steps = UdxFlattenCurve(device, points + i - 3, flat, quality);
          if (work.empty()) work.push_back(points[i - 3]);
          // Starts at 1 because flat[0] is the previous end point, which is already in work.
          for (int32_t k = 1; k <= steps && static_cast<int32_t>(work.size()) < kUdxPolygonMax; ++k)
            work.push_back(flat[k]);
          break;
        }
        default:
          break;
      }
    }
    Finish();
    EndGroup();
    out->counts[polygons] = 0;
  }
};

}  // namespace

// The first run uses the requested quality. Null types or points, or a count of 0 or less, is a
// valid empty result, returning 1 with zero counts.
int32_t UdxPathToPolygons(UdxDevice* device, const BYTE* types, const POINT* points, int32_t count, int32_t quality,
                          UdxPolygonOutput* out) {
  if (!out || !out->points || !out->counts) return 0;
  out->pointCount = out->polygonCount = out->groupCount = 0;
  out->counts[0] = 0;
  if (!types || !points || count <= 0) return 1;
  if (quality < 1) quality = 1;
  PolygonRun run{device, out};
  run.Run(types, points, count, quality);
  if (run.closed) {
    int64_t limit = run.polygons == 1 ? kUdxPolygonMax : kUdxPolygonTotal;
    int64_t previous = -1;
    // Fewer curve steps until what the path makes fits.
    while (run.seen > limit && run.seen != previous && quality < 6) {
      previous = run.seen;
      run.Run(types, points, count, ++quality);
      limit = run.polygons == 1 ? kUdxPolygonMax : kUdxPolygonTotal;
    }
    while (run.polygons > 0 && out->pointCount > limit) {
      out->pointCount -= out->counts[--run.polygons];
      out->counts[run.polygons] = 0;
    }
  }
  out->polygonCount = run.closed ? run.polygons : 0;
  out->groupCount = run.groups;
  return 1;
}
