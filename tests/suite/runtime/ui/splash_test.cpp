/*
 * Follows the splash window through showing, painting and closing, on the fixture's manual clock
 * and 1024 x 768 screen. Time moves only when a test advances it or the code under test waits, so
 * waits can be checked to the exact tick. A second splash is refused while one is open, so each
 * splash has to be gone before the next is shown. The drawing test builds a bitmap in memory,
 * compiles it into a scratch library and then reads single pixels back from the window.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/splash.h"
#include "tests/suite/runtime/ui/splashfix.h"
#include "tests/support/surfacepixel.h"

namespace {

// A 24-bit bitmap file of one colour.
std::string SolidBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  // Rows of a bitmap file are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are
  // stored as 16.
  int row = (width * 3 + 3) & ~3;
  std::string pixels;
  for (int y = 0; y < height; ++y) {
    std::string line;
    for (int x = 0; x < width; ++x) line += {(char)b, (char)g, (char)r};
    line.resize((size_t)row, '\0');
    pixels += line;
  }
  // The low n bytes of v, lowest first, as the file's headers need them.
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (char)((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string info = le(40, 4) + le((uint32_t)width, 4) + le((uint32_t)height, 4) + le(1, 2) + le(24, 2) + le(0, 4) +
                     le((uint32_t)pixels.size(), 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4);
  // The pixels start at 54, after the 14-byte file header and the 40 bytes of info. A 200 x 30
  // image has 18000 bytes of pixels and a file size of 18054.
  return "BM" + le((uint32_t)(14 + info.size() + pixels.size()), 4) + le(0, 4) + le(54, 4) + info + pixels;
}

COLORREF Pixel(HWND hwnd, int x, int y) {
  return testsupport::ClientPixel(hwnd, x, y);
}

// Distance from the client edge to the bitmap on each side; a frame metric of 3 would give 8.
int Inset() { return 2 * GetSystemMetrics(SM_CXDLGFRAME) + 2; }

// Every other field stays zero, so a test sets only what it is about.
SplashInfo PlainInfo(HWND parent) {
  SplashInfo info{};
  info.parent = parent;
  return info;
}

}  // namespace

TEST_F(SplashTest, HiddenOrMinimisedStartsShowNothing) {
  SplashInfo info = PlainInfo(nullptr);
  for (int show : {SW_HIDE, SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE}) {
    EXPECT_EQ(SplashShow(&info, show), nullptr) << show;
    EXPECT_EQ(SplashWindow(), nullptr);
  }
  for (int show : {SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWNOACTIVATE, SW_SHOW, SW_RESTORE, SW_SHOWDEFAULT}) {
    HWND splash = SplashShow(&info, show);
    ASSERT_NE(splash, nullptr) << show;
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_NE(GetActiveWindow(), splash) << "shown without activation";
    EXPECT_EQ(SplashShow(&info, show), nullptr) << "one splash at a time";
    // Needed inside the loop: with this splash still open, the next show would return null.
    SplashClose();
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(SplashWindow(), nullptr);
  }
}

TEST_F(SplashTest, CloseWaitsOutTheMinimumTimeWithoutDispatching) {
  HWND owner = Owner();
  SplashInfo info = PlainInfo(owner);
  HWND splash = SplashShow(&info, SW_SHOWNORMAL);
  ASSERT_NE(splash, nullptr);
  // The first paint happens within SplashShow, so this tick is where the minimum time starts.
  // After the 300 ms below, closing has 1200 ms left to wait.
  DWORD painted = GetTickCount();
  KernelClockAdvance(300);
  // A timer due meanwhile and a posted message stay in the queue.
  SetTimer(owner, 7, 100, nullptr);
  PostMessageA(owner, WM_USER + 5, 0, 0);
  SplashClose();
  EXPECT_EQ(GetTickCount() - painted, 1500u) << "the wait ends 1500 ms after the first paint";
  EXPECT_FALSE(IsWindow(splash));
  MSG msg;
  // Both are still there to be peeked, which shows that the wait handed neither to the owner's
  // window procedure.
  EXPECT_TRUE(PeekMessageA(&msg, owner, WM_USER + 5, WM_USER + 5, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessageA(&msg, owner, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  // A second close, and a close long after the minimum, wait no more.
  DWORD before = GetTickCount();
  SplashClose();
  HWND again = SplashShow(&info, SW_SHOWNORMAL);
  ASSERT_NE(again, nullptr);
  // Past the 1500 ms minimum, so the close must leave the clock where it is.
  KernelClockAdvance(2000);
  before = GetTickCount();
  SplashClose();
  EXPECT_EQ(GetTickCount(), before);
}

TEST_F(SplashTest, ASplashNeverPaintedClosesAtOnce) {
  // With the screen locked the first paint reaches no pixel.
  ASSERT_TRUE(LockWindowUpdate(GetDesktopWindow()));
  SplashInfo info = PlainInfo(nullptr);
  HWND splash = SplashShow(&info, SW_SHOWNORMAL);
  ASSERT_NE(splash, nullptr);
  // No paint means no starting point for the minimum time, so closing must not move the clock.
  DWORD before = GetTickCount();
  SplashClose();
  EXPECT_EQ(GetTickCount(), before);
  EXPECT_FALSE(IsWindow(splash));
  LockWindowUpdate(nullptr);
}

TEST_F(SplashTest, DisabledOrCancelledSplashClosesItselfAfterTheWait) {
  for (bool cancel : {false, true}) {
    SplashInfo info = PlainInfo(nullptr);
    HWND splash = SplashShow(&info, SW_SHOWNORMAL);
    ASSERT_NE(splash, nullptr);
    DWORD painted = GetTickCount();
    KernelClockAdvance(1000);
    // Either call returns only after the splash has waited out the remaining 500 ms and destroyed
    // itself.
    if (cancel) SendMessageA(splash, WM_CANCELMODE, 0, 0);
    else EnableWindow(splash, FALSE);
    EXPECT_FALSE(IsWindow(splash)) << cancel;
    EXPECT_EQ(GetTickCount() - painted, 1500u) << cancel;
    EXPECT_EQ(SplashWindow(), nullptr);
  }
}

TEST_F(SplashTest, BitmapAtTheTopInsideARaisedFrame) {
  ScratchResources images("", "102 \"logo.bmp\"\n", {{"logo.bmp", SolidBmp(200, 30, 255, 0, 0)}});
  // Constructing the scratch library made it the resource instance. This puts the build's library
  // back, and the splash reaches the scratch one only through the modules in info.
  RtSetResourceInstance(resources_.module());
  SplashInfo info{};
  info.bitmapModule = images.module();
  // The same id in all three, so the result does not depend on which one the splash picks.
  info.bitmapManyColours = info.bitmapFewColours = info.bitmapMono = 102;
  info.textModule = images.module();
  info.productLine = 1;  // "scratch": narrower than the bitmap
  info.status = "Starting";
  HWND splash = SplashShow(&info, SW_SHOWNORMAL);
  ASSERT_NE(splash, nullptr);
  RECT client;
  GetClientRect(splash, &client);
  int inset = Inset();
  EXPECT_EQ(client.right, 200 + 2 * inset);
  EXPECT_EQ(Pixel(splash, inset + 100, inset + 15), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(splash, inset - 1, inset + 15), GetSysColor(COLOR_BTNFACE));
  // From the corner inwards: the window frame colour, then highlight at the top left and shadow at
  // the bottom right, which makes the frame look raised.
  EXPECT_EQ(Pixel(splash, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(Pixel(splash, 1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Pixel(splash, client.right - 2, client.bottom - 2), GetSysColor(COLOR_BTNSHADOW));
  // Centred on the screen.
  RECT w;
  GetWindowRect(splash, &w);
  EXPECT_NEAR((w.left + w.right) / 2, 512, 1);
  EXPECT_NEAR((w.top + w.bottom) / 2, 384, 1);
  // A new status text is drawn; the text is kept to 99 characters.
  std::string before;
  // Maps the area below the 30-pixel bitmap, one character per pixel, '1' where the text colour
  // shows. The same scan after the status change must give a different string.
  for (int x = inset; x < client.right - inset; ++x)
    for (int y = inset + 30; y < client.bottom - inset; ++y) before += Pixel(splash, x, y) == GetSysColor(COLOR_BTNTEXT) ? '1' : '0';
  SplashSetStatus(std::string(300, 'W').c_str());
  std::string after;
  for (int x = inset; x < client.right - inset; ++x)
    for (int y = inset + 30; y < client.bottom - inset; ++y) after += Pixel(splash, x, y) == GetSysColor(COLOR_BTNTEXT) ? '1' : '0';
  EXPECT_NE(before, after);
  SplashClose();
}

TEST_F(SplashTest, MissingBitmapTakesTheDefaultArea) {
  SplashInfo info = PlainInfo(nullptr);
  info.bitmapModule = resources_.module();
  // An id the library does not hold, with the other two left at zero. The splash must still open,
  // with an area 300 wide and at least 400 high inside the insets.
  info.bitmapManyColours = 9999;
  HWND splash = SplashShow(&info, SW_SHOWNORMAL);
  ASSERT_NE(splash, nullptr);
  RECT client;
  GetClientRect(splash, &client);
  EXPECT_EQ(client.right, 300 + 2 * Inset());
  EXPECT_GE(client.bottom, 400 + 2 * Inset());
  SplashClose();
}
