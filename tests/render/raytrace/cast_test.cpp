// The casts over a scene: culling flags, the nearest-hit floor, boolean
// objects, shading limits and picking against the scan-line render.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tree.h"
#include "fixture.h"
#include "render/bounds.h"
#include "render/raycam.h"
#include "render/raycast.h"
#include "render/rayhooks.h"
#include "render/view.h"

namespace {

// Fires single rays into small hand-built scenes and checks the object, distance, normal or colour
// that comes back. A test places its objects, calls Prepare so that matrices and culling boxes
// match them, and only then casts. Cast presets the distance to -1.0, which stands for no hit.
// SetUp puts the global ray mode, options, hooks and render settings back to a known state, so a
// test that changes them does not affect the next one.
class CastTest : public rtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    RndInstallRayHooks();
    gRndRayHooks = RndRayHooks{};
    RndSetRayMode(0);
    RndSetPickingRays(0);
    RndSetRayOption(0);
    RenderSettings s;
    RndInitRenderSettings(&s);
    RndSetRenderSettings(&s);
  }
  void TearDown() override {
    RndClearObjectRayCameras();
    RenderTest::TearDown();
  }
  // Casts pass over an object without kObjPickable unless showAll is set, so the flag is given
  // here. The transform is only stored; Prepare must follow before a cast.
  SceneObject* Place(int16_t type, Surface s, Vec3 at, float size = 1.0f) {
    SceneObject* o = AddObject(type, s);
    o->transform.position = at;
    o->transform.scale = {size, size, size};
    o->flagsA |= kObjPickable;
    return o;
  }
  // Matrices, screen rectangles and the boxes the casts cull by.
  void Prepare() {
    PrepareScene();
    EngUpdateTreeBounds(EngGetSceneRoot(), 1);
  }
  static HitRecord Cast(Vec3 origin, Vec3 dir) {
    // The fourth component is 1 for the point and 0 for the direction, so that a matrix's
    // translation moves the origin but not the direction.
    Ray r = {{origin.x, origin.y, origin.z, 1}, {dir.x, dir.y, dir.z, 0}};
    HitRecord h = {};
    h.distance = -1.0;
    RndCastRay(&r, &h);
    return h;
  }
};

TEST_F(CastTest, NothingHitLeavesTheRecordAlone) {
  Place(kObjSphere, NewSurface(1, 1, 1), {5, 0, 0});
  Prepare();
  HitRecord h = Cast({0, 0, 10}, {0, 0, -1});
  EXPECT_EQ(h.distance, -1.0);
  EXPECT_EQ(h.object, nullptr);
}

TEST_F(CastTest, NearestOfSeveralObjects) {
  Place(kObjSphere, NewSurface(1, 1, 1), {0, 0, 0});
  SceneObject* front = Place(kObjSphere, NewSurface(1, 1, 1), {0, 0, 3}, 0.5f);
  Prepare();
  HitRecord h = Cast({0, 0, 10}, {0, 0, -1});
  EXPECT_EQ(h.object, front);
  // The small sphere reaches up to z = 3.5, hence 10 - 3.5 = 6.5; the unit sphere behind it would
  // give 9.
  EXPECT_NEAR(h.distance, 6.5, 1e-4);
  RndFreeHitExtra(&h);
}

TEST_F(CastTest, HiddenObjectsNeedShowAll) {
  SceneObject* o = Place(kObjSphere, NewSurface(1, 1, 1), {0, 0, 0});
  o->flagsA &= (uint8_t)~kObjPickable;
  Prepare();
  EXPECT_EQ(Cast({0, 0, 10}, {0, 0, -1}).distance, -1.0);
  RenderSettings s;
  // Reads the current settings first, so that only showAll differs between the two casts.
  RndGetRenderSettings(&s);
  s.showAll = 1;
  RndSetRenderSettings(&s);
  EXPECT_EQ(Cast({0, 0, 10}, {0, 0, -1}).object, o);
}

TEST_F(CastTest, FloorCountsInUnitsOfTheWorldDirection) {
  SceneObject* sq = Place(kObjSquare, NewSurface(1, 1, 1), {0, 0, 0});
  Prepare();
  struct Case {
    float z, dz;
    bool accepted;
  } cases[] = {{0.002f, -4.0f, true}, {0.0005f, -1.0f, false}, {0.01f, -1.0f, true}};
  // The first ray crosses the square at t = 0.002 / 4 = 0.0005, the same t as the second, yet only
  // the first is accepted. The floor therefore applies to the length travelled, 0.002 against
  // 0.0005, and not to the bare t.
  for (const Case& c : cases) {
    Ray r = {{0.2f, 0.2f, c.z, 1}, {0, 0, c.dz, 0}};
    // The distance starts at 0 here, so the -1.0 tested below has to be written by RndNearestHit
    // itself.
    HitRecord h = {};
    RndNearestHit(sq, &r, &h, 0);
    EXPECT_EQ(h.distance != -1.0, c.accepted) << c.z << " " << c.dz;
  }
}

TEST_F(CastTest, DifferenceShowsTheCutInside) {
  // A unit sphere less a sphere that takes away its front cap: the ray
  // along -z enters where the cut sphere leaves, facing the viewer.
  SceneObject* a = EngNewObject(kObjSphere);
  EngReinitPrimitive(a);
  SceneObject* b = EngNewObject(kObjSphere);
  EngReinitPrimitive(b);
  b->transform.position = {0, 0, 1};
  b->transform.scale = {0.5f, 0.5f, 0.5f};
  SceneObject* op = EngNewObject(kObjBoolean);
  op->booleanOp = kBoolDifference;
  op->operand[0] = a;
  op->operand[1] = b;
  a->back = b->back = op;
  a->operandFlag = b->operandFlag = 1;
  op->flagsA |= kObjPickable;
  op->surface = NewSurface(1, 1, 1);
  EngAppendTopLevel(op);
  Prepare();
  // Only op was appended at the top level; the operands hang from it, and their world matrices are
  // brought up to date explicitly before the cast.
  EngUpdateWorldMatrices(a);
  EngUpdateWorldMatrices(b);
  // Along this ray a covers distances 9 to 11 and b 8.5 to 9.5, so a less b runs from 9.5 to 11
  // and begins on b's surface.
  HitRecord h = Cast({0, 0, 10}, {0, 0, -1});
  ASSERT_NE(h.distance, -1.0);
  EXPECT_NEAR(h.distance, 10.0 - 0.5, 1e-3);  // b's far side at z = 0.5
  EXPECT_EQ(h.object, b);
  EXPECT_GT(h.normal.z, 0.0f);  // b's inward normal, turned toward the eye
  // Off the cut, a's own surface.
  HitRecord side = Cast({0.8f, 0, 10}, {0, 0, -1});
  // At x = 0.8 the ray is outside b's radius of 0.5 but inside a's radius of 1.
  EXPECT_EQ(side.object, a);
}

TEST_F(CastTest, TransmittedLightClampsEachChannelOnItsOwn) {
  // A dim transparent square in front of a square glowing bright green.
  Surface glass = NewSurface(0.2f, 0.2f, 0.2f);
  (*glass)->params.transparency = 0.5f;
  (*glass)->params.diffuse = 1.0f;
  Surface lamp = NewSurface(0.0f, 1.0f, 0.0f);
  (*lamp)->params.glow = 4.0f;
  SceneObject* front = Place(kObjSquare, glass, {0, 0, 1});
  Place(kObjSquare, lamp, {0, 0, 0});
  Prepare();
  HitRecord h = Cast({0, 0, 10}, {0, 0, -1});
  ASSERT_EQ(h.object, front);
  // Shading takes the viewer's position from the record; here it is the ray's origin.
  h.eye = {0, 0, 10};
  float c[4];
  ASSERT_EQ(RndShadeHit(&h, 1, 1.0f, c, 1, 1.0f), 0);
  EXPECT_LT(c[0], 0.5f);
  EXPECT_FLOAT_EQ(c[1], 1.0f);
  EXPECT_LT(c[2], 0.5f);
  EXPECT_NEAR(c[3], 0.5f, 1e-6);
}

// The ray meets the mirror at the origin and leaves along (1, 0, 1), straight at the lamp in (3,
// 0, 3). The mirror is black with no diffuse part, so red can come only from the reflection. It
// vanishes when reflectionRays is 0, and also when shading starts at depth 3, already equal to
// rayDepth.
TEST_F(CastTest, ReflectionsFollowTheSettingsAndTheDepth) {
  Surface mirror = NewSurface(0, 0, 0);
  (*mirror)->params.reflection = 1.0f;
  (*mirror)->params.diffuse = 0.0f;
  Surface lamp = NewSurface(1, 0, 0);
  (*lamp)->params.glow = 1.0f;
  (*lamp)->params.diffuse = 0.0f;
  SceneObject* sq = Place(kObjSquare, mirror, {0, 0, 0});
  Place(kObjSphere, lamp, {3, 0, 3}, 0.5f);
  Prepare();
  struct Case {
    int16_t rays, depth;
    float red;
  } cases[] = {{1, 1, 1.0f}, {0, 1, 0.0f}, {1, 3, 0.0f}};
  for (const Case& c : cases) {
    RenderSettings s;
    RndGetRenderSettings(&s);
    s.reflectionRays = c.rays;
    s.rayDepth = 3;
    RndSetRenderSettings(&s);
    HitRecord h = Cast({-3, 0, 3}, {1, 0, -1});
    ASSERT_EQ(h.object, sq);
    h.eye = {-3, 0, 3};
    float col[4];
    ASSERT_EQ(RndShadeHit(&h, c.depth, 1.0f, col, 1, 1.0f), 0);
    EXPECT_NEAR(col[0], c.red, 0.01f) << c.rays << " " << c.depth;
    EXPECT_NEAR(col[1], 0.0f, 0.01f);
  }
}

TEST_F(CastTest, PickRayFindsWhatTheScanLineRenderDrew) {
  UsePerspectiveCamera(8.0f, 35.0f);
  SceneObject* cube = Place(kObjCube, NewSurface(1, 0, 0), {-0.8f, 0.2f, 0}, 0.7f);
  cube->transform.rotation = {0.4f, 0.5f, 0.1f};
  SceneObject* ball = Place(kObjSphere, NewSurface(0, 0, 1), {0.9f, -0.3f, -0.5f}, 0.8f);
  AddDirectionalLight({0, 0, -1}, {1, 1, 1});
  Prepare();
  const int16_t w = 96, h = 72;
  std::vector<uint32_t> px;
  ASSERT_EQ(Render(Settings(0, 0), w, h, MacPoint{h, w}, &px), 0);
  RndSetupRayCamera(h, w);
  RndTransformCameraToObjects(EngGetSceneRoot());
  // Tells the objects apart by colour alone: the cube is pure red, the ball pure blue, and zero
  // alpha is background.
  auto drawn = [&](int x, int y) -> SceneObject* {
    const uint32_t p = px[(size_t)y * w + x];
    if (rtest::Alpha(p) == 0) return nullptr;
    return rtest::Red(p) > rtest::Blue(p) ? cube : ball;
  };
  int checked = 0;
  for (int y = 1; y + 1 < h; ++y) {
    for (int x = 1; x + 1 < w; ++x) {
      SceneObject* o = drawn(x, y);
      // Keeps only pixels whose four neighbours show the same object, since on an outline the two
      // methods may round to different sides. The loops leave out the border pixels so that these
      // lookups stay inside the image.
      if (!o || drawn(x - 1, y) != o || drawn(x + 1, y) != o || drawn(x, y - 1) != o ||
          drawn(x, y + 1) != o)
        continue;
      // This call and the next take the row first, while RndScreenPointToRay takes the column
      // first; swapped integers would still compile.
      RndHookSetDragMode((int16_t)y, (int16_t)x);
      RndSetRayThroughPixel(EngGetSceneRoot(), y, x);
      Ray world;
      RndScreenPointToRay(&world, x, y);
      HitRecord hit = {};
      hit.distance = -1.0;
      RndCastPickRay(&world, &hit);
      EXPECT_EQ(hit.object, o) << x << "," << y;
      RndFreeHitExtra(&hit);
      ++checked;
    }
  }
  // Without this the test would pass even if the render came out empty and no pixel was compared.
  EXPECT_GT(checked, 200);
}

}  // namespace
