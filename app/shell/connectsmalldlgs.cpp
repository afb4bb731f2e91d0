// The application's small dialogs in the lower layers' hook tables: the DXF
// import options, the numeric transform dialog with its pages' data
// exchange, the views host, and the views dialog's bookmark commands; the
// scene frame's rollup manager with its tool rollup, and the floating
// palette's group with the surfaces rollup.
#include "app/dialogs/dxfopts.h"
#include "app/dialogs/scenerollup.h"
#include "app/dialogs/srfeditor.h"
#include "app/dialogs/srflib.h"
#include "app/dialogs/srflibhooks.h"
#include "app/dialogs/surfrollup.h"
#include "app/dialogs/trfdlg.h"
#include "app/dialogs/viewsdlghost.h"
#include "app/edit/bookmarks.h"
#include "app/edit/viewsdlg.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwtransform.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "app/shell/floatpal.h"
#include "app/shell/vexaapp.h"
#include "platform/mfc/frame.h"
#include "platform/user/winuser.h"
#include "scene/dxfhooks.h"

namespace {

int32_t ApplySelectedBookmark(View3D* view, DisplaySettings* out) { return BkmApplySelected(view, 0, out); }

// The camera command answers 0 for a stored bookmark, else an error.
int32_t StoreBookmarkFromDialog(View3D* view) { return BkmStoreFromDialog(view) ? 0 : -1; }

// The floating palette's group: one group of its own, floating, holding
// the surfaces rollup.
constexpr int kPaletteGroupId = kSurfacesRollupId;

WRollupManager* MakeRollupManager(CFrameWnd* frame) {
  auto* manager = new CSceneRollupManager(frame);
  manager->MakeGroups();
  return manager;
}

int32_t ToolRollupExists() { return AppRollupManager && AppRollupManager->FindRollup(kSceneToolRollupId) ? 1 : 0; }

CWnd* CreateToolRollup() {
  if (!AppRollupManager) return nullptr;
  if (WRollup* made = AppRollupManager->FindRollup(kSceneToolRollupId)) return made;
  return SceneMakeToolRollup(AppRollupManager);
}

// Where the palette first comes up: its group's top-left corner a little in
// from the top-right corner of the frame's client area (the frame's client
// coordinates, as the group keeps its restore place), so that it floats over
// the frame beside the views.  A place the user gave it, or the stored one
// of the preferences, wins.
constexpr int kPaletteInset = 8;

void PlaceNearFrame(WGroup* group, HWND frame, const RECT& window) {
  RECT client{};
  ::GetClientRect(frame, &client);
  const int width = window.right - window.left, height = window.bottom - window.top;
  int left = client.right - width - kPaletteInset;
  if (left < client.left) left = client.left;
  const int top = client.top + kPaletteInset;
  group->m_rcRestore = RECT{left, top, left + width, top + height};
  POINT p{left, top};
  ::ClientToScreen(frame, &p);
  ::SetWindowPos(group->m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The palette's group with the surfaces rollup in it, both windows made and
// the group fitted around the rollup, but nothing shown: the palette stays
// hidden until command 32887 (or the preferences' reopening of the tool
// windows) shows it through the rollup manager.
HWND CreateGroupRollup(HWND frame) {
  if (!AppRollupManager) return nullptr;
  WGroup* group = AppRollupManager->FindGroup(kPaletteGroupId);
  if (!group) {
    group = new WGroup(AppRollupManager, CWnd::FromHandle(frame), kPaletteGroupId, 0, FALSE, FALSE, 0, 1, 2);
    AppRollupManager->AddGroup(group, -1);
  }
  WRollup* rollup = AppRollupManager->FindRollup(kSurfacesRollupId);
  if (!rollup) {
    rollup = new CSurfacesRollup(group);
    if (!AppRollupManager->AttachRollup(rollup, kPaletteGroupId)) {
      delete rollup;
      return nullptr;
    }
  }
  const bool placed = group->m_hWnd != nullptr || !::IsRectEmpty(&group->m_rcRestore);
  if (!group->EnsureWindow()) return nullptr;
  if (!rollup->m_hWnd) {
    if (!rollup->Create(UINT(rollup->m_nTemplateId), group, 0)) return nullptr;
    rollup->m_bOpen = TRUE;
  }
  // The rollup hides its own window as it starts; showing the group later
  // shows it again as the group's current rollup.
  group->m_pCurrent = rollup;
  group->FitToRollup(rollup);
  if (!placed) {
    RECT window{};
    ::GetWindowRect(group->m_hWnd, &window);
    PlaceNearFrame(group, frame, window);
  }
  return group->m_hWnd;
}

void DestroyGroupRollup(HWND) {
  if (!AppRollupManager) return;
  if (WGroup* group = AppRollupManager->FindGroup(kPaletteGroupId)) {
    AppRollupManager->RemoveGroup(group);
    delete group;
  }
}

int32_t RollupManagerExists() { return AppRollupManager ? 1 : 0; }

void ShowThroughManager(int32_t id) {
  if (AppRollupManager) AppRollupManager->ShowRollup(id, TRUE, 0, FALSE, 0, 0);
}

// The palette floats at the place its window was just moved to: its group
// is undocked there with the rollup shown in it.  (Taking the rollup out of
// its group would leave it a child of the frame that nothing owns.)
void DetachFromGroup(HWND group) {
  if (!AppRollupManager || !group) return;
  RECT r{};
  ::GetWindowRect(group, &r);
  AppRollupManager->ShowRollup(kSurfacesRollupId, TRUE, 0, TRUE, r.left, r.top);
}

void PaletteControls(HWND, HWND* combo, HWND* list, HWND* third) {
  HWND rollup = AppRollupManager ? AppRollupManager->GetRollupWindow(kSurfacesRollupId) : nullptr;
  if (!rollup || !::IsWindow(rollup)) return;
  *combo = ::GetDlgItem(rollup, IDC_SURF_LIBRARY);
  *list = ::GetDlgItem(rollup, IDC_SURF_LIST);
  *third = ::GetDlgItem(rollup, IDC_SURF_APPLY);
}

void AddLibraryFiles(HWND combo) {
  if (gSrfLibHooks.fillFileCombo) gSrfLibHooks.fillFileCombo(combo);
}

}  // namespace

void AppConnectSmallDialogHooks() {
  AppStartHooks start = AppGetStartHooks();
  start.makeRollupManager = MakeRollupManager;
  start.toolRollupExists = ToolRollupExists;
  start.createToolRollup = CreateToolRollup;
  AppSetStartHooks(&start);
  gDxfHooks.optionsDialog = DxfOptionsDialogRun;
  gTrfHooks.runDialog = TrfRunDialog;
  gTrfHooks.exchange = CSettingsTabDlg::Exchange;
  gViewsDlgHooks.runDialog = ViewsRunDialog;
  gVwCameraHooks.applySelectedBookmark = ApplySelectedBookmark;
  gVwCameraHooks.storeBookmarkFromDialog = StoreBookmarkFromDialog;
  AppConnectFloatingPaletteHooks();
  // The surface library files and the surfaces dialog, for the rollup, the
  // surface page, the copy dialog and the views' command 32872.
  SrfLibInstallHooks();
  gShellCmdHooks.surfaceEditorOpen = SrfEditorOpen;
}

void AppConnectFloatingPaletteHooks() {
  TbFloaterHooks floater{};
  floater.createGroupRollup = CreateGroupRollup;
  floater.destroyGroupRollup = DestroyGroupRollup;
  floater.rollupManagerExists = RollupManagerExists;
  floater.showThroughManager = ShowThroughManager;
  floater.detachFromGroup = DetachFromGroup;
  floater.controls = PaletteControls;
  floater.addLibraryFiles = AddLibraryFiles;
  TbSetFloaterHooks(&floater);
  gSurfacesRollupHooks.refreshPalette = TbRefreshFloatingPalette;
}
