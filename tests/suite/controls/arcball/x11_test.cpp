// The trackball on a virtual X server (KINRA_TEST_DISPLAY; skipped without
// one), dragged through XTest as a user would: Ctrl held, a press at the
// ball's centre and a move to the right.  The arc shows on the server
// while the button is held, the rotation is the constrained 60 degrees
// about y, the parent hears the drag in order, and after the release the
// server's pixels equal the backing surface again.
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "platform/x11/x11presenter.h"
#include "suite/controls/arcball.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace {

// Fakes keyboard and mouse input on one X connection, the peer, while the presenter shows the
// dialog on a connection of its own, so the input passes through the server as a user's would.
// PumpUntil carries it on, turning server events into window messages and dispatching them until a
// condition holds. HostProc collects the control's notification codes, and the pixel helpers read
// the result back through the peer. A file lock taken in SetUp and dropped at the end of TearDown
// spans the whole test.
constexpr int kTemplate = 0x5648, kBare = 101;

// Codes in order of arrival; global because the dialog procedure is a plain function without
// access to the fixture.
std::vector<int> g_codes;

// A control's WM_COMMAND has its id in the low word and the code in the high word. FALSE leaves
// the default handling to the dialog manager.
INT_PTR CALLBACK HostProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == kBare) g_codes.push_back(HIWORD(wParam));
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

long Since(std::chrono::steady_clock::time_point start) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

class X11Arcball : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("KINRA_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";
    // One test on the display at a time (the presenter's tests take the
    // same lock).
    std::string lock = "/tmp/kinra-x11-tests-";
    // Characters other than letters and digits become '_', so ":99.0" gives "_99_0". The cast is
    // needed because isalnum is undefined for negative char values.
    for (const char* c = display; *c; ++c) lock += std::isalnum((unsigned char)*c) ? *c : '_';
    lockFd = open((lock + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd, 0);
    // Blocks until another holder closes its descriptor; there is no timeout.
    ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
    UserResetState();
    g_codes.clear();
    library = reinterpret_cast<HINSTANCE>(LoadLibraryA(testsupport::ResourceFile()));
    ASSERT_NE(library, nullptr);
    RtSetResourceInstance(library);
    AfxSetResourceHandle(library);
    ASSERT_NE(X11PresenterOpen(display), nullptr);
    peer = XOpenDisplay(display);
    ASSERT_NE(peer, nullptr);
    ASSERT_NE(NumboxRegister(), 0);
    ASSERT_NE(ArcballRegister(), 0);
  }

  void TearDown() override {
    // TearDown also runs after a skip or a failed ASSERT in SetUp, so each resource is tested
    // before it is released.
    if (peer) {
      // The server keeps faked keys and buttons down after a test stops halfway; without these
      // releases the next test would start with Ctrl or the button held.
      XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Control_L), False, CurrentTime);
      XTestFakeButtonEvent(peer, 1, False, CurrentTime);
      XFlush(peer);
      UserResetState();
      EXPECT_EQ(X11ErrorsNoted(), 0u);
      X11PresenterClose();
      XCloseDisplay(peer);
      NumboxUnregister();
    }
    AfxSetResourceHandle(nullptr);
    RtSetResourceInstance(nullptr);
    if (library) FreeLibrary(library);
    // Closing the descriptor drops the lock. It comes last, so a waiting test gets the display
    // after this one has left it.
    if (lockFd >= 0) close(lockFd);
  }

  // Returns true once done() holds and false after ms milliseconds. With a null done it simply
  // pumps for that time, so callers ignore the result.
  bool PumpUntil(HWND dialog, const std::function<bool()>& done, int ms = 15000) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      // Syncing the peer makes the server handle the faked input before events are read. The
      // second sync, on the presenter's connection, completes the requests made in answer and
      // brings in the events they caused.
      XSync(peer, False);
      X11ProcessEvents();
      XSync(static_cast<Display*>(X11Connection()), False);
      X11ProcessEvents();
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessageA(dialog, &msg)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      if (done && done()) return true;
      if (Since(start) > ms) return false;
      usleep(2000);
    }
  }

  // The server's pixels of the window's client rectangle that have the
  // colour, or -1 when they cannot be read.
  long ServerPixels(HWND top, HWND child, COLORREF colour) {
    // Requests on two connections have no order between them; without this sync the peer could
    // read pixels from before the last drawing.
    XSync(static_cast<Display*>(X11Connection()), False);
    ::Window xw = ::Window(X11WindowOf(top));
    if (!xw) return -1;
    RECT r;
    GetClientRect(child, &r);
    // The X window covers the whole top-level window, frame included.
    RECT topWindow;
    GetWindowRect(top, &topWindow);
    POINT at{0, 0};
    ClientToScreen(child, &at);
    at.x -= topWindow.left;
    at.y -= topWindow.top;
    XImage* image = XGetImage(peer, xw, at.x, at.y, unsigned(r.right), unsigned(r.bottom), AllPlanes, ZPixmap);
    if (!image) return -1;
    // COLORREF has red in its low byte, while the image pixels are compared as 0xRRGGBB: RGB(255,
    // 255, 0) is 0x00FFFF and becomes 0xFFFF00.
    const uint32_t want = (uint32_t(GetRValue(colour)) << 16) | (uint32_t(GetGValue(colour)) << 8) | GetBValue(colour);
    long n = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x)
        if ((uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF) == want) ++n;
    XDestroyImage(image);
    return n;
  }

  // Counts the pixels in which the server and the window's backing surface differ. An unreadable
  // side gives -1, so a test expecting 0 fails instead of passing unseen.
  long Differences(HWND hwnd) {
    XSync(static_cast<Display*>(X11Connection()), False);
    GdiSurface s;
    if (!UserGetWindowSurface(hwnd, &s, nullptr)) return -1;
    ::Window xw = ::Window(X11WindowOf(hwnd));
    if (!xw) return -1;
    XImage* image = XGetImage(peer, xw, 0, 0, unsigned(s.width), unsigned(s.height), AllPlanes, ZPixmap);
    if (!image) return -1;
    long bad = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        // The stride is in bytes and a pixel takes four; the top byte is no part of the colour and
        // is masked off.
        uint32_t want = s.pixels[size_t(y) * size_t(s.stride / 4) + size_t(x)] & 0xFFFFFF;
        if ((uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF) != want) ++bad;
      }
    XDestroyImage(image);
    return bad;
  }

  void MoveTo(POINT p) {
    // The point is in screen coordinates. The last argument is a delay in milliseconds, and
    // CurrentTime is 0, so the move happens at once.
    XTestFakeMotionEvent(peer, DefaultScreen(peer), p.x, p.y, CurrentTime);
    XFlush(peer);
  }

  HINSTANCE library = nullptr;
  Display* peer = nullptr;
  int lockFd = -1;
};

TEST_F(X11Arcball, ACtrlDragTurnsTheBallOnTheServer) {
  HWND dialog = CreateDialogParamA(library, MAKEINTRESOURCEA(kTemplate), nullptr, HostProc, 0);
  ASSERT_NE(dialog, nullptr);
  SetWindowPos(dialog, nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  HWND ball = GetDlgItem(dialog, kBare);
  SetWindowPos(ball, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(PumpUntil(dialog, [&] { return X11WindowOf(dialog) != 0; }));
  PumpUntil(dialog, nullptr, 100);
  // The permanent map gives the C++ object behind the window, which lets the test wait on the
  // drag's own fields.
  auto* object = dynamic_cast<CArcballRTN*>(CWnd::FromHandlePermanent(ball));
  ASSERT_NE(object, nullptr);

  POINT centre{50, 50};
  ClientToScreen(ball, &centre);
  MoveTo(centre);
  PumpUntil(dialog, nullptr, 50);
  // Ctrl goes down before the button, since the constraint is checked as of the press.
  XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Control_L), True, CurrentTime);
  XTestFakeButtonEvent(peer, 1, True, CurrentTime);
  XFlush(peer);
  ASSERT_TRUE(PumpUntil(dialog, [&] { return object->m_bDragging != 0; }));
  EXPECT_TRUE(object->m_bConstrainRow) << "Ctrl was held at the press";
  EXPECT_EQ(object->m_nAxis, 1);

  // 20 pixels right of the centre of a radius-42 ball: 30 degrees of arc.
  MoveTo(POINT{centre.x + 20, centre.y});
  // A quaternion stores the sine and cosine of half the angle: 60 degrees about y has y = sin 30 =
  // 0.5 and w = cos 30, about 0.866.
  const double half = 3.14159265358979323846 / 6;
  ASSERT_TRUE(PumpUntil(dialog, [&] { return std::fabs(object->m_drag.y - std::sin(half)) < 1e-12; }));
  // The field can change before the picture does, so the painting gets time to reach the server.
  PumpUntil(dialog, nullptr, 50);
  EXPECT_GT(ServerPixels(dialog, ball, RGB(255, 255, 0)), 10) << "the arc on the server";
  EXPECT_GT(ServerPixels(dialog, ball, RGB(127, 127, 0)), 10) << "the constraint circle on the server";

  XTestFakeButtonEvent(peer, 1, False, CurrentTime);
  XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Control_L), False, CurrentTime);
  XFlush(peer);
  ASSERT_TRUE(PumpUntil(dialog, [&] { return !g_codes.empty() && g_codes.back() == ARCN_ENDDRAG; }));
  double q[4] = {};
  ASSERT_EQ(SendMessageA(ball, ARCM_ROTATION, ARCR_GET, LPARAM(q)), 1);
  EXPECT_NEAR(q[0], 0, 1e-12);
  EXPECT_NEAR(q[1], 0.5, 1e-12);
  EXPECT_NEAR(q[2], 0, 1e-12);
  EXPECT_NEAR(q[3], std::cos(half), 1e-12);
  ASSERT_GE(g_codes.size(), 3u);
  EXPECT_EQ(g_codes.front(), ARCN_BEGINDRAG);
  // The change is told before the end of the drag, so it is the last code but one.
  EXPECT_EQ(g_codes[g_codes.size() - 2], ARCN_CHANGED);

  PumpUntil(dialog, nullptr, 150);
  EXPECT_EQ(ServerPixels(dialog, ball, RGB(255, 255, 0)), 0) << "no arc after the release";
  EXPECT_EQ(Differences(dialog), 0);
  DestroyWindow(dialog);
}

}  // namespace
