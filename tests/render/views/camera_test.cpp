/*
 * Checks the wire camera's projection, window, axes and movement against values worked out by
 * hand. The camera is global state changed through setters, so the tests start from a reset and
 * then read back what the setters produced. A seeded round trip covers the general case, where the
 * view matrix and its inverse have to cancel out.
 */
#include "render/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fetches the matrix on every call, so the result reflects the camera settings in force at that
// moment.
Point4 Project(float x, float y, float z) {
  Mat4 m;
  EngGetViewMatrix(&m);
  Vec3 p = {x, y, z};
  Point4 out;
  EngProjectVertex(&p, &m, &out);
  return out;
}

TEST(WireCamera, ResetCameraProjectsAlongTheViewingAxis) {
  EngResetWireCamera();
  Point4 a = Project(0, 0, 5);
  EXPECT_FLOAT_EQ(a.x, 0);
  EXPECT_FLOAT_EQ(a.y, 0);
  EXPECT_FLOAT_EQ(a.w, 1);
  // The eye is at z = 6 and the plane at 5, so w is the depth measured in view distances: 1 on the
  // plane and 2 at z = 4.
  EXPECT_FLOAT_EQ(Project(0, 0, 4).w, 2);
  // A point to the right and above lands right and above on the plane.
  Point4 b = Project(1, 2, 5);
  EXPECT_FLOAT_EQ(b.x, 1);
  EXPECT_FLOAT_EQ(b.y, 2);
}

TEST(WireCamera, LensWindowFollowsTheDistance) {
  EngResetWireCamera();
  EngSetViewDistance(2);
  EngSetLensWindow(50);
  CameraWindow w;
  EngGetViewWindow(&w);
  EXPECT_FLOAT_EQ(w.left, -1);
  EXPECT_FLOAT_EQ(w.top, 1);
  EXPECT_FLOAT_EQ(w.right, 1);
  EXPECT_FLOAT_EQ(w.bottom, -1);
}

TEST(WireCamera, FitWindowKeepsTheLargerSide) {
  struct Case {
    float ratio, width, height;
  };
  // The ratio is height over width. From a 2 x 2 window, 0.75 keeps the width and lowers the
  // height to 1.5, while 2 keeps the height and narrows the width to 1.
  const Case cases[] = {{0.75f, 2, 1.5f}, {2, 1, 2}, {1, 2, 2}};
  for (const Case& c : cases) {
    EngResetWireCamera();
    EngSetViewWindow(2, 2);
    EngFitWindow(c.ratio);
    CameraWindow w;
    EngGetViewWindow(&w);
    EXPECT_FLOAT_EQ(w.right - w.left, c.width) << c.ratio;
    EXPECT_FLOAT_EQ(w.top - w.bottom, c.height) << c.ratio;
    EXPECT_FLOAT_EQ(w.left + w.right, 0) << c.ratio;
  }
}

TEST(WireCamera, ParallelEyeLiesFarBehindThePlane) {
  EngResetWireCamera();
  Vec3 eye;
  EngGetEyePosition(&eye);
  EXPECT_FLOAT_EQ(eye.z, 6);  // origin 5, distance 1 against N = -z
  EngSetProjectionKind(kProjectionParallel);
  EngGetEyePosition(&eye);
  EXPECT_FLOAT_EQ(eye.x, 0);
  // The plane's origin at 5 plus 1000, in place of the view distance of 1 used in perspective.
  EXPECT_FLOAT_EQ(eye.z, 1005);
  // Parallel projection keeps w at 1 whatever the depth.
  EXPECT_FLOAT_EQ(Project(0, 0, -50).w, 1);
}

TEST(WireCamera, RollTurnsTheScreenAxes) {
  EngResetWireCamera();
  EngRollView(3.14159265f / 2);
  Vec3 u, v, n;
  EngGetViewAxes(&u, &v, &n);
  EXPECT_NEAR(u.x, 0, 1e-6);
  // A positive quarter roll turns the axis that pointed right so that it points down, clockwise as
  // seen from the eye.
  EXPECT_NEAR(u.y, -1, 1e-6);
  EXPECT_NEAR(v.x, 1, 1e-6);  // U x N
  EXPECT_NEAR(v.y, 0, 1e-6);
  EXPECT_FLOAT_EQ(n.z, -1);
}

TEST(WireCamera, ViewMatrixAndItsInverseUndoEachOther) {
  // Seeded placements: a world point through the view matrix and back
  // through the inverse comes out where it started.
  uint32_t seed = 12345;
  // Takes 16 bits of the state and scales them to -1 to 1; the fixed seed makes a failure
  // repeatable.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (float)((seed >> 8) & 0xFFFF) / 65535.0f * 2 - 1;
  };
  for (int i = 0; i < 200; ++i) {
    EngResetWireCamera();
    EngSetViewAngles(next() * 3, next() * 3, next() * 3);
    EngSetViewOrigin(next() * 10, next() * 10, next() * 10);
    // Stays between 0.5 and 2.5, so the distance never reaches zero.
    EngSetViewDistance(1.5f + next());
    EngSetProjectionKind(i % 2 ? kProjectionParallel : kProjectionPerspective);
    Mat4 fwd, inv;
    EngGetViewMatrix(&fwd);
    EngGetInverseViewMatrix(&inv);
    Vec3 o;
    EngGetViewOrigin(&o);
    Vec3 n;
    EngGetViewNormal(&n);
    // Two units along N, with a shift of at most 1 per axis. The shift can take back at most about
    // 1.73 along N, so the point stays beyond the plane and in front of the eye.
    Vec3 p = {o.x + n.x * 2 + next(), o.y + n.y * 2 + next(), o.z + n.z * 2 + next()};
    Point4 q, back;
    Vec3TransformPoint(&p, &fwd, &q);
    Vec4MulMat4(&q, &inv, &back);
    // The results are homogeneous, so they must be divided by w before they can be compared.
    EXPECT_NEAR(back.x / back.w, p.x, 1e-3) << i;
    EXPECT_NEAR(back.y / back.w, p.y, 1e-3) << i;
    EXPECT_NEAR(back.z / back.w, p.z, 1e-3) << i;
  }
}

TEST(WireCamera, DollyMovesAlongTheViewingAxis) {
  EngResetWireCamera();
  EngSetViewAngles(0, 3.14159265f / 2, 0);  // N turned from -z towards -x
  Vec3 n, o0, o1;
  EngGetViewNormal(&n);
  EngGetViewOrigin(&o0);
  EngDollyView(2);
  EngGetViewOrigin(&o1);
  EXPECT_NEAR(o1.x - o0.x, 2 * n.x, 1e-6);
  EXPECT_NEAR(o1.z - o0.z, 2 * n.z, 1e-6);
  // Confirms that the camera really was turned, so the dolly was tested along x and not along the
  // default axis.
  EXPECT_NEAR(std::fabs(n.x), 1, 1e-6);
}

}  // namespace
