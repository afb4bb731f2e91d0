// The dock layout of a frame's bars, the toolbar library's calls that run
// it, and the anchored bars.
#include "suite/ui/docklayout.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "platform/mfc/ctlbar.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

namespace {

// A bar with less than this inside the side's far end moves to a new row.
constexpr int kWrapReach = 20;
// Docked rows and bars overlap by this much (the dock bars' rule).
constexpr int kOverlap = 2;

// Swaps the two axes so that the row code written for top and bottom docks serves left and right
// ones too. A rectangle with left 0, top 50, right 30, bottom 200 becomes 50, 0, 200, 30; a second
// call restores it.
RECT Transposed(const RECT& r) { return RECT{r.top, r.left, r.bottom, r.right}; }

BOOL RectsMeet(const RECT& a, const RECT& b) {
  // Edges that only touch do not count as meeting, so a bar moved flush against the anchor is
  // clear of it.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT ScreenToClientRect(HWND hwnd, RECT r) {
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ::ScreenToClient(hwnd, &a);
  ::ScreenToClient(hwnd, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

RECT ClientToScreenRect(HWND hwnd, RECT r) {
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ::ClientToScreen(hwnd, &a);
  ::ClientToScreen(hwnd, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

// The anchored bars: frame window -> bar window (handles, so that a bar or
// frame that went is never touched).
std::unordered_map<HWND, HWND>& Anchors() {
  static std::unordered_map<HWND, HWND> map;
  return map;
}

// ToolbarRelayoutDocks runs once at a time.
BOOL g_relayoutRunning = FALSE;

}  // namespace

// ---- places -------------------------------------------------------------------

void ToolbarGetDockPlace(WHalvoToolBar* bar, int mode, UINT* dockBarId, RECT* rect, BOOL* hasRect) {
  // Mode 1 answers from the loaded values, other modes from where the bar is now. A loaded top of
  // TB_NO_POSITION means that no rectangle was stored.
  if (mode == 1) {
    *dockBarId = bar->m_nLoadedDockBarId;
    *rect = bar->m_rcLoadedDocked;
    *hasRect = bar->m_rcLoadedDocked.top != TB_NO_POSITION;
    return;
  }
  *dockBarId = ToolbarDockBarIdOfSide(bar->m_nDockSide);
  *rect = bar->DockedRectInDockBar();
  *hasRect = TRUE;
}

// ---- collectors ---------------------------------------------------------------------

int DockCollector::AddBar(WHalvoToolBar*, int) { return 0; }
void DockCollector::ApplyLoaded() {}
void DockCollector::Refit() {}

void DockRow::AddBar(WHalvoToolBar* bar, const RECT& rect) {
  m_nThickness = std::max<int>(m_nThickness, rect.bottom - rect.top);
  // Keeps the entries in order of their left edge; bars with equal edges stay in the order they
  // were added.
  auto it = std::find_if(m_bars.begin(), m_bars.end(), [&](const Entry& e) { return e.rect.left > rect.left; });
  m_bars.insert(it, Entry{bar, rect});
}

void DockRow::RemoveBar(WHalvoToolBar* bar) {
  m_bars.erase(std::remove_if(m_bars.begin(), m_bars.end(), [&](const Entry& e) { return e.bar == bar; }),
               m_bars.end());
  // Measured again from the bars that remain, since the one removed may have been the thickest.
  m_nThickness = 0;
  for (const Entry& e : m_bars) m_nThickness = std::max<int>(m_nThickness, e.rect.bottom - e.rect.top);
}

DockSideRows::~DockSideRows() { Clear(); }

void DockSideRows::Init(CFrameWnd* frame, UINT dockBarId) {
  Clear();
  m_pFrame = frame;
  m_nDockBarId = dockBarId;
}

void DockSideRows::Clear() {
  // The rows belong to this object; the bars in them do not.
  for (DockRow* row : m_rows) delete row;
  m_rows.clear();
}

CWnd* DockSideRows::DockBar() const {
  CWnd* dock = ToolbarDockBarOf(m_pFrame, ToolbarSideOfDockBarId(m_nDockBarId));
  return dock && dock->m_hWnd ? dock : nullptr;
}

int DockSideRows::AddBar(WHalvoToolBar* bar, int mode) {
  UINT id;
  RECT r;
  BOOL hasRect;
  ToolbarGetDockPlace(bar, mode, &id, &r, &hasRect);
  // A bar without a loaded rectangle sorts first: it is docked wherever
  // the platform puts it.
  if (!hasRect) r = RECT{INT_MIN, INT_MIN, INT_MIN, INT_MIN};
  else if (!IsHorizontal()) r = Transposed(r);
  // Rows stay sorted by Top. With rows at 0 and 26, a bar at 26 joins the second row, one at 10
  // gets a new row between them, and one at 50 gets a row at the end.
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const int top = m_rows[i]->Top();
    if (top > r.top) {
      auto* row = new DockRow;
      row->m_bHorizontal = IsHorizontal();
      row->AddBar(bar, r);
      m_rows.insert(m_rows.begin() + long(i), row);
      return int(i);
    }
    if (top == r.top) {
      m_rows[i]->AddBar(bar, r);
      return int(i);
    }
  }
  auto* row = new DockRow;
  row->m_bHorizontal = IsHorizontal();
  row->AddBar(bar, r);
  m_rows.push_back(row);
  return int(m_rows.size() - 1);
}

void DockSideRows::ApplyLoaded() {
  CWnd* dock = DockBar();
  for (DockRow* row : m_rows) {
    for (const DockRow::Entry& e : row->m_bars) {
      WHalvoToolBar* bar = e.bar;
      if (!bar->m_hWnd) continue;
      // A docked bar takes its loaded floating point too.
      bar->m_ptFloat = bar->m_ptLoadedFloat;
      if (bar->m_rcLoadedDocked.top == TB_NO_POSITION || !dock) {
        ToolbarDockBar(m_pFrame, bar, m_nDockBarId, nullptr);
      } else {
        // The stored rectangle is relative to the dock bar, while ToolbarDockBar is given screen
        // coordinates.
        RECT r = ClientToScreenRect(dock->m_hWnd, bar->m_rcLoadedDocked);
        ToolbarDockBar(m_pFrame, bar, m_nDockBarId, &r);
      }
      bar->m_nPrevDockSide = bar->m_nLoadedPrevSide;
    }
  }
}

void DockSideRows::Refit() {
  CWnd* dock = DockBar();
  // Nothing while the dock bar or its frame is hidden: a frame made but not
  // yet shown (bars.cfg is read then) still has its normal size, not the
  // one it is shown at, and a row wrapped at that size would never be put
  // back.  The frame's first showing lays the docks out again.
  if (!dock || !::IsWindowVisible(dock->m_hWnd)) return;
  RECT extent;
  ::GetWindowRect(dock->m_hWnd, &extent);
  if (IsRectEmpty(&extent)) return;
  const BOOL horizontal = IsHorizontal();
  // From here on, left and right run along the side and top and bottom across it, for vertical
  // docks as well. Each rectangle is swapped when read and swapped back before docking.
  if (!horizontal) extent = Transposed(extent);
  CControlBar* anchor = ToolbarAnchorBarAt(m_pFrame, m_nDockBarId);
  // Every wrap moves a bar to a later row, so the walk ends; the bound only
  // guards against a platform that puts bars back where they were.
  size_t budget = 64;
  // Two rows of three bars allow 64 + 48 = 112 wraps.
  for (DockRow* row : m_rows) budget += 8 * row->m_bars.size();
  for (int r = 0; r < int(m_rows.size()) && budget > 0; ++r) {
    DockRow* row = m_rows[size_t(r)];
    // The walk uses a copy because RemoveBar and AddBar change the rows' entries meanwhile.
    std::vector<WHalvoToolBar*> bars;
    for (const DockRow::Entry& e : row->m_bars) bars.push_back(e.bar);
    // Starts at the far end, so the last bar of a row is the first to move on.
    for (auto it = bars.rbegin(); it != bars.rend() && budget > 0; ++it) {
      WHalvoToolBar* bar = *it;
      if (!bar->m_hWnd) continue;
      RECT w;
      ::GetWindowRect(bar->m_hWnd, &w);
      if (!horizontal) w = Transposed(w);
      // With the side ending at 1000, a bar starting at 980 stays and one at 981 wraps. The wider
      // type keeps the sum from overflowing.
      if ((long long)w.left + kWrapReach <= extent.right) continue;
      // Already at the start of the side: a new row would put it at the
      // start again, so wrapping it would never end.
      RECT client = bar->DockedRectInDockBar();
      if (!horizontal) client = Transposed(client);
      if (client.left <= 0) continue;
      --budget;
      const int width = w.right - w.left, height = w.bottom - w.top;
      // The new row begins where this one ends, less the overlap. For a row at 0 that is 28 thick
      // and a bar 100 wide, the place has top 26, left -2 and right 98.
      RECT place{-kOverlap, row->Top() + row->m_nThickness - kOverlap, width - kOverlap, 0};
      place.bottom = place.top + height;
      if (anchor && anchor->m_hWnd) {
        RECT a;
        ::GetWindowRect(anchor->m_hWnd, &a);
        a = ScreenToClientRect(dock->m_hWnd, a);
        if (!horizontal) a = Transposed(a);
        // When the anchored bar lies across the start of the new row, the row begins below it
        // instead. An anchor from 20 to 50 moves a top of 26 to 48.
        if (a.top < place.top && a.bottom > place.top) {
          place.top = a.bottom - kOverlap;
          place.bottom = place.top + height;
        }
      }
      if (!horizontal) place = Transposed(place);
      place = ClientToScreenRect(dock->m_hWnd, place);
      ToolbarDockBar(m_pFrame, bar, m_nDockBarId, &place);
      // The layout must be settled before AddBar below, which in mode 0 reads the place where the
      // bar really ended up.
      m_pFrame->RecalcLayout(TRUE);
      if (anchor) m_pFrame->RecalcLayout(TRUE);
      row->RemoveBar(bar);
      if (row->m_bars.empty()) {
        m_rows.erase(m_rows.begin() + r);
        delete row;
        // The next row has moved into this index, so the step back keeps the outer loop from
        // skipping it. The inner loop must end here because its row is deleted.
        --r;
        AddBar(bar, 0);
        break;
      }
      AddBar(bar, 0);
    }
  }
}

int FloatingBars::AddBar(WHalvoToolBar* bar, int) {
  m_bars.push_back(bar);
  return int(m_bars.size() - 1);
}

void FloatingBars::ApplyLoaded() {
  for (WHalvoToolBar* bar : m_bars) {
    if (!bar->m_hWnd) continue;
    ToolbarFloatBar(m_pFrame, bar, bar->m_ptLoadedFloat.x, bar->m_ptLoadedFloat.y, CBRS_ALIGN_TOP);
    // The floating bar also takes over its loaded docked rectangle.
    bar->m_rcDocked = bar->m_rcLoadedDocked;
    bar->m_nPrevDockSide = bar->m_nLoadedPrevSide;
  }
}

// ---- the layout ---------------------------------------------------------------------

void DockLayout::Init(CFrameWnd* frame, ToolbarBarList* list) {
  // Setting up again during a run would delete the rows that the run is still walking.
  if (m_bBusy) return;
  m_pList = list;
  static const UINT ids[4] = {TB_DOCK_TOP, TB_DOCK_BOTTOM, TB_DOCK_LEFT, TB_DOCK_RIGHT};
  for (int i = 0; i < 4; ++i) m_sides[i].Init(frame, ids[i]);
  m_floating.Init(frame);
  m_floating.Clear();
}

void DockLayout::ClearAll() {
  for (DockSideRows& side : m_sides) side.Clear();
  m_floating.Clear();
}

void DockLayout::Distribute(int mode) {
  ClearAll();
  if (!m_pList) return;
  for (WHalvoToolBar* bar : m_pList->bars) {
    UINT id;
    RECT r;
    BOOL hasRect;
    ToolbarGetDockPlace(bar, mode, &id, &r, &hasRect);
    // A bar whose dock bar id matches none of the four sides counts as floating.
    DockCollector* to = &m_floating;
    for (DockSideRows& side : m_sides)
      if (side.m_nDockBarId == id) to = &side;
    to->AddBar(bar, mode);
  }
}

void DockLayout::ApplyLoaded() {
  if (m_bBusy) return;
  m_bBusy = TRUE;
  // Distributes the bars by their loaded places, whereas Refit goes by their current ones.
  Distribute(1);
  for (DockSideRows& side : m_sides) side.ApplyLoaded();
  m_floating.ApplyLoaded();
  // The collectors hold plain bar pointers, so they are emptied as soon as the work is done.
  ClearAll();
  m_bBusy = FALSE;
}

void DockLayout::Refit() {
  if (m_bBusy) return;
  m_bBusy = TRUE;
  Distribute(0);
  for (DockSideRows& side : m_sides) side.Refit();
  m_floating.Refit();
  ClearAll();
  m_bBusy = FALSE;
}

// ---- the library's calls ---------------------------------------------------------------

void ToolbarRelayoutDocks(CFrameWnd* frame) {
  frame = ToolbarResolveFrame(frame);
  // Refit recalculates the frame's layout, which can lead back here. The busy flag of a DockLayout
  // guards only that one object, and each call makes its own, so nested runs are stopped by this
  // global flag.
  if (g_relayoutRunning || !frame || !frame->m_hWnd) return;
  ToolbarBarList* list = ToolbarGetBarList(frame);
  if (!list) return;
  g_relayoutRunning = TRUE;
  DockLayout layout;
  layout.Init(frame, list);
  layout.Refit();
  g_relayoutRunning = FALSE;
}

BOOL ToolbarRelayoutRunning() { return g_relayoutRunning; }

void ToolbarApplyLoadedLayout(CFrameWnd* frame) {
  frame = ToolbarResolveFrame(frame);
  if (!frame) return;
  ToolbarBarList* list = ToolbarGetBarList(frame);
  if (!list) return;
  DockLayout layout;
  layout.Init(frame, list);
  layout.ApplyLoaded();
  // One recalculation after all the bars are placed, not one for each bar.
  frame->RecalcLayout();
}

// ---- anchored bars --------------------------------------------------------------------

void ToolbarSetAnchorBar(CControlBar* bar) {
  if (!bar || !bar->m_hWnd) return;
  CFrameWnd* frame = bar->m_pDockSite;
  // A bar without a dock site can still name its frame if it is one of this library's toolbars.
  if (!frame && bar->IsKindOf(RUNTIME_CLASS(WHalvoToolBar))) frame = static_cast<WHalvoToolBar*>(bar)->m_pOwnerFrame;
  if (!frame || !frame->m_hWnd) return;
  // A frame has one anchored bar; setting another replaces it.
  Anchors()[frame->m_hWnd] = bar->m_hWnd;
  if (ToolbarHasBars(frame)) ToolbarRelayoutDocks(frame);
}

void ToolbarClearAnchorBar(CFrameWnd* frame) {
  if (frame && frame->m_hWnd) Anchors().erase(frame->m_hWnd);
}

CControlBar* ToolbarAnchorBarAt(CFrameWnd* frame, UINT dockBarId) {
  frame = ToolbarResolveFrame(frame);
  if (!frame || !frame->m_hWnd) return nullptr;
  auto it = Anchors().find(frame->m_hWnd);
  // An entry may outlive its bar's window, and such a handle counts as no anchor. The permanent
  // lookup and the class test below then make the cast valid even if the handle now belongs to
  // another window.
  if (it == Anchors().end() || !::IsWindow(it->second)) return nullptr;
  CWnd* wnd = CWnd::FromHandlePermanent(it->second);
  if (!wnd || !wnd->IsKindOf(RUNTIME_CLASS(CControlBar))) return nullptr;
  auto* bar = static_cast<CControlBar*>(wnd);
  if (!bar->IsVisible() || !bar->m_pDockBar || !bar->m_pDockBar->m_hWnd) return nullptr;
  // The anchor counts only for the dock bar it sits in at this moment, so asking for another side
  // gives null.
  if (UINT(::GetDlgCtrlID(bar->m_pDockBar->m_hWnd)) != dockBarId) return nullptr;
  return bar;
}

CControlBar* ToolbarAnchorBarOnSide(CFrameWnd* frame, int side) {
  if (side < TB_SIDE_TOP || side > TB_SIDE_RIGHT) return nullptr;
  return ToolbarAnchorBarAt(frame, ToolbarDockBarIdOfSide(side));
}

void WHalvoToolBar::AvoidAnchorBar(RECT* rect, UINT dockBarId) {
  if (!rect) return;
  CControlBar* anchor = ToolbarAnchorBarAt(m_pOwnerFrame, dockBarId);
  // The anchored bar must not be pushed away from itself.
  if (!anchor || anchor == this) return;
  RECT a;
  ::GetWindowRect(anchor->m_hWnd, &a);
  if (!RectsMeet(*rect, a)) return;
  switch (dockBarId) {
    // The rectangle moves away from the frame's edge until it touches the anchor, keeping its
    // size. At the top, an anchor ending at 60 moves a bar from 40–66 to 60–86.
    case TB_DOCK_TOP: OffsetRect(rect, 0, a.bottom - rect->top); break;
    case TB_DOCK_BOTTOM: OffsetRect(rect, 0, a.top - rect->bottom); break;
    case TB_DOCK_LEFT: OffsetRect(rect, a.right - rect->left, 0); break;
    case TB_DOCK_RIGHT: OffsetRect(rect, a.left - rect->right, 0); break;
    default: break;
  }
}
