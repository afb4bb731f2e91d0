// A pixel of a window as its backing surface holds it, for the tests that
// look at what a window drew without a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The window's client area of `width` x `height` pixels (from the surface's
// origin), row by row, as 0xRRGGBB; empty when the window has no surface.
inline std::vector<uint32_t> ClientPixels(HWND hwnd, int width, int height) {
  std::vector<uint32_t> out;
  GdiSurface s;
  POINT o;
  if (!UserGetWindowSurface(hwnd, &s, &o)) return out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(s.pixels[(o.y + y) * (s.stride / 4) + o.x + x] & 0xFFFFFF);
  return out;
}

}  // namespace testsupport
