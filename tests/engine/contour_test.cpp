/*
 * Checks the contour type, a ring of points chained to further contours, and the nesting step that
 * sets contour directions. Most tests build contours with the fixtures, run one operation and
 * inspect the ring, its links or its bounds. Closed contours repeat their first point at the end,
 * and many expectations turn on whether that copy is counted, moved or skipped. Contours on the
 * stack are emptied with EngFreeContourList and may then be filled again, while chains of
 * allocated contours go through EngDisposeContours. Released points enter a shared pool.
 */
#include "engine/contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/nesting.h"
#include "tests/engine/modelling_fixtures.h"

using fixtures::Pt;

namespace {

std::vector<Pt> Points(const Contour* c) {
  std::vector<Pt> v;
  const ContourPoint* p = c->first;
  for (int i = 0; i < c->pointCount; ++i, p = p->next) v.push_back({p->x, p->y, p->kind});
  return v;
}

// Every next link must be answered by a prev link, and pointCount steps must lead back to the
// first point, so a wrong count fails as well as a broken link.
void ExpectRingSound(const Contour* c) {
  const ContourPoint* p = c->first;
  for (int i = 0; i < c->pointCount; ++i, p = p->next) ASSERT_EQ(p->next->prev, p);
  EXPECT_EQ(p, c->first);
}

TEST(Contour, ClosedSquareCountsAndOrientation) {
  Contour c = {};
  // Fill adds the closing copy unless its last argument is false, so four corners give a
  // pointCount of 5. EngContourPointCount leaves the copy out.
  fixtures::Fill(&c, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EngMarkClosedContours(&c);
  EXPECT_EQ(c.closed, 1);
  EXPECT_EQ(c.pointCount, 5);
  EXPECT_EQ(EngContourPointCount(&c), 4);
  EXPECT_EQ(EngContourOrientation(&c), 1);
  EngReverseContour(&c);
  ExpectRingSound(&c);
  EXPECT_EQ(EngContourOrientation(&c), 0);
  // The old last point is first: the closing copy of (0, 0).
  EXPECT_EQ(c.first->x, 0.0f);
  EXPECT_EQ(c.first->next->x, 0.0f);
  EXPECT_EQ(c.first->next->y, 1.0f);
  EngFreeContourList(&c);

  // Without the copy the contour stays open, and both ways of counting agree on 3.
  fixtures::Fill(&c, {{0, 0}, {1, 0}, {1, 1}}, false);
  EngMarkClosedContours(&c);
  EXPECT_EQ(c.closed, 0);
  EXPECT_EQ(EngContourPointCount(&c), 3);
  EngFreeContourList(&c);
}

TEST(Contour, InsertAfterAndAtFront) {
  Contour c = {};
  ContourPoint* a = EngAddContourPoint(&c, 1, 0, kPointCorner);
  EngAddContourPoint(&c, 3, 0, kPointCorner);
  // The place is chosen by the last argument: a point to follow, kEngPointAtFront for a new first
  // point, or null for the end. Starting from 1 and 3, the three calls must give 0 to 4 in order.
  EngAddContourPointAfter(&c, 2, 0, kPointSmooth, a);
  EngAddContourPointAfter(&c, 0, 0, kPointCorner, kEngPointAtFront);
  EngAddContourPointAfter(&c, 4, 0, kPointCorner, nullptr);
  ExpectRingSound(&c);
  std::vector<Pt> v = Points(&c);
  ASSERT_EQ(v.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i].x, (float)i);
  EXPECT_EQ(v[2].kind, kPointSmooth);
  EngFreeContourList(&c);
}

TEST(Contour, CopyMirrorSwap) {
  Contour a = {}, b = {};
  fixtures::Fill(&a, {{1, 2}, {3, 4, kPointSmooth}, {5, 6}}, false);
  a.first->startNormal = {0.5f, 0.25f};
  a.first->next->endNormal = {0.75f, -1};
  // A marker in the work area shows that copying carries it along with position and normals.
  a.first->work[2] = 7;
  ASSERT_EQ(EngCopyContour(&a, &b), 1);
  ExpectRingSound(&b);
  EXPECT_EQ(b.pointCount, 3);
  EXPECT_EQ(b.first->work[2], 7);
  // Mirroring runs on the copy so that the source can be checked for shared points afterwards.
  EngMirrorPointsX(b.pointCount, b.first);
  EXPECT_EQ(b.first->x, -1.0f);
  EXPECT_EQ(b.first->startNormal.x, -0.5f);
  EXPECT_EQ(b.first->next->endNormal.x, -0.75f);  // smooth: both normals
  EXPECT_EQ(a.first->x, 1.0f);                    // the source is untouched
  // Swapping exchanges x and y in the normals too: (0.5, 0.25) becomes (0.25, 0.5).
  EngSwapXYPoints(a.pointCount, a.first);
  EXPECT_EQ(a.first->x, 2.0f);
  EXPECT_EQ(a.first->y, 1.0f);
  EXPECT_EQ(a.first->startNormal.x, 0.25f);
  EXPECT_EQ(a.first->next->endNormal.y, 0.75f);
  EngFreeContourList(&a);
  EngFreeContourList(&b);
}

TEST(Contour, CopyListKeepsEveryContour) {
  Contour a = {}, b = {};
  fixtures::FillChain(&a, {{{0, 0}, {1, 0}, {0, 1}}, {{5, 5}, {6, 5}, {5, 6}}, {{9, 9}}});
  ASSERT_EQ(EngCopyContourList(&a, &b), 1);
  const Contour* p = &a;
  const Contour* q = &b;
  // The loop stops at the end of the shorter chain; the two null checks after it prove the lengths
  // equal.
  for (; p && q; p = p->next, q = q->next) {
    EXPECT_NE(p->first, q->first);
    EXPECT_EQ(Points(p).size(), Points(q).size());
    EXPECT_EQ(p->first->x, q->first->x);
  }
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(q, nullptr);
  EngFreeContourList(&a);
  EngFreeContourList(&b);
  EXPECT_EQ(b.first, nullptr);
  EXPECT_EQ(b.next, nullptr);
}

// The normal of a segment (dx, dy) is (-dy, dx) scaled to length one. The bottom side (2, 0) gives
// (0, 1), which points into the square.
TEST(Contour, CornerNormalsAreSegmentNormals) {
  Contour c = {};
  fixtures::Fill(&c, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  ASSERT_EQ(EngContourNormals(&c), kEngOK);
  const Vec2 expect[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};  // left-hand, inward for ccw
  const ContourPoint* p = c.first;
  for (int i = 0; i < 4; ++i, p = p->next) {
    EXPECT_FLOAT_EQ(p->startNormal.x, expect[i].x) << i;
    EXPECT_FLOAT_EQ(p->startNormal.y, expect[i].y) << i;
  }
  EngFreeContourList(&c);
}

TEST(Contour, SmoothClosedCurveAveragesAcrossTheSeam) {
  Contour c = {};
  std::vector<Pt> ring = fixtures::Ellipse(0, 0, 1, 1, 8);
  fixtures::Fill(&c, ring);
  ASSERT_EQ(EngContourNormals(&c), kEngOK);
  // Point 0 joins the last segment (from point 7) to its own.
  const ContourPoint* p0 = c.first;
  // The first prev is the closing copy, so the last distinct point is one step further back.
  const ContourPoint* p7 = c.first->prev->prev;
  auto segNormal = [](const ContourPoint* p) {
    Vec2 v = {-(p->next->y - p->y), p->next->x - p->x};
    Vec2Normalize(&v);
    return v;
  };
  Vec2 n0 = segNormal(p0), n7 = segNormal(p7), n1 = segNormal(p0->next);
  // This is the plain average of two unit normals, not scaled back to length one, so it is shorter
  // wherever the curve turns.
  EXPECT_FLOAT_EQ(p0->startNormal.x, (n0.x + n7.x) / 2);
  EXPECT_FLOAT_EQ(p0->startNormal.y, (n0.y + n7.y) / 2);
  EXPECT_FLOAT_EQ(p0->endNormal.x, (n0.x + n1.x) / 2);
  EXPECT_FLOAT_EQ(p7->endNormal.x, (n7.x + n0.x) / 2);  // the last segment wraps to the first
  EngFreeContourList(&c);
}

TEST(Contour, PointInContour) {
  Contour c = {};
  fixtures::Fill(&c, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
  // The cases lie clearly inside or outside; none fixes the answer for a point on an edge.
  struct {
    float x, y;
    int inside;
  } cases[] = {{0, 0, 1}, {2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0.99f, 0.99f, 1}, {0, -1.01f, 0}};
  for (const auto& k : cases) EXPECT_EQ(EngPointInContour(&c, k.x, k.y), k.inside) << k.x << "," << k.y;
  EngFreeContourList(&c);
}

TEST(Contour, RotateStartToSmallestSum) {
  Contour c = {};
  fixtures::Fill(&c, {{11, 1}, {9, 1}, {9, -1}, {11, -1}}, false);
  // Signs do not count in the choice: x + y is smallest at (9, -1), yet (9, 1) is expected. The
  // two are equally far from the origin, and the earlier one wins the tie.
  EngRotateContourStart(&c);
  EXPECT_EQ(c.first->x, 9.0f);
  EXPECT_EQ(c.first->y, 1.0f);
  EngFreeContourList(&c);

  // A closed contour stays closed, its closing copy moving along.
  fixtures::Fill(&c, {{11, 1}, {9, 1}, {9, -1}, {11, -1}});
  // The old closing copy of (11, 1) must go and a new copy of (9, 1) be added, or the ring would
  // hold (11, 1) twice in a row.
  EngRotateContourStart(&c);
  ExpectRingSound(&c);
  std::vector<Pt> v = Points(&c);
  ASSERT_EQ(v.size(), 5u);
  const float xs[5] = {9, 9, 11, 11, 9}, ys[5] = {1, -1, -1, 1, 1};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(v[i].x, xs[i]) << i;
    EXPECT_EQ(v[i].y, ys[i]) << i;
  }
  // The flag is worked out again from the points, which shows that first and last still coincide.
  EngMarkClosedContours(&c);
  EXPECT_EQ(c.closed, 1);
  EngFreeContourList(&c);
}

// Area here means that of the bounding box: the first triangle covers 0.5 but its box is 1 by 1.
// Larger boxes come first, and a stays before c because both have area 1.
TEST(Contour, SortByAreaKeepsOrderOfEqualAreas) {
  Contour* a = EngNewContour();
  Contour* b = EngNewContour();
  Contour* c = EngNewContour();
  Contour* d = EngNewContour();
  fixtures::Fill(a, {{0, 0}, {1, 0}, {1, 1}});      // area 1
  fixtures::Fill(b, {{0, 0}, {3, 0}, {3, 3}});      // 9
  fixtures::Fill(c, {{5, 5}, {6, 5}, {6, 6}});      // 1
  fixtures::Fill(d, {{0, 0}, {2, 0}, {2, 2}});      // 4
  a->next = b;
  b->next = c;
  c->next = d;
  Contour* first = a;
  // Sorting relinks the chain and may change its head, so it takes the address of the head
  // pointer.
  EngSortContoursByArea(&first);
  Contour* order[4] = {b, d, a, c};
  Contour* p = first;
  for (int i = 0; i < 4; ++i, p = p->next) EXPECT_EQ(p, order[i]) << i;
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(first->area, 9.0f);
  EngDisposeContours(first);
}

TEST(Contour, BoundsOffsetAndCentre) {
  Contour c = {};
  fixtures::FillChain(&c, {{{0, 0}, {2, 0}, {2, 1}}, {{-1, 3}, {0, 3}, {0, 4}}});
  float x0, x1, y0, y1;
  EngContoursBounds(&c, &x0, &x1, &y0, &y1);
  EXPECT_EQ(x0, -1.0f);
  EXPECT_EQ(x1, 2.0f);
  EXPECT_EQ(y0, 0.0f);
  EXPECT_EQ(y1, 4.0f);
  // The box runs from (-1, 0) to (2, 4) with its centre at (0.5, 2). Moving that to (10, 10) adds
  // 9.5 to x and 8 to y, so x0 is 8.5 and y1 is 12.
  EngCentreContoursOn(&c, 10, 10);
  EngContoursBounds(&c, &x0, &x1, &y0, &y1);
  EXPECT_EQ(x0, 8.5f);
  EXPECT_EQ(y1, 12.0f);
  // With no points the box comes back inverted, smallest above largest, which callers can test
  // for.
  Contour empty = {};
  EngContourBounds(&empty, &x0, &x1, &y0, &y1);
  EXPECT_GT(x0, x1);
  EngFreeContourList(&c);
}

TEST(Contour, PoolReusesPoints) {
  // The pool is shared between tests, so it is emptied first; otherwise the count of 1 below could
  // include earlier points.
  EngPurgePointPool();
  Contour c = {};
  EngAddCornerPoint(&c, 1, 2);
  ContourPoint* p = c.first;
  EngFreeContourList(&c);
  // Only the address of p is compared, to show that the released point is the one handed out
  // again.
  ContourPoint* q = EngNewPointNode();
  EXPECT_EQ(q, p);
  EXPECT_EQ(q->x, 0.0f);  // handed out cleared
  EngReleasePointNode(q);
  EXPECT_EQ(EngPurgePointPool(), 1);
  EXPECT_EQ(EngPurgePointPool(), 0);
}

TEST(Contour, FullContourRefusesMorePoints) {
  Contour c = {};
  for (int i = 0; i < kContourMaxPoints; ++i) ASSERT_EQ(EngAddPoint(&c, (float)i, 0), 1);
  // A refused point returns 0 and leaves the count as it was.
  EXPECT_EQ(EngAddPoint(&c, 0, 1), 0);
  EXPECT_EQ(c.pointCount, kContourMaxPoints);
  EngFreeContourList(&c);
}

TEST(Nesting, LetterOTurnsTheCounterClockwise) {
  Contour c = {};
  fixtures::FillChain(&c, {fixtures::Ellipse(0, 0, 1, 1, 16, false), fixtures::Ellipse(0, 0, 0.5f, 0.5f, 12)});
  int flag = 7;
  // Both rings are turned: nesting wants the outer one counter-clockwise and the hole clockwise,
  // however they were drawn. The flag starts at 7 so that the write shows.
  EngNestContours(&c, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(EngContourOrientation(&c), 1);
  EXPECT_EQ(EngContourOrientation(c.next), 0);
  EngFreeContourList(&c);
}

TEST(Nesting, DepthDecidesDirection) {
  // A square, a hole in it, an island in the hole, and a separate square
  // beside; chain order is not area order.
  Contour c = {};
  fixtures::FillChain(&c, {
                              {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}},            // island, depth 2
                              {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}},    // outer, depth 0
                              {{20, 0}, {21, 0}, {21, 1}, {20, 1}},            // beside, depth 0
                              {{-5, -5}, {-5, 5}, {5, 5}, {5, -5}},            // hole, depth 1
                          });
  int flag = 0;
  EngNestContours(&c, &flag);
  EXPECT_EQ(flag, 1);
  // Even depths run counter-clockwise and odd ones clockwise. The contours already run that way,
  // so nesting must leave the directions alone, although the island is listed before the contours
  // around it.
  const int expect[4] = {1, 1, 1, 0};
  const Contour* p = &c;
  for (int i = 0; i < 4; ++i, p = p->next) EXPECT_EQ(EngContourOrientation(p), expect[i]) << i;
  // The chain keeps its order.
  EXPECT_EQ(c.first->x, -1.0f);
  EngFreeContourList(&c);
}

TEST(Nesting, FlagCases) {
  struct Case {
    std::vector<std::vector<Pt>> contours;
    int flag;
  } cases[] = {
      {{{{0, 0}, {1, 0}, {1, 1}}}, 0},
      {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 0}, {4, 0}, {4, 1}, {3, 1}}}, 1},
      // The same box twice: the second contains the first's box.
      {{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}}, 0},
  };
  for (const Case& k : cases) {
    Contour c = {};
    fixtures::FillChain(&c, k.contours);
    int flag = 5;
    EngNestContours(&c, &flag);
    EXPECT_EQ(flag, k.flag);
    EngFreeContourList(&c);
  }
  // An empty contour returns without touching the flag.
  Contour empty = {};
  int flag = 5;
  EngNestContours(&empty, &flag);
  EXPECT_EQ(flag, 5);
}

TEST(Nesting, PointSegmentDistanceIsToTheLine) {
  const Segment2 s = {0, 0, 10, 0};
  // The point b lies beyond the segment's end at x = 10. The distance to that end would be about
  // 11.18, but to the endless line it is 5.
  const Vec2 a = {0, 5}, b = {20, 5}, c = {3, -4};
  EXPECT_FLOAT_EQ(EngPointSegmentDistance(&a, &s), 5.0f);
  EXPECT_FLOAT_EQ(EngPointSegmentDistance(&b, &s), 5.0f);
  // A segment of no length has no direction, so the distance is taken to its point: (3, -4) is 5
  // away.
  const Segment2 point = {0, 0, 0, 0};
  EXPECT_FLOAT_EQ(EngPointSegmentDistance(&c, &point), 5.0f);
}

}  // namespace
