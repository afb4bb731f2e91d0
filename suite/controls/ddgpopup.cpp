// The drop-down grid's popup: the window under the control, its grid of
// every value (a grid picker whose notifications become the control's
// choices) and its More button, and the keys that close it.
#include <algorithm>
#include <new>

#include "platform/user/controls.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/ddgrid.h"
#include "suite/runtime/uires.h"

IMPLEMENT_DYNAMIC(WMruDropDn, CWnd)
// The grid's record names the window class as its base.
IMPLEMENT_DYNAMIC(WGridDropDn, CWnd)
IMPLEMENT_DYNAMIC(WDdgMoreButton, CButton)

namespace {

// The popup opened last, or null. It is reset only by the popup it points to, so the late end of
// an older popup cannot wipe out a newer one.
WMruDropDn* gCurrent = nullptr;

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// A key message about the key while that key is down.
bool KeyHeld(const MSG* msg, UINT vk) {
  // WM_CHAR carries a character code, but for Tab, Enter and Esc that equals the virtual key (9,
  // 13, 27), so one comparison serves both kinds of message. On a release the key state is already
  // up, so letting go of the Enter that opened the popup does not count as a choice.
  if (!IsKeyMessage(msg->message) || msg->wParam != vk) return false;
  return msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN || (GetKeyState(int(vk)) & 0x8000) != 0;
}

bool IsArrow(WPARAM vk) { return vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN; }

}  // namespace

// ---------------------------------------------------------------------------
// WGridDropDn

WGridDropDn::WGridDropDn(WDropDnGrid* owner, WMruDropDn* popup) : m_pOwner(owner), m_pPopup(popup) {}
WGridDropDn::~WGridDropDn() = default;

// The notification target and layout rectangle are set first because CreateEx sends messages to
// the new window before it returns. With a popup given, notifications go there and not to pParent.
BOOL WGridDropDn::Create(const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle) {
  m_hNotify = m_pPopup ? m_pPopup->m_hWnd : AfxGetSafeHwnd(pParent);
  m_rcLayout = rect;
  LPCSTR cls = GridPlainWindowClass();
  if (!cls) return FALSE;
  if (!CWnd::CreateEx(0, cls, "", dwStyle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      AfxGetSafeHwnd(pParent), reinterpret_cast<HMENU>(static_cast<INT_PTR>(nID))))
    return FALSE;
  ::SetWindowLongPtrA(m_hWnd, GWLP_ID, LONG_PTR(nID));
  return TRUE;
}

void WGridDropDn::DrawCell(HDC dc, int value, const RECT* inner) {
  if (m_pOwner) m_pOwner->DrawCellValue(dc, value, inner);
}

// Commits the current cell for both a click and Enter. Closing on deactivation is switched off
// first, because the owner's notification may bring up another window and so deactivate the popup;
// the close is requested explicitly at the end. A current value of -1 closes without touching the
// selection.
void WGridDropDn::ChooseCurrent() {
  if (m_pPopup) m_pPopup->m_bCloseOnDeactivate = FALSE;
  int value = GetCurrentValue();
  if (m_pOwner && value != -1) m_pOwner->SetSelection(value, TRUE);
  if (m_pPopup) m_pPopup->PostClose();
}

void WGridDropDn::OnClickNotify() { ChooseCurrent(); }

void WGridDropDn::OnNoneClickNotify() {
  if (m_pPopup) m_pPopup->m_bCloseOnDeactivate = FALSE;
  if (m_pOwner) m_pOwner->SetSelection(DDG_VALUE_NONECELL, TRUE);
  if (m_pPopup) m_pPopup->PostClose();
}

// Passes the hovered value on without closing the popup. When there is a None cell it is cell 0
// and reports no hover; neither does a cell whose value is negative.
void WGridDropDn::OnHoverNotify() {
  if (!m_pOwner || m_nHoverCell < 0) return;
  if (m_bHasNoneCell && m_nHoverCell == 0) return;
  int value = ValueOfCell(m_nHoverCell);
  if (value < 0) return;
  m_pOwner->SetHover(value);
  m_pOwner->Notify(DDGN_HOVER);
}

// Sends only the notification; the selection is not set here.
void WGridDropDn::OnDoubleClickNotify() {
  if (m_pPopup) m_pPopup->m_bCloseOnDeactivate = FALSE;
  if (m_pOwner) m_pOwner->Notify(DDGN_DOUBLECLICK);
  if (m_pPopup) m_pPopup->PostClose();
}

// The right click is reported before the selection changes, so a handler running in that report
// still finds the old selection. The change itself is made without notification (FALSE).
void WGridDropDn::OnRightClickNotify() {
  if (m_pPopup) m_pPopup->m_bCloseOnDeactivate = FALSE;
  int value = (m_bHasNoneCell && m_nRightCell == 0) ? DDG_VALUE_NONECELL : ValueOfCell(m_nRightCell);
  if (m_pOwner) {
    m_pOwner->ReportRightClick(value);
    m_pOwner->SetSelection(value, FALSE);
  }
  if (m_pPopup) m_pPopup->PostClose();
}

void WGridDropDn::OnRightNoneNotify() {
  if (m_pPopup) m_pPopup->m_bCloseOnDeactivate = FALSE;
  if (m_pOwner) {
    m_pOwner->ReportRightClick(DDG_VALUE_NONECELL);
    m_pOwner->SetSelection(DDG_VALUE_NONECELL, FALSE);
  }
  if (m_pPopup) m_pPopup->PostClose();
}

// Runs before dispatch, and the order of the tests matters: Tab, Esc and Enter must be taken
// before the general character test, which would close the popup on them. Each Tab message is
// swallowed, but only the key-down moves the focus, so one press moves it once. Arrow and paging
// keys fall through to WindowProc.
BOOL WGridDropDn::PreTranslateMessage(MSG* pMsg) {
  if (!m_pPopup) return FALSE;
  if (IsKeyMessage(pMsg->message) && pMsg->wParam == VK_TAB) {
    if (pMsg->message == WM_KEYDOWN) m_pPopup->FocusOtherTabStop(m_hWnd);
    return TRUE;
  }
  if (KeyHeld(pMsg, VK_ESCAPE)) {
    m_pPopup->PostClose();
    return TRUE;
  }
  if (KeyHeld(pMsg, VK_RETURN)) {
    ChooseCurrent();
    return TRUE;
  }
  if (pMsg->message == WM_CHAR || pMsg->message == WM_SYSKEYDOWN) {
    m_pPopup->PostClose();
    return TRUE;
  }
  return FALSE;
}

LRESULT WGridDropDn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Repeats the key rules for a message loop that does not call PreTranslateMessage. Only the
    // navigation keys reach the picker; another key closes the popup without a choice.
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_TAB:
          if (m_pPopup) m_pPopup->FocusOtherTabStop(m_hWnd);
          return 0;
        case VK_RETURN:
          ChooseCurrent();
          return 0;
        case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
          return WGridPicker::WindowProc(message, wParam, lParam);
        default:
          if (m_pPopup) m_pPopup->PostClose();
          return CWnd::WindowProc(message, wParam, lParam);
      }
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSCHAR:
      // Outside a dialog's loop no filter runs: a character or system key
      // that reaches the grid still closes the popup without a choice (the
      // characters of Tab, Enter and Esc follow keys handled already).
      if (message == WM_CHAR && (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE)) return 0;
      if (m_pPopup) m_pPopup->PostClose();
      return 0;
    case WM_CONTEXTMENU: {
      // While the grid holds the mouse capture a button action is still in progress, so no menu
      // opens.
      if (::GetCapture() == m_hWnd) return 0;
      if (!m_hMenu) return CWnd::WindowProc(message, wParam, lParam);
      CPoint screen{DWORD(lParam)};
      // With GRIDF_RIGHTBUTTON a right click inside a cell is itself a choice, so the owner's menu
      // is offered only on the borders and gaps, outside each cell's inner rectangle.
      if (m_nFlags & GRIDF_RIGHTBUTTON) {
        POINT c = screen;
        ::ScreenToClient(m_hWnd, &c);
        int cell = HitTest(c.x, c.y);
        RECT inner;
        if (cell >= 0 && InnerRectOfCell(cell, &inner) && PtInRect(&inner, c))
          return CWnd::WindowProc(message, wParam, lParam);
      }
      if (m_pOwner) m_pOwner->OnContextMenuAt(screen);
      return 0;
    }
    case WM_ACTIVATE:
      return CWnd::WindowProc(message, wParam, lParam);
    // A click must not activate the window, but the mouse message is still delivered.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
  }
  return WGridPicker::WindowProc(message, wParam, lParam);
}

// The popup owns the grid object and deletes it.
void WGridDropDn::PostNcDestroy() { CloseMagnifier(); }

// ---------------------------------------------------------------------------
// WDdgMoreButton

WDdgMoreButton::WDdgMoreButton() : m_pPopup(nullptr) {}
WDdgMoreButton::~WDdgMoreButton() = default;

BOOL WDdgMoreButton::PreTranslateMessage(MSG* pMsg) {
  if (m_pPopup && IsKeyMessage(pMsg->message) && pMsg->wParam == VK_TAB) {
    if (pMsg->message == WM_KEYDOWN) m_pPopup->FocusOtherTabStop(m_hWnd);
    return TRUE;
  }
  return FALSE;
}

LRESULT WDdgMoreButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && m_pPopup) {
    // The popup has at most two tab stops, so an arrow key does the same as Tab here.
    if (wParam == VK_TAB || IsArrow(wParam))
      m_pPopup->FocusOtherTabStop(m_hWnd);
    else
      m_pPopup->PostClose();
  }
  // The character follows a Tab that has already moved the focus; without this return the next
  // test would close the popup.
  if (message == WM_CHAR && wParam == VK_TAB) return 0;
  if ((message == WM_CHAR || message == WM_SYSKEYDOWN) && m_pPopup) {
    m_pPopup->PostClose();
    return 0;
  }
  return CButton::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// WMruDropDn

WMruDropDn::WMruDropDn()
    : m_bMagnify(FALSE),
      m_nMagnifyPercent(100),
      m_nGridFlags(0),
      m_pOwner(nullptr),
      m_bCloseOnDeactivate(TRUE),
      m_pGrid(nullptr),
      m_desc{},
      m_bLive(FALSE) {
  // The button is a member and lives exactly as long as the popup, so this back pointer cannot
  // dangle.
  m_more.m_pPopup = this;
}

WMruDropDn::~WMruDropDn() {
  if (gCurrent == this) gCurrent = nullptr;
  // The grid object does not delete itself when its window goes, so it is freed here.
  delete m_pGrid;
}

WMruDropDn* WMruDropDn::Current() { return gCurrent; }

// Copies the descriptor and stores the flags and owner before CreateEx, because WM_CREATE arrives
// inside that call and OnCreateContent builds the grid from them. For the same reason the magnify
// fields must be set before Open is called.
BOOL WMruDropDn::Open(const DdgDescriptor* desc, UINT gridFlags, const RECT& rect, WDropDnGrid* owner) {
  if (!desc || !owner) return FALSE;
  m_desc = *desc;
  m_nGridFlags = gridFlags;
  m_pOwner = owner;
  LPCSTR cls = GridWindowClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, nullptr,
                               reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_MENU + 1)));
  if (!cls) return FALSE;
  gCurrent = this;
  if (!CWnd::CreateEx(0, cls, "", WS_POPUP | WS_VISIBLE | WS_DLGFRAME, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, owner->m_hWnd, nullptr)) {
    if (gCurrent == this) gCurrent = nullptr;
    return FALSE;
  }
  // Set only after success: it hands the object over from the opener to PostNcDestroy. If
  // WM_CREATE fails, the window is destroyed inside CreateEx while this is still FALSE.
  m_bLive = TRUE;
  return TRUE;
}

// Posts the close instead of destroying at once, since the callers are often methods of the grid
// or button that would be destroyed under them. The handle test matters because posting to a null
// window would put the message in the thread's queue.
void WMruDropDn::PostClose() {
  if (m_hWnd) ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
}

// From the grid the focus goes to the More button if there is one; otherwise it goes to the grid.
void WMruDropDn::FocusOtherTabStop(HWND from) {
  HWND grid = m_pGrid ? m_pGrid->m_hWnd : nullptr;
  HWND more = m_more.m_hWnd;
  if (from == grid && more)
    ::SetFocus(more);
  else if (grid)
    ::SetFocus(grid);
}

BOOL WMruDropDn::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_CHAR || pMsg->message == WM_SYSKEYDOWN || KeyHeld(pMsg, VK_RETURN) ||
      KeyHeld(pMsg, VK_ESCAPE)) {
    PostClose();
    return TRUE;
  }
  return FALSE;
}

BOOL WMruDropDn::MakeGrid(const RECT& rect) {
  // The picker gets no draw procedure because WGridDropDn overrides DrawCell and asks the owner to
  // paint.
  GridPickerDesc gd{};
  gd.drawProc = nullptr;
  gd.drawValue = 0;
  gd.cellSize = m_desc.cellSize;
  gd.flags = m_nGridFlags;
  gd.count = m_desc.count;
  gd.rows = m_desc.mostRows;
  gd.columns = m_desc.columns;
  gd.first = 0;
  gd.menu = m_desc.menu;
  m_pGrid = new (std::nothrow) WGridDropDn(m_pOwner, this);
  if (!m_pGrid) return FALSE;
  if (!m_pGrid->Create(rect, this, DDG_POPUP_GRID_ID, WS_CHILD | WS_VISIBLE | WS_TABSTOP)) {
    // The pointer is cleared as well, since the popup's destructor deletes it again otherwise.
    delete m_pGrid;
    m_pGrid = nullptr;
    return FALSE;
  }
  m_pGrid->Setup(&gd);
  // A percent below 100 is raised: 80 becomes 100, while 150 stays.
  m_pGrid->SetMagnify(m_bMagnify, std::max(100, m_nMagnifyPercent));
  return TRUE;
}

// Builds the children, then fits the popup around the sizes they really took. With a frame height
// of 3, a grid client of 120 by 80 and a button client height of 22, the popup becomes 126 wide
// and 80 + 6 + 22 + 3 = 111 high; without the button it is 126 by 86. An answer of -1 makes the
// window creation, and so Open, fail.
int WMruDropDn::OnCreateContent(const CREATESTRUCTA* cs) {
  int dfw = GetSystemMetrics(SM_CXDLGFRAME), dfh = GetSystemMetrics(SM_CYDLGFRAME);
  int w = cs->cx - dfw, h = cs->cy - dfh;
  int width = 0, height = 0;
  if (m_desc.flags & GRIDF_MOREBUTTON) {
    if (!MakeGrid(RECT{0, 0, w, h - DDG_MORE_HEIGHT})) return -1;
    RECT g;
    ::GetClientRect(m_pGrid->m_hWnd, &g);
    int gw = g.right, gh = g.bottom;
    char text[256] = "";
    if (m_pOwner) ::GetWindowTextA(m_pOwner->m_hWnd, text, sizeof text);
    // The button starts 3 pixels below the grid. The maximum keeps its bottom from rising above
    // its top when the grid took more height than planned.
    RECT b{0, gh + 3, gw, std::max(gh + 3, int(cs->cy) - 2 * dfh)};
    if (m_more.Create(text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, b, this, DDG_POPUP_MORE_ID)) {
      if (HFONT font = UiGetDialogFont()) m_more.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    // Zeroed so that a button that could not be created adds no height; the popup still opens with
    // its grid.
    RECT bc{};
    if (m_more.m_hWnd) ::GetClientRect(m_more.m_hWnd, &bc);
    width = gw + 2 * dfh;
    height = gh + 2 * dfh + bc.bottom + 3;
  } else {
    if (!MakeGrid(RECT{0, 0, w, h})) return -1;
    RECT g;
    ::GetClientRect(m_pGrid->m_hWnd, &g);
    width = g.right + 2 * dfh;
    height = g.bottom + 2 * dfh;
  }
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetFocus(m_pGrid->m_hWnd);
  return 0;
}

LRESULT WMruDropDn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (r == -1) return -1;
      return OnCreateContent(reinterpret_cast<const CREATESTRUCTA*>(lParam));
    }
    case WM_DESTROY:
      // Posted, so the owner handles it after the window is gone; the handle passed can then serve
      // only to identify the popup.
      if (m_pOwner && m_pOwner->m_hWnd)
        ::PostMessageA(m_pOwner->m_hWnd, WM_COMMAND, DDG_CMD_POPUPGONE, reinterpret_cast<LPARAM>(m_hWnd));
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_ACTIVATE: {
      HWND other = reinterpret_cast<HWND>(lParam);
      // Closes only when activation moves to a known window that is neither the popup nor its
      // grid, and no magnifier is open. The other handle can be null when the window belongs to
      // another program; WM_ACTIVATEAPP covers that case and ignores m_bCloseOnDeactivate.
      if (other && m_bCloseOnDeactivate) {
        bool ours = other == m_hWnd || (m_pGrid && other == m_pGrid->m_hWnd);
        bool magnifying = m_pGrid && m_pGrid->m_bMagnifierOpen;
        if (!ours && !magnifying && LOWORD(wParam) == WA_INACTIVE) PostClose();
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_ACTIVATEAPP:
      if (!wParam) PostClose();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_COMMAND:
      // The click is only forwarded to the owner; nothing here closes the popup.
      if (LOWORD(wParam) == DDG_POPUP_MORE_ID && HIWORD(wParam) == BN_CLICKED) {
        if (m_pOwner && m_pOwner->m_hWnd)
          ::PostMessageA(m_pOwner->m_hWnd, WM_COMMAND, DDG_CMD_MORE, reinterpret_cast<LPARAM>(m_hWnd));
        return 0;
      }
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void WMruDropDn::PostNcDestroy() {
  if (gCurrent == this) gCurrent = nullptr;
  // A window that failed in its creation is left to the opener, which
  // deletes the object when Open answers FALSE.
  if (m_bLive) delete this;
}
