// Layouts from the job and from records of halvoprn.ini: bad counts and
// sizes fall back to defaults, and no walk ever gives a cell outside the
// layout or a page outside the job.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/profile.h"
#include "printman/pmgrid.h"
#include "printman/pmimpose.h"
#include "printman/pmpages.h"
#include "tests/printman/pmfix.h"

namespace {

using RecordsTest = PrintTest;

// Walks every sheet and item; checks each entry is a page of the job or one
// of the marker values, and answers the pages given.
std::vector<int> CheckedWalk(PrintLayout* layout, int pages, const std::string& what) {
  // Pages come back in the order the walk met them, repeats included, so a caller can count how
  // often each one was given. Marker entries are checked but left out.
  std::vector<int> given;
  LayoutPass pass{};
  int sheets = 0;
  while (PrintLayoutNextSheet(layout, &pass)) {
    // EXPECT_LT only records a failure and runs on, so the break below is what ends a walk that
    // never stops giving sheets.
    EXPECT_LT(++sheets, 100000) << what;
    if (sheets >= 100000) break;
    LayoutItem item{};
    while (PrintLayoutNextItem(layout, &item)) {
      int p = item.pageIndex;
      bool known = (p >= 0 && p < pages) || p == PL_EMPTY || p == PL_CELLMARKS || p == PL_SHEETMARKS;
      EXPECT_TRUE(known) << what << " gave " << p;
      if (p >= 0) given.push_back(p);
    }
  }
  return given;
}

// Builds 13 kinds x 4 grid sides x 3 page counts x 3 page rectangles, 468 layouts in all. Each
// must build and end its walk, however poor its input.
TEST(LayoutRecords, CountsBeyondTheGridAndBadSizesGiveDefaults) {
  const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 9, 4096, 8, 0, -1, 5000};
  const int sides[] = {-5, 0, 3, 1000};
  const int counts[] = {0, 7, 300};
  // An upright page, the same page with its edges swapped, and an empty one. Their widths of
  // 1000000, -1000000 and 0 tell them apart in the failure text.
  const PsRect pages[] = {{-500000, 500000, 500000, -500000}, {500000, -500000, -500000, 500000}, {0, 0, 0, 0}};
  for (int kind : kinds)
    for (int side : sides)
      for (int count : counts)
        for (const PsRect& page : pages) {
          std::string what = "kind " + std::to_string(kind) + " grid " + std::to_string(side) + " pages " +
                             std::to_string(count) + " page " + std::to_string(page.right - page.left);
          PrintLayoutParams p{};
          // The sheet is centred on zero with y running up, so top is greater than bottom: 2159000
          // wide and 2794000 high.
          p.physical = PsRect{-1079500, 1397000, 1079500, -1397000};
          p.pageRect = page;
          p.pageCount = count;
          p.copies = 1;
          p.gapX = -63500;  // negative gaps count as none
          p.gapY = 63500;
          p.margins = PsRect{-10, 20, 30, -40};
          p.requestValue = 1;
          PrintLayoutSetKind(&p, kind, side, side);
          // Set after PrintLayoutSetKind, which writes the cell counts for the kinds it knows.
          // Kind 4096 gets the test's side both ways here; the other kinds keep what they were
          // given.
          p.cellsAcross = kind == 4096 ? side : p.cellsAcross;
          p.cellsDown = kind == 4096 ? side : p.cellsDown;
          PrintLayout* layout = PrintLayoutAlloc();
          int built = PrintLayoutBuild(layout, &p);
          EXPECT_EQ(built, 1) << what;
          std::vector<int> given = CheckedWalk(layout, count, what);
          // Every page of a plain (non-repeating) one-sided layout is given
          // exactly once.
          if (kind == 1 && count > 0) EXPECT_EQ(static_cast<int>(given.size()), count) << what;
          // The limit is 262144. A grid of 1000 x 1000 taken as it stands would already put
          // 1000000 items on a sheet, so this shows that the large side is not used unchecked.
          EXPECT_LE(layout->pageItemsPerSheet, 64 * 64 * 64) << what;
          PrintLayoutFree(layout);
        }
}

// Uses a sound 2 x 3 grid, so nothing here should fall back to a default. Counts such as 5 and 17
// are not multiples of the six grid cells, while 6 is, which covers both part-filled and full
// grids.
TEST(LayoutRecords, EveryImpositionGivesEveryPageOnce) {
  for (int kind : {1, 2, 3, 4, 5, 6, 7})
    for (int count : {1, 2, 5, 6, 9, 17}) {
      PrintLayoutParams p{};
      p.physical = PsRect{-1079500, 1397000, 1079500, -1397000};
      p.pageRect = PsRect{-300000, 400000, 300000, -400000};
      p.pageCount = count;
      p.copies = 1;
      p.requestValue = 1;
      PrintLayoutSetKind(&p, kind, 2, 3);
      PrintLayout* layout = PrintLayoutAlloc();
      // ASSERT rather than EXPECT, because the walk below needs a layout that was built.
      ASSERT_EQ(PrintLayoutBuild(layout, &p), 1);
      std::string what = "kind " + std::to_string(kind) + " pages " + std::to_string(count);
      std::vector<int> given = CheckedWalk(layout, count, what);
      // One tally for each page. Comparing it with exactly 1 catches a page that was dropped as
      // well as one placed twice, which the number of pages given could hide if both happened.
      std::vector<int> seen(static_cast<size_t>(count), 0);
      for (int g : given) ++seen[static_cast<size_t>(g)];
      for (int i = 0; i < count; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << what << " page " << i;
      PrintLayoutFree(layout);
    }
}

TEST_F(RecordsTest, CustomImpositionFromTheIniFileIsHeldToItsGrid) {
  // The section name is a prefix from the string table followed by the imposition's own name.
  // CustomLayoutLoad is given only "Odd" and has to arrive at the same section.
  std::string section = std::string(RtLoadString(12848)) + "Odd";
  const char* file = PmGetIniPath();
  auto put = [&](UINT key, const char* value) {
    WritePrivateProfileStringA(section.c_str(), RtLoadString(key), value, file);
  };
  put(12849, "3");
  put(12850, "1");
  put(12855, "-2540");
  // One gap is negative and the other does not fit in a 32-bit int. Both must load as 0, not as a
  // wrapped or cut number.
  put(12856, "999999999999");
  put(12857, "0");
  put(12851, "2,999,");   // a short list; 999 is beyond the group
  put(12852, "180,45,");
  CustomLayout* custom = CustomLayoutCreate();
  ASSERT_TRUE(CustomLayoutLoad(custom, "Odd"));
  EXPECT_EQ(custom->columns, 3);
  EXPECT_EQ(custom->rows, 1);
  EXPECT_EQ(custom->gapX, 0);
  EXPECT_EQ(custom->gapY, 0);
  // The two-sided key holds "0", so no back cells are made and the pointer stays null.
  EXPECT_EQ(custom->back, nullptr);
  ASSERT_NE(custom->front, nullptr);
  EXPECT_EQ(custom->front[0].position, 2);
  EXPECT_EQ(custom->front[0].rotation, 180);
  // 999 is no position in the group, so the cell becomes empty. Its listed rotation of 45 is not
  // kept either and reads 0.
  EXPECT_EQ(custom->front[1].position, PL_EMPTY);
  EXPECT_EQ(custom->front[1].rotation, 0);
  // Both lists stop after two values but the grid has three cells, so the last cell must be filled
  // in as empty rather than left unset.
  EXPECT_EQ(custom->front[2].position, PL_EMPTY);

  put(12849, "500");  // more columns than the grid takes
  put(12850, "-3");
  put(12857, "1");
  put(12853, "6,1,");
  // Loads into the same object again, so the cells of the first load have to give way to the new
  // ones. The counts 500 and -3 both become 1; the large one is not cut down to the greatest
  // allowed.
  ASSERT_TRUE(CustomLayoutLoad(custom, "Odd"));
  EXPECT_EQ(custom->columns, 1);
  EXPECT_EQ(custom->rows, 1);
  ASSERT_NE(custom->back, nullptr);
  EXPECT_EQ(custom->back[0].position, PL_EMPTY);  // 6 is beyond a group of 2
  // A section that is not in the file makes the load fail, unlike bad values inside a section,
  // which are replaced.
  EXPECT_FALSE(CustomLayoutLoad(custom, "Missing"));
  CustomLayoutFree(custom);
}

TEST_F(RecordsTest, CustomImpositionSavedLoadsAndLaysOut) {
  // Positions count from 1 within the group: two cells on each of two sides give positions 1 to 4.
  // Position 4 becomes page index 3 further down.
  PlCustomCell front[] = {{4, 180}, {1, 0}}, back[] = {{2, 0}, {3, 180}};
  // This one points at the arrays on the stack, so it must not go to CustomLayoutFree. Only the
  // loaded one owns its cells.
  CustomLayout saved{2, 1, front, back, 1, 25400, 0};
  ASSERT_TRUE(CustomLayoutSave(&saved, "Card"));
  CustomLayout* loaded = CustomLayoutCreate();
  ASSERT_TRUE(CustomLayoutLoad(loaded, "Card"));
  EXPECT_EQ(loaded->columns, 2);
  EXPECT_EQ(loaded->twoSided, 1);
  EXPECT_EQ(loaded->gapX, 25400);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(loaded->front[k].position, front[k].position);
    EXPECT_EQ(loaded->front[k].rotation, front[k].rotation);
    EXPECT_EQ(loaded->back[k].position, back[k].position);
    EXPECT_EQ(loaded->back[k].rotation, back[k].rotation);
  }

  // Through the job: kind 4096 takes the job's custom imposition.
  PrintRequest* request = PmCreateRequest();
  PrintJob* job = request->job;
  job->physicalWidth = 2159000;
  job->physicalHeight = 2794000;
  job->pageRect = PsRect{-500000, 700000, 500000, -700000};
  job->layoutKind = 4096;
  job->pageListCount = 8;
  // The job takes over the loaded imposition here. The test must not free it as well, since
  // destroying the request does so.
  job->customLayout = loaded;
  // Builds job->layout and also sets job->layoutPass on the first sheet, which is why the items
  // below are walked without a call to PrintLayoutNextSheet.
  PmRebuildLayout(job);
  PrintLayout* layout = static_cast<PrintLayout*>(job->layout);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->twoSided, 1);
  // Two cells on two sides take 4 pages a sheet, so 8 pages need 8 / 4 = 2 sheets.
  EXPECT_EQ(layout->sheetCount, 2);
  ASSERT_NE(job->layoutPass, nullptr);
  EXPECT_EQ(job->layoutPass->sheetIndex, 0);
  LayoutItem item{};
  std::vector<int> firstSheet;
  while (PrintLayoutNextItem(layout, &item)) firstSheet.push_back(item.pageIndex);
  // The front cells hold positions 4 and 1, which are page indexes 3 and 0, in the order of the
  // cells.
  EXPECT_EQ(firstSheet[0], 3);
  EXPECT_EQ(firstSheet[1], 0);

  // A duplicate of the job owns its layout and custom imposition.
  PrintJob* copy = PrintJobDuplicate(job);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->layout, nullptr);
  EXPECT_NE(copy->layout, job->layout);
  EXPECT_NE(static_cast<PrintLayout*>(copy->layout)->frontSeq, layout->frontSeq);
  ASSERT_NE(copy->customLayout, nullptr);
  EXPECT_NE(copy->customLayout->front, loaded->front);
  // The copy goes first and the original after it. Anything still shared between the two would
  // then be released twice.
  PrintJobDestroy(copy);
  PmDestroyRequest(request);  // releases the layout and the custom imposition
}

TEST_F(RecordsTest, JobLayoutAndItsCurrentPage) {
  PrintRequest* request = PmCreateRequest();
  PrintJob* job = request->job;
  job->physicalWidth = 2159000;
  job->physicalHeight = 2794000;
  job->printableWidth = 2032000;
  job->printableHeight = 2667000;
  job->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
  job->firstPage = 3;
  job->lastPage = 5;
  request->pageCount = 3;
  job->jobOptions &= ~PJ_JOB_PAGESEL;
  PmBuildPageList(job);
  // Pages 3 to 5 give three list entries. The entries filled in below rely on this count and
  // order.
  ASSERT_EQ(job->pageListCount, 3);
  job->pageEntries = static_cast<PageEntry*>(std::calloc(3, sizeof(PageEntry)));
  for (int i = 0; i < 3; ++i) {
    job->pageEntries[i].pageNumber = 3 + i;
    // Each entry has its own left edge, -1000, -2000 and -3000, so a later check can tell which
    // entry was used.
    job->pageEntries[i].bounds = PsRect{-1000 * (i + 1), 2000, 1000, -2000};
  }
  EXPECT_EQ(PmFindPageEntry(job, 5), 2);
  // A page without an entry answers 0, the same as the first entry, so the result alone does not
  // tell a miss from a match.
  EXPECT_EQ(PmFindPageEntry(job, 9), 0);
  PsRect bounds{};
  PmGetPageBounds(job, 4, &bounds);
  EXPECT_EQ(bounds.left, -2000);
  PmRebuildLayout(job);
  PrintLayout* layout = static_cast<PrintLayout*>(job->layout);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->sheetCount, 3);
  ASSERT_NE(PmCurrentPageEntry(job), nullptr);
  EXPECT_EQ(PmCurrentPageEntry(job)->pageNumber, 3);
  // Moves the job's own pass, which PmCurrentPageEntry reads. From here on the current page is
  // page 4, entry 1, and the extent checks below depend on that.
  PrintLayoutNextSheet(layout, job->layoutPass);
  EXPECT_EQ(PmCurrentPageEntry(job)->pageNumber, 4);

  // The sheet's extent: the plain page at its bounds, and crop marks room
  // around the sheet marks.
  PsRect extent;
  PmSheetExtent(job, &extent);
  EXPECT_EQ(extent.left, -2000);
  EXPECT_EQ(extent.top, 2000);
  job->layoutOptions |= 0x8000;
  PmSheetExtent(job, &extent);
  EXPECT_EQ(extent.right, layout->printedArea.right + 127000);
  double scale = 0;
  POINT origin{};
  PmSheetScale(job, &scale, &origin);
  EXPECT_GT(scale, 0);
  EXPECT_LT(scale, 1);
  // The origin is the extent's centre less the printable area's centre.
  job->physicalOffsetX = 63500;
  // The printable area is 127000 smaller than the paper both ways, so an offset of 63500 leaves
  // equal borders and puts the two centres together.
  job->physicalOffsetY = 63500;
  POINT centred{}, shifted{};
  PmSheetScale(job, nullptr, &centred);  // a centred printable area
  EXPECT_EQ(centred.x, (extent.left + extent.right) / 2);
  job->physicalOffsetX = 0;  // the printable area against the left edge
  PmSheetScale(job, nullptr, &shifted);
  // With the offset at 0 the centre of the printable area moves left by 63500. The origin
  // subtracts that centre, so it grows by the same amount.
  EXPECT_EQ(shifted.x, centred.x + 63500);
  // A fitted page covers the printable area, or its part of the page's
  // proportions; drawing bounds (y down from the paper's corner) win.
  job->layoutOptions &= ~0x8000u;
  job->pageEntries[1].placementFlags = 0x2;
  PmSheetExtent(job, &extent);
  // Half of the printable width, 2032000 / 2, to the left of the centre. The top and bottom are
  // likewise 2667000 / 2 = 1333500 from it.
  EXPECT_EQ(extent.left, -1016000);
  EXPECT_EQ(extent.top, 1333500);
  EXPECT_EQ(extent.bottom, -1333500);
  job->pageEntries[1].placementFlags = 0x6;  // bounds 3000 x 4000
  PmSheetExtent(job, &extent);
  // Entry 1 runs from -2000 to 1000 across and from 2000 to -2000 down. At full printable height
  // its width is 2667000 x 3 / 4 = 2000250, which fits in 2032000, so the height decides the size.
  EXPECT_EQ(extent.right - extent.left, 2000250);  // the printable height x 3 / 4
  EXPECT_EQ(extent.top - extent.bottom, 2667000);
  // The flags stay at 0x6, yet this rectangle now decides the extent. Subtracting half the paper
  // turns it into centred coordinates with y up: left becomes -1079400 and top 1396800.
  job->pageEntries[1].placement = PsRect{100, 200, 1100, 700};
  PmSheetExtent(job, &extent);
  EXPECT_EQ(extent.left, 100 - 1079500);
  EXPECT_EQ(extent.top, 1397000 - 200);
  EXPECT_EQ(extent.bottom, 1397000 - 700);
  PmDestroyRequest(request);
}

// Calls the imposition directly instead of going through PrintLayoutBuild. The page count is left
// at 0, and the first page is still placed on all four sheets.
TEST(LayoutRecords, FourTilesOfTheFirstPage) {
  PrintLayoutParams p{};
  p.physical = PsRect{-1000, 1000, 1000, -1000};
  p.pageRect = PsRect{-1500, 1500, 1500, -1500};
  PrintLayout* layout = PrintLayoutAlloc();
  ASSERT_TRUE(ImposeFourTileLayout(layout, &p));
  EXPECT_EQ(layout->sheetCount, 4);
  LayoutPass pass{};
  std::vector<int> lefts, bottoms;
  while (PrintLayoutNextSheet(layout, &pass)) {
    LayoutItem item{};
    ASSERT_TRUE(PrintLayoutNextItem(layout, &item));
    EXPECT_EQ(item.pageIndex, 0);
    lefts.push_back(item.cell.left);
    bottoms.push_back(item.cell.bottom);
    // The cell is the whole 3000 wide page on each sheet, not the part that shows. Tiling only
    // moves the page about under the sheet.
    EXPECT_EQ(item.cell.right - item.cell.left, 3000);
    EXPECT_FALSE(PrintLayoutNextItem(layout, &item));
  }
  // The page moves 1800 on a sheet of 2000, so neighbouring tiles share a strip of 200. Both
  // vertical places of one column are given before the next column starts.
  EXPECT_EQ(lefts, (std::vector<int>{-1000, -1000, -2800, -2800}));
  EXPECT_EQ(bottoms, (std::vector<int>{-1000, -2800, -1000, -2800}));
  PrintLayoutFree(layout);
}

}  // namespace

namespace {

TEST_F(RecordsTest, ParametersFromTheJob) {
  PrintRequest* request = PmCreateRequest();
  PrintJob* job = request->job;
  job->physicalWidth = 2000000;
  job->physicalHeight = 3000000;
  job->physicalOffsetX = 100000;
  job->physicalOffsetY = 60000;
  job->pageRect = PsRect{-400000, 500000, 400000, -500000};
  job->layoutKind = 5;
  job->rows = 1;
  job->columns = 1;
  job->gapX = job->gapY = 0;
  job->autoNupMargins = 1;
  job->pageListCount = 9;
  // The last two fields are the copies and collation the layout itself must produce, as against
  // what the job asks for in the first three.
  struct Case {
    int copies;
    uint32_t deviceFlags;
    bool collate;
    int layoutCopies, layoutCollate;
  } cases[] = {
      {1, 0, true, 1, 0},
      {3, PJ_DEV_COPIES, false, 1, 0},  // the driver makes the copies
      {3, PJ_DEV_COPIES, true, 3, 1},
      {3, 0, false, 3, 0},
  };
  for (const Case& c : cases) {
    job->copies = c.copies;
    job->deviceFlags = c.deviceFlags;
    job->jobOptions = c.collate ? (job->jobOptions | PJ_JOB_COLLATE) : (job->jobOptions & ~PJ_JOB_COLLATE);
    PrintLayoutParams p;
    PrintLayoutParamsFromJob(&p, job);
    EXPECT_EQ(p.copies, c.layoutCopies);
    EXPECT_EQ(p.collate, c.layoutCollate);
    // The sheet is the full paper centred on zero. The printable offsets set above do not move it.
    EXPECT_EQ(p.physical.left, -1000000);
    EXPECT_EQ(p.physical.top, 1500000);
    EXPECT_EQ(p.pageCount, 9);
    // Kind 5 imposes 2 x 2 pages: 1,600,000 x 2,000,000 centred on the sheet.
    EXPECT_EQ(p.margins.left, 200000);
    EXPECT_EQ(p.margins.top, 500000);
  }
  PmSize size = PmImposedPageSize(job);
  EXPECT_EQ(size.width, 1600000);
  EXPECT_EQ(size.height, 2000000);
  // An imposed page larger than the sheet is shrunk to fit: no margins
  // across, the height's slack split.
  job->pageRect = PsRect{-2000000, 1000000, 2000000, -1000000};
  PmComputeNupMargins(job);
  EXPECT_EQ(job->nupMargins.left, 0);
  EXPECT_EQ(job->nupMargins.top, 1000000);
  // A single item has no space between items to work out, so the gap passed in is kept. Three
  // items of 30 leave 100 - 90 = 10 for two gaps, 5 each. Three of 40 exceed 100, so the gap is 0,
  // not negative.
  EXPECT_EQ(PrintLayoutGapSize(7, 1, 10, 100), 7);
  EXPECT_EQ(PrintLayoutGapSize(7, 3, 30, 100), 5);
  EXPECT_EQ(PrintLayoutGapSize(7, 3, 40, 100), 0);
  PmDestroyRequest(request);
}

TEST(LayoutRecords, KindsAndTiling) {
  struct Case {
    int kind, imposition, across, down, singleSided;
  } cases[] = {{1, IMP_ONEUP, 1, 1, 0},     {2, IMP_TWOACROSS, 2, 1, 1}, {3, IMP_TWOACROSS, 2, 1, 0},
               {4, IMP_TWOSTACKED, 1, 2, 0}, {5, IMP_CARDA, 2, 2, 0},     {6, IMP_CARDB, 2, 2, 0},
               {7, IMP_THREEACROSS, 3, 1, 0}};
  for (const Case& c : cases) {
    PrintLayoutParams p{};
    ASSERT_EQ(PrintLayoutSetKind(&p, c.kind, 2, 3), 1);
    EXPECT_EQ(p.rows, 2);
    EXPECT_EQ(p.columns, 3);
    EXPECT_EQ(p.impositionKind, c.imposition) << c.kind;
    EXPECT_EQ(p.cellsAcross, c.across) << c.kind;
    EXPECT_EQ(p.cellsDown, c.down) << c.kind;
    EXPECT_EQ(p.singleSided, c.singleSided) << c.kind;
  }
  PrintLayoutParams p{};
  // An unknown kind is reported by a 0 result.
  EXPECT_EQ(PrintLayoutSetKind(&p, 8, 1, 1), 0);
  // Must be set before the call. Tiling overrides the kind, so kind 5 comes out one-up with the
  // page rectangle as its sheet.
  p.tiling = 1;
  p.pageRect = PsRect{-5, 5, 5, -5};
  EXPECT_EQ(PrintLayoutSetKind(&p, 5, 1, 1), 1);
  EXPECT_EQ(p.impositionKind, IMP_ONEUP);
  EXPECT_EQ(p.physical.right, 5);
}

}  // namespace

#include "printman/pmnamed.h"

namespace {

TEST_F(RecordsTest, NamedLayoutsKeepFieldsWhoseValuesAreOutOfRange) {
  PrintRequest* request = PmCreateRequest();
  PrintJob* job = request->job;
  job->rows = 2;
  job->columns = 3;
  job->gapX = 1000;
  job->gapY = 2000;
  job->nupMargins = PsRect{10, 20, 30, 40};
  job->nupRepeat = 1;
  job->labelLayout = 0;
  ASSERT_EQ(NamedLayoutSave(job, "Six Up"), 1);
  // Names are matched without regard to case here, in the apply and in the delete below.
  EXPECT_TRUE(NamedLayoutExists("six up"));
  EXPECT_FALSE(NamedLayoutExists("Nine Up"));

  PrintJob* other = PrintJobCreate();
  ASSERT_EQ(NamedLayoutApply(other, "SIX UP"), 1);
  EXPECT_EQ(other->rows, 2);
  EXPECT_EQ(other->columns, 3);
  EXPECT_EQ(other->gapX, 1000);
  EXPECT_EQ(other->gapY, 2000);
  EXPECT_EQ(other->nupMargins.left, 10);
  EXPECT_EQ(other->nupMargins.top, 20);
  EXPECT_EQ(other->nupMargins.right, 30);
  EXPECT_EQ(other->nupMargins.bottom, 40);
  EXPECT_EQ(other->nupRepeat, 1);

  // Bad values: each field stays as it was.
  std::string section = std::string(RtLoadString(12859)) + "Six Up";
  auto put = [&](UINT key, const char* value) {
    WritePrivateProfileStringA(section.c_str(), RtLoadString(key), value, PmGetIniPath());
  };
  // Each value breaks its field's range in its own way: zero, too large, negative, too long for an
  // int, and a switch that is neither 0 nor 1.
  put(12860, "0");
  put(12861, "5000");
  put(12862, "-63500");
  put(12863, "-7");
  put(12873, "999999999999");
  put(12877, "7");
  // The fields are first moved away from the saved values, so a field left alone can be told from
  // one read again: 1 row against the 2 that were saved.
  other->rows = other->columns = 1;
  other->gapX = other->gapY = 63500;
  other->nupMargins.left = 0;
  other->nupRepeat = 0;
  // Bad fields do not make the apply fail. Only a name that is not there gives 0, as at the end of
  // the test.
  ASSERT_EQ(NamedLayoutApply(other, "Six Up"), 1);
  EXPECT_EQ(other->rows, 1);
  EXPECT_EQ(other->columns, 1);
  EXPECT_EQ(other->gapX, 63500);
  EXPECT_EQ(other->gapY, 63500);
  EXPECT_EQ(other->nupMargins.left, 0);
  EXPECT_EQ(other->nupMargins.right, 30);
  EXPECT_EQ(other->nupRepeat, 0);

  ASSERT_EQ(NamedLayoutSave(job, "Two"), 1);
  std::vector<std::string> names;
  // The lambda captures nothing so that it can pass as a plain function pointer. The vector
  // reaches it through the context argument instead.
  NamedLayoutForEach(&names, [](void* c, const char* n) { static_cast<std::vector<std::string>*>(c)->push_back(n); });
  EXPECT_EQ(names, (std::vector<std::string>{"Six Up", "Two"}));
  EXPECT_TRUE(NamedLayoutDelete("six UP"));
  EXPECT_FALSE(NamedLayoutExists("Six Up"));
  EXPECT_FALSE(NamedLayoutDelete("Six Up"));
  EXPECT_EQ(NamedLayoutApply(other, "Six Up"), 0);
  // This job was created on its own and belongs to no request, so it needs its own destroy call.
  PrintJobDestroy(other);
  PmDestroyRequest(request);
}

}  // namespace
