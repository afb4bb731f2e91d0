// A fresh window system with the common controls, the compiled resource
// library as the current resource handle, an application object with a
// help file, an owner window, and steps a modal loop runs when it has
// nothing else to do.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"
#include "tests/support/testsupport.h"

// The sample resources of the property and product classes.
constexpr WORD kPageAlpha = 0x5490, kPageBeta = 0x5491, kProductDialog = 0x5492, kLayout = 0x5493,
               kLayoutNoMarker = 0x5494, kContextMenu = 0x5495;
constexpr int kAlphaEdit = 1001, kAlphaReset = 1002, kBetaEdit = 1101;
constexpr const char* kHelpFile = "kinra.hlp";

class PropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    InitCommonControls();
    UserClearHelpRequests();
    library_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library_, nullptr);
    AfxSetResourceHandle(library_);
    RtSetResourceInstance(library_);
    ASSERT_TRUE(UiInitResources());
    app_ = new CWinApp("props");
    app_->SetHelpFilePath(kHelpFile);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Owner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    ASSERT_TRUE(owner.Attach(CreateWindowExA(0, "Owner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                             nullptr, nullptr, nullptr)));
    steps().clear();
    next() = 0;
    HeadlessSetIdleHook(RunStep, nullptr);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    owner.DestroyWindow();
    delete app_;
    UiFreeResources();
    RtSetResourceInstance(nullptr);
    AfxSetResourceHandle(nullptr);
    if (library_) FreeLibrary(library_);
    AfxDeleteTempWindowMap();
    HeadlessClearInput();
    UserClearHelpRequests();
    UserResetState();
    KernelClockSetManual(false);
  }
  // Removes the application object (help then has no file to name).
  void DropApp() {
    delete app_;
    app_ = nullptr;
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Steps run one by one when a modal loop waits.
  static std::vector<std::function<void()>>& steps() {
    static std::vector<std::function<void()>> s;
    return s;
  }
  static size_t& next() {
    static size_t n = 0;
    return n;
  }
  static BOOL RunStep(void*) {
    if (next() >= steps().size()) return FALSE;
    steps()[next()++]();
    return TRUE;
  }

  HINSTANCE library_ = nullptr;
  CWinApp* app_ = nullptr;
  CWnd owner;
};
