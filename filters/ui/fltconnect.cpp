// The manager's entries into its dialogs.
#include "filters/ui/fltdlg.h"
#include "raster/rbdisplay.h"
#include "suite/controls/selimage.h"

namespace {

// The image-area control's picture: the part shown drawn into its place on
// the control through the screen's display record.
void DrawSelectionPicture(RasterDisplay* display, HDC dc, RasterBitmap* bitmap, const RasterRect* logical,
                          const RasterRect* part) {
  if (!display || !bitmap || !logical) return;
  const RECT to = {logical->left, logical->top, logical->right, logical->bottom};
  RasterDrawBitmapToDC(display, dc, bitmap, &to, part);
}

int32_t RunExport(FltRequest* r, void* owner, FltFileDialogParams* p) {
  return FltExportDialogRun(r, (HWND)owner, p);
}

int32_t RunImport(FltRequest* r, void* owner, FltFileDialogParams* p) {
  return FltImportDialogRun(r, (HWND)owner, p);
}

}  // namespace

void FltConnectDialogs() {
  gFltDialogHooks.exportDialog = RunExport;
  gFltDialogHooks.importDialog = RunImport;
  gFltDialogHooks.rasterOptions = FltRasterOptionsHook;
  SelImageSetDrawHook(DrawSelectionPicture);
}
