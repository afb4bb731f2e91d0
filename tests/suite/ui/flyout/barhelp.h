// Test helpers shared by the flyout and customisation tests: items laid in
// one row where the tests can point at them, whatever the bars' own
// placement does, and the ids a bar holds.
#pragma once

#include <vector>

#include "platform/user/winuser.h"
#include "suite/ui/toolbar.h"

// Lays the bar's items in one row from (8, 6), each in its cell (7 pixels
// for a separator), and makes the bar and the windows holding it large
// enough to show the row (the holders first, so that their own layout
// cannot shrink the bar again).
inline void LayRow(WHalvoToolBar* bar) {
  SIZE cell{24, 22};
  ToolButtonCellSize(bar->m_nSizeClass, &cell);
  int x = 8;
  for (WBareToolItem* item : bar->m_items) {
    item->SetPosition(x, 6);
    x += item->IsSeparator() ? 7 : cell.cx;
  }
  int cx = x + 8, cy = cell.cy + 12;
  std::vector<HWND> chain;
  for (HWND w = bar->m_hWnd; w; w = GetParent(w)) {
    chain.push_back(w);
    if (!(GetWindowLongA(w, GWL_STYLE) & WS_CHILD)) break;
  }
  // Each holder grows by what its child lacks, from the top-level window down.
  RECT br;
  GetWindowRect(bar->m_hWnd, &br);
  for (size_t i = chain.size(); i-- > 1;) {
    HWND holder = chain[i];
    RECT hr, cr;
    GetWindowRect(holder, &hr);
    GetClientRect(holder, &cr);
    POINT origin{0, 0};
    ClientToScreen(holder, &origin);
    int needRight = br.left + cx - origin.x, needBottom = br.top + cy - origin.y;
    int growX = needRight > cr.right ? needRight - cr.right + 2 : 0;
    int growY = needBottom > cr.bottom ? needBottom - cr.bottom + 2 : 0;
    if (growX || growY)
      SetWindowPos(holder, nullptr, 0, 0, hr.right - hr.left + growX, hr.bottom - hr.top + growY,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetWindowPos(bar->m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A size change re-places the items: lay them again.
  x = 8;
  for (WBareToolItem* item : bar->m_items) {
    item->SetPosition(x, 6);
    x += item->IsSeparator() ? 7 : cell.cx;
  }
}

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
