// Timers by the stepped tick count.
#include "platform/base/winbase.h"
#include "tests/platform/user/fixture.h"

namespace {

class UserTimerTest : public UserTest {
 protected:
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
  KernelClockAdvance(100);
  EXPECT_EQ(TimerMessages(w, 5), 1);
}

TEST_F(UserTimerTest, SettingAgainRestartsAndKillStops) {
  HWND w = TopLevel(WS_POPUP, 0, 0, 10, 10);
  SetTimer(w, 1, 100, nullptr);
  KernelClockAdvance(60);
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
  EXPECT_NE(SetTimer(nullptr, 0, 20, proc), threadTimer);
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
