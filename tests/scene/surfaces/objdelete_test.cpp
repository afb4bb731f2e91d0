// Deleting object trees: the object, its children and its following
// siblings go with what they own, cameras' views and lights' blocks leave
// their lists, and earlier objects stay linked.  The sanitizer build fails
// the binary on any leak or double free here.
#include <gtest/gtest.h>

#include "engine/defaultoutline.h"
#include "engine/keys.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/primmesh.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "render/prim.h"
#include "render/view.h"
#include "scene/objdelete.h"
#include "tests/scene/surfaces/surffixture.h"

namespace {

// The pointer blocks and handles come from our own pools, out of the
// sanitizer's sight: a leak there shows as free bytes that do not come back.
int64_t PoolFreeBytes() {
  int64_t total = 0;
  for (MemPool* p = TbGetFirstPool(); p; p = TbPoolNext(p)) total += TbPoolFreeBytes(p);
  return total;
}

class ObjDeleteTest : public surftest::SurfTest {
 protected:
  void SetUp() override {
    SurfTest::SetUp();
    RndInstallTypeHooks();
    RndInstallViewHooks();
    Make("Plain", 0.5f, 0.5f, 0.5f);
    EngSetCurrentSurfaceName((*EngGetSurfaceList())->name);
  }
  void TearDown() override {
    EngSetViewList(nullptr);
    SurfTest::TearDown();
  }
  static SceneObject* Named(int16_t type, const char* name) {
    SceneObject* o = EngNewObject(type);
    EXPECT_NE(o, nullptr);
    scenefx::SetName(o->name, name);
    return o;
  }
  static SceneObject* Extrusion(const char* name) {
    SceneObject* o = Named(kObjExtrude, name);
    EXPECT_EQ(EngMakeDefaultExtrusion(o), kEngOK);
    EXPECT_EQ(EngSetObjectKey(o, 0.0f, 0), 1);
    EXPECT_EQ(EngSetObjectKey(o, 1.0f, 0), 1);
    return o;
  }
  static SceneObject* Camera(const char* name) {
    SceneObject* o = Named(kObjCamera, name);
    View3D* view = EngAllocView();
    EXPECT_NE(view, nullptr);
    EngInitView(view, 7);
    EXPECT_NE(EngAttachCameraBlock(o, view), 0);
    View3D* head = EngGetViewList();
    EngAppendView(&head, view);
    EngSetViewList(head);
    return o;
  }
  static SceneObject* MeshObject(const char* name) {
    SceneObject* o = Named(kObjMesh, name);
    o->objectMesh = o->displayMesh = EngBuildBoxMesh(-1, 1, -1, 1, -1, 1);
    o->boxMesh = EngBuildBoxMesh(-1, 1, -1, 1, -1, 1);
    return o;
  }
  static SceneObject* Boolean(const char* name) {
    SceneObject* o = Named(kObjBoolean, name);
    SceneObject* a = Named(kObjSphere, "operand a");
    SceneObject* b = Extrusion("operand b");
    o->operand[0] = a;
    o->operand[1] = b;
    a->back = b->back = o;
    a->operandFlag = b->operandFlag = 1;
    return o;
  }
  static SceneObject* Light(const char* name) {
    SceneObject* o = nullptr;
    EXPECT_EQ(ObjNewDefaultLight(&o), 1);
    scenefx::SetName(o->name, name);
    EngAddLight((LightBlock*)EngGetAttachment(o, kAttachLight));
    return o;
  }
  void BuildAndDelete();
};

// first
// second            <- deleted with everything after it
//   child extrusion
//     grandchild mesh object
//   child camera
// light
// boolean (sphere, extrusion)
// extrusion
TEST_F(ObjDeleteTest, DeletesTheTreeAndFollowingSiblingsWithWhatTheyOwn) {
  // The first round makes what is shared and kept (the default outline and
  // its meshes); the second must give back every byte it takes.
  int64_t before = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 1) before = PoolFreeBytes();
    BuildAndDelete();
  }
  EXPECT_EQ(PoolFreeBytes(), before);
}

void ObjDeleteTest::BuildAndDelete() {
  SceneObject* first = Named(kObjSphere, "first");
  SceneObject* second = Extrusion("second");
  EngAppendTopLevel(first);
  EngAppendTopLevel(second);
  SceneObject* child = Extrusion("child");
  EngAddChild(second, child);
  EngAddChild(child, MeshObject("grandchild"));
  EngAddChild(second, Camera("camera"));
  SceneObject* light = Light("light");
  EngAppendTopLevel(light);
  EngAppendTopLevel(Boolean("boolean"));
  EngAppendTopLevel(Extrusion("last"));
  ASSERT_EQ(scenefx::CheckTree(EngGetSceneRoot()), "");
  ASSERT_NE(EngGetViewList(), nullptr);
  ASSERT_NE(EngGetLightList(), nullptr);
  const int32_t outlinesBefore = EngCountOutlines(EngGetOutlineList());

  DocDeleteObjectTree(second);
  EXPECT_EQ(EngGetSceneRoot(), first);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(EngGetViewList(), nullptr);
  EXPECT_EQ(EngGetLightList(), nullptr);
  // Each extrusion held its own listed copy of the default outline.
  EXPECT_EQ(EngCountOutlines(EngGetOutlineList()), outlinesBefore - 4);
  // The scene's surfaces are the document's, not the objects'.
  EXPECT_NE(EngGetSurfaceList(), nullptr);
  EXPECT_EQ(scenefx::CheckTree(EngGetSceneRoot()), "");
  DocDeleteObjectTree(first);
}

TEST_F(ObjDeleteTest, DeletingTheRootOrAChildChain) {
  SceneObject* root = Named(kObjSphere, "root");
  EngAppendTopLevel(root);
  SceneObject* a = Named(kObjCube, "a");
  SceneObject* b = Extrusion("b");
  EngAddChild(root, a);
  EngAddChild(root, b);
  DocDeleteObjectTree(a);  // the first child: both children go
  EXPECT_EQ(root->firstChild, nullptr);
  EXPECT_EQ(EngGetSceneRoot(), root);
  EngAppendTopLevel(Light("light"));
  DocDeleteObjectTree(root);
  EXPECT_EQ(EngGetSceneRoot(), nullptr);
  EXPECT_EQ(EngGetLightList(), nullptr);
  DocDeleteObjectTree(nullptr);
}

// A document closed with objects in it frees them all: the document's
// disposal goes through the same deletion.
TEST_F(ObjDeleteTest, ClosingADocumentFreesItsObjects) {
  const unsigned char name[] = {3, 'D', 'o', 'c'};
  SceneDoc doc = DocNewRecord(name);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(DocInitNewRecord(doc), 0);
  DocListAdd(doc);
  DocMakeCurrent(doc);
  EngAppendTopLevel(Extrusion("extrusion"));
  EngAppendTopLevel(MeshObject("mesh"));
  EngAppendTopLevel(Boolean("boolean"));
  EXPECT_EQ(DocCloseCurrent(), 0);
  EXPECT_EQ(DocGetCurrent(), nullptr);
  EXPECT_EQ(EngGetSceneRoot(), nullptr);
}

}  // namespace
