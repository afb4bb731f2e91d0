// The separations page inside the options sheet and the advanced
// separations dialog, driven headless: plate lists, spot conversion, the
// advanced-settings snapshot, spreading measurements, screen sets read from
// halvoprn.ini and screen-set files, validation and Cancel.
#include <cmath>

#include "color/clrinks.h"
#include "color/clrmodel.h"
#include "printman/reslist.h"
#include "printman/ui/seppage.h"
#include "suite/controls/units.h"
#include "suite/ui/tabdlg.h"
#include "tests/printman/ui/uifix.h"

namespace {

// Prepares a 600 dpi colour PostScript job with separations on and all four process plates set to
// print. Tests change that job first, queue steps for the dialog, then run the sheet or the
// advanced dialog, which returns when a step ends it. Plate data sits behind a handle and is
// reached through Plates and EditPlates.
class SepTest : public PrnDialogTest {
 protected:
  void SetUp() override {
    PrnDialogTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here before the job is used.
    if (HasFatalFailure()) return;
    PrintJobReadDevice(job_, FALSE, FALSE);
    MakeEntries(1);
    // The plate list belongs to the engine, and the plate helpers below reach it through
    // job_->engine without a check.
    if (!job_->engine) ASSERT_TRUE(PrintJobCreateEngine(job_));
    request_->requestFlags |= 0x08;
    job_->deviceFlags |= PJ_DEV_POSTSCRIPT | PJ_DEV_COLOUR;
    job_->jobOptions |= PJ_JOB_SEPARATIONS;
    // The resolution matters to later checks: it selects the default screen frequency and the
    // matching section of a screen set. The override is 0 so that the frequency really comes from
    // the resolution.
    job_->resolutionX = job_->resolutionY = 600;
    job_->screenFrequencyOverride = 0;
    inks_ = config_.file("inks.txt");
    // Defines the two inks that the spot plates use. Ink 9 is 50 % cyan and 20 % black, which the
    // conversion test relies on.
    testsupport::WriteFileBytes(inks_, "P 9 50 0 0 20 \"Mix\"\n7 255 0 0 \"Warm\"\n");
    ClrInkSetTableFile(inks_.c_str());
    SepConnect();
    SetPrintBits({true, true, true, true});
  }
  // Open inks are closed until none is left, then the table file is reset, and only then does the
  // base class tear down. Some tests call this together with SetUp to get a new job for each case.
  void TearDown() override {
    while (ClrInkIsOpen()) ClrInkClose();
    ClrInkSetTableFile(nullptr);
    PrnDialogTest::TearDown();
  }

  // Adds a plate for the given ink behind those already there. The four process plates come first,
  // so the first spot plate has index 4.
  void AddSpot(int ink) {
    ColourRecord c{};
    c.model = CLR_MODEL_SPOT;
    ClrSetShort(&c, 0, ink);
    ClrSetShort(&c, 2, 100);
    ASSERT_TRUE(ResListAddColourPlate(job_->engine->plateList, &c, nullptr, nullptr));
  }
  // A copy of the job's plates.
  std::vector<PlateEntry> Plates() {
    // The list is copied while it is locked, so callers can keep the result after the dialog has
    // changed the plates. If the lock fails, the result is empty.
    std::vector<PlateEntry> out;
    auto* list = static_cast<PlateList*>(HmLock(job_->engine->plateList, 0));
    if (!list) return out;
    out.assign(list->plates, list->plates + list->count);
    HmUnlock(job_->engine->plateList);
    return out;
  }
  template <class F>
  void EditPlates(F f) {
    // The pointer handed to f is good only until the unlock, so f must not keep it. The ASSERT
    // leaves this helper alone, and the calling test goes on.
    auto* list = static_cast<PlateList*>(HmLock(job_->engine->plateList, 0));
    ASSERT_NE(list, nullptr);
    f(list);
    HmUnlock(job_->engine->plateList);
  }
  // Gives plate i the i-th bit and leaves its other flags as they are. Plates beyond the end of
  // the list keep their bit. The list must not be longer than the plate list, as the index is not
  // checked.
  void SetPrintBits(std::initializer_list<bool> bits) {
    EditPlates([&](PlateList* list) {
      int i = 0;
      for (bool on : bits) {
        list->plates[i].flags = on ? (list->plates[i].flags | PLATE_PRINT) : (list->plates[i].flags & ~PLATE_PRINT);
        ++i;
      }
    });
  }
  INT_PTR RunSheet() {
    return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(12290), nullptr, PrintOptionsDlgProc,
                           reinterpret_cast<LPARAM>(job_));
  }
  INT_PTR RunAdvanced() {
    return DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(12295), nullptr, SepAdvancedDlgProc,
                           reinterpret_cast<LPARAM>(job_));
  }
  static HWND Page(HWND sheet) { return PageKindGetWindow(sheet, PAGE_KIND_SEPARATIONS); }
  // Brings the separations page to the front (tab 1), as a click on its
  // tab does.
  static HWND ShowPage(HWND sheet) {
    HWND tabs = GetDlgItem(sheet, 5069);
    // TabCtrl_SetCurSel does not send TCN_SELCHANGE, so the notification is built and sent by
    // hand. Without it the sheet would not learn of the new tab.
    TabCtrl_SetCurSel(tabs, 1);
    NMHDR h{tabs, 5069, TCN_SELCHANGE};
    SendMessageA(sheet, WM_NOTIFY, 5069, reinterpret_cast<LPARAM>(&h));
    return Page(sheet);
  }
  static int ListCount(HWND d, int id) { return static_cast<int>(SendDlgItemMessageA(d, id, LB_GETCOUNT, 0, 0)); }
  static bool ListSelected(HWND d, int id, int row) {
    // LB_GETSEL gives a positive value for a selected row and LB_ERR, which is negative, for a bad
    // one. Comparing with 0 makes a row that does not exist count as not selected.
    return SendDlgItemMessageA(d, id, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0;
  }
  static int ComboCount(HWND d, int id) { return static_cast<int>(SendDlgItemMessageA(d, id, CB_GETCOUNT, 0, 0)); }
  static int ComboSel(HWND d, int id) { return static_cast<int>(SendDlgItemMessageA(d, id, CB_GETCURSEL, 0, 0)); }
  static std::string ComboText(HWND d, int id, int i) {
    char text[256] = "";
    SendDlgItemMessageA(d, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    return text;
  }
  static void ChoosePlate(HWND d, int row) {
    // LB_SETCURSEL is silent as well, so LBN_SELCHANGE follows by hand to make the dialog switch
    // to the other plate.
    SendDlgItemMessageA(d, SEP_LIST_ADVANCED, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    Command(d, SEP_LIST_ADVANCED, LBN_SELCHANGE);
  }
  static void SetEdit(HWND d, int id, const char* text) {
    SetDlgItemTextA(d, id, text);
    Command(d, id, EN_CHANGE);
  }
  // Screen sets: the PSScreenSets keys and the set files in the data folder.
  void WriteSet(const char* file, const char* name, const std::string& text) {
    // The key is the file name and the value is the name shown in the list. The file name is put
    // straight behind the folder below, so the folder text has to end with a separator.
    WritePrivateProfileStringA("PSScreenSets", file, name, PmGetIniPath());
    char folder[260] = "";
    CfgGetDataDir(folder, sizeof folder);
    testsupport::WriteFileBytes(std::string(folder) + file, text);
  }
  PrintDlgFields* Fields() { return PrnFields(job_); }

  std::string inks_;
};

TEST_F(SepTest, SpotConversionIsOfferedOnlyWithMoreThanFourPlatesAndAdvancedOnlyOnPostScript) {
  struct Case {
    int spots;
    bool postScript;
    bool conversion, advanced;
  };
  for (const Case& c : {Case{0, true, false, true}, Case{1, true, true, true}, Case{1, false, true, false}}) {
    SCOPED_TRACE(c.spots * 10 + c.postScript);
    // Each case needs a job of its own, because spot plates and flags would pile up. The fixture
    // is torn down and set up again by hand, and the framework's own TearDown then closes the last
    // round.
    TearDown();
    SetUp();
    for (int i = 0; i < c.spots; ++i) AddSpot(7 + 2 * i);
    if (!c.postScript) job_->deviceFlags &= ~PJ_DEV_POSTSCRIPT;
    Steps({[&](HWND s) {
      HWND page = Page(s);
      ASSERT_NE(page, nullptr);
      // Conversion needs a fifth plate and does not ask for PostScript. The advanced controls ask
      // for PostScript and not for spots. The cases change the two conditions separately to keep
      // them apart.
      EXPECT_EQ(Enabled(page, 6012), c.conversion);
      for (int id : {6013, 6014, 6015, 6016}) EXPECT_EQ(Enabled(page, id), c.advanced) << id;
      EXPECT_TRUE(Enabled(page, 6023));
      EXPECT_EQ(ListCount(page, 6023), 4 + c.spots);
      // Separations off: the list goes grey, and the sheet's apply refuses
      // nothing.
      Click(page, 6010);
      EXPECT_FALSE(Enabled(page, 6023));
      EXPECT_FALSE(Enabled(page, 6012));
      EXPECT_FALSE(Enabled(page, 6024));
      Command(s, IDCANCEL);
    }});
    EXPECT_EQ(RunSheet(), IDCANCEL);
  }
}

TEST_F(SepTest, ConvertedSpotsListOnlyProcessPlatesAndPrintTheirInksPlates) {
  AddSpot(9);  // 50 % cyan, 20 % black
  // Only magenta and the spot plate are set to print, so any process plate that appears later must
  // come from the ink.
  SetPrintBits({false, true, false, false, true});
  Steps({[&](HWND s) {
    HWND page = Page(s);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(ListCount(page, 6023), 5);
    Click(page, 6012);
    EXPECT_TRUE(job_->layoutOptions & PJ_LAY_SPOTTOPROCESS);
    ASSERT_EQ(ListCount(page, 6023), 4);
    std::vector<PlateEntry> plates = Plates();
    // The list is down to four rows, but the job still has five plates: conversion hides the spot
    // plate and does not remove it.
    ASSERT_EQ(plates.size(), 5u);
    // Magenta was chosen by the user and stays; the ink adds cyan and black.
    EXPECT_TRUE(plates[0].flags & PLATE_PRINT);
    EXPECT_TRUE(plates[1].flags & PLATE_PRINT);
    EXPECT_FALSE(plates[2].flags & PLATE_PRINT);
    EXPECT_TRUE(plates[3].flags & PLATE_PRINT);
    EXPECT_TRUE(ListSelected(page, 6023, 0));
    EXPECT_FALSE(ListSelected(page, 6023, 2));
    EXPECT_TRUE(ListSelected(page, 6023, 3));
    // Back off: the user's own choice returns.
    Click(page, 6012);
    // The earlier bits have to come back as they were, the spot plate's included. Cyan and black
    // were on only for the ink's sake and go off again.
    plates = Plates();
    EXPECT_FALSE(plates[0].flags & PLATE_PRINT);
    EXPECT_TRUE(plates[1].flags & PLATE_PRINT);
    EXPECT_FALSE(plates[3].flags & PLATE_PRINT);
    EXPECT_TRUE(plates[4].flags & PLATE_PRINT);
    ASSERT_EQ(ListCount(page, 6023), 5);
    EXPECT_TRUE(ListSelected(page, 6023, 4));
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

TEST_F(SepTest, SpotPlatesOnlyListStartsAtTheFirstSpotPlate) {
  AddSpot(7);
  AddSpot(9);
  // With this option the list shows spot plates alone, so row numbers and plate numbers part. The
  // item data holds the plate number: row 0 stands for plate 4.
  job_->outputOptions |= 0x1000000;
  SetPrintBits({false, false, false, false, false, true});
  Steps({[&](HWND s) {
    HWND page = Page(s);
    ASSERT_EQ(ListCount(page, 6023), 2);
    EXPECT_EQ(SendDlgItemMessageA(page, 6023, LB_GETITEMDATA, 0, 0), 4);
    EXPECT_FALSE(ListSelected(page, 6023, 0));
    EXPECT_TRUE(ListSelected(page, 6023, 1));
    // Choosing row 0 sets plate 4's bit and leaves the process plates.
    SendDlgItemMessageA(page, 6023, LB_SETSEL, TRUE, 0);
    Command(page, 6023, LBN_SELCHANGE);
    std::vector<PlateEntry> plates = Plates();
    EXPECT_TRUE(plates[4].flags & PLATE_PRINT);
    EXPECT_FALSE(plates[0].flags & PLATE_PRINT);
    ShowPage(s);
    Command(s, IDOK);
  }});
  EXPECT_EQ(RunSheet(), IDOK);
  // Plate 5 was set to print from the start and plate 4 was added by the step, which makes two.
  // The process plates are off and add nothing.
  EXPECT_EQ(job_->platesToPrint, 2);
}

TEST_F(SepTest, AdvancedOffRestoresDefaultsAndOnBringsBackWhatWasInForce) {
  // Custom values are put in every place the switch has to save: the job's screen, the three
  // screen fields, a plate's angle and frequency, and an overprint mark.
  job_->jobOptions |= PJ_JOB_CUSTOMSCREENS;
  job_->screen.kind = 2;
  Fields()->screenSet = 2;
  Fields()->screenResolution = 1;
  Fields()->screenChoice = 3;
  EditPlates([](PlateList* list) {
    list->plates[0].angle = 10;
    list->plates[0].frequency = 99;
    list->plates[3].flags |= PLATE_OVERTEXT;
  });
  Steps({[&](HWND s) {
    HWND page = Page(s);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Checked(page, 6013));
    // Switching off resets all of these at once. Angles go back to 15 and 75, and the frequency to
    // the one that belongs to 600 dpi, since no override is set.
    Click(page, 6013);
    EXPECT_FALSE(job_->jobOptions & PJ_JOB_CUSTOMSCREENS);
    EXPECT_EQ(job_->screen.kind, 0);
    EXPECT_EQ(Fields()->screenSet, 0);
    EXPECT_EQ(Fields()->screenChoice, 0);
    std::vector<PlateEntry> plates = Plates();
    EXPECT_EQ(plates[0].angle, 15);
    EXPECT_EQ(plates[1].angle, 75);
    EXPECT_EQ(plates[0].frequency, PmGetScreenFrequency(600));
    EXPECT_FALSE(plates[3].flags & PLATE_OVERTEXT);
    // The second click must return the values from before the first one. They are no longer in the
    // job or the plates at this point, so they have to come from a snapshot.
    Click(page, 6013);
    EXPECT_TRUE(job_->jobOptions & PJ_JOB_CUSTOMSCREENS);
    EXPECT_EQ(job_->screen.kind, 2);
    EXPECT_EQ(Fields()->screenSet, 2);
    EXPECT_EQ(Fields()->screenResolution, 1);
    EXPECT_EQ(Fields()->screenChoice, 3);
    plates = Plates();
    EXPECT_EQ(plates[0].angle, 10);
    EXPECT_EQ(plates[0].frequency, 99);
    EXPECT_TRUE(plates[3].flags & PLATE_OVERTEXT);
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

TEST_F(SepTest, AdvancedOkTurnsTheSettingOnForAnOverprintMarkAloneAndItsValuesBecomeTheSnapshot) {
  struct Case {
    bool mark;
    bool checked;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.mark);
    TearDown();
    SetUp();
    // The two steps are nested, not one after the other. The first opens the advanced dialog from
    // the sheet, the second runs inside that command and ends the dialog, and then the first goes
    // on and checks the sheet.
    Steps({[&](HWND s) {
             HWND page = Page(s);
             ASSERT_NE(page, nullptr);
             EXPECT_FALSE(Checked(page, 6013));
             Command(page, 6014);  // runs the dialog through the next steps
             EXPECT_EQ(Checked(page, 6013), c.checked);
             EXPECT_EQ((job_->jobOptions & PJ_JOB_CUSTOMSCREENS) != 0, c.checked);
             if (c.mark) {
               // Off drops the mark, on brings back the one of the last OK.
               Click(page, 6013);
               EXPECT_FALSE(Plates()[0].flags & PLATE_OVERTEXT);
               Click(page, 6013);
               EXPECT_TRUE(Plates()[0].flags & PLATE_OVERTEXT);
               // The angle typed in the dialog comes back with the mark, so the snapshot was
               // renewed by OK and does not hold the values from when the sheet opened.
               EXPECT_EQ(Plates()[0].angle, 22.5);
             }
             Command(s, IDCANCEL);
           },
           [&](HWND d) {
             EXPECT_EQ(ComboSel(d, 6222), 0);
             EXPECT_EQ(ComboSel(d, 6228), 0);
             if (c.mark) {
               Click(d, 6244);
               SetEdit(d, 6242, "22.5");
             }
             // In the second case OK is pressed with nothing changed, and box 6013 on the page has
             // to stay clear.
             Command(d, IDOK);
           }});
    RunSheet();
    if (c.mark) EXPECT_EQ(Fields()->screenSet, 1);  // own values (no sets: N + 1 = 1)
  }
}

TEST_F(SepTest, SpreadingMeasurementTypedAboveTenPointsIsLimitedAndStoredInInternalUnits) {
  job_->layoutOptions |= PJ_LAY_AUTOSPREAD;
  Steps({[&](HWND s) {
           HWND page = ShowPage(s);
           ASSERT_NE(page, nullptr);
           EXPECT_NEAR(NbxGetValue(page, 6017, UNIT_POINT), 0.5, 0.01);
           EXPECT_NEAR(NbxGetValue(page, 6020, UNIT_POINT), 18, 0.01);
           // Twelve points is above the limit of ten, so the value stored after OK is that of ten
           // points.
           TypeInto(page, 6017, "12");
         },
         [&](HWND s) { Command(s, IDOK); }});
  EXPECT_EQ(RunSheet(), IDOK);
  EXPECT_EQ(job_->maxSpreadWidth, static_cast<int32_t>(UnitToInternal(UNIT_POINT, 0, 10)));
  // The 18 points shown are a quarter of an inch, and 63500 is a quarter of 254000, the internal
  // units in an inch. On that scale the limited width of 10 points is about 35278.
  EXPECT_EQ(job_->spreadTextLimit, 63500);
  EXPECT_TRUE(job_->layoutOptions & PJ_LAY_AUTOSPREAD);
}

TEST_F(SepTest, SeparationsWithoutAPlateAreRefusedAndTheSheetStaysOpen) {
  Steps({[&](HWND s) {
    HWND page = ShowPage(s);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(ListCount(page, 6023), 4);
    // Row -1 makes LB_SETSEL act on all rows, so this clears the whole selection, and the
    // notification then takes the print bit from every plate.
    SendDlgItemMessageA(page, 6023, LB_SETSEL, FALSE, -1);
    Command(page, 6023, LBN_SELCHANGE);
    Command(s, IDOK);
    EXPECT_TRUE(IsWindow(s));
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(Box(0), Str(12455));
    SendDlgItemMessageA(page, 6023, LB_SETSEL, TRUE, 2);
    Command(page, 6023, LBN_SELCHANGE);
    // With one plate chosen, the same command that was refused before now closes the sheet, and
    // platesToPrint counts that single plate.
    Command(s, IDOK);
  }});
  EXPECT_EQ(RunSheet(), IDOK);
  EXPECT_EQ(job_->platesToPrint, 1);
  std::vector<PlateEntry> plates = Plates();
  EXPECT_TRUE(plates[2].flags & PLATE_PRINT);
  EXPECT_FALSE(plates[0].flags & PLATE_PRINT);
}

TEST_F(SepTest, SeparationsSwitchedOnSetTheMarksAndTheMarksPageColours) {
  job_->jobOptions &= ~PJ_JOB_SEPARATIONS;
  // The three mark bits are cleared and grey output is set, so each of them has to change when
  // separations go on.
  job_->layoutOptions &= ~(0x10000u | 0x8000u | 0x80000u);
  job_->outputOptions |= 0x8000;  // grey output
  Steps({[&](HWND s) {
    HWND page = Page(s);
    HWND marks = PageKindGetWindow(s, PAGE_KIND_MARKS);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(marks, nullptr);
    // One click has effects in three places: the job's option bits, the sheet's own toggle, and
    // the marks page, where 7019 is checked and 7016 locked. Grey output is dropped at the same
    // time.
    Click(page, 6010);
    EXPECT_TRUE(job_->jobOptions & PJ_JOB_SEPARATIONS);
    EXPECT_EQ(job_->layoutOptions & (0x10000u | 0x8000u | 0x80000u), 0x10000u | 0x8000u | 0x80000u);
    // Toggle 1 (5060) is a bitmap button: its state is the sheet's field.
    EXPECT_TRUE(PrnFields(job_)->toggles[0]);
    EXPECT_TRUE(Enabled(s, 5068));
    EXPECT_TRUE(Checked(marks, 7019));
    EXPECT_FALSE(Enabled(marks, 7016));
    EXPECT_FALSE(job_->outputOptions & 0x8000);
    // Switching off again releases 7016 and takes back the 0x10000 bit.
    Click(page, 6010);
    EXPECT_TRUE(Enabled(marks, 7016));
    EXPECT_FALSE(job_->layoutOptions & 0x10000);
    Command(s, IDCANCEL);
  }});
  RunSheet();
}

// --- The advanced dialog alone ----------------------------------------------

TEST_F(SepTest, DefaultScreensPutFifteenSeventyFiveZeroAndFortyFiveOnThePlates) {
  AddSpot(7);
  // The override takes the place of the frequency that belongs to 600 dpi, so 110 has to show in
  // the list, in the edit field and on every plate.
  job_->screenFrequencyOverride = 110;
  EditPlates([](PlateList* list) {
    // No default angle is 1, so a plate that the default screens pass over would show in the check
    // at the end.
    for (int i = 0; i < list->count; ++i) list->plates[i].angle = 1;
  });
  Steps({[&](HWND d) {
    EXPECT_EQ(ComboCount(d, 6222), 1);  // no sets: only the default screens
    EXPECT_EQ(ComboText(d, 6224, 0), "600");
    EXPECT_EQ(ComboText(d, 6225, 0), "110");
    EXPECT_EQ(ListCount(d, SEP_LIST_ADVANCED), 5);
    EXPECT_EQ(ItemText(d, 6242), "15.0000");
    EXPECT_EQ(ItemText(d, 6243), "110.0000");
    Command(d, IDOK);
  }});
  EXPECT_EQ(RunAdvanced(), IDOK);
  std::vector<PlateEntry> plates = Plates();
  const double angles[5] = {15, 75, 0, 45, 45};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(plates[size_t(i)].angle, angles[i]) << i;
    EXPECT_EQ(plates[size_t(i)].frequency, 110) << i;
  }
  // The job keeps the screen angle in millionths of a degree: 45 x 1000000 = 45000000.
  EXPECT_EQ(job_->screen.angle, 45000000);
  // This box comes up because no screen sets are defined. Tests that count boxes clear it first.
  EXPECT_EQ(Box(0), Str(12450));
}

TEST_F(SepTest, AScreenSetAppliesItsValuesAndTheSectionOfTheJobsResolution) {
  AddSpot(7);
  // The two sections hold different values, so it shows which one was used. The job runs at 600
  // dpi, which has to select the second section and not simply the first.
  WriteSet("offset.scr", "Offset",
           "[300 dpi]\r\nCoarse=1,2,3,4,5,6,7,8\r\n[600 dpi]\r\nFine=15,75,0,45,85,85,85,85\r\n"
           "Odd=10,20,30,45.5,90,100,110,133.3\r\n");
  Steps({[&](HWND d) {
           ASSERT_EQ(ComboCount(d, 6222), 2);
           EXPECT_EQ(ComboText(d, 6222, 1), "Offset");
           // Choosing a set does the whole chain: it reads the file, fills the resolutions, picks
           // the section, fills its screens and puts the first of them on the plates. The spot
           // plate gets black's pair.
           ChooseItem(d, 6222, 1);
           ASSERT_EQ(ComboCount(d, 6224), 2);
           EXPECT_EQ(ComboSel(d, 6224), 1);  // "600 dpi" for a job at 600
           ASSERT_EQ(ComboCount(d, 6225), 2);
           EXPECT_EQ(ComboSel(d, 6225), 0);
           std::vector<PlateEntry> p = Plates();
           const double fine[5] = {15, 75, 0, 45, 45};
           for (int i = 0; i < 5; ++i) {
             EXPECT_EQ(p[size_t(i)].angle, fine[i]) << i;
             EXPECT_EQ(p[size_t(i)].frequency, 85) << i;
           }
           ChooseItem(d, 6225, 1);
           p = Plates();
           EXPECT_EQ(p[3].angle, 45.5);
           EXPECT_EQ(p[3].frequency, 133.3);
           EXPECT_EQ(p[4].angle, 45);  // the spot plate: rounded down
           EXPECT_EQ(p[4].frequency, 133);
         },
         [&](HWND d) { Command(d, IDOK); }});
  EXPECT_EQ(RunAdvanced(), IDOK);
  // All three choices are stored as list positions: set 1 behind the default screens, section 1
  // and screen 1, counted from 0.
  EXPECT_EQ(Fields()->screenSet, 1);
  EXPECT_EQ(Fields()->screenResolution, 1);
  EXPECT_EQ(Fields()->screenChoice, 1);
  // The next opening comes back to the same choices without applying others.
  Steps({[&](HWND d) {
    EXPECT_EQ(ComboSel(d, 6222), 1);
    EXPECT_EQ(ComboSel(d, 6224), 1);
    EXPECT_EQ(ComboSel(d, 6225), 1);
    // Black at 45.5 shows that the second screen is still in force. Applying the first one again
    // on opening would have made it 45.
    EXPECT_EQ(Plates()[3].angle, 45.5);
    Command(d, IDCANCEL);
  }});
  EXPECT_EQ(RunAdvanced(), IDCANCEL);
}

TEST_F(SepTest, AMissingSetFileIsReportedWithItsName) {
  // The set is named in the ini file but no file is written for it, so the fault shows only when
  // the set is chosen. The resolution list then stays empty.
  WritePrivateProfileStringA("PSScreenSets", "gone.scr", "Gone", PmGetIniPath());
  Steps({[&](HWND d) {
    ChooseItem(d, 6222, 1);
    EXPECT_EQ(ComboCount(d, 6224), 0);
    ASSERT_FALSE(HeadlessMessageBoxes().empty());
    EXPECT_NE(Box(0).find("gone.scr"), std::string::npos);
    Command(d, IDCANCEL);
  }});
  RunAdvanced();
}

TEST_F(SepTest, TypingANewAngleStoresTheOwnValuesItemOnOk) {
  WriteSet("a.scr", "A", "[600]\nS=15,75,0,45,85,85,85,85\n");
  WriteSet("b.scr", "B", "[600]\nS=15,75,0,45,90,90,90,90\n");
  Steps({[&](HWND d) {
    // Default screens and two sets make three entries. The own-values item is not offered until
    // values differ from the chosen screen.
    ASSERT_EQ(ComboCount(d, 6222), 3);
    ChooseItem(d, 6222, 2);
    SetEdit(d, 6242, "30");
    Command(d, IDOK);
  }});
  EXPECT_EQ(RunAdvanced(), IDOK);
  // With two sets, own values have the number 2 + 1 = 3. Only the angle was typed, so plate 0
  // keeps the frequency 90 that came from set "B".
  EXPECT_EQ(Fields()->screenSet, 3);  // N + 1
  EXPECT_EQ(Plates()[0].angle, 30);
  EXPECT_EQ(Plates()[0].frequency, 90);
  // Reopened, the list offers the own-values item and shows it chosen.
  Steps({[&](HWND d) {
    ASSERT_EQ(ComboCount(d, 6222), 4);
    EXPECT_EQ(ComboSel(d, 6222), 3);
    EXPECT_EQ(ComboText(d, 6222, 3), Str(12460));
    EXPECT_EQ(Plates()[0].angle, 30);  // own values apply nothing
    Command(d, IDCANCEL);
  }});
  RunAdvanced();
}

TEST_F(SepTest, MovingToAnotherPlateAfterAnEditSelectsOwnValues) {
  Steps({[&](HWND d) {
    ASSERT_EQ(ComboCount(d, 6222), 1);
    // The edit alone does not switch the list. The own-values item is added when another plate is
    // chosen, because that is when the typed value is taken over.
    SetEdit(d, 6243, "120");
    ChoosePlate(d, 2);
    ASSERT_EQ(ComboCount(d, 6222), 2);
    EXPECT_EQ(ComboSel(d, 6222), 1);
    EXPECT_EQ(ItemText(d, 6242), "0.0000");  // yellow's angle shown
    EXPECT_NE(ItemText(d, 6247).find(Str(12442)), std::string::npos);
    Command(d, IDOK);
  }});
  EXPECT_EQ(RunAdvanced(), IDOK);
  // The frequency was typed for plate 0, while plate 2 was selected at OK. It has to end up on
  // plate 0.
  EXPECT_EQ(Plates()[0].frequency, 120);
  EXPECT_EQ(Fields()->screenSet, 1);
}

TEST_F(SepTest, AnglesUpToThreeHundredSixtyEitherWayAreKeptBeyondAreRefused) {
  struct Case {
    const char* angle;
    const char* frequency;
    bool accepted;
    UINT message;
  };
  // The message tells what is wrong: 12463 for an angle, 12464 for a frequency and 12462 for both.
  // Exactly 360 either way is accepted, and so is a frequency of 0. "nan" is refused as an angle.
  for (const Case& c : {Case{"360", "60", true, 0}, Case{"-360", "0", true, 0}, Case{"360.0001", "60", false, 12463},
                        Case{"-360.5", "60", false, 12463}, Case{"45", "-1", false, 12464},
                        Case{"400", "-1", false, 12462}, Case{"nan", "60", false, 12463}}) {
    SCOPED_TRACE(c.angle + std::string(" ") + c.frequency);
    TearDown();
    SetUp();
    Steps({[&](HWND d) {
      HeadlessClearMessageBoxes();  // the note that there are no screen sets
      ChoosePlate(d, 1);
      SetEdit(d, 6242, c.angle);
      SetEdit(d, 6243, c.frequency);
      ChoosePlate(d, 3);  // moving on checks every plate
      if (c.accepted) {
        EXPECT_TRUE(HeadlessMessageBoxes().empty());
        EXPECT_EQ(SendDlgItemMessageA(d, SEP_LIST_ADVANCED, LB_GETCURSEL, 0, 0), 3);
        Command(d, IDOK);
        return;
      }
      ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
      EXPECT_EQ(Box(0), Str(c.message));
      // The offending plate's row is selected again.
      EXPECT_EQ(SendDlgItemMessageA(d, SEP_LIST_ADVANCED, LB_GETCURSEL, 0, 0), 1);
      // OK checks again and gives the general text 12462 whichever value is bad. The dialog stays
      // open, so Cancel is needed to end it.
      Command(d, IDOK);
      ASSERT_EQ(HeadlessMessageBoxes().size(), 2u);
      EXPECT_EQ(Box(1), Str(12462));
      Command(d, IDCANCEL);
    }});
    EXPECT_EQ(RunAdvanced(), c.accepted ? IDOK : IDCANCEL);
    if (c.accepted) EXPECT_EQ(Plates()[1].angle, std::atof(c.angle));
  }
}

TEST_F(SepTest, CancelPutsBackEveryPlatesAngleFrequencyAndMarks) {
  AddSpot(7);
  EditPlates([](PlateList* list) {
    for (int i = 0; i < list->count; ++i) {
      // Each plate gets values of its own, so a value that is not put back, or goes back to the
      // wrong plate, is noticed.
      list->plates[i].angle = 5 + i;
      list->plates[i].frequency = 50 + i;
    }
    list->plates[2].flags |= PLATE_OVERGRAPHICS;
  });
  std::vector<PlateEntry> before = Plates();
  WriteSet("a.scr", "A", "[600]\nS=1,2,3,4,5,6,7,8\n");
  Steps({[&](HWND d) {
    // The plates change in three ways before Cancel: all of them through a set, plate 2 through
    // its mark, and plate 4 through an edit that is still pending when the dialog closes.
    ChooseItem(d, 6222, 1);  // the set's screen goes onto every plate
    ChoosePlate(d, 2);
    EXPECT_TRUE(Checked(d, 6246));
    Click(d, 6246);  // the last mark cleared: overprint goes off
    EXPECT_FALSE(Checked(d, 6244));
    EXPECT_FALSE(Enabled(d, 6245));
    ChoosePlate(d, 4);
    Click(d, 6244);
    SetEdit(d, 6242, "12");
    Command(d, IDCANCEL);
  }});
  EXPECT_EQ(RunAdvanced(), IDCANCEL);
  std::vector<PlateEntry> after = Plates();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].angle, before[i].angle) << i;
    EXPECT_EQ(after[i].frequency, before[i].frequency) << i;
    // Only the low four flag bits are compared here, which is where this test looks for the print
    // and overprint marks.
    EXPECT_EQ(after[i].flags & 0xF, before[i].flags & 0xF) << i;
  }
}

TEST_F(SepTest, OverprintMarksDrawTheirCellsInTheLastColumn) {
  // Two marks are set on plate 0, so its row has something to draw in the last column.
  EditPlates([](PlateList* list) { list->plates[0].flags |= PLATE_OVERTEXT | PLATE_OVERGRAPHICS; });
  Steps({[&](HWND d) {
    HWND list = GetDlgItem(d, SEP_LIST_ADVANCED);
    HWND header = GetDlgItem(d, SEP_HEADER_ADVANCED);
    ASSERT_EQ(Header_GetItemCount(header), 5);
    RECT column{};
    // The column's place is taken from the header control, so the pixel search covers the same
    // stretch that the rows are drawn in.
    ASSERT_TRUE(Header_GetItemRect(header, 4, &column));
    EXPECT_EQ(column.right - column.left, 65);
    // Select another row, so that row 0 is drawn on the window colour.
    ChoosePlate(d, 1);
    InvalidateRect(list, nullptr, TRUE);
    // Painting has to happen now, since the pixels are read right after it.
    UpdateWindow(d);
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    COLORREF window = GetSysColor(COLOR_WINDOW);
    int inked = 0;
    for (int x = column.left; x < column.right; ++x)
      for (int y = item.top; y < item.bottom; ++y) inked += PixelAt(list, x, y) == RGB(0, 0, 0);
    EXPECT_GT(inked, 20);
    // Row 1 has no marks: nothing black in its last column.
    SendMessageA(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    int other = 0;
    for (int x = column.left; x < column.right; ++x)
      for (int y = item.top; y < item.bottom; ++y) other += PixelAt(list, x, y) == RGB(0, 0, 0);
    EXPECT_EQ(other, 0);
    (void)window;
    Command(d, IDCANCEL);
  }});
  RunAdvanced();
}

}  // namespace

namespace {

TEST_F(SepTest, DraggingAHeaderDividerRedrawsTheRowsWithTheNewColumns) {
  EditPlates([](PlateList* list) { list->plates[0].flags |= PLATE_OVERTEXT; });
  // The leftmost black pixel of a list row at or right of x, or -1.
  auto FirstBlack = [this](HWND list, int row, int from) {
    // The search goes column by column from the left and from top to bottom within each, so the
    // first hit gives the leftmost black pixel at any height.
    RECT item{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    for (int x = from; x < item.right; ++x)
      for (int y = item.top; y < item.bottom; ++y)
        if (PixelAt(list, x, y) == RGB(0, 0, 0)) return x;
    return -1;
  };
  Steps({[&](HWND d) {
    HWND list = GetDlgItem(d, SEP_LIST_ADVANCED);
    HWND header = GetDlgItem(d, SEP_HEADER_ADVANCED);
    ChoosePlate(d, 1);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(d);
    RECT frequency{};
    ASSERT_TRUE(Header_GetItemRect(header, 3, &frequency));
    // The right edge of column 3 is where the last column starts, so this finds the first pixel of
    // the overprint mark before the drag.
    int before = FirstBlack(list, 0, frequency.right);
    ASSERT_GE(before, frequency.right);
    // Drag the angle column's divider 30 pixels to the right.
    POINT a{frequency.right - 1, 5}, b{frequency.right + 29, 5};
    // The points are in header coordinates and the mouse calls take screen coordinates. The drag
    // starts one pixel left of the divider and ends at right + 29, a move of 30 pixels.
    ClientToScreen(header, &a);
    ClientToScreen(header, &b);
    HeadlessMouseDown(a.x, a.y);
    HeadlessMouseMove(b.x, b.y);
    HeadlessMouseUp(b.x, b.y);
    // The queued mouse messages are handled first and the list is painted after that, so the
    // pixels below belong to the new layout.
    Pump();
    UpdateWindow(list);
    RECT moved{};
    ASSERT_TRUE(Header_GetItemRect(header, 4, &moved));
    EXPECT_EQ(moved.left, frequency.right + 30);
    // The mark has to move by the same 30 pixels as the header column. If the rows were still
    // drawn with the old widths, the two would no longer line up.
    EXPECT_EQ(FirstBlack(list, 0, moved.left), before + 30);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);  // the selection is kept
    Command(d, IDCANCEL);
  }});
  RunAdvanced();
}

}  // namespace
