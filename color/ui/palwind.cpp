// The palette windows' classes (see palwind.h).
#include "color/ui/palwind.h"

#include "color/ui/clrui.h"
#include "platform/user/winuser.h"

namespace {

BOOL RegisterPlain(HINSTANCE instance, LPCSTR name) {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.cbWndExtra = 8;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0;
}

}  // namespace

LRESULT CALLBACK PalGridWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

BOOL OnscreenPaletteRegister(HINSTANCE instance) { return RegisterPlain(instance, CLRUI_ONSCREEN_CLASS); }
void OnscreenPaletteUnregister(HINSTANCE instance) { UnregisterClassA(CLRUI_ONSCREEN_CLASS, instance); }
BOOL FixPaletteRegister(HINSTANCE instance) { return RegisterPlain(instance, CLRUI_FIXPALETTE_CLASS); }
void FixPaletteUnregister(HINSTANCE instance) { UnregisterClassA(CLRUI_FIXPALETTE_CLASS, instance); }
