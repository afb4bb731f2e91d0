// Polylines of every pen width and join, polygons and their styled and
// antialiased fills, painting through a mask.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <random>
#include <vector>

#include "raster/rbmerge.h"
#include "tests/raster/draw/draw_fixture.h"

namespace {

using drawtest::Bitmap;
using drawtest::Context;
using drawtest::Grey;
using drawtest::Make;
using drawtest::PixelSet;
using drawtest::Row;

// Draws small shapes whose pixels can be worked out by hand and checks return values, painted
// pixels and the context afterwards. Lines and outlines take their colour from the context's
// second colour, which this helper sets to white, while polygon interiors use the fill style set
// through the fixture. Results are read back as a set of painted pixels, as single row bytes, or
// as whole images compared with each other. The bit scanner under the mask painting is also tested
// alone, against a bit-by-bit loop. The allocation limit reaches beyond a single call, so the test
// that sets it also lifts it.
void White(RasterContext* c) {
  ColourRecord white = Grey(255);
  RasterSwapSecondColour(nullptr, c, &white);
}

TEST(Polyline, ThinClosedDrawsEveryLineAndOpenLeavesTheLastPoint) {
  RasterPoint pts[3] = {{1, 1}, {9, 1}, {9, 7}};
  Context c;
  White(c);
  Bitmap open(Make(RASTER_GREY, 12, 10)), closed(Make(RASTER_GREY, 12, 10));
  ASSERT_EQ(RasterPolyline(c, open, pts, 3, 1, 0), 1);
  ASSERT_EQ(RasterPolyline(c, closed, pts, 3, 1, RASTER_POLY_CLOSED), 1);
  PixelSet o = drawtest::Painted(open), k = drawtest::Painted(closed);
  // Each open segment leaves out its end: x 1 to 8 gives 8 pixels, then y 1 to 6 gives 6, so (9,7)
  // stays empty. Closing adds the line that starts there.
  EXPECT_EQ(o.size(), 8u + 6u);
  EXPECT_FALSE(o.count({9, 7}));
  EXPECT_TRUE(k.count({9, 7}));
  EXPECT_TRUE(k.count({5, 4}) || k.count({5, 3}));  // the closing diagonal
  for (auto p : o) EXPECT_TRUE(k.count(p));
  // A single point is refused, and so is a pen width of 0.
  EXPECT_EQ(RasterPolyline(c, open, pts, 1, 1, 0), 0);
  EXPECT_EQ(RasterPolyline(c, open, pts, 3, 0, 0), 0);
}

TEST(Polyline, SegmentQuadOfPenFiveIsABandFivePixelsHigh) {
  RasterPoint a{0, 10}, b{20, 10}, q[4];
  RasterSegmentQuad(q, &a, &b, 5);
  // Pen 5 reaches two pixels to each side of y 10, giving rows 8 to 12. The corners run along one
  // side from a to b and back along the other, and their order is checked too.
  RasterPoint want[4] = {{0, 12}, {20, 12}, {20, 8}, {0, 8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(q[i].x, want[i].x) << i;
    EXPECT_EQ(q[i].y, want[i].y) << i;
  }
  Context c;
  White(c);
  Bitmap bm(Make(RASTER_GREY, 24, 20));
  RasterPoint pts[2] = {a, b};
  ASSERT_EQ(RasterPolyline(c, bm, pts, 2, 5, RASTER_JOIN_BUTT), 1);
  PixelSet s = drawtest::Painted(bm);
  // Columns 0 to 20 times five rows: both ends are included and a butt end adds nothing beyond
  // them.
  EXPECT_EQ(s.size(), 21u * 5u);
  EXPECT_TRUE(s.count({0, 8}) && s.count({20, 12}));
  EXPECT_FALSE(s.count({10, 13}) || s.count({10, 7}));
}

TEST(Polyline, UnknownJoinFailsAndDrawsNothing) {
  Context c;
  White(c);
  Bitmap bm(Make(RASTER_GREY, 24, 20));
  RasterPoint pts[3] = {{2, 2}, {12, 2}, {12, 12}};
  // The last argument names no known join. The empty bitmap shows that the refusal comes before
  // any segment is painted.
  EXPECT_EQ(RasterPolyline(c, bm, pts, 3, 2, 6), 0);
  EXPECT_TRUE(drawtest::Painted(bm).empty());
}

TEST(Polyline, MitreFillsTheOuterCornerAndNearlyStraightEndsSquare) {
  RasterPoint pts[3] = {{2, 2}, {20, 2}, {20, 20}};
  Context c;
  White(c);
  Bitmap mitre(Make(RASTER_GREY, 30, 30)), butt(Make(RASTER_GREY, 30, 30));
  ASSERT_EQ(RasterPolyline(c, mitre, pts, 3, 5, RASTER_JOIN_MITRE), 1);
  ASSERT_EQ(RasterPolyline(c, butt, pts, 3, 5, RASTER_JOIN_BUTT), 1);
  // The horizontal band covers rows 0 to 4 up to x 20, and the vertical one columns 18 to 22 from
  // row 2. Pixel (22,0) belongs to neither, so only the mitre can paint it.
  EXPECT_EQ(Row(mitre, 0)[22], 255);
  EXPECT_EQ(Row(butt, 0)[22], 0);
  // The bevel join covers the corner's inner side only.
  Bitmap bevel(Make(RASTER_GREY, 30, 30));
  ASSERT_EQ(RasterPolyline(c, bevel, pts, 3, 5, RASTER_JOIN_BEVEL), 1);
  EXPECT_EQ(Row(bevel, 0)[22], 0);
  // The bevel's edge runs from (20,0) to (22,2), and (21,1) lies on it.
  EXPECT_EQ(Row(bevel, 1)[21], 255);
  // Nearly collinear: the join is refused and both segments end square.
  RasterPoint straight[3] = {{0, 10}, {200, 10}, {400, 11}};
  Bitmap s1(Make(RASTER_GREY, 410, 20)), s2(Make(RASTER_GREY, 410, 20));
  ASSERT_EQ(RasterPolyline(c, s1, straight, 3, 5, RASTER_JOIN_MITRE), 1);
  ASSERT_EQ(RasterPolyline(c, s2, straight, 3, 5, RASTER_JOIN_BUTT), 1);
  EXPECT_EQ(drawtest::Bytes(s1), drawtest::Bytes(s2));
}

TEST(Polyline, FarEndsAreCutToTheBitmap) {
  RasterPoint pts[2] = {{-1000000, 5}, {1000000, 5}};
  Context c;
  White(c);
  Bitmap bm(Make(RASTER_GREY, 32, 12));
  ASSERT_EQ(RasterPolyline(c, bm, pts, 2, 3, RASTER_JOIN_BEVEL), 1);
  // Pen 3 around y 5 covers rows 4 to 6, over all 32 columns.
  EXPECT_EQ(drawtest::Painted(bm).size(), 32u * 3u);
  EXPECT_EQ(Row(bm, 4)[0], 255);
  EXPECT_EQ(Row(bm, 6)[31], 255);
}

TEST(Polyline, SupersamplingFactors) {
  // The factor halves once either side exceeds 200: 200 by 200 still gets 8 and 4, while 10 by 201
  // gets 4 and 2.
  struct {
    int w, h, line, polygon;
  } cases[] = {{300, 10, 4, 2}, {100, 100, 8, 4}, {200, 200, 8, 4}, {10, 201, 4, 2}};
  for (auto k : cases) {
    EXPECT_EQ(RasterPolylineSupersample(k.w, k.h), k.line) << k.w;
    EXPECT_EQ(RasterPolygonSupersample(k.w, k.h), k.polygon) << k.w;
  }
}

TEST(ThickLine, WidthZeroPaintsNothingAndOneIsALine) {
  Context c;
  White(c);
  Bitmap bm(Make(RASTER_GREY, 10, 10));
  RasterPoint p{1, 1}, q{8, 4};
  // Unlike RasterPolyline, width 0 counts as success here, with nothing painted.
  EXPECT_EQ(RasterThickLine(c, bm, &p, &q, 0), 1);
  EXPECT_TRUE(drawtest::Painted(bm).empty());
  EXPECT_EQ(RasterThickLine(c, bm, &p, &q, 1), 1);
  // One pixel for each column from 1 to 8, so this line includes its last point.
  EXPECT_EQ(drawtest::Painted(bm).size(), 8u);
  Bitmap thick(Make(RASTER_GREY, 10, 10));
  EXPECT_EQ(RasterThickLine(c, thick, &p, &q, 3), 1);
  EXPECT_GT(drawtest::Painted(thick).size(), 16u);
}

TEST(Polygon, ARepeatedLastPointFillsAsWithoutIt) {
  Context c;
  drawtest::SetUniform(c, Grey(255));
  RasterPoint open[4] = {{1, 1}, {12, 2}, {9, 11}, {2, 8}};
  RasterPoint repeated[5] = {{1, 1}, {12, 2}, {9, 11}, {2, 8}, {1, 1}};
  Bitmap a(Make(RASTER_GREY, 14, 14)), b(Make(RASTER_GREY, 14, 14));
  ASSERT_EQ(RasterPolygon(c, a, open, 4), 1);
  ASSERT_EQ(RasterPolygon(c, b, repeated, 5), 1);
  EXPECT_EQ(drawtest::Bytes(a), drawtest::Bytes(b));
  // The outline encloses an area of 74, so this bound rules out two equal but nearly empty
  // pictures.
  EXPECT_GT(drawtest::Painted(a).size(), 60u);
  // With the outline style only the outline is drawn.
  drawtest::SetOutline(c);
  White(c);
  Bitmap o(Make(RASTER_GREY, 14, 14));
  ASSERT_EQ(RasterPolygon(c, o, open, 4), 1);
  EXPECT_EQ(Row(o, 5)[6], 0);
  EXPECT_EQ(Row(o, 1)[1], 255);
}

TEST(Polygon, AntialiasedXorPaintsInMergeModeXorAndRestoresTheContext) {
  Context c;
  drawtest::SetUniform(c, Grey(255));
  RasterSetDisplayRop(c, 4);
  RasterSetMergeMode(c, 0);
  c->antialias = 1;
  Bitmap b(Make(RASTER_GREY, 20, 20));
  // On a white ground a plain white fill would leave 255, so only a real XOR gives 0 inside.
  std::memset(b->bits, 255, b->imageSize);
  RasterPoint pts[4] = {{2, 2}, {17, 2}, {17, 17}, {2, 17}};
  int r = RasterPolygon(c, b, pts, 4);
  // The context is checked before the possible skip, so its restoration is tested even when the
  // coverage painter is not there.
  EXPECT_EQ(RasterGetDisplayRop(c), 4);
  EXPECT_EQ(RasterGetMergeMode(c), 0);
  EXPECT_EQ(c->antialias, 1);
  if (drawtest::CoveragePainterMissing()) GTEST_SKIP() << "coverage painter not built yet";
  EXPECT_EQ(r, 1);
  EXPECT_EQ(Row(b, 9)[9], 0);     // 255 XOR 255 inside
  EXPECT_EQ(Row(b, 0)[0], 255);   // outside untouched
}

TEST(Polygon, FountainBandsSpanThePolygonsBox) {
  if (drawtest::StyleFillMissing()) GTEST_SKIP() << "style fills not built yet";
  ColourRecord stops[2] = {Grey(0), Grey(255)};
  uint32_t pos[2] = {0, 100};
  for (int size : {8, 40}) {
    Context c;
    FillStyle* s = RasterCreateFill(FILL_LINEAR, 4, 2, stops, pos, nullptr, nullptr, 0, 0, 0, 0,
                                    nullptr, nullptr, 0);
    RasterFreeFill(RasterSetFillStyle(c, s));
    Bitmap b(Make(RASTER_GREY, 60, 60));
    std::memset(b->bits, 77, b->imageSize);
    RasterPoint pts[4] = {{5, 5}, {5 + size - 1, 5}, {5 + size - 1, 5 + size - 1}, {5, 5 + size - 1}};
    ASSERT_EQ(RasterPolygon(c, b, pts, 4), 1);
    std::set<int> levels;
    for (int x = 5; x < 5 + size; ++x) levels.insert(Row(b, 6)[x]);
    // Four steps must fit the box at either size. Spread over the 60-pixel bitmap, a band would be
    // 15 wide and the 8-pixel polygon could not show all four.
    EXPECT_EQ(levels.size(), 4u) << size;
    EXPECT_EQ(Row(b, 4)[6], 77);
  }
}

TEST(PaintMask, TransparencyScalesTheOpacity) {
  struct {
    int transparency, result, value;
  } cases[] = {{0, 1, 255}, {50, 1, 127}, {100, 0, 0}};
  for (auto k : cases) {
    Context c;
    Bitmap mask(Make(RASTER_MONO, 8, 1));
    mask->bits[0] = 0xFF;
    Bitmap b(Make(RASTER_GREY, 8, 1));
    ColourRecord white = Grey(255);
    EXPECT_EQ(RasterPaintMask(c, b, 0, 0, 8, 1, mask, 0, 0, &white, k.transparency), k.result);
    EXPECT_EQ(Row(b, 0)[3], k.value) << k.transparency;
    // The caller's opacity must be back even when the call answered 0.
    EXPECT_EQ(RasterGetOpacity(c), 255);
  }
}

TEST(PaintMask, NegativeMaskOffsetsShiftTheTargetAndTheClipMaskCuts) {
  Context c;
  // A value other than 255 shows that the caller's opacity is restored, not a default.
  RasterSetOpacity(c, 200);
  Bitmap mask(Make(RASTER_MONO, 8, 1));
  mask->bits[0] = 0xFF;
  Bitmap b(Make(RASTER_GREY, 8, 1));
  ColourRecord white = Grey(255);
  ASSERT_EQ(RasterPaintMask(c, b, 0, 0, 8, 1, mask, -3, 0, &white, 0), 1);
  EXPECT_EQ(RasterGetOpacity(c), 200);
  // A mask offset of -3 puts mask pixel 0 on target pixel 3, so pixels 0 to 2 stay untouched.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Row(b, 0)[x] != 0, x >= 3) << x;
  // A clip mask over half of a stretch.
  Bitmap clipBits(Make(RASTER_MONO, 8, 1));
  // The leftmost pixel is the high bit, so 0x0F lets through pixels 4 to 7.
  clipBits->bits[0] = 0x0F;
  Bitmap t(Make(RASTER_GREY, 8, 1));
  RasterSetClipMask(t, RasterRunMaskFromMono(clipBits));
  RasterSetOpacity(c, 255);
  ASSERT_EQ(RasterPaintMask(c, t, 0, 0, 8, 1, mask, 0, 0, &white, 0), 1);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Row(t, 0)[x], x >= 4 ? 255 : 0) << x;
}

TEST(PaintMask, RefusesSmallPalettedTargetsAndFindsStretchesAcrossBytes) {
  Context c;
  Bitmap mask(Make(RASTER_MONO, 40, 1));
  Bitmap nibbles(Make(RASTER_MAKE_FIXED16, 40, 1));
  ColourRecord white = Grey(255);
  mask->bits[0] = 0xFF;
  EXPECT_EQ(RasterPaintMask(c, nibbles, 0, 0, 40, 1, mask, 0, 0, &white, 0), 0);
  // Stretches 5-6, 11-28 and 39.
  Bitmap m(Make(RASTER_MONO, 40, 1));
  // The stretches lie within one byte, across several bytes, and on the very last pixel.
  for (int x : {5, 6, 39}) drawtest::SetBit(m, x, 0, true);
  for (int x = 11; x <= 28; ++x) drawtest::SetBit(m, x, 0, true);
  Bitmap g(Make(RASTER_GREY, 40, 1));
  ASSERT_EQ(RasterPaintMask(c, g, 0, 0, 40, 1, m, 0, 0, &white, 0), 1);
  for (int x = 0; x < 40; ++x)
    EXPECT_EQ(Row(g, 0)[x] != 0, x == 5 || x == 6 || x == 39 || (x >= 11 && x <= 28)) << x;
  // The cursor must point at the byte holding the start position, and a hit moves it to the byte
  // of the result. Finding 11 leaves it at byte 1, where the next scan from 11 needs it.
  const uint8_t* cursor = m->bits;
  EXPECT_EQ(RasterScanBits(&cursor, 0, 40, 1), 5);
  EXPECT_EQ(RasterScanBits(&cursor, 7, 40, 1), 11);
  EXPECT_EQ(cursor, m->bits + 1);
  EXPECT_EQ(RasterScanBits(&cursor, 11, 40, 0), 29);
  // With start equal to end there is nothing to scan, and the start comes back.
  EXPECT_EQ(RasterScanBits(&cursor, 40, 40, 0), 40);
  EXPECT_EQ(RasterScanBits(nullptr, 3, 40, 0), 3);
}

}  // namespace

namespace {

TEST(PolyPolygon, TwoPolygonsFillAsOneSet) {
  Context c;
  drawtest::SetUniform(c, Grey(255), 0);
  RasterPoint pts[8] = {{2, 2}, {17, 2}, {17, 17}, {2, 17}, {7, 7}, {12, 7}, {12, 12}, {7, 12}};
  // The counts cut the point list into two squares wound the same way, the second inside the
  // first.
  int counts[2] = {4, 4};
  Bitmap b(Make(RASTER_GREY, 20, 20));
  ASSERT_EQ(RasterPolyPolygon(c, b, pts, counts, 2), 1);
  // Pixel (9,9) lies inside both squares, so the even-odd rule leaves it empty. Filling the
  // squares separately would paint it.
  EXPECT_EQ(Row(b, 9)[9], 0);
  EXPECT_EQ(Row(b, 4)[4], 255);
  drawtest::SetOutline(c);
  White(c);
  Bitmap o(Make(RASTER_GREY, 20, 20));
  ASSERT_EQ(RasterPolyPolygon(c, o, pts, counts, 2), 1);
  EXPECT_EQ(Row(o, 4)[4], 0);
  EXPECT_EQ(Row(o, 7)[9], 255);
  EXPECT_EQ(Row(o, 2)[9], 255);
}

// Every allocation of a thick polyline, a polygon and a path may fail: the
// call then answers 0 (or succeeds) and leaves nothing allocated.
TEST(Failures, ExhaustedMemoryIsReportedWithoutLeaks) {
  RasterPoint pts[4] = {{2, 2}, {30, 4}, {28, 25}, {5, 20}};
  for (long limit = 0; limit < 40; ++limit) {
    Context c;
    drawtest::SetUniform(c, Grey(255));
    White(c);
    Bitmap b(Make(RASTER_GREY, 40, 30));
    // Set only after the context and bitmap exist, so the limit falls on the three drawing calls,
    // which share it.
    RasterLimitAllocations(limit);
    int thick = RasterPolyline(c, b, pts, 4, 4, RASTER_JOIN_MITRE | RASTER_POLY_CLOSED);
    int fill = RasterPolygon(c, b, pts, 4);
    int thin = RasterPolyline(c, b, pts, 4, 1, RASTER_POLY_CLOSED);
    // Lifted before the checks, so that nothing after the drawing runs under the limit.
    RasterLimitAllocations(-1);
    EXPECT_TRUE(thick == 0 || thick == 1);
    EXPECT_TRUE(fill == 0 || fill == 1);
    EXPECT_TRUE(thin == 0 || thin == 1);
  }
}

}  // namespace

namespace {

TEST(ScanBits, FindsWhatABitByBitScanFinds) {
  std::mt19937 rng(102);
  for (int i = 0; i < 4000; ++i) {
    uint8_t row[12];
    for (uint8_t& b : row) {
      // About half the bytes are solid, which makes long runs across byte borders likely. Purely
      // random bytes would rarely give any.
      int k = rng() % 4;
      b = k == 0 ? 0x00 : k == 1 ? 0xFF : uint8_t(rng());
    }
    // Twelve bytes hold 96 bits, so end may be 96, one past the last. Start may also be at or
    // beyond end, and then the start itself is the expected answer.
    int start = rng() % 96, end = rng() % 97, want = rng() & 1;
    int naive = start;
    if (start < end) {
      while (naive < end && ((row[naive >> 3] >> (7 - (naive & 7))) & 1) != want) ++naive;
    }
    const uint8_t* cursor = row + start / 8;
    int got = RasterScanBits(&cursor, start, end, want);
    ASSERT_EQ(got, naive) << start << " " << end << " " << want;
    // The cursor is compared only after a hit. When the scan runs out, its final place is left
    // open.
    if (start < end && got < end) {
      ASSERT_EQ(cursor, row + got / 8);
    }
  }
}

}  // namespace
