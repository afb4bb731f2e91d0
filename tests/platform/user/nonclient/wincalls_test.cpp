// The smaller window calls: scrolling pixels, deferred positions, locked
// updates, system parameters, and the tick-count wait rule.
#include <gtest/gtest.h>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/thread.h"
#include "platform/user/wincalls.h"
#include "tests/platform/user/fixture.h"

namespace {

bool Is(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
  return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

class WinCallsTest : public UserTest {
 protected:
  // A borderless 100 x 80 window, painted white, with a red 10 x 10
  // square at (20, 20) of its client area.
  HWND Painted() {
    HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 100, 100, 100, 80);
    Pump();
    HDC dc = GetDC(w);
    RECT square{20, 20, 30, 30};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &square, red);
    DeleteObject(red);
    ReleaseDC(w, dc);
    return w;
  }
  int Reds(HWND w, RECT r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += PixelAt(w, x, y) == RGB(255, 0, 0);
    return n;
  }
};

TEST_F(WinCallsTest, ScrollWindowExMovesPixelsAndReturnsTheUncoveredPart) {
  struct Case {
    int dx, dy;
    RECT square;     // where the red square ends up
    RECT uncovered;  // the update rectangle
  } cases[] = {
      {0, -10, {20, 10, 30, 20}, {0, 70, 100, 80}},
      {15, 0, {35, 20, 45, 30}, {0, 0, 15, 80}},
      {-5, 7, {15, 27, 25, 37}, {0, 0, 100, 80}},  // both: an L-shaped region, its box the client
  };
  for (const Case& c : cases) {
    UserResetState();
    SetUp();
    HWND w = Painted();
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT box{};
    int kind = ScrollWindowEx(w, c.dx, c.dy, nullptr, nullptr, update, &box, SW_INVALIDATE);
    EXPECT_EQ(kind, (c.dx && c.dy) ? COMPLEXREGION : SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&box, &c.uncovered)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    EXPECT_EQ(Reds(w, c.square), 100) << "the square moved whole";
    EXPECT_EQ(Reds(w, RECT{0, 0, 100, 80}), 100) << "and only it";
    // The uncovered part is invalid now, and nothing else.
    RECT invalid{};
    ASSERT_TRUE(GetUpdateRect(w, &invalid, FALSE));
    EXPECT_TRUE(EqualRect(&invalid, &c.uncovered));
    HRGN rgnInvalid = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(w, rgnInvalid, FALSE);
    EXPECT_TRUE(EqualRgn(rgnInvalid, update));
    if (c.dx && c.dy) {
      // The corner opposite the uncovered strips stayed valid.
      POINT kept{c.dx < 0 ? 10 : 90, c.dy < 0 ? 10 : 70};
      EXPECT_FALSE(PtInRegion(update, kept.x, kept.y));
    }
    DeleteObject(rgnInvalid);
    DeleteObject(update);
  }
}

TEST_F(WinCallsTest, ScrollWindowExKeepsToItsRectanglesAndMovesChildren) {
  HWND w = Painted();
  HWND child = Child(w, 1, 60, 40, 20, 20);
  Pump();
  // Only the left half scrolls, up by 5, and the right half stays.
  RECT left{0, 0, 50, 80};
  RECT box{};
  ScrollWindowEx(w, 0, -5, &left, &left, nullptr, &box, 0);
  EXPECT_EQ(Reds(w, RECT{20, 15, 30, 25}), 100);
  EXPECT_TRUE(Is(box, 0, 75, 50, 80));
  RECT invalid{};
  EXPECT_FALSE(GetUpdateRect(w, &invalid, FALSE)) << "without SW_INVALIDATE nothing is invalidated";
  // SW_SCROLLCHILDREN moves the children over the rectangle.
  ScrollWindowEx(w, 0, -5, &left, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r.top, 140) << "the child lies outside the scrolled rectangle";
  ScrollWindowEx(w, 3, -5, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 163);
  EXPECT_EQ(r.top, 135);
  // ScrollWindow without a rectangle invalidates and moves children too.
  ScrollWindow(w, 0, 10, nullptr, nullptr);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.top, 145);
  EXPECT_TRUE(GetUpdateRect(w, &invalid, FALSE));
  EXPECT_EQ(ScrollWindowEx(reinterpret_cast<HWND>(0x7777), 1, 1, nullptr, nullptr, nullptr, nullptr, 0), ERROR);
}

TEST_F(WinCallsTest, AnInvalidPartMovesWithTheScrolledPixels) {
  HWND w = Painted();
  RECT dirty{0, 0, 10, 10};
  InvalidateRect(w, &dirty, FALSE);
  ScrollWindowEx(w, 20, 0, nullptr, nullptr, nullptr, nullptr, 0);
  HRGN invalid = CreateRectRgn(0, 0, 0, 0);
  GetUpdateRgn(w, invalid, FALSE);
  EXPECT_TRUE(PtInRegion(invalid, 25, 5)) << "the invalid square moved along";
  EXPECT_FALSE(PtInRegion(invalid, 50, 50));
  DeleteObject(invalid);
}

TEST_F(WinCallsTest, DeferredPositionsApplyTogether) {
  HWND top = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300);
  HWND a = Child(top, 1, 0, 0, 10, 10);
  HWND b = Child(top, 2, 0, 0, 10, 10);
  HDWP list = BeginDeferWindowPos(1);
  ASSERT_NE(list, nullptr);
  list = DeferWindowPos(list, a, nullptr, 10, 20, 30, 40, SWP_NOZORDER);
  list = DeferWindowPos(list, b, nullptr, 50, 60, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
  // A second entry for a window keeps what the first gave and adds its own.
  list = DeferWindowPos(list, a, nullptr, 0, 0, 70, 80, SWP_NOZORDER | SWP_NOMOVE);
  ASSERT_NE(list, nullptr);
  RECT r;
  GetWindowRect(a, &r);
  EXPECT_EQ(r.left, 0) << "nothing moves before EndDeferWindowPos";
  EXPECT_TRUE(EndDeferWindowPos(list));
  GetWindowRect(a, &r);
  EXPECT_TRUE(Is(r, 10, 20, 80, 100));
  GetWindowRect(b, &r);
  EXPECT_TRUE(Is(r, 50, 60, 60, 70));
  EXPECT_FALSE(EndDeferWindowPos(list)) << "the list is gone";
  // A bad window frees the list.
  HDWP bad = BeginDeferWindowPos(2);
  EXPECT_EQ(DeferWindowPos(bad, reinterpret_cast<HWND>(0x7777), nullptr, 0, 0, 1, 1, 0), nullptr);
  EXPECT_FALSE(EndDeferWindowPos(bad));
  // Windows of different parents do not mix.
  HWND other = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  HDWP mixed = DeferWindowPos(BeginDeferWindowPos(2), a, nullptr, 0, 0, 1, 1, SWP_NOZORDER);
  EXPECT_EQ(DeferWindowPos(mixed, other, nullptr, 0, 0, 1, 1, SWP_NOZORDER), nullptr);
}

TEST_F(WinCallsTest, ALockedWindowDrawsOnlyThroughTheLockFlag) {
  HWND w = TopLevel(WS_POPUP | WS_VISIBLE, 100, 100, 100, 80);
  Pump();
  ASSERT_TRUE(LockWindowUpdate(w));
  EXPECT_FALSE(LockWindowUpdate(TopLevel())) << "one lock at a time";
  RECT r{0, 0, 10, 10};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HDC dc = GetDC(w);
  FillRect(dc, &r, blue);
  ReleaseDC(w, dc);
  EXPECT_EQ(PixelAt(w, 5, 5), RGB(255, 255, 255));
  dc = GetDCEx(w, nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  FillRect(dc, &r, blue);
  ReleaseDC(w, dc);
  EXPECT_EQ(PixelAt(w, 5, 5), RGB(0, 0, 255));
  // Unlocking makes it all invalid, to be painted again.
  ASSERT_TRUE(LockWindowUpdate(nullptr));
  RECT invalid{};
  EXPECT_TRUE(GetUpdateRect(w, &invalid, FALSE));
  EXPECT_TRUE(Is(invalid, 0, 0, 100, 80));
  Pump();
  EXPECT_EQ(PixelAt(w, 5, 5), RGB(255, 255, 255));
  // The desktop locked: a screen context with the flag draws an XOR frame,
  // drawing it again removes it.
  ASSERT_TRUE(LockWindowUpdate(GetDesktopWindow()));
  HDC screen = GetDCEx(nullptr, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  ASSERT_NE(screen, nullptr);
  COLORREF before = GetPixel(screen, 300, 300);
  SelectObject(screen, GetStockObject(WHITE_BRUSH));
  PatBlt(screen, 300, 300, 50, 3, PATINVERT);
  EXPECT_EQ(GetPixel(screen, 310, 301), before ^ RGB(255, 255, 255));
  PatBlt(screen, 300, 300, 50, 3, PATINVERT);
  EXPECT_EQ(GetPixel(screen, 310, 301), before);
  ReleaseDC(nullptr, screen);
  // ... while the window's own context draws nothing.
  dc = GetDC(w);
  FillRect(dc, &r, blue);
  ReleaseDC(w, dc);
  EXPECT_EQ(PixelAt(w, 5, 5), RGB(255, 255, 255));
  LockWindowUpdate(nullptr);
  DeleteObject(blue);
}

TEST_F(WinCallsTest, SystemParameters) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_TRUE(Is(work, 0, 0, 1024, 768));
  UserSetScreenSize(800, 600);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.right, 800);
  RECT set{0, 0, 800, 560};
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETWORKAREA, 0, &set, 0));
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.bottom, 560);
  UserSetScreenSize(1024, 768);
  UserResetState();
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work.bottom, 768) << "a fresh window system forgets the work area";
  NONCLIENTMETRICSA m{};
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) << "cbSize unset";
  m.cbSize = sizeof m;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
  EXPECT_EQ(m.iCaptionHeight, GetSystemMetrics(SM_CYSIZE));
  EXPECT_EQ(m.iMenuHeight, GetSystemMetrics(SM_CYMENUSIZE));
  EXPECT_NE(m.lfMessageFont.lfHeight, 0);
  struct Case {
    UINT action;
    int value;
  } cases[] = {{SPI_GETDRAGFULLWINDOWS, 1}, {SPI_GETKEYBOARDDELAY, 1},  {SPI_GETKEYBOARDSPEED, 31},
               {SPI_GETMENUDROPALIGNMENT, 0}, {SPI_GETMOUSEHOVERTIME, 400}, {SPI_GETWHEELSCROLLLINES, 3}};
  for (const Case& c : cases) {
    int v = -5;
    ASSERT_TRUE(SystemParametersInfoA(c.action, 0, &v, 0)) << c.action;
    EXPECT_EQ(v, c.value) << c.action;
  }
  int v = 0;
  EXPECT_FALSE(SystemParametersInfoA(0x7FFF, 0, &v, 0));
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
}

// A wait for the tick count to pass a value, as the house rule writes
// them: Sleep with the time left inside the loop.
DWORD WaitUntil(DWORD due) {
  int sleeps = 0;
  for (;;) {
    DWORD now = GetTickCount();
    if (LONG(now - due) >= 0) return DWORD(sleeps);
    DWORD left = due - now;
    Sleep(left > 0 ? left : 1);
    ++sleeps;
  }
}

TEST_F(WinCallsTest, AWaitOnTheTickCountMovesTheManualClockByTheTimeWaited) {
  HWND w = TopLevel();
  Pump();
  PostMessageA(w, WM_USER + 1, 0, 0);
  Log().clear();
  DWORD start = GetTickCount();
  EXPECT_EQ(WaitUntil(start + 250), 1u) << "one Sleep covers the wait";
  EXPECT_EQ(GetTickCount() - start, 250u) << "exactly the time waited";
  EXPECT_TRUE(Log().empty()) << "the wait dispatches nothing";
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, w, WM_USER + 1, WM_USER + 1, PM_REMOVE)) << "the posted message still waits";
}

}  // namespace
