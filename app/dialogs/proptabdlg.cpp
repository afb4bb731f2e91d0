// The property tab dialog.
#include "app/dialogs/proptabdlg.h"

#include "platform/comctl/commctrl.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

// Runs one options page inside a tab dialog. The constructor makes the page object the mode asks
// for, OnInitDialog has the tab code create its window and then fills it, and OK or Cancel is
// passed on to that page. The remembered tab is static, so it carries over from one dialog to the
// next.
int CPropTabDlg::sRememberedTab = 0;

BEGIN_MESSAGE_MAP(CPropTabDlg, CDlgHlp)
  ON_NOTIFY(TCN_SELCHANGE, IDC_PROP_TAB_TABS, OnTabChange)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CPropTabDlg::CPropTabDlg(int32_t mode, CWnd* pParentWnd) : CDlgHlp(IDD_PROP_TAB, pParentWnd) {
  m_shopMode = mode == kPropTabShopMode;
  if (m_shopMode) m_shop = new CShopOptionsPage(this);
  else m_prefs = new CPrefsPage101(this);
  if (mode == kPropTabShopMode) sRememberedTab = 0;
  else if (mode == 0 || mode == 1) sRememberedTab = mode;
}

CPropTabDlg::~CPropTabDlg() {
  delete m_prefs;
  delete m_shop;
}

BOOL CPropTabDlg::OnInitDialog() {
  HINSTANCE instance = AfxGetResourceHandle();
  m_table[0] = TabDlgPage{};
  m_table[0].templateId = m_shopMode ? static_cast<int>(IDD_SHOP_OPTIONS_PAGE) : static_cast<int>(IDD_PREFS_PAGE);
  m_table[0].proc = m_shopMode ? &CShopOptionsPage::PageProc : &CPrefsPage101::PageProc;
  LoadStringA(instance, m_shopMode ? IDS_PROP_TAB_SHOP : IDS_PROP_TAB_PREFS, m_table[0].text, sizeof m_table[0].text);
  CDlgHlp::OnInitDialog();
  if (m_shop) CShopOptionsPage::sLast = m_shop;
  // CPrefsPage101::PageProc attaches the page sLast names, so it must point at this dialog's page
  // before the window is created.
  if (m_prefs) CPrefsPage101::sLast = m_prefs;
  if (!TabDlgInit(m_hWnd, m_table, 1, 0, instance, IDC_PROP_TAB_TABS)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  if (m_shop) m_shop->Init();
  if (m_prefs) m_prefs->Init();
  // Mode 1 leaves 1 here; with m_pageCount at 1 the last valid index is 0, so it becomes 0.
  if (sRememberedTab < 0 || sRememberedTab > m_pageCount - 1) sRememberedTab = 0;
  TabCtrl_SetCurSel(::GetDlgItem(m_hWnd, IDC_PROP_TAB_TABS), sRememberedTab);
  TabDlgShowSelectedPage(m_hWnd);
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  ::ShowWindow(m_hWnd, SW_SHOW);
  return TRUE;
}

void CPropTabDlg::OnTabChange(NMHDR*, LRESULT* result) {
  TabDlgShowSelectedPage(m_hWnd);
  const LRESULT at = TabCtrl_GetCurSel(::GetDlgItem(m_hWnd, IDC_PROP_TAB_TABS));
  // With no tab selected the index is -1, and the remembered one is kept.
  if (!m_shopMode && at >= 0) sRememberedTab = int(at);
  *result = 0;
}

void CPropTabDlg::OnOK() {
  // Apply reads the page's controls, so it runs before the base OnOK ends the dialog.
  if (m_prefs) m_prefs->Apply();
  if (m_shop) m_shop->Apply();
  CDlgHlp::OnOK();
}

void CPropTabDlg::OnCancel() {
  if (m_prefs) m_prefs->Cancel();
  if (m_shop) m_shop->Restore();
  EndDialog(IDCANCEL);
}

void CPropTabDlg::OnDestroy() {
  TabDlgDestroy(m_hWnd);
  CDlgHlp::OnDestroy();
}
