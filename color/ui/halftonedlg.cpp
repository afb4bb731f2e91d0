// The halftone screen dialog (template 14336): a spot colour's screen type
// (three built-in types or a screen procedure of the PostScript procedure
// library), frequency and angle.
#include <cmath>

#include "color/ui/clrdlg.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxapi.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

int ClrUiProcLibEnum(int kinds, int (*callback)(WORD, const char*, uintptr_t), uintptr_t value);
// Must count procedures in the order in which ClrUiProcLibEnum reports them, since CDGScreenRead
// passes it a position in the list.
WORD ClrUiProcLibFindByIndex(int kinds, int n);

namespace {

constexpr int kList = 11;
constexpr int kFrequency = 12;
constexpr int kTitle = 13;
constexpr int kAngle = 16;
constexpr int kScreenKind = 2;

// The copy the dialog edits, and the 3D look it was opened with.
ScreenSpec g_spec;
BOOL g_look3d;

void Defaults(ScreenSpec* spec) {
  spec->type = 0;
  spec->word = 0;
  spec->frequency = 60;
  // Angles are kept in millionths of a degree, so this is 45 degrees.
  spec->angle = 45000000;
  spec->procedure = 0;
}

// Appends one library procedure and selects it if it is the current one. The line numbers mean
// something just as long as the list keeps the order of insertion. If no procedure matches,
// nothing is selected.
int AddScreenProc(WORD atom, const char* title, uintptr_t value) {
  HWND list = reinterpret_cast<HWND>(value);
  int line = int(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title ? title : "")));
  if (line >= 0 && g_spec.type == 3 && atom == g_spec.procedure) SendMessageA(list, LB_SETCURSEL, WPARAM(line), 0);
  return 1;
}

}  // namespace

// The first type has fixed values: choosing it restores the defaults and turns off the number
// boxes and their labels. Other lines leave the numbers alone.
void CDGScreenTypeChanged(HWND dialog) {
  int line = int(SendDlgItemMessageA(dialog, kList, LB_GETCURSEL, 0, 0));
  bool first = line == 0;
  if (first) {
    Defaults(&g_spec);
    NbxSetValue(dialog, kAngle, 45, UNIT_DEGREE);
    NbxSetValue(dialog, kFrequency, 60, UNIT_INTEGER);
  }
  for (int id : {kFrequency, kAngle}) NbxEnable(dialog, id, !first);
  for (int id : {kTitle, 14, 15, 17, 18}) EnableWindow(GetDlgItem(dialog, id), !first);
}

void CDGScreenInit(HWND dialog) {
  NbxSetup(dialog, kFrequency, 0, 1500, g_spec.frequency, nullptr, UNIT_INTEGER, 0, 1, UNIT_INTEGER);
  NbxSetup(dialog, kAngle, -360, 360, g_spec.angle / 1000000.0, nullptr, UNIT_DEGREE, 0, 1, UNIT_DEGREE);
  NbxSetDecimals(dialog, kAngle, 1);
  char text[20];
  RtLoadResourceText(14401, text, 14);
  SetDlgItemTextA(dialog, kTitle, text);
  HWND list = GetDlgItem(dialog, kList);
  // The built-in names go in before the library's, so that their line numbers equal the type
  // values.
  for (UINT id : {14402u, 14403u, 14404u}) {
    RtLoadResourceText(id, text, 20);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  ClrUiProcLibEnum(kScreenKind, AddScreenProc, reinterpret_cast<uintptr_t>(list));
  if (g_spec.type != 3) SendMessageA(list, LB_SETCURSEL, WPARAM(g_spec.type), 0);
  // Comes last, because it reads the selection made above.
  CDGScreenTypeChanged(dialog);
}

void CDGScreenRead(HWND dialog) {
  g_spec.frequency = uint16_t(int(NbxGetValue(dialog, kFrequency, UNIT_INTEGER)));
  double degrees = NbxGetValue(dialog, kAngle, UNIT_DEGREE);
  // Rounds to the nearest millionth, so 22.5 degrees become 22500000 even if the product falls
  // slightly short.
  g_spec.angle = int32_t(std::lround(degrees * 1000000.0));
  int line = int(SendDlgItemMessageA(dialog, kList, LB_GETCURSEL, 0, 0));
  // With no line selected (-1), the type and the procedure stay as they were.
  if (line >= 0 && line <= 2) {
    g_spec.type = int16_t(line);
  } else if (line > 2) {
    g_spec.type = 3;
    g_spec.procedure = ClrUiProcLibFindByIndex(kScreenKind, line - 3);
  }
}

INT_PTR CALLBACK CDGScreenDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      UiSetDialogFont3d(dialog, RtResourceInstance(), g_look3d);
      // The number boxes are attached before CDGScreenInit sets their ranges and values.
      NbxAttach(dialog, kFrequency, 48, 0, 0, 0, nullptr);
      NbxAttach(dialog, kAngle, 48, 0, 0, 0, nullptr);
      CDGScreenInit(dialog);
      RtCenterWindow(dialog);
      // Gives the parent this dialog's context while it is open; WM_DESTROY sends 0 to withdraw
      // it.
      SendMessageA(GetParent(dialog), kClrDlgContextMessage, WPARAM(dialog), kClrDlgScreenContext);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          CDGScreenRead(dialog);
          EndDialog(dialog, 0);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kList:
          if (HIWORD(wParam) == LBN_SELCHANGE) CDGScreenTypeChanged(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      SendMessageA(GetParent(dialog), kClrDlgContextMessage, WPARAM(dialog), 0);
      return FALSE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return INT_PTR(UiCtlColor3d(message, wParam, lParam, g_look3d));
    default:
      return FALSE;
  }
}

int CDGScreenDialog(HWND parent, ScreenSpec* spec, BOOL, BOOL look3d) {
  if (!spec) return 0;
  // Has to be in place before the dialog opens, as WM_INITDIALOG reads it.
  g_spec = *spec;
  g_look3d = look3d;
  DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kClrDlgScreenTemplate), parent, CDGScreenDialogProc, 0);
  *spec = g_spec;
  return 0;
}
