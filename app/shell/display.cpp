// The program on a display.
#include "app/shell/display.h"

#include <cstdlib>
#include <vector>

#include "app/shell/appicon.h"
#include "app/shell/geomfile.h"
#include "platform/gdi/wingdi.h"
#include "platform/resource/libloader.h"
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

// The program's icon at each of its sizes for a main window of the program
// (a top-level window with a caption and no owner: the frame); dialogs and
// menus, owned or captionless, take their owner's.  Pixels where the mask
// shows the screen are clear.
bool WindowIcon(HWND hwnd, std::vector<X11IconImage>* images) {
  const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  if ((style & WS_CHILD) || (style & WS_CAPTION) != WS_CAPTION || GetWindow(hwnd, GW_OWNER)) return false;
  HINSTANCE program = GetModuleHandleA(nullptr);
  for (int size : kOwnIconAppSizes) {
    HICON icon = HICON(LoadImageA(program, MAKEINTRESOURCEA(kOwnIconApp), IMAGE_ICON, size, size, 0));
    if (!icon) continue;
    HBITMAP color = nullptr, mask = nullptr;
    SIZE got{};
    POINT hot{};
    std::vector<uint32_t> andBits, xorBits;
    if (UserIconBitmaps(icon, &color, &mask, &got, &hot) && color && mask && got.cx == size && got.cy == size &&
        ReadPixels(mask, size, size, &andBits) && ReadPixels(color, size, size, &xorBits)) {
      X11IconImage image{size, size, {}};
      image.argb.resize(andBits.size());
      for (size_t i = 0; i < andBits.size(); ++i)
        image.argb[i] = (andBits[i] & 0xFFFFFF) ? 0 : 0xFF000000 | (xorBits[i] & 0xFFFFFF);
      images->push_back(std::move(image));
    }
    DestroyIcon(icon);
  }
  return !images->empty();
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
  // A modal loop of any window waits for input: the desktop test's mark.
  hooks.modalIdle = AppGeometryModalIdle;
  UserSetHooks(&hooks);
  X11SetCursorImageHook(CursorImage);
  X11SetWindowIconHook(WindowIcon);
  return true;
}

void AppCloseDisplay() {
  if (!g_open) return;
  X11SetCursorImageHook(nullptr);
  X11SetWindowIconHook(nullptr);
  UserSetHooks(&g_savedHooks);
  X11PresenterClose();
  g_open = false;
}
