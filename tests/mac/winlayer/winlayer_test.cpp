// The window layer: floater registry and kinds, highlighting by kind, the
// layer change, idle tasks, modifiers, pinning; and the tool palette: tool
// rectangles, the enabled flag, the release modes and its placement.
#include "mac/winlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mac/appstate.h"
#include "mac/memory.h"
#include "mac/toolpal.h"
#include "platform/user/vkeys.h"
#include "tests/platform/user/fixture.h"

namespace {

// These tests drive the window layer and the tool palette through their Tb functions and watch the
// results from two sides: the state that can be read back, and the calls that reach the
// application's hooks. The fixture installs hooks that append a short text to gCalls or answer
// from the globals below, so a test sets an answer, makes a call and compares the recorded texts
// in order. The layer, the palette, the mode flags and the allocation limit are global state, so
// setup and teardown bring them back to a known start around each test. Tests that select a tool
// must first create the palette and set the menus-dirty flag.
std::vector<std::string> gCalls;
// The hooks are lambdas without captures, so the answers they give, like the calls they record,
// have to live in globals.
int32_t gReleaseMode = 0;
int32_t gRedrawAnswer = 0;
RECT gStored = {};
int32_t gKeepPlaces = 0;
WindowPtr gAttached = nullptr;

// Joins the hook's name and its argument into one comparable text: Name("view", 1) gives
// "view(1)". An on and an off call therefore differ in gCalls.
std::string Name(const char* what, int32_t on) { return std::string(what) + "(" + std::to_string(on) + ")"; }

// The struct is zeroed first, so a hook that is not filled in here stays null. The hooks with an
// on/off argument record it; the others record a bare word, and toolReleaseMode, toolboxPlacement
// and attachToolPalette record nothing in gCalls.
TbWinLayerHooks RecordingHooks() {
  TbWinLayerHooks h{};
  h.activateView = [](WindowPtr, int32_t on) { gCalls.push_back(Name("view", on)); };
  h.enableTimeLine = [](WindowPtr, int32_t on) { gCalls.push_back(Name("timeline", on)); };
  h.redrawShopWindow = [](WindowPtr) { gCalls.push_back("shop"); };
  h.showTimeLine = [](int32_t on) { gCalls.push_back(Name("showTimeLine", on)); };
  h.activateViewList = [](int32_t on) { gCalls.push_back(Name("viewList", on)); };
  h.timeLineIdle = [] { gCalls.push_back("tick"); };
  // Records and answers at once: the returned value tells the idle call whether a view was
  // redrawn, which decides if the marks blink.
  h.redrawOneView = [] {
    gCalls.push_back("redraw");
    return gRedrawAnswer;
  };
  h.blinkMarks = [] { gCalls.push_back("blink"); };
  h.toolReleaseMode = [] { return gReleaseMode; };
  h.toolboxPlacement = [](RECT* out) {
    // Answering 0 leaves *out untouched, which stands for preferences without stored places.
    if (!gKeepPlaces) return 0;
    *out = gStored;
    return 1;
  };
  h.attachToolPalette = [](WindowPtr w) { gAttached = w; };
  return h;
}

class WinLayerTest : public UserTest {
 protected:
  // gStored is not reset, because the placement hook reads it only while gKeepPlaces is non-zero,
  // and the test that sets that flag fills gStored as well.
  void SetUp() override {
    UserTest::SetUp();
    gCalls.clear();
    gReleaseMode = 0;
    gRedrawAnswer = 0;
    gKeepPlaces = 0;
    gAttached = nullptr;
    const TbWinLayerHooks hooks = RecordingHooks();
    TbSetWinLayerHooks(&hooks);
    TbInitModeFlags();
  }
  // The palette and the layer go first, while the test's windows still exist and the hooks are
  // still installed; the windows are disposed after that. The allocation limit and the mode flags
  // are put back here too, so a test that stops at a failed ASSERT does not pass its settings on
  // to the next one.
  void TearDown() override {
    TbDisposeToolPalette();
    TbResetWindowLayer();
    for (WindowPtr w : windows_) DisposeWindow(w);
    TbSetWinLayerHooks(nullptr);
    TbLimitAllocations(-1);
    TbInitModeFlags();
    UserTest::TearDown();
  }
  // Writes the kind and the visibility straight into the window record, so no show or highlight
  // call is recorded. The fixture owns the window and disposes it in TearDown; a test must not do
  // so itself.
  WindowPtr NewPort(int16_t kind, bool visible = true) {
    WindowPtr w = NewWindow(nullptr, nullptr, nullptr, 1, 0, nullptr, 0, 0);
    TbWindowPart(w)->windowKind = kind;
    TbWindowPart(w)->visible = visible ? 1 : 0;
    windows_.push_back(w);
    return w;
  }
  std::vector<WindowPtr> windows_;
};

// --- Tool palette ----------------------------------------------------------------

TEST_F(WinLayerTest, ToolRectangleTopsHaveTheGroupGaps) {
  // A button is 21 high and the usual step is 22. The step is 25 before tools 2, 5, 7 and 10,
  // where a new group starts: 25 + 25 = 50, 94 + 25 = 119. The loop adds the eight tops from 257
  // to 411, which makes 19 in all.
  std::vector<int32_t> expected = {3, 25, 50, 72, 94, 119, 141, 166, 188, 210, 235};
  for (int32_t top = 257; top <= 411; top += 22) expected.push_back(top);
  // Must stop the test on a mismatch, since the loop below indexes expected by tool number up to
  // kToolCount.
  ASSERT_EQ(expected.size(), (size_t)kToolCount);
  ASSERT_EQ(expected.back(), 411);
  for (int32_t i = 0; i < kToolCount; ++i) {
    RECT r;
    TbGetToolRect(i, &r);
    EXPECT_EQ(r.top, expected[(size_t)i]) << "tool " << i;
    EXPECT_EQ(r.bottom, expected[(size_t)i] + 21) << "tool " << i;
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.right, 27);
  }
  for (int32_t bad : {-1, (int32_t)kToolCount}) {
    // Starts with ones, so a bottom of 0 shows that the call wrote the rectangle for a bad index
    // and did not just leave it alone.
    RECT r{1, 1, 1, 1};
    TbGetToolRect(bad, &r);
    EXPECT_EQ(r.bottom, 0) << bad;
  }
}

// Only mode 1 keeps the tool; 0, 2 and the out-of-range -1 all fall back to tool 0. Tool 0 itself
// is the resting state and stays as it is under either mode tried with it.
TEST_F(WinLayerTest, ReleaseModeDecidesWhetherTheToolStays) {
  struct Case {
    int32_t mode;
    int16_t tool;
    int16_t after;
  } cases[] = {{0, kToolHandlesTool, 0}, {1, kToolHandlesTool, kToolHandlesTool}, {2, kToolHandlesTool, 0},
               {-1, 3, 0},               {1, 0, 0},                                 {0, 0, 0}};
  ASSERT_EQ(TbCreateToolPalette(), noErr);
  // Enables the palette. Without it TbSetCurrentTool would be ignored and the ASSERT in the loop
  // would fail.
  TbSetMenusDirty();
  for (const Case& c : cases) {
    gReleaseMode = c.mode;
    TbSetCurrentTool(c.tool);
    ASSERT_EQ(TbGetCurrentTool(), c.tool);
    TbResetToolAfterUse();
    EXPECT_EQ(TbGetCurrentTool(), c.after) << "mode " << c.mode << " tool " << c.tool;
  }
  // Without the preferences' hook the mode is 0: the tool returns.
  TbSetWinLayerHooks(nullptr);
  TbSetCurrentTool(kToolHandlesTool);
  TbResetToolAfterUse();
  EXPECT_EQ(TbGetCurrentTool(), 0);
}

TEST_F(WinLayerTest, SetCurrentToolIsIgnoredWhileNoDocumentEnablesThePalette) {
  // No palette at all: nothing to set.
  TbSetMenusDirty();
  // The flag alone is not enough: with no palette the call has nowhere to keep the tool, and
  // reading it gives 0.
  TbSetCurrentTool(5);
  EXPECT_EQ(TbGetCurrentTool(), 0);
  // Cleared again so that the palette made next starts disabled.
  TbClearMenusDirty();

  ASSERT_EQ(TbCreateToolPalette(), noErr);
  EXPECT_EQ(TbToolPaletteEnabled(), 0);
  TbSetCurrentTool(5);
  EXPECT_EQ(TbGetCurrentTool(), 0);
  TbSetMenusDirty();  // a document became current
  TbSetCurrentTool(5);
  EXPECT_EQ(TbGetCurrentTool(), 5);
  TbClearMenusDirty();  // the last one closed
  // Disabling blocks the change but does not reset the tool, so 5 survives the attempt to set 9.
  TbSetCurrentTool(9);
  EXPECT_EQ(TbGetCurrentTool(), 5);
}

TEST_F(WinLayerTest, PaletteIsAFloaterPlacedByThePreferencesOrAtTheCorner) {
  ASSERT_EQ(TbCreateToolPalette(), noErr);
  WindowPtr p = TbGetToolPalette();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(gAttached, p);
  EXPECT_EQ(TbGetWindowKind(p), kWinKindToolbox);
  EXPECT_TRUE(TbIsFloatingKind(TbGetWindowKind(p)));
  EXPECT_EQ(GetWRefCon(p), kFloaterRefCon);
  EXPECT_EQ(TbToolPaletteVisible(), 1);
  // The palette rectangle is empty by being inverted on both axes, yet the width is reported as 0
  // and not as a negative number.
  EXPECT_EQ(TbGetPaletteWidth(), 0);
  RECT r;
  TbGetPaletteRect(&r);
  EXPECT_TRUE(r.left > r.right && r.top > r.bottom);

  RECT at;
  TbGetToolPaletteBounds(&at);
  EXPECT_EQ(at.left, 3);
  EXPECT_EQ(at.top, 13);
  // The height follows from the tool rectangles: the last top, 411, plus the button's 21 and a
  // margin of 3, which is 435. The stored rectangle below has the same height, 535 - 100.
  EXPECT_EQ(at.bottom - at.top, 411 + 21 + 3);

  // Made again with stored places: the old palette goes, the new one is
  // registered at the stored rectangle.
  gKeepPlaces = 1;
  gStored = RECT{200, 100, 230, 535};
  // No dispose call comes before this one: creating the palette a second time has to replace the
  // first.
  ASSERT_EQ(TbCreateToolPalette(), noErr);
  EXPECT_NE(TbFindFloater(TbGetToolPalette()), nullptr);
  TbGetToolPaletteBounds(&at);
  EXPECT_EQ(at.left, 200);
  EXPECT_EQ(at.top, 100);
  EXPECT_EQ(at.right, 230);
  EXPECT_EQ(at.bottom, 535);
  TbDisposeToolPalette();
  EXPECT_EQ(TbFindFloater(TbGetToolPalette()), nullptr);
  EXPECT_EQ(TbGetToolPalette(), nullptr);
}

// Raises the limit by one each round, so the failure moves one request further into the creation.
// Each failed round must leave no palette behind, which also gives the next round a clean start.
// The bound of 32 only keeps the loop finite; reaching it is a failure.
TEST_F(WinLayerTest, PaletteWithoutMemoryLeavesNothingMade) {
  // Every request refused in turn, until the palette can be made.
  for (int32_t limit = 0; limit < 32; ++limit) {
    TbLimitAllocations(limit);
    const OSErr status = TbCreateToolPalette();
    // Lifted before anything is checked, so the checks and the teardown run with normal memory.
    TbLimitAllocations(-1);
    if (status == noErr) {
      // Success at limit 0 would mean that the limit was not applied and the rounds proved
      // nothing.
      EXPECT_GT(limit, 0);
      EXPECT_NE(TbFindFloater(TbGetToolPalette()), nullptr);
      return;
    }
    EXPECT_EQ(status, memFailErr) << limit;
    EXPECT_EQ(TbGetToolPalette(), nullptr) << limit;
    EXPECT_EQ(TbToolPaletteVisible(), 0) << limit;
  }
  FAIL() << "the palette was never made";
}

// Two commands, 32834 and 32995, may lead to the same tool. An unknown command gives -1, because 0
// is a real tool.
TEST_F(WinLayerTest, ToolCommandsSelectTheirTools) {
  EXPECT_EQ(TbToolForCommand(32833), 0);
  EXPECT_EQ(TbToolForCommand(32836), 8);
  EXPECT_EQ(TbToolForCommand(32834), 10);
  EXPECT_EQ(TbToolForCommand(32995), 10);
  EXPECT_EQ(TbToolForCommand(32929), 14);
  EXPECT_EQ(TbToolForCommand(32832), -1);
  std::vector<int16_t> tools;
  for (const TbToolCommand& c : kTbToolCommands) tools.push_back(c.tool);
  // Each tool from 0 to 14 must be reachable by at least one command in the table; the higher tool
  // numbers are not asked for.
  for (int16_t t = 0; t <= 14; ++t) EXPECT_NE(std::find(tools.begin(), tools.end(), t), tools.end()) << t;
}

TEST_F(WinLayerTest, PaletteDrawsTheCurrentButtonOrGreysOutWhenDisabled) {
  ASSERT_EQ(TbCreateToolPalette(), noErr);
  WindowPtr p = TbGetToolPalette();
  HWND hwnd = TopLevel(WS_POPUP | WS_VISIBLE, 100, 50, 40, 440);
  Pump();
  TbAttachPortWindow(p, nullptr, hwnd);
  // The background colour, sampled before the first TbRedrawWindow and used below as the colour of
  // a plain button.
  const COLORREF white = PixelAt(hwnd, 15, 5);
  RECT current, other;
  TbGetToolRect(4, &current);
  TbGetToolRect(7, &other);
  // Samples the middle of a button. Tool 4 spans 94 to 115, so its point is (15, 104); tool 7
  // spans 166 to 187, so its point is (15, 176).
  const auto inside = [&](const RECT& r) { return PixelAt(hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2); };

  TbSetMenusDirty();
  TbSetCurrentTool(4);
  TbRedrawWindow(p);
  const COLORREF black = RGB(0, 0, 0);
  EXPECT_EQ(inside(current), black);
  EXPECT_EQ(inside(other), white);
  EXPECT_EQ(PixelAt(hwnd, other.left, (other.top + other.bottom) / 2), black);  // its frame
  // Another tool: the old button is plain again.
  TbSetCurrentTool(7);
  TbRedrawWindow(p);
  EXPECT_EQ(inside(current), white);
  EXPECT_EQ(inside(other), black);

  // Setting the tool made the palette's port current.
  EXPECT_EQ(TbCurrentPort(), p);
  // Setting a tool left the palette's port current. Clearing it makes the later check meaningful:
  // a redraw that failed to restore the previous port would leave p current.
  SetPort(nullptr);
  TbClearMenusDirty();
  TbRedrawWindow(p);
  // x = 28 lies right of the buttons, which end at 27, so this shows that the grey covers the
  // palette's ground and not just its buttons.
  const COLORREF greyed = PixelAt(hwnd, 28, 300);
  EXPECT_NE(greyed, white);
  EXPECT_NE(greyed, black);
  EXPECT_EQ(TbCurrentPort(), nullptr);  // the previous port is current again
  EXPECT_EQ(p->pnMode, kPenModeCopy);   // and the pen is reset
  TbAttachPortWindow(p, nullptr, nullptr);
}

// --- Floater registry ---------------------------------------------------------------

TEST_F(WinLayerTest, RegistryKeepsAddressOrderAndTheRegisteredKinds) {
  std::vector<WindowPtr> ports;
  // Port 3 is a dialog, to show that registering leaves a dialog's own kind in place while the
  // others become kWinKindFloater.
  for (int i = 0; i < 6; ++i) ports.push_back(NewPort(i == 3 ? kWinKindDialog : 5));
  // Registered out of order, each with its own kind.
  const int order[] = {4, 1, 5, 0, 3, 2};
  // The registered kinds are 12, 13, 14, 15, 12, 13 for ports 0 to 5. They are kept apart from the
  // window's own kind, and TbGetWindowKind prefers them while the floater is registered.
  for (int i : order) ASSERT_EQ(TbRegisterFloater(ports[(size_t)i], (int16_t)(12 + i % 4), nullptr), 1);
  for (int i = 0; i < 6; ++i) {
    WindowRecord* w = TbWindowPart(ports[(size_t)i]);
    EXPECT_EQ(w->refCon, kFloaterRefCon);
    EXPECT_EQ(w->windowKind, i == 3 ? kWinKindDialog : kWinKindFloater) << i;
    EXPECT_EQ(TbGetWindowKind(ports[(size_t)i]), 12 + i % 4) << i;
    // Each floater's data is the address of its own slot in ports, a distinct value that stays
    // valid because the vector no longer grows.
    TbSetFloaterData(ports[(size_t)i], &ports[(size_t)i]);
  }
  // The list is sorted by address, both ways.
  FloaterRec* first = TbFindFloater(*std::min_element(ports.begin(), ports.end()));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->prev, nullptr);
  int count = 0;
  for (FloaterRec* r = first; r; r = r->next, ++count) {
    if (r->next) {
      EXPECT_LT((uintptr_t)r->window, (uintptr_t)r->next->window);
      EXPECT_EQ(r->next->prev, r);
    }
  }
  EXPECT_EQ(count, 6);
  // Unregistering the middle one keeps the others and their data.
  TbUnregisterFloater(ports[1]);
  EXPECT_EQ(TbFindFloater(ports[1]), nullptr);
  EXPECT_EQ(TbGetFloaterData(ports[1]), nullptr);
  // The kind of 5 the port had before registering does not come back; what remains is the kind
  // that registering wrote into the window.
  EXPECT_EQ(TbGetWindowKind(ports[1]), kWinKindFloater);  // the port's own kind again
  for (int i : {0, 2, 3, 4, 5}) EXPECT_EQ(TbGetFloaterData(ports[(size_t)i]), &ports[(size_t)i]) << i;
  TbUnregisterFloater(ports[1]);  // twice: nothing
}

// A refused registration must change nothing: the kind stays 5 and the reference value stays 0, so
// the window is not taken for a floater that has no record.
TEST_F(WinLayerTest, RegisteringWithoutMemoryLeavesTheWindowAlone) {
  WindowPtr w = NewPort(5);
  TbLimitAllocations(0);
  EXPECT_EQ(TbRegisterFloater(w, 13, nullptr), 0);
  TbLimitAllocations(-1);
  EXPECT_EQ(TbFindFloater(w), nullptr);
  EXPECT_EQ(TbWindowPart(w)->windowKind, 5);
  EXPECT_EQ(GetWRefCon(w), 0);
  EXPECT_EQ(TbRegisterFloater(nullptr, 13, nullptr), 0);
}

// The cases sit on the edges: floaters are 11 to 16 with 10 and 17 just outside, application
// windows begin at 18, and the negative kind belongs to desk accessories. A kind such as 17 is in
// no class.
TEST_F(WinLayerTest, KindClasses) {
  struct Case {
    int16_t kind;
    int32_t floating, app, desk;
  } cases[] = {{-1, 0, 0, 1}, {0, 0, 0, 0},  {8, 0, 0, 0},  {10, 0, 0, 0}, {11, 1, 0, 0},
               {16, 1, 0, 0}, {17, 0, 0, 0}, {18, 0, 1, 0}, {21, 0, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(TbIsFloatingKind(c.kind), c.floating) << c.kind;
    EXPECT_EQ(TbIsAppWindowKind(c.kind), c.app) << c.kind;
    EXPECT_EQ(TbIsDeskAccessoryKind(c.kind), c.desk) << c.kind;
  }
}

// --- Highlighting and activation ----------------------------------------------------

TEST_F(WinLayerTest, HighlightGoesToTheLayerOfTheWindowsKind) {
  struct Case {
    int16_t kind;
    bool visible;
    int32_t on;
    std::vector<std::string> calls;
  } cases[] = {
      {kWinKindSceneView, true, 1, {"view(1)"}},       {kWinKindSceneView, true, 0, {"view(0)"}},
      {kWinKindTimeLine, true, 1, {"timeline(1)"}},    {kWinKindTimeLine, true, 0, {"timeline(0)"}},
      {kWinKindShopA, true, 1, {"shop"}},              {kWinKindShopB, true, 0, {"shop"}},
      {kWinKindSceneView, false, 1, {}},               {25, true, 1, {}},
  };
  for (const Case& c : cases) {
    gCalls.clear();
    WindowPtr w = NewPort(c.kind, c.visible);
    TbHiliteWindow(w, c.on);
    EXPECT_EQ(gCalls, c.calls) << "kind " << c.kind << " visible " << c.visible;
    if (c.visible) EXPECT_EQ(TbWindowPart(w)->hilited, c.on) << c.kind;
  }
  gCalls.clear();
  TbHiliteWindow(nullptr, 1);
  EXPECT_TRUE(gCalls.empty());
}

// Globals, because the draw procedure below is a lambda without captures.
WindowPtr gDrawnWith = nullptr;
GrafPort* gPortWhileDrawn = nullptr;

TEST_F(WinLayerTest, FloatingWindowHighlightRedrawsTheActiveWindowWithItsPort) {
  WindowPtr floater = NewPort(5);
  WindowPtr active = NewPort(5);
  ASSERT_EQ(TbRegisterFloater(floater, 13, nullptr), 1);
  ASSERT_EQ(TbRegisterFloater(active, 12, [](WindowPtr w) {
              gDrawnWith = w;
              gPortWhileDrawn = TbCurrentPort();
            }),
            1);
  // Must come before the highlight call, since the active window, not the floater that is
  // highlighted, is the one redrawn.
  TbSetActiveWindow(active);
  GrafPort* before = TbCurrentPort();
  TbHiliteWindow(floater, 1);
  EXPECT_EQ(gDrawnWith, active);
  EXPECT_EQ(gPortWhileDrawn, active);
  EXPECT_EQ(TbCurrentPort(), before);

  // Activating a floating window only makes it active; another window is
  // highlighted as well.
  gCalls.clear();
  // Records nothing in gCalls, so the single "view(1)" expected below can only come from the view.
  TbActivateWindow(floater);
  EXPECT_EQ(TbGetActiveWindow(), floater);
  WindowPtr view = NewPort(kWinKindSceneView);
  TbActivateWindow(view);
  EXPECT_EQ(TbGetActiveWindow(), view);
  EXPECT_EQ(gCalls, std::vector<std::string>({"view(1)"}));
}

// Event 8 is the activate event, and its last argument says on or off. If the press, event 1, were
// passed on, a third entry would appear.
TEST_F(WinLayerTest, ActivateEventsHighlightByTheActiveBit) {
  WindowPtr view = NewPort(kWinKindSceneView);
  TbDispatchEvent(8, view, 1);
  TbDispatchEvent(8, view, 0);
  TbDispatchEvent(1, view, 1);  // a mouse press is not passed
  EXPECT_EQ(gCalls, std::vector<std::string>({"view(1)", "view(0)"}));
}

// Silent before the layer window exists and after the layer is deactivated. In between, each
// change goes to the time line first and then to the view list, for 0 as well as for 1.
TEST_F(WinLayerTest, LayerChangeReachesTimeLineAndViewsOnlyWhileTheLayerIsVisible) {
  TbNotifyLayerChange(0);
  EXPECT_TRUE(gCalls.empty());
  ASSERT_EQ(TbCreateLayerWindow(), noErr);
  ASSERT_NE(TbGetLayerWindow(), nullptr);
  TbActivateLayer();
  EXPECT_EQ(TbGetActiveWindow(), TbGetLayerWindow());
  TbNotifyLayerChange(0);
  TbNotifyLayerChange(1);
  EXPECT_EQ(gCalls, std::vector<std::string>({"showTimeLine(0)", "viewList(0)", "showTimeLine(1)", "viewList(1)"}));
  gCalls.clear();
  TbDeactivateLayer();
  TbNotifyLayerChange(1);
  EXPECT_TRUE(gCalls.empty());
}

// --- Idle tasks ------------------------------------------------------------------------

TEST_F(WinLayerTest, IdleTasksByModeAndRedraw) {
  // Each case changes the start word by one flag at most. MODE_NO_DOCUMENT stops all the tasks.
  // Blinking comes last and needs three things: no view redrawn, MODE_APP_ACTIVE and
  // MODE_MARK_BLINK.
  struct Case {
    uint32_t clear;  // bits taken out of the start word
    uint32_t set;
    int32_t redrawn;
    std::vector<std::string> calls;
  } cases[] = {
      {0, MODE_NO_DOCUMENT, 0, {}},
      {0, 0, 0, {"tick", "redraw", "blink"}},
      {0, 0, 1, {"tick", "redraw"}},
      {MODE_APP_ACTIVE, 0, 0, {"tick", "redraw"}},
      {MODE_MARK_BLINK, 0, 0, {"tick", "redraw"}},
  };
  for (const Case& c : cases) {
    // Starts every case from the full start word, so bits changed by the case before do not carry
    // over.
    TbInitModeFlags();
    if (c.clear) TbSetModeFlags(c.clear, 0);
    if (c.set) TbSetModeFlags(c.set, 1);
    gRedrawAnswer = c.redrawn;
    gCalls.clear();
    TbIdleTasks();
    EXPECT_EQ(gCalls, c.calls) << std::hex << c.clear << " " << c.set << " " << c.redrawn;
  }
  // Without hooks the idle call does nothing and does not fail.
  TbSetWinLayerHooks(nullptr);
  // The last case left MODE_MARK_BLINK cleared. With the start word back, the idle call gets as
  // far as each of the tasks and must cope with all hooks missing.
  TbInitModeFlags();
  TbIdleTasks();
}

// --- Modifiers, clicks, pinning ---------------------------------------------------------

TEST_F(WinLayerTest, ModifiersFollowTheKeyboardAndTheMacBitsStayFalse) {
  struct Case {
    UINT vk;
    int32_t mask;
  } keys[] = {{VK_SHIFT, 1}, {VK_MENU, 4}, {VK_CONTROL, 8}};
  for (const Case& k : keys) {
    EXPECT_EQ(TbTestModifier(k.mask), 0) << k.mask;
    // The keys are not released in this loop, so the mask checks after it run with all three held.
    HeadlessKeyDown(k.vk);
    EXPECT_EQ(TbTestModifier(k.mask), 1) << k.mask;
    EXPECT_EQ(TbModifierDown(k.mask), 1) << k.mask;
  }
  // Everything held: the masks of the never-filled word and unknown masks
  // are false.
  for (int32_t mask : {2, 0x8000, 0, 3, 16, 0x100, 0x400})
    EXPECT_EQ(TbTestModifier(mask), 0) << std::hex << mask;
  EXPECT_EQ(TbMouseFlagDown(), 0);
  for (const Case& k : keys) {
    HeadlessKeyUp(k.vk);
    EXPECT_EQ(TbTestModifier(k.mask), 0) << k.mask;
  }
}

TEST_F(WinLayerTest, DoubleClickFlag) {
  EXPECT_EQ(TbIsDoubleClick(), 0);
  TbSetDoubleClick(1);
  EXPECT_EQ(TbIsDoubleClick(), 1);
  TbSetDoubleClick(0);
  EXPECT_EQ(TbIsDoubleClick(), 0);
}

// The right and bottom edges count as inside: (50, 50) becomes (30, 40), and (10, 40) stays. Each
// axis is clamped by itself, so (31, 19) becomes (30, 20).
TEST_F(WinLayerTest, PinningClampsAndLeftTopWinOnAnInvertedRectangle) {
  const RECT r{10, 20, 30, 40};
  struct Case {
    int32_t h, v, x, y;
  } cases[] = {{0, 0, 10, 20}, {50, 50, 30, 40}, {15, 25, 15, 25}, {10, 40, 10, 40}, {31, 19, 30, 20}};
  for (const Case& c : cases) {
    const POINT* p = TbPinPoint(&r, c.h, c.v);
    EXPECT_EQ(p->x, c.x) << c.h << "," << c.v;
    EXPECT_EQ(p->y, c.y) << c.h << "," << c.v;
  }
  const RECT inverted{30, 40, 10, 20};
  // Here 20 is both below left, 30, and above right, 10. The left edge decides, and in the same
  // way the top decides for 30 between 40 and 20.
  const POINT* p = TbPinPointToRect(POINT{20, 30}, &inverted);
  EXPECT_EQ(p->x, 30);
  EXPECT_EQ(p->y, 40);
  // One static point.
  EXPECT_EQ(TbPinPoint(&r, 0, 0), p);
}

TEST_F(WinLayerTest, WaitTicksRunsOnTheManualClock) {
  KernelClockSetManual(true);
  const DWORD start = GetTickCount();
  TbWaitTicks(25);
  // The difference is unsigned, so it stays right even if the tick count wraps during the wait.
  EXPECT_GE(GetTickCount() - start, 25u);
  KernelClockSetManual(false);
}

}  // namespace
