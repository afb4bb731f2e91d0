// The popup menu window: a top-level WS_POPUP window of class "#32768",
// topmost, owned by the tracking window's top-level window, never
// activated.  It paints its menu; the tracking loop takes its input.
#include "platform/user/menuobj.h"

const char kMenuPopupClass[] = "#32768";

// The popup's extra bytes: the menu shown and the window that gets its
// owner-drawn and notification messages.
namespace {

const int kMenuOffset = 0;
const int kOwnerOffset = sizeof(LONG_PTR);

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Menu* menu = MenuGet(reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, kMenuOffset)));
      HWND owner = reinterpret_cast<HWND>(GetWindowLongPtrA(hwnd, kOwnerOffset));
      if (dc && menu) MenuDrawPopup(menu, owner, dc, MenuPopupSelection(hwnd));
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool EnsureClass() {
  if (ClassFind(kMenuPopupClass)) return true;
  WNDCLASSA wc{};
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = PopupProc;
  wc.cbWndExtra = 2 * sizeof(LONG_PTR);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kMenuPopupClass;
  return RegisterClassA(&wc) != 0;
}

}  // namespace

HWND MenuCreatePopupWindow(Menu* menu, HWND owner, int x, int y) {
  if (!EnsureClass()) return nullptr;
  HWND hwnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuPopupClass, "", WS_POPUP | WS_CLIPSIBLINGS, x, y,
                              menu->size.cx, menu->size.cy, owner, nullptr, nullptr, nullptr);
  if (!hwnd) return nullptr;
  SetWindowLongPtrA(hwnd, kMenuOffset, LONG_PTR(menu->handle));
  SetWindowLongPtrA(hwnd, kOwnerOffset, LONG_PTR(owner));
  return hwnd;
}
