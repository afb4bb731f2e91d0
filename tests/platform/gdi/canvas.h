// A memory context over a 32-bit top-down DIB section, for pixel tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/wingdi.h"

namespace gditest {

// The pixel value of a colour in a 32-bit DIB (blue in the low byte).
inline uint32_t Px(COLORREF c) { return GetBValue(c) | (GetGValue(c) << 8) | (GetRValue(c) << 16); }

class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255));
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The colour at (x, y) as a COLORREF.
  COLORREF At(int x, int y) const;
  uint32_t Raw(int x, int y) const { return bits_[y * width_ + x]; }
  void Clear(COLORREF c);
  // Number of pixels of colour c, in the rectangle or everywhere.
  int Count(COLORREF c) const;
  // The bounding box of the pixels that differ from c.
  RECT InkBox(COLORREF background) const;
  // A picture of the canvas: '.' for `background`, '#' otherwise.
  std::string Picture(COLORREF background) const;

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  uint32_t* bits_;
  int width_, height_;
};

}  // namespace gditest
