// Control bars: the base class, its window class, the shared tip state and
// its lock, and the tip window.
#include "platform/mfc/ctlbar.h"

#include <algorithm>

#include "platform/gdi/wingdifont.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

// Ties a control bar to its frame, dock bar and owner window for as long as its window lives.
// Creation under a frame enters the bar in that frame's list, and destruction, by message or by
// destructor, takes it out again. In a layout the bar cuts its strip from the free rectangle it is
// handed, so the next bar sees only what is left. Commands that the bar's own maps leave go on to
// its owner. The tip state is one record for the process, and the destructor takes its lock before
// clearing its own pointer there.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CControlBarTip, CWnd)

namespace {

// Registers the class under the instance unless it is there already (the
// window system may have been reset since the last registration).
BOOL RegisterOnce(const char* name, UINT style, int background) {
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSA wc{};
  if (::GetClassInfoA(instance, name, &wc)) return TRUE;
  // Starts again from zeros, so nothing the failed lookup may have left in wc reaches the
  // registration.
  wc = WNDCLASSA{};
  wc.style = style;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  // A class background given as a system colour is the colour index plus one, which keeps index 0
  // apart from a null brush. COLOR_BTNFACE, 15, is stored as 16; a negative index means no
  // background.
  wc.hbrBackground = background < 0 ? nullptr : reinterpret_cast<HBRUSH>(INT_PTR(background) + 1);
  wc.lpszClassName = name;
  return ::RegisterClassA(&wc) != 0;
}

constexpr const char* kTipClass = "KinraControlBarTip";

}  // namespace

BOOL AfxRegisterControlBarClass() { return RegisterOnce(AFX_WNDCONTROLBAR, CS_DBLCLKS, COLOR_BTNFACE); }

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CControlBar::CControlBar()
    : m_dwStyle(0),
      m_dwDockStyle(0),
      m_pDockSite(nullptr),
      m_pDockBar(nullptr),
      m_pDockContext(nullptr),
      m_bAutoDelete(FALSE),
      m_cxLeftBorder(6),
      m_cxRightBorder(6),
      m_cyTopBorder(2),
      m_cyBottomBorder(2),
      m_nMRUWidth(32767),
      m_nStateFlags(0),
      m_pOwner(nullptr) {}

CControlBar::~CControlBar() {
  // A bar object that goes first takes its window with it; the window's
  // last messages still reach this object's handlers of this class.
  if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
  // When the window was destroyed just above, its WM_DESTROY handling has already set m_pDockSite
  // to null; this covers a bar that has a site but no window.
  if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
  AFX_CTLBAR_TIPSTATE* tips = AfxGetControlBarTipState();
  CControlBarTipLock lock;
  // The tip state outlives the bars, so a pointer to this one would dangle if it stayed.
  if (tips->pLastBar == this) tips->pLastBar = nullptr;
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
  if (m_dwStyle == dwStyle) return;
  // The XOR leaves just the bits that differ. From CBRS_TOP (0x2800) to CBRS_LEFT (0x1400) it is
  // 0x3C00, which repaints; adding only CBRS_TOOLTIPS gives 0x0010, which does not. Nothing moves
  // here: a new alignment takes effect at the next layout.
  const DWORD changed = m_dwStyle ^ dwStyle;
  m_dwStyle = dwStyle;
  if ((changed & (CBRS_BORDER_ANY | CBRS_BORDER_3D | CBRS_ALIGN_ANY)) && m_hWnd) Invalidate();
}

void CControlBar::EnableDocking(DWORD dwDockStyle) {
  // Bits outside the mask are dropped, so passing CBRS_TOP (0x2800) stores only CBRS_ALIGN_TOP
  // (0x2000).
  m_dwDockStyle = dwDockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
}

BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }

CFrameWnd* CControlBar::GetDockingFrame() const {
  if (IsFloating()) {
    CFrameWnd* f = m_pDockBar->GetParentFrame();
    if (f) return f;
  }
  return m_pDockSite;
}

int CControlBar::GetCount() const { return 0; }

BOOL CControlBar::IsVisible() const {
  // A pending change outranks the window's style, so a layout makes room for a bar not yet shown
  // and gives none to a bar about to hide.
  if (m_nStateFlags & delayHide) return FALSE;
  if (m_nStateFlags & delayShow) return TRUE;
  return m_hWnd && (GetStyle() & WS_VISIBLE) != 0;
}

BOOL CControlBar::IsDockBar() const { return FALSE; }

void CControlBar::SetBorders(int cxLeft, int cyTop, int cxRight, int cyBottom) {
  m_cxLeftBorder = cxLeft;
  m_cyTopBorder = cyTop;
  m_cxRightBorder = cxRight;
  m_cyBottomBorder = cyBottom;
}

CWnd* CControlBar::GetBarOwner() const {
  if (m_pOwner) return m_pOwner;
  if (CWnd* owner = GetOwner()) return owner;
  return m_pDockSite;
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  // With the default borders this is 12 x 4. Stretched horizontally over 640 free pixels it
  // becomes 640 x 4; with no free length known it asks for 32767, which OnSizeParent clips.
  CSize size(m_cxLeftBorder + m_cxRightBorder, m_cyTopBorder + m_cyBottomBorder);
  if (bStretch) {
    if (bHorz)
      size.cx = m_sizeAvail.cx > 0 ? m_sizeAvail.cx : 32767;
    else
      size.cy = m_sizeAvail.cy > 0 ? m_sizeAvail.cy : 32767;
  }
  return size;
}

CSize CControlBar::CalcDynamicLayout(int, DWORD nMode) {
  // The length is ignored. The call is virtual, so a derived class that overrides only
  // CalcFixedLayout gets its own size here.
  return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
}

void CControlBar::DoPaint(CDC* pDC) {
  CRect rect;
  GetClientRect(&rect);
  DrawBorders(pDC, rect);
}

void CControlBar::DrawBorders(CDC* pDC, CRect& rect) {
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  const bool raised = (m_dwStyle & CBRS_BORDER_3D) != 0;
  // Each named side gets a 1-pixel line (shadow, or a light inner line
  // after it with the 3-D look) and gives up that room.
  auto line = [&](int l, int t, int r, int b, COLORREF c) {
    RECT lr{l, t, r, b};
    pDC->FillSolidRect(&lr, c);
  };
  // The sides are taken in turn from a shrinking rect, so the top and bottom lines own the
  // corners. For (0,0,100,20) with top, left and 3-D borders, the top uses rows 0 and 1, the left
  // lines then start at row 2, and (2,2,100,20) remains. Bottom and right take one shadow line
  // each.
  if (m_dwStyle & CBRS_BORDER_TOP) {
    line(rect.left, rect.top, rect.right, rect.top + 1, shadow);
    rect.top += 1;
    if (raised) line(rect.left, rect.top, rect.right, rect.top + 1, light), rect.top += 1;
  }
  if (m_dwStyle & CBRS_BORDER_BOTTOM) {
    line(rect.left, rect.bottom - 1, rect.right, rect.bottom, shadow);
    rect.bottom -= 1;
  }
  if (m_dwStyle & CBRS_BORDER_LEFT) {
    line(rect.left, rect.top, rect.left + 1, rect.bottom, shadow);
    rect.left += 1;
    if (raised) line(rect.left, rect.top, rect.left + 1, rect.bottom, light), rect.left += 1;
  }
  if (m_dwStyle & CBRS_BORDER_RIGHT) {
    line(rect.right - 1, rect.top, rect.right, rect.bottom, shadow);
    rect.right -= 1;
  }
}

INT_PTR CControlBar::OnToolHitTest(CPoint, TOOLINFO*) const { return -1; }

void CControlBar::DelayShow(BOOL bShow) {
  // Clearing both flags first lets the latest request win: a visible bar asked to hide and then to
  // show ends with nothing pending.
  m_nStateFlags &= ~UINT(delayHide | delayShow);
  const BOOL visible = m_hWnd && (GetStyle() & WS_VISIBLE) != 0;
  if (bShow && !visible) m_nStateFlags |= delayShow;
  if (!bShow && visible) m_nStateFlags |= delayHide;
}

void CControlBar::RecalcDelayShow(AFX_SIZEPARENTPARAMS*) {
  const UINT flags = m_nStateFlags & (delayHide | delayShow);
  // Without a window the flags stay set, to be applied once there is one.
  if (!flags || !m_hWnd) return;
  // Cleared before SetWindowPos, which sends messages: a DelayShow made while handling them would
  // otherwise be wiped out.
  m_nStateFlags &= ~UINT(delayHide | delayShow);
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE |
                     ((flags & delayShow) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

BOOL CControlBar::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CControlBar::PreCreateWindow(CREATESTRUCTA& cs) {
  if (cs.lpszClass && std::string(cs.lpszClass) == AFX_WNDCONTROLBAR && !AfxRegisterControlBarClass())
    return FALSE;
  return CWnd::PreCreateWindow(cs);
}

void CControlBar::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // A bar made under a frame joins its bar list, whatever the derived
      // class's own create handler does.
      CWnd* parent = GetParent();
      // A site that is already set is kept, so the bar does not join a second list here. A bar
      // created under a dock bar is not added either, as its parent is no frame.
      if (parent && parent->IsKindOf(RUNTIME_CLASS(CFrameWnd)) && !m_pDockSite) {
        m_pDockSite = static_cast<CFrameWnd*>(parent);
        m_pDockSite->AddControlBar(this);
      }
      break;
    }
    case WM_DESTROY: {
      // The normal handling runs first, so derived destroy handlers still find the bar attached to
      // its dock bar and site.
      LRESULT r = CWnd::WindowProc(message, wParam, lParam);
      if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
      if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
      m_pDockSite = nullptr;
      return r;
    }
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_NOTIFY: {
      // The bar's own maps first; what they leave goes to the owner, which
      // handles the commands and notifications of the bar's elements.
      LRESULT result = 0;
      if (OnWndMsg(message, wParam, lParam, &result)) return result;
      CWnd* owner = GetBarOwner();
      // An owner that is this same window is passed over, since sending the message to it would
      // recurse without end.
      if (owner && owner->m_hWnd && owner->m_hWnd != m_hWnd) return owner->SendMessage(message, wParam, lParam);
      return DefWindowProc(message, wParam, lParam);
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  if (!layout) return 0;
  // A delayed show or hide is due now (only when the layout really moves).
  if (layout->hDWP) RecalcDelayShow(layout);
  if (!IsVisible() || !(m_dwStyle & CBRS_ALIGN_ANY)) return 0;
  CRect free = layout->rect;
  const BOOL horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
  // Must be set before CalcFixedLayout, which reads it when stretching.
  m_sizeAvail = free.Size();
  CSize size = CalcFixedLayout(layout->bStretch, horz);
  // A bar never takes more than is free: with 640 x 480 left, a wish of 32767 x 28 becomes 640 x
  // 28. Aligned to the top it moves layout->rect.top from 0 to 28, where the next bar begins. The
  // lower bound of 0 covers an inverted free area.
  size.cx = std::min<LONG>(size.cx, free.Width());
  size.cy = std::min<LONG>(size.cy, free.Height());
  size.cx = std::max<LONG>(size.cx, 0);
  size.cy = std::max<LONG>(size.cy, 0);
  CRect place;
  switch (m_dwStyle & CBRS_ALIGN_ANY) {
    case CBRS_ALIGN_TOP:
      place = CRect(free.left, free.top, free.left + size.cx, free.top + size.cy);
      layout->rect.top += size.cy;
      break;
    case CBRS_ALIGN_BOTTOM:
      place = CRect(free.left, free.bottom - size.cy, free.left + size.cx, free.bottom);
      layout->rect.bottom -= size.cy;
      break;
    case CBRS_ALIGN_LEFT:
      place = CRect(free.left, free.top, free.left + size.cx, free.top + size.cy);
      layout->rect.left += size.cx;
      break;
    case CBRS_ALIGN_RIGHT:
      place = CRect(free.right - size.cx, free.top, free.right, free.top + size.cy);
      layout->rect.right -= size.cx;
      break;
    default:
      // More than one alignment bit matches no case, so such a bar takes no room.
      return 0;
  }
  // Only the thickness across the edge is totalled: heights of horizontal bars, widths of vertical
  // ones.
  if (horz)
    layout->sizeTotal.cy += size.cy;
  else
    layout->sizeTotal.cx += size.cx;
  // A null hDWP marks a query: rect and totals are updated but no window moves. DeferWindowPos may
  // return a different handle, so it is stored back for the next bar.
  if (layout->hDWP)
    layout->hDWP = ::DeferWindowPos(layout->hDWP, m_hWnd, nullptr, place.left, place.top, place.Width(),
                                    place.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  // Tests the window's own style rather than IsVisible, so a bar whose showing is still pending is
  // not updated yet.
  if (!m_hWnd || !(GetStyle() & WS_VISIBLE)) return 0;
  CFrameWnd* target = nullptr;
  CWnd* owner = GetBarOwner();
  if (owner && owner->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
    target = static_cast<CFrameWnd*>(owner);
  else
    target = m_pDockSite;
  if (target) OnUpdateCmdUI(target, BOOL(wParam));
  return 0;
}

void CControlBar::OnPaint() {
  PAINTSTRUCT ps;
  HDC hdc = ::BeginPaint(m_hWnd, &ps);
  CDC dc;
  dc.Attach(hdc);
  DoPaint(&dc);
  // Takes the handle back from dc, because a paint handle must be released by EndPaint and not by
  // the CDC object.
  dc.Detach();
  ::EndPaint(m_hWnd, &ps);
}

// ---- The shared tip state and its lock ----

namespace {

CRITICAL_SECTION* TipSection() {
  // The static initializer runs once even when threads race to it. The section is never freed, so
  // bars destroyed during process exit can still lock it.
  static CRITICAL_SECTION* section = [] {
    auto* s = new CRITICAL_SECTION;
    InitializeCriticalSection(s);
    return s;
  }();
  return section;
}

}  // namespace

AFX_CTLBAR_TIPSTATE* AfxGetControlBarTipState() {
  // The initial -1 means no tool has been hit. The pointer is handed out without locking, so
  // callers take the tip lock before they use the fields.
  static AFX_CTLBAR_TIPSTATE state{nullptr, FALSE, FALSE, -1, nullptr, {-1, -1}};
  return &state;
}

// Calls nest on one thread, and each needs its own unlock from that same thread.
void AfxLockControlBarTips() { EnterCriticalSection(TipSection()); }

void AfxUnlockControlBarTips() { LeaveCriticalSection(TipSection()); }

BOOL AfxControlBarTipsLocked() {
  CRITICAL_SECTION* s = TipSection();
  // Read without entering the section: other threads may change these fields, but none can make
  // this thread the owner, so the answer holds for the caller.
  return s->RecursionCount > 0 && s->OwningThread == GetCurrentThreadId();
}

// ---- The tip window ----

BEGIN_MESSAGE_MAP(CControlBarTip, CWnd)
  ON_WM_PAINT()
  ON_WM_NCHITTEST()
END_MESSAGE_MAP()

LRESULT CControlBarTip::OnNcHitTest(CPoint) { return HTTRANSPARENT; }

CControlBarTip* CControlBarTip::CreateTip(CWnd* pOwner) {
  if (!RegisterOnce(kTipClass, CS_SAVEBITS, COLOR_INFOBK)) return nullptr;
  auto* tip = new CControlBarTip;
  // The tip takes no pointer input: the pointer reaches the bar beneath it.
  if (!tip->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, kTipClass, "", WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                     AfxGetSafeHwnd(pOwner), nullptr)) {
    delete tip;
    return nullptr;
  }
  return tip;
}

void CControlBarTip::DestroyTip(CWnd* pTip) {
  if (!pTip) return;
  // The window goes while the object is still whole, so its last messages find a live
  // CControlBarTip. The shared pTipWnd is not cleared here; a caller that stored the tip there
  // must do so.
  if (pTip->m_hWnd) pTip->DestroyWindow();
  delete pTip;
}

void CControlBarTip::SetTipText(LPCSTR lpszText) {
  m_text = lpszText ? lpszText : "";
  ::SetWindowTextA(m_hWnd, m_text.c_str());
  HDC dc = ::GetDC(m_hWnd);
  // Measures with the same font that OnPaint draws with; otherwise the window would not fit its
  // text.
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  SIZE ext{0, 0};
  ::GetTextExtentPoint32A(dc, m_text.c_str(), int(m_text.size()), &ext);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  // Three pixels on each side, matching the (3, 3) text origin in OnPaint: a 50 x 13 text gives a
  // 56 x 19 client area, to which the border is then added.
  RECT r{0, 0, ext.cx + 6, ext.cy + 6};
  ::AdjustWindowRectEx(&r, GetStyle(), FALSE, GetExStyle());
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A new text of the same size would not repaint through resizing, so the repaint is asked for
  // outright.
  Invalidate();
}

void CControlBarTip::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  HBRUSH back = ::CreateSolidBrush(::GetSysColor(COLOR_INFOBK));
  ::FillRect(dc, &client, back);
  ::DeleteObject(back);
  // A stock font needs no deletion, unlike the brush created above, but the old font is still put
  // back before EndPaint.
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
  ::TextOutA(dc, 3, 3, m_text.c_str(), int(m_text.size()));
  ::SelectObject(dc, old);
  ::EndPaint(m_hWnd, &ps);
}
