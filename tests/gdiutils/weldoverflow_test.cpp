// The weld's early overflow finding: a result over the node limit is found
// before the crossing search only when the search would certainly have
// grown a set past the limit, and the operation then fails as it did when
// the classification ran into the limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gdiutils/gducombine.h"
#include "gdiutils/gduweld.h"
#include "oracle.h"

namespace {

uint32_t Next(uint32_t* s) {
  *s ^= *s << 13;
  *s ^= *s >> 17;
  *s ^= *s << 5;
  return *s;
}

// A closed polygon through random points: it crosses itself and the
// other operand everywhere, at every angle.
OraclePath Scribble(uint32_t seed, int n, LONG size) {
  uint32_t s = seed * 2654435761u + 1;
  OraclePath p;
  for (int i = 0; i < n; ++i) {
    LONG x = static_cast<LONG>(Next(&s) % static_cast<uint32_t>(size));
    LONG y = static_cast<LONG>(Next(&s) % static_cast<uint32_t>(size));
    if (i == 0) p.Move(x, y);
    else p.Line(x, y);
  }
  p.Close();
  return p;
}

// A long bar and a comb of `teeth` teeth across it, a unit apart when
// `tight`: many crossings in a row on one edge, closer than the counted
// spacing.
OraclePath Bar(LONG length) {
  OraclePath p;
  p.Move(0, 0);
  p.Line(length, 0);
  p.Line(length, 10000);
  p.Line(0, 10000);
  p.Close();
  return p;
}

OraclePath Comb(int teeth, LONG pitch, LONG width) {
  OraclePath p;
  p.Move(0, -200000);
  for (int i = 0; i < teeth; ++i) {
    LONG x = 10 + i * pitch;
    p.Line(x, -200000);
    p.Line(x, 100000);
    p.Line(x + width, 100000);
    p.Line(x + width, -200000);
  }
  p.Line(10 + teeth * pitch + 10, -200000);
  p.Line(10 + teeth * pitch + 10, -300000);
  p.Line(0, -300000);
  p.Close();
  return p;
}

// Stars of n vertices whose spikes cross the other star's many times, with
// curves in place of some edges when `curved`.
OraclePath Curvy(uint32_t seed, int n) {
  OraclePath star = StarPolygon(seed, n, 0, 0, 300000, 1000000);
  OraclePath p;
  p.Move(star.points[0].x, star.points[0].y);
  for (int i = 1; i < n; ++i) {
    PathPoint a = star.points[size_t(i) - 1], b = star.points[size_t(i)];
    if (i % 3 == 0)
      p.Curve(a.x + (b.x - a.x) / 3 + 20000, a.y + (b.y - a.y) / 3, a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3 - 20000,
              b.x, b.y);
    else
      p.Line(b.x, b.y);
  }
  p.Close();
  return p;
}

struct Sets {
  std::vector<WeldPoint> w;
  std::vector<BYTE> t;
  WeldSet a{}, b{};
  // As the weld builds them: the first operand as it is, the second
  // snapped.
  Sets(const OraclePath& pa, const OraclePath& pb) {
    OraclePath both = pa;
    both.Append(pb);
    w.resize(both.points.size());
    t = both.types;
    WeldToWeldSpace(both.points.data(), w.data(), both.count());
    int bounds[3] = {0, pa.count(), both.count()};
    EXPECT_EQ(WeldBuildSet(w.data(), t.data(), bounds, 1, &a, 1), 1);
    EXPECT_EQ(WeldBuildSet(w.data(), t.data(), bounds, 2, &b, 0), 1);
  }
  ~Sets() {
    WeldFreeSet(&a);
    WeldFreeSet(&b);
  }
  // The crossing search of every contour pair; false when it failed.
  bool Search() {
    for (int i = 0; i < a.count; ++i)
      for (int j = 0; j < b.count; ++j)
        if (WeldFindCrossings(&a.contours[i], &b.contours[j]) < 0) return false;
    return true;
  }
};

struct Case {
  std::string name;
  OraclePath a, b;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (int n : {300, 600, 800, 1000, 1200})
    cases.push_back({"stars " + std::to_string(n), StarPolygon(uint32_t(n), n, 0, 0, 300000, 1000000),
                     StarPolygon(uint32_t(n) + 1000, n, 250000, 100000, 300000, 1000000)});
  cases.push_back({"scribbles", Scribble(1, 120, 1000000), Scribble(2, 120, 1000000)});
  cases.push_back({"scribble on stars", StarPolygon(7, 700, 0, 0, 300000, 1000000), Scribble(3, 90, 1000000)});
  cases.push_back({"curved stars", Curvy(5, 900), Curvy(6, 900)});
  cases.push_back({"comb on a bar", Bar(20000000), Comb(900, 20000, 9000)});
  cases.push_back({"tight comb on a bar", Bar(20000000), Comb(1500, 6, 3)});
  // The bar's set the larger, so that its edges are counted: crossings
  // three units apart along them.
  OraclePath barAndMore = Bar(20000000);
  barAndMore.Append(StarPolygon(9, 3000, 50000000, 0, 300000, 1000000));
  cases.push_back({"bar under a tight comb", barAndMore, Comb(700, 6, 3)});
  return cases;
}

TEST(WeldOverflowTest, FoundOnlyWhereTheSearchGrowsASetPastTheLimit) {
  int found = 0;
  for (const Case& c : Cases()) {
    Sets s(c.a, c.b);
    // The question for several limits before the search...
    const int before = std::max(WeldSetNodes(&s.a), WeldSetNodes(&s.b));
    std::vector<int> limits;
    for (int l = before + 1; l < 12000; l += 97) limits.push_back(l);
    std::vector<int> said, counted;
    for (int l : limits) {
      said.push_back(WeldSearchSurelyOverflows(&s.a, &s.b, l));
      counted.push_back(WeldSearchSurelyOverflows(&s.a, &s.b, l, 1));
    }
    // ...against what the search leaves.
    const bool searched = s.Search();
    const int after = std::max(WeldSetNodes(&s.a), WeldSetNodes(&s.b));
    for (size_t i = 0; i < limits.size(); ++i) {
      // Whether it is worth counting decides nothing but that.
      if (said[i]) EXPECT_EQ(counted[i], 1) << c.name << " " << limits[i];
      if (counted[i]) {
        ++found;
        EXPECT_TRUE(!searched || after >= limits[i])
            << c.name << ": over " << limits[i] << " said before the search, " << after << " nodes after it";
      }
    }
    // The answer 1 takes a count that reaches the limit: a limit a few
    // nodes over the start is seen in the big inputs.
    if (c.name == "stars 1000" || c.name == "stars 1200") EXPECT_EQ(said[0], 1) << c.name;
  }
  EXPECT_GT(found, 20);
}

TEST(WeldOverflowTest, NodeCountIsWhatTheSetWrites) {
  Sets s(StarPolygon(3, 400, 0, 0, 300000, 1000000), Curvy(4, 300));
  ASSERT_TRUE(s.Search());
  const WeldSet* sets[2] = {&s.a, &s.b};
  for (const WeldSet* set : sets) {
    std::vector<WeldPoint> p(kWeldOutputNodes);
    std::vector<BYTE> t(kWeldOutputNodes);
    int n = 0;
    ASSERT_EQ(WeldEmitSet(p.data(), t.data(), &n, const_cast<WeldSet*>(set), 1), 1);
    EXPECT_EQ(WeldSetNodes(set), n);
  }
}

// Random 1,000-vertex stars need some 8,000 nodes: every operation fails,
// writes nothing and says so, as when the limit was met after the search.
TEST(WeldOverflowTest, OperationsOverTheLimitFailAndWriteNothing) {
  OraclePath a = StarPolygon(1000, 1000, 0, 0, 300000, 1000000);
  OraclePath b = StarPolygon(2000, 1000, 250000, 100000, 300000, 1000000);
  OraclePath both = a;
  both.Append(b);
  for (int op : {0, 1, 2, 3, 5}) {
    int bounds[4] = {0, a.count(), both.count(), 0};
    std::vector<PathPoint> out(4000, PathPoint{7, 7});
    std::vector<BYTE> t(4000, 0x55);
    int n = -1, ok = -1;
    EXPECT_EQ(GduClipPathFloat(both.points.data(), both.types.data(), both.count(), bounds, op, out.data(), t.data(),
                               4000, &n, &ok),
              0)
        << op;
    EXPECT_EQ(n, 0) << op;
    EXPECT_EQ(ok, 0) << op;
    EXPECT_EQ(out[0].x, 7) << op;
    EXPECT_EQ(t[0], 0x55) << op;
  }
}

}  // namespace
