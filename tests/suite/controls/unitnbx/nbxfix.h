// Test helper of the unit numbox and the More button: the UI library started
// through the controls' registration table, the manual clock, and the test
// template of the resource library (a numbox 100, its unit combo 101, a More
// button 102 and a plain edit field 103) made into a dialog whose commands
// are recorded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/ctlhooks.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/wlib.h"
#include "tests/suite/controls/unitfix.h"
#include "tests/support/surfacepixel.h"

struct Cmd {
  int id;
  int code;
  bool operator==(const Cmd& o) const { return id == o.id && code == o.code; }
};
inline std::ostream& operator<<(std::ostream& os, const Cmd& c) {
  return os << "{" << c.id << ", 0x" << std::hex << c.code << std::dec << "}";
}
using Cmds = std::vector<Cmd>;

inline Cmds& Commands() {
  static Cmds c;
  return c;
}

inline INT_PTR CALLBACK RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) != 103) Commands().push_back({LOWORD(wParam), HIWORD(wParam)});
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The plain edit field's (103) own notices are not recorded.
constexpr int kTemplate = 0x5510;
constexpr int kNumBox = 100, kCombo = 101, kMore = 102, kOther = 103;

class ControlDialogTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    Commands().clear();
    HeadlessClearBeeps();
    CtlConnectLibraryHooks();
    ASSERT_TRUE(WLibInit());
    dialog_ = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(kTemplate), nullptr, RecordingDialogProc, 0);
    ASSERT_NE(dialog_, nullptr);
    Pump();
    Commands().clear();
  }
  void TearDown() override {
    HeadlessClearInput();
    ReleaseCapture();
    if (dialog_) DestroyWindow(dialog_);
    while (WLibIsInitialised()) WLibExit();
    WLibSetClassHooks(nullptr);
    SysSetTextHooks(nullptr);
    UserResetState();
    KernelClockSetManual(false);
    UnitsTest::TearDown();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (IsDialogMessageA(dialog_, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Advances the clock and runs what comes due; the commands that came.
  Cmds After(DWORD ms) {
    Commands().clear();
    KernelClockAdvance(ms);
    Pump();
    return Commands();
  }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  // A point of the control in screen coordinates, from its top left (a
  // negative coordinate counts from the right or bottom edge).
  POINT At(int id, int x, int y) {
    RECT r;
    GetWindowRect(Item(id), &r);
    return POINT{x >= 0 ? r.left + x : r.right + x, y >= 0 ? r.top + y : r.bottom + y};
  }
  void Down(POINT p) {
    HeadlessMouseDown(p.x, p.y);
    Pump();
  }
  void Move(POINT p) {
    HeadlessMouseMove(p.x, p.y);
    Pump();
  }
  void Up(POINT p) {
    HeadlessMouseUp(p.x, p.y);
    Pump();
  }
  void Type(const char* text) {
    HeadlessTypeText(text);
    Pump();
  }
  // The pixel at (x, y) of the More button's backing surface.
  COLORREF PixelOf(int x, int y) {
    return testsupport::ClientPixel(GetDlgItem(dialog_, 102), x, y);
  }
  HWND dialog_ = nullptr;
};
