// WDialog: the library's dialog base class.  Its windows are made by
// CDialog's template machinery with WDialogProc as their dialog procedure;
// the template comes from the class's module (GetResourceInstance) or the
// current resource handle.
#include "suite/ui/wdialog.h"

#include <strings.h>

#include "platform/mfc/app.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/dlgtemplate.h"
#include "suite/ui/settings.h"

IMPLEMENT_DYNAMIC(WDialog, CDialog)

BEGIN_MESSAGE_MAP(WDialog, CDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The library's text for a dialog without a caption.
constexpr UINT kTxtUntitled = 0x5431;

// Text nID of the module, at most 255 characters; empty when missing.
CString LoadShortText(HINSTANCE module, UINT nID) {
  char buf[256];
  int n = ::LoadStringA(module, nID, buf, int(sizeof buf));
  return n > 0 ? CString(buf, n) : CString();
}

}  // namespace

WDialog::WDialog() : m_nDialogId(0), m_pToolTip(nullptr) { m_pfnDlgProc = WDialogProc; }

WDialog::WDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nDialogId(nIDTemplate & 0xFFFF), m_pToolTip(nullptr) {
  m_pfnDlgProc = WDialogProc;
}

WDialog::WDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : CDialog(lpszTemplateName, pParentWnd),
      m_nDialogId(UINT(reinterpret_cast<ULONG_PTR>(lpszTemplateName))),
      m_pToolTip(nullptr) {
  m_pfnDlgProc = WDialogProc;
}

WDialog::WDialog(UINT nIDTemplate, UINT nIDCaption) : WDialog(nIDTemplate, static_cast<CWnd*>(nullptr)) {
  // The caption always comes from the current resource handle, whatever
  // module a derived class names for its template.
  if (nIDCaption != 0) m_strTitle = LoadShortText(AfxGetResourceHandle(), nIDCaption);
}

WDialog::WDialog(LPCSTR lpszTemplateName, UINT nIDCaption) : WDialog(lpszTemplateName, static_cast<CWnd*>(nullptr)) {
  if (nIDCaption != 0) m_strTitle = LoadShortText(AfxGetResourceHandle(), nIDCaption);
}

WDialog::~WDialog() {
  // OnDestroy owns the control; an object that let go of its window before
  // WM_DESTROY still must not leak it.
  delete m_pToolTip;
  m_pToolTip = nullptr;
}

void WDialog::OnFinalRelease() { delete this; }

INT_PTR WDialog::DoModal() {
  m_lInitParam = 0;
  return CDialog::DoModal();
}

BOOL WDialog::Create(UINT nIDTemplate, CWnd* pParentWnd, LPARAM initValue) {
  return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd, initValue);
}

BOOL WDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd, LPARAM initValue) {
  if (m_hWnd) return FALSE;
  if (!pParentWnd && AfxGetApp()) pParentWnd = AfxGetApp()->m_pMainWnd;
  m_lInitParam = initValue;
  BOOL made = CDialog::Create(lpszTemplateName, pParentWnd);
  m_lInitParam = 0;
  if (made) return TRUE;
  // A window attached and gone during its creation had its PostNcDestroy at
  // WM_NCDESTROY; an object that never got a window gets it here.  It may
  // delete the object.
  if (!m_bHookConsumed) PostNcDestroy();
  return FALSE;
}

BOOL WDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_pToolTip) {
    m_pToolTip = new CToolTipCtrl;
    m_pToolTip->Create(this);
  }
  return TRUE;
}

void WDialog::OnDestroy() {
  delete m_pToolTip;
  m_pToolTip = nullptr;
  if (!m_toolTipTexts.empty()) m_toolTipTexts.clear();
  CDialog::OnDestroy();
}

BOOL WDialog::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && m_hWnd && pMsg->hwnd && m_pToolTip && m_pToolTip->m_hWnd && ::IsChild(m_hWnd, pMsg->hwnd)) {
    switch (pMsg->message) {
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP: {
        // The control gets a copy; the loop goes on with the message.
        MSG copy = *pMsg;
        m_pToolTip->RelayEvent(&copy);
        break;
      }
      default:
        break;
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void WDialog::DoDataExchange(CDataExchange*) {}

HINSTANCE WDialog::GetResourceInstance() const { return nullptr; }

HINSTANCE WDialog::GetTemplateInstance() const {
  if (HINSTANCE own = GetResourceInstance()) return own;
  // CDialog makes a template in memory before one by name.
  return m_lpDialogTemplate ? AfxGetInstanceHandle() : AfxGetResourceHandle();
}

void WDialog::OnSetFont(HFONT) {}

void WDialog::LoadTitleFromTemplate() {
  CString title;
  HINSTANCE instance = GetResourceInstance();
  if (!instance) instance = AfxGetResourceHandle();
  HRSRC res = m_lpszTemplateName ? ::FindResourceA(HMODULE(instance), m_lpszTemplateName, RT_DIALOG) : nullptr;
  HGLOBAL data = res ? ::LoadResource(HMODULE(instance), res) : nullptr;
  const void* bytes = data ? ::LockResource(data) : nullptr;
  DlgTemplate tpl;
  // The shared reader skips the menu and class names (ordinal or text) and
  // maps the caption back to the 8-bit code page; a cut template gives no
  // caption.
  if (bytes && DlgTemplateParse(bytes, ::SizeofResource(HMODULE(instance), res), &tpl))
    title = CString(tpl.title.c_str());
  // An empty caption or a missing template: the library's untitled text.
  if (title.IsEmpty()) title = LoadShortText(WLibGetResourceHandle(), kTxtUntitled);
  m_strTitle = title;
}

int WDialog::AddToolTip(UINT nIDCtl, UINT nIDString) {
  if (!m_pToolTip || !m_pToolTip->m_hWnd || !m_hWnd) return 0;
  HWND child = ::GetDlgItem(m_hWnd, int(nIDCtl));
  if (!child) return 0;
  return AddToolTip(CWnd::FromHandle(child), nIDString);
}

int WDialog::AddToolTip(CWnd* pWnd, UINT nIDString) {
  if (!m_pToolTip || !m_pToolTip->m_hWnd || !pWnd) return 0;
  // The control is handed the kept copy, which stays where it is until
  // OnDestroy.
  m_toolTipTexts.push_back(LoadShortText(AfxGetResourceHandle(), nIDString));
  m_pToolTip->AddTool(pWnd, static_cast<LPCSTR>(m_toolTipTexts.back()));
  m_pToolTip->Activate(TRUE);
  return 1;
}

int WDialog::AddToolTips(const UINT* pCtlIds, const UINT* pStringIds) {
  if (!m_pToolTip) return 0;
  if (pCtlIds && pStringIds)
    for (int i = 0; pCtlIds[i] != 0; ++i) AddToolTip(pCtlIds[i], pStringIds[i]);
  return 1;
}

int WDialog::AddButtonToolTips() {
  if (!m_pToolTip || !m_pToolTip->m_hWnd || !m_hWnd) return 0;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    char cls[16];
    if (::GetClassNameA(child, cls, int(sizeof cls)) == 0 || strcasecmp(cls, "Button") != 0) continue;
    // The button's text: its prompt, a line feed, then the tip (up to a
    // second line feed).
    CString text = LoadShortText(AfxGetResourceHandle(), UINT(::GetDlgCtrlID(child)) & 0xFFFF);
    if (text.IsEmpty()) continue;
    CString tip;
    int lf = text.Find('\n');
    if (lf >= 0) {
      tip = text.Mid(lf + 1);
      int end = tip.Find('\n');
      if (end >= 0) tip = tip.Left(end);
    }
    m_toolTipTexts.push_back(tip);
    m_pToolTip->AddTool(CWnd::FromHandle(child), static_cast<LPCSTR>(m_toolTipTexts.back()));
  }
  m_pToolTip->Activate(TRUE);
  return 1;
}

INT_PTR WDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_SETFONT && message != WM_INITDIALOG) return 0;
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  if (!wnd && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) wnd = CWnd::FromHandlePermanent(::GetParent(hWnd));
  if (!wnd || !wnd->IsKindOf(RUNTIME_CLASS(WDialog))) return message == WM_INITDIALOG ? TRUE : 0;
  WDialog* dlg = static_cast<WDialog*>(wnd);

  MSG msg{};
  msg.hwnd = hWnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = DWORD(::GetMessageTime());
  DWORD pos = ::GetMessagePos();
  msg.pt = {short(LOWORD(pos)), short(HIWORD(pos))};
  MSG saved = CWnd::ExchangeCurrentMessage(msg);

  INT_PTR result = 0;
  bool failed = false;
  // The exception stops here: it must not unwind through the window
  // system's dialog code.
  try {
    if (message == WM_SETFONT)
      dlg->OnSetFont(reinterpret_cast<HFONT>(wParam));
    else
      result = dlg->OnInitDialog();
  } catch (CException* e) {
    e->Delete();
    failed = true;
  } catch (...) {
    failed = true;
  }
  CWnd::ExchangeCurrentMessage(saved);
  if (failed) {
    ::EndDialog(hWnd, IDABORT);
    return 0;
  }
  return result;
}
