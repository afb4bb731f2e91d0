// The camera steps, navigation drags, the numeric transform editor and the
// views dialog support of the interaction layer, connected into the scene
// view's and the frame's command hooks.
#include <functional>

#include "app/dialogs/trfdlg.h"
#include "app/dialogs/viewsdlghost.h"
#include "app/edit/viewsdlg.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwdrag.h"
#include "app/edit/vwmouse.h"
#include "app/edit/vwtransform.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "app/shell/sceneframe.h"
#include "mac/alerts.h"
#include "mac/inert.h"
#include "mac/ports.h"
#include "mac/rects.h"
#include "mac/toolpal.h"
#include "mac/winlayer.h"
#include "platform/user/winuser.h"
#include "scene/document.h"
#include "scene/objedit.h"
#include "scene/prefs.h"
#include "scene/rendersetup.h"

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

// --- The camera steps' seams ------------------------------------------------------

// Alt and Ctrl as the keyboard holds them now.
int32_t CameraModifiers() {
  int32_t m = 0;
  if (GetKeyState(VK_MENU) < 0) m |= kVwCamAlt;
  if (GetKeyState(VK_CONTROL) < 0) m |= kVwCamCtrl;
  return m;
}

// The projection switch tracks the mouse over its control.
int32_t CameraTrackRect(const MacRect* rect) {
  if (!rect) return 0;
  RECT r = {rect->left, rect->top, rect->right, rect->bottom};
  return TbTrackRect(&r, nullptr, nullptr, nullptr);
}

// The camera drag's mouse: either button held, and the pointer on the
// screen.
int32_t CameraButtonDown() { return GetAsyncKeyState(VK_LBUTTON) < 0 || GetAsyncKeyState(VK_RBUTTON) < 0; }
void CameraMousePosition(int32_t* h, int32_t* v) {
  POINT p = {0, 0};
  GetCursorPos(&p);
  if (h) *h = p.x;
  if (v) *v = p.y;
}
void CameraSetMousePosition(int32_t h, int32_t v) { SetCursorPos(h, v); }

// The program's error notes (a bookmark that could not be stored).
void CameraNote(int32_t number) { TbNoteError(number); }

// The camera of a camera view moved or turned while it is the selected
// object: the transform editor shows it where it is now.
void CameraTransformChanged(SceneObject*) { TrfShowSelection(); }

// A camera view's drawing-mode choice and antialiasing switch become the
// render settings the preferences keep (a new scene's) and the working ones
// a render of this scene starts from: a render, the one a save runs among
// them, sets the camera view's drawing mode from the working settings (it
// put a smooth camera view back to wire frame at every save).
void ChangeRenderBlocks(const std::function<void(ViewRenderBlock*)>& change) {
  if (uint8_t* stored = PrefsGetRenderSettings()) {
    ViewRenderBlock block{};
    RsReadRenderBlock(stored, &block);
    change(&block);
    RsWriteRenderBlock(&block, stored);
  }
  ViewRenderBlock current{};
  RsGetCurrentBlock(&current);
  change(&current);
  RsSetCurrentBlock(&current);
}

void CameraRenderChoice(int16_t quality, int16_t mode, int16_t smooth) {
  ChangeRenderBlocks([&](ViewRenderBlock* block) {
    block->outputMode = mode;
    block->settings.mode = quality;
    block->settings.shading = smooth;
  });
}

void CameraRenderAntialias(int32_t on, float factor) {
  ChangeRenderBlocks([&](ViewRenderBlock* block) {
    block->settings.antialias = on ? 1 : 0;
    if (on) block->settings.spareFactor = factor;
  });
}

// --- The object drags' seams --------------------------------------------------------

void DragMouse(int16_t* h, int16_t* v) {
  POINT p{};
  GetMouse(&p);
  if (h) *h = int16_t(p.x);
  if (v) *v = int16_t(p.y);
}
int32_t DragStillDown() { return StillDown(); }
// A refused drag or duplicate: its warning over the scene frame.
void DragWarning(int32_t number) { TbErrorBox(number); }

// --- The presses' seams -------------------------------------------------------------

// A double click on an object: its information dialog.
int32_t ObjectInfoDialog(SceneObject* object) { return int32_t(EditChangeObjectType(object, 0)); }
// The text tool: the text dialog makes the new text object.
SceneObject* CreateTextObject() {
  SceneObject* object = nullptr;
  return EditCreateTextObject(&object, 0) == 0 ? object : nullptr;
}
int16_t PressCurrentTool() { return TbGetCurrentTool(); }
void PressResetTool() { TbResetToolAfterUse(); }
void PressMarkModified() { DocMarkModified(); }

// --- The tool dialogs ---------------------------------------------------------------

int32_t ViewsDialogIsOpen() { return ViewsDialogRunning() ? 1 : 0; }

// The frame's window is going: a transform editor or views dialog still up
// goes first.
void DestroyToolDialogs() {
  TrfDialogClose();
  ViewsDialogClose();
}

}  // namespace

void AppConnectCameraHooks() {
  gVwMouseHooks.cameraDrag = ToolCameraDrag;
  gVwMouseHooks.objectInfoDialog = ObjectInfoDialog;
  gVwMouseHooks.createTextObject = CreateTextObject;
  gVwMouseHooks.currentTool = PressCurrentTool;
  gVwMouseHooks.resetTool = PressResetTool;
  gVwMouseHooks.markModified = PressMarkModified;
  gVwDragHooks.showStep = ShowStep;
  gVwDragHooks.getMouse = DragMouse;
  gVwDragHooks.stillDown = DragStillDown;
  gVwDragHooks.warning = DragWarning;
  gShellCmdHooks.doViewCommand = VwDoViewCommand;
  gShellCmdHooks.cameraControl = VwCameraControl;
  gShellCmdHooks.transformRollupOpen = TrfOpenRollup;
  gShellCmdHooks.transformDialogDelete = TrfDialogClose;
  gShellCmdHooks.viewsDialogOpen = ViewsDlgOpen;
  gShellCmdHooks.viewsDialogIsOpen = ViewsDialogIsOpen;
  gShellCmdHooks.viewsDialogDelete = ViewsDialogClose;
  gSceneFrameHooks.destroyToolDialogs = DestroyToolDialogs;
  gVwCameraHooks.hideMarks = ShellHideSelectionMarks;
  gVwCameraHooks.modifiers = CameraModifiers;
  gVwCameraHooks.trackRect = CameraTrackRect;
  gVwCameraHooks.note = CameraNote;
  gVwCameraHooks.transformChanged = CameraTransformChanged;
  gVwCameraHooks.renderChoice = CameraRenderChoice;
  gVwCameraHooks.renderAntialias = CameraRenderAntialias;
  gVwCameraHooks.buttonDown = CameraButtonDown;
  gVwCameraHooks.mousePosition = CameraMousePosition;
  gVwCameraHooks.setMousePosition = CameraSetMousePosition;
  AppConnectWindowLayerViewHooks();
}
