// The floating frames of the library's bars: creation and style.
#include "suite/ui/floatframe.h"

#include "platform/mfc/module.h"
#include "platform/user/menu.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/ui/toolbar.h"

IMPLEMENT_DYNCREATE(WHalvoMiniFrameWnd, CMiniDockFrameWnd)
IMPLEMENT_DYNCREATE(WFloatFrame, CMiniDockFrameWnd)

namespace {

// The frame styles of Create: a flyout has no caption and four edges.
constexpr DWORD kFlyoutFrameStyle = 0x80002B00;  // WS_POPUP | FWS_SNAPTOBARS | MFS_MOVEFRAME | MFS_4THICKFRAME | MFS_SYNCACTIVE
constexpr DWORD kBarFrameStyle = 0x80CC3100;     // WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                 // FWS_SNAPTOBARS | MFS_BLOCKSYSMENU | MFS_SYNCACTIVE

// The class of the frames: registered once per style, named by it.
LPCSTR FrameClass(UINT style) {
  const char* name = (style & CS_SAVEBITS) ? "KinraHalvoMiniFrameSB" : "KinraHalvoMiniFrame";
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSA wc{};
  if (::GetClassInfoA(instance, name, &wc)) return name;
  wc = WNDCLASSA{};
  wc.style = style;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  return ::RegisterClassA(&wc) ? name : nullptr;
}

}  // namespace

WHalvoMiniFrameWnd::WHalvoMiniFrameWnd()
    : m_bCreating(0),
      m_nTrackWidth(0),
      m_ptAnchor{0, 0},
      m_rcTrack{0, 0, 0, 0},
      m_rcLastDrawn{0, 0, 0, 0},
      m_nTrackEdge(0),
      m_ptLast{0, 0},
      m_hTrackDC(nullptr) {}

WHalvoMiniFrameWnd::~WHalvoMiniFrameWnd() = default;

BOOL WHalvoMiniFrameWnd::Create(CFrameWnd* frame, DWORD barStyle, WHalvoToolBar* bar) {
  m_bCreating = 1;
  const bool flyout = bar && bar->m_bFlyoutStyle;
  LPCSTR cls = FrameClass(CS_DBLCLKS | (flyout ? CS_SAVEBITS : 0));
  RECT none{0, 0, 0, 0};
  if (!cls || !CMiniFrameWnd::CreateEx(0, cls, "", flyout ? kFlyoutFrameStyle : kBarFrameStyle, none, frame)) {
    m_bCreating = 0;
    return FALSE;
  }
  const DWORD align = (barStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
  if (!m_wndDockBar.Create(frame, WS_CHILD | WS_VISIBLE | (barStyle & CBRS_FLOAT_MULTI) | align,
                           AFX_IDW_DOCKBAR_FLOAT)) {
    m_bCreating = 0;
    return FALSE;
  }
  // The dock bar also keeps the bar style's own alignment bits, so that a
  // later float of its bar with any of them only moves this frame.
  m_wndDockBar.m_dwStyle |= barStyle & CBRS_ALIGN_ANY;
  m_wndDockBar.SetParent(this);
  m_bCreating = 0;
  if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) ::DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
  return TRUE;
}

WFloatFrame::WFloatFrame()
    : m_rcTrack{0, 0, 0, 0},
      m_rcLastDrawn{0, 0, 0, 0},
      m_rcClient{0, 0, 0, 0},
      m_nTrackEdge(0),
      m_ptAnchor{0, 0},
      m_ptLast{0, 0},
      m_hTrackDC(nullptr),
      m_rcSavedClip{0, 0, 0, 0} {}

WFloatFrame::~WFloatFrame() = default;

BOOL WFloatFrame::PreCreateWindow(CREATESTRUCTA& cs) {
  cs.style &= ~LONG(MFS_MOVEFRAME);
  return CMiniDockFrameWnd::PreCreateWindow(cs);
}
