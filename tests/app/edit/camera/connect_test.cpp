// The shell's view commands reach the camera steps once start-up connected
// them.
#include "app/edit/undorec.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "tests/app/edit/camera/camfixture.h"

namespace {

using camtest::CameraTest;

TEST_F(CameraTest, TheShellsViewCommandHooksRunTheCameraSteps) {
  const ShellCmdHooks saved = gShellCmdHooks;
  AppConnectCameraHooks();
  ASSERT_NE(gShellCmdHooks.doViewCommand, nullptr);
  ASSERT_NE(gShellCmdHooks.cameraControl, nullptr);
  camView_->display.projection = 0;
  camView_->display.lens = 50;
  camView_->zoomFactor = 1.05f;
  gShellCmdHooks.doViewCommand(camView_, kVwStepZoomIn, 0, &camView_->rect);
  EXPECT_NEAR(camView_->display.lens, 52.5f, 1e-3f);
  // The camera view's own strip: kind 3 runs the command on the first
  // camera view.
  gShellCmdHooks.cameraControl(nullptr, kVwStepZoomOut, 0, kVwControlViewCommand, 0);
  EXPECT_NEAR(camView_->display.lens, 50, 1e-3f);
  EXPECT_EQ(UndoCount(), 2);
  EXPECT_EQ(UndoLastKind(), kUndoViewCamera);
  gShellCmdHooks = saved;
}

}  // namespace
