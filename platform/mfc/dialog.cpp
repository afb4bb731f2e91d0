// CDialog: modal and modeless dialogs made through the creation hook, the
// dialog procedure that calls OnInitDialog, the data exchange and the
// dialog helpers.
#include "platform/mfc/dialog.h"

#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/user/winhook.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// While a modal dialog runs, the message filter hook offers each message
// to PreTranslateMessage of the objects of its window and of the window's
// ancestors (innermost first).
thread_local HHOOK tFilterHook = nullptr;
thread_local int tModalRuns = 0;

LRESULT FilterProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && lParam) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    for (HWND h = msg->hwnd; h; h = (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? ::GetParent(h) : nullptr) {
      CWnd* wnd = CWnd::FromHandlePermanent(h);
      if (wnd && wnd->PreTranslateMessage(msg)) return 1;
    }
  }
  return CallNextHookEx(tFilterHook, code, wParam, lParam);
}

struct ModalFilter {
  ModalFilter() {
    if (tModalRuns++ == 0) tFilterHook = ::SetWindowsHookExA(WH_MSGFILTER, FilterProc, nullptr, 0);
  }
  ~ModalFilter() {
    if (--tModalRuns == 0 && tFilterHook) {
      ::UnhookWindowsHookEx(tFilterHook);
      tFilterHook = nullptr;
    }
  }
  ModalFilter(const ModalFilter&) = delete;
  ModalFilter& operator=(const ModalFilter&) = delete;
};

}  // namespace

INT_PTR AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  if (!wnd || !wnd->IsKindOf(RUNTIME_CLASS(CDialog))) return TRUE;
  // The exception stops here: it must not unwind through the window
  // system's dialog code.
  try {
    return static_cast<CDialog*>(wnd)->OnInitDialog();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  ::EndDialog(hWnd, IDABORT);
  return FALSE;
}

CDialog::CDialog()
    : m_lpszTemplateName(nullptr),
      m_nIDHelp(0),
      m_lpDialogTemplate(nullptr),
      m_pParentWnd(nullptr),
      m_pfnDlgProc(AfxDlgProc),
      m_lInitParam(0),
      m_bHookConsumed(FALSE) {}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog() {
  m_lpszTemplateName = MAKEINTRESOURCEA(nIDTemplate);
  m_nIDHelp = nIDTemplate;
  m_pParentWnd = pParentWnd;
}

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd) : CDialog() {
  if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
    m_strTemplateName = lpszTemplateName;
    m_lpszTemplateName = m_strTemplateName;
  } else {
    m_lpszTemplateName = lpszTemplateName;
    m_nIDHelp = UINT(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  }
  m_pParentWnd = pParentWnd;
}

HINSTANCE CDialog::GetTemplateInstance() const { return AfxGetResourceHandle(); }

HWND CDialog::PreModal() {
  CWnd* parent = m_pParentWnd;
  const bool named = parent != nullptr;
  if (!parent && AfxGetApp()) parent = AfxGetApp()->m_pMainWnd;
  HWND owner = AfxGetSafeHwnd(parent);
  while (owner && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = ::GetParent(owner);
  if (!owner || !::IsWindow(owner)) return nullptr;
  // A dialog that names no owner belongs to the main window's active
  // popup: while another modal dialog runs over the main window (disabling
  // it), that dialog is the owner.  Owned by the disabled main window
  // instead, the new box would leave the dialog under it usable, could be
  // opened twice from it and would outlive it.
  if (!named) {
    for (int depth = 0; depth < 32 && !::IsWindowEnabled(owner); ++depth) {
      HWND popup = ::GetWindow(owner, GW_ENABLEDPOPUP);
      if (!popup || popup == owner) break;
      owner = popup;
    }
  }
  return owner;
}

HWND CDialog::CreateWindowFromTemplate(HWND parent, bool modal, INT_PTR* modalResult) {
  if (m_hWnd) return nullptr;
  m_bHookConsumed = FALSE;
  if (!m_lpDialogTemplate && !m_lpszTemplateName) return nullptr;
  HINSTANCE instance = GetTemplateInstance();
  DLGPROC proc = m_pfnDlgProc ? m_pfnDlgProc : AfxDlgProc;
  HWND made = nullptr;
  AfxHookWindowCreate(this);
  if (modal) {
    ModalFilter filter;
    *modalResult = m_lpDialogTemplate
                       ? ::DialogBoxIndirectParamA(instance, m_lpDialogTemplate, parent, proc, m_lInitParam)
                       : ::DialogBoxParamA(instance, m_lpszTemplateName, parent, proc, m_lInitParam);
  } else {
    made = m_lpDialogTemplate ? ::CreateDialogIndirectParamA(instance, m_lpDialogTemplate, parent, proc, m_lInitParam)
                              : ::CreateDialogParamA(instance, m_lpszTemplateName, parent, proc, m_lInitParam);
  }
  m_bHookConsumed = AfxUnhookWindowCreate();
  return made;
}

INT_PTR CDialog::DoModal() {
  // The window system's modal run disables the owner and enables it again
  // before the dialog goes.
  HWND owner = PreModal();
  INT_PTR result = -1;
  CreateWindowFromTemplate(owner, true, &result);
  // The run destroyed the window (WM_NCDESTROY detached the object); an
  // object left attached to a handle that is gone lets go here.
  if (m_hWnd && !::IsWindow(m_hWnd)) {
    m_pfnSuper = nullptr;
    Detach();
  }
  return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
    m_strTemplateName = lpszTemplateName;
    m_lpszTemplateName = m_strTemplateName;
  } else {
    m_lpszTemplateName = lpszTemplateName;
    if (m_nIDHelp == 0) m_nIDHelp = UINT(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  }
  m_pParentWnd = pParentWnd;
  return CreateWindowFromTemplate(AfxGetSafeHwnd(pParentWnd), false, nullptr) != nullptr;
}

BOOL CDialog::InitModalIndirect(const void* lpDialogTemplate, CWnd* pParentWnd) {
  m_lpDialogTemplate = lpDialogTemplate;
  m_pParentWnd = pParentWnd;
  return lpDialogTemplate != nullptr;
}

BOOL CDialog::CreateIndirect(const void* lpDialogTemplate, CWnd* pParentWnd) {
  m_lpDialogTemplate = lpDialogTemplate;
  m_pParentWnd = pParentWnd;
  return lpDialogTemplate && CreateWindowFromTemplate(AfxGetSafeHwnd(pParentWnd), false, nullptr) != nullptr;
}

void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

DWORD CDialog::GetDefID() const { return DWORD(SendMessage(DM_GETDEFID)); }
void CDialog::SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID); }
void CDialog::NextDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { SendMessage(WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
