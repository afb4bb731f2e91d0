// Timers by the stepped tick count.
#include "platform/base/winbase.h"
#include "tests/platform/user/fixture.h"

namespace {

// Tests window and thread timers against a clock that the tests step with KernelClockAdvance, so
// due times can be checked to the tick. Typically a test sets a timer, steps the clock to just
// before its due time and then onto it, and drains the queue through TimerMessages to count what
// arrived. The queue has to be drained between steps, because a timer has at most one message
// waiting however far the clock moved. Other tests pump or peek directly to check routing,
// priority and the effect of a slow handler.
class UserTimerTest : public UserTest {
 protected:
  // Drains the whole queue, not just timer messages, and counts the WM_TIMER messages that match
  // both window and id. Dispatching runs the handlers as a side effect. A second call without a
  // clock step should return 0.
  int TimerMessages(HWND hwnd, UINT_PTR id) {
    int n = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == id) ++n;
      DispatchMessageA(&msg);
    }
    return n;
  }
};

TEST_F(UserTimerTest, FiresWhenItsTimeHasComeAndOnceHoweverLate) {
  HWND w = TopLevel(WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
  KernelClockAdvance(99);
  EXPECT_EQ(TimerMessages(w, 5), 0);
  KernelClockAdvance(1);
  EXPECT_EQ(TimerMessages(w, 5), 1);
  EXPECT_EQ(TimerMessages(w, 5), 0);
  KernelClockAdvance(1000);
  EXPECT_EQ(TimerMessages(w, 5), 1);  // late timers do not pile up
  // The late message came at tick 1100 after SetTimer, and one more period yields one more
  // message, so the missed periods are not made up for.
  KernelClockAdvance(100);
  EXPECT_EQ(TimerMessages(w, 5), 1);
}

TEST_F(UserTimerTest, SettingAgainRestartsAndKillStops) {
  HWND w = TopLevel(WS_POPUP, 0, 0, 10, 10);
  SetTimer(w, 1, 100, nullptr);
  KernelClockAdvance(60);
  // The same window and id replace the timer, moving its due time from tick 100 to 160. Hence
  // nothing at tick 120 and one message at 160.
  SetTimer(w, 1, 100, nullptr);
  KernelClockAdvance(60);
  EXPECT_EQ(TimerMessages(w, 1), 0);
  KernelClockAdvance(40);
  EXPECT_EQ(TimerMessages(w, 1), 1);
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(KillTimer(w, 1));
  KernelClockAdvance(500);
  EXPECT_EQ(TimerMessages(w, 1), 0);
}

TEST_F(UserTimerTest, TimerProceduresAreCalledByDispatch) {
  // A lambda must be free of captures to convert to TIMERPROC, so the record is static and has to
  // be cleared before use.
  static std::vector<std::pair<UINT_PTR, DWORD>> calls;
  calls.clear();
  HWND w = TopLevel(WS_POPUP, 0, 0, 10, 10);
  TIMERPROC proc = [](HWND, UINT message, UINT_PTR id, DWORD time) {
    EXPECT_EQ(message, UINT(WM_TIMER));
    calls.push_back({id, time});
  };
  SetTimer(w, 3, 50, proc);
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 20, proc);
  EXPECT_NE(threadTimer, 0u);
  // Without a window the id argument does not select an existing timer, so a second identical call
  // makes another timer with its own id.
  EXPECT_NE(SetTimer(nullptr, 0, 20, proc), threadTimer);
  // At tick 50 the window timer and both 20-tick timers are due. The latter have passed two
  // periods but give one call each, which makes three.
  KernelClockAdvance(50);
  Log().clear();
  Pump();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].second, GetTickCount());
  EXPECT_EQ(Messages(w), std::vector<UINT>{});  // the window procedure saw none
}

TEST_F(UserTimerTest, TimersAreLowerThanEverythingElse) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  Pump();
  SetTimer(w, 1, 10, nullptr);
  KernelClockAdvance(10);
  // The timer is already due, then comes the paint, then the post: the reverse of the expected
  // order, so arrival order cannot explain the result.
  InvalidateRect(w, nullptr, FALSE);
  PostMessageA(w, WM_USER, 0, 0);
  MSG msg;
  std::vector<UINT> order;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    order.push_back(msg.message);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
}

TEST_F(UserTimerTest, GetMessageWaitsForTheNextTimer) {
  HWND w = TopLevel(WS_POPUP, 0, 0, 10, 10);
  // Empties the queue so that GetMessageA has nothing to return at once and must wait for the
  // timer.
  Pump();
  DWORD start = GetTickCount();
  SetTimer(w, 9, 250, nullptr);
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_TIMER));
  EXPECT_EQ(msg.wParam, 9u);
  // The manual clock was stepped by the wait, to the timer's time.
  EXPECT_EQ(GetTickCount() - start, 250u);
}

TEST_F(UserTimerTest, TimersOfADestroyedWindowGo) {
  HWND w = TopLevel(WS_POPUP, 0, 0, 10, 10);
  SetTimer(w, 1, 10, nullptr);
  DestroyWindow(w);
  KernelClockAdvance(100);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(SetTimer(w, 1, 10, nullptr), 0u);
}

TEST_F(UserTimerTest, ShortPeriodsAreRaisedToTheMinimum) {
  HWND w = TopLevel(WS_POPUP, 0, 0, 10, 10);
  SetTimer(w, 1, 0, nullptr);
  KernelClockAdvance(USER_TIMER_MINIMUM - 1);
  EXPECT_EQ(TimerMessages(w, 1), 0);
  KernelClockAdvance(1);
  EXPECT_EQ(TimerMessages(w, 1), 1);
}

}  // namespace

// A handler that runs longer than its timer's period (a preview's step on
// a loaded machine) leaves the queue idle after it: the next message comes
// a period after the handler ends, so the idle work of a modal loop (its
// owner's WM_ENTERIDLE, the modal idle hook) is not starved.
TEST_F(UserTimerTest, AfterAHandlerSlowerThanThePeriodTheNextMessageComesAPeriodAfterItEnds) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_TIMER) KernelClockAdvance(25);  // a slow step
    return DefWindowProcA(hwnd, message, wParam, lParam);
  };
  wc.lpszClassName = "SlowTick";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND w = CreateWindowExA(0, "SlowTick", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  TIMERPROC slowProc = [](HWND, UINT, UINT_PTR, DWORD) { KernelClockAdvance(25); };
  // Both cases use the same window and id and differ in whether the slow step runs in the window
  // procedure or in the timer procedure.
  struct Case {
    HWND hwnd;
    TIMERPROC proc;
  } const cases[] = {{w, nullptr}, {w, slowProc}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proc ? "timer procedure" : "window procedure");
    const UINT_PTR id = SetTimer(c.hwnd, 7, 10, c.proc);
    KernelClockAdvance(10);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(msg.message, UINT(WM_TIMER));
    DispatchMessageA(&msg);
    // The message came at tick 10 and the handler ended at 35, so the next is due at 45, not at 20
    // or 30. The peeks below test ticks 44 and 45.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "a timer due again at once";
    KernelClockAdvance(9);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    KernelClockAdvance(1);
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // The last peek left its message unremoved, so the timer is killed before the next case sets
    // id 7 again.
    KillTimer(c.hwnd, id);
  }
  DestroyWindow(w);
}
