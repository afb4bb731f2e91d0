// Item placement of WHalvoToolBar: tools flow into rows from left to right,
// rows stack downwards, and a separator closes a group that stays together
// in one row when it fits.  Every item stands centred in a cell: in the
// horizontal layouts (types 1 to 3) the cell is the item's width by the
// size class's cell height, in the vertical ones (4 and 5) the size class's
// cell width by the item's height.
#include <algorithm>
#include <climits>

#include "suite/ui/toolbar.h"

namespace {

// Rows start 6 pixels in and end 6 pixels before the wrap limit; the first
// row is 4 pixels down and 4 pixels follow a group boundary and the last
// row.
constexpr int kRowMargin = 6;
constexpr int kRowGap = 4;
constexpr int kFitStep = 8;

int Clamp(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }

}  // namespace

void WHalvoToolBar::GetButtonCellSize(SIZE* size) { ToolButtonCellSize(m_nSizeClass, size); }

BOOL WHalvoToolBar::PlaceRow(BOOL groupStart, int* next, RECT* row, BOOL move, int type) {
  const int count = int(m_items.size());
  const int first = *next;
  SIZE cell{24, 22};
  GetButtonCellSize(&cell);
  const BOOL vertical = type == TB_SIDE_LEFT || type == TB_SIDE_RIGHT;
  const BOOL centred = ToolbarGetSwitches().itemsCentred;
  // Widths in 64 bits: a row of an unwrapped bar reaches 0x7FFFFFFF.
  const long long room = (long long)row->right - row->left - kRowMargin;
  long long x = kRowMargin, committed = kRowMargin;
  int tallest = 0;
  int cut = first;
  int i = first;
  BOOL full = FALSE;
  for (; i < count; ++i) {
    WBareToolItem* item = m_items[size_t(i)];
    RECT r;
    item->GetRect(&r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    int cw = vertical ? cell.cx : w;
    int ch = vertical ? h : cell.cy;
    if (!centred) {
      cw = w;
      ch = h;
    }
    tallest = std::max(tallest, ch);
    const BOOL separator = item->IsSeparator();
    if (x + cw > room && !separator && i != first) {
      full = TRUE;
      break;
    }
    if (move) {
      if (centred)
        item->SetPosition(Clamp(row->left + x + cw / 2 - w / 2), Clamp((long long)row->top + ch / 2 - h / 2));
      else
        item->SetPosition(Clamp(row->left + x), row->top);
      item->Placed(TRUE);
    }
    x += cw;
    if (!separator) committed = x;
    if (separator) {
      cut = i + 1;
      if (!groupStart) {
        ++i;
        break;
      }
    }
  }
  // Where the next row starts: at the cut point after the last separator;
  // at the end when the items ran out; at the item that did not fit when
  // the row saw no separator.
  int start = cut;
  if ((!full && groupStart && i >= count) || cut == first) start = i;
  *next = start;
  const BOOL boundary = start == cut;
  row->right = Clamp(row->left + committed + kRowMargin);
  row->bottom = Clamp((long long)row->top + tallest + (boundary ? kRowGap : 0));
  return boundary;
}

void WHalvoToolBar::PlaceItems(RECT* rect, BOOL move, int type) {
  if (!rect) return;
  SIZE cell{24, 22};
  GetButtonCellSize(&cell);
  if (m_items.empty()) {
    rect->right = rect->left + cell.cx + 2 * kRowMargin;
    rect->bottom = rect->top + cell.cy + 2 * kRowGap;
    return;
  }
  const int count = int(m_items.size());
  long long widest = 0;
  int bottom = rect->top;
  BOOL lastBoundary = FALSE;
  for (;;) {
    if ((long long)rect->right - rect->left < widest) rect->right = Clamp(rect->left + widest);
    const long long width = (long long)rect->right - rect->left;
    int next = 0;
    BOOL groupStart = TRUE;
    BOOL wider = FALSE;
    int top = Clamp((long long)rect->top + kRowGap);
    while (next < count) {
      RECT row{rect->left, top, rect->right, 0x7FFF};
      groupStart = PlaceRow(groupStart, &next, &row, move, type);
      const long long w = (long long)row.right - row.left;
      widest = std::max(widest, w);
      if (w > width) wider = TRUE;
      top = row.bottom;
    }
    bottom = top;
    lastBoundary = groupStart;
    // A row wider than the rectangle: everything again in the wider one.
    if (!wider) break;
  }
  rect->right = Clamp(rect->left + widest);
  rect->bottom = Clamp((long long)bottom + (lastBoundary ? 0 : kRowGap));
}

void WHalvoToolBar::FitWidthKeepHeight(RECT* rect) {
  if (!rect) return;
  RECT placed = *rect;
  PlaceItems(&placed, FALSE, TB_SIDE_FLOAT);
  const long long target = (long long)placed.bottom - placed.top;
  // The given width's own placement ends the search at the latest.
  const long long limit = std::max<long long>((long long)placed.right - placed.left, kFitStep);
  for (long long w = kFitStep;; w += kFitStep) {
    RECT r{rect->left, rect->top, Clamp(rect->left + w), rect->bottom};
    PlaceItems(&r, FALSE, TB_SIDE_FLOAT);
    if ((long long)r.bottom - r.top <= target || w >= limit) {
      *rect = r;
      return;
    }
  }
}

void WHalvoToolBar::FitWidthToHeight(RECT* rect) {
  if (!rect) return;
  const long long wanted = (long long)rect->bottom - rect->top;
  RECT one{rect->left, rect->top, 0x7FFF - rect->left, rect->bottom};
  if (one.right <= one.left) one.right = Clamp((long long)one.left + 0x7FFF);
  PlaceItems(&one, FALSE, TB_SIDE_FLOAT);
  const long long oneRow = (long long)one.right - one.left;
  for (long long w = kFitStep;; w += kFitStep) {
    RECT r{rect->left, rect->top, Clamp(rect->left + w), rect->bottom};
    PlaceItems(&r, FALSE, TB_SIDE_FLOAT);
    if ((long long)r.bottom - r.top <= wanted || (long long)r.right - r.left >= oneRow) {
      *rect = r;
      return;
    }
  }
}
