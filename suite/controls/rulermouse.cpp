// The tab ruler's window procedure: presses, double clicks, moves and
// releases on the three windows, the hit tests of markers, gaps and tab
// stops, the four drags, the tab table and the context menu.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/wingdi.h"
#include "platform/user/menu.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/rulerpriv.h"
#include "suite/runtime/uires.h"
#include "suite/ui/settings.h"

namespace {

// Each half is cast to short so coordinates keep their sign: a low word of 0xFFF6 becomes -10
// instead of 65526. Negative values occur when a captured drag moves left of or above the window.
POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// Half-open test: the left and top edges belong to the rectangle, the right and bottom edges do
// not.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
// Closed variant that also accepts the right and bottom edges. The tab drag uses it both to show
// the picture and to decide on release, so a stop dropped exactly on the edge of the text area is
// kept.
bool InsideEdges(const RECT& r, POINT p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Turns a window index into the direction flag: 1 for the horizontal ruler (index 1), 2 for
// anything else. BeginDrag stores this value in dragSource for the notifications sent when the
// drag ends.
UINT FlagOf(int index) { return index == 1 ? 1u : 2u; }

// Converts a client point of a ruler window into the view's client coordinates. Without a view the
// point comes back unchanged.
POINT ToView(RulerSet* set, HWND window, POINT p) {
  if (set->view) MapWindowPoints(window, set->view, &p, 1);
  return p;
}

// ---------------------------------------------------------------------------
// Tab table

void InsertTab(RulerTabBlock& t, int at, const RulerTabStop& stop) {
  // Copies from the end downwards so that no stop is overwritten before it has moved. There is no
  // bounds check here: the caller must pass `at` within 0..count and have room for one more stop.
  for (int i = t.count; i > at; --i) t.stops[i] = t.stops[i - 1];
  t.stops[at] = stop;
  ++t.count;
}

void DeleteTab(RulerTabBlock& t, int index) {
  // An index outside the table is ignored, so a drag that ends with a stale tabHit removes
  // nothing.
  if (t.count <= 0 || index < 0 || index >= t.count) return;
  for (int i = index; i + 1 < t.count; ++i) t.stops[i] = t.stops[i + 1];
  --t.count;
}

// Moves stop `index` to position p, shifting the stops it passes so the
// table stays sorted.
void MoveTab(RulerTabBlock& t, int index, int32_t p) {
  if (index < 0 || index >= t.count) return;
  // The stop is copied out first because the shifts below overwrite its slot.
  RulerTabStop moved = t.stops[index];
  moved.position = p;
  int i = index;
  // At most one of the two loops moves anything, as the table was sorted before. With positions
  // 100, 200, 300 and stop 0 moved to 250, the 200 slides down to slot 0, the 300 stops the loop,
  // and the stop lands in slot 1.
  while (i + 1 < t.count && t.stops[i + 1].position < p) {
    t.stops[i] = t.stops[i + 1];
    ++i;
  }
  while (i > 0 && t.stops[i - 1].position > p) {
    t.stops[i] = t.stops[i - 1];
    --i;
  }
  t.stops[i] = moved;
}

// Adds a stop at the clicked position with the kind currently chosen in the corner window, or does
// nothing when tabs are off or the point lies outside the text area. The position test, the limit
// test and the insertion all work on the clamped count.
void AddTab(RulerSet* set, POINT pt) {
  if (!set->tabsEnabled || !Inside(set->textArea, pt)) return;
  RulerTabBlock& t = set->content.tabs;
  const int count = std::clamp<int>(t.count, 0, RULER_MAX_TABS);
  for (int i = 0; i < count; ++i) {
    const int x = RulerPosToPixel(set, t.stops[i].position);
    // A click within 4 pixels of an existing stop adds nothing: with a stop at pixel 100, clicks
    // from 96 to 104 are ignored.
    if (pt.x >= x - 4 && pt.x <= x + 4) return;
  }
  const int32_t p = RulerPixelToPos(set, pt.x);
  // Finds the first stop at or beyond p. Inserting there keeps the table sorted, which this search
  // and MoveTab both rely on.
  int at = 0;
  while (at < count && t.stops[at].position < p) ++at;
  if (at < count && t.stops[at].position == p) {
    t.stops[at].kind = RulerCornerToKind(set->cornerTabKind);
  } else {
    // The limit is tested only when a new stop is needed, so changing the kind of a stop at the
    // same position still works with a full table.
    if (count >= RulerGlobals().maxTabs) {
      char text[128];
      std::snprintf(text, sizeof text, RULER_TAB_LIMIT_TEXT, RulerGlobals().maxTabs);
      MessageBoxA(nullptr, text, RULER_TAB_LIMIT_CAPTION, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    // The clamped count is written back because InsertTab shifts and increments from t.count
    // itself.
    t.count = int16_t(count);
    InsertTab(t, at, RulerTabStop{0, RulerCornerToKind(set->cornerTabKind), p});
  }
  RulerNotify(set, RLN_TABCHANGED, set->dragSource);
}

// The first stop whose picture holds the point, -1 for none.
int HitTab(RulerSet* set, POINT pt) {
  if (!Inside(set->horzPage, pt)) return -1;
  const RulerTabBlock& t = set->content.tabs;
  const int b = set->horzPage.bottom;
  for (int i = 0; i < std::clamp<int>(t.count, 0, RULER_MAX_TABS); ++i) {
    const int x = RulerPosToPixel(set, t.stops[i].position);
    if (Inside(RECT{x - 3, b - 9, x + 5, b - 2}, pt)) return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Column gaps

struct GapHit {
  // Index of the column in front of the gap, or -1 when no gap was hit.
  int index = -1;
  // 1 is the start edge of the gap, 2 its end edge, 3 its middle in a non-uniform list. -1 means
  // there is nothing to drag, which includes the middle of a gap in a uniform list.
  int part = -1;
};

// Converts an internal length to zoomed pixels, dropping the fraction. The clamp keeps the
// conversion to int defined for huge lengths, and an infinite or NaN result counts as 0.
int Truncated(const RulerSet* set, UINT flag, double length) {
  const bool h = flag == 1;
  const double v = UnitFromInternal(UNIT_PIXEL, h ? set->horzResolution : set->vertResolution,
                                    length * (h ? set->horzScale : set->vertScale));
  return std::isfinite(v) ? int(std::trunc(std::clamp(v, -1e7, 1e7))) : 0;
}

// The gap under the point (laid out as painted) and the part hit.
GapHit HitColumns(RulerSet* set, int index, POINT pt) {
  GapHit hit;
  const bool h = index == 1;
  const UINT flag = FlagOf(index);
  const RECT& page = h ? set->horzPage : set->vertPage;
  const RulerColumnList& l = h ? set->content.horzColumns : set->content.vertColumns;
  const int along = h ? pt.x : pt.y, across = h ? pt.y : pt.x;
  const int lo = h ? page.top : page.left, hi = h ? page.bottom : page.right;
  const int start = h ? page.left : page.top, end = h ? page.right : page.bottom;
  // The point must lie strictly inside the page across the ruler, so the border pixels do not hit
  // a gap.
  if (!(across > lo && across < hi - 1 && along >= start && along < end)) return hit;
  int running = start;
  // The last column is left out because a gap needs a column after it to trade with.
  for (int i = 0; i + 1 < l.count && i + 1 < RULER_MAX_COLUMNS; ++i) {
    const int gs = running + Truncated(set, flag, l.columns[i].size);
    const int ge = gs + Truncated(set, flag, l.columns[i].gap);
    // Must be advanced before the `continue` below, since the next column starts where this gap
    // ends.
    running = ge;
    // A gap with some width is widened by 2 pixels on both sides to make it easier to grab. One
    // that comes out with no width can be hit only on its exact pixel.
    const bool contains = ge > gs ? (along >= gs - 2 && along <= ge + 2) : along == gs;
    if (!contains) continue;
    hit.index = i;
    // Each edge zone reaches a fifth of the gap inwards, at least 1 pixel. For a gap from 100 to
    // 120, c is 4: 98 to 104 gives part 1, 116 to 122 part 2, and 105 to 115 the middle. In very
    // narrow gaps the zones overlap and the start edge wins.
    const int c = std::max(1, (ge - gs) / 5);
    if (along >= gs - 2 && along <= gs + c)
      hit.part = 1;
    else if (along >= ge - c && along <= ge + 2)
      hit.part = 2;
    else if (!l.uniform)
      hit.part = 3;
    else
      hit.part = -1;
    return hit;
  }
  return hit;
}

// a + b held in 32 bits (saturated), for lengths callers may make huge.
int32_t Sum(int64_t a, int64_t b) { return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); }

// Applies a column drag step of d pixels (previous minus current).
void Resize(RulerSet* set, int index, int d) {
  // A gapPart below 1 covers the middle of a uniform gap: the press still starts a drag, but its
  // moves change nothing.
  if (d == 0 || set->gapPart < 1) return;
  const bool h = index == 1;
  RulerColumnList& l = h ? set->content.horzColumns : set->content.vertColumns;
  const int i = set->columnHit;
  // The list can change during a drag, so the remembered gap is checked again. Passing this test
  // also means there are at least two columns, which keeps the divisions by n - 1 below valid.
  if (i < 0 || i + 1 >= l.count || l.count > RULER_MAX_COLUMNS) return;
  const double res = h ? set->horzResolution : set->vertResolution;
  const double scale = h ? set->horzScale : set->vertScale;
  // Dividing by the scale undoes the zoom, so at double scale the same mouse distance changes the
  // lengths by half as much.
  const double raw = UnitToInternal(UNIT_PIXEL, res, d) / scale;
  const int32_t delta = RulerRound(raw);
  if (delta == 0) return;
  int32_t& size = l.columns[i].size;
  int32_t& gap = l.columns[i].gap;
  int32_t& next = l.columns[i + 1].size;
  // d is previous minus current, so a mouse that moved from 100 to 105 gives -5 and counts as
  // forward.
  const bool forward = d < 0;  // toward larger positions
  // |delta| as a positive amount to move.
  int64_t amount = std::llabs(int64_t(delta));
  // In each of these three cases what one length loses another gains, so the total length stays
  // the same. A length at or below its threshold (8 for a gap, 24 for a column) refuses to shrink;
  // above it, one step can take it down to 0 but not below.
  if (!l.uniform) {
    switch (set->gapPart) {
      case 1:  // start edge: the column before shrinks or grows, the gap follows
        if (forward) {
          if (gap <= 8) return;
          // With a gap of 30 and a step of 50, amount becomes 30: the gap ends at 0 and the column
          // grows by 30. The next column keeps its place.
          amount = std::min<int64_t>(amount, gap);
          gap = Sum(gap, -amount);
          size = Sum(size, amount);
        } else {
          if (size <= 24) return;
          amount = std::min<int64_t>(amount, size);
          gap = Sum(gap, amount);
          size = Sum(size, -amount);
        }
        break;
      case 2:  // end edge: the gap and the next column trade
        if (!forward) {
          if (gap <= 8) return;
          amount = std::min<int64_t>(amount, gap);
          gap = Sum(gap, -amount);
          next = Sum(next, amount);
        } else {
          if (next <= 24) return;
          amount = std::min<int64_t>(amount, next);
          gap = Sum(gap, amount);
          next = Sum(next, -amount);
        }
        break;
      case 3:  // whole gap: the columns on both sides trade
        if (forward) {
          if (next <= 24) return;
          amount = std::min<int64_t>(amount, next);
          size = Sum(size, amount);
          next = Sum(next, -amount);
        } else {
          if (size <= 24) return;
          amount = std::min<int64_t>(amount, size);
          size = Sum(size, -amount);
          next = Sum(next, amount);
        }
        break;
    }
    return;
  }
  // Uniform lists: every gap changes by D, every column by E the other
  // way, so the page length stays (nearly) the same.  A limit reached by
  // one pair stays for the later pairs of the same step.
  if (set->gapPart != 1 && set->gapPart != 2) return;
  const int n = l.count;
  const bool widen = set->gapPart == 1 ? !forward : forward;  // the gaps grow
  if (widen ? next <= 24 : gap <= 8) return;
  int64_t D = 2 * amount;
  // The n - 1 gaps between the columns change by D each, and E spreads that total over n columns.
  // With n = 3 and amount = 10, D is 20 and E is 13: the gaps change by 40 in total and the
  // columns by 39, the difference being integer rounding.
  int64_t E = D * (n - 1) / n;
  for (int j = 0; j < n; ++j) {
    RulerColumn& c = l.columns[j];
    if (widen) {
      // A column too small to give E gives all it has, and D is recomputed to match. With n = 3
      // and a size of 10 against E = 13, E becomes 10 and D becomes 15.
      if (c.size - E < 0) {
        E = c.size;
        D = E * n / (n - 1);
      }
      c.gap = Sum(c.gap, D);
      c.size = Sum(c.size, -E);
    } else {
      if (c.gap - D < 0) {
        D = c.gap / 2;
        E = D * (n - 1) / n;
      }
      c.gap = Sum(c.gap, -D);
      c.size = Sum(c.size, E);
    }
  }
}

// ---------------------------------------------------------------------------
// Drags

void BeginPictureDrag(RulerSet* set, HWND window, HIMAGELIST list, int picture, int left) {
  // Without an image list the drag still runs, just without a picture. dragPictureShown stays
  // clear, so the move and end code skip their image list calls.
  if (!list) return;
  ImageList_BeginDrag(list, picture, set->hotSpot, 0);
  // Adding the hot spot to the left edge gives the mouse x at the press, so the picture appears
  // exactly over the marker instead of jumping.
  ImageList_DragEnter(window, left + set->hotSpot, set->dragTop);
  set->dragPictureShown = 1;
}

void EndPictureDrag(RulerSet* set, HWND window) {
  // The flag makes a second call harmless and keeps DragLeave and EndDrag paired with a drag that
  // was really begun.
  if (!set->dragPictureShown) return;
  ImageList_DragLeave(window);
  ImageList_EndDrag();
  set->dragPictureShown = 0;
}

// Drag limits of the mouse x from limits in internal units.
void SetLimits(RulerSet* set, double lo, double hi, int markerOffset) {
  // The limits apply to the mouse, not the marker: the hot spot is added and the distance from the
  // marker's left edge to its position is taken off. EndDrag does the reverse to get the position
  // back.
  set->dragMin = RulerPosToPixel(set, lo) + set->hotSpot - markerOffset;
  set->dragMax = RulerPosToPixel(set, hi) + set->hotSpot - markerOffset;
  // Limits can cross, for example when the indents take up the whole column. std::clamp needs its
  // low bound not to exceed its high bound, so the range collapses to one point.
  if (set->dragMax < set->dragMin) set->dragMax = set->dragMin;
}

// The caller must have set hotSpot, dragTop and dragSource, and for an indent indentDragged,
// before this call. Here dragSource is still the picture number; it becomes the direction flag
// near the end. The state is set last, once everything the drag handlers read is in place.
void BeginDrag(RulerSet* set, HWND window, int index, int state, const RECT& marker) {
  SetCapture(window);
  POINT cursor{};
  GetCursorPos(&cursor);
  // The start point is kept in view coordinates because OnMouseMove compares it with points that
  // ToView has converted.
  if (set->view) ScreenToClient(set->view, &cursor);
  set->prevDragPoint = cursor;
  set->dragPoint = cursor;
  const RulerIndentBlock& in = set->content.indents;
  const double size = RulerCurrentColumnSize(set);
  const double right = size - in.rightIndent;
  HDC dc = nullptr;
  switch (state) {
    case RULER_STATE_INDENT: {
      const double first = in.firstIndent, left = in.leftIndent;
      switch (set->indentDragged) {
        case 1:
        case 2:
          SetLimits(set, 0, right, 4);
          break;
        case 3:
          // Both indents move together here, so the limits keep each of them between 0 and the
          // right indent. With left 100 and first 300, left may go no further than right - 200;
          // with left 300 and first 100, it may go no lower than 200.
          if (left < first)
            SetLimits(set, 0, right - (first - left), 4);
          else
            SetLimits(set, left - first, right, 4);
          break;
        default:
          // The right indent may not pass the larger of the two left-hand indents, and its other
          // limit is the column's own edge.
          SetLimits(set, std::max(left, first), size, 4);
      }
      dc = GetDC(window);
      // The picture four places further on is drawn where the marker stands. This has to come
      // before BeginPictureDrag, because ImageList_DragEnter locks updates of the window while the
      // drag picture is shown.
      if (dc && RulerGlobals().markers)
        ImageList_DrawEx(RulerGlobals().markers, set->dragSource + 4, dc, marker.left, set->dragTop, 0, 0,
                         GetSysColor(COLOR_BTNFACE), CLR_NONE, ILD_NORMAL);
      BeginPictureDrag(set, window, RulerGlobals().markers, set->dragSource, marker.left);
      break;
    }
    case RULER_STATE_FOURTH:
      SetLimits(set, 0, right, 6);
      dc = GetDC(window);
      if (dc && RulerGlobals().markers)
        ImageList_DrawEx(RulerGlobals().markers, 4 + 3, dc, marker.left, set->dragTop, 0, 0,
                         GetSysColor(COLOR_BTNFACE), CLR_NONE, ILD_NORMAL);
      BeginPictureDrag(set, window, RulerGlobals().markers, 4, marker.left);
      break;
    case RULER_STATE_TAB: {
      const int x = RulerPosToPixel(set, set->content.tabs.stops[set->tabHit].position) - 3;
      dc = GetDC(window);
      if (dc && RulerGlobals().tabs)
        ImageList_DrawEx(RulerGlobals().tabs, set->dragSource + 4, dc, x, set->dragTop, 0, 0,
                         GetSysColor(COLOR_BTNFACE), CLR_NONE, ILD_NORMAL);
      BeginPictureDrag(set, window, RulerGlobals().tabs, set->dragSource, x);
      break;
    }
    default:
      break;
  }
  if (dc) ReleaseDC(window, dc);
  // From here on dragSource holds 1 or 2 for the ruler's direction, and EndDrag passes it on in
  // its notifications.
  set->dragSource = int32_t(FlagOf(index));
  set->state = state;
}

// Tries the targets in a fixed order: indent markers, the fourth marker, column gaps, tab stops,
// and at last an empty spot where a tab may be added. The first hit starts its drag and ends the
// search, so a marker lying over a gap or a tab wins.
void PageMouseDown(RulerSet* set, HWND window, int index, POINT pt) {
  // The text features sit on the horizontal ruler.
  const bool text = index == 1;
  RulerIndentBlock& in = set->content.indents;
  if (text && set->indentsShown) {
    // Each row links a marker rectangle to its bit in indentMask, its indentDragged value and its
    // picture. The order matters where markers overlap: left is tested before right, and right
    // before first.
    struct Try {
      const RECT* rect;
      int mask;
      int dragged;
      int picture;
    } tries[] = {{&in.leftRect, 2, 2, 1}, {&in.rightRect, 4, 4, 2}, {&in.firstRect, 1, 1, 3}};
    for (const Try& t : tries) {
      if (!(set->indentMask & t.mask) || !Inside(*t.rect, pt)) continue;
      set->indentDragged = t.dragged;
      // The lower half of the left-indent marker is its box: it takes the
      // first line along.
      if (t.dragged == 2 && pt.y >= t.rect->top + 5) set->indentDragged = 3;
      set->dragSource = t.picture;
      set->hotSpot = pt.x - t.rect->left;
      set->dragTop = t.rect->top;
      BeginDrag(set, window, index, RULER_STATE_INDENT, *t.rect);
      return;
    }
  }
  if (text && set->fourthEnabled && set->content.fourthShown && Inside(set->content.fourthRect, pt)) {
    set->dragSource = 4;
    set->hotSpot = pt.x - set->content.fourthRect.left;
    set->dragTop = set->content.fourthRect.top;
    BeginDrag(set, window, index, RULER_STATE_FOURTH, set->content.fourthRect);
    return;
  }
  const GapHit gap = HitColumns(set, index, pt);
  if (gap.index >= 0) {
    set->columnHit = gap.index;
    set->gapPart = gap.part;
    // OnMouseMove compares this with columnHit and ignores column moves when the two differ.
    RulerGlobals().lastGap = gap.index;
    BeginDrag(set, window, index, RULER_STATE_COLUMNS, RECT{});
    return;
  }
  if (!text) return;
  if (set->tabsEnabled) {
    const int tab = HitTab(set, pt);
    if (tab >= 0) {
      const int x = RulerPosToPixel(set, set->content.tabs.stops[tab].position);
      set->tabHit = tab;
      set->dragSource = RulerTabPicture(set->content.tabs.stops[tab].kind);
      set->dragTop = set->horzPage.bottom - 9;
      // The picture starts 3 pixels left of the stop. EndDrag adds the same 3 back, so a press and
      // release without movement returns the stop to its own pixel.
      set->hotSpot = pt.x - (x - 3);
      BeginDrag(set, window, index, RULER_STATE_TAB, RECT{});
      return;
    }
  }
  // AddTab makes its own checks, so this is reached for any unclaimed press on the horizontal
  // ruler, and the window is repainted whether or not a stop was added.
  AddTab(set, pt);
  InvalidateRect(window, nullptr, TRUE);
}

void OnMouseMove(RulerSet* set, HWND window, int index, WPARAM keys, POINT pt) {
  RulerNotify(set, RLN_HOVER, 3);
  if (!(keys & MK_LBUTTON)) SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  switch (set->state) {
    case RULER_STATE_IDLE: {
      // In layout 1 the two rulers show a sizing cursor over a draggable part of a gap, while the
      // corner window keeps the arrow set above.
      if (set->layout == 1 && index != 2) {
        const GapHit gap = HitColumns(set, index, pt);
        const bool on = gap.index >= 0 && gap.part != -1;
        SetCursor(LoadCursorA(nullptr, on ? (index == 1 ? IDC_SIZEWE : IDC_SIZENS) : IDC_ARROW));
      } else if (set->layout != 1) {
        // Outside layout 1 the old tracking position is withdrawn first; a new one is set below
        // only if the mouse is inside the view's client area.
        set->tracking = POINT{-1, -1};
        RulerDrawTracking(set);
      }
      const POINT v = ToView(set, window, pt);
      RECT client{};
      if (set->view) GetClientRect(set->view, &client);
      if (set->view && Inside(client, v)) {
        set->tracking = v;
        RulerDrawTracking(set);
      }
      break;
    }
    case RULER_STATE_INDENT:
    case RULER_STATE_FOURTH: {
      // The range set by SetLimits stops the picture at the edge when the mouse goes further.
      // EndDrag clamps the same way, so the marker lands where the picture was shown.
      const int x = std::clamp<int>(index == 1 ? pt.x : pt.y, set->dragMin, set->dragMax);
      if (set->dragPictureShown) ImageList_DragMove(x, set->dragTop);
      break;
    }
    case RULER_STATE_TAB:
      if (set->dragPictureShown) {
        // The picture disappears outside the text area, which matches the release: dropping the
        // stop there deletes it.
        ImageList_DragShowNolock(InsideEdges(set->textArea, pt));
        ImageList_DragMove(pt.x, set->dragTop);
      }
      break;
    case RULER_STATE_COLUMNS: {
      if (index == 2) break;
      const RECT& page = index == 1 ? set->horzPage : set->vertPage;
      // Moves outside the page are skipped without updating prevDragPoint, so the first move back
      // inside applies the whole distance since the last accepted step.
      if (!Inside(page, pt) || set->columnHit != RulerGlobals().lastGap) break;
      const POINT v = ToView(set, window, pt);
      set->dragPoint = v;
      set->tracking = v;
      const int d = index == 1 ? set->prevDragPoint.x - v.x : set->prevDragPoint.y - v.y;
      Resize(set, index, d);
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      // The drag has changed the column lengths, so the corner window is repainted at once too, if
      // it exists.
      if (set->windows[2]) RedrawWindow(set->windows[2], nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      set->prevDragPoint = set->dragPoint;
      set->tracking = v;
      break;
    }
    default:
      break;
  }
}

// Ends the drag running in the window at the point; one done notification.
void EndDrag(RulerSet* set, HWND window, int index, POINT pt) {
  const int state = set->state;
  // Cleared before any work, so a capture change or notification arriving while the drag is being
  // finished finds no drag to end again. The saved copy selects the case.
  set->state = RULER_STATE_IDLE;
  RulerIndentBlock& in = set->content.indents;
  switch (state) {
    case RULER_STATE_INDENT: {
      const int x = std::clamp<int>(pt.x, set->dragMin, set->dragMax);
      // Reverses the offsets used in SetLimits. With a hot spot of 3, a release at 209 gives
      // marker pixel 210.
      const int32_t p = RulerPixelToPos(set, x - set->hotSpot + 4);
      switch (set->indentDragged) {
        case 1:
          in.firstIndent = p;
          break;
        case 3:
          // The first line moves by the same distance as the left indent, so it must be updated
          // while leftIndent still holds the old value. With left 100, first 300 and p 150, first
          // becomes 350 and left 150.
          in.firstIndent += p - in.leftIndent;
          in.leftIndent = p;
          break;
        case 2:
          in.leftIndent = p;
          break;
        default:
          // The right indent is measured back from the end of the column, so the position is
          // subtracted from the column size.
          in.rightIndent = RulerCurrentColumnSize(set) - p;
      }
      set->dragPoint = pt;
      // The picture is taken down before the repaint is requested, since ImageList_DragLeave lifts
      // the update lock on the window.
      EndPictureDrag(set, window);
      InvalidateRect(window, nullptr, TRUE);
      RulerNotify(set, RLN_INDENTDONE, set->indentDragged);
      break;
    }
    case RULER_STATE_COLUMNS:
      // With the part cleared, Resize ignores further steps until a new press on a gap sets it
      // again.
      set->gapPart = -1;
      set->dragPoint = ToView(set, window, pt);
      InvalidateRect(window, nullptr, TRUE);
      RulerNotify(set, RLN_COLUMNSDONE, set->dragSource);
      break;
    case RULER_STATE_TAB:
      if (InsideEdges(set->textArea, pt))
        MoveTab(set->content.tabs, set->tabHit, RulerPixelToPos(set, pt.x - set->hotSpot + 3));
      else
        DeleteTab(set->content.tabs, set->tabHit);
      EndPictureDrag(set, window);
      InvalidateRect(window, nullptr, TRUE);
      RulerNotify(set, RLN_TABDONE, set->dragSource);
      break;
    case RULER_STATE_FOURTH: {
      const int x = std::clamp<int>(pt.x, set->dragMin, set->dragMax);
      in.fourth = RulerPixelToPos(set, x - set->hotSpot + 6);
      EndPictureDrag(set, window);
      InvalidateRect(window, nullptr, TRUE);
      RulerNotify(set, RLN_MARKERDONE, set->dragSource);
      break;
    }
    default:
      break;
  }
  RulerDrawTracking(set);
}

bool IsDragState(int state) {
  return state == RULER_STATE_INDENT || state == RULER_STATE_COLUMNS || state == RULER_STATE_TAB ||
         state == RULER_STATE_FOURTH;
}

void OnLButtonDown(RulerSet* set, HWND window, int index, WPARAM keys, POINT pt) {
  const int code = (keys & MK_SHIFT) ? RLN_SHIFTCLICK : RLN_CLICK;
  if (index == 2) {
    if (set->kind == 30) {
      RECT client{};
      GetClientRect(window, &client);
      if (set->tabsEnabled && Inside(client, pt)) {
        static const int next[5] = {1, 2, 4, 1, 3};  // 1 -> 2 -> 4 -> 3 -> 1
        // The clamp keeps the table index valid for any stored value; a value of 0 or below leads
        // to 1.
        set->cornerTabKind = next[std::clamp(set->cornerTabKind, 0, 4)];
        InvalidateRect(window, nullptr, TRUE);
      }
    } else {
      RulerNotify(set, code, 3);
    }
    return;
  }
  // With kind 1 the rulers only report clicks, 1 for horizontal and 2 for vertical, and no marker,
  // gap or tab can be dragged.
  if (set->kind == 1) {
    RulerNotify(set, code, index == 1 ? 1 : 2);
    return;
  }
  PageMouseDown(set, window, index, pt);
}

void OnDoubleClick(RulerSet* set, int index, WPARAM keys) {
  if (index == 2) {
    if (set->kind != 1) return;
    if (keys & MK_SHIFT)
      RulerNotify(set, RLN_SHIFTDBLCLK, 3);
    else
      RulerNotify(set, RLN_CORNERDBLCLK, 0);
    return;
  }
  const int value = index == 1 ? 1 : 2;
  int code = RLN_DBLCLK;
  // Shift and Ctrl are told apart only for kind 1, with Shift winning when both are held. Other
  // kinds report a plain double click.
  if (set->kind == 1) {
    if (keys & MK_SHIFT)
      code = RLN_SHIFTDBLCLK;
    else if (keys & MK_CONTROL)
      code = RLN_CTRLDBLCLK;
  }
  RulerNotify(set, code, value);
}

void OnContextMenu(RulerSet* set, HWND window, int index, LPARAM lParam) {
  const POINT screen = PointOf(lParam);
  if (set->content.textOrientation == 1 && set->layout == 1 && set->windows[1]) {
    POINT p = screen;
    ScreenToClient(set->windows[1], &p);
    const int tab = set->tabsEnabled ? HitTab(set, p) : -1;
    // Remembers whether the menu was opened over a stop. OnCommand reads this later to choose
    // between changing that stop and changing the corner's kind.
    set->tabMenu = tab >= 0 ? 1 : 0;
    if (tab >= 0) set->tabHit = tab;
  }
  int id = set->kind == 30 ? RULER_MENU_TABS : RULER_MENU_PLAIN;
  if (set->otherMenu) id = RULER_MENU_OTHER;
  HMENU menu = LoadMenuA(WLibGetResourceHandle(), MAKEINTRESOURCEA(id));
  BOOL shown = FALSE;
  if (menu) {
    HMENU popup = GetSubMenu(menu, 0);
    // Without TPM_RETURNCMD the result only says whether the menu could be shown. The chosen item
    // arrives afterwards as WM_COMMAND, which leads to OnCommand.
    if (popup) shown = TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, window, nullptr);
    // Destroying the loaded menu also destroys its popup, so the popup needs no call of its own.
    DestroyMenu(menu);
  }
  // Sent when the menu could not be loaded, had no popup or could not be tracked. The value is 2
  // for the vertical ruler, 1 for the horizontal one and 3 for the corner.
  if (!shown) RulerNotify(set, RLN_NOMENU, index == 0 ? 2 : index == 1 ? 1 : 3);
}

void OnCommand(RulerSet* set, int index, int command) {
  // Stops and the corner window number the tab types differently, so each command carries both
  // values: RULER_CMD_TAB2 stores 2 in a stop but 4 in the corner.
  struct TabCommand {
    int command, kind, corner;
  } static const tabs[] = {{RULER_CMD_TAB0, 0, 1}, {RULER_CMD_TAB2, 2, 4}, {RULER_CMD_TAB1, 1, 2},
                           {RULER_CMD_TAB3, 3, 3}};
  switch (command) {
    case RULER_CMD_FIRST:
      RulerNotify(set, RLN_MENUFIRST, index);
      return;
    case RULER_CMD_HELP:
      RulerNotify(set, RLN_HELP, index);
      return;
    case RULER_CMD_LAST:
      RulerNotify(set, RLN_MENULAST, index);
      return;
    default:
      break;
  }
  for (const TabCommand& t : tabs) {
    if (t.command != command) continue;
    RulerTabBlock& block = set->content.tabs;
    // The index is checked again because the table may have changed since the menu was opened. If
    // it no longer fits, the command changes the corner's kind instead.
    if (set->tabMenu && set->tabHit >= 0 && set->tabHit < block.count) {
      block.stops[set->tabHit].kind = t.kind;
      if (set->windows[1]) InvalidateRect(set->windows[1], nullptr, TRUE);
      RulerNotify(set, RLN_TABCHANGED, set->dragSource);
    } else {
      set->cornerTabKind = t.corner;
      if (set->windows[2]) InvalidateRect(set->windows[2], nullptr, TRUE);
    }
    return;
  }
}

}  // namespace

LRESULT RulerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    const auto* params = cs ? static_cast<const RulerCreateParams*>(cs->lpCreateParams) : nullptr;
    // Returning -1 from WM_CREATE makes the window creation fail, so no window goes on without a
    // set and an index from 0 to 2.
    if (!params || !params->set || params->index < 0 || params->index > 2) return -1;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(params->set));
    SetWindowLongA(window, RULER_INDEX_OFFSET, params->index);
    params->set->windows[params->index] = window;
    params->set->state = RULER_STATE_IDLE;
    return 0;
  }
  RulerSet* set = RulerFromWindow(window);
  const int index = RulerWindowIndex(window);
  // Covers messages that arrive before WM_CREATE has stored the set or after WM_NCDESTROY has
  // cleared it. A paint request is answered with an empty paint that validates the window.
  if (!set || index < 0) {
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  switch (message) {
    case WM_NCDESTROY:
      if (IsDragState(set->state) && GetCapture() == window) {
        // A drag still running when the window goes away is dropped without a done notification;
        // only the picture and the state are cleaned up.
        EndPictureDrag(set, window);
        set->state = RULER_STATE_IDLE;
      }
      set->windows[index] = nullptr;
      // Cutting the link keeps later messages to this window from reaching the set.
      SetWindowLongPtrA(window, 0, 0);
      break;
    case WM_PAINT:
      RulerPaint(set, window, index);
      return 0;
    case WM_SYSCOLORCHANGE:
      UiOnSysColorChange();
      break;
    case WM_SIZE:
      return 0;
    case WM_CONTEXTMENU:
      OnContextMenu(set, window, index, lParam);
      return 0;
    case WM_COMMAND:
      OnCommand(set, index, LOWORD(wParam));
      break;
    case WM_MOUSEMOVE:
      OnMouseMove(set, window, index, wParam, PointOf(lParam));
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(set, window, index, wParam, PointOf(lParam));
      break;
    case WM_LBUTTONUP:
      // A release counts only if this window holds the capture that BeginDrag took. Presses that
      // just added a tab or sent a click took none, so their release ends here.
      if (GetCapture() != window) break;
      {
        // Taken out of the drag state first, so that the capture change
        // below does not end the drag a second time.
        const int state = set->state;
        set->state = RULER_STATE_IDLE;
        ReleaseCapture();
        set->state = state;
      }
      EndDrag(set, window, index, PointOf(lParam));
      break;
    case WM_CAPTURECHANGED:
      // The capture taken away during a drag ends the drag where the mouse
      // was last seen, with its one done notification.
      if (IsDragState(set->state) && reinterpret_cast<HWND>(lParam) != window) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(window, &cursor);
        EndDrag(set, window, index, cursor);
      }
      break;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(set, index, wParam);
      break;
    case WM_RBUTTONUP:
      // DefWindowProc turns a right button release into WM_CONTEXTMENU. Returning here keeps the
      // menu from opening while the left button is held, for example during a drag.
      if (wParam & MK_LBUTTON) return 0;
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
