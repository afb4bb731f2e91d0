// Dragging tools between bars: a tool is dragged to another place on its
// bar or to another bar, copied with Ctrl (always from a reset-locked bar),
// deleted by a drop off every bar, and a nudge next to itself puts in or
// takes out a separator.  The drag loop runs with the mouse captured and
// the cursor clipped to the work area; it dispatches what it does not use,
// ends on Esc, the right button or a lost capture, and posts a WM_QUIT it
// meets back to the queue.  The frame of the dragged tool and the markers
// of the insertion point are drawn on the desktop.
#include "suite/ui/tooldrag.h"

#include <algorithm>

#include "platform/gdi/rect.h"
#include "platform/mfc/app.h"
#include "platform/mfc/memfile.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/ui/captureloop.h"

namespace {

// Gives the item's rectangle in client coordinates of its bar. A null item gives an empty
// rectangle at the origin, so callers need no check of their own.
RECT ItemRect(WBareToolItem* item) {
  RECT r{0, 0, 0, 0};
  if (item) item->GetRect(&r);
  return r;
}

// Takes the item out of the list first, then clears the pointers the bar may still hold to it
// (captured item, timer item, drag item), and only then calls Delete, which frees the item. A
// pointer left behind would dangle at the next mouse message or timer. An index outside the list
// is ignored.
void DeleteItemAt(WHalvoToolBar* bar, int index) {
  if (index < 0 || index >= int(bar->m_items.size())) return;
  WBareToolItem* item = bar->m_items[size_t(index)];
  bar->m_items.erase(bar->m_items.begin() + index);
  if (bar->GetCapturedItem() == item) bar->SetCapturedItem(nullptr);
  // The timer is stopped while m_pTimerItem still names the item, so it cannot fire for a deleted
  // one.
  if (bar->m_pTimerItem == item) {
    bar->StopItemTimer();
    bar->m_pTimerItem = nullptr;
  }
  if (bar->m_pDragItem == item) bar->m_pDragItem = nullptr;
  item->Delete();
}

BOOL IsSep(WBareToolItem* item) { return item && item->IsSeparator(); }

// A marker rectangle pair drawn as a focus rectangle and a second one a
// pixel inside it; drawing again erases.
void DrawMarker(HDC dc, const RECT& r) {
  if (!dc || IsRectEmpty(&r)) return;
  // DrawFocusRect draws by XOR, which is why the same call with the same rectangle erases. Each
  // draw must therefore be paired with exactly one later draw of the same rectangle.
  DrawFocusRect(dc, &r);
  RECT in = r;
  InflateRect(&in, -1, -1);
  if (!IsRectEmpty(&in)) DrawFocusRect(dc, &in);
}

}  // namespace

// ---- lookups --------------------------------------------------------------------

WHalvoToolBar* ToolbarBarAtPoint(POINT screen) {
  // Climbs from the innermost window. The walk ends at the first window that is not a child, so a
  // bar is not looked for beyond its top-level window.
  for (HWND w = ::WindowFromPoint(screen); w; w = ::GetParent(w)) {
    if (!(::GetWindowLongA(w, GWL_STYLE) & WS_CHILD)) break;
    if (UINT(::GetDlgCtrlID(w)) != TB_BAR_CONTROL_ID) continue;
    // FromHandlePermanent makes no temporary wrapper. A window with the bar's control id but of
    // another class fails the cast, and the climb goes on.
    if (auto* bar = dynamic_cast<WHalvoToolBar*>(CWnd::FromHandlePermanent(w))) return bar;
  }
  return nullptr;
}

WHalvoToolBar* ToolbarBarNearRect(POINT screen, const RECT& rect) {
  if (WHalvoToolBar* bar = ToolbarBarAtPoint(screen)) return bar;
  // A side is done once its probe has reached the edge. With x = 100 and a rectangle from 90 to
  // 120, the probes go 92, 108, then 90 (left done), 116, then 119 (right done). A point already
  // at or past an edge never probes on that side.
  BOOL leftDone = screen.x <= rect.left, rightDone = screen.x >= rect.right - 1;
  for (int step = 8; !leftDone || !rightDone; step += 8) {
    if (!leftDone) {
      POINT p{std::max<LONG>(screen.x - step, rect.left), screen.y};
      if (WHalvoToolBar* bar = ToolbarBarAtPoint(p)) return bar;
      leftDone = p.x <= rect.left;
    }
    if (!rightDone) {
      POINT p{std::min<LONG>(screen.x + step, rect.right - 1), screen.y};
      if (WHalvoToolBar* bar = ToolbarBarAtPoint(p)) return bar;
      rightDone = p.x >= rect.right - 1;
    }
  }
  return nullptr;
}

WBareToolItem* ToolbarInsertionItemAt(WHalvoToolBar* bar, POINT p) {
  if (!bar) return nullptr;
  // The items are scanned in bar order, so the first match wins.
  for (WBareToolItem* item : bar->m_items) {
    RECT r = ItemRect(item);
    // An item that starts below the point begins a later row: the point was past the last item of
    // its own row, and the drop goes to the end of that row.
    if (r.top > p.y) return item;
    // The middle of the item decides. For an item from x = 0 to 24, a drop at 11 goes before it
    // and one at 12 goes on to the next item.
    if (p.y < r.bottom && (r.left + r.right) / 2 > p.x) return item;
  }
  return nullptr;
}

void ToolbarItemNeighbours(WHalvoToolBar* bar, WBareToolItem* item, WBareToolItem** before, WBareToolItem** after) {
  *before = *after = nullptr;
  // An item that is not on the bar, or a null bar, leaves both results null.
  int i = bar ? bar->IndexOfItem(item) : -1;
  if (i < 0) return;
  if (i > 0) *before = bar->m_items[size_t(i - 1)];
  if (i + 1 < int(bar->m_items.size())) *after = bar->m_items[size_t(i + 1)];
}

void ToolbarInsertionNeighbours(WHalvoToolBar* bar, POINT client, WBareToolItem** before, WBareToolItem** after) {
  *before = *after = nullptr;
  if (!bar) return;
  *after = ToolbarInsertionItemAt(bar, client);
  // No item follows the point, so the drop goes to the end. On an empty bar both results stay
  // null.
  if (!*after) {
    if (!bar->m_items.empty()) *before = bar->m_items.back();
    return;
  }
  int i = bar->IndexOfItem(*after);
  if (i > 0) *before = bar->m_items[size_t(i - 1)];
}

// The order of the arguments matters: a must be the earlier item. Rows that just touch (a's bottom
// equal to b's top) count as different, and a null item gives FALSE.
BOOL ToolbarOnDifferentRows(WBareToolItem* a, WBareToolItem* b) {
  if (!a || !b) return FALSE;
  return ItemRect(a).bottom <= ItemRect(b).top;
}

// For a null bar or one without a window, the insets are applied to an empty rectangle and its
// width comes out as -16.
RECT ToolbarInnerRect(WHalvoToolBar* bar) {
  RECT r{0, 0, 0, 0};
  if (bar && bar->m_hWnd) ::GetClientRect(bar->m_hWnd, &r);
  r.left += 8;
  r.right -= 8;
  r.top += 6;
  r.bottom -= 6;
  return r;
}

BOOL ToolbarIsOneCellWide(WHalvoToolBar* bar) {
  // The preset is the size that stays when ToolButtonCellSize refuses the size class. For class 0
  // the limit is a client width of 40, since 40 - 16 = 24.
  SIZE cell{24, 22};
  ToolButtonCellSize(bar ? bar->m_nSizeClass : 0, &cell);
  RECT in = ToolbarInnerRect(bar);
  return in.right - in.left <= cell.cx;
}

// ---- item edits -------------------------------------------------------------------

WBareToolItem* ToolbarCopyItem(WHalvoToolBar* bar, int index, WBareToolItem* source) {
  if (!bar || !source) return nullptr;
  // The copy goes through the item's own Serialize, so a class that stores extra data is copied
  // without this function knowing it. MFC exceptions from the file or the archives end as a null
  // result.
  try {
    CMemFile file(1024);
    {
      // The inner block destroys the storing archive before the file is read. Close flushes its
      // 512-byte buffer, and without that the loading archive could meet missing data.
      CArchive out(&file, CArchive::store, 512);
      if (!source->Serialize(out)) return nullptr;
      out.Close();
    }
    file.Seek(0, CFile::begin);
    CArchive in(&file, CArchive::load, 512);
    // InsertItem gets the archive so that the new item can read its data while it is being made.
    WBareToolItem* item = bar->InsertItem(index, source->m_nHorzId, &in);
    in.Close();
    return item;
  } catch (CException* e) {
    e->Delete();
    return nullptr;
  }
}

void ToolbarRemoveTool(WHalvoToolBar* bar, WBareToolItem* item) {
  int i = bar ? bar->IndexOfItem(item) : -1;
  if (i < 0) return;
  WBareToolItem *before, *after;
  ToolbarItemNeighbours(bar, item, &before, &after);
  // In A | X | B, taking out X would leave two separators side by side. The one after X goes
  // first, because deleting at i + 1 leaves i valid, and the result is A | B.
  if (IsSep(before) && IsSep(after)) DeleteItemAt(bar, i + 1);
  DeleteItemAt(bar, i);
  while (!bar->m_items.empty() && bar->m_items.front()->IsSeparator()) DeleteItemAt(bar, 0);
  while (!bar->m_items.empty() && bar->m_items.back()->IsSeparator()) DeleteItemAt(bar, int(bar->m_items.size()) - 1);
}

void ToolbarRelayoutBar(WHalvoToolBar* bar) {
  if (!bar) return;
  // The bar is laid out before its parent frame, so that the frame places it by its new size.
  bar->RecalcLayout();
  if (bar->m_hWnd) {
    if (CFrameWnd* parent = bar->GetParentFrame()) parent->RecalcLayout(TRUE);
  }
  if (ToolbarGetSwitches().customiseDialogOpen && AfxGetApp()) AfxGetApp()->OnIdle(0);
}

WBareToolItem* ToolbarInsertToolAt(WHalvoToolBar* target, POINT client, WBareToolItem* item) {
  if (!target || !item) return nullptr;
  WBareToolItem *before, *after;
  // The neighbours are found before the copy is inserted. They are kept as pointers because the
  // insertions below shift the indexes.
  ToolbarInsertionNeighbours(target, client, &before, &after);
  int index = after ? target->IndexOfItem(after) : int(target->m_items.size());
  WBareToolItem* copy = ToolbarCopyItem(target, index, item);
  if (!copy) return nullptr;
  // Dropped at the start of a row that a separator ends the row before: the
  // new tool keeps the next tools in a group of their own.
  if (before && after && before->IsSeparator() && ToolbarOnDifferentRows(before, after))
    target->InsertItem(target->IndexOfItem(copy) + 1, 0, nullptr);
  // Separators are added only toward a neighbour that exists and is not one itself, so this step
  // puts none at the start or end of the bar. The index of the copy is looked up anew for each
  // insertion, since the one before it may have moved the copy.
  if (copy->WantsSeparators()) {
    if (after && !after->IsSeparator()) target->InsertItem(target->IndexOfItem(copy) + 1, 0, nullptr);
    if (before && !before->IsSeparator()) target->InsertItem(target->IndexOfItem(copy), 0, nullptr);
  }
  return copy;
}

void ToolbarToggleSeparator(WHalvoToolBar* bar, BOOL forward, WBareToolItem* item) {
  int i = bar ? bar->IndexOfItem(item) : -1;
  if (i < 0) return;
  WBareToolItem *before, *after;
  ToolbarItemNeighbours(bar, item, &before, &after);
  // With A X B, a forward nudge of X gives A | X B. With A X | B it removes the separator and
  // gives A X B. At the very start of the bar there is no item before X, so nothing is inserted.
  if (forward) {
    if (IsSep(after)) DeleteItemAt(bar, i + 1);
    else if (before && !before->IsSeparator()) bar->InsertItem(i, 0, nullptr);
  } else {
    if (IsSep(before)) DeleteItemAt(bar, i - 1);
    else if (after && !after->IsSeparator()) bar->InsertItem(i + 1, 0, nullptr);
  }
  ToolbarRelayoutBar(bar);
}

BOOL ToolbarCreateBar(CFrameWnd* frame, LPCSTR title, int sizeClass, int x, int y, BOOL visible,
                      WBareToolItem* first) {
  frame = ToolbarResolveFrame(frame);
  if (!frame || !frame->m_hWnd) return FALSE;
  // An id of 0 means that none is free, and the bar is not created.
  UINT id = ToolbarNextFreeBarId(frame);
  if (!id) return FALSE;
  auto* bar = new WHalvoToolBar;
  // The two style words differ only in the bit 0x10000000, which is the one that visible selects.
  if (!bar->Create(frame, id, visible ? 0x50000080u : 0x40000080u, TB_BAR_CONTROL_ID)) {
    delete bar;
    return FALSE;
  }
  bar->EnableDocking(CBRS_ALIGN_ANY);
  bar->m_nWrapWidth = TB_NO_WRAP;
  bar->m_nSizeClass = sizeClass;
  bar->SetWindowText(title ? title : "");
  if (first) ToolbarCopyItem(bar, 0, first);
  bar->RecalcLayout();
  // A failure to float the bar is swallowed: the window exists by then, so the bar is kept and the
  // function still returns TRUE.
  try {
    ToolbarFloatBar(frame, bar, x, y, 0x2000);
  } catch (CException* e) {
    e->Delete();
  }
  bar->m_rcDocked = RECT{0, 0, 0, 0};
  bar->m_nPrevDockSide = TB_SIDE_TOP;
  return TRUE;
}

// ---- the drag -------------------------------------------------------------------------

HCURSOR WHalvoToolBar::SetToolDragCursor(POINT screen) {
  // The drag flag must be set before this is called, as StartToolDrag does. The return value is
  // the cursor that was replaced, which StartToolDrag keeps for the end of the drag.
  if (!m_bToolDragging) return nullptr;
  WHalvoToolBar* under = ToolbarBarAtPoint(screen);
  UINT id;
  if (under && under != this && under->m_bResetLocked) id = IDC_TB_NODROP;
  else if (m_bResetLocked || m_bToolCopy) id = IDC_TB_COPY;
  else id = IDC_TB_MOVE;
  HCURSOR cursor = ToolbarGetCursor(id);
  return cursor ? ::SetCursor(cursor) : ::GetCursor();
}

int WHalvoToolBar::StartToolDrag(POINT screen) {
  if (!m_hWnd) return 0;
  POINT client = screen;
  ::ScreenToClient(m_hWnd, &client);
  WBareToolItem* item = ItemAt(client.x, client.y);
  if (!item) return 0;
  // Waiting paints are let through before the frame and markers are drawn by XOR on the desktop. A
  // paint under a drawn marker would make its erasing draw leave marks.
  ToolbarDispatchPendingPaints();
  m_bToolDragging = TRUE;
  // From a reset-locked bar the drag is a copy whatever the Ctrl key says. Otherwise the key's
  // state at the start decides, and ControlKey in the loop follows later changes.
  m_bToolCopy = m_bResetLocked ? TRUE : GetAsyncKeyState(VK_CONTROL) < 0;
  m_hCursorBefore = SetToolDragCursor(screen);
  // The press point stays fixed for the whole drag: DropTool measures a nudge from it, while
  // m_ptToolLast moves with the cursor.
  m_ptToolPress = screen;
  m_pDragItem = item;
  RECT r = ItemRect(item);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ::ClientToScreen(m_hWnd, &a);
  ::ClientToScreen(m_hWnd, &b);
  m_rcDragItem = RECT{a.x, a.y, b.x, b.y};
  // Empty markers mean that nothing is drawn yet, so the first comparison in ToolDragTo has
  // nothing to erase.
  SetRectEmpty(&m_rcMarker[0]);
  SetRectEmpty(&m_rcMarker[1]);
  SetRectEmpty(&m_rcLastDrawn);
  m_sizeLastBorder = SIZE{0, 0};
  m_nDragTarget = TB_SIDE_FLOAT;
  m_rcDragFloat = m_rcDragItem;
  // Set to the start point so that the first ToolDragTo moves the rectangle by 0 and only draws.
  m_ptToolLast = screen;
  m_hDragDC = ToolbarTakeDesktopDC(&m_bDesktopLocked);
  ToolDragTo(screen);
  return ToolDragLoop();
}

void WHalvoToolBar::ToolDragTo(POINT screen) {
  SetToolDragCursor(screen);
  // The rectangle moves by the step since the last call, so the cursor keeps its place within the
  // dragged tool.
  OffsetRect(&m_rcDragItem, screen.x - m_ptToolLast.x, screen.y - m_ptToolLast.y);
  m_ptToolLast = screen;
  m_rcDragFloat = m_rcDragItem;
  m_nDragTarget = TB_SIDE_FLOAT;
  DrawDragFrame(FALSE);

  // Both wanted markers start empty. Over no bar, or over a reset-locked one, they stay so, and
  // the loop at the end only erases the old ones.
  RECT want[2]{};
  WHalvoToolBar* target = ToolbarBarNearRect(screen, m_rcDragItem);
  if (target && !target->m_bResetLocked && target->m_hWnd) {
    POINT client = screen;
    ::ScreenToClient(target->m_hWnd, &client);
    WBareToolItem *before, *after;
    ToolbarInsertionNeighbours(target, client, &before, &after);
    RECT inner = ToolbarInnerRect(target);
    BOOL oneCell = ToolbarIsOneCellWide(target);
    WBareToolItem* sides[2] = {after, before};
    for (int k = 0; k < 2; ++k) {
      WBareToolItem* item = sides[k];
      if (!item) continue;
      RECT r = ItemRect(item);
      if (item->IsSeparator()) {
        if (oneCell) {
          // On a one-cell-wide bar the separator is marked by a strip 4 pixels high just below it,
          // across the inner width.
          r = RECT{inner.left, r.bottom, inner.right, r.bottom + 4};
        } else {
          WBareToolItem *b, *a;
          ToolbarItemNeighbours(target, item, &b, &a);
          // A separator that ends a row is marked out to 3 pixels beyond the inner right edge,
          // since its neighbours stand on different rows.
          if (ToolbarOnDifferentRows(b, a)) r.right = inner.right + 3;
        }
      }
      POINT p{r.left, r.top}, q{r.right, r.bottom};
      ::ClientToScreen(target->m_hWnd, &p);
      ::ClientToScreen(target->m_hWnd, &q);
      want[k] = RECT{p.x, p.y, q.x, q.y};
    }
  }
  for (int k = 0; k < 2; ++k) {
    // An unchanged marker is left alone. Redrawing it twice would only flicker, and drawing it
    // once would erase it.
    if (EqualRect(&want[k], &m_rcMarker[k])) continue;
    // The old marker is erased by drawing it again before the new one is drawn, and m_rcMarker
    // then records what is on the screen.
    DrawMarker(m_hDragDC, m_rcMarker[k]);
    DrawMarker(m_hDragDC, want[k]);
    m_rcMarker[k] = want[k];
  }
}

void WHalvoToolBar::StopToolDrag() {
  m_bToolDragging = FALSE;
  if (!m_hDragDC) return;
  // The frame and the markers are erased while the desktop DC is still held, since the erasing
  // needs the DC they were drawn on.
  DrawDragFrame(TRUE);
  for (RECT& r : m_rcMarker) {
    DrawMarker(m_hDragDC, r);
    SetRectEmpty(&r);
  }
  ToolbarReleaseCapture(m_hWnd, m_rcSavedClip);
  if (m_hCursorBefore) ::SetCursor(m_hCursorBefore);
  m_hCursorBefore = nullptr;
  ToolbarReleaseDesktopDC(&m_hDragDC, &m_bDesktopLocked);
}

int WHalvoToolBar::ToolDragLoop() {
  // Without the capture there is no drag. StopToolDrag then undoes what StartToolDrag has already
  // drawn and set.
  if (!ToolbarTakeCapture(m_hWnd, &m_rcSavedClip)) {
    StopToolDrag();
    return 0;
  }
  struct Steps : ToolbarCaptureSteps {
    WHalvoToolBar* bar;
    void Move(POINT p) override { bar->ToolDragTo(p); }
    void ControlKey(BOOL down, POINT pt) override {
      // Letting Ctrl go clears m_bToolCopy on a reset-locked bar too, which is why
      // SetToolDragCursor and DropTool test m_bResetLocked beside it.
      bar->m_bToolCopy = down;
      bar->SetToolDragCursor(pt);
    }
    void Cancel() override { bar->StopToolDrag(); }
  } steps;
  steps.bar = this;
  POINT drop{};
  // A FALSE result means that the drag ended without a drop. The return value 1 says that a drop
  // took place, not that it changed a bar.
  if (!ToolbarRunCaptureLoop(m_hWnd, steps, &drop)) return 0;
  DropTool(drop);
  return 1;
}

void WHalvoToolBar::DropTool(POINT screen) {
  // The drawing on the desktop has to go before bars change and repaint. m_pDragItem survives this
  // call and is read next.
  StopToolDrag();
  WBareToolItem* item = m_pDragItem;
  // The loop dispatches other messages, so the item may have left the bar during the drag.
  // DeleteItemAt clears m_pDragItem, and the lookup covers an item that is no longer in the list.
  if (!item || IndexOfItem(item) < 0) return;
  WHalvoToolBar* target = ToolbarBarNearRect(screen, m_rcDragItem);
  if (target == this && !m_bResetLocked) {
    POINT client = screen;
    ::ScreenToClient(m_hWnd, &client);
    WBareToolItem *before, *after;
    ToolbarInsertionNeighbours(this, client, &before, &after);
    // The insertion point touches the item on either side, so a move would change nothing. The
    // drop ends here for a Ctrl drag as well.
    if (after == item || before == item) {
      // Dropped where it stands: a nudge.
      BOOL vertical = ToolbarIsOneCellWide(this);
      LONG distance = vertical ? screen.y - m_ptToolPress.y : screen.x - m_ptToolPress.x;
      // A movement of exactly 8 pixels does nothing, while 9 right (or down on a vertical bar)
      // toggles forward and -9 toggles backward.
      if (distance > 8 || distance < -8) ToolbarToggleSeparator(this, distance > 0, item);
      return;
    }
  }
  BOOL inserted = FALSE, removed = FALSE;
  if (target && !target->m_bResetLocked && target->m_hWnd) {
    POINT client = screen;
    ::ScreenToClient(target->m_hWnd, &client);
    // The copy is made before the original is removed, because it is serialized from the original,
    // which ToolbarRemoveTool frees.
    inserted = ToolbarInsertToolAt(target, client, item) != nullptr;
  }
  if (!m_bResetLocked && !m_bToolCopy) {
    // The original is found again by its pointer, so an insertion before it on the same bar does
    // no harm.
    ToolbarRemoveTool(this, item);
    removed = TRUE;
  }
  m_pDragItem = nullptr;
  if (inserted) ToolbarRelayoutBar(target);
  // A move within one bar was laid out by the line above. A second layout is needed only when the
  // source is another bar or nothing was inserted.
  if (removed && (target != this || !inserted)) ToolbarRelayoutBar(this);
}
