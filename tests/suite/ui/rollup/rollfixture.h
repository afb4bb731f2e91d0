// A fresh window system for every test with the compiled resource library
// as both the resource library and the current resource handle, a frame
// window with a view pane, and a manager of that frame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"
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
    library = LoadLibraryA(testsupport::ResourceFile());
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

// The sample rollup template of the resource library.
constexpr UINT kSampleRollup = 0x5480;

// A manager of the frame (deleted after the test), with helpers that make
// groups and rollups.
class ManagerTest : public RollupTest {
 protected:
  void TearDown() override {
    delete mgr;
    mgr = nullptr;
    RollupTest::TearDown();
  }
  void MakeManager() { mgr = new WRollupManager(&frame); }
  WGroup* Group(int id, int side, BOOL docked = FALSE, BOOL collapsed = TRUE, const char* caption = "") {
    auto* g = new WGroup(WGroupRecord{mgr, &frame, id, 0, collapsed, docked, 0, 1, side});
    g->m_strCaption = caption;
    mgr->AddGroup(g, -1);
    return g;
  }
  WRollup* Rollup(WGroup* g, int rollupId, UINT tpl = kSampleRollup) {
    auto* r = new WRollup(g, rollupId, int(tpl), 1000 + rollupId, 2000 + rollupId, 0, FALSE, TRUE);
    EXPECT_TRUE(mgr->AttachRollup(r, g->m_nGroupId));
    return r;
  }
  std::vector<WGroup*> Left() const { return List(mgr->m_leftGroups); }
  std::vector<WGroup*> Right() const { return List(mgr->m_rightGroups); }
  static std::vector<WGroup*> List(const CObArray& a) {
    std::vector<WGroup*> out;
    for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(static_cast<WGroup*>(a.GetAt(i)));
    return out;
  }
  // The application's loop: rollups get their dialog keys first.
  void PumpRollups() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (mgr && mgr->PreTranslateRollupMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  static POINT Center(HWND hwnd) {
    RECT r = WindowRect(hwnd);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  WRollupManager* mgr = nullptr;
};

