// Numboxes made in pixels for the spin, menu and wide-edit tests: a plain
// parent window at (100, 100) of the screen, 300 x 200, that records the
// numbox notifications (with the numbox's value at the moment each
// arrives) and the help requests; the manual clock; the build's resource
// library as the class library's resource handle.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"
#include "platform/user/headless.h"
#include "platform/user/menu.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/uires.h"
#include "tests/suite/controls/unitfix.h"

namespace nbxspin {

struct Note {
  int code;
  int id;
  double value;  // the numbox's stored value when the notification came
  bool operator==(const Note& o) const { return code == o.code && id == o.id; }
};

inline std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}
inline std::vector<HELPINFO>& Helps() {
  static std::vector<HELPINFO> helps;
  return helps;
}

// The notification codes alone.
inline std::vector<int> Codes() {
  std::vector<int> out;
  for (const Note& n : Notes()) out.push_back(n.code);
  return out;
}

inline LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && lParam) {
    CWnd* w = CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam));
    if (WNumbox* nb = dynamic_cast<WNumbox*>(w)) {
      Notes().push_back({HIWORD(wParam), LOWORD(wParam), nb->m_dValue});
      return 0;
    }
  }
  if (message == WM_HELP) {
    Helps().push_back(*reinterpret_cast<HELPINFO*>(lParam));
    return 1;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

constexpr int kNumboxId = 101;
constexpr int kParentX = 100, kParentY = 100;

class NumboxPixelsTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    ASSERT_TRUE(UiInitResources());
    AfxSetResourceHandle(library_);
    Notes().clear();
    Helps().clear();
    HeadlessClearMessageBoxes();
    ASSERT_NE(NumboxRegister(), 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "NbxSpinParent";
    ASSERT_NE(RegisterClassA(&wc), 0);
    parent_ = CreateWindowExA(0, "NbxSpinParent", "", WS_POPUP | WS_VISIBLE, kParentX, kParentY, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    ReleaseCapture();
    if (IsWindow(parent_)) DestroyWindow(parent_);
    UnregisterClassA("NbxSpinParent", nullptr);
    NumboxUnregister();
    AfxSetResourceHandle(nullptr);
    UiFreeResources();
    UserResetState();
    KernelClockSetManual(false);
    UnitsTest::TearDown();
  }

  // A numbox of the style at (x, y) of the parent, attached; Setup is the
  // test's.
  WNumbox* Make(DWORD style, int x = 10, int y = 10, int width = 80, int height = 22) {
    HWND w = CreateWindowExA(0, NUMBOX_CLASS, "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNumboxId)), AfxGetResourceHandle(), nullptr);
    EXPECT_NE(w, nullptr);
    if (!w) return nullptr;
    WNumbox* nb = dynamic_cast<WNumbox*>(CWnd::FromHandlePermanent(w));
    EXPECT_NE(nb, nullptr);
    if (!nb) return nullptr;
    EXPECT_TRUE(nb->Attach(nullptr, style, 0, 0, 0, nullptr));
    Pump();
    return nb;
  }
  // Plain numbers 0..100 from 0, step 1.
  WNumbox* MakePlain(DWORD style = NBXS_CLAMP, int x = 10, int y = 10, int width = 80, int height = 22) {
    WNumbox* nb = Make(style, x, y, width, height);
    if (nb) nb->Setup(0, 100, 0, nullptr, UNIT_NUMBER, 0, 1, UNIT_NUMBER);
    Pump();
    Notes().clear();
    return nb;
  }

  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Advances the clock by ms in steps of at most 100 ms, running what comes due.
  void After(DWORD ms) {
    while (ms > 0) {
      DWORD d = ms < 100 ? ms : 100;
      KernelClockAdvance(d);
      Pump();
      ms -= d;
    }
  }
  // Scripted mouse input at a point of the numbox's client area.
  POINT Screen(WNumbox* nb, int x, int y) {
    POINT p{x, y};
    ClientToScreen(nb->m_hWnd, &p);
    return p;
  }
  void Down(WNumbox* nb, int x, int y) {
    POINT p = Screen(nb, x, y);
    HeadlessMouseDown(p.x, p.y);
    Pump();
  }
  void Move(WNumbox* nb, int x, int y) {
    POINT p = Screen(nb, x, y);
    HeadlessMouseMove(p.x, p.y);
    Pump();
  }
  void Up(WNumbox* nb, int x, int y) {
    POINT p = Screen(nb, x, y);
    HeadlessMouseUp(p.x, p.y);
    Pump();
  }
  static std::string Text(HWND w) {
    char buffer[256] = "";
    GetWindowTextA(w, buffer, int(sizeof buffer));
    return buffer;
  }
  static std::string EditText(WNumbox* nb) { return Text(nb->m_edit.m_hWnd); }

  HWND parent_ = nullptr;
};

}  // namespace nbxspin
