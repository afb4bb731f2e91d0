// The views dialog's support: the shown fields rounded to nearest, commits
// that write back only what the user changed, one undo per commit, and the
// two pending view options.
#include "app/edit/viewsdlg.h"

#include "app/edit/undorec.h"
#include "tests/app/edit/camera/camfixture.h"

namespace {

using camtest::CameraTest;

// Runs the views dialog's support without a dialog on screen. ViewsDlgLoadFields fills the global
// gViewsDlgPage from a view, a test edits that page as a user would, and ViewsDlgCommit carries
// the edits back to the view. A commit runs between BkmBeginViewEdit, which records the view as it
// was, and BkmEndViewEdit, which drops the record. The page, the hooks and the record are global,
// so they are cleared after every test.
class ViewsDlgTest : public CameraTest {
 protected:
  void TearDown() override {
    // The edit record points at a view, so it is ended before the base class disposes of the
    // views.
    BkmEndViewEdit();
    gViewsDlgPage = ViewsDlgPageValues{};
    gViewsDlgHooks = ViewsDlgHooks{};
    CameraTest::TearDown();
  }
  // One apply of the dialog as it runs it.
  void Apply(View3D* v) {
    BkmBeginViewEdit(v);
    ViewsDlgCommit(1, v);
    // Loading again after the commit brings the page in line with the view, so the next commit
    // starts from fresh fields.
    ViewsDlgLoadFields(v);
    BkmEndViewEdit();
  }
};

TEST_F(ViewsDlgTest, FieldsShowWholeNumbersRoundedToNearest) {
  struct Case {
    float eye;
    double degrees;
    float shownEye;
    int32_t shownAngle;
  };
  // Halves round away from zero: 2.5 shows 3 and -2.5 shows -3. An angle of 44.9999 degrees must
  // show 45, which cutting off the fraction would turn into 44.
  const Case cases[] = {
      {2.1f, 44.9999, 2, 45}, {-2.9f, 45.0000025, -3, 45}, {2.5f, -0.6, 3, -1}, {-2.5f, 10.49, -3, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eye);
    camView_->display.origin = {c.eye, 0, 0};
    camView_->display.angles = {(float)(c.degrees / 57.29577951), 0, 0};
    ViewsDlgLoadFields(camView_);
    EXPECT_FLOAT_EQ(gViewsDlgPage.eye[0], c.shownEye);
    EXPECT_EQ(gViewsDlgPage.angles[0], c.shownAngle);
    EXPECT_EQ(gViewsDlgPage.anglesEnabled, 1);
  }
  ViewsDlgLoadFields(AxisView());
  EXPECT_EQ(gViewsDlgPage.anglesEnabled, 0);
}

TEST_F(ViewsDlgTest, CommitsWriteBackOnlyChangedFieldsWithOneUndoEach) {
  View3D* v = camView_;
  v->display.origin = {2.1f, -2.9f, 0.4f};
  // The angle shows as 45. Writing that back would turn the view by 0.4 degrees, about 0.007
  // radians, far beyond NearCamera's tolerance of 1e-4.
  v->display.angles = {(float)(44.6 / 57.29577951), 0.1f, 0};
  const DisplaySettings start = v->display;
  ViewsDlgLoadFields(v);
  Apply(v);
  Apply(v);
  EXPECT_EQ(UndoCount(), 2);
  EXPECT_EQ(UndoLastKind(), kUndoViewsDialog);
  EXPECT_TRUE(NearCamera(v->display, start));
  EXPECT_EQ(v->display.origin.x, start.origin.x);
  // A changed eye field and angle are written; the others stay exact.
  ViewsDlgLoadFields(v);
  gViewsDlgPage.eye[1] = 7;
  gViewsDlgPage.angles[2] = 90;
  Apply(v);
  EXPECT_FLOAT_EQ(v->display.origin.y, 7);
  EXPECT_NEAR(v->display.angles.z, 90 * 0.017453292f, 1e-4f);
  EXPECT_NEAR(v->display.origin.x, start.origin.x, 1e-4f);
  EXPECT_NEAR(v->display.angles.x, start.angles.x, 1e-4f);
  // The camera object follows the view.
  EXPECT_NEAR(v->camera->transform.rotation.z, v->display.angles.z, 1e-4f);
  // Undoing the last apply is enough to reach the start, since the two before it changed no field.
  UndoUndo();
  EXPECT_TRUE(NearCamera(v->display, start));
  EXPECT_EQ(ViewsDlgCommit(2, v), 0);
  EXPECT_EQ(ViewsDlgCommit(1, nullptr), 1);
}

TEST_F(ViewsDlgTest, TheEditRecordHoldsTheViewBeforeTheApply) {
  View3D* v = AxisView();
  BkmBeginViewEdit(v);
  BkmEditRecord* r = ViewsDlgEditRecord();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->view, v);
  EXPECT_TRUE(SameCamera(r->other, v->display));
  EXPECT_EQ(r->invalidate, 1);
  EXPECT_EQ(r->keyState, 0x2200);
  BkmEndViewEdit();
  EXPECT_EQ(ViewsDlgEditRecord(), nullptr);
  BkmBeginViewEdit(nullptr);
  EXPECT_EQ(ViewsDlgEditRecord(), nullptr);
}

TEST_F(ViewsDlgTest, OptionsArePendingUntilWritten) {
  View3D* v = AxisView();
  v->flags &= ~((1u << 16) | (1u << 17));
  v->flags |= 1u << 17;
  ViewsDlgSyncChecks(v);
  EXPECT_EQ(ViewsDlgOptionA(), 0);
  EXPECT_EQ(ViewsDlgOptionB(), 1);
  EXPECT_EQ(gViewsDlgPage.checkB, 1);
  // Check box 1012 twice: nothing changes, nothing is invalidated.
  ValidateAll();
  // Two toggles cancel out in the pending value, so the write finds it equal to the view's flag.
  EXPECT_EQ(ViewsDlgToggleOption(v, kViewsDlgToggleA), 0);
  EXPECT_EQ(ViewsDlgToggleOption(v, kViewsDlgToggleA), 0);
  EXPECT_EQ(ViewsDlgToggleOption(v, kViewsDlgWrite), 0);
  EXPECT_EQ(v->flags & (1u << 16), 0u);
  EXPECT_TRUE(!v->invalid || EmptyRgn(v->invalid));
  // Once each: both bits flip and the view is invalidated.
  ViewsDlgToggleOption(v, kViewsDlgToggleA);
  ViewsDlgToggleOption(v, kViewsDlgToggleB);
  ViewsDlgToggleOption(v, kViewsDlgWrite);
  EXPECT_NE(v->flags & (1u << 16), 0u);
  EXPECT_EQ(v->flags & (1u << 17), 0u);
  EXPECT_TRUE(WhollyInvalid(v));
  EXPECT_EQ(ViewsDlgToggleOption(v, kViewsDlgQuery), 128);
  EXPECT_EQ(ViewsDlgToggleOption(v, 3), 0);
}

TEST_F(ViewsDlgTest, OpeningPutsTheSelectionAsideWhileTheDialogRuns) {
  SceneObject* cube = Add(kObjCube, "Cube");
  EngSelectObject(cube);
  // It starts at -1, so a 0 afterwards proves both that the hook ran and that the selection was
  // empty then.
  static int32_t countInside = -1;
  gViewsDlgHooks.runDialog = [](View3D*) { countInside = EngSelectionCount(); };
  EXPECT_EQ(ViewsDlgOpen(camView_), 0);
  EXPECT_EQ(countInside, 0);
  EXPECT_TRUE(EngIsSelected(cube));
}

}  // namespace
