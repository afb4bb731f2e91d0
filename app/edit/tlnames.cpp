// The time line's names column and column splitter.
#include "app/edit/tlnames.h"

#include <cstring>
#include <initializer_list>

#include "app/edit/tlkeyarea.h"
#include "app/edit/tlkeys.h"
#include "app/edit/tlpaint.h"
#include "app/edit/tlrows.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/cursors.h"
#include "mac/pens.h"
#include "mac/text.h"
#include "mac/utilities.h"
#include "mac/winlayer.h"
#include "platform/kernel/clock.h"
#include "platform/user/winuser.h"

namespace {

// The horizontal scroll range last worked out by UpdateRange. NamesCreate hands it to the bar when
// the pane is made, and it can differ from the bar's own maximum, because UpdateRange does not
// pass each new value on.
int32_t gStoredMax = 0;

bool Layout(TlLayout* l, RECT* c = nullptr) { return TlCurrentLayout(l, c); }

int32_t ScrollPos() { return TlGetScrollPos(kTlNamesBar); }

// The first shown row sits right under the header; a row before it gets a y above the header's
// lower edge.
int32_t RowTop(int32_t row) { return (row - TlGetFirstRow()) * kTlRowHeight + kTlHeaderHeight; }

TlObjectEntry* RowEntry(int32_t row) {
  int32_t index = -1;
  if (TlRowObjectIndex(row, &index) != 0) return nullptr;
  return TlGetObjectEntry(index);
}

// Makes a Pascal string, length byte first, cut to 31 characters. A null object gives an empty
// name.
void ObjectName(const SceneObject* o, Str255 out) {
  out[0] = 0;
  if (!o) return;
  uint8_t n = o->name[0];
  if (n > 31) n = 31;
  out[0] = n;
  std::memcpy(out + 1, o->name + 1, n);
}

// Carries the settings of one drawing pass into DrawNameRowProc and brings the widest extent back
// out; x is the negated scroll position.
struct NamesDraw {
  int32_t x;
  int32_t single;  // -1 for every visible row
  int32_t widest;
};

// With depth 2 and the column scrolled by 10, x is -10 and the name starts at 20 - 10 + 16 = 26.
// The extent leaves out both the scroll and the box, so it does not change while the column
// scrolls.
int32_t DrawNameRowProc(int32_t index, int32_t kind, int32_t row, void* context) {
  NamesDraw* d = (NamesDraw*)context;
  TlObjectEntry* e = TlGetObjectEntry(index);
  if (!e) return 0;
  Str255 name;
  ObjectName(e->object, name);
  const int32_t nameX = (int32_t)e->depth * kTlNameIndent + d->x + kTlNameBoxWidth;
  const int32_t width = StringWidth(name, nullptr);
  const int32_t extent = (int32_t)e->depth * kTlNameIndent + width;
  // Measured before the single-row test, so redrawing one row still reports the widest of all
  // visible rows. Otherwise the scroll range would shrink to fit that one name.
  if (extent > d->widest) d->widest = extent;
  if (d->single >= 0 && row != d->single) return 0;
  const int32_t y = RowTop(row) + 12;
  int32_t children = 0;
  TlRowHasChildren(e, row, &children);
  if (children) {
    if (e->collapsed) TlDrawPlusBox(d->x, y - 9, nameX);
    else TlDrawMinusBox(d->x, y - 8, nameX);
  }
  RGBColor fore = kTlBlackColour, back = kTlWhite;
  if (e->object && EngIsSelected(e->object)) {
    TbColorRefToRGB(GetSysColor(COLOR_ACTIVECAPTION), &back);
    fore = kTlWhite;
  }
  RGBForeColor(&fore);
  RGBBackColor(&back);
  TlDrawText(name, nameX, y, 1);
  // Back to white and black, so the selected row's colours do not leak into the next row or pane.
  RGBBackColor(&kTlWhite);
  TlBlack();
  return 0;
}

// The scroll range: the widest extent minus the column, plus 16, at least 0;
// set when it differs and either the bar sits at 0 or the value is above 0.
void UpdateRange(int32_t widest) {
  // The 16 makes up for the box width that the extents leave out: a widest extent of 180 in a
  // column of 150 gives 46.
  int32_t max = widest - TlGetNamesWidth() + 16;
  if (max < 0) max = 0;
  gStoredMax = max;
  // If the column is scrolled to 30 and the new range is 0, the bar keeps its old range.
  // TlNamesScroll cuts to the bar's range, so the user can still scroll back.
  if (max != TlScrollMax(kTlNamesBar) && (ScrollPos() == 0 || max > 0)) TlSetScrollMax(kTlNamesBar, max);
}

// Paints the background white, either the whole column or one row's band, then walks the visible
// rows to draw the names over it. The inner block ends the clip before UpdateRange touches the
// scroll bar.
int32_t DrawNamesIn(Region region, int32_t single) {
  TlLayout l;
  if (!TlIsVisible() || !Layout(&l)) return 0;
  if (!TlRegionMeets(region, l.names)) return 0;
  int32_t status = 0;
  NamesDraw d{-ScrollPos(), single, 0};
  {
    TlClipScope clip(l.names, region);
    if (!clip.ok()) return kTlNoMemory;
    TextFont(1);
    TextSize(9);
    RGBForeColor(&kTlWhite);
    if (single < 0) {
      PaintRect(&l.names);
    } else {
      RECT r{l.names.left, RowTop(single), l.names.right, RowTop(single) + kTlRowHeight};
      PaintRect(&r);
    }
    status = TlWalkVisibleRows(DrawNameRowProc, &d);
  }
  UpdateRange(d.widest);
  return status;
}

int32_t DrawNames(Region region) { return DrawNamesIn(region, -1); }

// A drawer receives only a region, so the row for DrawOneName travels in this variable. It is -1
// except while TlRedrawNameRow is drawing.
int32_t gSingle = -1;
int32_t DrawOneName(Region region) { return DrawNamesIn(region, gSingle); }

int32_t NamesCreate() {
  HWND dlg = TlGetDialogWindow();
  if (!dlg || !GetDlgItem(dlg, kTlNamesBar)) return kTlNoMemory;
  TlSetScrollMax(kTlNamesBar, gStoredMax);
  TlSetScrollPos(kTlNamesBar, 0);
  return 0;
}

// The order matters: TlUpdateLastRow works from the stored height, and the drawer walks rows only
// up to the last row it sets. A height of 150 from first row 0 gives row 10, or the last existing
// row if there are fewer.
int32_t NamesRelayout() {
  TlLayout l;
  if (!Layout(&l)) return 0;
  RGBForeColor(&kTlWhite);
  PaintRect(&l.namesBar);
  TlSetNamesHeight(l.names.bottom - l.names.top);
  TlUpdateLastRow();
  const int32_t status = TlCallPaneDrawer(DrawNames, nullptr);
  TlHideBar(kTlNamesBar);
  TlMoveBar(kTlNamesBar, l.namesBar.left, l.namesBar.top);
  TlSizeBar(kTlNamesBar, l.namesBar.right - l.namesBar.left, 19);
  TlShowBar(kTlNamesBar);
  return status;
}

// The bar needs both the flag and a range above 0; with nothing to scroll it stays disabled.
int32_t NamesEnable(int32_t flag) {
  TlDisableBar(kTlNamesBar, flag && TlScrollMax(kTlNamesBar) > 0 ? 0 : 1);
  return 0;
}

int32_t NamesHit(int32_t x, int32_t y, int32_t* hit) {
  *hit = TlInNames(x, y);
  return 0;
}

bool Playing() { return TbTestModeFlags(MODE_RENDER_JOB) != 0; }

// Run after rows appear or vanish. The last row is cut to the new row count first, since the
// redraws depend on it; the redraws stop at the first error.
int32_t RedrawAfterRows() {
  TlUpdateLastRow();
  TlUpdateRowBar();
  TlRefindRows(TlGetSelection());
  int32_t status = TlRedrawKeys();
  if (!status) status = TlRedrawNames();
  if (!status) status = TlRedrawCursor();
  return status;
}

// --- Dragging a name ---------------------------------------------------------------------

bool InNameHeight(int32_t row, int32_t y) {
  RECT r{};
  if (TlNameRect(row, &r) != 0) return false;
  return y >= r.top && y < r.bottom;
}

// Inverting twice restores the picture, so the same call sets and removes the highlight. Row -1
// stands for no target and does nothing.
void InvertName(int32_t row) {
  RECT r{};
  if (row >= 0 && TlNameRect(row, &r) == 0) InvertRect(&r);
}

// Follows the mouse until the button is released, then turns the drop point into a new parent or a
// new place in the list. It returns 0 without changes when the press was only a click.
int32_t DragName(int32_t row, int32_t clickX, int32_t clickY) {
  TlLayout l;
  if (!Layout(&l)) return 0;
  const DWORD start = GetTickCount();
  POINT m{clickX, clickY};
  bool dragging = false;
  while (Button()) {
    GetMouse(&m);
    // A drag needs both a moved mouse and more than 14 ms since the press, so a slight jerk during
    // a quick click does not start one.
    if ((m.x != clickX || m.y != clickY) && GetTickCount() - start > 14) {
      dragging = true;
      break;
    }
  }
  if (!dragging) return 0;
  int32_t span = 0;
  TlRowBlockSpan(row, &span);
  // The block is the row and its shown descendants. Row 3 with two of them ends at row 5, so rows
  // 3 to 5 are not highlighted as targets.
  const int32_t blockEnd = row + span;
  int32_t target = -1;
  // The row-drag cursor while the button is held, the former one after.
  const HCURSOR former = ::GetCursor();
  TbSetCursorById(kTlCursorDragName);
  while (Button()) {
    GetMouse(&m);
    if (m.y < l.names.top) {
      TlScrollRows(1);
    } else if (m.y >= l.names.bottom) {
      TlScrollRows(-1);
    } else {
      const int32_t q = TlRowAtY(m.y);
      int32_t now = -1;
      if (q >= TlGetFirstRow() && q <= TlGetLastRow() && InNameHeight(q, m.y) && (q < row || q > blockEnd))
        now = q;
      if (now != target) {
        InvertName(target);
        InvertName(now);
        target = now;
      }
    }
  }
  InvertName(target);
  ::SetCursor(former);
  InvalRect(&l.names);
  const POINT release = m;
  // A release outside the column, or back on the exact click point, cancels the drag.
  if (!PtInRect(release, &l.names) || (release.x == clickX && release.y == clickY)) return 0;
  int32_t count = 0;
  TlRowCount(&count);
  int32_t last = TlGetLastRow();
  if (last > count - 1) last = count - 1;
  const int32_t q = TlRowAtY(release.y);
  if (q < 0 || last < 0) return 0;
  SceneObject* object = TlRowObject(row);
  if (!object) return 0;
  SceneObject* oldParent = EngGetParent(object);
  SceneObject* newParent = nullptr;
  int32_t to = -1;
  int32_t gapAbove = -1;  // r of a drop between rows
  RECT qRect{};
  const bool qHasRect = q <= last && TlNameRect(q, &qRect) == 0;
  // Below the last name the object goes to the end and takes the last row's parent.
  if (q > last || (q == last && qHasRect && release.y >= qRect.bottom)) {
    to = last;
    newParent = EngGetParent(TlRowObject(last));
  } else if (qHasRect && release.y >= qRect.top && release.y < qRect.bottom) {
    // A drop on a name links the object under it; on its present parent there is nothing to do.
    newParent = TlRowObject(q);
    if (newParent == oldParent) return 0;
    to = q;
  } else if (q == 0 && qHasRect && release.y < qRect.top) {
    to = 0;
    newParent = nullptr;
  } else {
    // In a gap the parent comes from the row below, unless the row above is neither that parent
    // nor one of its children. Between A, a child of P, and a top-level B, the row below gives no
    // parent, but A's parent is P, so the object joins P.
    const bool above = qHasRect && release.y < qRect.top;
    const int32_t r = above ? q - 1 : q;
    const int32_t s = above ? q : q + 1;
    SceneObject* ro = TlRowObject(r);
    SceneObject* so = TlRowObject(s);
    newParent = so ? EngGetParent(so) : nullptr;
    if (ro && ro != newParent && EngGetParent(ro) != newParent) newParent = EngGetParent(ro);
    to = q;
    // TlMoveRowBlock puts a block that moves down after its target, so a drop just above row 6
    // aims at row 5.
    if (to > row) to -= 1;
    gapAbove = r;
  }
  if (to >= row && to <= blockEnd) return 0;
  int32_t status = 0;
  if (newParent && newParent != oldParent) {
    int32_t options = 0;
    if (TbTestModifier(4)) options |= 1;
    if (TbTestModifier(8)) options |= 2;
    status = TlLinkRowObject(row, newParent, options);
    if (!status && gapAbove >= 0) {
      // Linking rebuilds the row list, so the earlier row numbers no longer hold and both rows are
      // looked up again by object. An object without a row gives -2, which leaves out the move.
      int32_t from = -1, rRow = -1;
      TlFindRowOfObject(object, &from);
      SceneObject* ro = TlRowObject(gapAbove);
      if (ro) TlFindRowOfObject(ro, &rRow);
      if (from >= 0 && rRow >= 0 && from != rRow + 1) status = TlMoveRowBlock(from, rRow);
    }
  } else {
    // TlMoveRowBlock works out the parent from the target row itself, and unlinks the object when
    // it had a parent and lands without one.
    status = TlMoveRowBlock(row, to);
  }
  TlRefindRows(TlGetSelection());
  int32_t redraw = TlRedrawNames();
  if (!redraw) redraw = TlRedrawKeys();
  if (!redraw) redraw = TlRedrawCursor();
  // The panes are redrawn even after a failed move; the move's error is reported before a drawing
  // error.
  return status ? status : redraw;
}

int32_t NamesClick(int32_t x, int32_t y, int32_t doubleClick) { return TlNamesClick(x, y, doubleClick); }

// --- The splitter ----------------------------------------------------------------------------

void SplitterRects(const TlLayout& l, RECT* upper, RECT* foot) {
  *upper = l.splitter;
  *foot = l.splitterFoot;
}

int32_t DrawSplitter(Region region) {
  TlLayout l;
  if (!TlIsVisible() || !Layout(&l)) return 0;
  RECT upper, foot;
  SplitterRects(l, &upper, &foot);
  if (!TlRegionMeets(region, upper) && !TlRegionMeets(region, foot)) return 0;
  RGBColor face, shadow;
  TlGetFaceColours(&face, &shadow);
  // Each part gets a raised edge just inside its black frame, white at the top and left, shadow at
  // the bottom and right. In a part 6 pixels wide from 0, the frame takes columns 0 and 5 and the
  // edge 1 and 4.
  for (const RECT& r : {upper, foot}) {
    TlClipScope clip(r, region);
    RGBForeColor(&face);
    PaintRect(&r);
    TlLine(r.left + 1, r.top + 1, r.right - 2, r.top + 1, kTlWhite);
    TlLine(r.left + 1, r.top + 1, r.left + 1, r.bottom - 2, kTlWhite);
    TlLine(r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2, shadow);
    TlLine(r.right - 2, r.top + 1, r.right - 2, r.bottom - 2, shadow);
    TlBlack();
    FrameRect(&r);
  }
  return 0;
}

int32_t SplitterRelayout() { return TlCallPaneDrawer(DrawSplitter, nullptr); }

int32_t SplitterHit(int32_t x, int32_t y, int32_t* hit) {
  *hit = TlOverSplitter(x, y);
  return 0;
}

int32_t SplitterClickPane(int32_t x, int32_t y, int32_t doubleClick) { return TlSplitterClick(x, y); }

}  // namespace

int32_t TlRedrawNames() {
  if (!TlIsVisible()) return 0;
  return TlDrawThrough(DrawNames, nullptr);
}

// Rows outside the shown range are skipped. The row's rectangle limits the region, and gSingle
// limits the names drawn.
int32_t TlRedrawNameRow(int32_t row) {
  if (row < 0) return 0;
  TlLayout l;
  if (!TlIsVisible() || !Layout(&l)) return 0;
  if (row > TlGetLastRow() || row < TlGetFirstRow()) return 0;
  RECT r{l.names.left, RowTop(row), l.names.right, RowTop(row) + kTlRowHeight};
  gSingle = row;
  const int32_t status = TlDrawThrough(DrawOneName, &r);
  gSingle = -1;
  return status;
}

int32_t TlScrollNameRows(int32_t n) {
  if (n == 0) return 0;
  // The rows are drawn again whatever the distance: the same picture as
  // moving the pixels and drawing the rows that came into view.
  return TlRedrawNames();
}

// Uses the same start as DrawNameRowProc, so the rectangle lies on the drawn name, cut at the
// column's right edge. A row without an entry gives kTlNoWindow and leaves out untouched.
int32_t TlNameRect(int32_t row, RECT* out) {
  TlObjectEntry* e = RowEntry(row);
  TlLayout l;
  if (!e || !Layout(&l)) return kTlNoWindow;
  Str255 name;
  ObjectName(e->object, name);
  const int32_t left = (int32_t)e->depth * kTlNameIndent - ScrollPos() + kTlNameBoxWidth;
  int32_t right = left + StringWidth(name, nullptr);
  if (right > l.names.right) right = l.names.right;
  const int32_t top = RowTop(row);
  // The 3 pixels left free above and 1 below are the gaps in which DragName sees a drop between
  // rows.
  if (out) *out = RECT{left, top + 3, right, top + kTlRowHeight - 1};
  return 0;
}

// A line step is 10 pixels and a page step the column's width. The result is cut to the bar's
// range, and an unchanged position returns before any drawing.
int32_t TlNamesScroll(int32_t code) {
  TlLayout l;
  if (!Layout(&l)) return 0;
  const int32_t page = l.names.right - l.names.left;
  int32_t pos = ScrollPos();
  switch (code) {
    case kTlLineUp: pos -= 10; break;
    case kTlLineDown: pos += 10; break;
    case kTlPageUp: pos -= page; break;
    case kTlPageDown: pos += page; break;
    default: return 0;
  }
  const int32_t max = TlScrollMax(kTlNamesBar);
  if (pos > max) pos = max;
  if (pos < 0) pos = 0;
  if (pos == ScrollPos()) return 0;
  TlSetScrollPos(kTlNamesBar, pos);
  const int32_t status = TlRedrawNames();
  return status ? status : TlRefresh();
}

int32_t TlNamesThumb(int32_t position) {
  const int32_t old = ScrollPos();
  TlSetScrollPos(kTlNamesBar, position);
  int32_t status = 0;
  // Compares the position read back from the bar, not the one asked for, so nothing is redrawn
  // when the bar did not move.
  if (ScrollPos() != old) status = TlRedrawNames();
  return status ? status : TlRefresh();
}

int32_t TlColumnWidth(int32_t* out) {
  if (out) *out = TlGetNamesWidth();
  return 0;
}

int32_t TlNamesScrollRange() { return gStoredMax; }

int32_t TlOverSplitter(int32_t x, int32_t y) {
  TlLayout l;
  if (!Layout(&l)) return 0;
  const POINT p{x, y};
  return (PtInRect(p, &l.splitter) || PtInRect(p, &l.splitterFoot)) ? 1 : 0;
}

int32_t TlInNames(int32_t x, int32_t y) {
  TlLayout l;
  if (!Layout(&l)) return 0;
  const POINT p{x, y};
  return (PtInRect(p, &l.names) || PtInRect(p, &l.namesBar)) ? 1 : 0;
}

// A row without children only clears the selection. With modifier 4 held, the clicked row's state
// decides for the whole list: a collapsed row expands all, an expanded one collapses all.
int32_t TlToggleRow(int32_t row) {
  TlObjectEntry* e = RowEntry(row);
  int32_t children = 0;
  if (e) TlRowHasChildren(e, row, &children);
  if (!e || !children) {
    EngClearSelection();
    return 0;
  }
  const bool collapsed = e->collapsed != 0;
  int32_t status = 0;
  if (TbTestModifier(4)) {
    status = collapsed ? TlExpandAll() : TlCollapseAll();
  } else if (collapsed) {
    status = TlExpandRow(row);
  } else {
    status = TlCollapseRow(row);
  }
  const int32_t redraw = RedrawAfterRows();
  TlRefresh();
  return status ? status : redraw;
}

// Refuses clicks with a beep during a render job. Otherwise the place decides: past the rows
// clears the selection, the box toggles, and the name selects and then either toggles on a double
// click or waits in DragName for a drag.
int32_t TlNamesClick(int32_t x, int32_t y, int32_t doubleClick) {
  if (Playing()) {
    SysBeep(1);
    return 0;
  }
  TlLayout l;
  if (!Layout(&l)) return 0;
  const POINT p{x, y};
  if (PtInRect(p, &l.namesBar)) return 0;
  const int32_t row = TlRowAtY(y);
  int32_t count = 0;
  TlRowCount(&count);
  if (row < 0 || row > TlGetLastRow() || row >= count) {
    EngClearSelection();
    return 0;
  }
  // The boxes scroll with the names: at scroll position 10 only x below 6 counts as the box.
  if (x < kTlNameBoxWidth - ScrollPos()) return TlToggleRow(row);
  SceneObject* object = TlRowObject(row);
  TlSetCurrentRow(row, object);
  EngClearSelection();
  if (object) EngSelectObject(object);
  if (doubleClick) return TlToggleRow(row);
  return DragName(row, x, y);
}

int32_t TlSplitterClick(int32_t x, int32_t y) {
  TlLayout l;
  RECT c{};
  if (!Layout(&l, &c)) return 0;
  const POINT p{x, y};
  if (!PtInRect(p, &l.splitter) && !PtInRect(p, &l.splitterFoot)) return 0;
  RECT area = c;
  area.left += kTlSplitterMin;
  area.right -= kTlSplitterMargin;
  RECT outline = l.splitter;
  int32_t lastX = x;
  // Drawn in XOR mode, so a second call with the same offset erases the outline. Each frame call
  // in the drag must therefore be paired with another at the same offset.
  auto frame = [&](int32_t dx) {
    RECT r = outline;
    r.left += dx;
    r.right += dx;
    PenMode(kPenModeXor);
    PenPat(&qd.gray);
    FrameRect(&r);
    PenNormal();
  };
  frame(0);
  // The splitter's cursor while the button is held, the former one after.
  const HCURSOR former = ::GetCursor();
  TbSetCursorById(kTlCursorSplitter);
  POINT m{x, y};
  while (Button()) {
    GetMouse(&m);
    // The outline follows only strictly inside the drag area.
    if (m.x > area.left && m.x < area.right && m.x != lastX) {
      frame(lastX - x);
      lastX = m.x;
      frame(lastX - x);
    }
  }
  frame(lastX - x);
  ::SetCursor(former);
  RECT inval = area;
  inval.top = 32;
  InsetRect(&inval, -2, -2);
  InvalRect(&inval);
  // Combines the last accepted x with the y at release, so letting go above or below the area
  // leaves the width alone.
  const POINT end{lastX, m.y};
  if (!PtInRect(end, &area)) return 0;
  // The width changes by the distance dragged, not to the mouse position: pressing at 152 and
  // ending at 180 turns a width of 150 into 178.
  TlSetNamesWidth(TlGetNamesWidth() + (lastX - x));
  return TlRedraw();
}

void TlInstallNamesPanes() {
  TlPane names{};
  names.create = NamesCreate;
  names.draw = DrawNames;
  names.relayout = NamesRelayout;
  names.enable = NamesEnable;
  names.hitTest = NamesHit;
  names.click = NamesClick;
  TlSetPane(kTlPaneNames, &names);

  TlPane splitter{};
  // The splitter has no control of its own to make, so its create step just reports success.
  splitter.create = [] { return 0; };
  splitter.draw = DrawSplitter;
  splitter.relayout = SplitterRelayout;
  splitter.hitTest = SplitterHit;
  splitter.click = SplitterClickPane;
  TlSetPane(kTlPaneSplitter, &splitter);
}

void TlResetNames() {
  gStoredMax = 0;
  gSingle = -1;
}
