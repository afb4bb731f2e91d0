// WPropertyPage and WPropertySheet: the page's template module, callback
// route and help; the sheet's button mask, OK and Apply broadcast to the
// pages.
#include "suite/ui/propsheet.h"

#include <vector>

#include "platform/mfc/app.h"
#include "suite/runtime/dlgutil.h"
#include "suite/ui/settings.h"
#include "suite/ui/tabdlg.h"

// Runs property pages either on the framework's own message route or through a callback, and runs
// the sheet that holds such pages. The page creation overloads end in one routine, which asks the
// callback for the template's module and falls back to the library's resources. The page's help
// handlers look topics up by the template number. The sheet builds and lays out its window on
// creation, then intercepts OK and Apply, lets the current page refuse, and sends the command on
// to the page windows.
IMPLEMENT_DYNAMIC(WPropertyPage, CPropertyPage)
IMPLEMENT_DYNAMIC(WPropertySheet, CPropertySheet)

// ---------------------------------------------------------------------------
// WPropertyPage

BEGIN_MESSAGE_MAP(WPropertyPage, CPropertyPage)
  ON_COMMAND(9, OnHelpButton)
  ON_MESSAGE(WM_HELP, OnHelpMessage)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMessage)
END_MESSAGE_MAP()

WPropertyPage::WPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyPage(nIDTemplate, nIDCaption), m_pfnCallback(nullptr) {}

WPropertyPage::WPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption)
    : CPropertyPage(lpszTemplateName, nIDCaption), m_pfnCallback(nullptr) {}

WPropertyPage::~WPropertyPage() = default;

// Packing the number into a pointer lets the comparison with the stored template work by value:
// 200 passed twice compares equal.
BOOL WPropertyPage::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  return Create(MAKEINTRESOURCEA(nIDTemplate), pParentWnd);
}

BOOL WPropertyPage::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
  if (m_hWnd) return FALSE;
  if (!pParentWnd && AfxGetApp()) pParentWnd = AfxGetApp()->m_pMainWnd;
  // Pointers are compared, not text, so an equal name at another address is stored again.
  if (lpszTemplateName != m_lpszTemplateName) SetTemplate(lpszTemplateName);
  // Stored before creation so that CreateFromMembers can repeat the call with the same parent.
  m_pParentWnd = pParentWnd;
  BOOL consumed = FALSE;
  HWND made = CreatePageWindow(GetTemplateInstance(), m_lpszTemplateName, AfxGetSafeHwnd(pParentWnd), &consumed);
  // With no window attached, no WM_NCDESTROY will arrive to trigger this cleanup. An override may
  // delete the object here, so only locals are used afterwards.
  if (!consumed) PostNcDestroy();
  return made != nullptr;
}

// The callback must be in place before creation, which asks it for the module and already routes
// messages through it. It is replaced even when Create then refuses because a window exists.
BOOL WPropertyPage::Create(UINT nIDTemplate, CWnd* pParentWnd, RollupCallback pfnCallback) {
  m_pfnCallback = pfnCallback;
  return Create(nIDTemplate, pParentWnd);
}

BOOL WPropertyPage::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd, RollupCallback pfnCallback) {
  m_pfnCallback = pfnCallback;
  return Create(lpszTemplateName, pParentWnd);
}

BOOL WPropertyPage::CreateFromMembers() { return Create(m_lpszTemplateName, m_pParentWnd); }

BOOL WPropertyPage::OnSetActive() { return m_hWnd || CreateFromMembers(); }

INT_PTR WPropertyPage::DoModal() { return CPropertyPage::DoModal(); }

void WPropertyPage::DoDataExchange(CDataExchange*) {}

LRESULT WPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_pfnCallback) return CPropertyPage::WindowProc(message, wParam, lParam);
  HWND self = m_hWnd;
  if (message == WM_INITDIALOG) {
    // The default processing runs first so that the callback finds an initialised dialog; its
    // result is dropped.
    CPropertyPage::WindowProc(message, wParam, lParam);
    if (!::IsWindow(self)) return 0;
  }
  LONG answer = m_pfnCallback(self, message, wParam, lParam);
  if (answer != 0) return answer;
  // The callback may have destroyed the page (and its owner the object).
  if (!::IsWindow(self) || CWnd::FromHandlePermanent(self) != this) return 0;
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

HINSTANCE WPropertyPage::GetResourceInstance() const {
  if (!m_pfnCallback) return nullptr;
  HINSTANCE module = nullptr;
  // The module comes back through the pointer in lParam, and the return value is ignored. A
  // callback that does not know the message leaves it null, which selects the library's resources.
  m_pfnCallback(nullptr, WM_ROLLUP_TEMPLATEMODULE, 0, reinterpret_cast<LPARAM>(&module));
  return module;
}

HINSTANCE WPropertyPage::GetTemplateInstance() const {
  HINSTANCE module = GetResourceInstance();
  return module ? module : WLibGetResourceHandle();
}

UINT WPropertyPage::GetTemplateNumber() const {
  // A template made from number 200 yields 200; one named by a string has no number and uses the
  // help id.
  if (m_lpszTemplateName && IS_INTRESOURCE(m_lpszTemplateName))
    return UINT(LOWORD(reinterpret_cast<ULONG_PTR>(m_lpszTemplateName)));
  return m_nIDHelp;
}

void WPropertyPage::OnHelpButton() {
  const CWinApp* app = AfxGetApp();
  if (!app) return;
  RtHelpContext(m_hWnd, app->m_pszHelpFilePath, GetTemplateNumber());
}

LRESULT WPropertyPage::OnHelpMessage(WPARAM, LPARAM lParam) {
  const CWinApp* app = AfxGetApp();
  if (!app) return 0;
  RtHelpOnWmHelp(WLibGetResourceHandle(), app->m_pszHelpFilePath, m_hWnd, reinterpret_cast<const HELPINFO*>(lParam),
                 int(GetTemplateNumber()));
  return 1;
}

LRESULT WPropertyPage::OnContextMenuMessage(WPARAM, LPARAM lParam) {
  const CWinApp* app = AfxGetApp();
  if (!app) return 0;
  RtHelpOnContextMenu(WLibGetResourceHandle(), app->m_pszHelpFilePath, m_hWnd, lParam, int(GetTemplateNumber()));
  return 1;
}

// ---------------------------------------------------------------------------
// WPropertySheet

BEGIN_MESSAGE_MAP(WPropertySheet, CPropertySheet)
  ON_WM_CREATE()
END_MESSAGE_MAP()

WPropertySheet::WPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(nIDCaption, pParentWnd, iSelectPage), m_nButtons(15) {}

WPropertySheet::WPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage), m_nButtons(15) {}

WPropertySheet::~WPropertySheet() = default;

void WPropertySheet::OnFinalRelease() { delete this; }

BOOL WPropertySheet::FindPageByClass(const CRuntimeClass* pClass, CPropertyPage** ppPage) const {
  CPropertyPage* page = nullptr;
  for (int i = 0; i < GetPageCount(); ++i) {
    page = GetPage(i);
    // Exact class match: a page of a derived class is not found.
    if (page->GetRuntimeClass() == pClass) {
      if (ppPage) *ppPage = page;
      return TRUE;
    }
  }
  // The pointer is set on failure too, so callers must test the return value.
  if (ppPage) *ppPage = page;
  return FALSE;
}

LRESULT WPropertySheet::BroadcastToPages(UINT message, WPARAM wParam, LPARAM lParam) {
  // A page may go while it handles the message: the windows are taken first
  // and each is checked before it is sent to.
  std::vector<HWND> windows;
  for (int i = 0; i < GetPageCount(); ++i)
    if (HWND h = GetPage(i)->m_hWnd) windows.push_back(h);
  // The AND is bitwise from 1, so only bit 0 of each answer counts: an answer of 3 keeps 1, an
  // answer of 2 gives 0. Without page windows it stays 1.
  LRESULT result = 1;
  for (HWND h : windows)
    if (::IsWindow(h)) result &= ::SendMessageA(h, message, wParam, lParam);
  return TabDlgBroadcastAnds(message) ? result : 0;
}

void WPropertySheet::ShowStandardButtons() {
  static const struct {
    int bit;
    int id;
  } kBits[] = {{kButtonOk, IDOK}, {kButtonCancel, IDCANCEL}, {kButtonHelp, ID_HELP}, {kButtonApply, ID_APPLY_NOW}};
  // A mask of 5 shows OK and Help and hides Cancel and Apply; a button the sheet lacks is skipped.
  for (const auto& b : kBits)
    if (HWND button = ::GetDlgItem(m_hWnd, b.id)) ::ShowWindow(button, (m_nButtons & b.bit) ? SW_SHOW : SW_HIDE);
}

int WPropertySheet::OnCreate(LPCREATESTRUCTA) {
  if (Default() == -1) return -1;
  BOOL modeless = m_bModeless;
  m_bModeless = FALSE;
  BOOL built = BuildSheet();
  // Restored before the result is tested, so a failed build also leaves the true flag behind.
  m_bModeless = modeless;
  if (!built) return -1;
  ShowStandardButtons();
  m_bModeless = FALSE;
  LayoutSheet();
  m_bModeless = modeless;
  return 0;
}

BOOL WPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // A zero high word covers menu commands and button clicks; accelerators carry 1 and take the
  // base route. Message map entries for these two commands are bypassed, so derived sheets
  // override the two virtual handlers instead.
  if (message == WM_COMMAND && HIWORD(wParam) == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == ID_APPLY_NOW)) {
    LRESULT answer = LOWORD(wParam) == IDOK ? OnOKCommand() : OnApplyCommand();
    if (pResult) *pResult = answer;
    return TRUE;
  }
  return CPropertySheet::OnWndMsg(message, wParam, lParam, pResult);
}

LRESULT WPropertySheet::OnOKCommand() {
  CPropertyPage* current = GetActivePage();
  if (current && current->m_hWnd && !current->OnKillActive()) return 0;
  // The flag and window handle are copied first because a page may destroy the sheet during the
  // broadcast.
  BOOL modeless = m_bModeless;
  HWND self = m_hWnd;
  LRESULT answer = BroadcastToPages(WM_COMMAND, IDOK, 0);
  if (modeless) return answer;
  if (::IsWindow(self)) ::EndDialog(self, IDOK);
  return answer;
}

// Unlike OK, this never ends the dialog, modal or not.
LRESULT WPropertySheet::OnApplyCommand() {
  CPropertyPage* current = GetActivePage();
  if (current && current->m_hWnd && !current->OnKillActive()) return 0;
  return BroadcastToPages(WM_COMMAND, ID_APPLY_NOW, 0);
}
