/*
 * Checks the life of scene objects: creation with defaults, set-up by type, attachments, surfaces,
 * duplication and deletion. Fake hooks take the place of the type set-up and of the camera's view,
 * so the tests can see what the engine calls and make it fail. Duplication is tested for what a
 * copy shares with its source and what it gets for itself. Several tests rely on the leak check or
 * the sanitizer build to notice memory that was not freed exactly once.
 */
#include "engine/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/defaultoutline.h"
#include "engine/outline.h"
#include "engine/primmesh.h"
#include "mac/memory.h"
#include "tests/engine/scene_fixtures.h"

using namespace scenefx;

namespace {

std::vector<int32_t> gRoutines;
// What the fake set-up reports: 1 for success, 0 for failure.
int32_t gSetUpAnswer = 1;

// Installed as the setUpType hook. It writes to the object before it answers, even when the answer
// is a failure, so a test can tell whether a failed set-up touched the real object or a copy.
int32_t RecordSetUp(SceneObject* o, int32_t routine) {
  gRoutines.push_back(routine);
  o->spare = 1000 + routine;  // a visible trace of the set-up
  return gSetUpAnswer;
}

class ObjectTest : public SceneTest {
 protected:
  void SetUp() override {
    // The base set-up comes first; the globals are then reset because they outlast a single test
    // and would carry records into the next one.
    SceneTest::SetUp();
    gRoutines.clear();
    gSetUpAnswer = 1;
  }
};

TEST_F(ObjectTest, NewObjectDefaults) {
  Surface s = EngNewSurface();
  EngInitSurface(s, kSurfaceSingle);
  EngAddSurface(s);
  // With a surface in the list and this switch on, a new object receives that same surface and not
  // a copy. Lights and cameras are left without one.
  EngSetAutoSurface(1);
  for (int16_t type : std::initializer_list<int16_t>{kObjSphere, kObjCube, kObjBoolean, kObjExtrude, kObjLight, kObjCamera,
                       kObjSkin, kObjMesh, kObjText, (int16_t)40}) {
    SceneObject* o = EngNewObject(type);
    ASSERT_NE(o, nullptr) << type;
    EXPECT_EQ(o->type, type);
    EXPECT_EQ(o->flagsA, kObjPickable);
    EXPECT_EQ(o->flagsB, 0);
    EXPECT_EQ(o->shown, 1);
    EXPECT_EQ(o->screenValid, 1);
    EXPECT_FLOAT_EQ(o->rotationLimits.maximum.x, 3.1415927f);
    EXPECT_FLOAT_EQ(o->positionLimits.minimum.y, -1000.0f);
    EXPECT_FLOAT_EQ(o->scaleLimits.minimum.z, 0.01f);
    // The limits hold usable ranges from the start but are switched off.
    EXPECT_EQ(o->scaleLimits.on, 0);
    EXPECT_FLOAT_EQ(o->world.m[0], 1.0f);
    EXPECT_FLOAT_EQ(o->inverse.m[15], 1.0f);
    EXPECT_EQ(o->keys, nullptr);
    EXPECT_EQ(o->name[0], 0);
    bool lightOrCamera = type == kObjLight || type == kObjCamera;
    EXPECT_EQ(o->surface, lightOrCamera ? nullptr : s) << type;
    EngDeleteObjectChain(o);
  }
}

TEST_F(ObjectTest, BoxLikePrimitivesStartAsSquaresUntilSetUpAgain) {
  gEngSceneHooks.setUpType = RecordSetUp;
  struct Case {
    int16_t type;
    int32_t own;
  } cases[] = {{kObjCube, kSetupCube}, {kObjCylinder, kSetupCylinder}, {kObjCone, kSetupCone}};
  for (const Case& c : cases) {
    gRoutines.clear();
    SceneObject* o = EngNewObject(c.type);
    ASSERT_NE(o, nullptr);
    // Creation runs the square's set-up for all three types; their own routine first runs at the
    // explicit set-up below.
    EXPECT_EQ(gRoutines, (std::vector<int32_t>{kSetupSquare}));
    EXPECT_EQ(EngReinitObject(o), 1);
    EXPECT_EQ(gRoutines.back(), c.own);
    EXPECT_EQ(o->spare, 1000 + c.own);
    // A failing set-up ran on a copy: the object keeps what it had.
    gSetUpAnswer = 0;
    // The fake set-up would overwrite this with 1000 plus the routine number before failing, so a
    // surviving 5 shows that the object itself was not touched.
    o->spare = 5;
    EXPECT_EQ(EngReinitPrimitive(o), 0);
    EXPECT_EQ(o->spare, 5);
    gSetUpAnswer = 1;
    EngDeleteObjectChain(o);
  }

  SceneObject* o = EngNewObject(kObjSphere);
  o->type = -1;
  // An unknown type has its own answer, distinct from the 0 of a set-up that failed.
  EXPECT_EQ(EngReinitPrimitive(o), -0x10000);
  // The real type is put back so that deletion works on an ordinary object again.
  o->type = kObjSphere;
  EngDeleteObjectChain(o);
}

TEST_F(ObjectTest, FailingSetUpGivesNoObject) {
  gEngSceneHooks.setUpType = RecordSetUp;
  gSetUpAnswer = 0;
  EXPECT_EQ(EngNewObject(kObjSphere), nullptr);  // freed: the leak check would catch it
  SceneObject* e = EngNewObject(kObjExtrude);  // the extrusion set-up cannot fail
  EXPECT_NE(e, nullptr);
  EngDeleteObjectChain(e);
}

TEST_F(ObjectTest, AttachmentTagIsNotCompared) {
  SceneObject* o = EngNewObject(kObjCamera);
  // Only the addresses of these integers matter; they stand for whatever a caller attaches.
  int view = 0, other = 0;
  EXPECT_EQ(EngGetAttachment(o, kAttachCamera), nullptr);
  ASSERT_EQ(EngSetAttachment(o, kAttachCamera, &view), kEngOK);
  EXPECT_EQ(EngGetAttachment(o, kAttachLight), &view);
  // The existing attachment is reused: its pointer is replaced, while the tag from the first call
  // remains.
  ASSERT_EQ(EngSetAttachment(o, kAttachLight, &other), kEngOK);
  EXPECT_EQ(o->attachment->tag, kAttachCamera);  // the first tag stays
  EngFreeAttachment(o);
  EXPECT_EQ(o->attachment, nullptr);
  // The attachment was freed just before, so setting it again must allocate, and a limit of 0
  // refuses that. The limit is then lifted with -1, as later code needs memory.
  TbLimitAllocations(0);
  EXPECT_EQ(EngSetAttachment(o, kAttachCamera, &view), memFailErr);
  TbLimitAllocations(-1);
  EXPECT_EQ(o->attachment, nullptr);
  EngDeleteObjectChain(o);
}

TEST_F(ObjectTest, DeletingAnUnlinkedObjectTakesItsFollowingSiblings) {
  Outline outline = nullptr;
  ASSERT_EQ(EngBuildDefaultExtrudeOutline(&outline), kEngOK);
  EngRetainOutline(outline);  // the test's own reference
  for (int i = 0; i < 3; ++i) {
    SceneObject* o = EngNewObject(kObjExtrude);
    EngRetainOutline(outline);
    EngSetAttachment(o, kAttachOutline, outline);
    EngAppendTopLevel(o);
    EngAddChild(o, EngNewObject(kObjSphere));
  }
  // A newly built outline starts with no references: one from the test and one for each of the
  // three objects make 4. Deletion gives back the three and leaves the test's own.
  EXPECT_EQ((*outline)->refCount, 4);
  EngDeleteObjectChain(EngGetSceneRoot());  // not unlinked: all three go
  // The chain was deleted without being unlinked, so the test resets the scene root itself.
  EngSetSceneRoot(nullptr);
  EXPECT_EQ((*outline)->refCount, 1);
  EngReleaseOutline(outline);
}

TEST_F(ObjectTest, DuplicatingALightGivesItsOwnBlockAndSurface) {
  SceneObject* o = EngNewObject(kObjLight);
  // The name is set before the light gets its surface, because the surface takes its name from the
  // object.
  SetName(o->name, "Lamp");
  LightBlock* l = EngNewLight(kLightSpot);
  l->colour = {0.5f, 0.25f, 1.0f};
  ASSERT_EQ(EngAttachLightBlock(o, l), 1);
  ASSERT_EQ(EngSetLightMesh(l), 1);
  ASSERT_EQ(EngNewLightSurface(l), 1);
  EngAddLight(l);
  EXPECT_EQ(EngGetSurfaceList(), nullptr);  // a light's surface is its own
  EXPECT_EQ(Name((*o->surface)->name), "Lamp");
  EXPECT_FLOAT_EQ((*o->surface)->params.glow, 0.56f);
  EXPECT_EQ(o->objectMesh, EngGetSpotLightMesh());
  ASSERT_NE(o->boxMesh, nullptr);

  SceneObject* c = EngDuplicateObject(o);
  ASSERT_NE(c, nullptr);
  LightBlock* cl = (LightBlock*)EngGetAttachment(c, kAttachLight);
  ASSERT_NE(cl, nullptr);
  EXPECT_NE(cl, l);
  // The copied block must point to the new object; keeping the old owner would tie the copy to the
  // source light.
  EXPECT_EQ(cl->owner, c);
  EXPECT_EQ(cl->next, nullptr);
  EXPECT_EQ(cl->kind, kLightSpot);
  EXPECT_FLOAT_EQ(cl->colour.green, 0.25f);
  ASSERT_NE(c->surface, nullptr);
  EXPECT_NE(c->surface, o->surface);
  EXPECT_EQ(EngCompareSurfaces(c->surface, o->surface), 0);
  EXPECT_NE(c->boxMesh, o->boxMesh);
  EngDeleteObjectChain(c);
  EngDeleteObjectChain(o);  // also takes its block off the light list
  EXPECT_EQ(EngGetLightList(), nullptr);
}

TEST_F(ObjectTest, DirectionalLightTakesThePointMesh) {
  SceneObject* o = EngNewObject(kObjLight);
  LightBlock* l = EngNewLight(kLightDirectional);
  ASSERT_EQ(EngAttachLightBlock(o, l), 1);
  ASSERT_EQ(EngSetLightMesh(l), 1);
  EXPECT_EQ(o->displayMesh, EngGetPointLightMesh());
  o->transform.rotation = {0, (float)(M_PI / 2), 0};
  // The rotation alone changes no matrix, so the matrices are rebuilt before the light's direction
  // is taken from the object.
  EngTransformMatrices(&o->transform, &o->world, &o->inverse);
  EngLightFromObject(o, l);
  float len = std::sqrt(l->direction.x * l->direction.x + l->direction.y * l->direction.y +
                        l->direction.z * l->direction.z);
  EXPECT_NEAR(len, 1.0f, 1e-5);
  EXPECT_NEAR(std::fabs(l->direction.x), 1.0f, 1e-5);  // -z turned a quarter about y
  EngDeleteObjectChain(o);
}

TEST_F(ObjectTest, DuplicatingAnExtrusionSharesItsOutline) {
  Outline outline = nullptr;
  ASSERT_EQ(EngBuildDefaultExtrudeOutline(&outline), kEngOK);
  SceneObject* o = EngNewObject(kObjExtrude);
  EngRetainOutline(outline);
  EngSetAttachment(o, kAttachOutline, outline);
  int16_t before = (*outline)->refCount;
  SceneObject* c = EngDuplicateObject(o);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(EngGetAttachment(c, kAttachOutline), outline);
  // Unlike a light's block, the outline is shared: the copy holds the same pointer and adds one
  // reference, which its deletion gives back.
  EXPECT_EQ((*outline)->refCount, before + 1);
  EngDeleteObjectChain(c);
  EXPECT_EQ((*outline)->refCount, before);
  EngDeleteObjectChain(o);
}

TEST_F(ObjectTest, ChainCopyIsWholeOrNothing) {
  SceneObject* a = Make(kObjSphere, "A");
  SceneObject* b = Make(kObjCube, "B");
  EngAppendTopLevel(a);
  EngAppendTopLevel(b);
  EngAddChild(a, Make(kObjSphere, "A1"));
  EngAddChild(a, Make(kObjSphere, "A2"));
  EngAddChild(a->firstChild, Make(kObjSphere, "A1x"));
  // Keys on two top-level objects and one child make the copy allocate key data too, so the loop
  // below also meets failures there.
  for (SceneObject* o : {a, b, a->firstChild}) {
    EngSetCurrentTime(0);
    EngSetKeyNow(o);
  }
  SceneObject* copy = nullptr;
  // Every allocation that can fail is refused once in turn; each failure
  // leaves nothing behind (the leak check) and the first success is whole.
  for (int32_t limit = 0; !copy; ++limit) {
    // Ends the loop if the copy never succeeds, however many allocations are allowed.
    ASSERT_LT(limit, 500);
    TbLimitAllocations(limit);
    copy = EngDuplicateChain(a);
    TbLimitAllocations(-1);
  }
  EXPECT_EQ(CheckTree(copy), "");
  EXPECT_EQ(Name(copy->name), "A");
  EXPECT_EQ(Name(copy->next->name), "B");
  EXPECT_EQ(Name(copy->firstChild->firstChild->name), "A1x");
  EXPECT_EQ(Name(copy->firstChild->next->name), "A2");
  ASSERT_NE(copy->keys, nullptr);
  EXPECT_NE(copy->keys, a->keys);
  SceneObject* tree = EngDuplicateObjectTree(a);
  ASSERT_NE(tree, nullptr);
  // A tree copy takes the object and its descendants but not its sibling B, whereas the chain copy
  // above includes B.
  EXPECT_EQ(tree->next, nullptr);
  EXPECT_EQ(CheckTree(tree), "");
  EngDeleteObjectChain(tree);
  EngDeleteObjectChain(copy);
}

TEST_F(ObjectTest, SurfaceThatAppliesClimbsInheritingParents) {
  Surface def = EngNewSurface(), own = EngNewSurface();
  EngInitSurface(def, kSurfaceSingle);
  EngInitSurface(own, kSurfaceSingle);
  SetName((*def)->name, "Default");
  EngAddSurface(def);
  SceneObject* p = Make(kObjSphere, "P");
  SceneObject* c = Make(kObjSphere, "C");
  SceneObject* g = Make(kObjSphere, "G");
  EngAppendTopLevel(p);
  EngAddChild(p, c);
  EngAddChild(c, g);
  // This value marks a surface to be looked up in the parent. It differs from null, which is an
  // answer in itself and ends the climb.
  p->surface = c->surface = g->surface = kEngInheritSurface;
  EXPECT_EQ(EngObjectSurface(g), def);  // all inherit: the current surface
  p->surface = own;
  EXPECT_EQ(EngObjectSurface(g), own);
  p->type = kObjLight;  // a light ancestor stops the climb
  EXPECT_EQ(EngObjectSurface(g), def);
  p->type = kObjSphere;
  p->surface = nullptr;
  EXPECT_EQ(EngObjectSurface(g), nullptr);  // an own null word is the answer
  // This surface was never added to the surface list, so the test has to dispose of it.
  EngDisposeSurface(own);
}

TEST_F(ObjectTest, CameraPlacementThroughTheViewHooks) {
  struct FakeView {
    Vec3 eye, angles;
    SceneObject* camera;
  };
  static FakeView view;
  view = {{1, 2, 3}, {0.1f, 0.2f, 0.3f}, nullptr};
  gEngSceneHooks.getViewPlacement = [](View3D* v, Vec3* e, Vec3* a) {
    *e = ((FakeView*)v)->eye;
    *a = ((FakeView*)v)->angles;
  };
  gEngSceneHooks.setViewPlacement = [](View3D* v, const Vec3* e, const Vec3* a) {
    ((FakeView*)v)->eye = *e;
    ((FakeView*)v)->angles = *a;
  };
  gEngSceneHooks.setViewCamera = [](View3D* v, SceneObject* o) { ((FakeView*)v)->camera = o; };
  SceneObject* o = EngNewObject(kObjCamera);
  EngAppendTopLevel(o);
  ASSERT_EQ(EngAttachCameraBlock(o, (View3D*)&view), 1);
  EXPECT_EQ(view.camera, o);
  // A nonzero centre offset makes the round trip harder: if it were ignored in one direction only,
  // the eye would come back half a unit away.
  o->transform.centreOffset = {0.5f, 0, 0};
  ASSERT_EQ(EngPlaceCameraObject(o, (View3D*)&view), kEngOK);
  // The view was refreshed from the new world matrix: the same placement.
  EXPECT_NEAR(view.eye.x, 1, 1e-4);
  EXPECT_NEAR(view.eye.y, 2, 1e-4);
  EXPECT_NEAR(view.eye.z, 3, 1e-4);
  EXPECT_NEAR(view.angles.y, 0.2f, 1e-4);
  EngFreeAttachment(o);  // the fake view is not the engine's to dispose
}

}  // namespace

namespace {

TEST_F(ObjectTest, MixAndBlendSurfacesAreCopiedWithTheirObjectAndFreedWithIt) {
  // The first pass uses a surface of the mix type, the second one marked through its name. Both
  // belong to their object, so a copy needs its own, unlike the listed surface that new objects
  // share.
  for (int blend = 0; blend < 2; ++blend) {
    SceneObject* o = EngNewObject(kObjSphere);
    Surface own = EngNewSurface();
    ASSERT_NE(own, nullptr);
    if (blend) {
      (*own)->name[0] = 255;  // the temporary-blend mark
    } else {
      EngInitSurface(own, kSurfaceMix);
    }
    o->surface = own;
    ASSERT_TRUE(EngIsObjectOwnedSurface(own));
    SceneObject* copy = EngDuplicateObject(o);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->surface, own) << blend;
    ASSERT_NE(copy->surface, nullptr);
    EXPECT_EQ((*copy->surface)->type, (*own)->type);
    // Each object frees its own (the sanitizer build reports a double free
    // or a leak otherwise).
    EngDeleteObjectChain(o);
    EngDeleteObjectChain(copy);
  }
}

TEST_F(ObjectTest, DeletingAVeryDeepTreeDoesNotRecurse) {
  SceneObject* root = EngNewObject(kObjSphere);
  SceneObject* at = root;
  for (int i = 0; i < 200000; ++i) {
    SceneObject* child = EngNewObject(kObjSphere);
    ASSERT_NE(child, nullptr);
    // The child is linked without a back pointer, so deletion cannot depend on one to climb up
    // again. At 200000 levels, a call per level would be likely to exhaust the stack.
    at->firstChild = child;
    at = child;
  }
  EngDeleteObjectChain(root);
}

}  // namespace

namespace {

TEST_F(ObjectTest, DuplicatingAVeryDeepTreeCopiesEveryLevel) {
  SceneObject* root = EngNewObject(kObjSphere);
  SceneObject* at = root;
  const int kDepth = 100000;
  for (int i = 0; i < kDepth; ++i) {
    SceneObject* child = EngNewObject(kObjSphere);
    ASSERT_NE(child, nullptr);
    at->firstChild = child;
    // A first child's back points to its parent, while a later sibling's back points to the
    // sibling before it, as at the bottom of this tree.
    child->back = at;
    at = child;
  }
  at->next = EngNewObject(kObjPlane);  // a sibling at the bottom
  at->next->back = at;
  SceneObject* copy = EngDuplicateObjectTree(root);
  ASSERT_NE(copy, nullptr);
  int depth = 0;
  SceneObject* c = copy;
  for (; c->firstChild; c = c->firstChild) {
    ASSERT_EQ(c->firstChild->back, c);
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  ASSERT_NE(c->next, nullptr);
  EXPECT_EQ(c->next->type, kObjPlane);
  EXPECT_EQ(c->next->back, c);
  // Siblings are copied below the root, as the plane at the bottom shows, but the copied root
  // stands alone.
  EXPECT_EQ(copy->next, nullptr);
  EngDeleteObjectChain(copy);
  EngDeleteObjectChain(root);
}

}  // namespace
