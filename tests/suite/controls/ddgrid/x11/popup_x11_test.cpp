// The drop-down grid's popup on a virtual X server (KINRA_TEST_DISPLAY;
// skipped without one), driven through XTest as a user would: a click on
// the control opens the popup as its own X window showing the pixels of its
// surface, and a click on a cell chooses the value and closes it.
#include <gtest/gtest.h>
// Xlib's macros (Bool, None, Status) after the test framework's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/gdi/surface.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "platform/x11/x11presenter.h"
#include "suite/controls/ddgapi.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace {

int PaintValue(HWND, HDC dc, int value, const RECT* rect, LPARAM) {
  HBRUSH b = CreateSolidBrush(RGB((value * 40) & 0xFF, 90, 200 - value * 5));
  FillRect(dc, rect, b);
  DeleteObject(b);
  return 0;
}

std::vector<int> g_codes;

INT_PTR CALLBACK HostProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  // The hover notices are left out.
  if (message == WM_COMMAND && LOWORD(wParam) == 101 && HIWORD(wParam) != DDGN_HOVER)
    g_codes.push_back(HIWORD(wParam));
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

long Since(std::chrono::steady_clock::time_point start) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

class PopupX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("KINRA_TEST_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";
    // One test on the display at a time (the other display tests take the
    // same lock).
    std::string lock = "/tmp/kinra-x11-tests-";
    for (const char* c = display; *c; ++c) lock += std::isalnum((unsigned char)*c) ? *c : '_';
    lockFd_ = open((lock + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd_, 0);
    ASSERT_EQ(flock(lockFd_, LOCK_EX), 0);
    UserResetState();
    g_codes.clear();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    RtSetResourceInstance(library_);
    AfxSetResourceHandle(library_);
    ASSERT_NE(X11PresenterOpen(display), nullptr);
    peer_ = XOpenDisplay(display);
    ASSERT_NE(peer_, nullptr);
    // The test dialog's placeholders.
    ASSERT_NE(MruCtrlRegister(), 0);
    ASSERT_NE(GridPickerRegister(), 0);
  }
  void TearDown() override {
    if (peer_) {
      UserResetState();
      EXPECT_EQ(X11ErrorsNoted(), 0u);
      X11PresenterClose();
      XCloseDisplay(peer_);
    }
    AfxSetResourceHandle(nullptr);
    RtSetResourceInstance(nullptr);
    if (library_) FreeLibrary(library_);
    if (lockFd_ >= 0) close(lockFd_);
  }
  // The display's events and the messages until `done` or two seconds.
  bool PumpUntil(HWND dialog, const std::function<bool()>& done, int ms = 2000) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      XSync(peer_, False);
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
  void ClickAt(POINT p) {
    XTestFakeMotionEvent(peer_, DefaultScreen(peer_), p.x, p.y, CurrentTime);
    XTestFakeButtonEvent(peer_, 1, True, CurrentTime);
    XTestFakeButtonEvent(peer_, 1, False, CurrentTime);
    XFlush(peer_);
  }
  // Pixels of the window on the server that differ from its surface.
  long Differences(HWND hwnd) {
    XSync(static_cast<Display*>(X11Connection()), False);
    GdiSurface s;
    if (!UserGetWindowSurface(hwnd, &s, nullptr)) return -1;
    ::Window xw = ::Window(X11WindowOf(hwnd));
    if (!xw) return -1;
    XImage* image = XGetImage(peer_, xw, 0, 0, unsigned(s.width), unsigned(s.height), AllPlanes, ZPixmap);
    if (!image) return -1;
    long bad = 0;
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        uint32_t want = s.pixels[size_t(y) * size_t(s.stride / 4) + size_t(x)] & 0xFFFFFF;
        if ((uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF) != want) ++bad;
      }
    XDestroyImage(image);
    return bad;
  }

  HINSTANCE library_ = nullptr;
  Display* peer_ = nullptr;
  int lockFd_ = -1;
};

TEST_F(PopupX11Test, AClickOpensThePopupAndAClickOnACellChooses) {
  HWND dialog = CreateDialogParamA(library_, MAKEINTRESOURCEA(0x5630), nullptr, HostProc, 0);
  ASSERT_NE(dialog, nullptr);
  DdgDescriptor d{};
  d.drawProc = PaintValue;
  d.cellSize = 16;
  d.flags = GRIDF_FLAT;
  d.count = 20;
  d.mostRows = 4;
  d.columns = 5;
  ASSERT_TRUE(DdgCreate(&d, dialog, 101));
  HWND control = GetDlgItem(dialog, 101);
  ASSERT_TRUE(PumpUntil(dialog, [&] { return X11WindowOf(dialog) != 0; }));
  PumpUntil(dialog, nullptr, 100);

  POINT press{4, 4};
  ClientToScreen(control, &press);
  ClickAt(press);
  ASSERT_TRUE(PumpUntil(dialog, [&] { return WMruDropDn::Current() && X11WindowOf(WMruDropDn::Current()->m_hWnd); }));
  WMruDropDn* popup = WMruDropDn::Current();
  HWND popupWnd = popup->m_hWnd;
  HWND grid = popup->m_pGrid->m_hWnd;
  PumpUntil(dialog, nullptr, 150);
  EXPECT_EQ(Differences(popupWnd), 0) << "the server shows the popup's surface";
  EXPECT_EQ(g_codes.front(), DDGN_OPENING);

  // The cell of value 7 (second row, third column).
  POINT cell{2 * 16 + 8, 16 + 8};
  ClientToScreen(grid, &cell);
  ClickAt(cell);
  ASSERT_TRUE(PumpUntil(dialog, [&] { return WMruDropDn::Current() == nullptr; }));
  PumpUntil(dialog, nullptr, 50);
  EXPECT_EQ(DdgGetSelection(control), 7);
  EXPECT_FALSE(IsWindow(popupWnd));
  ASSERT_GE(g_codes.size(), 3u);
  EXPECT_EQ(g_codes[g_codes.size() - 2], DDGN_CHOSEN);
  EXPECT_EQ(g_codes.back(), DDGN_CLOSED);
  DestroyWindow(dialog);
}

}  // namespace
