/*
 * Checks what ObjRebuildMesh attaches to a new object: a light block, a camera view, a default
 * outline for extrude, text and lathe, and nothing for a sphere. The object tests create an
 * object, rebuild it, read the attachment back with EngGetAttachment and delete the object chain.
 * The fixture resets the scene model before and after each test and installs the type and view
 * hooks after the first reset. The last test checks that EditInstallSceneHooks puts ObjRebuildMesh
 * in the engine's hook table.
 */
#include "app/edit/objrebuild.h"

#include <gtest/gtest.h>

#include "app/edit/edithooks.h"
#include "engine/light.h"
#include "engine/outline.h"
#include "render/prim.h"
#include "render/view.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/scene/edit/editfixture.h"

namespace {

class RebuildTest : public edittest::EditTest {
 protected:
  void SetUp() override {
    edittest::EditTest::SetUp();
    scenefx::ResetSceneModel();
    RndInstallTypeHooks();
    RndInstallViewHooks();
  }
  void TearDown() override {
    scenefx::ResetSceneModel();
    edittest::EditTest::TearDown();
  }
};

TEST_F(RebuildTest, LightGetsItsBlockSurfaceAndSize) {
  SceneObject* o = EngNewObject(kObjLight);
  ASSERT_NE(o, nullptr);
  // Only the low 16 bits are compared: 1 there means success, whatever the high half holds.
  ASSERT_EQ(ObjRebuildMesh(o) & 0xFFFF, 1);
  LightBlock* light = (LightBlock*)EngGetAttachment(o, kAttachLight);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->kind, kLightPoint);
  EXPECT_EQ(light->owner, o);
  EXPECT_NE(o->surface, nullptr);
  EXPECT_NE(o->surface, kEngInheritSurface);
  EXPECT_NE(o->objectMesh, nullptr);
  EXPECT_TRUE(o->flagsA & kObjMarkerBuilt);
  EXPECT_FLOAT_EQ(o->transform.size.x, 0.6f);
  EXPECT_FLOAT_EQ(o->transform.size.y, 0.6f);
  EXPECT_FLOAT_EQ(o->transform.size.z, 0.6f);
  EngDeleteObjectChain(o);  // the block and the light's surface go with it
}

TEST_F(RebuildTest, CameraGetsAViewOfKindSeven) {
  SceneObject* o = EngNewObject(kObjCamera);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(ObjRebuildMesh(o) & 0xFFFF, 1);
  View3D* view = (View3D*)EngGetAttachment(o, kAttachCamera);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(EngViewKind(view), 7);
  // A camera shares the engine's scratch surface, while a light gets one that is deleted with it.
  EXPECT_EQ(o->surface, EngScratchSurface());
  EXPECT_TRUE(o->flagsA & kObjMarkerBuilt);
  EXPECT_FLOAT_EQ(o->transform.scale.x, 1.5f);
  EXPECT_FLOAT_EQ(o->transform.scale.z, 1.5f);
  EngDeleteObjectChain(o);
}

TEST_F(RebuildTest, OutlineTypesGetTheirDefaultOutline) {
  struct Case {
    int16_t type;
    int16_t kind;
  } cases[] = {{kObjExtrude, 2}, {kObjText, 2}, {kObjLathe, 1}};
  for (const Case& c : cases) {
    SceneObject* o = EngNewObject(c.type);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(ObjRebuildMesh(o) & 0xFFFF, 1) << c.type;
    Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
    ASSERT_NE(outline, nullptr) << c.type;
    EXPECT_EQ((*outline)->kind, c.kind) << c.type;
    EXPECT_NE(o->objectMesh, nullptr);
    EngDeleteObjectChain(o);
  }
}

TEST_F(RebuildTest, OtherTypesAndMissingObjects) {
  SceneObject* o = EngNewObject(kObjSphere);
  EXPECT_EQ(ObjRebuildMesh(o), 1);
  EXPECT_EQ(EngGetAttachment(o, 0), nullptr);
  EngDeleteObjectChain(o);
  // Without an object the low word is 0 but the whole value is not, so the failure shows in the
  // high 16 bits; 0x30000, for example, would pass both checks.
  int32_t r = ObjRebuildMesh(nullptr);
  EXPECT_EQ(r & 0xFFFF, 0);
  EXPECT_NE(r, 0);
}

TEST_F(RebuildTest, EditingHooksConnectIt) {
  EditInstallSceneHooks();
  EXPECT_EQ(gEngSceneHooks.rebuildMesh, ObjRebuildMesh);
  EXPECT_NE(gEngSceneHooks.broadcast, nullptr);  // what it connected before stays
}

}  // namespace
