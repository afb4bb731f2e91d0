// The outline stroker, checked by filling what it emits with a small test
// rasteriser and comparing with the ideal stroke, and by its calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "suite/runtime/hmem.h"
#include "udxutils/udxstroke.h"

// This stands outside the unnamed namespace on purpose. Comparing vectors of POINT looks the
// operator up from inside the standard library, which finds it by the namespace of POINT, the
// global one.
bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }

namespace {

constexpr int kPx = 16;    // design units per test pixel
// The picture covers 160 * 16 = 2560 design units each way, and the test paths for coverage stay
// inside it.
constexpr int kSize = 160;  // pixels across

// A device that keeps what the stroker sends.  FillPolygons are rasterised
// (each polygon even-odd at pixel centres, all polygons united).
class Raster : public UdxDevice {
 public:
  // One byte per pixel, row by row. Pixels are set and not cleared again, so a test that compares
  // coverage needs a fresh Raster for each stroke.
  std::vector<uint8_t> cover = std::vector<uint8_t>(kSize * kSize, 0);
  std::vector<std::vector<POINT>> polygons, polylines;
  std::vector<std::string> calls;
  // Any answer but 0 makes the stroker treat the path as refused and draw polylines; a test that
  // wants the path accepted sets this to 0.
  int32_t pathAnswer = 202;
  int32_t thinLimit = 8;

  int32_t FillPolygons(const POINT* p, int32_t n, const ColourRecord*) override {
    polygons.emplace_back(p, p + n);
    // The box starts from the first point, so a polygon needs at least one. Top is the larger y,
    // as design units run upwards.
    RECT b = {p[0].x, p[0].y, p[0].x, p[0].y};
    for (int i = 0; i < n; ++i) {
      b.left = std::min(b.left, p[i].x);
      b.right = std::max(b.right, p[i].x);
      b.bottom = std::min(b.bottom, p[i].y);
      b.top = std::max(b.top, p[i].y);
    }
    // The box is widened by a pixel on each side because the integer division cuts fractions off,
    // then clamped so that strokes leaving the picture do not index outside cover.
    int x0 = std::max(0, static_cast<int>(b.left / kPx) - 1), x1 = std::min(kSize - 1, static_cast<int>(b.right / kPx) + 1);
    int y0 = std::max(0, static_cast<int>(b.bottom / kPx) - 1), y1 = std::min(kSize - 1, static_cast<int>(b.top / kPx) + 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double cx = (x + 0.5) * kPx, cy = (y + 0.5) * kPx;
        bool in = false;
        for (int i = 0, j = n - 1; i < n; j = i++) {
          double xi = p[i].x, yi = p[i].y, xj = p[j].x, yj = p[j].y;
          // Each edge that crosses the centre's row to its right flips the state. Using the same
          // strict comparison for both ends counts a shared vertex once and skips level edges, so
          // yj - yi is not 0 in the division.
          if ((yi > cy) != (yj > cy) && cx < (xj - xi) * (cy - yi) / (yj - yi) + xi) in = !in;
        }
        if (in) cover[y * kSize + x] = 1;
      }
    return 0;
  }
  int32_t StrokePolyline(const POINT* p, int32_t n, const ColourRecord*) override {
    polylines.emplace_back(p, p + n);
    return 0;
  }
  int32_t StrokePathColour(const POINT*, const BYTE*, int32_t n, const ColourRecord*) override {
    calls.push_back("path:" + std::to_string(n));
    return pathAnswer;
  }
  int32_t SetPolyFillMode(int32_t mode) override {
    calls.push_back("mode:" + std::to_string(mode));
    return 0;
  }
  int32_t RestorePolyFillMode() override {
    calls.push_back("restore");
    return 0;
  }
  // Both conversions copy the points unchanged, so device units equal design units and the tests
  // can compare emitted coordinates directly.
  void ToDevice(int32_t n, const POINT* a, POINT* b) override { std::copy(a, a + n, b); }
  void FromDevice(int32_t n, const POINT* a, POINT* b) override { std::copy(a, a + n, b); }
  int32_t GetThinLineLimit() override { return thinLimit; }
  bool At(double x, double y) const {
    int px = static_cast<int>(x / kPx), py = static_cast<int>(y / kPx);
    return px >= 0 && py >= 0 && px < kSize && py < kSize && cover[py * kSize + px];
  }
};

OutlineRecord Pen(int width, int cap, int join) {
  OutlineRecord o;
  // Zeroing leaves the pen without dashes or arrowheads; tests add those themselves.
  std::memset(&o, 0, sizeof o);
  o.flags = OUTLINE_DASHED;  // not "solid": the stroker draws itself
  o.capStyle = static_cast<uint16_t>(cap);
  o.joinStyle = static_cast<uint16_t>(join);
  o.width = width;
  o.nibStretch = 100;
  // With the rest of the matrix 0, ones on the diagonal make it the identity, so the pen keeps its
  // shape.
  o.penMatrix.m[0] = o.penMatrix.m[4] = 1;
  return o;
}

struct Seg {
  double ax, ay, bx, by;
};

double SegDistance(const Seg& s, double x, double y) {
  double dx = s.bx - s.ax, dy = s.by - s.ay, l2 = dx * dx + dy * dy;
  // The nearest point is clamped to the segment, and a segment of no length counts as its start
  // point. For (0,0)-(10,0) and the point (13,4), t is 1.3, clamps to 1, and the distance is 5.
  double t = l2 > 0 ? std::clamp(((x - s.ax) * dx + (y - s.ay) * dy) / l2, 0.0, 1.0) : 0;
  double px = s.ax + t * dx - x, py = s.ay + t * dy - y;
  return std::sqrt(px * px + py * py);
}

// The centre line: polylines of the path (curves finely sampled).
std::vector<std::vector<std::pair<double, double>>> CentreLines(const POINT* p, const BYTE* t, int n) {
  std::vector<std::vector<std::pair<double, double>>> lines;
  for (int i = 0; i < n; ++i) {
    // The top two bits give the point's kind: 0x00 starts a line, 0x40 draws to the point and 0x80
    // ends a curve. Control points, 0xC0, match no branch and are read back from the curve's end
    // through p[i - 3] to p[i - 1].
    int kind = t[i] & 0xC0;
    if (kind == 0x00) lines.push_back({{double(p[i].x), double(p[i].y)}});
    else if (kind == 0x40) lines.back().push_back({double(p[i].x), double(p[i].y)});
    else if (kind == 0x80)
      for (int k = 1; k <= 256; ++k) {
        // The samples start at 1/256, not 0, because the curve's first point is already the last
        // one in the line.
        double u = k / 256.0, v = 1 - u;
        lines.back().push_back({v * v * v * p[i - 3].x + 3 * v * v * u * p[i - 2].x + 3 * v * u * u * p[i - 1].x +
                                    u * u * u * p[i].x,
                                v * v * v * p[i - 3].y + 3 * v * v * u * p[i - 2].y + 3 * v * u * u * p[i - 1].y +
                                    u * u * u * p[i].y});
      }
    // The 0x08 bit closes the figure by returning to its first point, whichever kind of segment
    // ends there.
    if ((t[i] & 0x08) && kind != 0x00) lines.back().push_back(lines.back().front());
  }
  return lines;
}

// The on-pieces of the centre lines under a dash pattern (in widths).
std::vector<Seg> OnSegments(const std::vector<std::vector<std::pair<double, double>>>& lines,
                            const std::vector<int>& dash, double width, std::vector<std::pair<double, double>>* ends) {
  std::vector<Seg> out;
  for (auto& l : lines) {
    if (l.size() < 2) continue;
    if (dash.empty()) {
      for (size_t i = 0; i + 1 < l.size(); ++i) out.push_back({l[i].first, l[i].second, l[i + 1].first, l[i + 1].second});
      ends->push_back(l.front());
      ends->push_back(l.back());
      continue;
    }
    size_t idx = 0;
    // Dash lengths are multiples of the pen width, and the pattern starts afresh on each line: 3
    // with a width of 160 is 480 units.
    double left = dash[0] * width;
    ends->push_back(l.front());
    for (size_t i = 0; i + 1 < l.size(); ++i) {
      double ax = l[i].first, ay = l[i].second, bx = l[i + 1].first, by = l[i + 1].second;
      double len = std::hypot(bx - ax, by - ay), at = 0;
      while (len - at >= left) {
        double t0 = at / len, t1 = (at + left) / len;
        if (idx % 2 == 0)
          out.push_back({ax + (bx - ax) * t0, ay + (by - ay) * t0, ax + (bx - ax) * t1, ay + (by - ay) * t1});
        // Starts and ends of dashes both go into the list, since caps change the shape at either
        // one.
        ends->push_back({ax + (bx - ax) * t1, ay + (by - ay) * t1});
        at += left;
        idx = (idx + 1) % dash.size();
        left = dash[idx] * width;
      }
      double t0 = at / len;
      if (idx % 2 == 0) out.push_back({ax + (bx - ax) * t0, ay + (by - ay) * t0, bx, by});
      // What is left of a dash carries on round the corner. With a width of 160 and dashes 3, 2, a
      // segment of 960 units takes 480 on, 320 off and 160 on, so the next segment begins with 320
      // still on.
      left -= len - at;
    }
  }
  return out;
}

struct PathCase {
  const char* name;
  std::vector<POINT> points;
  std::vector<BYTE> types;
};

// Coordinates are given in pixels and scaled by u. Other tests pick these paths by index, so the
// order matters: 0 is open with corners, 1 is closed, 2 is a single curve.
std::vector<PathCase> Paths() {
  int u = kPx;
  return {
      {"zigzag", {{20 * u, 20 * u}, {80 * u, 20 * u}, {80 * u, 80 * u}, {130 * u, 40 * u}}, {0x00, 0x40, 0x40, 0x40}},
      {"square", {{30 * u, 30 * u}, {120 * u, 30 * u}, {120 * u, 120 * u}, {30 * u, 120 * u}, {30 * u, 30 * u}},
       {0x00, 0x40, 0x40, 0x40, 0x48}},
      {"curve", {{20 * u, 30 * u}, {40 * u, 150 * u}, {120 * u, 150 * u}, {140 * u, 30 * u}}, {0x00, 0xC0, 0xC0, 0x80}},
  };
}

TEST(Stroker, CoverageMatchesTheIdealStroke) {
  struct PenCase {
    int width;
    std::vector<int> dash;
  } pens[] = {{10 * kPx, {}}, {24 * kPx, {}}, {10 * kPx, {3, 2}}, {6 * kPx, {1, 1, 4, 2}}};
  for (const auto& path : Paths())
    for (const auto& pc : pens)
      for (int cap = 0; cap <= 2; ++cap)
        for (int join = 0; join <= 2; ++join) {
          Raster r;
          OutlineRecord o = Pen(pc.width, cap, join);
          o.dashCount = static_cast<uint16_t>(pc.dash.size());
          for (size_t i = 0; i < pc.dash.size(); ++i) o.dashes[i] = static_cast<int16_t>(pc.dash[i]);
          int n = static_cast<int>(path.points.size());
          ASSERT_EQ(UdxStrokeOutline(&r, path.types.data(), path.points.data(), n, &o, 1, 45000000), 1);
          std::vector<std::pair<double, double>> ends;
          auto segs = OnSegments(CentreLines(path.points.data(), path.types.data(), n), pc.dash, pc.width, &ends);
          // Pixels within 1.6 of the edge may go either way, which absorbs rounding and curve
          // flattening. For a width of 160, centres nearer than 54.4 units must be covered and
          // those beyond 105.6 must not.
          double half = pc.width / 2.0, margin = 1.6 * kPx;
          int wrong = 0;
          std::string where;
          for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
              double cx = (x + 0.5) * kPx, cy = (y + 0.5) * kPx;
              // Near vertices and ends, miters, bevels and butt or square
              // caps differ from the round ideal: judged there only for
              // round caps and joins.
              bool nearCorner = false;
              // Cap style 1 is the round one, which matches the distance measure, so its ends are
              // judged as well.
              if (cap != 1)
                for (auto& e : ends) nearCorner |= std::hypot(e.first - cx, e.second - cy) < pc.width * 1.2;
              // The curve is left out because its middle points are controls that lie off the
              // line, and it has no corners to excuse.
              if (join != 1 && path.types[1] != 0xC0)
                for (auto& p : path.points) nearCorner |= std::hypot(p.x - cx, p.y - cy) < pc.width * 1.5;
              if (nearCorner) continue;
              double d = 1e18;
              for (auto& s : segs) d = std::min(d, SegDistance(s, cx, cy));
              bool got = r.cover[y * kSize + x] != 0;
              if ((d < half - margin && !got) || (d > half + margin && got)) {
                ++wrong;
                // Only the first wrong pixel is kept, so a failure names one place to look at
                // instead of thousands.
                if (where.empty()) where = std::to_string(x) + "," + std::to_string(y) + (got ? " extra" : " missing");
              }
            }
          EXPECT_EQ(wrong, 0) << path.name << " width " << pc.width << " cap " << cap << " join " << join << " dashes "
                              << pc.dash.size() << " first at " << where;
          // The fill mode has to be set before anything else is asked of the device and put back
          // last, or later drawing would inherit it.
          EXPECT_EQ(r.calls.front(), "mode:1");
          EXPECT_EQ(r.calls.back(), "restore");
        }
}

TEST(Stroker, DegenerateDashPatternsStrokeSolid) {
  auto path = Paths()[0];
  int n = static_cast<int>(path.points.size());
  OutlineRecord solid = Pen(10 * kPx, 1, 1);
  Raster ref;
  UdxStrokeOutline(&ref, path.types.data(), path.points.data(), n, &solid, 1, 45000000);
  struct Case {
    int count;
    std::vector<int> dashes;
  } cases[] = {{0, {3, 2}}, {11, {3, 2}}, {3, {0, 0, 0}}};
  // The cases are a count of 0 with lengths present, a count of 11 with just two lengths set, and
  // three lengths of 0. A pattern without length could not advance along the path.
  for (auto& c : cases) {
    OutlineRecord o = solid;
    o.dashCount = static_cast<uint16_t>(c.count);
    for (size_t i = 0; i < c.dashes.size(); ++i) o.dashes[i] = static_cast<int16_t>(c.dashes[i]);
    Raster r;
    UdxStrokeOutline(&r, path.types.data(), path.points.data(), n, &o, 1, 45000000);
    // The polygons must agree point for point and in order, which is stricter than equal coverage.
    EXPECT_EQ(r.polygons, ref.polygons) << c.count;
  }
}

TEST(Stroker, MiterLimitOfFortyFiveDegrees) {
  // A right angle gets its miter: the corner reaches half-width x sqrt 2.
  POINT right[3] = {{0, 0}, {1000, 0}, {1000, 1000}};
  BYTE t[3] = {0x00, 0x40, 0x40};
  // Half of 200 is 100, so the outer corner of the turn at (1000, 0) should be at (1100, -100);
  // the check below allows 1 unit of rounding.
  OutlineRecord o = Pen(200, 0, 0);
  Raster r;
  UdxStrokeOutline(&r, t, right, 3, &o, 1, 45000000);
  bool tip = false;
  for (auto& poly : r.polygons)
    for (auto& q : poly) tip |= q.x >= 1099 && q.x <= 1101 && q.y <= -99 && q.y >= -101;
  EXPECT_TRUE(tip);
  // A hairpin gets none: nothing reaches far beyond the half-width.
  POINT hairpin[3] = {{0, 0}, {1000, 0}, {0, 20}};
  Raster h;
  // The hairpin's sides are about 1.1 degrees apart, far under the limit of 45. A full miter would
  // run thousands of units past the turn, so the bound of half the width plus 1 catches it.
  UdxStrokeOutline(&h, t, hairpin, 3, &o, 1, 45000000);
  double far = 0;
  for (auto& poly : h.polygons)
    for (auto& q : poly) far = std::max(far, double(q.x));
  EXPECT_LE(far, 1000 + 101);
}

TEST(Stroker, StretchHundredIsRoundAtAnyAngle) {
  auto path = Paths()[2];
  int n = static_cast<int>(path.points.size());
  OutlineRecord a = Pen(10 * kPx, 1, 1), b = a;
  // Only the angle differs between the two pens. A round nib looks the same however it is turned,
  // so even the emitted points must be equal.
  b.nibAngle = 30000000;
  Raster ra, rb;
  UdxStrokeOutline(&ra, path.types.data(), path.points.data(), n, &a, 1, 45000000);
  UdxStrokeOutline(&rb, path.types.data(), path.points.data(), n, &b, 1, 45000000);
  EXPECT_EQ(ra.polygons, rb.polygons);
}

TEST(Stroker, EveryDashOfAThickLineHasCapsAtBothEnds) {
  POINT line[2] = {{10 * kPx, 80 * kPx}, {150 * kPx, 80 * kPx}};
  BYTE t[2] = {0x00, 0x40};
  OutlineRecord o = Pen(10 * kPx, 2, 0);
  o.dashCount = 2;
  o.dashes[0] = 2;
  o.dashes[1] = 2;
  Raster r;
  UdxStrokeOutline(&r, t, line, 2, &o, 1, 45000000);
  // Dashes on 10-30, 50-70, 90-110, 130-150 (pixels); square caps add 5.
  double y = 80 * kPx;
  for (int start : {10, 50, 90, 130}) {
    EXPECT_TRUE(r.At((start - 3) * kPx, y)) << start;
    EXPECT_TRUE(r.At((start + 23) * kPx, y)) << start;
    // The cap reaches 5 pixels before the dash and the previous one ends 15 before it, so 7 before
    // lies in the gap. A dash wrongly joined to its neighbour would cover it.
    EXPECT_FALSE(r.At((start - 7) * kPx, y)) << start;
  }
}

TEST(Stroker, ThinPensFlushEveryFourThousandPoints) {
  std::vector<POINT> p(10000);
  std::vector<BYTE> t(10000, 0x40);
  // Neighbouring points all differ, so none can be dropped as a repeat and the counts below stay
  // exact.
  for (int i = 0; i < 10000; ++i) p[i] = {i * 10, (i % 2) * 10};
  t[0] = 0x00;
  OutlineRecord o = Pen(1, 0, 0);
  Raster r;
  ASSERT_EQ(UdxStrokeOutline(&r, t.data(), p.data(), 10000, &o, 1, 45000000), 1);
  ASSERT_EQ(r.polylines.size(), 3u);
  EXPECT_EQ(r.polylines[0].size(), 4000u);
  EXPECT_EQ(r.polylines[1].size(), 4000u);
  // Each flush repeats the last point to start the next polyline, so that no gap shows. Two
  // flushes make 10002 points out of 10000: 4000, 4000 and 2002.
  EXPECT_EQ(r.polylines[2].size(), 2002u);
  EXPECT_EQ(r.polylines[1].front().x, r.polylines[0].back().x);
  EXPECT_EQ(r.polylines[2].back().x, 99990);
  EXPECT_TRUE(r.polygons.empty());
  EXPECT_TRUE(r.calls.empty());  // no fill mode for thin pens
}

TEST(Stroker, ThinSolidPenGoesToTheDeviceWhole) {
  POINT p[3] = {{0, 0}, {100, 0}, {100, 100}};
  BYTE t[3] = {0x00, 0x40, 0x40};
  OutlineRecord o = Pen(1, 0, 0);
  o.flags = OUTLINE_SOLID;
  Raster r;
  r.pathAnswer = 0;
  EXPECT_EQ(UdxStrokeOutline(&r, t, p, 3, &o, 1, 45000000), 1);
  // The single entry also shows that an accepted path is sent once, with no fill mode change
  // around it.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"path:3"}));
  EXPECT_TRUE(r.polylines.empty());
  // A device that refuses gets polylines instead.
  Raster refuse;
  EXPECT_EQ(UdxStrokeOutline(&refuse, t, p, 3, &o, 1, 45000000), 1);
  EXPECT_EQ(refuse.polylines.size(), 1u);
  // No outline draws nothing.
  o.flags = OUTLINE_NONE;
  Raster none;
  // An outline of "none" still answers 1: having nothing to draw is not a failure.
  EXPECT_EQ(UdxStrokeOutline(&none, t, p, 3, &o, 1, 45000000), 1);
  EXPECT_TRUE(none.calls.empty() && none.polylines.empty());
}

// The counter and the flag are globals because the allocation hook is a plain function pointer, so
// its lambda cannot capture.
int g_buffers = 0;
bool g_failBuffer = false;

TEST(Stroker, OneFortyThousandByteBufferPerCall) {
  auto path = Paths()[1];
  int n = static_cast<int>(path.points.size());
  OutlineRecord o = Pen(10 * kPx, 1, 0);
  o.dashCount = 2;
  o.dashes[0] = 1;
  o.dashes[1] = 1;
  HmSetAllocHook([](size_t bytes) -> BOOL {
    // The handle memory adds a small prefix to every block.
    if (bytes >= static_cast<size_t>(kUdxStrokeBufferBytes) && bytes < static_cast<size_t>(kUdxStrokeBufferBytes) + 64) {
      ++g_buffers;
      if (g_failBuffer) return 0;
    }
    return 1;
  });
  Raster r;
  EXPECT_EQ(UdxStrokeOutline(&r, path.types.data(), path.points.data(), n, &o, 1, 45000000), 1);
  // One buffer must serve the whole call, although the path is closed and broken into many dashes.
  EXPECT_EQ(g_buffers, 1);
  g_failBuffer = true;
  Raster f;
  // Without the buffer the call answers 0 before any polygon has gone out, so the caller is not
  // left with half a stroke.
  EXPECT_EQ(UdxStrokeOutline(&f, path.types.data(), path.points.data(), n, &o, 1, 45000000), 0);
  EXPECT_TRUE(f.polygons.empty());
  // The hook is global, so it is removed here to keep it from acting on later tests.
  HmSetAllocHook(nullptr);
  g_failBuffer = false;
}

// An arrowhead block: a triangle pointing along +x from the line's end.
HmHandle Arrow(int16_t count, uint16_t offset, DWORD size) {
  // The block holds the length at 0, the point count at 4, the points' offset at 6 and the types
  // from 10. The offset counts from byte 4, so 10 puts the points at 14, right behind four types;
  // a whole block takes 46 bytes. The caller frees it.
  HmHandle h = HmAlloc(1, 0, size);
  auto* p = static_cast<uint8_t*>(HmLock(h, 0));
  int32_t length = 127000;
  std::memcpy(p, &length, 4);
  std::memcpy(p + 4, &count, 2);
  std::memcpy(p + 6, &offset, 2);
  BYTE types[4] = {0x00, 0x40, 0x40, 0x48};
  int32_t pts[8] = {0, 127000, 254000, 0, 0, -127000, 0, 127000};
  if (size >= 14) std::memcpy(p + 10, types, std::min<DWORD>(4, size - 10));
  // Types and points are stored only where they fit, so the helper can build blocks whose header
  // promises more than they hold without writing past the end itself.
  if (size >= 4u + offset + 32) std::memcpy(p + 4 + offset, pts, 32);
  return h;
}

bool HasPoint(const Raster& r, LONG x, LONG y) {
  for (auto& poly : r.polygons)
    for (auto& q : poly)
      if (std::abs(q.x - x) <= 1 && std::abs(q.y - y) <= 1) return true;
  return false;
}
LONG MaxX(const Raster& r) {
  LONG m = INT32_MIN;
  for (auto& poly : r.polygons)
    for (auto& q : poly) m = std::max(m, q.x);
  return m;
}

TEST(Stroker, ArrowheadsAndBadArrowheadBlocks) {
  // A pen 10,000 wide: the head is scaled by 10,000 / 127,000.
  POINT line[2] = {{0, 0}, {300000, 0}};
  BYTE t[2] = {0x00, 0x40};
  OutlineRecord o = Pen(10000, 0, 0);
  // At this scale the tip at 254000 lands 20000 beyond the line's end, and the base corner at
  // 127000 and the length of 127000 both become 10000.
  o.endArrow = Arrow(4, 10, 4 + 10 + 32);
  Raster r;
  ASSERT_EQ(UdxStrokeOutline(&r, t, line, 2, &o, 1, 45000000), 1);
  EXPECT_TRUE(HasPoint(r, 320000, 0));       // the head's tip
  EXPECT_TRUE(HasPoint(r, 300000, 10000));   // its base
  EXPECT_TRUE(HasPoint(r, 290000, 5000));    // the line pulled back by its length
  EXPECT_FALSE(HasPoint(r, 300000, 5000));
  HmFree(o.endArrow);

  // The start head is mirrored: it points back from the start.
  o.endArrow = 0;
  o.startArrow = Arrow(4, 10, 4 + 10 + 32);
  Raster s;
  ASSERT_EQ(UdxStrokeOutline(&s, t, line, 2, &o, 1, 45000000), 1);
  EXPECT_TRUE(HasPoint(s, -20000, 0));
  HmFree(o.startArrow);
  o.startArrow = 0;

  // Counts or offsets past the block: no head, the line still drawn whole.
  struct Bad {
    int16_t count;
    uint16_t offset;
    DWORD size;
  } bad[] = {{4, 10, 40}, {4, 60000, 46}, {200, 10, 46}, {-3, 10, 46}, {4, 10, 8}};
  // In turn: points cut short by the block, an offset past its end, more points than fit, a
  // negative count, and a block that ends after the header words.
  for (auto& b : bad) {
    o.endArrow = Arrow(b.count, b.offset, b.size);
    Raster e;
    EXPECT_EQ(UdxStrokeOutline(&e, t, line, 2, &o, 1, 45000000), 1);
    EXPECT_TRUE(HasPoint(e, 300000, 5000)) << b.count << " " << b.offset;
    // A head would reach past the line's end, so a largest x of exactly 300000 shows that no part
    // of one was drawn.
    EXPECT_EQ(MaxX(e), 300000) << b.count << " " << b.offset;
    HmFree(o.endArrow);
  }
}

TEST(Stroker, WidthAndThickness) {
  OutlineRecord o = Pen(100, 0, 0);
  EXPECT_EQ(UdxOutlineWidth(&o), 100);
  o.nibStretch = 150;
  EXPECT_EQ(UdxOutlineWidth(&o), 150);
  o.flags |= OUTLINE_SCALED;
  o.penMatrix.m[0] = 3;
  o.penMatrix.m[4] = 4;
  // The result equals 100 * 5, where 5 is the root of 3 * 3 + 4 * 4. The stretch of 150 is still
  // set but does not show in it.
  EXPECT_EQ(UdxOutlineWidth(&o), 500);
  o.flags = OUTLINE_NONE;
  EXPECT_EQ(UdxOutlineWidth(&o), 0);
  OutlineRecord p = Pen(7, 0, 0);
  // With no device and -1 as the limit, the change from thin to thick falls between 7 and 8. A
  // limit of 1 moves it to between 1 and 2.
  EXPECT_EQ(UdxOutlineIsThick(nullptr, -1, &p), 0);
  p.width = 8;
  EXPECT_EQ(UdxOutlineIsThick(nullptr, -1, &p), 1);
  p.width = 1;
  EXPECT_EQ(UdxOutlineIsThick(nullptr, 1, &p), 0);
  p.width = 2;
  EXPECT_EQ(UdxOutlineIsThick(nullptr, 1, &p), 1);
}

}  // namespace
