// Test helper for the dialog utilities: a fresh window system on a
// 1024 x 768 screen with the manual clock, a window class whose procedure
// answers WM_MDIGETACTIVE with a chosen child, WM_NCHITTEST with a chosen
// code and WM_GETMINMAXINFO with a chosen maximum tracking size (when set)
// and otherwise acts as the default, and no temporary window objects left
// behind.
#pragma once

#include <gtest/gtest.h>

#include "platform/kernel/clock.h"
#include "platform/mfc/wnd.h"
#include "platform/user/headless.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

inline HWND& ActiveMdiChild() {
  static HWND active = nullptr;
  return active;
}

// 0: the default answer.
inline LRESULT& HitAnswer() {
  static LRESULT hit = 0;
  return hit;
}
// (0, 0): the limits stay as they come.
inline POINT& MaxTrackAnswer() {
  static POINT max{0, 0};
  return max;
}

inline LRESULT DlgUtilTestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MDIGETACTIVE) return reinterpret_cast<LRESULT>(ActiveMdiChild());
  if (message == WM_NCHITTEST && HitAnswer()) return HitAnswer();
  if (message == WM_GETMINMAXINFO && (MaxTrackAnswer().x || MaxTrackAnswer().y)) {
    reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxTrackSize = MaxTrackAnswer();
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class DlgUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    UserSetScreenSize(1024, 768);
    UserClearHelpRequests();
    ActiveMdiChild() = nullptr;
    HitAnswer() = 0;
    MaxTrackAnswer() = POINT{0, 0};
    WNDCLASSA wc{};
    wc.lpfnWndProc = DlgUtilTestProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "DuWin";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    AfxDeleteTempWindowMap();
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    UserResetState();
    UserClearHelpRequests();
    KernelClockSetManual(false);
  }

  HWND Top(int x, int y, int width, int height, DWORD style = WS_POPUP | WS_VISIBLE) {
    return CreateWindowExA(0, "DuWin", "Top", style, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
  }
  HWND Child(HWND parent, int id, int x, int y, int width, int height, DWORD style = WS_CHILD | WS_VISIBLE) {
    return CreateWindowExA(0, "DuWin", "Child", style, x, y, width, height, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
};
