// The views host dialog.
#include "app/dialogs/viewsdlghost.h"

#include <cstring>

#include "app/edit/viewsdlg.h"
#include "app/edit/vwredraw.h"
#include "mac/memory.h"
#include "platform/comctl/commctrl.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/view.h"

namespace {

// The first byte of each name is its length. Testing it first means memcmp compares only names of
// equal length.
bool SameName(const unsigned char* a, const unsigned char* b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewsHostDlg, CDlgHlp)
  ON_WM_DESTROY()
  ON_NOTIFY(TCN_SELCHANGE, IDC_VIEWS_TABS, OnTabChange)
  ON_CONTROL(CBN_SELENDOK, IDC_VIEWS_COMBO, OnViewChosen)
  ON_COMMAND(IDC_VIEWS_APPLY, OnApplyButton)
END_MESSAGE_MAP()

CViewsHostDlg::CViewsHostDlg(View3D* view, CWnd* pParentWnd)
    : CDlgHlp(IDD_VIEWS_HOST, pParentWnd), m_view(view), m_page(new CViewsDlg2(this)) {}

// The page object is created in the constructor and owned by this dialog. Its window is taken down
// earlier, through OnDestroy.
CViewsHostDlg::~CViewsHostDlg() { delete m_page; }

void CViewsHostDlg::SelectViewEntry(View3D* view) {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_VIEWS_COMBO);
  if (!combo) return;
  // The position in the view list serves as the combo index, which holds only while the combo
  // keeps the order in which OnInitDialog filled it. A match on the third view selects entry 2; a
  // null or unlisted view falls back to entry 0.
  int entry = 0, index = 0;
  for (View3D* v = EngGetViewList(); v; v = EngViewNext(v), ++index) {
    if (view && SameName(v->name, view->name)) {
      entry = index;
      break;
    }
  }
  ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)entry, 0);
}

BOOL CViewsHostDlg::OnInitDialog() {
  HINSTANCE instance = AfxGetResourceHandle();
  m_pageTable[0] = TabDlgPage{};
  m_pageTable[0].templateId = IDD_VIEWS_PAGE;
  m_pageTable[0].proc = &PageProcOf<CViewsDlg2>;
  LoadStringA(instance, IDS_VIEWS_CAPTION, m_pageTable[0].text, sizeof m_pageTable[0].text);
  CDlgHlp::OnInitDialog();
  // The page is published in PagePending only while TabDlgInit runs. It is cleared before the
  // result is tested, so the failure path does not leave it set either.
  PagePending<CViewsDlg2> = m_page;
  const BOOL made = TabDlgInit(m_hWnd, m_pageTable, 1, 0, instance, IDC_VIEWS_TABS);
  PagePending<CViewsDlg2> = nullptr;
  if (!made) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  if (HWND combo = ::GetDlgItem(m_hWnd, IDC_VIEWS_COMBO)) {
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (View3D* v = EngGetViewList(); v; v = EngViewNext(v)) {
      char text[33];
      // The name is cut to 31 characters, so it fits the 33-byte buffer with its terminator.
      const int n = v->name[0] > 31 ? 31 : v->name[0];
      std::memcpy(text, v->name + 1, (size_t)n);
      text[n] = 0;
      ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
    }
  }
  SelectViewEntry(m_view);
  m_page->m_view = m_view;
  m_page->Init();
  TabDlgShowSelectedPage(m_hWnd);
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  // Comes last, so that Apply starts disabled whatever filling the controls above has triggered.
  EnableApply(FALSE);
  return TRUE;
}

void CViewsHostDlg::EnableApply(BOOL on) {
  if (!m_hWnd) return;
  if (HWND apply = ::GetDlgItem(m_hWnd, IDC_VIEWS_APPLY)) ::EnableWindow(apply, on);
}

void CViewsHostDlg::OnViewChosen() {
  HWND combo = ::GetDlgItem(m_hWnd, IDC_VIEWS_COMBO);
  const LRESULT sel = combo ? ::SendMessageA(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  View3D* found = nullptr;
  // CB_ERR is negative, so a missing combo or selection skips the lookup and found stays null. The
  // limit of 255 keeps the text within its buffer and its length within one byte.
  if (sel >= 0 && ::SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)sel, 0) <= 255) {
    char text[256] = "";
    ::SendMessageA(combo, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)text);
    Str255 name;
    name[0] = (unsigned char)std::strlen(text);
    std::memcpy(name + 1, text, name[0]);
    found = EngFindViewByName(name);
  }
  if (!found) {
    // A text that names no open view (the view was closed or renamed
    // meanwhile): the edited view stays, and so does the page.
    SelectViewEntry(m_view);
    return;
  }
  // The host and the page each hold the edited view, so both must change together before the page
  // is refilled.
  m_view = found;
  m_page->m_view = found;
  m_page->EnableControls();
  ViewsDlgLoadFields(found);
  m_page->m_bookmarkChosen = 0;
  m_page->ShowValues();
  m_page->FillBookmarks();
  // Must come before the two option boxes below read checkA and checkB from gViewsDlgPage.
  ViewsDlgSyncChecks(found);
  if (HWND page = m_page->m_hWnd) {
    ::CheckDlgButton(page, IDC_VIEWS_OPTION_A, gViewsDlgPage.checkA ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(page, IDC_VIEWS_OPTION_B, gViewsDlgPage.checkB ? BST_CHECKED : BST_UNCHECKED);
    // The page is painted again once it is filled, its fields with it: a
    // field paints itself at once when its text is set, and the page's
    // background painted after that would cover it.
    if (HWND parent = ::GetParent(page))
      ::RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  // The previous view's unapplied changes are dropped.
  m_page->m_changed = 0;
  EnableApply(FALSE);
}

void CViewsHostDlg::Apply() {
  m_page->Apply();
  // Repeats until a call reports that nothing was redrawn. If each call redraws one view, three
  // outdated views take four calls. The cap of 64 ends the loop even if redrawing keeps making
  // views outdated.
  for (int guard = 0; guard < 64; ++guard) {
    int32_t redrawn = 0;
    VwRefreshDirtyView(&redrawn);
    if (!redrawn) break;
  }
  EnableApply(FALSE);
}

void CViewsHostDlg::OnApplyButton() { Apply(); }

void CViewsHostDlg::OnOK() {
  // The values are applied while the dialog and its page are still open, because the base OnOK
  // closes them.
  Apply();
  CDlgHlp::OnOK();
}

void CViewsHostDlg::OnTabChange(NMHDR*, LRESULT* result) {
  TabDlgShowSelectedPage(m_hWnd);
  *result = 0;
}

void CViewsHostDlg::OnDestroy() {
  // The tab pages are torn down before the base class handles the destruction of the host.
  TabDlgDestroy(m_hWnd);
  CDlgHlp::OnDestroy();
}

namespace {
CViewsHostDlg* gRunningHost = nullptr;
}  // namespace

void ViewsRunDialog(View3D* view) {
  CViewsHostDlg dialog(view, nullptr);
  // The previous pointer is saved so that dialogs can nest: when an inner one ends, the outer one
  // is current again. Restoring it also matters because the dialog lives on this stack frame and
  // is gone after the return.
  CViewsHostDlg* const outer = gRunningHost;
  gRunningHost = &dialog;
  dialog.DoModal();
  gRunningHost = outer;
}

CViewsHostDlg* ViewsDialogRunning() { return gRunningHost; }

void ViewsDialogClose() {
  // The pointer is set before DoModal creates the window, so a running host may have no window
  // yet. Destroying the window bypasses OnOK, so pending changes are not applied.
  if (gRunningHost && gRunningHost->m_hWnd && ::IsWindow(gRunningHost->m_hWnd)) ::DestroyWindow(gRunningHost->m_hWnd);
}
