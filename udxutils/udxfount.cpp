// Fountain fills painted as flat-coloured bands for devices that cannot
// fill fountains: linear bands across a rotated frame, radial and square
// rings about a centre, conical sectors and their mirror images.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "color/clrfount.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxrecords.h"

namespace {

// Paints a fountain fill as a series of flat polygons. UdxDrawFountainBands settles the band
// count, BandColours makes one colour per band, and the painter for the fill's kind builds the
// shapes and sends them through Painter to the device's FillPolygons. The first refusal stops the
// painting and makes the result 0, though bands already painted stay. The bands cover the bounds
// and more, not the object's outline, so cutting them to the object is left to the caller.
constexpr double kPi = 3.14159265358979323846;
constexpr int kCircleSegments = 96;
constexpr double kCircleLimit = 457200000.0;

const uint8_t* Stop(const FillRecord* f, int i) { return f->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i; }

// The limits are tested before rounding, because lround has no defined result for a value outside
// its range.
LONG Clamp32(double v) {
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return INT32_MIN;
  return static_cast<LONG>(std::lround(v));
}

// The band colours of the fountain, one per band; empty when the colour
// library cannot make them.
std::vector<ColourRecord> BandColours(const FillRecord* fill, int bands) {
  std::vector<ColourRecord> out;
  int n = FountainColourCount(fill);
  if (n < 1 || bands < 1) return out;
  FountainStop stops[kFountainMaxColours];
  for (int i = 0; i < n; ++i) {
    ClrRecordLoad(&stops[i].colour, Stop(fill, i));
    stops[i].position = static_cast<int16_t>(GduGetI32(Stop(fill, i) + FOUNT_OFF_STOP_POSITION));
  }
  FountainFill f;
  // The band count goes to ClrFountainColours as its own argument, so steps stays 0 here.
  f.steps = 0;
  f.blend = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_BLEND));
  f.midFlag = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_BLENDOPTION));
  f.midPoint = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_MIDPOINT));
  f.stopCount = static_cast<int16_t>(n);
  f.stops = stops;
  HmHandle block = 0;
  if (!ClrFountainColours(0, &f, bands, &block) || !block) return out;
  const auto* colours = static_cast<const ColourRecord*>(HmLock(block, 2));
  int have = static_cast<int>(HmGetSize(block) / sizeof(ColourRecord));
  // The result holds exactly one entry per band, which the painters rely on when they index it. If
  // the block is short its last colour repeats: 3 colours for 5 bands give entries 0, 1, 2, 2, 2.
  // The colours are copied because the block is freed below.
  if (colours && have >= 1)
    for (int i = 0; i < bands; ++i) out.push_back(colours[i < have ? i : have - 1]);
  HmFree(block);
  return out;
}

// ok latches the first failure: later polygons are skipped and the painters' loops end.
// FillPolygons reports success as 0. A shape of fewer than three points is skipped without
// counting as a failure, and an open one is closed by appending its first point to the caller's
// vector.
struct Painter {
  UdxDevice* device;
  bool ok = true;
  void Polygon(std::vector<POINT>& pts, const ColourRecord& colour) {
    if (!ok || pts.size() < 3) return;
    if (pts.front().x != pts.back().x || pts.front().y != pts.back().y) pts.push_back(pts.front());
    if (device->FillPolygons(pts.data(), static_cast<int32_t>(pts.size()), &colour) != 0) ok = false;
  }
};

// Turns the edge pad from percent into the thousandths that Frame::Top and Frame::Bottom take,
// limited to 0 to 1000: 5 becomes 50.
int32_t Pad(const FillRecord* fill) {
  int p = FillGetI16(fill, FOUNT_OFF_EDGEPAD);
  if (p >= 100) return 1000;
  if (p < 1) return 0;
  return p * 10;
}

struct Frame {
  // Corners of the rotated box: top side from p0 to p1, bottom from p3 to p2.
  double x[4], y[4];
  POINT Top(double t) const {
    return {Clamp32(x[0] + (x[1] - x[0]) * t / 1000.0), Clamp32(y[0] + (y[1] - y[0]) * t / 1000.0)};
  }
  POINT Bottom(double t) const {
    return {Clamp32(x[3] + (x[2] - x[3]) * t / 1000.0), Clamp32(y[3] + (y[2] - y[3]) * t / 1000.0)};
  }
  // A point at fractions u across (0 left to 1 right) and v down (0 top).
  void At(double u, double v, double* px, double* py) const {
    double tx = x[0] + (x[1] - x[0]) * u, ty = y[0] + (y[1] - y[0]) * u;
    double bx = x[3] + (x[2] - x[3]) * u, by = y[3] + (y[2] - y[3]) * u;
    *px = tx + (bx - tx) * v;
    *py = ty + (by - ty) * v;
  }
};

// The linear band frame: the bounds turned by minus the angle about their
// centre, bounded, widened by 10 on the left and right, turned back.
Frame MakeFrame(const RECT* b, int32_t angle, RECT* box, XfMatrix* toBox) {
  LONG cx = (b->left + b->right) / 2, cy = (b->top + b->bottom) / 2;
  XfSetIdentity(toBox);
  // Turning by minus the angle makes the bands upright in the box, so they can be measured along x
  // alone. The turn back uses the same rounded centre, otherwise the frame would land beside the
  // bounds.
  XfRotateAbout(toBox, -angle, cx, cy);
  POINT c[4] = {{b->left, b->top}, {b->right, b->top}, {b->right, b->bottom}, {b->left, b->bottom}};
  XfTransformPoints(c, toBox, 4);
  UdxPointsBounds(c, 4, box);
  box->left -= 10;
  box->right += 10;
  XfMatrix back;
  XfSetIdentity(&back);
  XfRotateAbout(&back, angle, cx, cy);
  Frame f;
  double bx[4] = {double(box->left), double(box->right), double(box->right), double(box->left)};
  double by[4] = {double(box->top), double(box->top), double(box->bottom), double(box->bottom)};
  for (int i = 0; i < 4; ++i) {
    // The corners stay unrounded here; rounding waits until Clamp32 makes the final points, so
    // that errors do not add up.
    f.x[i] = back.m[0] * bx[i] + back.m[1] * by[i] + back.m[2];
    f.y[i] = back.m[3] * bx[i] + back.m[4] * by[i] + back.m[5];
  }
  return f;
}

int32_t Linear(Painter& p, const RECT* b, const FillRecord* fill, const std::vector<ColourRecord>& colours,
               const POINT* points, int32_t count) {
  const int n = static_cast<int>(colours.size());
  RECT box;
  XfMatrix toBox;
  Frame f = MakeFrame(b, FillGetI32(fill, FOUNT_OFF_ANGLE), &box, &toBox);
  int32_t start = 0, end = 1000;
  if (points && count > 0) {
    std::vector<POINT> r(points, points + count);
    XfTransformPoints(r.data(), &toBox, count);
    RECT e;
    UdxPointsBounds(r.data(), count, &e);
    // Finds the part of the frame the object covers, so that bands outside it are skipped. In a
    // box from 0 to 1000, points from 250 to 500 give start 250 and end 501; the added 1 makes up
    // for the truncation. Without points all bands are painted.
    double width = std::max<double>(1.0, double(box.right) - box.left);
    start = static_cast<int32_t>((double(e.left) - box.left) / width * 1000.0);
    end = static_cast<int32_t>((double(e.right) - box.left) / width * 1000.0) + 1;
    start = std::clamp(start, 0, 1000);
    end = std::clamp(end, 0, 1000);
  }
  const int32_t pad = Pad(fill);
  auto band = [&](double a, double z, const ColourRecord& colour) {
    if (z <= a) return;
    std::vector<POINT> q = {f.Top(a), f.Top(z), f.Bottom(z), f.Bottom(a)};
    p.Polygon(q, colour);
  };
  if (pad > 0 && pad >= start) band(0, pad, colours[0]);
  const double span = 1000.0 - 2.0 * pad;
  for (int i = 1; i <= n && p.ok; ++i) {
    // Pad 100 with 4 bands leaves a span of 800: bands 100 to 300, 300 to 500, 500 to 700 and 700
    // to 900, with the end strips in the first and last colours. One band's end and the next one's
    // start come from the same expression, so they round to the same points and leave no gap. From
    // pad 500 up the span is not positive and just the end strips remain.
    double a = pad + (i - 1) * span / n, z = pad + i * span / n;
    if (z < start || a > end) continue;
    band(a, z, colours[i - 1]);
  }
  if (pad > 0 && 1000 - pad <= end) band(1000 - pad, 1000, colours[n - 1]);
  return p.ok ? 1 : 0;
}

// Centre moved by the offsets (percent of the size) and the radius that
// reaches the box's farthest corner.
void CentreAndRadius(const RECT* b, const FillRecord* fill, double* cx, double* cy, double* radius) {
  double w = double(b->right) - b->left, h = double(b->top) - b->bottom;
  // A width of 40, a height of 80 and an x offset of 25 percent move the centre by 10, and the
  // radius becomes hypot(20 + 10, 40) = 50.
  double sx = std::trunc(FillGetI32(fill, FOUNT_OFF_CENTREX) * w * 0.01);
  double sy = std::trunc(FillGetI32(fill, FOUNT_OFF_CENTREY) * h * 0.01);
  *cx = std::trunc((double(b->left) + b->right) / 2) + sx;
  *cy = std::trunc((double(b->top) + b->bottom) / 2) + sy;
  *radius = std::hypot(std::fabs(w) / 2 + std::fabs(sx), std::fabs(h) / 2 + std::fabs(sy));
}

// A circle as a polygon; the polygon's corners lie outside the circle when
// outer is set, so that the outermost ring covers the whole box.  While r
// plus the larger centre coordinate reaches the coordinate limit, r is
// halved.
void Circle(double cx, double cy, double r, bool outer, bool reverse, std::vector<POINT>* out) {
  double limit = std::max(std::fabs(cx), std::fabs(cy));
  while (r > 1 && r + limit >= kCircleLimit) r /= 2;
  // Dividing by the cosine puts the middle of each polygon side on the circle instead of its
  // corners, so no side cuts inside the radius.
  double rr = outer ? r / std::cos(kPi / kCircleSegments) : r;
  for (int k = 0; k <= kCircleSegments; ++k) {
    int j = reverse ? kCircleSegments - k : k;
    double a = 2 * kPi * j / kCircleSegments;
    out->push_back({Clamp32(cx + rr * std::cos(a)), Clamp32(cy + rr * std::sin(a))});
  }
}

int32_t Radial(Painter& p, const RECT* b, const FillRecord* fill, const std::vector<ColourRecord>& colours) {
  const int n = static_cast<int>(colours.size());
  double cx, cy, radius;
  CentreAndRadius(b, fill, &cx, &cy, &radius);
  // The pad is taken off the radius twice, and the first ring fills that margin. Radius 100, pad
  // 10 and 4 bands leave 80 and give rings 100 to 60, 60 to 40, 40 to 20 and 20 to 0. From pad 50
  // up the first ring fills the whole circle and the others are skipped.
  double left = radius - 2.0 * FillGetI16(fill, FOUNT_OFF_EDGEPAD) * radius * 0.01;
  left = std::clamp(left, 0.0, radius);
  auto o = [&](int i) { return std::trunc(i * left / n); };
  for (int i = 1; i <= n && p.ok; ++i) {
    double outerR = i == 1 ? radius : left - o(i - 1);
    double innerR = i == n ? 0 : left - o(i);
    if (outerR <= 0 || (i < n && outerR <= innerR)) continue;
    std::vector<POINT> q;
    Circle(cx, cy, outerR, i == 1, false, &q);
    // The inner circle runs the other way round, which makes it a hole. Both circles start and end
    // at angle 0, so the lines joining them retrace one seam and enclose no area.
    if (innerR > 0) Circle(cx, cy, innerR, false, true, &q);
    p.Polygon(q, colours[i - 1]);
  }
  return p.ok ? 1 : 0;
}

int32_t Square(Painter& p, const RECT* b, const FillRecord* fill, const std::vector<ColourRecord>& colours) {
  const int n = static_cast<int>(colours.size());
  RECT box;
  XfMatrix toBox;
  Frame f = MakeFrame(b, FillGetI32(fill, FOUNT_OFF_ANGLE), &box, &toBox);
  // The centre in frame fractions, moved by the offsets; the outermost
  // ring reaches far enough that every corner of the frame is covered.
  double u0 = 0.5 + FillGetI32(fill, FOUNT_OFF_CENTREX) * 0.01, v0 = 0.5 - FillGetI32(fill, FOUNT_OFF_CENTREY) * 0.01;
  // Example: an x offset of 25 percent puts u0 at 0.75 and makes reach 1.5, so the outer square
  // spans 0 to 1.5 and still covers the frame's left edge.
  double reach = 1.0 + 2.0 * std::max(std::fabs(u0 - 0.5), std::fabs(v0 - 0.5));
  double left = std::clamp(1.0 - FillGetI16(fill, FOUNT_OFF_EDGEPAD) * 0.02, 0.0, 1.0);
  auto ring = [&](double s, bool reverse, std::vector<POINT>* q) {
    double us[4] = {u0 - s / 2, u0 + s / 2, u0 + s / 2, u0 - s / 2};
    double vs[4] = {v0 - s / 2, v0 - s / 2, v0 + s / 2, v0 + s / 2};
    for (int k = 0; k <= 4; ++k) {
      int j = (reverse ? 4 - k : k) % 4;
      double x, y;
      f.At(us[j], vs[j], &x, &y);
      q->push_back({Clamp32(x), Clamp32(y)});
    }
  };
  for (int i = 1; i <= n && p.ok; ++i) {
    // With no pad and 4 bands the squares shrink from reach to 0.75, 0.5, 0.25 and 0, each ring's
    // inner size being the next one's outer size.
    double outerS = i == 1 ? reach : left * (1.0 - double(i - 1) / n);
    double innerS = i == n ? 0 : left * (1.0 - double(i) / n);
    if (outerS <= 0 || (i < n && outerS <= innerS)) continue;
    std::vector<POINT> q;
    ring(outerS, false, &q);
    if (innerS > 0) ring(innerS, true, &q);
    p.Polygon(q, colours[i - 1]);
  }
  return p.ok ? 1 : 0;
}

int32_t Conical(Painter& p, const RECT* b, const FillRecord* fill, const std::vector<ColourRecord>& colours) {
  const int n = static_cast<int>(colours.size());
  double cx, cy, radius;
  CentreAndRadius(b, fill, &cx, &cy, &radius);
  radius += 50;
  const double angle = FillGetI32(fill, FOUNT_OFF_ANGLE) * 1e-6 * kPi / 180.0;
  // Two bands need their own rule: the sector below would be 180 degrees, and the tangent of its
  // half has no finite value.
  if (n == 2) {
    // The half towards the angle in the second colour, the other in the first.
    double dx = std::cos(angle), dy = std::sin(angle), px = -dy, py = dx;
    for (int side = 0; side < 2 && p.ok; ++side) {
      double s = side == 0 ? -1.0 : 1.0;
      std::vector<POINT> q = {
          {Clamp32(cx - radius * px), Clamp32(cy - radius * py)},
          {Clamp32(cx + radius * px), Clamp32(cy + radius * py)},
          {Clamp32(cx + radius * px + s * radius * dx), Clamp32(cy + radius * py + s * radius * dy)},
          {Clamp32(cx - radius * px + s * radius * dx), Clamp32(cy - radius * py + s * radius * dy)}};
      p.Polygon(q, colours[side]);
    }
    return p.ok ? 1 : 0;
  }
  const double sector = 180000000.0 / (n - 1);
  // The factor is pi / 360, which turns the sector's degrees into half the sector in radians. The
  // caller raises one band to two, so n is at least 3 here.
  const double half = sector * 1e-6 * 0.0087266462599715;
  const double t = std::tan(half);
  for (int k = 0; k < n && p.ok; ++k) {
    double a = angle + k * sector * 1e-6 * kPi / 180.0;
    for (int mirror = 0; mirror < 2 && p.ok; ++mirror) {
      double s = mirror ? -1.0 : 1.0;
      // Negating both parts turns the direction by 180 degrees. With 5 bands the sectors are 45
      // degrees wide: directions 0 to 180 from the angle take colours 4 down to 0, and the turned
      // ones, 180 to 360, take 0 up to 4, so the colours meet without a jump at both ends.
      double dx = s * std::cos(a), dy = s * std::sin(a), px = -dy, py = dx;
      std::vector<POINT> q = {
          {Clamp32(cx), Clamp32(cy)},
          {Clamp32(cx + radius * (dx - t * px)), Clamp32(cy + radius * (dy - t * py))},
          {Clamp32(cx + radius * (dx + t * px)), Clamp32(cy + radius * (dy + t * py))}};
      p.Polygon(q, colours[mirror ? k : n - 1 - k]);
    }
  }
  return p.ok ? 1 : 0;
}

}  // namespace

int32_t UdxDrawFountainBands(UdxDevice* device, const RECT* bounds, const FillRecord* fill, int32_t defaultSteps,
                             const POINT* points, int32_t count) {
  if (!device || !bounds || !fill) return 0;
  int kind = FillGetI16(fill, FOUNT_OFF_SUBTYPE);
  if (kind < FOUNTAIN_LINEAR || kind > FOUNTAIN_SQUARE) return 0;
  int bands = FillGetI16(fill, FOUNT_OFF_STEPS);
  // A fill without its own step count takes the caller's default, and a single band if that is not
  // positive either.
  if (bands <= 0) bands = defaultSteps;
  if (bands <= 0) bands = 1;
  // One conical band has no sector to turn through: it is painted as the
  // two halves of the two-band rule.
  if (kind == FOUNTAIN_CONICAL && bands == 1) bands = 2;
  std::vector<ColourRecord> colours = BandColours(fill, bands);
  if (colours.empty()) return 0;
  Painter p{device};
  switch (kind) {
    case FOUNTAIN_LINEAR: return Linear(p, bounds, fill, colours, points, count);
    case FOUNTAIN_RADIAL: return Radial(p, bounds, fill, colours);
    case FOUNTAIN_CONICAL: return Conical(p, bounds, fill, colours);
    default: return Square(p, bounds, fill, colours);
  }
}
