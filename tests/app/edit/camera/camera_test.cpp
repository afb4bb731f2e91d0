// Camera steps and the view commands: step sizes with the modifiers, the
// lens and view-size limits, moves along and turns about the camera's own
// axes, the turn about a centre offset, and one camera undo per command.
#include <cmath>

#include "app/edit/undorec.h"
#include "engine/matrix.h"
#include "engine/selection.h"
#include "platform/user/vkeys.h"
#include "scene/dochooks.h"
#include "tests/app/edit/camera/camfixture.h"

namespace {

using camtest::CameraTest;

TEST_F(CameraTest, StepSizesFollowTheModifiers) {
  View3D* v = camView_;
  v->moveStep = 1.0f;
  v->turnStep = 0.0523599f;
  v->zoomFactor = 1.05f;
  struct Case {
    int16_t projection;
    int32_t mods;
    float move, turn, zoom;
  };
  // A turn step is turnStep times half pi, and a move step is half of moveStep.
  const float turn = 0.0523599f * 1.5707963f;
  // Alt multiplies a step by 10, Ctrl by 0.1, and both together cancel out. In perspective the
  // zoom is a factor, so only its part above 1 is scaled: 1 + 0.05 * 10 = 1.5 and 1 + 0.05 * 0.1 =
  // 1.005. In parallel projection it is a distance equal to the move step.
  const Case cases[] = {
      {0, 0, 0.5f, turn, 1.05f},
      {0, kVwCamAlt, 5.0f, turn * 10, 1.5f},
      {0, kVwCamCtrl, 0.05f, turn * 0.1f, 1.005f},
      {0, kVwCamAlt | kVwCamCtrl, 0.5f, turn, 1.05f},
      {1, 0, 0.5f, turn, 0.5f},
      {1, kVwCamAlt, 5.0f, turn * 10, 5.0f},
      {1, kVwCamCtrl, 0.05f, turn * 0.1f, 0.05f},
      {1, kVwCamAlt | kVwCamCtrl, 0.5f, turn, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projection * 10 + c.mods);
    v->display.projection = c.projection;
    const VwStepSizes s = VwComputeStepSizes(v, c.mods);
    EXPECT_NEAR(s.move, c.move, 1e-5f);
    EXPECT_NEAR(s.turn, c.turn, 1e-6f);
    EXPECT_NEAR(s.zoom, c.zoom, 1e-5f);
  }
}

TEST_F(CameraTest, ZoomStepsKeepLensAndViewSizeInRange) {
  View3D* v = camView_;
  v->zoomFactor = 1.05f;
  struct Case {
    int16_t projection;
    int32_t code;
    int32_t mods;
    float before, after;
  };
  // Perspective zoom multiplies or divides the lens: 50 * 1.05 = 52.5, and 990 * 1.05 = 1039.5 is
  // held at 1000. Parallel zoom adds or subtracts on the view size, 2 per step here, 20 with Alt
  // and 0.2 with Ctrl, so 1.5 - 2 is held at 1. Zooming in lengthens the lens but shrinks the view
  // size.
  const Case cases[] = {
      {0, kVwStepZoomIn, 0, 50, 52.5f},      {0, kVwStepZoomOut, 0, 52.5f, 50},
      {0, kVwStepZoomIn, 0, 990, 1000},      {0, kVwStepZoomOut, 0, 5.1f, 5},
      {0, kVwStepZoomIn, kVwCamAlt, 10, 15}, {1, kVwStepZoomIn, 0, 32, 30},
      {1, kVwStepZoomOut, 0, 32, 34},        {1, kVwStepZoomIn, kVwCamAlt, 32, 12},
      {1, kVwStepZoomOut, kVwCamCtrl, 32, 32.2f}, {1, kVwStepZoomIn, 0, 1.5f, 1},
      {1, kVwStepZoomOut, kVwCamAlt, 990, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projection * 1000 + c.code * 10 + c.mods);
    // The command takes its modifiers from this fixture variable, not from an argument.
    camtest::gModifiers = c.mods;
    v->display.projection = c.projection;
    // A reference to whichever field the projection uses, so setting and checking go through the
    // same name.
    float& field = c.projection ? v->display.windowSize : v->display.lens;
    field = c.before;
    UndoReset();  // (the undo list keeps the preferences' four levels)
    VwDoViewCommand(v, c.code, 0, &v->rect);
    EXPECT_NEAR(field, c.after, 1e-3f);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoLastKind(), kUndoViewCamera);
  }
}

// The camera's own axes: with the camera turned 90 degrees about y, its
// right (+x) is world -z and its forward (-z) is world -x.
TEST_F(CameraTest, MovesGoAlongTheCamerasOwnAxes) {
  View3D* v = AxisView();
  ASSERT_NE(v, nullptr);
  v->moveStep = 2.0f;  // a step of 1
  struct Case {
    int32_t code;
    Vec3 delta;
  };
  // Right is world -z here, so a step left adds 1 to z, and forward subtracts 1 from x. Up and
  // down stay on world y, because the camera is turned about that axis.
  const Case cases[] = {
      {kVwStepLeft, {0, 0, 1}}, {kVwStepRight, {0, 0, -1}}, {kVwStepUp, {0, 1, 0}},
      {kVwStepDown, {0, -1, 0}}, {kVwStepForward, {-1, 0, 0}}, {kVwStepBack, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Angles and origin are set again for each case so that the moves do not add up.
    v->display.angles = {0, 1.5707963f, 0};
    v->display.origin = {1, 2, 3};
    VwDoViewCommand(v, c.code, 0, &v->rect);
    EXPECT_NEAR(v->display.origin.x, 1 + c.delta.x, 1e-5f);
    EXPECT_NEAR(v->display.origin.y, 2 + c.delta.y, 1e-5f);
    EXPECT_NEAR(v->display.origin.z, 3 + c.delta.z, 1e-5f);
  }
}

TEST_F(CameraTest, TurnsAreAboutTheCamerasAxesAndUndoPutsThemBack) {
  View3D* v = AxisView();
  // Cancels the half pi that the step computation multiplies in.
  v->turnStep = 1.0f / 1.5707963f;  // one radian a step
  v->display.angles = {0.3f, 0, 0};
  const DisplaySettings before = v->display;
  VwDoViewCommand(v, kVwStepTurnYPlus, 0, &v->rect);
  // The new rotation is the old one followed by one radian about the
  // camera's own (turned) y axis.
  Mat4 r, t, expect, got;
  Mat4Rotation(&r, 0.3f, 0, 0);
  Mat4AxisRotation(&t, kAxisY, 1.0f);
  Mat4Multiply(&t, &r, &expect);
  // Rotations are compared as matrices, because different sets of three angles can describe the
  // same rotation.
  Mat4Rotation(&got, v->display.angles.x, v->display.angles.y, v->display.angles.z);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], expect.m[i], 1e-5f) << i;
  // The opposite turn must bring back the first rotation, again judged by the matrix.
  VwDoViewCommand(v, kVwStepTurnYMinus, 0, &v->rect);
  Mat4Rotation(&got, v->display.angles.x, v->display.angles.y, v->display.angles.z);
  Mat4Rotation(&r, 0.3f, 0, 0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], r.m[i], 1e-5f) << i;
  // Each turn pushed its own record, so two undos are needed to reach the starting camera.
  EXPECT_EQ(UndoCount(), 2);
  UndoUndo();
  UndoUndo();
  EXPECT_TRUE(SameCamera(v->display, before));
}

TEST_F(CameraTest, ACameraWithACentreOffsetTurnsAboutThatPoint) {
  View3D* v = camView_;
  SceneObject* cam = v->camera;
  ASSERT_NE(cam, nullptr);
  v->display.angles = {0, 0, 0};
  v->display.origin = {0, 0, 5};
  cam->transform.centreOffset = {0, 0, 2};
  // Carries the new eye position and offset over to the camera object, so it must run before the
  // pivot is read. The object's position becomes the pivot: the eye at z 5 less the offset of 2
  // gives 3.
  VwSyncCameraObject(v, 0);
  const Vec3 pivot = cam->transform.position;
  EXPECT_NEAR(pivot.z, 3, 1e-5f);
  v->turnStep = 1.0f;
  // The turns build on each other without a reset, so the pivot must hold from already turned
  // positions too.
  for (int32_t code : {kVwStepTurnYPlus, kVwStepTurnXMinus, kVwStepTurnZPlus}) {
    VwDoViewCommand(v, code, 0, &v->rect);
    EXPECT_NEAR(cam->transform.position.x, pivot.x, 1e-4f);
    EXPECT_NEAR(cam->transform.position.y, pivot.y, 1e-4f);
    EXPECT_NEAR(cam->transform.position.z, pivot.z, 1e-4f);
    // The eye stays two units from the pivot.
    const Vec3 e = v->display.origin;
    // The length of the vector from pivot to eye. Together with the fixed pivot it shows that the
    // eye travels on a sphere of radius 2.
    EXPECT_NEAR(std::sqrt((e.x - pivot.x) * (e.x - pivot.x) + (e.y - pivot.y) * (e.y - pivot.y) +
                          (e.z - pivot.z) * (e.z - pivot.z)),
                2, 1e-4f);
  }
}

TEST_F(CameraTest, EachStepCommandPushesOneCameraUndoAndRestoresTheDrawingMode) {
  View3D* v = camView_;
  // Replaces just the drawing mode bits with 4 and leaves the other flags, so the check in the
  // loop can tell whether a command put the mode back.
  v->flags = (v->flags & ~(uint32_t)kViewDrawModeMask) | 4;
  // Runs through the step codes by number; 1 and 2 are the projection switches and are tested
  // separately.
  for (int32_t code = 3; code <= 16; ++code) {
    SCOPED_TRACE(code);
    UndoReset();  // (the undo list keeps the preferences' four levels)
    camtest::gMarksRebuilt = 0;
    // Taken anew for each code and compared twice: the command must change the camera, and one
    // undo must restore it exactly.
    const DisplaySettings before = v->display;
    VwDoViewCommand(v, code, 0, &v->rect);
    EXPECT_FALSE(SameCamera(v->display, before));
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoLastKind(), kUndoViewCamera);
    EXPECT_EQ(v->flags & kViewDrawModeMask, 4u);
    EXPECT_TRUE(TbTestModeFlags(MODE_MARK_BLINK));
    // The marks are rebuilt once per command, counted from the zero set above.
    EXPECT_EQ(camtest::gMarksRebuilt, 1);
    UndoUndo();
    EXPECT_TRUE(SameCamera(v->display, before));
  }
}

TEST_F(CameraTest, StepsWaitWhileAViewIsDrawn) {
  View3D* v = camView_;
  const DisplaySettings before = v->display;
  TbSetModeFlags(MODE_VIEW_DRAWING, 1);
  VwSetStepCode(kVwStepLeft);
  // The view is brought to the front of the list before the drag step, which takes no view as an
  // argument.
  View3D* head = EngGetViewList();
  EngBringViewToFront(&head, v);
  EngSetViewList(head);
  // The step reports a nonzero result although the camera has not moved.
  EXPECT_NE(VwCameraDragStep(), 0);
  // Cleared again so that the drawing state does not leak into later tests.
  TbSetModeFlags(MODE_VIEW_DRAWING, 0);
  EXPECT_TRUE(SameCamera(v->display, before));
}

TEST_F(CameraTest, StepsOnAViewLeaveTheListsOrder) {
  std::vector<View3D*> order;
  for (View3D* v = EngGetViewList(); v; v = v->next) order.push_back(v);
  ASSERT_GE(order.size(), 3u);
  // The third view is used because moving it to the front would visibly change the order; with the
  // head of the list nothing would show.
  VwDoViewCommand(order[2], kVwStepLeft, 0, &order[2]->rect);
  std::vector<View3D*> after;
  for (View3D* v = EngGetViewList(); v; v = v->next) after.push_back(v);
  EXPECT_EQ(after, order);
}

TEST_F(CameraTest, ProjectionSwitchesOnlyTheOtherWay) {
  View3D* v = camView_;
  // Answers for the mouse tracking: 1 means the button was released inside the rectangle.
  gVwCameraHooks.trackRect = [](const MacRect*) { return 1; };
  struct Case {
    int16_t projection;
    int32_t code;
    int32_t result;
    int16_t after;
  };
  // Code 1 asks for projection 0 and code 2 for projection 1. The result is 1 when the projection
  // really switched and 0 when the view already had it.
  const Case cases[] = {{0, 1, 0, 0}, {1, 1, 1, 0}, {1, 2, 0, 1}, {0, 2, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.projection * 10 + c.code);
    v->display.projection = c.projection;
    EXPECT_EQ(VwDoViewCommand(v, c.code, 0, &v->rect), c.result);
    EXPECT_EQ(v->display.projection, c.after);
  }
  // A release outside switches nothing.
  gVwCameraHooks.trackRect = [](const MacRect*) { return 0; };
  // Code 1 would switch this view, so the tracking answer of 0 is the sole reason that it stays.
  v->display.projection = 1;
  EXPECT_EQ(VwDoViewCommand(v, 1, 0, &v->rect), 0);
  EXPECT_EQ(v->display.projection, 1);
  // Covers the successful switches above as well: changing the projection pushes no undo.
  EXPECT_EQ(UndoCount(), 0);
  // Codes above 17 do nothing.
  camtest::gMarksRebuilt = 0;
  EXPECT_EQ(VwDoViewCommand(v, 18, 0, &v->rect), 0);
  EXPECT_EQ(camtest::gMarksRebuilt, 0);
}

TEST_F(CameraTest, ModeChoicesSetModeAndRenderSettings) {
  // Static because the hook is a plain function pointer; a lambda can convert to one only without
  // captures, and such a lambda can still reach static locals.
  static int16_t quality, mode, smooth;
  gVwCameraHooks.renderChoice = [](int16_t q, int16_t m, int16_t s) { quality = q, mode = m, smooth = s; };
  struct Case {
    int32_t value;
    uint32_t drawMode;
    int16_t quality, smooth;
  };
  // The choice equals the drawing mode except for choice 2, which is mode 0. Quality and smoothing
  // go to the render hook: choices 3 and 4 share quality 2 and differ in smoothing alone.
  const Case cases[] = {{1, 1, 1, 0}, {2, 0, 0, 0}, {3, 3, 2, 0}, {4, 4, 2, 1}, {6, 6, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // No view is passed, yet the setting lands on the camera view.
    VwCameraControl(nullptr, kVwModeChoiceSet, c.value, kVwControlModeChoice, 0);
    EXPECT_EQ(camView_->flags & kViewDrawModeMask, c.drawMode);
    EXPECT_EQ(VwGetModeChoice(camView_), c.value);
    EXPECT_EQ(quality, c.quality);
    EXPECT_EQ(mode, (int16_t)c.drawMode);
    EXPECT_EQ(smooth, c.smooth);
  }
  // Axis views have no choice.
  EXPECT_EQ(VwSetModeChoice(AxisView(), kVwModeChoiceSet, 3, nullptr), 0);
  // The antialiasing switch: bits 24-27 set to 1, then cleared.
  const uint32_t mask = 0xFu << kViewAntialiasShift;
  // The bits start cleared so that the first call switches on; the second, identical call then
  // switches off.
  camView_->flags &= ~mask;
  EXPECT_EQ(VwSetModeChoice(camView_, kVwModeChoiceAntialias, 0, nullptr), 1);
  EXPECT_EQ(camView_->flags & mask, 1u << kViewAntialiasShift);
  EXPECT_EQ(VwSetModeChoice(camView_, kVwModeChoiceAntialias, 0, nullptr), 1);
  EXPECT_EQ(camView_->flags & mask, 0u);
  // An unknown kind of choice is refused with 0.
  EXPECT_EQ(VwSetModeChoice(camView_, 5, 0, nullptr), 0);
}

TEST_F(CameraTest, BookmarkCommands) {
  // Static so that the captureless lambda below can hand it out.
  static DisplaySettings chosen;
  chosen = camView_->display;
  chosen.origin = {7, 8, 9};
  gVwCameraHooks.applySelectedBookmark = [](View3D*, DisplaySettings* out) {
    *out = chosen;
    return 1;
  };
  EXPECT_EQ(VwBookmarkCommand(camView_, kVwBkmApply), 1);
  EXPECT_FLOAT_EQ(camView_->display.origin.y, 8);
  gVwCameraHooks.applySelectedBookmark = nullptr;
  // Without the hook there is nothing to apply, and the command returns 0.
  EXPECT_EQ(VwBookmarkCommand(camView_, kVwBkmApply), 0);
  static int32_t note = 0;
  gVwCameraHooks.note = [](int32_t n) { note = n; };
  // Any nonzero result would do to stand for a failed store. The command still returns 1, and the
  // failure shows through the note.
  gVwCameraHooks.storeBookmarkFromDialog = [](View3D*) { return -108; };
  EXPECT_EQ(VwBookmarkCommand(camView_, kVwBkmStore), 1);
  EXPECT_EQ(note, kVwNoteBookmarkStore);
}

}  // namespace

namespace {

using KeysTest = camtest::CameraTest;

TEST_F(KeysTest, KeyShortcutsOfTheViewWindow) {
  SceneObject* cube = Add(kObjCube, "Cube");
  EngClearSelection();
  EngSelectObject(cube);
  // A key that is no shortcut returns 0 and leaves the selected object in place; the deleting keys
  // return 1.
  EXPECT_EQ(VwKeyCommand('A', 0), 0);
  EXPECT_EQ(Find("Cube"), cube);
  EXPECT_EQ(VwKeyCommand(VK_BACK, 0), 1);
  EXPECT_EQ(Find("Cube"), nullptr);
  SceneObject* other = Add(kObjCube, "Other");
  EngClearSelection();
  EngSelectObject(other);
  EXPECT_EQ(VwKeyCommand(VK_DELETE, 0), 1);
  EXPECT_EQ(Find("Other"), nullptr);
  // Empties the pending update areas first, so that whatever is invalid afterwards was invalidated
  // by the W command.
  ValidateAll();
  EXPECT_EQ(VwKeyCommand('W', 1), 1);
  // Hidden views are skipped; the check covers the shown ones.
  for (View3D* v = EngGetViewList(); v; v = v->next)
    if (v->shown == 1) EXPECT_TRUE(WhollyInvalid(v));
}

}  // namespace

namespace {

// Counts calls of the hook that marks the document as modified.
int gMarks = 0;

class ControlStateTest : public camtest::CameraTest {
 protected:
  void SetUp() override {
    camtest::CameraTest::SetUp();
    // The hook is global, so the earlier one is kept and put back in TearDown before the base
    // fixture ends.
    saved_ = gDocHooks.markFrameDocModified;
    gDocHooks.markFrameDocModified = [] { ++gMarks; };
    gMarks = 0;
  }
  void TearDown() override {
    gDocHooks.markFrameDocModified = saved_;
    camtest::CameraTest::TearDown();
  }
  void (*saved_)() = nullptr;
};

// Alt with 1-4 or P, R, N, B selects the camera view's control state; a
// key that selects the state it has, or an axis view, changes nothing.
TEST_F(ControlStateTest, AltKeysSelectTheCameraViewsControlState) {
  struct Case {
    int32_t key;
    // Digits and letters are mixed, and letters come in both cases. Each key selects a state other
    // than the one before it, so each must raise the modified count by exactly one.
    int32_t state;
  } cases[] = {{'3', 3}, {'P', 1}, {'4', 4}, {'r', 2}, {'1', 1}, {'N', 3}, {'b', 4}, {'2', 2}};
  for (const Case& c : cases) {
    gMarks = 0;
    EXPECT_EQ(VwKeyCommand(c.key, 1, camView_), 1) << char(c.key);
    EXPECT_EQ(camView_->controlToggle, c.state) << char(c.key);
    EXPECT_EQ(gMarks, 1) << char(c.key);
  }
  // The state it has already: nothing changes.
  gMarks = 0;
  // State 2 is left over from the last case. The key still counts as handled and returns 1, but
  // the document is not marked.
  EXPECT_EQ(VwKeyCommand('2', 1, camView_), 1);
  EXPECT_EQ(gMarks, 0);
  // Without Alt the digits are no view keys.
  EXPECT_EQ(VwKeyCommand('3', 0, camView_), 0);
  EXPECT_EQ(camView_->controlToggle, 2);
  // An axis view has no control states.
  View3D* axis = AxisView();
  ASSERT_NE(axis, nullptr);
  // Read first because the test makes no assumption about an axis view's value, only that Alt+4
  // leaves it alone. The key is handled here too.
  const int32_t before = axis->controlToggle;
  EXPECT_EQ(VwKeyCommand('4', 1, axis), 1);
  EXPECT_EQ(axis->controlToggle, before);
  EXPECT_EQ(gMarks, 0);
}

}  // namespace
