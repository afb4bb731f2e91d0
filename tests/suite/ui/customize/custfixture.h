// The toolbar fixture with the layout unlocked (the application locks it),
// a frame that handles the application's command 53350, and bars whose
// commands go to the frame.
#pragma once

#include "platform/mfc/msgmap.h"
#include "suite/ui/tooldrag.h"
#include "tests/suite/ui/flyout/barhelp.h"
#include "tests/suite/ui/toolbar/toolfixture.h"

class CommandFrame : public WHalvoSDIFrameWnd {
 public:
  void OnFrameCommand() {}
  DECLARE_MESSAGE_MAP()
};

inline std::vector<UINT> Range(UINT first, UINT n) {
  std::vector<UINT> v;
  for (UINT i = 0; i < n; ++i) v.push_back(first + i);
  return v;
}

class CustomiseTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    if (HasFatalFailure()) return;
    // Not the main window while it goes: the main window's end would post
    // the quit message that ends the dialogs' loops.
    app->m_pMainWnd = nullptr;
    frame->DestroyWindow();
    delete frame;
    frame = new CommandFrame;
    RECT r{0, 0, 800, 600};
    ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, r));
    app->m_pMainWnd = frame;
    frame->EnableDocking(CBRS_ALIGN_ANY);
    ToolbarExit();
    const auto& tools = FixtureTools();
    const auto& flyouts = FixtureFlyouts();
    ToolbarInit(tools.data(), int(tools.size()), 260, 130, 0, 0, "Kinra", flyouts.data(), int(flyouts.size()),
                nullptr, locked);
    ToolbarMakeBarList(frame, frame->m_hWnd);
  }
  WHalvoToolBar* Docked(UINT id, const std::vector<UINT>& tools, LPCSTR title = "Bar") {
    WHalvoToolBar* bar = MakeBar(id, tools, title);
    frame->ShowControlBar(bar, TRUE, FALSE);
    ToolbarDockBar(frame, bar, TB_DOCK_TOP, nullptr);
    frame->RecalcLayout();
    return bar;
  }
  WHalvoToolBar* Floating(UINT id, const std::vector<UINT>& tools, int x, int y, LPCSTR title = "Bar") {
    WHalvoToolBar* bar = MakeBar(id, tools, title);
    frame->ShowControlBar(bar, TRUE, FALSE);
    ToolbarFloatBar(frame, bar, x, y, CBRS_ALIGN_TOP);
    return bar;
  }
  BOOL locked = FALSE;
};
