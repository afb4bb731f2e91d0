// Fountain band generation: band counts and colours, the colour-routine
// failure, and that the bands of every kind tile the path.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdiutils/gdufount.h"
#include "gdiutils/gduring.h"
#include "oracle.h"

namespace {

// Colour k for step k.
BOOL StepIndexColours(const FillRecord* fill, int defaultSteps, HmHandle* out) {
  // The fill's own step count wins, and the default applies only when it is 0. A negative count is
  // not replaced: it returns 0 before anything is allocated.
  int steps = FillGetI16(fill, FOUNT_OFF_STEPS);
  if (steps == 0) steps = defaultSteps;
  void* mem = nullptr;
  if (steps < 1 || !HmAllocLock(out, &mem, static_cast<DWORD>(steps) * 4)) return 0;
  for (int k = 0; k < steps; ++k) static_cast<uint32_t*>(mem)[k] = static_cast<uint32_t>(k);
  return 1;
}
// Reports success but hands over no block, so a generator has to check the handle as well as the
// result.
BOOL NoColours(const FillRecord*, int, HmHandle* out) {
  *out = 0;
  return 1;
}

// The colour source is set for the whole module. The stub has to stay in scope for as long as
// bands are generated, and its destructor takes the source out again even when an ASSERT leaves
// the test early.
struct StubColours {
  explicit StubColours(GduFountainColourSource s = StepIndexColours) { GduSetFountainColourSource(s); }
  ~StubColours() { GduSetFountainColourSource(nullptr); }
};

FillRecord Fountain(int kind, int steps, int angle = 0, int pad = 0, int cx = 0, int cy = 0) {
  FillRecord f;
  std::memset(&f, 0, sizeof f);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&f, FOUNT_OFF_SUBTYPE, kind);
  FillSetI16(&f, FOUNT_OFF_STEPS, steps);
  FillSetI32(&f, FOUNT_OFF_ANGLE, angle);
  FillSetI16(&f, FOUNT_OFF_EDGEPAD, pad);
  FillSetI32(&f, FOUNT_OFF_CENTREX, cx);
  FillSetI32(&f, FOUNT_OFF_CENTREY, cy);
  return f;
}

struct Bands {
  std::vector<OraclePath> paths;
  std::vector<uint32_t> colours;
};

// Copies the points, because the bands are examined after the generator has returned. An empty
// band is stored too, which keeps index k in both vectors equal to band k. The 1 asks for the next
// band.
int32_t Keep(const PathPoint* p, const BYTE* t, int32_t n, uint32_t colour, uintptr_t user) {
  Bands* b = reinterpret_cast<Bands*>(user);
  OraclePath band;
  for (int i = 0; i < n; ++i) band.Add(p[i].x, p[i].y, t[i]);
  b->paths.push_back(band);
  b->colours.push_back(colour);
  return 1;
}

typedef int (*Generator)(const PathPoint*, const BYTE*, int, const RECT*, int, const FillRecord*, GduBandCallback,
                         uintptr_t);
// Indexed by the fountain kind, 1 to 4. Slot 0 is only a filler and must not be called.
const Generator kGenerators[5] = {nullptr, GduFountainLinear, GduFountainRadial, GduFountainConical, GduFountainSquare};

// The generator is chosen by `kind` alone, not by the fill's subtype, so a test can hand a
// generator a fill of another kind.
Bands Generate(int kind, const OraclePath& p, const FillRecord& f, int* result) {
  Bands b;
  *result = kGenerators[kind](p.points.data(), p.types.data(), p.count(), nullptr, 10, &f, Keep,
                              reinterpret_cast<uintptr_t>(&b));
  return b;
}

TEST(FountainTest, LinearWithOneStepIsTheWholePath) {
  StubColours stub;
  OraclePath p = Square(0, 0, 1000, 1000);
  p.Append(Square(2000, 0, 3000, 1000));
  p.Add(5000, 5000, PATH_MOVE);  // an open subpath takes no part
  p.Add(6000, 5000, PATH_LINE);
  int r = 0;
  Bands b = Generate(FOUNTAIN_LINEAR, p, Fountain(FOUNTAIN_LINEAR, 1, 30000000), &r);
  EXPECT_EQ(r, 1);
  ASSERT_EQ(b.paths.size(), 1u);
  EXPECT_EQ(b.colours[0], 0u);
  // Two closed squares of 5 points each; the two points of the open subpath are missing.
  EXPECT_EQ(b.paths[0].count(), 10);
}

TEST(FountainTest, RadialPadOfFiftyLeavesOnlyTheFirstBand) {
  StubColours stub;
  OraclePath p = Circle(10000, 10000, 5000);
  int r = 0;
  Bands b = Generate(FOUNTAIN_RADIAL, p, Fountain(FOUNTAIN_RADIAL, 4, 0, 50), &r);
  EXPECT_EQ(r, 1);
  // All four bands are still delivered, but the last three have no points. A callback must
  // therefore accept n = 0.
  ASSERT_EQ(b.paths.size(), 4u);
  EXPECT_EQ(b.paths[0].count(), p.count());
  for (int k = 1; k < 4; ++k) EXPECT_EQ(b.paths[k].count(), 0) << k;
}

TEST(FountainTest, ConicalColoursRunThereAndBack) {
  StubColours stub;
  OraclePath p = Square(0, 0, 10000, 10000);
  int r = 0;
  Bands b = Generate(FOUNTAIN_CONICAL, p, Fountain(FOUNTAIN_CONICAL, 5, 20000000), &r);
  EXPECT_EQ(r, 1);
  // The colours climb to the last step and come back without repeating either end: 5 steps give 2
  // x 4 = 8 bands. The same sum gives 0 for one step, which is why that case is checked separately
  // below.
  EXPECT_EQ(b.colours, (std::vector<uint32_t>{0, 1, 2, 3, 4, 3, 2, 1}));
  // One step paints the whole path in the start colour.
  b = Generate(FOUNTAIN_CONICAL, p, Fountain(FOUNTAIN_CONICAL, 1), &r);
  EXPECT_EQ(r, 1);
  ASSERT_EQ(b.paths.size(), 1u);
  EXPECT_EQ(b.paths[0].count(), p.count());
  EXPECT_EQ(b.colours[0], 0u);
}

TEST(FountainTest, RefusalsComeBeforeAnyBand) {
  OraclePath p = Square(0, 0, 1000, 1000);
  // Starts at 1 so that a refusal shows as a change to 0.
  int r = 1;
  {
    // The inner block ends this source's life before the working stub is installed.
    StubColours none(NoColours);
    for (int kind = 1; kind <= 4; ++kind) {
      Bands b = Generate(kind, p, Fountain(kind, 4), &r);
      EXPECT_EQ(r, 0) << kind;
      EXPECT_TRUE(b.paths.empty());
    }
  }
  StubColours stub;
  Bands b = Generate(FOUNTAIN_RADIAL, p, Fountain(FOUNTAIN_LINEAR, 4), &r);  // not its kind
  EXPECT_EQ(r, 0);
  // Unlike the refusals around it, this returns 1: nothing to paint is not an error.
  b = Generate(FOUNTAIN_LINEAR, p, Fountain(FOUNTAIN_LINEAR, -3), &r);  // no steps: nothing, and success
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(b.paths.empty());
  std::vector<PathPoint> big(8192, PathPoint{0, 0});
  std::vector<BYTE> bigTypes(8192, PATH_LINE);
  bigTypes[0] = PATH_MOVE;
  FillRecord f = Fountain(FOUNTAIN_LINEAR, 3);
  // `b` is empty after the call before, so a band sent ahead of this refusal would be seen.
  EXPECT_EQ(GduFountainLinear(big.data(), bigTypes.data(), 8192, nullptr, 5, &f, Keep, reinterpret_cast<uintptr_t>(&b)),
            0);
  EXPECT_TRUE(b.paths.empty());
}

TEST(FountainTest, RingCircleNodes) {
  std::vector<PathPoint> p(13);
  std::vector<BYTE> t(13);
  int n = 0;
  GduRingCircle(100, 200, 670, p.data(), t.data(), &n);
  // One start point and four curves of three points each.
  ASSERT_EQ(n, 13);
  EXPECT_EQ(t[0], 0x1C);
  // The circle starts at its right-hand end, 100 + 670. The control point below is 670 x 37 / 67 =
  // 370 away from the centre line.
  EXPECT_EQ(p[0].x, 770);
  EXPECT_EQ(p[1].y, 200 + 370);  // control point at r x 37 / 67
  // Every third node ends a curve and the two before it are control points. Node 12 ends the last
  // curve and has a type of its own.
  for (int i = 1; i < 13; ++i) EXPECT_EQ(t[i], i % 3 ? 0xC0 : (i == 12 ? 0x98 : 0x90)) << i;
}

// The bands of all four kinds tile the path: no pixel twice, together the
// path, away from every outline.
TEST(FountainTest, BandsOfEveryKindTileThePath) {
  StubColours stub;
  OraclePath shapes[] = {StarPolygon(5, 150, 12800, 12800, 5000, 11000), Circle(12000, 13000, 9000)};
  for (const OraclePath& s : shapes) {
    Coverage want = Rasterise(s);
    for (int kind = 1; kind <= 4; ++kind) {
      FillRecord f = Fountain(kind, 6, 35000000, 10, 20, -15);
      int r = 0;
      Bands b = Generate(kind, s, f, &r);
      ASSERT_EQ(r, 1) << kind;
      // `sum` counts how many bands cover each pixel. `near` collects the pixels within 1.0 of an
      // outline, where rounding may give a pixel to both neighbours or to neither.
      Coverage sum(want.size(), 0), near;
      MarkNearOutline(s, 1.0, &near);
      for (const OraclePath& band : b.paths) {
        Coverage c = Rasterise(band);
        for (size_t i = 0; i < c.size(); ++i) sum[i] += c[i];
        // The band outlines are added too, and all of them must be marked before the comparison
        // starts, since two bands meet along each of them.
        MarkNearOutline(band, 1.0, &near);
      }
      int overlap = 0, missing = 0;
      for (size_t i = 0; i < sum.size(); ++i) {
        if (!near[i] && sum[i] > 1) ++overlap;
        // Differing from `want` covers both faults: a gap inside the path and paint outside it.
        if (!near[i] && sum[i] != want[i]) ++missing;
      }
      EXPECT_EQ(overlap, 0) << "kind " << kind;
      EXPECT_EQ(missing, 0) << "kind " << kind;
    }
  }
}

}  // namespace
