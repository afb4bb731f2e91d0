// The world of the time-line pane tests: a headless window system with the
// program's resources, a visible main frame handed out through the shell
// hooks, the hub, the stepped clock, an empty scene at time 0, and the time
// line opened in its real dialog (client area 600 x 300) and shown.
// Objects and keys are made by hand (keys linked in time order, so no key
// setting merges them).  Mouse drags are scripted through the headless
// presenter in client coordinates of the dialog.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/edit/edithooks.h"
#include "app/edit/notify.h"
#include "app/edit/tldoc.h"
#include "app/edit/tlkeyarea.h"
#include "app/edit/tlkeys.h"
#include "app/edit/tlnames.h"
#include "app/edit/tlrows.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "app/shell/tldlg.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "scene/document.h"
#include "scene/undo.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace tl2 {

inline HWND gFrame = nullptr;
inline std::vector<UINT> gFrameKeys;  // WM_KEYUP keys the main frame got

inline LRESULT CALLBACK FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYUP) gFrameKeys.push_back((UINT)wp);
  return DefWindowProcA(w, m, wp, lp);
}

inline void SetName(SceneObject* o, const std::string& text) {
  const size_t n = text.size() < 31 ? text.size() : 31;
  o->name[0] = (unsigned char)n;
  for (size_t i = 0; i < n; ++i) o->name[1 + i] = (unsigned char)text[i];
}

class TimeLine2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    KernelClockAdvance(1000);
    HeadlessClearInput();
    HeadlessClearBeeps();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    AfxSetResourceHandle(module_);
    RtSetResourceInstance(module_);
    TbSetResourceModule(module_);
    TbSetModeFlags(0xFFFFFFFFu, 0);
    NtfInit();
    TbInitObjectRegistry();
    EditInstallSceneHooks();
    ResetScene();
    UndoReset();
    TlResetHost();
    TlFreeLists();
    TlSetKeyHooks(nullptr);
    gFrameKeys.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "Tl2TestFrame";
    RegisterClassA(&wc);
    gFrame = CreateWindowExA(0, "Tl2TestFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 700,
                             nullptr, nullptr, nullptr, nullptr);
    TbShellHooks shell{};
    shell.sceneFrameWindow = [] { return gFrame; };
    TbSetShellHooks(&shell);
    TlHostHooks host{};
    host.createDialog = TlMakeTimeLineDialog;
    TlSetHostHooks(&host);
  }
  void TearDown() override {
    HeadlessSetPollHook(nullptr, nullptr);
    while (DocGetCurrent()) DocCloseCurrent();
    TlShutdown();
    UndoReset();
    TlResetHost();
    TlSetKeyHooks(nullptr);
    ResetScene();
    TbSetShellHooks(nullptr);
    if (gFrame && IsWindow(gFrame)) DestroyWindow(gFrame);
    gFrame = nullptr;
    SetPort(nullptr);
    gEngSceneHooks = EngSceneHooks{};
    TbFreeObjectRegistry();
    NtfExit();
    TbSetModeFlags(0xFFFFFFFFu, 0);
    KernelClockSetManual(false);
    HeadlessClearInput();
    UserResetState();
    TbSetResourceModule(nullptr);
    AfxSetResourceHandle(nullptr);
    RtSetResourceInstance(nullptr);
    if (module_) FreeLibrary(module_);
  }

  static void ResetScene() {
    EngClearSelection();
    EngDeleteScene();
    EngSetCurrentTime(0.0f);
  }

  // Opens the time line over the scene as it is now and shows it with a
  // 600 x 300 client area.
  void Open() {
    ASSERT_EQ(TlOpen(), 0);
    dialog_ = TlGetDialogWindow();
    ASSERT_NE(dialog_, nullptr);
    RECT want{0, 0, 600, 300};
    AdjustWindowRectEx(&want, (DWORD)GetWindowLongA(dialog_, GWL_STYLE), FALSE,
                       (DWORD)GetWindowLongA(dialog_, GWL_EXSTYLE));
    MoveWindow(dialog_, 20, 20, want.right - want.left, want.bottom - want.top, TRUE);
    ASSERT_EQ(TlShowWindow(), 0);
    ASSERT_TRUE(TlIsVisible());
    Pump();
  }

  static void Pump() {
    MSG m;
    for (int i = 0; i < 200 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    UpdateWindow(TlGetDialogWindow());
  }

  static int32_t W() { return TlGetNamesWidth(); }

  static SceneObject* Add(const std::string& name, SceneObject* parent = nullptr, int16_t type = kObjSphere) {
    SceneObject* o = EngNewObject(type);
    EXPECT_NE(o, nullptr);
    SetName(o, name);
    if (parent) EngAddChild(parent, o);
    else EngAppendTopLevel(o);
    return o;
  }

  // A key at the time holding position x = value, linked in time order;
  // `same` marks it as holding the values of the key before it.
  static AnimKey Key(SceneObject* o, float time, float value, bool same = false) {
    AnimKey k = EngNewKey();
    EXPECT_NE(k, nullptr);
    (*k)->objectType = o->type;
    (*k)->time = time;
    (*k)->transform = o->transform;
    (*k)->transform.position.x = value;
    (*k)->surface = o->surface;
    (*k)->sameAsPrevious = same ? 1 : 0;
    AnimKey p = nullptr, n = nullptr;
    EngFindKeysAround(o->keys, time, &p, &n);
    if (!p) n = o->keys;
    EngLinkKey(k, p, n);
    if (!p) o->keys = k;
    return k;
  }

  static std::vector<float> Times(const SceneObject* o) {
    std::vector<float> out;
    for (AnimKey k = o->keys; k; k = (*k)->next) out.push_back((*k)->time);
    return out;
  }

  // The top of a row on screen (first row shown at 82).
  static int32_t RowTop(int32_t row) { return kTlHeaderHeight + (row - TlGetFirstRow()) * kTlRowHeight; }

  // Client point to screen for scripted input.
  POINT Screen(int32_t x, int32_t y) const {
    POINT p{x, y};
    ClientToScreen(dialog_, &p);
    return p;
  }
  // Holds modifier keys (applied at once).
  static void Hold(std::initializer_list<UINT> keys) {
    for (UINT k : keys) HeadlessKeyDown(k);
    while (HeadlessPendingInput()) GetAsyncKeyState(VK_SHIFT);
  }
  static void Release(std::initializer_list<UINT> keys) {
    for (UINT k : keys) HeadlessKeyUp(k);
    while (HeadlessPendingInput()) GetAsyncKeyState(VK_SHIFT);
  }
  // A click handed to the time line's mouse handler with the press
  // scripted (the handler reads the button's state itself).
  // A scripted press at the first point of a path, then one point of the
  // path for every read of the mouse or the keys (a button read takes two:
  // one per button), then the release at the last point; the clock moves
  // on by `msPerPoll` at each read.
  struct Path {
    std::vector<POINT> screen;
    size_t at = 0;
    bool released = false;
    uint32_t msPerPoll = 0;
  };
  static Path& path() {
    static Path p;
    return p;
  }
  static void PollStep(void*) {
    Path& p = path();
    if (p.msPerPoll) KernelClockAdvance(p.msPerPoll);
    if (p.at < p.screen.size()) {
      const POINT q = p.screen[p.at++];
      HeadlessMouseMove(q.x, q.y);
    } else if (!p.released && !p.screen.empty()) {
      p.released = true;
      HeadlessMouseUp(p.screen.back().x, p.screen.back().y);
    }
  }
  void Press(const std::vector<POINT>& client, uint32_t msPerPoll = 0) {
    HeadlessClearInput();
    const POINT s = Screen(client[0].x, client[0].y);
    HeadlessMouseDown(s.x, s.y);
    while (HeadlessPendingInput()) GetAsyncKeyState(VK_LBUTTON);
    Path& p = path();
    p = Path{};
    for (size_t i = 1; i < client.size(); ++i) p.screen.push_back(Screen(client[i].x, client[i].y));
    if (p.screen.empty()) p.screen.push_back(s);
    p.msPerPoll = msPerPoll;
    HeadlessSetPollHook(PollStep, nullptr);
  }
  void EndPress() {
    HeadlessSetPollHook(nullptr, nullptr);
    HeadlessClearInput();
    const POINT e = path().screen.empty() ? POINT{0, 0} : path().screen.back();
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) {
      HeadlessMouseUp(e.x, e.y);
      while (HeadlessPendingInput()) GetAsyncKeyState(VK_LBUTTON);
    }
    path() = Path{};
  }
  void Click(int32_t x, int32_t y, int32_t doubleClick = 0) {
    Press({{x, y}});
    TlMouseDown(x, y, doubleClick);
    EndPress();
  }
  // A press at the first point, the mouse at each further point for one
  // read, and the release at the last.
  void Drag(const std::vector<POINT>& client, uint32_t msPerPoll = 0) {
    Press(client, msPerPoll);
    TlMouseDown(client[0].x, client[0].y, 0);
    EndPress();
  }
  // A path that stays at each point for `reads` reads.
  static std::vector<POINT> Stay(const std::vector<POINT>& points, int reads) {
    std::vector<POINT> out;
    for (const POINT& p : points)
      for (int i = 0; i < reads; ++i) out.push_back(p);
    return out;
  }

  // The pixel of the dialog's client area (0xRRGGBB).
  uint32_t Pixel(int32_t x, int32_t y) const {
    GdiSurface s;
    POINT o;
    if (!UserGetWindowSurface(dialog_, &s, &o)) return 0xDEADBEEF;
    POINT c{0, 0};
    ClientToScreen(dialog_, &c);
    RECT wr{};
    GetWindowRect(dialog_, &wr);
    const int32_t sx = o.x + (c.x - wr.left) + x, sy = o.y + (c.y - wr.top) + y;
    return s.pixels[sy * (s.stride / 4) + sx] & 0xFFFFFF;
  }
  static bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; }

  HMODULE module_ = nullptr;
  HWND dialog_ = nullptr;
};

}  // namespace tl2
