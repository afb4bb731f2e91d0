#include "engine/naming.h"

#include <gtest/gtest.h>

#include <string>

#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/support/testsupport.h"

using namespace scenefx;

namespace {

class NamingTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    saved_ = TbGetResourceModule();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    TbSetResourceModule(module_);
  }
  void TearDown() override {
    TbSetResourceModule(saved_);
    if (module_) FreeLibrary(module_);
    SceneTest::TearDown();
  }
  SceneObject* Top(int16_t type, const std::string& name) {
    SceneObject* o = Make(type, name);
    EngAppendTopLevel(o);
    return o;
  }
  HMODULE saved_ = nullptr;
  HMODULE module_ = nullptr;
};

TEST_F(NamingTest, ObjectNamesTakeTheNextFreeNumber) {
  Top(kObjSphere, "Sphere");
  Top(kObjSphere, "Sphere 3");
  SceneObject* o = Top(kObjSphere, "Sphere");
  EXPECT_EQ(TbUniqueObjectName(o), 1);
  EXPECT_EQ(Name(o->name), "Sphere 1");
  SetName(o->name, "Sphere 3");
  TbUniqueObjectName(o);
  EXPECT_EQ(Name(o->name), "Sphere 4");
  // A free name stays.
  TbUniqueObjectName(o);
  EXPECT_EQ(Name(o->name), "Sphere 4");
}

TEST_F(NamingTest, EmptyNameStartsFromTheTypesBase) {
  unsigned char name[32] = {0};
  SceneObject* cone = Top(kObjCone, "");
  EXPECT_EQ(TbUniqueNameForObject(kObjCone, name, cone), 1);
  EXPECT_EQ(Name(name), "Cone");
  SetName(cone->name, "Cone");
  name[0] = 0;
  EXPECT_EQ(TbUniqueNameForObject(kObjCone, name, nullptr), 1);
  EXPECT_EQ(Name(name), "Cone 1");
}

TEST_F(NamingTest, CameraNamesAvoidOtherViews) {
  static int view;
  gEngSceneHooks.viewNameTaken = [](ConstStr255Param n, View3D* except) -> int32_t {
    return except != (View3D*)&view ? 0 : Name(n) == "Camera" ? 1 : 0;
  };
  static std::string told;
  gEngSceneHooks.setViewName = [](View3D*, ConstStr255Param n) { told = Name(n); };
  SceneObject* cam = Top(kObjCamera, "Camera");
  EngSetAttachment(cam, kAttachCamera, &view);
  TbUniqueObjectName(cam);
  EXPECT_EQ(Name(cam->name), "Camera 1");
  EXPECT_EQ(told, "Camera 1");
  EngFreeAttachment(cam);
}

TEST_F(NamingTest, SurfaceNames) {
  Surface a = EngNewSurface();
  EngInitSurface(a, kSurfaceSingle);
  SetName((*a)->name, "Surface");
  EngAddSurface(a);
  unsigned char name[32] = {0};
  EXPECT_EQ(TbUniqueSurfaceName(name, nullptr), 1);
  EXPECT_EQ(Name(name), "Surface 1");
  SetName(name, "Surface");
  EXPECT_EQ(TbUniqueSurfaceName(name, a), 1);  // its own name is free for it
  EXPECT_EQ(Name(name), "Surface");
}

TEST_F(NamingTest, TreeNamesDescendantsBeforeTheObject) {
  SceneObject* head = Top(kObjSphere, "Ball");
  SceneObject* a = Make(kObjSphere, "Ball");
  SceneObject* b = Make(kObjSphere, "Ball");
  EngAddChild(head, a);
  EngAddChild(head, b);
  TbUniqueNamesInTree(head);
  // The last child is named first and keeps a number; the head comes last.
  EXPECT_EQ(Name(b->name), "Ball 1");
  EXPECT_EQ(Name(a->name), "Ball 2");
  EXPECT_EQ(Name(head->name), "Ball");
}

}  // namespace
