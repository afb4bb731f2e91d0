// The interaction's pick-ray settings and the hooks they fill.
#include <gtest/gtest.h>

#include <cmath>

#include "app/edit/iastate.h"
#include "render/raycam.h"
#include "render/raycast.h"
#include "render/rayhooks.h"
#include "render/view.h"

namespace {

// Checks that the pick-ray settings and the renderer's hooks work on the same state: a value set
// through one side is read through the other. EditInstallRayHooks makes that connection, so it
// runs before each test. The settings are global and are reset on both sides of a test.
class IaState : public ::testing::Test {
 protected:
  void SetUp() override {
    IaResetRayState();
    RndSetPickingRays(0);
    EditInstallRayHooks();
  }
  void TearDown() override {
    gRndRayHooks = RndRayHooks{};
    IaResetRayState();
    RndSetPickingRays(0);
  }
};

TEST_F(IaState, PickPointIsPackedColumnHighRowLow) {
  // The row comes first in the call but lands in the low word: 300 * 65536 + 7 = 19660807.
  RndHookSetDragMode(7, 300);  // row 7, column 300
  EXPECT_EQ(IaGetPickPoint(), (300 << 16) | 7);
  EXPECT_EQ(RndHookGetPickPoint(), (300 << 16) | 7);
}

TEST_F(IaState, PickRaysAlsoSetTheBoxPickingSwitch) {
  RndHookSetPickRays(1);
  EXPECT_EQ(IaGetPickRays(), 1);
  EXPECT_EQ(RndHookGetPickRays(), 1);
  EXPECT_EQ(RndGetPickingRays(), 1);
  IaSetPickRays(0);
  EXPECT_EQ(RndGetPickingRays(), 0);
}

TEST_F(IaState, ConstraintIsTheRecordAllHitsSwitch) {
  EXPECT_EQ(RndHookRecordAllHits(), 0);
  IaSetConstraint(1);
  EXPECT_EQ(RndHookRecordAllHits(), 1);
}

TEST_F(IaState, DragStepMakesTheRayCameraForTheRecordedSize) {
  DisplaySettings d;
  EngInitDisplaySettings(&d);
  d.projection = 1;
  d.origin = {0, 0, 10};
  d.windowSize = 4.0f;
  EngSetDisplaySettings(&d);
  RndHookSetDragOrigin(100, 50);
  int16_t w, h;
  IaGetDragOrigin(&w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  // A camera for a 1 by 1 image is the reference; for the recorded width of 100 the horizontal
  // step must be 100 times shorter.
  RndSetupRayCamera(1, 1);
  Point4 sx1;
  RndGetRayCamera(nullptr, nullptr, nullptr, &sx1, nullptr);
  RndHookComputeDragStep();
  Point4 sx100;
  RndGetRayCamera(nullptr, nullptr, nullptr, &sx100, nullptr);
  const float l1 = std::sqrt(sx1.x * sx1.x + sx1.y * sx1.y + sx1.z * sx1.z);
  const float l100 = std::sqrt(sx100.x * sx100.x + sx100.y * sx100.y + sx100.z * sx100.z);
  EXPECT_NEAR(l100 * 100.0f, l1, 1e-4f);
}

}  // namespace
