// Test helper of the angle dial and the scroll slider: a fresh window
// system with the build's resource library, both classes registered under
// a test instance, an owner window that records what the controls send, the
// manual clock, and pixels read from a window's backing surface.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/clock.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/circle.h"
#include "suite/controls/scrslide.h"
#include "suite/runtime/uires.h"
#include "tests/suite/controls/unitfix.h"
#include "tests/support/surfacepixel.h"

struct Sent {
  UINT message;
  WPARAM wParam;
  UINT code;  // the NMHDR code of WM_NOTIFY
};
inline std::vector<Sent>& SentLog() {
  static std::vector<Sent> log;
  return log;
}

inline LRESULT CALLBACK RecordingOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY:
      SentLog().push_back({message, wParam, reinterpret_cast<NMHDR*>(lParam)->code});
      return 0;
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      SentLog().push_back({message, wParam, 0});
      return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class DialTest : public UnitsTest {
 protected:
  static inline const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(0x7700));
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    ASSERT_TRUE(UiInitResources());
    SentLog().clear();
    HeadlessClearBeeps();
    ASSERT_TRUE(CircleRegister(kInstance));
    ASSERT_TRUE(ScrollSliderRegister(kInstance));
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingOwnerProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "DialOwner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    owner_ = CreateWindowExA(0, "DialOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 400, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    HeadlessClearInput();
    ReleaseCapture();
    if (owner_) DestroyWindow(owner_);
    CircleUnregister(kInstance);
    ScrollSliderUnregister(kInstance);
    UiFreeResources();
    UserResetState();
    KernelClockSetManual(false);
    UnitsTest::TearDown();
  }
  // A child of the owner at (x, y) of the owner's client area (the owner's
  // client area is the screen's top-left).
  HWND Child(const char* cls, DWORD style, int x, int y, int w, int h, int id) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, owner_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), kInstance, nullptr);
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  std::vector<Sent> Take() {
    std::vector<Sent> out = SentLog();
    SentLog().clear();
    return out;
  }
  // A pixel of a borderless child's client area from its backing surface.
  static COLORREF Pixel(HWND hwnd, int x, int y) {
    return testsupport::ClientPixel(hwnd, x, y);
  }
  HWND owner_ = nullptr;
};
