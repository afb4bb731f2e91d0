// The boolean operations checked against a raster oracle: for a table of
// operand pairs the result's even-odd coverage must equal the boolean of
// the operands' coverage at every pixel away from an outline, and the
// covered areas must agree within 0.2 %.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdiutils/gducombine.h"
#include "oracle.h"

namespace {

struct Pair {
  std::string name;
  OraclePath a, b;
};

std::vector<Pair> Pairs() {
  std::vector<Pair> v;
  v.push_back({"overlapping squares", Square(3000, 3000, 15000, 15000), Square(9000, 8000, 21000, 20000)});
  v.push_back({"opposite directions", Square(3000, 3000, 15000, 15000), Square(9000, 8000, 21000, 20000, false)});
  v.push_back({"nested squares", Square(2000, 2000, 22000, 22000), Square(8000, 8000, 14000, 14000)});
  v.push_back({"disjoint squares", Square(1000, 1000, 8000, 8000), Square(12000, 12000, 20000, 20000)});
  v.push_back({"cross", Square(2000, 9000, 23000, 14000), Square(9000, 2000, 14000, 23000)});
  v.push_back({"two circles", Circle(10000, 12000, 7000), Circle(15000, 12500, 6500)});
  v.push_back({"circle and square", Circle(12000, 12000, 8000), Square(12000, 4000, 22000, 24000)});
  // Seeds 1 to 3 give stars of 20, 40 and 60 vertices, seeds 4 to 6 give 100, 200 and 300. The
  // second star's seed is 100 higher, so the operands differ in shape as well as in place.
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    int n = seed <= 3 ? 20 * static_cast<int>(seed) : 100 * static_cast<int>(seed - 3);
    v.push_back({"random " + std::to_string(seed), StarPolygon(seed, n, 11000, 12000, 3000, 9000),
                 StarPolygon(seed + 100, n, 14000, 12500, 2500, 9500)});
  }
  return v;
}

// Relies on both inputs being 0 or 1, since the logical not yields only those: for a = b = 1, op 2
// gives 1 & 0 = 0. The default branch serves op 3; op 5 is compared group by group as ops 1, 2 and
// 3.
uint8_t Boolean(int op, uint8_t a, uint8_t b) {
  switch (op) {
    case 0: return a | b;
    case 1: return a & b;
    case 2: return a & !b;
    default: return b & !a;
  }
}

void Compare(const std::string& what, int op, const Coverage& a, const Coverage& b, const Coverage& near,
             const PathPoint* pts, const BYTE* types, int n) {
  Coverage r = Rasterise(pts, types, n);
  int bad = 0, want = 0, got = CountSet(r);
  for (size_t i = 0; i < r.size(); ++i) {
    uint8_t w = Boolean(op, a[i], b[i]);
    want += w;
    // Pixels near an outline are left out of this count but still enter want and got, so a gross
    // error there shows in the area check.
    if (!near[i] && r[i] != w) ++bad;
  }
  EXPECT_EQ(bad, 0) << what << " op " << op;
  // The added half keeps an empty expectation strict: with want 0 only got 0 passes. With want
  // 10000 the limit is 20.5, so a difference of 20 passes and 21 fails.
  double tolerance = want * 0.002 + 0.5;
  EXPECT_LE(std::abs(got - want), tolerance) << what << " op " << op << " want " << want << " got " << got;
}

TEST(WeldOracleTest, OperationsMatchTheBooleanOfTheOperands) {
  std::vector<PathPoint> out(4000);
  std::vector<BYTE> outTypes(4000);
  for (const Pair& pr : Pairs()) {
    Coverage ca = Rasterise(pr.a), cb = Rasterise(pr.b), near;
    MarkNearOutline(pr.a, 1.0, &near);
    MarkNearOutline(pr.b, 1.0, &near);
    OraclePath both = pr.a;
    both.Append(pr.b);
    for (int op : {0, 1, 2, 3, 5}) {
      // Set up afresh for each op, because op 5 overwrites it with the ends of its three groups
      // and needs the fourth entry for that.
      int bounds[4] = {0, pr.a.count(), both.count(), 0};
      int n = 0, ok = 0;
      GduClipPathFloat(both.points.data(), both.types.data(), both.count(), bounds, op, out.data(), outTypes.data(),
                       4000, &n, &ok);
      // An empty result is reported as ok 0. Op 5 still gives 1 for these pairs, as its other
      // groups hold nodes.
      bool expectEmpty = (op == 1 && pr.name == "disjoint squares") || (op == 3 && pr.name == "nested squares");
      EXPECT_EQ(ok, expectEmpty ? 0 : 1) << pr.name << " op " << op;
      if (op != 5) {
        Compare(pr.name, op, ca, cb, near, out.data(), outTypes.data(), n);
      } else {
        // The order is asserted before the differences serve as node counts; a descending pair
        // would make one negative.
        ASSERT_LE(bounds[1], bounds[2]);
        ASSERT_LE(bounds[2], bounds[3]);
        ASSERT_EQ(bounds[3], n);
        Compare(pr.name + " (split 1)", 1, ca, cb, near, out.data(), outTypes.data(), bounds[1]);
        Compare(pr.name + " (split 2)", 2, ca, cb, near, out.data() + bounds[1], outTypes.data() + bounds[1],
                bounds[2] - bounds[1]);
        Compare(pr.name + " (split 3)", 3, ca, cb, near, out.data() + bounds[2], outTypes.data() + bounds[2],
                bounds[3] - bounds[2]);
      }
    }
  }
}

}  // namespace
