// A fresh window system with the common controls, the program's resource
// library as the current resource handle, a frame window and a rollup
// manager for every test; groups and rollups made from the library's group
// template and sample rollup templates.
#pragma once

#include <gtest/gtest.h>

#include "platform/comctl/commctrl.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/ui/group.h"
#include "suite/ui/rollup.h"
#include "suite/ui/rollupmgr.h"
#include "tests/support/surfacepixel.h"
#include "tests/support/testsupport.h"

// Sample rollup templates of the resource library: a plain rollup, a kept
// one.
constexpr int kPlainTemplate = 0x5480;
constexpr int kKeptTemplate = 0x5481;

// A frame that records the commands it gets (the rollups the application
// is asked to make).
class RecordingFrame : public CWnd {
 public:
  std::vector<UINT> commands;
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

class GroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    InitCommonControls();
    library = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library, nullptr);
    AfxSetResourceHandle(library);
    RtSetResourceInstance(library);
    ASSERT_TRUE(frame.CreateEx(0, "Static", "Frame", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr, nullptr));
    manager = new WRollupManager(&frame);
    RECT dock{0, 0, 900, 700};
    manager->SetDockRect(dock);
  }
  void TearDown() override {
    delete manager;
    manager = nullptr;
    WGroup::FreeSharedResources();
    if (frame.m_hWnd) frame.DestroyWindow();
    AfxSetResourceHandle(nullptr);
    RtSetResourceInstance(nullptr);
    AfxDeleteTempWindowMap();
    HeadlessClearInput();
    UserResetState();
    if (library) FreeLibrary(library);
    KernelClockSetManual(false);
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // A group of the manager (appended to its side), not yet with a window.
  WGroup* AddGroup(int id, int side = kGroupSideLeft, BOOL docked = FALSE) {
    WGroup* group = new WGroup(WGroupRecord{manager, &frame, id, 0, TRUE, docked, 0, 1, side});
    manager->AddGroup(group, -1);
    return group;
  }
  // A rollup appended to the group as AddRollups does it.
  WRollup* AddRollup(WGroup* group, int rollupId, int templateId = kPlainTemplate, BOOL sizable = FALSE) {
    WRollup* rollup = new WRollup(group, rollupId, templateId, 40000 + rollupId, 0, 0, sizable, TRUE);
    group->m_rollups.Add(rollup);
    group->m_pCurrent = rollup;
    return rollup;
  }
  // Opens the rollup in its group through the manager's open step.
  WRollup* Open(WGroup* group, WRollup* rollup) { return manager->OpenRollup(group, rollup, TRUE, 0); }
  static RECT WindowRect(const CWnd* wnd) {
    RECT r{};
    ::GetWindowRect(wnd->m_hWnd, &r);
    return r;
  }
  static COLORREF PixelAt(HWND hwnd, int x, int y) {
    return testsupport::ClientPixel(hwnd, x, y);
  }

  HINSTANCE library = nullptr;
  RecordingFrame frame;
  WRollupManager* manager = nullptr;
};
