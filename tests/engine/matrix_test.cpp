/*
 * Tests the matrix routines against references built another way: points worked by hand, products
 * of single factors, and the identity. Elements are stored row by row and vectors are rows on the
 * left, so translation sits in m[12] to m[14] and the first factor of a product acts first.
 * Tolerances for the random transforms grow with the largest element, as float rounding does. The
 * generators use fixed seeds, so a run repeats the same cases with the same library.
 */
#include "engine/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr float kPi = 3.14159265358979f;

float MaxAbs(const Mat4& m) {
  float r = 0.0f;
  for (float v : m.m) r = std::max(r, std::fabs(v));
  return r;
}

void ExpectMatNear(const Mat4& a, const Mat4& b, float tol) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// The forward matrix as the plain product of its elementary factors.
Mat4 ForwardByProducts(const ObjectTransform& t) {
  Mat4 m, f;
  Mat4Scale(&m, t.size.x, t.size.y, t.size.z);
  Mat4Translation(&f, t.centreOffset.x, t.centreOffset.y, t.centreOffset.z);
  // The new factor goes on the right, so it acts after those already in m. Writing over an input
  // relies on Mat4Multiply allowing it, which MultiplyMayWriteOverEitherInput checks.
  Mat4Multiply(&m, &f, &m);
  Mat4Scale(&f, t.scale.x, t.scale.y, t.scale.z);
  Mat4Multiply(&m, &f, &m);
  Mat4AxisRotation(&f, kAxisX, t.rotation.x);
  Mat4Multiply(&m, &f, &m);
  Mat4AxisRotation(&f, kAxisY, t.rotation.y);
  Mat4Multiply(&m, &f, &m);
  Mat4AxisRotation(&f, kAxisZ, t.rotation.z);
  Mat4Multiply(&m, &f, &m);
  Mat4Translation(&f, t.position.x, t.position.y, t.position.z);
  Mat4Multiply(&m, &f, &m);
  return m;
}

// Random transforms: sizes and scales of magnitude 0.1..10 (either sign),
// rotations over the whole turn, offsets and positions within 100.
struct TransformSource {
  std::mt19937 rng{20240611u};
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  float Factor() {
    // Uniform in the logarithm, so 0.1 to 1 is drawn about as often as 1 to 10. Zero cannot come
    // up, which keeps the matrices invertible.
    float f = std::exp(Uniform(std::log(0.1f), std::log(10.0f)));
    // The low three bits are zero in about one draw of eight, and the factor is then negative, a
    // mirror.
    return (rng() & 7) == 0 ? -f : f;
  }
  ObjectTransform Next() {
    ObjectTransform t;
    EngInitTransform(&t);
    t.size = {Factor(), Factor(), Factor()};
    t.centreOffset = {Uniform(-100, 100), Uniform(-100, 100), Uniform(-100, 100)};
    t.scale = {Factor(), Factor(), Factor()};
    t.rotation = {Uniform(-kPi, kPi), Uniform(-kPi, kPi), Uniform(-kPi, kPi)};
    t.position = {Uniform(-100, 100), Uniform(-100, 100), Uniform(-100, 100)};
    return t;
  }
};

TEST(Transform, FreshTransformGivesIdentityBothWays) {
  ObjectTransform t;
  EngInitTransform(&t);
  EXPECT_EQ(t.reserved.x, 1.0f);
  EXPECT_EQ(t.reserved.z, 1.0f);
  Mat4 f, i, id;
  EngTransformMatrices(&t, &f, &i);
  Mat4Identity(&id);
  ExpectMatNear(f, id, 0.0f);
  ExpectMatNear(i, id, 0.0f);
}

TEST(Transform, SizeComesBeforeCentreOffset) {
  ObjectTransform t;
  EngInitTransform(&t);
  t.size = {2, 2, 2};
  t.centreOffset = {1, 0, 0};
  t.position = {0, 0, 5};
  Mat4 m;
  EngTransformToMatrix(&t, &m);
  Vec3 p = {1, 0, 0};
  Point4 q;
  Vec3TransformPoint(&p, &m, &q);
  // Size first gives 1 * 2 + 1 = 3; the offset first would give (1 + 1) * 2 = 4.
  EXPECT_FLOAT_EQ(q.x, 3.0f);
  EXPECT_FLOAT_EQ(q.y, 0.0f);
  EXPECT_FLOAT_EQ(q.z, 5.0f);
  EXPECT_FLOAT_EQ(q.w, 1.0f);
}

TEST(Transform, ForwardIsTheProductInItsOrder) {
  TransformSource src;
  for (int n = 0; n < 300; ++n) {
    ObjectTransform t = src.Next();
    Mat4 direct, ref = ForwardByProducts(t);
    EngTransformToMatrix(&t, &direct);
    // The floor of 1 keeps the tolerance from vanishing for small matrices; a largest element of
    // 500 allows 0.001.
    float tol = 2e-6f * std::max(1.0f, MaxAbs(ref));
    for (int i = 0; i < 16; ++i) ASSERT_NEAR(direct.m[i], ref.m[i], tol) << "case " << n << " element " << i;
  }
}

TEST(Transform, InverseUndoesForward) {
  TransformSource src;
  Mat4 id;
  Mat4Identity(&id);
  for (int n = 0; n < 500; ++n) {
    ObjectTransform t = src.Next();
    Mat4 f, inv, p, q;
    EngTransformMatrices(&t, &f, &inv);
    Mat4Multiply(&f, &inv, &p);
    Mat4Multiply(&inv, &f, &q);
    // The terms of the product can reach the two largest elements multiplied, and rounding grows
    // with them: 100 and 50 allow 0.05.
    float tol = 1e-5f * MaxAbs(f) * MaxAbs(inv);
    for (int i = 0; i < 16; ++i) {
      ASSERT_NEAR(p.m[i], id.m[i], tol) << "M*M^-1 case " << n << " element " << i;
      ASSERT_NEAR(q.m[i], id.m[i], tol) << "M^-1*M case " << n << " element " << i;
    }
  }
}

TEST(Transform, SizeOffsetMatricesStripTheParentsSizeAndOffset) {
  TransformSource src;
  for (int n = 0; n < 100; ++n) {
    ObjectTransform t = src.Next();
    Mat4 f, inv, fo, io;
    EngTransformMatrices(&t, &f, &inv);
    EngSizeOffsetMatrices(&t, &f, &inv, &fo, &io);
    // What is left is S(scale)*R*T(position): a point of the child's space
    // meets neither the size nor the centre offset.
    ObjectTransform plain = t;
    plain.size = {1, 1, 1};
    plain.centreOffset = {0, 0, 0};
    Mat4 ref, refInv;
    EngTransformMatrices(&plain, &ref, &refInv);
    ASSERT_NO_FATAL_FAILURE(ExpectMatNear(fo, ref, 2e-5f * std::max(1.0f, MaxAbs(ref))));
    ASSERT_NO_FATAL_FAILURE(ExpectMatNear(io, refInv, 2e-5f * std::max(1.0f, MaxAbs(refInv))));
    // Outputs may be the inputs.
    EngSizeOffsetMatrices(&t, &f, &inv, &f, &inv);
    ExpectMatNear(f, fo, 0.0f);
    ExpectMatNear(inv, io, 0.0f);
  }
}

TEST(Rotation, PositiveAnglesTurnTheNextAxisTowardTheOneAfter) {
  struct Case {
    int16_t axis;
    Vec3 from, to;
  } cases[] = {
      {kAxisX, {0, 1, 0}, {0, 0, 1}},
      {kAxisY, {0, 0, 1}, {1, 0, 0}},
      {kAxisZ, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    Mat4 m;
    Mat4AxisRotation(&m, c.axis, kPi / 2);
    Point4 q;
    Vec3TransformPoint(&c.from, &m, &q);
    EXPECT_NEAR(q.x, c.to.x, 1e-6f) << "axis " << c.axis;
    EXPECT_NEAR(q.y, c.to.y, 1e-6f) << "axis " << c.axis;
    EXPECT_NEAR(q.z, c.to.z, 1e-6f) << "axis " << c.axis;
  }
}

TEST(Rotation, AppliesXThenYThenZ) {
  // (0, 1, 0) about x by 90 degrees goes to (0, 0, 1), which about y goes to
  // (1, 0, 0).  The other order would leave (0, 0, 1).
  Mat4 m;
  Mat4Rotation(&m, kPi / 2, kPi / 2, 0);
  Vec3 p = {0, 1, 0};
  Point4 q;
  Vec3TransformPoint(&p, &m, &q);
  EXPECT_NEAR(q.x, 1.0f, 1e-6f);
  EXPECT_NEAR(q.y, 0.0f, 1e-6f);
  EXPECT_NEAR(q.z, 0.0f, 1e-6f);

  Mat4InverseRotation(&m, kPi / 2, kPi / 2, 0);  // y first, then x
  Vec3TransformPoint(&p, &m, &q);
  // (0, 1, 0) lies on the y axis and stays put; the turn about x then takes it to (0, 0, 1).
  EXPECT_NEAR(q.z, 1.0f, 1e-6f);
}

TEST(Rotation, InverseRotationOfNegatedAnglesUndoesIt) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> a(-kPi, kPi);
  Mat4 id;
  Mat4Identity(&id);
  for (int n = 0; n < 100; ++n) {
    float x = a(rng), y = a(rng), z = a(rng);
    Mat4 r, ri, p;
    Mat4Rotation(&r, x, y, z);
    // Mat4InverseRotation only reverses the order of the axes; negating the angles is left to the
    // caller.
    Mat4InverseRotation(&ri, -x, -y, -z);
    Mat4Multiply(&r, &ri, &p);
    ExpectMatNear(p, id, 1e-6f);
  }
}

TEST(Rotation, MatrixToAnglesRecoversTheAngles) {
  Mat4 m;
  Mat4Rotation(&m, 0.3f, -0.2f, 1.1f);
  Vec3 a;
  EngMatrixToAngles(&m, &a);
  EXPECT_NEAR(a.x, 0.3f, 1e-6f);
  EXPECT_NEAR(a.y, -0.2f, 1e-6f);
  EXPECT_NEAR(a.z, 1.1f, 1e-6f);
  // The matrix is peeled down to the identity on the way.
  Mat4 id;
  Mat4Identity(&id);
  ExpectMatNear(m, id, 1e-6f);

  std::mt19937 rng(11);
  // y stays within 1.5, short of a quarter turn, where x and z would turn about the same line and
  // could not be told apart.
  std::uniform_real_distribution<float> wide(-3.0f, 3.0f), narrow(-1.5f, 1.5f);
  for (int n = 0; n < 200; ++n) {
    float x = wide(rng), y = narrow(rng), z = wide(rng);
    Mat4Rotation(&m, x, y, z);
    EngMatrixToAngles(&m, &a);
    Mat4 back, orig;
    Mat4Rotation(&back, a.x, a.y, a.z);
    // The comparison is between matrices because different angle triples can describe one
    // rotation. orig is built anew since EngMatrixToAngles has consumed m.
    Mat4Rotation(&orig, x, y, z);
    ExpectMatNear(back, orig, 2e-5f);
  }
}

TEST(Rotation, MatrixToAnglesTakesATinyZAsZero) {
  Mat4 m;
  Mat4Identity(&m);
  // This amounts to a z angle of about 0.000005 radians, small enough to be returned as exactly 0.
  m.m[1] = 0.000005f;
  Vec3 a;
  EngMatrixToAngles(&m, &a);
  EXPECT_EQ(a.z, 0.0f);
}

TEST(Rotation, AxisRotationIgnoresUnknownAxis) {
  Mat4 m;
  // Distinct values reveal a stray write, an identity included: an unknown axis leaves the matrix
  // as it was.
  for (int i = 0; i < 16; ++i) m.m[i] = (float)i;
  Mat4 before = m;
  Mat4AxisRotation(&m, 3, 1.0f);
  ExpectMatNear(m, before, 0.0f);
  Mat4AxisRotation(&m, -1, 1.0f);
  ExpectMatNear(m, before, 0.0f);
}

TEST(Rotation, AxisAngleMatchesTheAxisRotationsWhateverTheAxisLength) {
  struct Case {
    Vec3 axis;
    int16_t code;
  } cases[] = {{{0, 0, 2}, kAxisZ}, {{3, 0, 0}, kAxisX}, {{0, 0.5f, 0}, kAxisY}};
  for (const Case& c : cases) {
    Mat4 a, r;
    // Axis lengths of 2, 3 and 0.5 give the same matrices as unit axes, so the caller need not
    // normalise.
    Mat4AxisAngle(&a, c.axis, kPi / 2);
    Mat4AxisRotation(&r, c.code, kPi / 2);
    ExpectMatNear(a, r, 1e-6f);
  }
  // About a slanted axis the axis itself stays where it is.
  Mat4 a;
  Vec3 axis = {1, 2, 3};
  Mat4AxisAngle(&a, axis, 0.7f);
  Point4 q;
  Vec3TransformVector(&axis, &a, &q);
  EXPECT_NEAR(q.x, 1.0f, 1e-5f);
  EXPECT_NEAR(q.y, 2.0f, 1e-5f);
  EXPECT_NEAR(q.z, 3.0f, 1e-5f);
}

TEST(Matrix, MultiplyMayWriteOverEitherInput) {
  Mat4 a, b;
  for (int i = 0; i < 16; ++i) {
    // Small whole numbers keep the sums exact in float, so the results can be compared with no
    // tolerance.
    a.m[i] = (float)(i * 3 % 7) - 2.0f;
    b.m[i] = (float)(i * 5 % 11) - 4.0f;
  }
  Mat4 sep, ina = a, inb = b;
  Mat4Multiply(&a, &b, &sep);
  Mat4Multiply(&ina, &b, &ina);
  Mat4Multiply(&a, &inb, &inb);
  ExpectMatNear(ina, sep, 0.0f);
  ExpectMatNear(inb, sep, 0.0f);
  // Row 0 of the product by hand.
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(sep.m[c], a.m[0] * b.m[c] + a.m[1] * b.m[4 + c] + a.m[2] * b.m[8 + c] + a.m[3] * b.m[12 + c]);
}

TEST(Matrix, Mat3MultiplyAppliesTheFirstFactorFirst) {
  Mat3 s, t, p;
  Mat3Identity(&s);
  s.m[0] = 2.0f;  // scale x by 2
  Mat3Identity(&t);
  t.m[6] = 5.0f;  // then move x by 5
  Mat3Multiply(&s, &t, &p);
  Vec3 in = {1, 1, 9}, out;
  Vec2TransformAffine(&in, &p, &out);
  // 1 * 2 + 5 = 7; moving first would give (1 + 5) * 2 = 12.
  EXPECT_EQ(out.x, 7.0f);
  EXPECT_EQ(out.y, 1.0f);
  EXPECT_EQ(out.z, 9.0f);
}

TEST(Matrix, TransposeRotationTouchesOnlyTheUpperBlock) {
  Mat4 src, dst;
  for (int i = 0; i < 16; ++i) {
    src.m[i] = (float)i;
    dst.m[i] = -1.0f;
  }
  Mat4TransposeRotation(&src, &dst);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Inside the 3 by 3 block the indices are swapped; elsewhere dst keeps its -1.
      float expect = (r < 3 && c < 3) ? src.m[4 * c + r] : -1.0f;
      EXPECT_EQ(dst.m[4 * r + c], expect) << r << "," << c;
    }
  // In place.
  Mat4TransposeRotation(&src, &src);
  // Elements 1 and 4 trade values, so in place one of them must be saved before it is overwritten.
  EXPECT_EQ(src.m[1], 4.0f);
  EXPECT_EQ(src.m[4], 1.0f);
  EXPECT_EQ(src.m[12], 12.0f);
}

TEST(Matrix, PointsAndVectorsThroughAMatrix) {
  Mat4 m;
  Mat4Rotation(&m, 0, 0, kPi / 2);
  m.m[12] = 10.0f;
  m.m[3] = 0.5f;  // a projective column, to see w
  Vec3 p = {1, 0, 0};
  Point4 q;
  Vec3TransformPoint(&p, &m, &q);
  EXPECT_NEAR(q.x, 10.0f, 1e-6f);
  EXPECT_NEAR(q.y, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(q.w, 1.5f);  // not divided out

  Vec3TransformVector(&p, &m, &q);  // no translation, w forced to 1
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.y, 1.0f, 1e-6f);
  EXPECT_EQ(q.w, 1.0f);

  // Input and output the same storage.
  Point4 io = {1, 0, 0, 7};
  // The input's x feeds the output's y, so it must be read before x is overwritten. The 7 in w
  // plays no part; it would have made x 70.
  Vec3TransformPoint((const Vec3*)&io, &m, &io);
  EXPECT_NEAR(io.x, 10.0f, 1e-6f);
  EXPECT_NEAR(io.y, 1.0f, 1e-6f);

  Point4 h = {1, 0, 0, 2};
  Vec4MulMat4(&h, &m, &h);
  // Here the given w of 2 counts: it doubles the translation to 20, and the new w is 1 * 0.5 + 2 =
  // 2.5.
  EXPECT_NEAR(h.x, 20.0f, 1e-6f);
  EXPECT_FLOAT_EQ(h.w, 2.5f);

  Vec3 many[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, outs[3] = {};
  Vec3TransformPoints(many, &m, outs, 3);
  // (0, 1, 0) turns to (-1, 0, 0) and then moves by 10, to x 9.
  EXPECT_NEAR(outs[1].x, 9.0f, 1e-6f);
  EXPECT_NEAR(outs[2].z, 1.0f, 1e-6f);
  Vec3 untouched[1] = {{5, 5, 5}};
  Vec3TransformPoints(many, &m, untouched, 0);
  // A count of zero or less writes nothing.
  Vec3TransformPoints(many, &m, untouched, -3);
  EXPECT_EQ(untouched[0].x, 5.0f);
}

}  // namespace
