// Print styles in halvoprn.ini: what a style holds, what loading it
// changes, the ranges of the values read back, and the names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "printman/pmstyle.h"
#include "tests/printman/pmfix.h"

namespace {

// Gives each test a job titled Report on a page of 8.5 by 11 inches, and two ways past the style
// code into the ini file: SectionText reads what a save wrote, and PutKey plants values for a load
// to meet.
class StyleTest : public PrintTest {
 protected:
  // The base set-up runs first and its tear-down last, so the job lives wholly within the base
  // fixture's surroundings.
  void SetUp() override {
    PrintTest::SetUp();
    job_ = PrintJobCreate();
    // A fatal failure here skips the test body but not TearDown, which then passes a null job to
    // PrintJobDestroy; that is accepted.
    ASSERT_NE(job_, nullptr);
    // The title matters to later tests: it is the caption of the name warning and the name of the
    // style made on first use.
    std::snprintf(job_->title, sizeof job_->title, "Report");
    // At 254000 units to the inch this is 8.5 inches. The range test expects limits worked out
    // from this width.
    job_->physicalWidth = 2159000;
    job_->pageRect = {-1079500, 1397000, 1079500, -1397000};
    // The hooks are set without naming a job, so they are cleared before and after each test to
    // keep one test's hooks from reaching the next.
    PrintStyleSetHooks(nullptr);
  }
  void TearDown() override {
    PrintStyleSetHooks(nullptr);
    PrintJobDestroy(job_);
    PrintTest::TearDown();
  }
  // The lines of a style's section as the file holds them.
  std::string SectionText(const std::string& style) {
    std::string text = testsupport::ReadFileBytes(PrnIni());
    std::string head = "[PrintStyle " + style + "]";
    // This search minds the case, unlike the style functions, so the name must be spelled as it
    // was saved.
    size_t at = text.find(head);
    // A missing section gives an empty text, with which a check that a key is absent would pass;
    // tests therefore also look for a key that must be there.
    if (at == std::string::npos) return "";
    size_t end = text.find("\n[", at + head.size());
    // substr takes a length, not an end position, so the start and the heading are subtracted. The
    // last section of the file runs to its end.
    return text.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size());
  }
  void PutKey(const std::string& style, const char* key, const char* value) {
    WritePrivateProfileStringA(("PrintStyle " + style).c_str(), key, value, PrnIni().c_str());
  }
  PrintJob* job_ = nullptr;
};

TEST_F(StyleTest, MaskBitsAreOneBitEach) {
  uint8_t mask[10] = {};
  // Item 9 is bit 1 of byte 1, since 9 = 8 + 1, and item 49 is bit 1 of byte 6, since 49 = 48 + 1;
  // both bytes become 0x02.
  BitSetSet(mask, 9, true);
  BitSetSet(mask, 49, true);
  EXPECT_EQ(mask[1], 0x02);
  EXPECT_EQ(mask[6], 0x02);
  EXPECT_TRUE(BitSetTest(mask, 49));
  EXPECT_FALSE(BitSetTest(mask, 48));
  BitSetSet(mask, 9, false);
  EXPECT_EQ(mask[1], 0);
  PrintStyleDefaultMask(mask);
  // The default mask holds every item but these four. The item number is printed on failure, as
  // the loop would otherwise hide it.
  for (int i = 0; i < kPrintStyleItems; ++i)
    EXPECT_EQ(BitSetTest(mask, i), i != 19 && i != 23 && i != 31 && i != 48) << i;
}

TEST_F(StyleTest, ALayoutOnlyStyleLeavesTheSeparationsAlone) {
  // The mask is emptied first so that the save writes only the seven items set next.
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  for (int item : {11, 12, 13, 14, 15, 16, 17}) BitSetSet(job_->style.mask, item, true);
  job_->scaleX = job_->scaleY = 80;
  job_->layoutOptions |= PJ_LAY_TILING;
  job_->tileOverlap = 25400;
  ASSERT_TRUE(PrintStyleSave(job_, "Layout only"));
  std::string text = SectionText("Layout only");
  EXPECT_NE(text.find("ScaleX=80"), std::string::npos) << text;
  EXPECT_NE(text.find("Tiling=1"), std::string::npos) << text;
  EXPECT_EQ(text.find("Separations"), std::string::npos) << text;
  EXPECT_EQ(text.find("SpotToProcess"), std::string::npos) << text;
  EXPECT_EQ(text.find("FountainSteps"), std::string::npos) << text;

  // Another job with separations on and its own fountain steps.
  PrintJob* other = PrintJobCreate();
  // The page is made the same as the first job's because loaded values are limited by the page
  // size.
  other->physicalWidth = job_->physicalWidth;
  other->pageRect = job_->pageRect;
  other->jobOptions |= PJ_JOB_SEPARATIONS | PJ_JOB_SEPCOLOUR;
  other->layoutOptions |= PJ_LAY_SPOTTOPROCESS;
  other->fountainSteps = 77;
  // Styles are found whatever the case of the name, but the job keeps the spelling it was asked
  // for, as the name check below shows.
  ASSERT_TRUE(PrintStyleLoad(other, "layout ONLY"));
  EXPECT_EQ(other->scaleX, 80);
  EXPECT_TRUE(other->layoutOptions & PJ_LAY_TILING);
  EXPECT_EQ(other->tileOverlap, 25400);
  EXPECT_TRUE(other->jobOptions & PJ_JOB_SEPARATIONS);
  EXPECT_TRUE(other->jobOptions & PJ_JOB_SEPCOLOUR);
  EXPECT_TRUE(other->layoutOptions & PJ_LAY_SPOTTOPROCESS);
  EXPECT_EQ(other->fountainSteps, 77);
  EXPECT_TRUE(PrintStyleHoldsItem(other, 16));
  // The loaded style has no key for this item, so later changes to it do not count as changes to
  // the style.
  EXPECT_FALSE(PrintStyleHoldsItem(other, 21));
  EXPECT_STREQ(other->style.name, "layout ONLY");
  PrintJobDestroy(other);
}

TEST_F(StyleTest, FountainStepsAreHeldToThePrinterKind) {
  PutKey("Steps", "FountainSteps", "5000");
  // The limit follows the job's device flags at the time of the load, so the same stored 5000
  // gives 250 here and 2000 once the PostScript flag is set.
  job_->deviceFlags &= ~PJ_DEV_POSTSCRIPT;
  ASSERT_TRUE(PrintStyleLoad(job_, "Steps"));
  EXPECT_EQ(job_->fountainSteps, 250);
  job_->deviceFlags |= PJ_DEV_POSTSCRIPT;
  ASSERT_TRUE(PrintStyleLoad(job_, "Steps"));
  EXPECT_EQ(job_->fountainSteps, 2000);
  PutKey("Steps", "FountainSteps", "1");
  ASSERT_TRUE(PrintStyleLoad(job_, "Steps"));
  EXPECT_EQ(job_->fountainSteps, 2);
}

TEST_F(StyleTest, ValuesReadAreHeldToTheControlsRanges) {
  struct Case {
    const char* key;
    const char* value;
    // A pointer to member lets one table check different fields of the job.
    int PrintJob::*field;
    // For the huge ScaleX the quotient is 21176, the fraction dropped; the divisor is the
    // fixture's page width.
    int expect;
  } cases[] = {
      {"ScaleX", "0", &PrintJob::scaleX, 1},
      {"ScaleX", "-50", &PrintJob::scaleX, 1},
      {"ScaleX", "999999999", &PrintJob::scaleX, 45720000000LL / 2159000},
      {"TileOverlap", "-3", &PrintJob::tileOverlap, 0},
      {"TileOverlap", "99999999", &PrintJob::tileOverlap, 2159000},
      {"BleedWidth", "99999999", &PrintJob::bleedWidth, 2159000},
      {"MaxSpreadWidth", "99999", &PrintJob::maxSpreadWidth, 35277},
      {"SpreadTextLimit", "9999999", &PrintJob::spreadTextLimit, 705555},
      {"SpreadTextLimit", "-7", &PrintJob::spreadTextLimit, 0},
      {"Flatness", "5", &PrintJob::flatness, 20},
      {"Flatness", "123456", &PrintJob::flatness, 10000},
      {"PathPointLimit", "3", &PrintJob::pathPointLimit, 20},
      {"PathPointLimit", "70000", &PrintJob::pathPointLimit, 20000},
      {"PathPointLimit", "600", &PrintJob::pathPointLimit, 600},
  };
  for (const Case& c : cases) {
    // A null key deletes the whole section, so a key from the previous case cannot be loaded along
    // with this one.
    WritePrivateProfileStringA("PrintStyle Range", nullptr, nullptr, PrnIni().c_str());
    PutKey("Range", c.key, c.value);
    ASSERT_TRUE(PrintStyleLoad(job_, "Range")) << c.key;
    EXPECT_EQ(job_->*c.field, c.expect) << c.key << "=" << c.value;
  }
}

TEST_F(StyleTest, KeepProportionsGivesBothScalesTheOneStored) {
  PutKey("Half", "KeepProportions", "1");
  PutKey("Half", "ScaleX", "50");
  unsigned present = 0;
  int seenX = 0, seenY = 0;
  // The hook lambda captures nothing, so it reaches the test's locals through these static
  // pointers, which are set anew on each run.
  static unsigned* gPresent;
  static int *gX, *gY;
  gPresent = &present, gX = &seenX, gY = &seenY;
  PrintStyleHooks hooks{};
  hooks.pageEntriesApply = [](PrintJob*, unsigned p, int x, int y) { *gPresent = p, *gX = x, *gY = y; };
  PrintStyleSetHooks(&hooks);
  int pages = 1;
  PageEntry entry{};
  job_->pageEntries = &entry;
  job_->pageList = &pages;
  // Cleared so that keeping proportions can come only from the stored key, not from the job's
  // earlier state.
  job_->layoutOptions &= ~PJ_LAY_PROPORTIONAL;
  // The result is kept and asserted later. Returning here would leave the job pointing at the
  // local page entry and list when TearDown destroys it.
  bool loaded = PrintStyleLoad(job_, "Half");
  job_->pageEntries = nullptr;
  job_->pageList = nullptr;
  ASSERT_TRUE(loaded);
  EXPECT_EQ(job_->scaleX, 50);
  EXPECT_EQ(job_->scaleY, 50);
  // Three bits are reported although the section has only two keys, so the scale filled in from
  // the other one counts as present too.
  EXPECT_EQ(present, 0x40u | 0x4u | 0x8u);
  EXPECT_EQ(seenX, 50);
  EXPECT_EQ(seenY, 50);
  // Without keep proportions the other scale stays.
  PutKey("Half", "KeepProportions", "0");
  // Set apart from the stored 50, so a load that still copied ScaleX across would show.
  job_->scaleY = 100;
  ASSERT_TRUE(PrintStyleLoad(job_, "Half"));
  EXPECT_EQ(job_->scaleY, 100);
}

TEST_F(StyleTest, InvertedKeysHoldOneWhenTheBitIsClear) {
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  BitSetSet(job_->style.mask, 32, true);
  BitSetSet(job_->style.mask, 35, true);
  // One bit is cleared and the other set, yet both keys must be saved as 1, so the stored value
  // cannot be taken straight from the bit.
  job_->outputOptions &= ~0x200000u;
  job_->outputOptions |= 0x20000u;
  ASSERT_TRUE(PrintStyleSave(job_, "Inv"));
  std::string text = SectionText("Inv");
  EXPECT_NE(text.find("PrintText=1"), std::string::npos) << text;
  EXPECT_NE(text.find("TextInBlack=1"), std::string::npos) << text;
  // Both bits are turned round before loading, so neither check can pass on what was left from the
  // save.
  job_->outputOptions |= 0x200000u;
  job_->outputOptions &= ~0x20000u;
  ASSERT_TRUE(PrintStyleLoad(job_, "Inv"));
  EXPECT_FALSE(job_->outputOptions & 0x200000u);
  EXPECT_TRUE(job_->outputOptions & 0x20000u);
}

TEST_F(StyleTest, NamesWithBracketsAreRefused) {
  HeadlessClearMessageBoxes();
  // The last argument decides whether a refusal is shown. The calls after this one pass false, and
  // the count of boxes stays at one.
  EXPECT_FALSE(PrintStyleNameValid(job_, "A [b]", nullptr, true));
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(12679));
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Report");
  EXPECT_FALSE(PrintStyleNameValid(job_, "", nullptr, false));
  EXPECT_FALSE(PrintStyleNameValid(job_, "x]", nullptr, false));
  // Sixty characters are the longest name accepted; sixty-one are refused.
  EXPECT_FALSE(PrintStyleNameValid(job_, std::string(61, 'a').c_str(), nullptr, false));
  EXPECT_TRUE(PrintStyleNameValid(job_, std::string(60, 'a').c_str(), nullptr, false));
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
}

TEST_F(StyleTest, ChangingAHeldSettingMarksTheStyleOnce) {
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  BitSetSet(job_->style.mask, 39, true);
  job_->styleChanged = 0;
  // Item 38 is not in the mask, so changing it neither reports a change nor marks the style.
  EXPECT_FALSE(PrintStyleNoteItem(job_, 38));
  EXPECT_EQ(job_->styleChanged, 0);
  EXPECT_TRUE(PrintStyleNoteItem(job_, 39));
  EXPECT_EQ(job_->styleChanged, 1);
  // The item is held, but the style is already marked, so the result is true only for the change
  // that first marks it.
  EXPECT_FALSE(PrintStyleNoteItem(job_, 39));
  EXPECT_FALSE(PrintStyleNoteItem(job_, 50));
}

TEST_F(StyleTest, EnsureCurrentMakesTheDefaultStyleOnFirstUse) {
  ASSERT_TRUE(PrintStyleEnsureCurrent(job_));
  EXPECT_STREQ(job_->style.name, "Report");
  ASSERT_TRUE(PrintStyleExists(job_, "report"));
  std::string text = SectionText("Report");
  EXPECT_NE(text.find("Separations="), std::string::npos) << text;
  // The style made on first use leaves the fountain steps and the layout name out, so loading it
  // does not set them.
  EXPECT_EQ(text.find("FountainSteps="), std::string::npos) << text;
  EXPECT_EQ(text.find("LayoutName="), std::string::npos) << text;
  // The second time the saved style is loaded: a setting saved in it comes
  // back.
  job_->scaleX = 33;
  // The job is not marked as changed, so the saved style is loaded over the 33 and brings back the
  // scale of 100.
  ASSERT_TRUE(PrintStyleEnsureCurrent(job_));
  EXPECT_EQ(job_->scaleX, 100);
  // A changed style stays as it is.
  job_->styleChanged = 1;
  job_->scaleX = 33;
  ASSERT_TRUE(PrintStyleEnsureCurrent(job_));
  EXPECT_EQ(job_->scaleX, 33);
}

TEST_F(StyleTest, EnumerateRemoveAndUnknownNames) {
  std::memset(job_->style.mask, 0, sizeof job_->style.mask);
  BitSetSet(job_->style.mask, 29, true);
  ASSERT_TRUE(PrintStyleSave(job_, "One"));
  ASSERT_TRUE(PrintStyleSave(job_, "Two"));
  // This section lies in the same file but lacks the style prefix, so it must not appear among the
  // names.
  WritePrivateProfileStringA("PrintManager", "PreviewStyle", "1", PrnIni().c_str());
  std::vector<std::string> names = PrintStyleNames(job_);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "One");
  EXPECT_EQ(names[1], "Two");
  EXPECT_FALSE(PrintStyleLoad(job_, "Three"));
  // Removal ignores case as loading does. A second removal finds nothing and returns false.
  EXPECT_TRUE(PrintStyleRemove(job_, "ONE"));
  EXPECT_FALSE(PrintStyleExists(job_, "One"));
  EXPECT_FALSE(PrintStyleRemove(job_, "One"));
  EXPECT_EQ(PrintStyleNames(job_).size(), 1u);
}

TEST_F(StyleTest, GridNameOfAMissingLayoutIsNotTaken) {
  PutKey("Grid", "GridName", "No such grid");
  std::snprintf(job_->textArea[PJ_TEXT_GRIDNAME], 31, "Before");
  ASSERT_TRUE(PrintStyleLoad(job_, "Grid"));
  // The key counts as held because it is in the section, even though its value names no known grid
  // and the job's text is left alone.
  EXPECT_TRUE(PrintStyleHoldsItem(job_, 20));
  EXPECT_STREQ(job_->textArea[PJ_TEXT_GRIDNAME], "Before");
  PutKey("Grid", "LayoutName", "Unknown layout");
  std::snprintf(job_->textArea[PJ_TEXT_LAYOUTNAME], 31, "Kept");
  // Remembered because an unknown layout name must leave the kind as well as the name unchanged,
  // while the load still succeeds.
  int kind = job_->layoutKind;
  ASSERT_TRUE(PrintStyleLoad(job_, "Grid"));
  EXPECT_EQ(job_->layoutKind, kind);
  EXPECT_STREQ(job_->textArea[PJ_TEXT_LAYOUTNAME], "Kept");
}

}  // namespace
