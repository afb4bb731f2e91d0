// The numbox's options dialog run modally over a numbox of a dialog: what it
// shows, the entry's check when the focus leaves it, OK and Cancel, an
// empty entry (a blank numbox), the keystroke filter in the numbox's unit
// and the scale.
#include "suite/controls/nbxopts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/suite/controls/numbox/dlghost.h"

namespace {

using namespace nbxhost;

class OptionsTest : public NumboxHostTest {
 protected:
  // Runs the dialog over the numbox with the script; its result.
  INT_PTR Run(std::vector<Script::Step> steps, bool withNumbox = true) {
    Script script(std::move(steps));
    dlg_ = std::make_unique<NumboxOptionsDialog>();
    if (withNumbox) dlg_->SetNumbox(numbox_);
    INT_PTR result = dlg_->DoModal();
    Pump();
    return result;
  }
  HWND Dlg() const { return dlg_->m_hWnd; }
  HWND Ctl(int id) const { return GetDlgItem(dlg_->m_hWnd, id); }
  std::string CtlText(int id) const { return TextOf(Ctl(id)); }
  // Replaces the entry's text by typing it (through the keystroke filter).
  void TypeIntoEntry(const char* text) {
    SetFocus(Ctl(IDC_NBXOPT_VALUE));
    SendMessageA(Ctl(IDC_NBXOPT_VALUE), EM_SETSEL, 0, -1);
    HeadlessTypeText(text);
  }
  // Clicks on the dialog's own background, away from every control.
  void ClickBackground() {
    RECT client;
    GetClientRect(Dlg(), &client);
    POINT p{3, client.bottom - 3};
    ClientToScreen(Dlg(), &p);
    ASSERT_EQ(ChildWindowFromPoint(Dlg(), POINT{3, client.bottom - 3}), Dlg());
    HeadlessClick(p.x, p.y);
  }
  void ClickButton(int id) {
    RECT r;
    GetWindowRect(Ctl(id), &r);
    HeadlessClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  static std::string Formatted(double value, UNIT_KIND kind) { return UnitFormatValue(value, kind, 0.0, 0); }

  std::unique_ptr<NumboxOptionsDialog> dlg_;
};

TEST_F(OptionsTest, ShowsTheNumboxsCaptionLimitsUnitNamesAndText) {
  struct Case {
    UNIT_KIND unit;
    bool nameLabel;
    const char* caption;
    const char* unitName;  // the four unit labels
  } cases[] = {
      {UNIT_MILLIMETRE, true, "Width   Options", "mm"},  // label "&Width:": "Width" and two blanks
      {UNIT_INCH, false, " Options", "in"},
      {UNIT_NUMBER, true, "Width   Options", ""},  // plain numbers have no unit name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    TearDown();
    SetUp();
    Make(NBXS_CLAMP, Mm(-5), Mm(100), Mm(12.5), c.unit, c.nameLabel, Mm(2));
    numbox_->LimitText(9);
    std::string caption, minText, maxText, stepText, entry;
    std::vector<std::string> units;
    int limit = 0;
    EXPECT_EQ(Run({[&] {
                caption = TextOf(Dlg());
                minText = CtlText(IDC_NBXOPT_MIN);
                maxText = CtlText(IDC_NBXOPT_MAX);
                stepText = CtlText(IDC_NBXOPT_STEP);
                entry = CtlText(IDC_NBXOPT_VALUE);
                for (int id : {IDC_NBXOPT_VALUEUNIT, IDC_NBXOPT_MINUNIT, IDC_NBXOPT_MAXUNIT, IDC_NBXOPT_STEPUNIT})
                  units.push_back(CtlText(id));
                limit = int(SendMessageA(Ctl(IDC_NBXOPT_VALUE), EM_GETLIMITTEXT, 0, 0));
                HeadlessKeyPress(VK_ESCAPE);
              }}),
              IDCANCEL);
    EXPECT_EQ(caption, c.caption);
    double resolution = numbox_->GetOption(NBXO_RESOLUTION);
    EXPECT_EQ(minText, UnitFormatValue(Mm(-5), c.unit, resolution, 0));
    EXPECT_EQ(maxText, UnitFormatValue(Mm(100), c.unit, resolution, 0));
    EXPECT_EQ(stepText, UnitFormatValue(numbox_->GetStep(-1), c.unit, resolution, 0));
    EXPECT_EQ(entry, EditText());
    EXPECT_FALSE(entry.empty());
    char name[UNIT_NAME_SIZE] = "";
    if (c.unit != UNIT_NUMBER) UnitCopyName(c.unit, name);
    EXPECT_EQ(units, std::vector<std::string>(4, name));
    EXPECT_EQ(limit, 9);
  }
}

// The millimetre texts themselves, once, so a formatter that writes
// nothing cannot pass the test above.
TEST_F(OptionsTest, LimitTextsAreTheNumbersTheNumboxShows) {
  Make(NBXS_CLAMP, Mm(0), Mm(100), Mm(12.5), UNIT_MILLIMETRE, true, Mm(2));
  std::string minText, maxText, stepText;
  Run({[&] {
    minText = CtlText(IDC_NBXOPT_MIN);
    maxText = CtlText(IDC_NBXOPT_MAX);
    stepText = CtlText(IDC_NBXOPT_STEP);
    HeadlessKeyPress(VK_ESCAPE);
  }});
  EXPECT_EQ(EditText(), "12.500");
  EXPECT_EQ(minText, "0.000");
  EXPECT_EQ(maxText, "100.000");
  EXPECT_EQ(stepText, "2.000");
}

// When the focus leaves the entry its number is kept in range and the entry
// shows what OK will store.
TEST_F(OptionsTest, LeavingTheEntryKeepsItInRangeAndOkStoresWhatItShows) {
  struct Case {
    const char* text;
    bool typed;  // false: set as a paste would, past the keystroke filter
    const char* shown;
    double value;  // millimetres
  } cases[] = {
      {"500", true, "100.000", 100},  // above the maximum: the maximum
      {"50", true, "50", 50},         // in range: left as typed
      {"7x", false, "7.000", 7},      // read only in part: what was read
      {"-3", false, "0.000", 0},      // below the minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    Make(NBXS_CLAMP, Mm(0), Mm(100), Mm(12.5));
    std::string afterLeaving;
    double kept = -1;
    EXPECT_EQ(Run({[&] {
                     if (c.typed)
                       TypeIntoEntry(c.text);
                     else
                       SetWindowTextA(Ctl(IDC_NBXOPT_VALUE), c.text);
                   },
                   [&] { ClickBackground(); },
                   [&] {
                     afterLeaving = CtlText(IDC_NBXOPT_VALUE);
                     kept = dlg_->m_dValue;
                     ClickButton(IDOK);
                   }}),
              IDOK);
    EXPECT_EQ(afterLeaving, c.shown);
    EXPECT_DOUBLE_EQ(kept, Mm(c.value));
    EXPECT_DOUBLE_EQ(numbox_->GetValue(-1), Mm(c.value));
    EXPECT_EQ(Count(NBXN_COMMIT), 1);
  }
}

// How the entry ends: OK (Enter or the button) stores what it holds, and the
// numbox checks it itself; Cancel and Esc store nothing.
TEST_F(OptionsTest, OkStoresTheEntryAndCommitsCancelChangesNothing) {
  struct Case {
    const char* name;
    DWORD style;
    const char* typed;  // null: the entry left as it opened
    UINT endKey;        // 0: a click on endButton
    int endButton;
    INT_PTR result;
    double value;  // millimetres afterwards
    const char* text;
    int commits;
    size_t boxes;
  } cases[] = {
      {"unchanged, Enter", NBXS_CLAMP, nullptr, VK_RETURN, 0, IDOK, 12.5, "12.500", 1, 0},
      {"typed, OK button", NBXS_CLAMP, "40", 0, IDOK, IDOK, 40, "40.000", 1, 0},
      // Enter gives the entry no focus loss: the numbox clamps on its own.
      {"above the maximum, Enter", NBXS_CLAMP, "500", VK_RETURN, 0, IDOK, 100, "100.000", 1, 0},
      {"above the maximum, warned", NBXS_CLAMPWARN, "500", VK_RETURN, 0, IDOK, 100, "100.000", 1, 1},
      {"above the maximum kept", NBXS_NOCLAMP, "500", VK_RETURN, 0, IDOK, 500, "500.000", 1, 0},
      {"typed, Esc", NBXS_CLAMP, "40", VK_ESCAPE, 0, IDCANCEL, 12.5, "12.500", 0, 0},
      {"typed, Cancel button", NBXS_CLAMP, "40", 0, IDCANCEL, IDCANCEL, 12.5, "12.500", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Make(c.style, Mm(0), Mm(100), Mm(12.5));
    std::vector<Script::Step> steps;
    if (c.typed) steps.push_back([&] { TypeIntoEntry(c.typed); });
    steps.push_back([&] {
      if (c.endKey)
        HeadlessKeyPress(c.endKey);
      else
        ClickButton(c.endButton);
    });
    EXPECT_EQ(Run(steps), c.result);
    EXPECT_DOUBLE_EQ(numbox_->GetValue(-1), Mm(c.value));
    EXPECT_EQ(EditText(), c.text);
    EXPECT_EQ(Count(NBXN_COMMIT), c.commits);
    EXPECT_EQ(HeadlessMessageBoxes().size(), c.boxes);
  }
}

// Opening takes in the numbox's typed text (clamped) as GetValue does, so
// the entry starts with what the numbox shows, and OK stores it.
TEST_F(OptionsTest, TypedButUncommittedNumboxTextIsWhatTheEntryStartsWith) {
  Make(NBXS_CLAMP, Mm(0), Mm(100), Mm(12.5));
  SetWindowTextA(Edit(), "7");
  std::string entry;
  EXPECT_EQ(Run({[&] {
              entry = CtlText(IDC_NBXOPT_VALUE);
              HeadlessKeyPress(VK_RETURN);
            }}),
            IDOK);
  EXPECT_EQ(entry, "7");
  EXPECT_DOUBLE_EQ(numbox_->GetValue(-1), Mm(7));
  EXPECT_EQ(EditText(), "7.000");
  EXPECT_EQ(Count(NBXN_COMMIT), 1);
}

// An empty entry is no number: leaving it keeps it empty (it does not turn
// into the minimum), and OK changes nothing and tells nobody.  A blank
// numbox (a value that differs across a selection) opens that way and
// stays blank with its stored value.
TEST_F(OptionsTest, EmptyEntryStaysEmptyAndOkChangesNothing) {
  struct Case {
    const char* name;
    bool blank;     // the numbox blanked before the dialog
    bool clearIt;   // the user empties the entry
    const char* text;
  } cases[] = {
      {"blank numbox", true, false, ""},
      {"entry emptied", false, true, "20.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Make(NBXS_CLAMP, Mm(10), Mm(100), Mm(20));
    if (c.blank) numbox_->ShowValue(FALSE);
    std::string opened, afterLeaving;
    EXPECT_EQ(Run({[&] {
                     opened = CtlText(IDC_NBXOPT_VALUE);
                     if (c.clearIt) {
                       TypeIntoEntry("");
                       HeadlessKeyPress(VK_BACK);
                     }
                   },
                   [&] { ClickBackground(); },
                   [&] {
                     afterLeaving = CtlText(IDC_NBXOPT_VALUE);
                     ClickButton(IDOK);
                   }}),
              IDOK);
    EXPECT_EQ(opened, c.blank ? "" : "20.000");
    EXPECT_EQ(afterLeaving, "");
    EXPECT_EQ(bool(numbox_->m_bValueShown), !c.blank);
    EXPECT_EQ(EditText(), c.text);
    EXPECT_DOUBLE_EQ(numbox_->GetValue(-1), Mm(20));
    EXPECT_EQ(Count(NBXN_COMMIT), 0);
  }
}

// A number typed for a blank numbox is meant: it is stored, shown, and the
// numbox counts as showing its value again, so its owner applies it.
TEST_F(OptionsTest, ValueTypedForABlankNumboxIsStoredAndShown) {
  Make(NBXS_CLAMP, Mm(10), Mm(100), Mm(20));
  numbox_->ShowValue(FALSE);
  EXPECT_EQ(Run({[&] { TypeIntoEntry("30"); }, [&] { HeadlessKeyPress(VK_RETURN); }}), IDOK);
  EXPECT_TRUE(numbox_->m_bValueShown);
  EXPECT_EQ(EditText(), "30.000");
  EXPECT_DOUBLE_EQ(numbox_->GetValue(-1), Mm(30));
  EXPECT_EQ(Count(NBXN_COMMIT), 1);
}

// The entry's keystroke filter reads in the numbox's shown unit: picas take
// the list separator, not the decimal point.
TEST_F(OptionsTest, EntryAcceptsOnlyTextOfTheNumboxsUnit) {
  struct Case {
    const char* typed;
    const char* kept;
    size_t beeps;
    double picas;
  } cases[] = {
      {"1,6", "1,6", 0, 1.5},
      {"1.5", "15", 1, 15},
      {"2x", "2", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TearDown();
    SetUp();
    Make(NBXS_CLAMP, 0, UnitToInternal(UNIT_PICA, 0, 100), UnitToInternal(UNIT_PICA, 0, 3), UNIT_PICA);
    HeadlessClearBeeps();
    std::string kept;
    EXPECT_EQ(Run({[&] { TypeIntoEntry(c.typed); },
                   [&] {
                     kept = CtlText(IDC_NBXOPT_VALUE);
                     HeadlessKeyPress(VK_RETURN);
                   }}),
              IDOK);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(HeadlessBeeps().size(), c.beeps);
    EXPECT_NEAR(numbox_->GetValue(UNIT_PICA), c.picas, 1e-9);
  }
}

// Under NBXS_SCALED the dialog works in the numbers the numbox shows (the
// value times the scale): an unchanged entry keeps the value, and the
// clamp uses the scaled maximum.
TEST_F(OptionsTest, ScaledNumboxKeepsItsValueAndClampsToTheScaledMaximum) {
  ASSERT_TRUE(numbox_->Attach(nullptr, NBXS_CLAMP | NBXS_SCALED, kNameLabel, kUnitLabel, kCombo, nullptr));
  numbox_->Setup(Mm(0), Mm(100), Mm(10), kUnits, UNIT_MILLIMETRE, 2.0, Mm(1), -1);
  ASSERT_EQ(EditText(), "20.000");
  std::string entry, maxText;
  EXPECT_EQ(Run({[&] {
              entry = CtlText(IDC_NBXOPT_VALUE);
              maxText = CtlText(IDC_NBXOPT_MAX);
              HeadlessKeyPress(VK_RETURN);
            }}),
            IDOK);
  EXPECT_EQ(entry, "20.000");
  EXPECT_EQ(maxText, "200.000");
  EXPECT_DOUBLE_EQ(numbox_->GetValue(-1), Mm(10));
  EXPECT_EQ(EditText(), "20.000");

  std::string clamped;
  EXPECT_EQ(Run({[&] { TypeIntoEntry("300"); },
                 [&] { ClickBackground(); },
                 [&] {
                   clamped = CtlText(IDC_NBXOPT_VALUE);
                   HeadlessKeyPress(VK_RETURN);
                 }}),
            IDOK);
  EXPECT_EQ(clamped, "200.000");
  EXPECT_DOUBLE_EQ(numbox_->GetValue(-1), Mm(100));
  EXPECT_EQ(EditText(), "200.000");
}

TEST_F(OptionsTest, WithoutANumboxTheDialogStillRunsAndEnds) {
  EXPECT_EQ(Run({[&] { HeadlessKeyPress(VK_RETURN); }}, false), IDOK);
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
