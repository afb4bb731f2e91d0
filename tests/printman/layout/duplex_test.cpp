// Manual duplex: the printer's digits from halvoprn.ini and the two-pass
// sheet order.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/profile.h"
#include "printman/pmduplex.h"
#include "tests/printman/pmfix.h"

namespace {

using DuplexTest = PrintTest;

// Turns up to seven characters into their numeric values by subtracting '0'. Value-initialising d
// leaves the positions after a short text at 0, so "0110001" gives 0,1,1,0,0,0,1 and "1" gives a 1
// followed by six zeros.
PmDuplexDigits Digits(const char* text) {
  PmDuplexDigits d{};
  for (int i = 0; i < 7 && text[i]; ++i) d.d[i] = text[i] - '0';
  return d;
}

// A booklet of 4 x sheets pages: two-sided, `sheets` sheets.
PrintLayout* Booklet(int sheets, int copies = 1, bool collate = false) {
  PrintLayoutParams p{};
  p.physical = PsRect{-1000000, 1000000, 1000000, -1000000};
  p.pageRect = PsRect{-400000, 800000, 400000, -800000};
  // The booklet kind puts four pages on a sheet, two on each side, so three sheets need 12 pages.
  // The checks after the build confirm this before a test relies on it. The caller frees the
  // layout.
  p.pageCount = 4 * sheets;
  p.copies = copies;
  p.collate = collate;
  p.requestValue = 1;
  PrintLayoutSetKind(&p, 3, 1, 1);
  PrintLayout* layout = PrintLayoutAlloc();
  EXPECT_EQ(PrintLayoutBuild(layout, &p), 1);
  EXPECT_EQ(layout->sheetCount, sheets);
  EXPECT_EQ(layout->twoSided, 1);
  return layout;
}

// "F2" is the front of sheet 2; a "*" marks the pass's last sheet.
std::vector<std::string> Order(PrintLayout* layout, const char* digits) {
  // The same digits go to the start call and to each step. The side is read from the layout, while
  // the sheet index and the last-sheet flag come from the pass.
  PmDuplexDigits d = Digits(digits);
  PrintLayoutStartDuplex(layout, &d);
  std::vector<std::string> order;
  LayoutPass pass{};
  // The guard stops a walk that never ends after 100 sheets, so it shows up as a wrong order and
  // not as a hang.
  for (int guard = 0; guard < 100 && PrintLayoutNextSheetDuplex(layout, &pass, &d); ++guard)
    order.push_back(std::string(layout->side ? "B" : "F") + std::to_string(pass.sheetIndex) +
                    (pass.lastSheet ? "*" : ""));
  return order;
}

using V = std::vector<std::string>;

TEST(ManualDuplex, SheetOrders) {
  // In these rows a 1 in the first digit reverses the fronts, a 1 in the second reverses the
  // backs, and a 1 in the third prints the backs first. "0110000" therefore starts with B2, B1, B0
  // and then runs the fronts forwards.
  struct Case {
    const char* digits;
    V order;
  } cases[] = {
      {"1000000", {"F2", "F1", "F0*", "B0", "B1", "B2*"}},
      {"0010000", {"B0", "B1", "B2*", "F0", "F1", "F2*"}},
      {"0110000", {"B2", "B1", "B0*", "F0", "F1", "F2*"}},
      {"1100000", {"F2", "F1", "F0*", "B2", "B1", "B0*"}},
  };
  for (const Case& c : cases) {
    PrintLayout* layout = Booklet(3);
    EXPECT_EQ(Order(layout, c.digits), c.order) << c.digits;
    PrintLayoutFree(layout);
  }
}

TEST(ManualDuplex, CopiesRunEachSideOncePerCopyWhenCollated) {
  PrintLayout* layout = Booklet(2, 2, true);
  // Collated copies repeat the whole run of one side before the other side starts, and only the
  // final F1 and the final B1 carry the last-sheet mark.
  EXPECT_EQ(Order(layout, "0000000"), (V{"F0", "F1", "F0", "F1*", "B0", "B1", "B0", "B1*"}));
  PrintLayoutFree(layout);
  layout = Booklet(2, 2, false);
  // Uncollated copies stay next to each other, so both copies of the pass's last sheet are marked.
  EXPECT_EQ(Order(layout, "1000000"), (V{"F1", "F1", "F0*", "F0*", "B0", "B0", "B1*", "B1*"}));
  PrintLayoutFree(layout);
}

// A one-sided layout ends after the fronts, but the first digit still reverses them.
TEST(ManualDuplex, OneSidedLayoutRunsOnce) {
  PrintLayoutParams p{};
  p.physical = PsRect{-1000, 1000, 1000, -1000};
  p.pageRect = p.physical;
  p.pageCount = 3;
  p.copies = 1;
  PrintLayoutSetKind(&p, 1, 1, 1);
  PrintLayout* layout = PrintLayoutAlloc();
  PrintLayoutBuild(layout, &p);
  EXPECT_EQ(Order(layout, "1000000"), (V{"F2", "F1", "F0*"}));
  PrintLayoutFree(layout);
}

TEST_F(DuplexTest, DigitsFromTheIniFile) {
  PrintJob* job = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
  char name[] = "Laser";
  job->printerName = name;
  PmDuplexDigits d;
  // Nothing is stored for this printer yet, so the read returns 0 and d is not looked at.
  EXPECT_EQ(PmReadDuplexSettings(job, &d), 0);
  // The last text has twelve characters, of which the first seven count. The colon directly
  // follows '9' in ASCII and so tests the upper bound, while 3 and 9 keep their value and are not
  // reduced to 1.
  struct Case {
    const char* value;
    int digits[7];
  } cases[] = {
      {"1011010", {1, 0, 1, 1, 0, 1, 0}},
      {"10", {1, 0, 0, 0, 0, 0, 0}},          // short: the rest are 0
      {"1x3-:9999999", {1, 0, 3, 0, 0, 9, 9}},  // not digits: 0
  };
  const char* section = RtLoadString(12933);
  ASSERT_STRNE(section, "");
  for (const Case& c : cases) {
    WritePrivateProfileStringA(section, "Laser", c.value, PmGetIniPath());
    ASSERT_EQ(PmReadDuplexSettings(job, &d), 1) << c.value;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(d.d[i], c.digits[i]) << c.value << " digit " << i;
  }
  // An empty value counts as no settings, just like a missing entry.
  WritePrivateProfileStringA(section, "Laser", "", PmGetIniPath());
  EXPECT_EQ(PmReadDuplexSettings(job, &d), 0);
  PmDuplexDigits written = Digits("0110001");
  PmWriteDuplexSettings("Laser", &written);
  ASSERT_EQ(PmReadDuplexSettings(job, &d), 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d.d[i], written.d[i]);
  std::free(job);
}

}  // namespace

#include "printman/psemit.h"

namespace {

TEST(ManualDuplex, ArrowPointsUpOrDown) {
  POINT up[7], down[7];
  PmDuplexArrowPoints(100, 200, 300, 600, false, up);
  PmDuplexArrowPoints(100, 200, 300, 600, true, down);
  // POINT has no equality operator, so the points are copied into pairs that can be compared.
  std::vector<std::pair<long, long>> a, b;
  for (const POINT& p : up) a.push_back({p.x, p.y});
  for (const POINT& p : down) b.push_back({p.x, p.y});
  using P = std::vector<std::pair<long, long>>;
  // The centre of the box is x = (100 + 300) / 2 = 200 and y = (200 + 600) / 2 = 400. The second
  // edge of the shaft lies 5 to the right. Turning the arrow only swaps 200 and 600 in y.
  EXPECT_EQ(a, (P{{200, 600}, {200, 400}, {100, 400}, {200, 200}, {300, 400}, {205, 400}, {205, 600}}));
  EXPECT_EQ(b, (P{{200, 200}, {200, 400}, {100, 400}, {200, 600}, {300, 400}, {205, 400}, {205, 200}}));
}

TEST_F(DuplexTest, CancelClosesAnOpenStringAndQuits) {
  PrintFile file(ConfigFile("cancel.ps"));
  PrintJob* job = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
  PsEngineState* engine = static_cast<PsEngineState*>(std::calloc(1, sizeof(PsEngineState)));
  job->jobOptions = PJ_ROUTE_PSFILE;
  job->output = file.handle();
  // With a string open, PostScript would take the quit as string text, so the first cancel must
  // write ")" before it. That call also clears the flag, which is why the second cancel writes no
  // parenthesis.
  engine->stringOpen = 1;
  PsCancelJob(job, engine);
  PsCancelJob(job, engine);
  EXPECT_EQ(file.Text(), ")\r\n%Job cancelled\r\nquit\r\n\r\n%Job cancelled\r\nquit\r\n\r\n");
  EXPECT_EQ(engine->stringOpen, 0);
  std::free(engine);
  std::free(job);
}

}  // namespace
