// The interaction layer's presses, selection marks and listeners, connected
// into the shell's command hooks at start-up.
#include "app/edit/vwdrag.h"
#include "app/edit/vwmarks.h"
#include "app/edit/vwmouse.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "app/shell/engstart.h"
#include "app/shell/pick.h"
#include "mac/winlayer.h"

namespace {

// Asks for each modifier separately and joins the bits, so Shift and Ctrl held together give
// kVwModShift | kVwModCtrl, and no key held gives 0.
int32_t HeldModifiers() {
  int32_t held = 0;
  if (TbTestModifier(kVwModShift)) held |= kVwModShift;
  if (TbTestModifier(kVwModAlt)) held |= kVwModAlt;
  if (TbTestModifier(kVwModCtrl)) held |= kVwModCtrl;
  return held;
}

void MouseDown(const VwPressEvent* event, int32_t secondFlag, int32_t controlPart) {
  if (!event) return;
  // The modifiers are polled here, as the press is passed on, and not read from the event; the
  // struct lives only until this call returns.
  const VwMouseEvent press{event->kind, event->h, event->v, HeldModifiers()};
  VwMouseDown(&press, secondFlag, controlPart);
}

// The hook is looked up at each call, so it may be filled after this connects; while it is null
// the result is 0.
int32_t LightDialog(SceneObject* object) {
  return gShellCmdHooks.lightDialogRun ? gShellCmdHooks.lightDialogRun(object, 0, nullptr) : 0;
}

void CameraControl(GrafPort* window, int32_t first, int32_t second, int32_t kind, int32_t third) {
  if (gShellCmdHooks.cameraControl) gShellCmdHooks.cameraControl(window, first, second, kind, third);
}

void RegisterListeners() { VwRegisterListeners(); }

}  // namespace

void AppConnectInteractionHooks() {
  gShellCmdHooks.mouseDown = MouseDown;
  gShellCmdHooks.updateSelectionMarks = VwUpdateSelectionMarks;
  gShellCmdHooks.hideSelectionMarks = VwHideSelectionMarks;
  EditInstallMarksHooks();

  gVwMouseHooks.pickObjectAt = TbPickObjectAt;
  gVwMouseHooks.pickObjectHandle = TbPickObjectHandle;
  gVwMouseHooks.lightDialog = LightDialog;
  gVwMouseHooks.cameraControl = CameraControl;

  // Starts from the current table, so that entries set earlier in AppConnectShellHooks are carried
  // over when only the listener entry changes.
  AppEngineHooks engine = AppGetEngineHooks();
  engine.registerViewListeners = RegisterListeners;
  AppSetEngineHooks(&engine);
}
