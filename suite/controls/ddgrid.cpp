// The drop-down grid control and the most-recently-used strip: set-up, the
// selection and the strip, custom values, opening and closing the popup,
// painting, the mouse and keys, and the placeholder class.
#include "suite/controls/ddgrid.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gdi/rect.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/uidraw.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"
#include "suite/ui/settings.h"

// Drives a control that shows a strip of values beside an arrow button and opens a popup grid to
// choose from. Setup copies a descriptor into an existing window, and that copy then governs
// painting, popup size and the context menu. Choices pass through SetSelection, which trades the
// oldest strip entry for the new value, while Notify reports to the notify window by a synchronous
// WM_COMMAND. The popup answers with WM_COMMAND messages handled in WindowProc, and Popup checks
// that the program's one popup belongs to this control. WMruCtrl reuses all this and overrides the
// strip's geometry, layout and painting.
IMPLEMENT_DYNAMIC(WDropDnGrid, CWnd)
// The MRU strip's record names the popup's grid class as its base.
IMPLEMENT_DYNAMIC(WMruCtrl, WGridDropDn)

namespace {

int ScrollBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// The width of the system's combo-box arrow picture.  No such bitmap is
// kept: a scroll bar's width stands in for it.
int ComboArrowWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// LineTo leaves out its end point, so x1 is exclusive, like the right side of a RECT. The old pen
// goes back into the device context because a pen can't be deleted properly while it is selected.
void HLine(HDC dc, HPEN pen, int x0, int x1, int y) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y, nullptr);
  LineTo(dc, x1, y);
  SelectObject(dc, old);
}

void VLine(HDC dc, HPEN pen, int x, int y0, int y1) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x, y0, nullptr);
  LineTo(dc, x, y1);
  SelectObject(dc, old);
}

// The buffer holds the first 255 characters. Trailing spaces and tabs are stripped, so a text made
// only of them counts as blank, as does an empty one.
bool BlankText(HWND hwnd) {
  char text[256] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  return n == 0;
}

LRESULT CALLBACK MruPlaceholderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The window is handed to the default procedure at its first message, so
  // that DdgCreate can take it over later.
  SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

// ---------------------------------------------------------------------------
// WDropDnGrid

WDropDnGrid::WDropDnGrid()
    : m_hNotify(nullptr),
      m_nSelection(0),
      m_nRightValue(-1),
      m_nHover(-1),
      m_nPopupFlags(0),
      m_rcButton{0, 0, 0, 0},
      m_bAutoDelete(FALSE),
      m_bMagnify(FALSE),
      m_nMagnifyPercent(100),
      m_nNextCustom(0),
      m_nDropped(-1),
      m_bBusy(FALSE),
      m_nMostRows(1),
      m_strip{0},
      m_desc{},
      m_bPressed(FALSE),
      m_bPopupOpen(FALSE),
      m_hPopup(nullptr) {}

WDropDnGrid::~WDropDnGrid() {
  // A popup must not outlive the control it reports to.
  WMruDropDn* popup = Popup();
  if (popup) {
    // Both back pointers are cleared before the window is destroyed, so that the popup and its
    // grid can't reach a half-destroyed control while they close.
    popup->m_pOwner = nullptr;
    if (popup->m_pGrid) popup->m_pGrid->m_pOwner = nullptr;
    if (popup->m_hWnd) popup->DestroyWindow();
  }
}

BOOL WDropDnGrid::Setup(const DdgDescriptor* desc) {
  if (!desc || !m_hWnd) return FALSE;
  // A window made by CreateEx already has its notify window. One taken over from a dialog falls
  // back to its parent here.
  if (!m_hNotify) m_hNotify = ::GetParent(m_hWnd);
  if (BlankText(m_hWnd)) ::SetWindowTextA(m_hWnd, RtLoadString(IDS_DDG_MORE));
  m_desc = *desc;
  // Cells of no size, or no columns, would divide by zero.
  m_desc.cellSize = std::max(1, m_desc.cellSize);
  m_desc.columns = std::max(1, m_desc.columns);
  m_desc.count = std::max(0, m_desc.count);
  // The clamped row limit is kept in its own field; m_desc.mostRows keeps the caller's number, and
  // OpenPopup replaces it in the copy it hands to the popup.
  m_nMostRows = std::max(1, desc->mostRows);
  if (m_desc.flags & GRIDF_MAGNIFY) {
    m_bMagnify = TRUE;
    m_nMagnifyPercent = 100;
  }
  // Only this masked set goes to the popup's grid. The full flags stay in m_desc, where OpenPopup
  // still tests GRIDF_MOREBUTTON and the right-button handling tests GRIDF_RIGHTBUTTON.
  m_nPopupFlags = m_desc.flags & DDG_POPUP_FLAG_MASK;
  // The button is measured before AfterSetup, whose override in WMruCtrl may resize the window and
  // then measures it again.
  TakeButtonRect();
  AfterSetup();
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  return TRUE;
}

void WDropDnGrid::TakeButtonRect() {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  // With a client 103 wide and a scroll bar of 17, the button runs from 86 to 103. In a client
  // narrower than the scroll bar it starts at the client's left edge instead of outside it.
  m_rcButton = RECT{std::max(client.left, client.right - ScrollBarWidth()), client.top, client.right, client.bottom};
}

// The class and window names passed in are ignored.
BOOL WDropDnGrid::CreateEx(DWORD dwExStyle, LPCSTR, LPCSTR, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                           HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  m_hNotify = hWndParent;
  LPCSTR cls = GridPlainWindowClass();
  if (!cls) return FALSE;
  if (!CWnd::CreateEx(dwExStyle, cls, RtLoadString(IDS_DDG_MORE), dwStyle, x, y, nWidth, nHeight, hWndParent,
                      nIDorHMenu, lpParam))
    return FALSE;
  // For a child, nIDorHMenu is the control id that Notify later reads back with GetDlgCtrlID. For
  // any other window it is a menu handle and must not be stored as an id.
  if (dwStyle & WS_CHILD)
    ::SetWindowLongPtrA(m_hWnd, GWLP_ID, reinterpret_cast<LONG_PTR>(nIDorHMenu));
  return TRUE;
}

// The label CreateEx gave the window is emptied again, so a later Setup finds the text blank and
// loads the label itself.
BOOL WDropDnGrid::Create(const RECT& rect, CWnd* pParent, UINT nID) {
  if (!CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top, AfxGetSafeHwnd(pParent), reinterpret_cast<HMENU>(static_cast<INT_PTR>(nID))))
    return FALSE;
  ::SetWindowTextA(m_hWnd, "");
  return TRUE;
}

// SendMessageA returns only after the owner has handled the code. The handler may call back into
// this object or destroy the window, so callers that go on working with the window test m_hWnd
// again afterwards. Without a window or a notify window nothing is sent.
void WDropDnGrid::Notify(int code) {
  if (m_hNotify && m_hWnd)
    ::SendMessageA(m_hNotify, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(m_hWnd), code), reinterpret_cast<LPARAM>(m_hWnd));
}

// The selection is stored before the notification, so the owner's handler can already read it. The
// notification goes out even when the strip already holds the value.
void WDropDnGrid::SetSelection(int value, BOOL notify) {
  m_nSelection = value;
  if (notify) Notify(value == DDG_VALUE_NONECELL ? DDGN_NONE : DDGN_CHOSEN);
  // A selection set while a dropped value is being reported leaves the
  // strip alone: the strip is in the middle of its own change.
  if (!m_hWnd || m_bBusy) return;
  // A value already in the strip keeps its place, so the order is that of entry, not of last use.
  // The More value is repainted all the same, since the owner may now paint something different
  // for the same -3.
  if (std::find(m_strip.begin(), m_strip.end(), value) != m_strip.end()) {
    if (value == DDG_VALUE_MORE) ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return;
  }
  // One value leaves for one that enters, so the strip's length stays as it was: {0, 1, 2} with 7
  // chosen becomes {1, 2, 7}. Only an empty strip grows.
  if (!m_strip.empty()) {
    int oldest = m_strip.front();
    auto it = m_custom.find(oldest);
    if (it != m_custom.end()) {
      // A custom value is reported while its entry is still in the map, so the owner can read
      // m_nDropped, fetch the pointer with GetCustomData and release it. The entry goes only after
      // that. m_bBusy keeps a SetSelection made by the handler from changing the strip meanwhile.
      m_nDropped = oldest;
      m_bBusy = TRUE;
      Notify(DDGN_DROPPED);
      m_bBusy = FALSE;
      m_custom.erase(oldest);
    }
    m_strip.erase(m_strip.begin());
  }
  m_strip.push_back(value);
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void WDropDnGrid::SetHover(int value) { m_nHover = value; }

void WDropDnGrid::ReportRightClick(int value) {
  m_nRightValue = value;
  Notify(value == DDG_VALUE_NONECELL ? DDGN_RIGHTNONE : DDGN_RIGHTCLICK);
}

// Numbering starts from the cell count at the first call: with 40 cells the first custom value is
// 41, the next 42. A later change of the count doesn't renumber them. Nothing is sent and the
// strip is untouched; the caller uses SetSelection for that.
int WDropDnGrid::AddCustom(void* data) {
  if (m_nNextCustom == 0) m_nNextCustom = m_desc.count;
  ++m_nNextCustom;
  m_nSelection = m_nNextCustom;
  m_custom[m_nNextCustom] = data;
  return m_nNextCustom;
}

// Zero covers three cases: an ordinary value, a custom value already dropped, and one whose
// pointer is null. After a first custom value of 41, asking for 5 gives 0 and asking for 42 gives
// -1.
LPARAM WDropDnGrid::GetCustomData(int value) const {
  if (value < 0 || value > m_nNextCustom) return -1;
  auto it = m_custom.find(value);
  return it == m_custom.end() ? 0 : reinterpret_cast<LPARAM>(it->second);
}

void WDropDnGrid::SetCellCount(int count) {
  m_desc.count = std::max(0, count);
  WMruDropDn* popup = Popup();
  if (popup && popup->m_pGrid) {
    popup->m_pGrid->SetCellCount(m_desc.count);
    ::InvalidateRect(popup->m_pGrid->m_hWnd, nullptr, FALSE);
  }
}

void WDropDnGrid::SetMagnify(BOOL on, int percent) {
  m_bMagnify = on ? TRUE : FALSE;
  m_nMagnifyPercent = std::max(100, percent);
}

// Current may return a popup that belongs to another control, so the owner is compared before it
// is handed out.
WMruDropDn* WDropDnGrid::Popup() const {
  WMruDropDn* popup = WMruDropDn::Current();
  return popup && popup->m_pOwner == this ? popup : nullptr;
}

void WDropDnGrid::OpenPopup() {
  if (!m_hWnd) return;
  // The owner hears of the opening before anything is measured, so a cell count it sets in its
  // handler is used for this popup. The handler may also destroy the window, hence the second
  // test.
  Notify(DDGN_OPENING);
  if (!m_hWnd) return;
  int columns = std::max(1, m_desc.columns);
  int cell = std::max(1, m_desc.cellSize);
  // The division rounds up: 50 cells in 8 columns give 57 / 8 = 7 rows, cut to 5 if m_nMostRows is
  // 5. A count of 0 still gives one row.
  int rows = std::min(m_nMostRows, std::max(1, (m_desc.count + columns - 1) / columns));
  DdgDescriptor copy = m_desc;
  copy.mostRows = rows;
  int dfw = GetSystemMetrics(SM_CXDLGFRAME), dfh = GetSystemMetrics(SM_CYDLGFRAME);
  // One cell more than the columns is allowed for, plus three frame widths and the scroll bar.
  // With 8 columns of 20, a frame of 3 and a scroll bar of 17 that is 180 + 3 + 6 + 17 = 206.
  int width = (columns + 1) * cell + dfw + 2 * dfw + ScrollBarWidth();
  int height = rows * cell + dfw + 2 * dfh + ((copy.flags & GRIDF_MOREBUTTON) ? DDG_MORE_HEIGHT : 0);
  RECT control;
  ::GetWindowRect(m_hWnd, &control);
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  int x = control.left, y = control.bottom;
  // A popup that would pass the right edge is moved left: on a screen 1024 wide, a width of 206
  // puts x at 817. One wider than the screen starts at 0.
  if (x + width > screenW) x = std::max(0, screenW - 1 - width);
  bool above = false;
  if (y + height > screenH) {
    y = std::max(0, int(control.top) - height);
    above = true;
  }
  RECT at{x, y, x + width, y + height};
  // One popup in the program: another control's is closed first.
  if (WMruDropDn* other = WMruDropDn::Current()) {
    if (other->m_pOwner == this)
      ClosePopup();
    else if (other->m_hWnd)
      other->DestroyWindow();
  }
  WMruDropDn* popup = new (std::nothrow) WMruDropDn;
  if (!popup) return;
  popup->m_bMagnify = FALSE;  // the grid's magnifier stays off in the popup
  popup->m_nMagnifyPercent = m_nMagnifyPercent;
  // The flag is set before Open, so a ClosePopup arriving during the opening isn't ignored. A
  // failed Open takes it back, and no DDGN_CLOSED is sent for it.
  m_bPopupOpen = TRUE;
  if (!popup->Open(&copy, m_nPopupFlags, at, this)) {
    m_bPopupOpen = FALSE;
    m_hPopup = nullptr;
    // Without a window there is no window destruction to delete the object, so it is freed here.
    // After a successful Open the object goes with its window.
    delete popup;
    return;
  }
  m_hPopup = popup->m_hWnd;
  if (above) {
    // The popup fitted itself to its grid: its bottom goes back to the
    // control's top.
    RECT made;
    ::GetWindowRect(m_hPopup, &made);
    // The first position used the planned height. If 131 was planned but the popup came out 120
    // high, a control at 700 needs a top of 580, not 569, to leave no gap.
    int top = std::max(0, int(control.top) - int(made.bottom - made.top));
    ::SetWindowPos(m_hPopup, nullptr, made.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (popup->m_pGrid) {
    // The none cell, where the grid has one, is position 0 and is made current directly. Other
    // selections go through ChooseValue.
    if (m_nSelection == DDG_VALUE_NONECELL && popup->m_pGrid->m_bHasNoneCell) {
      popup->m_pGrid->m_nCurrent = 0;
      ::InvalidateRect(popup->m_pGrid->m_hWnd, nullptr, FALSE);
    } else {
      popup->m_pGrid->ChooseValue(m_nSelection);
    }
  }
}

void WDropDnGrid::ClosePopup() {
  if (!m_bPopupOpen) return;
  // Flag and handle are cleared before the window is destroyed and before the owner is told. A
  // nested call then returns at once, DDGN_CLOSED is sent once for an opening, and a late
  // DDG_CMD_POPUPGONE carrying the old handle no longer matches.
  m_bPopupOpen = FALSE;
  WMruDropDn* popup = Popup();
  m_hPopup = nullptr;
  if (popup && popup->m_hWnd) popup->DestroyWindow();
  Notify(DDGN_CLOSED);
}

// ---------------------------------------------------------------------------
// Strip geometry

void WDropDnGrid::GetStripRect(LPRECT rect) const {
  ::GetClientRect(m_hWnd, rect);
  rect->right -= ScrollBarWidth();
  rect->left += 3;
  rect->top += 3;
  rect->bottom -= 3;
}

int WDropDnGrid::StripHitTest(int x, int y) const {
  RECT strip;
  GetStripRect(&strip);
  POINT p{x, y};
  if (m_strip.empty() || !PtInRect(&strip, p)) return DDG_VALUE_NONE;
  // The cells as they are painted: the strip's width shared out, from the
  // strip's left edge.
  int cell = (strip.right - strip.left) / int(m_strip.size());
  if (cell <= 0) return DDG_VALUE_NONE;
  size_t index = size_t((x - strip.left) / cell);
  return index < m_strip.size() ? m_strip[index] : DDG_VALUE_NONE;
}

// Here the whole client area opens the popup. WMruCtrl narrows this to the button, which leaves
// its cells free to be clicked.
void WDropDnGrid::GetPressRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }

// ---------------------------------------------------------------------------
// Painting

void WDropDnGrid::DrawStripValue(HDC dc, int value, const RECT* rect) {
  if (m_desc.drawProc) m_desc.drawProc(m_hWnd, dc, value, rect, m_desc.drawValue);
}

void WDropDnGrid::DrawCellValue(HDC dc, int value, const RECT* rect) {
  if (m_desc.drawProc) m_desc.drawProc(m_hWnd, dc, value, rect, m_desc.drawValue);
}

// The edge is drawn around r, but the arrow is placed by m_rcButton: the base passes its whole
// client area, WMruCtrl just the button.
void WDropDnGrid::DrawArrowButton(HDC dc, const RECT& r, int state) {
  RECT edge = r;
  DrawEdge(dc, &edge, state == kPressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
  int buttonWidth = m_rcButton.right - m_rcButton.left;
  int areaWidth = ComboArrowWidth() / 2;
  // The arrow is centred in the button, on an even offset.
  int left = m_rcButton.left + (std::max(0, buttonWidth - areaWidth) / 2 & ~1);
  int areaHeight = m_rcButton.bottom - m_rcButton.top;
  // An odd first row lets the arrow end in a single pixel. A scroll bar of 17 gives 17 / 2 = 8,
  // made 9, and the rows are then 9, 7, 5, 3 and 1 pixels wide.
  int firstWidth = areaWidth + ((areaWidth % 2 == 0) ? 1 : 0);
  int top = m_rcButton.top + (areaHeight - firstWidth / 2) / 2;
  auto arrow = [&](int dx, int dy, int colour) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(colour));
    int w = firstWidth;
    for (int i = 0; w > 0; ++i, w -= 2) HLine(dc, pen, left + i + dx, left + i + w + dx, top + i + dy);
    DeleteObject(pen);
  };
  // The arrow is drawn twice, one pixel apart, and the second drawing covers the first, so the
  // order matters. Pressed puts the text-coloured arrow one pixel down and right; disabled lays
  // the shadow over a highlight for an etched look.
  if (state == kNormal) {
    arrow(1, 1, COLOR_BTNFACE);
    arrow(0, 0, COLOR_BTNTEXT);
  } else if (state == kPressed) {
    arrow(0, 0, COLOR_BTNFACE);
    arrow(1, 1, COLOR_BTNTEXT);
  } else {
    arrow(1, 1, COLOR_BTNHIGHLIGHT);
    arrow(0, 0, COLOR_BTNSHADOW);
  }
}

void WDropDnGrid::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
  if (enabled) DrawArrowButton(dc, client, m_bPressed ? kPressed : kNormal);
  RECT strip;
  GetStripRect(&strip);
  int n = int(m_strip.size());
  int cell = n > 0 ? (strip.right - strip.left) / n : 0;
  for (int i = 0; i < n && cell > 0; ++i) {
    RECT r{strip.left + i * cell, strip.top, strip.left + (i + 1) * cell, strip.bottom};
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The owner's drawing gets the inside of the one-pixel frame, so filling its rectangle leaves
    // the frame standing.
    InflateRect(&r, -1, -1);
    if (m_strip[size_t(i)] == DDG_VALUE_NONECELL)
      WGridPicker::PaintNoneCell(dc, r);
    else
      DrawStripValue(dc, m_strip[size_t(i)], &r);
  }
  if (!enabled) DrawArrowButton(dc, client, kDisabled);
}

// DrawFocusRect inverts, so a second drawing on the same rectangle removes the first. Gaining and
// losing the focus can therefore share this one call, as long as the calls stay paired.
void WDropDnGrid::DrawFocusFrame() {
  RECT strip;
  GetStripRect(&strip);
  HDC dc = ::GetDC(m_hWnd);
  DrawFocusRect(dc, &strip);
  ::ReleaseDC(m_hWnd, dc);
}

// ---------------------------------------------------------------------------
// Messages

void WDropDnGrid::OnContextMenuAt(CPoint screen) {
  // While this window holds the mouse capture, a press is still under way and no menu is shown.
  if (::GetCapture() == m_hWnd) return;
  if (!m_desc.menu) {
    Default();
    return;
  }
  ::TrackPopupMenu(m_desc.menu, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hNotify ? m_hNotify : m_hWnd, nullptr);
}

LRESULT WDropDnGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      return r == -1 ? -1 : r;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      Paint(dc);
      // Paint has just filled over the old focus frame, so it is drawn anew for a control that has
      // the focus.
      if (::GetFocus() == m_hWnd) {
        RECT strip;
        GetStripRect(&strip);
        DrawFocusRect(dc, &strip);
      }
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only add flicker.
      return 1;
    case WM_NCHITTEST:
      // The control is often made on a dialog's static placeholder, whose
      // own answer lets the pointer through to the dialog (a static without
      // SS_NOTIFY): the control takes the presses over its whole rectangle.
      return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
    case WM_SIZE:
      TakeButtonRect();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_ENABLE:
    case WM_WININICHANGE:
      ::InvalidateRect(m_hWnd, nullptr, FALSE);
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      DrawFocusFrame();
      return r;
    }
    case WM_GETDLGCODE:
      // A dialog then leaves the arrow keys to the control instead of moving the focus with them.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) OpenPopup();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN && (HIWORD(lParam) & 0x50)) OpenPopup();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN: {
      RECT press;
      GetPressRect(&press);
      // The coordinates are signed: under capture the pointer may be left of or above the window,
      // and a low word of 0xFFFB must read as -5, not 65531.
      POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
      if (PtInRect(&press, p)) {
        ::SetCapture(m_hWnd);
        if (Popup()) {
          ClosePopup();
        } else {
          // The pressed look is painted at once by UpdateWindow, before OpenPopup starts its work
          // and the owner's handlers run.
          m_bPressed = TRUE;
          ::InvalidateRect(m_hWnd, nullptr, FALSE);
          ::UpdateWindow(m_hWnd);
          OpenPopup();
        }
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONUP: {
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      if (m_bPressed) {
        m_bPressed = FALSE;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      RECT press;
      GetPressRect(&press);
      POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
      // This branch serves WMruCtrl, whose press rectangle is the button alone. In the base the
      // strip lies inside the press rectangle, so a release outside it hits no value.
      if (!PtInRect(&press, p)) {
        int value = StripHitTest(p.x, p.y);
        if (value != DDG_VALUE_NONE) SetSelection(value, TRUE);
      }
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONDBLCLK:
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      Notify(DDGN_DOUBLECLICK);
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE: {
      // The hover value is refreshed on each mouse move and DDGN_HOVER is repeated with it, even
      // over the same cell. The none cell and empty places change the field without a
      // notification.
      m_nHover = StripHitTest(short(LOWORD(lParam)), short(HIWORD(lParam)));
      if (m_nHover != DDG_VALUE_NONE && m_nHover != DDG_VALUE_NONECELL) Notify(DDGN_HOVER);
      return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_RBUTTONUP:
      if (m_desc.flags & GRIDF_RIGHTBUTTON) {
        int value = StripHitTest(short(LOWORD(lParam)), short(HIWORD(lParam)));
        if (value != DDG_VALUE_NONE) {
          m_nRightValue = value;
          // The value becomes the selection without DDGN_CHOSEN; the owner gets only the
          // right-click code. The base call below comes last, because the default handling of this
          // message is what raises WM_CONTEXTMENU.
          SetSelection(value, FALSE);
          Notify(value == DDG_VALUE_NONECELL ? DDGN_RIGHTNONE : DDGN_RIGHTCLICK);
        }
      }
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_CONTEXTMENU:
      OnContextMenuAt(CPoint(DWORD(lParam)));
      return 0;
    case WM_ACTIVATE:
      // Only a top-level control can be the active window.
      if (lParam && !(::GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD)) ::SetActiveWindow(m_hWnd);
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_COMMAND:
      if (HIWORD(wParam) == 0 && LOWORD(wParam) == DDG_CMD_MORE && (!lParam || HWND(lParam) == m_hPopup)) {
        // The selection is set first, so the owner sees -3 already when DDGN_CLOSED arrives ahead
        // of DDGN_MORE.
        m_nSelection = DDG_VALUE_MORE;
        ClosePopup();
        Notify(DDGN_MORE);
        // The field is read again, not assumed to be -3: if the owner answered DDGN_MORE with
        // AddCustom and got 41, then 41 enters the strip.
        if (m_hWnd) SetSelection(m_nSelection, FALSE);
        return 0;
      }
      if (HIWORD(wParam) == 0 && LOWORD(wParam) == DDG_CMD_POPUPGONE) {
        // Only the popup this control opened last (a stale note from one
        // closed before is ignored).
        if (HWND(lParam) == m_hPopup || !lParam) ClosePopup();
        return 0;
      }
      break;
    case WM_CANCELMODE:
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      if (m_bPressed) {
        m_bPressed = FALSE;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      break;
    case WM_NCDESTROY:
      // The custom values are reported while the window and its object can
      // still be asked about them.
      ClosePopup();
      DropAllCustom();
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void WDropDnGrid::DropAllCustom() {
  // The map is looked up afresh in each round, lowest value first, and erased by key, since the
  // owner's handler may change it and leave a held iterator invalid.
  while (!m_custom.empty()) {
    int value = m_custom.begin()->first;
    m_nDropped = value;
    m_bBusy = TRUE;
    Notify(DDGN_DROPPED);
    m_bBusy = FALSE;
    m_custom.erase(value);
  }
}

void WDropDnGrid::PostNcDestroy() {
  DropAllCustom();
  // Deletion comes last, as nothing may touch the object afterwards. An object with m_bAutoDelete
  // set must have been made with new.
  if (m_bAutoDelete) delete this;
}

// ---------------------------------------------------------------------------
// WMruCtrl

WMruCtrl::WMruCtrl() : m_nLastWidth(-1), m_nLastHeight(-1) {}
WMruCtrl::~WMruCtrl() = default;

void WMruCtrl::GetStripRect(LPRECT rect) const {
  ::GetClientRect(m_hWnd, rect);
  rect->right -= ScrollBarWidth() + 1;
}

// With cells of 20, index 2 covers x from 43 to 63. Hit testing, painting and the context menu
// share this rectangle, so they agree on where a cell lies.
RECT WMruCtrl::CellRect(int i) const {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  int cell = std::max(1, m_desc.cellSize);
  return RECT{3 + i * cell, client.top + 3, 3 + (i + 1) * cell, client.bottom - 3};
}

int WMruCtrl::StripHitTest(int x, int y) const {
  RECT strip;
  GetStripRect(&strip);
  int cell = std::max(1, m_desc.cellSize);
  // The cells as painted: each starts 3 pixels in, cell size apart.
  for (size_t i = 0; i < m_strip.size(); ++i) {
    RECT r = CellRect(int(i));
    r.right = std::min(r.right, strip.right);
    POINT p{x, y};
    if (PtInRect(&r, p)) return m_strip[i];
  }
  (void)cell;
  return DDG_VALUE_NONE;
}

void WMruCtrl::GetPressRect(LPRECT rect) const { *rect = m_rcButton; }

// The strip restarts with the values 0 upwards, so earlier choices leave it. A width of 130 with a
// scroll bar of 17 and cells of 20 gives 107 / 20 = 5 cells, and the window shrinks to 17 + 100 +
// 6 = 123. Laying out 123 again gives 5 cells once more, so the size settles.
void WMruCtrl::LayoutStrip(int width, int height) {
  int sb = ScrollBarWidth();
  int cell = std::max(1, m_desc.cellSize);
  int cells = std::max(1, (width - sb - 6) / cell);
  m_strip.clear();
  for (int i = 0; i < cells; ++i) m_strip.push_back(i);
  // The popup's columns follow the strip, with at least three, and replace the descriptor's
  // number.
  m_desc.columns = std::max(cells, 3);
  // The new size is recorded before SetWindowPos, which sends WM_SIZE before it returns.
  // WindowProc then finds the size unchanged and doesn't start another layout.
  m_nLastWidth = sb + cells * cell + 6;
  m_nLastHeight = height;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_nLastWidth, m_nLastHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  TakeButtonRect();
}

void WMruCtrl::AfterSetup() {
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  LayoutStrip(w.right - w.left, w.bottom - w.top);
}

void WMruCtrl::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  RECT strip;
  GetStripRect(&strip);
  RECT edge = strip;
  DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_SOFT);
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN text = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
  HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  for (size_t i = 0; i < m_strip.size(); ++i) {
    RECT r = CellRect(int(i));
    // A cell that doesn't fit whole is left out, and with it those to its right.
    if (r.right > strip.right) break;
    // A face outline one pixel outside, then the sunken bevel.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, face);
    Rectangle(dc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    // Later lines cover the corners of earlier ones. For a cell from 3 to 23 the left side has
    // shadow at 3 and text colour at 4, the right side face colour at 21 and highlight at 22.
    HLine(dc, shadow, r.left, r.right, r.top);
    VLine(dc, shadow, r.left, r.top, r.bottom);
    HLine(dc, text, r.left + 1, r.right - 1, r.top + 1);
    VLine(dc, text, r.left + 1, r.top + 1, r.bottom - 1);
    HLine(dc, face, r.left + 1, r.right - 1, r.bottom - 2);
    VLine(dc, face, r.right - 2, r.top + 1, r.bottom - 1);
    HLine(dc, light, r.left, r.right, r.bottom - 1);
    VLine(dc, light, r.right - 1, r.top, r.bottom);
    RECT inner{r.left + 2, r.top + 2, r.right - 3, r.bottom - 2};
    if (m_strip[i] == DDG_VALUE_NONECELL)
      WGridPicker::PaintNoneCell(dc, inner);
    else
      DrawStripValue(dc, m_strip[i], &inner);
  }
  DeleteObject(shadow);
  DeleteObject(text);
  DeleteObject(face);
  DeleteObject(light);
  bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
  DrawArrowButton(dc, m_rcButton, !enabled ? kDisabled : m_bPressed ? kPressed : kNormal);
}

// A right click inside a cell is left to the default handling, as WM_RBUTTONUP has already
// selected and reported that cell. The rectangles are shrunk by 2 so the bevel doesn't count as
// the cell. Elsewhere the base shows the menu.
void WMruCtrl::OnContextMenuAt(CPoint screen) {
  if ((m_desc.flags & GRIDF_RIGHTBUTTON) && ::GetCapture() != m_hWnd && m_desc.menu) {
    POINT c = screen;
    ::ScreenToClient(m_hWnd, &c);
    for (size_t i = 0; i < m_strip.size(); ++i) {
      RECT r = CellRect(int(i));
      InflateRect(&r, -2, -2);
      if (PtInRect(&r, c)) {
        Default();
        return;
      }
    }
  }
  WDropDnGrid::OnContextMenuAt(screen);
}

LRESULT WMruCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A hidden strip isn't laid out again on a resize. For a visible one the recorded size tells a
  // real change from the WM_SIZE that LayoutStrip itself causes.
  if (message == WM_SIZE && ::IsWindowVisible(m_hWnd)) {
    int width = LOWORD(lParam), height = HIWORD(lParam);
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    // The window's size (the strip has no frame: the client's).
    width = w.right - w.left;
    height = w.bottom - w.top;
    if (width != m_nLastWidth || height != m_nLastHeight) LayoutStrip(width, height);
  }
  return WDropDnGrid::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The placeholder class

int MruCtrlRegister() {
  HINSTANCE instance = WLibGetResourceHandle();
  WNDCLASSA existing{};
  if (::GetClassInfoA(instance, MRUCONTROL_CLASS, &existing))
    return existing.lpfnWndProc == &MruPlaceholderProc ? 1 : 0;
  WNDCLASSA wc{};
  // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK to windows of this class, and the
  // control's double-click notification depends on it.
  wc.style = CS_PARENTDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &MruPlaceholderProc;
  wc.hInstance = instance;
  wc.lpszClassName = MRUCONTROL_CLASS;
  return ::RegisterClassA(&wc);
}

// Windows refuses to unregister a class while a window of it still exists, so such windows must be
// destroyed first. The result isn't reported.
void MruCtrlUnregister() { ::UnregisterClassA(MRUCONTROL_CLASS, WLibGetResourceHandle()); }
