// The ray camera: world rays through pixels and the per-object rays.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/matrix.h"
#include "engine/object.h"
#include "render/camera.h"
#include "render/raycam.h"

namespace {

float Length(const Point4& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

class RayCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngResetWireCamera();
    EngSetViewWindow(2.0f, 2.0f);  // x and y from -1 to 1
  }
  void TearDown() override {
    RndClearObjectRayCameras();
    EngResetWireCamera();
  }
};

TEST_F(RayCameraTest, PerspectiveRaysPassThroughPixelCentres) {
  RndSetupRayCamera(100, 100);
  Point4 eye, d0, o0, sx, sy;
  RndGetRayCamera(&eye, &d0, &o0, &sx, &sy);
  EXPECT_NEAR(Length(sx), 0.02f, 1e-6f);
  EXPECT_NEAR(Length(sy), 0.02f, 1e-6f);
  Ray r;
  RndScreenPointToRay(&r, 0.0, 0.0);
  // The eye lies at (0, 0, 6), one unit behind the plane z = 5; t = 1 reaches it.
  EXPECT_FLOAT_EQ(r.origin.z, 6.0f);
  EXPECT_NEAR(r.origin.x + r.direction.x, -0.99f, 1e-6f);
  EXPECT_NEAR(r.origin.y + r.direction.y, 0.99f, 1e-6f);  // row 0 is the top
  EXPECT_NEAR(r.origin.z + r.direction.z, 5.0f, 1e-6f);
  EXPECT_EQ(r.direction.w, 0.0f);
  RndScreenPointToRay(&r, 99.0, 49.5);  // column first
  EXPECT_NEAR(r.direction.x, 0.99f, 1e-5f);
  EXPECT_NEAR(r.direction.y, 0.0f, 1e-5f);
}

TEST_F(RayCameraTest, ParallelRaysShareTheDirection) {
  EngSetProjectionKind(kProjectionParallel);
  RndSetupRayCamera(50, 100);
  Ray a, b;
  RndScreenPointToRay(&a, 0.0, 0.0);
  RndScreenPointToRay(&b, 80.0, 33.0);
  EXPECT_FLOAT_EQ(a.direction.x, b.direction.x);
  EXPECT_FLOAT_EQ(a.direction.y, b.direction.y);
  EXPECT_FLOAT_EQ(a.direction.z, b.direction.z);
  EXPECT_NEAR(b.origin.x - a.origin.x, 80 * 0.02f, 1e-5f);
  // The 2 by 2 window fitted to the 100 by 50 pixels is 2 by 1: the pixels
  // are square.
  EXPECT_NEAR(b.origin.y - a.origin.y, -33 * 0.02f, 1e-5f);
}

// The window is fitted to the pixels' aspect as a drawn view's is: the
// pixels are square, the window spans the longer side of the pixels and is
// cut down across the shorter, and the middle pixel's ray passes through
// its middle.
TEST_F(RayCameraTest, TheWindowIsFittedToThePixelsAspect) {
  struct Case {
    int16_t rows, columns;
    float step;  // the window's side 2 over the longer side's pixels
  };
  const Case cases[] = {{100, 100, 0.02f}, {50, 100, 0.02f}, {100, 50, 0.02f}, {451, 618, 2.0f / 618}};
  for (int16_t kind : {kProjectionParallel, kProjectionPerspective}) {
    EngSetProjectionKind(kind);
    for (const Case& c : cases) {
      RndSetupRayCamera(c.rows, c.columns);
      Point4 eye, d0, o0, sx, sy;
      RndGetRayCamera(&eye, &d0, &o0, &sx, &sy);
      EXPECT_NEAR(Length(sx), c.step, 1e-6f) << c.rows << "x" << c.columns << " kind " << kind;
      EXPECT_NEAR(Length(sy), c.step, 1e-6f) << c.rows << "x" << c.columns << " kind " << kind;
      Ray r;
      RndScreenPointToRay(&r, (c.columns - 1) / 2.0, (c.rows - 1) / 2.0);
      // Through the window's middle: the axis of sight.
      const Point4& across = kind == kProjectionParallel ? r.origin : r.direction;
      EXPECT_NEAR(across.x, 0.0f, 1e-5f) << c.rows << "x" << c.columns << " kind " << kind;
      EXPECT_NEAR(across.y, 0.0f, 1e-5f) << c.rows << "x" << c.columns << " kind " << kind;
    }
  }
}

void Place(SceneObject* o, float px, float py, float pz, float rx, float sx) {
  ObjectTransform t;
  EngInitTransform(&t);
  t.position = {px, py, pz};
  t.rotation = {rx, 0.3f, 0.0f};
  t.scale = {sx, 1.0f, 2.0f};
  EngTransformMatrices(&t, &o->world, &o->inverse);
}

TEST_F(RayCameraTest, ObjectRaysMatchTheWorldRayInObjectSpace) {
  for (int16_t kind : {kProjectionPerspective, kProjectionParallel}) {
    EngSetProjectionKind(kind);
    RndSetupRayCamera(60, 80);
    SceneObject o{};
    o.type = kObjSphere;
    Place(&o, 0.5f, -0.25f, 1.0f, 0.7f, 3.0f);
    EXPECT_EQ(RndGetObjectRayCamera(&o), nullptr);
    RndTransformCameraToObjects(&o);
    RndSetRayThroughPixel(&o, 30.0, 70.0);
    ObjectRayCamera* c = RndGetObjectRayCamera(&o);
    ASSERT_NE(c, nullptr);
    Ray world, local;
    RndScreenPointToRay(&world, 70.0, 30.0);
    RayTransform(&world, &o.inverse, &local);
    // The same ray, so the same distances along it.
    EXPECT_NEAR(c->pick.origin.x, local.origin.x, 1e-4f);
    EXPECT_NEAR(c->pick.origin.y, local.origin.y, 1e-4f);
    EXPECT_NEAR(c->pick.origin.z, local.origin.z, 1e-4f);
    EXPECT_NEAR(c->pick.direction.x, local.direction.x, 1e-4f);
    EXPECT_NEAR(c->pick.direction.y, local.direction.y, 1e-4f);
    EXPECT_NEAR(c->pick.direction.z, local.direction.z, 1e-4f);
    EXPECT_EQ(c->pick.origin.w, 1.0f);
    EXPECT_EQ(c->pick.direction.w, 1.0f);
    RndForgetObjectRayCamera(&o);
    EXPECT_EQ(RndGetObjectRayCamera(&o), nullptr);
  }
}

TEST_F(RayCameraTest, EveryObjectOfTheTreeAndOperandsGetsItsCamera) {
  RndSetupRayCamera(10, 10);
  // root -> sibling; root's child; a boolean sibling with two operands, the
  // first of which has a child; and a long chain of siblings.
  static SceneObject objects[2006];
  for (auto& o : objects) {
    o = SceneObject{};
    o.type = kObjCube;
    Mat4Identity(&o.world);
    Mat4Identity(&o.inverse);
  }
  SceneObject& root = objects[0];
  SceneObject& child = objects[1];
  SceneObject& boolean = objects[2];
  SceneObject& op0 = objects[3];
  SceneObject& op1 = objects[4];
  SceneObject& opChild = objects[5];
  root.next = &boolean;
  root.firstChild = &child;
  boolean.type = kObjBoolean;
  boolean.operand[0] = &op0;
  boolean.operand[1] = &op1;
  op0.firstChild = &opChild;
  SceneObject* tail = &boolean;
  for (int i = 6; i < 2006; ++i) {
    tail->next = &objects[i];
    tail = &objects[i];
  }
  RndTransformCameraToObjects(&root);
  for (int i = 0; i < 2006; ++i) EXPECT_NE(RndGetObjectRayCamera(&objects[i]), nullptr) << i;
  RndSetRayThroughPixel(&root, 5.0, 5.0);
  EXPECT_NEAR(RndGetObjectRayCamera(&opChild)->pick.direction.x, 0.1f, 1e-6f);  // pixel 5 of 10 over -0.5..0.5
}

}  // namespace
