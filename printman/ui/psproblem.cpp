// The print-problem box.
#include "printman/ui/psproblem.h"

#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "printman/ui/prncommon.h"
#include "psengine/pscheck.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

// Asks the user what to do about a print problem and returns the answer as one of three codes:
// skip, cancel or print. PsProblemDialogRun puts the question in a record on its stack; the dialog
// procedure reads it, and writes back the "do not warn again" choice. PsProblemDialogConnect
// registers that function as the PostScript code's hook and has to run before the hook can be
// used.
constexpr int kFirstText = 5906;
constexpr int kTextCount = 10;

// The ten texts of each kind:
// @text 12320-12329
// @text 12336-12345
// @text 12352-12361
// @text 12368-12377
// @text 12384-12393
// @text 12400-12409
// @text 12416-12425
void Init(HWND d, PsProblemRecord* r) {
  SetWindowLongPtrA(d, DWLP_USER, reinterpret_cast<LONG_PTR>(r));
  RtCenterWindow(d);
  UiSetDialogFont(d, RtResourceInstance(), CfgGet3DLook());
  EnableWindow(GetDlgItem(d, PS_PROBLEM_SKIP), r->skipAllowed ? TRUE : FALSE);
  // A kind outside the known range blanks the ten text fields.
  bool known = r->kind >= PS_WARN_POINTS && r->kind <= PS_WARN_BANDING;
  // Control 5906 + i shows the text i places after the kind's first. With a first text of 12336,
  // control 5909 shows 12339.
  for (int i = 0; i < kTextCount; ++i)
    SetDlgItemTextA(d, kFirstText + i,
                    known ? RtLoadString(static_cast<UINT>(PsProblemTextId(r->kind) + i)) : "");
}

}  // namespace

INT_PTR CALLBACK PsProblemDlgProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* r = reinterpret_cast<PsProblemRecord*>(GetWindowLongPtrA(d, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      if (lParam) Init(d, reinterpret_cast<PsProblemRecord*>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case PS_PROBLEM_SKIP:
          // Refused here as well as by the disabled button, so a record that forbids skipping
          // cannot get that answer.
          if (r && !r->skipAllowed) return TRUE;
          EndDialog(d, PS_PROBLEM_SKIP);
          return TRUE;
        case PS_PROBLEM_CANCEL:
          // Cancelling also flags the job itself, besides returning the code.
          if (r && r->job) r->job->abortFlag = 1;
          EndDialog(d, PS_PROBLEM_CANCEL);
          return TRUE;
        case PS_PROBLEM_PRINT:
        // Closing the box (Esc, the close box) prints the object, as the
        // box does when it cannot be shown.
        case IDCANCEL:
          EndDialog(d, PS_PROBLEM_PRINT);
          return TRUE;
        case PS_PROBLEM_NOWARN:
          // Recorded at each click, so the choice holds whichever button closes the box.
          if (r) r->doNotWarnAgain = IsDlgButtonChecked(d, PS_PROBLEM_NOWARN) == BST_CHECKED;
          return TRUE;
      }
      return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU: PrnHelp(d, message, wParam, lParam, PS_PROBLEM_TEMPLATE); return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<INT_PTR>(UiCtlColor3d(message, wParam, lParam, CfgGet3DLook()));
  }
  return FALSE;
}

int PsProblemDialogRun(int kind, BOOL skipAllowed, PrintJob* job, BOOL* doNotWarnAgain) {
  PsProblemRecord r{kind, skipAllowed, job, FALSE};
  INT_PTR answer = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(PS_PROBLEM_TEMPLATE), GetActiveWindow(),
                                   PsProblemDlgProc, reinterpret_cast<LPARAM>(&r));
  if (doNotWarnAgain) *doNotWarnAgain = r.doNotWarnAgain;
  // Any other result, including a dialog that could not be created, counts as print.
  if (answer != PS_PROBLEM_SKIP && answer != PS_PROBLEM_CANCEL) answer = PS_PROBLEM_PRINT;
  return static_cast<int>(answer);
}

void PsProblemDialogConnect() {
  // Static, so the registered address stays valid after this function returns.
  static const PsProblemHooks hooks = {PsProblemDialogRun};
  PsSetProblemHooks(&hooks);
}
