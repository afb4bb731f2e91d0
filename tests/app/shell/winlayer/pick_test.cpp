// Picking: the object under a view point (nearest hit, linked objects give
// way to their parents, the switches restored), the box faces a click meets,
// and the recorded hit list.
#include "app/shell/pick.h"

#include <gtest/gtest.h>

#include "app/edit/iastate.h"
#include "engine/box.h"
#include "engine/tree.h"
#include "fixture.h"
#include "render/bounds.h"
#include "render/hits.h"
#include "render/raycam.h"
#include "render/raycast.h"
#include "render/rayhooks.h"

namespace {

// A parallel camera 4 units wide over a 40 x 40 view: pixel (20, 20) looks
// at the origin, ten pixels a unit, screen right +x, up +y.
constexpr int16_t kSize = 40;

class PickTest : public rtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RndInstallRayHooks();
    gRndRayHooks = RndRayHooks{};
    EditInstallRayHooks();
    IaResetRayState();
    IaSetDragOrigin(kSize, kSize);
    RndSetRayMode(0);
    RndSetPickingRays(0);
    RndSetRayOption(0);
  }
  void TearDown() override {
    TbFreeRecordedHits();
    RndClearObjectRayCameras();
    IaResetRayState();
    gRndRayHooks = RndRayHooks{};
    RenderTest::TearDown();
  }
  SceneObject* Cube(Vec3 at, float size) {
    SceneObject* o = AddObject(kObjCube, NewSurface(1, 1, 1));
    o->transform.position = at;
    o->transform.scale = {size, size, size};
    o->flagsA |= kObjPickable;
    return o;
  }
  void Prepare() {
    PrepareScene();
    EngUpdateTreeBounds(EngGetSceneRoot(), 1);
  }
};

TEST_F(PickTest, NearestObjectUnderThePointOrNone) {
  SceneObject* left = Cube({-1.0f, 0, 0}, 0.4f);
  SceneObject* right = Cube({1.0f, 0, 0}, 0.4f);
  Prepare();
  struct Case {
    int16_t h, v;
    SceneObject* expected;
  } cases[] = {{10, 20, left}, {30, 20, right}, {20, 20, nullptr}, {10, 2, nullptr}, {31, 22, right}};
  for (const Case& c : cases) EXPECT_EQ(TbPickObjectAt(c.h, c.v, 0), c.expected) << c.h << "," << c.v;
}

TEST_F(PickTest, LinkedObjectsGiveWayToTheirParentsWhileTheFlagIsSet) {
  // The parents sit away from the leaf, which is picked through its own
  // pixel, read from where its matrix took it.
  auto cube = [](Vec3 at, float scale) {
    SceneObject* o = EngNewObject(kObjCube);
    EngReinitPrimitive(o);
    o->transform.position = at;
    o->transform.scale = {scale, scale, scale};
    return o;
  };
  SceneObject* top = cube({1.5f, 1.5f, 0}, 0.2f);
  EngAppendTopLevel(top);
  SceneObject* middle = cube({0, 0, 0}, 1.0f);
  EngAddChild(top, middle);
  SceneObject* leaf = cube({-1.5f, -1.5f, 0}, 1.0f);
  EngAddChild(middle, leaf);
  Prepare();
  const float x = leaf->world.m[12];
  const float y = leaf->world.m[13];
  const int16_t h = (int16_t)(20 + 10 * x);
  const int16_t v = (int16_t)(20 - 10 * y);
  ASSERT_EQ(TbPickObjectAt(h, v, 0), leaf) << x << "," << y;
  struct Case {
    uint8_t leafLinked, middleLinked;
    SceneObject* expected;
  } cases[] = {{0, 0, leaf}, {1, 0, middle}, {1, 1, top}, {0, 1, leaf}};
  for (const Case& c : cases) {
    leaf->flagsB = c.leafLinked ? kObjLinked : 0;
    middle->flagsB = c.middleLinked ? kObjLinked : 0;
    EXPECT_EQ(TbPickObjectAt(h, v, 0), c.expected) << (int)c.leafLinked << (int)c.middleLinked;
  }
}

TEST_F(PickTest, SwitchesAreRestoredAfterThePick) {
  Cube({0, 0, 0}, 0.5f);
  Prepare();
  RndSetRayMode(1);
  EXPECT_NE(TbPickObjectAt(20, 20, 1), nullptr);
  EXPECT_EQ(RndGetRayMode(), 1);
  EXPECT_EQ(IaGetPickRays(), 0);
  EXPECT_EQ(RndGetPickingRays(), 0);
  EXPECT_EQ(IaGetConstraint(), 0);
  // The point went to the interaction's drag mode, h high and v low.
  EXPECT_EQ(IaGetPickPoint(), (20 << 16) | 20);
  TbPickObjectAt(7, 9, 0);
  EXPECT_EQ(IaGetPickPoint(), (7 << 16) | 9);
}

TEST_F(PickTest, HandleFacesOfTheBoxAClickMeets) {
  SceneObject* cube = Cube({0, 0, 0}, 1.0f);
  cube->flagsA |= kObjDrawBox;
  Prepare();
  cube->localBox = Box3{-1, 1, -1, 1, -1, 1};
  // Rays from in front of the box (z 10) straight back, and one from the
  // side, in world space (the cube sits at the origin unrotated).
  struct Case {
    Vec3 from, dir;
    int32_t hit;
    int16_t faces;
  } cases[] = {
      // Exactly on a corner, from two sides (a ray lying in a face's plane
      // misses the box, so the corner rays come in at a slant).
      {{2, 2, 10}, {-1, -1, -9}, 1, kPickFaceX | kPickFaceY | kPickFaceZ},
      {{-3, -2, 5}, {2, 1, -4}, 1, kPickFaceX | kPickFaceY | kPickFaceZ},
      {{0.97f, 0, 10}, {0, 0, -1}, 1, kPickFaceX | kPickFaceZ},  // within 0.05 of 2
      {{0.85f, 0, 10}, {0, 0, -1}, 1, kPickFaceZ},
      {{0, 0, 10}, {0, 0, -1}, 1, kPickFaceZ},
      {{10, 0.2f, 0.3f}, {-1, 0, 0}, 1, kPickFaceX},
      {{1.5f, 0, 10}, {0, 0, -1}, 0, 0x40},  // a miss leaves the faces alone
  };
  for (const Case& c : cases) {
    Ray r = {{c.from.x, c.from.y, c.from.z, 1}, {c.dir.x, c.dir.y, c.dir.z, 0}};
    int16_t faces = 0x40;
    EXPECT_EQ(TbPickHandleWithRay(&r, cube, &faces), c.hit) << c.from.x << "," << c.from.y;
    EXPECT_EQ(faces, c.faces) << c.from.x << "," << c.from.y;
  }
  // A flat axis takes the small tolerance, and every scale 0 picks nothing.
  cube->localBox = Box3{-1, 1, -1, 1, 0, 0};
  Ray r = {{0, 0, 10}, {0, 0, -1, 0}};
  r.origin.w = 1;
  int16_t faces = 0;
  EXPECT_EQ(TbPickHandleWithRay(&r, cube, &faces), 1);
  EXPECT_EQ(faces, kPickFaceZ);
  cube->transform.scale = {0, 0, 0};
  EXPECT_EQ(TbPickHandleWithRay(&r, cube, &faces), 0);
}

TEST_F(PickTest, HandleThroughTheScreenPoint) {
  SceneObject* cube = Cube({0, 0, 0}, 1.0f);
  cube->flagsA |= kObjDrawBox;
  Prepare();
  cube->localBox = Box3{-1, 1, -1, 1, -1, 1};
  RndSetupRayCamera(kSize, kSize);
  int16_t faces = 0;
  ASSERT_EQ(TbPickObjectHandle(20, 20, cube, &faces), 1);
  EXPECT_EQ(faces, kPickFaceZ);
  EXPECT_EQ(TbPickObjectHandle(2, 20, cube, &faces), 0);
}

TEST_F(PickTest, RecordedHitsAreCopiesPushedNewestFirst) {
  SceneObject* a = Cube({0, 0, 0}, 1.0f);
  HitRecord h1 = {};
  h1.object = a;
  h1.distance = 2.5;
  h1.point = {1, 2, 3};
  HitRecord h2 = h1;
  h2.distance = 1.5;
  TbRecordRayHit(&h1);
  TbRecordRayHit(&h2);
  TbRecordRayHit(nullptr);
  HitRecord* list = TbRecordedHits();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->distance, 1.5);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->distance, 2.5);
  EXPECT_EQ(list->next->object, a);
  EXPECT_EQ(list->next->point.z, 3.0f);
  EXPECT_EQ(list->next->next, nullptr);
  const int32_t pooled = RndFreeHitCount();
  TbFreeRecordedHits();
  EXPECT_EQ(TbRecordedHits(), nullptr);
  EXPECT_EQ(RndFreeHitCount(), pooled + 2);
}

}  // namespace
