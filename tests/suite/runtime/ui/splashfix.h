// Test helper for the splash, the about box and the system information: a
// fresh window system on a 1024 x 768 screen with the manual clock, a
// configuration folder of its own, the build's resource library with the
// shared fonts made, an owner window that records the library dialogs'
// open and close notices, and steps run one per idle turn of a modal loop.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/winspool.h"
#include "platform/kernel/clock.h"
#include "platform/registry/registry.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/splash.h"
#include "suite/runtime/uires.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/suite/runtime/ui/scratchres.h"
#include "tests/support/testsupport.h"

struct DialogNotice {
  HWND dialog;
  LPARAM value;
};

inline std::vector<DialogNotice>& Notices() {
  static std::vector<DialogNotice> notices;
  return notices;
}

inline LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RT_DIALOGNOTIFY) {
    Notices().push_back({reinterpret_cast<HWND>(wParam), lParam});
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    UserSetScreenSize(1024, 768);
    HeadlessClearMessageBoxes();
    UserClearSoundRequests();
    Notices().clear();
    RegistryReloadForTests();
    CfgResetForTests();
    ASSERT_TRUE(CfgEnsureDefaults());
    ASSERT_TRUE(UiInitResources());
    GdiSetPrinters({});
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "SplashOwner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    Steps({});
  }
  void TearDown() override {
    SplashClose();
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    GdiSetPrinters({});
    UiFreeResources();
    UserResetState();
    CfgResetForTests();
    RegistryReloadForTests();
    KernelClockSetManual(false);
  }

  HWND Owner() {
    return CreateWindowExA(0, "SplashOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400, nullptr,
                           nullptr, nullptr, nullptr);
  }

  // Steps run one per idle turn, with the active window; an empty step lets
  // the loop wait once for its next timer.  A dialog left open after its
  // steps is cancelled with a failure instead of hanging.
  void Steps(std::vector<std::function<void(HWND)>> steps) {
    steps_ = std::move(steps);
    step_ = 0;
    idle_ = 0;
    HeadlessSetIdleHook(
        [](void* context) -> BOOL {
          auto* self = static_cast<SplashTest*>(context);
          HWND active = GetActiveWindow();
          if (self->step_ < self->steps_.size()) {
            self->idle_ = 0;
            auto& step = self->steps_[self->step_++];
            if (!step) return FALSE;
            step(active);
            return TRUE;
          }
          if (HeadlessPendingInput() > 0) self->idle_ = 0;
          if (++self->idle_ < 200 || !active) return FALSE;
          ADD_FAILURE() << "a window stayed open after its script";
          self->idle_ = 0;
          PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
          return TRUE;
        },
        this);
  }

  // A child's rectangle in its dialog's client coordinates.
  static RECT ItemRect(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  static std::string ItemText(HWND dialog, int id) {
    char buffer[1024] = {};
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
  }
  static void DoubleClick(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    HeadlessClick(x, y);
    HeadlessClick(x, y);
  }

  testsupport::ScratchDir config_;
  EnvGuard env_{"KINRA3D_CONFIG", config_.path().c_str()};
  ScratchResources resources_;
  std::vector<std::function<void(HWND)>> steps_;
  size_t step_ = 0;
  int idle_ = 0;
};
