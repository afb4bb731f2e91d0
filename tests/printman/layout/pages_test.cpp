// Typed page ranges, page lists from the page selection, and placement.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "printman/pmpages.h"
#include "suite/runtime/hmem.h"
#include "tests/printman/pmfix.h"

namespace {

using PagesTest = PrintTest;

// Wraps the parser for the tests. The count goes in as the number of pages in the document and
// comes back as the number collected. The array belongs to the caller, who frees it, and a null
// result becomes an empty vector.
std::vector<int> Parse(const char* text, int n, int parity = 0, int* countOut = nullptr) {
  int count = n;
  int* pages = PageRangeParse(nullptr, "Job", text, &count, parity);
  std::vector<int> out;
  if (pages) out.assign(pages, pages + count);
  std::free(pages);
  if (countOut) *countOut = count;
  return out;
}

TEST_F(PagesTest, RangesOfTenPages) {
  // A "~" takes every second page, up or down: "9~2" gives 9, 7, 5, 3 and stops because 1 lies
  // past the end. In "1-3-5" the 3 ends one range and starts the next but appears once, while the
  // repeated 2 in "2;2.3:4" is kept.
  struct Case {
    const char* text;
    std::vector<int> pages;
  } cases[] = {
      {"1-3,5", {1, 2, 3, 5}},  {"8-", {8, 9, 10}},        {"-3", {1, 2, 3}},        {"2~", {2, 4, 6, 8, 10}},
      {"3~", {3, 5, 7, 9}},     {"5-2", {5, 4, 3, 2}},     {"1 4", {1, 4}},          {"9~2", {9, 7, 5, 3}},
      {"2;2.3:4", {2, 2, 3, 4}}, {"1-3-5", {1, 2, 3, 5}}, {" 7 - 9 ", {7, 8, 9}},   {"4-99", {4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    int count = 0;
    EXPECT_EQ(Parse(c.text, 10, 0, &count), c.pages) << c.text;
    EXPECT_EQ(count, static_cast<int>(c.pages.size())) << c.text;
  }
  // Ends beyond the document, as in "4-99", are cut silently, without a message.
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(PagesTest, ParityFiltersPlainRangesButNotAlternatingOnes) {
  EXPECT_EQ(Parse("1-6", 10, 1), (std::vector<int>{1, 3, 5}));
  // Parity 1 keeps odd pages and 2 keeps even ones. Single pages are filtered as well, so 7 drops
  // out and 8 stays.
  EXPECT_EQ(Parse("1-6,7,8", 10, 2), (std::vector<int>{2, 4, 6, 8}));
  // An alternating range already chooses its pages through its start, so the even filter does not
  // empty it.
  EXPECT_EQ(Parse("1~5", 10, 2), (std::vector<int>{1, 3, 5}));
}

TEST_F(PagesTest, OnlyPagesOfTheDocumentAreCollected) {
  // A start beyond the document once gave 12, 11, 10.
  EXPECT_EQ(Parse("12-", 10), (std::vector<int>{10}));
  // A range's end is held to the last page, so 15-12 reaches page 10.
  EXPECT_EQ(Parse("15-12,3", 10), (std::vector<int>{10, 3}));
  EXPECT_EQ(Parse("15,3", 10), (std::vector<int>{3}));
  EXPECT_EQ(Parse("0-2", 10), (std::vector<int>{1, 2}));
  // The result keeps the parity of the start: 13 is odd, and 9 is the last odd page of ten.
  EXPECT_EQ(Parse("13~", 10), (std::vector<int>{9}));
}

TEST_F(PagesTest, AtMostAThousandPages) {
  int count = 0;
  // The list stops at 1000 entries, and the returned count matches what was stored, not what was
  // asked for.
  std::vector<int> pages = Parse("1-99999", 99999, 0, &count);
  ASSERT_EQ(pages.size(), 1000u);
  EXPECT_EQ(count, 1000);
  EXPECT_EQ(pages.back(), 1000);
  pages = Parse("5-1,5-1,5-1", 10);
  EXPECT_EQ(pages.size(), 15u);  // duplicates are kept
}

TEST_F(PagesTest, WrongTextsShowTheirMessageAndFail) {
  int count = 10;
  // Page 12 does not exist among ten, so nothing is left to print. That counts as an error with a
  // message, not as an empty list.
  EXPECT_EQ(PageRangeParse(nullptr, "Job", "12", &count, 0), nullptr);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(12478));
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Job");
  EXPECT_TRUE(HeadlessMessageBoxes()[0].type & MB_ICONERROR);
  // A failed parse leaves the count as it was, so the next calls can use the same variable again.
  EXPECT_EQ(count, 10);
  HeadlessClearMessageBoxes();
  EXPECT_EQ(PageRangeParse(nullptr, "Job", "1x", &count, 0), nullptr);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  // The reference points into the recorded boxes, so it must be read before they are cleared.
  const std::string& text = HeadlessMessageBoxes()[0].text;
  EXPECT_NE(text.find("\"x\""), std::string::npos) << text;
  // No "%s" may remain, which shows that the wrong character was really put into the message.
  EXPECT_EQ(text.find("%s"), std::string::npos);
  HeadlessClearMessageBoxes();
  EXPECT_EQ(PageRangeParse(nullptr, "Job", "", &count, 0), nullptr);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
}

TEST_F(PagesTest, TokensEndAtTheirDelimiterOrAtTheNextNumber) {
  int n = 0;
  char d = 0;
  // Blanks followed by another number act like a comma, and the rest then starts at that number.
  const char* rest = PageRangeNextToken("  12  34", &n, &d);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(d, ',');
  EXPECT_STREQ(rest, "34");
  rest = PageRangeNextToken("1234567-", &n, &d);
  // A number takes at most five digits. The remaining "67-" is left for the next call and is not
  // dropped.
  EXPECT_EQ(n, 12345);
  EXPECT_STREQ(rest, "67-");
  rest = PageRangeNextToken("~", &n, &d);
  // A value of -1 says that no number stood before the delimiter, which sets an open start apart
  // from page 0.
  EXPECT_EQ(n, -1);
  EXPECT_EQ(d, '~');
  EXPECT_STREQ(rest, "");
}

// Gives each test a request and the job that comes with it. The base is set up first and torn down
// last, so the request is destroyed while the print environment still exists.
struct JobFixture : PrintTest {
  void SetUp() override {
    PrintTest::SetUp();
    request = PmCreateRequest();
    job = request->job;
    ASSERT_NE(job, nullptr);
  }
  void TearDown() override {
    PmDestroyRequest(request);
    PrintTest::TearDown();
  }
  // Copies the job's list for comparison. A job without a list gives an empty vector, and the
  // count is then not used.
  std::vector<int> List() const {
    return job->pageList ? std::vector<int>(job->pageList, job->pageList + job->pageListCount) : std::vector<int>{};
  }
  PrintRequest* request = nullptr;
  PrintJob* job = nullptr;
};

TEST_F(JobFixture, PageSelections) {
  job->firstPage = 1;
  job->lastPage = 4;
  request->pageCount = 4;
  // With the selection bits at 0, the list runs from firstPage to lastPage.
  job->jobOptions &= ~PJ_JOB_PAGESEL;
  PmBuildPageList(job);
  EXPECT_EQ(List(), (std::vector<int>{1, 2, 3, 4}));

  // The selection is stored from bit 2 upwards, so the old value is cleared before the new one is
  // put in. Value 1 takes the request's listed pages, and a null array there means pages 1 to
  // listedCount.
  job->jobOptions = (job->jobOptions & ~PJ_JOB_PAGESEL) | (1u << 2);
  request->listedCount = 3;
  request->listedPages = nullptr;
  PmBuildPageList(job);
  EXPECT_EQ(List(), (std::vector<int>{1, 2, 3}));
  int listed[] = {7, 2};
  request->listedCount = 2;
  request->listedPages = listed;
  PmBuildPageList(job);
  EXPECT_EQ(List(), (std::vector<int>{7, 2}));
  // The array is local to the test, while the request is destroyed only in TearDown, so the
  // pointer is taken out again.
  request->listedPages = nullptr;

  job->jobOptions = (job->jobOptions & ~PJ_JOB_PAGESEL) | (2u << 2);
  request->singlePage = 3;
  PmBuildPageList(job);
  EXPECT_EQ(List(), (std::vector<int>{3}));

  // A range of two thousand million pages is cut, never allocated whole.
  job->jobOptions &= ~PJ_JOB_PAGESEL;
  job->lastPage = 2000000000;
  request->pageCount = 2000000000;
  PmBuildPageList(job);
  ASSERT_NE(job->pageList, nullptr);
  // The list is cut at 1 << 20 = 1048576 entries. As pages count from 1, the last entry equals the
  // count.
  EXPECT_EQ(job->pageListCount, 1 << 20);
  EXPECT_EQ(job->pageList[(1 << 20) - 1], 1 << 20);
}

TEST_F(JobFixture, TypedRangeAndItsFallBack) {
  job->firstPage = 1;
  job->lastPage = 10;
  request->pageCount = 10;
  job->jobOptions = (job->jobOptions & ~PJ_JOB_PAGESEL) | (3u << 2);
  job->pageRangeText = static_cast<char*>(std::calloc(64, 1));
  std::strcpy(job->pageRangeText, "2~");
  PmBuildPageList(job);
  EXPECT_EQ(List(), (std::vector<int>{2, 4, 6, 8, 10}));
  std::strcpy(job->pageRangeText, "1x");
  PmBuildPageList(job);
  // A wrong text removes the earlier list of five pages, so no stale selection remains to be
  // printed.
  EXPECT_EQ(job->pageList, nullptr);
  EXPECT_EQ(job->pageListCount, 0);
  // An empty text is treated differently from a wrong one: the job goes back to selection 0 and
  // lists all ten pages. The callback bit is set beforehand so that its clearing can be seen.
  job->pageRangeText[0] = 0;
  job->jobOptions |= PJ_JOB_CALLBACK;
  PmBuildPageList(job);
  EXPECT_EQ((job->jobOptions & PJ_JOB_PAGESEL), 0u);
  EXPECT_TRUE(job->jobOptions & PJ_JOB_INIT);
  EXPECT_FALSE(job->jobOptions & PJ_JOB_CALLBACK);
  EXPECT_EQ(job->pageListCount, 10);
}

TEST_F(JobFixture, FitToPrintableKeepsInsideThePrintableArea) {
  job->physicalWidth = 2159000;
  job->physicalHeight = 2794000;
  job->printableWidth = 2032000;
  job->printableHeight = 2667000;
  PsRect limit;
  PmFitToPrintable(job, nullptr, &limit, false);
  // The printable area is centred on the sheet: (2159000 - 2032000) / 2 = 63500 on the left, and
  // the height gives the same value at the top. In the result y grows downwards, so bottom is the
  // larger number.
  EXPECT_EQ(limit.left, 63500);
  EXPECT_EQ(limit.top, 63500);
  EXPECT_EQ(limit.right, 63500 + 2032000);
  EXPECT_EQ(limit.bottom, 63500 + 2667000);
  // The shapes include a very tall one, one that is 1 high and 2032000 wide, and an empty one,
  // whose size of 0 must not upset the scaling.
  PsRect bounds[] = {{0, 1000, 4000, 0}, {0, 9000, 100, 0}, {-5, 5, 5, -5}, {0, 1, 2032000, 0}, {0, 0, 0, 0}};
  for (const PsRect& b : bounds) {
    PsRect placed;
    PmFitToPrintable(job, &b, &placed, true);
    EXPECT_GE(placed.left, limit.left);
    EXPECT_GE(placed.top, limit.top);
    EXPECT_LE(placed.right, limit.right);
    EXPECT_LE(placed.bottom, limit.bottom);
    EXPECT_LE(placed.left, placed.right);
    EXPECT_LE(placed.top, placed.bottom);
  }
  PsRect wide;
  PmFitToPrintable(job, &bounds[0], &wide, true);
  EXPECT_EQ(wide.right - wide.left, 2032000);
  // The width of 4000 grows to 2032000, a factor of 508, so the height of 1000 becomes 508000. The
  // tolerance of 2 allows for rounding.
  EXPECT_NEAR(wide.bottom - wide.top, 508000, 2);
}

// The entries follow a rebuilt list: a page kept keeps its entry, a new page
// gets a zeroed one, a dropped page's plates are freed (the sanitizer build
// sees a leak otherwise), and a longer list never reads past the old block.
TEST_F(JobFixture, PageEntriesFollowARebuiltList) {
  job->firstPage = 1;
  job->lastPage = 10;
  request->pageCount = 10;
  job->jobOptions = (job->jobOptions & ~PJ_JOB_PAGESEL) | (3u << 2);
  job->pageRangeText = static_cast<char*>(std::calloc(64, 1));
  struct Step {
    const char* range;
    std::vector<int> placed;  // entries whose placement survived (by page), in list order
  } steps[] = {{"2-4", {2, 3, 4}}, {"3,9,2", {3, 2}}, {"1-10", {2, 3}}, {"5", {}}};
  std::strcpy(job->pageRangeText, "2-4");
  PmBuildPageList(job);
  job->pageEntries = static_cast<PageEntry*>(std::calloc(3, sizeof(PageEntry)));
  for (int i = 0; i < 3; ++i) {
    job->pageEntries[i].pageNumber = job->pageList[i];
    // The page number doubles as the left edge of the placement. An entry can then be checked
    // against its page later, and 0 marks a new entry because pages start at 1.
    job->pageEntries[i].placement = PsRect{job->pageList[i], 1, 2, 3};
    job->pageEntries[i].pagePlates = HmAlloc(0, 0, 16);
  }
  for (const Step& step : steps) {
    SCOPED_TRACE(step.range);
    // Building the list overwrites pageListCount, so the old length has to be saved first.
    // PmMatchPageEntries needs it to know how many entries the old block holds.
    int before = job->pageListCount;
    std::strcpy(job->pageRangeText, step.range);
    PmBuildPageList(job);
    ASSERT_TRUE(PmMatchPageEntries(job, before));
    std::vector<int> placed;
    for (int i = 0; i < job->pageListCount; ++i) {
      const PageEntry& e = job->pageEntries[i];
      EXPECT_EQ(e.pageNumber, job->pageList[i]);
      // A kept entry must still have both its placement and its plates, and a new one must have
      // neither. Page 9, for example, enters as a zeroed entry in the second step and so does not
      // count as placed in the third.
      if (e.placement.left) {
        EXPECT_EQ(e.placement.left, e.pageNumber);
        EXPECT_NE(e.pagePlates, 0u);
        placed.push_back(e.pageNumber);
      } else {
        EXPECT_EQ(e.pagePlates, 0u);
      }
    }
    EXPECT_EQ(placed, step.placed);
  }
}

TEST(PmPlacement, UnionsAndScales) {
  PsRect u{0, 0, 0, 0};
  PsRect r{100, 500, 300, 200};
  // A rectangle of zeros counts as empty, so the union takes over r instead of stretching to the
  // origin. The marks variant then adds 127000 on each side.
  PmRectUnionMarks(&u, &r);
  EXPECT_EQ(u.left, 100 - 127000);
  EXPECT_EQ(u.top, 500 + 127000);
  EXPECT_EQ(u.right, 300 + 127000);
  EXPECT_EQ(u.bottom, 200 - 127000);
  PsRect v{0, 0, 0, 0};
  PmRectUnion(&v, &r);
  PsRect s{-50, 100, 0, -10};
  PmRectUnion(&v, &s);
  EXPECT_EQ(v.left, -50);
  EXPECT_EQ(v.top, 500);
  EXPECT_EQ(v.right, 300);
  EXPECT_EQ(v.bottom, -10);

  PsRect a{0, 100, 200, 0};
  PsRect square{0, 10, 10, 0};
  // The width of 200 is kept and the height grows from 100 to 200 to match the square.
  PmFitAspect(&a, &square);
  EXPECT_EQ(a.right - a.left, 200);
  EXPECT_EQ(a.top - a.bottom, 200);
  POINT origin{10, 20};
  PsRect q{10, 40, 30, 20};
  // The result is relative to the origin point and is not moved back: (30 - 10) * 0.5 = 10 for the
  // right edge and (40 - 20) * 0.5 = 10 for the top.
  PmScaleAboutPair(&q, 0.5, &origin);
  EXPECT_EQ(q.left, 0);
  EXPECT_EQ(q.top, 10);
  EXPECT_EQ(q.right, 10);
  EXPECT_EQ(q.bottom, 0);
}

}  // namespace
