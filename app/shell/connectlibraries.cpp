// The object library and environment dialogs, connected into the frame's
// dialog hooks: the frame's commands make them, run them and delete them
// (the library command keeps a second one from opening while one runs).
// The environment dialog's Apply invalidates the views and redraws the
// out-of-date ones at once.
#include "app/dialogs/envdlg.h"
#include "app/dialogs/libdlg.h"
#include "app/dialogs/proptabdlg.h"
#include "app/shell/prefsdlg.h"
#include "app/edit/vwredraw.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "mac/appserv.h"
#include "render/view.h"
#include "scene/bridge.h"
#include "scene/stream.h"

#include <cstdio>

namespace {

CDialog* MakeLibraryDialog(CWnd* frame) { return frame ? new CLibraryHostDlg(frame) : nullptr; }
CDialog* MakeEnvironmentDialog(int32_t page) { return new CTabHostDlg133(nullptr, page); }

int32_t RefreshOneView() {
  int32_t redrawn = 0;
  VwRefreshDirtyView(&redrawn);
  return redrawn;
}

// The backdrop and sky pages' remembered files (null when none).
const char* Remembered(const char* path) { return path && *path ? path : nullptr; }
const char* CurrentBackdrop() { return Remembered(ScnGetBackdropPath()); }
const char* CurrentSky() { return Remembered(ScnGetEnvironmentPath()); }
void SourcePath(int32_t mode, char* out, int32_t size) {
  if (!out || size <= 0) return;
  const char* path = mode == 1 ? CurrentBackdrop() : mode == 2 ? CurrentSky() : nullptr;
  std::snprintf(out, size_t(size), "%s", path ? path : "");
}

CDialog* MakePropTabDialog(int32_t mode, CWnd* parent) { return new CPropTabDlg(mode, parent); }

intptr_t RunPropTabDialog(HWND parent, int32_t mode) {
  CPropTabDlg dialog(mode, parent ? CWnd::FromHandle(parent) : nullptr);
  return dialog.DoModal();
}

}  // namespace

void AppConnectLibraryHooks() {
  gShellCmdHooks.makePropTabDialog = MakePropTabDialog;
  gPrefsDialogHooks.runPropTabDialog = RunPropTabDialog;
  gPrefsPageHooks.onDialogControl = PrefsOnDialogControl;
  gBrgLibraryHooks.currentBackdropPicture = CurrentBackdrop;
  gBrgLibraryHooks.currentSkyPicture = CurrentSky;
  TbAppServHooks serv = TbGetAppServHooks();
  serv.sourcePath = SourcePath;
  TbSetAppServHooks(&serv);
  gShellCmdHooks.makeLibraryDialog = MakeLibraryDialog;
  gShellCmdHooks.makeTabDialog133 = MakeEnvironmentDialog;
  gEnvHostHooks.invalidateAllViews = EngInvalidateAllViews;
  gEnvHostHooks.refreshOneView = RefreshOneView;
}
