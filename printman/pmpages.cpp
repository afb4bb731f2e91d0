// Page selection, typed page ranges and page placement.
#include "printman/pmpages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/user/winuser.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/rtstring.h"

namespace {

// Works out which pages a job prints and where they land on the sheet. PmBuildPageList makes the
// page list, through PageRangeParse for a typed range, and PmMatchPageEntries must then bring the
// page entries back in step with it before they are indexed by list position. The geometry runs
// from PmSheetExtent, which unites what the layout items cover, to PmSheetScale and then to the
// two scaling functions that apply its scale and origin. Sheet geometry is y-up and centred on the
// paper, whereas the placement of a page on a plain layout is y-down from the paper's corner.
// Coordinates are mostly computed in double and clamped on the way back.
constexpr int32_t kMarksRoom = 127000;  // half an inch around marks

PmPreviewPageHook g_previewPage = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Meant for y-up rectangles: one whose top is numerically below its bottom counts as empty, even
// if it has an area when read y-down.
bool IsEmpty(const PsRect& r) { return r.right <= r.left || r.top <= r.bottom; }

int32_t Clamp32(double v) {
  // Only NaN differs from itself. It must be caught before the clamp, as converting NaN or an
  // out-of-range double to an integer is undefined; other values are cut toward zero, so -2.7
  // gives -2.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

void ShowError(HWND owner, const char* caption, const char* text) {
  MessageBoxA(owner, text, caption ? caption : "", MB_OK | MB_ICONERROR);
}

// Collects pages into a bounded list.
struct Pages {
  int pages[kPageRangeMax];
  int count = 0;
  bool Full() const { return count >= kPageRangeMax; }
  // Pages out of range or beyond the room are dropped without a sign to the caller. Repeated pages
  // are kept, so "3,3" lists page 3 twice.
  void Add(long long page, long long highest) {
    if (page >= 1 && page <= highest && !Full()) pages[count++] = static_cast<int>(page);
  }
};

// Adds the pages from start to end (either way), stepping by 1 or 2; only
// pages 1 .. highest are visited, so a range far outside costs nothing.
void AddRange(Pages* out, long long start, long long end, bool alternate, int parity, long long highest) {
  long long step = alternate ? 2 : 1;
  if (highest < 1) return;
  if (start <= end) {
    long long first = start;
    // Moves up in whole steps, so an alternating range keeps its odd or even phase: from 0 with
    // step 2 it starts at 2, not at 1.
    if (first < 1) first += ((1 - first + step - 1) / step) * step;
    long long last = std::min(end, highest);
    for (long long p = first; p <= last && !out->Full(); p += step)
      if (alternate || PageParityMatches(static_cast<int>(p), parity)) out->Add(p, highest);
  } else {
    long long first = start;
    // The same jump downward: start 13, highest 10 and step 2 give 13 - 4 = 9, the first page in
    // range that the walk would have reached.
    if (first > highest) first -= ((first - highest + step - 1) / step) * step;
    long long last = std::max(end, 1LL);
    for (long long p = first; p >= last && !out->Full(); p -= step)
      if (alternate || PageParityMatches(static_cast<int>(p), parity)) out->Add(p, highest);
  }
}

// Longest page list a selection makes: a count beyond it (a client's
// wrong page count or range) is cut rather than allocated.
constexpr long long kPageListMax = 1 << 20;

// Returns count rising numbers from first, or null for an empty count or no memory. The sum is
// formed in 64 bits, so a first page near the integer limit repeats the largest value instead of
// overflowing.
int* Sequence(int first, long long count) {
  if (count <= 0) return nullptr;
  count = std::min(count, kPageListMax);
  int* list = static_cast<int*>(std::malloc(static_cast<size_t>(count) * sizeof(int)));
  if (list)
    for (long long i = 0; i < count; ++i) list[i] = static_cast<int>(std::min<long long>(first + i, 2147483647LL));
  return list;
}

}  // namespace

const char* PageRangeNextToken(const char* text, int* number, char* delimiter) {
  int value = -1;
  char delim = 0;
  if (text) {
    while (IsBlank(*text)) ++text;
    // Five digits keep the value at 99999 or less, so it cannot overflow. A longer run is split:
    // "123456" gives 12345 with an implied comma, then 6 from the next call.
    for (int digits = 0; digits < 5 && IsDigit(*text); ++digits, ++text)
      value = (value < 0 ? 0 : value * 10) + (*text - '0');
    while (IsBlank(*text)) ++text;
    if (IsDigit(*text)) {
      delim = ',';  // the next number begins: an implied separator
    } else {
      delim = *text;
      // The text never moves past its terminator, so calling again at the end is harmless and
      // gives -1 and a zero delimiter once more.
      if (*text) ++text;
    }
  }
  if (number) *number = value;
  if (delimiter) *delimiter = delim;
  return text;
}

bool PageParityMatches(int page, int parity) {
  if (parity == 1) return (page & 1) != 0;
  if (parity == 2) return (page & 1) == 0;
  return true;
}

// A "-" or "~" only stores its number as the start; the next token supplies the end and triggers
// AddRange. With 10 pages, "1-3,5" reads 1 with "-", then 3, which adds 1, 2, 3, and then 5 as a
// single page. *count is the highest page on entry and is overwritten only on success, so a null
// count means no page can match.
int* PageRangeParse(HWND owner, const char* caption, const char* text, int* count, int parity) {
  long long highest = count ? *count : 0;
  Pages* pages = new Pages;
  const char* at = text ? text : "";
  long long previous = -1;
  int pending = 0;  // 0 none, 1 a range, 2 an alternating range
  for (;;) {
    int d = -1;
    char delim = 0;
    at = PageRangeNextToken(at, &d, &delim);
    if (pending) {
      // A range without a start begins at page 1: "-4" stores -1 as previous and collects 1 to 4.
      long long start = previous < 0 ? 1 : previous;
      long long end;
      if (d >= 0) {
        end = std::min<long long>(d, highest);
      } else {
        end = highest;
        // An open alternating range ends on a page its steps can reach: "2~" with 9 pages ends at
        // 8 and gives 2, 4, 6, 8.
        if (pending == 2 && ((start ^ highest) & 1)) end = highest - 1;
      }
      AddRange(pages, start, end, pending == 2, parity, highest);
      pending = 0;
      previous = end;
      // The closing token's delimiter is only a separator.
    } else if (delim == 0 || delim == ',' || delim == '.' || delim == ':' || delim == ';') {
      // An empty entry, as between two commas, arrives as -1 and is skipped without an error.
      if (d >= 1 && PageParityMatches(d, parity)) pages->Add(d, highest);
      previous = d;
    } else if (delim == '-' || delim == '~') {
      pending = delim == '-' ? 1 : 2;
      previous = d;
    } else {
      char message[256];
      char character[2] = {delim, 0};
      RtFormatChecked(message, sizeof message, RtLoadString(12477), "The page range cannot hold \"%s\".", "s",
                      character);
      ShowError(owner, caption, message);
      delete pages;
      return nullptr;
    }
    // A trailing "-" is not lost here: its delimiter is not zero, so the loop runs once more and
    // closes the range at the highest page. Once the list is full the remaining text is not read,
    // so a bad character there goes unreported.
    if (delim == 0 || pages->Full()) break;
  }
  if (pages->count == 0) {
    const char* message = RtLoadString(12478);
    ShowError(owner, caption, *message ? message : "The page range holds no page of the document.");
    delete pages;
    return nullptr;
  }
  // The caller frees the result with free, so it must come from malloc and not from new.
  int* list = static_cast<int*>(std::malloc(static_cast<size_t>(pages->count) * sizeof(int)));
  if (list) {
    std::memcpy(list, pages->pages, static_cast<size_t>(pages->count) * sizeof(int));
    if (count) *count = pages->count;
  }
  delete pages;
  return list;
}

// Frees the old list first, so pointers into it are dead afterwards. Page entries are not touched;
// a caller that has them must keep the old pageListCount and pass it to PmMatchPageEntries.
void PmBuildPageList(PrintJob* job) {
  if (!job) return;
  std::free(job->pageList);
  job->pageList = nullptr;
  const PrintRequest* request = job->request;
  uint32_t selection = (job->jobOptions & PJ_JOB_PAGESEL) >> 2;
  // A typed range without text falls back to the default selection, and the job's option bits are
  // rewritten to match, so later readers see the same choice.
  if (selection == 3 && !(job->pageRangeText && *job->pageRangeText)) {
    selection = 0;
    job->jobOptions = (job->jobOptions & ~(PJ_JOB_PAGESEL | PJ_JOB_CALLBACK)) | PJ_JOB_INIT;
  }
  long long span = static_cast<long long>(job->lastPage) - job->firstPage + 1;
  switch (selection) {
    case 1: {
      int count = request ? static_cast<int>(std::clamp<long long>(request->listedCount, 0, kPageListMax)) : 0;
      job->pageListCount = count;
      if (request && request->listedPages && count > 0) {
        job->pageList = static_cast<int32_t*>(std::malloc(static_cast<size_t>(count) * sizeof(int32_t)));
        if (job->pageList) std::memcpy(job->pageList, request->listedPages, static_cast<size_t>(count) * sizeof(int32_t));
      } else {
        // With a count but no listed pages, the pages are taken as 1 to count.
        job->pageList = Sequence(1, count);
      }
      break;
    }
    case 2:
      job->pageListCount = 1;
      job->pageList = Sequence(request ? request->singlePage : 1, 1);
      break;
    case 3: {
      // count goes in as the highest page the parser accepts and comes back as the number of pages
      // collected.
      int count = static_cast<int>(std::clamp<long long>(span, 0, 2147483647LL));
      job->pageList = PageRangeParse(request ? request->parent : nullptr, job->title, job->pageRangeText, &count,
                                     job->pageRangeParity);
      job->pageListCount = job->pageList ? count : 0;
      break;
    }
    default: {
      long long count = request ? request->pageCount : span;
      count = std::clamp(count, 0LL, kPageListMax);
      job->pageListCount = static_cast<int32_t>(count);
      // The list may be longer than pageListCount: first page 3, last page 12 and a request for 4
      // pages give the numbers 3 to 12 with a count of 4.
      job->pageList = Sequence(job->firstPage, std::max(count, span));
      break;
    }
  }
  // Loops over the list trust the count alone, so a null list must go with a count of 0.
  if (!job->pageList) job->pageListCount = 0;
}

// The answer 0 means either the first entry or no match, so callers must make sure that at least
// one entry exists before indexing with it. For a repeated page the first entry wins.
int PmFindPageEntry(const PrintJob* job, int page) {
  if (!job || !job->pageEntries) return 0;
  for (int i = 0; i < job->pageListCount; ++i)
    if (job->pageEntries[i].pageNumber == page) return i;
  return 0;
}

bool PmMatchPageEntries(PrintJob* job, int oldCount) {
  if (!job || !job->pageEntries) return true;
  int count = std::max(job->pageListCount, 0);
  oldCount = std::max(oldCount, 0);
  PageEntry* old = job->pageEntries;
  // At least one entry is requested because calloc may return null for zero entries, which would
  // look like a lack of memory. The zeroed entries also give new pages a null plate handle.
  auto* fresh = static_cast<PageEntry*>(std::calloc(static_cast<size_t>(std::max(count, 1)), sizeof(PageEntry)));
  if (!fresh) {
    // Short of memory: the first entries stand for the list.
    if (count > oldCount) {
      // The old array has only oldCount entries, so the count is cut to keep later loops inside
      // it.
      job->pageListCount = oldCount;
      return false;
    }
    for (int i = count; i < oldCount; ++i)
      if (old[i].pagePlates) HmFree(old[i].pagePlates);
    return false;
  }
  // Each old entry may be handed over once. Copying it twice would let two entries own the same
  // plates, which would then be freed twice; a second copy of a page therefore gets its own old
  // entry or a zeroed one.
  std::vector<bool> taken(static_cast<size_t>(oldCount), false);
  for (int i = 0; i < count; ++i) {
    int page = job->pageList ? job->pageList[i] : job->firstPage + i;
    fresh[i].pageNumber = page;
    for (int j = 0; j < oldCount; ++j)
      if (!taken[j] && old[j].pageNumber == page) {
        fresh[i] = old[j];
        taken[j] = true;
        break;
      }
  }
  // Plates of taken entries now belong to the new array, so only those left behind are freed, and
  // this must happen before the old array goes.
  for (int j = 0; j < oldCount; ++j)
    if (!taken[j] && old[j].pagePlates) HmFree(old[j].pagePlates);
  std::free(old);
  job->pageEntries = fresh;
  return true;
}

void PmGetPageBounds(const PrintJob* job, int page, PsRect* out) {
  // Without entries *out keeps its old content, so the caller should preset it. An unknown page
  // number yields the bounds of the first entry.
  if (!job || !job->pageEntries || !out || job->pageListCount < 1) return;
  *out = job->pageEntries[PmFindPageEntry(job, page)].bounds;
}

void PmSetPreviewPageHook(PmPreviewPageHook hook) { g_previewPage = hook; }

PageEntry* PmCurrentPageEntry(const PrintJob* job) {
  if (!job || !job->pageList || !job->layoutPass || !job->pageEntries || job->pageListCount < 1) return nullptr;
  int index;
  if (PrintJobIsPlainLayout(job)) {
    index = job->layoutPass->sheetIndex;
  } else {
    // A hook that is not set acts like the answer -2 and selects the first page, while -1 fails
    // the range check below and gives null.
    index = g_previewPage ? g_previewPage(job) : -2;
    if (index == -2) index = 0;
  }
  if (index < 0 || index >= job->pageListCount) return nullptr;
  return &job->pageEntries[PmFindPageEntry(job, job->pageList[index])];
}

// Works y-down, so top is the smaller value. The edges are rounded inward, left and top up, right
// and bottom down, so that rounding cannot push the placement outside the computed area.
void PmFitToPrintable(const PrintJob* job, const PsRect* bounds, PsRect* placement, bool keepProportions) {
  if (!job || !placement) return;
  double pw = job->printableWidth, ph = job->printableHeight;
  double left = (job->physicalWidth - pw) / 2, top = (job->physicalHeight - ph) / 2;
  double right = left + pw, bottom = top + ph;
  if (keepProportions && bounds) {
    double bw = static_cast<double>(bounds->right) - bounds->left;
    double bh = static_cast<double>(bounds->top) - bounds->bottom;
    if (bw != 0 && bh != 0 && pw != 0) {
      double ratio = std::fabs(bh / bw), own = std::fabs(ph / pw);
      double cx = (left + right) / 2, cy = (top + bottom) / 2;
      // The side that is too long for the proportions shrinks and the other stays: a printable
      // area of 200 by 100 with square bounds becomes 100 by 100 about the same centre.
      if (own < ratio) {
        double w = ph / ratio;  // narrower, to the bounds' proportions
        left = cx - w / 2;
        right = cx + w / 2;
      } else {
        double h = pw * ratio;
        top = cy - h / 2;
        bottom = cy + h / 2;
      }
    }
  }
  *placement = PsRect{Clamp32(std::ceil(left)), Clamp32(std::ceil(top)), Clamp32(std::floor(right)),
                      Clamp32(std::floor(bottom))};
}

void PmFitAspect(PsRect* r, const PsRect* target) {
  if (!r || !target) return;
  double w = static_cast<double>(r->right) - r->left, h = static_cast<double>(r->top) - r->bottom;
  double tw = static_cast<double>(target->right) - target->left, th = static_cast<double>(target->top) - target->bottom;
  if (w == 0 || tw == 0) return;
  double ratio = std::fabs(th / tw), own = std::fabs(h / w);
  double cx = (static_cast<double>(r->left) + r->right) / 2, cy = (static_cast<double>(r->top) + r->bottom) / 2;
  // Only the side that is too short grows: 100 by 50 with a square target becomes 100 by 100. The
  // sign of the old extent is carried over, so a mirrored rectangle stays mirrored.
  if (own <= ratio) {
    double nh = std::fabs(w) * ratio * (h < 0 ? -1 : 1);
    r->top = Clamp32(cy + nh / 2);
    r->bottom = Clamp32(cy - nh / 2);
  } else {
    double nw = std::fabs(h) / ratio * (w < 0 ? -1 : 1);
    r->left = Clamp32(cx - nw / 2);
    r->right = Clamp32(cx + nw / 2);
  }
}

void PmRectUnion(PsRect* u, const PsRect* r) {
  if (!u || !r) return;
  // Callers start with a zero rectangle. Taking r whole keeps the origin out of the union; a plain
  // minimum and maximum would always stretch it to include point 0, 0.
  if (IsEmpty(*u)) {
    *u = *r;
    return;
  }
  u->left = std::min(u->left, r->left);
  u->right = std::max(u->right, r->right);
  u->top = std::max(u->top, r->top);
  u->bottom = std::min(u->bottom, r->bottom);
}

void PmRectUnionMarks(PsRect* u, const PsRect* r) {
  if (!u || !r) return;
  // The sums are made in double because adding the margin to an edge near the 32-bit limit would
  // overflow before it could be clamped.
  PsRect wide{Clamp32(static_cast<double>(r->left) - kMarksRoom), Clamp32(static_cast<double>(r->top) + kMarksRoom),
              Clamp32(static_cast<double>(r->right) + kMarksRoom),
              Clamp32(static_cast<double>(r->bottom) - kMarksRoom)};
  PmRectUnion(u, &wide);
}

namespace {

// Makes an upright rectangle smaller about its centre to the proportions
// of the bounds.
void ReduceToAspect(PsRect* r, const PsRect& bounds) {
  double bw = std::fabs(static_cast<double>(bounds.right) - bounds.left);
  double bh = std::fabs(static_cast<double>(bounds.top) - bounds.bottom);
  double w = static_cast<double>(r->right) - r->left, h = static_cast<double>(r->top) - r->bottom;
  // Needs an upright y-up rectangle; a mirrored or empty one, or bounds without an area, leaves it
  // unchanged and avoids a division by zero.
  if (bw == 0 || bh == 0 || w <= 0 || h <= 0) return;
  double cx = (static_cast<double>(r->left) + r->right) / 2, cy = (static_cast<double>(r->top) + r->bottom) / 2;
  if (h / w > bh / bw) {
    h = w * bh / bw;
  } else {
    w = h * bw / bh;
  }
  *r = PsRect{Clamp32(cx - w / 2), Clamp32(cy + h / 2), Clamp32(cx + w / 2), Clamp32(cy - h / 2)};
}

// Where the print loop draws a page of a plain layout: its drawing bounds
// (the placement, y down from the paper's top-left corner) moved into the
// centred system; without them the printable area with the fit flag (to
// the page's proportions with 0x4), else the page bounds, centred on the
// origin with the centre flag.
PsRect PlainTarget(const PrintJob* job, const PageEntry& page) {
  const PsRect& d = page.placement;
  double halfW = job->physicalWidth / 2.0, halfH = job->physicalHeight / 2.0;
  // The test is y-down, so bottom must exceed top. On paper of 1000 by 800, a placement corner at
  // 100, 50 moves to -400, 350 in the centred system.
  if (d.right > d.left && d.bottom > d.top)
    return PsRect{Clamp32(d.left - halfW), Clamp32(halfH - d.top), Clamp32(d.right - halfW), Clamp32(halfH - d.bottom)};
  if (page.placementFlags & 0x2) {
    int32_t pw = job->printableWidth, ph = job->printableHeight;
    // Subtracting the half from the whole keeps odd sizes exact: a width of 101 runs from -50 to
    // 51.
    PsRect r{-(pw / 2), ph / 2, pw - pw / 2, -(ph - ph / 2)};
    if (page.placementFlags & 0x4) ReduceToAspect(&r, page.bounds);
    return r;
  }
  PsRect r = page.bounds;
  if (page.placementFlags & 0x1) {
    double w = static_cast<double>(r.right) - r.left, h = static_cast<double>(r.top) - r.bottom;
    r = PsRect{Clamp32(-w / 2), Clamp32(h / 2), Clamp32(w / 2), Clamp32(-h / 2)};
  }
  return r;
}

// The part of a cell that a page covers on a layout that is not plain.
PsRect PageInCell(const PrintJob* job, const PageEntry& page, PsRect cell) {
  // Cells of turned pages run backwards; measure them upright.
  if (cell.left > cell.right) std::swap(cell.left, cell.right);
  if (cell.bottom > cell.top) std::swap(cell.top, cell.bottom);
  if (page.placementFlags & 0x2) {
    if (page.placementFlags & 0x4) ReduceToAspect(&cell, page.bounds);
    return cell;
  }
  PsRect place = page.placement;
  // Without a placement the page's own size is used, scaled by the job's percentages and centred
  // on the origin.
  if (IsEmpty(place)) {
    double w = (static_cast<double>(page.bounds.right) - page.bounds.left) * job->scaleX / 100.0;
    double h = (static_cast<double>(page.bounds.top) - page.bounds.bottom) * job->scaleY / 100.0;
    place = PsRect{Clamp32(-w / 2), Clamp32(h / 2), Clamp32(w / 2), Clamp32(-h / 2)};
  }
  double jw = static_cast<double>(job->pageRect.right) - job->pageRect.left;
  double jh = static_cast<double>(job->pageRect.top) - job->pageRect.bottom;
  // Placements are measured against the job's page rectangle; if that has no area there is no
  // scale to derive, and the page counts as filling its cell.
  if (jw <= 0 || jh <= 0) return cell;
  // Maps the page rectangle onto the cell. With a page rectangle 1000 wide starting at 0 and a
  // cell 500 wide, sx is 0.5, and a placement from 100 to 300 covers 50 to 150 from the cell's
  // left edge.
  double sx = (static_cast<double>(cell.right) - cell.left) / jw, sy = (static_cast<double>(cell.top) - cell.bottom) / jh;
  double w = (static_cast<double>(place.right) - place.left) * sx, h = (static_cast<double>(place.top) - place.bottom) * sy;
  double left, bottom;
  if (page.placementFlags & 0x1) {
    left = (static_cast<double>(cell.left) + cell.right - w) / 2;
    bottom = (static_cast<double>(cell.bottom) + cell.top - h) / 2;
  } else {
    left = cell.left + (static_cast<double>(place.left) - job->pageRect.left) * sx;
    bottom = cell.bottom + (static_cast<double>(place.bottom) - job->pageRect.bottom) * sy;
  }
  return PsRect{Clamp32(left), Clamp32(bottom + h), Clamp32(left + w), Clamp32(bottom)};
}

}  // namespace

void PmSheetExtent(PrintJob* job, PsRect* out) {
  if (!out) return;
  *out = PsRect{0, 0, 0, 0};
  if (!job || !job->layout) return;
  // The walk advances a counter, so it runs on a copy and leaves the job's own layout position
  // alone. The copy's four arrays are freed after the loop.
  PrintLayout walk{};
  if (!PrintLayoutCopy(&walk, static_cast<const PrintLayout*>(job->layout))) return;
  walk.itemCounter = 0;
  uint32_t options = job->layoutOptions;
  // Decides whether cell marks widen the extent by the half-inch margin or count with the bare
  // cell. Bit 0x10000 alone gives the margin, adding 0x40000 gives the bare cell, and a bit of
  // 0x380000 gives the margin in either case.
  bool roomyCellMarks = ((options & 0x10000) && !(options & 0x40000)) || (options & 0x380000);
  bool plainCellMarks = (options & 0x10000) && (options & 0x40000) && !(options & 0x380000);
  bool plain = PrintJobIsPlainLayout(job);
  LayoutItem item{};
  while (PrintLayoutNextItem(&walk, &item)) {
    if (item.pageIndex == PL_CELLMARKS) {
      if (roomyCellMarks) PmRectUnionMarks(out, &item.cell);
      else if (plainCellMarks) PmRectUnion(out, &item.cell);
    } else if (item.pageIndex == PL_SHEETMARKS) {
      // The item index doubles as an index into the page entries, so the branch below checks it
      // against both ends; items that point past the list add nothing.
      if (options & 0x8000) PmRectUnionMarks(out, &item.cell);
    } else if (item.pageIndex >= 0 && item.pageIndex < job->pageListCount && job->pageEntries) {
      const PageEntry& page = job->pageEntries[item.pageIndex];
      PsRect target = plain ? PlainTarget(job, page) : PageInCell(job, page, item.cell);
      PmRectUnion(out, &target);
    }
  }
  std::free(walk.frontRects);
  std::free(walk.backRects);
  std::free(walk.frontSeq);
  std::free(walk.backSeq);
}

void PmSheetScale(PrintJob* job, double* scaleOut, POINT* originOut) {
  if (!job) return;
  PsRect extent;
  PmSheetExtent(job, &extent);
  double w = static_cast<double>(extent.right) - extent.left, h = static_cast<double>(extent.top) - extent.bottom;
  // An empty extent has no scale, and both outputs stay as they were, so the caller must preset
  // them.
  if (w == 0 || h == 0) return;
  double pw = 2.0 * (job->printableWidth / 2), ph = 2.0 * (job->printableHeight / 2);
  // The tighter direction decides: an extent of 2000 by 1000 on a printable area of 1000 by 800
  // gives the smaller of 0.8 and 0.5, so 0.5.
  if (scaleOut) *scaleOut = std::min(ph / h, pw / w);
  if (originOut) {
    // The printable area's centre in the sheet's centred system: its
    // top-left corner lies at the physical offset from the paper's.
    double px = -job->physicalWidth / 2.0 + job->physicalOffsetX + job->printableWidth / 2.0;
    double py = job->physicalHeight / 2.0 - job->physicalOffsetY - job->printableHeight / 2.0;
    // The origin is the distance from the printable area's centre to the extent's centre, in
    // unscaled units. PmScalePoint must therefore subtract it before it multiplies.
    originOut->x = Clamp32((static_cast<double>(extent.left) + extent.right) / 2 - px);
    originOut->y = Clamp32((static_cast<double>(extent.top) + extent.bottom) / 2 - py);
  }
}

void PmScalePoint(POINT* point, double scale, const POINT* origin) {
  if (!point) return;
  double ox = origin ? origin->x : 0, oy = origin ? origin->y : 0;
  // With origin 100 and scale 0.5, 300 becomes 100. A null origin scales about 0, 0.
  point->x = Clamp32((point->x - ox) * scale);
  point->y = Clamp32((point->y - oy) * scale);
}

void PmScaleAboutPair(PsRect* r, double scale, const POINT* origin) {
  if (!r) return;
  // The two corners are scaled separately and not reordered, so a mirrored rectangle stays
  // mirrored under a positive scale.
  POINT a{r->left, r->top}, b{r->right, r->bottom};
  PmScalePoint(&a, scale, origin);
  PmScalePoint(&b, scale, origin);
  *r = PsRect{static_cast<int32_t>(a.x), static_cast<int32_t>(a.y), static_cast<int32_t>(b.x), static_cast<int32_t>(b.y)};
}
