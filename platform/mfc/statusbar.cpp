// The status bar: panes, their layout and painting, and the prompts' text.
#include "platform/mfc/statusbar.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/wingdifont.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

// Keeps a list of text panes and draws them as one row in a control bar. SetIndicators fills the
// list, LayoutPanes turns widths into rectangles, and DoPaint draws from those rectangles, so a
// change of width, stretch style or bar size has to pass through LayoutPanes first. Command
// updates reach the panes through a small adapter that calls the same setters as other callers.
// The window's own text messages are answered from pane 0, which serves as the prompt.
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace {

// The update record of one pane.
class CStatusCmdUI : public CCmdUI {
 public:
  // Must be set before DoUpdate runs, since the overrides below use it without a test. m_nIndex
  // then picks the pane.
  CStatusBar* bar = nullptr;
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    // Only the one style bit is changed and the rest kept. SetPaneStyle returns early when nothing
    // differs, so repeated updates with the same state repaint nothing.
    const UINT style = bar->GetPaneStyle(int(m_nIndex));
    bar->SetPaneStyle(int(m_nIndex), bOn ? (style & ~UINT(SBPS_DISABLED)) : (style | SBPS_DISABLED));
  }
  void SetCheck(int nCheck) override {
    // A checked pane pops out.
    const UINT style = bar->GetPaneStyle(int(m_nIndex));
    bar->SetPaneStyle(int(m_nIndex), nCheck ? (style | SBPS_POPOUT) : (style & ~UINT(SBPS_POPOUT)));
  }
  void SetText(LPCSTR lpszText) override { bar->SetPaneText(int(m_nIndex), lpszText); }
};

// The text of a string id up to its first line break; empty when missing.
std::string IndicatorText(UINT id) {
  CString text;
  if (id == ID_SEPARATOR || !AfxLoadStringResource(id, text)) return std::string();
  std::string s(static_cast<LPCSTR>(text));
  const size_t nl = s.find('\n');
  if (nl != std::string::npos) s.resize(nl);
  return s;
}

// The rows of border lines the bar's style draws at the top and bottom.
int BorderLinesTop(DWORD style) {
  // The 3D style takes two lines at the top and left but one at the bottom and right.
  // CalcFixedLayout and LayoutPanes both use these counts, so the height asked for and the room
  // taken off agree.
  if (!(style & CBRS_BORDER_TOP)) return 0;
  return (style & CBRS_BORDER_3D) ? 2 : 1;
}
int BorderLinesBottom(DWORD style) { return (style & CBRS_BORDER_BOTTOM) ? 1 : 0; }
int BorderLinesLeft(DWORD style) {
  if (!(style & CBRS_BORDER_LEFT)) return 0;
  return (style & CBRS_BORDER_3D) ? 2 : 1;
}
int BorderLinesRight(DWORD style) { return (style & CBRS_BORDER_RIGHT) ? 1 : 0; }

}  // namespace

CStatusBar::CStatusBar() { SetBorders(0, 2, 0, 0); }

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  if (m_hWnd) return FALSE;
  // The CBRS bits are kept here for the border counts and stripped from the window style below,
  // where they would be read as window style bits.
  m_dwStyle = dwStyle & CBRS_ALL;
  RECT empty{0, 0, 0, 0};
  // Children the owner puts in the bar (a progress control) are drawn over
  // the panes, never painted over by them.
  return CWnd::Create(AFX_WNDCONTROLBAR, nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_CLIPCHILDREN, empty,
                      pParentWnd, nID);
}

int CStatusBar::TextWidth(const std::string& text) const {
  if (text.empty()) return 0;
  // With no window yet, GetDC(nullptr) gives the screen's context, so panes can be measured before
  // Create.
  HDC dc = ::GetDC(m_hWnd);
  // This has to be the font DoPaint selects, or the widths would not fit the text drawn. The old
  // font goes back before the context is released.
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  SIZE ext{0, 0};
  ::GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &ext);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return ext.cx;
}

int CStatusBar::TextHeight() const {
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc, &tm);
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return tm.tmHeight;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  // The old panes go even when the arguments are refused, so a FALSE leaves the bar empty.
  m_panes.clear();
  if (nIDCount < 0 || (nIDCount > 0 && !lpIDArray)) return FALSE;
  for (int i = 0; i < nIDCount; ++i) {
    Pane pane;
    pane.id = lpIDArray[i];
    pane.text = IndicatorText(pane.id);
    // The width comes from the indicator's first text. SetPaneText does not measure again, so a
    // longer text set later is cut off at the pane's edge.
    pane.cx = TextWidth(pane.text);
    // A first pane without a text is the prompt pane: it takes the width.
    if (pane.id == ID_SEPARATOR && i == 0) pane.style = SBPS_NOBORDERS | SBPS_STRETCH;
    m_panes.push_back(pane);
  }
  // Does nothing without a window; the rectangles are then worked out at WM_SIZE.
  LayoutPanes();
  if (m_hWnd) Invalidate();
  return TRUE;
}

int CStatusBar::GetCount() const { return int(m_panes.size()); }

// Gives the first pane with the id, so of several separators only the first is found.
int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_panes.size(); ++i)
    if (m_panes[i].id == nIDFind) return int(i);
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  return nIndex >= 0 && size_t(nIndex) < m_panes.size() ? m_panes[size_t(nIndex)].id : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (!lpRect) return;
  *lpRect = RECT{0, 0, 0, 0};
  if (nIndex >= 0 && size_t(nIndex) < m_panes.size()) *lpRect = m_panes[size_t(nIndex)].rect;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  nID = 0;
  nStyle = 0;
  cxWidth = 0;
  if (nIndex < 0 || size_t(nIndex) >= m_panes.size()) return;
  const Pane& p = m_panes[size_t(nIndex)];
  nID = p.id;
  nStyle = p.style;
  cxWidth = p.cx;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  if (nIndex < 0 || size_t(nIndex) >= m_panes.size()) return;
  Pane& p = m_panes[size_t(nIndex)];
  p.id = nID;
  p.style = nStyle;
  p.cx = std::max(cxWidth, 0);
  // One pane's width moves the panes after it and the spare width of the stretch pane, so the
  // whole row is laid out and repainted.
  LayoutPanes();
  if (m_hWnd) Invalidate();
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
  return nIndex >= 0 && size_t(nIndex) < m_panes.size() ? m_panes[size_t(nIndex)].style : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  if (nIndex < 0 || size_t(nIndex) >= m_panes.size()) return;
  Pane& p = m_panes[size_t(nIndex)];
  if (p.style == nStyle) return;
  // The XOR leaves the bits that differ. Of the styles, only stretch affects the rectangles.
  const bool relayout = ((p.style ^ nStyle) & SBPS_STRETCH) != 0;
  p.style = nStyle;
  if (relayout) {
    LayoutPanes();
    if (m_hWnd) Invalidate();
  } else if (m_hWnd) {
    // The edge lies one pixel outside the pane's rectangle and depends on the style, so the area
    // to repaint is widened by that pixel.
    RECT r = p.rect;
    ::InflateRect(&r, 1, 1);
    ::InvalidateRect(m_hWnd, &r, TRUE);
  }
}

CString CStatusBar::GetPaneText(int nIndex) const {
  if (nIndex < 0 || size_t(nIndex) >= m_panes.size()) return CString();
  return CString(m_panes[size_t(nIndex)].text.c_str());
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }

BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
  if (nIndex < 0 || size_t(nIndex) >= m_panes.size()) return FALSE;
  Pane& p = m_panes[size_t(nIndex)];
  const std::string text = lpszNewText ? lpszNewText : "";
  // Equal text ends here without a repaint, which spares the bar flicker from repeated updates.
  if (p.text == text) return TRUE;
  p.text = text;
  // Without bUpdate the text is stored all the same and shows at the next paint. The edge is not
  // affected, so the inner rectangle is enough.
  if (bUpdate && m_hWnd) {
    RECT r = p.rect;
    ::InvalidateRect(m_hWnd, &r, TRUE);
  }
  return TRUE;
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  // Of the 4 extra pixels, two go to the pane's edge and two stay around the text: a text height
  // of 13 gives a pane rectangle of 15, with one pixel above and one below.
  const int height = m_cyTopBorder + m_cyBottomBorder + BorderLinesTop(m_dwStyle) + BorderLinesBottom(m_dwStyle) +
                     TextHeight() + 4;
  int width = 0;
  if (bStretch && bHorz) {
    width = m_sizeAvail.cx > 0 ? m_sizeAvail.cx : 32767;
  } else {
    width = m_cxLeftBorder + m_cxRightBorder + BorderLinesLeft(m_dwStyle) + BorderLinesRight(m_dwStyle) +
            2 * kLeftGap;
    // Must add up as LayoutPanes does, with two edge pixels a pane and a gap before each but the
    // first: widths of 50 and 30 take 52 + 32 and one gap.
    for (size_t i = 0; i < m_panes.size(); ++i) width += m_panes[i].cx + 2 + (i ? kPaneGap : 0);
  }
  return CSize(width, height);
}

void CStatusBar::LayoutPanes() {
  if (!m_hWnd) return;
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  RECT inner = client;
  inner.left += m_cxLeftBorder + BorderLinesLeft(m_dwStyle);
  inner.right -= m_cxRightBorder + BorderLinesRight(m_dwStyle);
  inner.top += m_cyTopBorder + BorderLinesTop(m_dwStyle);
  inner.bottom -= m_cyBottomBorder + BorderLinesBottom(m_dwStyle);
  // Every pane takes its width and its two edge pixels; the first stretch
  // pane also takes what the row leaves of the bar's width.
  int used = 0;
  int stretch = -1;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    used += m_panes[i].cx + 2 + (i ? kPaneGap : 0);
    if (stretch < 0 && (m_panes[i].style & SBPS_STRETCH)) stretch = int(i);
  }
  // Never negative: in a bar too narrow, the panes keep their widths and run past the right end.
  const int spare = std::max(0, int(inner.right - inner.left) - 2 * kLeftGap - used);
  int x = inner.left + kLeftGap;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    Pane& p = m_panes[i];
    if (i) x += kPaneGap;
    const int cx = p.cx + (int(i) == stretch ? spare : 0);
    // The rectangle is the inside of the pane, one pixel within its edge. With x at 10 and a width
    // of 50 it spans 11 to 61, the edge 10 to 62, and x moves on to 62. The max keeps the bottom
    // from rising above the top in a very low bar.
    p.rect = RECT{x + 1, inner.top + 1, x + 1 + cx, std::max(inner.top + 1, inner.bottom - 1)};
    x += cx + 2;
  }
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
  CStatusCmdUI state;
  state.bar = this;
  state.m_nIndexMax = UINT(m_panes.size());
  for (size_t i = 0; i < m_panes.size(); ++i) {
    // A separator names no command, so there is nothing to ask the target.
    if (m_panes[i].id == ID_SEPARATOR) continue;
    state.m_nIndex = UINT(i);
    state.m_nID = m_panes[i].id;
    // Indicators have no command handlers: never disabled for want of one.
    state.DoUpdate(pTarget, FALSE);
  }
}

void CStatusBar::DoPaint(CDC* pDC) {
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
  CRect rect(client);
  DrawBorders(pDC, rect);
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  HGDIOBJ oldFont = pDC->SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
  // Leaves the face colour filled above showing behind the letters.
  pDC->SetBkMode(TRANSPARENT);
  TEXTMETRICA tm{};
  ::GetTextMetricsA(pDC->m_hDC, &tm);
  for (const Pane& p : m_panes) {
    RECT edge = p.rect;
    ::InflateRect(&edge, 1, 1);
    if (!(p.style & SBPS_NOBORDERS)) {
      // Sunken: shadow above and left, light below and right; popped out
      // the other way round.
      const bool out = (p.style & SBPS_POPOUT) != 0;
      pDC->Draw3dRect(&edge, out ? light : shadow, out ? shadow : light);
    }
    // Tested after the edge is drawn, so an empty pane still shows its frame.
    if (p.text.empty() || p.rect.right <= p.rect.left) continue;
    pDC->SetTextColor(::GetSysColor((p.style & SBPS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    const int y = p.rect.top + (int(p.rect.bottom - p.rect.top) - tm.tmHeight) / 2;
    ::ExtTextOutA(pDC->m_hDC, p.rect.left + kTextMargin, y, ETO_CLIPPED, &p.rect, p.text.c_str(),
                  UINT(p.text.size()), nullptr);
  }
  pDC->SelectObject(oldFont);
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      // The frame's prompts: pane 0's text (the window keeps none).
      if (m_panes.empty()) return FALSE;
      SetPaneText(0, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      // A buffer of size 0 must be turned away here, as wParam - 1 below would wrap to a huge
      // count.
      if (wParam == 0 || !lParam) return 0;
      const std::string text = m_panes.empty() ? std::string() : m_panes[0].text;
      // One place is kept for the closing zero: a buffer of 4 gets at most 3 characters, and the
      // count returned leaves the zero out.
      const size_t n = std::min(text.size(), size_t(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
      return m_panes.empty() ? 0 : LRESULT(m_panes[0].text.size());
    case WM_SIZE: {
      // The base class handles the new size first; the panes are then laid out from the new client
      // area. The whole bar is repainted because the stretch pane can shift those after it.
      LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
      LayoutPanes();
      Invalidate();
      return r;
    }
    default:
      break;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}
