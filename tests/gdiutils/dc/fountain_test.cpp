// Fountains painted on a device context: band layout, pads, band counts
// from the device size, and the four kinds' shapes.
#include "dcfixture.h"

using namespace gdutest;

namespace {

class FountainDcTest : public DcTest {
 protected:
  // The base start-up runs first; its TearDown also removes the colour source set here.
  void SetUp() override {
    DcTest::SetUp();
    GduSetDcFountainColourSource(BandColours);
  }
};

TEST_F(FountainDcTest, LinearAtZeroPaintsBandsLeftToRight) {
  MemoryDC m(100, 40);
  UdxGdiParams p = Context(m.surface);
  FillRecord f = Fountain(FOUNTAIN_LINEAR, 4);
  RECT reference{10, 0, 90, 40};
  ASSERT_EQ(1, GduPaintLinearFountain(&p, nullptr, 0, &reference, &reference, &f, 1));
  EXPECT_EQ(4, LastBandCount());
  // The frame is the box widened by one unit on each side: 9 to 91.
  for (int i = 0; i < 4; ++i) {
    // Whole-number division puts the edges at 9, 29, 50, 70 and 91. The samples keep one or two
    // pixels away from them, so rounding in the painter does not matter.
    int left = 9 + 82 * i / 4, right = 9 + 82 * (i + 1) / 4;
    SCOPED_TRACE(i);
    EXPECT_EQ(BandColour(i), m.At((left + right) / 2, 20));
    EXPECT_EQ(BandColour(i), m.At(left + 1, 5));
    EXPECT_EQ(BandColour(i), m.At(right - 2, 35));
  }
  EXPECT_EQ(RGB(255, 255, 255), m.At(5, 20));
}

TEST_F(FountainDcTest, LinearEdgePadOfHalfLeavesNoSpan) {
  MemoryDC m(100, 40);
  UdxGdiParams p = Context(m.surface);
  FillRecord f = Fountain(FOUNTAIN_LINEAR, 6, 0, 50);
  RECT reference{10, 0, 90, 40};
  ASSERT_EQ(1, GduPaintLinearFountain(&p, nullptr, 0, &reference, &reference, &f, 1));
  // Pads of 50 percent from both ends meet at x = 50, leaving the first colour to the left and the
  // last to the right. The samples skip the pixels around the meeting point.
  for (int x = 12; x < 48; x += 5) EXPECT_EQ(BandColour(0), m.At(x, 20)) << x;
  for (int x = 53; x < 90; x += 5) EXPECT_EQ(BandColour(LastBandCount() - 1), m.At(x, 20)) << x;
}

TEST_F(FountainDcTest, BandCountsFollowTheDeviceSize) {
  MemoryDC m(100, 100);
  UdxGdiParams p = Context(m.surface);
  struct Case {
    int kind, size, steps, bands;
  } cases[] = {{FOUNTAIN_RADIAL, 2, 50, 2},   {FOUNTAIN_RADIAL, 80, 50, 50},  {FOUNTAIN_SQUARE, 2, 50, 2},
               {FOUNTAIN_LINEAR, 1, 50, 3},   {FOUNTAIN_LINEAR, 20, 50, 22},  {FOUNTAIN_CONICAL, 2, 50, 50},
               {FOUNTAIN_CONICAL, 30, 1, 2},  {FOUNTAIN_CONICAL, 30, -3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 1000 + c.size);
    FillRecord f = Fountain(c.kind, c.steps);
    // A box whose farthest corner is at about `size` pixels from the centre.
    int half = std::max(1, static_cast<int>(c.size / 1.4142));
    RECT reference{50 - half, 50 - half, 50 + half, 50 + half};
    // A linear fountain goes by the width of the box, not its diagonal. The frame adds a unit on
    // each side, so widths 1 and 20 allow 3 and 22 bands.
    if (c.kind == FOUNTAIN_LINEAR) reference = RECT{40, 40, 40 + c.size, 60};
    ASSERT_EQ(1, GduFillComplex(&p, nullptr, 0, &reference, &reference, &f, 1, nullptr, 0, 1));
    // Radial, square and linear counts are capped by the size in pixels. A conical one keeps its
    // 50 steps even at size 2, but never has fewer than 2, even when 1 or -3 is asked for.
    EXPECT_EQ(c.bands, LastBandCount());
  }
}

TEST_F(FountainDcTest, SquareAtNinetyDegreesIsTheSquareAtZero) {
  std::vector<BYTE> pictures[2];
  int angles[2] = {0, 90000000};
  for (int k = 0; k < 2; ++k) {
    MemoryDC m(80, 80);
    UdxGdiParams p = Context(m.surface);
    FillRecord f = Fountain(FOUNTAIN_SQUARE, 7, angles[k], 10);
    // With the centre shifted and a box of 60 x 45, a painter that turned the box along with the
    // square would give a different picture.
    FillSetI32(&f, FOUNT_OFF_CENTREX, 10);
    RECT reference{10, 15, 70, 60};
    ASSERT_EQ(1, GduFillComplex(&p, nullptr, 0, &reference, &reference, &f, 1, nullptr, 0, 1));
    pictures[k] = m.Pixels();
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST_F(FountainDcTest, ConicalOfTwoStepsIsTwoHalfPlanes) {
  MemoryDC m(80, 80);
  UdxGdiParams p = Context(m.surface);
  FillRecord f = Fountain(FOUNTAIN_CONICAL, 2);
  RECT reference{20, 20, 60, 60};
  ASSERT_EQ(1, GduFillComplex(&p, nullptr, 0, &reference, &reference, &f, 1, nullptr, 0, 1));
  // The split is perpendicular to the angle (0: along x), so the line x = 40.
  for (int y = 22; y < 60; y += 6) {
    EXPECT_EQ(BandColour(1), m.At(50, y)) << y;
    EXPECT_EQ(BandColour(0), m.At(30, y)) << y;
  }
  f = Fountain(FOUNTAIN_CONICAL, 2, 90000000);
  // Without this, pixels left by the first picture could pass for the second.
  m.Clear(RGB(255, 255, 255));
  ASSERT_EQ(1, GduFillComplex(&p, nullptr, 0, &reference, &reference, &f, 1, nullptr, 0, 1));
  // At ninety degrees the split is the line y = 40, with the second band on the side of larger y,
  // which is lower in the picture.
  EXPECT_EQ(BandColour(1), m.At(40, 50));
  EXPECT_EQ(BandColour(0), m.At(40, 30));
}

TEST_F(FountainDcTest, RadialBandsAreRingsAroundTheCentre) {
  MemoryDC m(120, 120);
  UdxGdiParams p = Context(m.surface);
  FillRecord f = Fountain(FOUNTAIN_RADIAL, 3);
  RECT reference{30, 30, 90, 90};
  // The 0 after the fill selects XOR painting, where the other tests pass 1 to paint over. Since
  // 255 ^ c = 255 - c, white turns into the inverse.
  ASSERT_EQ(1, GduFillComplex(&p, nullptr, 0, &reference, &reference, &f, 0, nullptr, 0, 1));
  // XOR onto white: each band is the inverse of its colour.
  auto inverse = [](COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); };
  // R = 42 (to the corner); bands end at radii 28, 14 and 0.
  EXPECT_EQ(inverse(BandColour(2)), m.At(60, 60));
  // The bands must be rings, not stacked discs: a pixel painted by two discs would hold both
  // colours XORed together.
  EXPECT_EQ(inverse(BandColour(1)), m.At(60 + 20, 60));
  // Column 95 is outside the box, which ends at 90, but within the radius of 42, and no clip is
  // set to cut it off.
  EXPECT_EQ(inverse(BandColour(0)), m.At(60 + 35, 60));
  EXPECT_EQ(RGB(255, 255, 255), m.At(60 + 46, 60));
}

}  // namespace
