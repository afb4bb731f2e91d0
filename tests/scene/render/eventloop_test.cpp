// The render-time message pumps: what each kind of message does, the stop
// latch, the run state and the time line tick.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
  bool waiting;        // still waiting afterwards (posted again, or left)
  bool beeps;
};

TEST(CancelCheck, EachKindOfMessage) {
  const Case cases[] = {
      {"close", WM_CLOSE, 0, 0, false, true},
      {"destroy", WM_DESTROY, 0, 0, false, true},
      {"command", WM_COMMAND, 7, 0x60000, true, false},
      {"size", WM_SIZE, 0, 0x60000, true, false},
      {"esc up", WM_KEYUP, 27, 0x60000, false, false},
      {"other key up", WM_KEYUP, 'A', 0, true, false},  // left for the program's loop
      {"character", WM_CHAR, 'a', 0, true, false},
      {"system command", WM_SYSCOMMAND, SC_RESTORE, 0, false, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    HeadlessClearBeeps();
    Post(c.message, c.wParam);
    EXPECT_EQ(AppCheckCancel(), c.expect) << c.name;
    EXPECT_EQ(Waiting(c.message), c.waiting) << c.name;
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

// A shown window with the focus that notes what reaches it, for typed keys
// (the input queue gives them to the focus window).
std::vector<std::pair<UINT, WPARAM>> gReached;
LRESULT CALLBACK Noting(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if ((m >= WM_KEYFIRST && m <= WM_KEYLAST) || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) gReached.push_back({m, wp});
  return DefWindowProcA(w, m, wp, lp);
}
HWND TypedInto() {
  static HWND w = nullptr;
  if (w && IsWindow(w)) return w;
  WNDCLASSA wc{};
  wc.lpfnWndProc = Noting;
  wc.lpszClassName = "PumpTestTyped";
  RegisterClassA(&wc);
  w = CreateWindowExA(0, "PumpTestTyped", "typed", WS_POPUP | WS_VISIBLE, 100, 100, 40, 30, nullptr, nullptr, nullptr,
                      nullptr);
  return w;
}

// The keyboard and mouse messages waiting, taken in their order.
std::vector<std::pair<UINT, WPARAM>> Left() {
  std::vector<std::pair<UINT, WPARAM>> left;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) || m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP)
      left.push_back({m.message, m.wParam});
  return left;
}

using Keys = std::vector<std::pair<UINT, WPARAM>>;
void Press(UINT vk) { HeadlessKeyPress(vk); }
void With(UINT modifier, UINT vk) {
  HeadlessKeyDown(modifier);
  HeadlessKeyPress(vk);
  HeadlessKeyUp(modifier);
}

// Keys typed while an operation runs: the pumps leave them in the queue in
// their order (the program's loop translates them afterwards: characters,
// menu keys, accelerators, dialog keys), take only Esc, and stop on its
// release.  Both pumps, the same table.
TEST(TypedKeys, WaitForTheProgramsLoopAndOnlyEscIsTaken) {
  struct KeyCase {
    const char* name;
    void (*type)();
    int32_t expect;
    Keys reached;  // dispatched by the pump
    Keys left;     // waiting afterwards, in order
  } cases[] = {
      {"letter", [] { Press('A'); }, 0, {}, {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}},
      {"tab and return", [] { Press(VK_TAB); Press(VK_RETURN); }, 0, {},
       {{WM_KEYDOWN, VK_TAB}, {WM_KEYUP, VK_TAB}, {WM_KEYDOWN, VK_RETURN}, {WM_KEYUP, VK_RETURN}}},
      {"ctrl+z", [] { With(VK_CONTROL, 'Z'); }, 0, {},
       {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'Z'}, {WM_KEYUP, 'Z'}, {WM_KEYUP, VK_CONTROL}}},
      {"alt+f", [] { With(VK_MENU, 'F'); }, 0, {},
       {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'F'}, {WM_SYSKEYUP, 'F'}, {WM_SYSKEYUP, VK_MENU}}},
      {"esc", [] { Press(VK_ESCAPE); }, 0x60000, {{WM_KEYDOWN, VK_ESCAPE}, {WM_KEYUP, VK_ESCAPE}}, {}},
      {"esc held", [] { HeadlessKeyDown(VK_ESCAPE); }, 0, {{WM_KEYDOWN, VK_ESCAPE}}, {}},
      {"letters, then esc", [] { Press('A'); Press('B'); Press(VK_ESCAPE); Press('C'); }, 0x60000,
       {{WM_KEYDOWN, VK_ESCAPE}, {WM_KEYUP, VK_ESCAPE}},
       {{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, 'B'}, {WM_KEYUP, 'B'}, {WM_KEYDOWN, 'C'}, {WM_KEYUP, 'C'}}},
  };
  for (int pump = 0; pump < 2; ++pump) {
    for (const KeyCase& c : cases) {
      const std::string name = std::string(pump ? "pump: " : "cancel check: ") + c.name;
      Scene scene;
      HWND typed = TypedInto();
      SetFocus(typed);
      gReached.clear();
      c.type();
      EXPECT_EQ(pump ? AppPumpEvents() : AppCheckCancel(), c.expect) << name;
      EXPECT_EQ(gReached, c.reached) << name;
      EXPECT_EQ(TbTestModeFlags(MODE_STOP_REQUEST), c.expect ? 1 : 0) << name;
      EXPECT_EQ(TbTestModeFlags(MODE_ESCAPE), c.expect ? 1 : 0) << name;
      // Nothing more is taken by later checks: the operation goes on.
      if (!c.expect) {
        EXPECT_EQ(pump ? AppPumpEvents() : AppCheckCancel(), 0) << name;
      }
      EXPECT_EQ(AppMessageWaiting(), 0) << name;
      EXPECT_EQ(Left(), c.left) << name;
    }
  }
}

// With the main frame (kPane one of its views), the keys going to the
// noting window, which it answers.
HWND TypingWithAFrame() {
  gRenderHooks.hasMainFrame = One;
  gRenderHooks.isViewPaneOrSplitter = IsPane;
  HWND typed = TypedInto();
  SetFocus(typed);
  return typed;
}

// A click typed after a waiting key waits behind it (it must not overtake
// the keys typed before it); one before the keys is taken; other messages
// are taken past the keys, and the check of whether anything is to be
// taken says so.
TEST(TypedKeys, InputBehindAWaitingKeyKeepsItsTurn) {
  Scene scene;
  HWND typed = TypingWithAFrame();
  gReached.clear();
  HeadlessClick(110, 110);
  Press('A');
  HeadlessClick(110, 110);
  EXPECT_EQ(AppMessageWaiting(), 1);
  EXPECT_EQ(AppPumpEvents(), 0);
  EXPECT_EQ(gReached, (Keys{{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}));
  EXPECT_EQ(AppMessageWaiting(), 0);
  PostMessageA(typed, WM_COMMAND, 5, 0);
  EXPECT_EQ(AppMessageWaiting(), 1);
  EXPECT_EQ(AppPumpEvents(), 0x60000);
  EXPECT_TRUE(Waiting(WM_COMMAND));
  EXPECT_EQ(Left(), (Keys{{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}));
}

// The release of a key pressed before the drawing began (the shortcut that
// started it) holds nothing back: a press on a view behind it still stops
// the drawing and is posted again, and the release waits for the program.
TEST(TypedKeys, AReleaseOfAKeyPressedBeforeHoldsNothingBack) {
  Scene scene;
  TypingWithAFrame();
  HeadlessKeyDown(VK_F5);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // the program's loop took the press
  ASSERT_EQ(m.message, UINT(WM_KEYDOWN));
  gReached.clear();
  HeadlessKeyUp(VK_F5);
  HeadlessClick(110, 110);
  EXPECT_EQ(AppPumpEvents(), 0);
  EXPECT_EQ(gReached, (Keys{{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}}));
  HeadlessKeyPress(VK_F5);
  EXPECT_EQ(Left(), (Keys{{WM_KEYUP, VK_F5}, {WM_KEYDOWN, VK_F5}, {WM_KEYUP, VK_F5}}));
  // A press on a view pane behind a release: posted again, the drawing stops.
  HeadlessKeyDown('X');
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  HeadlessKeyUp('X');
  gRenderHooks.isViewPaneOrSplitter = [](HWND w) -> int32_t { return w == TypedInto(); };
  HeadlessMouseDown(110, 110);
  EXPECT_EQ(AppPumpEvents(), 0x60000);
  EXPECT_TRUE(Waiting(WM_LBUTTONDOWN));
  EXPECT_EQ(Left(), (Keys{{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_KEYUP, 'X'}}));
}

}  // namespace
