// Unit numbox: registration through the UI library's start, showing and
// reading values, the typed-character filter, focus loss, the spin steps
// with their delayed change notice (manual clock) and kind changes.
#include "suite/controls/unitnbx.h"

#include <gtest/gtest.h>

#include <string>

#include "suite/controls/spin.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"
#include "tests/suite/controls/unitnbx/nbxfix.h"

namespace {

constexpr double kInch = UNIT_INTERNAL_PER_INCH;

std::string Text(HWND window) {
  char text[64] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

class UnitNumBoxTest : public ControlDialogTest {
 protected:
  HWND Box() { return Item(kNumBox); }
  HWND Edit() { return GetDlgItem(Box(), UNB_EDIT_ID); }
  std::string Shown() { return Text(Edit()); }
  // Inches 0..10 (or from the minimum), value 0, the normal step.
  void Inches(double minimum = 0) {
    UnitNumBoxSetup(dialog_, kNumBox, kCombo, minimum, 10 * kInch, 0, UNIT_INCH, UNIT_CENTIMETRE, UNIT_INCH, 0, 1, 1.0);
  }
  void Focus() {
    SetFocus(Box());
    Pump();
  }
  void Leave() {
    SetFocus(Item(kOther));
    Pump();
  }
  // The up and down arrows of the control in screen coordinates.
  POINT UpArrow() { return At(kNumBox, -3, 2); }
  POINT DownArrow() { return At(kNumBox, -3, -3); }
  POINT OffArrows() { return At(kNumBox, 2, 40); }
};

TEST_F(UnitNumBoxTest, LibraryStartRegistersUnderTheResourceInstanceAndTheTemplateCreatesIt) {
  WNDCLASSA wc{};
  EXPECT_TRUE(GetClassInfoA(RtResourceInstance(), UNITNUMBOX_CLASS, &wc));
  EXPECT_EQ(wc.style, (UINT)(CS_PARENTDC | CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(wc.hbrBackground, nullptr);
  char cls[32] = "";
  GetClassNameA(Box(), cls, sizeof cls);
  EXPECT_STREQ(cls, UNITNUMBOX_CLASS);
  ASSERT_NE(Edit(), nullptr);
  // The edit field takes the width but that of the arrows.
  RECT box, edit;
  GetClientRect(Box(), &box);
  GetWindowRect(Edit(), &edit);
  SIZE unit{};
  UiGetDialogCharSize(&unit);
  EXPECT_EQ(edit.right - edit.left, box.right - 2 * unit.cx);

  DestroyWindow(dialog_);
  dialog_ = nullptr;
  while (WLibIsInitialised()) WLibExit();
  EXPECT_FALSE(GetClassInfoA(RtResourceInstance(), UNITNUMBOX_CLASS, &wc));
}

TEST_F(UnitNumBoxTest, SetupFillsTheStandardComboAndShowsTheValue) {
  UnitNumBoxSetup(dialog_, kNumBox, kCombo, 0, 10 * kInch, 25.4 * 10000, UNIT_INCH, UNIT_CENTIMETRE,
                  UNIT_MILLIMETRE, 0, 1, 1.0);
  EXPECT_EQ(SendDlgItemMessageA(dialog_, kCombo, CB_GETCOUNT, 0, 0), 8);  // kinds 1-6, 12, 13
  EXPECT_EQ(UnitComboGetKind(dialog_, kCombo), UNIT_MILLIMETRE);
  EXPECT_EQ(Shown(), "25.400");
  char name[32] = "";
  SendDlgItemMessageA(dialog_, kCombo, CB_GETLBTEXT, 6, reinterpret_cast<LPARAM>(name));
  EXPECT_STREQ(name, "ciceros");
  EXPECT_EQ(UnitNumBoxGetKind(dialog_, kNumBox), UNIT_MILLIMETRE);
  // Outside the range the value shown is the nearer bound.
  UnitNumBoxSetValue(dialog_, kNumBox, 20 * kInch);
  EXPECT_EQ(Shown(), "254.000");
  UnitNumBoxSetValue(dialog_, kNumBox, -kInch);
  EXPECT_EQ(Shown(), "0.000");
  // The combo chooses the kind.
  UnitNumBoxSetValue(dialog_, kNumBox, 2 * kInch);
  UnitComboSetKind(dialog_, kCombo, UNIT_INCH);
  UnitNumBoxSetKindFromCombo(dialog_, kNumBox, kCombo, 0);
  EXPECT_EQ(Shown(), "2.00000");
  UnitNumBoxSetDecimals(dialog_, kNumBox, 2);
  EXPECT_EQ(Shown(), "2.00");
  // No change notices while the control writes its own text.
  EXPECT_EQ(Commands(), Cmds{});
  // Another span lists its kinds, with pixels when a resolution is given.
  UnitNumBoxSetup(dialog_, kNumBox, kCombo, 0, 10 * kInch, 0, UNIT_INCH, UNIT_POINT, UNIT_POINT,
                  UnitResolutionFromDpi(72), 1, 1.0);
  EXPECT_EQ(SendDlgItemMessageA(dialog_, kCombo, CB_GETCOUNT, 0, 0), 5);
  SendDlgItemMessageA(dialog_, kCombo, CB_GETLBTEXT, 4, reinterpret_cast<LPARAM>(name));
  EXPECT_STREQ(name, "pixels");
  EXPECT_EQ(UnitComboGetKind(dialog_, kCombo), UNIT_POINT);
  // Missing controls and controls of another class read 0 and keep still.
  EXPECT_EQ(UnitNumBoxGetValue(dialog_, 999), 0);
  EXPECT_EQ(UnitNumBoxGetValue(dialog_, kMore), 0);
  UnitNumBoxSetValue(dialog_, kOther, 5);
  EXPECT_EQ(Text(Item(kOther)), "");
}

TEST_F(UnitNumBoxTest, LeavingTheFieldReplacesTextThatIsNotTaken) {
  struct Case {
    const char* typed;
    const char* shown;
    double value;  // inches
  } cases[] = {
      {"12", "10.00000", 10},    // above the maximum
      {"1.2.3", "10.00000", 10},  // not a value: the maximum
      {"3.5", "3.5", 3.5},        // taken as typed
      {"0", "0", 0},
  };
  Inches();
  for (const Case& c : cases) {
    Focus();
    Commands().clear();
    Type(c.typed);
    Leave();
    EXPECT_EQ(Shown(), c.shown) << c.typed;
    EXPECT_DOUBLE_EQ(UnitNumBoxGetValue(dialog_, kNumBox), c.value * kInch) << c.typed;
    ASSERT_FALSE(Commands().empty());
    EXPECT_EQ(Commands().back(), (Cmd{kNumBox, EN_KILLFOCUS})) << c.typed;
    EXPECT_EQ(Commands().front(), (Cmd{kNumBox, EN_CHANGE})) << c.typed;
  }
}

TEST_F(UnitNumBoxTest, FocusNoticesOnlyOnceSetUp) {
  Focus();
  EXPECT_EQ(GetFocus(), Edit());
  Leave();
  EXPECT_EQ(Commands(), Cmds{});
  Inches();
  Focus();
  Leave();
  EXPECT_EQ(Commands(), (Cmds{{kNumBox, EN_SETFOCUS}, {kNumBox, EN_KILLFOCUS}}));
}

TEST_F(UnitNumBoxTest, TypedCharactersAreFiltered) {
  struct Case {
    UNIT_KIND kind;
    double minimum;
    const char* typed;
    const char* shown;
    size_t beeps;
  } cases[] = {
      {UNIT_PICA, 0, "1,6", "1,6", 0},
      {UNIT_MILLIMETRE, 0, "1,6", "16", 1},
      {UNIT_MILLIMETRE, 0, "-2", "2", 1},
      {UNIT_MILLIMETRE, -kInch, "-2", "-2", 0},
      {UNIT_NONE, -5, "-2.5", "-25", 1},
      {UNIT_INCH, 0, "1a x", "1", 3},
  };
  for (const Case& c : cases) {
    UnitNumBoxSetup(dialog_, kNumBox, -1, c.minimum, 10 * kInch, 0, 0, 0, c.kind, 0, 1, 1.0);
    Focus();
    HeadlessClearBeeps();
    Type(c.typed);
    EXPECT_EQ(Shown(), c.shown) << c.kind << " " << c.typed;
    EXPECT_EQ(HeadlessBeeps().size(), c.beeps) << c.kind << " " << c.typed;
  }
}

TEST_F(UnitNumBoxTest, HeldArrowStepsAndTellsTheChange500msAfterTheLastStep) {
  Inches();
  Focus();
  Commands().clear();
  Down(UpArrow());
  EXPECT_EQ(Shown(), "0.05000");  // the normal inch step at once
  EXPECT_EQ(Commands(), Cmds{});
  EXPECT_EQ(After(499), Cmds{});
  EXPECT_EQ(After(1), Cmds{});  // the second step at 500 ms
  EXPECT_EQ(Shown(), "0.10000");
  EXPECT_EQ(After(100), Cmds{});
  EXPECT_EQ(Shown(), "0.15000");  // then every 100 ms
  // Off the arrow the steps pause; the change is told 500 ms after the last.
  Move(OffArrows());
  EXPECT_EQ(After(100), Cmds{});
  EXPECT_EQ(After(399), Cmds{});
  EXPECT_EQ(After(1), (Cmds{{kNumBox, EN_CHANGE}}));  // 1100 ms
  EXPECT_EQ(After(1000), Cmds{});
  EXPECT_EQ(Shown(), "0.15000");
  // The release ends the sequence with a change notice.
  Commands().clear();
  Up(OffArrows());
  EXPECT_EQ(Commands(), (Cmds{{kNumBox, EN_CHANGE}}));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_DOUBLE_EQ(UnitNumBoxGetValue(dialog_, kNumBox), 0.15 * kInch);
}

TEST_F(UnitNumBoxTest, NotifyOptionTellsEveryStep) {
  Inches();
  UnitNumBoxSetNotify(dialog_, kNumBox, TRUE);
  Down(UpArrow());
  EXPECT_EQ(Commands(), (Cmds{{kNumBox, EN_CHANGE}}));
  EXPECT_EQ(After(500), (Cmds{{kNumBox, EN_CHANGE}}));
  Commands().clear();
  Up(UpArrow());
  EXPECT_EQ(Commands(), (Cmds{{kNumBox, EN_CHANGE}}));
  UnitNumBoxSetNotify(dialog_, kNumBox, FALSE);
  Commands().clear();
  Down(DownArrow());
  EXPECT_EQ(Commands(), Cmds{});
  EXPECT_EQ(Shown(), "0.05000");
  Up(DownArrow());
}

TEST_F(UnitNumBoxTest, DragOnTheBarTellsTheChangeOnlyAfterAPauseAndAtTheRelease) {
  UnitNumBoxSetup(dialog_, kNumBox, -1, 0, 100, 50, 0, 0, UNIT_NONE, 0, 1, 1.0);
  // The bar of the arrows at the right end of the control.
  RECT client, box;
  GetClientRect(Box(), &client);
  GetWindowRect(Box(), &box);
  SIZE unit{};
  UiGetDialogCharSize(&unit);
  RECT area{client.right - 2 * unit.cx, CfgGet3DLook() ? -1 : 0, client.right, client.bottom + (CfgGet3DLook() ? 1 : 0)};
  RECT up, bar, down;
  SpinArrowLayout(&area, &up, &bar, &down);
  int step = (bar.bottom - bar.top) / 2 > 1 ? (bar.bottom - bar.top) / 2 : 1;
  POINT press{box.left + area.left + 2, box.top + bar.top};
  Down(press);
  EXPECT_EQ(Shown(), "50");  // a press on the bar does not step
  int from = bar.top / step;
  Move(POINT{press.x, press.y + 5 * step});
  int steps = (bar.top + 5 * step) / step - from;
  EXPECT_EQ(Shown(), std::to_string(50 - steps));
  EXPECT_EQ(Commands(), Cmds{});  // no end of the sequence after a drag step
  EXPECT_EQ(After(499), Cmds{});
  EXPECT_EQ(After(1), (Cmds{{kNumBox, EN_CHANGE}}));
  Commands().clear();
  Up(POINT{press.x, press.y + 5 * step});
  ASSERT_FALSE(Commands().empty());
  for (const Cmd& c : Commands()) EXPECT_EQ(c, (Cmd{kNumBox, EN_CHANGE}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UnitNumBoxTest, SpinStartsFromTypedTextAndStopsAtTheBounds) {
  Inches();
  Focus();
  Type("9.98");
  Down(UpArrow());
  EXPECT_EQ(Shown(), "10.00000");  // 10.03 clamped
  Up(UpArrow());
  // A plain number steps by the step size; 0 stands for 1.
  UnitNumBoxSetup(dialog_, kNumBox, -1, -3, 3, 2.7, 0, 0, UNIT_NONE, 0, 0, 1.0);
  EXPECT_EQ(Shown(), "2");  // the whole part
  UnitNumBoxSetInt(dialog_, kNumBox, 2);
  for (const char* expected : {"1", "0", "-1", "-2", "-3", "-3"}) {
    Down(DownArrow());
    Up(DownArrow());
    EXPECT_EQ(Shown(), expected);
  }
  EXPECT_EQ(UnitNumBoxGetInt(dialog_, kNumBox), -3);
}

TEST_F(UnitNumBoxTest, PixelKindKeepsThePixelCountAcrossResolutions) {
  double dpi300 = UnitResolutionFromDpi(300), dpi150 = UnitResolutionFromDpi(150);
  UnitNumBoxSetup(dialog_, kNumBox, -1, 0, 10 * kInch, kInch / 3, 0, 0, UNIT_PIXEL, dpi300, 1, 1.0);
  EXPECT_EQ(Shown(), "100");
  UnitNumBoxSetKind(dialog_, kNumBox, UNIT_PIXEL, dpi150);
  EXPECT_EQ(Shown(), "100");
  EXPECT_NEAR(UnitNumBoxGetValue(dialog_, kNumBox), 2 * kInch / 3, 1e-6);
  // Typed text is read in the old kind.
  UnitNumBoxSetKind(dialog_, kNumBox, UNIT_INCH, 0);
  Focus();
  Type("2");
  UnitNumBoxSetKind(dialog_, kNumBox, UNIT_MILLIMETRE, 0);
  EXPECT_EQ(Shown(), "50.800");
}

TEST_F(UnitNumBoxTest, DisplayFactorScalesTheShownValue) {
  // A factor of 2: the range and value are shown doubled, a text read back
  // is halved.
  UnitNumBoxSetup(dialog_, kNumBox, -1, 0, 100, 10, 0, 0, UNIT_NONE, 0, 1, 2.0);
  EXPECT_EQ(Shown(), "20");
  Focus();
  Type("150");
  EXPECT_DOUBLE_EQ(UnitNumBoxGetValue(dialog_, kNumBox), 75);
  Type("0");  // 1500: above 200 shown, so the maximum
  EXPECT_DOUBLE_EQ(UnitNumBoxGetValue(dialog_, kNumBox), 100);
}

// Hiding the control repaints the dialog over it and 1 pixel round it (the
// arrows may reach past the control's rectangle).
TEST_F(UnitNumBoxTest, HidingRepaintsTheDialogRoundTheControl) {
  for (bool byPosition : {false, true}) {
    ShowWindow(Box(), SW_SHOW);
    UpdateWindow(dialog_);
    ValidateRect(dialog_, nullptr);
    if (byPosition) SetWindowPos(Box(), nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    else ShowWindow(Box(), SW_HIDE);
    RECT box, update;
    GetWindowRect(Box(), &box);
    MapWindowPoints(nullptr, dialog_, reinterpret_cast<LPPOINT>(&box), 2);
    ASSERT_TRUE(GetUpdateRect(dialog_, &update, FALSE)) << byPosition;
    EXPECT_LE(update.left, box.left - 1) << byPosition;
    EXPECT_LE(update.top, box.top - 1) << byPosition;
    EXPECT_GE(update.right, box.right + 1) << byPosition;
    EXPECT_GE(update.bottom, box.bottom + 1) << byPosition;
  }
}

TEST(UnitNumBoxParse, Table) {
  struct Case {
    const char* text;
    UNIT_KIND kind;
    BOOL accepted;
    double inches;
  } cases[] = {
      {"5", UNIT_INCH, TRUE, 5},
      {"12", UNIT_INCH, FALSE, 10},
      {"1.2.3", UNIT_INCH, FALSE, 10},
      {"", UNIT_INCH, TRUE, 0},
      {"-1", UNIT_INCH, FALSE, 0},
      {"25.4", UNIT_MILLIMETRE, TRUE, 1},
      {"1,6", UNIT_PICA, TRUE, 1.5 / 6},
      // Only 31 characters are read: the letter after them does not count.
      {"1.00000000000000000000000000000x", UNIT_INCH, TRUE, 1},
      {"1.0000000000000000000000000000x", UNIT_INCH, FALSE, 10},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(UnitNumBoxParseText(c.text, c.kind, 0, 0, 10 * kInch, 1.0, &value), c.accepted) << c.text;
    EXPECT_NEAR(value, c.inches * kInch, 1e-6) << c.text;
  }
  double value = -1;
  EXPECT_FALSE(UnitNumBoxParseText(nullptr, UNIT_INCH, 0, kInch, 10 * kInch, 0, &value));  // factor 0 counts as 1
  EXPECT_DOUBLE_EQ(value, kInch);
}

}  // namespace
