/*
 * Gives the print dialogs their common services, which rest on one window property leading from a
 * dialog to its job. A page finds the job through its sheet, so the property must be on the sheet
 * before a page asks. One handler answers help, control colours and notices, and its return value
 * tells the dialog procedure whether anything is left to do.
 */
#include "printman/ui/prncommon.h"

#include <cstdlib>

#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "printman/ui/prnids.h"
#include "printman/ui/prnstate.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"
#include "suite/ui/tabdlg.h"

// Null comes back for a null job and also when the first allocation fails, so callers test the
// result. The copy and release handlers are registered before the zeroed block is made.
PrintDlgFields* PrnFields(PrintJob* job) {
  if (!job) return nullptr;
  static const PmPreviewStateOps ops{PreviewStateCopy, PreviewStateRelease};
  PmSetPreviewStateOps(&ops);
  if (!job->previewState) job->previewState = std::calloc(1, sizeof(PrintDlgFields));
  return static_cast<PrintDlgFields*>(job->previewState);
}

PrintJob* PrnJobOf(HWND window) { return window ? static_cast<PrintJob*>(GetPropA(window, "DWL_USER")) : nullptr; }

PrintJob* PrnPageJob(HWND page) {
  HWND sheet = TabDlgGetOwnerDialog(page);
  return PrnJobOf(sheet ? sheet : GetParent(page));
}

int PrnBox(HWND owner, const PrintJob* job, const char* text, UINT type) {
  return MessageBoxA(owner, text ? text : "", job ? job->title : "", type);
}

// The temporary string lives until the whole expression ends, so its pointer stays good while the
// box is open.
int PrnBoxId(HWND owner, const PrintJob* job, UINT id, UINT type) { return PrnBox(owner, job, PrnText(id).c_str(), type); }

std::string PrnText(UINT id) {
  LPCSTR s = RtLoadString(id);
  return s ? s : "";
}

BOOL PrnHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int table) {
  char file[MAX_PATH] = "";
  RtGetHelpFilePath(file, sizeof file);
  if (message == WM_HELP)
    return RtHelpOnWmHelp(RtResourceInstance(), file, window, reinterpret_cast<const HELPINFO*>(lParam), table);
  return RtHelpOnContextMenu(RtResourceInstance(), file, reinterpret_cast<HWND>(wParam), lParam, table);
}

void PrnHelpTopic(HWND window, DWORD topic) {
  char file[MAX_PATH] = "";
  RtGetHelpFilePath(file, sizeof file);
  RtHelpContext(window, file, topic);
}

ATOM PrnRegisterPreviewClass(HINSTANCE module, WNDPROC procedure, const char* name) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = procedure;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = module;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Windows takes a system colour as a class brush only as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNSHADOW + 1));
  wc.lpszClassName = name;
  return RegisterClassA(&wc);
}

int DlgUnitsToPixels(HWND dialog, int units, bool vertical) {
  // MapDialogRect scales x and y by different base units of the dialog's font. With the corner at
  // 0, right and bottom are the lengths: at base units 6 by 13, 8 units give 12 pixels across or
  // 13 down.
  RECT r = {0, 0, units, units};
  MapDialogRect(dialog, &r);
  return vertical ? r.bottom : r.right;
}

void DlgMoveItemDlu(HWND dialog, int id, int dx, int dy, int dwidth, int dheight) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return;
  RECT r;
  GetWindowRect(item, &r);
  // Only the corner is converted to client coordinates, which placing a child needs; the size is
  // the same in both systems.
  POINT at = {r.left, r.top};
  ScreenToClient(dialog, &at);
  SetWindowPos(item, nullptr, at.x + DlgUnitsToPixels(dialog, dx, false), at.y + DlgUnitsToPixels(dialog, dy, true),
               r.right - r.left + DlgUnitsToPixels(dialog, dwidth, false),
               r.bottom - r.top + DlgUnitsToPixels(dialog, dheight, true), SWP_NOZORDER | SWP_NOACTIVATE);
}

void PrnShow(HWND dialog, int id, bool show) {
  if (HWND item = GetDlgItem(dialog, id)) ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

void PrnEnable(HWND dialog, int id, bool enable) {
  if (HWND item = GetDlgItem(dialog, id)) EnableWindow(item, enable ? TRUE : FALSE);
}

bool PrnChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void PrnCheck(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void PrnNotifyParent(HWND dialog, LPARAM value) {
  HWND parent = GetParent(dialog);
  if (parent) SendMessageA(parent, PRN_MSG_DIALOG, reinterpret_cast<WPARAM>(dialog), value);
}

bool PrnCommonMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, int helpTable, INT_PTR* result) {
  switch (message) {
    case WM_HELP:
    case WM_CONTEXTMENU:
      *result = PrnHelp(dialog, message, wParam, lParam, helpTable);
      return true;
    case PRN_MSG_DIALOG:
      // wParam goes on unchanged, so it still names the dialog that first sent the notice.
      if (HWND parent = GetParent(dialog)) SendMessageA(parent, message, wParam, lParam);
      *result = TRUE;
      return true;
    default:
      // The answer is a brush, which a dialog procedure returns directly for these messages.
      if (message >= 0x132 && message <= 0x138) {
        *result = reinterpret_cast<INT_PTR>(UiCtlColor3d(message, wParam, lParam, CfgGet3DLook()));
        return true;
      }
      return false;
  }
}
