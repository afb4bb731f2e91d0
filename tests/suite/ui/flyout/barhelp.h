// Test helpers shared by the flyout and customisation tests: items laid in
// one row where the tests can point at them, whatever the bars' own
// placement does, and the ids a bar holds.
#pragma once

#include <vector>

#include "platform/user/winuser.h"
#include "suite/ui/toolbar.h"

// Lays the bar's items in one row (or one column) from (8, 6), each in its
// cell (7 pixels for a separator), gives the bar that size in every layout
// and lets the frame holding it (its floating frame or the main frame) lay
// it out, so that the tests can point at every item whatever the bars' own
// placement does.
inline SIZE PlaceLine(WHalvoToolBar* bar, bool column) {
  SIZE cell{24, 22};
  ToolButtonCellSize(bar->m_nSizeClass, &cell);
  int x = 8, y = 6;
  for (WBareToolItem* item : bar->m_items) {
    item->SetPosition(x, y);
    if (column) y += item->IsSeparator() ? 7 : cell.cy;
    else x += item->IsSeparator() ? 7 : cell.cx;
  }
  return column ? SIZE{cell.cx + 16, y + 6} : SIZE{x + 8, cell.cy + 12};
}

inline void LayLine(WHalvoToolBar* bar, bool column) {
  SIZE size = PlaceLine(bar, column);
  bar->m_sizeFloat = bar->m_sizeHorz = bar->m_sizeVert = CSize(size.cx, size.cy);
  if (bar->IsFloatingBar()) {
    if (CFrameWnd* holder = bar->GetParentFrame()) holder->RecalcLayout(TRUE);
  } else if (bar->m_pOwnerFrame) {
    bar->m_pOwnerFrame->RecalcLayout();
  }
  // The window's own size change may have placed the items again.
  PlaceLine(bar, column);
}

inline void LayRow(WHalvoToolBar* bar) { LayLine(bar, false); }
inline void LayColumn(WHalvoToolBar* bar) { LayLine(bar, true); }

// The screen centre of an item.
inline POINT ItemCentre(WHalvoToolBar* bar, WBareToolItem* item) {
  RECT r;
  item->GetRect(&r);
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(bar->m_hWnd, &p);
  return p;
}

// The bar's horizontal ids, 0 for separators.
inline std::vector<UINT> Ids(WHalvoToolBar* bar) {
  std::vector<UINT> v;
  for (WBareToolItem* item : bar->m_items) v.push_back(item->IsSeparator() ? 0 : item->m_nHorzId);
  return v;
}

// Every item enabled (the frame of the tests has no command handlers, so
// the bars' command update disables them).
inline void EnableAll(WHalvoToolBar* bar) {
  for (WBareToolItem* item : bar->m_items) item->Enable(TRUE);
}
