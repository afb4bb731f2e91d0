// The render preview's frame and child, and the render command's steps
// that make, bind, place and destroy them.
#include "app/shell/preview.h"

#include <algorithm>
#include <string>

#include "app/edit/vwframe.h"
#include "app/edit/vwwindows.h"
#include "app/shell/sceneframe.h"
#include "app/shell/sceneview.h"
#include "app/shell/vexaapp.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winuser.h"
#include "render/view.h"

IMPLEMENT_DYNCREATE(CParentFrame, CFrameWnd)
IMPLEMENT_DYNAMIC(CPreviewChild, CWnd)

namespace {

// Setting no flags leaves the mode word as it is and just returns it.
uint32_t ModeWord() { return TbSetModeFlags(0, 1); }

// Applies a rectangle as the window's normal placement without changing
// whether it is shown.
void PlaceNormal(HWND hwnd, const RECT& rect) {
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!::GetWindowPlacement(hwnd, &wp)) return;
  wp.rcNormalPosition = rect;
  // For a hidden window the placement still carries a command that shows it, so writing it back
  // unchanged would make the window appear.
  if (!::IsWindowVisible(hwnd)) wp.showCmd = SW_HIDE;
  ::SetWindowPlacement(hwnd, &wp);
}

// Null while the frame has no child yet, as with the messages that arrive during the frame's own
// creation; callers then skip their work.
HWND ChildOf(HWND frame) {
  HWND child = ::GetDlgItem(frame, int(kPreviewChildId));
  return child && ::IsWindow(child) ? child : nullptr;
}

// The preview frame made last and not destroyed yet.
CParentFrame* gShownFrame = nullptr;

std::string PreviewTitle() {
  // Starts empty, so a title that cannot be loaded gives an empty caption.
  char buffer[256] = "";
  HINSTANCE module = AppResourceInstance ? AppResourceInstance : AfxGetResourceHandle();
  ::LoadStringA(module, kTxtPreviewTitle, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

// --- The frame -------------------------------------------------------------------------

CParentFrame::CParentFrame() { m_bAutoDelete = TRUE; }
CParentFrame::~CParentFrame() = default;

void CParentFrame::UpdateScrollBars() {
  HWND frame = GetSafeHwnd();
  HWND child = frame ? ChildOf(frame) : nullptr;
  if (!child) return;
  RECT inner{}, outer{};
  ::GetClientRect(child, &inner);
  ::GetClientRect(frame, &outer);
  // Positive where the child is larger than the client area, negative where it is smaller. A child
  // of 800 x 300 in a client area of 640 x 340 gives dx = 160, a scroll range of 0 to 160, and dy
  // = -40, which takes 40 off the frame's height.
  const int dy = (inner.bottom - inner.top) - (outer.bottom - outer.top);
  const int dx = (inner.right - inner.left) - (outer.right - outer.left);
  if (dy >= 1) ::SetScrollRange(frame, SB_VERT, 0, dy, FALSE);
  if (dx >= 1) ::SetScrollRange(frame, SB_HORZ, 0, dx, FALSE);
  // Shrinking the frame sends WM_SIZE, which leads back into UpdateScrollBars. A difference of 0
  // leaves the rectangle as it was, so the nested call has nothing more to shrink.
  if (dy < 1 || dx < 1) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    if (::GetWindowPlacement(frame, &wp)) {
      RECT r = wp.rcNormalPosition;
      if (dy < 1) r.bottom += dy;
      if (dx < 1) r.right += dx;
      PlaceNormal(frame, r);
    }
  }
  ::ShowScrollBar(frame, SB_VERT, dy > 0);
  ::ShowScrollBar(frame, SB_HORZ, dx > 0);
}

// Moves the child by the change in scroll position, not to an absolute place, so the bar's
// position and the child's offset must change together.
void CParentFrame::Scroll(int bar, int code, int thumb) {
  HWND frame = GetSafeHwnd();
  int low = 0, high = 0;
  ::GetScrollRange(frame, bar, &low, &high);
  const int current = ::GetScrollPos(frame, bar);
  int p = current;
  switch (code) {
    case SB_LINEUP: p = current - 1; break;
    case SB_LINEDOWN: p = current + 1; break;
    case SB_PAGEUP: p = current - 10; break;
    case SB_PAGEDOWN: p = current + 10; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = thumb; break;
    case SB_TOP: p = low; break;
    case SB_BOTTOM: p = high; break;
    // The end of a scroll carries no new position; the earlier codes have already moved the child.
    case SB_ENDSCROLL: return;
    default: break;
  }
  // Paging down from 155 in a range of 0 to 160 stops at 160, so the child moves by 5 and not 10.
  // The inner max keeps the bounds in order, as clamp requires.
  p = std::clamp(p, low, std::max(low, high));
  ::SetScrollPos(frame, bar, p, TRUE);
  // The picture moves against the scroll direction: going from 20 to 30 gives -10, which shifts
  // the child up or left by 10.
  const int step = current - p;
  HWND child = ChildOf(frame);
  if (!child || step == 0) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!::GetWindowPlacement(child, &wp)) return;
  RECT r = wp.rcNormalPosition;
  if (bar == SB_HORZ) {
    r.left += step;
    r.right += step;
  } else {
    r.top += step;
    r.bottom += step;
  }
  PlaceNormal(child, r);
}

LRESULT CParentFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      // The base class goes first so that the limits set below are the ones that stand. Without a
      // child its limits remain.
      LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
      HWND child = m_hWnd ? ChildOf(m_hWnd) : nullptr;
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (child && info) {
        RECT r{};
        ::GetClientRect(child, &r);
        // A client rectangle starts at 0, so right and bottom are the child's width and height.
        const int cx = r.right + 2 * ::GetSystemMetrics(SM_CXFRAME) + ::GetSystemMetrics(SM_CXHSCROLL);
        const int cy = r.bottom + 2 * ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYVSCROLL) +
                       ::GetSystemMetrics(SM_CYCAPTION);
        info->ptMaxSize = POINT{cx, cy};
        info->ptMaxTrackSize = POINT{cx, cy};
      }
      return result;
    }
    case WM_SIZE: {
      LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
      UpdateScrollBars();
      return result;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      // The thumb position travels in 16 bits and is read as signed.
      Scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam), short(HIWORD(wParam)));
      return 0;
    case WM_CLOSE:
      // The render that made the window destroys it when it ends.
      return 0;
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

// --- The child -------------------------------------------------------------------------

CPreviewChild::CPreviewChild() = default;
CPreviewChild::~CPreviewChild() = default;

// Asks for the class before registering it, so repeated calls register it once. The black
// background is what shows wherever the view has not drawn.
const char* CPreviewChild::ClassName() {
  static const char kName[] = "KinraPreviewChild";
  WNDCLASSA probe{};
  if (!::GetClassInfoA(AfxGetInstanceHandle(), kName, &probe)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kName;
    ::RegisterClassA(&wc);
  }
  return kName;
}

// BeginPaint and EndPaint run even when drawing is blocked. Without them the window would stay
// invalid and WM_PAINT would keep coming.
void CPreviewChild::OnPaintChild() {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  const uint32_t mode = ModeWord();
  const bool blocked = (mode & (MODE_LOADING | MODE_NO_DOCUMENT)) ||
                       (gSceneViewHooks.shopActive && gSceneViewHooks.shopActive()) || !m_pPort || !dc;
  if (!blocked) {
    if ((mode & MODE_APP_ACTIVE) && (mode & MODE_MARK_BLINK) && gSceneViewHooks.hideSelectionMarks)
      gSceneViewHooks.hideSelectionMarks();
    // The port borrows the paint DC for this redraw only. It must be cleared before EndPaint,
    // which ends the DC's life, and the former current port is put back first.
    TbSetPortDC(m_pPort, dc);
    GrafPort* former = nullptr;
    ::GetPort(&former);
    ::SetPort(m_pPort);
    if (View3D* view = VwFromWindow(m_pPort)) VwRedrawWindowView(view);
    ::SetPort(former);
    TbClearPortDC(m_pPort);
  }
  ::EndPaint(m_hWnd, &ps);
}

// Resizes the view's port with the child, but not while a view is being drawn or a render runs.
// Then it raises the matching stop flags and posts the same WM_SIZE again. Posting lets this call
// return first; the message is tested afresh on arrival and goes round again while either mode is
// still set.
void CPreviewChild::OnSizeChild(WPARAM wParam, LPARAM lParam) {
  if (!m_pPort) return;
  const uint32_t mode = ModeWord();
  if (!(mode & (MODE_VIEW_DRAWING | MODE_RENDERING))) {
    VwResize(m_pPort, LOWORD(lParam), HIWORD(lParam));
    return;
  }
  // Taken up again after the drawing or the render loop that runs.
  if (mode & MODE_VIEW_DRAWING) TbSetModeFlags(MODE_STOP_REQUEST, 1);
  if (mode & MODE_RENDERING) TbSetModeFlags(MODE_CANCELLED, 1);
  ::PostMessageA(m_hWnd, WM_SIZE, wParam, lParam);
}

LRESULT CPreviewChild::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      OnPaintChild();
      return 0;
    case WM_SIZE: {
      LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      OnSizeChild(wParam, lParam);
      return result;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// Swaps the pointer only. The port's window binding is not touched here; PreviewAttach keeps the
// two in step.
GrafPort* PreviewChildSetPort(CPreviewChild* child, GrafPort* port) {
  if (!child) return nullptr;
  GrafPort* former = child->m_pPort;
  child->m_pPort = port;
  return former;
}

// --- The render command's steps -------------------------------------------------------

int32_t PreviewCreate(void** frameOut, void** childOut, int32_t visible) {
  // The result is 0 on success and failure alike, so callers can recognise a failure only by these
  // pointers staying null.
  if (frameOut) *frameOut = nullptr;
  if (childOut) *childOut = nullptr;
  CWnd* owner = AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd()) ? AppMainFrame : nullptr;
  auto* frame = new CParentFrame;
  const DWORD shown = visible ? WS_VISIBLE : 0;
  const std::string title = PreviewTitle();
  // The object goes with its window only once the window is made: a
  // creation that fails leaves it to be deleted here.
  frame->m_bAutoDelete = FALSE;
  if (!frame->Create(nullptr, title.c_str(), WS_CAPTION | WS_THICKFRAME | shown, CFrameWnd::rectDefault, owner)) {
    if (frame->GetSafeHwnd()) frame->DestroyWindow();
    delete frame;
    return 0;
  }
  frame->m_bAutoDelete = TRUE;
  RECT client{};
  ::GetClientRect(frame->GetSafeHwnd(), &client);
  auto* child = new CPreviewChild;
  // From here the frame's object goes with its window, so on failure DestroyWindow is enough for
  // the frame, while the child object has to be deleted by hand.
  if (!child->Create(CPreviewChild::ClassName(), "", WS_CHILD | shown, client, frame, kPreviewChildId)) {
    delete child;
    frame->DestroyWindow();
    return 0;
  }
  if (frameOut) *frameOut = frame;
  if (childOut) *childOut = child;
  // Set for a hidden frame too; PreviewKeepClear tests visibility itself.
  gShownFrame = frame;
  return 0;
}

// Lending and giving back are one function, so each port returns to the owner and window saved
// when it was lent. The result is null when there is no child, no port on the view, or nothing to
// give back.
HWND PreviewAttach(View3D* view, CPreviewChild* child) {
  if (!child) return nullptr;
  if (view) {
    GrafPort* port = view->port;
    if (!port) return nullptr;
    // The child has room for one port's former place, so a different port goes home before the new
    // one is taken.
    if (child->m_pPort && child->m_pPort != port) PreviewAttach(nullptr, child);
    HWND former = port->window;
    // Saved only on the first lending. Attaching the same port again would otherwise record the
    // child as its former window, and giving it back would leave it bound to the child.
    if (child->m_pPort != port) {
      child->m_pFormerOwner = port->owner;
      child->m_hFormerWindow = port->window;
    }
    TbAttachPortWindow(port, child, child->GetSafeHwnd());
    PreviewChildSetPort(child, port);
    return former;
  }
  // The child lets go of the port before the port is rebound to its former window.
  GrafPort* port = PreviewChildSetPort(child, nullptr);
  if (!port) return nullptr;
  HWND former = port->window;
  TbAttachPortWindow(port, child->m_pFormerOwner, child->m_hFormerWindow);
  child->m_pFormerOwner = nullptr;
  child->m_hFormerWindow = nullptr;
  return former;
}

void PreviewPlace(CParentFrame* frame, CPreviewChild* child, View3D* view, int32_t left, int32_t top, int32_t width,
                  int32_t height) {
  if (!frame || !child || !frame->GetSafeHwnd() || !child->GetSafeHwnd()) return;
  // Bound before the child is sized, because OnSizeChild ignores a WM_SIZE while the child has no
  // port and the view would miss its new size.
  if (view && view->port && child->GetPort() != view->port) PreviewAttach(view, child);
  ::SetWindowPos(child->GetSafeHwnd(), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame's size that shows the whole picture, kept on the screen.
  HWND hwnd = frame->GetSafeHwnd();
  RECT want{0, 0, width, height};
  ::AdjustWindowRectEx(&want, DWORD(::GetWindowLongA(hwnd, GWL_STYLE)), FALSE,
                       DWORD(::GetWindowLongA(hwnd, GWL_EXSTYLE)));
  // A picture as wide as the screen needs more than the screen once the borders are added. The
  // frame is then cut to the screen width and the scroll bars reach the rest.
  const int cx = std::min<int>(want.right - want.left, ::GetSystemMetrics(SM_CXSCREEN));
  const int cy = std::min<int>(want.bottom - want.top, ::GetSystemMetrics(SM_CYSCREEN));
  ::SetWindowPos(hwnd, nullptr, left, top, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // Called directly because the frame gets no WM_SIZE when its own size stays the same, even
  // though the child's may have changed.
  frame->UpdateScrollBars();
}

// Gives the port back while the child's window still exists, then removes the child before the
// frame, since destroying the frame first would take the child's window with it. Either argument
// may be null.
int32_t PreviewDestroy(CParentFrame* frame, CPreviewChild* child) {
  if (child) {
    if (child->GetPort()) {
      // Keeps the port from staying current while it is moved to another window.
      if (TbCurrentPort() == child->GetPort()) SetPort(nullptr);
      PreviewAttach(nullptr, child);
    }
    if (child->GetSafeHwnd()) child->DestroyWindow();
    delete child;
  }
  // Cleared before the frame goes, as DestroyWindow also deletes the object and PreviewKeepClear
  // would be left with a dangling pointer.
  if (frame == gShownFrame) gShownFrame = nullptr;
  if (frame && frame->GetSafeHwnd()) frame->DestroyWindow();
  return 0;
}

void PreviewKeepClear(HWND window) {
  HWND preview = gShownFrame ? gShownFrame->GetSafeHwnd() : nullptr;
  if (!window || !::IsWindow(window) || !preview || !::IsWindowVisible(preview)) return;
  RECT own{}, picture{}, overlap{};
  ::GetWindowRect(window, &own);
  ::GetWindowRect(preview, &picture);
  if (!::IntersectRect(&overlap, &own, &picture)) return;
  const int width = own.right - own.left, height = own.bottom - own.top;
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  // Below the picture, its left edges on the picture's; else right of it,
  // level with its top; else the screen's bottom right corner.
  int left = picture.left, top = picture.bottom;
  // On a 1024 x 768 screen with the picture from (100, 100) to (740, 580), a 300 x 200 window
  // would end at 780 below it and at 1040 beside it, so it goes to the corner at (724, 568).
  if (top + height > screenHeight) {
    left = picture.right;
    top = picture.top;
    if (left + width > screenWidth) {
      left = screenWidth - width;
      top = screenHeight - height;
    }
  }
  // The outer max wins for a window larger than the screen: its top left corner stays at 0 and the
  // excess runs off the right or bottom.
  left = std::max(0, std::min(left, screenWidth - width));
  top = std::max(0, std::min(top, screenHeight - height));
  ::SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
