// Test helpers of the colour user interface: the colour library's fixture
// with a fresh window system, the manual clock, a display record, an owner
// window that records the messages its children post and send, scripted
// steps for modal loops, and pixels read from backing surfaces.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "color/palctx.h"
#include "color/ui/clrctl.h"
#include "color/ui/clrui.h"
#include "platform/kernel/clock.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "raster/rbdisplay.h"
#include "tests/color/colourtest.h"
#include "tests/support/surfacepixel.h"

namespace clruitest {

struct Note {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}

inline LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND || (message >= 2024 && message <= 2090) || message == 18432 || message == 0x4803)
    Notes().push_back({message, wParam, lParam});
  if (message >= 2024 && message <= 2090) return 0;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Runs one step each time a modal loop would wait.
struct Steps {
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  static BOOL Idle(void* context) {
    Steps* self = static_cast<Steps*>(context);
    if (self->next < self->steps.size()) {
      self->steps[self->next++]();
      return TRUE;
    }
    return FALSE;
  }
};

class UiTest : public ColourTest {
 protected:
  void SetUp() override {
    ColourTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    Notes().clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "ClrUiOwner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    owner_ = CreateWindowExA(0, "ClrUiOwner", "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 640, 400, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(owner_, nullptr);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    HeadlessClearInput();
    ReleaseCapture();
    if (owner_ && IsWindow(owner_)) DestroyWindow(owner_);
    Pump();
    if (context_) ClrUiCloseContext(context_);
    context_ = nullptr;
    UserResetState();
    KernelClockSetManual(false);
    ColourTest::TearDown();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // The colour UI context over its own display record.
  PaletteContext* Ui() {
    if (!context_) context_ = ClrUiOpenContext(dir().file("test.ini").c_str(), nullptr, 7, nullptr);
    return context_;
  }
  std::vector<Note> Take(UINT message) {
    std::vector<Note> out;
    for (const Note& n : Notes())
      if (n.message == message) out.push_back(n);
    Notes().clear();
    return out;
  }
  COLORREF Pixel(HWND w, int x, int y) { return testsupport::ClientPixel(w, x, y); }

  HWND owner_ = nullptr;
  PaletteContext* context_ = nullptr;
};

inline ColourRecord RgbRec(int r, int g, int b) { return Rec(CLR_MODEL_RGB, b, g, r, 0); }

}  // namespace clruitest
