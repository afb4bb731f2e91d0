// The scene view's commands: the tools of the tool palette and their
// three group buttons, the drawing modes and zoom of the view at position
// 1, the Edit commands, the object commands and their update rules.  The
// active scene view sees every command first; what it does not take goes
// on to the document and the frame (app/shell/framecmd.h).
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

class CSceneView;

// Texts appended to the Undo and Redo items (their accelerator part).
enum : UINT {
  kTxtUndoSuffix = 61639,
  kTxtRedoSuffix = 61640,
  // The items' words when there is no step to name.
  kTxtUndoPlain = 61657,
  kTxtRedoPlain = 61658,
  // The name a pasted picture's file is given.
  kTxtPastedPicture = 10125,
};

// The class library's routing of a command through the view's table:
// CN_COMMAND runs it (with a handler-info record only answers whether the
// view takes it), CN_UPDATE_COMMAND_UI runs its update rule.  FALSE for a
// command (or a rule) the view does not have.
BOOL ViewCmdOnCmdMsg(CSceneView* view, UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

// Runs an Edit command of the scene layer by number (the frame's
// preferences command goes there too).
void ViewCmdEditCommand(int32_t command);

// The module state: the last command chosen in the selection (32833 or
// 32904), transform (32835, 32905, 32906) and camera (32995, 32996, 32993,
// 32994) groups, and the two double-click switches that the updates of
// 32993 and 32994 set (to whether the current tool is not 12, not 13).
UINT ViewCmdLastSelectionTool();
UINT ViewCmdLastTransformTool();
UINT ViewCmdLastCameraTool();
// 1 while both double-click switches are 1.
int32_t ViewCmdDoubleClickAllowed();
// Back to the start: 32833, 32835, 32995, both switches 1.
void ViewCmdResetState();
