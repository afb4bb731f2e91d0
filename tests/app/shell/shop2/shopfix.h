// The workshop tests' start: a fresh window system with the resource
// library, the renderer's line drawer, the workshop started with its four
// ports on headless windows of their own, the editor's hooks cleared, and a
// scripted mouse that holds each state for a number of reads so that the
// polling loops see every state whatever they read per pass.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/shell/shopdraw.h"
#include "app/shell/shopgrid.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopruler.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopwin.h"
#include "engine/contour.h"
#include "engine/numeric.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "mac/ports.h"
#include "platform/kernel/clock.h"
#include "platform/user/headless.h"
#include "render/lines.h"
#include "scene/stream.h"
#include "tests/app/shell/enginefix.h"

namespace shoptest {

// One state of the scripted mouse: where it is, whether the left button is
// down, keys held, and how far the clock moves when the state begins and on
// every read while it lasts.
struct MouseState {
  int x, y;
  bool down;
  DWORD advance = 0;
  DWORD perRead = 0;
  UINT key = 0;  // a virtual key held during the state (0 none)
};

struct MouseScript {
  std::vector<MouseState> states;
  size_t next = 0;
  int reads = 0;
  int hold = 12;  // reads per state
  bool down = false;
  UINT key = 0;
  int x = -1, y = -1;
  DWORD perRead = 0;
};
inline MouseScript gScript;

inline void PollHook(void*) {
  MouseScript& s = gScript;
  KernelClockAdvance(s.perRead);
  // A loop still polling long after the script ended waits for input the
  // script never gives: stop rather than hang.
  if (s.next >= s.states.size() && s.reads > (int)(s.states.size() + 1) * s.hold + 200000) {
    std::fprintf(stderr, "mouse script exhausted: a tracking loop never ended\n");
    std::abort();
  }
  if (s.reads++ % s.hold != 0 || s.next >= s.states.size()) return;
  const MouseState& st = s.states[s.next++];
  if (st.key != s.key) {
    if (s.key) HeadlessKeyUp(s.key);
    if (st.key) HeadlessKeyDown(st.key);
    s.key = st.key;
  }
  if (st.x != s.x || st.y != s.y) HeadlessMouseMove(st.x, st.y);
  if (st.down && !s.down) HeadlessMouseDown(st.x, st.y);
  if (!st.down && s.down) HeadlessMouseUp(st.x, st.y);
  s.x = st.x;
  s.y = st.y;
  s.down = st.down;
  s.perRead = st.perRead;
  KernelClockAdvance(st.advance);
}

// Starts a script (screen coordinates).  The first state is applied at once,
// so a tool called for a press finds the button down.
inline void Script(std::vector<MouseState> states, int hold = 12) {
  gScript = MouseScript{};
  gScript.states = std::move(states);
  gScript.hold = hold;
  HeadlessSetPollHook(PollHook, nullptr);
  PollHook(nullptr);
  // Apply the first state's events now.
  POINT p;
  while (HeadlessPendingInput()) GetCursorPos(&p);
}

inline bool ScriptDone() { return gScript.next >= gScript.states.size(); }

class ShopTest : public EngineResourceTest {
 protected:
  static constexpr int kSize = 215;  // each window's client size

  void SetUp() override {
    EngineResourceTest::SetUp();
    if (HasFatalFailure()) return;
    RndInitLineHooks();
    EngInstallLineHooks();
    KernelClockSetManual(true);
    KernelClockAdvance(10000);
    ShopSetHooks(nullptr);
    ShopResetGridSettings();
    ASSERT_TRUE(ShopInit());
    static const int kLeft[kShopWinCount] = {0, 230, 460, 690};
    for (int i = 0; i < kShopWinCount; ++i) {
      windows_[i] = TopLevel(WS_POPUP | WS_VISIBLE, kLeft[i], 0, kSize, kSize);
      ASSERT_NE(windows_[i], nullptr);
      TbAttachPortWindow(ShopGetWindowPort(i), nullptr, windows_[i]);
    }
    ShopResetWindowPlacements();
  }
  void TearDown() override {
    HeadlessSetPollHook(nullptr, nullptr);
    HeadlessClearInput();
    SetPort(nullptr);
    ShopShutdown();
    ShopSetHooks(nullptr);
    ShopResetGridSettings();
    ShopSetFaceColoursProc(nullptr);
    EngineResourceTest::TearDown();
  }

  HWND Window(int which) const { return windows_[which]; }
  GrafPort* Port(int which) const { return ShopGetWindowPort(which); }
  // Screen point of a point of a window's port.
  POINT Screen(int which, int h, int v) const {
    static const int kLeft[kShopWinCount] = {0, 230, 460, 690};
    return POINT{kLeft[which] + h, v};
  }

  // Maps the window's world window onto its own port rectangle, makes it
  // the current editing window and its port current.
  void UseWindow(int which, float left, float top, float right, float bottom) {
    ShopWindowRec* rec = ShopGetWindowRec(which);
    GrafPort* port = Port(which);
    SetPort(port);
    const int16_t mode = ShopGetWindowsMode();
    rec->placement[mode] = port->portRect;
    FRectSet(&rec->world, left, top, right, bottom);
    ShopActivateWindow(port, true);
    SetPort(port);
  }

  bool White(int which, int x, int y) { return PixelAt(Window(which), x, y) == RGB(255, 255, 255); }
  bool Black(int which, int x, int y) { return PixelAt(Window(which), x, y) == RGB(0, 0, 0); }

  // The pixels of a window's client area.
  std::vector<COLORREF> Pixels(int which) {
    std::vector<COLORREF> out;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) out.push_back(PixelAt(Window(which), x, y));
    return out;
  }

  HWND windows_[kShopWinCount] = {};
};

// An outline object of the type with lists 1-5 of corner points.
inline SceneObject* MakeObject(int16_t type, const std::vector<std::vector<Vec2>>& lists) {
  SceneObject* o = EngNewObject(type);
  if (!o) return nullptr;
  Contour c[5] = {};
  for (size_t i = 0; i < 5 && i < lists.size(); ++i)
    for (const Vec2& p : lists[i]) EngAddContourPoint(&c[i], p.x, p.y, kPointCorner);
  EngNewObjectOutline(o, &c[0], &c[1], &c[2], &c[3], &c[4]);
  return o;
}

// A skinned object every list of which has length: straight profiles (the
// minus sides mirrored) and a square section, which makes a box.
inline SceneObject* SkinObject() {
  const std::vector<Vec2> plus = {{1, 1}, {1, -1}};
  const std::vector<Vec2> minus = {{-1, 1}, {-1, -1}};
  return MakeObject(14, {plus, minus, plus, minus, {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}}});
}

inline int NodeCount(const ShopShape* s) {
  int n = 0;
  for (const ShopNode* p = s ? s->first : nullptr; p; p = p->next) ++n;
  return n;
}

inline void Fill(ShopShape* s, std::vector<Vec2> points, uint32_t flags = 0) {
  ShopShapeFreeNodes(s);
  for (const Vec2& p : points) ShopShapeAddPointB(s, p.x, p.y, flags);
}

}  // namespace shoptest
