/*
 * Drives the presenter on a test display while a second connection, peer, plays the outside client
 * that sends input and reads pixels back. SetUp takes the display's lock before opening either
 * connection, and TearDown releases it last. PumpUntil carries events across and dispatches the
 * messages.
 */
#include "tests/support/x11fixture.h"

// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/user/dialog.h"
#include "platform/x11/x11presenter.h"

void X11PresenterTest::SetUp() {
  display = x11test::TestDisplay();
  // GoogleTest still runs TearDown after a skip or a fatal failure here; a null peer then leaves
  // just the lock's release.
  if (!display) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";
  ASSERT_TRUE(lock_.Take(display));
  UserResetState();
  ASSERT_NE(X11PresenterOpen(display), nullptr);
  peer = XOpenDisplay(display);
  ASSERT_NE(peer, nullptr);
}

void X11PresenterTest::TearDown() {
  if (peer) {
    UserResetState();
    EXPECT_EQ(X11ErrorsNoted(), 0u);
    X11PresenterClose();
    XCloseDisplay(peer);
    peer = nullptr;
  }
  lock_.Release();
}

bool X11PresenterTest::PumpUntil(HWND dialog, const std::function<bool()>& done, int ms) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    XSync(peer, False);
    X11ProcessEvents();
    // The second round picks up events caused by requests the first one made.
    XSync(static_cast<Display*>(X11Connection()), False);
    X11ProcessEvents();
    MSG msg;
    // Messages the dialog consumes must not be dispatched again.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (!dialog || !IsDialogMessageA(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    // Checked after a full pass, so one happens even with ms at 0. An empty done pumps until the
    // time is up.
    if (done && done()) return true;
    if (x11test::Since(start) > ms) return false;
    usleep(2000);
  }
}

void X11PresenterTest::ClickAt(POINT p) { x11test::Click(peer, p.x, p.y); }

void X11PresenterTest::Key(unsigned long keysym, unsigned long modifier) { x11test::PressKey(peer, keysym, modifier); }

unsigned long X11PresenterTest::XOf(HWND hwnd) { return static_cast<unsigned long>(X11WindowOf(hwnd)); }

POINT X11PresenterTest::Centre(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

long X11PresenterTest::Differences(HWND hwnd) {
  // Pending drawing must reach the server before peer, a separate connection, grabs the window.
  XSync(static_cast<Display*>(X11Connection()), False);
  GdiSurface s;
  if (!UserGetWindowSurface(hwnd, &s, nullptr)) return -1;
  std::vector<uint32_t> shown;
  if (!x11test::Grab(peer, XOf(hwnd), 0, 0, s.width, s.height, &shown)) return -1;
  long bad = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      // The stride counts bytes, hence the division by 4, while grabbed rows are exactly s.width
      // pixels long. The mask drops the top byte, which holds no colour.
      uint32_t want = s.pixels[size_t(y) * size_t(s.stride / 4) + size_t(x)] & 0xFFFFFF;
      if (shown[size_t(y) * size_t(s.width) + size_t(x)] != want) ++bad;
    }
  return bad;
}
