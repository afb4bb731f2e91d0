// Unpremultiplying and compositing 32-bit pixels.
#include "mac/pixels32.h"

#include <algorithm>

#include "platform/gdi/wingdi.h"

namespace {

// The pixels of a 32-bit port: base, row bytes, size, and the port
// coordinates of the first pixel.
struct Pixels {
  uint8_t* base = nullptr;
  int32_t rowBytes = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t left = 0;
  int32_t top = 0;

  // The products are widened to 64 bits so that large images do not overflow the offset. Nothing
  // is checked here; callers clip x and y first.
  uint8_t* At(int32_t x, int32_t y) const { return base + (int64_t)y * rowBytes + (int64_t)x * 4; }
};

bool PixelsOf(GWorldPtr port, Pixels* out) {
  if (!port || !port->pixMap || !*port->pixMap) return false;
  const PixMap& pm = **port->pixMap;
  if (pm.pixelSize != 32 || !pm.baseAddr || !pm.header) return false;
  out->base = reinterpret_cast<uint8_t*>(pm.baseAddr);
  out->rowBytes = TbPixMapRowBytes(port->pixMap);
  const BITMAPINFOHEADER& h = pm.header->bmiHeader;
  // The usable area is the smaller of the bitmap and the port rectangle, so neither a larger port
  // nor a larger bitmap leads outside the pixels.
  out->width = std::min<int32_t>(h.biWidth, port->portRect.right - port->portRect.left);
  out->height = std::min<int32_t>(h.biHeight < 0 ? -h.biHeight : h.biHeight,
                                  port->portRect.bottom - port->portRect.top);
  // Four bytes per pixel must fit in a row: a width of 100 needs at least 400 row bytes.
  if (out->width <= 0 || out->height <= 0 || (int64_t)out->width * 4 > out->rowBytes) return false;
  out->left = port->portRect.left;
  out->top = port->portRect.top;
  return true;
}

}  // namespace

void TbUnpremultiplyPixels(GWorldPtr port, const RECT* rect) {
  Pixels px;
  if (!rect || !PixelsOf(port, &px)) return;
  // Subtracting the port's left turns port coordinates into pixel columns: with left at -10, a
  // rectangle starting at -5 begins at column 5.
  int32_t x0 = std::max(rect->left - px.left, 0), x1 = std::min(rect->right - px.left, px.width);
  int32_t y0 = std::max(rect->top - px.top, 0), y1 = std::min(rect->bottom - px.top, px.height);
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      uint8_t* p = px.At(x, y);
      if (p[3] == 255) continue;
      // Taking the largest value keeps the quotients below within 255. Bytes 64, 32, 0 with alpha
      // 128 become 127, 63, 0.
      uint8_t a = std::max({p[0], p[1], p[2], p[3]});
      p[3] = a;
      // All four bytes are 0 here, and the division must be skipped.
      if (a == 0) continue;
      for (int c = 0; c < 3; ++c) p[c] = (uint8_t)(p[c] * 255 / a);
    }
  }
}

void TbCompositePixels32(GWorldPtr source, const RECT* sourceRect, GWorldPtr destination,
                         const RECT* destinationRect) {
  Pixels s, d;
  if (!sourceRect || !destinationRect || !PixelsOf(source, &s) || !PixelsOf(destination, &d)) return;
  int32_t w = sourceRect->right - sourceRect->left, h = sourceRect->bottom - sourceRect->top;
  if (w != destinationRect->right - destinationRect->left || h != destinationRect->bottom - destinationRect->top)
    return;
  int32_t sx = sourceRect->left - s.left, sy = sourceRect->top - s.top;
  int32_t dx = destinationRect->left - d.left, dy = destinationRect->top - d.top;
  // Pixel pairs with either side outside its port are left out, both rows
  // and columns cut by the same amounts.
  int32_t i0 = std::max({0, -sx, -dx}), i1 = std::min({w, s.width - sx, d.width - dx});
  int32_t j0 = std::max({0, -sy, -dy}), j1 = std::min({h, s.height - sy, d.height - dy});
  for (int32_t j = j0; j < j1; ++j) {
    for (int32_t i = i0; i < i1; ++i) {
      const uint8_t* from = s.At(sx + i, sy + j);
      uint8_t* to = d.At(dx + i, dy + j);
      // Alpha 255 gives m = 1, and 1 x 255 / 256 truncates to 0, so an opaque source replaces the
      // destination exactly. Alpha 0 gives 256 and keeps the destination in full, with the source
      // added.
      int32_t m = 256 - from[3];
      for (int c = 0; c < 3; ++c) to[c] = (uint8_t)std::min(255, from[c] + m * to[c] / 256);
    }
  }
}
