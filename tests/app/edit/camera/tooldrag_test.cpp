// The camera drag of tools 10..13: the start threshold, the cursor put back
// on the start point, the jitter dropped, and the zoom tools' steps.
#include <deque>
#include <utility>
#include <vector>

#include "app/edit/undorec.h"
#include "app/edit/vwnav.h"
#include "mac/pictures.h"
#include "tests/app/edit/camera/camfixture.h"

namespace {

using camtest::CameraTest;

struct MouseScript {
  std::deque<std::pair<int32_t, int32_t>> positions;  // one per read; the last repeats
  int32_t downPolls = 0;                              // button polls answered "held"
  std::vector<std::pair<int32_t, int32_t>> putBack;
};
MouseScript gMouse;

class ToolDragTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    gMouse = MouseScript{};
    gVwCameraHooks.buttonDown = [] { return gMouse.downPolls-- > 0 ? 1 : 0; };
    gVwCameraHooks.mousePosition = [](int32_t* h, int32_t* v) {
      *h = gMouse.positions.front().first;
      *v = gMouse.positions.front().second;
      if (gMouse.positions.size() > 1) gMouse.positions.pop_front();
    };
    gVwCameraHooks.setMousePosition = [](int32_t h, int32_t v) { gMouse.putBack.push_back({h, v}); };
  }
};

TEST_F(ToolDragTest, PanStartsAfterTwoPixelsAndDropsJitter) {
  View3D* head = EngGetViewList();
  const DisplaySettings before = head->display;
  // Two reads below the threshold, the start, a jitter of 3, a move of 10.
  gMouse.positions = {{101, 101}, {102, 101}, {102, 101}, {105, 104}, {92, 101}};
  gMouse.downPolls = 4;
  VwSetStepCode(0);
  VwToolCameraDrag(100, 100, 10);
  EXPECT_EQ(VwGetStepCode(), kVwStepRight);  // the negated offset of -10
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_FALSE(SameCamera(head->display, before));
  EXPECT_EQ(gMouse.putBack, (std::vector<std::pair<int32_t, int32_t>>{{102, 101}, {102, 101}}));
  EXPECT_EQ(VwGetDragState()->active, 0);
}

TEST_F(ToolDragTest, AReleaseBeforeTheThresholdStartsNothing) {
  gMouse.positions = {{101, 101}, {100, 102}};
  gMouse.downPolls = 2;
  VwToolCameraDrag(100, 100, 11);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_TRUE(gMouse.putBack.empty());
  // Jitter alone: a drag without movement pushes no undo.
  gMouse.positions = {{104, 100}, {104, 100}, {108, 104}};
  gMouse.downPolls = 4;
  VwToolCameraDrag(100, 100, 11);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(ToolDragTest, ZoomToolsStepEachPollWithoutAThreshold) {
  View3D* head = EngGetViewList();
  head->display.projection = 0;
  head->display.lens = 50;
  head->zoomFactor = 1.05f;
  gMouse.positions = {{100, 100}};
  gMouse.downPolls = 2;
  VwToolCameraDrag(100, 100, 12);
  EXPECT_NEAR(head->display.lens, 50 * 1.05f * 1.05f, 1e-3f);
  gMouse.downPolls = 2;
  VwToolCameraDrag(100, 100, 13);
  EXPECT_NEAR(head->display.lens, 50, 1e-3f);
  EXPECT_EQ(UndoCount(), 2);
  EXPECT_TRUE(gMouse.putBack.empty());
}

}  // namespace

namespace {

TEST_F(ToolDragTest, TheCameraOutlineShowsInTheOtherViewsOnlyWhileAButtonIsHeld) {
  auto outlines = [&] {
    int drawn = 0;
    for (View3D* v = EngGetViewList(); v; v = v->next) {
      Picture p = VwGetFeedback(v);
      if (v == camView_) EXPECT_EQ(p, nullptr);
      else if (p && TbPictureOpCount(p) > 2) ++drawn;
    }
    return drawn;
  };
  gVwCameraHooks.buttonDown = [] { return 0; };
  VwSetStepCode(kVwStepLeft);
  VwStepOnView(camView_);
  EXPECT_EQ(outlines(), 0);
  gVwCameraHooks.buttonDown = [] { return 1; };
  VwStepOnView(camView_);
  int drawable = 0;
  for (View3D* v = EngGetViewList(); v; v = v->next) drawable += v != camView_ && VwNeedsRedraw(v);
  ASSERT_GT(drawable, 0);
  EXPECT_EQ(outlines(), drawable);
  // A navigation step erases the pictures again.
  VwClearFeedback(EngGetViewList());
  EXPECT_EQ(outlines(), 0);
}

}  // namespace
