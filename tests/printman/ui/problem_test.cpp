// The print-problem box behind the PostScript engine's hook.
#include <gtest/gtest.h>

#include <string>

#include "printman/ui/psproblem.h"
#include "psengine/pscheck.h"
#include "suite/runtime/rtstring.h"
#include "tests/printman/ui/pmuifix.h"

namespace {

// Connects the dialog to the engine's hook for each test and takes the hook out again before the
// base class tears the job down, so no later test runs into it.
class ProblemTest : public PrintUiTest {
 protected:
  void SetUp() override {
    PrintUiTest::SetUp();
    PsProblemDialogConnect();
  }
  void TearDown() override {
    PsSetProblemHooks(nullptr);
    PrintUiTest::TearDown();
  }
};

// Each kind has a block of 16 string numbers of which the first ten are shown in controls 5906 to
// 5915. A kind of 2 starts at 12304 + 32 = 12336 and ends at 12345.
TEST_F(ProblemTest, EachKindShowsItsTenTexts) {
  for (int kind = PS_WARN_POINTS; kind <= PS_WARN_BANDING; ++kind) {
    std::vector<std::string> texts;
    Steps({[&](HWND d) {
      for (int i = 0; i < 10; ++i) texts.push_back(Text(d, 5906 + i));
      Click(d, PS_PROBLEM_PRINT);
    }});
    // Starts as TRUE, so the FALSE below shows that the dialog wrote the value.
    BOOL noMore = TRUE;
    EXPECT_EQ(PsPrintProblemDialog(kind, TRUE, job_, &noMore), PS_PROBLEM_PRINT);
    EXPECT_FALSE(noMore);
    ASSERT_EQ(texts.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(texts[i], RtLoadString(12304 + 16 * kind + i)) << kind << " " << i;
    EXPECT_FALSE(texts[0].empty());
  }
}

TEST_F(ProblemTest, SkipFollowsTheRecordAndCancelAbortsTheJob) {
  bool enabled = true;
  Steps({[&](HWND d) {
    enabled = Enabled(d, PS_PROBLEM_SKIP);
    Click(d, PS_PROBLEM_SKIP);  // refused while disabled
    Click(d, PS_PROBLEM_CANCEL);
  }});
  // The third-from-last choice, FALSE, disables Skip, so the click on it leaves the box open and
  // Cancel is what ends it. A null noMore is accepted here.
  EXPECT_EQ(PsPrintProblemDialog(PS_WARN_COMPLEX_FILL, FALSE, job_, nullptr), PS_PROBLEM_CANCEL);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(job_->abortFlag, 1);

  // Cancel has set the flag to 1. It is cleared so that the 0 checked after Skip belongs to the
  // second run.
  job_->abortFlag = 0;
  Steps({[&](HWND d) {
    enabled = Enabled(d, PS_PROBLEM_SKIP);
    Click(d, PS_PROBLEM_SKIP);
  }});
  EXPECT_EQ(PsPrintProblemDialog(PS_WARN_COMPLEX_FILL, TRUE, job_, nullptr), PS_PROBLEM_SKIP);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(job_->abortFlag, 0);
}

TEST_F(ProblemTest, DoNotWarnAgainReachesTheCaller) {
  Steps({[&](HWND d) {
    CheckDlgButton(d, PS_PROBLEM_NOWARN, BST_CHECKED);
    Click(d, PS_PROBLEM_NOWARN);
    Click(d, PS_PROBLEM_PRINT);
  }});
  BOOL noMore = FALSE;
  EXPECT_EQ(PsPrintProblemDialog(PS_WARN_BANDING, TRUE, job_, &noMore), PS_PROBLEM_PRINT);
  EXPECT_TRUE(noMore);
  // Closing the box prints.
  Steps({[&](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
  // noMore still holds TRUE from the first run, so FALSE afterwards shows that it is written again
  // on closing, and the unset abort flag shows that closing is not a cancel.
  EXPECT_EQ(PsPrintProblemDialog(PS_WARN_BANDING, TRUE, job_, &noMore), PS_PROBLEM_PRINT);
  EXPECT_FALSE(noMore);
  EXPECT_EQ(job_->abortFlag, 0);
}

}  // namespace
