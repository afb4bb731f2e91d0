// The trackball's test host: the build's resource library as the resource
// instance, the numbox and trackball classes registered, the manual clock,
// and test template 0x5648 made into a modeless dialog whose WM_COMMAND
// notifications are recorded.
//
// The template: a plain edit field kEdit (200), a trackball with numeric
// fields kFull (100), a bare trackball kBare (101), OK (1).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/arcball.h"
#include "suite/controls/numbox.h"
#include "tests/suite/controls/unitfix.h"

namespace arctest {

constexpr int kTemplate = 0x5648;
constexpr int kEdit = 200, kFull = 100, kBare = 101;

struct Note {
  int id;
  int code;
  bool operator==(const Note& o) const { return id == o.id && code == o.code; }
};
inline std::ostream& operator<<(std::ostream& os, const Note& n) { return os << "{" << n.id << ", " << n.code << "}"; }

// The trackballs' notifications the dialog received, in order.
inline std::vector<Note>& Notes() {
  static std::vector<Note> n;
  return n;
}

inline INT_PTR CALLBACK HostProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (LOWORD(wParam) == kFull || LOWORD(wParam) == kBare))
    Notes().push_back({LOWORD(wParam), HIWORD(wParam)});
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

inline std::vector<int> CodesOf(int id) {
  std::vector<int> out;
  for (const Note& n : Notes())
    if (n.id == id) out.push_back(n.code);
  return out;
}

class ArcballTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    Notes().clear();
    AfxSetResourceHandle(library_);
    ASSERT_NE(NumboxRegister(), 0);
    ASSERT_NE(ArcballRegister(), 0);
    dialog_ = CreateDialogParamA(library_, MAKEINTRESOURCEA(kTemplate), nullptr, HostProc, 0);
    ASSERT_NE(dialog_, nullptr);
    Pump();
    Notes().clear();
  }
  void TearDown() override {
    HeadlessClearInput();
    ReleaseCapture();
    if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
    dialog_ = nullptr;
    ArcballUnregister();
    NumboxUnregister();
    AfxSetResourceHandle(nullptr);
    UserResetState();
    KernelClockSetManual(false);
    UnitsTest::TearDown();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (dialog_ && IsDialogMessageA(dialog_, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  CArcballRTN* Ball(int id) { return dynamic_cast<CArcballRTN*>(CWnd::FromHandlePermanent(Item(id))); }
  // The trackball gets exactly this client size (it has no border).
  void Size(int id, int cx, int cy) {
    SetWindowPos(Item(id), nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
  }
  POINT Screen(int id, int x, int y) {
    POINT p{x, y};
    ClientToScreen(Item(id), &p);
    return p;
  }
  void Press(int id, int x, int y) {
    POINT p = Screen(id, x, y);
    HeadlessMouseDown(p.x, p.y);
    Pump();
  }
  void Move(int id, int x, int y) {
    POINT p = Screen(id, x, y);
    HeadlessMouseMove(p.x, p.y);
    Pump();
  }
  void Release(int id, int x, int y) {
    POINT p = Screen(id, x, y);
    HeadlessMouseUp(p.x, p.y);
    Pump();
  }
  void Key(UINT vk, bool down) {
    if (down)
      HeadlessKeyDown(vk);
    else
      HeadlessKeyUp(vk);
    Pump();
  }
  void Press(UINT vk) {
    HeadlessKeyPress(vk);
    Pump();
  }
  void Type(const char* text) {
    HeadlessTypeText(text);
    Pump();
  }
  // The current rotation through the owner's message.
  ArcQuat Rotation(int id = kFull) {
    double q[4] = {9, 9, 9, 9};
    EXPECT_EQ(SendMessageA(Item(id), ARCM_ROTATION, ARCR_GET, LPARAM(q)), 1);
    return {q[0], q[1], q[2], q[3]};
  }
  // The pixel of the trackball's backing surface (client coordinates).
  COLORREF Pixel(int id, int x, int y) {
    GdiSurface s;
    POINT origin{};
    if (!UserGetWindowSurface(Item(id), &s, &origin)) return CLR_INVALID;
    const int px = x + origin.x, py = y + origin.y;
    if (px < 0 || py < 0 || px >= s.width || py >= s.height) return CLR_INVALID;
    const uint32_t v = s.pixels[size_t(py) * size_t(s.stride / 4) + size_t(px)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // How many pixels of the trackball's client area have the colour.
  int CountColour(int id, COLORREF colour) {
    RECT c{};
    GetClientRect(Item(id), &c);
    int n = 0;
    for (int y = 0; y < c.bottom; ++y)
      for (int x = 0; x < c.right; ++x)
        if (Pixel(id, x, y) == colour) ++n;
    return n;
  }
  HWND dialog_ = nullptr;
};

inline void ExpectQuat(const ArcQuat& q, double x, double y, double z, double w, double tolerance = 1e-12) {
  EXPECT_NEAR(q.x, x, tolerance);
  EXPECT_NEAR(q.y, y, tolerance);
  EXPECT_NEAR(q.z, z, tolerance);
  EXPECT_NEAR(q.w, w, tolerance);
}

}  // namespace arctest
