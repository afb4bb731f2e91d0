// The save-style dialog over a stand-in sheet with the style combo 5050
// and the delete button 5052.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "printman/pmstyle.h"
#include "printman/ui/pmstyledlg.h"
#include "printman/ui/pmstylesheet.h"
#include "suite/controls/checktree.h"
#include "suite/runtime/rtstring.h"
#include "tests/printman/ui/pmuifix.h"

namespace {

// Counts calls of the storePages hook. It is global because that lambda captures nothing, and
// SetUp sets it back to 0.
int gStored = 0;

// Builds a small sheet with just the two controls that the style code looks for, installs a
// counting storePages hook and gives the job the default mask. The job carries the name "Draft",
// but no style of that name is stored yet, so tests that need one save it themselves.
class SaveStyleTest : public PrintUiTest {
 protected:
  void SetUp() override {
    PrintUiTest::SetUp();
    sheet_ = TopLevel();
    combo_ = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 100, 100, sheet_,
                             reinterpret_cast<HMENU>(5050), nullptr, nullptr);
    // The delete button starts disabled, so a test that finds it enabled knows that the style code
    // did it.
    remove_ = CreateWindowExA(0, "BUTTON", "Delete", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 110, 50, 14, sheet_,
                              reinterpret_cast<HMENU>(5052), nullptr, nullptr);
    ASSERT_NE(combo_, nullptr);
    gStored = 0;
    PrintStyleHooks hooks{};
    hooks.storePages = [](PrintJob*, HWND) { ++gStored; };
    PrintStyleSetHooks(&hooks);
    PrintStyleDefaultMask(job_->style.mask);
    std::snprintf(job_->style.name, sizeof job_->style.name, "Draft");
  }
  void TearDown() override {
    PrintStyleSetHooks(nullptr);
    DestroyWindow(sheet_);
    PrintUiTest::TearDown();
  }
  static WCheckTree* Tree(HWND d) { return WCheckTree::FromTree(GetDlgItem(d, 5181)); }
  static void SetName(HWND d, const char* name) { SetDlgItemTextA(d, 5180, name); }
  HWND sheet_ = nullptr, combo_ = nullptr, remove_ = nullptr;
};

// Follows one save from start to end: the dialog opens with the job's style name, the tree shows
// the mask, and OK stores the pages, writes the edited mask and name to the job, saves the style
// and updates the sheet behind it.
TEST_F(SaveStyleTest, OkSavesTheCheckedItemsUnderANewName) {
  std::string shown;
  // The states start at -1, a value the checks below do not accept, so a step that stops early
  // cannot pass.
  int groups = 0, held = -1, notHeld = -1;
  Steps({[&](HWND d) {
    shown = Text(d, 5180);
    WCheckTree* tree = Tree(d);
    ASSERT_NE(tree, nullptr);
    // TVGN_ROOT gives the first top-level item and TVGN_NEXT its siblings, so the loop counts the
    // groups alone and not the items inside them.
    HTREEITEM root = reinterpret_cast<HTREEITEM>(SendDlgItemMessageA(d, 5181, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (HTREEITEM g = root; g;
         g = reinterpret_cast<HTREEITEM>(
             SendDlgItemMessageA(d, 5181, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(g))))
      ++groups;
    held = tree->GetStateByText(RtLoadString(12792));     // item 21, in the default mask
    notHeld = tree->GetStateByText(RtLoadString(12810));  // item 31, not in it
    // Leave the separations out and take the fountain steps in.
    tree->SetItemState(tree->FindItemByText(RtLoadString(12792)), 0);
    // One item is taken out and one put in, so both directions of an edit have to reach the mask:
    // item 21 goes from held to not held, item 31 the other way.
    tree->SetItemState(tree->FindItemByText(RtLoadString(12810)), 1);
    SetName(d, "Fine");
    Click(d, IDOK);
  }});
  ASSERT_EQ(PrintStyleSaveRun(sheet_, job_), IDOK);
  EXPECT_EQ(shown, "Draft");
  EXPECT_EQ(groups, 6);
  EXPECT_EQ(held, 1);
  EXPECT_EQ(notHeld, 0);
  EXPECT_EQ(gStored, 1);
  EXPECT_FALSE(PrintStyleHoldsItem(job_, 21));
  EXPECT_TRUE(PrintStyleHoldsItem(job_, 31));
  EXPECT_STREQ(job_->style.name, "Fine");
  EXPECT_TRUE(PrintStyleExists(job_, "Fine"));
  // Saving under a new name also adds it to the sheet's combo, selects it and enables the delete
  // button, without the sheet being opened again.
  ASSERT_EQ(SendMessageA(combo_, CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(IsWindowEnabled(remove_));
  // The loaded style holds what the tree said.
  job_->jobOptions |= PJ_JOB_SEPARATIONS;
  // Item 21 was left out of the style, so loading must not touch the separations bit that was set
  // just before. Item 31 was saved in the mask and is held again after the load.
  ASSERT_TRUE(PrintStyleLoad(job_, "Fine"));
  EXPECT_TRUE(job_->jobOptions & PJ_JOB_SEPARATIONS);
  EXPECT_TRUE(PrintStyleHoldsItem(job_, 31));
}

// The refused OK leaves the dialog open, which is why a second step gets to run and has to cancel
// it. No style is stored, and the storePages hook is not called either.
TEST_F(SaveStyleTest, AnInvalidNameKeepsTheDialogOpen) {
  size_t boxes = 0;
  Steps({[&](HWND d) {
           SetName(d, "A[1]");
           Click(d, IDOK);
         },
         [&](HWND d) {
           boxes = HeadlessMessageBoxes().size();
           Click(d, IDCANCEL);
         }});
  EXPECT_EQ(PrintStyleSaveRun(sheet_, job_), IDCANCEL);
  ASSERT_EQ(boxes, 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(12679));
  EXPECT_FALSE(PrintStyleExists(job_, "A[1]"));
  EXPECT_EQ(gStored, 0);
}

TEST_F(SaveStyleTest, AnExistingNameAsksFirst) {
  // "Draft" is put into the combo only and is not a stored style, and the question still comes.
  // After No it is still not stored.
  SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Draft"));
  // The answer has to be queued before the dialog runs, because the question comes up inside the
  // click on OK. No keeps the dialog open, so the second step cancels it.
  HeadlessQueueMessageBoxAnswer(IDNO);
  Steps({[&](HWND d) { Click(d, IDOK); }, [&](HWND d) { Click(d, IDCANCEL); }});
  EXPECT_EQ(PrintStyleSaveRun(sheet_, job_), IDCANCEL);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  char expect[200];
  std::snprintf(expect, sizeof expect, RtLoadString(12674), "Draft");
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, expect);
  EXPECT_FALSE(PrintStyleExists(job_, "Draft"));
  HeadlessQueueMessageBoxAnswer(IDYES);
  Steps({[&](HWND d) { Click(d, IDOK); }});
  EXPECT_EQ(PrintStyleSaveRun(sheet_, job_), IDOK);
  EXPECT_TRUE(PrintStyleExists(job_, "Draft"));
  // The name was in the combo already, so a confirmed save must not add it a second time.
  EXPECT_EQ(SendMessageA(combo_, CB_GETCOUNT, 0, 0), 1);
}

TEST_F(SaveStyleTest, AHeldSettingEmptiesTheComboAndAnotherLeavesIt) {
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  // The styles hold item 39 alone. That makes item 39 the setting that breaks the match with the
  // loaded style, and item 38 one that the style does not care about.
  BitSetSet(job_->style.mask, 39, true);
  ASSERT_TRUE(PrintStyleSave(job_, "Draft"));
  ASSERT_TRUE(PrintStyleSave(job_, "Final"));
  ASSERT_TRUE(PrintStyleLoad(job_, "Draft"));
  // Fills the combo from the stored styles, shows the loaded one as its text and enables the
  // delete button, which is the state the notes below start from.
  PrintStyleInitControls(job_, sheet_);
  ASSERT_EQ(SendMessageA(combo_, CB_GETCOUNT, 0, 0), 2);
  char text[64] = "";
  GetWindowTextA(combo_, text, sizeof text);
  EXPECT_STREQ(text, "Draft");
  EXPECT_TRUE(IsWindowEnabled(remove_));
  // The point limit is not in the style: nothing changes.
  PrintStyleSheetConnect();
  // Item 38 is not in the mask, so the note leaves the combo text and styleChanged alone.
  PrintStyleNoteSetting(job_, sheet_, 38);
  GetWindowTextA(combo_, text, sizeof text);
  EXPECT_STREQ(text, "Draft");
  EXPECT_EQ(job_->styleChanged, 0);
  // The flatness is.
  PrintStyleNoteSetting(job_, sheet_, 39);
  // Item 39 is in the mask, so the same call now empties the combo, sets styleChanged and disables
  // the delete button: the settings no longer match a named style.
  GetWindowTextA(combo_, text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(job_->styleChanged, 1);
  EXPECT_FALSE(IsWindowEnabled(remove_));
  // Filled again, a changed style still shows no name.
  PrintStyleComboFill(job_, sheet_, 5050);
  // "Draft" is in the list again, but styleChanged is still 1, so no entry may be selected.
  EXPECT_EQ(SendMessageA(combo_, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(SaveStyleTest, DeleteAsksAndRemovesTheStyle) {
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  BitSetSet(job_->style.mask, 39, true);
  ASSERT_TRUE(PrintStyleSave(job_, "Draft"));
  PrintStyleInitControls(job_, sheet_);
  // The combo text names no stored style. The box that comes up has to mention that name, and the
  // stored "Draft" stays.
  SetWindowTextA(combo_, "Nothing");
  PrintStyleDelete(job_, sheet_);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes()[0].text.find("Nothing"), std::string::npos);
  SendMessageA(combo_, CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL sends no notification, so the button's state is brought up to date by a direct
  // call.
  PrintStyleEnableDelete(job_, sheet_);
  EXPECT_TRUE(IsWindowEnabled(remove_));
  HeadlessQueueMessageBoxAnswer(IDNO);
  PrintStyleDelete(job_, sheet_);
  EXPECT_TRUE(PrintStyleExists(job_, "Draft"));
  // Yes removes the style from the store and from the combo. With nothing left to choose, the
  // delete button goes back to disabled.
  HeadlessQueueMessageBoxAnswer(IDYES);
  PrintStyleDelete(job_, sheet_);
  EXPECT_FALSE(PrintStyleExists(job_, "Draft"));
  EXPECT_EQ(SendMessageA(combo_, CB_GETCOUNT, 0, 0), 0);
  EXPECT_FALSE(IsWindowEnabled(remove_));
}

}  // namespace

namespace {

// The style combo's items drawn on a white memory page: dark text pixels
// in the item's rectangle, or none.
int DarkPixelsOfItem(HWND combo, UINT itemId, UINT state) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen DC because a new memory DC holds a monochrome 1 x 1 bitmap,
  // and a bitmap compatible with that would have no colours.
  HBITMAP page = CreateCompatibleBitmap(screen, 120, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, page);
  RECT all{0, 0, 120, 20};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The structure is filled as Windows would for an owner-drawn combo, so the drawing function can
  // be called directly, without waiting for a paint. The rectangle covers the whole page.
  DRAWITEMSTRUCT item{ODT_COMBOBOX, 5002, itemId, ODA_DRAWENTIRE, state, combo, dc, RECT{0, 0, 120, 20}, 0};
  StyleComboDrawItem(&item);
  int dark = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 120; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      // The three channels of white add up to 765 and those of black to 0. Below 300 counts as
      // dark, so mid-grey, at 3 x 128 = 384, does not.
      dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
    }
  // The old bitmap is selected back first, because a bitmap cannot be deleted while it is selected
  // into a DC.
  SelectObject(dc, old);
  DeleteObject(page);
  DeleteDC(dc);
  return dark;
}

// An item number of -1 means that nothing is selected. It draws "(none)" only when
// ODS_COMBOBOXEDIT says that the edit field is being drawn. The same number as a list item leaves
// the page white.
TEST_F(SaveStyleTest, TheStyleComboDrawsItsEntriesAndNamesNoStyleInItsField) {
  SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Draft"));
  EXPECT_GT(DarkPixelsOfItem(combo_, 0, 0), 5) << "the entry's text";
  EXPECT_GT(DarkPixelsOfItem(combo_, static_cast<UINT>(-1), ODS_COMBOBOXEDIT), 5) << "\"(none)\" in the field";
  EXPECT_EQ(DarkPixelsOfItem(combo_, static_cast<UINT>(-1), 0), 0) << "an empty list item draws nothing";
}

}  // namespace
