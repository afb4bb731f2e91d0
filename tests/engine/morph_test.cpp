/*
 * Checks how curves are cut into nearly straight pieces and how two outlines are blended into one.
 * The curve tests give the flattener a callback and inspect the pieces it gathered. The morph
 * tests build two outlines, ask for a blend at a given fraction and read the result back through
 * its chains. Point counts include the closing point that FillChain adds, so a square counts five.
 * The last two tests run the counting, matching and interpolating steps directly on bare contours.
 */
#include "engine/morph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/bezier.h"
#include "engine/nesting.h"
#include "tests/engine/modelling_fixtures.h"

using fixtures::Pt;

namespace {

struct Pieces {
  std::vector<std::vector<Vec2>> pieces;
  int stopAfter = -1;
};

// Copies the piece's control points, four for a cubic and three for a quadratic, and answers
// nonzero to go on. The piece is stored before the limit is tested, so with stopAfter at 3 the
// third piece is kept and then 3 < 3 ends the run; a negative stopAfter sets no limit.
int Collect(const Vec2* piece, int points, void* data) {
  Pieces* p = (Pieces*)data;
  p->pieces.emplace_back(piece, piece + points);
  return p->stopAfter < 0 || (int)p->pieces.size() < p->stopAfter;
}

// Compares with exact equality, since neighbouring pieces must share the very same end point: even
// a rounding difference would be a gap in the path.
void ExpectChained(const Pieces& p, Vec2 start, Vec2 end) {
  ASSERT_FALSE(p.pieces.empty());
  EXPECT_EQ(p.pieces.front().front().x, start.x);
  EXPECT_EQ(p.pieces.front().front().y, start.y);
  EXPECT_EQ(p.pieces.back().back().x, end.x);
  EXPECT_EQ(p.pieces.back().back().y, end.y);
  for (size_t i = 1; i < p.pieces.size(); ++i) {
    EXPECT_EQ(p.pieces[i].front().x, p.pieces[i - 1].back().x);
    EXPECT_EQ(p.pieces[i].front().y, p.pieces[i - 1].back().y);
  }
}

TEST(Bezier, StraightCubicIsOnePiece) {
  const Vec2 seg[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  Pieces p;
  EXPECT_EQ(EngFlattenCubic(seg, 0.01f, Collect, &p, 10), 1);
  EXPECT_EQ(p.pieces.size(), 1u);
}

TEST(Bezier, QuarterCircleIsSplitWithinTheTolerance) {
  const float k = 0.5522848f;
  const Vec2 seg[4] = {{1, 0}, {1, k}, {k, 1}, {0, 1}};
  struct {
    float tolerance;
    int depth;
    size_t exactly;  // 0: no more than 2^depth
  } cases[] = {{0.01f, 10, 0}, {1e-7f, 4, 16}, {0.5f, 4, 0}};
  // The second case asks for more than four levels can give, so every branch is halved to the
  // limit: 2^4 = 16 pieces. The other two may stop earlier.
  for (const auto& c : cases) {
    Pieces p;
    ASSERT_EQ(EngFlattenCubic(seg, c.tolerance, Collect, &p, c.depth), 1);
    ExpectChained(p, seg[0], seg[3]);
    if (c.exactly) {
      EXPECT_EQ(p.pieces.size(), c.exactly);
    }
    EXPECT_LE(p.pieces.size(), (size_t)1 << c.depth);
    // Only the deep case is held to its tolerance. At depth 4 a piece may be handed over because
    // the levels ran out, with its control points still too far from the chord.
    if (c.depth == 10) {
      EXPECT_GT(p.pieces.size(), 1u);
      for (const auto& piece : p.pieces) {
        const Segment2 chord = {piece[0].x, piece[0].y, piece[3].x, piece[3].y};
        const float len = std::hypot(piece[3].x - piece[0].x, piece[3].y - piece[0].y);
        // The allowance shrinks with the chord: below a length of 0.2, five percent of it is less
        // than 0.01 and takes over.
        const float tol = std::fmin(c.tolerance, 0.05f * len);
        EXPECT_LE(EngPointSegmentDistance(&piece[1], &chord), tol);
        EXPECT_LE(EngPointSegmentDistance(&piece[2], &chord), tol);
      }
    }
  }
}

TEST(Bezier, QuadraticAndStopping) {
  const Vec2 seg[3] = {{0, 0}, {1, 2}, {2, 0}};
  Pieces p;
  ASSERT_EQ(EngFlattenQuadratic(seg, 0.001f, Collect, &p, 10), 1);
  ExpectChained(p, seg[0], seg[2]);
  // Each halving quarters the control point's offset from the middle of the chord: 2 at first,
  // about 0.031 after three halvings. That is still far above 0.001, so eight pieces are not
  // enough.
  EXPECT_GT(p.pieces.size(), 8u);
  for (const auto& piece : p.pieces) {
    const Segment2 chord = {piece[0].x, piece[0].y, piece[2].x, piece[2].y};
    EXPECT_LE(EngPointSegmentDistance(&piece[1], &chord), 0.001f);
  }
  Pieces stop;
  stop.stopAfter = 3;
  EXPECT_EQ(EngFlattenQuadratic(seg, 0.001f, Collect, &stop, 10), 0);
  EXPECT_EQ(stop.pieces.size(), 3u);
}

// An extruded outline of the given cross-section contours.
Outline Extruded(const std::vector<std::vector<Pt>>& contours) {
  Outline o = nullptr;
  // A fatal ASSERT returns without a value, which does not compile in a function that returns an
  // outline, so EXPECT is used.
  EXPECT_EQ(EngNewOutline(&o), kEngOK);
  OutlineRecord* r = *o;
  r->kind = kOutlineExtruded;
  for (int k = kChainPlusX; k <= kChainMinusY; ++k) fixtures::Fill(&r->chains[k], {{0, 1}, {0, -1}}, false);
  if (!contours.empty()) fixtures::FillChain(&r->chains[kChainCross], contours);
  return o;
}

const std::vector<Pt> kSquare = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};

TEST(Morph, SquareGrowsToTheCircleByMidpoints) {
  Outline a = Extruded({kSquare});
  Outline b = Extruded({fixtures::Ellipse(0, 0, 1, 1, 24)});
  Outline m = EngMorphOutlines(a, b, 0.5f, 0.0f);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ((*m)->kind, kOutlineExtruded);
  EXPECT_EQ(EngOutlineChain(m, kChainCross)->pointCount, 25);
  ASSERT_NE(EngGetOutlineMesh(m), nullptr);
  EXPECT_EQ(EngMeshCheck(EngGetOutlineMesh(m)), kEngOK);
  // The matched copy of the square: each side halved, then halved again,
  // and the last eight points split the first eight quarter sides in order,
  // so the top side runs in steps of 0.25 and the bottom in steps of 0.5.
  Outline copy = (*a)->chained;
  ASSERT_NE(copy, nullptr);
  const Contour* c = EngOutlineChain(copy, kChainCross);
  ASSERT_EQ(c->pointCount, 25);
  const ContourPoint* p = c->first;
  for (int i = 0; i <= 8; ++i, p = p->next) {
    EXPECT_EQ(p->x, 1.0f - 0.25f * i) << i;
    EXPECT_EQ(p->y, 1.0f) << i;
    EXPECT_EQ(p->kind, i == 0 || i == 8 ? kPointCorner : kPointSmooth) << i;
  }
  // The loop above left p at index 9. Eight more steps reach index 17, one past the corner (-1,
  // -1) at index 16, and a bottom step of 0.5 from there gives x = -0.5.
  for (int i = 9; i <= 16; ++i) p = p->next;
  EXPECT_EQ(p->x, -0.5f);
  EXPECT_EQ(p->y, -1.0f);
  // The last point still closes the contour.
  EXPECT_EQ(c->first->prev->x, 1.0f);
  EXPECT_EQ(c->first->prev->y, 1.0f);
  EXPECT_EQ((*b)->chained, nullptr);  // the circle needed no matching
  EXPECT_EQ(EngOutlineChain(a, kChainCross)->pointCount, 5);  // a itself unchanged

  // A second morph of the pair reuses the matched copy.
  Outline m2 = EngMorphOutlines(a, b, 0.25f, 0.0f);
  ASSERT_NE(m2, nullptr);
  EXPECT_EQ((*a)->chained, copy);
  EngDisposeOutline(m);
  EngDisposeOutline(m2);
  EngDisposeOutline(a);
  EngDisposeOutline(b);
}

TEST(Morph, MissingContourGrowsFromThePartnersCentroid) {
  Outline a = Extruded({kSquare});
  std::vector<Pt> small = {{5, 5}, {7, 5}, {7, 7}, {5, 7}};
  Outline b = Extruded({kSquare, small});
  // At fraction 0 the blend consists of a's points alone, so the second contour shows what was
  // grown for a before any mixing.
  Outline m = EngMorphOutlines(a, b, 0.0f, 0.0f);
  ASSERT_NE(m, nullptr);
  const Contour* second = EngOutlineChain(m, kChainCross)->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->pointCount, 5);
  const ContourPoint* p = second->first;
  // The centroid of the partner's five points (the closing one included).
  for (int i = 0; i < 5; ++i, p = p->next) {
    // Both sums are 29, so each grown point sits at (5.8, 5.8) and not at the middle (6, 6) of the
    // small square.
    EXPECT_FLOAT_EQ(p->x, (5 + 7 + 7 + 5 + 5) / 5.0f);
    EXPECT_FLOAT_EQ(p->y, (5 + 5 + 7 + 7 + 5) / 5.0f);
    EXPECT_EQ(p->kind, kPointCorner);
  }
  EngDisposeOutline(m);
  EngDisposeOutline(a);
  EngDisposeOutline(b);
}

// A text or extruded outline as the text commands build it: the
// cross-section and the bevel profile, the three other profile chains
// empty.
Outline ProfileOnly(int16_t kind, const std::vector<std::vector<Pt>>& cross, const std::vector<Pt>& profile) {
  Outline o = nullptr;
  EXPECT_EQ(EngNewOutline(&o), kEngOK);
  (*o)->kind = kind;
  fixtures::Fill(&(*o)->chains[kChainPlusX], profile, false);
  fixtures::FillChain(&(*o)->chains[kChainCross], cross);
  return o;
}

TEST(Morph, ProfileOnlyOutlinesMorphWithTheirUnusedChainsEmpty) {
  const std::vector<Pt> flat = {{0, 1}, {0, -1}};
  const std::vector<Pt> chamfer = {{0, 1}, {0.1f, 0.9f}, {0.1f, -0.9f}, {0, -1}};
  std::vector<Pt> small = {{5, 5}, {7, 5}, {7, 7}, {5, 7}};
  struct Case {
    const char* name;
    int16_t kind;
    std::vector<std::vector<Pt>> crossA, crossB;
    std::vector<Pt> profileA, profileB;
  } cases[] = {
      {"same counts, text", kOutlineText, {kSquare}, {fixtures::Reversed(kSquare)}, flat, flat},
      {"more points and a second contour", kOutlineText, {kSquare}, {fixtures::Ellipse(0, 0, 1, 1, 12), small}, flat, chamfer},
      {"extruded", kOutlineExtruded, {kSquare}, {fixtures::Ellipse(0, 0, 1, 1, 9)}, chamfer, flat},
  };
  // The cases differ in which side has to grow. In the second, b has more points in both chains
  // (13 against 5, and 4 against 2). In the third, b has the larger cross-section, 10 against 5,
  // but a the larger profile, 4 against 2, so each outline needs matching.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outline a = ProfileOnly(c.kind, c.crossA, c.profileA);
    Outline b = ProfileOnly(c.kind, c.crossB, c.profileB);
    Outline m = EngMorphOutlines(a, b, 0.5f, 0.5f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ((*m)->kind, c.kind);
    // An empty chain facing another empty one stays empty and does no harm; an empty contour
    // facing a filled one makes the morph fail.
    for (int k = kChainMinusX; k <= kChainMinusY; ++k) EXPECT_EQ(EngOutlineChain(m, k)->pointCount, 0) << k;
    EXPECT_GT(EngOutlineChain(m, kChainPlusX)->pointCount, 0);
    EXPECT_GT(EngOutlineChain(m, kChainCross)->pointCount, 0);
    ASSERT_NE(EngGetOutlineMesh(m), nullptr);
    EXPECT_EQ(EngMeshCheck(EngGetOutlineMesh(m)), kEngOK);
    EngDisposeOutline(m);
    EngDisposeOutline(a);
    EngDisposeOutline(b);
  }
}

TEST(Morph, OnePointContourGrowsByCopies) {
  Outline a = Extruded({kSquare});
  Contour* dot = EngNewContour();
  // Added by hand, this contour really has one point; FillChain would have closed it and made it
  // two.
  EngAddCornerPoint(dot, 3, 4);
  EngOutlineChain(a, kChainCross)->next = dot;
  Outline b = Extruded({kSquare, {{5, 5}, {7, 5}, {7, 7}}});
  Outline m = EngMorphOutlines(a, b, 0.0f, 0.0f);
  ASSERT_NE(m, nullptr);
  const Contour* second = EngOutlineChain(m, kChainCross)->next;
  ASSERT_EQ(second->pointCount, 4);
  const ContourPoint* p = second->first;
  for (int i = 0; i < 4; ++i, p = p->next) {
    EXPECT_EQ(p->x, 3.0f);
    EXPECT_EQ(p->y, 4.0f);
  }
  EngDisposeOutline(m);
  EngDisposeOutline(a);

  // An empty contour cannot grow: the match fails and no morph comes out.
  a = Extruded({kSquare});
  EngOutlineChain(a, kChainCross)->next = EngNewContour();
  EXPECT_EQ(EngMorphOutlines(a, b, 0.5f, 0.0f), nullptr);
  EXPECT_EQ((*a)->chained, nullptr);
  EngDisposeOutline(a);
  EngDisposeOutline(b);
}

TEST(Morph, CountsAndMatching) {
  Contour chain = {};
  fixtures::FillChain(&chain, {{{0, 0}, {4, 0}, {4, 1}}, {{9, 9}}});
  uint16_t* counts = EngContourCounts(&chain);
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 4);
  EXPECT_EQ(counts[2], 2);
  // The allocation itself stores the 3 in element 0, so the test fills in only the counts after
  // it.
  uint16_t* other = EngNewCountArray(3);
  other[1] = 6;
  other[2] = 1;
  other[3] = 3;
  uint16_t* want = EngMaxContourCounts(counts, other);
  ASSERT_NE(want, nullptr);
  // The larger value of {2, 4, 2} and {3, 6, 1, 3} at each place; counts has no third contour, so
  // the 3 of the other array stands.
  const uint16_t expect[4] = {3, 6, 2, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(want[i], expect[i]) << i;
  EXPECT_EQ(EngSameContourCounts(want, want), 1);
  EXPECT_EQ(EngSameContourCounts(want, counts), 0);

  Contour partner = {};
  fixtures::FillChain(&partner, {{{0, 0}}, {{1, 1}}, {{2, 0}, {4, 0}, {3, 3}}});
  // The target counts come from want, not from partner, whose contours have 2, 2 and 4 points.
  // Partner supplies the position of the third contour, which chain lacks.
  ASSERT_EQ(EngMatchPointCounts(&chain, want, &partner), 1);
  uint16_t* after = EngContourCounts(&chain);
  EXPECT_EQ(EngSameContourCounts(after, want), 1);
  // The first contour (0,0),(4,0),(4,1),(0,0): its longest side runs from
  // (4,1) to the closing point (length 5), then the bottom (length 4).
  const ContourPoint* p = chain.first;
  const float xs[6] = {0, 2, 4, 4, 2, 0};
  for (int i = 0; i < 6; ++i, p = p->next) EXPECT_EQ(p->x, xs[i]) << i;
  Vec2 centroid;
  EngContourCentroid(partner.next->next, &centroid);
  EXPECT_FLOAT_EQ(chain.next->next->first->x, centroid.x);
  EngFreeCountArray(&counts);
  EngFreeCountArray(&other);
  EngFreeCountArray(&want);
  EngFreeCountArray(&after);
  EXPECT_EQ(counts, nullptr);
  EngFreeContourList(&chain);
  EngFreeContourList(&partner);
}

TEST(Morph, InterpolationBlendsPointsAndKinds) {
  Contour a = {}, b = {}, out = {};
  fixtures::Fill(&a, {{0, 0}, {2, 0}, {0, 2, kPointSmooth}}, false);
  fixtures::Fill(&b, {{2, 2}, {4, 0, kPointSmooth}, {0, 4}}, false);
  ASSERT_EQ(EngInterpolateContours(&out, &a, &b, 0.25f), 1);
  ASSERT_EQ(out.pointCount, 3);
  EXPECT_FLOAT_EQ(out.first->x, 0.5f);
  EXPECT_FLOAT_EQ(out.first->next->x, 2.5f);
  EXPECT_EQ(out.first->kind, kPointCorner);
  // A point stays a corner only when both sources are corners; the second and third points are
  // smooth on one side each and come out smooth.
  EXPECT_EQ(out.first->next->kind, kPointSmooth);
  EXPECT_EQ(out.first->prev->kind, kPointSmooth);
  // The blended side runs from (0.5, 0.5) to (2.5, 0), so its direction is (2, -0.5) and its
  // length sqrt(4.25). The normal's y is the direction's x over that length.
  EXPECT_FLOAT_EQ(out.first->startNormal.y, 2.0f / std::sqrt(4.25f));  // normals computed
  EngFreeContourList(&a);
  EngFreeContourList(&b);
  EngFreeContourList(&out);
}

}  // namespace
