#include <algorithm>
#include <cmath>
#include <random>

#include "engine/outline.h"
#include "tests/render/types/types_fixture.h"

namespace {

using typesfx::Hit;
using typesfx::Hits;
using typesfx::R;

class PrimHits : public typesfx::TypesTest {};

void ExpectHits(const HitRecord* chain, const std::vector<Hit>& expected, double tol = 1e-5) {
  std::vector<Hit> got = Hits(chain);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].t, expected[i].t, tol) << "hit " << i;
    EXPECT_EQ(got[i].entry, expected[i].entry) << "hit " << i;
  }
}

void ExpectVec(const Vec3& v, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

void ExpectNormal(const HitRecord* h, float x, float y, float z, float tol = 1e-5f) {
  EXPECT_NEAR(h->normal.x, x, tol);
  EXPECT_NEAR(h->normal.y, y, tol);
  EXPECT_NEAR(h->normal.z, z, tol);
  EXPECT_EQ(h->normal.w, 0.0f);
}

TEST_F(PrimHits, Sphere) {
  const HitRecord* h = Run(RndRayHitSphere, R(0, 0, 5, 0, 0, -1));
  ExpectHits(h, {{4, 1}, {6, 0}});
  ExpectVec(h->point, 0, 0, 1);
  ExpectNormal(h, 0, 0, 1);
  ExpectVec(h->next->point, 0, 0, -1);
  // From inside: entry behind the origin.
  ExpectHits(Run(RndRayHitSphere, R(0, 0, 0, 2, 0, 0)), {{-0.5, 1}, {0.5, 0}});
  // Tangent: discriminant 0 misses.
  EXPECT_EQ(Run(RndRayHitSphere, R(1, 0, 5, 0, 0, -1)), nullptr);
  // Just inside the rim the discriminant is about 2.4e-7 a: with a unit
  // direction it passes 1e-9, with a direction of length 0.01 it does not.
  EXPECT_EQ(Hits(Run(RndRayHitSphere, R(0.9999999f, 0, 5, 0, 0, -1))).size(), 2u);
  EXPECT_EQ(Run(RndRayHitSphere, R(0.9999999f, 0, 5, 0, 0, -0.01f)), nullptr);
}

TEST_F(PrimHits, SquareEdgesAreInside) {
  struct Case {
    float x;
    bool hit;
  };
  for (Case c : {Case{1.0f, true}, Case{-1.0f, true}, Case{0.3f, true}, Case{1.0000001f, false},
                 Case{-1.0000001f, false}}) {
    const HitRecord* h = Run(RndRayHitSquare, R(c.x, 1.0f, 2.0f, 0, 0, -1));
    ASSERT_EQ(h != nullptr, c.hit) << c.x;
    if (h) {
      ExpectHits(h, {{2, 1}});
      ExpectNormal(h, 0, 0, 1);
      ExpectVec(h->point, c.x, 1.0f, 0.0f);
    }
  }
  ExpectHits(Run(RndRayHitSquare, R(0, 0, -2, 0, 0, 1)), {{2, 0}});  // from below: leaving
  EXPECT_EQ(Run(RndRayHitSquare, R(0, 0, 1, 1, 0, -0.0f)), nullptr);
  EXPECT_EQ(Run(RndRayHitSquare, R(0, 0, 1, 1, 0, 0.0f)), nullptr);
}

TEST_F(PrimHits, PlaneIsUnbounded) {
  const HitRecord* h = Run(RndRayHitPlane, R(100, -300, 3, 0, 0, -1));
  ExpectHits(h, {{3, 1}});
  ExpectVec(h->point, 100, -300, 0);
  ExpectHits(Run(RndRayHitPlane, R(0, 0, -1, 5, 0, 0.5f)), {{2, 0}});
  EXPECT_EQ(Run(RndRayHitPlane, R(0, 0, -1, 5, 0, -0.0f)), nullptr);
}

TEST_F(PrimHits, Cube) {
  // From inside: an entry record behind the origin and the exit through the
  // far face.
  const HitRecord* h = Run(RndRayHitCube, R(0, 0, 0, 1, 0, 0));
  ExpectHits(h, {{-1, 1}, {1, 0}});
  ExpectVec(h->point, -1, 0, 0);
  ExpectNormal(h, -1, 0, 0);
  ExpectVec(h->next->point, 1, 0, 0);
  ExpectNormal(h->next, 1, 0, 0);
  // The +y face: the point lies exactly on it.
  h = Run(RndRayHitCube, R(0.3f, 5, 0.2f, 0, -1, 0));
  ExpectHits(h, {{4, 1}, {6, 0}});
  EXPECT_EQ(h->point.y, 1.0f);
  ExpectNormal(h, 0, 1, 0);
  EXPECT_EQ(h->next->point.y, -1.0f);
  // Grazing the edge x = y = 1: two hits at the same distance.
  h = Run(RndRayHitCube, R(2, 0, 0, -1, 1, 0));
  ExpectHits(h, {{1, 1}, {1, 0}});
  // Running along a face plane outside the cube, and passing beside it.
  EXPECT_EQ(Run(RndRayHitCube, R(0, 5, 5, 0, 0, -1)), nullptr);
  EXPECT_EQ(Run(RndRayHitCube, R(3, 0, 5, 0, 0.1f, -1)), nullptr);
}

TEST_F(PrimHits, Cylinder) {
  // Down the axis from above: top cap entering, bottom cap leaving.
  const HitRecord* h = Run(RndRayHitCylinder, R(0, 0, 5, 0, 0, -1));
  ExpectHits(h, {{4, 1}, {6, 0}});
  ExpectNormal(h, 0, 0, 1);
  ExpectNormal(h->next, 0, 0, -1);
  // From inside, only the cap ahead.
  h = Run(RndRayHitCylinder, R(0.2f, 0.1f, 0, 0, 0, -1));
  ExpectHits(h, {{1, 0}});
  ExpectVec(h->point, 0.2f, 0.1f, -1);
  // Up from below: listed top cap first, as the caps are tested.
  ExpectHits(Run(RndRayHitCylinder, R(0, 0, -3, 0, 0, 2)), {{2, 0}, {1, 1}});
  EXPECT_EQ(Run(RndRayHitCylinder, R(1.5f, 0, 5, 0, 0, -1)), nullptr);
  // Across the side at z = 0: snapped onto the surface.
  h = Run(RndRayHitCylinder, R(-5, 0, 0, 1, 0, 0));
  ExpectHits(h, {{4, 1}, {6, 0}});
  ExpectVec(h->point, -1, 0, 0);
  ExpectNormal(h, -1, 0, 0);
  // At z exactly 1 the side hit is not listed (the cap covers it).
  EXPECT_EQ(Run(RndRayHitCylinder, R(-5, 0, 1, 1, 0, 0)), nullptr);
  // In through the top cap, out through the side.
  h = Run(RndRayHitCylinder, R(0, 0, 3, 0.3f, 0, -1));
  ExpectHits(h, {{10.0 / 3.0, 0}, {2, 1}});
  ExpectVec(h->point, 1, 0, 3 - 10.0f / 3.0f);
  ExpectNormal(h, 1, 0, 0);
  ExpectVec(h->next->point, 0.6f, 0, 1);
}

TEST_F(PrimHits, Cone) {
  // Slope exactly 2 (a = 0): no hits at all, not even the base this ray
  // crosses inside its rim.  A slightly steeper ray gets the base.
  EXPECT_EQ(Run(RndRayHitCone, R(-0.5f, 0, -3, 0.5f, 0, 1)), nullptr);
  const HitRecord* h = Run(RndRayHitCone, R(-0.5f, 0, -3, 0.5f, 0, 1.01f));
  ASSERT_NE(h, nullptr);
  const HitRecord* base = nullptr;
  for (const HitRecord* k = h; k; k = k->next)
    if (k->point.z == -1.0f) base = k;
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->entry, 1);
  ExpectNormal(base, 0, 0, -1);
  // Across at z = 0, where the radius is 0.5.
  h = Run(RndRayHitCone, R(-5, 0, 0, 1, 0, 0));
  ExpectHits(h, {{4.5, 1}, {5.5, 0}});
  ExpectVec(h->point, -0.5f, 0, 0);
  ExpectNormal(h, -1, 0, 0.5f);
  ExpectNormal(h->next, 1, 0, 0.5f);
  // Down the axis: the apex is a tangent point; only the base is listed.
  h = Run(RndRayHitCone, R(0, 0, 5, 0, 0, -1));
  ExpectHits(h, {{6, 0}});
}

TEST_F(PrimHits, BoxFaces) {
  const Box3 box = {0, 2, 0, 1, 0, 1};
  RndReleaseHitList(chain_);
  Ray ray = R(-1, 0.5f, 0.5f, 1, 0, 0);
  RndRayHitBox(&ray, &chain_, nullptr, &box);
  ExpectHits(chain_, {{1, 1}, {3, 0}});
  ExpectNormal(chain_, -1, 0, 0);
  EXPECT_EQ(chain_->point.x, 0.0f);
  ExpectNormal(chain_->next, 1, 0, 0);
  EXPECT_EQ(chain_->next->point.x, 2.0f);
  RndReleaseHitList(chain_);
  ray = R(-1, 5, 0.5f, 1, 0, 0);
  RndRayHitBox(&ray, &chain_, nullptr, &box);
  EXPECT_EQ(chain_, nullptr);
  // Each face: the normal along its axis and the coordinate on its bound.
  HitRecord* h = RndNewHit();
  const float n[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  const float bound[6] = {0, 2, 0, 1, 0, 1};
  for (int16_t f = 0; f < 6; ++f) {
    h->point = {0.5f, 0.5f, 0.5f};
    RndInitBoxFaceHit(h, f, &box);
    ExpectNormal(h, n[f][0], n[f][1], n[f][2]);
    EXPECT_EQ((&h->point.x)[f / 2], bound[f]);
  }
  RndReleaseHit(h);
}

TEST_F(PrimHits, TestsStopWhenNoRecordCanBeHad) {
  RndPurgeHitPool();
  TbLimitAllocations(1);
  const HitRecord* h = Run(RndRayHitSphere, R(0, 0, 5, 0, 0, -1));
  TbLimitAllocations(-1);
  ExpectHits(h, {{4, 1}});
  RndReleaseHitList(chain_);
  chain_ = nullptr;
  RndPurgeHitPool();
  TbLimitAllocations(0);
  EXPECT_EQ(Run(RndRayHitCube, R(0, 0, 5, 0, 0, -1)), nullptr);
  TbLimitAllocations(-1);
}

// --- Lathe and outline objects --------------------------------------------------------

// An object of the type with an outline whose chains the test fills; the
// object holds the one reference.
SceneObject* OutlineObject(int16_t type) {
  SceneObject* o = EngNewObject(type);
  if (!o) return nullptr;
  Outline outline = nullptr;
  if (EngNewOutline(&outline) != kEngOK) return o;
  EngSetAttachment(o, kAttachOutline, outline);
  EngAddOutline(outline);
  EngRetainOutline(outline);
  return o;
}

ContourPoint* AddPoint(Contour* c, float x, float y, int kind, Vec2 first, Vec2 second) {
  ContourPoint* p = EngAddContourPoint(c, x, y, kind);
  if (p) {
    p->startNormal = first;
    p->endNormal = second;
  }
  return p;
}

Contour* Chain(SceneObject* o, int chain) {
  return EngOutlineChain((Outline)EngGetAttachment(o, kAttachOutline), chain);
}

TEST_F(PrimHits, LatheOfAStraightProfile) {
  SceneObject* o = OutlineObject(kObjLathe);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->rayHit, RndRayHitLathe);
  Contour* profile = Chain(o, kChainPlusX);
  // Radius 1 from z = -1 to 1 in two segments sharing (1, 0).
  AddPoint(profile, 1, -1, kPointCorner, {1, 0}, {1, 0});
  AddPoint(profile, 1, 0, kPointCorner, {1, 0}, {1, 0});
  AddPoint(profile, 1, 1, kPointCorner, {1, 0}, {1, 0});
  // Level ray through the shared point: listed once per crossing.
  const HitRecord* h = Run(RndRayHitLathe, R(-5, 0, 0, 1, 0, 0), o);
  ExpectHits(h, {{4, 1}, {6, 0}});
  ExpectVec(h->point, -1, 0, 0);
  ExpectNormal(h, -1, 0, 0);
  EXPECT_EQ(h->hasGeometricNormal, 0);
  // A slanted ray crossing both segments.
  h = Run(RndRayHitLathe, R(-3, 0, -1.2f, 1, 0, 0.5f), o);
  ExpectHits(h, {{2, 1}, {4, 0}});
  // Parallel to the axis: the quadratic vanishes for a cylinder wall.
  EXPECT_EQ(Run(RndRayHitLathe, R(0.5f, 0, 5, 0, 0, -1), o), nullptr);
  EngUnlinkObject(o);
  EngDeleteObjectChain(o);
}

TEST_F(PrimHits, LatheCurvedSegmentsInterpolateTheNormal) {
  SceneObject* o = OutlineObject(kObjLathe);
  ASSERT_NE(o, nullptr);
  Contour* profile = Chain(o, kChainPlusX);
  AddPoint(profile, 1, -1, kPointSmooth, {1, 0}, {0, 1});
  AddPoint(profile, 1, 1, kPointSmooth, {0, 1}, {1, 0});
  const HitRecord* h = Run(RndRayHitLathe, R(-5, 0, 0, 1, 0, 0), o);
  ExpectHits(h, {{4, 1}, {6, 0}});
  // s = 0.5: profile normal (0.5, 0.5) at radius 1, point (-1, 0, 0).
  ExpectNormal(h, -0.5f, 0, 0.5f);
  EXPECT_EQ(h->hasGeometricNormal, 1);
  ExpectVec(h->geometricNormal, 1, 0, 0);  // (-dh, dr) normalised, turned into 3D
  EngUnlinkObject(o);
  EngDeleteObjectChain(o);
}

void Square(Contour* c, bool closed) {
  const float pts[5][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
  const Vec2 normals[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
  for (int i = 0; i < (closed ? 5 : 4); ++i)
    AddPoint(c, pts[i][0], pts[i][1], kPointCorner, normals[i % 4], normals[i % 4]);
}

TEST_F(PrimHits, ExtrudedOutlineAnalyticTest) {
  gRndTypeHooks.pickRays = [] { return (int32_t)1; };
  for (bool closed : {true, false}) {
    SceneObject* o = OutlineObject(kObjExtrude);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->rayHit, RndRayHitOutline);
    Square(Chain(o, kChainCross), closed);
    // Across the walls.
    const Ray across = R(-5, 0.5f, 0, 1, 0, 0);
    const HitRecord* h = Run(RndRayHitOutline, across, o);
    EXPECT_EQ(across.direction.z, 0.0f);  // the caller's ray is left alone
    if (closed) {
      ExpectHits(h, {{4, 1}, {6, 0}});
      ExpectNormal(h, -1, 0, 0);
      ExpectNormal(h->next, 1, 0, 0);
      ExpectVec(h->point, -1, 0.5f, 4 * 1e-5f);
    } else {
      // The closing edge (x = 1) bounds the caps but lists no wall.
      ExpectHits(h, {{4, 1}});
    }
    // Down through the caps: both listed either way.
    h = Run(RndRayHitOutline, R(0, 0, 5, 0, 0, -1), o);
    ExpectHits(h, {{4, 1}, {6, 0}});
    ExpectNormal(h, 0, 0, 1);
    ExpectVec(h->point, 4e-5f, 0, 1);
    // Beside the shape: nothing.
    EXPECT_EQ(Run(RndRayHitOutline, R(3, 0, 5, 0, 0, -1), o), nullptr);
    EXPECT_EQ(o->hitNormal, nullptr);
    EngUnlinkObject(o);
    EngDeleteObjectChain(o);
  }
}

int gMeshCalls = 0;
int32_t FakeMeshHit(const Ray*, HitRecord** hits, SceneObject*) {
  ++gMeshCalls;
  *hits = nullptr;
  return 0;
}
int32_t FakeMeshNormal(SceneObject*, HitRecord*, Vec3*) { return 0; }

TEST_F(PrimHits, OutlinesWithoutPickingRaysUseTheirMesh) {
  gEngSceneHooks.rayHitMesh = FakeMeshHit;
  gEngSceneHooks.meshHitNormal = FakeMeshNormal;
  gMeshCalls = 0;
  SceneObject* o = OutlineObject(kObjText);
  ASSERT_NE(o, nullptr);
  Square(Chain(o, kChainCross), true);
  Run(RndRayHitOutline, R(0, 0, 5, 0, 0, -1), o);
  EXPECT_EQ(gMeshCalls, 1);  // no object mesh with a start cap
  EXPECT_EQ(o->hitNormal, FakeMeshNormal);
  // A straight profile over a mesh with its start cap: analytic.
  Mesh* capped = EngNewMesh(0, 0, 0);
  ASSERT_NE(capped, nullptr);
  capped->startCap = 1;
  o->objectMesh = capped;
  const HitRecord* h = Run(RndRayHitOutline, R(0, 0, 5, 0, 0, -1), o);
  EXPECT_EQ(gMeshCalls, 1);
  EXPECT_EQ(Hits(h).size(), 2u);
  EXPECT_EQ(o->hitNormal, nullptr);
  o->objectMesh = nullptr;
  EngDisposeMesh(&capped);
  EngUnlinkObject(o);
  EngDeleteObjectChain(o);
}

}  // namespace

namespace {

// Seeded rays against each analytic shape: every listed hit lies on the
// shape at its distance, and the stored point is that place.
TEST_F(PrimHits, SeededRaysHitTheCanonicalShapes) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> pos(-3.0f, 3.0f), dir(-1.0f, 1.0f);
  struct Shape {
    EngRayHitProc test;
    // Distance of the point from the shape's surface (0 on it).
    double (*off)(double x, double y, double z);
  };
  const Shape shapes[] = {
      {RndRayHitSphere, [](double x, double y, double z) { return std::sqrt(x * x + y * y + z * z) - 1; }},
      {RndRayHitCube,
       [](double x, double y, double z) {
         return std::max(std::fabs(x), std::max(std::fabs(y), std::fabs(z))) - 1;
       }},
      {RndRayHitCylinder,
       [](double x, double y, double z) {
         const double r = std::sqrt(x * x + y * y);
         if (std::fabs(std::fabs(z) - 1) < 1e-4 && r <= 1 + 1e-4) return 0.0;
         return std::fabs(z) <= 1 ? r - 1 : 9.0;
       }},
      {RndRayHitCone,
       [](double x, double y, double z) {
         const double r = std::sqrt(x * x + y * y);
         if (std::fabs(z + 1) < 1e-4 && r <= 1 + 1e-4) return 0.0;
         return std::fabs(z) <= 1 ? r - 0.5 * (1 - z) : 9.0;
       }},
  };
  int listed = 0;
  for (const Shape& s : shapes) {
    for (int i = 0; i < 400; ++i) {
      const Ray ray = R(pos(rng), pos(rng), pos(rng), dir(rng), dir(rng), dir(rng));
      const HitRecord* h = Run(s.test, ray);
      for (; h; h = h->next, ++listed) {
        Vec3 p;
        RayPointAt3(&p, &ray, h->distance);
        EXPECT_NEAR(s.off(p.x, p.y, p.z), 0.0, 2e-4) << "shape " << (&s - shapes) << " ray " << i;
        EXPECT_NEAR(h->point.x, p.x, 2e-4);
        EXPECT_NEAR(h->point.y, p.y, 2e-4);
        EXPECT_NEAR(h->point.z, p.z, 2e-4);
      }
    }
  }
  EXPECT_GT(listed, 400);  // the rays do meet the shapes
}

}  // namespace
