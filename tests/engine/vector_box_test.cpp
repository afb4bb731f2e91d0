/*
 * Checks the vector, ray and box routines against hand-worked values. Results come back through a
 * leading out pointer in most calls, and several tests pass the same object as input and output.
 * The box tests build on each other: the empty box is the neutral start for unions and point
 * bounds, and ray tests report distances as multiples of the ray's direction vector. A miss is
 * reported as an entry greater than the exit, which the randomized test relies on to derive the
 * expected hit from the distances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/box.h"
#include "engine/matrix.h"
#include "engine/vector.h"
#include "mac/memory.h"

namespace {

// The largest finite float. An empty box has its minimums at +kFloatMax and its maximums at
// -kFloatMax, so the first point or box added replaces both; a missed ray reports the same
// inverted pair.
constexpr float kFloatMax = 3.4028235e38f;

TEST(Vector, BasicOperations) {
  Vec3 a = {1, 2, 3}, b = {4, 6, 8}, d;
  Vec3Sub(&d, &a, &b);  // b - a
  EXPECT_EQ(d.x, 3.0f);
  EXPECT_EQ(d.y, 4.0f);
  EXPECT_EQ(d.z, 5.0f);

  Vec3 z = {0, 0, 0};
  Vec3Normalize(&z);
  EXPECT_EQ(z.x, 0.0f);
  Vec3 v = {3, 0, 4};
  Vec3Normalize(&v);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  Vec2 w = {0, -2};
  Vec2Normalize(&w);
  EXPECT_EQ(w.y, -1.0f);
  Vec2 w0 = {0, 0};
  Vec2Normalize(&w0);
  EXPECT_EQ(w0.x, 0.0f);
  EXPECT_EQ(w0.y, 0.0f);

  Vec3 c;
  Vec3Cross(&c, 1, 0, 0, 0, 1, 0);
  EXPECT_EQ(c.z, 1.0f);
  Vec3Cross(&c, 0, 1, 0, 0, 0, 1);
  EXPECT_EQ(c.x, 1.0f);

  Vec3 p;
  // The dot product 15 must be divided by the squared length 25: 15/25 * 5 takes 3 off z and
  // leaves 0. Without that division z would be 3 - 75 = -72.
  Vec3ProjectOnPlane(&p, 1, 2, 3, 0, 0, 5);  // n not unit
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.y, 2.0f);
  EXPECT_NEAR(p.z, 0.0f, 1e-6f);

  Vec2 m, e = {2, 4}, f = {4, -2};
  Vec2Midpoint(&e, &f, &m);
  EXPECT_EQ(m.x, 3.0f);
  EXPECT_EQ(m.y, 1.0f);
  EXPECT_EQ(Vec2Cross(1, 0, 0, 1), 1.0f);
  EXPECT_EQ(Vec2Cross(0, 1, 1, 0), -1.0f);
}

TEST(Vector, AnglesCutTheQuotientAtOne) {
  EXPECT_NEAR(Vec2Angle(1, 0, 0, 3), 1.5707963f, 1e-6f);
  EXPECT_NEAR(Vec3Angle(1, 0, 0, -2, 0, 0), 3.1415927f, 1e-6f);
  // Parallel vectors whose quotient rounds above 1 give 0, not NaN.
  for (float s : {0.1f, 0.3f, 0.7f, 1.1f, 3.3f}) {
    // The second vector is twice the first, so the true angle is 0. The tolerance is wide because
    // the arc cosine is steep near 1: a quotient one float step below 1 already gives about
    // 3.5e-4.
    float a = Vec3Angle(s, s * 3, s * 7, s * 2, s * 6, s * 14);
    EXPECT_FALSE(std::isnan(a));
    EXPECT_NEAR(a, 0.0f, 1e-3f);
    float b = Vec2Angle(s, s * 3, s * 2, s * 6);
    EXPECT_FALSE(std::isnan(b));
  }
}

TEST(Ray, PointsAlongAndThroughAMatrix) {
  // The origin carries w = 1 and the direction w = 0, so a translation shifts the first and leaves
  // the second. At 1.5 the point is z = 3 + 1.5 * 2 = 6.
  Ray r = {{1, 2, 3, 1}, {0, 0, 2, 0}};
  Point4 p;
  RayPointAt(&p, &r, 1.5);
  EXPECT_EQ(p.z, 6.0f);
  EXPECT_EQ(p.w, 1.0f);
  Vec3 q;
  RayPointAt3(&q, &r, -1.0);
  EXPECT_EQ(q.z, 1.0f);
  EXPECT_EQ(q.x, 1.0f);

  Mat4 m;
  Mat4Translation(&m, 10, 0, 0);
  RayTransform(&r, &m, &r);  // in place
  EXPECT_EQ(r.origin.x, 11.0f);
  EXPECT_EQ(r.direction.x, 0.0f);  // directions are not moved
  EXPECT_EQ(r.direction.z, 2.0f);
}

TEST(Box, EmptyUnitUnionAndPoints) {
  Box3 e, u, o;
  Box3SetEmpty(&e);
  EXPECT_EQ(e.xMin, kFloatMax);
  EXPECT_EQ(e.zMax, -kFloatMax);
  Box3SetUnit(&u);
  EXPECT_EQ(u.yMin, -1.0f);
  EXPECT_EQ(u.yMax, 1.0f);

  Box3Union(&o, &u, &e);
  EXPECT_EQ(o.xMin, -1.0f);
  EXPECT_EQ(o.zMax, 1.0f);
  // The initializer order is xMin, xMax, yMin, yMax, zMin, zMax, with each axis as a pair.
  Box3 far = {5, 6, -9, -8, 0, 0.5f};
  Box3Union(&u, &u, &far);  // out is a
  EXPECT_EQ(u.xMax, 6.0f);
  EXPECT_EQ(u.yMin, -9.0f);
  EXPECT_EQ(u.zMin, -1.0f);
  // A null box counts as empty: one null gives the other box, two give the empty box.
  Box3Union(&o, nullptr, &far);
  EXPECT_EQ(o.xMin, 5.0f);
  Box3Union(&o, nullptr, nullptr);
  EXPECT_EQ(o.xMin, kFloatMax);

  Vec3 pts[3] = {{1, -2, 3}, {-1, 5, 0}, {0, 0, -4}};
  Box3OfPoints(&o, pts, 3);
  EXPECT_EQ(o.xMin, -1.0f);
  EXPECT_EQ(o.xMax, 1.0f);
  EXPECT_EQ(o.yMin, -2.0f);
  EXPECT_EQ(o.yMax, 5.0f);
  EXPECT_EQ(o.zMin, -4.0f);
  EXPECT_EQ(o.zMax, 3.0f);
  // A count of zero or a null array leaves the empty box rather than stale bounds.
  Box3OfPoints(&o, pts, 0);
  EXPECT_EQ(o.yMin, kFloatMax);
  Box3OfPoints(&o, nullptr, 3);
  EXPECT_EQ(o.yMax, -kFloatMax);
}

// One ray and the answers expected from all three queries. The two hit fields differ when the box
// lies behind the origin: the line still crosses it, so distances exist, but the ray does not hit.
struct SlabCase {
  const char* name;
  Point4 origin, direction;
  int hits;         // EngRayHitsBox
  int distancesHit; // EngRayBoxDistances
  float entry, exit;
  int16_t entryFace, exitFace;
};

TEST(Box, SlabTestAgainstTheUnitBox) {
  // Entry is the largest of the per-axis entries and exit the smallest of the exits. For "slanted
  // past", x spans 4 to 6 and z spans -1 to 1, so entry 4 exceeds exit 1 and the ray misses. A ray
  // lying in a face plane also counts as a miss.
  const SlabCase cases[] = {
      {"along +z", {0, 0, -5, 1}, {0, 0, 1, 0}, 1, 1, 4, 6, kBoxFaceZMin, kBoxFaceZMax},
      {"along +x", {-5, 0, 0, 1}, {1, 0, 0, 0}, 1, 1, 4, 6, kBoxFaceXMin, kBoxFaceXMax},
      {"along -y", {0.2f, 5, 0, 1}, {0, -1, 0, 0}, 1, 1, 4, 6, kBoxFaceYMax, kBoxFaceYMin},
      {"longer direction", {0, 0, -5, 1}, {0, 0, 2, 0}, 1, 1, 2, 3, kBoxFaceZMin, kBoxFaceZMax},
      {"from inside", {0, 0, 0, 1}, {0, 0, 1, 0}, 1, 1, -1, 1, kBoxFaceZMin, kBoxFaceZMax},
      {"box behind", {0, 0, 5, 1}, {0, 0, 1, 0}, 0, 1, -6, -4, kBoxFaceZMin, kBoxFaceZMax},
      // Through an edge: ties go to the plane tried first (y before x).
      {"through the edge", {-5, -5, 0, 1}, {1, 1, 0, 0}, 1, 1, 4, 6, kBoxFaceYMin, kBoxFaceYMax},
      {"in the y max plane", {-5, 1, 0, 1}, {1, 0, 0, 0}, 0, 0, kFloatMax, -kFloatMax, 0, 0},
      {"in the x min plane", {-1, 0, -5, 1}, {0, 0, 1, 0}, 0, 0, kFloatMax, -kFloatMax, 0, 0},
      {"parallel outside", {-5, 2, 0, 1}, {1, 0, 0, 0}, 0, 0, kFloatMax, -kFloatMax, 0, 0},
      {"slanted past", {-5, 0, 0, 1}, {1, 0, 1, 0}, 0, 0, kFloatMax, -kFloatMax, 0, 0},
  };
  Box3 unit;
  Box3SetUnit(&unit);
  for (const SlabCase& c : cases) {
    SCOPED_TRACE(c.name);
    Ray r = {c.origin, c.direction};
    EXPECT_EQ(EngRayHitsBox(&r, &unit), c.hits);
    // Neither start value is an expected result, so a miss must be seen to overwrite both
    // distances.
    float e = 123, l = 456;
    EXPECT_EQ(EngRayBoxDistances(&r, &unit, &e, &l), c.distancesHit);
    EXPECT_FLOAT_EQ(e, c.entry);
    EXPECT_FLOAT_EQ(l, c.exit);
    int16_t fe = 99, fl = 99;
    e = l = 0;
    EXPECT_EQ(EngRayBoxFaces(&r, &unit, &e, &l, &fe, &fl), c.distancesHit);
    EXPECT_FLOAT_EQ(e, c.entry);
    if (c.distancesHit) {
      EXPECT_EQ(fe, c.entryFace);
      EXPECT_EQ(fl, c.exitFace);
    } else {
      EXPECT_EQ(fe, 99);  // untouched on a miss
    }
  }
}

TEST(Box, SlabTestOfAnOffsetBox) {
  Box3 b = {2, 4, -1, 1, 10, 20};
  Ray r = {{3, 0, 0, 1}, {0, 0, 1, 0}};
  float e, l;
  int16_t fe, fl;
  ASSERT_EQ(EngRayBoxFaces(&r, &b, &e, &l, &fe, &fl), 1);
  EXPECT_FLOAT_EQ(e, 10.0f);
  EXPECT_FLOAT_EQ(l, 20.0f);
  EXPECT_EQ(fe, kBoxFaceZMin);
  EXPECT_EQ(fl, kBoxFaceZMax);
  Ray off = {{5, 0, 0, 1}, {0, 0, 1, 0}};
  EXPECT_EQ(EngRayHitsBox(&off, &b), 0);
}

// The hit test runs without the distance query's face bookkeeping: on every
// ray it must answer as the distances do (a hit where the ray does not leave
// before it enters, unless the box lies wholly behind the origin), rays on
// the box's planes, through its edges and with zero or tiny direction
// components included.
TEST(Box, HitTestAgreesWithTheDistancesOnEveryRay) {
  // Each plane of this box also appears in coords, so many origins lie exactly on a plane;
  // 2.0000002f is one float step outside xMax.
  const Box3 b = {-1, 2, -0.5f, 0.5f, 0, 3};
  const float coords[] = {-3, -1, -0.5f, 0, 0.5f, 1, 2, 3, 1e-7f, -1e-7f, 2.0000002f};
  const float dirs[] = {0, -0.0f, 1, -1, 0.5f, -2, 1e-30f, -1e-30f, 3e38f};
  uint32_t seed = 12345;
  auto pick = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of a generator with a power-of-two modulus repeat quickly, so they are dropped
    // before the remainder. The fixed seed makes a reported ray number reproducible.
    return (seed >> 8) % n;
  };
  int hits = 0, touching = 0;
  for (int i = 0; i < 20000; ++i) {
    Ray r;
    r.origin = {coords[pick(11)], coords[pick(11)], coords[pick(11)], 1};
    r.direction = {dirs[pick(9)], dirs[pick(9)], dirs[pick(9)], 0};
    float e = 0, l = 0;
    EngRayBoxDistances(&r, &b, &e, &l);
    // Entry -1 with exit 1 starts inside and is a hit; -6 with -4 is wholly behind and is not. An
    // exit of exactly 0 still counts as a hit.
    const int want = (e <= l && !(e < 0.0f && l < 0.0f)) ? 1 : 0;
    ASSERT_EQ(EngRayHitsBox(&r, &b), want) << "ray " << i;
    hits += want;
    touching += e == l;
  }
  // The table reaches both answers, and rays that only touch the box.
  EXPECT_GT(hits, 1000);
  EXPECT_LT(hits, 19000);
  EXPECT_GT(touching, 0);
}

TEST(Box, MissingRayOrBoxIsAMiss) {
  Box3 unit;
  Box3SetUnit(&unit);
  Ray r = {{0, 0, -5, 1}, {0, 0, 1, 0}};
  float e = 0, l = 0;
  EXPECT_EQ(EngRayHitsBox(nullptr, &unit), 0);
  EXPECT_EQ(EngRayHitsBox(&r, nullptr), 0);
  EXPECT_EQ(EngRayBoxDistances(&r, nullptr, &e, &l), 0);
  // Both distances started at 0, so this holds only if the call wrote the inverted pair despite
  // the null box.
  EXPECT_GT(e, l);
  EXPECT_EQ(EngRayBoxDistances(nullptr, &unit, &e, &l), 0);
}

}  // namespace

namespace {

TEST(Box, CornersFollowTheBitsOfTheirIndex) {
  Box3 b = {-1, 2, -3, 4, -5, 6};
  Vec3* c = Box3Corners(&b);
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 8; ++i) {
    // Bit 4 selects the x maximum, bit 2 the y and bit 1 the z: corner 5 is (2, -3, 6).
    EXPECT_EQ(c[i].x, (i & 4) ? 2.0f : -1.0f) << i;
    EXPECT_EQ(c[i].y, (i & 2) ? 4.0f : -3.0f) << i;
    EXPECT_EQ(c[i].z, (i & 1) ? 6.0f : -5.0f) << i;
  }
  // The caller owns the corner array and releases it with DisposePtr.
  EXPECT_EQ(DisposePtr((Ptr)c), noErr);
  EXPECT_EQ(Box3Corners(nullptr), nullptr);
  // With no allocations allowed, the failure must come back as null. The limit is put back to -1
  // afterwards so that it does not carry over into later tests.
  TbLimitAllocations(0);
  EXPECT_EQ(Box3Corners(&b), nullptr);
  TbLimitAllocations(-1);
}

}  // namespace
