// Text drawn as glyph outlines through a device, and the small-text test.
#include <gtest/gtest.h>

#include <cstring>

#include "fontman/fmoutline.h"
#include "gdiutils/gdufill.h"
#include "tests/fontman/fmfixture.h"
#include "udxutils/udxbase.h"

namespace {

class PathSink : public UdxDriver {
 public:
  PathSink() : UdxDriver(nullptr) {}
  struct Path {
    std::vector<POINT> points;
    std::vector<BYTE> types;
  };
  std::vector<Path> paths;
  int32_t visible = 1;
  // Zero lets drawing go on to the next glyph; the failure test sets 100 to stop it.
  int32_t drawResult = 0;
  std::vector<RECT> asked;

  int32_t IsVisible(const RECT* r) override {
    // Recorded before answering, so culling cells can be checked even when nothing is drawn.
    asked.push_back(*r);
    return visible;
  }
  int32_t DrawPath(const UdxStyle*, int32_t count, const POINT* p, const BYTE* t, const RECT*, RECT*) override {
    paths.push_back(Path{std::vector<POINT>(p, p + count), std::vector<BYTE>(t, t + count)});
    return drawResult;
  }
};

class GlyphOutlineTest : public FontManagerTest {
 protected:
  // The font manager's own copy of a glyph.
  PathSink::Path Outline(FontHandle font, uint16_t code) {
    HmHandle block = 0;
    void* address = nullptr;
    EXPECT_TRUE(FmCopyGlyphOutline(font, code, &block, &address));
    const uint8_t* bytes = static_cast<const uint8_t*>(address);
    uint16_t n;
    // The block holds a 16-bit point count, the points from byte 4, then one type byte per point.
    // With 10 points of 8 bytes the types begin at byte 84.
    std::memcpy(&n, bytes, 2);
    PathSink::Path path{std::vector<POINT>(n), std::vector<BYTE>(n)};
    std::memcpy(path.points.data(), bytes + 4, sizeof(POINT) * n);
    std::memcpy(path.types.data(), bytes + 4 + sizeof(POINT) * n, n);
    // The address points into the block, so both arrays must be copied out first.
    HmFree(block);
    return path;
  }
};

TEST_F(GlyphOutlineTest, GlyphsPlacedTurnedAndSpanned) {
  FontHandle font = Select(2000);
  UdxCharSettings settings{};
  settings.size = 2000;
  const uint16_t codes[] = {'A', ' ', 'B'};
  const POINT pos[] = {{10000, 5000}, {12000, 5000}, {14000, 5000}};
  PathSink sink;
  ASSERT_EQ(1, UdxDrawGlyphOutlines(&sink, font, &settings, codes, 3, pos, nullptr, 0, nullptr, nullptr, nullptr));
  ASSERT_EQ(2u, sink.paths.size());  // the space has no outline
  for (int g = 0; g < 2; ++g) {
    // Doubling the index steps over the space: path 1 is 'B', at index 2.
    PathSink::Path want = Outline(font, codes[g * 2]);
    const PathSink::Path& got = sink.paths[g];
    ASSERT_EQ(want.points.size(), got.points.size());
    for (size_t i = 0; i < want.points.size(); ++i) {
      EXPECT_EQ(want.points[i].x + pos[g * 2].x, got.points[i].x);
      EXPECT_EQ(want.points[i].y + pos[g * 2].y, got.points[i].y);
      // In the drawn path the first point alone carries bit 0x02; the next check masks that bit
      // and compares the others.
      EXPECT_EQ(i == 0, (got.types[i] & 0x02) != 0) << i;
      EXPECT_EQ(want.types[i] & ~0x02, got.types[i] & ~0x02);
    }
  }
  // The culling cell of the first glyph: x - d .. x + 2d, y - d .. y + 1.5d.
  EXPECT_EQ(8000, sink.asked[0].left);
  // With d = 2000, right is 10000 + 4000; bottom holds the smaller y, 5000 - 2000.
  EXPECT_EQ(14000, sink.asked[0].right);
  EXPECT_EQ(3000, sink.asked[0].bottom);
  EXPECT_EQ(8000, sink.asked[0].top);

  // A quarter turn about the glyph origin, then a scale by 2 placed at the
  // position mapped through the transform.
  PathSink turned;
  XfMatrix scale;
  XfSetIdentity(&scale);
  scale.m[0] = scale.m[4] = 2;
  ASSERT_EQ(1, UdxDrawGlyphOutlines(&turned, font, &settings, codes, 1, pos, &scale, 90000000, nullptr, nullptr,
                                    nullptr));
  PathSink::Path want = Outline(font, 'A');
  ASSERT_EQ(want.points.size(), turned.paths[0].points.size());
  for (size_t i = 0; i < want.points.size(); ++i) {
    // The turn takes (x, y) to (-y, x), then the position is added and the sum doubled: (300, 700)
    // lands at (18600, 10600). The tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(2 * (-want.points[i].y + pos[0].x), turned.paths[0].points[i].x, 2);
    EXPECT_NEAR(2 * (want.points[i].x + pos[0].y), turned.paths[0].points[i].y, 2);
  }
  FmReleaseFont(font);
}

TEST_F(GlyphOutlineTest, InvisibleSkippedFailureStops) {
  FontHandle font = Select(2000);
  UdxCharSettings settings{};
  settings.size = 2000;
  const uint16_t codes[] = {'A', 'B'};
  const POINT pos[] = {{0, 0}, {3000, 0}};
  PathSink hidden;
  hidden.visible = 0;
  // Culling a glyph is not a failure, so the result stays 1.
  EXPECT_EQ(1, UdxDrawGlyphOutlines(&hidden, font, &settings, codes, 2, pos, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(hidden.paths.empty());
  PathSink failing;
  failing.drawResult = 100;
  EXPECT_EQ(0, UdxDrawGlyphOutlines(&failing, font, &settings, codes, 2, pos, nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(1u, failing.paths.size());
  // An outline widens the culling cell by its width.
  OutlineRecord outline{};
  outline.flags = OUTLINE_SOLID;
  outline.width = 500;
  UdxStyle style{nullptr, &outline, nullptr, 0, 0};
  // Rectangles from the first call would otherwise still sit at index 0.
  hidden.asked.clear();
  UdxDrawGlyphOutlines(&hidden, font, &settings, codes, 1, pos, nullptr, 0, &style, nullptr, nullptr);
  // The cell's left edge, 0 - 2000, moves out by the width of 500.
  EXPECT_EQ(-2500, hidden.asked[0].left);
  EXPECT_EQ(4500, hidden.asked[0].right);
  FmReleaseFont(font);
}

TEST(UdxIsSmallText, DeviceUnitsOfTheScaledSize) {
  PathSink device;  // 2,540 design units a device unit
  UdxCharSettings settings{};
  settings.size = 25400;  // 10 device units
  // The limit is inclusive: 10 units pass at 10 and fail at 9.
  EXPECT_EQ(1, UdxIsSmallText(&device, &settings, nullptr, 10));
  EXPECT_EQ(0, UdxIsSmallText(&device, &settings, nullptr, 9));
  XfMatrix m;
  XfSetIdentity(&m);
  m.m[0] = 2;
  m.m[4] = 0.5;  // the largest scale counts: 20 units
  EXPECT_EQ(0, UdxIsSmallText(&device, &settings, &m, 19));
  EXPECT_EQ(1, UdxIsSmallText(&device, &settings, &m, 20));
}

}  // namespace
