// The library's frame windows and the toolbar calls that go through them.
#include "suite/ui/frames.h"

#include "platform/mfc/app.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/miniframe.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/ui/floatframe.h"
#include "suite/ui/toolbar.h"

// Docks and floats control bars for the SDI, MDI and OLE container frames, whose member calls
// forward to three shared functions. A toolbar call enters at ToolbarFloatBar or ToolbarDockBar,
// which resolve the frame, find its run-time class and hand over to that class. The SDI and MDI
// frames also save the bars' visibility before print preview and put it back afterwards.
// Visibility is applied once more when a frame is first shown or, in place, first focused; a flag
// guards this and falls only after the work was done.
IMPLEMENT_DYNAMIC(WHalvoSDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(WHalvoMDIFrameWnd, CMDIFrameWnd)
IMPLEMENT_DYNAMIC(WHalvoOleCntrFrameWnd, COleCntrFrameWnd)
IMPLEMENT_DYNAMIC(WHalvoOleIPFrameWnd, COleIPFrameWnd)

namespace {

// The bar style given to a new floating frame's Create.
constexpr DWORD kFloatingBarStyle = 0x80C83500;

// Null for a null bar and for a bar of another class, so callers use the result both as the cast
// pointer and as the test for the toolbar steps.
WHalvoToolBar* AsToolBar(CControlBar* bar) {
  return bar && bar->IsKindOf(RUNTIME_CLASS(WHalvoToolBar)) ? static_cast<WHalvoToolBar*>(bar) : nullptr;
}

}  // namespace

void HalvoFrameEnableDocking(CFrameWnd* frame, DWORD sides) {
  frame->CFrameWnd::EnableDocking(sides);
  // MFC's EnableDocking stores its own mini frame class in this field, so the assignment has to
  // follow that call.
  frame->m_pFloatingFrameClass = RUNTIME_CLASS(WFloatFrame);
}

void HalvoFrameDockToolBar(CFrameWnd* frame, CControlBar* bar, UINT dockBarId, const RECT* rect) {
  if (WHalvoToolBar* tb = AsToolBar(bar)) {
    // Must come before the side change and DockControlBar, after which the bar no longer sits at
    // the place to be kept.
    tb->SaveDockPos();
    tb->SetDockSide(dockBarId);
    tb->SetOrientation(dockBarId != AFX_IDW_DOCKBAR_LEFT && dockBarId != AFX_IDW_DOCKBAR_RIGHT, FALSE);
  }
  frame->CFrameWnd::DockControlBar(bar, dockBarId, rect);
}

void HalvoFrameFloatToolBar(CFrameWnd* frame, CControlBar* bar, int x, int y, DWORD style) {
  if (!bar || !bar->m_hWnd) return;
  CDockBar* dock = bar->m_pDockBar;
  // A matching bar needs no new frame. The last test wants an alignment bit that both styles have:
  // with the 0x2000 passed by OpenFlyout, the dock bar must have that same bit.
  if (dock && dock->m_bFloating && dock->GetDockedCount() == 1 && (dock->m_dwStyle & style & CBRS_ALIGN_ANY)) {
    if (CWnd* floating = dock->GetParent())
      floating->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  CObject* object = RUNTIME_CLASS(WHalvoMiniFrameWnd)->CreateObject();
  if (!object) AfxThrowMemoryException();
  auto* floating = static_cast<WHalvoMiniFrameWnd*>(object);
  WHalvoToolBar* tb = AsToolBar(bar);
  // tb is null for a bar that is no WHalvoToolBar; the toolbar steps below are skipped for it as
  // well.
  if (!floating->Create(frame, kFloatingBarStyle, tb)) {
    // Its window was never made (or went again at once): only the object is left.
    if (!floating->m_hWnd) delete floating;
    AfxThrowResourceException();
  }
  if (!::GetWindow(floating->m_hWnd, GW_OWNER))
    ::SetWindowLongPtrA(floating->m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(bar->m_hWnd));
  // Saved while the bar is still in its old dock; side and orientation change once the new dock
  // bar holds it.
  if (tb) tb->SaveDockPos();
  frame->CFrameWnd::DockControlBar(bar, &floating->m_wndDockBar, nullptr);
  if (tb) {
    tb->SetDockSide(AFX_IDW_DOCKBAR_FLOAT);
    tb->SetOrientation(TRUE, FALSE);
  }
  // Laid out before it is placed and shown, because the SetWindowPos below moves the frame without
  // sizing it.
  floating->RecalcLayout(TRUE);
  ::SetWindowPos(floating->m_hWnd, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // A hidden bar leaves its new frame hidden too; OpenFlyout, which floats a hidden bar, shows the
  // frame itself.
  if (bar->GetStyle() & WS_VISIBLE) {
    floating->ShowWindow(SW_SHOWNA);
    floating->UpdateWindow();
  }
}

// ---- SDI ----

BEGIN_MESSAGE_MAP(WHalvoSDIFrameWnd, CFrameWnd)
  ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

WHalvoSDIFrameWnd::WHalvoSDIFrameWnd() : m_bFirstShow(TRUE) {}
WHalvoSDIFrameWnd::~WHalvoSDIFrameWnd() = default;

void WHalvoSDIFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) {
  const BOOL bars = ToolbarHasBars(this);
  // The first argument gives the direction: 1 saves, 0 applies. Saving after the base call would
  // record the bars as hidden by the preview.
  if (bPreview && bars) ToolbarSaveRestoreVisibility(1, this);
  CFrameWnd::OnSetPreviewMode(bPreview, pState);
  if (!bPreview && bars) ToolbarSaveRestoreVisibility(0, this);
}

void WHalvoSDIFrameWnd::OnWindowPosChanged(WINDOWPOS* pos) {
  // DefWindowProc makes WM_SIZE and WM_MOVE out of this message, so without Default the frame
  // would not follow its new size.
  Default();
  // A new size may push docked bars past the end of their side.
  if (pos && !(pos->flags & SWP_NOSIZE) && ToolbarHasBars(this)) ToolbarRelayoutDocks(this);
  // A frame shown before it has bars keeps the flag, and a later showing does the work.
  if (m_bFirstShow && pos && (pos->flags & SWP_SHOWWINDOW) && ToolbarHasBars(this)) {
    ToolbarSaveRestoreVisibility(0, this);
    m_bFirstShow = FALSE;
  }
}

// ---- MDI ----

BEGIN_MESSAGE_MAP(WHalvoMDIFrameWnd, CMDIFrameWnd)
  ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

WHalvoMDIFrameWnd::WHalvoMDIFrameWnd() : m_bFirstShow(TRUE) {}
WHalvoMDIFrameWnd::~WHalvoMDIFrameWnd() = default;

void WHalvoMDIFrameWnd::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) {
  const BOOL bars = ToolbarHasBars(this);
  if (bPreview && bars) ToolbarSaveRestoreVisibility(1, this);
  CMDIFrameWnd::OnSetPreviewMode(bPreview, pState);
  if (!bPreview && bars) ToolbarSaveRestoreVisibility(0, this);
}

void WHalvoMDIFrameWnd::OnWindowPosChanged(WINDOWPOS* pos) {
  Default();
  if (pos && !(pos->flags & SWP_NOSIZE) && ToolbarHasBars(this)) ToolbarRelayoutDocks(this);
  // The relayout above is for this frame's own bars; the first showing deals with those of the
  // main frame, which may be another one.
  CFrameWnd* main = ToolbarGetMainFrame();
  if (m_bFirstShow && pos && (pos->flags & SWP_SHOWWINDOW) && main && ToolbarHasBars(main)) {
    ToolbarSaveRestoreVisibility(0, main);
    m_bFirstShow = FALSE;
  }
}

// ---- in place ----

WHalvoOleCntrFrameWnd::WHalvoOleCntrFrameWnd(COleIPFrameWnd* pInPlaceFrame) : COleCntrFrameWnd(pInPlaceFrame) {}
WHalvoOleCntrFrameWnd::~WHalvoOleCntrFrameWnd() = default;

BEGIN_MESSAGE_MAP(WHalvoOleIPFrameWnd, COleIPFrameWnd)
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

WHalvoOleIPFrameWnd::WHalvoOleIPFrameWnd() : m_bFirstFocus(TRUE) {}
WHalvoOleIPFrameWnd::~WHalvoOleIPFrameWnd() = default;

void WHalvoOleIPFrameWnd::WrapContainerFrame(COleCntrFrameWnd*& containerFrame) {
  auto* wrapper = new WHalvoOleCntrFrameWnd(this);
  if (containerFrame) {
    // Detached before the old object is deleted, because the destructor of a CWnd that still has
    // its window destroys it.
    HWND window = containerFrame->Detach();
    if (window) wrapper->Attach(window);
  }
  if (m_pDocFrame == containerFrame) m_pDocFrame = nullptr;
  // When m_pMainFrame is the container object itself, the next delete covers it; the test keeps it
  // from being deleted twice.
  if (m_pMainFrame != containerFrame) delete m_pMainFrame;
  delete containerFrame;
  m_pMainFrame = wrapper;
  containerFrame = wrapper;
}

void WHalvoOleIPFrameWnd::OnSetFocus(CWnd* pOldWnd) {
  COleIPFrameWnd::OnSetFocus(pOldWnd);
  if (m_bFirstFocus && m_pMainFrame && ToolbarHasBars(m_pMainFrame)) {
    ToolbarSaveRestoreVisibility(0, m_pMainFrame);
    m_bFirstFocus = FALSE;
  }
}

// ---- the toolbar library's frame calls ----

CFrameWnd* ToolbarGetMainFrame() {
  CWinApp* app = AfxGetApp();
  CWnd* main = app ? app->m_pMainWnd : nullptr;
  if (!main) return nullptr;
  // Tested before the general case: an in-place frame is a CFrameWnd too and would otherwise be
  // returned itself.
  if (main->IsKindOf(RUNTIME_CLASS(WHalvoOleIPFrameWnd))) return static_cast<WHalvoOleIPFrameWnd*>(main)->m_pMainFrame;
  return main->IsKindOf(RUNTIME_CLASS(CFrameWnd)) ? static_cast<CFrameWnd*>(main) : nullptr;
}

void ToolbarFloatBar(CFrameWnd* frame, WHalvoToolBar* bar, int x, int y, DWORD style) {
  frame = ToolbarResolveFrame(frame);
  if (!frame) return;
  // FloatToolBar is a separate, non-virtual member of each frame class, hence the test before each
  // cast. Exceptions from the floating pass through to the caller.
  if (frame->IsKindOf(RUNTIME_CLASS(WHalvoSDIFrameWnd)))
    static_cast<WHalvoSDIFrameWnd*>(frame)->FloatToolBar(bar, x, y, style);
  else if (frame->IsKindOf(RUNTIME_CLASS(WHalvoMDIFrameWnd)))
    static_cast<WHalvoMDIFrameWnd*>(frame)->FloatToolBar(bar, x, y, style);
  else if (frame->IsKindOf(RUNTIME_CLASS(WHalvoOleCntrFrameWnd)))
    static_cast<WHalvoOleCntrFrameWnd*>(frame)->FloatToolBar(bar, x, y, style);
}

void ToolbarDockBar(CFrameWnd* frame, WHalvoToolBar* bar, UINT dockBarId, const RECT* rect) {
  frame = ToolbarResolveFrame(frame);
  if (!frame) return;
  if (frame->IsKindOf(RUNTIME_CLASS(WHalvoSDIFrameWnd)))
    static_cast<WHalvoSDIFrameWnd*>(frame)->DockToolBar(bar, dockBarId, rect);
  else if (frame->IsKindOf(RUNTIME_CLASS(WHalvoMDIFrameWnd)))
    static_cast<WHalvoMDIFrameWnd*>(frame)->DockToolBar(bar, dockBarId, rect);
  else if (frame->IsKindOf(RUNTIME_CLASS(WHalvoOleCntrFrameWnd)))
    static_cast<WHalvoOleCntrFrameWnd*>(frame)->DockToolBar(bar, dockBarId, rect);
}
