// The scene frame's view layouts and splitters.
#include "app/shell/layouts.h"

#include <algorithm>
#include <vector>

#include "app/edit/vwwindows.h"
#include "mac/appstate.h"
#include "platform/user/winuser.h"
#include "scene/prefs.h"

// Arranges the scene frame's four views in two nested splitters and keeps each view's position
// number valid whichever splitter holds it. CreateClient reads the preferences, makes both
// splitters and the views, and numbers them; later, OnCommand passes layout commands to SwitchTo,
// which moves the existing views and records the choice. Position lookups go through PlaceOf with
// the current splitter layout, so that member must change only after the old panes have been
// looked up. Each splitter remembers the client size it was last laid out at and scales its ideal
// sizes from there, except for sizes a switch has just set.
IMPLEMENT_DYNAMIC(CSceneSplitter, CSplitterWnd)

namespace {

// Stored pane sizes: c1, c2, c3 (column widths), r1, r2, r3 (row heights).
enum { kC1, kC2, kC3, kR1, kR2, kR3 };

// The result also indexes the three-row tables in PlaceOf and SwitchTo, so it must stay 0 to 2.
// The stored-layout mark 3 therefore becomes 0 here.
int32_t KnownLayout(int32_t layout) { return layout >= 0 && layout <= 2 ? layout : 0; }

// Ideal sizes are at least 1, the minimum of every row and column.
int Ideal(int32_t size) { return std::max<int32_t>(size, 1); }

}  // namespace

// --- CSceneSplitter ------------------------------------------------------------------

void CSceneSplitter::RecalcLayout() {
  // Returning before FollowSize leaves the remembered client size alone, so resizes made in
  // single-view mode are scaled in one go at the first layout after it ends.
  if (TbTestModeFlags(kVwModeSingleView)) return;
  if (m_nRows <= 1 && m_nCols <= 1) return;
  FollowSize();
  CSplitterWnd::RecalcLayout();
}

// The panes keep their shares of the splitter as the frame is resized.
// Kept as absolute sizes, the shares of a maximised frame left a restored
// one with the first view over all of it and the others a pixel wide.
// Sizes a layout switch sets are for the size the switch lays the
// splitters out at (the inner one is laid out first, at its old size, then
// given its new one by the outer) and are laid out as they are.
void CSceneSplitter::SizesLaidOut() {
  // The mark is cleared even without a window, so that sizes set for one switch cannot hold up
  // scaling in later layouts.
  m_sizesFresh = false;
  if (!m_hWnd) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  m_laidOutCx = client.right - client.left;
  m_laidOutCy = client.bottom - client.top;
}

// Scales from the last remembered size to the current one, then remembers the current one. With
// two columns, a gap of 4 and a width going from 804 to 404, the free width goes from 800 to 400
// and an ideal of 300 becomes 150.
void CSceneSplitter::FollowSize() {
  if (!m_hWnd) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const int cx = client.right - client.left, cy = client.bottom - client.top;
  auto scale = [](std::vector<CRowColInfo>& info, int count, int was, int now, int gap) {
    // The bars keep their width at any size, so only the space between them is shared out.
    const int wasFree = was - (count - 1) * gap, nowFree = now - (count - 1) * gap;
    // Leaving here on a free size of zero or less avoids a division by zero below and keeps the
    // ideal sizes as they were.
    if (count < 2 || wasFree <= 0 || nowFree <= 0 || wasFree == nowFree) return;
    // The last row or column is not scaled; the bounds test also covers an info array shorter than
    // the count.
    for (int i = 0; i + 1 < count && size_t(i) < info.size(); ++i) {
      CRowColInfo& one = info[size_t(i)];
      // The product is taken in 64 bits so that it cannot overflow an int, and adding half the
      // divisor rounds to the nearest pixel: 301 * 400 / 800 gives 151, not 150.
      const int64_t scaled = (int64_t(one.nIdealSize) * nowFree + wasFree / 2) / wasFree;
      one.nIdealSize = int(std::clamp<int64_t>(scaled, std::max(1, one.nMinSize), nowFree));
    }
  };
  // Fresh sizes already belong to the coming layout, and scaling them by the old size would
  // distort them. The remembered size is left for SizesLaidOut to set.
  if (m_sizesFresh) return;
  if (m_laidOutCx > 0 && cx > 0) scale(m_pColInfo, m_nCols, m_laidOutCx, cx, GapX());
  if (m_laidOutCy > 0 && cy > 0) scale(m_pRowInfo, m_nRows, m_laidOutCy, cy, GapY());
  // An empty client area is not remembered, so a frame shrunk to nothing and brought back is
  // scaled from its last real size.
  if (cx > 0) m_laidOutCx = cx;
  if (cy > 0) m_laidOutCy = cy;
}

// The created maximum is the upper bound; raising it to at least 1 keeps the clamp's range valid
// before CreateStatic has set it.
void CSceneSplitter::SetRowColCount(int rows, int cols) {
  m_nRows = std::clamp(rows, 1, std::max(1, m_nMaxRows));
  m_nCols = std::clamp(cols, 1, std::max(1, m_nMaxCols));
}

void CSceneSplitter::SetBorderShare(int horizontal, int vertical) {
  m_cxBorderShare = std::max(0, horizontal);
  m_cyBorderShare = std::max(0, vertical);
}

// The control id is what ties a window to a row and column, so moving a view needs both the new
// parent and the new id. The window itself is neither made nor destroyed.
void CSceneSplitter::PlaceInPane(int row, int col, CWnd* pWnd) {
  if (!m_hWnd || !pWnd || !pWnd->m_hWnd) return;
  // Parent first: a window out of the tree keeps no control id.
  ::SetParent(pWnd->m_hWnd, m_hWnd);
  ::SetWindowLongPtrA(pWnd->m_hWnd, GWLP_ID, LONG_PTR(IdFromRowCol(row, col)));
}

// --- SceneLayouts ----------------------------------------------------------------------

SceneLayouts::SceneLayouts(SceneLayoutHost* host) : m_pHost(host) {}

SceneLayouts::~SceneLayouts() {
  // Out of the window tree, the inner splitter does not go with the frame.
  if (m_wndInner.m_hWnd && ::IsWindow(m_wndInner.m_hWnd)) m_wndInner.DestroyWindow();
  // The outer splitter normally goes with the frame's window; the handle test keeps it from being
  // destroyed a second time.
  if (m_wndOuter.m_hWnd && ::IsWindow(m_wndOuter.m_hWnd)) m_wndOuter.DestroyWindow();
}

void SceneLayouts::FrameClientSize(int* w, int* h) {
  RECT r{0, 0, 0, 0};
  // The views share what the frame's bars leave: the outer splitter's
  // area once the frame has placed it, else (while the views are first
  // made) the frame's client area.
  if (m_wndOuter.m_hWnd) ::GetClientRect(m_wndOuter.m_hWnd, &r);
  CWnd* frame = m_pHost ? m_pHost->LayoutFrame() : nullptr;
  if ((r.right <= r.left || r.bottom <= r.top) && frame && frame->m_hWnd) ::GetClientRect(frame->m_hWnd, &r);
  *w = r.right - r.left;
  *h = r.bottom - r.top;
}

BOOL SceneLayouts::CreateClient(CCreateContext* pContext) {
  // Two values are kept: the chosen layout says which command is checked and whether stored sizes
  // apply, and the splitter layout says how the panes stand. Chosen 3 with splitter layout 2 means
  // the large view on top, with the stored sizes.
  m_nChosenLayout = PrefsGetLayout();
  if (m_nChosenLayout < 0 || m_nChosenLayout > kLayoutStored) m_nChosenLayout = 0;
  // A splitter layout the preferences accept but no arrangement has (3)
  // would make no views: it is layout 0, as the stored-layout command reads it.
  m_nSplitterLayout = KnownLayout(PrefsGetLayoutVariant());
  m_context = pContext ? *pContext : CCreateContext{};
  CWnd* frame = m_pHost ? m_pHost->LayoutFrame() : nullptr;
  if (!frame || !m_wndOuter.CreateStatic(frame, 2, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
  // m_nChosenLayout, m_nSplitterLayout and m_context must be set by now: this call reads the first
  // and the last, and PaneAt below reads the second.
  CreateViews(m_nSplitterLayout);
  // Entry 0 is a filler because positions start at 1.
  static const int32_t kIndexOfPosition[5] = {0, 0, 3, 2, 1};
  for (int32_t position = 1; position <= 4; ++position)
    if (CSceneView* view = PaneAt(position)) view->SetViewIndex(kIndexOfPosition[position]);
  if (m_pHost) {
    CWnd* first = m_wndOuter.GetPane(0, 0);
    if (first && first->IsKindOf(RUNTIME_CLASS(CView))) m_pHost->LayoutSetActiveView(static_cast<CView*>(first));
  }
  return TRUE;
}

// Makes the inner splitter and then the four views. Without stored sizes, a 1200 by 900 area in
// layout 0 gives a 600 by 900 view at the left and three of 600 by 300 at the right.
void SceneLayouts::CreateViews(int32_t layout) {
  int w = 0, h = 0;
  FrameClientSize(&w, &h);
  const bool stored = m_nChosenLayout == kLayoutStored;
  int32_t s[kPrefsPaneSizeCount];
  PrefsGetPaneSizes(s);

  const bool innerShown = layout != 1;
  // Layout 1 has no pane for the inner splitter, so it borrows the id of outer (0, 1), where a
  // view is made further down.
  const UINT innerId = UINT(layout == 2 ? m_wndOuter.IdFromRowCol(1, 0) : m_wndOuter.IdFromRowCol(0, 1));
  // Created at 3 by 3, because the counts set later cannot exceed the created maximum and the
  // layouts need both three rows and three columns.
  if (m_wndInner.CreateStatic(&m_wndOuter, 3, 3, WS_CHILD | WS_BORDER | (innerShown ? WS_VISIBLE : 0), innerId))
    m_wndInner.SetBorderShare(0, 0);
  // Taken out before the views are made, so that the view at outer (0, 1) does not share its id
  // with a sibling.
  if (layout == 1 && m_wndInner.m_hWnd) ::SetParent(m_wndInner.m_hWnd, nullptr);

  struct Pane {
    CSceneSplitter* splitter;
    int row, col;
    int cx, cy;
  };
  // Listed in screen order, not by position: in layouts 0 and 2, panes[2] is the middle view,
  // which is position 4.
  Pane panes[4];
  switch (layout) {
    case 0:
      m_wndOuter.SetRowColCount(1, 2);
      m_wndInner.SetRowColCount(3, 1);
      panes[0] = {&m_wndOuter, 0, 0, stored ? s[kC1] : w / 2, h};
      panes[1] = {&m_wndInner, 0, 0, stored ? s[kC2] : w / 2, stored ? s[kR1] : h / 3};
      panes[2] = {&m_wndInner, 1, 0, stored ? s[kC2] : w / 2, stored ? s[kR2] : h / 3};
      panes[3] = {&m_wndInner, 2, 0, stored ? s[kC2] : w / 2, stored ? s[kR3] : h / 3};
      break;
    case 1:
      m_wndOuter.SetRowColCount(2, 2);
      m_wndInner.SetRowColCount(1, 1);
      panes[0] = {&m_wndOuter, 0, 0, stored ? s[kC1] : w / 2, stored ? s[kR1] : h / 2};
      panes[1] = {&m_wndOuter, 0, 1, stored ? s[kC2] : w / 2, stored ? s[kR1] : h / 2};
      panes[2] = {&m_wndOuter, 1, 0, stored ? s[kC1] : w / 2, stored ? s[kR2] : h / 2};
      panes[3] = {&m_wndOuter, 1, 1, stored ? s[kC2] : w / 2, stored ? s[kR2] : h / 2};
      break;
    default:
      m_wndOuter.SetRowColCount(2, 1);
      m_wndInner.SetRowColCount(1, 3);
      panes[0] = {&m_wndOuter, 0, 0, w, stored ? s[kR1] : h / 2};
      panes[1] = {&m_wndInner, 0, 0, stored ? s[kC1] : w / 3, stored ? s[kR2] : h / 2};
      panes[2] = {&m_wndInner, 0, 1, stored ? s[kC2] : w / 3, stored ? s[kR2] : h / 2};
      panes[3] = {&m_wndInner, 0, 2, stored ? s[kC3] : w / 3, stored ? s[kR2] : h / 2};
      break;
  }
  for (const Pane& p : panes) {
    if (!p.splitter->m_hWnd) break;
    if (!p.splitter->CreateView(p.row, p.col, m_context.m_pNewViewClass, SIZE{p.cx, p.cy}, &m_context)) break;
  }
}

// The position must be 1 to 4, since it indexes the table unchecked; PaneAt tests it and SwitchTo
// loops within it.
void SceneLayouts::PlaceOf(int32_t layout, int32_t position, CSceneSplitter** splitter, int* row,
                           int* col) const {
  struct Place {
    bool inner;
    int row, col;
  };
  // [layout][position - 1]
  static const Place kPlaces[3][4] = {
      {{false, 0, 0}, {true, 0, 0}, {true, 2, 0}, {true, 1, 0}},
      {{false, 0, 0}, {false, 0, 1}, {false, 1, 0}, {false, 1, 1}},
      {{false, 0, 0}, {true, 0, 0}, {true, 0, 2}, {true, 0, 1}},
  };
  const Place& p = kPlaces[KnownLayout(layout)][position - 1];
  *splitter = const_cast<CSceneSplitter*>(p.inner ? &m_wndInner : &m_wndOuter);
  *row = p.row;
  *col = p.col;
}

// Ignores single-view mode, unlike GetViewPane, so that switching layouts and recognising windows
// still reach all four views. The type test comes before the cast because a pane may hold another
// kind of window or none.
CSceneView* SceneLayouts::PaneAt(int32_t position) const {
  if (position < 1 || position > 4) return nullptr;
  CSceneSplitter* splitter = nullptr;
  int row = 0, col = 0;
  PlaceOf(m_nSplitterLayout, position, &splitter, &row, &col);
  CWnd* pane = splitter->GetPane(row, col);
  if (!pane || !pane->IsKindOf(RUNTIME_CLASS(CSceneView))) return nullptr;
  return static_cast<CSceneView*>(pane);
}

CSceneView* SceneLayouts::GetViewPane(int32_t position) const {
  if (position < 1 || position > 4) return nullptr;
  if (TbTestModeFlags(kVwModeSingleView)) {
    CView* active = m_pHost ? m_pHost->LayoutActiveView() : nullptr;
    return active && active->IsKindOf(RUNTIME_CLASS(CSceneView)) ? static_cast<CSceneView*>(active) : nullptr;
  }
  return PaneAt(position);
}

HWND SceneLayouts::PaneWindow(int32_t position) const {
  CSceneView* view = GetViewPane(position);
  return view ? view->m_hWnd : nullptr;
}

View3D* SceneLayouts::PaneView(int32_t position) const {
  CSceneView* view = GetViewPane(position);
  return view ? view->GetViewRecord() : nullptr;
}

// In single-view mode all four positions lead to the active view, so the binding then lands on
// that view whichever position is given.
void SceneLayouts::SetPaneView(int32_t position, View3D* view, GrafPort* window) {
  CSceneView* pane = GetViewPane(position);
  if (!pane) return;
  pane->SetViewRecord(view);
  pane->SetMacPort(window);
}

BOOL SceneLayouts::IsViewPaneOrSplitter(HWND hWnd) const {
  if (!hWnd) return FALSE;
  if (hWnd == m_wndOuter.m_hWnd || hWnd == m_wndInner.m_hWnd) return TRUE;
  for (int32_t position = 1; position <= 4; ++position) {
    CSceneView* view = PaneAt(position);
    if (view && view->m_hWnd == hWnd) return TRUE;
  }
  return FALSE;
}

// Changes only the arrangement and the splitter layout; the chosen layout and the preferences are
// left to OnCommand. Nothing happens until both splitters have windows.
void SceneLayouts::SwitchTo(int32_t layout, bool storedSizes) {
  layout = KnownLayout(layout);
  if (!m_wndOuter.m_hWnd || !m_wndInner.m_hWnd) return;
  // 1. The three views that move, taken before anything changes.
  CSceneView* moving[5] = {nullptr, nullptr, PaneAt(2), PaneAt(3), PaneAt(4)};

  // 2. Row and column counts.
  static const int kCounts[3][4] = {{1, 2, 3, 1}, {2, 2, 1, 1}, {2, 1, 1, 3}};  // outer r, c; inner r, c
  // The counts come before the moves because the panes named in step 4 must exist in the new
  // arrangement. Position 1 is outer (0, 0) in every layout and so never moves.
  m_wndOuter.SetRowColCount(kCounts[layout][0], kCounts[layout][1]);
  m_wndInner.SetRowColCount(kCounts[layout][2], kCounts[layout][3]);

  // 3. The inner splitter into its outer pane, or out of the window tree.
  if (layout == 1) {
    m_wndInner.ShowWindow(SW_HIDE);
    ::SetParent(m_wndInner.m_hWnd, nullptr);
  } else {
    m_wndOuter.PlaceInPane(layout == 0 ? 0 : 1, layout == 0 ? 1 : 0, &m_wndInner);
  }

  // 4. The views into the panes of their positions.
  m_nSplitterLayout = layout;
  // The views are held by pointer, so it does not matter that two windows may briefly share an id.
  // From layout 0 to 2, position 3 goes from inner (2, 0) to inner (0, 2).
  for (int32_t position = 2; position <= 4; ++position) {
    if (!moving[position]) continue;
    CSceneSplitter* splitter = nullptr;
    int row = 0, col = 0;
    PlaceOf(layout, position, &splitter, &row, &col);
    splitter->PlaceInPane(row, col, moving[position]);
  }

  // 5. Ideal sizes, each at least the minimum of 1.
  int w = 0, h = 0;
  // Read after the moves; the outer splitter's own area is used when it has one, so the default
  // shares leave out the frame's bars.
  FrameClientSize(&w, &h);
  int32_t s[kPrefsPaneSizeCount];
  PrefsGetPaneSizes(s);
  switch (layout) {
    case 0:
      m_wndInner.SetRowInfo(0, Ideal(storedSizes ? s[kR1] : h / 3), 1);
      m_wndInner.SetRowInfo(1, Ideal(storedSizes ? s[kR2] : h / 3), 1);
      m_wndInner.SetRowInfo(2, Ideal(storedSizes ? s[kR3] : h / 3), 1);
      m_wndOuter.SetColumnInfo(0, Ideal(storedSizes ? s[kC1] : w / 2), 1);
      m_wndOuter.SetColumnInfo(1, Ideal(storedSizes ? s[kC2] : w / 2), 1);
      break;
    case 1:
      // Only the first column and row are set here; the second ones have what remains.
      m_wndOuter.SetColumnInfo(0, Ideal(storedSizes ? s[kC1] : w / 2), 1);
      m_wndOuter.SetRowInfo(0, Ideal(storedSizes ? s[kR1] : h / 2), 1);
      break;
    default:
      m_wndInner.SetRowInfo(0, Ideal(storedSizes ? s[kR2] : h / 2), 1);
      m_wndInner.SetColumnInfo(0, Ideal(storedSizes ? s[kC1] : w / 3), 1);
      m_wndInner.SetColumnInfo(1, Ideal(storedSizes ? s[kC2] : w / 3), 1);
      m_wndInner.SetColumnInfo(2, Ideal(storedSizes ? s[kC3] : w / 3), 1);
      m_wndOuter.SetRowInfo(0, Ideal(storedSizes ? s[kR1] : h / 2), 1);
      m_wndOuter.SetRowInfo(1, Ideal(storedSizes ? s[kR2] : h / 2), 1);
      break;
  }

  // Both are marked before either is laid out, because laying out the outer one can resize the
  // inner one and lay it out again.
  m_wndInner.SizesSetForNow();
  m_wndOuter.SizesSetForNow();

  // 6. Laid out again, inner first; the inner splitter shown or hidden.
  if (layout != 1) m_wndInner.RecalcLayout();
  m_wndOuter.RecalcLayout();
  m_wndInner.ShowWindow(layout != 1 ? SW_SHOW : SW_HIDE);
  // Only now do both have their final sizes, which become the base for later scaling.
  m_wndInner.SizesLaidOut();
  m_wndOuter.SizesLaidOut();
}

// Collects the visible views, sorts them by screen place and steps round the list. With four
// shown, going on from index 3 gives (3 + 1) % 4 = 0, and going back from 0 gives (0 + 4 - 1) % 4
// = 3.
void SceneLayouts::ActivateNextPane(bool back) {
  if (!m_pHost) return;
  struct Pane {
    CSceneView* view;
    RECT r;
  };
  std::vector<Pane> shown;
  for (int32_t position = 1; position <= 4; ++position) {
    CSceneView* view = PaneAt(position);
    if (!view || !view->m_hWnd || !::IsWindowVisible(view->m_hWnd)) continue;
    RECT r{};
    ::GetWindowRect(view->m_hWnd, &r);
    shown.push_back({view, r});
  }
  if (shown.empty()) return;
  std::sort(shown.begin(), shown.end(), [](const Pane& a, const Pane& b) {
    return a.r.top != b.r.top ? a.r.top < b.r.top : a.r.left < b.r.left;
  });
  CView* active = m_pHost->LayoutActiveView();
  // The list's size stands for "the active view is not among them"; going on then starts at the
  // first view and going back at the last.
  size_t at = shown.size();
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i].view == active) at = i;
  const size_t n = shown.size();
  const size_t next = at == n ? (back ? n - 1 : 0) : (back ? (at + n - 1) % n : (at + 1) % n);
  m_pHost->LayoutSetActiveView(shown[next].view);
}

BOOL SceneLayouts::OnCommand(UINT nID) {
  switch (nID) {
    case ID_NEXT_PANE:
    case ID_PREV_PANE:
      ActivateNextPane(nID == ID_PREV_PANE);
      return TRUE;
    case ID_VIEW_LAYOUT_LEFT:
    case ID_VIEW_LAYOUT_GRID:
    case ID_VIEW_LAYOUT_TOP: {
      const int32_t layout = nID == ID_VIEW_LAYOUT_LEFT ? 0 : nID == ID_VIEW_LAYOUT_GRID ? 1 : 2;
      // The switch runs first because it finds the views through the old splitter layout, which
      // the next line overwrites.
      SwitchTo(layout, false);
      m_nChosenLayout = m_nSplitterLayout = layout;
      PrefsSetLayout(layout);
      PrefsSetLayoutVariant(layout);
      return TRUE;
    }
    // The arrangement goes into the variant and 3 into the chosen layout, which is how
    // CreateClient knows at the next start to use the stored sizes again.
    case ID_VIEW_LAYOUT_STORED: {
      const int32_t layout = KnownLayout(PrefsGetLayout3Variant());
      SwitchTo(layout, true);
      m_nSplitterLayout = layout;
      m_nChosenLayout = kLayoutStored;
      PrefsSetLayoutVariant(layout);
      PrefsSetLayout(kLayoutStored);
      return TRUE;
    }
    // Records the arrangement with its sizes, but leaves the chosen layout and its check mark as
    // they are.
    case ID_VIEW_LAYOUT_STORE: {
      PrefsSetLayout3Variant(m_nSplitterLayout);
      // Sizes the arrangement does not have stay 0, such as the third column in layout 0; the same
      // arrangement does not read them back.
      int32_t s[kPrefsPaneSizeCount] = {0, 0, 0, 0, 0, 0};
      int cur = 0, min = 0;
      auto col = [&](CSplitterWnd& sp, int c) { sp.GetColumnInfo(c, cur, min); return int32_t(cur); };
      auto row = [&](CSplitterWnd& sp, int r) { sp.GetRowInfo(r, cur, min); return int32_t(cur); };
      switch (m_nSplitterLayout) {
        case 2:
          s[kC1] = col(m_wndInner, 0), s[kC2] = col(m_wndInner, 1), s[kC3] = col(m_wndInner, 2);
          s[kR1] = row(m_wndOuter, 0), s[kR2] = row(m_wndOuter, 1);
          break;
        case 1:
          s[kC1] = col(m_wndOuter, 0), s[kC2] = col(m_wndOuter, 1);
          s[kR1] = row(m_wndOuter, 0), s[kR2] = row(m_wndOuter, 1);
          break;
        default:
          // The second column is the outer pane that holds the inner splitter, so its width is
          // shared by all three stacked views.
          s[kC1] = col(m_wndOuter, 0), s[kC2] = col(m_wndOuter, 1);
          s[kR1] = row(m_wndInner, 0), s[kR2] = row(m_wndInner, 1), s[kR3] = row(m_wndInner, 2);
          break;
      }
      PrefsSetPaneSizes(s);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Tests the chosen layout, not the splitter layout: with the stored layout shown as a grid, the
// stored command is checked and the grid command is not.
BOOL SceneLayouts::IsChecked(UINT nID) const {
  switch (nID) {
    case ID_VIEW_LAYOUT_LEFT: return m_nChosenLayout == 0;
    case ID_VIEW_LAYOUT_GRID: return m_nChosenLayout == 1;
    case ID_VIEW_LAYOUT_TOP: return m_nChosenLayout == 2;
    case ID_VIEW_LAYOUT_STORED: return m_nChosenLayout == kLayoutStored;
    default: return FALSE;
  }
}
