// Dock bars: the rows of control bars along one edge of a frame, or inside
// a floating frame.
#include <algorithm>

#include "platform/mfc/ctlbar.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/miniframe.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

// Keeps the docked bars as rows of slots, each slot holding a bar and its wished position along
// the edge, and turns that list into child window rectangles. DockControlBar picks a row from a
// screen rectangle, takes the bar over from its old dock bar and lays out again; RemoveControlBar
// takes a bar out. Both leave the frame's own layout to a delayed recalculation, while a floating
// frame is resized or dismissed on removal. Sizes are handled as (along the edge, across it), so
// one layout serves both orientations. Measuring also moves the bars, unless WindowProc has marked
// the pass as a query.
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

namespace {
// Docked rows and bars overlap by this much and start this far out, so
// the bars' neighbouring borders are drawn once; floating rows do not.
constexpr int kOverlap = 2;
}  // namespace

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating) { SetBorders(0, 0, 0, 0); }

// The bars are not deleted here; they only lose their pointer back to this object.
CDockBar::~CDockBar() {
  for (auto& row : m_rows)
    for (Slot& s : row)
      if (s.bar->m_pDockBar == this) s.bar->m_pDockBar = nullptr;
  m_rows.clear();
}

// The CBRS bits are kept in m_dwStyle and masked out of the window style. The window starts empty
// and gets its size from a later layout.
BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  m_dwStyle = dwStyle & CBRS_ALL;
  RECT empty{0, 0, 0, 0};
  return CWnd::Create(AFX_WNDCONTROLBAR, nullptr, (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_CLIPCHILDREN, empty,
                      pParentWnd, nID);
}

BOOL CDockBar::IsDockBar() const { return TRUE; }

// With no alignment bit set the rows run horizontally.
BOOL CDockBar::IsHorzDock() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0 || !(m_dwStyle & CBRS_ALIGN_ANY); }

// In a vertical dock the two are swapped: a bar 30 wide and 200 high gives (200, 30).
CSize CDockBar::BarSize(CControlBar* pBar) const {
  CSize s = pBar->CalcFixedLayout(FALSE, IsHorzDock());
  // (along the edge, across it)
  return IsHorzDock() ? s : CSize(s.cy, s.cx);
}

// Both vectors stay parallel to m_rows, hidden rows included with thickness 0. Docked rows 30 and
// 26 thick get tops -2 and 26 (-2 + 30 - 2).
void CDockBar::RowExtents(std::vector<int>& tops, std::vector<int>& thick) const {
  const int overlap = m_bFloating ? 0 : kOverlap;
  int top = -overlap;
  tops.clear();
  thick.clear();
  for (const auto& row : m_rows) {
    int t = 0;
    for (const Slot& s : row)
      if (s.bar->IsVisible()) t = std::max<int>(t, BarSize(s.bar).cy);
    tops.push_back(top);
    thick.push_back(t);
    // A row without visible bars takes no room.
    if (t > 0) top += t - overlap;
  }
}

// Leaves m_pDockBar alone, so callers must set or clear it. An emptied row goes too, which shifts
// the indexes of the rows after it.
void CDockBar::DetachBar(CControlBar* pBar) {
  for (size_t r = 0; r < m_rows.size(); ++r) {
    auto& row = m_rows[r];
    auto it = std::find_if(row.begin(), row.end(), [&](const Slot& s) { return s.bar == pBar; });
    if (it == row.end()) continue;
    row.erase(it);
    if (row.empty()) m_rows.erase(m_rows.begin() + long(r));
    return;
  }
}

// lpRect is in screen coordinates; without it the bar gets a new last row.
void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect) {
  if (!pBar || !pBar->m_hWnd || !m_hWnd) return;
  CDockBar* old = pBar->m_pDockBar;
  // Taken out before the rows are measured, so that rowIndex is valid for the list the bar is put
  // back into.
  if (old == this) DetachBar(pBar);

  // The bar's alignment follows the edge it is on.
  DWORD style = pBar->m_dwStyle & ~DWORD(CBRS_ALIGN_ANY | CBRS_FLOATING);
  style |= m_dwStyle & CBRS_ALIGN_ANY;
  if (m_bFloating) style |= CBRS_FLOATING;
  pBar->SetBarStyle(style);

  const int overlap = m_bFloating ? 0 : kOverlap;
  Slot slot{pBar, -overlap};
  size_t rowIndex = m_rows.size();
  bool join = false;
  if (lpRect) {
    RECT r = *lpRect;
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    const int along = IsHorzDock() ? r.left : r.top;
    const int across = IsHorzDock() ? r.top : r.left;
    slot.pos = along;
    std::vector<int> tops, thick;
    RowExtents(tops, thick);
    for (size_t i = 0; i < m_rows.size(); ++i) {
      // The first row whose middle lies beyond the drop point wins. With tops -2 and 26 and
      // thicknesses 30 and 26, the middles are 13 and 39: 10 joins the first row, 20 the second,
      // 45 starts a new last row, and -20 (under -17) a new first one.
      if (across < tops[i] + thick[i] / 2) {
        rowIndex = i;
        // Well above the first row: a row of its own before it.
        join = !(i == 0 && across < tops[0] - thick[0] / 2);
        break;
      }
    }
  }
  // Reparent before the old dock bar lets go: an emptied floating frame
  // destroys itself, and must not take the bar with it.
  if (::GetParent(pBar->m_hWnd) != m_hWnd) ::SetParent(pBar->m_hWnd, m_hWnd);
  if (old && old != this) old->RemoveControlBar(pBar);
  pBar->m_pDockBar = this;

  if (join) {
    auto& row = m_rows[rowIndex];
    // Keeps the row sorted by pos, which LayoutBars relies on; a bar with an equal pos goes after
    // those already there.
    auto it = std::find_if(row.begin(), row.end(), [&](const Slot& s) { return s.pos > slot.pos; });
    row.insert(it, slot);
  } else {
    m_rows.insert(m_rows.begin() + long(rowIndex), std::vector<Slot>{slot});
  }
  LayoutBars();
  if (!m_bFloating && m_pDockSite) m_pDockSite->DelayRecalcLayout();
}

BOOL CDockBar::RemoveControlBar(CControlBar* pBar) {
  if (RowOf(pBar) < 0) return FALSE;
  DetachBar(pBar);
  if (pBar->m_pDockBar == this) pBar->m_pDockBar = nullptr;
  // Without a window only the lists and the pointer needed updating.
  if (!m_hWnd || !::IsWindow(m_hWnd)) return TRUE;
  LayoutBars();
  if (m_bFloating) {
    CWnd* parent = GetParent();
    if (parent && parent->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd))) {
      auto* frame = static_cast<CMiniDockFrameWnd*>(parent);
      // Hidden bars count as well, so a floating frame stays as long as it holds one.
      if (GetDockedCount() == 0)
        frame->DestroyWhenIdle();
      else
        frame->RecalcLayout();
    }
  } else if (m_pDockSite) {
    m_pDockSite->DelayRecalcLayout();
  }
  return TRUE;
}

int CDockBar::GetDockedCount() const {
  int n = 0;
  for (const auto& row : m_rows) n += int(row.size());
  return n;
}

int CDockBar::GetDockedVisibleCount() const {
  int n = 0;
  for (const auto& row : m_rows)
    for (const Slot& s : row) n += s.bar->IsVisible() ? 1 : 0;
  return n;
}

std::vector<std::vector<CControlBar*>> CDockBar::GetRows() const {
  std::vector<std::vector<CControlBar*>> rows;
  for (const auto& row : m_rows) {
    rows.emplace_back();
    for (const Slot& s : row) rows.back().push_back(s.bar);
  }
  return rows;
}

int CDockBar::RowOf(const CControlBar* pBar) const {
  for (size_t r = 0; r < m_rows.size(); ++r)
    for (const Slot& s : m_rows[r])
      if (s.bar == pBar) return int(r);
  return -1;
}

void CDockBar::ShowAll(BOOL bShow) {
  // Works on a copy, so a change to the rows while bars are shown or hidden cannot upset the loop.
  std::vector<CControlBar*> bars;
  for (const auto& row : m_rows)
    for (const Slot& s : row) bars.push_back(s.bar);
  for (CControlBar* bar : bars) {
    if (m_pDockSite)
      m_pDockSite->ShowControlBar(bar, bShow, FALSE);
    else
      bar->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
  }
}

// Returns the room needed across the edge and gives the farthest bar end along it in pLongest.
// With bMove FALSE it only measures.
int CDockBar::LayoutBars(int* pLongest, BOOL bMove) {
  std::vector<int> tops, thick;
  RowExtents(tops, thick);
  const int overlap = m_bFloating ? 0 : kOverlap;
  const bool horz = IsHorzDock();
  int extent = 0, longest = 0;
  for (size_t r = 0; r < m_rows.size(); ++r) {
    int cursor = -overlap;
    for (Slot& s : m_rows[r]) {
      if (!s.bar->IsVisible() || !s.bar->m_hWnd) continue;
      const CSize size = BarSize(s.bar);  // (along, across)
      // A bar is pushed along by the one before it, but its pos is kept. After a 100 long bar at
      // -2 the cursor is 96, so a bar wishing for 50 sits at 96 and returns to 50 once the first
      // is hidden.
      const int at = std::max(s.pos, cursor);
      RECT want = horz ? RECT{at, tops[r], at + size.cx, tops[r] + size.cy}
                       : RECT{tops[r], at, tops[r] + size.cy, at + size.cx};
      RECT now;
      ::GetWindowRect(s.bar->m_hWnd, &now);
      ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&now), 2);
      // Bars already in place are left alone, so repeated layouts cause no needless moves.
      if (bMove && (now.left != want.left || now.top != want.top || now.right != want.right || now.bottom != want.bottom))
        ::SetWindowPos(s.bar->m_hWnd, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      cursor = at + size.cx - overlap;
      longest = std::max(longest, at + size.cx);
    }
    if (thick[r] > 0) extent = tops[r] + thick[r];
  }
  if (pLongest) *pLongest = longest;
  return std::max(extent, 0);
}

// Ignores the orientation asked for and uses its own. Without visible bars it collapses to
// nothing; when stretched it fills m_sizeAvail, or falls back to the longest row if that is not
// set.
CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL) {
  int longest = 0;
  const int extent = LayoutBars(&longest, !m_bQuery);
  if (extent == 0) return CSize(0, 0);
  const bool horz = IsHorzDock();
  if (horz) return CSize(bStretch ? (m_sizeAvail.cx > 0 ? m_sizeAvail.cx : longest) : longest, extent);
  return CSize(extent, bStretch ? (m_sizeAvail.cy > 0 ? m_sizeAvail.cy : longest) : longest);
}

LRESULT CDockBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZEPARENT) {
    // A layout in query mode (no move list) may measure but move nothing.
    const auto* layout = reinterpret_cast<const AFX_SIZEPARENTPARAMS*>(lParam);
    // Saved and put back, so a nested layout message leaves the outer pass's mode as it was.
    const BOOL saved = m_bQuery;
    m_bQuery = layout && !layout->hDWP;
    LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
    m_bQuery = saved;
    return r;
  }
  if (message == WM_DESTROY) {
    // The bars go with the window (they are its children): none keeps a
    // pointer to this dock bar.
    for (auto& row : m_rows)
      for (Slot& s : row)
        if (s.bar->m_pDockBar == this) s.bar->m_pDockBar = nullptr;
    m_rows.clear();
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}
