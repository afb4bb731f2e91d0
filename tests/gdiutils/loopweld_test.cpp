// The loop weld behind the path cleaner: loops of self-crossing subpaths,
// their directions, open subpaths, and the union of overlapping subpaths
// against the raster oracle and the first weld.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdiutils/gducombine.h"
#include "gdiutils/gduloopweld.h"
#include "oracle.h"

namespace {

int Subpaths(const std::vector<BYTE>& t, int n) {
  int k = 0;
  for (int i = 0; i < n; ++i) k += PathIsMove(t[i]) && (i + 1 == n || !PathIsMove(t[i + 1]));
  return k;
}

// Pixels away from the operands' outlines where the coverage differs.
int Bad(const Coverage& got, const Coverage& want, const Coverage& near) {
  int bad = 0;
  for (size_t i = 0; i < got.size(); ++i) bad += !near[i] && got[i] != want[i];
  return bad;
}

// Overlapping subpaths of one path come out as the outline of their union:
// the same pixels as the union the first weld makes of the two as groups,
// and as the oracle's union of the operands, on seeded shapes with straight
// and curved edges.
TEST(LoopWeldTest, UnionOfSeededShapesMatchesTheFirstWeldAndTheOracle) {
  struct Pair {
    std::string name;
    OraclePath a, b;
    int subpaths;  // 0: any (two stars may enclose holes between their spikes)
  };
  std::vector<Pair> pairs = {
      {"squares", Square(2000, 2000, 12000, 12000), Square(7000, 6000, 18000, 17000), 1},
      {"circles", Circle(9000, 10000, 6000), Circle(15000, 13000, 6000), 1},
  };
  for (uint32_t seed = 1; seed <= 6; ++seed)
    pairs.push_back({"stars " + std::to_string(seed), StarPolygon(seed, 24 + 4 * seed, 10000, 11000, 3000, 8000),
                     StarPolygon(seed + 40, 20 + 3 * seed, 14000 + 500 * LONG(seed % 3), 14000, 3000, 8000), 0});
  std::vector<PathPoint> out(13000), first(13000);
  std::vector<BYTE> ot(13000), ft(13000);
  for (const Pair& pr : pairs) {
    SCOPED_TRACE(pr.name);
    OraclePath both = pr.a;
    both.Append(pr.b);
    Coverage ca = Rasterise(pr.a), cb = Rasterise(pr.b), want(ca.size()), near;
    for (size_t i = 0; i < ca.size(); ++i) want[i] = ca[i] || cb[i];
    MarkNearOutline(pr.a, 1.0, &near);
    MarkNearOutline(pr.b, 1.0, &near);
    int n = 0, changed = 0;
    ASSERT_EQ(GduClipPathFloatEx(both.points.data(), both.types.data(), both.count(), out.data(), ot.data(), 13000, &n,
                                 0, 0, &changed),
              1);
    EXPECT_NE(changed, 0);
    if (pr.subpaths) EXPECT_EQ(Subpaths(ot, n), pr.subpaths);
    int bounds[3] = {0, pr.a.count(), both.count()};
    int fn = 0, ok = 0;
    GduClipPathFloat(both.points.data(), both.types.data(), both.count(), bounds, 0, first.data(), ft.data(), 13000,
                     &fn, &ok);
    ASSERT_EQ(ok, 1);
    const Coverage mine = Rasterise(out.data(), ot.data(), n), theirs = Rasterise(first.data(), ft.data(), fn);
    EXPECT_EQ(Bad(mine, want, near), 0);
    EXPECT_EQ(Bad(theirs, want, near), 0);
    EXPECT_EQ(Bad(mine, theirs, near), 0);
  }
}

// Three subpaths crossing each other pairwise: the trace passes from one
// to the next at every crossing and gives the outline of all three.
TEST(LoopWeldTest, ThreeOverlappingSubpathsGiveOneOutline) {
  const OraclePath parts[] = {Circle(9000, 9000, 5000), Circle(15000, 9000, 5000), Square(8000, 12000, 16000, 18000)};
  OraclePath all;
  Coverage want, near;
  for (const OraclePath& part : parts) {
    all.Append(part);
    const Coverage c = Rasterise(part);
    if (want.empty()) want.assign(c.size(), 0);
    for (size_t i = 0; i < c.size(); ++i) want[i] = want[i] || c[i];
    MarkNearOutline(part, 1.0, &near);
  }
  std::vector<PathPoint> out(13000);
  std::vector<BYTE> t(13000);
  int n = 0, changed = 0;
  ASSERT_EQ(GduClipPathFloatEx(all.points.data(), all.types.data(), all.count(), out.data(), t.data(), 13000, &n, 1, 0,
                               &changed),
            1);
  EXPECT_EQ(Subpaths(t, n), 1);
  EXPECT_EQ(Bad(Rasterise(out.data(), t.data(), n), want, near), 0);
}

// A figure-eight (one closed subpath crossing itself once) is cut into its
// two lobes; in loop mode the lobe that runs against the subpath's own
// direction, lying outside the other, is dropped.
TEST(LoopWeldTest, FigureEightLobesAndLoopMode) {
  OraclePath eight;
  eight.Move(2000, 2000);
  eight.Line(12000, 12000);
  eight.Line(12000, 2000);
  eight.Line(2000, 12000);
  eight.Close();
  OraclePath right, left;
  right.Move(7000, 7000);
  right.Line(12000, 12000);
  right.Line(12000, 2000);
  right.Close();
  left.Move(7000, 7000);
  left.Line(2000, 12000);
  left.Line(2000, 2000);
  left.Close();
  Coverage near;
  MarkNearOutline(eight, 1.0, &near);
  std::vector<PathPoint> out(13000);
  std::vector<BYTE> t(13000);
  struct Case {
    int loopMode;
    int subpaths;
    Coverage want;
  } cases[] = {{0, 2, Rasterise(eight)}, {1, 1, Rasterise(right)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loopMode);
    int n = 0, changed = 0;
    ASSERT_EQ(GduClipPathFloatEx(eight.points.data(), eight.types.data(), eight.count(), out.data(), t.data(), 13000,
                                 &n, c.loopMode, 0, &changed),
              1);
    EXPECT_NE(changed, 0);
    EXPECT_EQ(Subpaths(t, n), c.subpaths);
    EXPECT_EQ(Bad(Rasterise(out.data(), t.data(), n), c.want, near), 0);
  }
  // Straight from the loop cutter: closed loops, each ending on its start.
  std::vector<PathPoint> lp;
  std::vector<BYTE> lt;
  int changed = 0;
  ASSERT_EQ(WeldResolveSelfCrossings(eight.points.data(), eight.types.data(), eight.count(), &lp, &lt, 0, 1, &changed), 1);
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(Subpaths(lt, int(lt.size())), 2);
  for (size_t i = 0; i < lt.size(); ++i) {
    if (!PathIsMove(lt[i])) continue;
    size_t e = i;
    while (e + 1 < lt.size() && !PathIsMove(lt[e + 1])) ++e;
    EXPECT_TRUE(lt[i] & PATH_CLOSED);
    EXPECT_TRUE(lt[e] & PATH_CLOSED);
    EXPECT_EQ(lp[i].x, lp[e].x);
    EXPECT_EQ(lp[i].y, lp[e].y);
    EXPECT_EQ(lp[i].x, 7000);
  }
}

// A subpath without crossings comes back as it was; an open one that
// crosses itself gives open loops (0x04 on their last node, no 0x08).
TEST(LoopWeldTest, UncrossedSubpathsStayAndOpenLoopsStayOpen) {
  OraclePath star = StarPolygon(4, 40, 5000, 5000, 2000, 4000);
  std::vector<PathPoint> lp;
  std::vector<BYTE> lt;
  int changed = -1;
  ASSERT_EQ(WeldResolveSelfCrossings(star.points.data(), star.types.data(), star.count(), &lp, &lt, 1, 1, &changed), 1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(lt, star.types);
  ASSERT_EQ(lp.size(), star.points.size());
  for (size_t i = 0; i < lp.size(); ++i) EXPECT_EQ(lp[i].x, star.points[i].x);

  // An open zigzag crossing itself once: 0 to 10000 along the bottom, up,
  // and back across.
  OraclePath open;
  open.Add(0, 0, PATH_MOVE);
  open.Line(10000, 0);
  open.Line(10000, 5000);
  open.Line(5000, -5000);
  ASSERT_EQ(WeldResolveSelfCrossings(open.points.data(), open.types.data(), open.count(), &lp, &lt, 0, 1, &changed), 1);
  EXPECT_EQ(changed, 1);
  ASSERT_GE(Subpaths(lt, int(lt.size())), 2);
  for (size_t i = 0; i < lt.size(); ++i) {
    if (i + 1 < lt.size() && !PathIsMove(lt[i + 1])) continue;
    EXPECT_TRUE(lt[i] & PATH_PIECE) << i;
    EXPECT_FALSE(lt[i] & PATH_CLOSED) << i;
  }
}

// More self-crossings than the work block holds (1,024) fail the cleaning,
// and nothing is reported as written; a few hundred are cut into loops.
TEST(LoopWeldTest, TooManySelfCrossingsFail) {
  for (int teeth : {300, 1100}) {
    SCOPED_TRACE(teeth);
    // A long base line of short pieces, then a zigzag back over it: every
    // tooth crosses another piece of it.
    OraclePath comb;
    comb.Move(0, 0);
    for (int i = 0; i <= teeth; ++i) comb.Line(i * 20 + 15, 0);
    comb.Line(teeth * 20 + 20, 0);
    for (int i = teeth; i >= 0; --i) comb.Line(i * 20 + 10, (i & 1) ? 500 : -500);
    comb.Close();
    std::vector<PathPoint> out(13000);
    std::vector<BYTE> t(13000);
    int n = -1, changed = -1;
    const int r = GduClipPathFloatEx(comb.points.data(), comb.types.data(), comb.count(), out.data(), t.data(), 13000,
                                     &n, 0, 0, &changed);
    if (teeth > 1024) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(n, 0);
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_NE(changed, 0);
    }
  }
}

// A closed square inside another of the same direction is turned round (a
// hole), and subpaths whose move-to lacks 0x08 are written whole.
TEST(LoopWeldTest, NestedSquareBecomesAHoleAndOpenSubpathsStayWhole) {
  OraclePath path = Square(0, 0, 3000, 3000);
  path.Append(Square(1000, 1000, 2000, 2000));
  OraclePath line;
  line.Add(500, 500, PATH_MOVE);
  line.Line(2500, 2500);
  path.Append(line);
  std::vector<PathPoint> p(path.points), out(100);
  std::vector<BYTE> t(path.types), ot(100);
  int n = 0, ok = 0;
  ASSERT_EQ(WeldUniteSubpaths(p.data(), t.data(), path.count(), out.data(), ot.data(), 100, &n, 0, 0, &ok), 1);
  EXPECT_EQ(ok, 1);
  ASSERT_EQ(n, path.count());
  EXPECT_EQ(Subpaths(ot, n), 3);
  EXPECT_EQ(CountSet(Rasterise(out.data(), ot.data(), 10)), 900 - 100);
  EXPECT_EQ(out[10].x, 500);
  EXPECT_EQ(out[11].x, 2500);
}

}  // namespace
