/*
 * Checks the quaternion functions against rotation matrices, angles about one axis and small sums
 * that can be done by hand. FromAngles makes most of the inputs and ExpectQuatNear compares the
 * results. A quaternion and its negative are the same rotation but count as different here, so
 * signs matter, and QuatNearest is what brings two of them into one hemisphere before blending.
 */
#include "engine/quat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Compares component by component, so q and -q do not match. A tolerance of 0 asks for equal
// values.
void ExpectQuatNear(const Quaternion& a, const Quaternion& b, float tol) {
  EXPECT_NEAR(a.w, b.w, tol);
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

Quaternion FromAngles(float x, float y, float z) {
  Vec3 a = {x, y, z};
  Quaternion q;
  QuatFromAngles(&a, &q);
  return q;
}

TEST(Quat, MatrixOfTheAnglesQuaternionIsTheRotationMatrix) {
  // The fixed seed gives the same 200 cases on every run, so a reported case number can be found
  // again.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> a(-3.1f, 3.1f);
  for (int n = 0; n < 200; ++n) {
    float x = a(rng), y = a(rng), z = a(rng);
    Quaternion q = FromAngles(x, y, z);
    EXPECT_NEAR(QuatLength(&q), 1.0f, 1e-6f);
    Mat4 fromQ, rot;
    QuatToMatrix(&q, &fromQ);
    Mat4Rotation(&rot, x, y, z);
    for (int i = 0; i < 16; ++i) ASSERT_NEAR(fromQ.m[i], rot.m[i], 2e-6f) << "case " << n << " element " << i;
  }
}

TEST(Quat, AnglesRoundTrip) {
  Quaternion q = FromAngles(0.3f, -0.2f, 1.1f);
  Vec3 back;
  QuatToAngles(&q, &back);
  EXPECT_NEAR(back.x, 0.3f, 1e-6f);
  EXPECT_NEAR(back.y, -0.2f, 1e-6f);
  EXPECT_NEAR(back.z, 1.1f, 1e-6f);
}

TEST(Quat, SlerpEndsAndMiddle) {
  Quaternion a = FromAngles(0, 0, 0.2f), b = FromAngles(0, 0, 1.4f), out;
  QuatSlerp(&a, &b, 0.0f, &out);
  ExpectQuatNear(out, a, 1e-6f);
  QuatSlerp(&a, &b, 1.0f, &out);
  ExpectQuatNear(out, b, 1e-6f);
  // Half way about one axis is the half-way angle.
  QuatSlerp(&a, &b, 0.5f, &out);
  // (0.2 + 1.4) / 2 = 0.8 about z.
  ExpectQuatNear(out, FromAngles(0, 0, 0.8f), 1e-6f);
  // Between unrelated rotations the result stays a unit quaternion.
  Quaternion c = FromAngles(1.0f, -0.4f, 2.0f);
  // Changes c in place, negating it if it lies in the other hemisphere from a.
  QuatNearest(&a, &c);
  for (float t : {0.1f, 0.35f, 0.9f}) {
    QuatSlerp(&a, &c, t, &out);
    EXPECT_NEAR(QuatLength(&out), 1.0f, 1e-5f);
  }
}

TEST(Quat, SlerpOfEqualQuaternions) {
  // A dot product of 1 or more returns the first exactly, for any t.
  Quaternion one = {1, 0, 0, 0}, out;
  for (float t : {-2.0f, 0.0f, 0.3f, 1.0f, 5.0f}) {
    // Filled with values no result can have, so that an output left unwritten shows up.
    out = {9, 9, 9, 9};
    QuatSlerp(&one, &one, t, &out);
    EXPECT_EQ(out.w, 1.0f);
    EXPECT_EQ(out.x, 0.0f);
  }
  // The first float above 1 pushes the dot product past 1, where an arc cosine has no value.
  // Getting big.w back, and not 1, shows that the first argument is returned.
  Quaternion big = {1.0000001f, 0, 0, 0}, other = {1, 0, 0, 0};
  QuatSlerp(&big, &other, 0.7f, &out);
  EXPECT_EQ(out.w, big.w);
  // Copies whose dot rounds just below 1 still give themselves.
  Quaternion q = FromAngles(0.3f, -0.2f, 1.1f);
  // Here the angle is almost 0 and so is its sine, so rounding shows and a tolerance is needed.
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    QuatSlerp(&q, &q, t, &out);
    ExpectQuatNear(out, q, 1e-5f);
  }
}

TEST(Quat, NearestFlipsOnlyAcrossTheHemisphere) {
  Quaternion ref = {0, 0, 0, -1}, q = {0, 0, 0, 1};
  // The dot product is -1, so q is negated.
  QuatNearest(&ref, &q);
  EXPECT_EQ(q.z, -1.0f);
  // Negating 0 gives -0, which still compares equal to 0.
  EXPECT_EQ(q.w, 0.0f);
  Quaternion a = FromAngles(0.1f, 0.2f, 0.3f), near = FromAngles(0.2f, 0.1f, 0.5f);
  Quaternion keep = near;
  QuatNearest(&a, &near);
  ExpectQuatNear(near, keep, 0.0f);
  Quaternion far = keep;
  QuatScale(&far, -1.0f);
  // Negating twice restores the exact values, hence the tolerance of 0.
  QuatNearest(&a, &far);
  ExpectQuatNear(far, keep, 0.0f);
}

TEST(Quat, SplineOfEqualPointsIsThatPoint) {
  Quaternion q = FromAngles(0.5f, 0.25f, -1.0f), out;
  for (float t : {0.0f, 0.4f, 1.0f}) {
    QuatSpline(&q, &q, &q, &q, t, &out);
    ExpectQuatNear(out, q, 1e-5f);
  }
  // The curve starts at q1's predecessor and ends at the last point.
  Quaternion q0 = FromAngles(0, 0, 0), q1 = FromAngles(0, 0, 0.3f), q2 = FromAngles(0, 0, 0.6f),
             q3 = FromAngles(0, 0, 0.9f);
  QuatSpline(&q0, &q1, &q2, &q3, 0.0f, &out);
  ExpectQuatNear(out, q0, 1e-6f);
  QuatSpline(&q0, &q1, &q2, &q3, 1.0f, &out);
  ExpectQuatNear(out, q3, 1e-6f);
  QuatSpline(&q0, &q1, &q2, &q3, 0.5f, &out);
  // The four points are 0.3 apart about one axis, so halfway lies at 0.9 / 2 = 0.45.
  ExpectQuatNear(out, FromAngles(0, 0, 0.45f), 1e-6f);
}

TEST(Quat, SmallOperations) {
  Quaternion a = {1, 2, 3, 4}, b = {0.5f, -1, 0, 2}, out;
  QuatAdd(&a, &b, &out);
  EXPECT_EQ(out.w, 1.5f);
  EXPECT_EQ(out.z, 6.0f);
  EXPECT_EQ(QuatDot(&a, &b), 0.5f - 2 + 0 + 8);
  // Scales in place and returns its own argument, so x goes from 1 to 2.
  EXPECT_EQ(QuatScale(&out, 2.0f), &out);
  EXPECT_EQ(out.x, 2.0f);

  Quaternion i = {0, 1, 0, 0}, j = {0, 0, 1, 0};
  // The sum (0, 1, 1, 0) has length sqrt(2), so scaling it to unit length leaves sqrt(0.5) in x
  // and y.
  QuatBisect(&i, &j, &out);
  EXPECT_NEAR(out.x, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(out.y, std::sqrt(0.5f), 1e-6f);
  Quaternion neg = {0, -1, 0, 0};
  QuatBisect(&i, &neg, &out);  // a zero sum stays zero
  // Opposite inputs have no direction between them; dividing by the zero length would give NaN.
  EXPECT_EQ(QuatLength(&out), 0.0f);

  // a reflected through b: b's part of a kept, the rest negated.
  Quaternion r;
  Quaternion u = {0.6f, 0.8f, 0, 0}, w = {1, 0, 0, 0};
  // Twice the part along w, less u: 2 * 0.6 - 0.6 = 0.6 for w and 0 - 0.8 = -0.8 for x.
  QuatReflect(&u, &w, &r);
  EXPECT_NEAR(r.w, 0.6f, 1e-6f);
  EXPECT_NEAR(r.x, -0.8f, 1e-6f);
}

}  // namespace
