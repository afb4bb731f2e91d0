// The frame's documents and views: LoadFrame, the client's views, the
// active view, the initial update, the title, closing, menus' command
// updates and prompts, and the accelerators.
#include "platform/mfc/frame.h"

#include "platform/mfc/view.h"

BOOL CFrameWnd::LoadFrame(UINT, DWORD, CWnd*, CCreateContext*) { return FALSE; }
BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs) { return CWnd::PreCreateWindow(cs); }
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCTA, CCreateContext*) { return TRUE; }
CWnd* CFrameWnd::CreateView(CCreateContext*, UINT) { return nullptr; }
CView* CFrameWnd::GetActiveView() const { return m_pViewActive; }
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL) { m_pViewActive = pViewNew; }
CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }
void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL) {}
void CFrameWnd::ActivateFrame(int) {}
void CFrameWnd::OnUpdateFrameTitle(BOOL) {}
BOOL CFrameWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CFrameWnd::SetMessageText(UINT) {}
void CFrameWnd::SetMessageText(LPCSTR) {}
void CFrameWnd::PostNcDestroy() {}
int CFrameWnd::OnCreate(LPCREATESTRUCTA) { return int(Default()); }
void CFrameWnd::OnClose() { Default(); }
void CFrameWnd::OnInitMenuPopup(HMENU, UINT, BOOL) {}
void CFrameWnd::OnMenuSelect(UINT, UINT, HMENU) {}
void CFrameWnd::OnSetFocus(CWnd*) { Default(); }
