// Imposition plans and the custom imposition record.
#include "printman/pmimpose.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "printman/pmgrid.h"
#include "printman/pmini.h"
#include "suite/runtime/rtstring.h"

namespace {

// Builds imposition plans and keeps the custom imposition record. ImposeBuildPlan releases the old
// arrays and picks a kind; CommonStart or TwoSideStart then sizes the plan, allocates it with
// every slot empty and lays out the cell rectangles, after which the kind's own loop puts
// zero-based job pages into the slots. A custom record travels from the settings file through
// CustomLayoutLoad and CustomLayoutToParams into the parameters, where Custom reads its cell
// tables. Arithmetic runs in 64 bits and is clamped or checked before it is stored in 32.
int32_t Clamp32(long long v) {
  return static_cast<int32_t>(std::clamp<long long>(v, -2147483647LL - 1, 2147483647LL));
}

// Leaves the plan zeroed, so it can be released again or built anew without freeing an array
// twice.
void Release(ImposePlan* plan) {
  std::free(plan->frontCells);
  std::free(plan->backCells);
  std::free(plan->frontTable);
  std::free(plan->backTable);
  *plan = ImposePlan{};
}

// Pages count from 0. An index before the first or past the last page yields an empty upright
// slot, so the callers can compute page numbers freely and leave the padding of a last, partly
// filled sheet to this check.
PlEntry PageOrEmpty(long long page, int rotation, int32_t pages) {
  if (page < 0 || page >= pages) return PlEntry{PL_EMPTY, 0};
  return PlEntry{static_cast<int32_t>(page), rotation};
}

// Returns null both for a slot count outside 0 to kPlMaxItems and for short memory. The caller
// owns the table and frees it with std::free.
PlEntry* NewTable(long long slots) {
  if (slots < 0 || slots > kPlMaxItems) return nullptr;
  // At least one entry is allocated even for no slots, since malloc(0) may return null and a job
  // without pages would then look like a memory failure.
  PlEntry* table = static_cast<PlEntry*>(std::malloc(static_cast<size_t>(std::max(slots, 1LL)) * sizeof(PlEntry)));
  if (table)
    for (long long i = 0; i < slots; ++i) table[i] = PlEntry{PL_EMPTY, 0};
  return table;
}

// The common start: one side, ceil(pages / cells) imposed pages, every slot
// empty.  False when there is nothing to build or memory is short.
bool CommonStart(ImposePlan* plan, const PsRect* area, const PrintLayoutParams* p, int32_t pages, int across,
                 int down) {
  long long cells = static_cast<long long>(across) * down;
  if (cells <= 0) return false;
  plan->cells = static_cast<int32_t>(cells);
  // Rounds up: 5 pages on 4 cells give (5 + 3) / 4 = 2 imposed pages and so 8 slots, the last 3 of
  // which find no page.
  plan->pageCount = Clamp32((std::max(pages, 0) + cells - 1) / cells);
  plan->twoSided = 0;
  long long slots = cells * plan->pageCount;
  if (slots > kPlMaxItems) return false;
  plan->frontCells = static_cast<PsRect*>(std::calloc(static_cast<size_t>(cells), sizeof(PsRect)));
  if (!plan->frontCells) return false;
  plan->frontTable = NewTable(slots);
  if (!plan->frontTable) return false;
  // Stored only once both arrays exist. After a failure slots is still 0 while cells and pageCount
  // may already be set, so slots tells whether there is a table to read; an array already
  // allocated stays with the plan until Release.
  plan->slots = static_cast<int32_t>(slots);
  plan->imposedSize = CellGridRects(plan->frontCells, across, down, area, nullptr, &p->insets, false);
  return true;
}

// Two sides when asked: ceil(pages / cells) imposed pages, halved (rounded
// up) for two sides; the back's cells mirrored.
bool TwoSideStart(ImposePlan* plan, const PsRect* area, const PrintLayoutParams* p, int across, int down,
                  bool twoSided, const PsRect* insets) {
  long long cells = static_cast<long long>(across) * down;
  if (cells <= 0) return false;
  // With 2 cells and 5 pages this gives 3 imposed sides, which two-sided printing halves to (3 +
  // 1) / 2 = 2. From here pageCount counts sheets, and slots counts the entries of one side's
  // table, not of both.
  long long count = (std::max(p->pageCount, 0) + cells - 1) / cells;
  if (twoSided) count = (count + 1) / 2;
  long long slots = cells * count;
  if (slots > kPlMaxItems) return false;
  plan->cells = static_cast<int32_t>(cells);
  plan->pageCount = static_cast<int32_t>(count);
  plan->twoSided = twoSided ? 1 : 0;
  int sides = twoSided ? 2 : 1;
  for (int s = 0; s < sides; ++s) {
    // References to the plan's own pointers, so an array allocated before a failure already
    // belongs to the plan and Release frees it.
    PsRect*& rects = s ? plan->backCells : plan->frontCells;
    PlEntry*& table = s ? plan->backTable : plan->frontTable;
    rects = static_cast<PsRect*>(std::calloc(static_cast<size_t>(cells), sizeof(PsRect)));
    table = NewTable(slots);
    if (!rects || !table) return false;
  }
  plan->slots = static_cast<int32_t>(slots);
  plan->imposedSize = CellGridRects(plan->frontCells, across, down, area, nullptr, insets, false);
  if (twoSided) plan->imposedSize = CellGridRects(plan->backCells, across, down, area, nullptr, insets, true);
  return true;
}

// Has three forms: a one-sided spread with an empty first cell when requestValue is 0, plain pairs
// in page order for other one-sided jobs, and a booklet when two-sided.
void TwoAcross(ImposePlan* plan, const PsRect* area, const PrintLayoutParams* p) {
  int32_t pages = std::max(p->pageCount, 0);
  if (p->singleSided && p->requestValue == 0) {
    // A spread that opens on an empty cell.
    if (!CommonStart(plan, area, p, Clamp32(static_cast<long long>(pages) + 1), 2, 1)) return;
    // Slot 0 stays empty and each page moves one slot on, which is why one page more was asked for
    // above. Four pages become empty and 0, 1 and 2, 3 and empty.
    for (int32_t i = 1; i < plan->slots; ++i) plan->frontTable[i] = PageOrEmpty(i - 1, 0, pages);
    return;
  }
  bool twoSided = !p->singleSided;
  if (!TwoSideStart(plan, area, p, 2, 1, twoSided, nullptr)) return;
  if (twoSided) {
    // A saddle-stitched booklet: the outer sheet holds the last and the
    // first page, the pages run inwards.
    long long last = ((static_cast<long long>(pages) + 3) / 4) * 4 - 1;
    // Six pages are padded to eight, so last is 7 and there are 2 sheets. Sheet 0 has 7 and 0 on
    // the front, 1 and 6 on the back; sheet 1 has 5 and 2, then 3 and 4. Pages 6 and 7 do not
    // exist and come out empty. The sheet count equals (last + 1) / 4, so the two runs meet in the
    // middle without overlapping.
    for (int32_t j = 0; j < plan->pageCount; ++j) {
      plan->frontTable[2 * j] = PageOrEmpty(last - 2LL * j, 0, pages);
      plan->frontTable[2 * j + 1] = PageOrEmpty(2LL * j, 0, pages);
      plan->backTable[2 * j] = PageOrEmpty(2LL * j + 1, 0, pages);
      plan->backTable[2 * j + 1] = PageOrEmpty(last - 2LL * j - 1, 0, pages);
    }
  } else {
    for (int32_t i = 0; i < plan->slots; ++i) plan->frontTable[i] = PageOrEmpty(i, 0, pages);
  }
}

// Repeats the user's cell tables for each group of pages, a group being what one sheet takes on
// all its printed sides. A position used in two cells prints its page twice, and a position used
// in none leaves that page out.
void Custom(ImposePlan* plan, const PsRect* area, const PrintLayoutParams* p) {
  int across = PlGridSide(p->cellsAcross, kPlMaxCellSide), down = PlGridSide(p->cellsDown, kPlMaxCellSide);
  int32_t pages = std::max(p->pageCount, 0);
  bool twoSided = !p->singleSided;
  if (!TwoSideStart(plan, area, p, across, down, twoSided, &p->insets)) return;
  long long cells = plan->cells;
  long long group = twoSided ? 2 * cells : cells;
  for (int s = 0; s < (twoSided ? 2 : 1); ++s) {
    // The table carries no length of its own, so it must hold at least across x down cells for the
    // grid given in the same parameters.
    const PlCustomCell* source = s ? p->customBack : p->customFront;
    PlEntry* table = s ? plan->backTable : plan->frontTable;
    if (!source) continue;  // no table: every cell stays empty
    for (int32_t g = 0; g < plan->pageCount; ++g)
      for (long long k = 0; k < cells; ++k) {
        const PlCustomCell& cell = source[k];
        // Positions count from 1 within the group; anything else is empty.
        if (cell.position < 1 || cell.position > group) continue;
        int rotation = cell.rotation == 180 ? 180 : 0;
        // For a two-sided 2 x 2 grid the group is 8, so position 3 on the second sheet (g = 1) is
        // page 8 + 3 - 1 = 10, counted from 0. Front and back positions share the one range 1 to
        // 8.
        table[g * cells + k] = PageOrEmpty(group * g + cell.position - 1, rotation, pages);
      }
  }
}

// Loading and saving both build the section name here, so a record is found again under the name
// it was saved with. A null name gives the prefix alone.
std::string SectionName(const char* name) { return std::string(RtLoadString(12848)) + (name ? name : ""); }

// Splits "a,b,c," into at most count values (missing ones stay 0).  The
// text is read at the length a list of that many cells takes when written
// (each value at most 11 characters and its comma), so the 1024 cells of a
// 32 x 32 grid come back whole; values past the count are ignored.
std::vector<int32_t> ReadList(const char* file, const std::string& section, UINT key, int count) {
  std::vector<int32_t> values(static_cast<size_t>(count), 0);
  std::vector<char> text(static_cast<size_t>(count) * 12 + 16, '\0');
  // The check for the key also reads its value into the buffer, so the text needs no second read.
  if (!PmIniHasKey(file, section.c_str(), key, text.data(), static_cast<int>(text.size()))) return values;
  const char* at = text.data();
  for (int i = 0; i < count && *at; ++i) {
    // strtol stops at the comma and gives 0 for an empty field, so "3,,5," reads as 3, 0, 5 and
    // later values keep their places.
    long v = std::strtol(at, nullptr, 10);
    values[static_cast<size_t>(i)] = static_cast<int32_t>(std::clamp<long>(v, -2147483647L - 1, 2147483647L));
    const char* comma = std::strchr(at, ',');
    if (!comma) break;
    at = comma + 1;
  }
  return values;
}

// Both lists must have the same length, and cells must have room for it; ReadList ensures the
// first by padding to the count. The 0 of a missing position falls below 1 and so becomes an empty
// cell.
void FillCells(PlCustomCell* cells, const std::vector<int32_t>& positions, const std::vector<int32_t>& rotations,
               long long group) {
  for (size_t k = 0; k < positions.size(); ++k) {
    cells[k].position = positions[k] >= 1 && positions[k] <= group ? positions[k] : PL_EMPTY;
    cells[k].rotation = rotations[k] == 180 ? 180 : 0;
  }
}

// Each value, the last included, is followed by a comma, so positions 1 and 2 become "1,2,";
// ReadList stops at the end of the text after the final comma.
std::string ListText(const PlCustomCell* cells, int count, bool rotations) {
  std::string text;
  for (int k = 0; k < count; ++k) text += std::to_string(rotations ? cells[k].rotation : cells[k].position) + ",";
  return text;
}

}  // namespace

// The zeroed memory matters: ImposeBuildPlan frees the plan's old pointers first, and on a new
// plan these must be null. Returns null when memory is short.
ImposePlan* ImposePlanAlloc() { return static_cast<ImposePlan*>(std::calloc(1, sizeof(ImposePlan))); }

void ImposePlanFree(ImposePlan* plan) {
  if (!plan) return;
  Release(plan);
  std::free(plan);
}

// Works from the page rectangle and the gaps alone, so no plan has to be built first. Two pages of
// 600 x 800 side by side with a gap of 10 give 1210 x 800. A kind not listed has the size of a
// single page.
PmSize ImposedPlanSize(const PrintLayoutParams* p) {
  if (!p) return PmSize{0, 0};
  long long w = static_cast<long long>(p->pageRect.right) - p->pageRect.left;
  long long h = static_cast<long long>(p->pageRect.top) - p->pageRect.bottom;
  long long gh = p->impositionGapX, gv = p->impositionGapY;
  switch (p->impositionKind) {
    case IMP_TWOACROSS: return PmSize{Clamp32(2 * w + gh), Clamp32(h)};
    case IMP_TWOSTACKED: return PmSize{Clamp32(w), Clamp32(2 * h + gv)};
    case IMP_CARDA:
    case IMP_CARDB: return PmSize{Clamp32(2 * w + gh), Clamp32(2 * h + gv)};
    case IMP_THREEACROSS: return PmSize{Clamp32(3 * w + gh), Clamp32(h)};
    case IMP_CUSTOM: return PmSize{Clamp32(w * p->cellsAcross + gh), Clamp32(h * p->cellsDown + gv)};
    default: return PmSize{Clamp32(w), Clamp32(h)};
  }
}

// Null arguments leave the plan as it was. Otherwise the old plan is gone even if the new one
// cannot be built, and slots is then 0.
void ImposeBuildPlan(ImposePlan* plan, const PsRect* area, const PrintLayoutParams* p) {
  if (!plan || !area || !p) return;
  Release(plan);
  int32_t pages = std::max(p->pageCount, 0);
  switch (p->impositionKind) {
    case IMP_ONEUP:
    case IMP_THREEACROSS: {
      int across = p->impositionKind == IMP_ONEUP ? PlGridSide(p->cellsAcross, kPlMaxCellSide) : 3;
      int down = p->impositionKind == IMP_ONEUP ? PlGridSide(p->cellsDown, kPlMaxCellSide) : 1;
      if (!CommonStart(plan, area, p, pages, across, down)) return;
      for (int32_t i = 0; i < plan->slots; ++i) plan->frontTable[i] = PageOrEmpty(i, 0, pages);
      return;
    }
    case IMP_TWOSTACKED:
      if (!CommonStart(plan, area, p, pages, 1, 2)) return;
      // Slots run from the top cell down: the second page of a pair goes on top, turned, and the
      // first below it upright, so their heads meet at the middle line. Three pages give 1 over 0,
      // then an empty cell over 2.
      for (int32_t i = 0; i + 1 < plan->slots; i += 2) {
        plan->frontTable[i] = PageOrEmpty(i + 1LL, 180, pages);
        plan->frontTable[i + 1] = PageOrEmpty(i, 0, pages);
      }
      return;
    case IMP_CARDA:
    case IMP_CARDB: {
      if (!CommonStart(plan, area, p, pages, 2, 2)) return;
      bool a = p->impositionKind == IMP_CARDA;
      // Slots run top left, top right, bottom left, bottom right. The first kind puts 2 and 1 on
      // top, both turned, over 3 and 0 upright. The other puts 2 over 1 on the left, both turned,
      // and 3 over 0 on the right, upright. Page 0 is at the bottom right in both.
      for (int32_t i = 0; i + 3 < plan->slots; i += 4) {
        plan->frontTable[i] = PageOrEmpty(i + 2LL, 180, pages);
        plan->frontTable[i + 1] = a ? PageOrEmpty(i + 1LL, 180, pages) : PageOrEmpty(i + 3LL, 0, pages);
        plan->frontTable[i + 2] = a ? PageOrEmpty(i + 3LL, 0, pages) : PageOrEmpty(i + 1LL, 180, pages);
        plan->frontTable[i + 3] = PageOrEmpty(i, 0, pages);
      }
      return;
    }
    case IMP_TWOACROSS: TwoAcross(plan, area, p); return;
    case IMP_CUSTOM: Custom(plan, area, p); return;
    default: return;
  }
}

// Shows the one page through four sheets, each with the page rectangle shifted so that another
// quarter falls on the paper. The layout's four arrays must be null or come from malloc, as they
// are freed here.
bool ImposeFourTileLayout(PrintLayout* layout, const PrintLayoutParams* p) {
  if (!layout || !p) return false;
  PsRect* rects = static_cast<PsRect*>(std::calloc(4, sizeof(PsRect)));
  PlEntry* seq = static_cast<PlEntry*>(std::calloc(4, sizeof(PlEntry)));
  // Both new arrays are secured before the old ones are freed, so short memory leaves the layout
  // unchanged.
  if (!rects || !seq) {
    std::free(rects);
    std::free(seq);
    return false;
  }
  std::free(layout->frontRects);
  std::free(layout->backRects);
  std::free(layout->frontSeq);
  std::free(layout->backSeq);
  long long pageW = static_cast<long long>(p->pageRect.right) - p->pageRect.left;
  long long pageH = static_cast<long long>(p->pageRect.top) - p->pageRect.bottom;
  float physW = static_cast<float>(static_cast<long long>(p->physical.right) - p->physical.left);
  float physH = static_cast<float>(static_cast<long long>(p->physical.top) - p->physical.bottom);
  int n = 0;
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < 2; ++k, ++n) {
      PsRect& r = rects[n];
      // Steps of nine tenths make neighbouring tiles overlap by a tenth of the sheet. On a 1000 x
      // 2000 sheet at the origin the left edges are 0, 0, -900, -900 and the bottoms 0, -1800, 0,
      // -1800, to within rounding.
      r.left = Clamp32(p->physical.left - static_cast<long long>(j * 0.9f * physW));
      r.bottom = Clamp32(p->physical.bottom - static_cast<long long>(k * 0.9f * physH));
      r.right = Clamp32(r.left + pageW);
      r.top = Clamp32(r.bottom + pageH);
      seq[n] = PlEntry{0, 0};
    }
  layout->frontRects = rects;
  layout->frontSeq = seq;
  layout->backRects = nullptr;
  layout->backSeq = nullptr;
  layout->frontRectCount = layout->frontSeqCount = 4;
  layout->backRectCount = layout->backSeqCount = 0;
  layout->twoSided = 0;
  // The four rectangles belong to the job as a whole, one to each sheet, although a sheet holds a
  // single item.
  layout->jobWideRects = 1;
  layout->sheetCount = 4;
  layout->itemsPerSheet = 1;
  layout->pageItemsPerSheet = 1;
  layout->totalItems = 4;
  layout->sheet = p->physical;
  layout->currentSheet = -1;
  layout->copyCounter = layout->itemCounter = 0;
  return true;
}

// Starts as a grid of one cell but without a cell table, so CustomLayoutSave refuses it until
// front is set.
CustomLayout* CustomLayoutCreate() {
  CustomLayout* layout = static_cast<CustomLayout*>(std::calloc(1, sizeof(CustomLayout)));
  if (layout) layout->columns = layout->rows = 1;
  return layout;
}

void CustomLayoutFree(CustomLayout* layout) {
  if (!layout) return;
  std::free(layout->front);
  std::free(layout->back);
  std::free(layout);
}

CustomLayout* CustomLayoutDuplicate(const CustomLayout* source) {
  if (!source) return nullptr;
  CustomLayout* copy = static_cast<CustomLayout*>(std::calloc(1, sizeof(CustomLayout)));
  if (!copy) return nullptr;
  *copy = *source;
  // The struct copy also took over the source's pointers. They are cleared before any allocation,
  // so that CustomLayoutFree on the failure path cannot free the source's tables.
  copy->front = copy->back = nullptr;
  size_t cells = static_cast<size_t>(std::max(source->columns, 0)) * static_cast<size_t>(std::max(source->rows, 0));
  bool ok = true;
  for (int s = 0; s < 2; ++s) {
    const PlCustomCell* from = s ? source->back : source->front;
    if (!from || !cells) continue;
    PlCustomCell*& to = s ? copy->back : copy->front;
    to = static_cast<PlCustomCell*>(std::malloc(cells * sizeof(PlCustomCell)));
    if (to) std::memcpy(to, from, cells * sizeof(PlCustomCell));
    ok = ok && to;
  }
  if (!ok) {
    CustomLayoutFree(copy);
    return nullptr;
  }
  return copy;
}

// Fills an existing record in place and replaces its tables. If the columns key is missing, the
// record is left untouched; if memory runs short the result is also false, but by then sizes and
// tables have changed.
bool CustomLayoutLoad(CustomLayout* layout, const char* name) {
  if (!layout || !name || !*name) return false;
  const char* file = PmGetIniPath();
  std::string section = SectionName(name);
  char probe[16];
  if (!PmIniHasKey(file, section.c_str(), 12849, probe, sizeof probe)) return false;
  int v = 0;
  // A key that is missing keeps the value the record already had, which then passes through the
  // same range checks as a value read from the file.
  if (PmIniGetIntNeg(file, section.c_str(), 12849, &v)) layout->columns = v;
  if (PmIniGetIntNeg(file, section.c_str(), 12850, &v)) layout->rows = v;
  if (PmIniGetIntNeg(file, section.c_str(), 12855, &v)) layout->gapX = v;
  if (PmIniGetIntNeg(file, section.c_str(), 12856, &v)) layout->gapY = v;
  if (PmIniGetIntNeg(file, section.c_str(), 12857, &v)) layout->twoSided = v ? 1 : 0;
  // Counts outside the dialog's ranges fall back to one cell; negative or
  // oversized gaps to none.
  if (layout->columns < 1 || layout->columns > kCustomMaxSide) layout->columns = 1;
  if (layout->rows < 1 || layout->rows > kCustomMaxSide) layout->rows = 1;
  if (layout->gapX < 0 || layout->gapX > kCustomMaxGap) layout->gapX = 0;
  if (layout->gapY < 0 || layout->gapY > kCustomMaxGap) layout->gapY = 0;
  if (layout->twoSided != 0) layout->twoSided = 1;
  int cells = layout->columns * layout->rows;
  // The positions number the cells of both sides together, so a two-sided 2 x 2 grid accepts 1 to
  // 8 and a one-sided one 1 to 4.
  long long group = layout->twoSided ? 2LL * cells : cells;
  std::free(layout->front);
  std::free(layout->back);
  // Must be null before the allocations below, because an early return would otherwise leave a
  // freed pointer for CustomLayoutFree.
  layout->back = nullptr;
  layout->front = static_cast<PlCustomCell*>(std::calloc(static_cast<size_t>(cells), sizeof(PlCustomCell)));
  if (!layout->front) return false;
  FillCells(layout->front, ReadList(file, section, 12851, cells), ReadList(file, section, 12852, cells), group);
  if (layout->twoSided) {
    layout->back = static_cast<PlCustomCell*>(std::calloc(static_cast<size_t>(cells), sizeof(PlCustomCell)));
    if (!layout->back) return false;
    FillCells(layout->back, ReadList(file, section, 12853, cells), ReadList(file, section, 12854, cells), group);
  }
  return true;
}

// The front table must hold columns x rows cells, and the back table as many when two-sided, since
// ListText reads that many.
bool CustomLayoutSave(const CustomLayout* layout, const char* name) {
  if (!layout || !PmIniSectionNameValid(name) || !layout->front || layout->columns < 1 || layout->rows < 1 ||
      layout->columns > kCustomMaxSide || layout->rows > kCustomMaxSide)
    return false;
  const char* file = PmGetIniPath();
  std::string section = SectionName(name);
  int cells = layout->columns * layout->rows;
  PmIniPutUInt(file, section.c_str(), 12849, static_cast<unsigned>(layout->columns));
  PmIniPutUInt(file, section.c_str(), 12850, static_cast<unsigned>(layout->rows));
  PmIniPutUInt(file, section.c_str(), 12855, static_cast<unsigned>(std::max(layout->gapX, 0)));
  PmIniPutUInt(file, section.c_str(), 12856, static_cast<unsigned>(std::max(layout->gapY, 0)));
  PmIniPutUInt(file, section.c_str(), 12857, layout->twoSided ? 1u : 0u);
  PmIniPutString(file, section.c_str(), 12851, ListText(layout->front, cells, false).c_str());
  PmIniPutString(file, section.c_str(), 12852, ListText(layout->front, cells, true).c_str());
  // Loading reads the back lists only when the two-sided flag is set, so lists left in the section
  // by an earlier two-sided save are ignored.
  if (layout->twoSided && layout->back) {
    PmIniPutString(file, section.c_str(), 12853, ListText(layout->back, cells, false).c_str());
    PmIniPutString(file, section.c_str(), 12854, ListText(layout->back, cells, true).c_str());
  }
  return true;
}

// The parameters borrow the cell tables and do not own them: the record must outlive their use,
// and must not be loaded again meanwhile, because loading frees the tables.
void CustomLayoutToParams(const CustomLayout* layout, PrintLayoutParams* params) {
  if (!layout || !params) return;
  params->cellsAcross = PlGridSide(layout->columns, kCustomMaxSide);
  params->cellsDown = PlGridSide(layout->rows, kCustomMaxSide);
  int32_t gx = std::clamp(layout->gapX, 0, kCustomMaxGap), gy = std::clamp(layout->gapY, 0, kCustomMaxGap);
  params->impositionGapX = gx;
  params->impositionGapY = gy;
  // Custom gives these insets to CellGridRects, while ImposedPlanSize adds the gap fields, so both
  // must be set from the same values.
  params->insets = PsRect{0, 0, gx, gy};
  params->singleSided = layout->twoSided ? 0 : 1;
  // The tables hold columns x rows cells; a record without a grid hands
  // none (every cell then stays empty).
  bool grid = layout->columns >= 1 && layout->rows >= 1 && layout->columns <= kCustomMaxSide &&
              layout->rows <= kCustomMaxSide;
  params->customFront = grid ? layout->front : nullptr;
  params->customBack = grid && layout->twoSided ? layout->back : nullptr;
}
