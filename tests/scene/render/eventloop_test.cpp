// The render-time message pumps: what each kind of message does, the stop
// latch, the run state and the time line tick.
#include <gtest/gtest.h>

#include "platform/user/headless.h"
#include "tests/scene/render/fixture.h"

namespace {

using rendertest::Scene;

// Two hidden windows standing for a scene view pane and a tool window.
HWND MakeWindow(const char* name) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PumpTestWindow";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "PumpTestWindow", name, WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
}
HWND kPane = nullptr;
HWND kTool = nullptr;
struct Windows : ::testing::Environment {
  void SetUp() override {
    kPane = MakeWindow("pane");
    kTool = MakeWindow("tool");
  }
  void TearDown() override {
    DestroyWindow(kPane);
    DestroyWindow(kTool);
  }
};
::testing::Environment* const gWindows = ::testing::AddGlobalTestEnvironment(new Windows);

int32_t One() { return 1; }
int32_t IsPane(HWND w) { return w == kPane; }
int32_t IsTool(HWND w) { return w == kTool; }
int32_t gTick = 0;
int32_t Tick() { return gTick; }

bool Waiting(UINT message) {
  MSG m;
  return PeekMessageA(&m, nullptr, message, message, PM_NOREMOVE) != 0;
}

// Messages for the thread's queue; a window handle only where the test
// needs one to tell panes apart (the queue keeps it as given).
void Post(UINT message, WPARAM w = 0) { PostMessageA(nullptr, message, w, 0); }

struct Case {
  const char* name;
  UINT message;
  WPARAM wParam;
  int32_t expect;      // AppCheckCancel's answer
  bool reposted;       // still waiting afterwards
  bool beeps;
};

TEST(CancelCheck, EachKindOfMessage) {
  const Case cases[] = {
      {"close", WM_CLOSE, 0, 0, false, true},
      {"destroy", WM_DESTROY, 0, 0, false, true},
      {"command", WM_COMMAND, 7, 0x60000, true, false},
      {"size", WM_SIZE, 0, 0x60000, true, false},
      {"esc up", WM_KEYUP, 27, 0x60000, false, false},
      {"other key up", WM_KEYUP, 'A', 0, false, false},
      {"system command", WM_SYSCOMMAND, SC_RESTORE, 0, false, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    HeadlessClearBeeps();
    Post(c.message, c.wParam);
    EXPECT_EQ(AppCheckCancel(), c.expect) << c.name;
    EXPECT_EQ(Waiting(c.message), c.reposted) << c.name;
    EXPECT_EQ(!HeadlessBeeps().empty(), c.beeps) << c.name;
    bool stopped = c.expect != 0;
    EXPECT_EQ(TbTestModeFlags(MODE_CANCELLED), stopped ? 1 : 0) << c.name;
    EXPECT_EQ(TbTestModeFlags(MODE_STOP_REQUEST), stopped ? 1 : 0) << c.name;
    EXPECT_EQ(TbTestModeFlags(MODE_ESCAPE), c.message == WM_KEYUP && c.wParam == 27 ? 1 : 0) << c.name;
  }
}

TEST(CancelCheck, ClicksOnViewsAreDroppedAndOthersEndTheCheckWithoutAFrame) {
  Scene scene;
  // No main frame: the click ends the check at once, later messages wait.
  PostMessageA(kPane, WM_LBUTTONDOWN, 0, 0);
  Post(WM_COMMAND);
  EXPECT_EQ(AppCheckCancel(), 0);
  EXPECT_FALSE(Waiting(WM_LBUTTONDOWN));
  EXPECT_TRUE(Waiting(WM_COMMAND));
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  // With the main frame, a click on a pane is dropped and the check goes on.
  gRenderHooks.hasMainFrame = One;
  gRenderHooks.isViewPaneOrSplitter = IsPane;
  PostMessageA(kPane, WM_LBUTTONDOWN, 0, 0);
  PostMessageA(kPane, WM_LBUTTONUP, 0, 0);
  Post(WM_KEYUP, 27);
  EXPECT_EQ(AppCheckCancel(), 0x60000);
  EXPECT_FALSE(Waiting(WM_LBUTTONDOWN));
  EXPECT_FALSE(Waiting(WM_LBUTTONUP));
}

TEST(CancelCheck, RunStateZeroReadsNothing) {
  Scene scene;
  AppSetRunning(0);
  Post(WM_KEYUP, 27);
  EXPECT_EQ(AppCheckCancel(), 0);
  EXPECT_EQ(AppPumpEvents(), 0);
  EXPECT_TRUE(Waiting(WM_KEYUP));
}

TEST(CancelCheck, TimeLineTickStatusWins) {
  Scene scene;
  gRenderHooks.idleTick = Tick;
  gTick = 0x50000;
  Post(WM_KEYUP, 27);
  EXPECT_EQ(AppCheckCancel(), 0x50000);
  // The stop is latched all the same.
  EXPECT_TRUE(TbTestModeFlags(MODE_CANCELLED));
  gTick = 0;
}

TEST(PumpEvents, ViewAndToolClicksStopTheDrawingAndWait) {
  struct PumpCase {
    HWND window;
    UINT message;
    int32_t expect;
    bool waiting;
  } cases[] = {
      {kPane, WM_LBUTTONDOWN, 0x60000, true},
      {kTool, WM_RBUTTONDOWN, 0x60000, true},
      {kTool, WM_LBUTTONUP, 0, false},   // releases on tool windows are dispatched
      {nullptr, WM_LBUTTONDOWN, 0, false},
  };
  for (const PumpCase& c : cases) {
    Scene scene;
    gRenderHooks.hasMainFrame = One;
    gRenderHooks.isViewPaneOrSplitter = IsPane;
    gRenderHooks.isToolWindow = IsTool;
    PostMessageA(c.window, c.message, 0, 0);
    EXPECT_EQ(AppPumpEvents(), c.expect);
    EXPECT_EQ(Waiting(c.message), c.waiting);
    EXPECT_EQ(TbTestModeFlags(MODE_STOP_REQUEST), c.expect ? 1 : 0);
    // The pump never latches the stop for the frame loop.
    EXPECT_FALSE(TbTestModeFlags(MODE_CANCELLED));
  }
}

TEST(PumpEvents, EscAndSystemCommands) {
  Scene scene;
  HeadlessClearBeeps();
  Post(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_EQ(AppPumpEvents(), 0);
  EXPECT_EQ(HeadlessBeeps().size(), 1u);
  Post(WM_KEYUP, 27);
  EXPECT_EQ(AppPumpEvents(), 0x60000);
  EXPECT_TRUE(TbTestModeFlags(MODE_ESCAPE));
  EXPECT_TRUE(TbTestModeFlags(MODE_STOP_REQUEST));
}

}  // namespace
