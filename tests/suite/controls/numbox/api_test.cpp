// The numbox's plain functions: the lookup by dialog and id, the answers
// without a numbox, and the calls whose forwarding does more than one thing.
#include "suite/controls/nbxapi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/suite/controls/numbox/nbxfixture.h"

namespace nbxtest {
namespace {

using NumboxApiTest = NumboxTest;

// Each function runs against controls that are no numbox and an id of 999, and must give its
// neutral answer without passing the call on to the control it found.
TEST_F(NumboxApiTest, WithoutANumboxEveryFunctionGivesItsNoneAnswerAndChangesNothing) {
  // Gives the real numbox a known display, 1.00000, so that a call that strays to it shows up in
  // the text.
  Inches(0, 10 * kInch, kInch);
  NbxValidateProc never = [](double*, UNIT_KIND, int) -> BOOL { return FALSE; };
  // All answers are compared as double, so that BOOL, int, DWORD and double results fit one table.
  // Functions without a result return 0.0 from their lambda and are judged by the checks after the
  // call alone.
  struct Call {
    const char* name;
    std::function<double(int id)> run;
    // The answer expected without a numbox. It is 0 except for NbxGetDecimals, which uses -1
    // because 0 is a real number of decimals.
    double none;
  } calls[] = {
      {"Attach", [&](int id) { return NbxAttach(dialog_, id, 0, 0, 0, 0, never); }, 0},
      {"Setup", [&](int id) { return NbxSetup(dialog_, id, 0, 1, 0, nullptr, 21, 0, 0, -1); }, 0},
      {"SetValue", [&](int id) { return NbxSetValue(dialog_, id, 5, -1); }, 0},
      {"GetValue", [&](int id) { return NbxGetValue(dialog_, id, -1); }, 0.0},
      {"SetMin", [&](int id) { return NbxSetMin(dialog_, id, 5, -1); }, 0},
      {"SetMax", [&](int id) { return NbxSetMax(dialog_, id, 5, -1); }, 0},
      {"GetMin", [&](int id) { return NbxGetMin(dialog_, id, -1); }, 0.0},
      {"GetMax", [&](int id) { return NbxGetMax(dialog_, id, -1); }, 0.0},
      {"SetStep", [&](int id) { NbxSetStep(dialog_, id, 1, -1); return 0.0; }, 0},
      {"GetStep", [&](int id) { return NbxGetStep(dialog_, id, -1); }, 0.0},
      {"SetOption", [&](int id) { return NbxSetOption(dialog_, id, NBXO_SCALE, 3); }, 0},
      {"GetOption", [&](int id) { return NbxGetOption(dialog_, id, NBXO_SCALE); }, 0.0},
      {"SetUnitResolution", [&](int id) { NbxSetUnitResolution(dialog_, id, 0, 7); return 0.0; }, 0},
      {"SetUnitAndResolution", [&](int id) { NbxSetUnitAndResolution(dialog_, id, 2, 7); return 0.0; }, 0},
      {"SetUnitKindResolution", [&](int id) { return NbxSetUnitKindResolution(dialog_, id, 2, 7); }, 0},
      {"GetUnit", [&](int id) { return NbxGetUnit(dialog_, id); }, 0},
      {"SetDecimals", [&](int id) { NbxSetDecimals(dialog_, id, 2); return 0.0; }, 0},
      {"GetDecimals", [&](int id) { return NbxGetDecimals(dialog_, id); }, -1},
      {"GetStyle", [&](int id) { return NbxGetStyle(dialog_, id); }, 0},
      {"SetStyle", [&](int id) { return NbxSetStyle(dialog_, id, NBXS_NOCLAMP); }, 0},
      {"Enable", [&](int id) { NbxEnable(dialog_, id, FALSE); return 0.0; }, 0},
      {"Show", [&](int id) { return NbxShow(dialog_, id, SW_HIDE); }, 0},
      {"ShowValue", [&](int id) { NbxShowValue(dialog_, id, FALSE); return 0.0; }, 0},
      {"IsValueShown", [&](int id) { return NbxIsValueShown(dialog_, id); }, 0},
      {"Validate", [&](int id) { return NbxValidate(dialog_, id); }, 0},
      {"LimitText", [&](int id) { NbxLimitText(dialog_, id, 1); return 0.0; }, 0},
      {"SetSel", [&](int id) { return double(NbxSetSel(dialog_, id, 0, 1, FALSE)); }, 0},
      {"FromDlgItem", [&](int id) { return NbxFromDlgItem(dialog_, id) ? 1.0 : 0.0; }, 0},
  };
  // A known text in the plain control reveals a setter that writes to any window it finds.
  SetWindowTextA(Item(kOther), "12");
  for (const Call& c : calls) {
    for (int id : {kOther, 999, kName}) {
      EXPECT_EQ(c.run(id), c.none) << c.name << " id " << id;
    }
    // Nothing reached the numbox or the plain controls.
    EXPECT_EQ(Shown(), "1.00000") << c.name;
    // The Enable and Show entries ask to disable and to hide, so a call forwarded to the plain
    // control would fail here.
    EXPECT_TRUE(IsWindowEnabled(Item(kOther))) << c.name;
    EXPECT_TRUE(IsWindowVisible(Item(kOther))) << c.name;
    EXPECT_EQ(TextOf(Item(kOther)), "12") << c.name;
  }
  // A null dialog finds nothing either.
  EXPECT_EQ(NbxFromDlgItem(nullptr, kBox), nullptr);
  EXPECT_EQ(NbxGetDecimals(nullptr, kBox), -1);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_TRUE(Commands().empty());
}

// Follows one numbox through attaching, setup, value, decimals and hiding, each time reading back
// through another function or the shown text.
TEST_F(NumboxApiTest, TheFunctionsReachTheNumboxOfTheDialogsControl) {
  ASSERT_EQ(NbxFromDlgItem(dialog_, kBox), Box());
  EXPECT_TRUE(NbxAttach(dialog_, kBox, NBXS_SHORTUNITLABEL, kName, kUnitLabel, kCombo, nullptr));
  // The style given to NbxAttach names no range mode, so NBXS_CLAMP is added. NbxSetStyle adds
  // nothing, as a later test shows.
  EXPECT_EQ(NbxGetStyle(dialog_, kBox), DWORD(NBXS_SHORTUNITLABEL | NBXS_CLAMP));
  // Range and value are given in inches, the last argument, while the numbox displays millimetres:
  // 2 x 25.4 is shown as 50.800.
  EXPECT_TRUE(NbxSetup(dialog_, kBox, 0, 10, 2, UnitGetKindList(2), UNIT_MILLIMETRE, 0, 0, UNIT_INCH));
  EXPECT_EQ(NbxGetUnit(dialog_, kBox), UNIT_MILLIMETRE);
  EXPECT_EQ(Shown(), "50.800");
  // The getters convert to the unit asked for, whatever unit is displayed.
  EXPECT_DOUBLE_EQ(NbxGetMax(dialog_, kBox, UNIT_INCH), 10);
  EXPECT_TRUE(NbxSetValue(dialog_, kBox, 3, UNIT_INCH));
  EXPECT_DOUBLE_EQ(NbxGetValue(dialog_, kBox, UNIT_INCH), 3);
  NbxSetDecimals(dialog_, kBox, 1);
  EXPECT_EQ(NbxGetDecimals(dialog_, kBox), 1);
  // 3 inches are 76.2 millimetres, shown with the one decimal just set.
  EXPECT_EQ(Shown(), "76.2");
  NbxShowValue(dialog_, kBox, FALSE);
  EXPECT_FALSE(NbxIsValueShown(dialog_, kBox));
  // Hiding the value only affects the display; the number is kept.
  EXPECT_DOUBLE_EQ(NbxGetValue(dialog_, kBox, UNIT_INCH), 3);
}

// The value is 1 inch, so it must read 100 pixels at 100 dpi and 50 at 50 dpi. Changing the unit
// first would format the text with the former resolution.
TEST_F(NumboxApiTest, TheResolutionIsSetBeforeTheUnitChangeFormatsWithIt) {
  Inches(0, 10 * kInch, kInch);
  const double dpi100 = UnitResolutionFromDpi(100), dpi50 = UnitResolutionFromDpi(50);
  NbxSetUnitAndResolution(dialog_, kBox, UNIT_PIXEL, dpi100);
  EXPECT_EQ(Shown(), "100");
  EXPECT_TRUE(NbxSetUnitKindResolution(dialog_, kBox, UNIT_PIXEL, dpi50));
  EXPECT_EQ(Shown(), "50");
  // An exact comparison is right here, because the option hands back the same number that was
  // stored.
  EXPECT_EQ(NbxGetOption(dialog_, kBox, NBXO_RESOLUTION), dpi50);
  // From the numbox's own combo (0) or another of the dialog.
  SendMessageA(Item(kCombo), CB_SETCURSEL, 5, 0);  // pixels
  NbxSetUnitResolution(dialog_, kBox, 0, dpi100);
  EXPECT_EQ(Shown(), "100");
  SendMessageA(Item(kCombo), CB_SETCURSEL, 1, 0);  // millimetres
  NbxSetUnitResolution(dialog_, kBox, kCombo, dpi100);
  EXPECT_EQ(NbxGetUnit(dialog_, kBox), UNIT_MILLIMETRE);
  // A refused kind still leaves the resolution set.
  EXPECT_FALSE(NbxSetUnitKindResolution(dialog_, kBox, 22, dpi50));
  EXPECT_EQ(NbxGetOption(dialog_, kBox, NBXO_RESOLUTION), dpi50);
  EXPECT_EQ(NbxGetUnit(dialog_, kBox), UNIT_MILLIMETRE);
}

// NbxSetStyle overwrites the whole word, so bits left out are lost, NBXS_CLAMPWARN among them.
TEST_F(NumboxApiTest, SetStyleReplacesTheWordAndWithoutARangeModeTheNumboxClamps) {
  Full(NBXS_CLAMPWARN);
  NbxSetup(dialog_, kBox, 0, 10, 5, nullptr, UNIT_NUMBER, 0, 0, -1);
  EXPECT_EQ(NbxSetStyle(dialog_, kBox, 0), 0u);
  EXPECT_EQ(NbxGetStyle(dialog_, kBox), 0u);
  EXPECT_EQ(Shown(), "5");  // no redisplay
  NbxSetValue(dialog_, kBox, 50, -1);
  // With no range mode in the style, 50 is brought to the maximum of 10, and silently: the warning
  // went with its bit.
  EXPECT_DOUBLE_EQ(NbxGetValue(dialog_, kBox, -1), 10);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(NumboxApiTest, ValidateAcceptsSetterValuesAndWarnsForAKeptValueOutOfRange) {
  Full();
  // 50 lies outside 0 to 10 but is brought into range on the way in, so the validation that
  // follows finds nothing to report.
  NbxSetup(dialog_, kBox, 0, 10, 50, nullptr, UNIT_NUMBER, 0, 0, -1);
  EXPECT_TRUE(NbxValidate(dialog_, kBox));
  NbxSetStyle(dialog_, kBox, NBXS_NOCLAMP);
  // With NBXS_NOCLAMP the same 50 is stored as given, and only the validation objects to it.
  NbxSetValue(dialog_, kBox, 50, -1);
  EXPECT_FALSE(NbxValidate(dialog_, kBox));
  // Must stop the test when there is no box, since the next line reads the first one.
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "Please enter a value between 0 and 10.");
  // A failed validation warns but does not correct the value.
  EXPECT_DOUBLE_EQ(NbxGetValue(dialog_, kBox, -1), 50);
}

TEST_F(NumboxApiTest, SetSelSelectsInTheEditFieldAndAnswersTheLastRequest) {
  Inches(0, 10 * kInch, kInch);
  // With TRUE the selection is the last request, so its answer comes back. With FALSE the caret is
  // scrolled into view afterwards, and the answer is that of EM_SCROLLCARET.
  EXPECT_EQ(NbxSetSel(dialog_, kBox, 1, 3, TRUE), SendMessageA(Edit(), EM_SETSEL, 1, 3));
  DWORD start = 0, end = 0;
  SendMessageA(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 3u);
  EXPECT_EQ(NbxSetSel(dialog_, kBox, 0, -1, FALSE), SendMessageA(Edit(), EM_SCROLLCARET, 0, 0));
  SendMessageA(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  // An end of -1 selects to the end of the text, which EM_GETSEL reports as the text's length.
  EXPECT_EQ(end, DWORD(Shown().size()));
  // A numbox not yet attached has no field to select in.
  EXPECT_EQ(NbxSetSel(dialog_, kBare, 0, 1, TRUE), 0);
}

}  // namespace
}  // namespace nbxtest
