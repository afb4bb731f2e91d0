// The least view: painting through OnDraw, the initial update, activation,
// the document and the frame around it.
#include "platform/mfc/view.h"

#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

// Implements a child window that shows a document inside a frame. While the window is made,
// OnCreate takes the document from the creation context and joins its view list; the destructor
// leaves that list again. Painting and updates go through OnDraw and OnUpdate, and commands the
// view does not handle pass to the document. The view keeps the frame's active view in step with
// mouse clicks and its own destruction. The object deletes itself after its window is gone, except
// while Create is running.
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_PAINT()
  ON_WM_CREATE()
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMsg)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView() {
  // The document's view list loses the view (which may close the document
  // when it was its last).
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL AfxRegisterViewClass() {
  HINSTANCE instance = AfxGetInstanceHandle();
  WNDCLASSA wc{};
  // Registering a name twice fails, so a class that is already there counts as success and Create
  // may call this for every view.
  if (::GetClassInfoA(instance, CView::kViewClassName, &wc)) return TRUE;
  wc = WNDCLASSA{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  // A system colour is given as its index plus one, which keeps index 0 apart from a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = CView::kViewClassName;
  return ::RegisterClassA(&wc) != 0;
}

BOOL CView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                   UINT nID, LPVOID lpParam) {
  if (!lpszClassName) {
    if (!AfxRegisterViewClass()) return FALSE;
    lpszClassName = kViewClassName;
  }
  // While this is set, PostNcDestroy does not delete the object, so a window that fails during
  // creation leaves it valid for the lines below. If the window is not made, the caller still owns
  // the view; later its destruction frees the view, which must therefore come from new.
  m_bCreating = true;
  const BOOL made = CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, lpParam);
  m_bCreating = false;
  return made && m_hWnd != nullptr;
}

CFrameWnd* CView::GetParentFrame() const {
  if (!m_hWnd) return nullptr;
  // Each window is tested before its style ends the walk, so a top-level frame is found. Going
  // further would lead on to owners, as GetParent answers the owner of a pop-up.
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
    CWnd* w = CWnd::FromHandlePermanent(h);
    if (w && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
    // A child's parent chain ends at a top-level window: stop there.
    if (!(::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return nullptr;
}

int CView::OnCreate(LPCREATESTRUCTA cs) {
  auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
  // A view that already has a document keeps it and is not added a second time.
  if (context && context->m_pCurrentDoc && !m_pDocument) {
    context->m_pCurrentDoc->AddView(this);
    // Covers the case where AddView has not set the pointer; OnCmdMsg and the destructor depend on
    // it.
    if (!m_pDocument) m_pDocument = context->m_pCurrentDoc;
  }
  return int(Default());
}

void CView::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (dc) OnDraw(dc);
  ::EndPaint(m_hWnd, &ps);
}

void CView::OnDraw(HDC) {}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) {
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
  if (!bActivate || pActivateView != this || !m_hWnd) return;
  HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
  // SetFocus would also activate the top-level window, so the focus is taken only when that window
  // is already the active one.
  if (top && ::GetActiveWindow() == top) ::SetFocus(m_hWnd);
}

void CView::PostNcDestroy() {
  // A window refused while it is made: the creator still holds the object.
  if (m_bCreating) return;
  delete this;
}

void CView::OnActivateFrame(UINT, CFrameWnd*) {}

// The view's own handlers come first, so a command handled in both places stops here.
BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CView::OnInitialUpdateMsg(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // Any button makes this the active view before the message goes on to its handler, which
      // then already sees the new state.
      CFrameWnd* frame = GetParentFrame();
      if (frame && frame->GetActiveView() != this) frame->SetActiveView(this);
      break;
    }
    case WM_DESTROY: {
      // Must run before the base handling, while the window and its parent chain still exist for
      // GetParentFrame; otherwise the frame would keep a pointer to a view about to be deleted.
      CFrameWnd* frame = GetParentFrame();
      if (frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
      break;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
