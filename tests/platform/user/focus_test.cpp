// Activation, focus, enabled state, and message boxes and beeps.
#include <algorithm>

#include "platform/base/winbase.h"
#include "tests/platform/user/fixture.h"

namespace {

// Checks which window is active, focused, enabled or topmost after a change, and in what order the
// windows hear of it. Focusing reduces the shared message log to pairs of window and message, so a
// test can compare the whole sequence at once. Creating a visible top-level window already
// activates it, so tests clear the log after their setup and before the call under test. Message
// boxes, beeps and shown windows are read back from the headless presenter's own records instead.
class UserFocusTest : public UserTest {
 protected:
  std::vector<std::pair<HWND, UINT>> Focusing() {
    std::vector<std::pair<HWND, UINT>> out;
    for (const Seen& s : Log())
      if (s.message == WM_NCACTIVATE || s.message == WM_ACTIVATE || s.message == WM_ACTIVATEAPP ||
          s.message == WM_SETFOCUS || s.message == WM_KILLFOCUS)
        out.push_back({s.hwnd, s.message});
    return out;
  }
};

TEST_F(UserFocusTest, ActivatingAnotherWindowDeactivatesTheFirstThenActivates) {
  HWND a = TopLevel(WS_POPUP | WS_VISIBLE);
  HWND b = TopLevel(WS_POPUP | WS_VISIBLE);
  SetActiveWindow(a);
  Log().clear();
  EXPECT_EQ(SetActiveWindow(b), a);
  // The activation passes from a to b completely before the focus moves. WM_ACTIVATEAPP is
  // collected too, so its absence here shows that a switch inside an active application does not
  // announce it again.
  std::vector<std::pair<HWND, UINT>> expected = {{a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_NCACTIVATE},
                                                 {b, WM_ACTIVATE},   {a, WM_KILLFOCUS}, {b, WM_SETFOCUS}};
  EXPECT_EQ(Focusing(), expected);
  EXPECT_EQ(GetForegroundWindow(), b);
  EXPECT_EQ(GetFocus(), b);
  // WM_ACTIVATE names the other window.
  for (const Seen& s : Log()) {
    if (s.message != WM_ACTIVATE) continue;
    EXPECT_EQ(reinterpret_cast<HWND>(s.lParam), s.hwnd == a ? b : a);
  }
}

TEST_F(UserFocusTest, TheApplicationIsToldWhenItBecomesActiveAndInactive) {
  // Neither window is visible, so creating them activates nothing and SetActiveWindow below is the
  // application's first activation.
  HWND a = TopLevel(WS_POPUP);
  HWND b = TopLevel(WS_POPUP);
  Log().clear();
  SetActiveWindow(a);
  int told = 0;
  for (const Seen& s : Log())
    if (s.message == WM_ACTIVATEAPP) {
      EXPECT_EQ(s.wParam, WPARAM(TRUE));
      ++told;
    }
  EXPECT_EQ(told, 2);  // every top-level window
  Log().clear();
  SetActiveWindow(nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  told = 0;
  for (const Seen& s : Log())
    if (s.message == WM_ACTIVATEAPP && s.wParam == FALSE) ++told;
  EXPECT_EQ(told, 2);
  (void)b;
}

TEST_F(UserFocusTest, FocusMovesWithKillThenSet) {
  HWND top = TopLevel(WS_POPUP | WS_VISIBLE);
  HWND one = Child(top, 1, 0, 0, 10, 10);
  HWND two = Child(top, 2, 20, 0, 10, 10);
  // SetFocus returns the previous holder: the top-level window took the focus when it was created
  // visible.
  EXPECT_EQ(SetFocus(one), top);
  Log().clear();
  EXPECT_EQ(SetFocus(two), one);
  // Exactly two messages: a move inside the active window brings no activation messages. Each of
  // the two names the other window in wParam.
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].hwnd, one);
  EXPECT_EQ(Log()[0].message, UINT(WM_KILLFOCUS));
  EXPECT_EQ(reinterpret_cast<HWND>(Log()[0].wParam), two);
  EXPECT_EQ(Log()[1].hwnd, two);
  EXPECT_EQ(Log()[1].message, UINT(WM_SETFOCUS));
  EXPECT_EQ(reinterpret_cast<HWND>(Log()[1].wParam), one);
  EXPECT_EQ(GetFocus(), two);
}

TEST_F(UserFocusTest, FocusingAChildActivatesItsTopLevelWindow) {
  HWND a = TopLevel(WS_POPUP | WS_VISIBLE);
  HWND b = TopLevel(WS_POPUP | WS_VISIBLE);
  HWND inA = Child(a, 1, 0, 0, 10, 10);
  // The window created last is active, so focusing a child of the first one has to switch the
  // activation.
  ASSERT_EQ(GetActiveWindow(), b);
  SetFocus(inA);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), inA);
}

TEST_F(UserFocusTest, DestroyingOrDisablingTheFocusTakesTheFocusAway) {
  HWND top = TopLevel(WS_POPUP | WS_VISIBLE);
  HWND c = Child(top, 1, 0, 0, 10, 10);
  HWND d = Child(top, 2, 0, 0, 10, 10);
  SetFocus(c);
  DestroyWindow(c);
  EXPECT_EQ(GetFocus(), top);  // the parent keeps the keyboard
  SetFocus(d);
  Log().clear();
  // EnableWindow returns whether the window was disabled before the call, hence false here, true
  // on the first enabling below and false on the second.
  EXPECT_FALSE(EnableWindow(d, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(d));
  std::vector<UINT> m = Messages(d);
  // The focus is lost before WM_ENABLE arrives. Unlike after the destruction above, it goes to no
  // window, not to the parent.
  EXPECT_EQ(m, (std::vector<UINT>{WM_CANCELMODE, WM_KILLFOCUS, WM_ENABLE}));
  EXPECT_TRUE(EnableWindow(d, TRUE));
  EXPECT_FALSE(EnableWindow(d, TRUE));  // already enabled: no message
  EXPECT_EQ(Messages(d).back(), UINT(WM_ENABLE));
}

TEST_F(UserFocusTest, HidingTheActiveWindowActivatesItsOwnerOrTheNext) {
  HWND owner = TopLevel(WS_POPUP | WS_VISIBLE);
  HWND other = TopLevel(WS_POPUP | WS_VISIBLE);
  HWND dialog = CreateWindowExA(0, "Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  ASSERT_EQ(GetActiveWindow(), dialog);
  ShowWindow(dialog, SW_HIDE);
  // The owner is preferred to the other window, although that one was active more recently.
  EXPECT_EQ(GetActiveWindow(), owner);
  // Destroying the owner destroys the hidden dialog it owns as well, which leaves only the other
  // window to activate.
  DestroyWindow(owner);
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(UserFocusTest, OwnedWindowsStayAboveTheirOwner) {
  HWND owner = TopLevel(WS_POPUP | WS_VISIBLE);
  HWND owned = CreateWindowExA(0, "Rec", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  HWND other = TopLevel(WS_POPUP | WS_VISIBLE);
  ASSERT_EQ(GetTopWindow(nullptr), other);
  // Raising the owner takes its owned window along: the order from the top goes from other first
  // to owned, then owner.
  SetActiveWindow(owner);
  EXPECT_EQ(GetTopWindow(nullptr), owned);
  EXPECT_EQ(GetWindow(owned, GW_HWNDNEXT), owner);
}

TEST_F(UserFocusTest, MessageBoxesAreRecordedAndAnsweredByTheirDefaultButton) {
  struct Case {
    UINT type;
    int answer;
  };
  // The MB_DEFBUTTON bits pick a button by position, the first when none is given. With
  // MB_YESNOCANCEL the third button is Cancel, so MB_DEFBUTTON3 answers IDCANCEL; MB_HELP adds a
  // button after OK, so there the second is Help.
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_OK | MB_DEFBUTTON3, IDOK},  // beyond the buttons: the first
      {MB_OK | MB_HELP | MB_DEFBUTTON2, IDHELP},
  };
  HWND owner = TopLevel();
  for (const Case& c : cases) EXPECT_EQ(MessageBoxA(owner, "Text", "Caption", c.type), c.answer) << c.type;
  const std::vector<HeadlessMessageBox>& boxes = HeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), std::size(cases));
  // Boxes are recorded in call order, so index 3 is the fourth case, the question box answered by
  // Yes.
  EXPECT_EQ(boxes[3].owner, owner);
  EXPECT_EQ(boxes[3].text, "Text");
  EXPECT_EQ(boxes[3].caption, "Caption");
  EXPECT_EQ(boxes[3].type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
  EXPECT_EQ(boxes[3].answer, IDYES);
}

TEST_F(UserFocusTest, ScriptedAnswersComeFirst) {
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  HeadlessQueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Undefined error #999.", nullptr, MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "b", "c", MB_YESNO), IDNO);
  // The two queued answers were used up in the order they were queued, so this third box falls
  // back to its default button, Yes.
  EXPECT_EQ(MessageBoxA(nullptr, "b", "c", MB_YESNO), IDYES);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 3u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Error");  // the caption of a box without one
  EXPECT_EQ(HeadlessMessageBoxes()[0].answer, IDCANCEL);
  HeadlessClearMessageBoxes();
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(UserFocusTest, BeepsAreRecorded) {
  MessageBeep(MB_ICONEXCLAMATION);
  // The value is recorded as passed, not mapped to one of the icon sounds.
  MessageBeep(0xFFFFFFFF);
  EXPECT_EQ(HeadlessBeeps(), (std::vector<UINT>{MB_ICONEXCLAMATION, 0xFFFFFFFF}));
  HeadlessClearBeeps();
  EXPECT_TRUE(HeadlessBeeps().empty());
}

TEST_F(UserFocusTest, ShownWindowsAreKnownToThePresenter) {
  HWND a = TopLevel(WS_POPUP | WS_VISIBLE);
  HWND b = TopLevel(WS_POPUP);
  HWND c = Child(a, 1, 0, 0, 5, 5);
  // The visible child is not listed, nor is the top-level window created without WS_VISIBLE.
  EXPECT_EQ(HeadlessShownWindows(), std::vector<HWND>{a});
  ShowWindow(b, SW_SHOWNA);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(HeadlessShownWindows(), std::vector<HWND>{b});
  // Destroying a shown window takes it off the list without hiding it first.
  DestroyWindow(b);
  EXPECT_TRUE(HeadlessShownWindows().empty());
  (void)c;
}

}  // namespace
