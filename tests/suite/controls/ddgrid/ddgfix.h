// Test helper of the grid picker and the drop-down grids: a fresh window
// system with the build's resource library as the resource handle, the
// placeholder classes registered, an owner window at the screen's top-left
// corner that records the WM_COMMAND notices and the grid's private
// message, the manual clock, and pixels read from backing surfaces.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/ddgapi.h"
#include "suite/controls/ddgrid.h"
#include "suite/controls/gridpick.h"
#include "tests/suite/controls/unitfix.h"
#include "tests/support/surfacepixel.h"

namespace ddgtest {

struct Note {
  UINT message;  // WM_COMMAND or GRID_MSG_NOTIFY
  int id;        // WM_COMMAND: the control id; GRID_MSG_NOTIFY: wParam
  int code;      // WM_COMMAND: the code; GRID_MSG_NOTIFY: 0
  LPARAM lParam;
};

inline std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}

// Runs during each recorded WM_COMMAND (a test's owner reaction).
inline std::function<void(HWND control, int code)>& OnCommand() {
  static std::function<void(HWND, int)> f;
  return f;
}

inline void Record(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && lParam) {
    Notes().push_back({message, LOWORD(wParam), HIWORD(wParam), lParam});
    if (OnCommand()) OnCommand()(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
  } else if (message == GRID_MSG_NOTIFY) {
    Notes().push_back({message, int(wParam), 0, lParam});
  }
}

inline LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || message == GRID_MSG_NOTIFY) {
    Record(message, wParam, lParam);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

inline INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) Record(message, wParam, lParam);
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A distinct colour for each value the draw procedures paint.
inline COLORREF ColourOf(int value) {
  if (value == DDG_VALUE_MORE) return RGB(10, 200, 10);
  return RGB((value * 37) & 0xFF, 60 + (value * 11) % 120, 250 - (value * 5) % 200);
}

inline int PaintGridCell(HDC dc, const RECT* rect, int value, LPARAM) {
  HBRUSH b = CreateSolidBrush(ColourOf(value));
  FillRect(dc, rect, b);
  DeleteObject(b);
  return 0;
}

inline int PaintDdgValue(HWND, HDC dc, int value, const RECT* rect, LPARAM) {
  return PaintGridCell(dc, rect, value, 0);
}

class DdgTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    Notes().clear();
    OnCommand() = nullptr;
    AfxSetResourceHandle(library_);
    ASSERT_NE(MruCtrlRegister(), 0);
    ASSERT_NE(GridPickerRegister(), 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "DdgOwner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    owner_ = CreateWindowExA(0, "DdgOwner", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 600, 400, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    OnCommand() = nullptr;
    HeadlessClearInput();
    ReleaseCapture();
    if (dialog_ && IsWindow(dialog_)) DestroyWindow(dialog_);
    if (owner_ && IsWindow(owner_)) DestroyWindow(owner_);
    Pump();
    MruCtrlUnregister();
    GridPickerUnregister();
    AfxSetResourceHandle(nullptr);
    UserResetState();
    AfxDeleteTempWindowMap();
    KernelClockSetManual(false);
    UnitsTest::TearDown();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (dialog_ && IsWindow(dialog_) && IsDialogMessageA(dialog_, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  std::vector<Note> Take() {
    std::vector<Note> out = Notes();
    Notes().clear();
    return out;
  }
  // The WM_COMMAND codes of the notices.
  static std::vector<int> Codes(const std::vector<Note>& notes) {
    std::vector<int> codes;
    for (const Note& n : notes)
      if (n.message == WM_COMMAND) codes.push_back(n.code);
    return codes;
  }
  // The grid message's notices of one kind (GRIDM_...), their lParams.
  static std::vector<LPARAM> GridNotes(const std::vector<Note>& notes, int kind) {
    std::vector<LPARAM> out;
    for (const Note& n : notes)
      if (n.message == GRID_MSG_NOTIFY && n.id == kind) out.push_back(n.lParam);
    return out;
  }
  // A client pixel of a borderless window from its backing surface.
  static COLORREF Pixel(HWND hwnd, int x, int y) {
    return testsupport::ClientPixel(hwnd, x, y);
  }
  // A client point of a window in screen coordinates.
  static POINT Screen(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
  }
  // A click; the clock moves on first, so that clicks never pair into a
  // double click.
  void ClickAt(HWND hwnd, int x, int y, UINT button = VK_LBUTTON) {
    KernelClockAdvance(2000);
    POINT p = Screen(hwnd, x, y);
    HeadlessMouseMove(p.x, p.y);
    HeadlessMouseDown(p.x, p.y, button);
    HeadlessMouseUp(p.x, p.y, button);
    Pump();
  }
  void MoveTo(HWND hwnd, int x, int y) {
    POINT p = Screen(hwnd, x, y);
    HeadlessMouseMove(p.x, p.y);
    Pump();
  }
  // The test dialog with its placeholders.
  HWND MakeDialog() {
    dialog_ = CreateDialogParamA(library_, MAKEINTRESOURCEA(0x5630), owner_, DialogProc, 0);
    Pump();
    Notes().clear();
    return dialog_;
  }

  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
};

}  // namespace ddgtest
