// The environment dialog: its pages, Apply, OK and Cancel.
#include "app/dialogs/envdlg.h"

#include "platform/comctl/commctrl.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

// Hosts three page objects in one tab control and carries their edits into the scene. The
// constructor makes the pages, OnInitDialog hands their dialog procedures to the tab helper and
// then runs each page's Init, and Apply and OK both go through ApplyPages. Apply also redraws the
// views and restarts a visible environment preview, while OK closes the dialog. The selected tab
// is kept in a static, so it outlives the dialog object.
EnvHostHooks gEnvHostHooks;
int CTabHostDlg133::sRememberedTab = 0;

BEGIN_MESSAGE_MAP(CTabHostDlg133, CDlgHlp)
  ON_NOTIFY(TCN_SELCHANGE, IDC_ENV_TABS, OnTabChange)
  ON_COMMAND(IDC_ENV_APPLY, OnApplyCommand)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabHostDlg133::CTabHostDlg133(CWnd* pParentWnd, int page) : CDlgHlp(IDD_ENV_HOST, pParentWnd) {
  // A page outside 0 to 2, such as the default -1, leaves the remembered tab as it was.
  if (page >= 0 && page < 3) sRememberedTab = page;
  m_backdrop = new CBackdropPage(this);
  m_env = new CEnvPage(this);
  m_sky = new CSkyPage(this);
}

CTabHostDlg133::~CTabHostDlg133() {
  delete m_backdrop;
  delete m_env;
  delete m_sky;
}

BOOL CTabHostDlg133::OnInitDialog() {
  HINSTANCE instance = AfxGetResourceHandle();
  const struct {
    UINT templateId;
    DLGPROC proc;
  } rows[3] = {{IDD_ENV_PAGE, &CEnvPage::PageProc},
               {IDD_BACKDROP_PAGE, &CBackdropPage::PageProc},
               {IDD_SKY_PAGE, &CSkyPage::PageProc}};
  for (int i = 0; i < 3; ++i) {
    m_table[i] = TabDlgPage{};
    m_table[i].templateId = rows[i].templateId;
    m_table[i].proc = rows[i].proc;
    LoadStringA(instance, IDS_ENV_CAPTION_FIRST + i, m_table[i].text, sizeof m_table[i].text);
  }
  CDlgHlp::OnInitDialog();
  // CEnvPage::PageProc attaches a new window to the object in sLast, so the pointers are set
  // before TabDlgInit gets the procedures.
  CEnvPage::sLast = m_env;
  CBackdropPage::sLast = m_backdrop;
  CSkyPage::sLast = m_sky;
  if (!TabDlgInit(m_hWnd, m_table, 3, 0, instance, IDC_ENV_TABS)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  m_env->Init();
  m_backdrop->Init();
  m_sky->Init();
  // TabCtrl_SetCurSel sends no TCN_SELCHANGE, so OnTabChange does not run and the page has to be
  // shown by the next call.
  TabCtrl_SetCurSel(::GetDlgItem(m_hWnd, IDC_ENV_TABS), sRememberedTab);
  TabDlgShowSelectedPage(m_hWnd);
  // The pages' initial previews may have marked them changed; Apply starts
  // as their flags say.
  EnableApply(m_env->Changed() || m_backdrop->Changed() || m_sky->Changed());
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return TRUE;
}

void CTabHostDlg133::EnableApply(BOOL on) {
  if (m_hWnd) ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ENV_APPLY), on ? TRUE : FALSE);
}

void CTabHostDlg133::OnTabChange(NMHDR*, LRESULT* result) {
  TabDlgShowSelectedPage(m_hWnd);
  const LRESULT at = TabCtrl_GetCurSel(::GetDlgItem(m_hWnd, IDC_ENV_TABS));
  if (at >= 0) sRememberedTab = int(at);
  *result = 0;
}

void CTabHostDlg133::ApplyPages() {
  m_backdrop->Apply();
  m_sky->Apply();
  // CEnvPage::Apply reads the scene's settings afresh and replaces just its own fields, so it does
  // not undo the two pages before it.
  m_env->Apply();
}

void CTabHostDlg133::OnApplyCommand() { OnApply(); }

void CTabHostDlg133::OnApply() {
  m_env->StopPreview();
  ApplyPages();
  // Invalidating comes first so that the loop below finds views to redraw; the loop ends when the
  // hook returns 0 or after 1000 calls.
  if (gEnvHostHooks.invalidateAllViews) gEnvHostHooks.invalidateAllViews();
  // Every view that needs it is drawn now; the refresh says when none did.
  if (gEnvHostHooks.refreshOneView)
    for (int guard = 0; guard < 1000 && gEnvHostHooks.refreshOneView(); ++guard) {
    }
  if (m_env->m_hWnd && ::IsWindowVisible(m_env->m_hWnd)) m_env->StartPreview();
  EnableApply(FALSE);
}

void CTabHostDlg133::OnOK() {
  m_env->StopPreview();
  ApplyPages();
  CDlgHlp::OnOK();
}

void CTabHostDlg133::OnCancel() { CDlgHlp::OnCancel(); }

void CTabHostDlg133::OnDestroy() {
  TabDlgDestroy(m_hWnd);
  CDlgHlp::OnDestroy();
}
