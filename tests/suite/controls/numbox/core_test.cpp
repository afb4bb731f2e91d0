// The numbox: the window class and its template, the value model and its
// range checks with their boxes, units and the unit combo, labels, the edit
// field's keys and character filter, focus, showing and the blank state.
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdlib>

#include <cmath>
#include <string>

#include "platform/comctl/commctrl.h"
#include "platform/mfc/dialog.h"
#include "suite/controls/numbox.h"
#include "tests/suite/controls/numbox/nbxfixture.h"

namespace nbxtest {
namespace {

TEST_F(NumboxTest, TemplateMakesTheClassWithItsObjectAndAttachMakesTheEditField) {
  char cls[32] = "";
  GetClassNameA(Item(kBox), cls, sizeof cls);
  EXPECT_STREQ(cls, NUMBOX_CLASS);
  WNumbox* box = Box();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsKindOf(RUNTIME_CLASS(WNumbox)));
  // The initial values of the model.
  EXPECT_EQ(box->m_nUnit, UNIT_INCH);
  EXPECT_EQ(box->m_nDefaultUnit, UNIT_INCH);
  EXPECT_EQ(box->m_dScale, 1.0);
  EXPECT_TRUE(box->m_bValueShown);
  EXPECT_TRUE(box->m_bFollowDefault);
  EXPECT_EQ(box->m_pUnitList, nullptr);
  EXPECT_EQ(Edit(), nullptr);  // no edit field before Attach

  ASSERT_TRUE(box->Attach(nullptr, 0, kName, kUnitLabel, kCombo, nullptr));
  EXPECT_EQ(box->m_nStyle, DWORD(NBXS_CLAMP));
  ASSERT_NE(Edit(), nullptr);
  EXPECT_EQ(GetDlgCtrlID(Edit()), NBX_EDIT_ID);
  // The edit field takes the dialog's font.
  EXPECT_EQ(SendMessageA(Edit(), WM_GETFONT, 0, 0), SendMessageA(dialog_, WM_GETFONT, 0, 0));
}

TEST_F(NumboxTest, SetupShowsTheValueTheUnitLabelAndTheCombo) {
  WNumbox* box = Inches(0, 10 * kInch, 2.5 * kInch);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Shown(), "2.50000");
  EXPECT_EQ(TextOf(Item(kUnitLabel)), UnitGetName(UNIT_INCH, UNIT_NAME_LIST));
  EXPECT_EQ(SendMessageA(Item(kCombo), CB_GETCOUNT, 0, 0), 8);
  EXPECT_EQ(UnitGetSelection(dialog_, kCombo, UnitGetKindList(2), UNIT_CTL_COMBO), UNIT_INCH);
  EXPECT_DOUBLE_EQ(box->GetValue(UNIT_MILLIMETRE), 63.5);
}

TEST_F(NumboxTest, EnterOverTheMaximumClampsShowsTheMaximumAndCommits) {
  WNumbox* box = Inches(0, 100 * kInch, 0);
  ASSERT_NE(box, nullptr);
  Retype("500");
  Commands().clear();
  Press(VK_RETURN);
  EXPECT_EQ(Shown(), "100.00000");
  EXPECT_DOUBLE_EQ(box->m_dValue, 100 * kInch);
  EXPECT_EQ(CodesOf(Commands(), kBox), std::vector<int>{NBXN_COMMIT});
  EXPECT_EQ(Commands()[0].from, reinterpret_cast<LPARAM>(Item(kBox)));  // the numbox window
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

}  // namespace
}  // namespace nbxtest

namespace nbxtest {
namespace {

// ---------------------------------------------------------------------------
// Window class

TEST_F(NumboxTest, RegisterCountsUsersAndOnlyTheLastUnregisterRemovesTheClass) {
  WNDCLASSA wc{};
  ASSERT_TRUE(GetClassInfoA(library_, NUMBOX_CLASS, &wc));
  EXPECT_EQ(wc.style, UINT(CS_PARENTDC | CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(wc.lpfnWndProc, &WNumbox::NumboxClassProc);
  EXPECT_EQ(wc.hInstance, library_);
  EXPECT_EQ(wc.hCursor, nullptr);
  EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(wc.cbWndExtra, 0);

  EXPECT_EQ(NumboxRegister(), 1);  // a second user: the class is already ours
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  EXPECT_EQ(NumboxUnregister(), 1);
  EXPECT_TRUE(GetClassInfoA(library_, NUMBOX_CLASS, &wc));  // one user left
  EXPECT_EQ(NumboxUnregister(), 1);
  EXPECT_FALSE(GetClassInfoA(library_, NUMBOX_CLASS, &wc));
  // A class of that name with another procedure is not ours.
  WNDCLASSA other{};
  other.lpfnWndProc = DefWindowProcA;
  other.hInstance = library_;
  other.lpszClassName = NUMBOX_CLASS;
  ASSERT_NE(RegisterClassA(&other), 0);
  EXPECT_EQ(NumboxRegister(), 0);
  EXPECT_EQ(NumboxUnregister(), 1);  // the last user: takes the class away
  EXPECT_FALSE(GetClassInfoA(library_, NUMBOX_CLASS, &wc));
  // Registered afresh for the fixture's own unregister.
  EXPECT_NE(NumboxRegister(), 0);
}

TEST_F(NumboxTest, DestroyingTheNumboxLeavesTheDialogsLabelsAndCombo) {
  Inches(0, 10 * kInch, kInch);
  DestroyWindow(Item(kBox));
  Pump();
  // The wrappers were let go, not their controls.
  for (int id : {kName, kUnitLabel, kCombo}) {
    ASSERT_TRUE(IsWindow(Item(id))) << id;
    EXPECT_EQ(CWnd::FromHandlePermanent(Item(id)), nullptr) << id;
  }
  EXPECT_EQ(TextOf(Item(kName)), "&Width:");
  // The combo still takes a selection and tells the dialog, with no numbox
  // behind it.
  Focus(kCombo);
  Press(VK_DOWN);
  EXPECT_EQ(SendMessageA(Item(kCombo), CB_GETCURSEL, 0, 0), 1);
}

// ---------------------------------------------------------------------------
// Setup

TEST_F(NumboxTest, SetupConvertsFromTheGivenKindAndTakesTheFactorByStyle) {
  struct Case {
    DWORD style;
    double factor;
    double scale, resolution;
  } cases[] = {
      {0, 5, 1.0, 0},
      {NBXS_SCALED, 5, 5, 0},
      {NBXS_SCALED, 0, 1.0, 0},                 // 0 keeps the scale
      {NBXS_RESOLUTION, 4e6, 1.0, 4e6},
      {NBXS_SCALED | NBXS_RESOLUTION, 0, 1.0, 0},  // no scale given: the resolution, 0 included
  };
  for (const Case& c : cases) {
    WNumbox* box = Box();
    box->m_dResolution = 7;
    box->m_dScale = 1.0;
    box->m_nStyle = c.style;
    box->Setup(0, 10, 2, nullptr, UNIT_NUMBER, c.factor, 0, -1);
    EXPECT_EQ(box->m_dScale, c.scale) << c.style;
    EXPECT_EQ(box->m_dResolution, c.style & NBXS_RESOLUTION ? c.resolution : 7) << c.style;
  }
  // Millimetres given, internal units kept, inches shown (the default).
  WNumbox* box = Full();
  EXPECT_TRUE(box->Setup(0, 254, 25.4, UnitGetKindList(2), UNIT_INCH, 0, 2.54, UNIT_MILLIMETRE));
  EXPECT_DOUBLE_EQ(box->m_dMax, 10 * kInch);
  EXPECT_DOUBLE_EQ(box->m_dValue, kInch);
  EXPECT_DOUBLE_EQ(box->m_dStep, 0.1 * kInch);
  EXPECT_EQ(Shown(), "1.00000");
}

TEST_F(NumboxTest, SetupWithoutAListShowsPlainNumbersAndARefusedDefaultKeepsTheUnit) {
  WNumbox* box = Full();
  EXPECT_TRUE(box->Setup(0, 100, 12, nullptr, UNIT_INCH, 0, 0, -1));
  EXPECT_EQ(box->m_nUnit, UNIT_NUMBER);
  EXPECT_EQ(box->m_pUnitList, UnitGetKindList(4));
  EXPECT_TRUE(box->Setup(0, 100, 12, nullptr, UNIT_WHOLE_NUMBER, 0, 0, -1));
  EXPECT_EQ(box->m_nUnit, UNIT_WHOLE_NUMBER);
  EXPECT_EQ(Shown(), "12");

  // With a list and default 0: refused, the unit stays, the value is stored
  // unchecked and the text is not rewritten.
  EXPECT_FALSE(box->Setup(0, 10, 50, UnitGetKindList(2), 0, 0, 0, -1));
  EXPECT_EQ(box->m_nUnit, UNIT_WHOLE_NUMBER);
  EXPECT_EQ(box->m_dValue, 50);
  EXPECT_EQ(Shown(), "12");
  EXPECT_TRUE(Commands().empty());  // Setup never notifies
}

// ---------------------------------------------------------------------------
// Range modes

TEST_F(NumboxTest, ClampWarnShowsTheClampedBoxWithItsFiveTextsButNotDuringASpin) {
  WNumbox* box = Inches(NBXS_CLAMPWARN, 100 * kInch, 0);
  Retype("500");
  Press(VK_RETURN);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  const HeadlessMessageBox& b = HeadlessMessageBoxes()[0];
  EXPECT_EQ(b.text, "The value must lie between 0.00000 and 100.00000 inches; it was set to 100.00000 inches.");
  EXPECT_EQ(b.caption, "Value out of range: Width  ");
  EXPECT_EQ(b.type, UINT(MB_ICONEXCLAMATION | MB_OK));
  EXPECT_EQ(b.owner, dialog_);
  EXPECT_EQ(Shown(), "100.00000");
  EXPECT_EQ(CodesOf(Commands(), kBox).back(), NBXN_COMMIT);
  EXPECT_FALSE(box->m_bBoxShowing);

  // A spin that runs into the bound stops there without a box.
  HeadlessClearMessageBoxes();
  for (BOOL* spin : {&box->m_bMouseSpin, &box->m_bKeySpin}) {
    *spin = TRUE;
    EXPECT_TRUE(box->SetValue(101, UNIT_INCH));
    EXPECT_TRUE(box->m_bOutOfRange);
    EXPECT_DOUBLE_EQ(box->m_dValue, 100 * kInch);
    *spin = FALSE;
  }
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  // While a box of this numbox is open no second one opens; the check runs.
  box->m_bBoxShowing = TRUE;
  EXPECT_FALSE(box->Validate(TRUE) && box->SetValue(-5, UNIT_INCH) && !box->m_bOutOfRange);
  EXPECT_DOUBLE_EQ(box->m_dValue, 0);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(NumboxTest, NoClampKeepsTheValueAndOnlyAnExplicitValidationWarnsAndRefocuses) {
  WNumbox* box = Inches(NBXS_NOCLAMP, 100 * kInch, 0);
  Retype("500");
  Press(VK_RETURN);
  EXPECT_EQ(Shown(), "500.00000");
  EXPECT_DOUBLE_EQ(box->m_dValue, 500 * kInch);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_DOUBLE_EQ(box->GetValue(UNIT_INCH), 500);  // the stored value as it is

  EXPECT_FALSE(box->Validate(FALSE));
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_DOUBLE_EQ(box->m_dValue, 500 * kInch);

  Focus(kOther);
  EXPECT_FALSE(box->Validate(TRUE));
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "Please enter a value between 0.00000 and 100.00000 inches.");
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Value out of range: Width  ");
  EXPECT_EQ(GetFocus(), Edit());  // back in the numbox, its text selected
  DWORD start = 0, end = 0;
  SendMessageA(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, DWORD(Shown().size()));
  EXPECT_DOUBLE_EQ(box->m_dValue, 500 * kInch);

  // Answered with something else than OK, the focus stays where it is.
  Focus(kOther);
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_FALSE(box->Validate(TRUE));
  EXPECT_EQ(GetFocus(), Item(kOther));
}

TEST_F(NumboxTest, AMinimumAboveTheMaximumMakesEveryValueTheMaximum) {
  WNumbox* box = Full();
  box->Setup(10, 5, 0, nullptr, UNIT_NUMBER, 0, 0, -1);
  for (double v : {-100.0, 7.0, 12.0, std::nan("")}) {
    box->SetValue(v, -1);
    EXPECT_EQ(box->m_dValue, 5) << v;
  }
  // Not a number is out of any range: it becomes the minimum.
  box->SetMin(-3, -1);
  box->SetValue(std::nan(""), -1);
  EXPECT_EQ(box->m_dValue, -3);
  EXPECT_TRUE(box->m_bOutOfRange);
  EXPECT_EQ(Shown(), "-3");
}

TEST_F(NumboxTest, AValidationCallbackReplacesTheRangeAndGetsTheFactor) {
  static int seenFactor;
  static UNIT_KIND seenUnit;
  // Accepts even numbers only, turning odd ones into the next even one.
  NbxValidateProc evens = [](double* value, UNIT_KIND unit, int factor) -> BOOL {
    seenFactor = factor;
    seenUnit = unit;
    if (long(*value) % 2 == 0) return TRUE;
    *value += 1;
    return FALSE;
  };
  struct Case {
    DWORD style;
    double factor;
    int expected;
  } cases[] = {{0, 3.9, 0}, {NBXS_SCALED, 3.9, 3}, {NBXS_RESOLUTION, 3.9, 3}};
  for (const Case& c : cases) {
    WNumbox* box = Box();
    box->m_dScale = 1.0;
    box->m_dResolution = 0;
    box->Attach(nullptr, c.style, 0, 0, 0, evens);
    box->Setup(0, 10, 4, nullptr, UNIT_NUMBER, c.factor, 0, -1);
    EXPECT_EQ(seenFactor, c.expected) << c.style;
    EXPECT_EQ(seenUnit, UNIT_NUMBER);
    // No range clamp: 1000 passes, 7 becomes 8 and is out of range.
    box->SetValue(1000, -1);
    EXPECT_FALSE(box->m_bOutOfRange);
    EXPECT_EQ(box->m_dValue, 1000);
    box->SetValue(7, -1);
    EXPECT_TRUE(box->m_bOutOfRange);
    EXPECT_EQ(box->m_dValue, 8);
  }
}

// ---------------------------------------------------------------------------
// GetValue and the blank state

TEST_F(NumboxTest, GetValueReadsAndClampsTheTextWithoutRewritingIt) {
  WNumbox* box = Inches(0, 10 * kInch, kInch, 2 * kInch);
  struct Case {
    const char* typed;
    double inches;
  } cases[] = {{"50", 10}, {"3.5", 3.5}, {"", 2}, {"-", 2}};
  for (const Case& c : cases) {
    SetWindowTextA(Edit(), c.typed);
    EXPECT_DOUBLE_EQ(box->GetValue(UNIT_INCH), c.inches) << c.typed;
    EXPECT_DOUBLE_EQ(box->m_dValue, c.inches * kInch) << c.typed;
    EXPECT_EQ(Shown(), c.typed);
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
  }
  EXPECT_TRUE(CodesOf(Commands(), kBox).empty());
}

TEST_F(NumboxTest, ABlankNumboxAnswersTheStoredValueAndReadsNothing) {
  WNumbox* box = Inches(0, 10 * kInch, 3 * kInch, 2 * kInch);
  box->ShowValue(FALSE);
  EXPECT_EQ(Shown(), "");
  EXPECT_FALSE(box->m_bValueShown);
  EXPECT_DOUBLE_EQ(box->GetValue(UNIT_INCH), 3);
  EXPECT_DOUBLE_EQ(box->m_dValue, 3 * kInch);  // not the empty text's 0 made 2
  // The setters write the text but leave the numbox blank.
  box->SetValue(4, UNIT_INCH);
  EXPECT_EQ(Shown(), "4.00000");
  EXPECT_FALSE(box->m_bValueShown);
  SetWindowTextA(Edit(), "9");
  EXPECT_DOUBLE_EQ(box->GetValue(-1), 4 * kInch);
  box->ShowValue(TRUE);
  EXPECT_EQ(Shown(), "4.00000");
  EXPECT_TRUE(box->m_bValueShown);
}

TEST_F(NumboxTest, TypingIntoABlankNumboxShowsTheValueLeavingItUntouchedKeepsItBlank) {
  WNumbox* box = Inches(0, 10 * kInch, 3 * kInch);
  box->ShowValue(FALSE);
  // Focus in and out: nothing typed, nothing committed, still blank.
  Focus(kBox);
  Focus(kOther);
  EXPECT_TRUE(CodesOf(Commands(), kBox).empty());
  EXPECT_FALSE(box->m_bValueShown);
  // Typed and erased again: still blank, the stored value kept.
  Focus(kBox);
  Type("5");
  Press(VK_BACK);
  Focus(kOther);
  EXPECT_FALSE(box->m_bValueShown);
  EXPECT_DOUBLE_EQ(box->m_dValue, 3 * kInch);
  EXPECT_EQ(CodesOf(Commands(), kBox), std::vector<int>({NBXN_EDIT, NBXN_EDIT}));
  // A typed number is a value the user entered: it is shown from now on.
  Commands().clear();
  Focus(kBox);
  Type("6");
  Focus(kOther);
  EXPECT_TRUE(box->m_bValueShown);
  EXPECT_DOUBLE_EQ(box->m_dValue, 6 * kInch);
  EXPECT_EQ(CodesOf(Commands(), kBox), std::vector<int>({NBXN_EDIT, NBXN_COMMIT}));
}

// ---------------------------------------------------------------------------
// Steps and options

TEST_F(NumboxTest, SetStepKeepsTheStepWithinZeroAndTheSpanOfTheRange) {
  struct Case {
    double min, max, step, stored;
  } cases[] = {
      {0, 10, 3, 3},     {0, 10, 12, 10},  {0, 10, -1, 0},  {0, 10, 0, 0},
      {-10, -2, 3, 3},   // a range below 0 keeps a forward step
      {-10, -8, 5, 2},   {5, 5, 1, 0},     {8, 2, 1, 0},    // no span: the default step
  };
  WNumbox* box = Full();
  for (const Case& c : cases) {
    box->Setup(c.min, c.max, c.min, nullptr, UNIT_NUMBER, 0, 0, -1);
    box->SetStep(c.step, -1);
    EXPECT_EQ(box->m_dStep, c.stored) << c.min << ".." << c.max << " step " << c.step;
  }
  // In a kind, and 0 answering the shown unit's default step.
  box->Setup(0, 10 * kInch, 0, UnitGetKindList(2), UNIT_INCH, 0, 0, -1);
  box->SetStep(2.54, UNIT_MILLIMETRE);
  EXPECT_DOUBLE_EQ(box->GetStep(UNIT_INCH), 0.1);
  box->SetStep(0, -1);
  for (DWORD style : {0, NBXS_NORMALSTEP, NBXS_LARGESTEP, NBXS_NORMALSTEP | NBXS_LARGESTEP}) {
    box->m_nStyle = style;
    int size = (style & NBXS_LARGESTEP) ? 2 : (style & NBXS_NORMALSTEP) ? 1 : 0;
    EXPECT_DOUBLE_EQ(box->GetStep(UNIT_INCH), UnitGetStep(UNIT_INCH, size, TRUE)) << style;
    EXPECT_DOUBLE_EQ(box->GetStep(-1), UnitGetStep(UNIT_INCH, size, TRUE) * kInch) << style;
  }
}

TEST_F(NumboxTest, OptionsScaleTheShownNumberAndTheTypedOne) {
  WNumbox* box = Full(NBXS_SCALED);
  box->Setup(0, 1000, 10, nullptr, UNIT_NUMBER, 0, 0, -1);
  EXPECT_TRUE(box->SetOption(NBXO_SCALE, 0));
  EXPECT_EQ(box->GetOption(NBXO_SCALE), 1.0);
  EXPECT_EQ(box->GetOption(29), -1.0);
  EXPECT_EQ(box->GetOption(32), -1.0);
  box->SetOption(NBXO_SCALE, 2.5);
  EXPECT_EQ(Shown(), UnitFormatValue(25, UNIT_NUMBER, 0, 0));
  SetWindowTextA(Edit(), "50");
  EXPECT_DOUBLE_EQ(box->GetValue(-1), 20);
  box->SetOption(NBXO_RESOLUTION, 123);
  EXPECT_EQ(box->GetOption(NBXO_RESOLUTION), 123);
  EXPECT_EQ(box->GetOption(NBXO_SCALE), 2.5);
  box->SetOption(7, 99);  // unknown: nothing changes
  EXPECT_EQ(box->GetOption(NBXO_SCALE), 2.5);
  EXPECT_EQ(box->GetOption(NBXO_RESOLUTION), 123);
}

TEST_F(NumboxTest, DecimalsAndThePixelResolutionReachTheText) {
  WNumbox* box = Inches(0, 10 * kInch, 1.25 * kInch);
  box->SetDecimals(2);
  EXPECT_EQ(Shown(), "1.25");
  box->SetDecimals(UNIT_NO_DECIMALS);
  EXPECT_EQ(Shown(), "1");
  box->SetDecimals(0);
  box->SetOption(NBXO_RESOLUTION, UnitResolutionFromDpi(100));
  box->SetUnit(UNIT_PIXEL);
  EXPECT_EQ(Shown(), "125");
}

// ---------------------------------------------------------------------------
// Units

TEST_F(NumboxTest, UnitSettersAcceptOneToTwentyOneAndKeepLabelAndCombo) {
  WNumbox* box = Inches(0, 10 * kInch, kInch);
  struct Case {
    UNIT_KIND kind;
    BOOL accepted;
  } cases[] = {{0, FALSE}, {22, FALSE}, {-1, FALSE}, {23, FALSE}, {UNIT_MILLIMETRE, TRUE}, {UNIT_NUMBER, TRUE}};
  for (const Case& c : cases) {
    box->ApplyUnit(UNIT_INCH);
    EXPECT_EQ(box->SetUnit(c.kind), c.accepted) << c.kind;
    EXPECT_EQ(box->SetUnitKind(c.kind), c.accepted) << c.kind;
    EXPECT_EQ(box->m_nUnit, c.accepted ? c.kind : UNIT_INCH) << c.kind;
  }
  box->SetUnit(UNIT_MILLIMETRE);
  EXPECT_EQ(Shown(), "25.400");
  EXPECT_EQ(TextOf(Item(kUnitLabel)), UnitGetName(UNIT_MILLIMETRE, UNIT_NAME_LIST));
  EXPECT_EQ(UnitGetSelection(dialog_, kCombo, UnitGetKindList(2), UNIT_CTL_COMBO), UNIT_MILLIMETRE);
  // The short label shows the abbreviation.
  box->m_nStyle |= NBXS_SHORTUNITLABEL;
  box->SetUnit(UNIT_CENTIMETRE);
  EXPECT_EQ(TextOf(Item(kUnitLabel)), UnitGetName(UNIT_CENTIMETRE, UNIT_NAME_ABBREV));
}

TEST_F(NumboxTest, SetUnitKindOnlyRecordsTheDefaultOnceTheUserPickedAUnit) {
  WNumbox* box = Inches(0, 10 * kInch, kInch);
  EXPECT_TRUE(box->SetUnitKind(UNIT_MILLIMETRE));
  EXPECT_EQ(box->m_nUnit, UNIT_MILLIMETRE);
  EXPECT_EQ(box->m_nDefaultUnit, UNIT_MILLIMETRE);
  box->m_bFollowDefault = FALSE;  // as after a unit picked in the context menu
  EXPECT_TRUE(box->SetUnitKind(UNIT_CENTIMETRE));
  EXPECT_EQ(box->m_nUnit, UNIT_MILLIMETRE);
  EXPECT_EQ(box->m_nDefaultUnit, UNIT_CENTIMETRE);
  EXPECT_EQ(Shown(), "25.400");
  // SetUnit changes the shown unit in either state.
  EXPECT_TRUE(box->SetUnit(UNIT_INCH));
  EXPECT_EQ(box->m_nUnit, UNIT_INCH);
}

TEST_F(NumboxTest, AUnitPickedInTheComboBecomesTheShownUnitAtOnce) {
  WNumbox* box = Inches(0, 10 * kInch, kInch);
  Focus(kCombo);
  Press(VK_DOWN);  // inches -> millimetres
  EXPECT_EQ(box->m_nUnit, UNIT_MILLIMETRE);
  EXPECT_EQ(Shown(), "25.400");
  EXPECT_EQ(TextOf(Item(kUnitLabel)), UnitGetName(UNIT_MILLIMETRE, UNIT_NAME_LIST));
  // SelectUnitInCombo reads the own combo (0) or another of the dialog.
  SendMessageA(Item(kCombo), CB_SETCURSEL, 4, 0);  // centimetres, no notification
  EXPECT_EQ(box->m_nUnit, UNIT_MILLIMETRE);
  EXPECT_TRUE(box->SelectUnitInCombo(0));
  EXPECT_EQ(box->m_nUnit, UNIT_CENTIMETRE);
  SendMessageA(Item(kCombo), CB_SETCURSEL, WPARAM(-1), 0);
  EXPECT_FALSE(box->SelectUnitInCombo(0));
  EXPECT_FALSE(box->SelectUnitInCombo(999));
  EXPECT_EQ(box->m_nUnit, UNIT_CENTIMETRE);
  // A numbox without a combo has none to read.
  EXPECT_FALSE(Box(kBare)->SelectUnitInCombo(0));
}

// ---------------------------------------------------------------------------
// Labels

TEST_F(NumboxTest, LabelTextDropsTheFirstAmpersandAndColonAndKeepsTheLength) {
  WNumbox* box = Full();
  struct Case {
    const char* label;
    const char* text;
  } cases[] = {{"&Width:", "Width  "}, {"A&&B::", "A&B:  "}, {"Plain", "Plain"}, {"", ""}, {":&", "  "}};
  char text[256];
  for (const Case& c : cases) {
    EXPECT_TRUE(box->SetLabelText(c.label));
    EXPECT_TRUE(box->GetLabelText(text));
    EXPECT_STREQ(text, c.text) << c.label;
  }
  EXPECT_FALSE(box->SetLabelText(nullptr));
  EXPECT_EQ(TextOf(Item(kName)), ":&");
  WNumbox* bare = Box(kBare);
  bare->Attach(nullptr, 0, 0, 0, 0, nullptr);
  EXPECT_FALSE(bare->GetLabelText(text));
  EXPECT_FALSE(bare->SetLabelText("x"));
}

TEST_F(NumboxTest, AttachFailsForAMissingControlAndKeepsWhatItMade) {
  WNumbox* bare = Box(kBare);
  EXPECT_FALSE(bare->Attach(nullptr, 0, 0, 0, 999, nullptr));
  EXPECT_NE(Edit(kBare), nullptr);
  EXPECT_EQ(bare->m_pUnitCombo, nullptr);
  // A label another object already holds cannot be taken.
  CStatic taken;
  ASSERT_TRUE(taken.CWnd::Attach(Item(kName)));
  EXPECT_FALSE(Box()->Attach(nullptr, 0, kName, 0, 0, nullptr));
  EXPECT_EQ(Box()->m_pNameLabel, nullptr);
  taken.Detach();
}

// ---------------------------------------------------------------------------
// The edit field

TEST_F(NumboxTest, TheFilterRefusesKeysThatMakeTheTextUnreadable) {
  WNumbox* box = Inches(0, 100 * kInch, 0);
  Retype("1.5");
  EXPECT_EQ(Shown(), "1.5");
  HeadlessClearBeeps();
  Commands().clear();
  for (const char* refused : {".", "x", "e"}) Type(refused);
  EXPECT_EQ(Shown(), "1.5");
  EXPECT_EQ(HeadlessBeeps().size(), 3u);
  EXPECT_TRUE(CodesOf(Commands(), kBox).empty());
  // The caret goes back to where it was: typing goes on at the end.
  Type("2");
  EXPECT_EQ(Shown(), "1.52");
  EXPECT_EQ(CodesOf(Commands(), kBox), std::vector<int>{NBXN_EDIT});
  // A refused key after typing keeps the change: leaving commits it.
  Commands().clear();
  Focus(kOther);
  EXPECT_DOUBLE_EQ(box->m_dValue, 1.52 * kInch);
  EXPECT_EQ(CodesOf(Commands(), kBox), std::vector<int>{NBXN_COMMIT});
  EXPECT_EQ(Shown(), "1.52000");
  // Leaving without a change commits nothing.
  Commands().clear();
  Focus(kBox);
  Focus(kOther);
  EXPECT_TRUE(Commands().empty());
  // Picas take the list separator and twelfths.
  box->SetUnit(UNIT_PICA);
  Retype("1,6");
  EXPECT_EQ(Shown(), "1,6");
  Type(".");
  EXPECT_EQ(Shown(), "1,6");
}

// Typed in the user's own locale, a real one: where the decimal separator
// is "," (de_DE, fr_FR) "1.5" is no number to the unit parser, so the "." is
// refused and so are the digits typed straight after it: the field never
// reads 15.  The locale's own "," then goes on.  Where the separator is "."
// the same holds for "1,5".
TEST_F(NumboxTest, ADecimalPointOfTheOtherConventionIsRefusedWithItsFraction) {
  const struct {
    const char* locale;
    const char* foreign;  // typed
    const char* own;      // typed after
    double value;
  } kCases[] = {
      {"de_DE.UTF-8", "1.5", "1,5", 1.5},
      {"fr_FR.UTF-8", "2.25", "2,25", 2.25},
      {"C.UTF-8", "3,5", "3.5", 3.5},
  };
  const char* old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  for (const auto& c : kCases) {
    locale_t made = newlocale(LC_NUMERIC_MASK, c.locale, (locale_t)0);
    if (!made) {
      ADD_FAILURE() << c.locale << " is not made on this machine (scripts/setup makes it)";
      continue;
    }
    freelocale(made);
    setenv("LC_ALL", c.locale, 1);
    KernelSetLocaleOverride(nullptr);
    UnitResetLocale();
    WNumbox* box = Inches(0, 100 * kInch, 0);
    Retype(c.foreign);
    EXPECT_EQ(Shown(), std::string(c.foreign).substr(0, 1)) << c.locale;
    Focus(kOther);
    EXPECT_DOUBLE_EQ(box->m_dValue, (c.foreign[0] - '0') * kInch) << c.locale;
    Retype(c.own);
    EXPECT_EQ(Shown(), c.own) << c.locale;
    Focus(kOther);
    EXPECT_DOUBLE_EQ(box->m_dValue, c.value * kInch) << c.locale;
    // Once the caret moved, digits go in again.
    Retype(c.foreign);
    Press(VK_HOME);
    Type("9");
    EXPECT_EQ(Shown(), "9" + std::string(c.foreign).substr(0, 1)) << c.locale;
  }
  if (old) setenv("LC_ALL", saved.c_str(), 1);
  else unsetenv("LC_ALL");
  UnitResetLocale();
}

// On a page of a tabbed dialog (a child window of the tab control, without
// buttons of its own) Return presses the default button of the dialog that
// shows the page, and Escape cancels it.
TEST_F(NumboxTest, ReturnOnATabbedPagePressesTheOwnersDefaultButton) {
  Inches(0, 100 * kInch, 0);
  InitCommonControls();
  HWND tab = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, dialog_, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(tab, nullptr);
  HWND page = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 4, 24, 180, 100, tab, nullptr, nullptr, nullptr);
  ASSERT_NE(page, nullptr);
  HWND edit = Edit(kBox);
  SetParent(Item(kBox), page);
  SendMessageA(dialog_, DM_SETDEFID, IDCANCEL, 0);
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  Press(VK_DELETE);
  Type("5");
  Commands().clear();
  Press(VK_RETURN);
  EXPECT_EQ(Commands(), (Cmds{{IDCANCEL, BN_CLICKED}}));
  // Escape cancels that dialog too.
  Commands().clear();
  Press(VK_ESCAPE);
  EXPECT_EQ(Commands(), (Cmds{{IDCANCEL, 0}}));
}

TEST_F(NumboxTest, DialogKeysOfTheEditField) {
  Inches(0, 100 * kInch, 0);
  // Enter: the value, NBXN_COMMIT, then the default button.
  Retype("5");
  Commands().clear();
  Press(VK_RETURN);
  EXPECT_EQ(Commands(), (Cmds{{kBox, NBXN_COMMIT}, {IDOK, BN_CLICKED}}));
  EXPECT_EQ(Shown(), "5.00000");
  // Another default button gets the command.
  SendMessageA(dialog_, DM_SETDEFID, IDCANCEL, 0);
  Commands().clear();
  Press(VK_RETURN);
  EXPECT_EQ(Commands(), (Cmds{{kBox, NBXN_COMMIT}, {IDCANCEL, BN_CLICKED}}));
  // Esc cancels.
  Commands().clear();
  Press(VK_ESCAPE);
  EXPECT_EQ(Commands(), (Cmds{{IDCANCEL, 0}}));
  // Tab moves on without typing a character, Shift+Tab back.
  Focus(kBox);
  Press(VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kCombo));
  EXPECT_EQ(Shown(), "5.00000");
  Focus(kBox);
  HeadlessKeyDown(VK_SHIFT);
  Press(VK_TAB);
  HeadlessKeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(GetFocus(), Item(IDCANCEL));  // back past the first control
  EXPECT_EQ(Shown(), "5.00000");
  EXPECT_EQ(SendMessageA(Edit(), WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
}

TEST_F(NumboxTest, DeleteSendsEditThenPassesTheKeyToTheNumbox) {
  Inches(0, 100 * kInch, 0);
  Retype("12");
  SendMessageA(Edit(), EM_SETSEL, 0, 1);
  Commands().clear();
  Press(VK_DELETE);
  EXPECT_EQ(Shown(), "2");
  EXPECT_EQ(CodesOf(Commands(), kBox), std::vector<int>{NBXN_EDIT});
}

// ---------------------------------------------------------------------------
// Focus, help, enabling and showing

TEST_F(NumboxTest, FocusGoesToTheEditFieldWithItsTextSelected) {
  Inches(0, 100 * kInch, 12 * kInch);
  Focus(kOther);
  Focus(kBox);
  EXPECT_EQ(GetFocus(), Edit());
  DWORD start = 1, end = 0;
  SendMessageA(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, DWORD(Shown().size()));
}

TEST_F(NumboxTest, HelpGoesToTheParentAsTheNumboxs) {
  Full();
  HELPINFO info{};
  info.cbSize = sizeof info;
  info.iContextType = HELPINFO_WINDOW;
  info.iCtrlId = NBX_EDIT_ID;
  info.hItemHandle = Edit();
  EXPECT_EQ(SendMessageA(Item(kBox), WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(LastHelp().iCtrlId, kBox);
  EXPECT_EQ(LastHelp().hItemHandle, Item(kBox));
  EXPECT_EQ(LastHelp().iContextType, HELPINFO_WINDOW);
}

TEST_F(NumboxTest, EnableAndShowTakeTheLabelsAndTheComboAlong) {
  WNumbox* box = Full();
  const int parts[] = {kBox, kName, kUnitLabel, kCombo};
  box->Enable(FALSE);
  for (int id : parts) EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
  EXPECT_FALSE(IsWindowEnabled(Edit()));
  box->Enable(TRUE);
  for (int id : parts) EXPECT_TRUE(IsWindowEnabled(Item(id))) << id;
  EXPECT_TRUE(IsWindowEnabled(Edit()));
  box->Show(SW_HIDE);
  for (int id : parts) EXPECT_FALSE(IsWindowVisible(Item(id))) << id;
  EXPECT_FALSE(GetWindowLongA(Edit(), GWL_STYLE) & WS_VISIBLE);
  box->Show(SW_SHOW);
  for (int id : parts) EXPECT_TRUE(IsWindowVisible(Item(id))) << id;
  EXPECT_TRUE(IsWindowVisible(Edit()));
  // Enabling the numbox window alone takes its edit field along.
  EnableWindow(Item(kBox), FALSE);
  EXPECT_FALSE(IsWindowEnabled(Edit()));
  EnableWindow(Item(kBox), TRUE);
  EXPECT_TRUE(IsWindowEnabled(Edit()));
}

TEST_F(NumboxTest, LimitTextHoldsAgainstTyping) {
  WNumbox* box = Inches(0, 100 * kInch, 0);
  box->LimitText(3);
  EXPECT_EQ(box->m_nTextLimit, 3);
  Retype("12345");
  EXPECT_EQ(Shown(), "123");
}

}  // namespace
}  // namespace nbxtest

namespace nbxtest {
namespace {

// The formatter writes at most 51 characters; a longer value shows "###",
// and that text stands for the stored value wherever the field is read.
TEST_F(NumboxTest, AValueTooLongToShowKeepsItsStoredValueWhenTheFieldIsRead) {
  WNumbox* box = Full();
  box->Setup(0, 1e80, 1e60, nullptr, UNIT_NUMBER, 0, 0, -1);
  EXPECT_EQ(Shown(), UNIT_OVERSIZE_TEXT);
  EXPECT_EQ(box->GetValue(-1), 1e60);
  EXPECT_EQ(box->ParseText(FALSE), 1e60);
  EXPECT_EQ(box->m_edit.GetValue(), 1e60);
  Focus(kBox);
  Press(VK_RETURN);
  EXPECT_EQ(box->m_dValue, 1e60);
  EXPECT_EQ(CodesOf(Commands(), kBox).front(), NBXN_COMMIT);
  // A typed text longer than that is read like any other.
  Retype("123456789012345678901234567890123456789012345678901234567890");
  Press(VK_RETURN);
  EXPECT_DOUBLE_EQ(box->m_dValue, 123456789012345678901234567890123456789012345678901234567890.0);
  EXPECT_EQ(Shown(), UNIT_OVERSIZE_TEXT);
}

// A dialog of the class library: its window procedure is the class
// library's, and the unit combo's picks still reach the numbox.
TEST_F(NumboxTest, TheUnitComboWorksInAClassLibraryDialog) {
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  CDialog dlg(kTemplate);
  ASSERT_TRUE(dlg.Create(kTemplate));
  dialog_ = dlg.m_hWnd;
  WNumbox* box = Inches(0, 10 * kInch, kInch);
  ASSERT_NE(box, nullptr);
  Focus(kCombo);
  Press(VK_DOWN);
  EXPECT_EQ(box->m_nUnit, UNIT_MILLIMETRE);
  EXPECT_EQ(Shown(), "25.400");
  // A combo serves one numbox: a second cannot take it over.
  EXPECT_FALSE(Box(kBare)->Attach(nullptr, 0, 0, 0, kCombo, nullptr));
  Press(VK_DOWN);
  EXPECT_EQ(box->m_nUnit, UNIT_PICA);
  dlg.DestroyWindow();
  dialog_ = nullptr;
}

}  // namespace
}  // namespace nbxtest
