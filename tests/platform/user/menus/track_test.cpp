// Tracking menus: menu-bar titles clicked and opened from the keyboard,
// items chosen with the mouse and the keys, TrackPopupMenu and its flags,
// the order of the menu messages, and what the loop dispatches.
#include <algorithm>
#include <cstdlib>

#include "platform/base/winbase.h"
#include "tests/platform/user/menus/menufixture.h"

namespace {

using MenuTracking = MenuTest;

// Returns the middle of a bar title's rectangle. GetMenuItemRect reports screen coordinates, so
// the point can go straight to HeadlessClick or HeadlessMouseMove. The rectangle starts zeroed, so
// a failed lookup gives the point (0, 0), and the test then fails at its click.
POINT TitleCentre(HWND w, HMENU bar, int index) {
  RECT r{};
  GetMenuItemRect(w, bar, UINT(index), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Checks two sources that must agree: no shown window has the system's menu class "#32768", and
// the tracker reports no popup at level 0. The first catches a window left on the screen after the
// tracker has dropped it, the second a tracker that still holds a hidden one.
bool PopupsGone() {
  for (HWND h : HeadlessShownWindows()) {
    char name[16] = {};
    // Sixteen bytes are enough: a longer class name is cut to 15 characters, which still cannot
    // equal the six of "#32768".
    GetClassNameA(h, name, sizeof name);
    if (std::string(name) == "#32768") return false;
  }
  return MenuPopupWindow(0) == nullptr;
}

// The menu messages of the log, in order.
std::vector<UINT> MenuMessages() {
  // WM_MENUSELECT is not collected, because the number of selection changes depends on how the
  // mouse travels. That lets a test compare the whole list for equality.
  std::vector<UINT> out;
  for (const Seen& s : Log())
    if (s.message == WM_ENTERMENULOOP || s.message == WM_EXITMENULOOP || s.message == WM_INITMENU ||
        s.message == WM_INITMENUPOPUP || s.message == WM_UNINITMENUPOPUP || s.message == WM_COMMAND)
      out.push_back(s.message);
  return out;
}

TEST_F(MenuTracking, ClickingATitleThenAnItemSendsTheMenuMessagesAndTheCommand) {
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  Pump();
  // Creating and showing the frame logs messages of its own. They are pumped and cleared first, so
  // that the counts below belong to the menu alone.
  Log().clear();
  POINT title = TitleCentre(w, bar, 0);
  HeadlessClick(title.x, title.y);
  // The step is queued before Pump because the press on the title enters the modal menu loop
  // inside Pump, which comes back once the menu has ended. Code placed after Pump would find the
  // popup already closed.
  Then([] { ClickItem(0, 0); });  // Open
  Pump();
  std::vector<Seen> init = Of(WM_INITMENU);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].wParam, WPARAM(bar));
  std::vector<Seen> popup = Of(WM_INITMENUPOPUP);
  ASSERT_EQ(popup.size(), 1u);
  EXPECT_EQ(popup[0].wParam, WPARAM(GetSubMenu(bar, 0)));
  // The low word is the title's position on the bar, 0 for the first; the high word is 0 because
  // this is not the system menu.
  EXPECT_EQ(popup[0].lParam, MAKELPARAM(0, 0));
  // WM_COMMAND comes last: the popup is closed and the loop left before the owner hears of the
  // choice, so a handler may open a dialog or another menu.
  std::vector<UINT> expected{WM_ENTERMENULOOP, WM_INITMENU,      WM_INITMENUPOPUP,
                             WM_UNINITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND};
  EXPECT_EQ(MenuMessages(), expected);
  ASSERT_EQ(Commands(), (std::vector<std::pair<UINT, UINT>>{{101, 0}}));
  EXPECT_EQ(Of(WM_COMMAND)[0].lParam, 0);
  // FALSE marks a menu opened from the bar. PopupKeys expects TRUE for the same message from
  // TrackPopupMenu.
  EXPECT_EQ(Of(WM_ENTERMENULOOP)[0].wParam, WPARAM(FALSE));
  // The last WM_MENUSELECT says the menu closed.
  std::vector<Seen> selects = Of(WM_MENUSELECT);
  ASSERT_FALSE(selects.empty());
  EXPECT_EQ(selects.back().wParam, MAKEWPARAM(0, 0xFFFF));
  EXPECT_EQ(selects.back().lParam, 0);
  EXPECT_TRUE(PopupsGone());
  // The mouse capture must be given back, or later clicks would keep going to the window that held
  // it during the menu.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MenuTracking, ADisabledItemSendsNothingAndTheMenuStaysOpen) {
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  Pump();
  Log().clear();
  POINT title = TitleCentre(w, bar, 0);
  HeadlessClick(title.x, title.y);
  bool stillOpen = false;
  Then([] { ClickItem(0, 1); });  // Save, greyed
  Then([&] {
    // Read before the click on the separator, so it records the effect of the click on the greyed
    // item alone. The separator click is covered by the empty command list.
    stillOpen = MenuPopupWindow(0) != nullptr;
    ClickItem(0, 2);  // the separator: nothing either
  });
  Then([] { HeadlessKeyPress(VK_ESCAPE); });
  Then([] { HeadlessKeyPress(VK_ESCAPE); });
  Pump();
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(PopupsGone());
}

TEST_F(MenuTracking, MovingAlongTheBarSwitchesPopups) {
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  Pump();
  Log().clear();
  POINT file = TitleCentre(w, bar, 0), edit = TitleCentre(w, bar, 1);
  HeadlessClick(file.x, file.y);
  HMENU shown = nullptr;
  Then([&] { HeadlessMouseMove(edit.x, edit.y); });
  Then([&] {
    // The popup window keeps its HMENU in its window data at offset 0. It has to be read inside
    // the step, while the popup exists.
    shown = reinterpret_cast<HMENU>(GetWindowLongPtrA(MenuPopupWindow(0), 0));
    ClickItem(0, 0);  // Undo
  });
  Pump();
  EXPECT_EQ(shown, GetSubMenu(bar, 1));
  std::vector<Seen> popups = Of(WM_INITMENUPOPUP);
  // One for File, opened by the click, and one for Edit, opened by the move alone. The second has
  // position 1 in its low word, and item 0 now gives 201 (Undo) rather than 101 (Open).
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1].lParam, MAKELPARAM(1, 0));
  EXPECT_EQ(Commands(), (std::vector<std::pair<UINT, UINT>>{{201, 0}}));
}

TEST_F(MenuTracking, ASecondPressOnTheOpenTitleOrAPressOutsideClosesTheMenu) {
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  HWND other = CreateWindowExA(0, "Rec", "", WS_POPUP | WS_VISIBLE, 500, 400, 100, 100, nullptr, nullptr, nullptr, nullptr);
  Pump();
  // The new visible window takes the activation when it is created, so the frame is made active
  // again before its bar is clicked.
  SetActiveWindow(w);
  Pump();
  Log().clear();
  POINT title = TitleCentre(w, bar, 0);
  HeadlessClick(title.x, title.y);
  Then([&] { HeadlessClick(title.x, title.y); });
  Pump();
  EXPECT_TRUE(PopupsGone());
  EXPECT_EQ(Of(WM_EXITMENULOOP).size(), 1u);
  // A press outside ends the menu and is not passed on to the window there.
  Log().clear();
  HeadlessClick(title.x, title.y);
  // The point (550, 450) is the middle of the other window, which covers 500 to 600 across and 400
  // to 500 down. The press would therefore reach that window if the loop passed it on.
  Then([] { HeadlessClick(550, 450); });
  Pump();
  EXPECT_TRUE(PopupsGone());
  for (UINT message : Messages(other)) EXPECT_NE(message, UINT(WM_LBUTTONDOWN));
  EXPECT_TRUE(Commands().empty());
}

// A popup opened by a click on its title closes with one Esc, and the
// menu ends with it: the key typed next (a shortcut) reaches the window,
// not the menu bar.  Opened from the keyboard, the same Esc goes back to
// the titles, where Down opens the popup again.
TEST_F(MenuTracking, OneEscapeEndsAMenuOpenedByAClickAndTheNextKeyReachesTheWindow) {
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  Pump();
  // Reads the log at the time of the call, so the same lambda serves both halves of the test, with
  // the log cleared between them.
  auto keysSeen = [] {
    std::vector<WPARAM> keys;
    for (const Seen& s : Of(WM_KEYDOWN)) keys.push_back(s.wParam);
    return keys;
  };
  Log().clear();
  HeadlessClearBeeps();
  POINT title = TitleCentre(w, bar, 1);
  HeadlessClick(title.x, title.y);
  // Both keys go in with one step, so Z is waiting when Esc is handled. If Esc merely went back to
  // the titles, the loop would take Z as an unknown letter and beep, which the checks for beeps
  // and for the key would both show.
  Then([] {
    HeadlessKeyPress(VK_ESCAPE);
    HeadlessKeyPress('Z');
  });
  Pump();
  EXPECT_TRUE(PopupsGone());
  EXPECT_EQ(Of(WM_EXITMENULOOP).size(), 1u);
  EXPECT_EQ(keysSeen(), (std::vector<WPARAM>{'Z'}));
  EXPECT_TRUE(HeadlessBeeps().empty());
  EXPECT_TRUE(Commands().empty());

  // Opened with Alt+F, Esc goes back to the titles and Down opens the popup
  // again; a click on another title then makes it the mouse's menu, which
  // one Esc ends.
  Log().clear();
  bool reopened = false;
  // These keys and the steps after them are queued ahead of SendMessageA, which does not return
  // until the menu ends. Esc and Down act on the File popup that 'f' opens; the click then goes to
  // the Edit title, since title holds the centre of index 1.
  HeadlessKeyPress(VK_ESCAPE);
  HeadlessKeyPress(VK_DOWN);
  Then([&] {
    reopened = MenuPopupWindow(0) != nullptr;
    HeadlessClick(title.x, title.y);
  });
  Then([] {
    HeadlessKeyPress(VK_ESCAPE);
    HeadlessKeyPress('Z');
  });
  SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  // Z is still waiting when the menu ends and SendMessageA returns; this Pump delivers it to the
  // window.
  Pump();
  EXPECT_TRUE(reopened);
  EXPECT_TRUE(PopupsGone());
  EXPECT_EQ(keysSeen(), (std::vector<WPARAM>{'Z'}));
  EXPECT_TRUE(HeadlessBeeps().empty());
}

// Keys after Alt+letter (SC_KEYMENU) and what they choose.
struct KeyCase {
  // Also used as the test's parameter name, so it must be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  // Passed as the lParam of SC_KEYMENU. 0 stands for Alt pressed alone, which selects the first
  // title without opening its popup.
  UINT letter;
  // Virtual key codes. For letters these are the capital letters, so a mnemonic is written 'M' and
  // not 'm'.
  std::vector<UINT> keys;
  UINT command;  // 0: none
};

class MenuKeys : public MenuTest, public ::testing::WithParamInterface<KeyCase> {};

// The keys wait in the input queue until SendMessageA starts the menu loop, which consumes them in
// order. The commands are read straight after it without a Pump, so the choice must have reached
// the window by the time the call returns.
TEST_P(MenuKeys, ChooseWhatTheKeysSay) {
  const KeyCase& c = GetParam();
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  Pump();
  Log().clear();
  for (UINT vk : c.keys) HeadlessKeyPress(vk);
  // Without a step left, an idle menu is ended: a case that chose nothing
  // ends there.
  SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(c.letter));
  std::vector<std::pair<UINT, UINT>> got = Commands();
  if (c.command)
    EXPECT_EQ(got, (std::vector<std::pair<UINT, UINT>>{{c.command, 0}})) << c.name;
  else
    EXPECT_TRUE(got.empty()) << c.name;
  // Holds for the cases that choose nothing as well: no popup may outlive the call.
  EXPECT_TRUE(PopupsGone()) << c.name;
}

// Opening by letter selects the popup's first item, and the rows count from there.
// DownSkipsTheSeparator goes Open, Save, then over the separator to Exit, 103.
// LeftClosesTheSubmenuOnly goes Undo, the submenu's item, into the submenu, back out, up to Undo,
// 201. Enter on the greyed Save leaves the popup open, so that row needs two Escs, one for the
// popup and one for the bar. With two titles, Right from File and Left wrapping from File both
// arrive at Edit, so both give 201.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuKeys,
    ::testing::Values(KeyCase{"EnterOnTheFirstItem", 'f', {VK_RETURN}, 101},
                      KeyCase{"DownSkipsTheSeparator", 'f', {VK_DOWN, VK_DOWN, VK_RETURN}, 103},
                      KeyCase{"UpWrapsToTheLast", 'f', {VK_UP, VK_RETURN}, 103},
                      KeyCase{"EnterOnAGreyedItemChoosesNothing", 'f', {VK_DOWN, VK_RETURN, VK_ESCAPE, VK_ESCAPE}, 0},
                      KeyCase{"RightGoesToTheNextTitle", 'f', {VK_RIGHT, VK_RETURN}, 201},
                      KeyCase{"LeftWrapsToTheLastTitle", 'f', {VK_LEFT, VK_RETURN}, 201},
                      KeyCase{"RightOpensASubmenu", 'e', {VK_DOWN, VK_RIGHT, VK_RETURN}, 301},
                      KeyCase{"LeftClosesTheSubmenuOnly", 'e', {VK_DOWN, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN}, 201},
                      KeyCase{"MnemonicsOpenAndChoose", 'e', {'M', 'D'}, 301},
                      KeyCase{"MnemonicOfAnItem", 'f', {'X'}, 103},
                      KeyCase{"EscapeBackToTheBarThenOut", 'f', {VK_ESCAPE, VK_ESCAPE}, 0},
                      KeyCase{"EscapeThenDownReopens", 'f', {VK_ESCAPE, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 103},
                      KeyCase{"AltAloneThenEnterOpensTheFirstTitle", 0, {VK_RETURN, VK_RETURN}, 101},
                      KeyCase{"AltAloneThenRightAndDown", 0, {VK_RIGHT, VK_DOWN, VK_RETURN}, 201},
                      KeyCase{"AltClosesTheMenu", 'f', {VK_MENU, VK_RETURN}, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(MenuTracking, AnUnknownLetterAsksTheOwnerWithMenuChar) {
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  Pump();
  Log().clear();
  // The owner answers "execute item 3" (Exit) for the letter.
  menuChar = MAKELRESULT(3, MNC_EXECUTE);
  HeadlessKeyPress('Q');
  SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  std::vector<Seen> asked = Of(WM_MENUCHAR);
  ASSERT_EQ(asked.size(), 1u);
  // The key was queued as the virtual key 'Q', but the message carries the character, which is
  // lower case without Shift.
  EXPECT_EQ(LOWORD(asked[0].wParam), 'q');
  EXPECT_EQ(HIWORD(asked[0].wParam) & MF_POPUP, UINT(MF_POPUP));
  EXPECT_EQ(asked[0].lParam, LPARAM(GetSubMenu(bar, 0)));
  // The 3 in the answer is a position counted from zero, not an id: Open 0, Save 1, separator 2,
  // Exit 3, hence command 103.
  EXPECT_EQ(Commands(), (std::vector<std::pair<UINT, UINT>>{{103, 0}}));
  // MNC_IGNORE beeps and keeps the menu.
  Log().clear();
  HeadlessClearBeeps();
  menuChar = 0;
  HeadlessKeyPress('Q');
  // The ignored letter must not move the selection, so Enter still finds Open and gives 101.
  HeadlessKeyPress(VK_RETURN);
  SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  EXPECT_EQ(HeadlessBeeps().size(), 1u);
  EXPECT_EQ(Commands(), (std::vector<std::pair<UINT, UINT>>{{101, 0}}));
  // A letter of no title beeps at once.
  Log().clear();
  HeadlessClearBeeps();
  SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 'z');
  EXPECT_EQ(HeadlessBeeps().size(), 1u);
  // No popup was prepared, so the unmatched letter opened no title.
  EXPECT_TRUE(Of(WM_INITMENUPOPUP).empty());
}

TEST_F(MenuTracking, MenuSelectNamesTheSelectedItems) {
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  Pump();
  Log().clear();
  HeadlessKeyPress(VK_DOWN);  // Save (greyed)
  HeadlessKeyPress(VK_ESCAPE);
  HeadlessKeyPress(VK_ESCAPE);
  SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, 'f');
  std::vector<Seen> s = Of(WM_MENUSELECT);
  // A lower bound, because going back to the titles with Esc may report a selection of its own.
  // The checks fix the first three entries and the last.
  ASSERT_GE(s.size(), 4u);
  // The title (a popup: its position), Open, Save (greyed), then the close.
  EXPECT_EQ(s[0].wParam, MAKEWPARAM(0, MF_POPUP | MF_HILITE));
  EXPECT_EQ(s[0].lParam, LPARAM(bar));
  EXPECT_EQ(s[1].wParam, MAKEWPARAM(101, MF_HILITE));
  EXPECT_EQ(s[1].lParam, LPARAM(GetSubMenu(bar, 0)));
  EXPECT_EQ(s[2].wParam, MAKEWPARAM(102, MF_HILITE | MF_GRAYED));
  EXPECT_EQ(s.back().wParam, MAKEWPARAM(0, 0xFFFF));
}

// The PopupKeys rows depend on these ids, their order and the mnemonics C, O and P; Paste is
// greyed to give them an item that can be selected but not chosen.
HMENU ContextMenu() {
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 11, "&Cut");
  AppendMenuA(m, MF_STRING, 12, "C&opy");
  AppendMenuA(m, MF_STRING | MF_GRAYED, 13, "&Paste");
  return m;
}

struct PopupCase {
  const char* name;
  UINT flags;
  std::vector<UINT> keys;
  // With TPM_RETURNCMD this is the chosen id, or 0 if nothing was chosen. Without it the value is
  // TRUE even when Esc cancels the menu, so it does not tell whether a command followed.
  BOOL result;
  UINT posted;  // the WM_COMMAND id posted, or 0
};

class PopupKeys : public MenuTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(PopupKeys, ReturnOrPostTheCommand) {
  const PopupCase& c = GetParam();
  HWND w = Frame();
  Pump();
  Log().clear();
  HMENU m = ContextMenu();
  for (UINT vk : c.keys) HeadlessKeyPress(vk);
  BOOL r = TrackPopupMenu(m, c.flags, 100, 100, 0, w, nullptr);
  EXPECT_EQ(r, c.result) << c.name;
  MSG msg;
  // Without TPM_RETURNCMD the command is posted, so it is looked for in the queue and not in the
  // log. There must be no Pump between the call and this peek, or the message would be dispatched
  // and gone.
  bool posted = PeekMessageA(&msg, w, WM_COMMAND, WM_COMMAND, PM_NOREMOVE);
  EXPECT_EQ(posted, c.posted != 0) << c.name;
  if (posted) {
    EXPECT_EQ(msg.wParam, MAKEWPARAM(c.posted, 0)) << c.name;
  }
  EXPECT_TRUE(PopupsGone());
  if (!(c.flags & TPM_NONOTIFY)) {
    ASSERT_EQ(Of(WM_ENTERMENULOOP).size(), 1u);
    EXPECT_EQ(Of(WM_ENTERMENULOOP)[0].wParam, WPARAM(TRUE));
  }
  EXPECT_TRUE(IsMenu(m));  // the caller destroys it
}

// Unlike a popup opened by Alt and a letter, this one starts with nothing selected, so the first
// Down lands on Cut, 11, and the second on Copy, 12. In GreyedMnemonicSelectsOnly, P selects
// Paste, Enter does nothing there, Up moves to Copy and Enter returns 12. In NoNotifyStillPosts,
// End goes to the greyed Paste and Up to Copy, and 12 is posted though the other notices are
// suppressed.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupKeys,
    ::testing::Values(PopupCase{"ReturnCmd", TPM_RETURNCMD, {VK_DOWN, VK_RETURN}, 11, 0},
                      PopupCase{"Posted", 0, {VK_DOWN, VK_DOWN, VK_RETURN}, TRUE, 12},
                      PopupCase{"EscapeReturnsZero", TPM_RETURNCMD, {VK_DOWN, VK_ESCAPE}, 0, 0},
                      PopupCase{"EscapePostsNothing", 0, {VK_ESCAPE}, TRUE, 0},
                      PopupCase{"MnemonicChooses", TPM_RETURNCMD, {'O'}, 12, 0},
                      PopupCase{"GreyedMnemonicSelectsOnly", TPM_RETURNCMD, {'P', VK_RETURN, VK_UP, VK_RETURN}, 12, 0},
                      PopupCase{"NoNotifyStillPosts", TPM_NONOTIFY, {VK_END, VK_UP, VK_RETURN}, TRUE, 12}),
    [](const ::testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

TEST_F(MenuTracking, TrackPopupMenuWithTheMouse) {
  HWND w = Frame();
  Pump();
  HMENU m = ContextMenu();
  Log().clear();
  Then([] { ClickItem(0, 1); });
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 120, 80, 0, w, nullptr), 12);
  // WM_INITMENU and WM_INITMENUPOPUP (popup, 0, FALSE) were sent.
  ASSERT_EQ(Of(WM_INITMENUPOPUP).size(), 1u);
  EXPECT_EQ(Of(WM_INITMENUPOPUP)[0].wParam, WPARAM(m));
  EXPECT_EQ(Of(WM_INITMENUPOPUP)[0].lParam, 0);
  EXPECT_EQ(Of(WM_INITMENU).size(), 1u);
  // A click outside returns 0.
  Then([] { HeadlessClick(700, 700); });
  // The same menu is tracked again in each part of this test, which also shows that a finished run
  // leaves it usable.
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 120, 80, 0, w, nullptr), 0);
  // Dragging with the right button held and releasing on an item chooses it
  // (TPM_RIGHTBUTTON); without it the right button chooses nothing.
  Then([] {
    POINT p = ItemCentre(0, 0);
    HeadlessMouseDown(p.x, p.y, VK_RBUTTON);
    HeadlessMouseUp(p.x, p.y, VK_RBUTTON);
  });
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD | TPM_RIGHTBUTTON, 120, 80, 0, w, nullptr), 11);
  Then([] {
    POINT p = ItemCentre(0, 0);
    HeadlessMouseDown(p.x, p.y, VK_RBUTTON);
    HeadlessMouseUp(p.x, p.y, VK_RBUTTON);
  });
  // The same press and release as before, without the flag. They choose nothing, no step is left,
  // and the idle menu is ended with 0.
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 120, 80, 0, w, nullptr), 0);
}

TEST_F(MenuTracking, NoNotifySendsNoMenuMessages) {
  HWND w = Frame();
  Pump();
  HMENU m = ContextMenu();
  Log().clear();
  HeadlessKeyPress(VK_DOWN);
  HeadlessKeyPress(VK_RETURN);
  // The result 11 proves that the menu ran and took the keys, so the silence checked below is not
  // that of a menu that failed to open.
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, 0, w, nullptr), 11);
  for (UINT message : {WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_ENTERIDLE})
    EXPECT_TRUE(Of(message).empty()) << message;
}

// Where the popup goes, as a table: edges of its window rectangle for the
// flags (kAny: not checked).
const int kAny = -99999;
struct PlaceCase {
  const char* name;
  UINT flags;
  // The anchor point handed to TrackPopupMenuEx; the alignment flags say which edge or centre of
  // the popup lies on it.
  int x, y;
  bool exclude;
  // Used when exclude is true; otherwise no TPMPARAMS is passed at all.
  RECT excludeRect;
  int left, top, right, bottom;     // expected edges
  // Last and defaulted, so that rows which do not test centring can leave both out.
  int centreX = kAny, centreY = kAny;
};

class PopupPlace : public MenuTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PopupPlace, KeepsTheAlignmentOnTheScreenOffTheExclusion) {
  const PlaceCase& c = GetParam();
  HWND w = Frame();
  Pump();
  HMENU m = ContextMenu();
  RECT r{};
  // The rectangle has to be taken while the popup is up. This is the sole step, so the idle menu
  // is then ended and the call below returns.
  Then([&] { GetWindowRect(MenuPopupWindow(0), &r); });
  TPMPARAMS params{sizeof(TPMPARAMS), c.excludeRect};
  TrackPopupMenuEx(m, c.flags | TPM_RETURNCMD, c.x, c.y, w, c.exclude ? &params : nullptr);
  int width = r.right - r.left, height = r.bottom - r.top;
  // The rectangle stays all zero if the popup did not appear, and this stops the test there. The
  // table also relies on these minimum sizes to push a popup past a screen edge.
  ASSERT_GT(width, 20);
  ASSERT_GT(height, 30);
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  EXPECT_GE(r.left, screen.left);
  EXPECT_GE(r.top, screen.top);
  EXPECT_LE(r.right, screen.right);
  EXPECT_LE(r.bottom, screen.bottom);
  if (c.left != kAny) {
    EXPECT_EQ(r.left, c.left);
  }
  if (c.top != kAny) {
    EXPECT_EQ(r.top, c.top);
  }
  if (c.right != kAny) {
    EXPECT_EQ(r.right, c.right);
  }
  if (c.bottom != kAny) {
    EXPECT_EQ(r.bottom, c.bottom);
  }
  if (c.centreX != kAny) {
    // One pixel of slack, because halving an odd width or height rounds.
    EXPECT_LE(std::abs(int(r.left + width / 2) - c.centreX), 1);
  }
  if (c.centreY != kAny) {
    EXPECT_LE(std::abs(int(r.top + height / 2) - c.centreY), 1);
  }
  if (c.exclude) {
    RECT overlap;
    // Right and bottom edges do not belong to a RECT, so rectangles that merely touch do not
    // intersect. A popup starting at 260 beside an exclusion ending at 260 passes.
    EXPECT_FALSE(IntersectRect(&overlap, &r, &c.excludeRect));
  }
}

// PastTheRightEdge: from 1020 a popup more than 20 wide would pass 1024, so it flips and its right
// edge lies on 1020. ExcludeHorizontal: the point (200, 150) is inside the excluded area, so the
// popup moves right to 260 and keeps its top at 150; with TPM_VERTICAL it keeps its left at 200
// and moves down to 170. ExcludeAtTheRightEdge: the area reaches 1024, leaving no room on the
// right, so the popup ends at 990. A headless screen of another size would need other numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupPlace,
    ::testing::Values(
        PlaceCase{"LeftTop", TPM_LEFTALIGN | TPM_TOPALIGN, 200, 150, false, {}, 200, 150, kAny, kAny},
        PlaceCase{"RightBottom", TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 200, 150, false, {}, kAny, kAny, 200, 150},
        PlaceCase{"Centre", TPM_CENTERALIGN | TPM_VCENTERALIGN, 200, 150, false, {}, kAny, kAny, kAny, kAny, 200, 150},
        // Past an edge: to the other side of the point.
        PlaceCase{"PastTheRightEdge", 0, 1020, 100, false, {}, kAny, 100, 1020, kAny},
        PlaceCase{"PastTheBottom", 0, 100, 760, false, {}, 100, kAny, kAny, 760},
        // Off the exclusion rectangle: beside it, or below it with TPM_VERTICAL.
        PlaceCase{"ExcludeHorizontal", 0, 200, 150, true, {190, 140, 260, 170}, 260, 150, kAny, kAny},
        PlaceCase{"ExcludeVertical", TPM_VERTICAL, 200, 150, true, {190, 140, 260, 170}, 200, 170, kAny, kAny},
        PlaceCase{"ExcludeAtTheRightEdge", 0, 1000, 150, true, {990, 140, 1024, 170}, kAny, kAny, 990, kAny}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST_F(MenuTracking, SubmenusOpenBesideTheirItemAndCloseWithTheMenu) {
  HWND w = Frame();
  Pump();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 31, "Inner");
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, 30, "Plain");
  AppendMenuA(m, MF_POPUP, UINT_PTR(sub), "Sub");
  RECT outer{}, inner{};
  Log().clear();
  Then([] {
    POINT p = ItemCentre(0, 1);
    HeadlessMouseMove(p.x, p.y);  // hovering opens the submenu
  });
  // A separate step, so that the loop can handle the mouse move and open the submenu first. Level
  // 0 is the outer popup and level 1 the submenu.
  Then([&] {
    GetWindowRect(MenuPopupWindow(0), &outer);
    GetWindowRect(MenuPopupWindow(1), &inner);
    ClickItem(1, 0);
  });
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, w, nullptr), 31);
  // The submenu may overlap the outer popup's border by up to 4 pixels.
  EXPECT_GE(inner.left, outer.right - 4);
  std::vector<Seen> popups = Of(WM_INITMENUPOPUP);
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1].wParam, WPARAM(sub));
  // The low word is the position of "Sub" in its parent, 1.
  EXPECT_EQ(popups[1].lParam, MAKELPARAM(1, 0));
  // One for each of the two popups, although a single click in the inner one closed both.
  EXPECT_EQ(Of(WM_UNINITMENUPOPUP).size(), 2u);
  EXPECT_TRUE(PopupsGone());
}

TEST_F(MenuTracking, PaintAndOtherMessagesAreDispatchedByTheLoop) {
  HWND w = Frame();
  Pump();
  HMENU m = ContextMenu();
  HWND other = TopLevel(WS_POPUP | WS_VISIBLE, 600, 500, 50, 50);
  // Handles the new window's first paint here, so that a WM_PAINT found later comes from the
  // InvalidateRect in the step.
  Pump();
  Then([&] { InvalidateRect(other, nullptr, TRUE); });  // painted by the menu loop
  Then([&] {
    HeadlessKeyPress(VK_DOWN);
    HeadlessKeyPress(VK_RETURN);
  });
  Log().clear();
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, w, nullptr), 11);
  EXPECT_FALSE(Of(WM_PAINT).empty());
  // The keys are the loop's own: none reaches the owner's procedure.
  for (const Seen& s : Log()) EXPECT_NE(s.message, UINT(WM_KEYDOWN));
}

TEST_F(MenuTracking, MenusDoNotNestAndEndMenuEndsTheLoop) {
  HWND w = Frame();
  Pump();
  HMENU m = ContextMenu();
  // Starts as TRUE so that the check below also fails if the step did not run.
  BOOL nested = TRUE;
  Then([&] { nested = TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, w, nullptr); });
  // EndMenu succeeds while a menu is being tracked, and the outer call then returns 0. Once the
  // loop is over, the same call returns FALSE.
  Then([] { EXPECT_TRUE(EndMenu()); });
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, w, nullptr), 0);
  EXPECT_EQ(nested, FALSE);
  EXPECT_FALSE(EndMenu());
  // Bad arguments are refused at once: first a handle that is no menu, then a valid menu without
  // an owner window.
  EXPECT_FALSE(TrackPopupMenu(reinterpret_cast<HMENU>(uintptr_t(5)), 0, 0, 0, 0, w, nullptr));
  EXPECT_FALSE(TrackPopupMenu(m, 0, 0, 0, 0, nullptr, nullptr));
}

TEST_F(MenuTracking, DestroyingTheOwnerFromTheLoopEndsIt) {
  HWND w = Frame();
  Pump();
  HMENU m = ContextMenu();
  Then([&] { DestroyWindow(w); });
  EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, w, nullptr), 0);
  EXPECT_TRUE(PopupsGone());
  // The menu was passed to TrackPopupMenu and not attached to the window, so destroying the owner
  // must not destroy it.
  EXPECT_TRUE(IsMenu(m));
}

TEST_F(MenuTracking, OwnersMayChangeTheMenuWhileItIsTracked) {
  HWND w = Frame();
  Pump();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 51, "Inner");
  HMENU m = CreatePopupMenu();
  // Owner-drawn items make the owner receive WM_MEASUREITEM while the popup is being laid out,
  // which is when the handler below adds items.
  AppendMenuA(m, MF_OWNERDRAW, 41, nullptr);
  AppendMenuA(m, MF_OWNERDRAW, 42, nullptr);
  AppendMenuA(m, MF_POPUP, UINT_PTR(sub), "Sub");
  bool added = false;
  onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
    // Items added while measuring, the selected item deleted, the submenu
    // destroyed as it is about to open.
    if (message == WM_MEASUREITEM && !added) {
      // Set before the items are added, so that they are added once even though there are two
      // items to measure.
      added = true;
      for (int i = 0; i < 8; ++i) AppendMenuA(m, MF_STRING, UINT_PTR(60 + i), "More");
    }
    if (message == WM_MENUSELECT && LOWORD(wParam) == 42) DeleteMenu(m, 42, MF_BYCOMMAND);
    if (message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wParam) == sub) DestroyMenu(sub);
  };
  // Two Downs reach item 42, whose WM_MENUSELECT deletes it, so Enter arrives with the selected
  // item gone. The remaining keys move on through the changed menu, and Esc is there to leave it.
  for (UINT vk : {VK_DOWN, VK_DOWN, VK_RETURN, VK_DOWN, VK_RIGHT, VK_ESCAPE}) HeadlessKeyPress(vk);
  BOOL r = TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, w, nullptr);
  // The handler holds references to locals of this test, so it is removed before they go out of
  // scope.
  onMessage = nullptr;
  // Which item, if any, ends up chosen is left open; what matters is that the deleted one is not
  // returned. The last two checks confirm that the handler did delete the item and destroy the
  // submenu.
  EXPECT_NE(r, 42);
  EXPECT_TRUE(PopupsGone());
  EXPECT_EQ(GetMenuState(m, 42, MF_BYCOMMAND), UINT(-1));
  EXPECT_FALSE(IsMenu(sub));
}

TEST_F(MenuTracking, TheSystemMenuSendsSysCommandAndGreysWhatDoesNotApply) {
  HWND w = Frame();
  Pump();
  Log().clear();
  UINT restore = 0, size = 0;
  // From Restore (greyed: the window is normal) past Move and Size.
  for (UINT vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) HeadlessKeyPress(vk);
  // The states are read while WM_INITMENUPOPUP is being handled, so the greying must already be
  // done when the owner gets that message.
  onMessage = [&](UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITMENUPOPUP) {
      HMENU s = reinterpret_cast<HMENU>(wParam);
      restore = GetMenuState(s, SC_RESTORE, MF_BYCOMMAND);
      size = GetMenuState(s, SC_SIZE, MF_BYCOMMAND);
      EXPECT_EQ(HIWORD(lParam), 1);  // the system menu
    }
  };
  // A space in place of a letter opens the window's system menu. Three Downs go from Restore to
  // Move, Size and Minimize, and Enter chooses it.
  SendMessageA(w, WM_SYSCOMMAND, SC_KEYMENU, ' ');
  onMessage = nullptr;
  EXPECT_EQ(restore & MF_GRAYED, UINT(MF_GRAYED));
  EXPECT_EQ(size & MF_GRAYED, 0u);
  std::vector<Seen> sys;
  Pump();
  // The SC_KEYMENU message that opened the menu was logged too, so it is left out to find the one
  // command the menu produced.
  for (const Seen& s : Log())
    if (s.message == WM_SYSCOMMAND && s.wParam != SC_KEYMENU) sys.push_back(s);
  ASSERT_EQ(sys.size(), 1u);
  EXPECT_EQ(sys[0].wParam, WPARAM(SC_MINIMIZE));
  // The command was also carried out, not just logged: the window is now minimized.
  EXPECT_TRUE(IsIconic(w));
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
