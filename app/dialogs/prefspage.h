// The preferences page (template 101) of the property tab dialog: four
// option check boxes, the undo levels and three edit options.  Apply
// empties the undo history when the levels change, writes the numbers and
// runs the preferences' control handling for each check box that differs.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"

// What the page needs of the shell; an unset hook gives the answer beside
// it.
struct PrefsPageHooks {
  // Toggles the preference of the option control on a copy of the whole
  // record and stores it (the shell's PrefsOnDialogControl).  Unset:
  // nothing.
  void (*onDialogControl)(int32_t control, uint8_t* record);
};
extern PrefsPageHooks gPrefsPageHooks;

enum : int {
  IDD_PREFS_PAGE = 101,
  IDC_PREFS_KEEP_PLACES = 1034,
  IDC_PREFS_RELEASE_TOOL = 1033,
  IDC_PREFS_OPTION_80000 = 1009,
  IDC_PREFS_OPTION_40000 = 1010,
  IDC_PREFS_OPTION_8000 = 1003,
  IDC_PREFS_UNDO = 1190,
  IDC_PREFS_EDIT_A = 1191,
  IDC_PREFS_EDIT_B = 1192,
  IDC_PREFS_EDIT_C = 1193,
};

class CPrefsPage101 : public CDlgHlp {
 public:
  explicit CPrefsPage101(CWnd* pParentWnd);
  ~CPrefsPage101() override;
  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  static CPrefsPage101* sLast;

  void Init();
  void Apply();
  void Cancel() {}
  void OnOK() override {}
  void OnCancel() override {}
};
