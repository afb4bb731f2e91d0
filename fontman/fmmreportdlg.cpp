// The report dialog of a mapping: the user reviews each wanted face's
// substitute, may choose another or drop it, and may add the changes to the
// substitution list.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fontman/fmmlib.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

#include "fontman/fmmlist.h"

namespace {

constexpr int kTemplateReport = 27915;
constexpr int kLines = 28124, kChoice = 28123, kKeep = 28144, kDrop = 28127;
constexpr UINT kTxtQuestion = 27924, kTxtQuestionCaption = 27925, kTxtKeepClear = 27922, kTxtKeepSet = 27923;

// The context and the lists belong to the caller of FmmReportDialog and are set while the dialog
// runs; proc is set separately through FmmSetReportProc.
struct Report {
  FmmContext* ctx = nullptr;
  FmmRecordList* result = nullptr;
  FmmRecordList* available = nullptr;
  FmmRecordList* wanted = nullptr;
  FmmReportProc proc = nullptr;
};

Report& R() {
  static Report r;
  return r;
}

FmmFontEntry Entry(FmmRecordList* l, int n) {
  FmmFontEntry e;
  FmmGetEntry(l, n, &e);
  return e;
}

// The default and system faces are shown by their display names, the same strings that
// WM_INITDIALOG puts in the combo box, so ShowSelection can find them by exact text.
std::string Substitute(const FmmFontEntry& r) {
  if (r.flags & kFmmDefaultFace) return FmmContextFile(R().ctx)->settings.defaultDisplay;
  if (r.flags & kFmmSystemFace) return FmmSystemFaceDisplay();
  return r.name;
}

// The rows are sorted, so a row position is not an entry index; the index is read from the row's
// item data.
int SelectedEntry(HWND dlg) {
  LRESULT sel = SendDlgItemMessageA(dlg, kLines, LB_GETCURSEL, 0, 0);
  return sel == LB_ERR ? -1 : int(SendDlgItemMessageA(dlg, kLines, LB_GETITEMDATA, WPARAM(sel), 0));
}

void ShowSelection(HWND dlg) {
  int n = SelectedEntry(dlg);
  if (n < 0) return;
  FmmFontEntry r = Entry(R().result, n);
  std::string shown = Substitute(r);
  HWND combo = GetDlgItem(dlg, kChoice);
  // When the text is not in the combo box the search gives -1, and setting that as the selection
  // clears it.
  SendMessageA(combo, CB_SETCURSEL, WPARAM(SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(shown.c_str()))),
               0);
  CheckDlgButton(dlg, kKeep, (r.flags & kFmmKeep) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, kDrop, (r.flags & kFmmKeep) ? BST_UNCHECKED : BST_CHECKED);
}

// Here select is a row position, not an entry index.
void Fill(HWND dlg, int select) {
  HWND list = GetDlgItem(dlg, kLines);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int count = FmmListCountEntries(R().wanted);
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[size_t(i)] = i;
  // Indexes are sorted instead of the lists, which must stay paired by position. The comparison is
  // by byte value, and equal names keep their list order.
  std::stable_sort(order.begin(), order.end(), [](int a, int b) {
    return std::strcmp(Entry(R().wanted, a).name, Entry(R().wanted, b).name) < 0;
  });
  // The first two columns are cut to 104 and 92 dialog units.
  HDC dc = GetDC(list);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0));
  // Widths must be measured in the list's own font; a null answer means the list uses the system
  // font, and the device context is left as it is.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  // MapDialogRect scales left and right horizontally, so one rectangle converts both column
  // widths.
  RECT widths = {104, 0, 92, 0};
  MapDialogRect(dlg, &widths);
  for (int n : order) {
    FmmFontEntry r = Entry(R().result, n);
    char wantedShown[96], substShown[128];
    // Nine tenths of the column leaves a gap before the next tab stop: a column of 208 pixels
    // allows a name of 187.
    FmmShortenName(dc, Entry(R().wanted, n).name, widths.left * 9 / 10, wantedShown, sizeof wantedShown);
    FmmShortenName(dc, Substitute(r).c_str(), widths.right * 9 / 10, substShown, sizeof substShown);
    std::string line = std::string(wantedShown) + "\t" + substShown + "\t" +
                       RtLoadString((r.flags & kFmmKeep) ? kTxtKeepSet : kTxtKeepClear);
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
    // The entry index travels with the row, which is how SelectedEntry finds the entry again.
    SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(n));
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
  // The wanted row is clamped to the list: with 5 rows, 7 selects row 4 and -1 selects row 0.
  if (count > 0) SendMessageA(list, LB_SETCURSEL, WPARAM(std::min(std::max(select, 0), count - 1)), 0);
  // Selecting a row by message sends no LBN_SELCHANGE, so the other controls are updated by hand.
  ShowSelection(dlg);
}

INT_PTR CALLBACK ReportDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      UiSetDialogFont(dlg, RtResourceInstance(), TRUE);
      RtCenterWindow(dlg);
      // The stops are in dialog units and follow the column widths in Fill: 104, then 104 + 92 =
      // 196.
      INT stops[2] = {104, 196};
      SendDlgItemMessageA(dlg, kLines, LB_SETTABSTOPS, 2, LPARAM(stops));
      HWND combo = GetDlgItem(dlg, kChoice);
      LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(FmmContextFile(R().ctx)->settings.defaultDisplay));
      // The item data holds the value FmmReportChoose expects, so the handler does not depend on
      // where the combo box placed the string.
      SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), kFmmChoiceDefault);
      at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(FmmSystemFaceDisplay()));
      SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), kFmmChoiceSystem);
      for (int i = 0, n = FmmListCountEntries(R().available); i < n; ++i) {
        at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(Entry(R().available, i).name));
        SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(i));
      }
      Fill(dlg, 0);
      // Cleared after the controls are filled, so that OK asks its question for changes made while
      // the dialog is open.
      R().result->changed = 0;
      return TRUE;
    }
    case WM_COMMAND: {
      // The row is read before any edit, since Fill empties the list and loses the selection.
      int sel = int(SendDlgItemMessageA(dlg, kLines, LB_GETCURSEL, 0, 0));
      switch (LOWORD(wp)) {
        case kLines:
          if (HIWORD(wp) == LBN_SELCHANGE) ShowSelection(dlg);
          return TRUE;
        case kChoice:
          if (HIWORD(wp) == CBN_SELENDOK && SelectedEntry(dlg) >= 0) {
            LRESULT at = SendDlgItemMessageA(dlg, kChoice, CB_GETCURSEL, 0, 0);
            if (at == CB_ERR) return TRUE;
            auto choice = uint16_t(SendDlgItemMessageA(dlg, kChoice, CB_GETITEMDATA, WPARAM(at), 0));
            FmmReportChoose(R().ctx, R().result, R().available, SelectedEntry(dlg), choice);
            // The rows are ordered by wanted name, which an edit does not touch, so the same row
            // shows the same entry after the rebuild.
            Fill(dlg, sel);
          }
          return TRUE;
        case kKeep:
        case kDrop:
          if (SelectedEntry(dlg) >= 0) {
            // Both buttons share this path, and the control's id gives the requested state.
            FmmReportSetKeep(R().result, SelectedEntry(dlg), LOWORD(wp) == kKeep);
            Fill(dlg, sel);
          }
          return TRUE;
        case IDOK:
          // Yes adds the substitutions and closes, No closes without adding them, and Cancel
          // returns to the open dialog.
          if (R().result->changed) {
            int answer = MessageBoxA(dlg, RtLoadString(kTxtQuestion), RtLoadString(kTxtQuestionCaption),
                                     MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL) return TRUE;
            if (answer == IDYES) FmmReportAddSubstitutions(R().ctx, R().result, R().wanted);
          }
          EndDialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          // Edits were written straight into the result list and are still there; the caller
          // learns of the cancel from the return value.
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      break;
    }
    case WM_CLOSE:
      EndDialog(dlg, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

void FmmSetReportProc(FmmReportProc proc) { R().proc = proc; }

int FmmReportDialog(FmmContext* c, FmmRecordList* result, FmmRecordList* available, FmmRecordList* wanted,
                    HWND parent) {
  // An installed procedure takes the place of the dialog entirely, and the shared state is not
  // touched.
  if (R().proc) return R().proc(c, result, available, wanted, parent);
  // The previous state is put back afterwards, so a report opened from within another one leaves
  // the outer one's lists in place, and no pointer to this caller's lists remains.
  Report saved = R();
  R().ctx = c;
  R().result = result;
  R().available = available;
  R().wanted = wanted;
  INT_PTR r = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kTemplateReport), parent, ReportDlgProc, 0);
  R() = saved;
  return r == -1 ? -1 : int(r);
}
