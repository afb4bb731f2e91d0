// The keyboard interface of dialogs through scripted keys: Tab order,
// arrows within groups, Enter and Esc, mnemonics, and controls that keep
// keys through WM_GETDLGCODE.
#include <algorithm>

#include "tests/platform/user/dialogs/dlgfixture.h"

namespace {

// A field that answers WM_GETDLGCODE with g_fieldCode and records the
// keys it gets.
UINT g_fieldCode = 0;
// Holds the wParam of WM_KEYDOWN and WM_CHAR in one list, so a virtual key and a character with
// the same number look alike here.
std::vector<UINT> g_fieldKeys;

// The field's dialog code comes straight from g_fieldCode, without asking DefWindowProcA, so a
// test can change what the control wants between two dialogs.
LRESULT FieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDLGCODE) return g_fieldCode;
  if (message == WM_KEYDOWN || message == WM_CHAR) g_fieldKeys.push_back(UINT(wParam));
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The radio button ids are consecutive because CheckRadioButton takes a range from first to last.
enum : WORD { kLabel = 10, kField = 11, kCheck = 12, kRadio1 = 13, kRadio2 = 14, kRadio3 = 15, kOff = 16 };

class DialogKeys : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // These globals outlive a test, so they start clean here; tests that change them inside a loop
    // reset them for each case themselves.
    g_fieldCode = 0;
    g_fieldKeys.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = FieldProc;
    wc.lpszClassName = "Field";
    // The class has to exist before MakeKeysDialog, whose template names "Field" as the class of
    // one of its items.
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  // label, field, check box, three auto radio buttons, a disabled tab
  // stop, OK and Cancel; `defPush` makes OK the default push button.
  HWND MakeKeysDialog(bool defPush = false) {
    // The order of this list is the order the keyboard follows, and each WS_GROUP starts a new
    // group. That gives the label and field, the check box alone, the three radio buttons, the
    // disabled button alone, and OK with Cancel. Moving an item or dropping a WS_GROUP changes the
    // results expected throughout these tests.
    std::vector<TplItem> items = {
        StaticItem("&Name:", kLabel, SS_LEFT, 2, 2),
        Item("Field", "", kField, WS_TABSTOP, 2, 16),
        ButtonItem("Chec&k", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 2, 30),
        ButtonItem("Radio &1", kRadio1, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 2, 44),
        ButtonItem("Radio &2", kRadio2, BS_AUTORADIOBUTTON, 2, 58),
        ButtonItem("Radio &3", kRadio3, BS_AUTORADIOBUTTON, 2, 72),
        ButtonItem("Off", kOff, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED | WS_GROUP, 2, 86),
        ButtonItem("OK", IDOK, (defPush ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | WS_GROUP, 50, 86),
        ButtonItem("&Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 95, 86),
    };
    HWND dlg = Make(MakeTemplate(WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 140, 100, "Keys", items));
    EXPECT_NE(dlg, nullptr);
    return dlg;
  }
};

// Each case starts on one control and records the focus after every press, going far enough to
// pass the end of the list. Radio 2 and Radio 3 are missing from the visits because they lack
// WS_TABSTOP, and the "Off" button because it is disabled.
TEST_F(DialogKeys, TabAndShiftTabVisitTabStopsInOrderAndWrap) {
  struct Case {
    const char* what;
    int start;
    UINT modifier;
    std::vector<int> visits;
  };
  const Case cases[] = {
      {"Tab", kField, 0, {kCheck, kRadio1, IDOK, IDCANCEL, kField, kCheck}},
      {"Shift+Tab", kCheck, VK_SHIFT, {kField, IDCANCEL, IDOK, kRadio1, kCheck}},
  };
  for (const Case& c : cases) {
    HWND dlg = MakeKeysDialog();
    SetFocus(GetDlgItem(dlg, c.start));
    std::vector<int> seen;
    for (size_t i = 0; i < c.visits.size(); ++i) {
      Keys(dlg, {VK_TAB}, c.modifier);
      seen.push_back(FocusId());
    }
    EXPECT_EQ(seen, c.visits) << c.what;
    // The field asks for no keys here, so the dialog has to consume Tab itself. The key and its
    // character are both 9, so either message reaching the field would show in these counts.
    EXPECT_EQ(std::count(g_fieldKeys.begin(), g_fieldKeys.end(), UINT(VK_TAB)), 0) << c.what;
    EXPECT_EQ(std::count(g_fieldKeys.begin(), g_fieldKeys.end(), UINT('\t')), 0) << c.what;
    DestroyWindow(dlg);
  }
}

// Walks the radio group with all four arrow keys, including both wraps: Down from Radio 3 goes to
// Radio 1, and Up from Radio 1 goes to Radio 3. The steps share one dialog, so each starts where
// the one before it ended.
TEST_F(DialogKeys, ArrowsMoveWithinTheGroupAndTheCheckAlongRadioButtons) {
  struct Case {
    UINT key;
    int focus;  // focus and checked radio button afterwards
  };
  HWND dlg = MakeKeysDialog();
  CheckRadioButton(dlg, kRadio1, kRadio3, kRadio1);
  SetFocus(GetDlgItem(dlg, kRadio1));
  const Case steps[] = {{VK_DOWN, kRadio2}, {VK_RIGHT, kRadio3}, {VK_DOWN, kRadio1}, {VK_UP, kRadio3}, {VK_LEFT, kRadio2}};
  for (const Case& c : steps) {
    // Clearing first lets the comparison below demand exactly one BN_CLICKED for this step.
    Script().commands.clear();
    Keys(dlg, {c.key});
    EXPECT_EQ(FocusId(), c.focus);
    for (int id : {kRadio1, kRadio2, kRadio3}) EXPECT_EQ(IsDlgButtonChecked(dlg, id), id == c.focus ? 1u : 0u) << id;
    EXPECT_EQ(Script().commands, (std::vector<std::pair<int, int>>{{c.focus, BN_CLICKED}}));
  }
  // Only the checked radio button is a tab stop of its group.
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(dlg, kRadio2), GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongA(GetDlgItem(dlg, kRadio1), GWL_STYLE) & WS_TABSTOP);
  // The last arrow step left Radio 2 checked, so Tab from the check box must enter the group there
  // and not at Radio 1.
  SetFocus(GetDlgItem(dlg, kCheck));
  Keys(dlg, {VK_TAB});
  EXPECT_EQ(FocusId(), kRadio2);
  // A group of one keeps the focus.
  SetFocus(GetDlgItem(dlg, kCheck));
  // The check box and Radio 1 both carry WS_GROUP, so the check box's group ends before the next
  // control.
  Keys(dlg, {VK_DOWN});
  EXPECT_EQ(FocusId(), kCheck);
  DestroyWindow(dlg);
}

// Sends one key to a new dialog per case and expects exactly one command. The focus is mostly on
// the check box, which is no push button, so Enter has to fall back on the dialog's default id.
TEST_F(DialogKeys, EnterAndEscSendTheirCommands) {
  struct Case {
    const char* what;
    bool defPush;
    int setDefId;  // 0: leave
    int focus;
    UINT key;
    int command;
  };
  const Case cases[] = {
      {"Enter without a default button", false, 0, kCheck, VK_RETURN, IDOK},
      {"Enter with OK the default push button", true, 0, kCheck, VK_RETURN, IDOK},
      {"Enter after DM_SETDEFID", true, kRadio2, kCheck, VK_RETURN, kRadio2},
      {"Enter on a focused push button", true, 0, IDCANCEL, VK_RETURN, IDCANCEL},
      {"Esc", true, 0, kField, VK_ESCAPE, IDCANCEL},
  };
  for (const Case& c : cases) {
    Script() = DlgScript{};
    HWND dlg = MakeKeysDialog(c.defPush);
    // Radio 2 is not a push button; the case shows that Enter follows the id stored in the dialog
    // rather than a button's style.
    if (c.setDefId) SendMessageA(dlg, DM_SETDEFID, c.setDefId, 0);
    // DM_GETDEFID returns the id in the low word and DC_HASDEFID in the high word, or 0 when there
    // is no default. Enter still sends IDOK in that last case.
    LRESULT def = SendMessageA(dlg, DM_GETDEFID, 0, 0);
    if (c.defPush || c.setDefId) {
      EXPECT_EQ(HIWORD(def), DC_HASDEFID) << c.what;
      EXPECT_EQ(LOWORD(def), c.setDefId ? c.setDefId : IDOK) << c.what;
    } else {
      EXPECT_EQ(def, 0) << c.what;
    }
    SetFocus(GetDlgItem(dlg, c.focus));
    Keys(dlg, {c.key});
    EXPECT_EQ(Script().commands, (std::vector<std::pair<int, int>>{{c.command, BN_CLICKED}})) << c.what;
    DestroyWindow(dlg);
  }
}

// Pairs a dialog code with a key and checks whether the key reaches the field. The cases that
// expect false show that one flag does not claim other keys: DLGC_WANTTAB leaves Enter to the
// dialog, and DLGC_WANTARROWS leaves Tab.
TEST_F(DialogKeys, ControlsKeepTheKeysTheirDialogCodeAsksFor) {
  struct Case {
    const char* what;
    UINT code;
    UINT key;
    bool fieldGetsIt;
  };
  const Case cases[] = {
      {"all keys: Tab", DLGC_WANTALLKEYS, VK_TAB, true},
      {"all keys: Enter", DLGC_WANTALLKEYS, VK_RETURN, true},
      {"all keys: Esc", DLGC_WANTALLKEYS, VK_ESCAPE, true},
      {"tab: Tab", DLGC_WANTTAB, VK_TAB, true},
      {"tab: Enter", DLGC_WANTTAB, VK_RETURN, false},
      {"arrows: Down", DLGC_WANTARROWS, VK_DOWN, true},
      {"arrows: Tab", DLGC_WANTARROWS, VK_TAB, false},
      {"nothing: Tab", 0, VK_TAB, false},
  };
  for (const Case& c : cases) {
    Script() = DlgScript{};
    g_fieldKeys.clear();
    // The code is set before the dialog is made, so it already holds for any WM_GETDLGCODE sent
    // during creation.
    g_fieldCode = c.code;
    HWND dlg = MakeKeysDialog(true);
    SetFocus(GetDlgItem(dlg, kField));
    Keys(dlg, {c.key});
    // Looks for the key at least once rather than counting, since Enter, for example, can arrive
    // both as WM_KEYDOWN and as a WM_CHAR with the same value 13.
    bool got = std::find(g_fieldKeys.begin(), g_fieldKeys.end(), c.key) != g_fieldKeys.end();
    EXPECT_EQ(got, c.fieldGetsIt) << c.what;
    // A key the field keeps must have no effect on the dialog: the focus stays and no command is
    // sent.
    if (c.fieldGetsIt) {
      EXPECT_EQ(FocusId(), kField) << c.what;
      EXPECT_TRUE(Script().commands.empty()) << c.what;
    }
    DestroyWindow(dlg);
  }
}

// The focus starts on the field in each case. A check box or radio button takes the focus along
// with the click, a push button sends its command and leaves the focus on the field, and a static
// passes the focus on to the control after it.
TEST_F(DialogKeys, AltMnemonicsClickButtonsOrFocusTheControlAfterAStatic) {
  struct Case {
    const char* what;
    char letter;
    int focus;
    std::vector<std::pair<int, int>> commands;
    UINT checked;  // of the check box
  };
  const Case cases[] = {
      {"static names the field", 'N', kField, {}, 0},
      {"check box", 'K', kCheck, {{kCheck, BN_CLICKED}}, 1},
      {"radio button", '2', kRadio2, {{kRadio2, BN_CLICKED}}, 0},
      {"push button", 'C', kField, {{IDCANCEL, BN_CLICKED}}, 0},
      {"no such mnemonic", 'Q', kField, {}, 0},
  };
  for (const Case& c : cases) {
    Script() = DlgScript{};
    HWND dlg = MakeKeysDialog();
    SetFocus(GetDlgItem(dlg, kField));
    // The virtual key of a letter equals its upper-case character code, so the letter can be sent
    // as a key directly.
    Keys(dlg, {UINT(c.letter)}, VK_MENU);
    EXPECT_EQ(FocusId(), c.focus) << c.what;
    EXPECT_EQ(Script().commands, c.commands) << c.what;
    EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), c.checked) << c.what;
    if (c.letter == '2') {
      EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio2), 1u);
    }
    DestroyWindow(dlg);
  }
}

// Only buttons and labels have access keys: a control of another kind whose
// text has an '&' (a colour swatch keeps its popup's "&More..." as its
// text) is not reached by that letter, which stays the label's.
TEST_F(DialogKeys, AltLettersPassOverTheTextsOfControlsThatAreNeitherButtonsNorLabels) {
  // The second "Field" control must be passed over whatever its dialog code is, so the test
  // repeats with three different codes.
  for (UINT code : {UINT(0), UINT(DLGC_WANTARROWS), UINT(DLGC_WANTCHARS)}) {
    Script() = DlgScript{};
    g_fieldCode = code;
    std::vector<TplItem> items = {
        StaticItem("Na&me:", kLabel, SS_LEFT, 2, 2),
        Item("Field", "", kField, WS_TABSTOP, 2, 16),
        Item("Field", "&More...", kCheck, WS_TABSTOP, 2, 30),
        ButtonItem("OK", IDOK, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 50, 86),
    };
    HWND dlg = Make(MakeTemplate(WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 140, 100, "Keys", items));
    ASSERT_NE(dlg, nullptr);
    // From the field, the "&More..." control is the next item, so a wrong match would move the
    // focus there. From OK, the focus has to travel to the field, which shows that the letter
    // works at all.
    for (int from : {int(kField), IDOK}) {
      SetFocus(GetDlgItem(dlg, from));
      Keys(dlg, {UINT('M')}, VK_MENU);
      EXPECT_EQ(FocusId(), kField) << code << " from " << from;
    }
    // The result is the label that owns the letter, not the field that would get the focus.
    EXPECT_EQ(GetDlgMnemonicItem(dlg, 'm'), GetDlgItem(dlg, kLabel)) << code;
    DestroyWindow(dlg);
  }
}

TEST_F(DialogKeys, PlainLettersAreMnemonicsOnlyWhenTheControlDoesNotWantCharacters) {
  for (UINT code : {UINT(0), UINT(DLGC_WANTCHARS)}) {
    Script() = DlgScript{};
    g_fieldCode = code;
    g_fieldKeys.clear();
    HWND dlg = MakeKeysDialog();
    SetFocus(GetDlgItem(dlg, kField));
    Keys(dlg, {'K'});
    // With code 0 the letter acts as a mnemonic without Alt and checks the box; with
    // DLGC_WANTCHARS it must leave the box alone.
    EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), code ? 0u : 1u) << code;
    // The key press is recorded as 'K' and its character as 'k', so this counts only WM_CHAR.
    EXPECT_EQ(std::count(g_fieldKeys.begin(), g_fieldKeys.end(), UINT('k')), code ? 1 : 0) << code;
    DestroyWindow(dlg);
  }
}

// Reads the button type out of the window style, since the default look is a style change from
// BS_PUSHBUTTON to BS_DEFPUSHBUTTON and back as the focus moves.
TEST_F(DialogKeys, DefaultLookFollowsTheFocusedPushButton) {
  HWND dlg = MakeKeysDialog(true);
  HWND ok = GetDlgItem(dlg, IDOK), cancel = GetDlgItem(dlg, IDCANCEL);
  auto type = [](HWND h) { return GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK; };
  SetFocus(GetDlgItem(dlg, kCheck));
  Keys(dlg, {VK_TAB, VK_TAB, VK_TAB});  // radio, OK, Cancel
  EXPECT_EQ(FocusId(), IDCANCEL);
  EXPECT_EQ(type(cancel), BS_DEFPUSHBUTTON);
  EXPECT_EQ(type(ok), BS_PUSHBUTTON);
  Keys(dlg, {VK_TAB});  // the field: the default goes back to OK
  EXPECT_EQ(type(cancel), BS_PUSHBUTTON);
  EXPECT_EQ(type(ok), BS_DEFPUSHBUTTON);
  DestroyWindow(dlg);
}

TEST_F(DialogKeys, NextTabAndGroupItems) {
  HWND dlg = MakeKeysDialog();
  auto id = [](HWND h) { return h ? GetDlgCtrlID(h) : 0; };
  // Without a starting control the search begins at the ends of the list: forward gives the first
  // tab stop, past the label, and backward gives the last.
  EXPECT_EQ(id(GetNextDlgTabItem(dlg, nullptr, FALSE)), kField);
  EXPECT_EQ(id(GetNextDlgTabItem(dlg, nullptr, TRUE)), IDCANCEL);
  EXPECT_EQ(id(GetNextDlgTabItem(dlg, GetDlgItem(dlg, kLabel), FALSE)), kField);
  EXPECT_EQ(id(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, kRadio3), FALSE)), kRadio1);
  EXPECT_EQ(id(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, kRadio1), TRUE)), kRadio3);
  // Cancel has no WS_GROUP of its own, so it belongs to the group that OK starts.
  EXPECT_EQ(id(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, IDOK), FALSE)), IDCANCEL);
  // A control page (DS_CONTROL child dialog) puts its controls in the
  // dialog's order.
  HWND page = Make(MakeTemplate(DS_CONTROL | WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, "",
                                {ButtonItem("p", 40, WS_TABSTOP)}),
                   dlg);
  ASSERT_NE(page, nullptr);
  // MakeTemplate writes an extended style of 0, so this bit must come from the dialog's creation.
  EXPECT_TRUE(GetWindowLongA(page, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
  // The page was created after the other controls and so follows Cancel in the order; its button
  // 40 becomes the last tab stop, and Tab from there wraps to the field.
  EXPECT_EQ(id(GetNextDlgTabItem(dlg, GetDlgItem(dlg, IDCANCEL), FALSE)), 40);
  SetFocus(GetDlgItem(page, 40));
  Keys(dlg, {VK_TAB});
  EXPECT_EQ(FocusId(), kField);
  DestroyWindow(dlg);
}

// A window inside a control (a custom control's own edit field) counts as
// that control: the search goes on from the control, and WM_NEXTDLGCTL from
// the inner window moves past it.
TEST_F(DialogKeys, NextTabItemFromAWindowInsideAControlStartsAtThatControl) {
  HWND dlg = MakeKeysDialog();
  auto id = [](HWND h) { return h ? GetDlgCtrlID(h) : 0; };
  // The edit window is a child of the field, not of the dialog. Its id 77 belongs to no dialog
  // item, so returning the inner window itself would fail the checks.
  HWND inner = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, GetDlgItem(dlg, kField),
                               reinterpret_cast<HMENU>(INT_PTR(77)), nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(id(GetNextDlgTabItem(dlg, inner, FALSE)), kCheck);
  EXPECT_EQ(id(GetNextDlgTabItem(dlg, inner, TRUE)), IDCANCEL);
  SetFocus(inner);
  // Both parameters zero ask for the control after the one with the focus.
  SendMessageA(dlg, WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(FocusId(), kCheck);
  DestroyWindow(dlg);
}

TEST_F(DialogKeys, TheFocusComesBackWhenTheDialogIsActivatedAgain) {
  HWND dlg = MakeKeysDialog();
  SetFocus(GetDlgItem(dlg, IDCANCEL));
  // Showing a second top-level window takes the activation away from the dialog, which must
  // remember Cancel until it is activated again.
  HWND other = TopLevel(WS_POPUP | WS_VISIBLE, 400, 400, 50, 50);
  EXPECT_EQ(GetActiveWindow(), other);
  SetActiveWindow(dlg);
  EXPECT_EQ(FocusId(), IDCANCEL);
  DestroyWindow(other);
  DestroyWindow(dlg);
}

TEST_F(DialogKeys, CloseAsksForCancel) {
  HWND dlg = MakeKeysDialog();
  SendMessageA(dlg, WM_CLOSE, 0, 0);
  // The command may be posted rather than sent, so the queue is run before looking at it. The
  // dialog must still exist afterwards: closing only asks, and the answer is left to the command's
  // handler.
  PumpDialog(dlg);
  EXPECT_EQ(Script().commands, (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
  EXPECT_TRUE(IsWindow(dlg));
  DestroyWindow(dlg);
}

}  // namespace
