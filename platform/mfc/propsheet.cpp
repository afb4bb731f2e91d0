// CPropertyPage and CPropertySheet: pages made on first show, the sheet's
// window from a bare template in memory, its tab row, buttons and layout.
#include "platform/mfc/propsheet.h"

#include <algorithm>
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/dlgtemplate.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

// The bytes of a dialog template resource; false when it is missing.
bool TemplateBytes(HINSTANCE instance, LPCSTR name, const BYTE** bytes, size_t* size) {
  // A name may be text or a number in pointer form, and null is refused before the lookup. The
  // bytes belong to the loaded module, so callers free nothing and must copy them before changing
  // any.
  if (!name) return false;
  HRSRC res = FindResourceA(HMODULE(instance), name, RT_DIALOG);
  if (!res) return false;
  HGLOBAL data = LoadResource(HMODULE(instance), res);
  if (!data) return false;
  *bytes = static_cast<const BYTE*>(LockResource(data));
  *size = SizeofResource(HMODULE(instance), res);
  return *bytes != nullptr;
}

// Writes a plain template of no items: style, extended style, position and
// size in dialog units, no menu, the dialog class, an empty title, and the
// font when the style has DS_SETFONT.
std::vector<BYTE> BareTemplate(DWORD style, DWORD exStyle, short cx, short cy, WORD pointSize,
                               const std::string& face) {
  std::vector<BYTE> b;
  // Values go out low byte first, as templates are stored: word(0x1234) appends 34 12, and dword
  // appends its low word before its high word. Without a font the result is 24 bytes: 8 of styles,
  // 10 of item count, position and size, 6 of empty fields.
  auto word = [&](WORD w) {
    b.push_back(BYTE(w & 0xFF));
    b.push_back(BYTE(w >> 8));
  };
  auto dword = [&](DWORD d) {
    word(WORD(d & 0xFFFF));
    word(WORD(d >> 16));
  };
  dword(style);
  dword(exStyle);
  word(0);  // items
  word(0);
  word(0);
  word(WORD(cx));
  word(WORD(cy));
  word(0);  // menu
  word(0);  // class
  word(0);  // title
  // The dialog manager reads a font only when DS_SETFONT is set, so both must agree. Each face
  // byte is widened to 16 bits; unsigned char keeps a byte such as 0xE9 at 0x00E9 instead of
  // sign-extending it.
  if (style & DS_SETFONT) {
    word(pointSize);
    for (unsigned char c : face) word(c);
    word(0);
  }
  return b;
}

INT_PTR MeasureProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The sheet window's dialog procedure: WM_INITDIALOG goes to the sheet.
INT_PTR SheetDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  // The creation hook has attached the sheet object by now, so the handle leads back to it. The
  // sheet's OnInitDialog answer goes on to the dialog manager and decides whether it sets the
  // focus.
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CPropertySheet))) return static_cast<CPropertySheet*>(wnd)->OnInitDialog();
  return TRUE;
}

// The standard buttons, left to right.
struct StdButton {
  UINT id;
  const char* text;
};
// The order here is the order on screen. LayoutSheet counts four buttons and three gaps in its row
// width, so a change in the number of entries must be made there too.
constexpr StdButton kButtons[] = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}, {ID_APPLY_NOW, "&Apply"}, {ID_HELP, "Help"}};

// Dialog units of the system font to pixels.
int DluX(int units) { return MulDiv(units, LOWORD(GetDialogBaseUnits()), 4); }
// Horizontal units are quarters of the base width, vertical ones eighths of the base height: with
// base units of 8 by 16, DluX(50) is 100 and DluY(14) is 28.
int DluY(int units) { return MulDiv(units, HIWORD(GetDialogBaseUnits()), 8); }

}  // namespace

// ---------------------------------------------------------------------------
// CPropertyPage

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
    : CDialog(nIDTemplate), m_nIDCaption(nIDCaption), m_pSheet(nullptr), m_bModified(FALSE) {}

CPropertyPage::CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption)
    : CDialog(), m_nIDCaption(nIDCaption), m_pSheet(nullptr), m_bModified(FALSE) {
  SetTemplate(lpszTemplateName);
}

CPropertyPage::~CPropertyPage() {
  // A sheet that outlives its page must not reach it any more, nor keep its
  // window.
  if (m_pSheet) {
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    auto& pages = m_pSheet->m_pages;
    auto it = std::find(pages.begin(), pages.end(), this);
    if (it != pages.end()) {
      int index = int(it - pages.begin());
      pages.erase(it);
      // Tabs and m_pages share their indexes, so both lose the same position. The active index
      // then follows: with page 2 active, removing page 0 makes it 1, and removing page 2 itself
      // leaves -1.
      if (m_pSheet->m_tabRow.m_hWnd) m_pSheet->m_tabRow.DeleteItem(index);
      if (m_pSheet->m_nActive == index) m_pSheet->m_nActive = -1;
      else if (m_pSheet->m_nActive > index) --m_pSheet->m_nActive;
    }
  }
}

void CPropertyPage::SetTemplate(LPCSTR lpszTemplateName) {
  // Text is copied, so the template name outlives the caller's buffer. A number is not a readable
  // pointer and is kept as it is; null takes the same branch.
  if (lpszTemplateName && !IS_INTRESOURCE(lpszTemplateName)) {
    m_strTemplate = lpszTemplateName;
    m_lpszTemplateName = m_strTemplate;
  } else {
    m_lpszTemplateName = lpszTemplateName;
    if (m_nIDHelp == 0) m_nIDHelp = UINT(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  }
}

HWND CPropertyPage::CreatePageWindow(HINSTANCE instance, LPCSTR lpszTemplateName, HWND parent, BOOL* hookConsumed) {
  if (hookConsumed) *hookConsumed = FALSE;
  // One object holds one window at a time, so a second call makes nothing and leaves the first
  // window alone.
  if (m_hWnd) return nullptr;
  const BYTE* bytes = nullptr;
  size_t size = 0;
  DlgTemplate parsed;
  // The template is read whole first, so the copy below is never read
  // beyond its end.
  if (!TemplateBytes(instance, lpszTemplateName, &bytes, &size) || !DlgTemplateParse(bytes, size, &parsed))
    return nullptr;
  // The style is edited in a copy because the resource bytes are shared by every later use of the
  // template.
  std::vector<BYTE> copy(bytes, bytes + size);
  if (parent) {
    // Inside a window the page is a child control parent without a frame.
    size_t at = parsed.extended ? 12 : 0;
    DWORD style;
    // A plain template begins with its style. An extended one has version, signature, help id and
    // extended style first (2 + 2 + 4 + 4 bytes), which puts the style at offset 12.
    std::memcpy(&style, copy.data() + at, 4);
    // The popup and frame styles do not fit a child window. WS_VISIBLE goes too, so the page stays
    // hidden until ActivatePage has placed it.
    style &= ~DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | DS_CENTER |
                    DS_CENTERMOUSE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    style |= WS_CHILD | DS_CONTROL;
    std::memcpy(copy.data() + at, &style, 4);
  }
  // The hook ties the next window made to this object, so it is set right before the creation and
  // taken off right after, whether or not that succeeded.
  AfxHookWindowCreate(this);
  HWND made = ::CreateDialogIndirectParamA(instance, copy.data(), parent, AfxDlgProc, 0);
  BOOL consumed = AfxUnhookWindowCreate();
  if (hookConsumed) *hookConsumed = consumed;
  // A creation that fails after the attachment leaves a dead handle in the object. Letting go of
  // it allows a later call to pass the m_hWnd test above and try again.
  if (!made && m_hWnd && !::IsWindow(m_hWnd)) {
    m_pfnSuper = nullptr;
    Detach();
  }
  return made;
}

// Later calls find the window and only confirm it. The parent must be set beforehand, which
// ActivatePage does; without one the template's own style is kept.
BOOL CPropertyPage::OnSetActive() {
  if (!m_hWnd) CreatePageWindow(GetTemplateInstance(), m_lpszTemplateName, AfxGetSafeHwnd(m_pParentWnd), nullptr);
  return m_hWnd != nullptr;
}

BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

// OnOK runs first so that an override can store the page's data. The flag is cleared before
// UpdateApplyButton, which reads the flags of all pages and disables Apply once none is set.
BOOL CPropertyPage::OnApply() {
  OnOK();
  m_bModified = FALSE;
  if (m_pSheet) m_pSheet->UpdateApplyButton();
  return TRUE;
}

// In a sheet the sheet ends; a page run as a dialog of its own ends as a
// dialog does.
void CPropertyPage::OnOK() {
  if (!m_pSheet) CDialog::OnOK();
}
void CPropertyPage::OnCancel() {
  if (!m_pSheet) CDialog::OnCancel();
}

void CPropertyPage::SetModified(BOOL bChanged) {
  m_bModified = bChanged ? TRUE : FALSE;
  if (m_pSheet) m_pSheet->UpdateApplyButton();
}

// The sheet needs tab texts before its pages have windows, so the last choice is the title read
// from the template itself. An id whose string cannot be loaded falls through to it as well.
CString CPropertyPage::GetTabText() const {
  if (!m_strCaption.IsEmpty()) return m_strCaption;
  CString text;
  if (m_nIDCaption && AfxLoadStringResource(m_nIDCaption, text)) return text;
  const BYTE* bytes = nullptr;
  size_t size = 0;
  DlgTemplate parsed;
  if (TemplateBytes(GetTemplateInstance(), m_lpszTemplateName, &bytes, &size) &&
      DlgTemplateParse(bytes, size, &parsed))
    text = parsed.title.c_str();
  return text;
}

BOOL CPropertyPage::GetTemplatePixelSize(SIZE* size) const {
  if (!size) return FALSE;
  const BYTE* bytes = nullptr;
  size_t length = 0;
  DlgTemplate parsed;
  if (!TemplateBytes(GetTemplateInstance(), m_lpszTemplateName, &bytes, &length) ||
      !DlgTemplateParse(bytes, length, &parsed))
    return FALSE;
  // The dialog manager knows the units of the page's font: a hidden dialog
  // of the template's font and size, without items, gives them.
  DWORD style = WS_POPUP | (parsed.hasFont ? DS_SETFONT : 0);
  // Only font and size are carried over, so no control of the real page is created just for
  // measuring. The rectangle below starts in dialog units and is converted in place.
  std::vector<BYTE> bare = BareTemplate(style, 0, parsed.cx, parsed.cy, parsed.pointSize, parsed.face);
  HWND scratch = ::CreateDialogIndirectParamA(GetTemplateInstance(), bare.data(), nullptr, MeasureProc, 0);
  RECT r{0, 0, parsed.cx, parsed.cy};
  if (scratch) {
    ::MapDialogRect(scratch, &r);
    ::DestroyWindow(scratch);
  } else {
    // Without the scratch dialog the size is worked out from the system font, which may differ
    // from the page's own.
    r = {0, 0, DluX(parsed.cx), DluY(parsed.cy)};
  }
  size->cx = r.right - r.left;
  size->cy = r.bottom - r.top;
  return TRUE;
}

// ---------------------------------------------------------------------------
// CPropertySheet

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
  ON_COMMAND(ID_HELP, OnHelp)
  ON_NOTIFY(TCN_SELCHANGING, AFX_IDC_TAB_CONTROL, OnTabSelChanging)
  ON_NOTIFY(TCN_SELCHANGE, AFX_IDC_TAB_CONTROL, OnTabSelChange)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet()
    : m_bModeless(FALSE), m_pParentWnd(nullptr), m_rcPage{0, 0, 0, 0}, m_nStartPage(0), m_nActive(-1) {}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) : CPropertySheet() {
  if (nIDCaption) AfxLoadStringResource(nIDCaption, m_strCaption);
  m_pParentWnd = pParentWnd;
  m_nStartPage = int(iSelectPage);
}

CPropertySheet::CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) : CPropertySheet() {
  // A number in pointer form is ignored here, since reading it as text would follow an invalid
  // address.
  if (pszCaption && !IS_INTRESOURCE(pszCaption)) m_strCaption = pszCaption;
  m_pParentWnd = pParentWnd;
  m_nStartPage = int(iSelectPage);
}

CPropertySheet::~CPropertySheet() {
  // The window goes while the pages are still linked. The pages belong to the caller and may live
  // longer, so their pointers to this sheet are cleared; otherwise a page's destructor would reach
  // into a sheet that is gone.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  for (CPropertyPage* page : m_pages) {
    page->m_pSheet = nullptr;
    if (page->m_pParentWnd == this) page->m_pParentWnd = nullptr;
  }
}

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  // A page is held only once, which keeps GetPageIndex unambiguous. Before the window exists the
  // page is merely listed, and BuildSheet makes its tab later.
  if (!pPage || GetPageIndex(pPage) >= 0) return;
  m_pages.push_back(pPage);
  pPage->m_pSheet = this;
  if (!m_hWnd) return;
  m_tabRow.InsertItem(int(m_pages.size()) - 1, pPage->GetTabText());
  if (m_nActive < 0) ActivatePage(int(m_pages.size()) - 1);
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  // An index of -1 gives null, so callers can pass m_nActive while no page is shown.
  return nPage >= 0 && nPage < int(m_pages.size()) ? m_pages[size_t(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* pPage) const {
  auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

int CPropertySheet::GetActiveIndex() const { return m_hWnd && m_nActive >= 0 ? m_nActive : m_nStartPage; }

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= int(m_pages.size())) return FALSE;
  if (!m_hWnd) {
    m_nStartPage = nPage;
    return TRUE;
  }
  if (nPage == m_nActive) return TRUE;
  // The current page is asked before anything changes, so a refusal leaves page and tab as they
  // were. A page without a window has no input to check.
  if (CPropertyPage* current = GetPage(m_nActive)) {
    if (current->m_hWnd && !current->OnKillActive()) return FALSE;
  }
  return ActivatePage(nPage);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

// The caller must already have settled OnKillActive. The links are set before OnSetActive because
// that makes the window as a child of m_pParentWnd.
BOOL CPropertySheet::ActivatePage(int nPage) {
  CPropertyPage* page = GetPage(nPage);
  if (!page || !m_hWnd) return FALSE;
  page->m_pSheet = this;
  page->m_pParentWnd = this;
  // The window is tested as well as the answer, since an override may return TRUE without having
  // made one. On failure the tab goes back to the page still shown, as a click may already have
  // moved it.
  if (!page->OnSetActive() || !page->m_hWnd) {
    if (m_tabRow.m_hWnd && m_nActive >= 0) m_tabRow.SetCurSel(m_nActive);
    return FALSE;
  }
  CPropertyPage* old = GetPage(m_nActive);
  // Above the tab row, so the row's painting leaves the page alone.
  ::SetWindowPos(page->m_hWnd, HWND_TOP, m_rcPage.left, m_rcPage.top, m_rcPage.right - m_rcPage.left,
                 m_rcPage.bottom - m_rcPage.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // The old page is hidden only after the new one is in place, and m_nActive changes only once the
  // switch has succeeded.
  if (old && old != page && old->m_hWnd) old->ShowWindow(SW_HIDE);
  m_nActive = nPage;
  if (m_tabRow.m_hWnd && m_tabRow.GetCurSel() != nPage) m_tabRow.SetCurSel(nPage);
  return TRUE;
}

void CPropertySheet::UpdateApplyButton() {
  // A page may be marked modified before the window exists. The flag stays with the page, and
  // BuildSheet's call picks it up.
  if (!m_hWnd) return;
  HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW);
  if (!apply) return;
  bool any = std::any_of(m_pages.begin(), m_pages.end(), [](const CPropertyPage* p) { return p->IsModified(); });
  ::EnableWindow(apply, any);
}

void CPropertySheet::SetTitle(LPCSTR lpszText) {
  m_strCaption = lpszText ? lpszText : "";
  if (m_hWnd) SetWindowText(m_strCaption);
}

HWND CPropertySheet::OwnerWindow() const {
  // A popup is owned by a top-level window, so the loop climbs from a child, such as a view inside
  // a frame, until it meets a window without WS_CHILD. Null means the sheet has no owner.
  CWnd* parent = m_pParentWnd;
  if (!parent && AfxGetApp()) parent = AfxGetApp()->m_pMainWnd;
  HWND owner = AfxGetSafeHwnd(parent);
  while (owner && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD)) owner = ::GetParent(owner);
  return owner && ::IsWindow(owner) ? owner : nullptr;
}

// DS_SETFONT is removed because no font is given: with it the template would name an empty face of
// size 0.
std::vector<BYTE> CPropertySheet::SheetTemplate(DWORD style, DWORD exStyle) const {
  // The layout sizes the window; the template only has to make it.
  return BareTemplate(style & ~DWORD(DS_SETFONT), exStyle, 100, 50, 0, std::string());
}

INT_PTR CPropertySheet::DoModal() {
  if (m_hWnd) return -1;
  m_bModeless = FALSE;
  std::vector<BYTE> tpl = SheetTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0);
  HWND owner = OwnerWindow();
  // The hook attaches the sheet while its window is being made, so WM_CREATE already reaches
  // OnCreate and the controls exist before the modal loop starts.
  AfxHookWindowCreate(this);
  INT_PTR result = ::DialogBoxIndirectParamA(AfxGetInstanceHandle(), tpl.data(), owner, SheetDlgProc, 0);
  AfxUnhookWindowCreate();
  // If the object still holds the handle of the destroyed window, it is released here so that the
  // sheet can be run again.
  if (m_hWnd && !::IsWindow(m_hWnd)) {
    m_pfnSuper = nullptr;
    Detach();
  }
  return result;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  if (m_hWnd) return FALSE;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  if (dwStyle == DWORD(-1)) dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
  // This must be set before the window is made: OnCreate runs inside the creation call, and both
  // BuildSheet and LayoutSheet read it.
  m_bModeless = TRUE;
  std::vector<BYTE> tpl = SheetTemplate(dwStyle, dwExStyle);
  AfxHookWindowCreate(this);
  HWND made = ::CreateDialogIndirectParamA(AfxGetInstanceHandle(), tpl.data(), OwnerWindow(), SheetDlgProc, 0);
  AfxUnhookWindowCreate();
  if (!made && m_hWnd && !::IsWindow(m_hWnd)) {
    m_pfnSuper = nullptr;
    Detach();
  }
  return made != nullptr;
}

void CPropertySheet::EndDialog(int nEndID) {
  if (!m_hWnd) return;
  // A modeless sheet has no modal loop to give a result to, so nEndID is not used and the window
  // is destroyed directly.
  if (m_bModeless)
    DestroyWindow();
  else
    ::EndDialog(m_hWnd, nEndID);
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

int CPropertySheet::OnCreate(LPCREATESTRUCTA) {
  // An answer of -1 makes the window creation fail, which the caller sees as -1 from DoModal or
  // FALSE from Create. LayoutSheet comes last because it needs the tab row to measure and place.
  if (Default() == -1) return -1;
  if (!BuildSheet()) return -1;
  LayoutSheet();
  return 0;
}

BOOL CPropertySheet::BuildSheet() {
  SetWindowText(m_strCaption);
  // Only a provisional size; LayoutSheet moves the row to its final place.
  RECT r{0, 0, 100, 40};
  if (!m_tabRow.m_hWnd &&
      !m_tabRow.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, r, this, AFX_IDC_TAB_CONTROL))
    return FALSE;
  for (size_t i = 0; i < m_pages.size(); ++i) m_tabRow.InsertItem(int(i), m_pages[i]->GetTabText());
  for (const StdButton& b : kButtons) {
    // A control that already has this id is kept rather than made twice.
    if (::GetDlgItem(m_hWnd, int(b.id))) continue;
    DWORD style = WS_CHILD | WS_TABSTOP | (b.id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (!m_bModeless) style |= WS_VISIBLE;
    HWND button = ::CreateWindowExA(0, "Button", b.text, style, 0, 0, DluX(50), DluY(14), m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.id)), AfxGetInstanceHandle(),
                                    nullptr);
    if (!button) return FALSE;
    // Apply starts disabled; the UpdateApplyButton call after the loop enables it if a page was
    // modified beforehand.
    if (m_bModeless || b.id == ID_APPLY_NOW) ::EnableWindow(button, FALSE);
  }
  UpdateApplyButton();
  return TRUE;
}

void CPropertySheet::LayoutSheet() {
  if (!m_hWnd || !m_tabRow.m_hWnd) return;
  // The page area: the largest page.
  SIZE area{0, 0};
  // Width and height are maximised separately: pages of 200 by 300 and 250 by 100 give an area of
  // 250 by 300. A page whose template cannot be read is left out.
  for (CPropertyPage* page : m_pages) {
    SIZE s;
    if (page->GetTemplatePixelSize(&s)) {
      area.cx = std::max(area.cx, s.cx);
      area.cy = std::max(area.cy, s.cy);
    }
  }
  // With base units of 8 by 16 the margins are 14, a button is 100 by 28 and the gap 8, so the row
  // is 4 * 100 + 3 * 8 = 424 wide.
  int mx = DluX(7), my = DluY(7), bw = DluX(50), bh = DluY(14), gap = DluX(4);
  int rowWidth = 4 * bw + 3 * gap;
  // The tab row around the page area, at the margin.
  RECT tab{0, 0, area.cx, area.cy};
  // TRUE grows the page area to the tab control's outer size; FALSE further down does the reverse.
  // The way back is needed because a modal sheet may widen the tab row to the button row, and the
  // page area widens with it.
  m_tabRow.AdjustRect(TRUE, &tab);
  int tabWidth = std::max(int(tab.right - tab.left), m_bModeless ? 0 : rowWidth);
  int tabHeight = tab.bottom - tab.top;
  m_tabRow.MoveWindow(mx, my, tabWidth, tabHeight);
  RECT page{mx, my, mx + tabWidth, my + tabHeight};
  m_tabRow.AdjustRect(FALSE, &page);
  m_rcPage = page;

  int clientWidth = mx + tabWidth + mx;
  int clientHeight = my + tabHeight + my;
  // The buttons start where the client area ends so far. The height for them is added after the
  // loop on a modal sheet only, so on a modeless one they lie below the visible area.
  int buttonTop = clientHeight;
  // The row ends flush with the tab row's right edge: with a tab width of 500 the buttons start at
  // 90, 198, 306 and 414, and the last ends at 514, which is 14 + 500.
  int x = mx + tabWidth - rowWidth;
  for (const StdButton& b : kButtons) {
    if (HWND button = ::GetDlgItem(m_hWnd, int(b.id))) ::MoveWindow(button, x, buttonTop, bw, bh, TRUE);
    x += bw + gap;
  }
  if (!m_bModeless) clientHeight += bh + my;

  // The window around that client area, centred on the owner (or the
  // screen) and kept on the screen.
  RECT outer{0, 0, clientWidth, clientHeight};
  ::AdjustWindowRectEx(&outer, GetStyle(), FALSE, GetExStyle());
  int width = outer.right - outer.left, height = outer.bottom - outer.top;
  RECT around{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER)) ::GetWindowRect(owner, &around);
  int left = (around.left + around.right - width) / 2, top = (around.top + around.bottom - height) / 2;
  // The lower limit is applied last, so a window larger than the screen starts at 0 and keeps its
  // top left corner in view.
  left = std::max(0, std::min(left, int(::GetSystemMetrics(SM_CXSCREEN)) - width));
  top = std::max(0, std::min(top, int(::GetSystemMetrics(SM_CYSCREEN)) - height));
  ::SetWindowPos(m_hWnd, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

  int start = m_nActive >= 0 ? m_nActive : m_nStartPage;
  // A start page that does not exist falls back to the first one.
  if (start < 0 || start >= int(m_pages.size())) start = 0;
  if (!m_pages.empty()) {
    if (m_nActive >= 0) {
      // A second layout moves the current page into the new area.
      CPropertyPage* current = GetPage(m_nActive);
      if (current && current->m_hWnd)
        ::SetWindowPos(current->m_hWnd, HWND_TOP, page.left, page.top, page.right - page.left,
                       page.bottom - page.top, SWP_NOACTIVATE);
    } else {
      // ActivatePage places the page by m_rcPage, so this can only come after the page area has
      // been stored.
      ActivatePage(start);
    }
  }
}

void CPropertySheet::OnDestroy() {
  // The last page is remembered, so GetActiveIndex still answers after the window has gone and the
  // next run opens there. Then -1 makes that run's layout activate a page afresh.
  if (m_nActive >= 0) m_nStartPage = m_nActive;
  m_nActive = -1;
  Default();
}

void CPropertySheet::OnOK() {
  CPropertyPage* current = GetPage(m_nActive);
  // Only the current page is checked here, as SetActivePage and the tab handler ask a page when it
  // is left.
  if (current && current->m_hWnd && !current->OnKillActive()) return;
  // The loop runs over a copy because OnApply is virtual and might add a page, which can move the
  // list's storage. Pages never shown have no window and are skipped. A refusal keeps the sheet
  // open, but pages applied before it stay applied.
  for (CPropertyPage* page : std::vector<CPropertyPage*>(m_pages)) {
    if (page->m_hWnd && !page->OnApply()) return;
  }
  EndDialog(IDOK);
}

void CPropertySheet::OnCancel() {
  // No OnKillActive here: cancelling must work even when the current page holds input that would
  // not pass.
  for (CPropertyPage* page : std::vector<CPropertyPage*>(m_pages)) {
    if (page->m_hWnd) page->OnCancel();
  }
  EndDialog(IDCANCEL);
}

void CPropertySheet::OnApplyNow() {
  // The same steps as OnOK without the end. Each successful OnApply clears its page's flag, so
  // Apply is disabled once no modified page remains.
  CPropertyPage* current = GetPage(m_nActive);
  if (current && current->m_hWnd && !current->OnKillActive()) return;
  for (CPropertyPage* page : std::vector<CPropertyPage*>(m_pages)) {
    if (page->m_hWnd && !page->OnApply()) return;
  }
}

void CPropertySheet::OnHelp() {
  CPropertyPage* current = GetPage(m_nActive);
  // The page gets the command as if it had a Help button of its own; with no page shown nothing
  // happens.
  if (current && current->m_hWnd) current->SendMessage(WM_COMMAND, ID_HELP, 0);
}

void CPropertySheet::OnTabSelChanging(NMHDR*, LRESULT* pResult) {
  CPropertyPage* current = GetPage(m_nActive);
  // A non-zero answer keeps the tab that is selected.
  *pResult = current && current->m_hWnd && !current->OnKillActive() ? TRUE : FALSE;
}

void CPropertySheet::OnTabSelChange(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  int selected = m_tabRow.GetCurSel();
  // OnTabSelChanging has already asked the old page, so the new one is activated directly.
  // ActivatePage returns early for an invalid index without touching the tab, hence the reset
  // here.
  if (selected != m_nActive && !ActivatePage(selected) && m_nActive >= 0) m_tabRow.SetCurSel(m_nActive);
}
