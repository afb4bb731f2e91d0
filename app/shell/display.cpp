// The program on a display.
#include "app/shell/display.h"

#include <cstdlib>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/user/msgboxdlg.h"
#include "platform/user/resload.h"
#include "platform/user/userhooks.h"
#include "platform/x11/x11presenter.h"

namespace {

bool g_open = false;
UserHooks g_savedHooks{};

// The 32-bit top-down pixels of a bitmap.
bool ReadPixels(HBITMAP bitmap, int width, int height, std::vector<uint32_t>* pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels->assign(size_t(width) * size_t(height), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, bitmap, 0, UINT(height), pixels->data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  return lines == height;
}

// A cursor of the program's resources as the display's pixels: where the
// mask is set and the image is black the screen shows through; the
// screen-inverting pixels of a two-colour cursor become black, as the
// display's cursors cannot invert.
bool CursorImage(HCURSOR cursor, X11CursorImage* image) {
  HBITMAP color = nullptr, mask = nullptr;
  SIZE size{};
  POINT hot{};
  if (!UserIconBitmaps(HICON(cursor), &color, &mask, &size, &hot) || !mask) return false;
  const int w = size.cx, h = size.cy;
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return false;
  std::vector<uint32_t> andBits, xorBits;
  if (color) {
    if (!ReadPixels(mask, w, h, &andBits) || !ReadPixels(color, w, h, &xorBits)) return false;
  } else {
    // A two-colour cursor: the AND mask above the XOR image in one bitmap.
    std::vector<uint32_t> both;
    if (!ReadPixels(mask, w, 2 * h, &both)) return false;
    andBits.assign(both.begin(), both.begin() + size_t(w) * size_t(h));
    xorBits.assign(both.begin() + size_t(w) * size_t(h), both.end());
  }
  image->width = w;
  image->height = h;
  image->hotX = hot.x;
  image->hotY = hot.y;
  image->argb.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < image->argb.size(); ++i) {
    bool screen = (andBits[i] & 0xFFFFFF) != 0;
    uint32_t rgb = xorBits[i] & 0xFFFFFF;
    if (screen && rgb == 0)
      image->argb[i] = 0;  // transparent
    else if (screen)
      image->argb[i] = 0xFF000000;  // inverts the screen: black here
    else
      image->argb[i] = 0xFF000000 | rgb;
  }
  return true;
}

}  // namespace

bool AppOpenDisplay(const char* display) {
  if (g_open) return true;
  if (!display) display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  if (!X11PresenterOpen(display)) return false;
  g_open = true;
  g_savedHooks = UserGetHooks();
  UserHooks hooks = g_savedHooks;
  hooks.messageBox = UserShowMessageBox;
  UserSetHooks(&hooks);
  X11SetCursorImageHook(CursorImage);
  return true;
}

void AppCloseDisplay() {
  if (!g_open) return;
  X11SetCursorImageHook(nullptr);
  UserSetHooks(&g_savedHooks);
  X11PresenterClose();
  g_open = false;
}
