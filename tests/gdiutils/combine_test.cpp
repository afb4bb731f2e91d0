// Path cleaning, reversal and the cutting of a path by a kept region.
#include <gtest/gtest.h>

#include <vector>

#include "gdiutils/gducombine.h"
#include "oracle.h"

namespace {

TEST(ReversePathTest, TypeExamples) {
  struct Case {
    // The bytes are not simply mirrored. In the second example the 0x40 after the start moves to
    // the end, while the group 0xC0 0xC0 0x80 keeps its inner order and the new first point gets a
    // start type.
    std::vector<BYTE> in, out;
  } cases[] = {
      {{0x08, 0x40, 0x40, 0x48}, {0x0C, 0x40, 0x40, 0x48}},
      {{0x00, 0x40, 0xC0, 0xC0, 0x80}, {0x04, 0xC0, 0xC0, 0x80, 0x40}},
  };
  // Taken by value because GduReversePath works in place and overwrites c.in.
  for (Case c : cases) {
    std::vector<PathPoint> p;
    // Each x is the point's own index, so the ends show whether the points were reversed too.
    for (size_t i = 0; i < c.in.size(); ++i) p.push_back({static_cast<LONG>(i), 0});
    GduReversePath(p.data(), c.in.data(), static_cast<int>(p.size()));
    EXPECT_EQ(c.in, c.out);
    EXPECT_EQ(p.front().x, static_cast<LONG>(p.size() - 1));
    EXPECT_EQ(p.back().x, 0);
  }
}

// Twice the signed area, summed as trapezoids under each edge; the sign gives the direction.
// Square(0, 0, 3000, 3000) gets its whole sum from the top edge: 6000 * -3000 = -18000000. No edge
// is added from the last point to the first, so the run must repeat its starting point. Widening
// to double keeps the products from overflowing.
double Area2(const std::vector<PathPoint>& p, int from, int n) {
  double s = 0;
  for (int i = from; i + 1 < from + n; ++i) s += (double(p[i].y) + p[i + 1].y) * (double(p[i + 1].x) - p[i].x);
  return s;
}

TEST(CleanPathTest, CleanSubpathIsCopiedAndNestedSquareBecomesAHole) {
  std::vector<PathPoint> out(13000);
  std::vector<BYTE> t(13000);
  int n = 0, changed = -1;
  OraclePath one = StarPolygon(4, 40, 5000, 5000, 2000, 4000);
  ASSERT_EQ(GduClipPathFloatEx(one.points.data(), one.types.data(), one.count(), out.data(), t.data(), 13000, &n, 1, 0,
                               &changed),
            1);
  // Starts as -1, so 0 has to be written by the call: it reports that the subpath needed no
  // change.
  EXPECT_EQ(changed, 0);
  ASSERT_EQ(n, one.count());
  for (int i = 0; i < n; ++i) EXPECT_EQ(out[i].x, one.points[i].x);

  OraclePath nested = Square(0, 0, 3000, 3000);
  nested.Append(Square(1000, 1000, 2000, 2000));
  ASSERT_EQ(GduClipPathFloatEx(nested.points.data(), nested.types.data(), nested.count(), out.data(), t.data(), 13000,
                               &n, 1, 0, &changed),
            1);
  // Five points for each square, the last repeating the first; the area checks below rely on this
  // split at index 5.
  ASSERT_EQ(n, 10);
  EXPECT_LT(Area2(out, 0, 5), 0);  // the outer square keeps its direction
  EXPECT_GT(Area2(out, 5, 5), 0);  // the inner one is turned round: a hole
  Coverage c = Rasterise(out.data(), t.data(), n);
  // A pixel is 100 units wide, so the outer square covers 30 x 30 pixels and the hole 10 x 10.
  EXPECT_EQ(CountSet(c), 900 - 100);
}

TEST(CleanPathTest, OverlappingSquaresAndFigureEightMatchTheOracle) {
  std::vector<PathPoint> out(13000);
  std::vector<BYTE> t(13000);
  OraclePath squares = Square(2000, 2000, 12000, 12000);
  squares.Append(Square(7000, 6000, 18000, 17000));
  OraclePath eight;
  eight.Move(2000, 2000);
  eight.Line(12000, 12000);
  eight.Line(12000, 2000);
  eight.Line(2000, 12000);
  eight.Close();
  struct Case {
    OraclePath* path;
    int wantSubpaths;
    Coverage want;
  } cases[] = {{&squares, 1, {}}, {&eight, 2, {}}};
  Coverage sqA = Rasterise(Square(2000, 2000, 12000, 12000)), sqB = Rasterise(Square(7000, 6000, 18000, 17000));
  cases[0].want.resize(sqA.size());
  // Joined from two separate rasters, so the overlap counts as covered whichever way Rasterise
  // treats overlapping subpaths.
  for (size_t i = 0; i < sqA.size(); ++i) cases[0].want[i] = sqA[i] | sqB[i];
  cases[1].want = Rasterise(eight);
  for (Case& c : cases) {
    int n = 0, changed = 0;
    // Loops of either direction kept (loop mode would drop the lobe of the
    // eight that runs against the whole).
    ASSERT_EQ(GduClipPathFloatEx(c.path->points.data(), c.path->types.data(), c.path->count(), out.data(), t.data(),
                                 13000, &n, 0, 0, &changed),
              1);
    EXPECT_NE(changed, 0);
    int subpaths = 0;
    // A move counts only when something other than a move follows it, so an empty subpath is not
    // taken for a loop.
    for (int i = 0; i + 1 < n; ++i) subpaths += PathIsMove(t[i]) && !PathIsMove(t[i + 1]);
    EXPECT_EQ(subpaths, c.wantSubpaths);
    Coverage got = Rasterise(out.data(), t.data(), n), near;
    // Pixels close to the outline may fall on either side after rounding, so they are left out of
    // the comparison.
    MarkNearOutline(*c.path, 1.0, &near);
    int bad = 0;
    for (size_t i = 0; i < got.size(); ++i)
      if (!near[i] && got[i] != c.want[i]) ++bad;
    EXPECT_EQ(bad, 0);
  }
}

TEST(CombinePathsTest, DifferenceAndUnionMatchTheOracle) {
  struct Pair {
    OraclePath a, b;
  } pairs[] = {
      {Square(2000, 2000, 14000, 14000), Square(8000, 6000, 22000, 20000)},
      {Circle(10000, 12000, 7000), StarPolygon(9, 120, 15000, 12000, 3000, 8000)},
      {StarPolygon(21, 250, 11000, 11000, 4000, 9000), StarPolygon(22, 250, 14000, 14000, 3000, 9000)},
  };
  for (Pair& pr : pairs) {
    // A is rewritten in place as the union, which can need more points than A had. It is therefore
    // copied into a buffer with spare room.
    std::vector<PathPoint> a(13000), out(13000);
    std::vector<BYTE> at(13000), ot(13000);
    for (int i = 0; i < pr.a.count(); ++i) {
      a[i] = pr.a.points[i];
      at[i] = pr.a.types[i];
    }
    int countA = pr.a.count(), n = 0;
    // One call gives both results: out receives B without A, while a and countA become the union
    // of the two.
    ASSERT_EQ(GduCombinePaths(a.data(), at.data(), &countA, 13000, pr.b.points.data(), pr.b.types.data(),
                              pr.b.count(), out.data(), ot.data(), 13000, &n, 1, 1),
              1);
    Coverage ca = Rasterise(pr.a), cb = Rasterise(pr.b), near;
    MarkNearOutline(pr.a, 1.0, &near);
    MarkNearOutline(pr.b, 1.0, &near);
    Coverage diff = Rasterise(out.data(), ot.data(), n), uni = Rasterise(a.data(), at.data(), countA);
    int badDiff = 0, badUnion = 0;
    for (size_t i = 0; i < ca.size(); ++i) {
      if (near[i]) continue;
      // Adds 1 for each pixel where the result differs from B outside A.
      badDiff += diff[i] != (cb[i] && !ca[i]);
      badUnion += uni[i] != (ca[i] || cb[i]);
    }
    EXPECT_EQ(badDiff, 0);
    EXPECT_EQ(badUnion, 0);
  }
}

TEST(CombinePathsTest, EmptyInsideAndCapacity) {
  OraclePath big = Square(0, 0, 10000, 10000), small = Square(2000, 2000, 3000, 3000);
  std::vector<PathPoint> a(100), out(100);
  std::vector<BYTE> at(100), ot(100);
  int countA = 0, n = 0;
  // Empty A: the output is B, and A becomes B.
  ASSERT_EQ(GduCombinePaths(a.data(), at.data(), &countA, 100, small.points.data(), small.types.data(), small.count(),
                            out.data(), ot.data(), 100, &n, 1, 1),
            1);
  EXPECT_EQ(n, small.count());
  EXPECT_EQ(countA, small.count());
  // B inside A: nothing written, A unchanged in shape.
  for (int i = 0; i < big.count(); ++i) {
    a[i] = big.points[i];
    at[i] = big.types[i];
  }
  // The call before turned A into the small square, so the points, types and count all have to be
  // set again.
  countA = big.count();
  ASSERT_EQ(GduCombinePaths(a.data(), at.data(), &countA, 100, small.points.data(), small.types.data(), small.count(),
                            out.data(), ot.data(), 100, &n, 1, 1),
            1);
  EXPECT_EQ(n, 0);
  // The union with a square lying inside A is A itself: 100 x 100 pixels.
  EXPECT_EQ(CountSet(Rasterise(a.data(), at.data(), countA)), 10000);
  // Room too small for the result: refused, nothing written past it.
  OraclePath other = Square(5000, 5000, 15000, 15000);
  std::vector<PathPoint> tiny(3, PathPoint{-9, -9});
  std::vector<BYTE> tinyTypes(3, 0xEE);
  // The capacity passed is 2 although the arrays hold 3, which leaves the last slot as a guard.
  // The first point must also keep its -9: a refusal writes no partial result.
  ASSERT_EQ(GduCombinePaths(a.data(), at.data(), &countA, 100, other.points.data(), other.types.data(), other.count(),
                            tiny.data(), tinyTypes.data(), 2, &n, 0, 1),
            0);
  EXPECT_EQ(tinyTypes[2], 0xEE);
  EXPECT_EQ(tiny[0].x, -9);
}

TEST(CombinePathsTest, OpenPiecesAreTheOutlineOutsideA) {
  OraclePath a = Square(0, 0, 10000, 10000), b = Square(5000, 5000, 15000, 15000);
  // Copies, because GduCombinePaths may write to A and the original is const here only by habit of
  // use, not by type.
  std::vector<PathPoint> pa(a.points), out(4000);
  std::vector<BYTE> ta(a.types), ot(4000);
  int countA = a.count(), n = 0;
  // Both trailing flags are 0 here, and the room given for A is no more than its present count, so
  // A has no space to grow.
  ASSERT_EQ(GduCombinePaths(pa.data(), ta.data(), &countA, countA, b.points.data(), b.types.data(), b.count(),
                            out.data(), ot.data(), 4000, &n, 0, 0),
            1);
  // One open piece: from (10000, 5000) round the outside to (5000, 10000).
  ASSERT_GE(n, 2);
  EXPECT_TRUE(PathIsMove(ot[0]));
  EXPECT_FALSE(ot[n - 1] & PATH_CLOSED);
  // The expected piece runs (10000, 5000), (15000, 5000), (15000, 15000), (5000, 15000), (5000,
  // 10000). B's corner at (5000, 5000) lies inside A and would fail this test.
  for (int i = 0; i < n; ++i) EXPECT_TRUE(out[i].x >= 10000 || out[i].y >= 10000) << i;
}

}  // namespace
