// The numeric transform editor: the pages' values turned into the object's
// transform, the rotation range check, the limit switches and the undoable
// edit of each Apply.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/edit/vwtransform.h"
#include "engine/selection.h"
#include "mac/appstate.h"
#include "platform/user/headless.h"
#include "tests/scene/objcmd/objcmdfixture.h"

namespace {

using objcmdtest::DescribeScene;

class TransformEditTest : public objcmdtest::ObjCmdTest {
 protected:
  void SetUp() override {
    objcmdtest::ObjCmdTest::SetUp();
    TrfReset();
    HeadlessClearBeeps();
    cube_ = Add(kObjCube, "Cube");
    EngClearSelection();
    EngSelectObject(cube_);
    EngSetCurrentTime(1.0f);
  }
  void TearDown() override {
    TrfReset();
    gTrfHooks = TrfHooks{};
    objcmdtest::ObjCmdTest::TearDown();
  }
  // What the pages show after loading themselves from the object: the
  // rotation page truncates degrees, the size page rounds percent to
  // nearest, and they call the commit without validation.
  void LoadPages() {
    const ObjectTransform& t = cube_->transform;
    const Vec3* p[] = {&t.position, &t.rotation, &t.size, &t.centreOffset};
    for (int i = 0; i < 3; ++i) {
      gTrfPages.position[i] = (&p[0]->x)[i];
      gTrfPages.rotation[i] = (int32_t)((&p[1]->x)[i] * 57.29577951);
      gTrfPages.size[i] = std::round((&p[2]->x)[i] * 100.0);
      gTrfPages.centre[i] = (&p[3]->x)[i];
    }
    gTrfPages.overall = std::round(t.scale.x * 100.0);
    ASSERT_EQ(TrfCommitValues(0), 1);
  }
  SceneObject* cube_ = nullptr;
};

TEST_F(TransformEditTest, ApplyWritesThePagesAsOneUndoableEdit) {
  LoadPages();
  const std::string before = DescribeScene();
  gTrfPages.position[0] = 2.5f;
  gTrfPages.rotation[1] = 90;
  gTrfPages.size[2] = 150;
  gTrfPages.overall = 50;
  gTrfPages.centre[1] = -1;
  ASSERT_EQ(TrfOnControl(kTrfControlApply, 3, 0, 0), 1);
  const ObjectTransform& t = cube_->transform;
  EXPECT_FLOAT_EQ(t.position.x, 2.5f);
  EXPECT_FLOAT_EQ(t.rotation.y, 90 * 0.017453292f);
  EXPECT_FLOAT_EQ(t.size.z, 1.5f);
  EXPECT_FLOAT_EQ(t.size.x, 1.0f);  // 100 %
  for (float s : {t.scale.x, t.scale.y, t.scale.z}) EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(t.centreOffset.y, -1.0f);
  EXPECT_EQ(UndoLastKind(), kUndoTransformEdit);
  EXPECT_EQ(UndoCount(), 1);
  // Keyed at the current time.
  bool keyAtOne = false;
  for (AnimKey k = cube_->keys; k; k = (*k)->next) keyAtOne |= std::fabs((*k)->time - 1.0f) < 1e-6f;
  EXPECT_TRUE(keyAtOne);
  const std::string after = DescribeScene();
  UndoUndo();
  EXPECT_EQ(DescribeScene(), before);
  UndoRedo();
  EXPECT_EQ(DescribeScene(), after);
}

TEST_F(TransformEditTest, RotationRangeIsCheckedPerComponent) {
  struct Case {
    int32_t x, y, z;
    bool applied;
    int32_t shownX, shownY, shownZ;  // the members after the check
  };
  const Case cases[] = {
      {-360, 360, 0, true, -360, 360, 0},
      {-361, 0, 0, false, -360, 0, 0},
      {0, 361, 0, false, 0, 360, 0},
      {10, 20, -9999, false, 10, 20, -360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 1000000 + c.y * 1000 + c.z);
    LoadPages();
    HeadlessClearBeeps();
    const ObjectTransform old = cube_->transform;
    const int32_t undos = UndoCount();
    gTrfPages.position[0] = 7;
    gTrfPages.rotation[0] = c.x;
    gTrfPages.rotation[1] = c.y;
    gTrfPages.rotation[2] = c.z;
    EXPECT_EQ(TrfApply(), c.applied ? 1 : 0);
    EXPECT_EQ(HeadlessBeeps().size(), c.applied ? 0u : 1u);
    EXPECT_EQ(gTrfPages.rotation[0], c.shownX);
    EXPECT_EQ(gTrfPages.rotation[1], c.shownY);
    EXPECT_EQ(gTrfPages.rotation[2], c.shownZ);
    EXPECT_EQ(UndoCount(), undos + (c.applied ? 1 : 0));
    if (!c.applied) {
      EXPECT_EQ(std::memcmp(&old, &cube_->transform, sizeof old), 0);
      // The components before the failing one are pending.
      EXPECT_FLOAT_EQ(TrfGetPending()->position.x, 7);
      if (c.y == 361) EXPECT_FLOAT_EQ(TrfGetPending()->rotation.x, c.x * 0.017453292f);
    }
  }
}

TEST_F(TransformEditTest, UntouchedFieldsKeepTheObjectsExactValues) {
  // Values the pages cannot show exactly: 44.6 degrees truncated to 44, a
  // size of 110.000002 % shown as 110.
  cube_->transform.rotation.z = 44.6f * 0.017453292f;
  cube_->transform.size.x = 1.10000002f;
  cube_->transform.position.y = 0.123456f;
  LoadPages();
  EXPECT_EQ(gTrfPages.rotation[2], 44);
  const ObjectTransform old = cube_->transform;
  // Two Applies without edits: two records, nothing moves.
  ASSERT_EQ(TrfApply(), 1);
  ASSERT_EQ(TrfApply(), 1);
  EXPECT_EQ(UndoCount(), 2);
  EXPECT_EQ(std::memcmp(&old, &cube_->transform, sizeof old), 0);
  // A changed field is written; its neighbours stay exact.
  gTrfPages.rotation[0] = 30;
  ASSERT_EQ(TrfApply(), 1);
  EXPECT_FLOAT_EQ(cube_->transform.rotation.x, 30 * 0.017453292f);
  // (Keying goes through the engine's rotation, which may move the last bit.)
  EXPECT_FLOAT_EQ(cube_->transform.rotation.z, old.rotation.z);
  EXPECT_FLOAT_EQ(cube_->transform.size.x, old.size.x);
  EXPECT_NE(std::round(old.size.x * 100.0) * 0.01, old.size.x);
}

TEST_F(TransformEditTest, LimitSwitchesChangeTheObjectAtOnceWithoutUndo) {
  struct Case {
    int32_t control;
    ObjectLimits SceneObject::*group;
    int32_t bit;
  };
  const Case cases[] = {
      {19, &SceneObject::positionLimits, 1}, {20, &SceneObject::positionLimits, 2},
      {21, &SceneObject::positionLimits, 4}, {22, &SceneObject::rotationLimits, 1},
      {23, &SceneObject::rotationLimits, 2}, {24, &SceneObject::rotationLimits, 4},
      {27, &SceneObject::scaleLimits, 1},    {28, &SceneObject::scaleLimits, 2},
      {29, &SceneObject::scaleLimits, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    const int32_t undos = UndoCount();
    const int32_t before = (cube_->*c.group).on;
    EXPECT_EQ(TrfOnControl(c.control, 3, 0, 0), 1);
    EXPECT_EQ((cube_->*c.group).on, before ^ c.bit);
    EXPECT_EQ(UndoCount(), undos);
  }
  // Other controls do nothing; without a selection nothing does anything.
  const std::string now = DescribeScene();
  EXPECT_EQ(TrfOnControl(25, 3, 0, 0), 0);
  EngClearSelection();
  EXPECT_EQ(TrfOnControl(19, 3, 0, 0), 0);
  EXPECT_EQ(TrfOnControl(kTrfControlApply, 3, 0, 0), 0);
  EXPECT_EQ(DescribeScene(), now);
}

TEST_F(TransformEditTest, UndoingAnApplyRestoresTheLimitsBeforeItsPress) {
  TrfShowSelection();
  LoadPages();
  const std::string before = DescribeScene();
  // The dialog's Apply: control 3, then the toggles the user changed.
  gTrfPages.position[2] = 4;
  ASSERT_EQ(TrfOnControl(kTrfControlApply, 3, 0, 0), 1);
  ASSERT_EQ(TrfOnControl(23, 3, 0, 0), 1);
  EXPECT_EQ(cube_->rotationLimits.on, 2);
  // The next Apply writes the switches as they are now.
  ASSERT_EQ(TrfOnControl(kTrfControlApply, 3, 0, 0), 1);
  EXPECT_EQ(cube_->rotationLimits.on, 2);
  UndoUndo();
  UndoUndo();
  EXPECT_EQ(DescribeScene(), before);
  EXPECT_EQ(cube_->rotationLimits.on, 0);
}

TEST_F(TransformEditTest, ShowSelectionFollowsOnlyASingleSelectedObject) {
  cube_->scaleLimits.on = 5;
  TrfShowSelection();
  EXPECT_EQ(TrfGetPending()->limits[2].on, 5);
  SceneObject* other = Add(kObjSphere, "Ball");
  EngSelectObject(other);
  cube_->scaleLimits.on = 1;
  TrfShowSelection();
  EXPECT_EQ(TrfGetPending()->limits[2].on, 5);  // two selected: kept
  EngClearSelection();
  EngSelectObject(cube_);
  TbSetModeFlags(MODE_LOADING, 1);
  TrfShowSelection();
  EXPECT_EQ(TrfGetPending()->limits[2].on, 5);  // a scene is being read
  TbSetModeFlags(MODE_LOADING, 0);
  EXPECT_EQ(TrfOnNotify(7, nullptr), 0);
  EXPECT_EQ(TrfGetPending()->limits[2].on, 1);
}

}  // namespace
