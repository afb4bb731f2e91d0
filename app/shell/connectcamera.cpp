// The camera steps, navigation drags, the numeric transform editor and the
// views dialog support of the interaction layer, connected into the scene
// view's and the frame's command hooks.
#include "app/edit/viewsdlg.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwmouse.h"
#include "app/edit/vwtransform.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "platform/user/winuser.h"

namespace {

// A press with a camera tool: the drag reads the mouse on the screen, so
// its start point is the cursor's screen position now.
void ToolCameraDrag(const VwMouseEvent*, int16_t tool, int16_t) {
  POINT p = {0, 0};
  GetCursorPos(&p);
  VwToolCameraDrag(p.x, p.y, tool);
}

// A drag step of the selected object: the editor keeps its limits current.
void ShowStep(SceneObject*, int16_t) { TrfShowSelection(); }

}  // namespace

void AppConnectCameraHooks() {
  gVwMouseHooks.cameraDrag = ToolCameraDrag;
  gVwDragHooks.showStep = ShowStep;
  gShellCmdHooks.doViewCommand = VwDoViewCommand;
  gShellCmdHooks.cameraControl = VwCameraControl;
  gShellCmdHooks.transformRollupOpen = TrfOpenRollup;
  gShellCmdHooks.viewsDialogOpen = ViewsDlgOpen;
  gVwCameraHooks.hideMarks = ShellHideSelectionMarks;
}
