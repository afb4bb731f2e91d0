// The mouse of WHalvoMiniFrameWnd: its caption moves the bar by the bar's
// own drag, a double click on it docks the bar back, and its borders
// resize the frame along one edge at a time, re-wrapping the bar's items.
// The resize runs its own loop with the mouse captured: it dispatches what
// it does not use, ends on Esc, the right button or a lost capture, and
// posts a WM_QUIT it meets back to the queue.
#include "platform/mfc/app.h"
#include "platform/mfc/cdc.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/ui/floatframe.h"
#include "suite/ui/toolbar.h"
#include "suite/ui/wtoolbar.h"

namespace {

RECT ClientScreenRect(HWND hwnd) {
  RECT r;
  ::GetClientRect(hwnd, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ::ClientToScreen(hwnd, &a);
  ::ClientToScreen(hwnd, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

BOOL IsEdge(UINT hit) { return hit == HTLEFT || hit == HTRIGHT || hit == HTTOP || hit == HTBOTTOM; }

// The sizing border of the resize frame drawn on the desktop.
SIZE ResizeBorder() { return SIZE{GetSystemMetrics(SM_CXFRAME) - 1, GetSystemMetrics(SM_CYFRAME) - 1}; }

// Moves the resize frame on the desktop's context to `now`; *lastDrawn is
// the frame drawn before (empty: none) and becomes `now`.
void DrawResizeFrame(HDC hdc, const RECT& now, RECT* lastDrawn) {
  const SIZE border = ResizeBorder();
  CDC dc;
  dc.Attach(hdc);
  const BOOL hadLast = !IsRectEmpty(lastDrawn);
  dc.DrawDragRect(&now, border, hadLast ? lastDrawn : nullptr, border);
  dc.Detach();
  *lastDrawn = now;
}

// Takes the last resize frame away (when one was drawn) and empties it.
void EraseResizeFrame(HDC hdc, RECT* lastDrawn) {
  if (hdc && !IsRectEmpty(lastDrawn)) {
    CDC dc;
    dc.Attach(hdc);
    dc.DrawDragRect(lastDrawn, SIZE{0, 0}, lastDrawn, ResizeBorder());
    dc.Detach();
  }
  SetRectEmpty(lastDrawn);
}

// Gives the desktop's updates and drawing context back; both are reset.
void ReleaseResizeDC(HDC* hdc, BOOL* locked) {
  if (*locked) LockWindowUpdate(nullptr);
  *locked = FALSE;
  if (*hdc) ::ReleaseDC(GetDesktopWindow(), *hdc);
  *hdc = nullptr;
}

}  // namespace

LRESULT FoldCornerHit(HWND frame, LRESULT hit, POINT p) {
  RECT w;
  ::GetWindowRect(frame, &w);
  switch (hit) {
    case HTTOPLEFT: return p.x - w.left < p.y - w.top ? HTLEFT : HTTOP;
    case HTTOPRIGHT: return w.right - p.x < p.y - w.top ? HTRIGHT : HTTOP;
    case HTBOTTOMLEFT: return p.x - w.left < w.bottom - p.y ? HTLEFT : HTBOTTOM;
    case HTBOTTOMRIGHT: return w.right - p.x < w.bottom - p.y ? HTRIGHT : HTBOTTOM;
    default: return hit;
  }
}

BEGIN_MESSAGE_MAP(WHalvoMiniFrameWnd, CMiniDockFrameWnd)
  ON_WM_CLOSE()
  ON_WM_NCLBUTTONDOWN()
  ON_WM_NCLBUTTONDBLCLK()
  ON_WM_NCHITTEST()
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChangedMsg)
  ON_MESSAGE(WM_GETMINMAXINFO, OnGetMinMaxInfoMsg)
END_MESSAGE_MAP()

WHalvoToolBar* WHalvoMiniFrameWnd::OwnerBar() const {
  if (!m_hWnd) return nullptr;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (!owner) owner = ::GetParent(m_hWnd);
  if (CWnd* w = owner ? CWnd::FromHandlePermanent(owner) : nullptr)
    if (w->IsKindOf(RUNTIME_CLASS(WHalvoToolBar))) return static_cast<WHalvoToolBar*>(w);
  // The frame is owned by the dock site: the bar is the one it holds.
  for (const auto& row : m_wndDockBar.GetRows())
    for (CControlBar* bar : row)
      if (bar->IsKindOf(RUNTIME_CLASS(WHalvoToolBar))) return static_cast<WHalvoToolBar*>(bar);
  return nullptr;
}

void WHalvoMiniFrameWnd::OnClose() {
  CMiniDockFrameWnd::OnClose();
  if (ToolbarGetSwitches().customiseDialogOpen && AfxGetApp()) AfxGetApp()->OnIdle(0);
}

LRESULT WHalvoMiniFrameWnd::OnNcHitTest(CPoint point) {
  return FoldCornerHit(m_hWnd, Default(), POINT{point.x, point.y});
}

void WHalvoMiniFrameWnd::OnNcLButtonDown(UINT nHitTest, CPoint point) {
  WHalvoToolBar* bar = OwnerBar();
  if (bar && nHitTest == HTCAPTION) {
    bar->BeginDrag(point.x, point.y);
    return;
  }
  if (bar && IsEdge(nHitTest)) {
    TrackEdge(nHitTest, POINT{point.x, point.y});
    return;
  }
  Default();
}

void WHalvoMiniFrameWnd::OnNcLButtonDblClk(UINT nHitTest, CPoint point) {
  WHalvoToolBar* bar = OwnerBar();
  if (bar && nHitTest == HTCAPTION) {
    bar->RestorePos();
    return;
  }
  (void)point;
  Default();
}

BOOL WHalvoMiniFrameWnd::TrackEdge(UINT edge, POINT screen) {
  WHalvoToolBar* bar = OwnerBar();
  if (!bar || !IsEdge(edge) || !m_hWnd) return FALSE;
  HWND holder = ::GetCapture();
  if (holder && holder != m_hWnd) return FALSE;
  ToolbarDispatchPendingPaints();
  ::GetWindowRect(m_hWnd, &m_rcTrack);
  m_rcStart = m_rcTrack;
  m_nTrackEdge = edge;
  m_ptLast = screen;
  const RECT client = ClientScreenRect(m_hWnd);
  m_nTrackWidth = client.right - client.left;
  switch (edge) {
    case HTLEFT: m_ptAnchor = POINT{screen.x - client.left, 0}; break;
    case HTRIGHT: m_ptAnchor = POINT{screen.x - client.right, 0}; break;
    case HTTOP: m_ptAnchor = POINT{0, screen.y - client.top}; break;
    default: m_ptAnchor = POINT{0, screen.y - client.bottom}; break;
  }
  SetRectEmpty(&m_rcLastDrawn);
  HWND desktop = GetDesktopWindow();
  m_bTrackLocked = LockWindowUpdate(desktop);
  m_hTrackDC = ::GetDCEx(desktop, nullptr, DCX_WINDOW | DCX_CACHE | (m_bTrackLocked ? DCX_LOCKWINDOWUPDATE : 0));
  m_bTracking = TRUE;
  ::SetCapture(m_hWnd);
  if (!ToolbarRunCaptureLoop(m_hWnd, *this, nullptr)) return FALSE;
  StopTracking();
  bar->SetFloatWidth(m_nTrackWidth);
  ShowWindow(SW_HIDE);
  ::SetWindowPos(m_hWnd, nullptr, m_rcTrack.left, m_rcTrack.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RecalcLayout(TRUE);
  // The bar's size is its placement plus its own margins, a little
  // more than the tracked frame: the edge opposite the dragged one
  // stays exactly where it was.
  if (m_nTrackEdge == HTLEFT || m_nTrackEdge == HTTOP) {
    RECT now;
    ::GetWindowRect(m_hWnd, &now);
    const int x = m_nTrackEdge == HTLEFT ? m_rcStart.right - (now.right - now.left) : now.left;
    const int y = m_nTrackEdge == HTTOP ? m_rcStart.bottom - (now.bottom - now.top) : now.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (m_wndDockBar.GetDockedVisibleCount() > 0) ShowWindow(SW_SHOWNA);
  return TRUE;
}

void WHalvoMiniFrameWnd::ResizeStep(POINT p) {
  WHalvoToolBar* bar = OwnerBar();
  if (!bar) return;
  m_ptLast = p;
  const RECT previous = m_rcTrack;
  RECT c = ClientScreenRect(m_hWnd);
  switch (m_nTrackEdge) {
    case HTLEFT: c.left = p.x - m_ptAnchor.x; break;
    case HTRIGHT: c.right = p.x - m_ptAnchor.x; break;
    case HTTOP: c.top = p.y - m_ptAnchor.y; break;
    default: c.bottom = p.y - m_ptAnchor.y; break;
  }
  if (m_nTrackEdge == HTLEFT || m_nTrackEdge == HTRIGHT) {
    // Dragged past the other edge: no width at all.
    if (c.right < c.left) c.right = c.left;
    bar->FitWidthKeepHeight(&c);
  } else {
    if (c.bottom < c.top) c.bottom = c.top;
    bar->FitWidthToHeight(&c);
  }
  m_nTrackWidth = c.right - c.left;
  CalcWindowRect(&c);
  if (m_nTrackEdge == HTLEFT) OffsetRect(&c, previous.right - c.right, 0);
  if (m_nTrackEdge == HTTOP) OffsetRect(&c, 0, previous.bottom - c.bottom);
  m_rcTrack = c;
  if (m_hTrackDC) DrawResizeFrame(m_hTrackDC, m_rcTrack, &m_rcLastDrawn);
}

void WHalvoMiniFrameWnd::StopTracking() {
  m_bTracking = FALSE;
  EraseResizeFrame(m_hTrackDC, &m_rcLastDrawn);
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  ReleaseResizeDC(&m_hTrackDC, &m_bTrackLocked);
}

LRESULT WHalvoMiniFrameWnd::OnCaptureChangedMsg(WPARAM, LPARAM lParam) {
  // A resize waiting for input learns of the lost capture at once.
  if (m_bTracking && HWND(lParam) != m_hWnd) ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
  return Default();
}

LRESULT WHalvoMiniFrameWnd::OnGetMinMaxInfoMsg(WPARAM wParam, LPARAM lParam) {
  LRESULT r = Default();
  // The frame fits its bar, however small: no minimum beyond its borders.
  if (auto* mm = reinterpret_cast<MINMAXINFO*>(lParam)) {
    RECT none{0, 0, 0, 0};
    CalcWindowRect(&none);
    mm->ptMinTrackSize = POINT{none.right - none.left, none.bottom - none.top};
  }
  (void)wParam;
  return r;
}

// ---- WFloatFrame ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(WFloatFrame, CMiniDockFrameWnd)
  ON_WM_NCLBUTTONDOWN()
  ON_WM_NCLBUTTONDBLCLK()
  ON_WM_NCHITTEST()
  ON_WM_WINDOWPOSCHANGING()
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChangedMsg)
END_MESSAGE_MAP()

WToolBar* WFloatFrame::OwnerToolBar() const {
  if (!m_hWnd) return nullptr;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  if (!owner) owner = ::GetParent(m_hWnd);
  if (CWnd* w = owner ? CWnd::FromHandlePermanent(owner) : nullptr)
    if (w->IsKindOf(RUNTIME_CLASS(WToolBar))) return static_cast<WToolBar*>(w);
  // The platform's floating frames are owned by the dock site: the bar is
  // the one their dock bar holds.
  for (const auto& row : m_wndDockBar.GetRows())
    for (CControlBar* bar : row)
      if (bar->IsKindOf(RUNTIME_CLASS(WToolBar))) return static_cast<WToolBar*>(bar);
  return nullptr;
}

LRESULT WFloatFrame::OnNcHitTest(CPoint point) { return FoldCornerHit(m_hWnd, Default(), POINT{point.x, point.y}); }

void WFloatFrame::OnWindowPosChanging(WINDOWPOS* pos) {
  if (pos && (pos->flags & SWP_SHOWWINDOW)) {
    WToolBar* bar = OwnerToolBar();
    if (bar && bar->m_bKeepFloatHidden) pos->flags &= ~UINT(SWP_SHOWWINDOW);
  }
  Default();
}

void WFloatFrame::OnNcLButtonDown(UINT nHitTest, CPoint point) {
  if (WToolBar* bar = OwnerToolBar()) {
    if (nHitTest == HTCAPTION) {
      bar->BeginDrag(point.x, point.y);
      return;
    }
    if (IsEdge(nHitTest)) {
      TrackEdge(nHitTest, POINT{point.x, point.y});
      return;
    }
  }
  Default();
}

void WFloatFrame::OnNcLButtonDblClk(UINT nHitTest, CPoint) {
  WToolBar* bar = OwnerToolBar();
  if (bar && nHitTest == HTCAPTION) {
    bar->Dock(0, nullptr);
    return;
  }
  Default();
}

BOOL WFloatFrame::TrackEdge(UINT edge, POINT screen) {
  WToolBar* bar = OwnerToolBar();
  if (!bar || !IsEdge(edge) || !m_hWnd) return FALSE;
  HWND holder = ::GetCapture();
  if (holder && holder != m_hWnd) return FALSE;
  ToolbarDispatchPendingPaints();
  ::GetWindowRect(m_hWnd, &m_rcTrack);
  m_nTrackEdge = edge;
  m_ptLast = screen;
  m_rcClient = ClientScreenRect(m_hWnd);
  const RECT& c = m_rcClient;
  switch (edge) {
    case HTLEFT: m_ptAnchor = POINT{screen.x - c.left, 0}; break;
    case HTRIGHT: m_ptAnchor = POINT{screen.x - c.right, 0}; break;
    case HTTOP: m_ptAnchor = POINT{0, screen.y - c.top}; break;
    default: m_ptAnchor = POINT{0, screen.y - c.bottom}; break;
  }
  SetRectEmpty(&m_rcLastDrawn);
  HWND desktop = GetDesktopWindow();
  m_bTrackLocked = LockWindowUpdate(desktop);
  m_hTrackDC = ::GetDCEx(desktop, nullptr, DCX_WINDOW | DCX_CACHE | (m_bTrackLocked ? DCX_LOCKWINDOWUPDATE : 0));
  m_bTracking = TRUE;
  ToolbarTakeCapture(m_hWnd, &m_rcSavedClip);  // free: checked above
  if (!ToolbarRunCaptureLoop(m_hWnd, *this, nullptr)) return FALSE;
  StopTracking();
  bar->AdjustFloatRect(&m_rcClient, FALSE);
  bar->RecalcParentFrame(TRUE);
  ::SetWindowPos(m_hWnd, nullptr, m_rcTrack.left, m_rcTrack.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

void WFloatFrame::ResizeStep(POINT p) {
  WToolBar* bar = OwnerToolBar();
  if (!bar) return;
  m_ptLast = p;
  const RECT previous = m_rcTrack;
  RECT c = ClientScreenRect(m_hWnd);
  switch (m_nTrackEdge) {
    case HTLEFT: c.left = p.x - m_ptAnchor.x; break;
    case HTRIGHT: c.right = p.x - m_ptAnchor.x; break;
    case HTTOP: c.top = p.y - m_ptAnchor.y; break;
    default: c.bottom = p.y - m_ptAnchor.y; break;
  }
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  bar->AdjustFloatRect(&c, TRUE);
  m_rcClient = c;
  CalcWindowRect(&c);
  if (m_nTrackEdge == HTLEFT) OffsetRect(&c, previous.right - c.right, 0);
  if (m_nTrackEdge == HTTOP) OffsetRect(&c, 0, previous.bottom - c.bottom);
  m_rcTrack = c;
  if (m_hTrackDC) DrawResizeFrame(m_hTrackDC, m_rcTrack, &m_rcLastDrawn);
}

void WFloatFrame::StopTracking() {
  m_bTracking = FALSE;
  EraseResizeFrame(m_hTrackDC, &m_rcLastDrawn);
  const BOOL held = m_hTrackDC != nullptr;
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (held) ClipCursor(IsRectEmpty(&m_rcSavedClip) ? nullptr : &m_rcSavedClip);
  ReleaseResizeDC(&m_hTrackDC, &m_bTrackLocked);
}

LRESULT WFloatFrame::OnCaptureChangedMsg(WPARAM, LPARAM lParam) {
  if (m_bTracking && HWND(lParam) != m_hWnd) ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
  return Default();
}
