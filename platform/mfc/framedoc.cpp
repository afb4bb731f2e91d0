// The frame's documents and views: LoadFrame, the client's views, the
// active view, the initial update, the title, closing, menus' command
// updates and prompts, and the accelerators.
#include <string>

#include "platform/mfc/app.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/ctlbar.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/mfc/view.h"
#include "platform/resource/libloader.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

namespace {

// The update record of one menu item, by position in its popup.
class CMenuCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    ::EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
  }
  void SetCheck(int nCheck) override {
    ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
  }
  void SetRadio(BOOL bOn) override {
    if (bOn)
      ::CheckMenuRadioItem(m_hMenu, m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
    else
      ::CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
  }
  void SetText(LPCSTR lpszText) override {
    if (!lpszText) return;
    const int len = ::GetMenuStringA(m_hMenu, m_nIndex, nullptr, 0, MF_BYPOSITION);
    std::string now(size_t(len > 0 ? len : 0) + 1, '\0');
    ::GetMenuStringA(m_hMenu, m_nIndex, now.data(), int(now.size()), MF_BYPOSITION);
    now.resize(size_t(len > 0 ? len : 0));
    if (now == lpszText) return;
    // The item keeps its enabling and check mark.
    const UINT state = ::GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ::ModifyMenuA(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
  }
};

// Asks the update handlers whether a command may run; commands without an
// update handler run.
class CTestCmdUI : public CCmdUI {
 public:
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL bOn) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetText(LPCSTR) override {}
};

// The first field (up to '\n') of text nID; empty when there is none.
CString FirstField(UINT nID) {
  CString text;
  if (!AfxLoadStringResource(nID, text)) return CString();
  std::string s(static_cast<LPCSTR>(text));
  const size_t nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  return CString(s.c_str());
}

// The first view under the window: a pane AFX_IDW_PANE_FIRST that is a view
// (through splitters, whose first pane has that id too), else any view.
CView* FirstViewUnder(HWND parent, bool paneOnly) {
  for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    CWnd* object = CWnd::FromHandlePermanent(child);
    const bool isView = object && object->IsKindOf(RUNTIME_CLASS(CView));
    if (isView && (!paneOnly || UINT(::GetDlgCtrlID(child)) == AFX_IDW_PANE_FIRST)) return static_cast<CView*>(object);
    if (CView* inner = FirstViewUnder(child, paneOnly)) return inner;
  }
  return nullptr;
}

// The window still has this object (a close may have deleted both).
bool StillThere(HWND hwnd, const CWnd* wnd) { return ::IsWindow(hwnd) && CWnd::FromHandlePermanent(hwnd) == wnd; }

}  // namespace

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  if (m_hWnd) return FALSE;
  m_nIDHelp = nIDResource;
  m_strTitle = FirstField(nIDResource);
  HINSTANCE resources = AfxGetResourceHandle();
  HMENU menu = nullptr;
  if (::FindResourceA(resources, MAKEINTRESOURCEA(nIDResource), RT_MENU))
    menu = ::LoadMenuA(resources, MAKEINTRESOURCEA(nIDResource));
  if (!CreateEx(0, nullptr, m_strTitle, dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                AfxGetSafeHwnd(pParentWnd), menu, pContext)) {
    // A window that never was, or went during its creation: the menu given
    // to it may be left over.
    if (menu && ::IsMenu(menu)) ::DestroyMenu(menu);
    return FALSE;
  }
  m_hMenuDefault = ::GetMenu(m_hWnd);
  if (::FindResourceA(resources, MAKEINTRESOURCEA(nIDResource), RT_ACCELERATOR))
    m_hAccelTable = ::LoadAcceleratorsA(resources, MAKEINTRESOURCEA(nIDResource));
  // A frame a template made lives on the heap and goes with its window.
  if (pContext && pContext->m_pNewDocTemplate) m_bAutoDelete = TRUE;
  // Without a context no document will call InitialUpdateFrame: the
  // children get their initial update now.
  if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
  return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs) {
  if (!cs.lpszClass) {
    if (!AfxRegisterFrameClass()) return FALSE;
    cs.lpszClass = kFrameClassName;
  }
  if (cs.style & FWS_ADDTOTITLE) cs.style |= FWS_PREFIXTITLE;
  return CWnd::PreCreateWindow(cs);
}

int CFrameWnd::OnCreate(LPCREATESTRUCTA lpcs) {
  if (Default() == -1) return -1;
  auto* context = lpcs ? static_cast<CCreateContext*>(lpcs->lpCreateParams) : nullptr;
  if (!OnCreateClient(lpcs, context)) return -1;
  // The views the context made get their places at once.
  if (context) RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCTA, CCreateContext* pContext) {
  if (!pContext || !pContext->m_pNewViewClass) return TRUE;
  return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  if (!m_hWnd || !pContext || !pContext->m_pNewViewClass) return nullptr;
  CObject* object = pContext->m_pNewViewClass->CreateObject();
  if (!object) return nullptr;
  if (!object->IsKindOf(RUNTIME_CLASS(CWnd))) {
    delete object;
    return nullptr;
  }
  auto* view = static_cast<CWnd*>(object);
  const RECT empty{0, 0, 0, 0};
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, empty, this, nID, pContext)) {
    // No window keeps the object: it is ours to delete.
    if (view->m_hWnd)
      view->DestroyWindow();
    else
      delete view;
    return nullptr;
  }
  return view;
}

CView* CFrameWnd::GetActiveView() const { return m_pViewActive; }

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = m_pViewActive;
  if (pViewNew == old) return;
  // No active view while the old one hears of its deactivation, so that a
  // handler asking again does not see it.
  m_pViewActive = nullptr;
  if (bNotify && old) old->OnActivateView(FALSE, pViewNew, old);
  m_pViewActive = pViewNew;
  if (bNotify && pViewNew) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
  if (!m_hWnd) return;
  if (!m_pViewActive) {
    CView* first = FirstViewUnder(m_hWnd, true);
    if (!first) first = FirstViewUnder(m_hWnd, false);
    if (first) SetActiveView(first, FALSE);
  }
  const HWND self = m_hWnd;
  SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
  if (!StillThere(self, this)) return;
  if (bMakeVisible) {
    CView* view = m_pViewActive;
    if (view) view->OnActivateFrame(WA_INACTIVE, this);
    ActivateFrame(-1);
    if (view && view == m_pViewActive) view->OnActivateView(TRUE, view, view);
  }
  OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  if (!m_hWnd) return;
  if (nCmdShow == -1 && m_nShowCount == 0) {
    // The main window's first showing follows the program's show command.
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) nCmdShow = app->m_nCmdShow;
  }
  if (nCmdShow == -1) {
    if (!IsWindowVisible())
      nCmdShow = SW_SHOWNORMAL;
    else if (IsIconic())
      nCmdShow = SW_RESTORE;
  }
  if (nCmdShow != -1) ShowWindow(nCmdShow);
  ::BringWindowToTop(m_hWnd);
  ++m_nShowCount;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!m_hWnd) return;
  std::string text(static_cast<LPCSTR>(m_strTitle));
  CDocument* doc = GetActiveDocument();
  if (bAddToTitle && doc && (GetStyle() & FWS_ADDTOTITLE)) {
    const std::string docTitle(static_cast<LPCSTR>(doc->GetTitle()));
    if (GetStyle() & FWS_PREFIXTITLE)
      text = text.empty() ? docTitle : docTitle + " - " + text;
    else
      text = text.empty() ? docTitle : text + " - " + docTitle;
  }
  const int len = ::GetWindowTextLengthA(m_hWnd);
  std::string now(size_t(len) + 1, '\0');
  ::GetWindowTextA(m_hWnd, now.data(), len + 1);
  now.resize(size_t(len));
  // Set only when it changed: the caption is not redrawn for nothing.
  if (now != text) ::SetWindowTextA(m_hWnd, text.c_str());
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (!pMsg || !m_hWnd || !m_hAccelTable) return FALSE;
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg) != 0;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0) {
    // A menu item or an accelerator: a command its update handler
    // disables does not run (a stale menu or a key that outran the idle
    // update).
    CTestCmdUI state;
    state.m_nID = LOWORD(wParam);
    OnCmdMsg(state.m_nID, int(CN_UPDATE_COMMAND_UI), &state, nullptr);
    if (!state.m_bEnabled) return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, WPARAM(nID), 0); }

void CFrameWnd::SetMessageText(LPCSTR lpszText) {
  SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText ? lpszText : ""));
}

void CFrameWnd::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

void CFrameWnd::OnClose() {
  const HWND self = m_hWnd;
  CDocument* doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this)) return;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // The main window takes every document with it; without an active
    // document the others are asked here (the active one asked above).
    if (!doc && !app->SaveAllModified()) return;
    app->CloseAllDocuments(FALSE);
  } else if (doc && doc->m_bAutoDelete) {
    // The document's last frame closes the document, which destroys it.
    bool other = false;
    POSITION pos = doc->GetFirstViewPosition();
    while (pos) {
      CView* view = doc->GetNextView(pos);
      if (view && view->GetParentFrame() != this) other = true;
    }
    if (!other) doc->OnCloseDocument();
  }
  // Closing the documents may have destroyed the frame (and deleted it).
  if (StillThere(self, this)) DestroyWindow();
}

void CFrameWnd::OnInitMenuPopup(HMENU hPopup, UINT, BOOL bSysMenu) {
  if (bSysMenu || !hPopup) return;
  CMenuCmdUI state;
  state.m_hMenu = hPopup;
  // A handler may change the items: the count is read every time.
  for (int i = 0; i < ::GetMenuItemCount(hPopup); ++i) {
    const UINT id = ::GetMenuItemID(hPopup, i);
    // Separators (0) and popups (-1) have no command.
    if (id == 0 || id == UINT(-1)) continue;
    state.m_nIndex = UINT(i);
    state.m_nIndexMax = UINT(::GetMenuItemCount(hPopup));
    state.m_nID = id;
    // System commands are the window system's: never disabled here.
    state.DoUpdate(this, m_bAutoMenuEnable && id < 0xF000);
  }
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hMenu) {
  UINT id = 0;
  if (nFlags == 0xFFFF && !hMenu) {
    // The menu closed: back to the idle text.
    id = AFX_IDS_IDLEMESSAGE;
  } else if (!(nFlags & (MF_SEPARATOR | MF_POPUP))) {
    id = nItemID;
  }
  m_nIDTracking = nFlags == 0xFFFF && !hMenu ? 0 : id;
  SetMessageText(id);
}

void CFrameWnd::OnSetFocus(CWnd*) {
  if (m_pViewActive && m_pViewActive->m_hWnd)
    ::SetFocus(m_pViewActive->m_hWnd);
  else
    Default();
}
