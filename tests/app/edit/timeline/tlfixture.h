// The time-line tests' world: a headless window system with the program's
// resources, a visible main frame window handed out through the shell
// hooks, an empty scene at time 0 with empty undo lists, and helpers that
// build objects and keys exactly (keys are linked by hand, so no key
// setting merges them).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/edit/tlkeys.h"
#include "app/edit/tlrows.h"
#include "app/edit/tlwin.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/ports.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "platform/comctl/commctrl.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "scene/undo.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace tltest {

inline HWND gFrame = nullptr;

inline HWND FrameWindow() { return gFrame; }

// A modeless dialog standing in for the time-line dialog (its own class and
// template belong to the dialog's module): the key sheet's frame template,
// resized to a known client area.
inline CDialog* TestDialog(CWnd* parent) {
  CDialog* d = new CDialog;
  if (!d->Create(263u, parent)) {
    delete d;
    return nullptr;
  }
  RECT want{0, 0, 600, 300};
  AdjustWindowRectEx(&want, (DWORD)GetWindowLongA(d->GetSafeHwnd(), GWL_STYLE), FALSE,
                     (DWORD)GetWindowLongA(d->GetSafeHwnd(), GWL_EXSTYLE));
  MoveWindow(d->GetSafeHwnd(), 10, 10, want.right - want.left, want.bottom - want.top, TRUE);
  return d;
}

inline void SetName(SceneObject* o, const std::string& text) {
  o->name[0] = (unsigned char)text.size();
  for (size_t i = 0; i < text.size(); ++i) o->name[1 + i] = (unsigned char)text[i];
}

class TimeLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    KernelClockSetManual(true);
    HeadlessClearInput();
    HeadlessClearBeeps();
    module_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(module_, nullptr);
    AfxSetResourceHandle(module_);
    RtSetResourceInstance(module_);
    TbSetResourceModule(module_);
    InitCommonControls();
    TbSetModeFlags(0xFFFFFFFFu, 0);
    ResetScene();
    UndoReset();
    TlResetHost();
    TlFreeLists();
    TlSetKeyHooks(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TlTestFrame";
    RegisterClassA(&wc);
    gFrame = CreateWindowExA(0, "TlTestFrame", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                             nullptr, nullptr, nullptr);
    TbShellHooks shell{};
    shell.sceneFrameWindow = FrameWindow;
    TbSetShellHooks(&shell);
  }
  void TearDown() override {
    TlClearSelection();
    UndoReset();
    TlResetHost();
    TlFreeLists();
    TlSetKeyHooks(nullptr);
    ResetScene();
    TbSetShellHooks(nullptr);
    if (gFrame && IsWindow(gFrame)) DestroyWindow(gFrame);
    gFrame = nullptr;
    SetPort(nullptr);
    TbSetModeFlags(0xFFFFFFFFu, 0);
    KernelClockSetManual(false);
    UserResetState();
    TbSetResourceModule(nullptr);
    AfxSetResourceHandle(nullptr);
    RtSetResourceInstance(nullptr);
    if (module_) FreeLibrary(module_);
  }

  static void ResetScene() {
    EngClearSelection();
    EngDeleteScene();
    gEngSceneHooks = EngSceneHooks{};
    EngSetCurrentTime(0.0f);
  }

  // A top-level object, or a child appended under the parent.
  static SceneObject* Add(const std::string& name, SceneObject* parent = nullptr, int16_t type = kObjSphere) {
    SceneObject* o = EngNewObject(type);
    EXPECT_NE(o, nullptr);
    SetName(o, name);
    if (parent) EngAddChild(parent, o);
    else EngAppendTopLevel(o);
    return o;
  }

  // A key at the time holding position x = value, linked in time order.
  static AnimKey Key(SceneObject* o, float time, float value) {
    AnimKey k = EngNewKey();
    EXPECT_NE(k, nullptr);
    (*k)->objectType = o->type;
    (*k)->time = time;
    (*k)->transform = o->transform;
    (*k)->transform.position.x = value;
    (*k)->surface = o->surface;
    AnimKey p = nullptr, n = nullptr;
    EngFindKeysAround(o->keys, time, &p, &n);
    if (!p) n = o->keys;
    EngLinkKey(k, p, n);
    if (!p) o->keys = k;
    return k;
  }

  // The object's keys as (time, position x) pairs in track order, checking
  // the back links on the way.
  static std::vector<std::pair<float, float>> Track(const SceneObject* o) {
    std::vector<std::pair<float, float>> out;
    AnimKey prev = nullptr;
    for (AnimKey k = o->keys; k; prev = k, k = (*k)->next) {
      EXPECT_EQ((*k)->prev, prev) << "bad back link";
      out.push_back({(*k)->time, (*k)->transform.position.x});
    }
    return out;
  }

  static std::vector<std::string> RowNames() {
    std::vector<std::string> out;
    int32_t n = 0;
    TlRowCount(&n);
    for (int32_t r = 0; r < n; ++r) {
      SceneObject* o = TlRowObject(r);
      out.push_back(o ? std::string((const char*)o->name + 1, o->name[0]) : "?");
    }
    return out;
  }

  HMODULE module_ = nullptr;
};

}  // namespace tltest
