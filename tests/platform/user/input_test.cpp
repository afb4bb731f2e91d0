// Scripted input turned into messages: mouse routing, capture, double
// clicks, keyboard focus, key state, polling loops and cursors.
#include <algorithm>

#include "platform/base/winbase.h"
#include "tests/platform/user/fixture.h"

namespace {

// Scripts mouse and key input with the Headless calls, lets Pump deliver the resulting messages,
// and checks what the window procedures wrote to the shared Log(). Of picks one kind of message
// out of that log. Tests that count messages clear the log first, after the windows are up, so
// that messages from creation and activation do not mix with those under test. The polling tests
// are different: there, reading the asynchronous key state moves the scripted input on, without a
// pump in between.
class UserInputTest : public UserTest {
 protected:
  // Returns copies in order of arrival, so a result stays usable after Log().clear(). It is empty
  // when no such message was logged.
  std::vector<Seen> Of(UINT message) {
    std::vector<Seen> out;
    for (const Seen& s : Log())
      if (s.message == message) out.push_back(s);
    return out;
  }
};

TEST_F(UserInputTest, ClicksGoToTheWindowUnderThePointInClientCoordinates) {
  HWND top = TopLevel(WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 100, 300, 200);
  HWND c = Child(top, 1, 50, 40, 100, 100);
  Pump();
  Log().clear();
  HeadlessKeyDown(VK_SHIFT);
  // The terms are the parent's position, its one-pixel border, the child's position and the offset
  // wanted: (158, 150) on the screen is (7, 9) in the child's client area.
  HeadlessClick(100 + 1 + 50 + 7, 100 + 1 + 40 + 9);
  HeadlessKeyUp(VK_SHIFT);
  // This point is inside the parent's client area but left of the child, which begins at x = 151,
  // so the parent itself gets the press.
  HeadlessClick(110, 110, VK_RBUTTON);
  Pump();
  std::vector<Seen> downs = Of(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, c);
  EXPECT_EQ(GET_X_LPARAM(downs[0].lParam), 7);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].lParam), 9);
  // The key state in wParam includes the button being pressed, not just those held before it.
  EXPECT_EQ(downs[0].wParam, WPARAM(MK_LBUTTON | MK_SHIFT));
  std::vector<Seen> ups = Of(WM_LBUTTONUP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].wParam, WPARAM(MK_SHIFT));  // the button is no longer down
  std::vector<Seen> rdowns = Of(WM_RBUTTONDOWN);
  ASSERT_EQ(rdowns.size(), 1u);
  EXPECT_EQ(rdowns[0].hwnd, top);
  EXPECT_EQ(rdowns[0].wParam, WPARAM(MK_RBUTTON));
  // The child's press was announced to its parent.
  std::vector<Seen> notes = Of(WM_PARENTNOTIFY);
  // Only one note: the right press went to a top-level window, which has no parent to tell.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].hwnd, top);
  EXPECT_EQ(LOWORD(notes[0].wParam), WM_LBUTTONDOWN);
  // The right button's release asks for a context menu.
  std::vector<Seen> menus = Of(WM_CONTEXTMENU);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(menus[0].lParam), 110);
}

TEST_F(UserInputTest, TheFrameGetsNonClientMessages) {
  HWND w = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  Pump();
  Log().clear();
  // Five pixels below the upper sizing frame is the caption, so the hit test answers HTCAPTION and
  // the press becomes a non-client message.
  HeadlessClick(150, GetSystemMetrics(SM_CYFRAME) + 5);
  Pump();
  std::vector<Seen> down = Of(WM_NCLBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].hwnd, w);
  EXPECT_EQ(down[0].wParam, WPARAM(HTCAPTION));
  EXPECT_EQ(GET_X_LPARAM(down[0].lParam), 150);  // screen coordinates
  EXPECT_TRUE(Of(WM_LBUTTONDOWN).empty());
}

TEST_F(UserInputTest, CaptureTakesTheMouseEverywhere) {
  HWND a = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = TopLevel(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  Pump();
  SetCapture(a);
  Log().clear();
  // The first point lies over the other window and the second over no window at all; both must go
  // to the window with the capture. Its client origin is the screen's origin, so the expected x
  // values are the scripted ones.
  HeadlessMouseMove(250, 50);
  HeadlessMouseMove(600, 500);
  Pump();
  std::vector<Seen> moves = Of(WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].hwnd, a);
  EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 250);
  EXPECT_EQ(GET_X_LPARAM(moves[1].lParam), 600);
  // While a window has the capture, mouse moves do not ask for a cursor.
  EXPECT_TRUE(Of(WM_SETCURSOR).empty());
  EXPECT_EQ(GetCapture(), a);
  Log().clear();
  SetCapture(b);
  // No Pump is needed here: the losing window is told by a direct send inside SetCapture.
  EXPECT_EQ(Of(WM_CAPTURECHANGED).size(), 1u);
  EXPECT_EQ(Of(WM_CAPTURECHANGED)[0].hwnd, a);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  HeadlessMouseMove(50, 50);
  // The scripted move is still waiting as input at this point, so clearing now drops only the
  // messages of the capture changes.
  Log().clear();
  Pump();
  ASSERT_EQ(Of(WM_MOUSEMOVE).size(), 1u);
  EXPECT_EQ(Of(WM_MOUSEMOVE)[0].hwnd, a);
}

TEST_F(UserInputTest, DoubleClicksNeedTheClassStyleTimeAndPlace) {
  Register("Dbl", CS_DBLCLKS);
  HWND dbl = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, "Dbl");
  HWND plain = TopLevel(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  Pump();
  struct Case {
    int x, y;
    DWORD gap;
    int dx;
    bool expectDouble;
  };
  const Case cases[] = {
      {50, 50, 100, 0, true},   // quick, same place
      {250, 50, 100, 0, false}, // class without CS_DBLCLKS
      {50, 50, 600, 0, false},  // too slow
      {50, 50, 100, 3, false},  // moved too far
  };
  for (const Case& c : cases) {
    // Keeps the first click of a case from pairing with the last click of the case before it.
    KernelClockAdvance(2000);
    Log().clear();
    HeadlessClick(c.x, c.y);
    Pump();
    KernelClockAdvance(c.gap);
    HeadlessClick(c.x + c.dx, c.y);
    Pump();
    // The two windows cover x from 0 to 99 and from 200 to 299, so any x below 200 in the table
    // means the first one.
    HWND target = c.x < 200 ? dbl : plain;
    EXPECT_EQ(Of(WM_LBUTTONDBLCLK).size(), c.expectDouble ? 1u : 0u) << c.x << " " << c.gap << " " << c.dx;
    // A double click replaces the second press: one WM_LBUTTONDOWN and one WM_LBUTTONDBLCLK.
    // Otherwise both clicks arrive as plain presses.
    EXPECT_EQ(Of(WM_LBUTTONDOWN).size(), c.expectDouble ? 1u : 2u);
    for (const Seen& s : Of(WM_LBUTTONDOWN)) EXPECT_EQ(s.hwnd, target);
  }
}

TEST_F(UserInputTest, DisabledWindowsDoNotTakeTheMouse) {
  HWND top = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND off = Child(top, 1, 10, 10, 50, 50, WS_CHILD | WS_VISIBLE | WS_DISABLED);
  HWND other = TopLevel(WS_POPUP | WS_VISIBLE | WS_DISABLED, 300, 0, 100, 100);
  Pump();
  Log().clear();
  HeadlessClick(20, 20);
  // This disabled window is top-level, so there is no parent to take the press in its place.
  HeadlessClick(350, 50);
  Pump();
  std::vector<Seen> downs = Of(WM_LBUTTONDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, top);  // the disabled child's parent
  // The disabled child must see no message of any kind, not just no press.
  for (const Seen& s : Log()) EXPECT_NE(s.hwnd, off);
  bool toldError = false;
  // HTERROR is negative while LOWORD is unsigned, so the hit code has to go through SHORT before
  // the comparison.
  for (const Seen& s : Of(WM_SETCURSOR))
    if (s.hwnd == other && SHORT(LOWORD(s.lParam)) == HTERROR) toldError = true;
  EXPECT_TRUE(toldError);
  // Being told of the error through WM_SETCURSOR is all the disabled window gets; the range covers
  // every client mouse message.
  for (const Seen& s : Log())
    EXPECT_FALSE(s.hwnd == other && s.message >= WM_MOUSEFIRST && s.message <= WM_MOUSELAST);
  EXPECT_FALSE(HeadlessBeeps().empty());  // the default answer to a click on a disabled window
}

TEST_F(UserInputTest, ClickingAnInactiveWindowActivatesIt) {
  HWND a = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = TopLevel(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  Pump();
  // The window shown last is the active one, which makes the first window the inactive one to
  // click.
  ASSERT_EQ(GetActiveWindow(), b);
  Log().clear();
  HeadlessClick(50, 50);
  Pump();
  EXPECT_EQ(GetActiveWindow(), a);
  std::vector<Seen> activates = Of(WM_ACTIVATE);
  // One message for each side of the change: the old window is deactivated first, then the new one
  // learns that a click activated it.
  ASSERT_EQ(activates.size(), 2u);
  EXPECT_EQ(activates[0].hwnd, b);
  EXPECT_EQ(LOWORD(activates[0].wParam), WA_INACTIVE);
  EXPECT_EQ(activates[1].hwnd, a);
  EXPECT_EQ(LOWORD(activates[1].wParam), WA_CLICKACTIVE);
  // WM_MOUSEACTIVATE comes before the activation, the press after it.
  std::vector<UINT> m = Messages(a);
  // Gives the position of the first such message, or the length of the list when there is none.
  auto at = [&](UINT message) { return std::find(m.begin(), m.end(), message) - m.begin(); };
  EXPECT_LT(at(WM_MOUSEACTIVATE), at(WM_ACTIVATE));
  EXPECT_LT(at(WM_ACTIVATE), at(WM_LBUTTONDOWN));
}

TEST_F(UserInputTest, ActivateAndEatSwallowsTheClick) {
  WNDCLASSA wc{};
  // Logs for itself, because this class does not use the fixture's recording procedure. The answer
  // has to be returned before DefWindowProcA, which would give its own.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    Log().push_back({h, m, wp, lp});
    if (m == WM_MOUSEACTIVATE) return MA_ACTIVATEANDEAT;
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Eat";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND eater = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, "Eat");
  // Takes the activation away from the first window; WM_MOUSEACTIVATE is asked only when the click
  // lands in an inactive window.
  TopLevel(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  Pump();
  Log().clear();
  HeadlessMouseDown(50, 50);
  Pump();
  EXPECT_EQ(GetActiveWindow(), eater);
  EXPECT_TRUE(Of(WM_LBUTTONDOWN).empty());
}

TEST_F(UserInputTest, KeysGoToTheFocusOrAsSystemKeysToTheActiveWindow) {
  HWND top = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND edit = Child(top, 1, 0, 0, 50, 20);
  Pump();
  SetFocus(edit);
  Log().clear();
  HeadlessKeyPress(VK_LEFT);
  Pump();
  std::vector<Seen> downs = Of(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, edit);
  EXPECT_EQ(downs[0].wParam, WPARAM(VK_LEFT));
  EXPECT_EQ((downs[0].lParam >> 16) & 0xFF, 0x4B);  // scan code
  EXPECT_TRUE(downs[0].lParam & (1 << 24));        // an extended key
  std::vector<Seen> ups = Of(WM_KEYUP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_TRUE(DWORD(ups[0].lParam) & 0xC0000000u);  // was down, goes up

  // Repeats carry the previous-state bit.
  Log().clear();
  // Two presses without a release between them are what a held key produces when it repeats.
  HeadlessKeyDown('X');
  HeadlessKeyDown('X');
  HeadlessKeyUp('X');
  Pump();
  downs = Of(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 2u);
  // Bit 30 tells whether the key was down before the message: clear on the first press, set on the
  // repeat.
  EXPECT_FALSE(downs[0].lParam & (1 << 30));
  EXPECT_TRUE(downs[1].lParam & (1 << 30));

  // With no focus window the active window gets the keys, and they come as system keys even though
  // Alt is not held.
  SetFocus(nullptr);
  Log().clear();
  HeadlessKeyPress('A');
  Pump();
  ASSERT_EQ(Of(WM_SYSKEYDOWN).size(), 1u);
  EXPECT_EQ(Of(WM_SYSKEYDOWN)[0].hwnd, top);
}

TEST_F(UserInputTest, AltF4Closes) {
  HWND w = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
  Pump();
  HeadlessKeyDown(VK_MENU);
  // Pressed while Alt is down, F4 arrives as a system key, and the default handling turns it into
  // a close that ends with the window destroyed.
  HeadlessKeyPress(VK_F4);
  HeadlessKeyUp(VK_MENU);
  Pump();
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(UserInputTest, KeyStateFollowsTheMessagesAndAsyncStateTheInput) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  HeadlessKeyDown(VK_SHIFT);
  HeadlessKeyDown('Q');
  MSG msg;
  // The filter takes exactly one key message, which leaves the second key's message in the queue.
  // That gap is what separates the two kinds of key state.
  ASSERT_TRUE(PeekMessageA(&msg, w, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(msg.wParam, WPARAM(VK_SHIFT));
  // The second key's message is not taken yet.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  // GetKeyState reports a key as down through the sign bit, so a value of zero or more means up:
  // this thread has not yet taken the message for Q.
  EXPECT_GE(GetKeyState('Q'), 0);
  ASSERT_TRUE(PeekMessageA(&msg, w, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_LT(GetKeyState('Q'), 0);
  EXPECT_TRUE(GetAsyncKeyState('Q') & 0x8000);
  // Caps Lock toggles with each press.
  HeadlessKeyPress(VK_CAPITAL);
  // The toggle follows the messages, so each press must be pumped before the low bit is read.
  Pump();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
  HeadlessKeyPress(VK_CAPITAL);
  Pump();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
  BYTE keys[256];
  GetKeyboardState(keys);
  // Shift was pressed at the start and never released. The plain VK_SHIFT press also marks the
  // left key as down.
  EXPECT_TRUE(keys[VK_SHIFT] & 0x80);
  EXPECT_TRUE(keys[VK_LSHIFT] & 0x80);
}

TEST_F(UserInputTest, APollingLoopSeesThePointerMoveAndTheButtonGoUp) {
  // A mouse-tracking loop started by a button press reads the asynchronous
  // state until the button is released; the loop's messages arrive after.
  static std::vector<POINT> tracked;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    Log().push_back({h, m, wp, lp});
    if (m == WM_LBUTTONDOWN) {
      // Bounds the loop, so that a release that never shows up fails the size check below instead
      // of hanging the test.
      int guard = 0;
      while ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) && ++guard < 100) {
        POINT p;
        GetCursorPos(&p);
        tracked.push_back(p);
      }
    }
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Track";
  ASSERT_TRUE(RegisterClassA(&wc));
  // The vector is static because a window procedure cannot capture, so points from an earlier run
  // of this test would otherwise remain.
  tracked.clear();
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, "Track");
  Pump();
  Log().clear();
  HeadlessMouseDown(10, 10);
  HeadlessMouseMove(20, 20);
  HeadlessMouseMove(30, 40);
  HeadlessMouseMove(50, 60);
  HeadlessMouseUp(50, 60);
  Pump();
  ASSERT_FALSE(tracked.empty());
  // Far below the guard's limit, which shows that the loop ended because it saw the release.
  EXPECT_LT(tracked.size(), 10u);
  EXPECT_EQ(tracked.back().x, 50);
  EXPECT_EQ(tracked.back().y, 60);
  EXPECT_EQ(HeadlessPendingInput(), 0u);
  std::vector<UINT> m = Messages(w);
  // Three scripted moves and the one with the press make four; the release is at the point of the
  // last move and adds none.
  EXPECT_EQ(std::count(m.begin(), m.end(), UINT(WM_MOUSEMOVE)), 4);  // the first move came with the press
  EXPECT_EQ(m.back(), UINT(WM_LBUTTONUP));
}

TEST_F(UserInputTest, PollHookMovesThePointerFromInsideALoop) {
  static int polls;
  polls = 0;
  HeadlessSetPollHook(
      [](void*) {
        ++polls;
        // Compares for equality so that the release is scripted once, however often the hook runs
        // afterwards.
        if (polls == 3) HeadlessMouseUp(70, 80);
      },
      nullptr);
  HeadlessMouseDown(5, 5);
  MSG msg;
  // Both messages must be taken before the loop starts, so that the button already counts as down
  // at its first read.
  PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);  // the move
  PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);  // the press
  int loops = 0;
  while ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) && loops < 100) ++loops;
  // Reads 1 and 2 see the button down; read 3 scripts a move and a release
  // and applies the move; read 4 applies the release.
  EXPECT_EQ(loops, 3);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 70);
}

TEST_F(UserInputTest, CursorPositionAndClipping) {
  SetCursorPos(10, 20);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  RECT clip{100, 100, 200, 200};
  ClipCursor(&clip);
  GetCursorPos(&p);
  // Setting the clip moves the pointer inside at once: x goes from 10 to 100 without any new
  // input.
  EXPECT_EQ(p.x, 100);
  SetCursorPos(500, 150);
  GetCursorPos(&p);
  // The right edge of the rectangle is exclusive, so 199 is the last column the pointer can reach.
  EXPECT_EQ(p.x, 199);
  EXPECT_EQ(p.y, 150);
  ClipCursor(nullptr);
  // Without a clip rectangle the screen itself is the limit, and positions outside it are pulled
  // to the nearest edge.
  SetCursorPos(-5, 5000);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, GetSystemMetrics(SM_CYSCREEN) - 1);
}

TEST_F(UserInputTest, TheClassCursorIsSetOverTheClientArea) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
  wc.lpszClassName = "Cross";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND w = TopLevel(WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 0, 0, 200, 200, "Cross");
  Pump();
  // Starts from another cursor, so that finding the cross afterwards proves the move set it.
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  HeadlessMouseMove(100, 100);
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS));
  // One pixel from the left edge the hit is on the frame, where the default handling chooses the
  // horizontal sizing cursor over the class cursor.
  HeadlessMouseMove(1, 100);  // on the sizing frame
  Pump();
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_SIZEWE));
  (void)w;
}

TEST_F(UserInputTest, StockCursorsAndTheDisplayCount) {
  const LPCSTR names[] = {IDC_ARROW, IDC_WAIT, IDC_CROSS, IDC_SIZEALL, IDC_IBEAM};
  std::vector<HCURSOR> seen;
  for (LPCSTR n : names) {
    HCURSOR c = LoadCursorA(nullptr, n);
    ASSERT_TRUE(c);
    // Loading a stock cursor again gives the same handle, and the next check makes sure that
    // different names do not share one.
    EXPECT_EQ(LoadCursorA(nullptr, n), c);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), c), 0);
    seen.push_back(c);
  }
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCEA(2010)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_TRUE(LoadIconA(nullptr, IDI_APPLICATION));
  HCURSOR old = SetCursor(seen[1]);
  // SetCursor returns the cursor it replaces, so putting the old one back hands over the one set
  // just before.
  EXPECT_EQ(SetCursor(old), seen[1]);
  // ShowCursor returns the new count, which starts at 0; hiding twice takes it to -2 and one show
  // brings it back only to -1.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
}

TEST_F(UserInputTest, WheelGoesToTheFocusAndUpToItsParents) {
  HWND top = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND c = Child(top, 1, 0, 0, 50, 50);
  Pump();
  SetFocus(c);
  Log().clear();
  // The pointer is outside the 50 by 50 child, so it is the focus and not the position that picks
  // the first receiver.
  HeadlessMouseWheel(150, 150, -WHEEL_DELTA);
  Pump();
  std::vector<Seen> wheels = Of(WM_MOUSEWHEEL);
  // The child leaves the message to the default handling, which passes it on to the parent.
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_EQ(wheels[0].hwnd, c);
  EXPECT_EQ(wheels[1].hwnd, top);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -WHEEL_DELTA);
  EXPECT_EQ(GET_X_LPARAM(wheels[0].lParam), 150);
}

TEST_F(UserInputTest, KeyboardLayout) {
  // The low byte is the virtual key and the high byte the modifiers: 1 for Shift, 2 for Ctrl. A
  // newline is therefore Ctrl with Return.
  EXPECT_EQ(VkKeyScanA('a'), SHORT('A'));
  EXPECT_EQ(VkKeyScanA('A'), SHORT(0x100 | 'A'));
  EXPECT_EQ(VkKeyScanA('?'), SHORT(0x100 | VK_OEM_2));
  EXPECT_EQ(VkKeyScanA('\n'), SHORT(0x200 | VK_RETURN));
  // A character that no key of this layout produces gives -1.
  EXPECT_EQ(VkKeyScanA(char(0xE9)), -1);
  EXPECT_EQ(MapVirtualKeyA('Q', MAPVK_VK_TO_VSC), 0x10u);
  EXPECT_EQ(MapVirtualKeyA(0x1E, MAPVK_VSC_TO_VK), UINT('A'));
  EXPECT_EQ(MapVirtualKeyA(VK_OEM_COMMA, MAPVK_VK_TO_CHAR), UINT(','));
}

}  // namespace
