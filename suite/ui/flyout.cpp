// Flyout bars (WFlyoutBar), opening and closing the one flyout, and the
// click tracking of flyout-style bars: a press on a flyout and a drag over
// its tools choose the tool under the cursor on release.  The tracking loop
// runs with the mouse captured, dispatches what it does not use, leaves
// the keys typed meanwhile to the program's loop, ends on Esc, another
// key, the right button or a lost capture, and posts a WM_QUIT it meets
// back to the queue.
#include "suite/ui/flyout.h"

#include "platform/mfc/app.h"
#include "platform/mfc/miniframe.h"
#include "platform/user/userhooks.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

IMPLEMENT_DYNAMIC(WFlyoutBar, WHalvoToolBar)

namespace {

// The library's one flyout, the item that opened it and the guard that
// keeps the destruction of its frame (which takes the focus away and so
// would close it again) from re-entering CloseFlyout.
WFlyoutBar* g_flyout = nullptr;
WBareToolItem* g_opener = nullptr;
BOOL g_closing = FALSE;

int ButtonWidth(int sizeClass) {
  SIZE cell{24, 22};
  ToolButtonCellSize(sizeClass, &cell);
  return cell.cx;
}

}  // namespace

int FlyoutColumns(int n, BOOL horizontal) {
  if (n <= 0) return 0;
  if (horizontal) return n / 8 + (n % 8 ? 1 : 0);
  int rows = n / 8 + (n % 8 ? 1 : 0);
  int q = n / rows;
  return q + (n % q ? 1 : 0);
}

WFlyoutBar::WFlyoutBar() { m_bFlyoutStyle = TB_DEF_FLYOUT; }

WFlyoutBar::~WFlyoutBar() {
  if (g_flyout == this) g_flyout = nullptr;
}

WHalvoToolBar* ToolbarOpenFlyout() { return g_flyout; }
WBareToolItem* ToolbarFlyoutOpener() { return g_opener; }

WHalvoToolBar* OpenFlyout(WHalvoToolBar* bar, WBareToolItem* openingItem, int x, int y, UINT definitionId,
                          BOOL horizontal, int sizeClass, LPCSTR title, const UINT* ids, int count) {
  // A definition without tools gives no flyout (its columns would divide
  // by zero).
  if (!bar || !bar->m_hWnd || !ids || count <= 0) return nullptr;
  CFrameWnd* frame = bar->m_pOwnerFrame;
  if (!frame || !frame->m_hWnd) return nullptr;
  CloseFlyout();
  auto* fly = new WFlyoutBar;
  g_flyout = fly;
  g_opener = openingItem;
  if (!fly->Create(frame, UINT(-1), TB_BAR_STYLE, TB_BAR_CONTROL_ID)) {
    g_flyout = nullptr;
    g_opener = nullptr;
    delete fly;
    return nullptr;
  }
  fly->SetWindowText(title ? title : "");
  int bw = ButtonWidth(sizeClass);
  fly->m_nWrapWidth = bw * FlyoutColumns(count, horizontal) + 12;
  fly->m_nSizeClass = sizeClass;
  fly->SetItems(ids, count);
  fly->EnableDocking(CBRS_ALIGN_ANY);
  fly->m_nDefinitionId = definitionId;

  CSize size = fly->CalcLayoutSize(TB_SIDE_FLOAT);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (horizontal) {
    if (x + size.cx > sw) x = sw - size.cx;
    if (y + size.cy > sh) y -= bw + size.cy;  // above the button
  } else {
    if (x + size.cx > sw) x -= bw + size.cx;  // left of the button
    if (y + size.cy > sh) y = sh - size.cy;
  }
  try {
    ToolbarFloatBar(frame, fly, x, y, 0x2000);
  } catch (CException* e) {
    e->Delete();
  }
  if (g_flyout != fly) return nullptr;  // closed while it was being floated
  if (HWND f = fly->FloatingFrameWindow()) {
    ::SetWindowPos(f, HWND_TOPMOST, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::ShowWindow(fly->m_hWnd, SW_SHOWNA);
    // The floating frame was laid out while the bar was still hidden, which
    // left it no size: laid out again with the bar shown, it fits the tools.
    if (auto* holder = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(f))) holder->RecalcLayout(TRUE);
    ::ShowWindow(f, SW_SHOWNA);
  } else {
    // The frame could not float it: a flyout that cannot be shown is none.
    CloseFlyout();
    return nullptr;
  }
  return fly;
}

void CloseFlyout() {
  if (g_closing || !g_flyout) return;
  g_closing = TRUE;
  WFlyoutBar* fly = g_flyout;
  HWND frameWnd = fly->FloatingFrameWindow();
  if (frameWnd) ::DestroyWindow(frameWnd);
  if (fly->m_hWnd) fly->DestroyWindow();
  g_flyout = nullptr;
  delete fly;
  WBareToolItem* opener = g_opener;
  g_opener = nullptr;
  if (auto* button = dynamic_cast<WToolButton*>(opener)) {
    if (button->IsPressed()) {
      button->SetPressBits(TOOL_PRESS_UP);
      button->Repaint();
    }
  }
  g_closing = FALSE;
}

LRESULT WFlyoutBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KILLFOCUS:
      CloseFlyout();
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The owner frame takes the focus, and the lost focus closes the flyout.
      if (m_pOwnerFrame && m_pOwnerFrame->m_hWnd) ::SetFocus(m_pOwnerFrame->m_hWnd);
      return 0;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_CONTEXTMENU:
      return 0;
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      WBareToolItem* item = TargetItem(p);
      WHalvoToolBar* openerBar = g_opener ? g_opener->m_pBar : nullptr;
      if (item && !item->IsSeparator() && openerBar && openerBar != this && openerBar->m_bFlyoutStyle &&
          openerBar->m_hWnd) {
        // A flyout opened from another flyout: that bar's tracking takes the press.
        ::ClientToScreen(m_hWnd, &p);
        ::ScreenToClient(openerBar->m_hWnd, &p);
        openerBar->FlyoutTrackBegin(UINT(wParam), p);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return WHalvoToolBar::WindowProc(message, wParam, lParam);
}

void WFlyoutBar::EndDrag() {
  // The last drawn frame is where a docked bar goes; stopping erases it.
  RECT drawn = m_rcLastDrawn;
  StopDrag();
  CFrameWnd* frame = m_pOwnerFrame;
  WHalvoToolBar* target = frame ? ToolbarFindBarById(m_nDefinitionId, frame) : nullptr;
  if (!target || !target->m_hWnd) return;
  if (m_nDragTarget == TB_SIDE_FLOAT) {
    target->ShowBar(TRUE, TRUE);
    target->SetFloatWidth(m_nWrapWidth);
    ToolbarFloatBar(frame, target, m_rcDragFloat.left, m_rcDragFloat.top, (m_dwDockStyle & 0x40) | 0x2000);
    if (frame->m_hWnd) ::SetFocus(frame->m_hWnd);
  } else {
    RECT r = drawn;
    UINT id = ToolbarDockBarIdOfSide(m_nDragTarget);
    target->ShowBar(TRUE, TRUE);
    ToolbarDockBar(frame, target, id, &r);
    // The focus leaves the flyout, which closes it (and deletes this).
    if (frame->m_hWnd) ::SetFocus(frame->m_hWnd);
    frame->RecalcLayout();
  }
}

// ---- flyout click tracking --------------------------------------------------

int WHalvoToolBar::FlyoutTrackBegin(UINT flags, POINT client) {
  ToolbarDispatchPendingPaints();
  m_bFlyoutTracking = TRUE;
  FlyoutTrackMove(flags, client);
  return FlyoutTrackLoop();
}

int WHalvoToolBar::FlyoutTrackLoop() {
  HWND holder = ::GetCapture();
  if (holder && holder != m_hWnd) return 0;
  ::SetCapture(m_hWnd);
  HWND self = m_hWnd;
  MSG msg;
  // The keys typed while the button is held are left in the queue for the
  // program's loop: the first one ends the tracking as Esc does (the input
  // behind it waits behind it), and is then translated and dispatched as
  // typed.  Esc itself is the loop's own.
  while (::GetCapture() == self) {
    UserModalIdle(nullptr, 0, 0);
    if (!UserWaitLeavingKeys(&msg)) {
      // The keys go to the owner frame, as a key pressed in a flyout sends
      // them; the focus leaving the flyout closes it (and may delete this
      // bar: nothing of it is touched afterwards).
      HWND frame = m_pOwnerFrame ? m_pOwnerFrame->m_hWnd : nullptr;
      FlyoutTrackStop();
      if (frame && ::IsWindow(frame)) ::SetFocus(frame);
      return 0;
    }
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      if (msg.hwnd && msg.hwnd != self) {
        ::ClientToScreen(msg.hwnd, &p);
        ::ScreenToClient(self, &p);
      }
      if (msg.message == WM_MOUSEMOVE) {
        FlyoutTrackMove(UINT(msg.wParam), p);
        continue;
      }
      // Choosing a tool may close the flyout this bar is: nothing of the
      // bar is touched afterwards.
      FlyoutTrackEnd(UINT(msg.wParam), p);
      return 1;
    }
    if (msg.message == WM_KEYDOWN || msg.message == WM_RBUTTONDOWN) break;  // Esc pressed, or the right button
    if (msg.message == WM_KEYUP) continue;  // the release of an Esc pressed before the press
    DispatchMessageA(&msg);
  }
  FlyoutTrackStop();
  return 0;
}

namespace {

// The bar under a client point of the tracking bar that counts for the
// tracking (the tracking bar itself or a flyout), its item there and the
// point in that bar's client coordinates.
WHalvoToolBar* HotBar(WHalvoToolBar* self, POINT client, WBareToolItem** item, POINT* barPoint) {
  *item = nullptr;
  POINT screen = client;
  ::ClientToScreen(self->m_hWnd, &screen);
  HWND under = ::WindowFromPoint(screen);
  WHalvoToolBar* bar = nullptr;
  for (HWND w = under; w && !bar; w = ::GetParent(w)) {
    CWnd* obj = CWnd::FromHandlePermanent(w);
    if (obj == self) bar = self;
    else if (auto* fly = dynamic_cast<WFlyoutBar*>(obj)) bar = fly;
    if (::GetWindowLongA(w, GWL_STYLE) & WS_CHILD) continue;
    break;
  }
  if (bar) {
    POINT p = screen;
    ::ScreenToClient(bar->m_hWnd, &p);
    *item = bar->ItemAt(p.x, p.y);
    if (*item) {
      *barPoint = p;
      return bar;
    }
  }
  // No hot item: the open flyout takes the point, else this bar.
  WHalvoToolBar* open = ToolbarOpenFlyout();
  WHalvoToolBar* other = open && open->m_hWnd ? open : self;
  POINT p = screen;
  ::ScreenToClient(other->m_hWnd, &p);
  *barPoint = p;
  return other;
}

}  // namespace

void WHalvoToolBar::FlyoutTrackMove(UINT flags, POINT client) {
  if (!m_hWnd) return;
  WBareToolItem* hot = nullptr;
  POINT p{0, 0};
  WHalvoToolBar* bar = HotBar(this, client, &hot, &p);
  if (!bar || !bar->m_bFlyoutStyle) return;
  std::vector<WBareToolItem*> items = bar->m_items;
  for (WBareToolItem* item : items) {
    if (item == hot || item->IsSeparator() || !item->IsEnabled()) continue;
    if (bar->IndexOfItem(item) >= 0) item->ReleaseAt(flags, p);
  }
  if (hot && hot->IsEnabled() && bar->IndexOfItem(hot) >= 0) hot->PressAt(flags, p);
}

void WHalvoToolBar::FlyoutTrackEnd(UINT flags, POINT client) {
  FlyoutTrackStop();
  if (!m_hWnd) return;
  WBareToolItem* hot = nullptr;
  POINT p{0, 0};
  WHalvoToolBar* bar = HotBar(this, client, &hot, &p);
  if (hot) {
    // Releasing the enabled hot item chooses it (and may close the flyout).
    if (hot->IsEnabled()) hot->ReleaseAt(flags, p);
    return;
  }
  (void)bar;
  WHalvoToolBar* open = ToolbarOpenFlyout();
  if (!open || !open->m_hWnd) return;
  POINT screen = client;
  ::ClientToScreen(m_hWnd, &screen);
  RECT fr;
  ::GetWindowRect(open->m_hWnd, &fr);
  BOOL overFlyout = PtInRect(&fr, screen);
  BOOL overOpener = FALSE;
  if (WBareToolItem* opener = ToolbarFlyoutOpener()) {
    if (opener->m_pBar && opener->m_pBar->m_hWnd) {
      RECT r;
      opener->GetRect(&r);
      POINT q = screen;
      ::ScreenToClient(opener->m_pBar->m_hWnd, &q);
      overOpener = PtInRect(&r, q);
    }
  }
  if (!overFlyout && !overOpener) CloseFlyout();
}

void WHalvoToolBar::FlyoutTrackStop() {
  m_bFlyoutTracking = FALSE;
  WHalvoToolBar* open = ToolbarOpenFlyout();
  if (open && open->m_hWnd) ::SetFocus(open->m_hWnd);
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
}
