// The hook table of the frame's and the view's commands, what its calls
// answer while unset, and its connection at start-up.
#include "app/shell/cmdhooks.h"

#include "app/shell/connect.h"
#include "app/shell/sceneframe.h"
#include "app/shell/sceneview.h"
#include "app/shell/viewcmd.h"
#include "suite/ui/toolbar.h"

ShellCmdHooks gShellCmdHooks = {};

int32_t ShellShopActive() { return gShellCmdHooks.shopActive ? gShellCmdHooks.shopActive() : 0; }

void ShellHideSelectionMarks() {
  if (gShellCmdHooks.hideSelectionMarks) gShellCmdHooks.hideSelectionMarks();
}

void ShellUpdateSelectionMarks() {
  if (gShellCmdHooks.updateSelectionMarks) gShellCmdHooks.updateSelectionMarks();
}

void AppConnectCommandHooks() {
  // The scene view's and the frame's own seams ask the one table at the
  // time of each call, so whatever fills it later is reached.
  gSceneViewHooks.shopActive = ShellShopActive;
  gSceneViewHooks.hideSelectionMarks = ShellHideSelectionMarks;
  gSceneFrameHooks.hideSelectionMarks = ShellHideSelectionMarks;
  if (!gShellCmdHooks.toolbarCustomize) gShellCmdHooks.toolbarCustomize = ToolbarRunCustomize;
  ViewCmdResetState();
  AppConnectProgramHooks();
}
