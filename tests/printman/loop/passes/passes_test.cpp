// Manual duplex in the print loop: the two passes, the test sheet and the
// print wizard.
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "platform/kernel/profile.h"
#include "printman/pmini.h"
#include "tests/printman/loop/loopfix.h"

namespace {

class DuplexLoopTest : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    AddPrinter("Laser PS", "PostScript=1;Duplex=0");
    // Twelve pages on six sides mean several callbacks a side, so a repeat of the last name is
    // skipped. testSheetBefore_ grows in step with sheets_ and tells, per side, whether a test
    // sheet had started by then.
    during_ = [this](PrintJob* job, bool printing) {
      if (!printing) return;
      PrintLayout* layout = static_cast<PrintLayout*>(job->layout);
      std::string sheet = std::string(layout->side ? "B" : "F") + std::to_string(job->layoutPass->sheetIndex);
      if (sheets_.empty() || sheets_.back() != sheet) {
        sheets_.push_back(sheet);
        testSheetBefore_.push_back(HasTestSheet());
      }
    };
  }
  // A booklet of 12 pages: three two-sided sheets.
  PrintRequest* Booklet() {
    PrintRequest* r = Request(12, false);
    r->layoutKind = 3;
    return r;
  }
  // Stays true once such a document has started, until the log is cleared.
  static bool HasTestSheet() {
    for (const std::string& line : GdiDocumentLog())
      if (line == "start ") return true;  // the test and blank sheets' documents have no name
    return false;
  }
  // Puts a script in the wizard's place; it needs the execute bit to run and takes its settings
  // from the environment, so call this before PmPrint.
  void InstallWizard() {
    char folder[260];
    CfgGetProgramsDir(folder, sizeof folder);
    std::string path = std::string(folder) + "/" PM_WIZARD_PROGRAM;
    testsupport::WriteFileBytes(path, testsupport::ReadFileBytes("prwizard.sh"));
    chmod(path.c_str(), 0755);
    setenv("PRWIZARD_INI", PmGetIniPath(), 1);
    setenv("PRWIZARD_ARGS", ConfigFile("wizard-args").c_str(), 1);
  }
  // The environment belongs to the whole process, so values left here would reach the tests that
  // follow.
  void TearDown() override {
    unsetenv("PRWIZARD_INI");
    unsetenv("PRWIZARD_ARGS");
    unsetenv("PRWIZARD_DIGITS");
    LoopTest::TearDown();
  }
  std::vector<std::string> sheets_;
  std::vector<bool> testSheetBefore_;
};

using V = std::vector<std::string>;

TEST_F(DuplexLoopTest, TheDigitsGiveTheOrderOfTheTwoPasses) {
  struct Case {
    const char* digits;
    V order;
  } cases[] = {
      {"1000001", {"F2", "F1", "F0", "B0", "B1", "B2"}},
      {"0010001", {"B0", "B1", "B2", "F0", "F1", "F2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    sheets_.clear();
    PmDuplexDigits d{};
    // Character i becomes d[i]: "1000001" sets d[0] and d[6] and gives the fronts in reverse, then
    // the backs; "0010001" sets d[2] and d[6], and the backs come first.
    for (int i = 0; i < 7; ++i) d.d[i] = c.digits[i] - '0';
    PmWriteDuplexSettings("Laser PS", &d);
    EXPECT_EQ(PmPrint(Booklet()), 1);
    EXPECT_EQ(sheets_, c.order);
  }
}

TEST_F(DuplexLoopTest, TheTestSheetComesFirstOrAtThePause) {
  PmDuplexDigits d{};
  d.d[3] = 1;
  d.d[6] = 1;
  PmWriteDuplexSettings("Laser PS", &d);
  EXPECT_EQ(PmPrint(Booklet()), 1);
  ASSERT_EQ(testSheetBefore_.size(), 6u);
  EXPECT_TRUE(testSheetBefore_[0]);

  sheets_.clear();
  testSheetBefore_.clear();
  // Without this the first run's nameless document would still be found and every entry would be
  // true.
  GdiClearDocumentLog();
  d.d[3] = 0;
  PmWriteDuplexSettings("Laser PS", &d);
  EXPECT_EQ(PmPrint(Booklet()), 1);
  ASSERT_EQ(testSheetBefore_.size(), 6u);
  // Three fronts print before the pause; the test sheet comes there, so just the three backs see
  // it.
  EXPECT_EQ(testSheetBefore_, (std::vector<bool>{false, false, false, true, true, true}));
}

TEST_F(DuplexLoopTest, CancelAtTheFirstQuestionPrintsNothing) {
  PmDuplexDigits d{};
  d.d[6] = 1;
  PmWriteDuplexSettings("Laser PS", &d);
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  PmPrint(Booklet());
  EXPECT_TRUE(sheets_.empty());
}

TEST_F(DuplexLoopTest, CancelAtThePausePrintsOnlyTheFirstSide) {
  PmDuplexDigits d{};
  d.d[3] = 1;
  d.d[6] = 1;
  PmWriteDuplexSettings("Laser PS", &d);
  // Answers are taken in the order queued: OK lets the first side print, Cancel meets the question
  // at the pause.
  HeadlessQueueMessageBoxAnswer(IDOK);
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  PmPrint(Booklet());
  EXPECT_EQ(sheets_, (V{"F0", "F1", "F2"}));
}

// Without settings the print wizard is asked; the stand-in stores the
// digits it is given for the printer named by its one argument.
TEST_F(DuplexLoopTest, TheWizardGetsThePrinterNameAsOneArgument) {
  InstallWizard();
  setenv("PRWIZARD_DIGITS", "1000001", 1);
  EXPECT_EQ(PmPrint(Booklet()), 1);
  // The name "Laser PS" holds a space, so a split at it would give two arguments.
  EXPECT_EQ(testsupport::ReadFileBytes(ConfigFile("wizard-args")), "1\n");
  EXPECT_EQ(sheets_, (V{"F2", "F1", "F0", "B0", "B1", "B2"}));
}

TEST_F(DuplexLoopTest, WithoutSettingsTheSheetsPrintInPlainOrder) {
  InstallWizard();  // a wizard that stores nothing
  EXPECT_EQ(PmPrint(Booklet()), 1);
  // Kept for the run below without a wizard, which must give the same six sides.
  V plain = sheets_;
  ASSERT_EQ(plain.size(), 6u);
  unsetenv("PRWIZARD_ARGS");
  char folder[260];
  CfgGetProgramsDir(folder, sizeof folder);
  std::remove((std::string(folder) + "/" PM_WIZARD_PROGRAM).c_str());  // no wizard at all
  sheets_.clear();
  EXPECT_EQ(PmPrint(Booklet()), 1);
  EXPECT_EQ(sheets_, plain);
  EXPECT_EQ(plain.front(), "F0");
}

}  // namespace
