// Whole pictures of large fills and wide strokes, pinned by a hash of every
// pixel: the many-vertex star, three such stars as one even-odd path, and
// a long curved path stroked wide with each cap, join and dash form.  The
// hashes were taken from the renderer before its polygon and stroke work
// was sped up, so a faster fill or stroke must give these pixels exactly.
#include "dcfixture.h"

#include <cmath>
#include <cstdint>

using namespace gdutest;

namespace {

class PixelHashTest : public DcTest {};

uint64_t Fnv(const std::vector<BYTE>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (BYTE b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

void AddStar(Path& p, double cx, double cy, int vertices, double outer, double inner) {
  const size_t first = p.points.size();
  for (int i = 0; i < vertices; ++i) {
    const double a = i * 2 * M_PI / vertices, r = (i % 2) ? inner : outer;
    p.Add(int(cx + r * std::cos(a)), int(cy + r * std::sin(a)), i == 0 ? (PATH_MOVE | PATH_CLOSED) : PATH_LINE);
  }
  p.Add(p.points[first].x, p.points[first].y, PATH_LINE | PATH_CLOSED);
}

// A wave of Beziers across the picture; `closed` joins its ends.
Path Wave(int segments, double amplitude, bool closed) {
  Path p;
  p.Move(40, 512, closed ? PATH_CLOSED : 0);
  for (int i = 0; i < segments; ++i) {
    const double x = 40 + i * (940.0 / segments), y = 512 + amplitude * std::sin(i * 0.37);
    const double step = 940.0 / segments;
    p.Curve(int(x + step * 0.36), int(y - 60), int(x + step * 0.72), int(y + 60), int(x + step), int(y));
  }
  if (closed) p.Line(40, 512, PATH_CLOSED);
  return p;
}

struct Scene {
  const char* what;
  uint64_t hash;
  int size;
  int scale;  // logical units per pixel, y up when above 1
  Path path;
  bool fill;
  int width, cap, join, dashes;  // the outline when not filled (dashes: 0 none, else pairs of 3, 2)
};

std::vector<Scene> Scenes() {
  std::vector<Scene> s;
  Path star, stars, small;
  AddStar(star, 512, 512, 3900, 480, 200);
  for (int k = 0; k < 3; ++k) AddStar(stars, 512 + k * 5, 512 - k * 3, 3900, 480, 200);
  AddStar(small, 150, 120, 61, 110, 35);
  s.push_back({"star", 0x192a475272fa3945ull, 1024, 1, star, true, 0, 0, 0, 0});
  s.push_back({"three stars even-odd", 0xa2da674d98738ae1ull, 1024, 1, stars, true, 0, 0, 0, 0});
  s.push_back({"small star scaled y up", 0xd7d1d1c36e843282ull, 300, 4, small, true, 0, 0, 0, 0});
  s.push_back({"stroke round", 0x4e62382164d42b23ull, 1024, 1, Wave(333, 400, false), false, 20, 1, 1, 0});
  s.push_back({"stroke round dashed", 0x1c8ee0b2cf789000ull, 1024, 1, Wave(333, 400, false), false, 20, 1, 1, 1});
  s.push_back({"stroke butt mitre", 0x10ee6affa1adbc56ull, 1024, 1, Wave(60, 300, false), false, 14, 0, 0, 0});
  s.push_back({"stroke square bevel dashed", 0x5f3a24a5360e76eaull, 1024, 1, Wave(60, 300, false), false, 9, 2, 2, 1});
  s.push_back({"closed stroke round", 0xa2ea421107d7f3c1ull, 1024, 1, Wave(40, 250, true), false, 31, 1, 1, 0});
  s.push_back({"star stroke scaled y up", 0x7ff2c194ff38e76full, 300, 4, small, false, 24, 1, 1, 0});
  return s;
}

TEST_F(PixelHashTest, PicturesKeepTheirPixels) {
  for (Scene& c : Scenes()) {
    MemoryDC m(c.size, c.size);
    if (c.scale > 1) {
      m.YUp(c.scale);
      for (PathPoint& p : c.path.points) {
        p.x *= c.scale;
        p.y = (c.size - p.y) * c.scale;
      }
    }
    UdxGdiParams p = Context(m.surface);
    FillRecord f = Uniform(RGB(200, 40, 90));
    OutlineRecord o = Outline(c.width * c.scale);
    o.capStyle = uint16_t(c.cap);
    o.joinStyle = uint16_t(c.join);
    if (c.dashes) {
      o.flags = OUTLINE_DASHED;
      o.dashCount = 2;
      o.dashes[0] = 3;
      o.dashes[1] = 2;
    }
    RECT reference{0, 0, c.size * c.scale, c.size * c.scale};
    ASSERT_EQ(1, GduDrawPath(&p, c.path.Count(), c.path.points.data(), c.path.types.data(), c.fill ? &f : nullptr,
                             c.fill ? nullptr : &o, 0, &reference, nullptr))
        << c.what;
    const std::vector<BYTE> pixels = m.Pixels();
    size_t ink = 0;
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x) ink += m.At(x, y) != RGB(255, 255, 255);
    EXPECT_GT(ink, size_t(c.size) * c.size / 50) << c.what;
    EXPECT_EQ(Fnv(pixels), c.hash) << c.what << std::hex << ": 0x" << Fnv(pixels);
  }
}

}  // namespace
