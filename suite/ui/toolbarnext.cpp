// STAND-INS.  The toolbar calls into the item placement, the flyouts and
// tool categories, the dock layout, the tool customisation and flyout
// tracking, and the customize dialog through the functions below.  Until
// those parts of the library are written, each answers here as "nothing
// done" (or, for the one the bars cannot work without, the least that keeps
// them usable, said there).  Every function of this file is to be replaced by its
// real body; nothing else in the library needs to change for that.
#include "platform/mfc/app.h"
#include "suite/ui/toolbar.h"

// ---- frames: ToolbarGetMainFrame, ToolbarDockBar and ToolbarFloatBar are
// the frames' (frames.cpp). ------------------------------------------------

// ---- item placement ----------------------------------------------------------

// Gives every bar the size of an empty bar (the cell plus 12 by 8) and
// moves no item.
void WHalvoToolBar::PlaceItems(RECT* rect, BOOL, int) {
  if (!rect) return;
  SIZE cell{24, 22};
  ToolButtonCellSize(m_nSizeClass, &cell);
  rect->right = rect->left + cell.cx + 12;
  rect->bottom = rect->top + cell.cy + 8;
}

// ---- dock layout ------------------------------------------------------------------

void ToolbarRelayoutDocks(CFrameWnd*) {}

// Needed so that bars.cfg gives the bars their places back: each bar of the
// list, in list order, is floated at its loaded point (keeping the loaded
// docked rectangle and previous side for its return) or docked on its
// loaded side at its loaded rectangle (none when the top is the no-position
// mark).  The rows are not sorted here.
void ToolbarApplyLoadedLayout(CFrameWnd* frame) {
  ToolbarBarList* list = ToolbarGetBarList(frame);
  if (!list) return;
  std::vector<WHalvoToolBar*> bars = list->bars;
  for (WHalvoToolBar* bar : bars) {
    if (!bar->m_hWnd) continue;
    if (bar->m_nLoadedDockBarId == TB_DOCK_FLOAT) {
      ToolbarFloatBar(frame, bar, bar->m_ptLoadedFloat.x, bar->m_ptLoadedFloat.y, CBRS_ALIGN_TOP);
      bar->m_rcDocked = bar->m_rcLoadedDocked;
      bar->m_nPrevDockSide = bar->m_nLoadedPrevSide;
      continue;
    }
    bar->m_ptFloat = bar->m_ptLoadedFloat;
    int side = ToolbarSideOfDockBarId(bar->m_nLoadedDockBarId);
    CWnd* dock = ToolbarDockBarOf(frame, side);
    if (bar->m_rcLoadedDocked.top == TB_NO_POSITION || !dock) {
      ToolbarDockBar(frame, bar, bar->m_nLoadedDockBarId, nullptr);
    } else {
      RECT r = bar->m_rcLoadedDocked;
      POINT a{r.left, r.top}, b{r.right, r.bottom};
      ::ClientToScreen(dock->m_hWnd, &a);
      ::ClientToScreen(dock->m_hWnd, &b);
      r = RECT{a.x, a.y, b.x, b.y};
      ToolbarDockBar(frame, bar, bar->m_nLoadedDockBarId, &r);
    }
    bar->m_nPrevDockSide = bar->m_nLoadedPrevSide;
  }
  frame->RecalcLayout();
}

void WHalvoToolBar::AvoidAnchorBar(RECT*, UINT) {}
WHalvoToolBar* ToolbarAnchorBarOnSide(CFrameWnd*, int) { return nullptr; }
