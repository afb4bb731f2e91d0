/*
 * Checks fountain fills: the series of colours between stops, blends between two colours, and the
 * colour wheel. The step calls hand back a memory block by handle, which the caller locks to read
 * and then frees. Expected values cover the rounding, the mid-point, the way round the hue circle
 * and the colour model of the result. The wheel is drawn through hooks that stand in for a raster
 * engine and keep a copy of the pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "color/clrfount.h"
#include "color/clrhooks.h"
#include "platform/gdi/wingdi.h"
#include "tests/color/colourtest.h"

namespace {

class FountainTest : public ColourTest {
 protected:
  // Copies the block into a vector and frees it, so callers have no handle to manage. The entry
  // count comes from the block's size, which lets tests see how many steps were really made.
  // Without a block the result is empty.
  std::vector<COLORREF> Steps(const FountainFill& fill, int count, BOOL paletteRelative = FALSE) {
    HmHandle h = 0;
    EXPECT_TRUE(ClrFountainSteps(paletteRelative, &fill, count, &h));
    std::vector<COLORREF> out;
    if (!h) return out;
    const COLORREF* v = (const COLORREF*)HmLock(h, 2);
    out.assign(v, v + HmGetSize(h) / sizeof(COLORREF));
    HmFree(h);
    return out;
  }
};

std::vector<int> Reds(const std::vector<COLORREF>& values) {
  std::vector<int> r;
  // Red is the low byte of a COLORREF. For blends between black and white this one channel
  // describes the whole colour.
  for (COLORREF v : values) r.push_back(v & 0xFF);
  return r;
}

// The fill keeps only a pointer to the stops, so the vector passed here must outlive the fill and
// must not be resized meanwhile. In these tests blend 0 is direct, 1 turns through the hues and 3
// is custom.
FountainFill Fill(int blend, const std::vector<FountainStop>& stops, int steps = 0, int midFlag = 0, int mid = 50) {
  return FountainFill{(int16_t)steps, (int16_t)blend, (int16_t)midFlag, (int16_t)mid, (int16_t)stops.size(),
                      stops.data()};
}

const ColourRecord kBlack = ClrMakeRgb(0, 0, 0), kWhite = ClrMakeRgb(255, 255, 255);

TEST_F(FountainTest, DirectBlendWithMidPoints) {
  std::vector<FountainStop> stops = {{kBlack, 0}, {kWhite, 100}};
  // Entry i of 10 is 255 * i / 9 with the fraction cut off: entry 1 is 28 and entry 3 is 85.
  EXPECT_EQ(Reds(Steps(Fill(0, stops), 10)), (std::vector<int>{0, 28, 56, 85, 113, 141, 170, 198, 226, 255}));
  // Mid-point 20: the half-way colour at entry 2, then 8/14 .. 13/14.
  EXPECT_EQ(Reds(Steps(Fill(0, stops, 0, 1, 20), 10)), (std::vector<int>{0, 63, 127, 145, 163, 182, 200, 218, 236, 255}));
  // The flag off ignores the mid-point; the fill's own count wins.
  EXPECT_EQ(Reds(Steps(Fill(0, stops, 3, 0, 20), 10)), (std::vector<int>{0, 127, 255}));
  // A mid-point of 100 would put the half-way colour on the last entry. It stays on entry 1 here,
  // so the series still ends in white.
  EXPECT_EQ(Reds(Steps(Fill(0, stops, 0, 1, 100), 3)), (std::vector<int>{0, 127, 255}));
  // A single step is the start colour; there is no distance to divide by count - 1, which would be
  // 0.
  EXPECT_EQ(Reds(Steps(Fill(0, stops), 1)), (std::vector<int>{0}));
  // The palette-relative mark sits in the top byte, above the three colour channels.
  for (COLORREF v : Steps(Fill(0, stops), 4, TRUE)) EXPECT_EQ(v & 0xFF000000u, kClrPaletteRelative);
}

TEST_F(FountainTest, NoStepCountGivesNoBlock) {
  std::vector<FountainStop> stops = {{kBlack, 0}, {kWhite, 100}};
  FountainFill fill = Fill(0, stops);
  // Starts non-zero so that the check below proves a failed call clears the handle.
  HmHandle h = 123;
  EXPECT_FALSE(ClrFountainSteps(FALSE, &fill, 0, &h));
  EXPECT_EQ(h, 0u);
  EXPECT_FALSE(ClrFountainColours(FALSE, &fill, 0, &h));
  EXPECT_FALSE(ClrFountainCmykColours(0, &fill, 0, &h));
  FountainFill none = Fill(0, {});
  EXPECT_FALSE(ClrFountainSteps(FALSE, &none, 5, &h));
  // Counts beyond any device are refused, and never cut to 32-bit sizes.
  EXPECT_FALSE(ClrFountainSteps(FALSE, &fill, 0x40000001, &h));
  // 0x40000001 entries of 4 bytes need 0x100000004 bytes, which cut to 32 bits would be a block of
  // only 4.
  EXPECT_EQ(h, 0u);
  // Whole colour records are refused as soon as the count passes 1 << 24.
  EXPECT_FALSE(ClrFountainColours(FALSE, &fill, (1 << 24) + 1, &h));
}

TEST_F(FountainTest, HueBlendsTurnTheWayTheyAreTold) {
  ColourRecord h10 = Hue(6, 10, 255, 255), h350 = Hue(6, 350, 255, 255);
  COLORREF out[3];
  // Direction 1 lowers the hue: from 10 it passes 0 on the way to 350, and from 350 it passes 180
  // on the way to 10. Direction 2 raises it, so 350 runs through 360 to 10.
  ClrFountainHueSteps(FALSE, &h10, &h350, 3, 0, 50, 1, out);
  EXPECT_EQ(out[1], RGB(255, 0, 0));  // through 0
  ClrFountainHueSteps(FALSE, &h350, &h10, 3, 0, 50, 1, out);
  EXPECT_EQ(out[1], RGB(0, 255, 255));  // through 180
  ClrFountainHueSteps(FALSE, &h350, &h10, 3, 0, 50, 2, out);
  EXPECT_EQ(out[1], RGB(255, 0, 0));
  std::vector<FountainStop> stops = {{h10, 0}, {h350, 100}};
  std::vector<COLORREF> steps = Steps(Fill(1, stops), 3);
  EXPECT_EQ(steps[1], RGB(255, 0, 0));
}

TEST_F(FountainTest, CustomBlendThroughStops) {
  std::vector<FountainStop> two = {{kBlack, 0}, {kWhite, 100}};
  std::vector<COLORREF> steps = Steps(Fill(3, two), 50);
  ASSERT_EQ(steps.size(), 50u);
  // With 50 steps entry k takes the colour at position 2k of 100, so entry 1 is 255 * 2 / 100 = 5.
  // The last entry is outside the loop because it is the end colour itself: the formula would give
  // 249.
  for (int k = 0; k < 49; ++k) EXPECT_EQ((int)(steps[k] & 0xFF), 255 * 2 * k / 100) << k;
  EXPECT_EQ(steps[49], RGB(255, 255, 255));
  std::vector<FountainStop> three = {{kBlack, 0}, {kWhite, 50}, {kBlack, 100}};
  steps = Steps(Fill(3, three), 100);
  EXPECT_EQ(steps[0], RGB(0, 0, 0));
  EXPECT_EQ(steps[50], RGB(255, 255, 255));
  EXPECT_EQ(steps[99], RGB(0, 0, 0));
  // Stops that do not span 0-100, run backward or past 100 stay inside the
  // work table, and the unwritten rest takes the last colour.
  std::vector<FountainStop> late = {{kBlack, 60}, {kWhite, 80}};
  steps = Steps(Fill(3, late), 10);
  EXPECT_EQ(steps[9], RGB(255, 255, 255));
  // Entry 8 of 10 stands at position 80, where the last stop is, and entry 9 lies beyond it; both
  // are white.
  EXPECT_EQ(steps[8], RGB(255, 255, 255));
  std::vector<FountainStop> wild = {{kBlack, 0}, {kWhite, 30000}, {kBlack, -20000}, {kWhite, 100}};
  steps = Steps(Fill(3, wild), 250);
  // Only the count is checked: with such stops the point is that the call completes with the full
  // number of entries.
  EXPECT_EQ(steps.size(), 250u);
}

TEST_F(FountainTest, ColoursInTheFillsModel) {
  std::vector<FountainStop> cmyk = {{Rec(2, 0, 0, 0, 0), 0}, {Rec(2, 0, 0, 0, 100), 100}};
  FountainFill fill = Fill(0, cmyk);
  HmHandle h;
  ASSERT_TRUE(ClrFountainColours(FALSE, &fill, 3, &h));
  const ColourRecord* r = (const ColourRecord*)HmLock(h, 2);
  EXPECT_TRUE(SameBytes(r[0], Rec(2, 0, 0, 0, 0))) << Show(r[0]);
  // The blend happens in CMYK itself, so half-way is exactly 50 in the last channel.
  EXPECT_TRUE(SameBytes(r[1], Rec(2, 0, 0, 0, 50))) << Show(r[1]);
  EXPECT_TRUE(SameBytes(r[2], Rec(2, 0, 0, 0, 100))) << Show(r[2]);
  HmFree(h);
  std::vector<FountainStop> greyToHsb = {{Rec(9, 0, 0, 0, 0), 0}, {Hue(6, 0, 0, 255), 100}};
  fill = Fill(0, greyToHsb);
  ASSERT_TRUE(ClrFountainColours(FALSE, &fill, 2, &h));
  r = (const ColourRecord*)HmLock(h, 2);
  // Grey blended toward HSB gives HSB records, also for the entry that began as grey.
  EXPECT_EQ(r[0].model, CLR_MODEL_HSB);
  HmFree(h);
  std::vector<FountainStop> spot = {{ClrMakeSpot(5, 100), 0}, {kWhite, 100}};
  fill = Fill(0, spot);
  ASSERT_TRUE(ClrFountainColours(FALSE, &fill, 2, &h));
  r = (const ColourRecord*)HmLock(h, 2);
  // A spot ink that meets an RGB colour cannot stay a spot, so its entry comes back as the ink's
  // RGB value.
  EXPECT_TRUE(SameBytes(r[0], ClrMakeRgb(255, 0, 0))) << Show(r[0]);
  HmFree(h);
}

TEST_F(FountainTest, CmykColoursInterpolateBetweenTheEnds) {
  // The RGB black at the end is turned into CMYK first, as 100 in the last channel only. Entry 2
  // of 5 is then half of each end: 50, 5 and 50.
  std::vector<FountainStop> stops = {{Rec(2, 0, 100, 10, 0), 0}, {ClrMakeRgb(0, 0, 0), 100}};
  FountainFill fill = Fill(0, stops);
  HmHandle h;
  ASSERT_TRUE(ClrFountainCmykColours(0, &fill, 5, &h));
  const ColourRecord* r = (const ColourRecord*)HmLock(h, 2);
  EXPECT_TRUE(SameBytes(r[0], Rec(2, 0, 100, 10, 0)));
  EXPECT_TRUE(SameBytes(r[2], Rec(2, 0, 50, 5, 50))) << Show(r[2]);
  EXPECT_TRUE(SameBytes(r[4], Rec(2, 0, 0, 0, 100))) << Show(r[4]);
  HmFree(h);
}

TEST_F(FountainTest, BlendBetweenTwoColours) {
  ColourRecord out;
  ColourRecord a = ClrMakeSpot(5, 20), b = ClrMakeSpot(5, 80);
  // The end colour comes before the start colour, followed by the step, the number of steps and
  // the hue direction. Two tints of the same ink stay a spot: half-way from 20 to 80 is 50.
  ClrFountainBlend(&out, &b, &a, 1, 2, 0);
  EXPECT_TRUE(SameBytes(out, ClrMakeSpot(5, 50)));
  ColourRecord c1 = Rec(2, 0, 0, 0, 0), c2 = Rec(2, 100, 50, 0, 11);
  ClrFountainBlend(&out, &c2, &c1, 1, 2, 0);
  // Halves round up here: 11 / 2 gives 6.
  EXPECT_TRUE(SameBytes(out, Rec(2, 50, 25, 0, 6))) << Show(out);
  ColourRecord grey = Rec(9, 200, 0, 0, 0);
  ClrFountainBlend(&out, &grey, &kBlack, 1, 2, 0);
  // The grey end decides the model, although the start is RGB.
  EXPECT_EQ(out.model, CLR_MODEL_GREY);
  EXPECT_EQ(out.c[0], 100);
  ColourRecord red = Hue(6, 0, 255, 255), blue = Hue(6, 240, 255, 255);
  ClrFountainBlend(&out, &blue, &red, 1, 2, 1);  // the end's hue gains 360 only below the start's
  EXPECT_EQ(out.model, CLR_MODEL_HSB);
  EXPECT_EQ(ClrGetShort(&out, 0), 120);
  ClrFountainBlend(&out, &blue, &red, 1, 2, 2);
  // Direction 2 treats the start hue 0 as 360, and half-way down to 240 is 300. The direction
  // numbers turn the opposite way from those of ClrFountainHueSteps, where 1 lowers the hue.
  EXPECT_EQ(ClrGetShort(&out, 0), 300);
  ClrFountainBlend(&out, &kWhite, &kBlack, 0, 0, 0);  // no steps: the start
  EXPECT_TRUE(ClrEqual(&out, &kBlack));
}

// The drawing calls do nothing without a raster engine; with one they fill
// the bitmap with a wheel.
struct FakeBitmap {
  int width, height, stride;
  std::vector<BYTE> bits;
};
// Holds the bitmaps that are alive, so an empty list after drawing proves that each one was freed.
// It is global because the hooks are lambdas without captures.
std::vector<FakeBitmap*> g_bitmaps;

TEST_F(FountainTest, ColourWheelDrawsThroughTheRasterEngine) {
  ClrRasterHooks hooks{};
  hooks.createBitmap = [](int type, int w, int h, int, int) -> void* {
    int bpp = type == 1 ? 3 : 1;
    // Rows are padded to a multiple of 4 bytes: 41 pixels of 3 bytes take 123, so the stride is
    // 124.
    FakeBitmap* b = new FakeBitmap{w, h, (w * bpp + 3) / 4 * 4, {}};
    b->bits.assign((size_t)b->stride * h, 0x55);
    g_bitmaps.push_back(b);
    return b;
  };
  hooks.freeBitmap = [](void* b) { std::erase(g_bitmaps, (FakeBitmap*)b), delete (FakeBitmap*)b; };
  hooks.describeBitmap = [](void* p, ClrRasterBitmapInfo* info) -> BOOL {
    FakeBitmap* b = (FakeBitmap*)p;
    *info = {b->width, b->height, b->stride, b->bits.data()};
    return TRUE;
  };
  // Static so that the hook can reach it without a capture.
  static std::vector<BYTE> drawn;
  hooks.drawBitmapToDC = [](void*, HDC, void* p, const RECT*, const RECT*) -> BOOL {
    // The bits are copied because the bitmap is gone by the time the test looks at them.
    drawn = ((FakeBitmap*)p)->bits;
    return FALSE;
  };
  RECT rect{0, 0, 40, 40};
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  ClrDrawColourWheel(nullptr, dc, &rect);  // no raster engine: nothing
  EXPECT_TRUE(drawn.empty());
  ClrSetRasterHooks(&hooks);
  ClrDrawColourWheel(nullptr, dc, &rect);
  // The hooks are removed at once, so no later test finds a raster engine set.
  ClrSetRasterHooks(nullptr);
  DeleteDC(dc);
  EXPECT_TRUE(g_bitmaps.empty());
  ASSERT_FALSE(drawn.empty());
  // Row 20 (the centre row, bottom-up), pixel 40 is the edge at hue 0: red.
  const int stride = (41 * 3 + 3) / 4 * 4;
  // A rectangle 40 wide gives a bitmap 41 pixels wide, so there is a true centre at pixel 20 and
  // pixel 40 is the last in the row.
  const BYTE* edge = &drawn[20 * stride + 40 * 3];
  EXPECT_EQ(edge[2], 254);
  EXPECT_EQ(edge[1], 0);
  EXPECT_EQ(edge[0], 0);
  const BYTE* centre = &drawn[20 * stride + 20 * 3];
  EXPECT_EQ(centre[0], centre[2]);  // grey
}

}  // namespace
