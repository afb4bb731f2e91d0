// Mini frames and the floating frames of control bars.
#include "platform/mfc/miniframe.h"

#include <algorithm>

#include "platform/mfc/module.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

// Creates small-caption frames and the floating frame that carries a dock bar. RecalcLayout lets
// the dock bar choose the frame's size and visibility. The floating frame also manages its own
// lifetime: WindowProc counts the messages in progress, DestroyWhenIdle puts off destruction while
// that count is above 0, and PostNcDestroy deletes the object or leaves that to the outermost
// WindowProc call.
IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CMiniFrameWnd)

namespace {
// Posted to a floating frame that is to go once its current message is done.
constexpr UINT kMsgDestroyFrame = WM_USER + 0x3E0;
}  // namespace

CMiniFrameWnd::CMiniFrameWnd() = default;

CMiniFrameWnd::~CMiniFrameWnd() = default;

BOOL CMiniFrameWnd::Create(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                           CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, lpClassName, lpWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CMiniFrameWnd::CreateEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                             const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // Only a null class name leads to registration; the lookup first keeps later frames from
  // registering the class again.
  if (!lpClassName) {
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASSA wc{};
    if (!::GetClassInfoA(instance, kMiniFrameClassName, &wc)) {
      wc = WNDCLASSA{};
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = DefWindowProcA;
      wc.hInstance = instance;
      wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
      wc.lpszClassName = kMiniFrameClassName;
      if (!::RegisterClassA(&wc)) return FALSE;
    }
    lpClassName = kMiniFrameClassName;
  }
  // Mini frames have the small caption.
  if (dwStyle & WS_CAPTION) dwExStyle |= WS_EX_TOOLWINDOW;
  // CW_USEDEFAULT in left alone decides: the other three values are then ignored and the window
  // starts at 0, 0 with no size.
  const bool byDefault = rect.left == CW_USEDEFAULT;
  return CWnd::CreateEx(dwExStyle, lpClassName, lpWindowName, dwStyle, byDefault ? 0 : rect.left,
                        byDefault ? 0 : rect.top, byDefault ? 0 : rect.right - rect.left,
                        byDefault ? 0 : rect.bottom - rect.top, AfxGetSafeHwnd(pParentWnd),
                        reinterpret_cast<HMENU>(UINT_PTR(nID)));
}

void CMiniFrameWnd::CalcWindowRect(LPRECT lpClientRect) {
  // The styles come from the window, so without one the rectangle stays unchanged.
  if (!m_hWnd) return;
  ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, GetExStyle());
}

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CMiniFrameWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() : m_wndDockBar(TRUE) {}

CMiniDockFrameWnd::~CMiniDockFrameWnd() = default;

BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD dwBarStyle) {
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | MFS_MOVEFRAME | MFS_4THICKFRAME | MFS_SYNCACTIVE |
                      MFS_BLOCKSYSMENU | FWS_SNAPTOBARS;
  // An empty size is enough because the style lacks WS_VISIBLE; RecalcLayout sizes the frame
  // before it shows it.
  RECT none{0, 0, 0, 0};
  // A failed creation leaves the object to the caller.
  m_bCreating = TRUE;
  if (!CMiniFrameWnd::CreateEx(0, nullptr, "", style, none, pParent)) {
    m_bCreating = FALSE;
    return FALSE;
  }
  // Without an alignment bit the dock bar is laid out as a top one.
  const DWORD align = (dwBarStyle & CBRS_ALIGN_ANY) ? (dwBarStyle & CBRS_ALIGN_ANY) : CBRS_ALIGN_TOP;
  if (!m_wndDockBar.Create(pParent, WS_CHILD | WS_VISIBLE | align | (dwBarStyle & CBRS_FLOAT_MULTI),
                           AFX_IDW_DOCKBAR_FLOAT)) {
    // m_bCreating is still TRUE here, so PostNcDestroy does not delete the object the caller still
    // holds. Clearing the flag first would leave the caller with a dangling pointer.
    DestroyWindow();
    m_bCreating = FALSE;
    return FALSE;
  }
  m_wndDockBar.SetParent(this);
  m_bCreating = FALSE;
  return TRUE;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd || !m_wndDockBar.m_hWnd) return;
  const CSize size = m_wndDockBar.CalcFixedLayout(FALSE, m_wndDockBar.IsHorzDock());
  ::SetWindowPos(m_wndDockBar.m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // Starts from the client area at 0, 0 and grows it by the borders and caption, so left and top
  // can turn negative. If 200 x 50 became (-3, -20, 203, 53), the window would be 206 x 73.
  RECT r{0, 0, size.cx, size.cy};
  CalcWindowRect(&r);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame is seen exactly while one of its bars is.
  const BOOL visible = (GetStyle() & WS_VISIBLE) != 0;
  // Checked after sizing, so a frame that appears already has its new size.
  const BOOL wanted = m_wndDockBar.GetDockedVisibleCount() > 0;
  if (visible && !wanted) ShowWindow(SW_HIDE);
  if (!visible && wanted) ShowWindow(SW_SHOWNA);
}

// The base handler is not called, so the window survives and its bars can be shown again.
void CMiniDockFrameWnd::OnClose() { m_wndDockBar.ShowAll(FALSE); }

void CMiniDockFrameWnd::DestroyWhenIdle() {
  if (!m_hWnd) return;
  if (m_nInMessage > 0) {
    // Hidden at once, since the window itself lives on until the posted message arrives. The flag
    // keeps a second request from being posted, and a failed post leaves it FALSE so that a later
    // call tries again.
    ShowWindow(SW_HIDE);
    if (!m_bDestroyPosted) m_bDestroyPosted = ::PostMessageA(m_hWnd, kMsgDestroyFrame, 0, 0);
    return;
  }
  DestroyWindow();
}

LRESULT CMiniDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled outside the message count. DestroyWindow can end in the deletion of this object, so no
  // member may be used after it.
  if (message == kMsgDestroyFrame) {
    m_bDestroyPosted = FALSE;
    // Still empty: go (a bar may have docked here meanwhile).
    if (m_wndDockBar.GetDockedCount() == 0) DestroyWindow();
    return 0;
  }
  ++m_nInMessage;
  LRESULT r = CMiniFrameWnd::WindowProc(message, wParam, lParam);
  // Nested messages raise the count, so only the outermost call reaches 0 and may delete. The
  // result is held in a local because the members are gone after that.
  if (--m_nInMessage == 0 && m_bDeletePending) delete this;
  return r;
}

void CMiniDockFrameWnd::PostNcDestroy() {
  // Made by the dock site through its class: the object goes with its
  // window, once no handler of it is running any more.
  if (m_bCreating) return;
  if (m_nInMessage > 0)
    m_bDeletePending = TRUE;
  else
    delete this;
}
