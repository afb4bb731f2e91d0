// A fresh window system for every test with the compiled resource library,
// library settings whose bars.cfg lies in a private folder, an application
// object whose main window is a frame with docking on all four sides, and
// the toolbar library started with a tool table of the application's shape:
// 68 records (55 buttons, 6 flyout buttons with a current tool, 7
// separators), six flyouts and nine bar definitions.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/app.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/ui/frames.h"
#include "suite/ui/settings.h"
#include "suite/ui/toolbar.h"

// Command ids of the fixture's tool table.
constexpr UINT kButton0 = 32001;        // buttons 32001 .. 32055
constexpr UINT kFlyoutButton0 = 32101;  // flyout buttons 32101 .. 32106
constexpr UINT kButtonCount = 55;
constexpr UINT kFlyoutCount = 6;
// 32003 and 32004 are each other's vertical form.
constexpr UINT kVariantA = 32003, kVariantB = 32004;

inline const std::vector<ToolRecord>& FixtureTools() {
  static const std::vector<ToolRecord> tools = [] {
    std::vector<ToolRecord> t;
    for (UINT i = 0; i < kButtonCount; ++i) {
      UINT id = kButton0 + i;
      UINT variant = id == kVariantA ? kVariantB : id == kVariantB ? kVariantA : 0;
      t.push_back({id, variant, ToolCreateButton, 0, int(i)});
    }
    for (UINT i = 0; i < kFlyoutCount; ++i) t.push_back({kFlyoutButton0 + i, 0, ToolCreateCurrentFlyoutButton, 0, 55 + int(i)});
    for (int i = 0; i < 7; ++i) t.push_back({0, 0, ToolCreateSeparator, 0, 0});
    return t;
  }();
  return tools;
}

// The six flyouts: flyout button -> bar definition, first tool.
inline const std::vector<FlyoutRecord>& FixtureFlyouts() {
  static const std::vector<FlyoutRecord> f = {
      {32101, 1, 32037}, {32102, 2, 32040}, {32103, 5, 32046},
      {32104, 8, 32049}, {32105, 9, 32051}, {32106, 10, 32055},
  };
  return f;
}

// The nine definitions in the application's order: 7, 8, 9, 10, 11, 6, 1,
// 2, 5; titles are strings 279-287.
inline void DefineFixtureBars() {
  auto range = [](UINT first, UINT n) {
    std::vector<UINT> v;
    for (UINT i = 0; i < n; ++i) v.push_back(first + i);
    return v;
  };
  std::vector<UINT> bar11 = range(32001, 8);
  bar11.push_back(0);
  for (UINT id : range(32009, 8)) bar11.push_back(id);
  bar11.push_back(0);
  bar11.push_back(32101);
  bar11.push_back(32102);
  bar11.push_back(0);
  for (UINT id : range(32017, 8)) bar11.push_back(id);
  bar11.push_back(0);
  bar11.push_back(32103);  // 31 tools
  std::vector<UINT> bar7 = range(32025, 3);
  bar7.push_back(0);
  for (UINT id : range(32028, 3)) bar7.push_back(id);
  bar7.push_back(0);
  bar7.push_back(32104);
  bar7.push_back(32105);  // 10 tools
  std::vector<UINT> bar6 = range(32031, 6);
  bar6.push_back(0);
  bar6.push_back(32106);  // 8 tools
  struct Def {
    UINT id;
    std::vector<UINT> ids;
    BOOL visible;
    int side;
  };
  const std::vector<Def> defs = {
      {7, bar7, TRUE, TB_SIDE_LEFT},          {8, range(32049, 2), FALSE, TB_SIDE_TOP},
      {9, range(32051, 4), FALSE, TB_SIDE_TOP}, {10, {32055, 32001, 32002}, FALSE, TB_SIDE_TOP},
      {11, bar11, TRUE, TB_SIDE_TOP},         {6, bar6, TRUE, TB_SIDE_LEFT},
      {1, range(32037, 3), FALSE, TB_SIDE_TOP}, {2, range(32040, 6), FALSE, TB_SIDE_TOP},
      {5, range(32046, 3), FALSE, TB_SIDE_TOP},
  };
  UINT title = 279;
  for (const Def& d : defs) {
    ToolbarDefineBar(RtLoadString(title++), d.id, d.ids.data(), int(d.ids.size()), d.visible, d.visible, d.side,
                     nullptr, TB_NO_WRAP);
  }
}

class ToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    InitCommonControls();
    HeadlessClearMessageBoxes();
    library = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(library, nullptr);
    RtSetResourceInstance(library);
    AfxSetResourceHandle(library);
    const char* tmp = std::getenv("TMPDIR");
    folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinra-toolbar-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    folderSlash = folder + "/";
    WLibSettings s{};
    s.appFolder = folderSlash.c_str();
    s.identity1 = "Kinra 3D";
    s.identity2 = "Halvo";
    s.barsSubPath = "";
    WLibSetSettings(&s);
    app = new CWinApp;
    RECT r{0, 0, 800, 600};
    frame = new WHalvoSDIFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, r));
    app->m_pMainWnd = frame;
    frame->EnableDocking(CBRS_ALIGN_ANY);
    const auto& tools = FixtureTools();
    const auto& flyouts = FixtureFlyouts();
    ToolbarInit(tools.data(), int(tools.size()), 260, 130, 0, 0, "Kinra", flyouts.data(), int(flyouts.size()),
                nullptr, TRUE);
  }
  void TearDown() override {
    ToolbarDestroyBars(frame);
    ToolbarExit();
    if (frame) {
      if (frame->m_hWnd) frame->DestroyWindow();
      delete frame;
    }
    if (app) {
      app->m_pMainWnd = nullptr;
      delete app;
    }
    std::string cfg = folder + "/bars.cfg";
    chmod(cfg.c_str(), 0644);
    unlink(cfg.c_str());
    rmdir(folder.c_str());
    AfxSetResourceHandle(nullptr);
    RtSetResourceInstance(nullptr);
    if (library) FreeLibrary(library);
    AfxDeleteTempWindowMap();
    HeadlessClearInput();
    HeadlessClearMessageBoxes();
    UserResetState();
    KernelClockSetManual(false);
  }
  static void Pump() {
    MSG msg;
    for (int n = 0; n < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  std::string CfgPath() const { return folder + "/bars.cfg"; }

  // A bar of the frame's list (made when the frame has none yet), docked at
  // the top.
  WHalvoToolBar* MakeBar(UINT id, const std::vector<UINT>& tools, LPCSTR title = "Bar") {
    if (!ToolbarGetBarList(frame)) ToolbarMakeBarList(frame, nullptr);
    auto* bar = new WHalvoToolBar;
    EXPECT_TRUE(bar->Create(frame, id, TB_BAR_STYLE, TB_BAR_CONTROL_ID));
    bar->EnableDocking(CBRS_ALIGN_ANY);
    bar->SetWindowText(title);
    bar->SetItems(tools.data(), int(tools.size()));
    return bar;
  }

  HINSTANCE library = nullptr;
  std::string folder, folderSlash;
  CWinApp* app = nullptr;
  CFrameWnd* frame = nullptr;
};
