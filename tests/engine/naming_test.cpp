#include "engine/naming.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

// Inside a naming pass a name is tested against the index: taken when any
// other object carries it, free for the one object carrying it, and taken
// for no object at all (null) whichever name the index counted first.
TEST_F(NamingTest, TheIndexAnswersForEveryCountedNameAndForNoObject) {
  std::vector<SceneObject*> objects;
  for (const char* n : {"Cube", "Ball", "Ball", "Face 3", ""}) objects.push_back(Top(kObjSphere, n));
  EngNameIndexBegin();
  std::vector<std::string> all = {""};
  EngWalkTree(
      EngGetSceneRoot(),
      [](SceneObject* o, int32_t* control, void* user) -> EngStatus {
        *control = kWalkGoOn;
        ((std::vector<std::string>*)user)->push_back(Name(o->name));
        return kEngOK;
      },
      &all);
  for (const std::string& n : all) {
    unsigned char name[32] = {0};
    SetName(name, n.c_str());
    EXPECT_EQ(EngObjectNameUnique(name, nullptr), 0) << "'" << n << "'";
  }
  struct Case {
    size_t object;
    const char* name;
    int32_t unique;
  } cases[] = {{0, "Cube", 1}, {1, "Ball", 0}, {0, "Ball", 0}, {3, "Face 3", 1}, {3, "Face 4", 1}, {4, "Cube", 0}};
  for (const Case& c : cases) {
    unsigned char name[32] = {0};
    SetName(name, c.name);
    EXPECT_EQ(EngObjectNameUnique(name, objects[c.object]), c.unique) << c.object << " " << c.name;
  }
  EngNameIndexEnd();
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

namespace {

// The naming order of TbUniqueNamesInTree, one object at a time outside a
// naming pass, so that every test walks the scene: the reference.
void NameOneByOne(SceneObject* chain) {
  if (!chain) return;
  SceneObject* last = chain;
  while (last->next) last = last->next;
  for (SceneObject* c = last;; c = c->back) {
    NameOneByOne(c->firstChild);
    TbUniqueObjectName(c);
    if (c == chain) break;
  }
}

// A scene with clashing names, numbered names, empty names and names at the
// length limit, inside and outside the named tree.
SceneObject* ClashingScene(uint32_t seed) {
  std::mt19937 rng(seed);
  const char* names[] = {"Ball", "Ball", "Ball 1", "Ball 7", "", "Face", "Face 31", "Face 32",
                         "A name that is thirty-one chars", "Ball 2147483646"};
  auto make = [&](int16_t type) {
    SceneObject* o = EngNewObject(type);
    SetName(o->name, names[rng() % (sizeof names / sizeof names[0])]);
    return o;
  };
  for (int i = 0; i < 20; ++i) EngAppendTopLevel(make(kObjSphere));
  SceneObject* head = make(kObjSphere);
  EngAppendTopLevel(head);
  std::vector<SceneObject*> all = {head};
  for (int i = 0; i < 600; ++i) {
    SceneObject* at = all[rng() % all.size()];
    SceneObject* o = make(rng() % 5 == 0 ? kObjCube : kObjSphere);
    EngAddChild(at, o);
    all.push_back(o);
  }
  return head;
}

std::vector<std::string> AllNames() {
  std::vector<std::string> out;
  EngWalkTree(
      EngGetSceneRoot(),
      [](SceneObject* o, int32_t* control, void* user) -> EngStatus {
        *control = kWalkGoOn;
        ((std::vector<std::string>*)user)->push_back(Name(o->name));
        return kEngOK;
      },
      &out);
  return out;
}

// Naming a tree through the name index gives every object the name that
// naming it object by object against the whole scene gives.
TEST_F(NamingTest, TreeNamesThroughTheIndexMatchTestsAgainstTheScene) {
  TbUniqueNamesInTree(ClashingScene(5));
  std::vector<std::string> indexed = AllNames();
  ResetSceneModel();
  SceneObject* head = ClashingScene(5);
  NameOneByOne(head->firstChild);
  TbUniqueObjectName(head);
  std::vector<std::string> walked = AllNames();
  ASSERT_EQ(indexed.size(), walked.size());
  for (size_t i = 0; i < walked.size(); ++i) EXPECT_EQ(indexed[i], walked[i]) << "object " << i;
  // Outside a pass the index is gone: a clash is seen by the walk again.
  SceneObject* extra = EngNewObject(kObjSphere);
  SetName(extra->name, walked[3]);
  EngAppendTopLevel(extra);
  EXPECT_EQ(EngObjectNameUnique(extra->name, nullptr), 0);
}

// The same over scenes of other shapes and many more objects than the
// index's first tables hold, so that they grow while the pass renames.
TEST_F(NamingTest, TreeNamesThroughTheIndexMatchTestsAgainstTheSceneForManyScenes) {
  for (uint32_t seed : {1u, 2u, 3u, 1234u}) {
    ResetSceneModel();
    TbUniqueNamesInTree(ClashingScene(seed));
    std::vector<std::string> indexed = AllNames();
    ResetSceneModel();
    SceneObject* head = ClashingScene(seed);
    NameOneByOne(head->firstChild);
    TbUniqueObjectName(head);
    std::vector<std::string> walked = AllNames();
    ASSERT_EQ(indexed, walked) << "seed " << seed;
  }
}

}  // namespace
