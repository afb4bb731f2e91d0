// The save options dialog.
#include "app/dialogs/saveopts.h"

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "scene/rendercmd.h"

// Lets the user choose between keeping the stored movie and rendering it again. OnOK turns the
// checked button into either this flag or a content override, which outlive the dialog for the
// save to act on.
int32_t SaveKeepMovie = 0;

BEGIN_MESSAGE_MAP(CSaveOptionsDlg, CDlgHlp)
  ON_CONTROL(BN_DOUBLECLICKED, IDC_SO_CHOICE0, OnDoubleClicked)
  ON_CONTROL(BN_DOUBLECLICKED, IDC_SO_KEEP, OnDoubleClicked)
  ON_CONTROL(BN_DOUBLECLICKED, IDC_SO_CHOICE2, OnDoubleClicked)
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CSaveOptionsDlg::CSaveOptionsDlg(CWnd* pParentWnd) : CDlgHlp(IDD_SAVE_OPTIONS, pParentWnd) {}

BOOL CSaveOptionsDlg::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  ::CheckRadioButton(m_hWnd, IDC_SO_KEEP, IDC_SO_CHOICE2, IDC_SO_KEEP);
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return TRUE;
}

// One handler serves all three buttons because OnOK looks at which one is checked, not at which
// one sent the notification.
void CSaveOptionsDlg::OnDoubleClicked() { OnOK(); }

void CSaveOptionsDlg::OnOK() {
  if (::IsDlgButtonChecked(m_hWnd, IDC_SO_KEEP) == BST_CHECKED) SaveKeepMovie = 1;
  if (::IsDlgButtonChecked(m_hWnd, IDC_SO_CHOICE0) == BST_CHECKED) MovSetContentOverride(0);
  if (::IsDlgButtonChecked(m_hWnd, IDC_SO_CHOICE2) == BST_CHECKED) MovSetContentOverride(2);
  CDlgHlp::OnOK();
}
