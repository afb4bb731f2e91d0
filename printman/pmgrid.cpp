// Grid rectangles and layout cell rebuilding.
#include "printman/pmgrid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Computes the cell rectangles of a sheet and rebuilds a layout's arrays when its cells per sheet,
// repeat mode or sides change. Each side has a rectangle array and a sequence array that run in
// step: for n page cells a sheet holds n page entries, n cell-mark entries and one sheet-mark
// entry. The item functions rely on that order to find a cell at n places after its page, and each
// change ends by refitting the sheet-mark rectangle. The y axis points up, so top is greater than
// bottom.
constexpr int32_t kShift = 127000;  // half an inch

const PsRect kNone{0, 0, 0, 0};

// Casting a double outside the int32 range is undefined in C++, so values are held at the limits
// and NaN becomes 0.
int32_t Clamp32(double v) {
  if (!(v == v)) return 0;
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

PsRect* SideRects(const PrintLayout* layout, bool front, int32_t* count) {
  *count = front ? layout->frontRectCount : layout->backRectCount;
  return front ? layout->frontRects : layout->backRects;
}

const PlEntry* SideSeq(const PrintLayout* layout, bool front, int32_t* count) {
  *count = front ? layout->frontSeqCount : layout->backSeqCount;
  return front ? layout->frontSeq : layout->backSeq;
}

bool IsEmpty(const PsRect& r) { return r.right <= r.left || r.top <= r.bottom; }

void Unite(PsRect* u, const PsRect& r) {
  // An empty union takes the first rectangle whole; otherwise its zeros would pull the result to
  // the origin.
  if (IsEmpty(*u)) {
    *u = r;
    return;
  }
  u->left = std::min(u->left, r.left);
  u->right = std::max(u->right, r.right);
  u->top = std::max(u->top, r.top);
  u->bottom = std::min(u->bottom, r.bottom);
}

}  // namespace

// Splits an area evenly and returns the cell size, also when rectangles is null, so a caller can
// measure first. Mirroring swaps the left and right margins and insets but leaves the size alone.
PmSize CellGridRects(PsRect* rectangles, int columns, int rows, const PsRect* area, const PsRect* margins,
                     const PsRect* insets, bool mirrored) {
  if (!area || columns < 1 || rows < 1) return PmSize{0, 0};
  const PsRect& m = margins ? *margins : kNone;
  const PsRect& in = insets ? *insets : kNone;
  double width = static_cast<double>(area->right) - area->left - m.left - m.right;
  double height = static_cast<double>(area->top) - area->bottom - m.top - m.bottom;
  double x0 = static_cast<double>(area->left) + (mirrored ? m.right : m.left);
  double y0 = static_cast<double>(area->bottom) + m.bottom;
  double insetX = mirrored ? in.right : in.left;
  // The pitch is cut to a whole number, so all cells are equal and the rest stays at the right:
  // 1000 units in 3 columns give 333 each, with lefts at 0, 333 and 666 and one unit over.
  double pitchX = static_cast<double>(Clamp32(width / columns));
  double pitchY = static_cast<double>(Clamp32(height / rows));
  int32_t cellW = Clamp32(pitchX - in.left - in.right);
  int32_t cellH = Clamp32(pitchY - in.top - in.bottom);
  if (rectangles) {
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        PsRect& out = rectangles[r * columns + c];
        out.left = Clamp32(x0 + insetX + c * pitchX);
        out.right = Clamp32(static_cast<double>(out.left) + cellW);
        out.bottom = Clamp32(y0 + in.bottom + (rows - 1 - r) * pitchY);
        out.top = Clamp32(static_cast<double>(out.bottom) + cellH);
      }
  }
  return PmSize{cellW, cellH};
}

void PrintLayoutGridRects(PsRect* rectangles, const PsRect* page, const PsRect* margins, int, int usableHeight,
                          int columns, int rows, const PsRect* cell, int gapX, int gapY, bool labelLayout,
                          bool mirrored) {
  if (!rectangles || !page || !cell || columns < 1 || rows < 1) return;
  const PsRect& m = margins ? *margins : kNone;
  double w = static_cast<double>(cell->right) - cell->left;
  double h = static_cast<double>(cell->top) - cell->bottom;
  double x0 = static_cast<double>(page->left) + (mirrored ? m.right : m.left);
  // Three rows of 200 with gaps of 50 take 700, so a usable height of 1000 leaves a slack of 300.
  double slack = usableHeight - (static_cast<double>(gapY) * (rows - 1) + rows * h);
  // The slack goes below the grid, pushing it to the top. With a bottom margin of 100 the lowest
  // row starts at 400 above the page's bottom; a label layout ignores the margin and starts at
  // 300. Negative slack moves only a label grid down.
  double lowest = labelLayout ? page->bottom + slack : page->bottom + m.bottom + (slack > 0 ? slack : 0);
  double pitchY = static_cast<double>(Clamp32(static_cast<float>(gapY + h)));
  double pitchX = static_cast<double>(Clamp32(static_cast<float>(gapX + w)));
  for (int r = 0; r < rows; ++r) {
    // Row 0 is the top row: rows - 1 pitches above the lowest.
    double bottom = lowest + (rows - 1 - r) * pitchY;
    for (int c = 0; c < columns; ++c) {
      PsRect& out = rectangles[r * columns + c];
      out.left = Clamp32(x0 + c * pitchX);
      out.right = Clamp32(out.left + w);
      out.bottom = Clamp32(bottom);
      out.top = Clamp32(out.bottom + h);
    }
  }
}

PsRect PrintLayoutItemRect(const PrintLayout* layout, int item, PsRect* cellOut, int* sideOut) {
  if (cellOut) *cellOut = kNone;
  bool front = item >= 0;
  if (sideOut) *sideOut = front ? 1 : 0;
  if (!layout) return kNone;
  // Negative items name the back side: -1 is its index 0 and -2 its index 1. Widening before the
  // negation keeps the smallest int from overflowing.
  long long index = front ? item : -static_cast<long long>(item) - 1;
  // Without job-wide rectangles all sheets share one set. With 2 page cells and 5 items per sheet,
  // item 6 becomes index 1, and its cell is index 3.
  if (!layout->jobWideRects && layout->itemsPerSheet > 0) index %= layout->itemsPerSheet;
  int32_t count = 0;
  const PsRect* rects = SideRects(layout, front, &count);
  if (!rects) return kNone;
  long long cell = index + layout->pageItemsPerSheet;
  if (cellOut && cell >= 0 && cell < count) *cellOut = rects[cell];
  return index < count ? rects[index] : kNone;
}

void PrintLayoutGetItemRect(const PrintLayout* layout, int item, PsRect* out) {
  if (out) *out = PrintLayoutItemRect(layout, item, nullptr, nullptr);
}

void PrintLayoutSetItemRect(PrintLayout* layout, int item, const PsRect* rect) {
  if (!layout || !rect) return;
  bool front = item >= 0;
  long long index = front ? item : -static_cast<long long>(item) - 1;
  if (!layout->jobWideRects && layout->itemsPerSheet > 0) index %= layout->itemsPerSheet;
  int32_t count = 0;
  PsRect* rects = SideRects(layout, front, &count);
  if (!rects || index >= count) return;
  rects[index] = *rect;
  long long cell = index + layout->pageItemsPerSheet;
  // Page and cell rectangle are set alike, so any difference between them is lost. With shared
  // rectangles the change shows on all sheets.
  if (cell < count) rects[cell] = *rect;
  PrintLayoutUpdateMarksRect(layout, front);
}

void PrintLayoutUpdateMarksRect(PrintLayout* layout, bool front) {
  if (!layout) return;
  int32_t rectCount = 0, seqCount = 0;
  PsRect* rects = SideRects(layout, front, &rectCount);
  const PlEntry* seq = SideSeq(layout, front, &seqCount);
  if (!rects || !seq) return;
  int32_t span = std::min(rectCount, seqCount);
  PsRect u{0, 0, 0, 0};
  // Only entries with a real page number count, and only those of the first sheet. When there are
  // none, the sheet marks get an all-zero rectangle.
  for (int32_t j = 0; j < std::min(span, layout->itemsPerSheet); ++j)
    if (seq[j].page >= 0) Unite(&u, rects[j]);
  for (int32_t j = 0; j < span; ++j)
    if (seq[j].page == PL_SHEETMARKS) rects[j] = u;
}

int PrintLayoutGetPageItems(const PrintLayout* layout) { return layout ? layout->pageItemsPerSheet : 0; }

void PrintLayoutSetPageItems(PrintLayout* layout, int pageItems) {
  if (!layout || pageItems == layout->pageItemsPerSheet) return;
  // A refused rebuild changes nothing, and its result is not passed on.
  PrintLayoutRebuildCells(layout, pageItems, (layout->flags & PL_REPEAT) != 0, layout->twoSided != 0);
}

void PrintLayoutSetRepeat(PrintLayout* layout, bool repeat) {
  if (!layout || repeat == ((layout->flags & PL_REPEAT) != 0)) return;
  PrintLayoutRebuildCells(layout, layout->pageItemsPerSheet, repeat, layout->twoSided != 0);
}

bool PrintLayoutRebuildCells(PrintLayout* layout, int n, bool repeat, bool twoSided) {
  if (!layout || n < 1) return false;
  int32_t pages = std::max(layout->pageCount, 0);
  // Without repeat, more cells than pages would stay empty, so n is cut to the page count, but not
  // below 1.
  if (!repeat) n = std::min(n, std::max(pages, 1));
  // Repeat fills a whole side with one page. Otherwise 10 pages at 4 a side need 3 sides, which
  // makes 2 sheets when two-sided.
  long long sheets = repeat ? pages : (pages + n - 1) / n;
  if (twoSided) sheets = (sheets + 1) / 2;
  long long d = 2LL * n + 1;
  if (d * sheets > kPlMaxItems) return false;
  int sides = twoSided ? 2 : 1;
  PsRect* rects[2] = {nullptr, nullptr};
  PlEntry* seqs[2] = {nullptr, nullptr};
  bool ok = true;
  for (int s = 0; s < sides; ++s) {
    rects[s] = static_cast<PsRect*>(std::calloc(static_cast<size_t>(d), sizeof(PsRect)));
    // At least one entry is asked for, because calloc of nothing may return null and would pass
    // for a failure.
    seqs[s] = static_cast<PlEntry*>(std::calloc(static_cast<size_t>(std::max(d * sheets, 1LL)), sizeof(PlEntry)));
    ok = ok && rects[s] && seqs[s];
  }
  if (!ok) {
    // Nothing in the layout has been touched yet, and free accepts the null pointers of a side not
    // allocated.
    for (int s = 0; s < 2; ++s) {
      std::free(rects[s]);
      std::free(seqs[s]);
    }
    return false;
  }
  int oldN = layout->pageItemsPerSheet;
  for (int s = 0; s < sides; ++s) {
    // A side that had no rectangles of its own starts from the front's.
    bool front = s == 0;
    int32_t oldCount = 0, oldSeqCount = 0;
    const PsRect* old = SideRects(layout, front, &oldCount);
    const PlEntry* oldSeq = SideSeq(layout, front, &oldSeqCount);
    if (!old) {
      old = layout->frontRects;
      oldCount = layout->frontRectCount;
      oldSeq = layout->frontSeq;
      oldSeqCount = layout->frontSeqCount;
    }
    PsRect* r = rects[s];
    // Cells that existed before keep their place. Each added one lies half an inch right of and
    // below the one before it, so going from 1 cell to 3 puts the last 254000 units off the first.
    int keep = std::min({oldN, n, oldCount});
    for (int i = 0; i < n; ++i) {
      if (i < keep) {
        r[i] = old[i];
      } else if (i == 0) {
        r[i] = layout->sheet;  // nothing to follow: the first cell is the sheet
      } else {
        r[i] = r[i - 1];
        r[i].left += kShift;
        r[i].right += kShift;
        r[i].top -= kShift;
        r[i].bottom -= kShift;
      }
      r[n + i] = r[i];
    }
    // This rectangle lasts only when there are no sheets; otherwise the update at the end refits
    // it to the pages.
    PsRect marks = layout->printedArea;
    if (old && oldSeq)
      for (int32_t j = 0; j < std::min(oldCount, oldSeqCount); ++j)
        if (oldSeq[j].page == PL_SHEETMARKS) {
          marks = old[j];
          break;
        }
    r[2 * n] = marks;
  }
  // The counter runs on from front to back and over the sheets: 10 pages at 4 a side put 0 to 3 on
  // the first front, 4 to 7 on its back, and 8 and 9 on the next front, followed by empty cells.
  long long counter = 0;
  for (long long sheet = 0; sheet < sheets; ++sheet)
    for (int s = 0; s < sides; ++s) {
      PlEntry* e = seqs[s] + sheet * d;
      for (int i = 0; i < n; ++i) {
        e[i] = PlEntry{counter < pages ? static_cast<int32_t>(counter) : PL_EMPTY, 0};
        if (!repeat) ++counter;
      }
      if (repeat) ++counter;
      for (int i = n; i < 2 * n; ++i) e[i] = PlEntry{PL_CELLMARKS, 0};
      e[2 * n] = PlEntry{PL_SHEETMARKS, 0};
    }
  // The old arrays can go only now, because the loops above read from them. The layout then owns
  // the new ones; a one-sided layout gets null for the back.
  std::free(layout->frontRects);
  std::free(layout->backRects);
  std::free(layout->frontSeq);
  std::free(layout->backSeq);
  layout->frontRects = rects[0];
  layout->frontSeq = seqs[0];
  layout->backRects = rects[1];
  layout->backSeq = seqs[1];
  layout->frontRectCount = static_cast<int32_t>(d);
  layout->frontSeqCount = static_cast<int32_t>(d * sheets);
  layout->backRectCount = twoSided ? static_cast<int32_t>(d) : 0;
  layout->backSeqCount = twoSided ? static_cast<int32_t>(d * sheets) : 0;
  layout->twoSided = twoSided ? 1 : 0;
  // The new arrays hold one sheet's rectangles, so item numbers must be reduced to a single sheet
  // again.
  layout->jobWideRects = 0;
  layout->itemsPerSheet = static_cast<int32_t>(d);
  layout->flags = repeat ? (layout->flags | PL_REPEAT) : (layout->flags & ~PL_REPEAT);
  layout->pageItemsPerSheet = n;
  layout->sheetCount = static_cast<int32_t>(sheets);
  layout->totalItems = static_cast<int32_t>(d * sheets);
  // With no sheets left this becomes -1.
  if (layout->currentSheet > layout->sheetCount - 1) layout->currentSheet = layout->sheetCount - 1;
  PrintLayoutUpdateMarksRect(layout, true);
  if (twoSided) PrintLayoutUpdateMarksRect(layout, false);
  return true;
}
