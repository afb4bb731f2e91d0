// Layouts: the build around the imposition plans, the walk by sheet and
// item, copies and sides, the grid operations and the imposition plans.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "printman/pmgrid.h"
#include "printman/pmimpose.h"
#include "printman/pmlayout.h"

namespace {

// Letter paper is 215.9 by 279.4 mm, so lengths here count 10000 units to the millimetre.
constexpr int32_t kLetterW = 2159000, kLetterH = 2794000;

// Builds a rectangle around the origin with y growing upwards. Subtracting the half from the full
// size keeps odd sizes exact: a width of 5 gives left -2 and right 3.
PsRect Centred(int32_t w, int32_t h) { return PsRect{-w / 2, h - h / 2, w - w / 2, -(h / 2)}; }

// Gives the tests a common start: a Letter sheet, a page half as wide and half as high, one copy
// and gaps of 6.35 mm. Tests change single fields afterwards, before they build.
PrintLayoutParams Params(int pages, int kind, int rows = 1, int columns = 1) {
  PrintLayoutParams p{};
  p.physical = Centred(kLetterW, kLetterH);
  p.pageRect = Centred(kLetterW / 2, kLetterH / 2);
  p.pageCount = pages;
  p.copies = 1;
  p.requestValue = 1;
  p.gapX = p.gapY = 63500;
  EXPECT_EQ(PrintLayoutSetKind(&p, kind, rows, columns), 1);
  return p;
}

// Owns one layout for the length of a test and keeps the result of the build, so that the test can
// assert it. An instance must not be copied, because both destructors would free the same layout.
struct Layout {
  explicit Layout(const PrintLayoutParams& p) : layout(PrintLayoutAlloc()) { built = PrintLayoutBuild(layout, &p); }
  ~Layout() { PrintLayoutFree(layout); }
  PrintLayout* layout;
  int built;
};

// Records one printed side as the walk delivers it, which is one side of a sheet and not a whole
// two-sided sheet.
struct Step {
  int sheet, side;
  std::vector<int> pages;  // the page items of the sheet
  bool operator==(const Step& o) const { return sheet == o.sheet && side == o.side && pages == o.pages; }
};

// Collects the steps of a whole walk. The position lives in the layout itself, so the sheet must
// be advanced before its items are read, and the side is taken from the layout. The limit ends a
// walk that would not stop by itself.
std::vector<Step> Walk(PrintLayout* layout, int limit = 1000) {
  std::vector<Step> steps;
  LayoutPass pass{};
  while (PrintLayoutNextSheet(layout, &pass) && limit-- > 0) {
    Step s{pass.sheetIndex, layout->side, {}};
    LayoutItem item{};
    // Counts the items of the sheet. Only the first pageItemsPerSheet are pages; the marks that
    // follow are stepped over but not recorded, so the inner loop still runs to the end of the
    // sheet.
    int n = 0;
    while (PrintLayoutNextItem(layout, &item))
      if (n++ < layout->pageItemsPerSheet) s.pages.push_back(item.pageIndex);
    steps.push_back(s);
  }
  return steps;
}

// Reduces a walk to sheet and side, for tests that check the printing order and not the pages.
std::vector<std::pair<int, int>> Order(PrintLayout* layout) {
  std::vector<std::pair<int, int>> order;
  for (const Step& s : Walk(layout)) order.push_back({s.sheet, s.side});
  return order;
}

TEST(PrintLayout, TenPagesFourUp) {
  Layout l(Params(10, 1, 2, 2));
  ASSERT_EQ(l.built, 1);
  // Ten pages in groups of four need three sheets, the last one half filled.
  EXPECT_EQ(l.layout->sheetCount, 3);
  EXPECT_EQ(l.layout->pageItemsPerSheet, 4);
  // Four page cells, one marks item for each of them and one for the sheet make 4 + 4 + 1 = 9.
  EXPECT_EQ(l.layout->itemsPerSheet, 9);
  std::vector<Step> steps = Walk(l.layout);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].pages, (std::vector<int>{0, 1, 2, 3}));
  // The last sheet still delivers four page items. Cells without a page hold PL_EMPTY, so the item
  // count does not depend on how full the sheet is.
  EXPECT_EQ(steps[2].pages, (std::vector<int>{8, 9, PL_EMPTY, PL_EMPTY}));
}

TEST(PrintLayout, TenPagesFourUpRepeated) {
  PrintLayoutParams p = Params(10, 1, 2, 2);
  // With repeat on, a sheet carries one page in all four cells, so the sheet count becomes the
  // page count: ten instead of three.
  p.nupRepeat = 1;
  Layout l(p);
  std::vector<Step> steps = Walk(l.layout);
  ASSERT_EQ(steps.size(), 10u);
  for (int e = 0; e < 10; ++e) EXPECT_EQ(steps[e].pages, (std::vector<int>(4, e)));
}

TEST(PrintLayout, ItemsOfASheetAreCellsThenCellMarksThenSheetMarks) {
  Layout l(Params(4, 1, 2, 2));
  LayoutPass pass{};
  ASSERT_TRUE(PrintLayoutNextSheet(l.layout, &pass));
  // Four pages fill exactly one sheet, which is therefore first and last at once.
  EXPECT_TRUE(pass.firstSheet);
  EXPECT_TRUE(pass.lastSheet);
  std::vector<LayoutItem> items;
  LayoutItem item{};
  std::vector<uint32_t> flags;
  while (PrintLayoutNextItem(l.layout, &item)) {
    items.push_back(item);
    // The function receives no item, only the layout, so the flags belong to the item the walk has
    // just delivered and must be read inside the loop.
    flags.push_back(PrintLayoutCellFlags(l.layout, 2, 2));
  }
  ASSERT_EQ(items.size(), 9u);
  for (int i = 4; i < 8; ++i) {
    EXPECT_EQ(items[i].pageIndex, PL_CELLMARKS);
    EXPECT_EQ(items[i].markedIndex, i - 4);  // the page of its cell
  }
  EXPECT_EQ(items[8].pageIndex, PL_SHEETMARKS);
  // The marks follow the cells row by row from the top left. 0x80 appears in the top row, 0x200 in
  // the bottom row, 0x400 in the left column and 0x100 in the right column. A page cell such as
  // item 0 has no flags.
  EXPECT_EQ(flags[4], 0x80u | 0x400u);
  EXPECT_EQ(flags[5], 0x80u | 0x100u);
  EXPECT_EQ(flags[6], 0x200u | 0x400u);
  EXPECT_EQ(flags[7], 0x200u | 0x100u);
  EXPECT_EQ(flags[0], 0u);
  // Cells lie inside the sheet, the top row above the bottom row, and the
  // sheet marks span them.
  const PsRect& sheet = l.layout->sheet;
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(items[i].cell.left, sheet.left);
    EXPECT_LE(items[i].cell.right, sheet.right);
    EXPECT_GE(items[i].cell.bottom, sheet.bottom);
    EXPECT_LE(items[i].cell.top, sheet.top);
    EXPECT_EQ(items[i].sequence, i);
  }
  // The comparisons are strict because the gaps keep rows and columns apart. Since y grows
  // upwards, the bottom of the top row must be greater than the top of the lower row.
  EXPECT_GT(items[0].cell.bottom, items[2].cell.top);
  EXPECT_LT(items[0].cell.right, items[1].cell.left);
  // The sheet marks run from the upper left corner of the first cell to the lower right corner of
  // the fourth.
  EXPECT_EQ(items[8].cell.left, items[0].cell.left);
  EXPECT_EQ(items[8].cell.top, items[0].cell.top);
  EXPECT_EQ(items[8].cell.right, items[3].cell.right);
  EXPECT_EQ(items[8].cell.bottom, items[3].cell.bottom);
}

TEST(PrintLayout, CopiesCollatedAndNot) {
  PrintLayoutParams p = Params(2, 1);
  p.copies = 3;
  Layout uncollated(p);
  std::vector<int> sheets;
  for (auto& s : Order(uncollated.layout)) sheets.push_back(s.first);
  EXPECT_EQ(sheets, (std::vector<int>{0, 0, 0, 1, 1, 1}));
  // The first layout has already been built, so changing p affects only the second one.
  p.collate = 1;
  Layout collated(p);
  sheets.clear();
  LayoutPass pass{};
  std::vector<int> last;
  while (PrintLayoutNextSheet(collated.layout, &pass)) {
    sheets.push_back(pass.sheetIndex);
    last.push_back(pass.lastSheet);
  }
  EXPECT_EQ(sheets, (std::vector<int>{0, 1, 0, 1, 0, 1}));
  // Two sheets in three copies make six steps. Sheet 1 comes up three times, but only its final
  // copy carries the last-sheet flag.
  EXPECT_EQ(last, (std::vector<int>{0, 0, 0, 0, 0, 1}));
}

TEST(PrintLayout, TwoSidedOrderDependsOnThePrinter) {
  PrintLayoutParams p = Params(8, 3);  // a booklet: two sheets, both sides
  // A printer that prints both sides itself gets front and back of a sheet in succession. Without
  // that, the walk gives the fronts of both sheets first and then their backs.
  p.printerTwoSided = 1;
  Layout duplex(p);
  ASSERT_EQ(duplex.layout->twoSided, 1);
  ASSERT_EQ(duplex.layout->sheetCount, 2);
  using O = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Order(duplex.layout), (O{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  p.printerTwoSided = 0;
  Layout simplex(p);
  EXPECT_EQ(Order(simplex.layout), (O{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
}

TEST(PrintLayout, PageTurnedRoundHasItsRectangleReversed) {
  Layout l(Params(2, 4));  // two stacked: the top page turned
  LayoutPass pass{};
  ASSERT_TRUE(PrintLayoutNextSheet(l.layout, &pass));
  LayoutItem top{}, bottom{};
  ASSERT_TRUE(PrintLayoutNextItem(l.layout, &top));
  ASSERT_TRUE(PrintLayoutNextItem(l.layout, &bottom));
  // The first item is the upper cell, and it holds the second page of the pair, not the first.
  EXPECT_EQ(top.pageIndex, 1);
  EXPECT_EQ(top.rotation, 180);
  // The turn by 180 degrees is also carried by the rectangle: left and right are exchanged, and so
  // are top and bottom. Code that takes right minus left as a width gets a negative number for
  // such a cell.
  EXPECT_GT(top.cell.left, top.cell.right);
  EXPECT_GT(top.cell.bottom, top.cell.top);
  EXPECT_EQ(bottom.pageIndex, 0);
  EXPECT_LT(bottom.cell.left, bottom.cell.right);
  EXPECT_GT(bottom.cell.top, bottom.cell.bottom);
}

TEST(PrintLayout, CopyOwnsItsArrays) {
  Layout l(Params(6, 3));
  PrintLayout* copy = PrintLayoutAlloc();
  ASSERT_TRUE(PrintLayoutCopy(copy, l.layout));
  // Different pointers show that the copy has arrays of its own. Shared ones would be freed twice,
  // once with the copy and once with the original.
  EXPECT_NE(copy->frontRects, l.layout->frontRects);
  EXPECT_NE(copy->backRects, l.layout->backRects);
  EXPECT_NE(copy->frontSeq, l.layout->frontSeq);
  EXPECT_NE(copy->backSeq, l.layout->backSeq);
  // Writing to the copy and reading the original shows that the contents are separate as well.
  copy->frontSeq[1].page = 99;
  copy->backRects[0].left = 12345;
  EXPECT_NE(l.layout->frontSeq[1].page, 99);
  EXPECT_NE(l.layout->backRects[0].left, 12345);
  // The changed page number does not alter the number of sheets, so both walks must have the same
  // length.
  EXPECT_EQ(Walk(copy).size(), Walk(l.layout).size());
  PrintLayoutFree(copy);
}

TEST(PrintLayout, PrevSheetStepsBackAndWraps) {
  Layout l(Params(3, 1));
  LayoutPass pass{};
  PrintLayoutNextSheet(l.layout, &pass);
  PrintLayoutNextSheet(l.layout, &pass);
  EXPECT_EQ(pass.sheetIndex, 1);
  // After two steps forward the walk stands on sheet 1, so one step back reaches sheet 0 and
  // reports it as the first.
  EXPECT_TRUE(PrintLayoutPrevSheet(l.layout, &pass));
  EXPECT_EQ(pass.sheetIndex, 0);
  EXPECT_TRUE(pass.firstSheet);
  // Stepping back from the first sheet returns false but still moves: the position wraps to the
  // last sheet, index 2 of three. A caller that ignores the result finds itself at the end.
  EXPECT_FALSE(PrintLayoutPrevSheet(l.layout, &pass));
  EXPECT_EQ(pass.sheetIndex, 2);
}

TEST(PrintLayout, ImpositionKindsWithoutPlanHaveNoCells) {
  for (int kind : {7, 8}) {
    ImposePlan* plan = ImposePlanAlloc();
    PrintLayoutParams p = Params(5, 1);
    // The kind is written straight into the parameters, over the one Params had set, so that the
    // plan builder sees exactly this value.
    p.impositionKind = kind;
    PsRect area{0, 100, 100, 0};
    ImposeBuildPlan(plan, &area, &p);
    // A plan without cells also has no arrays, so users of a plan must check for null, and freeing
    // such a plan must work too.
    EXPECT_EQ(plan->cells, 0) << kind;
    EXPECT_EQ(plan->frontCells, nullptr);
    EXPECT_EQ(plan->frontTable, nullptr);
    ImposePlanFree(plan);
  }
  PrintLayoutParams p = Params(5, 1);
  p.impositionKind = 7;
  Layout l(p);
  EXPECT_EQ(l.layout->pageItemsPerSheet, 0);
  for (const Step& s : Walk(l.layout)) EXPECT_TRUE(s.pages.empty());
  // Kind 8 leaves the layout the caller built.
  Layout kept(Params(4, 1, 2, 1));
  PrintLayoutParams caller = Params(4, 9);
  int sheets = kept.layout->sheetCount;
  // The walk is moved on first, without a LayoutPass, so that currentSheet at -1 after the build
  // shows it was rewound to before the first sheet.
  PrintLayoutNextSheet(kept.layout, nullptr);
  EXPECT_EQ(PrintLayoutBuild(kept.layout, &caller), 1);
  EXPECT_EQ(kept.layout->sheetCount, sheets);
  EXPECT_EQ(kept.layout->currentSheet, -1);
}

// The imposition plans.

struct Plan {
  // Builds a plan directly, without a layout around it, so the tests see the raw tables. Sidedness
  // and requestValue can be chosen because they change where the first page goes and whether there
  // are backs.
  Plan(int kind, int pages, int singleSided = 0, int requestValue = 1) : plan(ImposePlanAlloc()) {
    p = PrintLayoutParams{};
    p.impositionKind = kind;
    p.pageCount = pages;
    p.singleSided = singleSided;
    p.requestValue = requestValue;
    p.cellsAcross = p.cellsDown = 1;
    p.pageRect = PsRect{0, 100, 100, 0};
    PsRect area{0, 200, 200, 0};
    ImposeBuildPlan(plan, &area, &p);
  }
  ~Plan() { ImposePlanFree(plan); }
  // Reads the front table across the whole plan. The cells of the second sheet follow those of the
  // first, so a booklet of two sheets gives four entries.
  std::vector<int> Front() const {
    std::vector<int> v;
    for (int i = 0; i < plan->slots; ++i) v.push_back(plan->frontTable[i].page);
    return v;
  }
  std::vector<int> Back() const {
    std::vector<int> v;
    // A one-sided plan may have no back table; the null check then ends the loop at once and the
    // result is empty.
    for (int i = 0; plan->backTable && i < plan->slots; ++i) v.push_back(plan->backTable[i].page);
    return v;
  }
  PrintLayoutParams p;
  ImposePlan* plan;
};

constexpr int E = PL_EMPTY;

TEST(ImposePlan, BookletOfSixIsLaidOutAsEight) {
  Plan b(IMP_TWOACROSS, 6);
  EXPECT_EQ(b.plan->twoSided, 1);
  // The plan's pageCount counts sheets, not pages of the document: eight places at four to a sheet
  // make 2.
  EXPECT_EQ(b.plan->pageCount, 2);
  // Rounded up to eight pages, the two pages that share a side add up to 7: 7 and 0, 1 and 6, 5
  // and 2, 3 and 4. Pages 6 and 7 do not exist in a job of six, so their cells are empty.
  EXPECT_EQ(b.Front(), (std::vector<int>{E, 0, 5, 2}));
  EXPECT_EQ(b.Back(), (std::vector<int>{1, E, 3, 4}));
}

TEST(ImposePlan, StackedCardsAndSpreads) {
  Plan stacked(IMP_TWOSTACKED, 3);
  // The pair on a sheet is stored top cell first, with the second page on top. Three pages leave
  // the upper cell of the second sheet empty.
  EXPECT_EQ(stacked.Front(), (std::vector<int>{1, 0, E, 2}));
  EXPECT_EQ(stacked.plan->frontTable[0].rotation, 180);
  EXPECT_EQ(stacked.plan->frontTable[1].rotation, 0);
  Plan card(IMP_CARDA, 5);
  // The second card repeats the order 2, 1, 3, 0 with 4 added, which asks for pages 6, 5, 7 and 4.
  // Only page 4 exists among five.
  EXPECT_EQ(card.Front(), (std::vector<int>{2, 1, 3, 0, E, E, E, 4}));
  Plan cardB(IMP_CARDB, 4);
  EXPECT_EQ(cardB.Front(), (std::vector<int>{2, 3, 1, 0}));
  EXPECT_EQ(cardB.plan->frontTable[2].rotation, 180);
  // With requestValue 0 the first cell stays empty, so page 0 stands alone on the right and pages
  // 1 and 2 face each other. With 1, as in the plain case below, the pages start in the first
  // cell.
  Plan spread(IMP_TWOACROSS, 3, 1, 0);
  EXPECT_EQ(spread.Front(), (std::vector<int>{E, 0, 1, 2}));
  EXPECT_EQ(spread.plan->twoSided, 0);
  Plan plain(IMP_TWOACROSS, 3, 1, 1);
  EXPECT_EQ(plain.Front(), (std::vector<int>{0, 1, 2, E}));
  Plan three(IMP_THREEACROSS, 4);
  EXPECT_EQ(three.Front(), (std::vector<int>{0, 1, 2, 3, E, E}));
  // Neighbouring cells share an edge, with no gap between them.
  EXPECT_EQ(three.plan->frontCells[1].left, three.plan->frontCells[0].right);
}

TEST(ImposePlan, CustomTablesTakeOnlyPositionsOfTheirGroup) {
  // Two by one, two-sided: a group is four pages; positions outside it and
  // odd rotations are empty upright cells.
  PlCustomCell front[] = {{4, 180}, {1, 90}};
  // Positions count from 1, so 0 and 99 both fall outside a group of four and leave the back
  // empty.
  PlCustomCell back[] = {{0, 0}, {99, 180}};
  PrintLayoutParams p{};
  p.impositionKind = IMP_CUSTOM;
  p.cellsAcross = 2;
  p.cellsDown = 1;
  p.pageCount = 6;
  p.customFront = front;
  p.customBack = back;
  ImposePlan* plan = ImposePlanAlloc();
  PsRect area{0, 100, 200, 0};
  ImposeBuildPlan(plan, &area, &p);
  ASSERT_EQ(plan->twoSided, 1);
  ASSERT_EQ(plan->pageCount, 2);
  // Position 4 is page index 3 in the first group. In the second group it is 4 + 3 = 7, past the
  // last index of 5, while position 1 gives 4 + 0 = 4.
  EXPECT_EQ(plan->frontTable[0].page, 3);
  EXPECT_EQ(plan->frontTable[0].rotation, 180);
  EXPECT_EQ(plan->frontTable[1].page, 0);
  // A rotation of 90 is not accepted and becomes 0, but the cell keeps its page.
  EXPECT_EQ(plan->frontTable[1].rotation, 0);
  EXPECT_EQ(plan->frontTable[2].page, E);  // page 7 is beyond the job
  EXPECT_EQ(plan->frontTable[3].page, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(plan->backTable[i].page, E);
  ImposePlanFree(plan);
}

// The grid operations.

TEST(LayoutGrid, CellGridOfTwoByTwo) {
  PsRect area{0, 800, 1000, 0};
  PsRect cells[4];
  PmSize size = CellGridRects(cells, 2, 2, &area, nullptr, nullptr, false);
  // The size returned is that of one cell: 1000 / 2 by 800 / 2. The rectangles are filled row by
  // row, starting at the top left.
  EXPECT_EQ(size.width, 500);
  EXPECT_EQ(size.height, 400);
  PsRect expected[] = {{0, 800, 500, 400}, {500, 800, 1000, 400}, {0, 400, 500, 0}, {500, 400, 1000, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cells[i].left, expected[i].left) << i;
    EXPECT_EQ(cells[i].top, expected[i].top) << i;
    EXPECT_EQ(cells[i].right, expected[i].right) << i;
    EXPECT_EQ(cells[i].bottom, expected[i].bottom) << i;
  }
  PsRect margins{10, 0, 30, 0}, insets{5, 0, 5, 0};
  CellGridRects(cells, 2, 2, &area, &margins, &insets, true);
  EXPECT_EQ(cells[0].left, 30 + 5);  // mirrored: the right margin on the left
  // The margins leave 1000 - 10 - 30 = 960, which is 480 for each column, and the insets take 5
  // from either side of the cell, leaving 470.
  EXPECT_EQ(cells[0].right - cells[0].left, 480 - 10);
  // A count of 0 gives a width of 0 instead of a division by zero.
  EXPECT_EQ(CellGridRects(cells, 0, 2, &area, nullptr, nullptr, false).width, 0);
}

// Sets up a layout by hand, without PrintLayoutBuild, for tests of the grid operations alone. The
// page count, the sheet and the position before the first sheet are filled in before the cells are
// rebuilt. The caller frees the layout.
PrintLayout* CellsLayout(int pages, int n, bool repeat, bool twoSided) {
  PrintLayout* layout = PrintLayoutAlloc();
  layout->pageCount = pages;
  layout->sheet = Centred(kLetterW, kLetterH);
  layout->currentSheet = -1;
  EXPECT_TRUE(PrintLayoutRebuildCells(layout, n, repeat, twoSided));
  return layout;
}

TEST(LayoutGrid, MorePagesPerSheetFollowTheLastRectangle) {
  PrintLayout* layout = CellsLayout(8, 2, false, false);
  PsRect first{0, 1000000, 500000, 0}, second{600000, 1000000, 1100000, 0};
  PrintLayoutSetItemRect(layout, 0, &first);
  PrintLayoutSetItemRect(layout, 1, &second);
  // Raising the count from two to four keeps the rectangles already set and places each new one
  // 127000 to the right of and below the one before it. The third starts at 600000 + 127000 =
  // 727000, the fourth at 854000.
  PrintLayoutSetPageItems(layout, 4);
  ASSERT_EQ(layout->pageItemsPerSheet, 4);
  EXPECT_EQ(layout->itemsPerSheet, 9);
  // The sheet count follows the new number of cells: eight pages at four to a sheet need two
  // sheets.
  EXPECT_EQ(layout->sheetCount, 2);
  PsRect r[4];
  for (int i = 0; i < 4; ++i) PrintLayoutGetItemRect(layout, i, &r[i]);
  EXPECT_EQ(r[0].left, first.left);
  EXPECT_EQ(r[1].left, second.left);
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(r[i].left, r[i - 1].left + 127000);
    EXPECT_EQ(r[i].right, r[i - 1].right + 127000);
    EXPECT_EQ(r[i].top, r[i - 1].top - 127000);
    EXPECT_EQ(r[i].bottom, r[i - 1].bottom - 127000);
  }
  // The sheet marks span the page cells.
  PsRect marks;
  // Item 8 is the sheet marks, after four cells and four cell marks. It is recomputed for the new
  // cells, so its right edge is 1100000 + 2 * 127000 = 1354000.
  PrintLayoutGetItemRect(layout, 8, &marks);
  EXPECT_EQ(marks.left, 0);
  EXPECT_EQ(marks.top, 1000000);
  EXPECT_EQ(marks.right, r[3].right);
  EXPECT_EQ(marks.bottom, r[3].bottom);
  PrintLayoutFree(layout);
}

TEST(LayoutGrid, RepeatGivesOneSheetAPage) {
  PrintLayout* layout = CellsLayout(3, 4, false, false);
  EXPECT_EQ(layout->sheetCount, 1);
  PrintLayoutSetPageItems(layout, 4);  // n is limited to the pages without repeat
  EXPECT_EQ(layout->pageItemsPerSheet, 3);
  // The limit of three does not apply once repeat is on: all four cells are filled with the same
  // page, and each of the three pages gets its own sheet.
  PrintLayoutRebuildCells(layout, 4, true, false);
  EXPECT_EQ(layout->sheetCount, 3);
  std::vector<Step> steps = Walk(layout);
  EXPECT_EQ(steps.size(), 3u);
  for (size_t e = 0; e < steps.size(); ++e) EXPECT_EQ(steps[e].pages, (std::vector<int>(4, int(e))));
  PrintLayoutFree(layout);
}

TEST(LayoutGrid, NegativeItemsAddressTheBack) {
  PrintLayout* layout = CellsLayout(4, 1, false, true);
  PsRect front{0, 10, 10, 0}, back{100, 110, 110, 100};
  PrintLayoutSetItemRect(layout, 0, &front);
  // A negative item n addresses back item -1 - n, so -1 is the first item of the back and 0
  // remains the first of the front.
  PrintLayoutSetItemRect(layout, -1, &back);
  int side = -1;
  PsRect cell;
  PsRect r = PrintLayoutItemRect(layout, -1, &cell, &side);
  // The side reported here is 0 for the back and 1 for the front. That is the reverse of the
  // layout's side during a walk, where the front comes as 0.
  EXPECT_EQ(side, 0);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(cell.left, 100);  // its cell-marks item was written with it
  r = PrintLayoutItemRect(layout, 0, nullptr, &side);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(r.left, 0);
  // Items beyond the layout give nothing, never another array's memory.
  // Item -1000 is back item 999, the first item of a later sheet.
  r = PrintLayoutItemRect(layout, -1000, &cell, &side);
  EXPECT_EQ(r.left, 100);
  PrintLayoutFree(layout);
}

}  // namespace
