// The line hook, the direct lines it writes into 32-bit offscreen ports and
// the antialiased line.
#include "render/lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/numeric.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/rects.h"
#include "mac/regions.h"
#include "platform/gdi/wingdi.h"

namespace {

constexpr uint32_t kInk = 0x00123456;
constexpr int kWidth = 40, kHeight = 30;

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiSetScreenFormat(1024, 768, 32);
    SetPort(nullptr);
    ASSERT_EQ(TbNewOffscreen(0, 0, kWidth, kHeight, 32, 0, &port_), noErr);
    RndInitLineHooks();
    EngInstallLineHooks();
  }
  void TearDown() override {
    SetPort(nullptr);
    TbDisposeOffscreen(port_);
  }

  uint32_t Pixel(int h, int v) const {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(TbGetPortPixels(port_)) + v * TbGetPortRowLongs(port_) * 4 + h * 4;
    return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> all;
    for (int v = 0; v < kHeight; ++v)
      for (int h = 0; h < kWidth; ++h) all.push_back(Pixel(h, v));
    return all;
  }
  int Count(uint32_t value, uint32_t mask = 0xFFFFFFFF) const {
    int n = 0;
    for (uint32_t p : Pixels()) n += (p & mask) == value;
    return n;
  }
  void Clear() {
    uint8_t* base = reinterpret_cast<uint8_t*>(TbGetPortPixels(port_));
    for (int v = 0; v < kHeight; ++v)
      for (int i = 0; i < kWidth * 4; ++i) base[v * TbGetPortRowLongs(port_) * 4 + i] = 0;
  }
  // Begins drawing into the port with the ink as foreground colour.
  void Begin() {
    ASSERT_EQ(TbBeginOffscreenDraw(port_), noErr);
    Ink();
  }
  void Ink() {
    RGBColor ink = {0x1200, 0x3400, 0x5600};
    RGBForeColor(&ink);
  }
  void Hook(int h1, int v1, int h2, int v2) {
    ASSERT_NE(EngGetLineHooks()->drawLine, nullptr);
    EngGetLineHooks()->drawLine(TbPackPoint((int16_t)h1, (int16_t)v1), TbPackPoint((int16_t)h2, (int16_t)v2));
  }

  GWorldPtr port_ = nullptr;
};

TEST_F(LineTest, HookWritesBothEndsDirectlyButThePenLeavesTheLast) {
  Begin();
  EXPECT_EQ(TbDrawingInto32BitOffscreen(), 1);
  Hook(10, 5, 20, 5);
  EXPECT_EQ(Count(kInk), 11);
  for (int h = 10; h <= 20; ++h) EXPECT_EQ(Pixel(h, 5), kInk) << h;
  TbEndOffscreenDraw(port_);
  EXPECT_EQ(TbDrawingInto32BitOffscreen(), 0);

  // The same segment with the switch off goes through the pen.
  Clear();
  SetPort(port_);
  Ink();
  Hook(10, 5, 20, 5);
  EXPECT_EQ(Count(kInk, 0xFFFFFF), 10);
  EXPECT_EQ(Pixel(20, 5) & 0xFFFFFF, 0u);
}

TEST_F(LineTest, EndsOnThePortsBorderGoThroughThePen) {
  struct Case {
    int h1, v1, h2, v2;
    int pixels;  // what the pen draws; written directly there would be one more
  };
  const Case cases[] = {
      {10, kHeight - 1, 20, kHeight - 1, 10},  // the last row
      {10, 0, 20, 0, 10},                      // the first row
      {0, 5, 10, 5, 10},                       // the first column
  };
  for (const Case& c : cases) {
    Clear();
    Begin();
    Hook(c.h1, c.v1, c.h2, c.v2);
    EXPECT_EQ(Count(kInk, 0xFFFFFF), c.pixels) << c.h1 << "," << c.v1;
    TbEndOffscreenDraw(port_);
  }
}

// A view drawn again in part has its out-of-date part as the clip: a line
// crossing the clip's edge gets there exactly the pixels it gets drawn
// whole, whatever the clip (a rectangle, or a region of two), so a part
// redrawn joins the picture around it without a pixel off.
TEST_F(LineTest, TheClipMasksTheLinesPixelsAndNeverMovesThem) {
  struct Segment {
    int h1, v1, h2, v2;
  };
  const Segment segments[] = {{3, 4, 36, 17}, {5, 25, 33, 2}, {20, 2, 24, 27}, {2, 10, 37, 10}, {8, 3, 8, 26},
                              {4, 4, 26, 26}, {35, 3, 12, 21}};
  const RECT clips[][2] = {{{11, 6, 23, 19}, {0, 0, 0, 0}},
                           {{0, 0, 9, 30}, {0, 0, 0, 0}},
                           {{9, 0, 30, 12}, {0, 0, 0, 0}},
                           {{4, 5, 14, 15}, {19, 12, 31, 24}}};
  for (const Segment& s : segments) {
    Clear();
    Begin();
    Hook(s.h1, s.v1, s.h2, s.v2);
    TbEndOffscreenDraw(port_);
    const std::vector<uint32_t> whole = Pixels();
    for (const auto& clip : clips) {
      Clear();
      Begin();
      Region shape = NewRgn();
      Region second = NewRgn();
      ASSERT_TRUE(shape && second);
      RectRgn(shape, &clip[0]);
      if (clip[1].right > clip[1].left) {
        RectRgn(second, &clip[1]);
        UnionRgn(shape, second, shape);
      }
      SetClip(shape);
      Hook(s.h1, s.v1, s.h2, s.v2);
      const RECT all = {0, 0, kWidth, kHeight};
      ClipRect(&all);
      TbEndOffscreenDraw(port_);
      const std::vector<uint32_t> part = Pixels();
      int inside = 0;
      for (int v = 0; v < kHeight; ++v)
        for (int h = 0; h < kWidth; ++h) {
          const bool in = PtInRgn(POINT{h, v}, shape);
          const uint32_t expected = in ? whole[size_t(v * kWidth + h)] : 0u;
          inside += in && expected == kInk;
          EXPECT_EQ(part[size_t(v * kWidth + h)], expected)
              << s.h1 << "," << s.v1 << " " << s.h2 << "," << s.v2 << " clipped to " << clip[0].left << ","
              << clip[0].top << "-" << clip[0].right << "," << clip[0].bottom << " at " << h << "," << v;
        }
      (void)inside;
      DisposeRgn(shape);
      DisposeRgn(second);
    }
  }
}

TEST_F(LineTest, WithoutTheSwitchThePensWidthApplies) {
  SetPort(port_);
  Ink();
  PenSize(3, 3);
  Hook(10, 10, 20, 10);
  int rows = 0;
  for (int v = 5; v < 16; ++v) rows += (Pixel(15, v) & 0xFFFFFF) == kInk;
  EXPECT_EQ(rows, 3);
  PenNormal();
}

// Seeded segments inside the drawing area: one pixel per step of the major
// axis, both ends, every pixel within half a pixel of the ideal line, and
// the same pixels whichever end the segment starts from.
TEST_F(LineTest, DirectLinesFollowTheIdealLineFromEitherEnd) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> hd(1, kWidth - 2), vd(1, kHeight - 2);
  for (int n = 0; n < 300; ++n) {
    int h1 = hd(random), v1 = vd(random), h2 = hd(random), v2 = vd(random);
    Clear();
    Begin();
    RndDrawAALineCore(h1, v1, h2, v2);
    std::vector<uint32_t> forward = Pixels();
    Clear();
    RndDrawAALineCore(h2, v2, h1, v1);
    TbEndOffscreenDraw(port_);
    ASSERT_EQ(Pixels(), forward) << h1 << "," << v1 << " " << h2 << "," << v2;

    int dh = h2 - h1, dv = v2 - v1;
    int steps = std::max(std::abs(dh), std::abs(dv));
    EXPECT_EQ(Count(kInk), steps + 1);
    EXPECT_EQ(Pixel(h1, v1), kInk);
    EXPECT_EQ(Pixel(h2, v2), kInk);
    for (int v = 0; v < kHeight; ++v)
      for (int h = 0; h < kWidth; ++h) {
        if (Pixel(h, v) != kInk || steps == 0) continue;
        // Distance along the minor axis from the ideal line.
        double off = std::abs(dh) >= std::abs(dv) ? std::abs(v1 + (double)dv * (h - h1) / dh - v)
                                                  : std::abs(h1 + (double)dh * (v - v1) / dv - h);
        EXPECT_LE(off, 0.5 + 1e-9) << h1 << "," << v1 << " " << h2 << "," << v2 << " at " << h << "," << v;
      }
  }
}

TEST_F(LineTest, GridConversions) {
  struct Case {
    float x, y;
    int16_t h, v;
  };
  const Case cases[] = {
      {0.5f, 0.25f, 240, 360},
      {0.0f, 0.0f, 0, 480},
      {1.0f, 1.0f, 480, 0},
      {-0.001f, 1.5f, 0, -240},  // truncated towards zero
      {0.0031f, 0.0f, 1, 480},
  };
  for (const Case& c : cases) {
    int32_t p = EngFloatToGridPoint(c.x, c.y);
    EXPECT_EQ(TbPointH(p), c.h) << c.x;
    EXPECT_EQ(TbPointV(p), c.v) << c.y;
  }
  float x = -1, y = -1;
  EngGridPointToFloat(EngFloatToGridPoint(0.5f, 0.25f), &x, &y);
  EXPECT_EQ(x, 0.5f);
  EXPECT_EQ(y, 0.25f);
  // Far beyond the grid the point is held within 16 bits.
  int32_t far = EngFloatToGridPoint(1e9f, -1e9f);
  EXPECT_EQ(TbPointH(far), 32767);
  EXPECT_EQ(TbPointV(far), 32767);
  EXPECT_EQ(EngGetLineHooks()->floatToGrid, &EngFloatToGridPoint);
  EXPECT_EQ(EngGetLineHooks()->gridToFloat, &EngGridPointToFloat);
}

TEST(AAWeight, NeverBelowAQuarter) {
  struct Case {
    uint8_t value;
    int32_t weight;
    uint8_t expected;
  };
  const Case cases[] = {{200, 0, 50}, {200, 255, 200}, {200, 127, 99}, {200, 60, 50}, {255, 255, 255}, {0, 200, 0}};
  for (const Case& c : cases) EXPECT_EQ(RndAAWeight(c.value, c.weight), c.expected) << (int)c.value << " " << c.weight;
}

uint8_t Green(uint32_t pixel) { return (pixel >> 8) & 0xFF; }

TEST_F(LineTest, AntialiasedLineShadesBothSidesOfTheIdealLine) {
  struct Case {
    int h1, v1, h2, v2;
  };
  const Case cases[] = {{3, 4, 30, 15}, {30, 4, 3, 15}, {5, 2, 14, 27}, {14, 2, 5, 27}, {2, 20, 36, 22}};
  for (const Case& c : cases) {
    Clear();
    Begin();
    RndDrawAALine2(c.h1, c.v1, c.h2, c.v2);
    TbEndOffscreenDraw(port_);
    EXPECT_EQ(Pixel(c.h1, c.v1), kInk);
    EXPECT_EQ(Pixel(c.h2, c.v2), kInk);
    int dh = c.h2 - c.h1, dv = c.v2 - c.v1;
    bool flat = std::abs(dh) > std::abs(dv);
    int m1 = flat ? c.h1 : c.v1, m2 = flat ? c.h2 : c.v2;
    for (int m = std::min(m1, m2) + 1; m < std::max(m1, m2); ++m) {
      // The ideal minor position and the two pixels around it.
      double ideal = flat ? c.v1 + (double)dv * (m - c.h1) / dh : c.h1 + (double)dh * (m - c.v1) / dv;
      int below = (int)std::floor(ideal);
      uint32_t near = flat ? Pixel(m, below) : Pixel(below, m);
      uint32_t next = flat ? Pixel(m, below + 1) : Pixel(below + 1, m);
      ASSERT_NE(near, 0u) << m;
      ASSERT_NE(next, 0u) << m;
      // A quarter of 0x34 is 13; each side is at least that.
      EXPECT_GE(Green(near), 13);
      EXPECT_GE(Green(next), 13);
      double frac = ideal - below;
      if (frac < 0.4) {
        EXPECT_GT(Green(near), Green(next)) << m;
      }
      if (frac > 0.6) {
        EXPECT_LT(Green(near), Green(next)) << m;
      }
    }
    // Nothing is written outside the rows and columns of the ends.
    for (int v = 0; v < kHeight; ++v)
      for (int h = 0; h < kWidth; ++h)
        if (h < std::min(c.h1, c.h2) || h > std::max(c.h1, c.h2) || v < std::min(c.v1, c.v2) ||
            v > std::max(c.v1, c.v2)) {
          EXPECT_EQ(Pixel(h, v), 0u) << h << "," << v;
        }
  }
}

TEST_F(LineTest, AntialiasedStraightLinesAreSolidAndBorderEndsUseThePen) {
  Begin();
  RndDrawAALine2(10, 5, 20, 5);
  EXPECT_EQ(Count(kInk), 11);
  Clear();
  RndDrawAALine2(4, 4, 12, 12);
  EXPECT_EQ(Count(kInk), 9);
  // The last column: the pen draws, leaving its last pixel.
  Clear();
  RndDrawAALine2(kWidth - 1, 5, kWidth - 1, 15);
  EXPECT_EQ(Count(kInk, 0xFFFFFF), 10);
  TbEndOffscreenDraw(port_);
}

}  // namespace
