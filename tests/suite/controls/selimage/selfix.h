// The selection image control's test host: the build's resource library as
// the resource instance, the manual clock, a plain top-level window as the
// parent that records WM_COMMAND, and one control (id kId) of a given
// client size.  A picture is a grey source bitmap scaled into the control.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "suite/controls/selimage.h"
#include "suite/controls/selimagepriv.h"
#include "suite/runtime/reslib.h"
#include "tests/suite/controls/unitfix.h"

namespace seltest {

constexpr int kId = 300;

inline std::vector<int>& Commands() {
  static std::vector<int> c;
  return c;
}

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) Commands().push_back(LOWORD(wParam));
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class SelImageTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    Commands().clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = library_;
    wc.lpszClassName = "SelImageTestParent";
    ASSERT_NE(RegisterClassA(&wc), 0);
    ASSERT_NE(SelImageRegister(library_), 0);
    parent_ = CreateWindowExA(0, "SelImageTestParent", "host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300,
                              nullptr, nullptr, library_, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    HeadlessClearInput();
    ReleaseCapture();
    SelImageSetDrawHook(nullptr);
    if (parent_ && IsWindow(parent_)) DestroyWindow(parent_);
    parent_ = nullptr;
    for (RasterBitmap* b : sources_) RasterFreeBitmap(b);
    sources_.clear();
    SelImageUnregister(library_);
    UnregisterClassA("SelImageTestParent", library_);
    UserResetState();
    KernelClockSetManual(false);
    UnitsTest::TearDown();
  }
  // The control with exactly this client size (it has no border).
  HWND Make(int cx, int cy) {
    control_ = CreateWindowExA(0, SELIMAGE_CLASS, "", WS_CHILD | WS_VISIBLE, 10, 10, cx, cy, parent_,
                               reinterpret_cast<HMENU>(intptr_t(kId)), library_, nullptr);
    EXPECT_NE(control_, nullptr);
    Pump();
    return control_;
  }
  RasterBitmap* Source(int w, int h, int value = 128) {
    RasterBitmap* b = RasterCreateBitmap(RASTER_GREY, w, h, 0, 0);
    EXPECT_NE(b, nullptr);
    if (b) {
      RasterFillBits(b, value);
      sources_.push_back(b);
    }
    return b;
  }
  // A 209 x 150 control holding a 200 x 100 display of a 400 x 200 picture:
  // area (5, 25, 204, 124), two picture pixels per window pixel.
  void Standard(int tileMode = 0, int limit = 1000000000) {
    Make(209, 150);
    ASSERT_TRUE(SelImageSetImage(parent_, kId, Source(200, 100), 400, 200, limit, tileMode, nullptr));
    Pump();
    Commands().clear();
  }
  SelImageState* State() { return selimage::StateOf(control_); }
  RECT Selection() {
    RECT r{-1, -1, -1, -1};
    EXPECT_TRUE(SelImageGetSelection(parent_, kId, &r));
    return r;
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  POINT Screen(int x, int y) {
    POINT p{x, y};
    ClientToScreen(control_, &p);
    return p;
  }
  void Press(int x, int y) {
    POINT p = Screen(x, y);
    HeadlessMouseMove(p.x, p.y);
    HeadlessMouseDown(p.x, p.y);
    Pump();
  }
  void Move(int x, int y) {
    POINT p = Screen(x, y);
    HeadlessMouseMove(p.x, p.y);
    Pump();
  }
  void Release(int x, int y) {
    POINT p = Screen(x, y);
    HeadlessMouseUp(p.x, p.y);
    Pump();
  }
  // A press and release, then time enough that the next is no double click.
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
    Advance(2000);
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Press(x0, y0);
    Move(x1, y1);
    Release(x1, y1);
    Advance(2000);
  }
  void Advance(DWORD ms) {
    KernelClockAdvance(ms);
    Pump();
  }
  COLORREF Pixel(int x, int y) {
    GdiSurface s;
    POINT origin{};
    if (!UserGetWindowSurface(control_, &s, &origin)) return CLR_INVALID;
    const int px = x + origin.x, py = y + origin.y;
    if (px < 0 || py < 0 || px >= s.width || py >= s.height) return CLR_INVALID;
    const uint32_t v = s.pixels[size_t(py) * size_t(s.stride / 4) + size_t(px)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  static COLORREF Face() { return GetSysColor(COLOR_BTNFACE); }
  static COLORREF Inverted() { return Face() ^ 0xFFFFFF; }

  HWND parent_ = nullptr;
  HWND control_ = nullptr;
  std::vector<RasterBitmap*> sources_;
};

inline void ExpectRect(const RECT& r, int l, int t, int rr, int b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rr);
  EXPECT_EQ(r.bottom, b);
}

}  // namespace seltest
