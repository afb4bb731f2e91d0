// 2D affine transforms: seeded properties (inverses, composition order) and
// the exact values callers rely on.
#include "suite/runtime/xform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

XfMatrix Identity() {
  XfMatrix m;
  XfSetIdentity(&m);
  return m;
}

// Takes the elements row by row: x' = m0*x + m1*y + m2 and y' = m3*x + m4*y + m5, so the third and
// sixth arguments are the translation.
XfMatrix Make(double m0, double m1, double m2, double m3, double m4, double m5) { return XfMatrix{{m0, m1, m2, m3, m4, m5}}; }

// Goes through the rounding XfTransformPoints, which works in place, so the result is a whole
// point and not the exact image.
POINT Apply(const XfMatrix& m, LONG x, LONG y) {
  POINT p{x, y};
  XfTransformPoints(&p, &m, 1);
  return p;
}

// A random well-conditioned transform built from the library's own steps.
XfMatrix RandomTransform(std::mt19937& rng) {
  // Angles are in millionths of a degree, so this range is one whole turn either way.
  std::uniform_int_distribution<LONG> angle(-360000000, 360000000), coord(-100000, 100000);
  // The lower bound keeps the determinant well away from zero; a scale near 0 would make XfInvert
  // refuse the matrix.
  std::uniform_real_distribution<double> scale(0.2, 5.0);
  std::uniform_int_distribution<LONG> skew(-30000000, 30000000);
  XfMatrix m = Identity();
  XfRotateAbout(&m, angle(rng), coord(rng), coord(rng));
  // About half of the transforms are mirrored, on x only, so both signs of the determinant are
  // tried. The order in which the arguments draw from rng is unspecified, so tests may rely on a
  // transform's properties but not on its exact elements.
  XfScaleAbout(&m, scale(rng) * (rng() & 1 ? -1 : 1), scale(rng), coord(rng), coord(rng));
  XfSkewAbout(&m, skew(rng), skew(rng), coord(rng), coord(rng));
  XfTranslate(&m, coord(rng), coord(rng));
  return m;
}

TEST(Xform, RandomTransformsTimesTheirInverseGiveTheIdentity) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 500; ++i) {
    XfMatrix m = RandomTransform(rng), inv = m;
    ASSERT_EQ(XfInvert(&inv), 1);
    XfMatrix both = m;
    XfConcat(&both, &inv);
    const XfMatrix id = Identity();
    for (int k = 0; k < 6; ++k) {
      // Elements 2 and 5 are translations, sums of large products that cancel to 0, so their
      // absolute error is larger than that of the linear elements.
      double tolerance = (k == 2 || k == 5) ? 1e-6 : 1e-9;
      ASSERT_NEAR(both.m[k], id.m[k], tolerance) << "case " << i << " element " << k;
    }
  }
}

TEST(Xform, InversePointTransformUndoesTheTransform) {
  std::mt19937 rng(77);
  std::uniform_int_distribution<LONG> coord(-200000, 200000);
  for (int i = 0; i < 500; ++i) {
    XfMatrix m = RandomTransform(rng);
    POINT p{coord(rng), coord(rng)}, q = p;
    XfTransformPoints(&q, &m, 1);
    // Takes the forward matrix and solves for the original point; passing an already inverted
    // matrix would apply the transform a second time.
    XfInverseTransformPoints(&q, &m, 1);
    // One unit of rounding on the way there may grow by the inverse's stretch.
    XfMatrix inv = m;
    XfInvert(&inv);
    // The added 1 covers the final rounding. If m shrinks by 0.2 in some direction, its inverse
    // stretches by 5 and the slack is 6.
    double slack = 1.0 + XfGetMaxScale(&inv);
    ASSERT_LE(std::fabs(static_cast<double>(q.x) - p.x), slack) << i;
    ASSERT_LE(std::fabs(static_cast<double>(q.y) - p.y), slack) << i;
  }
}

TEST(Xform, ConcatAppliesTheFirstThenTheSecond) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<LONG> coord(-50000, 50000);
  for (int i = 0; i < 300; ++i) {
    XfMatrix p = RandomTransform(rng), q = RandomTransform(rng), pq = p;
    XfConcat(&pq, &q);
    double x = coord(rng), y = coord(rng);
    // The expected value is worked out in doubles, p first and then q, so no point rounding hides
    // a wrong order. The tolerance below grows with the size of the result.
    double px = p.m[0] * x + p.m[1] * y + p.m[2], py = p.m[3] * x + p.m[4] * y + p.m[5];
    double qx = q.m[0] * px + q.m[1] * py + q.m[2], qy = q.m[3] * px + q.m[4] * py + q.m[5];
    ASSERT_NEAR(pq.m[0] * x + pq.m[1] * y + pq.m[2], qx, 1e-6 * (1 + std::fabs(qx))) << i;
    ASSERT_NEAR(pq.m[3] * x + pq.m[4] * y + pq.m[5], qy, 1e-6 * (1 + std::fabs(qy))) << i;
  }
  // Order shown in small numbers: the origin moves to 10 and is then doubled to 20. Scaling first
  // would leave it at 10.
  XfMatrix t = Identity(), s = Identity();
  XfSetTranslation(&t, 10, 0);
  XfScaleAbout(&s, 2.0, 2.0, 0, 0);
  XfConcat(&t, &s);
  POINT o = Apply(t, 0, 0);
  EXPECT_EQ(o.x, 20);
  EXPECT_EQ(o.y, 0);
}

TEST(Xform, QuarterTurnAndWholeTurns) {
  XfMatrix m = Identity();
  XfRotate(&m, 90000000);
  // Only near 0, since the cosine of a quarter turn need not come out as an exact zero in doubles;
  // the sines are required to be exact.
  EXPECT_NEAR(m.m[0], 0.0, 1e-12);
  EXPECT_EQ(m.m[1], -1.0);
  EXPECT_EQ(m.m[3], 1.0);
  EXPECT_NEAR(m.m[4], 0.0, 1e-12);
  POINT p = Apply(m, 1000, 0);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 1000);
  std::mt19937 rng(3);
  XfMatrix before = RandomTransform(rng), after = before;
  // Whole turns, zero included, must leave the matrix bit for bit as it was, also about a centre
  // other than the origin. The changes would add up in `after`, so a drift in one pass shows in
  // the later ones too.
  for (LONG turn : {360000000, -720000000, 0}) {
    XfRotate(&after, turn);
    XfRotateAbout(&after, turn, 123, 456);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << turn;
  }
}

// XfTransformPoints rounds halves away from zero, and the Floor variant rounds down: 5 gives 2.5,
// so 3 and 2; -5 gives -2.5, so -3 from both; 1 gives 0.5, so 1 and 0.
TEST(Xform, RoundingOfPoints) {
  XfMatrix half = Make(0.5, 0, 0, 0, 0.5, 0);
  struct Case {
    LONG in, rounded, floored;
  } cases[] = {{5, 3, 2}, {-5, -3, -3}, {4, 2, 2}, {-1, -1, -1}, {1, 1, 0}};
  for (const Case& c : cases) {
    POINT p{c.in, c.in}, f{c.in, c.in};
    XfTransformPoints(&p, &half, 1);
    XfTransformPointsFloor(&f, &half, 1);
    EXPECT_EQ(p.x, c.rounded) << c.in;
    EXPECT_EQ(f.x, c.floored) << c.in;
  }
  // The products are 8000000000 and -8000000000, beyond a 32-bit LONG, so each coordinate stops at
  // the nearest end of the range.
  XfMatrix huge = Make(4.0, 0, 0, 0, -4.0, 0);
  POINT big{2000000000, 2000000000};
  XfTransformPointsClamped(&big, &huge, 1);
  EXPECT_EQ(big.x, 2147483647);
  EXPECT_EQ(big.y, -2147483647 - 1);
}

// A factor of exactly 1 must skip its row, translation included, although the centre is not the
// origin; recomputing it could bring in rounding error.
TEST(Xform, ScaleAboutLeavesAUnitRowAlone) {
  XfMatrix m = Make(1.25, 0.5, 7.0, 0, 1, 0);
  XfMatrix before = m;
  XfScaleAbout(&m, 1.0, 2.0, 100, 100);
  EXPECT_EQ(m.m[0], before.m[0]);
  EXPECT_EQ(m.m[1], before.m[1]);
  EXPECT_EQ(m.m[2], before.m[2]);
  XfMatrix id = Identity();
  XfScaleAbout(&id, 1.0, 2.0, 100, 100);
  // Scaling y by 2 about 100 gives 100 + (150 - 100) * 2 = 200, while x stays.
  POINT p = Apply(id, 100, 150);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 200);
}

// The determinant is 0.000000005, not zero but too small to divide by. A refusal clears the
// matrix, so a caller that still needs the original must keep a copy.
TEST(Xform, InvertRefusesNearlySingularMatrices) {
  XfMatrix m = Make(0.000000005, 0, 3, 0, 1, 4);
  EXPECT_EQ(XfInvert(&m), 0);
  for (double v : m.m) EXPECT_EQ(v, 0.0);
}

TEST(Xform, InverseOfAQuarterTurnTakesTheRowSumPath) {
  XfMatrix m = Identity();
  XfRotate(&m, 90000000);
  XfTranslate(&m, 500, -300);
  m.m[0] = 0.0;  // exactly zero, so the first row alone could not be divided by
  const POINT pts[] = {{0, 0}, {1000, 0}, {-7, 12345}, {99999, -4242}};
  for (POINT p : pts) {
    POINT q = p;
    // A quarter turn with a whole translation takes whole points to whole points, so nothing is
    // lost on the way there and the return must be exact.
    XfTransformPoints(&q, &m, 1);
    XfInverseTransformPoints(&q, &m, 1);
    EXPECT_EQ(q.x, p.x);
    EXPECT_EQ(q.y, p.y);
  }
}

// Matrices whose smallest singular value is at least 1: the round trip
// through the transform and back lands within one unit.
TEST(Xform, InverseAfterTransformReturnsThePointsWithinOne) {
  std::mt19937 rng(31337);
  std::uniform_real_distribution<double> angle(0, 2 * 3.14159265358979), stretch(1.0, 20.0);
  std::uniform_int_distribution<LONG> coord(-1000000, 1000000);
  // Matrices that take the row-sum path first: an exchange of the axes, a
  // quarter turn.
  std::vector<XfMatrix> cases = {Make(0, 1, 0, 1, 0, 0), Make(0, -1, 7, 1, 0, -7)};
  for (int i = 0; i < 400; ++i) {
    // U diag(s1, s2) V with both singular values at least 1.
    double u = angle(rng), v = angle(rng), s1 = stretch(rng), s2 = stretch(rng);
    double cu = std::cos(u), su = std::sin(u), cv = std::cos(v), sv = std::sin(v);
    double flip = (rng() & 1) ? -1 : 1;
    // The product of a rotation by u, the two stretches and a rotation by v, with the second row
    // of the latter negated when flip is -1. The determinant is s1 * s2 * flip, so its size is at
    // least 1.
    cases.push_back(Make(cu * s1 * cv - su * s2 * sv * flip, -cu * s1 * sv - su * s2 * cv * flip, coord(rng) / 10.0,
                         su * s1 * cv + cu * s2 * sv * flip, -su * s1 * sv + cu * s2 * cv * flip, coord(rng) / 10.0));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    const XfMatrix& m = cases[i];
    for (int k = 0; k < 4; ++k) {
      POINT p{coord(rng), coord(rng)};
      // Keep the image within the 32-bit range.
      POINT q = p;
      XfTransformPoints(&q, &m, 1);
      if (std::labs(q.x) > 2000000000 || std::labs(q.y) > 2000000000) continue;
      ASSERT_EQ(XfInverseTransformPoints(&q, &m, 1), 1) << i;
      // Rounding the image moves it by at most 0.5 on each axis, about 0.71 in length, and the
      // inverse does not stretch that. The last rounding adds at most 0.5, so the difference is
      // below 2 and, being whole, at most 1.
      ASSERT_LE(std::labs(q.x - p.x), 1) << "case " << i;
      ASSERT_LE(std::labs(q.y - p.y), 1) << "case " << i;
    }
  }
}

// |m0| < 0.001 and m0 + m3 = 0 make the row sum's pivot 0 although the
// matrix is invertible: the solve takes the other row.
TEST(Xform, InverseWithAVanishingRowSumPivotSolvesOnTheOtherRow) {
  const XfMatrix m = Make(0.0005, 2, 0, -0.0005, 3, 0);
  // Forward: 0.0005 * 2000 + 2 * 100 = 201 and -0.0005 * 2000 + 3 * 100 = 299. Adding the rows
  // cancels x and leaves 5y = 500, so y is 100, but x has to come from a single row.
  POINT p{201, 299};  // the image of (2000, 100)
  ASSERT_EQ(XfInverseTransformPoints(&p, &m, 1), 1);
  EXPECT_EQ(p.x, 2000);
  EXPECT_EQ(p.y, 100);
}

TEST(Xform, InverseOfASingularMatrixLeavesThePoints) {
  // The first sends every point to (5, 5), the second has proportional rows (1 * 4 - 2 * 2 = 0),
  // and the third has a determinant of only 1e-9, which also counts as singular.
  const XfMatrix singular[] = {Make(0, 0, 5, 0, 0, 5), Make(1, 2, 0, 2, 4, 0), Make(1e-5, 0, 3, 0, 1e-4, 4)};
  for (const XfMatrix& m : singular) {
    POINT pts[2] = {{12, -34}, {5600, 78}};
    EXPECT_EQ(XfInverseTransformPoints(pts, &m, 2), 0);
    EXPECT_EQ(pts[0].x, 12);
    EXPECT_EQ(pts[0].y, -34);
    EXPECT_EQ(pts[1].x, 5600);
    EXPECT_EQ(pts[1].y, 78);
    EXPECT_EQ(XfInverseTransformPointsClamped(pts, &m, 2), 0);
  }
}

TEST(Xform, Predicates) {
  XfMatrix translate = Identity();
  XfSetTranslation(&translate, 5, 6);
  // XfIsNotIdentity looks past the translation and XfIsIdentity does not, so both answer 0 here;
  // neither can stand in for the negation of the other.
  EXPECT_EQ(XfIsNotIdentity(&translate), 0);
  EXPECT_EQ(XfIsIdentity(&translate), 0);
  XfMatrix id = Identity();
  EXPECT_EQ(XfIsIdentity(&id), 1);
  // -0.0 equals 0 as a number, yet XfIsIdentity tells them apart, while XfHasSkew takes it as no
  // skew.
  XfMatrix negZero = Make(1, -0.0, 0, 0, 1, 0);
  EXPECT_EQ(XfIsIdentity(&negZero), 0);
  EXPECT_EQ(XfHasSkew(&negZero), 0);
  // Mirrored means a negative determinant, so two negative scales (-2, -2) do not count, and they
  // are still uniform. Deviations of 0.0005 pass as none; 0.01 does not.
  struct Case {
    XfMatrix m;
    BOOL mirrored, axis, positive, uniform, approx;
  } cases[] = {
      {Make(1, 0, 0, 0, 1, 0), 0, 1, 1, 1, 1},
      {Make(-2, 0, 0, 0, 2, 0), 1, 1, 0, 0, 0},
      {Make(-2, 0, 0, 0, -2, 0), 0, 1, 0, 1, 0},
      {Make(1.0005, 0.0005, 0, 0, 1, 0), 0, 1, 1, 1, 1},
      {Make(1, 0.01, 0, 0, 1, 0), 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XfIsMirrored(&c.m), c.mirrored) << c.m.m[0];
    EXPECT_EQ(XfIsAxisAligned(&c.m), c.axis) << c.m.m[0];
    EXPECT_EQ(XfIsPositiveAxisScale(&c.m), c.positive) << c.m.m[0];
    EXPECT_EQ(XfIsUniformAxisScale(&c.m), c.uniform) << c.m.m[0];
    EXPECT_EQ(XfIsIdentityApprox(&c.m), c.approx) << c.m.m[0];
  }
}

TEST(Xform, AnalysisOfRotationAndScale) {
  XfMatrix m = Identity();
  XfScaleAbout(&m, 3.0, 3.0, 0, 0);
  XfRotate(&m, 30000000);
  LONG angle;
  float scale;
  ASSERT_EQ(XfGetSimilarity(&m, &angle, &scale), 1);
  EXPECT_EQ(angle, 30000000);
  EXPECT_NEAR(scale, 3.0f, 1e-5);
  EXPECT_NEAR(XfGetMaxScale(&m), 3.0, 1e-9);
  // Within a thousandth of a degree, looser than the exact angle asked of XfGetSimilarity above.
  EXPECT_NEAR(XfGetRotation(&m), 30000000, 1000);
  float sx, sy;
  XfGetScale(&m, &sx, &sy);
  EXPECT_NEAR(sx, 3.0f, 0.002);
  EXPECT_NEAR(sy, 3.0f, 0.002);

  XfMatrix flip = Make(-2, 0, 0, 0, -2, 0);
  ASSERT_EQ(XfGetSimilarity(&flip, &angle, &scale), 1);
  // A half turn with scale 2 is reported as scale -2 at angle 0, so callers must expect a negative
  // scale.
  EXPECT_EQ(scale, -2.0f);
  EXPECT_EQ(angle, 0);
  XfMatrix sheared = Make(1, 0.5, 0, 0, 1, 0);
  EXPECT_EQ(XfGetSimilarity(&sheared, &angle, &scale), 0);
  XfMatrix stretch = Make(3, 0, 0, 0, 2, 0);
  EXPECT_NEAR(XfGetMaxScale(&stretch), 3.0, 1e-12);
}

TEST(Xform, SignedAngles) {
  // The angle at o from the direction of a to that of b, positive from the x axis towards the y
  // axis; exchanging a and b changes the sign. A direction of zero length gives 0.
  struct Case {
    LONG ox, oy, ax, ay, bx, by, want;
  } cases[] = {
      {0, 0, 1, 0, 0, 1, 90000000},
      {0, 0, 0, 1, 1, 0, -90000000},
      {10, 10, 11, 10, 9, 10, 180000000},
      {0, 0, 1, 0, 1, 1, 45000000},
      {0, 0, 0, 0, 5, 5, 0},                       // a vector too short
      {0, 0, 1000000, 1, 1000000, 1, 0},           // parallel: the cosine never passes 1
      {0, 0, 2000000000, 3, 2000000000, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XfAngleBetween(c.ox, c.oy, c.ax, c.ay, c.bx, c.by), c.want) << c.ax << "," << c.ay;
}

TEST(Xform, BoundsAndSmallReaders) {
  RECT r{9, 9, 9, 9};
  XfBoundPoints(nullptr, 0, &r);
  // The OR is 0 only if all four fields are, so an empty list must overwrite the 9s.
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
  POINT pts[] = {{3, -4}, {-7, 8}, {5, 1}};
  XfBoundPoints(pts, 3, &r);
  EXPECT_EQ(r.left, -7);
  // Top takes the largest y and bottom the smallest, the reverse of a screen rectangle, so the
  // height is top - bottom.
  EXPECT_EQ(r.top, 8);
  EXPECT_EQ(r.right, 5);
  EXPECT_EQ(r.bottom, -4);

  // XfGetTranslation cuts towards zero, -3.7 to -3 and 6.5 to 6; the Rounded variant gives -4 and
  // 7.
  XfMatrix m = Make(1, 2, -3.7, 4, 5, 6.5);
  LONG tx, ty;
  XfGetTranslation(&m, &tx, &ty);
  EXPECT_EQ(tx, -3);
  EXPECT_EQ(ty, 6);
  POINT t;
  XfGetTranslationRounded(&t, &m);
  EXPECT_EQ(t.x, -4);
  EXPECT_EQ(t.y, 7);
  double a, b, c, d;
  XfGetLinear(&m, &a, &b, &c, &d);
  EXPECT_EQ(b, 4.0);  // m3 comes second
  // The linear part goes column by column, unlike Make: the second value is m3 and the third m1.
  // Passing it row by row would transpose the matrix.
  XfSetLinear(&m, 9, 8, 7, 6);
  EXPECT_EQ(m.m[3], 8.0);
  EXPECT_EQ(m.m[1], 7.0);
  double out;
  // Magnitudes this tiny become exactly 0; larger ones only lose their sign.
  XfAbsFlushed(-0.000000005, &out);
  EXPECT_EQ(out, 0.0);
  XfAbsFlushed(-2.5, &out);
  EXPECT_EQ(out, 2.5);
}

}  // namespace
