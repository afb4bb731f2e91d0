// Segment clipping, one-pixel lines, antialiased lines and the pen profile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>

#include "raster/rbrect.h"
#include "tests/raster/draw/draw_fixture.h"

namespace {

using drawtest::Bitmap;
using drawtest::Context;
using drawtest::Grey;
using drawtest::Make;
using drawtest::PixelSet;
using drawtest::Row;

// Checks segment clipping, plain lines and smooth lines by drawing into small black bitmaps and
// comparing the painted pixels with exact geometry. LinePixels serves the plain line tests: it
// draws one white line on a fresh bitmap and returns the set of painted pixels, so overlaps
// between calls cannot hide an error. The smooth line tests read grey values instead, since there
// the strength of a pixel matters, and they rest on the pen profile checked just before them.
// Clipping is compared with fixed cases and then with a separate geometric test.
PixelSet LinePixels(int w, int h, RasterPoint p, RasterPoint q, int a = 0, int b = 0,
                    int* result = nullptr) {
  Context c;
  Bitmap bm(Make(RASTER_GREY, w, h));
  ColourRecord white = Grey(255);
  int r = RasterLinePixels(c, bm, &p, &q, a, b, &white);
  if (result) *result = r;
  return drawtest::Painted(bm);
}

TEST(Line, RunSliceRunsAndTheReversedLine) {
  PixelSet expected;
  // First and last column of each row, both inclusive. The exact height at column x is 3x/10:
  // column 4 gives 1.2 and stays on row 1, column 5 gives the tie 1.5 and goes to row 2. The
  // reversed line must settle that tie the same way.
  int rows[4][2] = {{0, 1}, {2, 4}, {5, 8}, {9, 10}};
  for (int y = 0; y < 4; ++y)
    for (int x = rows[y][0]; x <= rows[y][1]; ++x) expected.insert({x, y});
  EXPECT_EQ(LinePixels(16, 8, {0, 0}, {10, 3}), expected);
  EXPECT_EQ(LinePixels(16, 8, {10, 3}, {0, 0}), expected);
}

// Over lines with ends within +-20: the reversed line paints the same
// pixels, one pixel per step of the longer axis, both ends included, each
// within half a pixel of the exact line across it.
TEST(Line, EveryShortLineIsSymmetricAndTight) {
  std::mt19937 rng(4511);
  std::uniform_int_distribution<int> d(-20, 20);
  // Every direction from one start, then random pairs.
  for (int i = 0; i < 1681 + 1500; ++i) {
    // The first 1681 = 41 x 41 rounds step the end through offsets -20 to 20 on both axes. Points
    // stay within 12 to 52, so the 64 x 64 bitmap clips nothing and the pixel count can be exact.
    RasterPoint p{32, 32}, q{12 + i % 41, 12 + i / 41};
    if (i >= 1681) p = {32 + d(rng), 32 + d(rng)}, q = {32 + d(rng), 32 + d(rng)};
    PixelSet forward = LinePixels(64, 64, p, q), back = LinePixels(64, 64, q, p);
    ASSERT_EQ(forward, back) << p.x << "," << p.y << " " << q.x << "," << q.y;
    int dx = q.x - p.x, dy = q.y - p.y;
    ASSERT_EQ(forward.size(), static_cast<size_t>(std::max(std::abs(dx), std::abs(dy)) + 1))
        << p.x << "," << p.y << " " << q.x << "," << q.y;
    ASSERT_TRUE(forward.count({p.x, p.y}) && forward.count({q.x, q.y}));
    for (auto [x, y] : forward) {
      if (std::abs(dx) >= std::abs(dy) && dx != 0) {
        double ideal = p.y + static_cast<double>(x - p.x) * dy / dx;
        // The small allowance admits exact ties, where both neighbouring pixels lie half a pixel
        // away.
        ASSERT_LE(std::fabs(y - ideal), 0.5 + 1e-9);
      } else if (dy != 0) {
        double ideal = p.x + static_cast<double>(y - p.y) * dx / dy;
        ASSERT_LE(std::fabs(x - ideal), 0.5 + 1e-9);
      }
    }
  }
}

TEST(Line, FarEndsPaintTheVisiblePartExactly) {
  // Ends hundreds of thousands of pixels away: the walk enters at the
  // bitmap and must place every visible pixel where the whole walk would.
  struct Case {
    RasterPoint p, q;
  } cases[] = {{{-100000, -30001}, {100003, 30000}},
               {{-30500, -99999}, {30502, 100000}},
               {{200000, -7}, {-200001, 70}},
               {{5, -300000}, {60, 300001}}};
  for (const Case& k : cases) {
    PixelSet s = LinePixels(64, 64, k.p, k.q);
    // An empty set would pass the loops below without checking anything.
    ASSERT_FALSE(s.empty()) << k.p.x << "," << k.p.y;
    // Widened before subtracting, and the products below are formed in double, so the reference
    // itself cannot overflow.
    int64_t dx = int64_t(k.q.x) - k.p.x, dy = int64_t(k.q.y) - k.p.y;
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    std::map<int, int> perMajor;
    for (auto [x, y] : s) {
      if (xMajor) {
        // The last case shows how tight this is along the other axis: its exact column is 32.49995
        // on row 0 and 32.50005 on row 1, so the pixel must move from 32 to 33 between them. An
        // error gathered on the way in would miss that step.
        double ideal = k.p.y + static_cast<double>(x - k.p.x) * dy / dx;
        EXPECT_LE(std::fabs(y - ideal), 0.5 + 1e-6) << x << "," << y;
        ++perMajor[x];
      } else {
        double ideal = k.p.x + static_cast<double>(y - k.p.y) * dx / dy;
        EXPECT_LE(std::fabs(x - ideal), 0.5 + 1e-6) << x << "," << y;
        ++perMajor[y];
      }
    }
    // One pixel per step of the longer axis: a second one would mean a doubled step.
    for (auto [m, n] : perMajor) EXPECT_EQ(n, 1) << m;
  }
}

TEST(Line, TrimsAndLinesOutside) {
  PixelSet cols;
  for (int x = 2; x <= 5; ++x) cols.insert({x, 5});
  // The last two numbers trim pixels from the start and the end. Dropping one at the end of 2 to 6
  // leaves 2 to 5; the reversed line must drop it at its start to match.
  EXPECT_EQ(LinePixels(10, 10, {2, 5}, {6, 5}, 0, 1), cols);
  EXPECT_EQ(LinePixels(10, 10, {6, 5}, {2, 5}, 1, 0), cols);
  // Neither 0 nor 1, so a result that was not written would be noticed.
  int r = -1;
  EXPECT_TRUE(LinePixels(10, 10, {-5, -5}, {20, -3}, 0, 0, &r).empty());
  // The result does not say whether anything was painted: this sloped line below the bitmap gives
  // 1, the horizontal one below gives 0.
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(LinePixels(10, 10, {0, -1}, {9, -1}, 0, 0, &r).empty());
  EXPECT_EQ(r, 0);
  // A 45-degree line entering from outside paints its inside pixels.
  PixelSet diag = LinePixels(10, 10, {-3, -3}, {4, 4}, 0, 0, &r);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(diag.size(), 5u);
  EXPECT_TRUE(diag.count({0, 0}) && diag.count({4, 4}));
}

TEST(Line, LogicalLinesMoveThePosition) {
  Context c;
  Bitmap b(Make(RASTER_GREY, 10, 10));
  ColourRecord white = Grey(255);
  // Logical lines take their colour from the context's second colour, so it must be set before
  // drawing.
  RasterSwapSecondColour(nullptr, c, &white);
  RasterPoint p{1, 1}, q{7, 3}, r{7, 8};
  ASSERT_EQ(RasterLine(c, b, &p, &q), 1);
  RasterPoint at;
  RasterGetPosition(&at, c);
  EXPECT_EQ(at.x, 7);
  EXPECT_EQ(at.y, 3);
  // Starts from the position the first line left at (7, 3), which is why only the end is passed.
  ASSERT_EQ(RasterLineTo(c, b, &r), 1);
  EXPECT_EQ(Row(b, 8)[7], 255);
  EXPECT_EQ(Row(b, 1)[1], 255);
  EXPECT_EQ(RasterLineTo(c, nullptr, &r), 0);
}

TEST(PenProfile, WidthOneEntries) {
  uint8_t* t = nullptr;
  ASSERT_EQ(RasterBuildPenProfile(&t, 1), 1);
  // Entries fit a distance from the line in 1/256 pixel: 181 is 0.707 pixel, the distance of a
  // diagonal's neighbours, and 383 is just under 1.5 pixels.
  struct {
    int i, v;
  } entries[] = {{0, 255},  {32, 245},  {64, 215},  {96, 174},  {128, 141}, {160, 108},
                 {181, 80}, {192, 66},  {224, 36},  {256, 20},  {288, 15},  {383, 14}};
  for (auto e : entries) EXPECT_EQ(t[e.i], e.v) << e.i;
  for (int i = 1; i < 384; ++i) EXPECT_LE(t[i], t[i - 1]) << i;
  // The table was allocated for the caller, who has to release it.
  RasterFreeBlock(t);
  EXPECT_EQ(RasterPenCoverage(-1), 0.0);
  EXPECT_EQ(RasterPenCoverage(256), 0.0);
}

TEST(SmoothLine, DiagonalPaintsThreePixelsPerStepButTheLast) {
  Context c;
  Bitmap b(Make(RASTER_GREY, 12, 12));
  ColourRecord white = Grey(255);
  RasterPoint p{2, 2}, q{6, 6};
  ASSERT_EQ(RasterSmoothLinePixels(c, b, &p, &q, 0, 0, &white), 1);
  PixelSet s = drawtest::Painted(b);
  // Five pixels on the line, plus one on each side for the four steps before the last: 5 + 8 = 13.
  EXPECT_EQ(s.size(), 5u + 2 * 4);
  EXPECT_EQ(Row(b, 4)[4], 255);
  EXPECT_EQ(Row(b, 4)[5], 80);  // 255 x entry 181 / 255 over black
}

TEST(SmoothLine, SlopedLineStaysNearTheLineAndIsStrongestOnIt) {
  Context c;
  Bitmap b(Make(RASTER_GREY, 40, 20));
  ColourRecord white = Grey(255);
  RasterPoint p{1, 2}, q{37, 15};
  ASSERT_EQ(RasterSmoothLinePixels(c, b, &p, &q, 0, 0, &white), 1);
  RasterPoint at;
  RasterGetPosition(&at, c);
  EXPECT_EQ(at.x, 37);
  double dx = 36, dy = 13, len = std::sqrt(dx * dx + dy * dy);
  for (int x = 1; x <= 37; ++x) {
    int best = -1, bestY = -1;
    for (int y = 0; y < 20; ++y) {
      int v = Row(b, y)[x];
      if (!v) continue;
      // Cross product over length gives the perpendicular distance. The limit of 1.6 leaves a
      // little room above the profile's reach of 1.5.
      double dist = std::fabs((x - 1) * dy - (y - 2) * dx) / len;
      EXPECT_LT(dist, 1.6) << x << "," << y;
      if (v > best) best = v, bestY = y;
    }
    ASSERT_GE(best, 0) << x;
    double ideal = 2 + (x - 1) * dy / dx;
    // The strongest pixel of a column must be a nearest one. At x = 19 the line is at 8.5, so row
    // 8 or row 9 passes.
    EXPECT_LE(std::fabs(bestY - ideal), 0.5 + 1e-9) << x;
  }
}

TEST(ClipSegment, Cases) {
  RasterRect r{0, 9, 9, 0};
  // Cut points drop their fraction: (-1, 0) to (2, 1) enters at height 1/3 and gives row 0, and
  // the last case crosses column 9 just above 4.5 and gives 4. Its width, 4294967294, does not fit
  // 32 bits. The segment from (-5, 6) reaches column 0 at about 10.1, above the top row 9, so it
  // is rejected although neither edge test alone excludes it.
  struct Case {
    RasterPoint s, e;
    int result;
    RasterPoint os, oe;
  } cases[] = {
      {{-10, 5}, {10, 5}, 1, {0, 5}, {9, 5}},
      {{-1, 0}, {2, 1}, 1, {0, 0}, {2, 1}},
      {{2, 3}, {7, 8}, 1, {2, 3}, {7, 8}},
      {{-5, 2}, {-1, 8}, 0, {}, {}},
      {{-5, 6}, {6, 15}, 0, {}, {}},     // through the upper-left corner region
      {{12, -1}, {20, 3}, 0, {}, {}},
      {{-100000, -100000}, {100000, 100000}, 1, {0, 0}, {9, 9}},
      {{5, 20}, {5, -20}, 1, {5, 9}, {5, 0}},
      {{-2147483647, 4}, {2147483647, 5}, 1, {0, 4}, {9, 4}},
  };
  for (const Case& k : cases) {
    RasterPoint os{}, oe{};
    ASSERT_EQ(RasterClipSegment(&os, &oe, &k.s, &k.e, &r), k.result) << k.s.x << "," << k.s.y;
    if (!k.result) continue;
    EXPECT_EQ(os.x, k.os.x);
    EXPECT_EQ(os.y, k.os.y);
    EXPECT_EQ(oe.x, k.oe.x);
    EXPECT_EQ(oe.y, k.oe.y);
  }
}

// Independent test: a segment meets a closed rectangle unless both ends lie
// beyond one edge or all four corners lie strictly on one side of its line.
bool Meets(RasterPoint s, RasterPoint e, const RasterRect& r) {
  if ((s.x < r.left && e.x < r.left) || (s.x > r.right && e.x > r.right) ||
      (s.y < r.bottom && e.y < r.bottom) || (s.y > r.top && e.y > r.top))
    return false;
  // The differences are taken in int before widening, so ends must stay small, as the -30 to 40
  // used below do.
  int64_t dx = e.x - s.x, dy = e.y - s.y;
  int pos = 0, neg = 0;
  RasterPoint corners[4] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.bottom}, {r.right, r.top}};
  for (auto c : corners) {
    int64_t cross = dx * (c.y - s.y) - dy * (c.x - s.x);
    if (cross > 0) ++pos;
    if (cross < 0) ++neg;
  }
  // A corner exactly on the line counts for neither side, so touching a corner is a meeting. A
  // segment of one point gives four zeros and is decided by the edge tests alone.
  return !(pos == 4 || neg == 4);
}

TEST(ClipSegment, AcceptsExactlyTheSegmentsThatMeetTheRectangle) {
  std::mt19937 rng(110);
  std::uniform_int_distribution<int> d(-30, 40);
  RasterRect r{0, 9, 14, 0};
  for (int i = 0; i < 50000; ++i) {
    RasterPoint s{d(rng), d(rng)}, e{d(rng), d(rng)};
    RasterPoint os, oe;
    int got = RasterClipSegment(&os, &oe, &s, &e, &r);
    // Compared both ways: a missed segment fails as well as one wrongly accepted.
    ASSERT_EQ(got, Meets(s, e, r) ? 1 : 0) << s.x << "," << s.y << " " << e.x << "," << e.y;
    if (!got) continue;
    for (auto p : {os, oe}) {
      ASSERT_GE(p.x, r.left);
      ASSERT_LE(p.x, r.right);
      ASSERT_GE(p.y, r.bottom);
      ASSERT_LE(p.y, r.top);
    }
  }
}

}  // namespace
