/*
 * Forwards the dialogs' calls to function pointers in one global table and gives a fixed answer
 * where a pointer is null. Each forwarder tests its pointer at the moment of the call, so a newly
 * set hook takes effect from the next call. Only preview registration has real work behind its
 * fallback: a counted window class whose windows hold a job pointer. Registering and unregistering
 * each test previewRegister anew, so that hook must not change between the two calls of a pair, or
 * the count goes wrong.
 */
#include "printman/ui/pvhooks.h"

#include <cstring>

#include "platform/user/winuser.h"

PmPreviewHooks gPmPreviewHooks;

namespace {

const char kPreviewClass[] = "SKT60_PreviewCtrl";
int gStandInUsers = 0;

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_USER:
      SetWindowLongPtrA(window, 0, lParam);
      return 1;
    // BeginPaint validates the update region and has the background erased; without the pair
    // Windows would keep sending WM_PAINT.
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

BOOL PvcStandInRegister(HINSTANCE module) {
  // The first caller sees 0 and goes on to register; a second sees 1 and only adds to the count.
  if (gStandInUsers++ > 0) return TRUE;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = StandInProc;
  // Room for one pointer per window. Windows zeroes these bytes, so PvcStandInJob reads null until
  // WM_USER arrives.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = module;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kPreviewClass;
  if (RegisterClassA(&wc)) return TRUE;
  // Back to zero, so that the next call tries the registration again.
  gStandInUsers = 0;
  return FALSE;
}

void PvcStandInUnregister(HINSTANCE module) {
  if (gStandInUsers <= 0 || --gStandInUsers > 0) return;
  UnregisterClassA(kPreviewClass, module);
}

PrintJob* PvcStandInJob(HWND preview) {
  char name[64] = "";
  if (!preview || !GetClassNameA(preview, name, sizeof name) || std::strcmp(name, kPreviewClass) != 0) return nullptr;
  if (gPmPreviewHooks.previewRegister) return nullptr;
  return reinterpret_cast<PrintJob*>(GetWindowLongPtrA(preview, 0));
}

BOOL PvcRegister(HINSTANCE module) {
  return gPmPreviewHooks.previewRegister ? gPmPreviewHooks.previewRegister(module) : PvcStandInRegister(module);
}

void PvcUnregister(HINSTANCE module) {
  if (gPmPreviewHooks.previewRegister) {
    if (gPmPreviewHooks.previewUnregister) gPmPreviewHooks.previewUnregister(module);
    return;
  }
  PvcStandInUnregister(module);
}

void PvcInvalidate(HWND preview) {
  if (gPmPreviewHooks.invalidate) gPmPreviewHooks.invalidate(preview);
}

void PvcUpdateStatusText(HWND sheet, PrintJob* job) {
  if (gPmPreviewHooks.updateStatusText) gPmPreviewHooks.updateStatusText(sheet, job);
}

void PvcMoveSelectedCells(HWND preview, PrintJob* job) {
  if (gPmPreviewHooks.moveSelectedCells) gPmPreviewHooks.moveSelectedCells(preview, job);
}

BOOL SepInsertPage(HWND sheet, int index, HINSTANCE module) {
  return gPmPreviewHooks.insertSeparationsPage ? gPmPreviewHooks.insertSeparationsPage(sheet, index, module) : FALSE;
}

BOOL SepApplyPage(HWND page, PrintJob* job) {
  return gPmPreviewHooks.separationsApply ? gPmPreviewHooks.separationsApply(page, job) : TRUE;
}

void SepEnablePageControls(HWND page, PrintJob* job) {
  if (gPmPreviewHooks.separationsRefresh) gPmPreviewHooks.separationsRefresh(page, job);
}

INT_PTR CustomLayoutDialogRun(HWND owner, PrintJob* job) {
  return gPmPreviewHooks.runCustomImposition ? gPmPreviewHooks.runCustomImposition(owner, job) : IDCANCEL;
}

INT_PTR LayoutEditDialogRun(HWND owner, PrintJob* job) {
  return gPmPreviewHooks.runLayoutEditor ? gPmPreviewHooks.runLayoutEditor(owner, job) : IDCANCEL;
}

INT_PTR JobInfoDialogRun(HWND owner, PrintJob* job) {
  return gPmPreviewHooks.runJobInfo ? gPmPreviewHooks.runJobInfo(owner, job) : IDCANCEL;
}

uint32_t JobInfoOutputBits(const PrintJob* job) {
  return gPmPreviewHooks.jobInfoOutputBits ? gPmPreviewHooks.jobInfoOutputBits(job) : 0;
}

int LayoutHookCustomNames(PmNameSink sink, void* context) {
  return gPmPreviewHooks.customLayoutComboFill ? gPmPreviewHooks.customLayoutComboFill(sink, context) : 0;
}

int LayoutHookGridNames(PmNameSink sink, void* context) {
  return gPmPreviewHooks.namedLayoutList ? gPmPreviewHooks.namedLayoutList(sink, context) : 0;
}

BOOL LayoutHookCustomLoad(PrintJob* job, const char* name) {
  return gPmPreviewHooks.customLayoutLoad ? gPmPreviewHooks.customLayoutLoad(job, name) : FALSE;
}

BOOL LayoutHookGridApply(PrintJob* job, const char* name) {
  return gPmPreviewHooks.namedLayoutApply ? gPmPreviewHooks.namedLayoutApply(job, name) : FALSE;
}
