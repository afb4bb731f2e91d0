// The frame's docking: dock bars, the bar list, floating frames, delayed
// showing, the layout with the dock bars, idle update, print preview and
// status prompts.
#include <algorithm>
#include <string>

#include "platform/mfc/app.h"
#include "platform/mfc/ctlbar.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/miniframe.h"
#include "platform/mfc/view.h"
#include "platform/mfc/module.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

// Keeps a frame's control bars placed, shown and told about idle time. Bars register in
// m_listControlBars, and docking moves one into a dock bar on a side or into the dock bar of a
// floating mini frame. Most changes only mark the layout as pending; RecalcLayout then carries out
// delayed shows and hides, lets the bars take their room from the client area and gives the
// remainder to the pane. The idle update runs a pending layout before it passes the idle message
// on. The same frame routes commands, swaps bars for print preview and sets the status text.
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

namespace {

struct Side {
  DWORD align;
  UINT id;
};
// The order in which dock bars are made, take their room and are tried.
constexpr Side kSides[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                           {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                           {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                           {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};

// Relies on the dock bar IDs forming one run from top to float. RecalcLayout uses it to leave out
// bars that the side loop has already served.
bool IsSideDockId(UINT id) { return id >= AFX_IDW_DOCKBAR_TOP && id <= AFX_IDW_DOCKBAR_FLOAT; }

// Gives the mini frame around a bar, or null when the bar is not floating or its dock bar has some
// other parent. Callers use null to choose the layout of the main frame instead.
CMiniDockFrameWnd* FloatingFrameOf(CControlBar* bar) {
  if (!bar->IsFloating()) return nullptr;
  CWnd* parent = bar->m_pDockBar->GetParent();
  if (parent && parent->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd))) return static_cast<CMiniDockFrameWnd*>(parent);
  return nullptr;
}

}  // namespace

// Can be called again with more sides: a side that already has its bar is passed over, and the
// allowed sides add up in m_dwDockStyle. It also sets the class that CreateFloatingFrame needs, so
// it has to run before any bar is floated.
void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
  m_pFloatingFrameClass = RUNTIME_CLASS(CMiniDockFrameWnd);
  for (const Side& side : kSides) {
    if (!(dwDockStyle & side.align) || GetControlBar(side.id)) continue;
    auto* dock = new CDockBar;
    if (!dock->Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | side.align, side.id)) {
      delete dock;
      continue;
    }
    // Set only after Create has succeeded; on the failure path the dock bar is deleted by hand.
    dock->m_bAutoDelete = TRUE;
  }
  m_dwDockStyle |= dwDockStyle & CBRS_ALIGN_ANY;
}

// With an ID, only that dock bar will do, and nothing happens if it does not exist. With zero, the
// first side that both bar and frame allow and that has a dock bar wins: a bar allowing left and
// right in a frame allowing all four passes top and bottom and lands on the left.
void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
  if (!pBar) return;
  CDockBar* dock = nullptr;
  if (nDockBarID) {
    CControlBar* bar = GetControlBar(nDockBarID);
    if (bar && bar->IsDockBar()) dock = static_cast<CDockBar*>(bar);
  } else {
    for (const Side& side : kSides) {
      if (!(pBar->m_dwDockStyle & side.align) || !(m_dwDockStyle & side.align)) continue;
      CControlBar* bar = GetControlBar(side.id);
      if (bar && bar->IsDockBar()) {
        dock = static_cast<CDockBar*>(bar);
        break;
      }
    }
  }
  if (dock) DockControlBar(pBar, dock, lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect) {
  if (!pBar || !pDockBar) return;
  pDockBar->DockControlBar(pBar, lpRect);
  DelayRecalcLayout();
}

// Does not return null: a missing or unsuitable class, or a window that cannot be made, ends in an
// exception after the object is deleted.
CMiniDockFrameWnd* CFrameWnd::CreateFloatingFrame(DWORD dwStyle) {
  CObject* object = m_pFloatingFrameClass ? m_pFloatingFrameClass->CreateObject() : nullptr;
  if (!object || !object->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd))) {
    delete object;
    AfxThrowMemoryException();
  }
  auto* frame = static_cast<CMiniDockFrameWnd*>(object);
  if (!frame->Create(this, dwStyle)) {
    delete frame;
    AfxThrowResourceException();
  }
  return frame;
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle) {
  if (!pBar || !pBar->m_hWnd) return;
  CDockBar* dock = pBar->m_pDockBar;
  // A bar that shares its floating frame, or wants another alignment, falls through and gets a new
  // frame.
  if (dock && dock->m_bFloating && dock->GetDockedCount() == 1 && (dock->m_dwStyle & dwStyle & CBRS_ALIGN_ANY)) {
    // Already alone in a floating frame of that alignment: only move it.
    if (CWnd* frame = dock->GetParent())
      frame->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  CMiniDockFrameWnd* frame = CreateFloatingFrame(dwStyle);
  frame->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  frame->m_wndDockBar.DockControlBar(pBar);
  frame->RecalcLayout(TRUE);
  // A hidden bar leaves its new frame hidden too, so no empty frame appears. SW_SHOWNA keeps the
  // activation where it was.
  if (pBar->GetStyle() & WS_VISIBLE) {
    frame->ShowWindow(SW_SHOWNA);
    frame->UpdateWindow();
  }
  DelayRecalcLayout();
}

// Delayed, the wish is only noted on the bar and carried out by the next RecalcLayout, so several
// bars can change for one layout. Otherwise the window changes at once and the frame that holds it
// is laid out.
void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
  if (!pBar || !pBar->m_hWnd) return;
  if (bDelay) {
    pBar->DelayShow(bShow);
    DelayRecalcLayout();
    return;
  }
  // An older delayed wish would otherwise undo this call at the next layout.
  pBar->m_nStateFlags &= ~UINT(CControlBar::delayHide | CControlBar::delayShow);
  ::SetWindowPos(pBar->m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (bShow ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  if (CMiniDockFrameWnd* floating = FloatingFrameOf(pBar)) {
    floating->RecalcLayout();
  } else {
    if (pBar->m_pDockBar) pBar->m_pDockBar->LayoutBars();
    RecalcLayout();
  }
}

// Bars without a window are passed over, since the ID is read from the window. The first match in
// list order wins.
CControlBar* CFrameWnd::GetControlBar(UINT nID) const {
  for (CControlBar* bar : m_listControlBars)
    if (bar->m_hWnd && UINT(::GetDlgCtrlID(bar->m_hWnd)) == nID) return bar;
  return nullptr;
}

// A bar is listed once however often it is added; null is ignored.
void CFrameWnd::AddControlBar(CControlBar* pBar) {
  if (pBar && std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) == m_listControlBars.end())
    m_listControlBars.push_back(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
  auto it = std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar);
  if (it != m_listControlBars.end()) m_listControlBars.erase(it);
}

// Only sets the flag. The idle handlers act on it, and any RecalcLayout that runs earlier clears
// it.
void CFrameWnd::DelayRecalcLayout(BOOL) { m_bLayoutPending = TRUE; }

void CFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd) return;
  if (m_bInRecalcLayout) {
    // Asked again from inside the layout (a bar that moved): done at the
    // next idle update rather than lost.
    m_bLayoutPending = TRUE;
    return;
  }
  m_bInRecalcLayout = TRUE;
  // Cleared before the work starts, so that a request made during the layout sets it again and
  // survives to the next idle update.
  m_bLayoutPending = FALSE;

  // Delayed shows and hides are due; floating frames follow their bars.
  std::vector<CControlBar*> bars = m_listControlBars;
  // Each mini frame is gathered once, so two bars changing in the same one cost a single layout.
  std::vector<CMiniDockFrameWnd*> floating;
  for (CControlBar* bar : bars) {
    if (!(bar->m_nStateFlags & (CControlBar::delayHide | CControlBar::delayShow))) continue;
    bar->RecalcDelayShow(nullptr);
    if (CMiniDockFrameWnd* f = FloatingFrameOf(bar)) {
      if (std::find(floating.begin(), floating.end(), f) == floating.end()) floating.push_back(f);
    } else if (bar->m_pDockBar) {
      bar->m_pDockBar->LayoutBars();
    }
  }
  for (CMiniDockFrameWnd* f : floating) f->RecalcLayout();

  // The rectangle starts as the whole client area and is handed from bar to bar, each cutting off
  // its share. If a top bar takes 30 rows of a 640 by 480 area, the next one sees 0, 30, 640, 480.
  // The order of the messages therefore decides who gets the corners.
  AFX_SIZEPARENTPARAMS layout{};
  layout.bStretch = TRUE;
  ::GetClientRect(m_hWnd, &layout.rect);
  layout.hDWP = ::BeginDeferWindowPos(8);
  // The dock bars first, in side order, then the other bars in child order.
  for (const Side& side : kSides)
    if (HWND dock = ::GetDlgItem(m_hWnd, int(side.id)))
      ::SendMessageA(dock, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  HWND pane = nullptr;
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const UINT id = UINT(::GetDlgCtrlID(child));
    if (id == AFX_IDW_PANE_FIRST) pane = child;
    if (id >= AFX_IDW_CONTROLBAR_FIRST && id <= AFX_IDW_CONTROLBAR_LAST && !IsSideDockId(id))
      ::SendMessageA(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
  }
  // Runs after all bars, when the rectangle holds what they left. A null hDWP means the batch has
  // failed, and the pane then stays where it is.
  if (pane && layout.hDWP) {
    const RECT& free = layout.rect;
    layout.hDWP = ::DeferWindowPos(layout.hDWP, pane, nullptr, free.left, free.top, free.right - free.left,
                                   free.bottom - free.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (layout.hDWP) ::EndDeferWindowPos(layout.hDWP);
  // Released only after EndDeferWindowPos, because moving the windows sends messages that can ask
  // for a layout again.
  m_bInRecalcLayout = FALSE;
}

// The layout comes first, so that handlers meet bars already in their final state.
void CFrameWnd::SendIdleUpdate(BOOL bDisableIfNoHndler) {
  if (!m_hWnd) return;
  if (m_bLayoutPending) RecalcLayout();
  SendMessageToDescendants(WM_IDLEUPDATECMDUI, WPARAM(bDisableIfNoHndler), 0, TRUE);
  // Floating bars live in frames of their own, outside this window.
  std::vector<CControlBar*> bars = m_listControlBars;
  for (CControlBar* bar : bars) {
    // A handler may have removed a bar since the copy was made. Only the pointer is compared
    // before the bar is known to be still listed.
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) == m_listControlBars.end()) continue;
    if (bar->IsFloating() && bar->m_hWnd)
      ::SendMessageA(bar->m_hWnd, WM_IDLEUPDATECMDUI, WPARAM(bDisableIfNoHndler), 0);
  }
}

LRESULT CFrameWnd::OnIdleUpdateCmdUIMsg(WPARAM, LPARAM) {
  if (m_bLayoutPending) RecalcLayout();
  return 0;
}

CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

// Asks the view, then the frame, then the application, and stops at the first that handles the
// command. Without an active view, the window in the first pane stands in for it.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  CWnd* view = m_pViewActive;
  if (!view && m_hWnd) view = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, int(AFX_IDW_PANE_FIRST)));
  if (view && view != this && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// tempHide marks the bars that preview itself hid, so leaving preview brings back those and not
// bars the user had already hidden. Dock bars are left alone. The changes are delayed and the
// closing RecalcLayout applies them together.
void CFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState*) {
  m_bPreview = bPreview;
  std::vector<CControlBar*> bars = m_listControlBars;
  for (CControlBar* bar : bars) {
    if (bar->IsDockBar()) continue;
    if (bPreview) {
      if (bar->IsVisible() && !(bar->m_nStateFlags & CControlBar::tempHide)) {
        bar->m_nStateFlags |= CControlBar::tempHide;
        ShowControlBar(bar, FALSE, TRUE);
      }
    } else if (bar->m_nStateFlags & CControlBar::tempHide) {
      bar->m_nStateFlags &= ~UINT(CControlBar::tempHide);
      ShowControlBar(bar, TRUE, TRUE);
    }
  }
  RecalcLayout();
}

// Only the part before the first line break is used: "Open a file\nOpen" gives "Open a file".
void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
  CString text;
  if (!AfxLoadStringResource(nID, text)) {
    // The idle text has a built-in default.
    rMessage = nID == AFX_IDS_IDLEMESSAGE ? "Ready" : "";
    return;
  }
  std::string s(static_cast<LPCSTR>(text));
  const size_t nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  rMessage = s.c_str();
}

// Text in lParam takes precedence over an ID in wParam and is recorded as ID 0; with neither, the
// message is cleared. The previous ID is returned so that the sender can put it back.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  const UINT previous = m_nIDLastMessage;
  CString text;
  if (lParam) {
    text = reinterpret_cast<LPCSTR>(lParam);
    m_nIDLastMessage = 0;
  } else {
    if (wParam) GetMessageString(UINT(wParam), text);
    m_nIDLastMessage = UINT(wParam);
  }
  m_strMessage = text;
  if (HWND status = ::GetDlgItem(m_hWnd, int(AFX_IDW_STATUS_BAR))) ::SetWindowTextA(status, text);
  return LRESULT(previous);
}

void CFrameWnd::OnDestroy() {
  // Floating frames are popups of their own: they go with the frame.
  std::vector<HWND> floating;
  // Handles are collected before any frame is destroyed, since destroying one can change the list
  // being walked.
  for (CControlBar* bar : m_listControlBars) {
    if (!bar->IsDockBar() || !static_cast<CDockBar*>(bar)->m_bFloating || !bar->m_hWnd) continue;
    if (HWND frame = ::GetParent(bar->m_hWnd); frame && frame != m_hWnd) floating.push_back(frame);
  }
  for (HWND frame : floating)
    if (::IsWindow(frame)) ::DestroyWindow(frame);
  // A menu that is no longer the window's goes with the frame too (the
  // window system destroys the window's own).
  if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault && ::IsMenu(m_hMenuDefault))
    ::DestroyMenu(m_hMenuDefault);
  m_hMenuDefault = nullptr;
  if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
  m_hAccelTable = nullptr;
  // The main window's end is the program's: the message loop ends.
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    ::PostQuitMessage(0);
    app->m_pMainWnd = nullptr;
  }
  Default();
}

CMDIFrameWnd::CMDIFrameWnd() : m_hWndMDIClient(nullptr) {}

CMDIFrameWnd::~CMDIFrameWnd() = default;

// The flag is written even when there is no child, so the caller never reads an unset value.
CFrameWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  if (pbMaximized) *pbMaximized = FALSE;
  return nullptr;
}

// Falls back to the frame itself, so callers need not handle null.
CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CFrameWnd* child = MDIGetActive();
  return child ? child : this;
}
