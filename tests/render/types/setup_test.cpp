/*
 * Checks how scene objects are set up by type: which callbacks they get, which meshes they hold,
 * and whether those meshes are shared or the object's own. A test creates an object, runs a set-up
 * or build call on it, then compares its fields by pointer, count or bounds. Outline-based objects
 * take their shape from the contour chains of an attached outline, which also records the mesh
 * built from them. DefaultObjects adds a resource module to the base fixture, because the default
 * surface name is read from a string resource.
 */
#include <cstring>

#include "engine/defaultoutline.h"
#include "engine/outline.h"
#include "engine/primmesh.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "render/polyclip.h"
#include "render/surfeval.h"
#include "tests/render/types/types_fixture.h"
#include "tests/support/testsupport.h"

namespace {

class TypeSetUp : public typesfx::TypesTest {};

TEST_F(TypeSetUp, EachPrimitiveGetsItsCallbacksAndMeshes) {
  struct Case {
    int16_t type;
    EngRayHitProc hit;
    EngProjectionProc projection;
    // The three mesh functions are called at comparison time and their results compared by
    // pointer. A row passes only if repeated calls return the same mesh, so this holds for the
    // EngBuild functions listed here too, and the test disposes of none of them.
    Mesh* (*object)();
    Mesh* (*display)();
    Mesh* (*box)();
    // 0 for the plane alone, the one unbounded shape in the table.
    int16_t screenValid;
  };
  const Case cases[] = {
      {kObjSphere, RndRayHitSphere, RndProjectCylinder, EngGetSphereMesh, EngGetCoarseSphereMesh,
       EngGetCubeMesh, 1},
      {kObjSquare, RndRayHitSquare, RndNoProjection, EngBuildSquareMesh, EngBuildSquareMesh,
       EngBuildSquareMesh, 1},
      {kObjPlane, RndRayHitPlane, RndNoProjection, EngBuildPlaneMesh, EngBuildPlaneMesh,
       EngBuildPlaneMesh, 0},
      {kObjCube, RndRayHitCube, RndProjectBox, EngGetCubeMesh, EngGetCubeMesh, EngGetCubeMesh, 1},
      {kObjCylinder, RndRayHitCylinder, RndProjectCylinderCaps, EngGetCylinderMesh,
       EngGetCoarseCylinderMesh, EngGetCubeMesh, 1},
      {kObjCone, RndRayHitCone, RndProjectCylinderCaps, EngGetConeMesh, EngGetCoarseConeMesh,
       EngGetCubeMesh, 1},
  };
  for (const Case& c : cases) {
    // New objects of every type start as squares until set up again, except
    // spheres and planes.
    SceneObject* o = EngNewObject(c.type);
    ASSERT_NE(o, nullptr);
    // Only the low 16 bits of the result are compared; whatever the upper half holds is ignored.
    ASSERT_EQ(EngReinitPrimitive(o) & 0xFFFF, 1) << c.type;
    EXPECT_EQ(o->rayHit, c.hit) << c.type;
    EXPECT_EQ(o->projection, c.projection) << c.type;
    EXPECT_EQ(o->hitNormal, nullptr);
    EXPECT_EQ(o->objectMesh, c.object());
    EXPECT_EQ(o->displayMesh, c.display());
    EXPECT_EQ(o->boxMesh, c.box());
    EXPECT_EQ(o->screenValid, c.screenValid) << c.type;
    EngDeleteObjectChain(o);
  }
}

// The square is flat at z = 0, yet its vertex list spans z from -0.01 to 0.01, which takes eight
// points instead of four. The plane has no vertex list at all.
TEST_F(TypeSetUp, SquareVerticesHaveAThinExtent) {
  SceneObject* o = EngNewObject(kObjSquare);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->vertexList, EngSquareVertices);
  Vec3* p = nullptr;
  int32_t n = 0, owned = 0;
  // The return value and n both give the count. An owned value of 1 means the caller must free the
  // array, hence the DisposePtr below.
  EXPECT_EQ(o->vertexList(o, &p, &n, &owned), 8);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(owned, 1);
  Box3 b;
  Box3OfPoints(&b, p, n);
  EXPECT_EQ(b.zMin, -0.01f);
  EXPECT_EQ(b.zMax, 0.01f);
  EXPECT_EQ(b.xMin, -1.0f);
  DisposePtr((Ptr)p);
  SceneObject* plane = EngNewObject(kObjPlane);
  EXPECT_EQ(plane->vertexList, nullptr);
  EngDeleteObjectChain(plane);
  EngDeleteObjectChain(o);
}

TEST_F(TypeSetUp, MeshObjectsGetTheMeshCallbacksAndABox) {
  SceneObject* o = EngNewObject(kObjMesh);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->projection, RndNoProjection);
  EXPECT_EQ(o->screenValid, 1);
  Mesh* m = EngBuildBoxMesh(-1, 3, 0, 1, 0, 2);
  ASSERT_NE(m, nullptr);
  // One mesh serves as object mesh, display mesh and attachment. The test never disposes of it
  // directly; it goes with the object.
  o->objectMesh = o->displayMesh = m;
  ASSERT_EQ(EngSetAttachment(o, kAttachMesh, m), kEngOK);
  // The box mesh is derived from the bounds of m, so its maxima must be the 3 and 2 passed to
  // EngBuildBoxMesh.
  ASSERT_EQ(EngReinitObject(o) & 0xFFFF, 1);
  ASSERT_NE(o->boxMesh, nullptr);
  Box3 b;
  EngMeshBounds(o->boxMesh, &b);
  EXPECT_EQ(b.xMax, 3.0f);
  EXPECT_EQ(b.zMax, 2.0f);
  // The duplicate gets its own copy of the mesh through the copy hook.
  SceneObject* d = EngDuplicateObject(o);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->objectMesh, o->objectMesh);
  EXPECT_EQ(d->objectMesh->vertexCount, 8);
  EngDeleteObjectChain(d);
  EngDeleteObjectChain(o);
}

TEST_F(TypeSetUp, LatheBoundsAndMesh) {
  SceneObject* o = EngNewObject(kObjLathe);
  ASSERT_NE(o, nullptr);
  Box3 b;
  EngLatheBounds(&b, o);  // no outline: inverted
  EXPECT_GT(b.zMin, b.zMax);
  EXPECT_GT(b.xMin, b.xMax);
  ASSERT_EQ(EngMakeDefaultLathe(o), kEngOK);
  // In this chain a point's x is the distance from the axis and its y becomes z in the object.
  Contour* profile = EngOutlineChain((Outline)EngGetAttachment(o, kAttachOutline), kChainPlusX);
  profile->first->x = -1.5f;  // the largest |x| counts, whatever its sign
  EngLatheBounds(&b, o);
  EXPECT_EQ(b.xMin, -1.5f);
  // A radius of 1.5 spreads both ways in x and y. This check is the one that proves the sign is
  // dropped: a plain minimum of x would also give xMin = -1.5.
  EXPECT_EQ(b.yMax, 1.5f);
  EXPECT_EQ(b.zMin, -1.0f);
  EXPECT_EQ(b.zMax, 1.0f);
  // Puts the point on the axis before the profile is revolved into a mesh.
  profile->first->x = 0.0f;
  // Kept so that the default mesh can still be examined once the object has let go of it.
  Mesh* shared = o->objectMesh;
  ASSERT_EQ(EngReinitObject(o) & 0xFFFF, 1);
  EXPECT_NE(o->objectMesh, shared);  // its own revolved mesh now
  EXPECT_EQ(o->displayMesh, o->objectMesh);
  // The outline must record the new mesh as well, not the shared one it had before.
  EXPECT_EQ(EngGetOutlineMesh((Outline)EngGetAttachment(o, kAttachOutline)), o->objectMesh);
  EXPECT_EQ(EngIsSharedMesh(shared), 1);
  EngMeshBounds(o->boxMesh, &b);
  EXPECT_EQ(b.zMax, 1.0f);
  EngDeleteObjectChain(o);
}

// --- Default outline objects ----------------------------------------------------

class DefaultObjects : public typesfx::TypesTest {
 protected:
  // The base fixture is set up first and torn down last, so the module exists only within its
  // lifetime.
  void SetUp() override {
    typesfx::TypesTest::SetUp();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module_);
  }
  void TearDown() override {
    // Cleared before FreeLibrary, so that no resource lookup can reach an unloaded module.
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
    typesfx::TypesTest::TearDown();
  }
  // Null if the load failed, which TearDown tests before freeing.
  HMODULE module_ = nullptr;
};

TEST_F(DefaultObjects, TwoLathesShareOneMeshThatNeitherFrees) {
  SceneObject* a = EngNewObject(kObjLathe);
  SceneObject* b = EngNewObject(kObjLathe);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(EngMakeDefaultLathe(a), kEngOK);
  ASSERT_EQ(EngMakeDefaultLathe(b), kEngOK);
  ASSERT_NE(a->objectMesh, nullptr);
  EXPECT_EQ(a->objectMesh, b->objectMesh);
  EXPECT_EQ(a->displayMesh, a->objectMesh);
  EXPECT_EQ(a->boxMesh, b->boxMesh);
  EXPECT_EQ(EngIsSharedMesh(a->objectMesh), 1);
  EXPECT_EQ(EngIsSharedMesh(a->boxMesh), 1);
  Outline oa = (Outline)EngGetAttachment(a, kAttachOutline);
  Outline ob = (Outline)EngGetAttachment(b, kAttachOutline);
  ASSERT_TRUE(oa && ob);
  EXPECT_NE(oa, ob);  // each object its own copy
  // The object's attachment is the only holder, so the copy can go when the object does.
  EXPECT_EQ((*oa)->refCount, 1);
  EXPECT_EQ(EngGetOutlineMesh(oa), a->objectMesh);
  EXPECT_EQ((*oa)->chains[kChainPlusX].pointCount, 24);
  Mesh* shared = a->objectMesh;
  // Read before a is deleted, to compare with what b sees through the same pointer afterwards.
  const uint16_t vertices = shared->vertexCount;
  EngDeleteObjectChain(a);
  EXPECT_EQ(b->objectMesh->vertexCount, vertices);  // still there (ASan would catch a free)
  // Again on the same object: the old copy is released, the mesh stays.
  ASSERT_EQ(EngMakeDefaultLathe(b), kEngOK);
  EXPECT_EQ(b->objectMesh, shared);
  EngDeleteObjectChain(b);
  // No lathe is left at this point, so getting the same pointer again shows that the shared mesh
  // outlives all its users.
  SceneObject* c = EngNewObject(kObjLathe);
  ASSERT_EQ(EngMakeDefaultLathe(c), kEngOK);
  EXPECT_EQ(c->objectMesh, shared);
  EngDeleteObjectChain(c);
}

TEST_F(DefaultObjects, ExtrusionGetsTheNamedSurfaceOrTheCurrentOne) {
  SceneObject* o = EngNewObject(kObjExtrude);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(EngMakeDefaultExtrusion(o), kEngOK);
  EXPECT_EQ(o->surface, EngGetCurrentSurface());  // no "Lavender" in the scene
  EXPECT_EQ(o->rayHit, RndRayHitOutline);
  Mesh* shared = o->objectMesh;
  ASSERT_NE(shared, nullptr);
  Box3 b;
  EngMeshBounds(o->boxMesh, &b);
  EXPECT_EQ(b.xMax, 1.0f);
  // A surface of the default name is taken when there is one.
  Surface lavender = EngNewSurface();
  EngInitSurface(lavender, kSurfaceSingle);
  Str255 name;
  GetIndString(name, 6000, 17);
  // name is a Pascal string with its length in the first byte; an empty one would make the lookup
  // by name meaningless.
  ASSERT_GT(name[0], 0);
  EngSetSurfaceName(lavender, name);
  EngAddSurface(lavender);
  Surface got = nullptr;
  ASSERT_EQ(EngDefaultExtrudeSurface(&got), kEngOK);
  EXPECT_EQ(got, lavender);
  // A second call on the same object chooses the surface afresh, replacing the current surface
  // picked earlier.
  ASSERT_EQ(EngMakeDefaultExtrusion(o), kEngOK);
  EXPECT_EQ(o->surface, lavender);
  // Building its own mesh replaces the shared one and the box.
  ASSERT_EQ(EngBuildExtrudeObjectMesh(o), 1);
  EXPECT_NE(o->objectMesh, shared);
  EXPECT_EQ(EngIsSharedMesh(o->boxMesh), 0);
  EXPECT_EQ(EngIsSharedMesh(shared), 1);
  EngDeleteObjectChain(o);
}

// Builds text meshes from a square cross-section swept along a profile, first with two profile
// points and then with too few. Each build must succeed and leave the outline recording the
// object's current mesh.
TEST_F(DefaultObjects, TextMeshFailureClearsTheCachedMesh) {
  SceneObject* o = EngNewObject(kObjText);
  ASSERT_NE(o, nullptr);
  Outline outline = nullptr;
  ASSERT_EQ(EngNewOutline(&outline), kEngOK);
  (*outline)->kind = kOutlineText;
  EngSetAttachment(o, kAttachOutline, outline);
  EngAddOutline(outline);
  EngRetainOutline(outline);
  Contour* cross = EngOutlineChain(outline, kChainCross);
  // The first corner is repeated as the fifth point to close the contour.
  const float sq[5][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
  for (const auto& p : sq) EngAddCornerPoint(cross, p[0], p[1]);
  // The same two points as the straight profile used as a fallback, so the vertex count of this
  // mesh serves as the baseline for the short profiles below.
  EngAddCornerPoint(EngOutlineChain(outline, kChainPlusX), 0, 1);
  EngAddCornerPoint(EngOutlineChain(outline, kChainPlusX), 0, -1);
  ASSERT_EQ(EngBuildTextObjectMesh(o), 1);
  ASSERT_NE(o->objectMesh, nullptr);
  EXPECT_EQ(EngGetOutlineMesh(outline), o->objectMesh);
  // Rebuilding frees the old mesh first (ASan checks nothing leaks).
  ASSERT_EQ(EngBuildTextObjectMesh(o), 1);
  const uint16_t straightVertices = o->objectMesh->vertexCount;
  // A profile of fewer than two points sweeps nothing: the text is swept
  // along the straight profile (0, 1), (0, -1) instead, its outline left as
  // it is (a scene holding such a text was refused whole).
  for (int points : {1, 0}) {
    SCOPED_TRACE(points);
    // Empties the profile, so each pass starts from zero points and holds exactly the number being
    // tried.
    EngFreeContourList(EngOutlineChain(outline, kChainPlusX));
    if (points) EngAddCornerPoint(EngOutlineChain(outline, kChainPlusX), 0, 1);
    EXPECT_EQ(EngBuildTextObjectMesh(o), 1);
    ASSERT_NE(o->objectMesh, nullptr);
    EXPECT_EQ(EngGetOutlineMesh(outline), o->objectMesh);
    EXPECT_EQ(o->objectMesh->vertexCount, straightVertices);
    // The substitute profile must not be written back: the chain still has 1 point, then 0.
    EXPECT_EQ(EngOutlineChain(outline, kChainPlusX)->pointCount, points);
  }
  EngDeleteObjectChain(o);
}

}  // namespace
