// The PostScript preferences dialog: what it shows of the job, what OK
// stores, and the style items it notes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "printman/pmstyle.h"
#include "printman/reslist.h"
#include "printman/ui/pspref.h"
#include "suite/controls/nbxapi.h"
#include "tests/printman/ui/pmuifix.h"

namespace {

// Items passed to the noteChange hook, in call order. It is global because the hook is a lambda
// without captures and cannot reach the fixture.
std::vector<int> gNoted;

// Text typed into a numbox's edit field.
void Type(HWND d, int id, const char* text) {
  // The text goes into the numbox's inner edit window and not through NbxSetValue, so the dialog
  // has to parse and limit it as it does typed input. A failed ASSERT leaves only this helper, not
  // the calling test.
  WNumbox* nb = NbxFromDlgItem(d, id);
  ASSERT_NE(nb, nullptr);
  SetWindowTextA(nb->m_edit.m_hWnd, text);
}

// Installs a noteChange hook that records the item numbers in gNoted, emptied before each test.
// The hook is removed before the base class tears down, so it does not outlive the test that set
// it.
class PsPrefTest : public PrintUiTest {
 protected:
  void SetUp() override {
    PrintUiTest::SetUp();
    gNoted.clear();
    PrintStyleHooks hooks{};
    hooks.noteChange = [](PrintJob*, HWND, int item) { gNoted.push_back(item); };
    PrintStyleSetHooks(&hooks);
  }
  void TearDown() override {
    PrintStyleSetHooks(nullptr);
    PrintUiTest::TearDown();
  }
  void AddResourceName() {
    ASSERT_TRUE(ResListAddString(job_->engine->nameList, "logo.tif"));
  }
};

TEST_F(PsPrefTest, FlatnessIsStoredAsHundredthsAndRaisedToItsMinimum) {
  job_->flatness = 100;
  double shown = 0;
  Steps({[&](HWND d) {
    shown = NbxGetValue(d, 1004, UNIT_NUMBER);
    NbxSetValue(d, 1004, 1.25, UNIT_NUMBER);
    Click(d, IDOK);
  }});
  ASSERT_EQ(PsPrefRun(nullptr, job_), IDOK);
  EXPECT_DOUBLE_EQ(shown, 1.0);
  EXPECT_EQ(job_->flatness, 125);
  // Comparing the whole vector checks two things: item 39 was noted once, and no other item was
  // noted with it.
  EXPECT_EQ(gNoted, std::vector<int>{39});

  gNoted.clear();
  Steps({[&](HWND d) {
    Type(d, 1004, "0.1");
    Click(d, IDOK);
  }});
  ASSERT_EQ(PsPrefRun(nullptr, job_), IDOK);
  EXPECT_EQ(job_->flatness, 20);
}

// The limit is clamped to 20 through 20000 rather than refused: 5 becomes 20, 99999 becomes 20000,
// and both dialogs still end with OK. The cases share one job, so each starts from the limit
// stored by the one before.
TEST_F(PsPrefTest, ThePointLimitKeepsToItsRange) {
  struct Case {
    const char* typed;
    int expect;
  } cases[] = {{"5", 20}, {"20", 20}, {"12345", 12345}, {"99999", 20000}};
  for (const Case& c : cases) {
    Steps({[&](HWND d) {
      Type(d, 1000, c.typed);
      Click(d, IDOK);
    }});
    ASSERT_EQ(PsPrefRun(nullptr, job_), IDOK);
    EXPECT_EQ(job_->pathPointLimit, c.expect) << c.typed;
  }
}

// With an empty name list the stored 0x100 counts for nothing: box 1009 is clear and disabled, and
// OK removes the bit, which is noted as a change of item 49.
TEST_F(PsPrefTest, ImageLinksFollowTheResourceNames) {
  job_->outputOptions |= 0x100;
  bool checked = true, enabled = true;
  Steps({[&](HWND d) {
    checked = Checked(d, 1009);
    enabled = Enabled(d, 1009);
    Click(d, IDOK);
  }});
  ASSERT_EQ(PsPrefRun(nullptr, job_), IDOK);
  EXPECT_FALSE(checked);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(job_->outputOptions & 0x100);
  EXPECT_EQ(gNoted, std::vector<int>{49});

  // The first OK has just cleared 0x100, yet one name in the list is enough to show 1009 checked
  // and to set the bit again. The box therefore follows the list and not the stored bit.
  AddResourceName();
  gNoted.clear();
  Steps({[&](HWND d) {
    checked = Checked(d, 1009);
    enabled = Enabled(d, 1009);
    Click(d, IDOK);
  }});
  ASSERT_EQ(PsPrefRun(nullptr, job_), IDOK);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(job_->outputOptions & 0x100);
  EXPECT_EQ(gNoted, std::vector<int>{49});
}

// Box 1002 enables and disables 1003, but does not change what 1003 holds. With 1002 off at OK,
// 0x8000000 goes and 0x4000000 stays, so only item 42 is noted.
TEST_F(PsPrefTest, FontDownloadEnablesFontHandling) {
  job_->layoutOptions |= 0x8000000 | 0x4000000;
  bool before = false, after = true, again = false;
  Steps({[&](HWND d) {
    before = Enabled(d, 1003);
    CheckDlgButton(d, 1002, BST_UNCHECKED);
    Click(d, 1002);
    after = Enabled(d, 1003);
    CheckDlgButton(d, 1002, BST_CHECKED);
    Click(d, 1002);
    again = Enabled(d, 1003);
    CheckDlgButton(d, 1002, BST_UNCHECKED);
    Click(d, 1002);
    Click(d, IDOK);
  }});
  ASSERT_EQ(PsPrefRun(nullptr, job_), IDOK);
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_TRUE(again);
  EXPECT_FALSE(job_->layoutOptions & 0x8000000);
  // 1003 is stored as it stands.
  EXPECT_TRUE(job_->layoutOptions & 0x4000000);
  EXPECT_EQ(gNoted, std::vector<int>{42});

  // 0x8000000 is already off from the run above, so this checks the state on opening: 1003 has to
  // be disabled before any click on 1002.
  job_->layoutOptions &= ~0x4000000u;
  bool disabled = false;
  Steps({[&](HWND d) {
    disabled = !Enabled(d, 1003);
    Click(d, IDCANCEL);
  }});
  ASSERT_EQ(PsPrefRun(nullptr, job_), IDCANCEL);
  EXPECT_TRUE(disabled);
}

// Each row names a box, the option word and bit it stands for, and the item it notes. The bit is
// flipped from whatever the job holds, so the test does not depend on the default settings.
TEST_F(PsPrefTest, EverySwitchReachesItsBitAndOkWithoutChangesNotesNothing) {
  struct Case {
    int id;
    bool layout;
    uint32_t bit;
    int item;
  } cases[] = {{1005, true, 0x100, 40},   {1001, false, 0x800, 44},  {1007, false, 0x200, 41},
               {1008, false, 0x400, 47},  {1010, false, 0x80, 48},   {1011, false, 0x1000, 45},
               {1012, false, 0x2000, 46}};
  // This run comes before any switch is flipped, because it needs a dialog that shows the job as
  // it stands.
  Steps({[&](HWND d) { Click(d, IDOK); }});
  ASSERT_EQ(PsPrefRun(nullptr, job_), IDOK);
  EXPECT_TRUE(gNoted.empty());
  for (const Case& c : cases) {
    uint32_t& word = c.layout ? job_->layoutOptions : job_->outputOptions;
    bool was = (word & c.bit) != 0;
    gNoted.clear();
    // Starts as the opposite of the expected value, so the check below fails if the step does not
    // run.
    bool shown = !was;
    Steps({[&](HWND d) {
      shown = Checked(d, c.id);
      CheckDlgButton(d, c.id, was ? BST_UNCHECKED : BST_CHECKED);
      Click(d, IDOK);
    }});
    ASSERT_EQ(PsPrefRun(nullptr, job_), IDOK);
    EXPECT_EQ(shown, was) << c.id;
    EXPECT_EQ((word & c.bit) != 0, !was) << c.id;
    EXPECT_EQ(gNoted, std::vector<int>{c.item}) << c.id;
  }
  // Cancel changes nothing.
  uint32_t out = job_->outputOptions;
  Steps({[&](HWND d) {
    CheckDlgButton(d, 1001, Checked(d, 1001) ? BST_UNCHECKED : BST_CHECKED);
    Click(d, IDCANCEL);
  }});
  ASSERT_EQ(PsPrefRun(nullptr, job_), IDCANCEL);
  EXPECT_EQ(job_->outputOptions, out);
}

TEST_F(PsPrefTest, WithoutTheSheetsHookTheJobsStyleIsMarked) {
  PrintStyleSetHooks(nullptr);
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  // Only item 38, the point limit, is held by the style. Changing box 1000 therefore has to mark
  // the style as changed even with no hook to pass the note on to.
  BitSetSet(job_->style.mask, 38, true);
  job_->styleChanged = 0;
  Steps({[&](HWND d) {
    Type(d, 1000, "400");
    Click(d, IDOK);
  }});
  ASSERT_EQ(PsPrefRun(nullptr, job_), IDOK);
  EXPECT_EQ(job_->styleChanged, 1);
}

}  // namespace
