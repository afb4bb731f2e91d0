// The camera steps, navigation drags, the numeric transform editor and the
// views dialog support of the interaction layer, connected into the scene
// view's and the frame's command hooks.
#include "app/edit/viewsdlg.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwtransform.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"

void AppConnectCameraHooks() {
  gShellCmdHooks.doViewCommand = VwDoViewCommand;
  gShellCmdHooks.cameraControl = VwCameraControl;
  gShellCmdHooks.transformRollupOpen = TrfOpenRollup;
  gShellCmdHooks.viewsDialogOpen = ViewsDlgOpen;
  gVwCameraHooks.hideMarks = ShellHideSelectionMarks;
}
