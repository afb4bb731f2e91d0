// A memory context over a 32-bit top-down DIB section, for the drawing
// tests of the runtime: pixels are read straight from the section.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gdi/wingdi.h"

namespace drawtest {

// A COLORREF keeps red in its low byte while a 32-bit DIB pixel keeps blue there, so the two swap:
// RGB(255, 0, 0) is 0x0000FF going in and 0xFF0000 coming out.
inline uint32_t Px(COLORREF c) { return GetBValue(c) | (GetGValue(c) << 8) | (GetRValue(c) << 16); }

class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) : width_(width), height_(height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // The negative height puts the top row first in memory, which is what lets Is find a pixel at
    // y * width_ + x.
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
  // The old bitmap goes back first, because GDI will not delete a bitmap that is still selected
  // into a context.
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  // Each canvas owns its context and bitmap, so a copy would free both twice.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The top byte of a pixel carries no colour and is masked off before comparing. The caller keeps
  // x and y inside the canvas.
  bool Is(int x, int y, COLORREF c) const { return (bits_[y * width_ + x] & 0xFFFFFF) == Px(c); }
  void Clear(COLORREF c) { std::fill(bits_, bits_ + width_ * height_, Px(c)); }
  int Count(COLORREF c) const {
    return static_cast<int>(std::count_if(bits_, bits_ + width_ * height_,
                                          [&](uint32_t v) { return (v & 0xFFFFFF) == Px(c); }));
  }
  // Both canvases must have the same width and height, since one index walks both.
  bool SameAs(const Canvas& other) const {
    for (int i = 0; i < width_ * height_; ++i)
      if ((bits_[i] & 0xFFFFFF) != (other.bits_[i] & 0xFFFFFF)) return false;
    return true;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* bits_;
  int width_, height_;
};

}  // namespace drawtest
