// The print styles' controls of the print dialog and the options sheet.
#include "printman/ui/pmstylesheet.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "printman/pmlayout.h"
#include "printman/pmstyle.h"
#include "printman/ui/printui.h"
#include "printman/ui/seppage.h"
#include "suite/runtime/rtstring.h"

namespace {

constexpr int kSheetCombo = 5050;
constexpr int kSheetDelete = 5052;
constexpr UINT kTxtCannotList = 12672;
constexpr UINT kTxtUnknown = 12676;
constexpr UINT kTxtAskDelete = 12677;
constexpr UINT kTxtCannotDelete = 12678;
constexpr UINT kCannotLoadText = 12682;  // authored with the print dialog
constexpr UINT kTxtNoStyle = 12684;      // the style combo's field without a style

std::string Formatted(UINT id, const char* name) {
  char text[256];
  RtFormatChecked(text, sizeof text, RtLoadString(id), "%s", "s", name);
  return text;
}

int Box(PrintJob* job, HWND owner, const std::string& text, UINT type) {
  return MessageBoxA(owner, text.c_str(), job ? job->title : "", type);
}

// Reads at most 60 characters, the length PrintStyleInitControls allows in the field; the 61
// counts the terminator.
std::string ComboText(HWND combo) {
  char text[64] = "";
  GetWindowTextA(combo, text, 61);
  return text;
}

// These calls send no CBN_SELCHANGE, so the delete button stays as it was until
// PrintStyleEnableDelete runs.
void ClearCombo(HWND combo) {
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetWindowTextA(combo, "");
}

}  // namespace

// Walks the entries with strcmp because the combo's own exact search, CB_FINDSTRINGEXACT, ignores
// case. With equal entries the first one is returned.
int PrintStyleComboFind(HWND combo, const char* text) {
  int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // CB_GETLBTEXT takes no buffer size, so the length is asked first: 60 characters and the
    // terminator fit the 64 bytes. A longer entry is passed over and cannot be found.
    if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) > 60) continue;
    char entry[64] = "";
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
    if (std::strcmp(entry, text) == 0) return i;
  }
  return -1;
}


void PrintStyleComboFill(PrintJob* job, HWND dialog, int comboId) {
  HWND combo = GetDlgItem(dialog, comboId);
  if (!combo || !job) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // The lambda captures nothing, as a plain callback must; the vector reaches it through the
  // context pointer.
  std::vector<std::string> names;
  bool listed = PrintStyleEnumerate(
      job, &names, [](void* c, const char* n) { static_cast<std::vector<std::string>*>(c)->push_back(n); });
  for (const std::string& n : names) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  // Names collected before a failed listing stay in the combo, but nothing is selected.
  if (!listed) {
    Box(job, dialog, RtLoadString(kTxtCannotList), MB_OK | MB_ICONEXCLAMATION);
  } else if (job->styleChanged) {
    ClearCombo(combo);
  } else {
    // A style name that is not listed gives -1, which CB_SETCURSEL takes as no selection.
    int at = PrintStyleComboFind(combo, job->style.name);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
}

void PrintStyleInitControls(PrintJob* job, HWND sheet) {
  SendDlgItemMessageA(sheet, kSheetCombo, CB_LIMITTEXT, 60, 0);
  PrintStyleComboFill(job, sheet, kSheetCombo);
  // Comes after the filling, since the button's state depends on the entries and the text shown.
  PrintStyleEnableDelete(job, sheet);
}

void PrintStyleNoteChange(PrintJob* job, HWND sheet, int item) {
  // False means that there is nothing new to show, so the combo is left alone.
  if (!PrintStyleNoteItem(job, item)) return;
  HWND combo = GetDlgItem(sheet, kSheetCombo);
  // In full-screen mode the sheet's controls are hidden; the sheet shows the
  // style as modified when it leaves that mode.
  if (combo && IsWindowVisible(combo)) PrintStyleShowModified(job, sheet);
}

void PrintStyleShowModified(PrintJob* job, HWND sheet) {
  HWND combo = GetDlgItem(sheet, kSheetCombo);
  if (job && job->styleChanged && combo) ClearCombo(combo);
  PrintStyleEnableDelete(job, sheet);
}

// The combo's text decides, not its selection, so a name typed by hand enables the button as soon
// as it matches an entry. The job is not used.
void PrintStyleEnableDelete(PrintJob*, HWND sheet) {
  HWND combo = GetDlgItem(sheet, kSheetCombo);
  HWND button = GetDlgItem(sheet, kSheetDelete);
  if (button) EnableWindow(button, combo && PrintStyleComboFind(combo, ComboText(combo).c_str()) >= 0);
}

void PrintStyleDelete(PrintJob* job, HWND sheet) {
  HWND combo = GetDlgItem(sheet, kSheetCombo);
  if (!combo || !job) return;
  // Taken from the text, so a typed name can be deleted as well as a selected one.
  std::string name = ComboText(combo);
  int at = PrintStyleComboFind(combo, name.c_str());
  if (at < 0) {
    Box(job, sheet, Formatted(kTxtUnknown, name.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (Box(job, sheet, Formatted(kTxtAskDelete, name.c_str()), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (!PrintStyleRemove(job, name.c_str())) {
    Box(job, sheet, Formatted(kTxtCannotDelete, name.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The entry goes only after PrintStyleRemove has succeeded; a failed removal leaves the combo as
  // it was.
  SendMessageA(combo, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
  ClearCombo(combo);
  PrintStyleEnableDelete(job, sheet);
}

void StyleComboDrawItem(const DRAWITEMSTRUCT* item) {
  if (!item || !item->hDC) return;
  const bool editField = (item->itemState & ODS_COMBOBOXEDIT) != 0;
  const bool none = item->itemID == static_cast<UINT>(-1);
  // An item number of -1 means that nothing is chosen. That can be painted in the combo's field
  // but not in its list, which has no such row.
  if (none && !editField) return;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  RECT r = item->rcItem;
  // The ground is filled first because the text is drawn transparently over it.
  FillRect(item->hDC, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  std::string text;
  if (none) {
    text = RtLoadString(kTxtNoStyle) ? RtLoadString(kTxtNoStyle) : "";
  } else {
    LRESULT n = SendMessageA(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0);
    // Bounds the copy, as CB_GETLBTEXT takes no size. A text of 256 characters or more leaves the
    // row blank.
    if (n > 0 && n < 256) {
      char entry[256] = "";
      SendMessageA(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(entry));
      text = entry;
    }
  }
  const int mode = SetBkMode(item->hDC, TRANSPARENT);
  const COLORREF colour = SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  TextOutA(item->hDC, r.left + 1, r.top + 1, text.c_str(), static_cast<int>(text.size()));
  // The device context belongs to the combo, so its text colour and background mode are put back.
  SetTextColor(item->hDC, colour);
  SetBkMode(item->hDC, mode);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &r);
}

// Checks the name against the combo before it touches the job. A failed load returns before the
// pages are refreshed or the selection changes.
bool PrintStyleApply(PrintJob* job, HWND sheet, bool typed) {
  HWND combo = GetDlgItem(sheet, kSheetCombo);
  if (!combo || !job) return false;
  std::string name;
  // While a selection is being reported the field may still show the previous text, so a picked
  // entry is read from the list instead.
  if (typed) {
    name = ComboText(combo);
  } else {
    int at = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    if (at < 0 || SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) > 60) return false;
    char entry[64] = "";
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
    name = entry;
  }
  // Finds the entry for a typed name too; its index is selected once the style is loaded.
  int at = PrintStyleComboFind(combo, name.c_str());
  if (at < 0) {
    PrintStyleEnableDelete(job, sheet);
    return false;
  }
  PageLayoutStorePlacement(job);
  if (!PrintStyleLoad(job, name.c_str())) return false;
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  // Every page of the sheet shows what the style set.
  if (HWND page = PageKindGetWindow(sheet, PAGE_KIND_LAYOUT)) {
    // The layout is worked out again from the loaded settings before the page draws it.
    PmRebuildLayout(job);
    PageLayoutShowJob(page, job);
  }
  if (job->request && (job->request->requestFlags & 0x08)) {
    if (HWND page = PageKindGetWindow(sheet, PAGE_KIND_SEPARATIONS)) SepPageShowJob(page, job);
    PlateComboFill(sheet, job);
  }
  if (HWND page = PageKindGetWindow(sheet, PAGE_KIND_MARKS)) MarksPageShowJob(page, job);
  PrintOptionsShowToggles(sheet, job);
  PrintStyleEnableDelete(job, sheet);
  return true;
}

// With nothing selected, or an entry over 60 characters, it returns false silently; the message
// appears for a load that failed.
bool PrintStyleLoadFromCombo(PrintJob* job, HWND dialog, int comboId) {
  HWND combo = GetDlgItem(dialog, comboId);
  int at = combo ? static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)) : -1;
  if (at < 0 || !job) return false;
  if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) > 60) return false;
  char name[64] = "";
  SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
  if (PrintStyleLoad(job, name)) return true;
  Box(job, dialog, RtLoadString(kCannotLoadText), MB_OK | MB_ICONEXCLAMATION);
  return false;
}

void PrintStyleSheetConnect() {
  // The hooks are set as a whole, so the present ones are read first and the others, storePages
  // among them, keep their values.
  PrintStyleHooks hooks = PrintStyleGetHooks();
  hooks.noteChange = [](PrintJob* job, HWND sheet, int item) { PrintStyleNoteChange(job, sheet, item); };
  PrintStyleSetHooks(&hooks);
}
