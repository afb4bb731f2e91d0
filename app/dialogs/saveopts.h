// The save options dialog (template 288), run by the scene's Save when the
// main view's movie output choice is 2: keep the movie already in the file
// (1156, checked at open), or render it again with output choice 0 (1157)
// or 2 (1162) for the next render only.  A double click on a choice is OK.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"

enum : UINT {
  IDD_SAVE_OPTIONS = 288,
  IDC_SO_KEEP = 1156,
  IDC_SO_CHOICE0 = 1157,
  IDC_SO_CHOICE2 = 1162,
};

// Set by OK with 1156; the scene save skips its render and clears it.
extern int32_t SaveKeepMovie;

class CSaveOptionsDlg : public CDlgHlp {
 public:
  explicit CSaveOptionsDlg(CWnd* pParentWnd);
  BOOL OnInitDialog() override;
  // 1156: SaveKeepMovie := 1; 1157 and 1162: the next render's output
  // choice override (MovSetContentOverride) := 0 or 2.
  void OnOK() override;

 protected:
  afx_msg void OnDoubleClicked();
  DECLARE_MESSAGE_MAP()
};
