// The raster oracle: for a table of paths and fills, every pixel well away
// from the outline and from band or tile edges shows what a plain
// rasteriser at pixel centres and the fill's own geometry predict.
#include "dcfixture.h"

#include <cmath>
#include <functional>
#include <random>

#include "suite/runtime/hmem.h"

using namespace gdutest;

namespace {

// Draws each shape with each fill, in both polygon fill modes and under two clipping mask
// settings, and compares the picture pixel by pixel with a separate prediction. A shape holds its
// outline twice: as the path handed to GduDrawPath, and as closed rings of points that Inside and
// OutlineDistance measure against. Both must describe the same outline, so a change to one needs
// the same change in the other. Inside decides whether a pixel is painted, and the fill's Predict
// function then names its colour or declines to judge. Outside the shape the pixel must still show
// Backdrop.
struct Shape {
  const char* name;
  Path path;
  std::vector<std::vector<std::pair<double, double>>> rings;  // the outline, finely flattened
};

// The path gets coordinates cut to whole numbers while the ring keeps them as given, so callers
// must pass whole numbers for the two to agree. The ring must not be empty. Both forms repeat the
// first point at the end, because the measuring loops only look at pairs of neighbouring points.
void AddRing(Shape& s, const std::vector<std::pair<double, double>>& ring) {
  s.path.Move(static_cast<int>(ring[0].first), static_cast<int>(ring[0].second), PATH_CLOSED);
  for (size_t i = 1; i < ring.size(); ++i) s.path.Line(static_cast<int>(ring[i].first), static_cast<int>(ring[i].second));
  s.path.Line(static_cast<int>(ring[0].first), static_cast<int>(ring[0].second), PATH_CLOSED);
  std::vector<std::pair<double, double>> closed = ring;
  closed.push_back(ring[0]);
  s.rings.push_back(closed);
}

std::vector<std::pair<double, double>> Square(double l, double t, double r, double b, bool reverse = false) {
  std::vector<std::pair<double, double>> q = {{l, t}, {r, t}, {r, b}, {l, b}};
  // The first corner stays in place and the other three swap order, so the ring starts at the same
  // point but runs the other way round.
  if (reverse) std::reverse(q.begin() + 1, q.end());
  return q;
}

// Four Bezier quarters approximate the circle. The control points are cut to whole numbers for the
// path, so the result is slightly lopsided: with centre 50 and radius 35 the offset is 19.33,
// giving 69 on one side and 30 on the other.
Shape Circle(double cx, double cy, double r) {
  Shape s{"circle", {}, {}};
  const double k = 0.5522847498;
  double p[13][2] = {{cx + r, cy},         {cx + r, cy + r * k}, {cx + r * k, cy + r}, {cx, cy + r},
                     {cx - r * k, cy + r}, {cx - r, cy + r * k}, {cx - r, cy},         {cx - r, cy - r * k},
                     {cx - r * k, cy - r}, {cx, cy - r},         {cx + r * k, cy - r}, {cx + r, cy - r * k},
                     {cx + r, cy}};
  s.path.Move(static_cast<int>(p[0][0]), static_cast<int>(p[0][1]), PATH_CLOSED);
  std::vector<std::pair<double, double>> ring;
  for (int q = 0; q < 4; ++q) {
    s.path.Curve(static_cast<int>(p[3 * q + 1][0]), static_cast<int>(p[3 * q + 1][1]), static_cast<int>(p[3 * q + 2][0]),
                 static_cast<int>(p[3 * q + 2][1]), static_cast<int>(p[3 * q + 3][0]), static_cast<int>(p[3 * q + 3][1]),
                 q == 3 ? PATH_CLOSED : 0);
    // Stops short of t = 1 because the next quarter starts at that same point; the last gap is
    // closed after the loop.
    for (int i = 0; i < 64; ++i) {
      double t = i / 64.0, u = 1 - t;
      // Flattens the truncated control points, not the exact ones, so that the ring follows the
      // curve that is really drawn.
      auto at = [&](int j, int axis) { return double(static_cast<int>(p[3 * q + j][axis])); };
      double x = u * u * u * at(0, 0) + 3 * u * u * t * at(1, 0) + 3 * u * t * t * at(2, 0) + t * t * t * at(3, 0);
      double y = u * u * u * at(0, 1) + 3 * u * u * t * at(1, 1) + 3 * u * t * t * at(2, 1) + t * t * t * at(3, 1);
      ring.emplace_back(x, y);
    }
  }
  ring.push_back(ring[0]);
  s.rings.push_back(ring);
  return s;
}

// The seed fixes the shape, since mt19937 gives the same sequence everywhere. There are 5 to 11
// spikes, with tips 30 to 43 from the centre and notches 12 to 21, so a tip can reach past the
// reference box.
Shape Star(unsigned seed) {
  std::mt19937 random(seed);
  Shape s{"star", {}, {}};
  int spikes = 5 + static_cast<int>(random() % 7);
  std::vector<std::pair<double, double>> ring;
  for (int i = 0; i < 2 * spikes; ++i) {
    double a = i * M_PI / spikes;
    double r = (i % 2 ? 12 + random() % 10 : 30 + random() % 14);
    ring.emplace_back(std::round(50 + r * std::cos(a)), std::round(50 + r * std::sin(a)));
  }
  AddRing(s, ring);
  return s;
}

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  Shape square{"square", {}, {}};
  AddRing(square, Square(20, 20, 80, 70));
  shapes.push_back(square);
  Shape nested{"nested", {}, {}};
  AddRing(nested, Square(10, 10, 90, 90));
  AddRing(nested, Square(30, 30, 70, 70));
  shapes.push_back(nested);
  // The opposite direction makes the inner square a hole in both modes: at its centre the winding
  // count is 0. In the nested shape above the count there is 2 either way round, so only the
  // alternate mode leaves a hole.
  Shape reversed{"nested reversed", {}, {}};
  AddRing(reversed, Square(10, 10, 90, 90));
  AddRing(reversed, Square(30, 30, 70, 70, true));
  shapes.push_back(reversed);
  shapes.push_back(Circle(50, 50, 35));
  for (unsigned seed : {1u, 2u, 3u}) shapes.push_back(Star(seed));
  return shapes;
}

// Casts a ray to the right from the point and counts the edges it crosses, both plainly and by
// direction.
bool Inside(const Shape& s, double x, double y, bool winding) {
  int crossings = 0, wind = 0;
  for (const auto& ring : s.rings)
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
      double x0 = ring[i].first, y0 = ring[i].second, x1 = ring[i + 1].first, y1 = ring[i + 1].second;
      // The half-open test counts a vertex level with the ray once, not twice, and skips
      // horizontal edges, which keeps the division below from dividing by zero.
      if ((y0 <= y) != (y1 <= y)) {
        double cx = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
        if (cx > x) {
          ++crossings;
          wind += y1 > y0 ? 1 : -1;
        }
      }
    }
  return winding ? wind != 0 : (crossings % 2) == 1;
}

double OutlineDistance(const Shape& s, double x, double y) {
  double best = 1e9;
  for (const auto& ring : s.rings)
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
      double x0 = ring[i].first, y0 = ring[i].second, dx = ring[i + 1].first - x0, dy = ring[i + 1].second - y0;
      // Clamping t keeps the nearest point within the segment; a segment of zero length is
      // measured as a point.
      double l = dx * dx + dy * dy, t = l ? std::clamp(((x - x0) * dx + (y - y0) * dy) / l, 0.0, 1.0) : 0;
      best = std::min(best, std::hypot(x - x0 - t * dx, y - y0 - t * dy));
    }
  return best;
}

// What a fill paints at a pixel centre; false where the pixel lies near an
// edge of the fill's own geometry and is not judged.
typedef std::function<bool(double x, double y, COLORREF* colour)> Predict;

struct FillCase {
  const char* name;
  FillRecord fill;
  Predict predict;
};

const int kSteps = 5;
// The box given to the draw call for placing the fill. The radial, square and conical predictions
// hard-code its centre, 50, and half size, 40, so they must change with it.
const RECT kReference{10, 10, 90, 90};

// Builds a packed 16 by 16 one-bit DIB: a 40-byte header, 8 bytes of colour table, then rows of 4
// bytes. The caller frees the handle, and must keep it until the last pattern fill is drawn.
HmHandle Checker() {
  int stride = 4;
  DWORD size = 48 + DWORD(stride) * 16;
  HmHandle h = 0;
  void* mem = nullptr;
  if (!HmAllocLock(&h, &mem, size)) return 0;
  BYTE* b = static_cast<BYTE*>(mem);
  uint32_t v40 = 40, v16 = 16;
  uint16_t one = 1;
  std::memcpy(b, &v40, 4);
  std::memcpy(b + 4, &v16, 4);
  std::memcpy(b + 8, &v16, 4);
  std::memcpy(b + 12, &one, 2);
  std::memcpy(b + 14, &one, 2);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if ((x / 4 + y / 4) % 2) b[48 + y * stride + x / 8] |= BYTE(0x80 >> (x % 8));
  HmUnlock(h);
  return h;
}

std::vector<FillCase> Fills(HmHandle checker) {
  std::vector<FillCase> fills;
  COLORREF uniform = RGB(220, 40, 120);
  fills.push_back({"uniform", Uniform(uniform), [=](double, double, COLORREF* c) {
                     *c = uniform;
                     return true;
                   }});
  // Linear at 0: the frame is the box widened by one on each side.
  fills.push_back({"linear", Fountain(FOUNTAIN_LINEAR, kSteps), [](double x, double, COLORREF* c) {
                     // The frame runs from 9 to 91, so the five bands meet at 25, 41, 58 and 74.
                     // Pixels within one unit of a band edge are not judged.
                     double fl = kReference.left - 1, fw = kReference.right + 1 - fl;
                     for (int i = 0; i < kSteps; ++i) {
                       double a = fl + std::trunc(fw * i / kSteps), b = fl + std::trunc(fw * (i + 1) / kSteps);
                       if (x > a + 1 && x < b - 1) {
                         *c = BandColour(i);
                         return true;
                       }
                     }
                     return false;
                   }});
  fills.push_back({"radial", Fountain(FOUNTAIN_RADIAL, kSteps), [](double x, double y, COLORREF* c) {
                     // The outer radius is 56 and the bands meet at 45, 34, 23 and 12, counted
                     // inwards from colour 0.
                     double R = std::trunc(std::hypot(40.0, 40.0)), d = std::hypot(x - 50, y - 50);
                     double outer = R;
                     for (int i = 1; i <= kSteps; ++i) {
                       double inner = R - std::trunc(i * R / kSteps);
                       if (d < outer - 2.5 && d > inner + 2.5) {  // clip-mode bands overlap by a pixel
                         *c = BandColour(i - 1);
                         return true;
                       }
                       outer = inner;
                     }
                     return false;
                   }});
  fills.push_back({"square", Fountain(FOUNTAIN_SQUARE, kSteps), [](double x, double y, COLORREF* c) {
                     // Distance here is the larger of the two axis offsets, which makes the bands
                     // square rings 8 wide.
                     double s = 40, d = std::max(std::fabs(x - 50), std::fabs(y - 50)), outer = s;
                     for (int i = 1; i <= kSteps; ++i) {
                       double inner = s - std::trunc(i * s / kSteps);
                       if (d < outer - 2.5 && d > inner + 2.5) {  // clip-mode bands overlap by a pixel
                         *c = BandColour(i - 1);
                         return true;
                       }
                       outer = inner;
                     }
                     return false;
                   }});
  fills.push_back({"conical", Fountain(FOUNTAIN_CONICAL, 2), [](double x, double, COLORREF* c) {
                     if (std::fabs(x - 50) < 1.5) return false;
                     *c = BandColour(x > 50 ? 1 : 0);
                     return true;
                   }});
  COLORREF fg = RGB(250, 200, 0), bg = RGB(0, 90, 200);
  FillRecord pattern;
  std::memset(&pattern, 0, sizeof pattern);
  FillSetI16(&pattern, FILL_OFF_TYPE, FILL_MONOBITMAP2);
  FillSetI32(&pattern, 4, static_cast<int32_t>(checker));
  FillSetI32(&pattern, 8, 16);
  FillSetI32(&pattern, 12, 16);
  ColourRecord a = ClrMakeRgb(250, 200, 0), b = ClrMakeRgb(0, 90, 200);
  ClrRecordStore(&a, pattern.bytes + 24);
  ClrRecordStore(&b, pattern.bytes + 36);
  fills.push_back({"pattern", pattern, [=](double x, double y, COLORREF* c) {
                     // Tiles start at the reference box's corner. Masking with 15 also wraps
                     // negative offsets, so x = 7.5 gives column 13.
                     int tx = static_cast<int>(std::floor(x - kReference.left)) & 15;
                     int ty = static_cast<int>(std::floor(y - kReference.top)) & 15;
                     if (tx % 4 == 0 || tx % 4 == 3 || ty % 4 == 0 || ty % 4 == 3) return false;
                     // Rows are stored bottom up, hence 15 - ty. At tx = 1, ty = 1 the sum is 0 +
                     // 3, odd, so the bit is set and the second colour shows.
                     bool set = ((tx / 4 + (15 - ty) / 4) % 2) == 1;
                     *c = set ? bg : fg;
                     return true;
                   }});
  return fills;
}

// Varies with position, so paint that spills outside the shape or lets the background through
// shows up as a wrong colour.
COLORREF Backdrop(int x, int y) { return RGB((x * 5) % 256, (y * 3) % 256, (x + y) % 256); }

class OracleTest : public DcTest {
 protected:
  void TearDown() override {
    // The mask setting outlives a test, and the test below ends with it at 0.
    GduSetClippingMask(3);
    DcTest::TearDown();
  }
};

TEST_F(OracleTest, PixelsMatchThePrediction) {
  GduSetDcFountainColourSource(BandColours);
  HmHandle checker = Checker();
  std::vector<Shape> shapes = Shapes();
  std::vector<FillCase> fills = Fills(checker);
  for (int mask : {3, 0}) {
    GduSetClippingMask(mask);
    for (const Shape& shape : shapes)
      for (FillCase& fc : fills)
        for (int mode : {ALTERNATE, WINDING}) {
          SCOPED_TRACE(std::string(shape.name) + " / " + fc.name + (mode == WINDING ? " / winding" : " / alternate") +
                       (mask ? " / clip" : " / xor"));
          MemoryDC m(100, 100);
          for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) m.Set(x, y, Backdrop(x, y));
          UdxGdiParams p = Context(m.surface);
          p.polyFillMode = mode;
          // Each draw gets its own copy, as the call takes a pointer through which the record
          // could be changed.
          FillRecord fill = fc.fill;
          ASSERT_EQ(1, GduDrawPath(&p, shape.path.Count(), shape.path.points.data(), shape.path.types.data(), &fill,
                                   nullptr, 0, &kReference, nullptr));
          // GDI may batch drawing calls, so they must finish before the pixels are read.
          GdiFlush();
          int wrong = 0, judged = 0;
          for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
              double cx = x + 0.5, cy = y + 0.5;
              if (OutlineDistance(shape, cx, cy) <= 1.0) continue;
              COLORREF expected;
              if (Inside(shape, cx, cy, mode == WINDING)) {
                if (!fc.predict(cx, cy, &expected)) continue;
              } else {
                expected = Backdrop(x, y);
              }
              ++judged;
              // Counts every wrong pixel but reports only the first three of each picture.
              if (m.At(x, y) != expected && wrong++ < 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << m.At(x, y) << " not " << expected;
            }
          EXPECT_EQ(0, wrong);
          // Guards against a pass in which nearly every one of the 10,000 pixels was skipped.
          EXPECT_GT(judged, 2000);
        }
  }
  HmFree(checker);
}

}  // namespace
