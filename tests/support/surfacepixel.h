// A pixel of a window as its backing surface holds it, for the tests that
// look at what a window drew without a display.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

namespace testsupport {

// The pixel at (x, y) of the window's client area (the surface's origin
// added); CLR_INVALID when the window has no surface or the point lies
// outside it.
inline COLORREF ClientPixel(HWND hwnd, int x, int y) {
  GdiSurface s;
  POINT origin;
  if (!UserGetWindowSurface(hwnd, &s, &origin)) return CLR_INVALID;
  x += origin.x;
  y += origin.y;
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
  uint32_t p = s.pixels[size_t(y) * size_t(s.stride / 4) + size_t(x)];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace testsupport
