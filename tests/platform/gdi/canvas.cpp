/*
 * Gives drawing tests a bitmap whose pixels they can read directly from memory. The constructor
 * selects a DIB section into a memory context and fills it, so what GDI draws through that context
 * lands in the array that At, Count, InkBox and Picture scan. The destructor takes the bitmap out
 * of the context before freeing both.
 */
#include "canvas.h"

#include <algorithm>

namespace gditest {

Canvas::Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = width;
  // A negative height stores the top row first, so y * width_ + x finds a pixel without flipping.
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<uint32_t*>(bits);
  old_ = SelectObject(dc_, bitmap_);
  Clear(fill);
}

Canvas::~Canvas() {
  SelectObject(dc_, old_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

COLORREF Canvas::At(int x, int y) const {
  uint32_t v = bits_[y * width_ + x];
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void Canvas::Clear(COLORREF c) { std::fill(bits_, bits_ + width_ * height_, Px(c)); }

int Canvas::Count(COLORREF c) const {
  return static_cast<int>(std::count(bits_, bits_ + width_ * height_, Px(c)));
}

RECT Canvas::InkBox(COLORREF background) const {
  // Starts inverted so that the first differing pixel sets all four edges; a lone one at (3, 2)
  // gives {3, 2, 4, 3}.
  RECT r{width_, height_, 0, 0};
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if ((bits_[y * width_ + x] & 0xFFFFFF) != Px(background)) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  if (r.right == 0) r = RECT{0, 0, 0, 0};
  return r;
}

std::string Canvas::Picture(COLORREF background) const {
  std::string s;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) s += (bits_[y * width_ + x] & 0xFFFFFF) == Px(background) ? '.' : '#';
    s += '\n';
  }
  return s;
}

}  // namespace gditest
