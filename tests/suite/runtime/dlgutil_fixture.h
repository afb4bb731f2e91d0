// Test helper for the dialog utilities: a fresh window system on a
// 1024 x 768 screen with the manual clock, a window class whose procedure
// answers WM_MDIGETACTIVE with a chosen child and otherwise acts as the
// default, and no temporary window objects left behind.
#pragma once

#include <gtest/gtest.h>

#include "platform/kernel/clock.h"
#include "platform/mfc/wnd.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

inline HWND& ActiveMdiChild() {
  static HWND active = nullptr;
  return active;
}

inline LRESULT DlgUtilTestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MDIGETACTIVE) return reinterpret_cast<LRESULT>(ActiveMdiChild());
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
    WNDCLASSA wc{};
    wc.lpfnWndProc = DlgUtilTestProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "DuWin";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  void TearDown() override {
    AfxDeleteTempWindowMap();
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
