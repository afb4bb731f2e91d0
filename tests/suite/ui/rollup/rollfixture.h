// A fresh window system for every test with the compiled resource library
// as both the resource library and the current resource handle, a frame
// window with a view pane, and a manager of that frame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/ui/group.h"
#include "suite/ui/rollup.h"
#include "suite/ui/rollupmgr.h"
#include "tests/platform/user/dialogs/dlgwriter.h"

class RollupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    InitCommonControls();
    library = LoadLibraryA(KINRA_RESOURCE_FILE);
    ASSERT_NE(library, nullptr);
    RtSetResourceInstance(library);
    AfxSetResourceHandle(library);
    RECT r{100, 80, 700, 560};
    ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, r));
    pane = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame.m_hWnd,
                           reinterpret_cast<HMENU>(UINT_PTR(AFX_IDW_PANE_FIRST)), nullptr, nullptr);
    ASSERT_NE(pane, nullptr);
    frame.RecalcLayout();
  }
  void TearDown() override {
    if (frame.m_hWnd) frame.DestroyWindow();
    AfxSetResourceHandle(nullptr);
    RtSetResourceInstance(nullptr);
    if (library) FreeLibrary(library);
    AfxDeleteTempWindowMap();
    HeadlessClearInput();
    UserResetState();
    KernelClockSetManual(false);
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  static RECT WindowRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
  }

  HINSTANCE library = nullptr;
  CFrameWnd frame;
  HWND pane = nullptr;
};

// A rollup template in memory: a child with a caption and the items.
inline std::vector<BYTE> RollupTemplate(const std::string& caption, const std::vector<TplItem>& items = {},
                                        short cx = 100, short cy = 40) {
  return MakeTemplate(WS_CHILD | WS_CAPTION | 0x40, 0, 0, cx, cy, caption, items);
}

inline TplItem Control(uint16_t clsOrdinal, WORD id, DWORD style, short x, short y, short cx = 50, short cy = 12) {
  TplItem it;
  it.style = style | WS_CHILD | WS_VISIBLE;
  it.x = x;
  it.y = y;
  it.cx = cx;
  it.cy = cy;
  it.id = id;
  it.cls = TplName::Ord(clsOrdinal);
  it.title = TplName::Text("");
  return it;
}

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
