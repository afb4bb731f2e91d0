// WProdDialog, WProdSheet and WProdPage: context help from the help tables
// and per-control context menus, written once here and called by all three
// classes; the sheet's layout from a dialog template.
#include "suite/ui/proddlg.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/app.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/menu.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/uires.h"
#include "suite/ui/settings.h"

IMPLEMENT_DYNAMIC(WProdDialog, WDialog)
IMPLEMENT_DYNAMIC(WProdSheet, WPropertySheet)
IMPLEMENT_DYNAMIC(WProdPage, WPropertyPage)

namespace {

constexpr WORD kHelpTableType = 0x1000;
constexpr UINT kLabelWithoutId = 0xFFFF;

// The application's help file ("" without an application object).
std::string HelpFile() {
  char path[1024];
  RtGetHelpFilePath(path, int(sizeof path));
  return path;
}

// Text nID of the library's resource handle ("" when missing).
std::string LibText(UINT nID) {
  char text[256];
  int n = ::LoadStringA(WLibGetResourceHandle(), nID, text, int(sizeof text));
  return n > 0 ? std::string(text, size_t(n)) : std::string();
}

// The help table of a help key, loaded from the library's resource handle
// for as long as the object lives.
class HelpTable {
 public:
  explicit HelpTable(UINT key) {
    HINSTANCE module = WLibGetResourceHandle();
    const DWORD* data = RtLoadHelpIdTable(module, int(key), &resource_);
    if (!data) return;
    DWORD first;
    std::memcpy(&first, data, sizeof first);
    if (first != 0) {
      topic_ = key;
      list_ = data;
    } else {
      // The topic is second and the list starts at byte 8; the load checked
      // the table's first pair only, so the list's own ending is checked here.
      std::memcpy(&topic_, data + 1, sizeof topic_);
      HRSRC found = FindResourceA(HMODULE(module), MAKEINTRESOURCEA(WORD(key)), MAKEINTRESOURCEA(kHelpTableType));
      DWORD size = found ? SizeofResource(HMODULE(module), found) : 0;
      if (size > 8 && RtHelpIdTableLength(data + 2, size - 8) >= 0) list_ = data + 2;
    }
    loaded_ = true;
  }
  ~HelpTable() {
    if (resource_) FreeResource(resource_);
  }
  HelpTable(const HelpTable&) = delete;
  HelpTable& operator=(const HelpTable&) = delete;

  bool loaded() const { return loaded_; }
  DWORD topic() const { return topic_; }
  // The control list, null when the table has none.
  ULONG_PTR list() const { return reinterpret_cast<ULONG_PTR>(list_); }

 private:
  HGLOBAL resource_ = nullptr;
  const DWORD* list_ = nullptr;
  DWORD topic_ = 0;
  bool loaded_ = false;
};

// The dialog's help topic, for the window.
void ShowDialogHelp(HWND window, UINT key) {
  HelpTable table(key);
  if (table.loaded()) ::WinHelpA(window, HelpFile().c_str(), HELP_CONTEXT, table.topic());
}

// The control list's help, named by the window (What's This, WM_HELP).
void ShowControlListHelp(HWND window, UINT key) {
  HelpTable table(key);
  if (table.list()) ::WinHelpA(window, HelpFile().c_str(), HELP_WM_HELP, table.list());
}

// WM_HELP: the control of the help record; 1, or 0 without a table.
LRESULT AnswerWmHelp(LPARAM lParam, UINT key) {
  HelpTable table(key);
  if (!table.loaded()) return 0;
  const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
  if (info && table.list())
    ::WinHelpA(static_cast<HWND>(info->hItemHandle), HelpFile().c_str(), HELP_WM_HELP, table.list());
  return 1;
}

// The context-help style, and the dialog-help item in the system menu.
void AddContextHelp(HWND window, BOOL helpInSystemMenu) {
  ::SetWindowLongA(window, GWL_EXSTYLE, ::GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  if (!helpInSystemMenu) return;
  if (HMENU system = ::GetSystemMenu(window, FALSE))
    ::AppendMenuA(system, MF_STRING, ID_PROD_DIALOGHELP, LibText(IDS_PROD_DIALOGHELP).c_str());
}

// The submenu index of a control in a caller's list; false when absent.
bool FindControlMenu(const ControlMenuTable* table, UINT id, UINT* submenu) {
  for (const ControlMenuTable* e = table; e && e->nControlId != 0; ++e) {
    if (e->nControlId == id) {
      *submenu = e->nSubMenu;
      return true;
    }
  }
  return false;
}

// What one class keeps of context menus.
struct ContextMenuState {
  UINT contextMenuId;
  const ControlMenuTable* controlMenus;
  UINT* clickedId;
  HWND* clicked;
};

// The context-menu walk of the three classes.  The clicked window (the
// child under the point when it is the object's own window, the next
// control when it is a label without id) and its id are remembered; a
// click that stays on the object's own window gets the default
// processing; a control with an entry gets its submenu with What's This
// appended (adjust may change it), any other What's This alone.
template <class Adjust>
void RunContextMenu(CWnd* self, CWnd* pWnd, CPoint point, const ContextMenuState& state, Adjust adjust) {
  HWND own = self->m_hWnd;
  HWND clicked = pWnd ? pWnd->m_hWnd : own;
  if (clicked == own) {
    if (CWnd* child = RtFindChildAtPoint(self, point)) clicked = child->m_hWnd;
  }
  UINT id = clicked ? UINT(::GetDlgCtrlID(clicked)) & 0xFFFF : 0;
  if (clicked && clicked != own && id == kLabelWithoutId) {
    if (HWND after = ::GetWindow(clicked, GW_HWNDNEXT)) {
      clicked = after;
      id = UINT(::GetDlgCtrlID(after)) & 0xFFFF;
    }
  }
  *state.clicked = clicked;
  *state.clickedId = id;
  if (clicked == own) {
    self->Default();
    return;
  }
  // From the keyboard the point is (-1, -1): the menu opens at the cursor.
  if (point.x == -1 && point.y == -1) {
    POINT cursor;
    ::GetCursorPos(&cursor);
    point = cursor;
  }
  std::string whatsThis = LibText(IDS_PROD_WHATSTHIS);
  UINT submenuIndex = 0;
  if (state.contextMenuId && FindControlMenu(state.controlMenus, id, &submenuIndex)) {
    HMENU menu = ::LoadMenuA(WLibGetResourceHandle(), MAKEINTRESOURCEA(WORD(state.contextMenuId)));
    if (HMENU submenu = menu ? ::GetSubMenu(menu, int(submenuIndex)) : nullptr) {
      ::AppendMenuA(submenu, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuA(submenu, MF_STRING, ID_PROD_WHATSTHIS, whatsThis.c_str());
      adjust(point.x, point.y, id, submenu);
      ::TrackPopupMenu(submenu, TPM_RIGHTBUTTON, point.x, point.y, 0, own, nullptr);
      // The object may be gone now: only the menu is touched.
      ::DestroyMenu(menu);
      return;
    }
    if (menu) ::DestroyMenu(menu);
  }
  HMENU popup = ::CreatePopupMenu();
  if (!popup) return;
  ::AppendMenuA(popup, MF_STRING, ID_PROD_WHATSTHIS, whatsThis.c_str());
  ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, point.x, point.y, 0, own, nullptr);
  ::DestroyMenu(popup);
}

// The help key of a sheet's page: a product page's dialog id, else its
// template number.
UINT PageHelpKey(CPropertyPage* page) {
  if (!page) return 0;
  if (page->IsKindOf(RUNTIME_CLASS(WProdPage))) return static_cast<WProdPage*>(page)->m_nDialogId;
  if (page->IsKindOf(RUNTIME_CLASS(WPropertyPage))) return static_cast<WPropertyPage*>(page)->GetTemplateNumber();
  return page->m_nIDHelp;
}

// The layout template's dialog answers nothing of its own.
INT_PTR LayoutProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

int ProdHelpContextMenu(HWND hWnd, UINT nDialogId) {
  HelpTable table(nDialogId);
  if (table.list()) ::WinHelpA(hWnd, HelpFile().c_str(), HELP_CONTEXTMENU, table.list());
  return 0;
}

// ---------------------------------------------------------------------------
// WProdDialog

BEGIN_MESSAGE_MAP(WProdDialog, WDialog)
  ON_WM_CREATE()
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
  ON_MESSAGE(WM_HELP, OnHelpMessage)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMessage)
  ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMessage)
  ON_COMMAND(ID_PROD_DIALOGHELP, OnDialogHelp)
  ON_COMMAND(ID_PROD_WHATSTHIS, OnWhatsThis)
  ON_COMMAND(9, OnHelpButton)
END_MESSAGE_MAP()

WProdDialog::WProdDialog(LPCSTR lpszTemplateName, UINT nContextMenuId, const ControlMenuTable* pControlMenus,
                         BOOL bHelpInSystemMenu, CWnd* pParentWnd)
    : WDialog(lpszTemplateName, pParentWnd),
      m_dwReserved1(0),
      m_nContextMenuId(nContextMenuId),
      m_dwReserved2(0),
      m_pControlMenus(pControlMenus),
      m_nClickedId(0),
      m_hClicked(nullptr),
      m_bHelpInSystemMenu(bHelpInSystemMenu),
      m_dwReserved3(0) {}

WProdDialog::WProdDialog(UINT nIDTemplate, UINT nContextMenuId, const ControlMenuTable* pControlMenus,
                         BOOL bHelpInSystemMenu, CWnd* pParentWnd)
    : WProdDialog(MAKEINTRESOURCEA(nIDTemplate), nContextMenuId, pControlMenus, bHelpInSystemMenu, pParentWnd) {
  m_nDialogId = nIDTemplate & 0xFFFF;
}

WProdDialog::~WProdDialog() = default;

void WProdDialog::DoDataExchange(CDataExchange* pDX) { WDialog::DoDataExchange(pDX); }

int WProdDialog::OnCreate(LPCREATESTRUCTA) {
  LRESULT result = Default();
  UiSetDialogFont(m_hWnd, WLibGetResourceHandle(), TRUE);
  AddContextHelp(m_hWnd, m_bHelpInSystemMenu);
  return int(result);
}

LRESULT WProdDialog::OnCommandHelp(WPARAM, LPARAM) { return 1; }
LRESULT WProdDialog::OnHelpMessage(WPARAM, LPARAM lParam) { return AnswerWmHelp(lParam, m_nDialogId); }

LRESULT WProdDialog::OnContextMenuMessage(WPARAM wParam, LPARAM lParam) {
  OnControlContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(DWORD(lParam)));
  return 1;
}

LRESULT WProdDialog::OnSysCommandMessage(WPARAM wParam, LPARAM) {
  // The system-menu item comes as a system command.
  if (wParam == ID_PROD_DIALOGHELP) {
    OnDialogHelp();
    return 0;
  }
  return Default();
}

void WProdDialog::OnDialogHelp() { ShowDialogHelp(m_hWnd, m_nDialogId); }
void WProdDialog::OnWhatsThis() { ShowControlListHelp(m_hWnd, m_nDialogId); }
void WProdDialog::OnHelpButton() { ShowDialogHelp(::GetDlgItem(m_hWnd, 9), m_nDialogId); }

void WProdDialog::OnControlContextMenu(CWnd* pWnd, CPoint point) {
  RunContextMenu(this, pWnd, point, {m_nContextMenuId, m_pControlMenus, &m_nClickedId, &m_hClicked},
                 [this](int x, int y, UINT id, HMENU menu) { return AdjustContextMenu(x, y, id, menu); });
}

int WProdDialog::AdjustContextMenu(int, int, UINT, HMENU) { return 0; }

// ---------------------------------------------------------------------------
// WProdSheet

BEGIN_MESSAGE_MAP(WProdSheet, WPropertySheet)
  ON_WM_CREATE()
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
  ON_MESSAGE(WM_HELP, OnHelpMessage)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMessage)
  ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMessage)
  ON_COMMAND(ID_PROD_DIALOGHELP, OnDialogHelp)
  ON_COMMAND(ID_PROD_WHATSTHIS, OnWhatsThis)
  ON_COMMAND(ID_HELP, OnSheetHelp)
END_MESSAGE_MAP()

WProdSheet::WProdSheet(UINT nIDCaption, UINT nContextMenuId, const ControlMenuTable* pControlMenus,
                       BOOL bHelpInSystemMenu, UINT nLayoutTemplate, CWnd* pParentWnd, UINT iSelectPage)
    : WPropertySheet(nIDCaption, pParentWnd, iSelectPage),
      m_nHelpId(0),
      m_nContextMenuId(nContextMenuId),
      m_dwReserved1(0),
      m_pControlMenus(pControlMenus),
      m_nClickedId(0),
      m_hClicked(nullptr),
      m_bHelpInSystemMenu(bHelpInSystemMenu),
      m_nLayoutTemplate(nLayoutTemplate),
      m_dwReserved2(0) {}

WProdSheet::WProdSheet(LPCSTR pszCaption, UINT nContextMenuId, const ControlMenuTable* pControlMenus,
                       BOOL bHelpInSystemMenu, UINT nLayoutTemplate, CWnd* pParentWnd, UINT iSelectPage)
    : WPropertySheet(pszCaption, pParentWnd, iSelectPage),
      m_nHelpId(0),
      m_nContextMenuId(nContextMenuId),
      m_dwReserved1(0),
      m_pControlMenus(pControlMenus),
      m_nClickedId(0),
      m_hClicked(nullptr),
      m_bHelpInSystemMenu(bHelpInSystemMenu),
      m_nLayoutTemplate(nLayoutTemplate),
      m_dwReserved2(0) {}

WProdSheet::~WProdSheet() = default;

void WProdSheet::DoDataExchange(CDataExchange*) {}

int WProdSheet::OnCreate(LPCREATESTRUCTA lpCreateStruct) {
  if (WPropertySheet::OnCreate(lpCreateStruct) == -1) return -1;
  AddContextHelp(m_hWnd, m_bHelpInSystemMenu);
  if (m_nLayoutTemplate) ApplyLayoutTemplate();
  return 0;
}

void WProdSheet::ApplyLayoutTemplate() {
  ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
  HWND layout = ::CreateDialogParamA(WLibGetResourceHandle(), MAKEINTRESOURCEA(WORD(m_nLayoutTemplate)), nullptr,
                                     LayoutProc, 0);
  if (layout) {
    ::ShowWindow(layout, SW_HIDE);
    m_nHelpId = m_nLayoutTemplate;
    char title[256] = {};
    ::GetWindowTextA(layout, title, int(sizeof title));
    SetWindowText(title);
    RECT frame, before, after;
    ::GetWindowRect(layout, &frame);
    GetClientRect(&before);
    ::SetWindowPos(m_hWnd, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // The standard buttons keep their place from the bottom-right corner,
    // so that they stay inside the new size.
    GetClientRect(&after);
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW, ID_HELP}) {
      HWND button = ::GetDlgItem(m_hWnd, id);
      if (!button) continue;
      RECT b;
      ::GetWindowRect(button, &b);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&b), 2);
      ::MoveWindow(button, b.left + (after.right - before.right), b.top + (after.bottom - before.bottom),
                   b.right - b.left, b.bottom - b.top, FALSE);
    }
    HFONT font = UiGetDialogFont();
    for (HWND child = ::GetWindow(layout, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      char text[256] = {};
      ::GetWindowTextA(child, text, int(sizeof text));
      char cls[128] = {};
      ::GetClassNameA(child, cls, int(sizeof cls));
      RECT r;
      ::GetWindowRect(child, &r);
      if (strcasecmp(cls, "ComboBox") == 0) ::SendMessageA(child, CB_GETDROPPEDCONTROLRECT, 0, LPARAM(&r));
      // The child's place in the template's client area is its place on
      // the sheet.
      ::MapWindowPoints(nullptr, layout, reinterpret_cast<POINT*>(&r), 2);
      if (std::strcmp(text, kProdPageMarker) == 0) {
        // The tab row: the marker's left, top and width, the height of its
        // row of tabs; the page area below it, the rest of the marker.
        RECT tab;
        m_tabRow.GetClientRect(&tab);
        m_tabRow.AdjustRect(FALSE, &tab);
        int rowHeight = tab.top;
        m_tabRow.MoveWindow(r.left, r.top, r.right - r.left, rowHeight);
        m_rcPage = RECT{r.left, r.top + rowHeight, r.right, r.bottom};
        if (CPropertyPage* page = GetActivePage(); page && page->m_hWnd)
          ::SetWindowPos(page->m_hWnd, HWND_TOP, m_rcPage.left, m_rcPage.top, m_rcPage.right - m_rcPage.left,
                         m_rcPage.bottom - m_rcPage.top, SWP_NOACTIVATE);
        continue;
      }
      HWND copy = ::CreateWindowExA(DWORD(::GetWindowLongA(child, GWL_EXSTYLE)), cls, text,
                                    DWORD(::GetWindowLongA(child, GWL_STYLE)), r.left, r.top, r.right - r.left,
                                    r.bottom - r.top, m_hWnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(::GetDlgCtrlID(child))),
                                    WLibGetInstance(), nullptr);
      if (!copy) break;
      if (font) ::SendMessageA(copy, WM_SETFONT, WPARAM(font), FALSE);
    }
    ::DestroyWindow(layout);
  }
  ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

LRESULT WProdSheet::OnCommandHelp(WPARAM, LPARAM) { return 1; }
LRESULT WProdSheet::OnHelpMessage(WPARAM, LPARAM lParam) { return AnswerWmHelp(lParam, m_nHelpId); }

LRESULT WProdSheet::OnContextMenuMessage(WPARAM wParam, LPARAM lParam) {
  OnControlContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(DWORD(lParam)));
  return 1;
}

LRESULT WProdSheet::OnSysCommandMessage(WPARAM wParam, LPARAM) {
  if (wParam == ID_PROD_DIALOGHELP) {
    OnDialogHelp();
    return 0;
  }
  return Default();
}

void WProdSheet::OnDialogHelp() { ShowDialogHelp(m_hWnd, m_nHelpId); }
void WProdSheet::OnWhatsThis() { ShowControlListHelp(m_hWnd, m_nHelpId); }
void WProdSheet::OnSheetHelp() { ShowDialogHelp(::GetDlgItem(m_hWnd, ID_HELP), PageHelpKey(GetActivePage())); }

void WProdSheet::OnControlContextMenu(CWnd* pWnd, CPoint point) {
  RunContextMenu(this, pWnd, point, {m_nContextMenuId, m_pControlMenus, &m_nClickedId, &m_hClicked},
                 [this](int x, int y, UINT id, HMENU menu) { return AdjustContextMenu(x, y, id, menu); });
}

int WProdSheet::AdjustContextMenu(int, int, UINT, HMENU) { return 0; }

// ---------------------------------------------------------------------------
// WProdPage

BEGIN_MESSAGE_MAP(WProdPage, WPropertyPage)
  ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
  ON_MESSAGE(WM_HELP, OnHelpMessage)
  ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMessage)
  ON_COMMAND(ID_PROD_WHATSTHIS, OnWhatsThis)
END_MESSAGE_MAP()

WProdPage::WProdPage(UINT nIDTemplate, UINT nContextMenuId, const ControlMenuTable* pControlMenus, LONG nPageValue,
                     UINT nIDCaption)
    : WPropertyPage(nIDTemplate, nIDCaption),
      m_nDialogId(nIDTemplate & 0xFFFF),
      m_nContextMenuId(nContextMenuId),
      m_dwReserved1(0),
      m_pControlMenus(pControlMenus),
      m_nClickedId(0),
      m_hClicked(nullptr),
      m_nPageValue(nPageValue) {}

WProdPage::WProdPage(LPCSTR lpszTemplateName, UINT nContextMenuId, const ControlMenuTable* pControlMenus,
                     LONG nPageValue, UINT nIDCaption)
    : WPropertyPage(lpszTemplateName, nIDCaption),
      m_nDialogId(IS_INTRESOURCE(lpszTemplateName) ? UINT(LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName)))
                                                   : m_nIDHelp),
      m_nContextMenuId(nContextMenuId),
      m_dwReserved1(0),
      m_pControlMenus(pControlMenus),
      m_nClickedId(0),
      m_hClicked(nullptr),
      m_nPageValue(nPageValue) {}

WProdPage::~WProdPage() = default;

void WProdPage::OnPageReserved(UINT, WPARAM, LPARAM) {}

LRESULT WProdPage::OnCommandHelp(WPARAM, LPARAM) { return 1; }
LRESULT WProdPage::OnHelpMessage(WPARAM, LPARAM lParam) { return AnswerWmHelp(lParam, m_nDialogId); }

LRESULT WProdPage::OnContextMenuMessage(WPARAM wParam, LPARAM lParam) {
  OnControlContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(DWORD(lParam)));
  return 1;
}

void WProdPage::OnWhatsThis() { ShowControlListHelp(m_hWnd, m_nDialogId); }

void WProdPage::OnControlContextMenu(CWnd* pWnd, CPoint point) {
  RunContextMenu(this, pWnd, point, {m_nContextMenuId, m_pControlMenus, &m_nClickedId, &m_hClicked},
                 [this](int x, int y, UINT id, HMENU menu) { return AdjustContextMenu(x, y, id, menu); });
}

int WProdPage::AdjustContextMenu(int, int, UINT, HMENU) { return 0; }
