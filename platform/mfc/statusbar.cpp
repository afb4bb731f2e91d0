// The status bar: panes, their layout and painting, and the prompts' text.
#include "platform/mfc/statusbar.h"

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;
BOOL CStatusBar::Create(CWnd*, DWORD, UINT) { return FALSE; }
BOOL CStatusBar::SetIndicators(const UINT*, int) { return FALSE; }
int CStatusBar::GetCount() const { return int(m_panes.size()); }
int CStatusBar::CommandToIndex(UINT) const { return -1; }
UINT CStatusBar::GetItemID(int) const { return 0; }
void CStatusBar::GetItemRect(int, LPRECT lpRect) const { *lpRect = RECT{0, 0, 0, 0}; }
void CStatusBar::GetPaneInfo(int, UINT& nID, UINT& nStyle, int& cxWidth) const { nID = nStyle = 0; cxWidth = 0; }
void CStatusBar::SetPaneInfo(int, UINT, UINT, int) {}
UINT CStatusBar::GetPaneStyle(int) const { return 0; }
void CStatusBar::SetPaneStyle(int, UINT) {}
CString CStatusBar::GetPaneText(int) const { return CString(); }
void CStatusBar::GetPaneText(int, CString& r) const { r.Empty(); }
BOOL CStatusBar::SetPaneText(int, LPCSTR, BOOL) { return FALSE; }
CSize CStatusBar::CalcFixedLayout(BOOL b, BOOL h) { return CControlBar::CalcFixedLayout(b, h); }
void CStatusBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}
void CStatusBar::DoPaint(CDC* pDC) { CControlBar::DoPaint(pDC); }
LRESULT CStatusBar::WindowProc(UINT m, WPARAM w, LPARAM l) { return CControlBar::WindowProc(m, w, l); }
void CStatusBar::LayoutPanes() {}
int CStatusBar::TextWidth(const std::string&) const { return 0; }
int CStatusBar::TextHeight() const { return 0; }
