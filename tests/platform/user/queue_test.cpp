// The message queue: order of retrieval, filters, quitting, nested loops and
// posts from other threads.
#include <thread>

#include "platform/base/winbase.h"
#include "platform/kernel/thread.h"
#include "tests/platform/user/fixture.h"

namespace {

// Puts messages and headless input into the queue and checks what GetMessageA, PeekMessageA and
// the two UserPeek calls hand back, in what order, and what stays behind. Most tests follow one
// path: make windows, call Pump() so that messages of their creation do not mix with the test's
// own, post or inject, then read. Drain() empties the queue into a list without dispatching, so a
// test can compare the whole order at once. Where handlers must run, Pump() or a nested loop
// dispatches, and the fixture's Log() tells what the windows saw.
class UserQueueTest : public UserTest {
 protected:
  // Takes every waiting message without dispatching it.
  std::vector<MSG> Drain(HWND filter = nullptr, UINT min = 0, UINT max = 0) {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageA(&msg, filter, min, max, PM_REMOVE)) {
      out.push_back(msg);
      // Taking a WM_PAINT does not end it: the window stays due for painting until its update
      // region is empty. Without this call the loop would get the same paint for ever.
      if (msg.message == WM_PAINT) ValidateRect(msg.hwnd, nullptr);
      // PeekMessageA returns TRUE for WM_QUIT as for other messages, so the loop has to stop by
      // itself. The quit message is already stored and is the last element.
      if (msg.message == WM_QUIT) break;
    }
    return out;
  }
};

TEST_F(UserQueueTest, PostedThenInputThenPaintThenTimer) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  SetTimer(w, 7, 10, nullptr);
  // The timer of 10 ms falls due exactly here, before the posts and the key. Its last place in the
  // list is therefore due to its rank and not to its time.
  KernelClockAdvance(10);
  InvalidateRect(w, nullptr, TRUE);
  // The key goes in before the two posts, yet is expected after them: retrieval goes by kind
  // first, and by arrival within a kind.
  HeadlessKeyDown('A');
  PostMessageA(w, WM_USER + 1, 1, 2);
  PostMessageA(w, WM_USER + 2, 3, 4);
  std::vector<MSG> got = Drain();
  std::vector<UINT> order;
  for (const MSG& m : got) order.push_back(m.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
  EXPECT_EQ(got[0].wParam, 1u);
  EXPECT_EQ(got[0].lParam, 2);
  EXPECT_EQ(got[4].wParam, 7u);
}

TEST_F(UserQueueTest, FiltersByRangeAndWindow) {
  // Two top-level windows and a child of the first, with one message for each and one for the
  // thread, give four messages that a filter can tell apart.
  HWND a = TopLevel();
  HWND b = TopLevel();
  HWND ac = Child(a, 1, 0, 0, 10, 10);
  Pump();
  PostMessageA(a, WM_USER, 0, 0);
  PostMessageA(b, WM_USER, 0, 0);
  PostMessageA(ac, WM_USER + 5, 0, 0);
  PostMessageA(nullptr, WM_USER + 9, 0, 0);
  MSG msg;
  // A window filter takes its children's messages too, never the thread's.
  std::vector<MSG> ofA = Drain(a);
  ASSERT_EQ(ofA.size(), 2u);
  EXPECT_EQ(ofA[0].hwnd, a);
  EXPECT_EQ(ofA[1].hwnd, ac);
  // A range.
  PostMessageA(a, WM_USER + 5, 0, 0);
  // Waiting now are b's WM_USER, the thread's WM_USER + 9 and a's new WM_USER + 5. The first is
  // out of range, so the older of the other two comes, although its number is the higher one.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 5, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 9));
  EXPECT_EQ(msg.hwnd, nullptr);
  // A filter of -1 asks for messages without a window. The one there was has just been taken, so
  // nothing is found although two window messages wait.
  ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE) == FALSE);
  std::vector<MSG> rest = Drain();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0].hwnd, b);
  EXPECT_EQ(rest[1].hwnd, a);
}

TEST_F(UserQueueTest, NoRemoveLeavesTheMessage) {
  HWND w = TopLevel();
  Pump();
  PostMessageA(w, WM_USER, 0, 0);
  MSG msg;
  // Two looks without removal must find the message again; the third call takes it and the fourth
  // finds the queue empty.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER));
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserQueueTest, QuitComesAfterPostedMessagesWhateverTheFilter) {
  HWND w = TopLevel();
  Pump();
  // The quit is asked for before the post, but it is held back while posted messages wait.
  PostQuitMessage(3);
  PostMessageA(w, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_USER));
  // The filter admits nothing but WM_USER for w, and still the quit comes through. GetMessageA
  // returns 0 for it, which ends an ordinary loop.
  EXPECT_FALSE(GetMessageA(&msg, w, WM_USER, WM_USER));
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  // Taking the quit clears it, so a later loop on this thread does not end at once.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserQueueTest, BadWindowFilterIsAnError) {
  HWND w = TopLevel();
  DestroyWindow(w);
  MSG msg;
  // An error gives -1, which is not zero: a loop that tests the result for truth alone would go
  // on.
  EXPECT_EQ(GetMessageA(&msg, w, 0, 0), -1);
  EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserQueueTest, MessagesOfADestroyedWindowAreDropped) {
  HWND a = TopLevel();
  HWND b = TopLevel();
  Pump();
  PostMessageA(a, WM_USER, 0, 0);
  PostMessageA(b, WM_USER, 0, 0);
  // The message for a was posted first and still waits here; destroying its window removes it and
  // leaves b's in place.
  DestroyWindow(a);
  std::vector<MSG> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].hwnd, b);
}

// Keys typed ahead, looked past by a filtered peek while a window had the
// focus, are not lost when that window goes before their turn: they reach
// the focus window of their turn.  A click aimed at the window goes with it.
TEST_F(UserQueueTest, KeysTypedAheadOfAWindowThatGoesReachTheNextFocus) {
  HWND a = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = TopLevel(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
  Pump();
  SetFocus(a);
  HeadlessKeyPress('Z');
  // The point (50, 50) lies in a, which covers x from 0 to 99; b begins at x = 200. The click
  // therefore belongs to a alone.
  HeadlessMouseDown(50, 50);
  MSG m{};
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // looks past them
  // The focus moves before a is destroyed, so at their turn the two key messages have b to go to.
  SetFocus(b);
  DestroyWindow(a);
  std::vector<std::pair<HWND, UINT>> got;
  for (const MSG& d : Drain())
    if (d.message != WM_PAINT) got.push_back({d.hwnd, d.message});
  // One key press gives a down and an up, both now for b. No button message is in the list.
  const std::vector<std::pair<HWND, UINT>> expected = {{b, WM_KEYDOWN}, {b, WM_KEYUP}};
  EXPECT_EQ(got, expected);
}

TEST_F(UserQueueTest, NestedLoopsPumpTheSameQueue) {
  // A handler of the first message runs its own loop until a marker message
  // arrives, as a modal loop does; the outer loop then goes on.
  static std::vector<UINT> handled;
  WNDCLASSA wc{};
  // A lambda without captures converts to a window procedure, which is why the list it fills is
  // static.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m >= WM_USER) handled.push_back(m);
    if (m == WM_USER) {
      MSG msg;
      for (;;) {
        // An empty queue just makes the loop look again. It ends because the marker is posted
        // before the outer loop starts.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
        DispatchMessageA(&msg);
        // The test comes after the dispatch, so the marker is handled too before the inner loop
        // ends.
        if (msg.message == WM_USER + 2) break;
      }
    }
    return DefWindowProcA(h, m, wp, lp);
  };
  wc.lpszClassName = "Modal";
  ASSERT_TRUE(RegisterClassA(&wc));
  handled.clear();
  HWND w = TopLevel(WS_POPUP, 0, 0, 10, 10, "Modal");
  // All four are posted before any is dispatched. The outer loop takes the first, the inner loop
  // the next two, and the outer loop the last, so the list keeps the order of posting.
  for (UINT m : {WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3}) PostMessageA(w, m, 0, 0);
  Pump();
  EXPECT_EQ(handled, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3}));
}

TEST_F(UserQueueTest, TranslateTurnsKeysIntoCharacters) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE);
  Pump();
  // Without this the messages of creating and showing the window would stand before the keys, and
  // m[0] below would not be the first key.
  Log().clear();
  HeadlessTypeText("aB1!\r");
  Pump();
  std::string typed;
  for (const Seen& s : Log())
    if (s.message == WM_CHAR) typed += char(s.wParam);
  EXPECT_EQ(typed, "aB1!\r");
  // Each character follows its own key press, before the key goes up.
  std::vector<UINT> m = Messages(w);
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[0], UINT(WM_KEYDOWN));
  EXPECT_EQ(m[1], UINT(WM_CHAR));
  EXPECT_EQ(m[2], UINT(WM_KEYUP));
}

TEST_F(UserQueueTest, ControlAndAltCharacters) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE);
  Pump();
  Log().clear();
  HeadlessKeyDown(VK_CONTROL);
  HeadlessKeyPress('C');
  // Control goes up before Alt goes down, so that F is typed with Alt alone.
  HeadlessKeyUp(VK_CONTROL);
  HeadlessKeyDown(VK_MENU);
  HeadlessKeyPress('F');
  HeadlessKeyUp(VK_MENU);
  Pump();
  std::vector<std::pair<UINT, WPARAM>> chars;
  for (const Seen& s : Log())
    if (s.hwnd == w && (s.message == WM_CHAR || s.message == WM_SYSCHAR)) chars.push_back({s.message, s.wParam});
  // Control turns a letter into its control code: 'C' is 0x43, less 0x40 gives 3. Alt gives a
  // system character instead, in lower case since Shift is up.
  std::vector<std::pair<UINT, WPARAM>> expected = {{WM_CHAR, 3}, {WM_SYSCHAR, 'f'}};
  EXPECT_EQ(chars, expected);
}

TEST_F(UserQueueTest, OneKeyIsTakenFromBehindTheKeysTypedBeforeIt) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE);
  Pump();
  HeadlessKeyDown(VK_SHIFT);
  HeadlessKeyPress('A');
  HeadlessKeyUp(VK_SHIFT);
  HeadlessKeyPress(VK_ESCAPE);
  HeadlessKeyPress('B');
  MSG m{};
  ASSERT_TRUE(UserPeekKeyMessage(&m, VK_ESCAPE, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
  EXPECT_EQ(m.hwnd, w);
  ASSERT_TRUE(UserPeekKeyMessage(&m, VK_ESCAPE, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
  // Removing the press brings the key state up to date: a negative value means the key is down.
  // The release is still waiting.
  EXPECT_LT(GetKeyState(VK_ESCAPE), 0);
  ASSERT_TRUE(UserPeekKeyMessage(&m, VK_ESCAPE, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_KEYUP));
  EXPECT_EQ(m.wParam, WPARAM(VK_ESCAPE));
  EXPECT_FALSE(UserPeekKeyMessage(&m, VK_ESCAPE, PM_REMOVE));
  // The others wait in their order, each with the key state of its turn.
  std::vector<std::pair<UINT, WPARAM>> left;
  std::vector<bool> shifted;
  // Read one at a time and not through Drain(), because the key state has to be asked right after
  // each removal.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    left.push_back({m.message, m.wParam});
    shifted.push_back(GetKeyState(VK_SHIFT) < 0);
  }
  const std::vector<std::pair<UINT, WPARAM>> typed = {
      {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_SHIFT}, {WM_KEYDOWN, 'B'}, {WM_KEYUP, 'B'}};
  EXPECT_EQ(left, typed);
  // Shift counts as down from its own press to the release of A, and as up from its own release
  // on, although all the keys were typed before the first was read.
  EXPECT_EQ(shifted, (std::vector<bool>{true, true, true, false, false, false}));

  // A posted key message is found too, before the typed ones.
  PostMessageA(w, WM_USER, 0, 0);
  PostMessageA(w, WM_KEYUP, VK_ESCAPE, 0);
  HeadlessKeyPress(VK_ESCAPE);
  // The posted release is found behind the posted WM_USER and ahead of the typed press, which then
  // stays with its own release.
  ASSERT_TRUE(UserPeekKeyMessage(&m, VK_ESCAPE, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_KEYUP));
  std::vector<MSG> rest = Drain();
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_EQ(rest[0].message, UINT(WM_USER));
  EXPECT_EQ(rest[1].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(rest[2].message, UINT(WM_KEYUP));
}

TEST_F(UserQueueTest, InputIsSeenPastKeyReleasesUpToAKeyPress) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  HeadlessMouseMove(50, 50);
  HeadlessKeyDown(VK_CONTROL);
  HeadlessKeyDown('X');
  // The presses are taken here, so that of X and Control nothing but the releases will wait.
  std::vector<MSG> pressed = Drain();
  ASSERT_EQ(pressed.size(), 3u);
  HeadlessKeyUp('X');
  HeadlessKeyUp(VK_CONTROL);
  HeadlessMouseDown(50, 50);
  HeadlessKeyPress('A');
  HeadlessMouseUp(50, 50);
  MSG m{};
  // Two key releases stand before the button press and are passed over, not removed: they come
  // first in the final list.
  ASSERT_TRUE(UserPeekInputPastReleases(&m, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(m.hwnd, w);
  ASSERT_TRUE(UserPeekInputPastReleases(&m, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_LBUTTONDOWN));
  // A press is not passed over: the release of the button behind it waits.
  ASSERT_TRUE(UserPeekInputPastReleases(&m, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
  EXPECT_EQ(m.wParam, WPARAM('A'));
  std::vector<std::pair<UINT, WPARAM>> left;
  for (const MSG& d : Drain()) left.push_back({d.message, d.wParam});
  const std::vector<std::pair<UINT, WPARAM>> order = {
      {WM_KEYUP, 'X'}, {WM_KEYUP, VK_CONTROL}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_LBUTTONUP, 0}};
  EXPECT_EQ(left, order);
}

TEST_F(UserQueueTest, QueueStatusTellsWhatWaitsAndWhatIsNew) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE);
  Pump();
  // The call's result does not matter: asking marks what waits as seen, so the next call can
  // expect 0 in both halves.
  GetQueueStatus(QS_ALLINPUT);
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  PostMessageA(w, WM_USER, 0, 0);
  // The high word tells what waits now, the low word what has come since the last call. A new post
  // shows in both.
  DWORD s = GetQueueStatus(QS_ALLINPUT);
  EXPECT_TRUE(HIWORD(s) & QS_POSTMESSAGE);
  EXPECT_TRUE(LOWORD(s) & QS_POSTMESSAGE);
  s = GetQueueStatus(QS_ALLINPUT);
  EXPECT_TRUE(HIWORD(s) & QS_POSTMESSAGE);
  EXPECT_FALSE(LOWORD(s) & QS_POSTMESSAGE);  // no longer new
  // A posted message waits, but this call counts keys and mouse buttons alone.
  EXPECT_FALSE(GetInputState());
  HeadlessMouseDown(5, 5);
  EXPECT_TRUE(GetInputState());
  Pump();
  EXPECT_FALSE(GetInputState());
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)), 0u);
}

TEST_F(UserQueueTest, MessageTimeAndPositionFollowTheLastMessage) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  KernelClockAdvance(1000);
  DWORD t = GetTickCount();
  HeadlessMouseMove(30, 40);
  MSG msg;
  // The window's corner is at the screen's corner, so client and screen positions agree for this
  // move.
  ASSERT_TRUE(PeekMessageA(&msg, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  EXPECT_EQ(DWORD(GetMessageTime()), t);
  EXPECT_EQ(GET_X_LPARAM(GetMessagePos()), 30);
  EXPECT_EQ(GET_Y_LPARAM(GetMessagePos()), 40);
}

TEST_F(UserQueueTest, ThreadMessages) {
  MSG msg;
  // A first look makes sure that the thread has a message queue before something is posted to it.
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, 9, 0));
  EXPECT_FALSE(PostThreadMessageA(GetCurrentThreadId() + 12345, WM_APP, 9, 0));
  ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.message, UINT(WM_APP));
  // Without a window there is no procedure to call, so dispatching gives 0.
  EXPECT_EQ(DispatchMessageA(&msg), 0);
}

TEST_F(UserQueueTest, APostFromAnotherThreadEndsTheWait) {
  HWND w = TopLevel();
  Pump();
  std::thread poster([w] { PostMessageA(w, WM_USER + 7, 1, 0); });
  MSG msg;
  // The post may come before or during this wait; both orders must end with the message.
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_USER + 7));
  poster.join();
}

TEST_F(UserQueueTest, AnIdleLoopAsksTheIdleHook) {
  static int asked;
  asked = 0;
  HeadlessSetIdleHook(
      [](void*) -> BOOL {
        // The first call leaves the queue empty, so the wait asks again; the second puts the quit
        // there and the wait ends. Hence the count of 2 below.
        if (++asked == 2) PostQuitMessage(4);
        return TRUE;
      },
      nullptr);
  MSG msg;
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_EQ(asked, 2);
  // The hook is set outside this test's own objects, so it must be taken off or later waits would
  // call it.
  HeadlessSetIdleHook(nullptr, nullptr);
}

TEST_F(UserQueueTest, SendCallsAtOnceAndBroadcastReachesEveryTopLevelWindow) {
  HWND a = TopLevel();
  HWND b = TopLevel();
  HWND c = Child(a, 1, 0, 0, 1, 1);
  Log().clear();
  // The length comes back as the result of the call itself, with no loop running in between.
  EXPECT_EQ(SendMessageA(a, WM_GETTEXTLENGTH, 0, 0), 3);  // "Top"
  SendMessageA(HWND_BROADCAST, WM_USER, 0, 0);
  int reachedA = 0, reachedB = 0, reachedC = 0;
  for (const Seen& s : Log()) {
    if (s.message != WM_USER) continue;
    // Counting instead of noting a yes or no also catches a window reached twice; the child c must
    // not be reached at all.
    reachedA += s.hwnd == a;
    reachedB += s.hwnd == b;
    reachedC += s.hwnd == c;
  }
  EXPECT_EQ(reachedA, 1);
  EXPECT_EQ(reachedB, 1);
  EXPECT_EQ(reachedC, 0);
}

}  // namespace
