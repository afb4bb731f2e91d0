// The application's small dialogs in the lower layers' hook tables: the DXF
// import options, the numeric transform dialog with its pages' data
// exchange, the views host, and the views dialog's bookmark commands.
#include "app/dialogs/dxfopts.h"
#include "app/dialogs/trfdlg.h"
#include "app/dialogs/viewsdlghost.h"
#include "app/edit/bookmarks.h"
#include "app/edit/viewsdlg.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwtransform.h"
#include "app/shell/connect.h"
#include "scene/dxfhooks.h"

namespace {

int32_t ApplySelectedBookmark(View3D* view, DisplaySettings* out) { return BkmApplySelected(view, 0, out); }

// The camera command answers 0 for a stored bookmark, else an error.
int32_t StoreBookmarkFromDialog(View3D* view) { return BkmStoreFromDialog(view) ? 0 : -1; }

}  // namespace

void AppConnectSmallDialogHooks() {
  gDxfHooks.optionsDialog = DxfOptionsDialogRun;
  gTrfHooks.runDialog = TrfRunDialog;
  gTrfHooks.exchange = CSettingsTabDlg::Exchange;
  gViewsDlgHooks.runDialog = ViewsRunDialog;
  gVwCameraHooks.applySelectedBookmark = ApplySelectedBookmark;
  gVwCameraHooks.storeBookmarkFromDialog = StoreBookmarkFromDialog;
}
