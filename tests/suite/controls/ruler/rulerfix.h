// The tab ruler's test fixture: the UI library started as the application
// starts it, the ruler class registered, and an owner window that is also
// the view and the notify window and records every RULER_NOTIFY.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/ctlhooks.h"
#include "suite/controls/ruler.h"
#include "suite/controls/rulerpriv.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/wlib.h"
#include "tests/suite/suitefix.h"
#include "tests/support/surfacepixel.h"
#include "tests/support/testsupport.h"

namespace rulertest {

// One notification as the owner saw it.
struct Note {
  int id;
  int code;
  HWND lParam;
  int value;  // RulerGetNotifyValue inside the handler
};

inline std::vector<Note>& Notes() {
  static std::vector<Note> n;
  return n;
}
inline RulerSet*& CurrentSet() {
  static RulerSet* s = nullptr;
  return s;
}

inline LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == RULER_NOTIFY) {
    Notes().push_back(
        {LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam), RulerGetNotifyValue(CurrentSet())});
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

constexpr int kOwnerX = 100, kOwnerY = 100;  // the owner's client origin on the screen
constexpr int kOwnerW = 600, kOwnerH = 300;
constexpr int kNotifyId = 0x4321;

class RulerTest : public SuiteLibraryTest {
 protected:
  void SetUp() override {
    SuiteLibraryTest::SetUp();
    if (HasFatalFailure()) return;
    Notes().clear();
    // The host makes the resource library the class library's resources.
    AfxSetResourceHandle(library_);
    RtSetLibraryInstance(reinterpret_cast<HINSTANCE>(0x7000));
    CtlConnectLibraryHooks();
    ASSERT_TRUE(WLibInit());
    ASSERT_NE(RulerRegister(), 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    wc.lpszClassName = "RulerOwner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    owner_ = CreateWindowExA(0, "RulerOwner", "", WS_POPUP | WS_VISIBLE, kOwnerX, kOwnerY, kOwnerW, kOwnerH, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(owner_, nullptr);
    set_ = RulerCreate();
    ASSERT_NE(set_, nullptr);
    CurrentSet() = set_;
    RulerSetNotify(set_, owner_, kNotifyId);
    RulerSetOwner(set_, owner_);
    RulerSetView(set_, owner_);
  }
  void TearDown() override {
    HeadlessClearInput();
    ReleaseCapture();
    if (set_) {
      RulerDestroyWindows(set_, 3);
      RulerDestroy(set_);
    }
    CurrentSet() = nullptr;
    if (owner_) DestroyWindow(owner_);
    RulerUnregister();
    while (WLibIsInitialised()) WLibExit();
    WLibSetClassHooks(nullptr);
    RtSetLibraryInstance(nullptr);
    AfxSetResourceHandle(nullptr);
    SuiteLibraryTest::TearDown();
  }

  // The three windows, laid out and shown, in the kind given.  The corner
  // is made first, so that it lies above both rulers where they meet.
  void MakeWindows(int kind = 1) {
    for (int i : {2, 1, 0}) ASSERT_NE(RulerCreateWindow(set_, i), nullptr);
    RulerSetKind(set_, kind);
    RulerLayout(set_, 3);
    RulerShow(set_, 3, TRUE);
    Pump();
  }
  HWND Horz() { return RulerGetWindow(set_, 1); }
  HWND Vert() { return RulerGetWindow(set_, 0); }
  HWND Corner() { return RulerGetWindow(set_, 2); }

  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Paints what waits.
  void Paint() {
    for (HWND w : {Horz(), Vert(), Corner()})
      if (w) UpdateWindow(w);
    Pump();
  }
  // Scripted input at a point of a ruler window's client area.
  POINT Screen(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return p;
  }
  void Down(HWND w, int x, int y) {
    POINT p = Screen(w, x, y);
    HeadlessMouseDown(p.x, p.y);
    Pump();
  }
  void Move(HWND w, int x, int y) {
    POINT p = Screen(w, x, y);
    HeadlessMouseMove(p.x, p.y);
    Pump();
  }
  void Up(HWND w, int x, int y) {
    POINT p = Screen(w, x, y);
    HeadlessMouseUp(p.x, p.y);
    Pump();
  }
  void Click(HWND w, int x, int y) {
    Down(w, x, y);
    Up(w, x, y);
  }
  // The notifications other than hover, in order.
  std::vector<Note> Actions() {
    std::vector<Note> out;
    for (const Note& n : Notes())
      if (n.code != RLN_HOVER) out.push_back(n);
    return out;
  }

  COLORREF Pixel(HWND w, int x, int y) {
    return testsupport::ClientPixel(w, x, y);
  }
  // The length of the text-coloured run going up from (x, y).
  int RunUp(HWND w, int x, int y) {
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    int n = 0;
    while (y - n >= 0 && Pixel(w, x, y - n) == ink) ++n;
    return n;
  }

  HWND owner_ = nullptr;
  RulerSet* set_ = nullptr;
};

}  // namespace rulertest
