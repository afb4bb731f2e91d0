// The numbox inside a real dialog with its name label, unit label and unit
// combo: the Tab order through the numbox, Esc and Enter in its edit field
// (ending a modal run), and the unit combo picking the shown unit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "suite/controls/numbox.h"
#include "tests/suite/controls/numbox/dlghost.h"

namespace {

using namespace nbxhost;

// The modal host: WM_INITDIALOG attaches and sets up the numbox, OK and
// Cancel end the run; every command is recorded.
struct ModalHost {
  std::function<void(WNumbox*)> init;
  HWND window = nullptr;
  WNumbox* numbox = nullptr;
  double storedAtEnd = -1;  // the numbox's stored value when OK or Cancel came
};

INT_PTR CALLBACK ModalHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  static ModalHost* host = nullptr;
  switch (message) {
    case WM_INITDIALOG:
      host = reinterpret_cast<ModalHost*>(lParam);
      host->window = hwnd;
      host->numbox = static_cast<WNumbox*>(CWnd::FromHandlePermanent(GetDlgItem(hwnd, kNumbox)));
      if (host->numbox && host->init) host->init(host->numbox);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != kOther && LOWORD(wParam) != kCombo) Recorded().push_back({LOWORD(wParam), HIWORD(wParam)});
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        if (host->numbox) host->storedAtEnd = host->numbox->m_dValue;
        EndDialog(hwnd, LOWORD(wParam));
      }
      return TRUE;
    default:
      return FALSE;
  }
}

class NumboxDialogTest : public NumboxHostTest {
 protected:
  // Runs the host template modally with the script; its result.
  INT_PTR RunModal(DWORD style, std::vector<Script::Step> steps) {
    modal_.init = [style](WNumbox* numbox) {
      numbox->Attach(nullptr, style, kNameLabel, kUnitLabel, kCombo, nullptr);
      numbox->Setup(Mm(0), Mm(100), Mm(12.5), kUnits, UNIT_MILLIMETRE, 0.0, Mm(1), -1);
    };
    Script script(std::move(steps));
    Recorded().clear();
    return DialogBoxParamA(library_, MAKEINTRESOURCEA(kHostTemplate), nullptr, ModalHostProc,
                           reinterpret_cast<LPARAM>(&modal_));
  }
  HWND ModalItem(int id) const { return GetDlgItem(modal_.window, id); }
  // Types into the modal numbox's edit field, its text selected first.
  void TypeIntoNumbox(const char* text) {
    SetFocus(ModalItem(kNumbox));
    HeadlessTypeText(text);
  }
  void Key(UINT vk) {
    HeadlessKeyPress(vk);
    Pump();
  }
  void ShiftKey(UINT vk) {
    HeadlessKeyDown(VK_SHIFT);
    HeadlessKeyPress(vk);
    HeadlessKeyUp(VK_SHIFT);
    Pump();
  }
  // The dialog control that holds the focus (the numbox for its edit field).
  HWND FocusControl() const {
    HWND focus = GetFocus();
    while (focus && GetParent(focus) && GetParent(focus) != host_) focus = GetParent(focus);
    return focus;
  }

  ModalHost modal_;
};

TEST_F(NumboxDialogTest, TabMovesThroughTheNumboxInTemplateOrder) {
  Make(NBXS_CLAMP, Mm(0), Mm(100), Mm(12.5));
  SetFocus(Item(kNumbox));
  Pump();
  ASSERT_EQ(GetFocus(), Edit());  // the numbox hands the focus to its field
  struct Move {
    bool back;
    int to;  // the control that then holds the focus
  } moves[] = {
      {false, kCombo},   // from the numbox's field: the labels take no focus
      {false, kOther},   //
      {true, kCombo},    //
      {true, kNumbox},   // back into the numbox: its field
      {true, IDCANCEL},  // before the numbox: round to the last control
      {false, kNumbox},  // and on again
  };
  for (const Move& m : moves) {
    if (m.back)
      ShiftKey(VK_TAB);
    else
      Key(VK_TAB);
    EXPECT_EQ(FocusControl(), Item(m.to)) << m.to;
    if (m.to == kNumbox) {
      EXPECT_EQ(GetFocus(), Edit());
    }
  }
  // Tab never reached the field as a character.
  EXPECT_EQ(EditText(), "12.500");
}

TEST_F(NumboxDialogTest, TabOutOfTheFieldCommitsTheTypedValue) {
  Make(NBXS_CLAMP, Mm(0), Mm(100), Mm(12.5));
  SetFocus(Item(kNumbox));
  Pump();
  SendMessageA(Edit(), EM_SETSEL, 0, -1);
  HeadlessTypeText("40");
  Pump();
  Recorded().clear();
  Key(VK_TAB);
  EXPECT_EQ(FocusControl(), Item(kCombo));
  EXPECT_EQ(Recorded(), (Notes{{kNumbox, NBXN_COMMIT}}));
  EXPECT_DOUBLE_EQ(numbox_->GetValue(-1), Mm(40));
  EXPECT_EQ(EditText(), "40.000");
}

// Enter in the numbox's field stores the typed value (kept in range, no
// box), commits it and then presses the dialog's default button; Esc
// cancels the dialog and stores nothing.  The value is the one stored when
// the ending command arrived.
TEST_F(NumboxDialogTest, EnterPressesTheDefaultButtonEscCancels) {
  struct Case {
    const char* name;
    const char* typed;
    UINT key;
    int defaultId;  // 0: the template's (OK)
    INT_PTR result;
    Notes notes;
    double stored;  // millimetres
  } cases[] = {
      {"Enter", "40", VK_RETURN, 0, IDOK, {{kNumbox, NBXN_COMMIT}, {IDOK, 0}}, 40},
      {"Enter above the maximum", "500", VK_RETURN, 0, IDOK, {{kNumbox, NBXN_COMMIT}, {IDOK, 0}}, 100},
      {"Enter, Cancel the default", "40", VK_RETURN, IDCANCEL, IDCANCEL, {{kNumbox, NBXN_COMMIT}, {IDCANCEL, 0}}, 40},
      // The field's focus loss as the dialog goes still commits the typed
      // text, after the cancel: only the cancel is looked at.
      {"Esc", "40", VK_ESCAPE, 0, IDCANCEL, {{IDCANCEL, 0}}, 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    INT_PTR result = RunModal(NBXS_CLAMP, {[&] {
                                             if (c.defaultId) SendMessageA(modal_.window, DM_SETDEFID, c.defaultId, 0);
                                             TypeIntoNumbox(c.typed);
                                           },
                                           [&] {
                                             Recorded().clear();
                                             HeadlessKeyPress(c.key);
                                           }});
    EXPECT_EQ(result, c.result);
    Notes seen = Recorded();
    if (seen.size() > c.notes.size()) seen.resize(c.notes.size());
    EXPECT_EQ(seen, c.notes);
    EXPECT_DOUBLE_EQ(modal_.storedAtEnd, Mm(c.stored));
    EXPECT_TRUE(HeadlessMessageBoxes().empty());
  }
}

TEST_F(NumboxDialogTest, UnitComboPicksTheShownUnit) {
  Make(NBXS_CLAMP, Mm(0), Mm(100), Mm(25.4));
  HWND combo = Item(kCombo);
  char name[UNIT_NAME_SIZE] = "";
  UnitCopyName(UNIT_MILLIMETRE, name);
  EXPECT_EQ(TextOf(Item(kUnitLabel)), name);
  // Down from millimetres picks the next of the list: picas; Up twice
  // inches.
  SetFocus(combo);
  Pump();
  struct Pick {
    UINT key;
    int presses;
    UNIT_KIND unit;
  } picks[] = {{VK_DOWN, 1, UNIT_PICA}, {VK_UP, 2, UNIT_INCH}};
  for (const Pick& p : picks) {
    for (int i = 0; i < p.presses; ++i) Key(p.key);
    SCOPED_TRACE(p.unit);
    EXPECT_EQ(numbox_->m_nUnit, p.unit);
    UnitCopyName(p.unit, name);
    EXPECT_EQ(TextOf(Item(kUnitLabel)), name);
    EXPECT_EQ(EditText(), UnitFormatValue(Mm(25.4), p.unit, 0.0, 0));
    EXPECT_DOUBLE_EQ(numbox_->GetValue(-1), Mm(25.4));
  }
  EXPECT_EQ(EditText(), "1.00000");
  // Picking a unit is no value entry.
  EXPECT_EQ(Count(NBXN_COMMIT), 0);
}

}  // namespace
