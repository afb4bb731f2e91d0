// The manager's entries into its dialogs.
#include "filters/ui/fltdlg.h"

namespace {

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
}
