// CToolBar: a control bar around a common-controls toolbar.
#include <algorithm>

#include "platform/mfc/ctlbar.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

// Runs a toolbar control as a child window that fills a control bar. Create makes the bar and then
// the control inside it; SetButtons loads the buttons and keeps their ids in m_ids in the same
// order, so an index means the same button in both. Layout, hit testing and command updating walk
// m_ids and address the control by index or by command id. SetButtons needs a successful Create
// first, while SetSizes may come earlier.
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

namespace {

// The update record of one toolbar button.
class CToolCmdUI : public CCmdUI {
 public:
  HWND toolbar = nullptr;
  void Enable(BOOL bOn) override {
    // Tells DoUpdate that the state has been chosen, so that it does not put its own default over
    // it.
    m_bEnableChanged = TRUE;
    ::SendMessageA(toolbar, TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? 1 : 0, 0));
  }
  void SetCheck(int nCheck) override {
    ::SendMessageA(toolbar, TB_CHECKBUTTON, m_nID, MAKELPARAM(nCheck ? 1 : 0, 0));
  }
  void SetText(LPCSTR) override {}  // buttons show no text here
};

}  // namespace

CToolBar::CToolBar() : m_sizeButton(23, 22), m_sizeImage(16, 15), m_hWndToolBar(nullptr) {
  SetBorders(1, 1, 1, 1);
}

CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  if (m_hWnd) return FALSE;
  // The CBRS_ bits stay in the object and are masked out of the window style, where the same bit
  // values mean other things.
  m_dwStyle = dwStyle & CBRS_ALL;
  RECT empty{0, 0, 0, 0};
  if (!CWnd::Create(AFX_WNDCONTROLBAR, nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD, empty, pParentWnd, nID))
    return FALSE;
  InitCommonControls();
  // The CCS_ styles stop the toolbar from sizing and placing itself on its parent. It starts at 0
  // by 0, and WindowProc places it on WM_SIZE.
  m_hWndToolBar = ::CreateWindowExA(0, TOOLBARCLASSNAME, "",
                                    WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0,
                                    0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(UINT_PTR(nID)),
                                    AfxGetInstanceHandle(), nullptr);
  if (!m_hWndToolBar) {
    // The bar goes too, so a failed Create does not leave a window without its toolbar.
    DestroyWindow();
    return FALSE;
  }
  ::SendMessageA(m_hWndToolBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // Sends the sizes stored by the constructor or by an earlier SetSizes call, which had no control
  // to reach.
  SetSizes(m_sizeButton, m_sizeImage);
  return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
  if (!m_hWndToolBar) return;
  ::SendMessageA(m_hWndToolBar, TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
  ::SendMessageA(m_hWndToolBar, TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  if (!m_hWndToolBar || nIDCount < 0 || (nIDCount > 0 && !lpIDArray)) return FALSE;
  // Deleting index 0 until none is left makes a second call replace the buttons instead of adding
  // to them.
  while (::SendMessageA(m_hWndToolBar, TB_BUTTONCOUNT, 0, 0) > 0)
    ::SendMessageA(m_hWndToolBar, TB_DELETEBUTTON, 0, 0);
  m_ids.assign(lpIDArray, lpIDArray + nIDCount);
  std::vector<TBBUTTON> buttons(static_cast<size_t>(nIDCount));
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    TBBUTTON& b = buttons[size_t(i)];
    b = TBBUTTON{};
    b.idCommand = int(lpIDArray[i]);
    if (lpIDArray[i] == ID_SEPARATOR) {
      b.fsStyle = TBSTYLE_SEP;
    } else {
      b.fsStyle = TBSTYLE_BUTTON;
      b.fsState = TBSTATE_ENABLED;
      // Separators use up no image: ids 10, ID_SEPARATOR, 11 give the two buttons images 0 and 1.
      b.iBitmap = image++;
    }
  }
  if (nIDCount > 0) ::SendMessageA(m_hWndToolBar, TB_ADDBUTTONS, WPARAM(nIDCount), reinterpret_cast<LPARAM>(buttons.data()));
  return TRUE;
}

int CToolBar::GetCount() const { return int(m_ids.size()); }

UINT CToolBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && size_t(nIndex) < m_ids.size() ? m_ids[size_t(nIndex)] : 0;
}

// The first match wins when an id occurs twice. Separators share one id, so looking for it answers
// -1.
int CToolBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == nIDFind && nIDFind != ID_SEPARATOR) return int(i);
  return -1;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  *lpRect = RECT{0, 0, 0, 0};
  // TB_GETITEMRECT takes an index, not an id. The rectangle is in the toolbar's client coordinates
  // and stays empty without a control.
  if (m_hWndToolBar) ::SendMessageA(m_hWndToolBar, TB_GETITEMRECT, WPARAM(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
  return GetItemID(nIndex) == ID_SEPARATOR ? TBSTYLE_SEP : TBSTYLE_BUTTON;
}

UINT CToolBar::GetButtonState(int nIndex) const {
  const UINT id = GetItemID(nIndex);
  if (!m_hWndToolBar || id == ID_SEPARATOR) return 0;
  // TB_GETSTATE wants the command id, hence the translation from the index.
  return UINT(::SendMessageA(m_hWndToolBar, TB_GETSTATE, id, 0));
}

// Three buttons of 23 by 22 in a row give 69 by 22; with borders of 1 on each side the bar is 71
// by 24.
CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  int along = 0, across = 0;
  for (int i = 0; i < GetCount(); ++i) {
    RECT r;
    GetItemRect(i, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // One row (horizontal) or one column (vertical) of the buttons.
    along += bHorz ? w : h;
    across = std::max(across, bHorz ? h : w);
  }
  if (GetCount() == 0) across = bHorz ? m_sizeButton.cy : m_sizeButton.cx;
  CSize size = bHorz ? CSize(along, across) : CSize(across, along);
  size.cx += m_cxLeftBorder + m_cxRightBorder;
  size.cy += m_cyTopBorder + m_cyBottomBorder;
  if (bStretch) {
    // Stretching replaces the length along the bar only, and only when an available size is known.
    if (bHorz && m_sizeAvail.cx > 0) size.cx = m_sizeAvail.cx;
    if (!bHorz && m_sizeAvail.cy > 0) size.cy = m_sizeAvail.cy;
  }
  return size;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  if (!m_hWndToolBar || !pTarget) return;
  CToolCmdUI state;
  state.toolbar = m_hWndToolBar;
  state.m_nIndexMax = UINT(GetCount());
  for (int i = 0; i < GetCount(); ++i) {
    if (m_ids[size_t(i)] == ID_SEPARATOR) continue;
    state.m_nID = m_ids[size_t(i)];
    state.m_nIndex = UINT(i);
    state.DoUpdate(pTarget, bDisableIfNoHndler);
  }
}

// Answers the command id of the button under the point (bar client coordinates), or -1 over
// separators and gaps.
INT_PTR CToolBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (m_ids[size_t(i)] == ID_SEPARATOR) continue;
    RECT r;
    GetItemRect(i, &r);
    // The control fills the bar from its client origin.
    RECT client;
    ::GetWindowRect(m_hWndToolBar, &client);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&client), 2);
    ::OffsetRect(&r, client.left, client.top);
    if (!::PtInRect(&r, point)) continue;
    if (pTI) {
      pTI->hwnd = m_hWnd;
      pTI->uId = m_ids[size_t(i)];
      pTI->rect = r;
      // The tooltip asks for the text by notification when it is about to show.
      pTI->lpszText = LPSTR_TEXTCALLBACKA;
    }
    return INT_PTR(m_ids[size_t(i)]);
  }
  return -1;
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE && m_hWndToolBar) {
    // The control fills the bar inside its borders.
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    ::SetWindowPos(m_hWndToolBar, nullptr, m_cxLeftBorder, m_cyTopBorder,
                   std::max<LONG>(0, client.right - m_cxLeftBorder - m_cxRightBorder),
                   std::max<LONG>(0, client.bottom - m_cyTopBorder - m_cyBottomBorder), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}
