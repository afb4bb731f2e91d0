/*
 * Checks the profiles built from bevel parameters, the blending of two parameter sets, and the
 * conversion of glyph point blocks to contours. The glyph tests fill a block through Block,
 * convert it and read the resulting ring back with Points. Straight cases compare exact points,
 * while curved ones are measured against the true curve, since the number of flattened points is
 * left open. A block and the contours made from it are released separately.
 */
#include "engine/bevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/engine/modelling_fixtures.h"

using fixtures::Pt;

namespace {

// The points form a ring, so the walk is bounded by pointCount; no null next marks the end. A
// closing copy of the first point is returned as a point of its own.
std::vector<Pt> Points(const Contour* c) {
  std::vector<Pt> v;
  const ContourPoint* p = c->first;
  for (int i = 0; i < c->pointCount; ++i, p = p->next) v.push_back({p->x, p->y, p->kind});
  return v;
}

// The size check comes first because the loop indexes both vectors by the size of want. When it
// fails it leaves only this helper, and the calling test goes on.
void ExpectPoints(const Contour* c, const std::vector<Pt>& want, const char* what) {
  std::vector<Pt> got = Points(c);
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-6) << what << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-6) << what << " point " << i;
    EXPECT_EQ(got[i].kind, want[i].kind) << what << " point " << i;
  }
}

constexpr int32_t S = kPointSmooth;

// Each params row is kind, bothSides, width, depth. In a profile x is the offset from the outline,
// and y runs from 1 at the front to -1 at the back. A chamfer of width 0.1 and depth 0.2 goes from
// (0, 1) to (0.1, 1 - 0.2 = 0.8), and bothSides mirrors that at the back. At depth 1 the two inner
// points would both be (0.1, 0), so only one is expected.
TEST(Bevel, ProfilesOfEachKind) {
  struct Case {
    const char* what;
    BevelParams params;
    std::vector<Pt> points;
  } cases[] = {
      {"defaults", {0, 1, 0.1f, 0.2f}, {{0, 1}, {0, -1}}},
      {"none, front only", {0, 0, 0.1f, 0.2f}, {{0, 1}, {0, -1}}},
      {"chamfer", {1, 1, 0.1f, 0.2f}, {{0, 1}, {0.1f, 0.8f}, {0.1f, -0.8f}, {0, -1}}},
      {"chamfer, depth 1", {1, 1, 0.1f, 1.0f}, {{0, 1}, {0.1f, 0}, {0, -1}}},
      {"chamfer, front only", {1, 0, 0.1f, 0.2f}, {{0, 1}, {0.1f, 0.8f}, {0.1f, -1}}},
      {"faceted", {2, 1, 1, 1}, {{0, 1}, {0.71f, 0.71f}, {1, 0}, {0.71f, -0.71f}, {0, -1}}},
      {"convex",
       {3, 1, 0.2f, 0.5f},
       {{0, 1}, {0.076f, 0.96f, S}, {0.142f, 0.855f, S}, {0.184f, 0.69f, S}, {0.2f, 0.5f, S},
        {0.2f, -0.5f, S}, {0.184f, -0.69f, S}, {0.142f, -0.855f, S}, {0.076f, -0.96f, S}, {0, -1}}},
      {"concave",
       {4, 0, 1, 1},
       {{0, 1}, {0.08f, 0.62f, S}, {0.29f, 0.29f, S}, {0.62f, 0.08f, S}, {1, 0}, {1, -1}}},
      {"square step", {5, 1, 0.1f, 0.2f}, {{0, 1}, {0, 0.8f}, {0.1f, 0.8f}, {0.1f, -0.8f}, {0, -0.8f}, {0, -1}}},
      {"double step",
       {6, 0, 0.2f, 0.4f},
       {{0, 1}, {0, 0.8f}, {0.1f, 0.8f}, {0.1f, 0.6f}, {0.2f, 0.6f}, {0.2f, -1}}},
      {"unknown kind", {9, 1, 0.1f, 0.2f}, {{0, 1}, {0, -1}}},
      {"blended kind", {-1, 1, 0.1f, 0.2f}, {{0, 1}, {0, -1}}},
  };
  for (const Case& c : cases) {
    Contour* p = OlsDefaultProfile(&c.params);
    ASSERT_NE(p, nullptr) << c.what;
    ExpectPoints(p, c.points, c.what);
    EngDisposeContours(p);
  }
}

TEST(Bevel, DefaultsAndBlend) {
  BevelParams d;
  OlsBevelDefaults(&d);
  EXPECT_EQ(d.kind, 0);
  EXPECT_EQ(d.bothSides, 1);
  EXPECT_EQ(d.width, 0.1f);
  EXPECT_EQ(d.depth, 0.2f);
  BevelParams a = {1, 0, 0.1f, 0.2f}, b = {3, 1, 0.3f, 0.6f}, out = {};
  // Halfway, width is (0.1 + 0.3) / 2 = 0.2 and depth (0.2 + 0.6) / 2 = 0.4. Two different kinds
  // have no middle, so the result is -1, which OlsDefaultProfile turns into the plain straight
  // profile.
  OlsBlendProfiles(&out, &a, &b, 0.5f);
  EXPECT_EQ(out.kind, -1);
  EXPECT_EQ(out.bothSides, 1);
  EXPECT_FLOAT_EQ(out.width, 0.2f);
  EXPECT_FLOAT_EQ(out.depth, 0.4f);
  OlsBlendProfiles(&out, &a, &a, 0.25f);
  EXPECT_EQ(out.kind, 1);
  EXPECT_EQ(out.bothSides, 0);
  // With one input missing the output keeps what it held, so the 5 must survive.
  BevelParams untouched = {5, 5, 5, 5};
  OlsBlendProfiles(&untouched, &a, nullptr, 0.5f);
  EXPECT_EQ(untouched.kind, 5);
}

// One point of a block in font units, 1000 to the engine unit. The on field is 1 for a point on
// the curve and 0 for a control point.
struct GlyphPoint {
  uint8_t on;
  int16_t contour, x, y;
};

// The caller frees the block. EXPECT is used because a failing ASSERT returns without a value,
// which a function returning Ptr does not allow.
Ptr Block(const std::vector<GlyphPoint>& pts, int16_t contours) {
  Ptr b = TextNewGlyphBlock((int16_t)pts.size());
  EXPECT_NE(b, nullptr);
  TextSetGlyphContourCount(b, contours);
  for (size_t i = 0; i < pts.size(); ++i) TextSetGlyphPoint(b, (int)i, pts[i].on, pts[i].contour, pts[i].x, pts[i].y);
  return b;
}

TEST(Glyph, SquareBecomesAClosedReversedContour) {
  Ptr b = Block({{1, 0, 0, 0}, {1, 0, 0, 1000}, {1, 0, 1000, 1000}, {1, 0, 1000, 0}}, 1);
  Contour* c = TextGlyphPointsToContours(b, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->next, nullptr);
  // Drawn clockwise as fonts draw outer contours, it now runs counter-clockwise.
  ExpectPoints(c, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, "square");
  EXPECT_EQ(EngContourOrientation(c), 1);
  EngDisposeContours(c);
  TextFreeGlyphBlock(b);
}

TEST(Glyph, NearlyStraightOnCurvePointsAreSmooth) {
  // (500, 500) lies almost on the line from (0, 0) to (1000, 1001).
  Ptr b = Block({{1, 0, 0, 0}, {1, 0, 500, 500}, {1, 0, 1000, 1001}, {1, 0, 0, 800}}, 1);
  Contour* c = TextGlyphPointsToContours(b, 0);
  ASSERT_NE(c, nullptr);
  // Reversed: the closing copy of (0, 0), (0, 0.8), (1, 1.001), (0.5, 0.5), (0, 0).
  std::vector<Pt> v = Points(c);
  // Reversal moves the block's second point to index 3. The path turns there by only about 0.06
  // degrees, while (0, 0.8) at index 1 is a sharp corner.
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[3].x, 0.5f);
  EXPECT_EQ(v[3].kind, kPointSmooth);
  EXPECT_EQ(v[1].kind, kPointCorner);
  EngDisposeContours(c);
  TextFreeGlyphBlock(b);
}

TEST(Glyph, FlattenedContoursAreSortedClosedAndStartNearTheOrigin) {
  // A small square comes first in the block, a curved contour (on (0,0),
  // a cubic to (1000,0)) second.
  Ptr b = Block({{1, 0, 2000, 0}, {1, 0, 2000, 100}, {1, 0, 2100, 100}, {1, 0, 2100, 0},
                 {1, 1, 0, 0}, {0, 1, 0, 1000}, {0, 1, 1000, 1000}, {1, 1, 1000, 0}},
                2);
  Contour* c = TextGlyphPointsToContours(b, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->next, nullptr);
  EXPECT_EQ(c->next->next, nullptr);
  // Largest box first: the curved contour.
  float x0, x1, y0, y1;
  // The curve peaks at y = 750, so its box is 1 by 0.75, against 0.1 by 0.1 for the square. An x1
  // of 1 tells them apart, as the square reaches 2.1.
  EngContourBounds(c, &x0, &x1, &y0, &y1);
  EXPECT_FLOAT_EQ(x1, 1.0f);
  std::vector<Pt> v = Points(c);
  EXPECT_GT(v.size(), 8u);
  // Closed by a copy of the first point; no point repeats the one before.
  EXPECT_EQ(v.front().x, v.back().x);
  EXPECT_EQ(v.front().y, v.back().y);
  for (size_t i = 1; i + 1 < v.size(); ++i) EXPECT_FALSE(v[i].x == v[i - 1].x && v[i].y == v[i - 1].y) << i;
  // Started (before the closing and reversal) at its point nearest the origin.
  EXPECT_EQ(v.back().x, 0.0f);
  EXPECT_EQ(v.back().y, 0.0f);
  EngDisposeContours(c);
  TextFreeGlyphBlock(b);
}

// One exact curve piece of a case, in font units: a line (2 points), a
// quadratic (3) or a cubic (4).
using Piece = std::vector<std::pair<double, double>>;

// Takes (x, y) in engine units and returns the distance in font units to the nearest of 4001
// samples of the piece. The cubic used below moves at most 3000 units per unit of t, so its
// samples are at most 0.75 apart and a point on it lies within about 0.375 of one. The limit of
// 0.5 in the test leaves room for that gap.
double PieceDistance(double x, double y, const Piece& piece) {
  double best = 1e30;
  for (int k = 0; k <= 4000; ++k) {
    const double t = k / 4000.0, s = 1 - t;
    // Only the first piece.size() weights are set, and the sum below reads no further.
    double w[4];
    switch (piece.size()) {
      case 2: w[0] = s, w[1] = t; break;
      case 3: w[0] = s * s, w[1] = 2 * s * t, w[2] = t * t; break;
      default: w[0] = s * s * s, w[1] = 3 * s * s * t, w[2] = 3 * s * t * t, w[3] = t * t * t;
    }
    double px = 0, py = 0;
    for (size_t i = 0; i < piece.size(); ++i) px += w[i] * piece[i].first, py += w[i] * piece[i].second;
    best = std::min(best, std::hypot(x * 1000 - px, y * 1000 - py));
  }
  return best;
}

// Runs of control points read by their length: two between on-curve points
// are one cubic (as the font manager hands curves out), one is a quadratic,
// and longer runs are quadratics joined at implied midpoints.  Every
// flattened point lies on the case's exact curve, and the named points (the
// curve's middle, the implied on-curve points) are among them.
TEST(Glyph, ControlPointRunsAreReadByTheirLength) {
  // At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, which gives (500, 750), the point (0.5,
  // 0.75) that both pair cases look for.
  const Piece kCubic = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
  // The straight side that closes the contour from its last on-curve point back to the first.
  const Piece kBase = {{1000, 0}, {0, 0}};
  struct Case {
    const char* what;
    std::vector<GlyphPoint> block;
    std::vector<Piece> curve;
    std::vector<std::pair<float, float>> through;  // engine units
  } cases[] = {
      {"pair: cubic",
       {{1, 0, 0, 0}, {0, 0, 0, 1000}, {0, 0, 1000, 1000}, {1, 0, 1000, 0}},
       {kCubic, kBase},
       {{0.5f, 0.75f}}},
      {"pair at the contour's start: the same cubic",
       {{0, 0, 0, 1000}, {0, 0, 1000, 1000}, {1, 0, 1000, 0}, {1, 0, 0, 0}},
       {kCubic, kBase},
       {{0.5f, 0.75f}}},
      {"single: quadratic",
       {{1, 0, 0, 0}, {0, 0, 500, 1000}, {1, 0, 1000, 0}},
       {{{0, 0}, {500, 1000}, {1000, 0}}, kBase},
       {{0.5f, 0.5f}}},
      {"three: quadratics through implied midpoints",
       {{1, 0, 0, 0}, {0, 0, 0, 1000}, {0, 0, 500, 1000}, {0, 0, 1000, 1000}, {1, 0, 1000, 0}},
       {{{0, 0}, {0, 1000}, {250, 1000}}, {{250, 1000}, {500, 1000}, {750, 1000}},
        {{750, 1000}, {1000, 1000}, {1000, 0}}, kBase},
       {{0.25f, 1.0f}, {0.75f, 1.0f}}},
      {"controls only: quadratics all round",
       {{0, 0, 0, 0}, {0, 0, 0, 1000}, {0, 0, 1000, 1000}, {0, 0, 1000, 0}},
       {{{500, 0}, {0, 0}, {0, 500}}, {{0, 500}, {0, 1000}, {500, 1000}}, {{500, 1000}, {1000, 1000}, {1000, 500}},
        {{1000, 500}, {1000, 0}, {500, 0}}},
       {{0.0f, 0.5f}, {0.5f, 1.0f}}},
  };
  for (const Case& k : cases) {
    Ptr b = Block(k.block, 1);
    Contour* c = TextGlyphPointsToContours(b, 1);
    ASSERT_NE(c, nullptr) << k.what;
    std::vector<Pt> v = Points(c);
    EXPECT_GT(v.size(), k.block.size() + 4) << k.what;
    for (size_t i = 0; i < v.size(); ++i) {
      double d = 1e30;
      // A flattened point does not say which piece it came from, so the nearest one counts.
      for (const Piece& piece : k.curve) d = std::min(d, PieceDistance(v[i].x, v[i].y, piece));
      EXPECT_LT(d, 0.5) << k.what << " point " << i << " (" << v[i].x << ", " << v[i].y << ")";
    }
    for (auto [x, y] : k.through) {
      bool found = false;
      for (const Pt& p : v) found = found || (std::fabs(p.x - x) < 1e-6 && std::fabs(p.y - y) < 1e-6);
      EXPECT_TRUE(found) << k.what << ": no point at (" << x << ", " << y << ")";
    }
    // Flattened pieces are smooth; the on-curve ends of the base line turn.
    for (size_t i = 0; i + 1 < v.size(); ++i) {
      // The points (0, 0) and (1, 0) may be of either kind. The last point is left out because it
      // shares its place with the first.
      const bool end = (v[i].x == 0 || v[i].x == 1) && v[i].y == 0;
      EXPECT_TRUE(end || v[i].kind == kPointSmooth) << k.what << " point " << i;
    }
    EngDisposeContours(c);
    TextFreeGlyphBlock(b);
  }
}

TEST(Glyph, ContourStartingWithAControlPointHasNoRepeatedPoint) {
  // The leading control point belongs to a curve that starts at the block's last point, (0, 0),
  // and ends at its second, so the join runs across the end of the block.
  Ptr b = Block({{0, 0, 0, 1000}, {1, 0, 1000, 1000}, {1, 0, 1000, 0}, {1, 0, 0, 0}}, 1);
  Contour* c = TextGlyphPointsToContours(b, 1);
  ASSERT_NE(c, nullptr);
  std::vector<Pt> v = Points(c);
  for (size_t i = 1; i + 1 < v.size(); ++i) EXPECT_FALSE(v[i].x == v[i - 1].x && v[i].y == v[i - 1].y) << i;
  EngDisposeContours(c);
  TextFreeGlyphBlock(b);
}

TEST(Glyph, MalformedBlocksGiveNothing) {
  EXPECT_EQ(TextGlyphPointsToContours(nullptr, 1), nullptr);
  Ptr empty = TextNewGlyphBlock(0);
  EXPECT_EQ(TextGlyphPointsToContours(empty, 1), nullptr);
  TextFreeGlyphBlock(empty);
  // A point count larger than the block.
  Ptr small = TextNewGlyphBlock(2);
  ((uint8_t*)small)[0] = 50;
  // Following the count of 50 would read far past the two points allocated.
  EXPECT_EQ(TextGlyphPointsToContours(small, 1), nullptr);
  TextFreeGlyphBlock(small);
  EXPECT_EQ(TextNewGlyphBlock(-1), nullptr);
}

TEST(Glyph, TypeOneCallsGiveTheirFixedResults) {
  // A non-null start value makes it visible that the call clears the result even when it fails;
  // adv starts at 5 for the same reason.
  Contour* out = (Contour*)1;
  EXPECT_EQ(TextCurveToContour(nullptr, 'A', &out), 0x2C20000);
  EXPECT_EQ(out, nullptr);
  float adv = 5;
  EXPECT_EQ(TextType1CharAdvance(nullptr, 'A', &adv), 0);
  EXPECT_EQ(adv, 0.0f);
  EXPECT_EQ(TextType1Available(nullptr), 0);
  // Errors 0 to -10 each have a status of their own, while -11 and 3, on either side of that
  // range, share 0x50000.
  const struct {
    int error;
    EngStatus status;
  } map[] = {{0, 0},           {-1, 0x2BE0000}, {-2, 0x2BF0000}, {-3, 0x2C00000}, {-4, -108},
             {-5, 0x2C10000},  {-6, 0x2C20000}, {-7, 0x2C30000}, {-8, 0x2C40000}, {-9, 0x2C50000},
             {-10, 0x2C60000}, {-11, 0x50000},  {3, 0x50000}};
  for (const auto& m : map) EXPECT_EQ(TextType1Status(m.error), m.status) << m.error;
}

}  // namespace
