/*
 * Gives each test a reset window system on a manual clock, and a log, shared by the whole test
 * program, of the messages its windows get. SetUp registers the class "Rec", which TopLevel and
 * Child use unless told otherwise, so their messages end in RecordingProc, whether sent directly
 * or dispatched by Pump. Tests then read Log or the numbers Messages picks from it.
 */
#include "tests/platform/user/fixture.h"

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "tests/support/surfacepixel.h"

std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

std::vector<UINT> Messages(HWND only) {
  std::vector<UINT> out;
  for (const Seen& s : Log())
    if (!only || s.hwnd == only) out.push_back(s.message);
  return out;
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before the default handling, so messages sent from within DefWindowProcA follow the one
  // that caused them.
  Log().push_back({hwnd, message, wParam, lParam});
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void UserTest::SetUp() {
  UserResetState();
  KernelClockSetManual(true);
  Log().clear();
  Register("Rec");
}

void UserTest::TearDown() {
  UserResetState();
  KernelClockSetManual(false);
  // Cleared after the reset, so nothing recorded during it is left over.
  Log().clear();
}

void UserTest::Register(const char* name, UINT style, int windowExtra) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = windowExtra;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = name;
  ASSERT_NE(RegisterClassA(&wc), 0);
}

HWND UserTest::TopLevel(DWORD style, int x, int y, int width, int height, const char* cls) {
  return CreateWindowExA(0, cls, "Top", style, x, y, width, height, nullptr, nullptr, nullptr, nullptr);
}

HWND UserTest::Child(HWND parent, int id, int x, int y, int width, int height, DWORD style, const char* cls) {
  return CreateWindowExA(0, cls, "Child", style, x, y, width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void UserTest::Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A quit message is dropped and the messages behind it still run.
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

COLORREF UserTest::PixelAt(HWND hwnd, int x, int y) {
  return testsupport::ClientPixel(hwnd, x, y);
}
