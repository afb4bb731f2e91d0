// WToolBar: creation, titles, layouts, docking and floating, and its dock
// drag.  The drag loop runs with the mouse captured, dispatches what it
// does not use, ends on Esc, the right button or a lost capture, and posts
// a WM_QUIT it meets back to the queue.
#include "suite/ui/wtoolbar.h"

#include "suite/ui/captureloop.h"
#include "suite/ui/toolbar.h"

#include "platform/mfc/cdc.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/miniframe.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

// Runs a toolbar's drag from the button press to its drop. A press on the bar enters BeginDrag,
// which measures the possible outlines and then stays in DragLoop until the gesture is over. Each
// pointer move or Ctrl change goes through DragTo, which picks a target with DockTarget, updates
// that target's rectangle and redraws the outline. A drop goes to EndDrag, which stops the drag
// and then hands the rectangle to Dock or Float, or moves the existing floating frame. The
// rectangles and the target live in members, so they outlast StopDrag.
IMPLEMENT_DYNAMIC(WToolBar, CToolBar)

namespace {

// DockTarget tries the ids in this order, so near a corner where two edges are in reach the top or
// bottom one wins over a side.
constexpr UINT kDockIds[4] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                              AFX_IDW_DOCKBAR_RIGHT};

// With r at 0,0 to 100,20 and p at 200,50 the centre is 50,10, so r moves by 150,40 to 150,40 to
// 250,60. The size stays the same.
void CentreOn(RECT& r, POINT p) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  OffsetRect(&r, p.x - cx, p.y - cy);
}

// Right and bottom edges are exclusive: rectangles that only touch do not meet, and neither do two
// empty ones at the same place.
BOOL Meet(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

WToolBar::WToolBar() = default;
WToolBar::~WToolBar() { StopDrag(); }

BOOL WToolBar::Create(CFrameWnd* parent, DWORD style, UINT id) {
  m_pSite = parent;
  return CToolBar::Create(parent, style, id);
}

// A floating bar sits in a dock bar whose parent is the floating frame, hence the step through the
// dock bar's window.
HWND WToolBar::FloatingFrame() const {
  if (!m_hWnd || !IsFloating() || !m_pDockBar->m_hWnd) return nullptr;
  return ::GetParent(m_pDockBar->m_hWnd);
}

void WToolBar::SetTitle(LPCSTR text) {
  if (!m_hWnd) return;
  ::SetWindowTextA(m_hWnd, text);
  if (!IsFloating()) return;
  ::SetWindowTextA(m_pDockBar->m_hWnd, text);
  if (HWND f = FloatingFrame()) ::SetWindowTextA(f, text);
}

void WToolBar::RecalcParentFrame(BOOL notify) {
  if (CFrameWnd* f = GetParentFrame()) f->RecalcLayout(notify);
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL WToolBar::IsDockedVert() const { return !IsFloating() && !(m_dwStyle & CBRS_ORIENT_HORZ); }
BOOL WToolBar::IsDockedHorz() const { return !IsFloating() && (m_dwStyle & CBRS_ORIENT_HORZ); }
BOOL WToolBar::IsDockedHorzId() const {
  return m_nDockBarId == AFX_IDW_DOCKBAR_TOP || m_nDockBarId == AFX_IDW_DOCKBAR_BOTTOM;
}

// The call must name CToolBar: an unqualified one would reach the override below, which calls back
// here without end.
CSize WToolBar::CalcHorzLayout() { return CToolBar::CalcFixedLayout(FALSE, TRUE); }
CSize WToolBar::CalcVertLayout() { return CToolBar::CalcFixedLayout(FALSE, FALSE); }
CSize WToolBar::CalcFloatLayout(BOOL horizontal) { return horizontal ? CalcHorzLayout() : CalcVertLayout(); }
CSize WToolBar::CalcFixedLayout(BOOL, BOOL bHorz) {
  if (IsFloating()) return CalcFloatLayout(bHorz);
  return bHorz ? CalcHorzLayout() : CalcVertLayout();
}
void WToolBar::AdjustFloatRect(RECT*, BOOL) {}
BOOL WToolBar::CanDockHere() { return TRUE; }
BOOL WToolBar::CanFloatHere() { return TRUE; }

// The id and rectangle are remembered even when there is no site yet, so a later call with 0 and
// null docks with them.
void WToolBar::Dock(UINT dockBarId, const RECT* rect) {
  if (dockBarId) m_nDockBarId = dockBarId;
  if (rect) {
    m_rcDocked = *rect;
    m_bHasDockedRect = TRUE;
  }
  if (!m_pSite || !m_nDockBarId) return;
  m_pSite->DockControlBar(this, m_nDockBarId, m_bHasDockedRect ? &m_rcDocked : nullptr);
  m_pSite->RecalcLayout();
}

void WToolBar::Float(int x, int y, DWORD style) {
  // Kept before the site is checked, so that FloatAgain can use the point later.
  m_ptFloat = POINT{x, y};
  if (m_pSite) m_pSite->FloatControlBar(this, CPoint(x, y), style);
}

void WToolBar::FloatAgain(DWORD style) { Float(m_ptFloat.x, m_ptFloat.y, style); }

// While the start point lies within one thumb width of the pointer, the target is where the bar
// already is, so a small slip moves nothing. With a thumb of 10 and a start at x 100, x 110 still
// holds it and x 111 does not.
UINT WToolBar::DockTarget(POINT p) {
  const int thumb = GetSystemMetrics(SM_CXHTHUMB);
  RECT square{p.x - thumb, p.y - thumb, p.x + thumb, p.y + thumb};
  if (m_bInStartSquare) {
    if (m_ptStart.x >= square.left && m_ptStart.x <= square.right && m_ptStart.y >= square.top &&
        m_ptStart.y <= square.bottom) {
      if (IsFloating()) return AFX_IDW_DOCKBAR_FLOAT;
      if (m_pDockBar && m_pDockBar->m_hWnd) return UINT(::GetDlgCtrlID(m_pDockBar->m_hWnd));
      return m_nDockBarId ? m_nDockBarId : AFX_IDW_DOCKBAR_FLOAT;
    }
    // Cleared for the rest of the drag: coming back to the start point is then tested against the
    // dock bars like any other place.
    m_bInStartSquare = FALSE;
  }
  for (UINT id : kDockIds) {
    CControlBar* dock = m_pSite ? m_pSite->GetControlBar(id) : nullptr;
    if (!dock || !dock->m_hWnd) continue;
    RECT r;
    ::GetWindowRect(dock->m_hWnd, &r);
    // The dock bar's outer edge line.
    if (id == AFX_IDW_DOCKBAR_TOP) r.bottom = r.top + 1;
    else if (id == AFX_IDW_DOCKBAR_BOTTOM) r.top = r.bottom - 1;
    else if (id == AFX_IDW_DOCKBAR_LEFT) r.right = r.left + 1;
    else r.left = r.right - 1;
    // An empty dock bar can have no width or height; one pixel is given back so that Meet can
    // still find it.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    if (Meet(r, square)) return id;
  }
  return AFX_IDW_DOCKBAR_FLOAT;
}

int WToolBar::BeginDrag(int x, int y) {
  if (!m_hWnd || !m_pSite) return 0;
  ToolbarDispatchPendingPaints();
  m_bDragging = TRUE;
  // An empty last rectangle tells the first draw that there is no earlier outline to take away.
  SetRectEmpty(&m_rcLastDrawn);
  m_sizeLastBorder = SIZE{0, 0};
  m_ptStart = m_ptCurrent = POINT{x, y};
  m_bInStartSquare = TRUE;
  m_bCtrlHeld = FALSE;
  RECT w;
  ::GetWindowRect(m_hWnd, &w);
  const CSize horz = CalcHorzLayout(), vert = CalcVertLayout();
  m_rcHorz = RECT{w.left, w.top, w.left + horz.cx, w.top + horz.cy};
  m_rcVert = RECT{w.left, w.top, w.left + vert.cx, w.top + vert.cy};
  if (HWND f = FloatingFrame()) {
    ::GetWindowRect(f, &m_rcFloat);
  } else {
    // A docked bar has no floating frame to measure, so a temporary one turns the layout's client
    // size into an outer window size. If that throws, the drag goes on with the rectangle as it
    // stands.
    const CSize fl = CalcFloatLayout(TRUE);
    RECT r{w.left, w.top, w.left + fl.cx, w.top + fl.cy};
    try {
      CMiniDockFrameWnd* temp = m_pSite->CreateFloatingFrame(0x1000);
      temp->CalcWindowRect(&r);
      temp->DestroyWindow();
    } catch (CException* e) {
      e->Delete();
    }
    m_rcFloat = r;
  }
  m_hDragDC = ToolbarTakeDesktopDC(&m_bDesktopLocked);
  m_nTarget = DockTarget(m_ptStart);
  DragTo(x, y);
  return DragLoop();
}

void WToolBar::DragTo(int x, int y) {
  const POINT p{x, y};
  // Taken before m_ptCurrent is overwritten. The calls from BeginDrag and the Ctrl key pass the
  // current point, so the shift is 0 and only the target can change.
  const int dx = x - m_ptCurrent.x, dy = y - m_ptCurrent.y;
  m_ptCurrent = p;
  m_nTarget = m_bCtrlHeld ? AFX_IDW_DOCKBAR_FLOAT : DockTarget(p);
  if (m_nTarget == AFX_IDW_DOCKBAR_FLOAT) {
    OffsetRect(&m_rcFloat, dx, dy);
  } else {
    // Over a dock bar the floating outline follows by its centre, so it appears around the pointer
    // when the target becomes floating again.
    CentreOn(m_rcFloat, p);
    CControlBar* dock = m_pSite->GetControlBar(m_nTarget);
    RECT d{0, 0, 0, 0};
    if (dock && dock->m_hWnd) ::GetWindowRect(dock->m_hWnd, &d);
    const CSize horz = CalcHorzLayout(), vert = CalcVertLayout();
    // The outline runs the whole length of the dock bar and is as thick as the bar's layout,
    // growing inwards from the outer edge. A top dock bar at 0,50 to 800,50 and a layout height of
    // 28 give 0,50 to 800,78.
    switch (m_nTarget) {
      case AFX_IDW_DOCKBAR_TOP: m_rcHorz = RECT{d.left, d.top, d.right, d.top + horz.cy}; break;
      case AFX_IDW_DOCKBAR_BOTTOM: m_rcHorz = RECT{d.left, d.bottom - horz.cy, d.right, d.bottom}; break;
      case AFX_IDW_DOCKBAR_LEFT: m_rcVert = RECT{d.left, d.top, d.left + vert.cx, d.bottom}; break;
      default: m_rcVert = RECT{d.right - vert.cx, d.top, d.right, d.bottom}; break;
    }
  }
  DrawFrame(FALSE);
}

void WToolBar::DrawFrame(BOOL erase) {
  if (!m_hDragDC) return;
  RECT frame;
  SIZE border;
  BOOL halftone;
  ToolbarDragFrameShape(m_nTarget == AFX_IDW_DOCKBAR_FLOAT, m_rcFloat,
                        (m_nTarget == AFX_IDW_DOCKBAR_TOP || m_nTarget == AFX_IDW_DOCKBAR_BOTTOM) ? m_rcHorz : m_rcVert,
                        &frame, &border, &halftone);
  ToolbarDrawDragTrail(m_hDragDC, frame, border, halftone, erase, &m_rcLastDrawn, &m_sizeLastBorder,
                       &m_bLastHalftone);
}

int WToolBar::DragLoop() {
  if (!ToolbarTakeCapture(m_hWnd, &m_rcSavedClip)) {
    StopDrag();
    return 0;
  }
  struct Steps : ToolbarCaptureSteps {
    WToolBar* bar;
    void Move(POINT p) override { bar->DragTo(p.x, p.y); }
    void ControlKey(BOOL down, POINT) override {
      bar->m_bCtrlHeld = down;
      bar->DragTo(bar->m_ptCurrent.x, bar->m_ptCurrent.y);
    }
    void Cancel() override { bar->StopDrag(); }
  } steps;
  steps.bar = this;
  if (!ToolbarRunCaptureLoop(m_hWnd, steps, nullptr)) return 0;
  EndDrag();
  return 1;
}

void WToolBar::StopDrag() {
  // Cleared before the capture is released, so the WM_CAPTURECHANGED this brings does not make
  // WindowProc post a message.
  m_bDragging = FALSE;
  if (!m_hDragDC) return;
  // The outline is erased while the device context is still held, since DrawFrame does nothing
  // without one.
  DrawFrame(TRUE);
  ToolbarReleaseCapture(m_hWnd, m_rcSavedClip);
  ToolbarReleaseDesktopDC(&m_hDragDC, &m_bDesktopLocked);
}

void WToolBar::EndDrag() {
  // Comes first so that the outline is gone before docking or floating rearranges the windows
  // beneath it.
  StopDrag();
  if (m_nTarget != AFX_IDW_DOCKBAR_FLOAT) {
    RECT r = (m_nTarget == AFX_IDW_DOCKBAR_TOP || m_nTarget == AFX_IDW_DOCKBAR_BOTTOM) ? m_rcHorz : m_rcVert;
    Dock(m_nTarget, &r);
  } else if (HWND f = FloatingFrame()) {
    ::SetWindowPos(f, nullptr, m_rcFloat.left, m_rcFloat.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    Float(m_rcFloat.left, m_rcFloat.top, CBRS_ALIGN_TOP);
  }
}

LRESULT WToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      // The signed macros keep negative coordinates right, and the drag works in screen
      // coordinates throughout. BeginDrag returns only when the drag is over, and the base class
      // does not see the press.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ::ClientToScreen(m_hWnd, &p);
      BeginDrag(p.x, p.y);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // A drag waiting for input learns of the lost capture at once.
      if (m_bDragging && HWND(lParam) != m_hWnd) ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
      break;
    default:
      break;
  }
  return CToolBar::WindowProc(message, wParam, lParam);
}
