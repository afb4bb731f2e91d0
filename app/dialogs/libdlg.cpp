// The object library dialog: its page table, tab changes, add, and the
// close that waits for idle pages.
#include "app/dialogs/libdlg.h"

#include "platform/comctl/commctrl.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

// Hosts the three library pages in one modal tab dialog. The dialog owns the page objects, while
// their windows come from the tab helper, so OnInitDialog first publishes the objects through
// sLast, then lets TabDlgInit run, and only then initialises the pages. Commands go to the page
// that is visible, and closing is held back by the pages' idle flags. The selected tab outlives
// the dialog in a static.
int CLibraryHostDlg::sRememberedTab = 0;

BEGIN_MESSAGE_MAP(CLibraryHostDlg, CDlgHlp)
  ON_NOTIFY(TCN_SELCHANGE, IDC_LIB_TABS, OnTabChange)
  ON_COMMAND(IDC_LIB_HOST_ADD, OnAdd)
  ON_COMMAND(IDC_LIB_HOST_CLOSE, OnClose)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CLibraryHostDlg::CLibraryHostDlg(CWnd* pParentWnd) : CDlgHlp(IDD_LIBRARY_HOST, pParentWnd) {
  m_lights = new CLightLibPage(this);
  m_cameras = new CCameraLibPage(this);
  m_props = new CPropLibPage(this);
}

CLibraryHostDlg::~CLibraryHostDlg() {
  delete m_lights;
  delete m_cameras;
  delete m_props;
}

BOOL CLibraryHostDlg::OnInitDialog() {
  HINSTANCE instance = AfxGetResourceHandle();
  const struct {
    UINT templateId;
    DLGPROC proc;
    int caption;
  } rows[3] = {{kLibCameraKind.templateId, &CCameraLibPage::PageProc, IDS_LIB_CAPTION_CAMERAS},
               {kLibLightKind.templateId, &CLightLibPage::PageProc, IDS_LIB_CAPTION_LIGHTS},
               {kLibPropKind.templateId, &CPropLibPage::PageProc, IDS_LIB_CAPTION_PROPS}};
  // The row order is the tab order, and sRememberedTab counts in it: 0 cameras, 1 lights, 2 props.
  for (int i = 0; i < 3; ++i) {
    m_table[i] = TabDlgPage{};
    m_table[i].templateId = rows[i].templateId;
    m_table[i].proc = rows[i].proc;
    LoadStringA(instance, rows[i].caption, m_table[i].text, sizeof m_table[i].text);
  }
  CDlgHlp::OnInitDialog();
  // The pages attach to the objects made last of their classes: these.
  CCameraLibPage::sLast = m_cameras;
  CLightLibPage::sLast = m_lights;
  CPropLibPage::sLast = m_props;
  // The sLast pointers must be set by now, since a page window finds its object through them when
  // it gets WM_INITDIALOG.
  if (!TabDlgInit(m_hWnd, m_table, 3, 0, instance, IDC_LIB_TABS)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  // Setting the tab by message raises no TCN_SELCHANGE, so the matching page has to be shown
  // explicitly.
  TabCtrl_SetCurSel(::GetDlgItem(m_hWnd, IDC_LIB_TABS), sRememberedTab);
  TabDlgShowSelectedPage(m_hWnd);
  // Initialise needs the page's window and returns at once for a page without one.
  for (CLibPage* page : {static_cast<CLibPage*>(m_props), static_cast<CLibPage*>(m_lights),
                         static_cast<CLibPage*>(m_cameras)})
    page->Initialise();
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return TRUE;
}

void CLibraryHostDlg::OnTabChange(NMHDR*, LRESULT* result) {
  TabDlgShowSelectedPage(m_hWnd);
  const LRESULT at = TabCtrl_GetCurSel(::GetDlgItem(m_hWnd, IDC_LIB_TABS));
  // The control answers -1 when no tab is selected; the remembered tab then stays as it was.
  if (at >= 0) sRememberedTab = int(at);
  *result = 0;
}

void CLibraryHostDlg::OnAdd() {
  for (CLibPage* page : {static_cast<CLibPage*>(m_lights), static_cast<CLibPage*>(m_cameras),
                         static_cast<CLibPage*>(m_props)}) {
    // The visible page is the one of the selected tab, so at most one add is started.
    if (page->m_hWnd && ::IsWindowVisible(page->m_hWnd)) {
      page->OnAddToLibrary();
      return;
    }
  }
}

// A page drops its flag while it applies an item or renders and writes one. A close request that
// arrives meanwhile is ignored, not queued.
bool CLibraryHostDlg::AllIdle() const { return m_lights->m_idle && m_cameras->m_idle && m_props->m_idle; }

void CLibraryHostDlg::OnClose() { OnOK(); }

void CLibraryHostDlg::OnOK() {
  if (AllIdle()) CDlgHlp::OnOK();
}

void CLibraryHostDlg::OnCancel() {
  if (AllIdle()) CDlgHlp::OnCancel();
}

void CLibraryHostDlg::OnDestroy() {
  // The page windows go with the tab dialog's data; their objects are
  // detached as their windows are destroyed.
  TabDlgDestroy(m_hWnd);
  CDlgHlp::OnDestroy();
}

namespace {
CLibraryHostDlg* gOpenLibraryDialog = nullptr;
}

intptr_t LibRunLibraryDialog(CWnd* mainFrame) {
  // A second call while the dialog is up returns 0 and leaves the open one alone.
  if (gOpenLibraryDialog || !mainFrame || !mainFrame->m_hWnd) return 0;
  CLibraryHostDlg dialog(mainFrame);
  gOpenLibraryDialog = &dialog;
  const intptr_t result = dialog.DoModal();
  // Must be cleared after the modal loop, or the dialog could not be opened again in this run.
  gOpenLibraryDialog = nullptr;
  return result;
}
