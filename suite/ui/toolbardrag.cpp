// Moving a WHalvoToolBar by dragging: the candidate frames, the target
// side under the cursor, the frame drawn on the desktop and the tracking
// loop.  The loop runs with the mouse captured, dispatches what it does not
// use, ends on Esc, the right button or a lost capture, and posts a
// WM_QUIT it meets back to the queue.
#include "platform/mfc/app.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/miniframe.h"
#include "platform/user/userhooks.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/ui/captureloop.h"
#include "suite/ui/toolbar.h"

namespace {

// A drag keeps three candidate rectangles in screen coordinates, for the horizontal, vertical and
// floating shapes, and shows the one that fits the current target. BeginDrag sets them up, takes
// the desktop DC and stays in DragLoop until the drag is over. Each mouse move goes through
// DragTo, which asks DragTargetAt for the side, moves the rectangles and redraws. m_rcLastDrawn
// and its companions remember what is on the screen, so the next draw can wipe it. EndDrag calls
// StopDrag first and then docks, moves or floats the bar from the same rectangles.
void CentreOn(RECT& r, POINT p) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  OffsetRect(&r, p.x - cx, p.y - cy);
}

BOOL Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// BeginDrag runs this before the desktop is locked, so windows can finish painting before the
// frame is drawn over them.
void ToolbarDispatchPendingPaints() {
  MSG msg;
  // The count limits the loop, because Windows goes on producing WM_PAINT for a window that does
  // not validate its update region.
  for (int n = 0; n < 256 && PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++n) {
    // A WM_QUIT comes whatever the filter: posted again for the loop.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      return;
    }
    DispatchMessageA(&msg);
  }
}

// Returns FALSE with nothing changed, and savedClip unfilled, when another window holds the
// capture.
BOOL ToolbarTakeCapture(HWND tracker, RECT* savedClip) {
  HWND holder = ::GetCapture();
  if (holder && holder != tracker) return FALSE;
  ::SetCapture(tracker);
  GetClipCursor(savedClip);
  RECT work{};
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) ClipCursor(&work);
  return TRUE;
}

void ToolbarReleaseCapture(HWND tracker, const RECT& savedClip) {
  if (tracker && ::GetCapture() == tracker) ::ReleaseCapture();
  ClipCursor(IsRectEmpty(&savedClip) ? nullptr : &savedClip);
}

// The lock keeps other windows from painting over the frame, and DCX_LOCKWINDOWUPDATE lets this DC
// draw in spite of it. The lock can fail, as Windows allows one at a time; the DC is then taken
// without that flag.
HDC ToolbarTakeDesktopDC(BOOL* locked) {
  HWND desktop = GetDesktopWindow();
  *locked = LockWindowUpdate(desktop);
  return ::GetDCEx(desktop, nullptr, DCX_WINDOW | DCX_CACHE | (*locked ? DCX_LOCKWINDOWUPDATE : 0));
}

// Unlocks only when this drag got the lock, and nulls the DC, which StopDrag reads as nothing left
// to undo.
void ToolbarReleaseDesktopDC(HDC* dc, BOOL* locked) {
  if (*locked) LockWindowUpdate(nullptr);
  *locked = FALSE;
  ::ReleaseDC(GetDesktopWindow(), *dc);
  *dc = nullptr;
}

// Returns 1 when the left button is released and 0 for every other end. Cancel has run before each
// return of 0; after a 1 the capture is still held and the caller must clean up.
int ToolbarRunCaptureLoop(HWND tracker, ToolbarCaptureSteps& steps, POINT* release) {
  MSG msg;
  for (;;) {
    UserModalIdle(nullptr, 0, 0);
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      PostQuitMessage(int(msg.wParam));
      steps.Cancel();
      return 0;
    }
    // The capture can be lost while a message is dispatched, so it is tested after each fetch; the
    // message in hand is still passed on.
    if (::GetCapture() != tracker) {
      steps.Cancel();
      DispatchMessageA(&msg);
      return 0;
    }
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_KEYUP:
        if (msg.wParam == VK_ESCAPE && msg.message == WM_KEYDOWN) {
          steps.Cancel();
          return 0;
        }
        if (msg.wParam == VK_CONTROL) steps.ControlKey(msg.message == WM_KEYDOWN, msg.pt);
        break;
      // Swallowed, so that Alt, for one, cannot open a menu during the drag.
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
      case WM_CHAR:
        break;
      case WM_RBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
        steps.Cancel();
        return 0;
      case WM_MOUSEMOVE:
      case WM_NCMOUSEMOVE:
      case WM_LBUTTONUP:
      case WM_NCLBUTTONUP: {
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        // Client messages carry client coordinates, the WM_NC ones already screen coordinates.
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) ::ClientToScreen(msg.hwnd ? msg.hwnd : tracker, &p);
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
          steps.Move(p);
          break;
        }
        if (release) *release = p;
        return 1;
      }
      default:
        DispatchMessageA(&msg);
        break;
    }
  }
}

void WHalvoToolBar::DoNothing() {}

void WHalvoToolBar::BeginDrag(int x, int y) {
  if (!m_hWnd || !m_pOwnerFrame) return;
  ToolbarDispatchPendingPaints();
  m_bDragging = TRUE;
  SetRectEmpty(&m_rcLastDrawn);
  m_sizeLastBorder = SIZE{0, 0};
  m_ptDragStart = m_ptDragCurrent = POINT{x, y};
  m_bInStartSquare = TRUE;
  m_bCtrlHeld = FALSE;
  BOOL floating = IsFloatingBar();
  HWND moving = floating && FloatingFrameWindow() ? FloatingFrameWindow() : m_hWnd;
  RECT w;
  ::GetWindowRect(moving, &w);
  m_rcDragHorz = RECT{w.left, w.top, w.left + m_sizeHorz.cx, w.top + m_sizeHorz.cy};
  m_rcDragVert = RECT{w.left, w.top, w.left + m_sizeVert.cx, w.top + m_sizeVert.cy};
  if (floating) {
    m_rcDragFloat = w;
  } else {
    // The floating size grown by the borders a floating frame of the
    // frame's class puts around its client area.
    RECT r{w.left, w.top, w.left + m_sizeFloat.cx, w.top + m_sizeFloat.cy};
    // A temporary frame is created just to be measured. If its window starts at x 100 and its
    // client area at 103, the left edge moves out by 3. After a CException the size stays without
    // borders and the drag goes on.
    try {
      CMiniDockFrameWnd* temp = m_pOwnerFrame->CreateFloatingFrame(0x1000);
      if (temp && temp->m_hWnd) {
        RECT wr, cr;
        ::GetWindowRect(temp->m_hWnd, &wr);
        ::GetClientRect(temp->m_hWnd, &cr);
        POINT origin{0, 0};
        ::ClientToScreen(temp->m_hWnd, &origin);
        r.left -= origin.x - wr.left;
        r.top -= origin.y - wr.top;
        r.right += wr.right - (origin.x + cr.right);
        r.bottom += wr.bottom - (origin.y + cr.bottom);
        temp->DestroyWindow();
      }
    } catch (CException* e) {
      e->Delete();
    }
    m_rcDragFloat = r;
  }
  m_hDragDC = ToolbarTakeDesktopDC(&m_bDesktopLocked);
  m_nDragTarget = DragTargetAt(m_ptDragStart);
  DragTo(x, y);
  DragLoop();
}

int WHalvoToolBar::DragTargetAt(POINT p) {
  if (m_bCtrlHeld) return TB_SIDE_FLOAT;
  int thumb = GetSystemMetrics(SM_CXHTHUMB);
  RECT square{p.x - thumb, p.y - thumb, p.x + thumb, p.y + thumb};
  // Until the cursor is more than thumb pixels from the start on either axis, the bar keeps its
  // present side. With a thumb of 17 and a start at x 100, 117 is still inside and 118 is out.
  // Once cleared, the flag stays so for the rest of the drag.
  if (m_bInStartSquare) {
    POINT s = m_ptDragStart;
    if (s.x >= square.left && s.x <= square.right && s.y >= square.top && s.y <= square.bottom) return m_nDockSide;
    m_bInStartSquare = FALSE;
  }
  static const int sides[4] = {TB_SIDE_TOP, TB_SIDE_BOTTOM, TB_SIDE_LEFT, TB_SIDE_RIGHT};
  // The first side hit wins, so in a corner the top comes before the left.
  for (int side : sides) {
    CWnd* dock = ToolbarDockBarOf(m_pOwnerFrame, side);
    if (!dock || !dock->m_hWnd) continue;
    RECT r;
    ::GetWindowRect(dock->m_hWnd, &r);
    if (CControlBar* anchor = ToolbarAnchorBarOnSide(m_pOwnerFrame, side)) {
      RECT a;
      ::GetWindowRect(anchor->m_hWnd, &a);
      if (side == TB_SIDE_TOP) r.bottom = a.bottom;
      else if (side == TB_SIDE_BOTTOM) r.top = a.top;
      else if (side == TB_SIDE_LEFT) r.right = a.right;
      else r.left = a.left;
    }
    // An empty dock bar may have no thickness; one pixel keeps it reachable.
    if (r.right - r.left < 1) r.right = r.left + 1;
    if (r.bottom - r.top < 1) r.bottom = r.top + 1;
    CRect normal(r);
    normal.NormalizeRect();
    if (Overlap(normal, square)) return side;
  }
  return TB_SIDE_FLOAT;
}

void WHalvoToolBar::DragTo(int x, int y) {
  POINT p{x, y};
  int dx = x - m_ptDragCurrent.x, dy = y - m_ptDragCurrent.y;
  m_ptDragCurrent = p;
  m_nDragTarget = DragTargetAt(p);
  // The rectangle being shown moves by the mouse offset and so keeps its grip point. The others
  // are centred on the cursor, ready to appear under it when the target changes.
  switch (m_nDragTarget) {
    case TB_SIDE_FLOAT:
      CentreOn(m_rcDragHorz, p);
      CentreOn(m_rcDragVert, p);
      OffsetRect(&m_rcDragFloat, dx, dy);
      break;
    case TB_SIDE_LEFT:
    case TB_SIDE_RIGHT:
      CentreOn(m_rcDragHorz, p);
      OffsetRect(&m_rcDragVert, dx, dy);
      CentreOn(m_rcDragFloat, p);
      break;
    default:
      OffsetRect(&m_rcDragHorz, dx, dy);
      CentreOn(m_rcDragVert, p);
      CentreOn(m_rcDragFloat, p);
      break;
  }
  DrawDragFrame(FALSE);
}

void ToolbarDragFrameShape(BOOL floating, const RECT& floatRect, const RECT& dockedRect, RECT* frame, SIZE* border,
                           BOOL* halftone) {
  if (floating) {
    *frame = floatRect;
    InflateRect(frame, -1, -1);
    *border = SIZE{GetSystemMetrics(SM_CXFRAME) - 1, GetSystemMetrics(SM_CYFRAME) - 1};
    *halftone = TRUE;
  } else {
    *frame = dockedRect;
    *border = SIZE{1, 1};
    *halftone = FALSE;
  }
}

void ToolbarDrawDragTrail(HDC hdc, RECT frame, SIZE border, BOOL halftone, BOOL erase, RECT* lastDrawn,
                          SIZE* lastBorder, BOOL* lastHalftone) {
  if (!hdc) return;
  // Erasing draws the old rectangle again with a zero border: the new frame then has no area, and
  // DrawDragRect just removes the old one.
  if (erase) {
    frame = *lastDrawn;
    border = SIZE{0, 0};
    halftone = *lastHalftone;
  }
  CDC dc;
  dc.Attach(hdc);
  CBrush white, whiteLast;
  white.m_hObject = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  whiteLast.m_hObject = white.m_hObject;
  BOOL hadLast = !IsRectEmpty(lastDrawn);
  dc.DrawDragRect(&frame, border, hadLast ? lastDrawn : nullptr, *lastBorder, halftone ? nullptr : &white,
                  *lastHalftone ? nullptr : &whiteLast);
  // Stock brushes are never deleted.
  white.m_hObject = nullptr;
  whiteLast.m_hObject = nullptr;
  // Without the detach, the CDC destructor would delete a DC that must go back through ReleaseDC.
  dc.Detach();
  if (erase) {
    SetRectEmpty(lastDrawn);
    *lastBorder = SIZE{0, 0};
  } else {
    *lastDrawn = frame;
    *lastBorder = border;
    *lastHalftone = halftone;
  }
}

void WHalvoToolBar::DrawDragFrame(BOOL erase) {
  if (!m_hDragDC) return;
  RECT frame;
  SIZE border;
  BOOL halftone;
  ToolbarDragFrameShape(m_nDragTarget == TB_SIDE_FLOAT, m_rcDragFloat,
                        ToolbarSideIsHorizontal(m_nDragTarget) ? m_rcDragHorz : m_rcDragVert, &frame, &border,
                        &halftone);
  ToolbarDrawDragTrail(m_hDragDC, frame, border, halftone, erase, &m_rcLastDrawn, &m_sizeLastBorder,
                       &m_bLastHalftone);
}

int WHalvoToolBar::DragLoop() {
  if (!ToolbarTakeCapture(m_hWnd, &m_rcSavedClip)) {
    StopDrag();
    return 0;
  }
  struct Steps : ToolbarCaptureSteps {
    WHalvoToolBar* bar;
    void Move(POINT p) override { bar->DragTo(p.x, p.y); }
    void ControlKey(BOOL down, POINT) override {
      // A held key repeats WM_KEYDOWN; the repeats change nothing.
      if (down == bar->m_bCtrlHeld) return;
      bar->m_bCtrlHeld = down;
      bar->m_nDragTarget = bar->DragTargetAt(bar->m_ptDragCurrent);
      bar->DrawDragFrame(FALSE);
    }
    void Cancel() override { bar->StopDrag(); }
  } steps;
  steps.bar = this;
  if (!ToolbarRunCaptureLoop(m_hWnd, steps, nullptr)) return 0;
  EndDrag();
  return 1;
}

void WHalvoToolBar::StopDrag() {
  m_bDragging = FALSE;
  if (!m_hDragDC) return;
  // The frame is erased while the DC and the lock are still there; a second call has already
  // returned on the null DC.
  DrawDragFrame(TRUE);
  ToolbarReleaseCapture(m_hWnd, m_rcSavedClip);
  ToolbarReleaseDesktopDC(&m_hDragDC, &m_bDesktopLocked);
}

void WHalvoToolBar::EndDrag() {
  // Unlocks the desktop before windows move; the target and the rectangles keep their last values.
  StopDrag();
  CFrameWnd* frame = m_pOwnerFrame;
  if (!frame) return;
  if (m_nDragTarget != TB_SIDE_FLOAT) {
    UINT id = ToolbarDockBarIdOfSide(m_nDragTarget);
    RECT r = ToolbarSideIsHorizontal(m_nDragTarget) ? m_rcDragHorz : m_rcDragVert;
    AvoidAnchorBar(&r, id);
    ToolbarDockBar(frame, this, id, &r);
    frame->RecalcLayout();
    ToolbarRelayoutDocks(frame);
  } else if (IsFloatingBar()) {
    if (HWND f = FloatingFrameWindow())
      ::SetWindowPos(f, nullptr, m_rcDragFloat.left, m_rcDragFloat.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    ToolbarFloatBar(frame, this, m_rcDragFloat.left, m_rcDragFloat.top,
                    (m_dwDockStyle & CBRS_FLOAT_MULTI) | CBRS_ALIGN_TOP);
  }
  if (ToolbarGetSwitches().customiseDialogOpen && AfxGetApp()) AfxGetApp()->OnIdle(0);
  if (frame->m_hWnd) ::SetFocus(frame->m_hWnd);
}
