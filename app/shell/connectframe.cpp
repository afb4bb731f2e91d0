// The shell's hooks that reach the scene frame: its window, the status bar
// and its progress control, the Undo/Redo state, the four view positions
// and the splitters, the active view, the tool windows and the rollups,
// and quitting.  Every one answers "nothing there" while no frame window
// exists.
#include <cstring>
#include <string>

#include "app/edit/viewhooks.h"
#include "app/edit/vwwindows.h"
#include "app/shell/connect.h"
#include "app/shell/connectfilters.h"
#include "app/shell/engstart.h"
#include "app/shell/floatpal.h"
#include "app/shell/macview.h"
#include "app/shell/sceneframe.h"
#include "app/shell/vexaapp.h"
#include "mac/shellhooks.h"
#include "mac/toolpal.h"
#include "platform/comctl/commctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/mfc/statusbar.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/docmenu.h"
#include "scene/dochooks.h"
#include "scene/prefs.h"
#include "scene/renderhooks.h"
#include "suite/ui/group.h"
#include "suite/ui/rollupmgr.h"

namespace {

// The main frame while its window exists.
CSceneFrame* Frame() {
  CSceneFrame* frame = AppMainFrame;
  return frame && ::IsWindow(frame->GetSafeHwnd()) ? frame : nullptr;
}

HWND StatusBarWindow() {
  CSceneFrame* frame = Frame();
  CStatusBar* bar = frame ? frame->GetStatusBar() : nullptr;
  HWND w = bar ? bar->GetSafeHwnd() : nullptr;
  return w && ::IsWindow(w) ? w : nullptr;
}

HWND ProgressWindow() {
  CSceneFrame* frame = Frame();
  HWND w = frame ? frame->GetProgressWindow() : nullptr;
  return w && ::IsWindow(w) ? w : nullptr;
}

// --- TbShellHooks --------------------------------------------------------------------

HWND SceneFrameWindow() {
  CSceneFrame* frame = Frame();
  return frame ? frame->GetSafeHwnd() : nullptr;
}

void SetCommandDisabled(int32_t command, int32_t disabled) {
  CSceneFrame* frame = Frame();
  if (!frame) return;
  if (command == kCmdUndo) {
    const std::string text = frame->UndoText();
    frame->SetUndoState(disabled ? FALSE : TRUE, text.c_str());
  } else if (command == kCmdRedo) {
    const std::string text = frame->RedoText();
    frame->SetRedoState(disabled ? FALSE : TRUE, text.c_str());
  }
}

// The frame keeps at most 255 characters of a menu text.
void SetCommandText(int32_t command, const char* text) {
  CSceneFrame* frame = Frame();
  if (!frame) return;
  std::string kept = text ? text : "";
  if (kept.size() > 255) kept.resize(255);
  if (command == kCmdUndo) {
    frame->SetUndoState(frame->UndoAvailable(), kept.c_str());
  } else if (command == kCmdRedo) {
    frame->SetRedoState(frame->RedoAvailable(), kept.c_str());
  }
}

BOOL StatusBarRect(RECT* out) {
  HWND bar = StatusBarWindow();
  if (!bar || !out) return FALSE;
  return ::GetClientRect(bar, out);
}

// Measured with the font the bar draws with (the GUI font unless it was
// given another).
int32_t StatusTextWidth(const char* text) {
  HWND bar = StatusBarWindow();
  if (!bar || !text || !*text) return 0;
  HDC dc = ::GetDC(bar);
  if (!dc) return 0;
  HFONT font = (HFONT)::SendMessageA(bar, WM_GETFONT, 0, 0);
  if (!font) font = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
  HGDIOBJ former = font ? ::SelectObject(dc, font) : nullptr;
  SIZE size{0, 0};
  if (!::GetTextExtentPoint32A(dc, text, (int)std::strlen(text), &size)) size.cx = 0;
  if (former) ::SelectObject(dc, former);
  ::ReleaseDC(bar, dc);
  return size.cx;
}

void GetStatusText(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  CSceneFrame* frame = Frame();
  CStatusBar* bar = frame && StatusBarWindow() ? frame->GetStatusBar() : nullptr;
  if (!bar || bar->GetCount() < 1) return;
  const CString text = bar->GetPaneText(0);
  std::strncpy(buffer, (LPCSTR)text, (size_t)size - 1);
  buffer[size - 1] = 0;
}

void SetStatusText(const char* text) {
  CSceneFrame* frame = Frame();
  CStatusBar* bar = frame && StatusBarWindow() ? frame->GetStatusBar() : nullptr;
  if (!bar || bar->GetCount() < 1) return;
  bar->SetPaneText(0, text ? text : "", TRUE);
}

void PlaceProgressBar(const RECT* rect) {
  HWND progress = ProgressWindow();
  if (!progress || !rect) return;
  ::MoveWindow(progress, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
}

void ShowProgressBar(BOOL show) {
  HWND progress = ProgressWindow();
  if (progress) ::ShowWindow(progress, show ? SW_SHOWNA : SW_HIDE);
}

LRESULT ProgressMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND progress = ProgressWindow();
  return progress ? ::SendMessageA(progress, message, wParam, lParam) : 0;
}

// --- The view layer's status-bar progress ---------------------------------------------

// Pane 0's text while the redraw progress shows its own.
std::string gSavedStatus;
bool gRedrawProgressUp = false;

// The text in pane 0 (the former text kept), the control right of it at a
// quarter of the bar's width (at least 50) between 4 pixels below the top
// and 2 above the bottom, at range 0..100 and position 0, shown.
int32_t ProgressShow(ConstStr255Param text) {
  RECT bar;
  if (!StatusBarRect(&bar) || !ProgressWindow()) return 0;
  std::string message = text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
  if (!gRedrawProgressUp) {
    char former[256];
    GetStatusText(former, (int32_t)sizeof former);
    gSavedStatus = former;
  }
  SetStatusText(message.c_str());
  const int32_t width = StatusTextWidth(message.c_str());
  int32_t barWidth = (bar.right - bar.left) / 4;
  if (barWidth < 50) barWidth = 50;
  const RECT place = {width + 20, bar.top + 4, width + 20 + barWidth, bar.bottom - 2};
  PlaceProgressBar(&place);
  ProgressMessage(PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  ProgressMessage(PBM_SETPOS, 0, 0);
  ShowProgressBar(TRUE);
  gRedrawProgressUp = true;
  return 1;
}

void ProgressSetPosition(int32_t position) { ProgressMessage(PBM_SETPOS, (WPARAM)position, 0); }

void ProgressHide() {
  ShowProgressBar(FALSE);
  if (gRedrawProgressUp) SetStatusText(gSavedStatus.c_str());
  gRedrawProgressUp = false;
  gSavedStatus.clear();
}

// --- Views by position ---------------------------------------------------------------------

HWND PaneWindow(int32_t position) {
  CSceneFrame* frame = Frame();
  return frame ? frame->PaneWindow(position) : nullptr;
}

View3D* PaneView(int32_t position) {
  CSceneFrame* frame = Frame();
  return frame ? frame->PaneView(position) : nullptr;
}

void SetPaneView(int32_t position, View3D* view, GrafPort* window) {
  CSceneFrame* frame = Frame();
  if (frame) frame->SetPaneView(position, view, window);
}

// The engine view drawn through the frame's active view's port.
int32_t IsActiveView(const View3D* view) {
  CSceneFrame* frame = Frame();
  if (!frame || !view) return 0;
  auto* active = dynamic_cast<CMacView*>(frame->GetActiveView());
  GrafPort* port = active ? active->GetMacPort() : nullptr;
  return port && VwFromWindow(port) == view ? 1 : 0;
}

// A view closed in the frame: its pane window hidden, its slot given back.
void CloseView(View3D* view) {
  if (view) VwSetViewOpen(view, 0);
}

int32_t HasMainFrame() { return Frame() ? 1 : 0; }

int32_t IsViewPaneOrSplitter(HWND window) {
  CSceneFrame* frame = Frame();
  return frame && window && frame->IsViewPaneOrSplitter(window) ? 1 : 0;
}

// The tool windows a press during a drawing stops it on: the Toolbox and
// the tool rollup, and their direct children.
bool IsOrParentOf(HWND tool, HWND window) {
  if (!tool || !::IsWindow(tool)) return false;
  return window == tool || ::GetParent(window) == tool;
}

int32_t IsToolWindow(HWND window) {
  if (!window) return 0;
  WindowPtr palette = TbGetToolPalette();
  if (palette && IsOrParentOf(palette->window, window)) return 1;
  CSceneFrame* frame = Frame();
  CWnd* rollup = frame ? frame->GetToolRollup() : nullptr;
  if (rollup && IsOrParentOf(rollup->GetSafeHwnd(), window)) return 1;
  return 0;
}

// --- Tool windows and rollups of the preferences -----------------------------------------------

bool WindowState(HWND window, int32_t* visible, RECT* rect) {
  if (!window || !::IsWindow(window)) return false;
  if (visible) *visible = ::IsWindowVisible(window) ? 1 : 0;
  if (rect) ::GetWindowRect(window, rect);
  return true;
}

// The time line is not in the program: its window is never shown.
int32_t ToolWindowState(int32_t which, int32_t* visible, RECT* rect) {
  if (visible) *visible = 0;
  switch (which) {
    case kToolWinToolbox: {
      WindowPtr palette = TbGetToolPalette();
      if (!palette || !WindowState(palette->window, visible, rect)) {
        if (rect) TbGetToolPaletteBounds(rect);
      }
      return 0;
    }
    case kToolWinRollup: {
      // The rollup is open when its window shows in its group's; its place
      // is the group window's, where showing it places the group again: the
      // whole window rectangle for a floating group, an empty one at its
      // corner for a docked group (which comes back in its dock).
      CSceneFrame* frame = Frame();
      CWnd* rollup = frame ? frame->GetToolRollup() : nullptr;
      WGroup* group = nullptr;
      if (!rollup || !AppRollupManager) return 0;
      WRollup* held = AppRollupManager->FindRollup(kPrefsTransformRollup, &group);
      if (held != rollup || !group) return 0;
      const HWND groupWindow = group->GetSafeHwnd();
      const HWND rollupWindow = rollup->GetSafeHwnd();
      if (!groupWindow || !::IsWindow(groupWindow) || !rollupWindow || !::IsWindow(rollupWindow)) return 0;
      if (visible) *visible = ::IsWindowVisible(groupWindow) && ::IsWindowVisible(rollupWindow) ? 1 : 0;
      if (rect) {
        ::GetWindowRect(groupWindow, rect);
        if (group->m_bDocked) {
          rect->right = rect->left;
          rect->bottom = rect->top;
        }
      }
      return 0;
    }
    case kToolWinFloater:
      if (visible) *visible = TbFloatingPaletteVisible();
      if (rect) TbGetFloatingPaletteRect(rect);
      return 0;
    default:
      return 0;
  }
}

int32_t ShowRollup(int32_t id, int32_t left, int32_t top) {
  if (!AppRollupManager) return 0;
  // The tool rollup's group was docked when the preferences store an empty
  // place for it: it opens in its dock again, unplaced; a floating one goes
  // back to its corner.
  BOOL place = TRUE;
  if (id == kPrefsTransformRollup) {
    uint8_t block[kPrefsPlaceSize] = {};
    PrefsGetRollupPlace(block);
    const int32_t right = (int32_t)(block[12] | block[13] << 8 | block[14] << 16 | (uint32_t)block[15] << 24);
    if (right <= left) place = FALSE;
  }
  AppRollupManager->ShowRollup(id, TRUE, 0, place, left, top);
  return 1;
}

// --- Quitting -------------------------------------------------------------------------------

// The engine's shut-down runs once a run, then the frame closes (at once
// when the quit came from elsewhere than its own close).
bool gQuitDone = false;

void QuitApplication() {
  if (gQuitDone) return;
  gQuitDone = true;
  TbQuitApplication();
  if (AppMainFrame) AppMainFrame->QuitFromEngine();
}

}  // namespace

void AppConnectFrameHooks() {
  TbShellHooks shell{};
  shell.sceneFrameWindow = SceneFrameWindow;
  shell.shopFrameWindow = nullptr;  // no Shop frame yet
  shell.setCommandDisabled = SetCommandDisabled;
  shell.setCommandText = SetCommandText;
  shell.statusBarRect = StatusBarRect;
  shell.statusTextWidth = StatusTextWidth;
  shell.getStatusText = GetStatusText;
  shell.setStatusText = SetStatusText;
  shell.placeProgressBar = PlaceProgressBar;
  shell.showProgressBar = ShowProgressBar;
  shell.progressMessage = ProgressMessage;
  TbSetShellHooks(&shell);

  gVwHooks.progressShow = ProgressShow;
  gVwHooks.progressSetPosition = ProgressSetPosition;
  gVwHooks.progressHide = ProgressHide;
  gVwHooks.closeView = CloseView;
  gVwHooks.isActiveView = IsActiveView;
  gVwHooks.paneWindow = PaneWindow;
  gVwHooks.paneView = PaneView;
  gVwHooks.setPaneView = SetPaneView;

  gRenderHooks.hasMainFrame = HasMainFrame;
  gRenderHooks.isViewPaneOrSplitter = IsViewPaneOrSplitter;
  gRenderHooks.isToolWindow = IsToolWindow;

  gDocHooks.toolWindowState = ToolWindowState;
  gDocHooks.showRollup = ShowRollup;

  gDocMenuHooks.quitApplication = QuitApplication;
  gQuitDone = false;
  gRedrawProgressUp = false;
  gSavedStatus.clear();
}

void AppConnectShellHooks() {
  AppConnectCursorHooks();
  AppConnectEngineHooks();
  AppConnectFrameHooks();
  AppConnectDialogHooks();
  AppConnectOleHooks();
  AppConnectCommandHooks();
  AppConnectCameraHooks();
  AppConnectInteractionHooks();
  AppConnectShopHooks();
  AppConnectObjectPropsHooks();
  AppConnectSmallDialogHooks();
  AppConnectRenderSettingsHooks();
  AppConnectTimeLineHooks();
  AppConnectLibraryHooks();
  AppConnectSavingHooks();
  AppConnectDisplayHooks();
  AppConnectFilterHooks();
  AppConnectColourUiHooks();
  AppConnectDrawingHooks();
}
