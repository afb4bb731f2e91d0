// The print layout: parameters from the job, the build around the
// imposition plan, and the walk by sheet and item.
#include "printman/pmlayout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "printman/pmgrid.h"
#include "printman/pmimpose.h"

namespace {

// A sheet the builder falls back to when the job's is unusable: US Letter.
constexpr int32_t kDefaultWidth = 2159000, kDefaultHeight = 2794000;

// NaN is the one value that differs from itself; it becomes 0 here. The clamp comes before the
// cast because converting a double outside the int32_t range is undefined. Fractions are cut
// toward zero.
int32_t Clamp32(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Coordinates grow upward, so a rectangle with area has top above bottom.
bool IsEmpty(const PsRect& r) { return r.right <= r.left || r.top <= r.bottom; }

// Clears pointers and counts along with the memory, so a second call does nothing and the bounds
// checks in PrintLayoutNextItem fail cleanly. The four pointers must be null or from
// malloc/calloc.
void ReleaseArrays(PrintLayout* layout) {
  std::free(layout->frontRects);
  std::free(layout->backRects);
  std::free(layout->frontSeq);
  std::free(layout->backSeq);
  layout->frontRects = layout->backRects = nullptr;
  layout->frontSeq = layout->backSeq = nullptr;
  layout->frontRectCount = layout->backRectCount = layout->frontSeqCount = layout->backSeqCount = 0;
}

// Null means either nothing to copy or no memory; PrintLayoutCopy tells the two apart by looking
// at the source.
template <typename T>
T* DuplicateArray(const T* source, int32_t count) {
  if (!source || count <= 0) return nullptr;
  T* copy = static_cast<T*>(std::malloc(sizeof(T) * static_cast<size_t>(count)));
  if (copy) std::memcpy(copy, source, sizeof(T) * static_cast<size_t>(count));
  return copy;
}

// The right and top edges are derived from left and bottom, so an odd size keeps its full extent:
// width 5 gives -2 to 3.
PsRect Centred(int32_t width, int32_t height) {
  PsRect r;
  r.left = -(width / 2);
  r.bottom = -(height / 2);
  r.right = r.left + width;
  r.top = r.bottom + height;
  return r;
}

// Adds in double and clamps, so cells near the integer limits stop there instead of overflowing.
PsRect Offset(const PsRect& r, int32_t dx, int32_t dy) {
  return PsRect{Clamp32(static_cast<double>(r.left) + dx), Clamp32(static_cast<double>(r.top) + dy),
                Clamp32(static_cast<double>(r.right) + dx), Clamp32(static_cast<double>(r.bottom) + dy)};
}

// One side of the build: page cells from the plan's cells moved into each
// grid cell, the marks items, and the page indices of every sheet.
void BuildSide(PrintLayout* layout, PsRect* rects, PlEntry* seq, const PsRect* planCells, const PlEntry* table,
               int32_t slots, int n, int c, bool repeat) {
  // One side's rectangles lie as u page cells, then c grid cells, then one for the sheet marks.
  // With n = 2 and c = 2 that is 0..3, 4..5 and 6. The caller must already have filled the grid
  // cells and set itemsPerSheet and sheetCount.
  int32_t t = layout->itemsPerSheet, u = n * c;
  const PsRect* grid = rects + u;
  // The plan's cells are relative to the imposed page's lower left corner, so each grid cell's
  // left and bottom are the shift.
  for (int g = 0; g < c; ++g)
    for (int k = 0; k < n; ++k) rects[g * n + k] = Offset(planCells[k], grid[g].left, grid[g].bottom);
  // Without a usable plan n is 0 and there are no page cells; the grid cells then give the extent
  // of the sheet marks.
  const PsRect& first = u > 0 ? rects[0] : grid[0];
  const PsRect& last = u > 0 ? rects[u - 1] : grid[c - 1];
  rects[t - 1] = PsRect{first.left, first.top, last.right, last.bottom};
  for (int32_t e = 0; e < layout->sheetCount; ++e) {
    PlEntry* sheet = seq + static_cast<long long>(e) * t;
    for (int32_t i = u; i < t - 1; ++i) sheet[i] = PlEntry{PL_CELLMARKS, 0};
    sheet[t - 1] = PlEntry{PL_SHEETMARKS, 0};
    // Without a table the page items keep the PL_EMPTY that PrintLayoutBuild put in every entry.
    if (!table) continue;
    for (int g = 0; g < c; ++g)
      for (int k = 0; k < n; ++k) {
        // With repeat, every grid cell of a sheet reads the same n slots; otherwise each grid cell
        // takes the next n. For n = 2, c = 2, sheet 1, grid cell 1, k = 0, repeat gives slot 2 and
        // no repeat gives slot 6. Slots past the table stay PL_EMPTY.
        long long slot = repeat ? static_cast<long long>(e) * n + k : (static_cast<long long>(e) * c + g) * n + k;
        if (slot < slots) sheet[g * n + k] = table[slot];
      }
  }
}

}  // namespace

// The zeroed record matters: PrintLayoutBuild and PrintLayoutCopy release the old arrays first, so
// the pointers must start out null.
PrintLayout* PrintLayoutAlloc() { return static_cast<PrintLayout*>(std::calloc(1, sizeof(PrintLayout))); }

void PrintLayoutFree(PrintLayout* layout) {
  if (!layout) return;
  ReleaseArrays(layout);
  std::free(layout);
}

// The destination must be a record from PrintLayoutAlloc or one otherwise initialised. Copying
// onto itself is refused, because releasing the destination would free the source's arrays. The
// struct assignment briefly shares the source's pointers until all four are replaced by
// duplicates.
bool PrintLayoutCopy(PrintLayout* destination, const PrintLayout* source) {
  if (!destination || !source || destination == source) return false;
  ReleaseArrays(destination);
  *destination = *source;
  destination->frontRects = DuplicateArray(source->frontRects, source->frontRectCount);
  destination->backRects = DuplicateArray(source->backRects, source->backRectCount);
  destination->frontSeq = DuplicateArray(source->frontSeq, source->frontSeqCount);
  destination->backSeq = DuplicateArray(source->backSeq, source->backSeqCount);
  // A null duplicate counts as a failure only where the source had entries to copy.
  if ((source->frontRects && source->frontRectCount > 0 && !destination->frontRects) ||
      (source->backRects && source->backRectCount > 0 && !destination->backRects) ||
      (source->frontSeq && source->frontSeqCount > 0 && !destination->frontSeq) ||
      (source->backSeq && source->backSeqCount > 0 && !destination->backSeq)) {
    ReleaseArrays(destination);
    return false;
  }
  return true;
}

// Works in double because doubled or tripled page sizes can leave the int32_t range; Clamp32
// brings the result back. Unknown kinds count as one page.
PmSize PmImposedPageSize(const PrintJob* job) {
  if (!job) return PmSize{0, 0};
  double w = static_cast<double>(job->pageRect.right) - job->pageRect.left;
  double h = static_cast<double>(job->pageRect.top) - job->pageRect.bottom;
  double gx = job->gapX, gy = job->gapY;
  switch (job->layoutKind) {
    case 2:
    case 3: return PmSize{Clamp32(2 * w + gx), Clamp32(h)};
    case 4: return PmSize{Clamp32(w), Clamp32(2 * h + gy)};
    case 5:
    case 6: return PmSize{Clamp32(2 * w + gx), Clamp32(2 * h + gy)};
    case 7: return PmSize{Clamp32(3 * w + gx), Clamp32(h)};
    case 4096: {
      const CustomLayout* custom = job->customLayout;
      int cols = custom ? PlGridSide(custom->columns, kCustomMaxSide) : 1;
      int rows = custom ? PlGridSide(custom->rows, kCustomMaxSide) : 1;
      return PmSize{Clamp32(w * cols + gx), Clamp32(h * rows + gy)};
    }
    default: return PmSize{Clamp32(w), Clamp32(h)};
  }
}

// Shrinks the imposed page as far as the grid needs, then halves what is left of the sheet on each
// axis. With width 2000, two columns of 600, no gap and enough height, 800 is left and each side
// margin is 400.
void PmComputeNupMargins(PrintJob* job) {
  if (!job) return;
  PmSize size = PmImposedPageSize(job);
  double w = size.width, h = size.height;
  int cols = PlGridSide(job->columns, kPlMaxGridSide), rows = PlGridSide(job->rows, kPlMaxGridSide);
  double gx = static_cast<double>(job->gapX) * (cols - 1), gy = static_cast<double>(job->gapY) * (rows - 1);
  double W = job->physicalWidth, H = job->physicalHeight;
  if (w <= 0 || h <= 0) {
    // A page without size centres nothing: no margins.
    job->nupMargins = PsRect{0, 0, 0, 0};
    return;
  }
  // The tighter axis decides the scale for both, which keeps the page's proportions.
  double s = std::min((W - gx) / (w * cols), (H - gy) / (h * rows));
  // Labels have a fixed size and are not shrunk. A scale above 1 is ignored, so pages are not
  // enlarged.
  if (s < 1 && !job->labelLayout) {
    w *= std::max(s, 0.0);
    h *= std::max(s, 0.0);
  }
  double B = W - gx - w * cols, C = H - gy - h * rows;
  // A grid wider or taller than the sheet gets margin 0, not a negative one.
  int32_t mx = B < 1 ? 0 : Clamp32(B / 2), my = C < 1 ? 0 : Clamp32(C / 2);
  job->nupMargins = PsRect{mx, my, mx, my};
}

// Also changes the job: automatic margins are recomputed into it and its margins are raised to a
// minimum. The record is reset first, so custom settings and PrintLayoutSetKind have to come after
// this call.
void PrintLayoutParamsFromJob(PrintLayoutParams* p, PrintJob* job) {
  if (!p) return;
  *p = PrintLayoutParams{};
  if (!job) return;
  p->requestValue = job->request ? job->request->reserved3 : 1;
  p->autoMargins = job->autoNupMargins;
  p->jobValue = job->layoutValue;
  if (job->autoNupMargins) PmComputeNupMargins(job);
  // Taken before the raise below, so the layout is built from the margins as they stood, while the
  // job keeps the raised ones.
  p->margins = job->nupMargins;
  // The job's margins keep at least half the unprintable border.
  job->nupMargins.left = std::max(job->nupMargins.left, job->physicalOffsetX / 2);
  job->nupMargins.right = std::max(job->nupMargins.right, job->physicalOffsetX / 2);
  job->nupMargins.top = std::max(job->nupMargins.top, job->physicalOffsetY / 2);
  job->nupMargins.bottom = std::max(job->nupMargins.bottom, job->physicalOffsetY / 2);
  p->physical = Centred(job->physicalWidth, job->physicalHeight);
  p->pageRect = job->pageRect;
  p->gapX = job->gapX;
  p->gapY = job->gapY;
  p->pageCount = job->pageListCount;
  p->nupRepeat = job->nupRepeat ? 1 : 0;
  p->printerTwoSided = (job->deviceFlags & PJ_DEV_DUPLEX) ? 1 : 0;
  p->labelLayout = job->labelLayout;
  p->columns = p->rows = 1;
  p->impositionKind = IMP_ONEUP;
  p->cellsAcross = p->cellsDown = 1;
  bool collate = (job->jobOptions & PJ_JOB_COLLATE) != 0;
  // The layout repeats sheets itself only when the device can't, or when copies are collated.
  // Three copies on a device with PJ_DEV_COPIES give 1 here without collation, and 3 with it.
  if (job->copies < 2 || ((job->deviceFlags & PJ_DEV_COPIES) && !collate)) {
    p->copies = 1;
    p->collate = 0;
  } else {
    p->copies = job->copies;
    p->collate = collate ? 1 : 0;
  }
  p->tiling = (job->layoutOptions & PJ_LAY_TILING) ? 1 : 0;
}

// Relies on tiling being set already by PrintLayoutParamsFromJob. An unknown kind stores rows and
// columns but leaves the imposition fields as they were, so a freshly filled record stays one-up.
int PrintLayoutSetKind(PrintLayoutParams* p, int kind, int rows, int columns) {
  if (!p) return 0;
  p->columns = columns;
  p->rows = rows;
  // Tiling ignores the kind: the page itself becomes the sheet, one-up.
  if (p->tiling) {
    p->impositionKind = IMP_ONEUP;
    p->cellsAcross = p->cellsDown = 1;
    p->physical = p->pageRect;
    return 1;
  }
  auto set = [&](int imposition, int across, int down) {
    p->impositionKind = imposition;
    p->cellsAcross = across;
    p->cellsDown = down;
    p->impositionGapX = p->impositionGapY = 0;
  };
  switch (kind) {
    case 1: p->impositionKind = IMP_ONEUP; p->cellsAcross = p->cellsDown = 1; return 1;
    case 2:
    case 3:
      set(IMP_TWOACROSS, 2, 1);
      // The only difference between kinds 2 and 3.
      p->singleSided = kind == 2 ? 1 : 0;
      p->word1 = p->word2 = 0;
      return 1;
    case 4: set(IMP_TWOSTACKED, 1, 2); return 1;
    case 5: set(IMP_CARDA, 2, 2); return 1;
    case 6: set(IMP_CARDB, 2, 2); return 1;
    case 7: set(IMP_THREEACROSS, 3, 1); return 1;
    case 9: p->impositionKind = IMP_CALLER; return 1;
    // Cell counts, gaps and tables are left alone, since the caller fills them from the custom
    // layout beforehand.
    case 4096: p->impositionKind = IMP_CUSTOM; return 1;
    default: return 0;
  }
}

// Repairs the parameters, scales the imposed page to the grid, has the plan made, then fills one
// rectangle array per side and one sequence array per side. It works on a copy, so the caller's
// parameters stay unchanged.
int PrintLayoutBuild(PrintLayout* layout, const PrintLayoutParams* params) {
  if (!layout || !params) return 0;
  // A layout built by the caller keeps its arrays and is only rewound to before its first sheet.
  if (params->impositionKind == IMP_CALLER) {
    layout->currentSheet = -1;
    layout->copyCounter = 0;
    return 1;
  }
  // Counts and sizes the build can use: a grid of 1 to 64 a side (else 1),
  // cells of 1 to 32 a side (else 1), a sheet with area (else Letter), a
  // page with area (else the sheet), gaps of 0 or more.
  PrintLayoutParams p = *params;
  int cols = PlGridSide(p.columns, kPlMaxGridSide), rows = PlGridSide(p.rows, kPlMaxGridSide);
  // The sheet is repaired before the page, because the page falls back to it.
  if (IsEmpty(p.physical)) p.physical = Centred(kDefaultWidth, kDefaultHeight);
  if (IsEmpty(p.pageRect)) p.pageRect = p.physical;
  p.gapX = std::max(p.gapX, 0);
  p.gapY = std::max(p.gapY, 0);
  p.impositionGapX = std::max(p.impositionGapX, 0);
  p.impositionGapY = std::max(p.impositionGapY, 0);
  p.cellsAcross = PlGridSide(p.cellsAcross, kPlMaxCellSide);
  p.cellsDown = PlGridSide(p.cellsDown, kPlMaxCellSide);
  p.pageCount = std::max(p.pageCount, 0);

  // The arrays must go before the record is reset, or their pointers would be lost.
  ReleaseArrays(layout);
  *layout = PrintLayout{};
  layout->pageCount = p.pageCount;
  layout->sheet = p.physical;
  layout->flags = (p.nupRepeat ? PL_REPEAT : 0) | (p.printerTwoSided ? PL_PRINTERDUPLEX : 0) |
                  (p.collate ? PL_COLLATE : 0);
  layout->copies = std::max(p.copies, 1);
  layout->currentSheet = -1;
  bool label = p.labelLayout != 0;
  if (label) p.margins.right = p.margins.bottom = 0;
  double pageW = static_cast<double>(p.physical.right) - p.physical.left;
  double pageH = static_cast<double>(p.physical.top) - p.physical.bottom;
  double usableW = pageW - p.margins.left - p.margins.right;
  double usableH = pageH - p.margins.top - p.margins.bottom;

  PmSize size = ImposedPlanSize(&p);
  double w = size.width, h = size.height;
  if (!label && w > 0 && h > 0) {
    // Gaps are taken off before scaling and keep their size; only the pages shrink. A usable width
    // of 2,000,000 with two columns of 2,000,000 and no gap gives 0.5.
    float sx = static_cast<float>((usableW - static_cast<double>(p.gapX) * (cols - 1)) / (w * cols));
    float sy = static_cast<float>((usableH - static_cast<double>(p.gapY) * (rows - 1)) / (h * rows));
    float s = std::min(sx, sy);
    if (s < 1) {
      // Only ever made smaller; a sheet too small for its gaps gives cells
      // without size rather than negative ones.
      s = std::max(s, 0.0f);
      w = static_cast<double>(Clamp32(w * s));
      h = static_cast<double>(Clamp32(h * s));
    }
  }
  ImposePlan* plan = ImposePlanAlloc();
  if (!plan) return 0;
  PsRect area{0, Clamp32(h), Clamp32(w), 0};
  ImposeBuildPlan(plan, &area, &p);
  // Without front cells or a front table the build goes on with n = 0: the sheets then hold marks
  // items only.
  bool planned = plan->frontCells && plan->frontTable;
  int n = planned ? plan->cells : 0;
  int c = cols * rows;
  // Each grid cell has n page items and one marks item, and the sheet adds one more: n = 2 and c =
  // 4 give 13.
  long long t = static_cast<long long>(n + 1) * c + 1;
  int u = n * c;
  // Pages used by one side of a sheet; with repeat the grid cells share one set. The grid sides
  // are at least 1, so the division below can't be by zero.
  long long perSheet = static_cast<long long>(p.cellsAcross) * p.cellsDown * (p.nupRepeat ? 1 : c);
  // Rounds up. With 8 pages a side, 17 pages need 3 sides, and two-sided printing turns those into
  // 2 sheets. No pages give 0 sheets.
  long long sheets = (p.pageCount + perSheet - 1) / perSheet;
  bool twoSided = planned && plan->twoSided && plan->backCells && plan->backTable;
  if (twoSided) sheets = (sheets + 1) / 2;
  long long total = t * sheets;
  // Checked in 64 bits before the counts are narrowed and memory is taken. The layout was reset
  // above, so it is left with no sheets.
  if (t > kPlMaxItems || total > kPlMaxItems) {
    ImposePlanFree(plan);
    return 0;
  }
  layout->twoSided = twoSided ? 1 : 0;
  layout->imposedSize = plan->imposedSize;
  // BuildSide reads these counts from the layout, so they are set before the loop.
  layout->itemsPerSheet = static_cast<int32_t>(t);
  layout->pageItemsPerSheet = u;
  layout->sheetCount = static_cast<int32_t>(sheets);
  layout->totalItems = static_cast<int32_t>(total);
  int sides = twoSided ? 2 : 1;
  bool ok = true;
  for (int s = 0; s < sides && ok; ++s) {
    PsRect*& rects = s ? layout->backRects : layout->frontRects;
    PlEntry*& seq = s ? layout->backSeq : layout->frontSeq;
    rects = static_cast<PsRect*>(std::calloc(static_cast<size_t>(t), sizeof(PsRect)));
    // At least one entry is requested, because malloc of 0 bytes may return null, which would look
    // like a lack of memory for a job without pages.
    seq = static_cast<PlEntry*>(std::malloc(static_cast<size_t>(std::max(total, 1LL)) * sizeof(PlEntry)));
    ok = rects && seq;
    if (!ok) break;
    for (long long i = 0; i < total; ++i) seq[i] = PlEntry{PL_EMPTY, 0};
    (s ? layout->backRectCount : layout->frontRectCount) = static_cast<int32_t>(t);
    (s ? layout->backSeqCount : layout->frontSeqCount) = static_cast<int32_t>(total);
    PsRect cell{0, Clamp32(h), Clamp32(w), 0};
    // Puts the grid cells behind the page cells, where BuildSide looks for them.
    PrintLayoutGridRects(rects + u, &p.physical, &p.margins, 0, Clamp32(usableH), cols, rows, &cell, p.gapX,
                         p.gapY, label, false);
    BuildSide(layout, rects, seq, s ? plan->backCells : plan->frontCells, s ? plan->backTable : plan->frontTable,
              plan->slots, n, c, p.nupRepeat != 0);
  }
  // The front may be complete when the back fails; both are dropped and the counts zeroed, so a
  // walk ends at once.
  if (!ok) {
    ReleaseArrays(layout);
    layout->sheetCount = layout->totalItems = layout->itemsPerSheet = layout->pageItemsPerSheet = 0;
    ImposePlanFree(plan);
    return 0;
  }
  layout->printedArea = layout->frontRects[t - 1];
  // Starting on the back makes the first PrintLayoutNextSheet turn to the front and step from
  // sheet -1 to 0.
  layout->side = p.printerTwoSided ? 1 : 0;
  ImposePlanFree(plan);
  return 1;
}

namespace {

void FillPass(PrintLayout* layout, LayoutPass* pass, bool last, bool first) {
  if (pass) {
    pass->lastSheet = last ? 1 : 0;
    pass->firstSheet = first ? 1 : 0;
    pass->sheetIndex = layout->currentSheet;
    pass->sheet = layout->sheet;
  }
  // Restarts the item walk for the new sheet, even when the caller passes no pass record.
  layout->itemCounter = 0;
}

}  // namespace

// One call moves on by one printed side or one copy of it. The pass is filled even when the result
// is false.
bool PrintLayoutNextSheet(PrintLayout* layout, LayoutPass* pass) {
  if (!layout) return false;
  int a = layout->copies, b = a - 1;
  bool collate = (layout->flags & PL_COLLATE) != 0;
  bool printerDuplex = (layout->flags & PL_PRINTERDUPLEX) != 0;
  // Uncollated copies repeat the current sheet before moving on: with 3 copies the counter runs 0,
  // 1, 2 on each. The test for a negative sheet lets the first call move onto sheet 0 instead of
  // counting a copy.
  if (a < 2 || collate || layout->copyCounter >= b || layout->currentSheet < 0) {
    // A duplex printer needs front and back in turn: front 0, back 0, front 1, back 1.
    if (printerDuplex && layout->twoSided) {
      if (layout->side == 1) {
        layout->side = 0;
        ++layout->currentSheet;
      } else {
        layout->side = 1;
      }
    } else {
      ++layout->currentSheet;
      // Otherwise all fronts come first, then the walk starts over with the backs: two sheets give
      // front 0, front 1, back 0, back 1.
      if (layout->twoSided && layout->side == 0 && layout->currentSheet >= layout->sheetCount) {
        layout->side = 1;
        layout->currentSheet = 0;
      }
    }
    if (a > 1 && !collate) layout->copyCounter = 0;
  } else {
    ++layout->copyCounter;
  }
  // Collated copies repeat the whole run, so the walk returns to the first front until the last
  // copy is done.
  if (collate && layout->currentSheet >= layout->sheetCount && layout->copyCounter < b) {
    layout->currentSheet = 0;
    layout->side = 0;
    ++layout->copyCounter;
  }
  int sheet = layout->currentSheet;
  bool copiesLeft = collate && layout->copyCounter < b;
  // The front of a two-sided sheet is never last, as its back still follows.
  bool last = sheet + 1 == layout->sheetCount && !copiesLeft && !(layout->twoSided && layout->side == 0);
  bool first = sheet == 0 && (!layout->twoSided || layout->side == 0);
  FillPass(layout, pass, last, first);
  return sheet < layout->sheetCount;
}

bool PrintLayoutPrevSheet(PrintLayout* layout, LayoutPass* pass) {
  if (!layout) return false;
  // Mirrors the duplex order of PrintLayoutNextSheet: from a back to its front, from a front to
  // the back of the sheet before.
  if ((layout->flags & PL_PRINTERDUPLEX) && layout->twoSided) {
    if (layout->side == 1) {
      layout->side = 0;
    } else {
      layout->side = 1;
      --layout->currentSheet;
    }
  } else {
    --layout->currentSheet;
    layout->side = 0;
  }
  // Stepping back before the first sheet wraps round to the last one; an empty layout stays at 0.
  if (layout->currentSheet < 0) layout->currentSheet = std::max(layout->sheetCount - 1, 0);
  int sheet = layout->currentSheet;
  bool first = sheet == 0 && !(layout->twoSided && layout->side == 1);
  bool last = layout->sheetCount == 1 && !layout->twoSided;
  // Copies of the sheet stepped to are counted from the start again when the walk goes forward.
  layout->copyCounter = 0;
  FillPass(layout, pass, last, first);
  return sheet <= 0;
}

bool PrintLayoutNextItem(PrintLayout* layout, LayoutItem* item) {
  if (!layout) return false;
  // The restart lets the same sheet be walked again without another PrintLayoutNextSheet.
  if (layout->itemCounter >= layout->itemsPerSheet) {
    layout->itemCounter = 0;
    return false;
  }
  int32_t counter = layout->itemCounter;
  // Sequences run through the whole job, sheet after sheet. Before the first sheet the items of
  // sheet 0 are given.
  long long i = counter + static_cast<long long>(layout->itemsPerSheet) * std::max(layout->currentSheet, 0);
  bool back = layout->twoSided && layout->side == 1;
  const PlEntry* seq = back ? layout->backSeq : layout->frontSeq;
  int32_t seqCount = back ? layout->backSeqCount : layout->frontSeqCount;
  const PsRect* rects = back ? layout->backRects : layout->frontRects;
  int32_t rectCount = back ? layout->backRectCount : layout->frontRectCount;
  // Rectangles normally cover one sheet and serve all of them, so the item's place on the sheet is
  // the index.
  long long r = (!back && layout->jobWideRects) ? i : counter;
  PlEntry entry = seq && i < seqCount ? seq[i] : PlEntry{PL_EMPTY, 0};
  PsRect cell = rects && r < rectCount ? rects[r] : PsRect{0, 0, 0, 0};
  // A half turn is passed on as swapped edges: left 0, right 5 becomes left 5, right 0. IsEmpty
  // would call such a cell empty.
  if (entry.rotation == 180) {
    std::swap(cell.left, cell.right);
    std::swap(cell.top, cell.bottom);
  }
  if (item) {
    // Back items count down from -1, so they can't be confused with front items, which start at 0.
    item->sequence = static_cast<int32_t>(back ? -(i + 1) : i);
    item->pageIndex = entry.page;
    item->rotation = entry.rotation;
    item->cell = cell;
    item->markedIndex = -1;
    int32_t u = layout->pageItemsPerSheet;
    // A cell's marks carry the page of their cell.
    if (counter >= u && counter < 2 * u && counter < layout->itemsPerSheet - 1 && seq && i - u < seqCount)
      item->markedIndex = seq[i - u].page;
  }
  ++layout->itemCounter;
  return true;
}

// Valid between a PrintLayoutNextItem that gave a cell-marks item and the next call; for other
// items the result is 0.
uint32_t PrintLayoutCellFlags(const PrintLayout* layout, int rows, int columns) {
  if (!layout || rows < 1 || columns < 1) return 0;
  // The counter already stands one past the item given, hence the -1. With 2 rows and 3 columns, k
  // = 3 is the first cell of the last row and gives 0x600; a single cell gives 0x780.
  int k = layout->itemCounter - 1 - layout->pageItemsPerSheet;
  if (k < 0 || k >= rows * columns) return 0;
  uint32_t flags = 0;
  if (k < columns) flags |= 0x80;
  if (k >= (rows - 1) * columns) flags |= 0x200;
  if (k % columns == 0) flags |= 0x400;
  if ((k + 1) % columns == 0) flags |= 0x100;
  return flags;
}

// Shares what the items leave free among the gaps between them: 3 items of 200 in 1000 leave 400,
// so 200 a gap. One item has no gap and returns the fallback; items that don't fit give 0.
int PrintLayoutGapSize(int fallback, int count, int size, int length) {
  if (count < 2) return fallback;
  long long gap = (static_cast<long long>(length) - static_cast<long long>(count) * size) / (count - 1);
  if (gap < 1) return 0;
  return static_cast<int>(std::min<long long>(gap, 2147483647LL));
}

void PmRebuildLayout(PrintJob* job) {
  if (!job) return;
  if (job->layoutKind == 9 && job->layout) return;
  PrintLayout* layout = PrintLayoutAlloc();
  if (!layout) return;
  PrintLayoutParams p;
  PrintLayoutParamsFromJob(&p, job);
  // Must come between the two calls around it: the first resets the record, and the second keeps
  // what is set here for kind 4096.
  if (job->layoutKind == 4096 && job->customLayout) CustomLayoutToParams(job->customLayout, &p);
  PrintLayoutSetKind(&p, job->layoutKind, job->rows, job->columns);
  PrintLayoutBuild(layout, &p);
  // The old layout is freed only once its replacement exists; the job then owns the new one.
  PrintLayoutFree(static_cast<PrintLayout*>(job->layout));
  job->layout = layout;
  // Allocated once and reused by later rebuilds.
  if (!job->layoutPass) job->layoutPass = static_cast<LayoutPass*>(std::calloc(1, sizeof(LayoutPass)));
  PrintLayoutNextSheet(layout, job->layoutPass);
}
