// The time line connected into the program: the documents' hooks (open,
// show, the state saved before a save), the idle tick and the key sheet of
// the render side, the Edit menu's questions, the frame's commands, the
// start-up and shut-down steps, the window layer's calls, and the dialog
// class the host makes its window from.
#include "app/edit/tldoc.h"
#include "app/edit/tlkeys.h"
#include "app/edit/tlkeysheet.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "app/shell/engstart.h"
#include "app/shell/tldlg.h"
#include "app/shell/vexaapp.h"
#include "mac/winlayer.h"
#include "platform/user/winuser.h"
#include "scene/dochooks.h"
#include "scene/editcmd.h"
#include "scene/renderhooks.h"

namespace {

int32_t OpenIfMissing() { return TlGetMacWindow() ? 0 : TlOpen(); }
void EnsureTimeLine() { OpenIfMissing(); }
int32_t Exists() { return TlGetMacWindow() ? 1 : 0; }
void StartOpen() { OpenIfMissing(); }
void OpenKeySheet() { TlOpenKeyProperties(TlGetSelection()); }
int32_t Active() {
  HWND dialog = TlGetDialogWindow();
  return dialog && ::GetActiveWindow() == dialog ? 1 : 0;
}
void Clear(int32_t) { TlDeleteSelectedKeys(); }
int32_t KeysSelected(int32_t* single) {
  int32_t several = 0;
  const int32_t any = TlHasKeySelection(&several);
  if (single) *single = any && !several ? 1 : 0;
  return any;
}
void EnableFromLayer(WindowPtr, int32_t on) { TlEnable(on); }
void ShowFromLayer(int32_t on) { TlShowHide(on); }
void IdleFromLayer() { TlIdleTick(); }
void DeleteDialog(CDialog* dialog) { delete dialog; }

// The preferences ask the tool windows' states at shut-down: the time
// line's visibility and window rectangle, the others from the hook that
// was there before.
int32_t (*gOtherToolState)(int32_t, int32_t*, RECT*) = nullptr;
int32_t ToolWindowState(int32_t which, int32_t* visible, RECT* rect) {
  if (which != kToolWinTimeLine)
    return gOtherToolState ? gOtherToolState(which, visible, rect) : (visible ? (*visible = 0) : 0);
  if (visible) *visible = TlIsVisible();
  RECT place{};
  // At its default place the time line keeps no place of its own: the
  // next start puts it along the bottom of the frame again.
  if (rect && TlGetWindowPlace(&place) == 0) *rect = TlAtDefaultPlace() ? RECT{0, 0, 0, 0} : place;
  return 0;
}

}  // namespace

void AppConnectTimeLineHooks() {
  gDocHooks.ensureTimeLine = EnsureTimeLine;
  gDocHooks.showTimeLine = TlShowWindow;
  gDocHooks.saveTimeLineState = TlSaveDocState;
  if (gDocHooks.toolWindowState != ToolWindowState) {
    gOtherToolState = gDocHooks.toolWindowState;
    gDocHooks.toolWindowState = ToolWindowState;
  }

  gRenderHooks.idleTick = TlIdleTick;
  gRenderHooks.openKeySheet = OpenKeySheet;
  // The key edits' property sheet: the sheet over the scene frame.
  TlKeyHooks keys = TlGetKeyHooks();
  keys.runKeySheet = TlRunKeySheet;
  TlSetKeyHooks(&keys);

  gEditCmdHooks.timeLineActive = Active;
  gEditCmdHooks.timeLineClear = Clear;
  gEditCmdHooks.timeLineKeysSelected = KeysSelected;

  gShellCmdHooks.timeLineWindow = TlGetMacWindow;
  gShellCmdHooks.timeLineDialog = TlGetDialogWindow;
  gShellCmdHooks.timeLineOpen = OpenIfMissing;
  gShellCmdHooks.timeLineShow = TlShowWindow;

  // The start-up and shut-down steps keep what the program's starter put
  // there before (a scripted start keeps its own).
  AppStartHooks start = AppGetStartHooks();
  if (!start.timeLineExists && !start.timeLineOpen) {
    start.timeLineExists = Exists;
    start.timeLineOpen = StartOpen;
    AppSetStartHooks(&start);
  }
  AppEngineHooks engine = AppGetEngineHooks();
  if (!engine.shutDownTimeLine) {
    engine.shutDownTimeLine = TlShutdown;
    AppSetEngineHooks(&engine);
  }

  TbWinLayerHooks layer = TbGetWinLayerHooks();
  layer.enableTimeLine = EnableFromLayer;
  layer.showTimeLine = ShowFromLayer;
  layer.timeLineIdle = IdleFromLayer;
  TbSetWinLayerHooks(&layer);

  TlHostHooks host = TlGetHostHooks();
  host.createDialog = TlMakeTimeLineDialog;
  host.deleteDialog = DeleteDialog;
  TlSetHostHooks(&host);
}
