// Drawing of button faces: three-dimensional frames in the system colours,
// arrow glyphs, state marks, and bitmap images centred on a face, embossed
// when disabled, silhouetted when indeterminate and dithered or darkened
// when down.  Every line and triangle is drawn as solid one-pixel fills.
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/uires.h"

namespace {

// Brush where the mask (source) is black, destination where it is white.
constexpr DWORD kRopBrushOnBlack = 0x00B8074A;
// Brush where the mask is white, destination where it is black.
constexpr DWORD kRopBrushOnWhite = 0x00E20746;

COLORREF Sys(int index) { return GetSysColor(index); }

// An opaque text output without text: the cheapest solid fill, and the one
// that leaves the context's brush and pen alone.
void Fill(HDC dc, int x, int y, int width, int height, COLORREF color) {
  if (width <= 0 || height <= 0) return;
  COLORREF old = SetBkColor(dc, color);
  RECT r{x, y, x + width, y + height};
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
  SetBkColor(dc, old);
}

// A disabled button that is down is drawn as pressed.
DWORD Normalise(DWORD flags) {
  if ((flags & BTN_DISABLED) && (flags & BTN_DOWN)) flags = (flags & ~BTN_DOWN) | BTN_PRESSED;
  return flags;
}

// On a device that draws the shadow and the text in one colour (two
// colours), a face in the shadow colour would hide the glyphs: down faces
// then keep the face colour and take the dither.
bool ShadowEqualsText(HDC dc) {
  return GetNearestColor(dc, Sys(COLOR_BTNSHADOW)) == GetNearestColor(dc, Sys(COLOR_BTNTEXT));
}

// Down without 0x10 turns the face into the shadow colour.
bool DarkFace(HDC dc, DWORD flags) {
  return (flags & BTN_DOWN) && !(flags & BTN_KEEPFACE) && !ShadowEqualsText(dc);
}

// The colour BtnDrawFrame fills the inner rectangle with.
COLORREF FrameFace(HDC dc, DWORD flags) {
  flags = Normalise(flags);
  return DarkFace(dc, flags) && !(flags & BTN_DISABLED) ? Sys(COLOR_BTNSHADOW) : Sys(COLOR_BTNFACE);
}

enum class Dir { None, Right, Down, Left, Up };

Dir ArrowOf(DWORD flags) {
  if (flags & BTN_ARROW_RIGHT) return Dir::Right;
  if (flags & BTN_ARROW_DOWN) return Dir::Down;
  if (flags & BTN_ARROW_LEFT) return Dir::Left;
  if (flags & BTN_ARROW_UP) return Dir::Up;
  return Dir::None;
}

// A solid triangle of n rows (up, down) or columns (left, right) of lengths
// 2k - 1, k = n down to 1, centred in the rectangle and moved by (dx, dy).
void Triangle(HDC dc, const RECT& r, Dir dir, int n, int dx, int dy, COLORREF color) {
  if (n <= 0) return;
  int w = r.right - r.left, h = r.bottom - r.top;
  bool vertical = dir == Dir::Down || dir == Dir::Up;
  int tw = vertical ? 2 * n - 1 : n, th = vertical ? n : 2 * n - 1;
  int x0 = r.left + (w - tw) / 2 + dx, y0 = r.top + (h - th) / 2 + dy;
  for (int i = 0; i < n; ++i) {
    switch (dir) {
      case Dir::Down: Fill(dc, x0 + i, y0 + i, 2 * (n - i) - 1, 1, color); break;
      case Dir::Up: Fill(dc, x0 + (n - 1 - i), y0 + i, 2 * i + 1, 1, color); break;
      case Dir::Right: Fill(dc, x0 + i, y0 + i, 1, 2 * (n - i) - 1, color); break;
      case Dir::Left: Fill(dc, x0 + i, y0 + (n - 1 - i), 1, 2 * i + 1, color); break;
      case Dir::None: return;
    }
  }
}

// The state mark kind of bits 8-12, the first set bit of 1, 2, 4, 8, 16.
int MarkOf(DWORD flags) {
  DWORD bits = (flags & BTN_MARK_MASK) >> 8;
  for (int kind = 1; kind <= 16; kind <<= 1)
    if (bits & kind) return kind;
  return 0;
}

// One state mark in the square: triangles of two-pixel strips shortened by
// one pixel at each end per strip, or the corner triangle of one-pixel rows.
void MarkShape(HDC dc, const RECT& sq, int kind, COLORREF color) {
  int s = sq.right - sq.left;
  if (s <= 0) return;
  for (int j = 0; 2 * j < s; ++j) {
    int length = s - 2 * j;
    int strip = s - 2 * j >= 2 ? 2 : 1;
    switch (kind) {
      case 1: Fill(dc, sq.left + 2 * j, sq.top + j, strip, length, color); break;
      case 4: Fill(dc, sq.right - 2 * j - strip, sq.top + j, strip, length, color); break;
      case 2: Fill(dc, sq.left + j, sq.top + 2 * j, length, strip, color); break;
      case 8: Fill(dc, sq.left + j, sq.bottom - 2 * j - strip, length, strip, color); break;
      default: break;
    }
  }
  if (kind == 16)
    for (int i = 0; i < s; ++i) Fill(dc, sq.right - (i + 1), sq.top + i, i + 1, 1, color);
}

// Paints the mask's black (kRopBrushOnBlack) or white (kRopBrushOnWhite)
// pixels onto the face with the brush.  A monochrome source is expanded with
// the destination's text colour for 0 and background for 1, so those are
// set to black and white to make the mask a plain boolean.
void PaintMask(HDC dc, int x, int y, int width, int height, HDC mask, HBRUSH brush, DWORD rop) {
  if (!brush) return;
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, brush);
  BitBlt(dc, x, y, width, height, mask, 0, 0, rop);
  SelectObject(dc, old);
}

// The mask of the face: white everywhere, black where the image has neither
// the face colour nor (with `highlight`) the highlight colour.  A colour
// source becomes monochrome with its background colour as white.
void BuildMask(HDC mask, int fw, int fh, int x, int y, int iw, int ih, HDC src, int sx, int sy, bool highlight) {
  PatBlt(mask, 0, 0, fw, fh, WHITENESS);
  COLORREF old = SetBkColor(src, Sys(COLOR_BTNFACE));
  BitBlt(mask, x, y, iw, ih, src, sx, sy, SRCCOPY);
  if (highlight) {
    SetBkColor(src, Sys(COLOR_BTNHIGHLIGHT));
    BitBlt(mask, x, y, iw, ih, src, sx, sy, SRCPAINT);
  }
  SetBkColor(src, old);
}

// mask(x, y) &= mask(x - 1, y - 1), through a copy (the blit may not overlap).
void AndShifted(HDC mask, int fw, int fh) {
  if (fw < 2 || fh < 2) return;
  HDC copyDC = CreateCompatibleDC(mask);
  HBITMAP copy = CreateBitmap(fw, fh, 1, 1, nullptr);
  if (copyDC && copy) {
    HGDIOBJ old = SelectObject(copyDC, copy);
    BitBlt(copyDC, 0, 0, fw, fh, mask, 0, 0, SRCCOPY);
    BitBlt(mask, 1, 1, fw - 1, fh - 1, copyDC, 0, 0, SRCAND);
    SelectObject(copyDC, old);
  }
  if (copy) DeleteObject(copy);
  if (copyDC) DeleteDC(copyDC);
}

// The bitmap, or resource `id` of the cache's module with the button map;
// *owned tells whether the caller deletes it.
HBITMAP BitmapOrResource(BtnImageCache cache, UINT id, HBITMAP bitmap, bool* owned) {
  *owned = false;
  if (bitmap) return bitmap;
  if (!cache || id == 0) return nullptr;
  *owned = true;
  return BtnLoadMappedBitmap(BtnGetInstance(cache), id, BtnButtonMap, BTN_BUTTON_MAP_SIZE);
}

bool SizeOf(HBITMAP bitmap, int* width, int* height) {
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return false;
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  return true;
}

}  // namespace

void BtnDrawBorder(HDC dc, const RECT* rect, RECT* inner, DWORD flags) {
  if (!dc || !rect) return;
  flags = Normalise(flags);
  bool sunken = (flags & (BTN_DOWN | BTN_PRESSED)) != 0;
  COLORREF face = Sys(COLOR_BTNFACE), dark = Sys(COLOR_BTNSHADOW);
  if (DarkFace(dc, flags)) {
    face = Sys(COLOR_BTNSHADOW);
    dark = Sys(COLOR_WINDOWFRAME);
  }
  COLORREF frame = Sys(COLOR_WINDOWFRAME), light = Sys(COLOR_BTNHIGHLIGHT);
  RECT r = *rect;
  Fill(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, face);
  if (flags & BTN_OUTLINE) {
    int w = r.right - r.left, h = r.bottom - r.top;
    int cut = (flags & BTN_SQUARE) ? 0 : 1;  // corner pixels left out
    Fill(dc, r.left + cut, r.top, w - 2 * cut, 1, frame);
    Fill(dc, r.left + cut, r.bottom - 1, w - 2 * cut, 1, frame);
    Fill(dc, r.left, r.top + 1, 1, h - 2, frame);
    Fill(dc, r.right - 1, r.top + 1, 1, h - 2, frame);
    InflateRect(&r, -1, -1);
  }
  int w = r.right - r.left, h = r.bottom - r.top;
  COLORREF outerTL = sunken ? frame : light, innerTL = sunken ? dark : face;
  COLORREF innerBR = sunken ? face : dark, outerBR = sunken ? light : frame;
  Fill(dc, r.left, r.top, 1, h - 1, outerTL);
  Fill(dc, r.left, r.top, w - 1, 1, outerTL);
  Fill(dc, r.left + 1, r.top + 1, 1, h - 2, innerTL);
  Fill(dc, r.left + 1, r.top + 1, w - 2, 1, innerTL);
  Fill(dc, r.right - 2, r.top + 1, 1, h - 2, innerBR);
  Fill(dc, r.left + 1, r.bottom - 2, w - 2, 1, innerBR);
  Fill(dc, r.right - 1, r.top, 1, h, outerBR);
  Fill(dc, r.left, r.bottom - 1, w, 1, outerBR);
  if (inner) {
    *inner = *rect;
    int inset = (flags & BTN_OUTLINE) ? 3 : 2;
    InflateRect(inner, -inset, -inset);
    if (sunken) OffsetRect(inner, 1, 1);
  }
}

void BtnDrawFrame(HDC dc, const RECT* rect, RECT* inner, DWORD flags) {
  if (!dc || !rect) return;
  RECT in;
  BtnDrawBorder(dc, rect, &in, flags);
  Fill(dc, in.left, in.top, in.right - in.left, in.bottom - in.top, FrameFace(dc, flags));
  if (inner) *inner = in;
}

void BtnDrawArrowButton(HDC dc, const RECT* rect, DWORD flags) {
  if (!dc || !rect) return;
  RECT inner;
  BtnDrawFrame(dc, rect, &inner, flags);
  BtnDrawArrow(dc, &inner, flags);
}

void BtnDrawTextButton(HDC dc, const RECT* rect, DWORD flags, LPCSTR text) {
  if (!dc || !rect) return;
  RECT inner;
  BtnDrawFrame(dc, rect, &inner, flags);
  int saved = SaveDC(dc);
  if (HFONT font = UiGetDialogFont()) SelectObject(dc, font);
  int middle = (inner.top + inner.bottom) / 2;
  if (text && *text) {
    int length = static_cast<int>(std::strlen(text));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, length, &size);
    SetTextColor(dc, Sys(COLOR_BTNTEXT));
    SetBkColor(dc, FrameFace(dc, flags));
    SetBkMode(dc, OPAQUE);
    ExtTextOutA(dc, inner.left + 4, middle - size.cy / 2 - 1, ETO_CLIPPED, &inner, text, length, nullptr);
  }
  RECT box{inner.right - 4 - 8, middle - 4, inner.right - 4, middle + 4};
  BtnDrawArrow(dc, &box, flags);
  RestoreDC(dc, saved);
}

void BtnDrawArrow(HDC dc, const RECT* rect, DWORD flags) {
  if (!dc || !rect) return;
  flags = Normalise(flags);
  Dir dir = ArrowOf(flags);
  if (dir == Dir::None) return;
  RECT r = *rect;
  int half = GetSystemMetrics(SM_CYCAPTION) / 2;
  int n;
  if (dir == Dir::Down || dir == Dir::Up) {
    // Narrowed to about half the caption height when wider.
    int a = half - (r.right - r.left);
    if (a <= 0) InflateRect(&r, a / 2 - 1, 0);
    int w = r.right - r.left, h = r.bottom - r.top;
    n = h < w / 2 ? h : w / 2;
  } else {
    int a = half - (r.bottom - r.top);
    if (a <= 0) InflateRect(&r, 0, a / 2 - 1);
    int w = r.right - r.left, h = r.bottom - r.top;
    n = w < h / 2 ? w : h / 2;
  }
  if (flags & BTN_DISABLED) {
    Triangle(dc, r, dir, n, 1, 1, Sys(COLOR_BTNHIGHLIGHT));
    Triangle(dc, r, dir, n, 0, 0, Sys(COLOR_BTNSHADOW));
  } else {
    Triangle(dc, r, dir, n, 0, 0, Sys(COLOR_BTNTEXT));
  }
}

void BtnDrawStateMark(HDC dc, const RECT* rect, DWORD flags) {
  if (!dc || !rect) return;
  flags = Normalise(flags);
  int kind = MarkOf(flags);
  if (!kind) return;
  // Two thirds of the dialog font's character height, made even.
  int e = UiGetDialogCharHeight() * 2 / 3;
  if (e & 1) ++e;
  int w = rect->right - rect->left, h = rect->bottom - rect->top;
  int b = (h < w ? h : w) - 2;
  int side, in;
  if (4 * e / 3 < b) {
    side = e;
    in = e < 3 ? 0 : 1;
  } else {
    side = b;
    in = 1;
  }
  if (side <= 0) return;
  RECT sq{rect->right - in - side, rect->bottom - in - side, rect->right - in, rect->bottom - in};
  MarkShape(dc, sq, kind, Sys(COLOR_BTNHIGHLIGHT));
  InflateRect(&sq, -1, -1);
  MarkShape(dc, sq, kind, Sys((flags & BTN_DISABLED) ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
}

void BtnDrawBitmapButton(BtnImageCache cache, HDC dc, const RECT* rect, UINT id, int srcX, int srcY, int srcWidth,
                         int srcHeight, DWORD flags) {
  if (!dc || !rect) return;
  RECT inner;
  BtnDrawFrame(dc, rect, &inner, flags);
  BtnDrawBitmapFace(cache, dc, &inner, id, srcX, srcY, srcWidth, srcHeight, flags);
}

void BtnDrawBitmapFace(BtnImageCache cache, HDC dc, const RECT* face, UINT id, int srcX, int srcY, int srcWidth,
                       int srcHeight, DWORD flags) {
  if (!dc || !face || id == 0) return;
  flags = Normalise(flags);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, face->left, face->top, face->right, face->bottom);
  HDC imageDC = BtnImageDC(), maskDC = BtnMaskDC();
  HBITMAP image = (imageDC && maskDC) ? BtnGetImage(cache, id, BtnButtonMap, BTN_BUTTON_MAP_SIZE) : nullptr;
  int bw, bh;
  int fw = face->right - face->left, fh = face->bottom - face->top;
  if (image && SizeOf(image, &bw, &bh) && fw > 0 && fh > 0) {
    // 0 takes the image's own size; a part cannot be larger than the image.
    int sw = srcWidth > 0 && srcWidth <= bw ? srcWidth : bw;
    int sh = srcHeight > 0 && srcHeight <= bh ? srcHeight : bh;
    HGDIOBJ oldImage = SelectObject(imageDC, image);
    HDC src = imageDC;
    int sx = srcX, sy = srcY, iw = sw, ih = sh;
    // A face twice the image's size or more shows it doubled, from a copy
    // of the image's depth.
    HDC bigDC = nullptr;
    HBITMAP big = nullptr;
    HGDIOBJ oldBig = nullptr;
    if (sw > 0 && sh > 0 && fw >= 2 * sw && fh >= 2 * sh) {
      bigDC = CreateCompatibleDC(imageDC);
      big = bigDC ? CreateCompatibleBitmap(imageDC, 2 * sw, 2 * sh) : nullptr;
      if (big) {
        oldBig = SelectObject(bigDC, big);
        SetStretchBltMode(bigDC, COLORONCOLOR);
        StretchBlt(bigDC, 0, 0, 2 * sw, 2 * sh, imageDC, srcX, srcY, sw, sh, SRCCOPY);
        src = bigDC;
        sx = sy = 0;
        iw = 2 * sw;
        ih = 2 * sh;
      }
    }
    int x = (fw - iw) / 2, y = (fh - ih) / 2;  // inside the face
    bool disabled = (flags & BTN_DISABLED) != 0, indeterminate = (flags & BTN_INDETERMINATE) != 0;
    bool down = (flags & BTN_DOWN) != 0;
    if (!disabled && !indeterminate) BitBlt(dc, face->left + x, face->top + y, iw, ih, src, sx, sy, SRCCOPY);
    HBITMAP maskBitmap = nullptr;
    if (disabled || indeterminate || down) maskBitmap = CreateBitmap(fw, fh, 1, 1, nullptr);
    if (maskBitmap) {
      HGDIOBJ oldMask = SelectObject(maskDC, maskBitmap);
      BuildMask(maskDC, fw, fh, x, y, iw, ih, src, sx, sy, true);
      if (disabled || indeterminate) {
        // Embossed: the silhouette in the highlight one pixel right and down
        // (not for indeterminate), then in the shadow colour in place.
        if (!indeterminate) {
          HBRUSH light = CreateSolidBrush(Sys(COLOR_BTNHIGHLIGHT));
          PaintMask(dc, face->left + 1, face->top + 1, fw, fh, maskDC, light, kRopBrushOnBlack);
          if (light) DeleteObject(light);
        }
        HBRUSH shadow = CreateSolidBrush(Sys(COLOR_BTNSHADOW));
        PaintMask(dc, face->left, face->top, fw, fh, maskDC, shadow, kRopBrushOnBlack);
        if (shadow) DeleteObject(shadow);
      }
      if (down && !disabled) {
        if ((flags & BTN_KEEPFACE) || ShadowEqualsText(dc)) {
          if (indeterminate) AndShifted(maskDC, fw, fh);
          PaintMask(dc, face->left, face->top, fw, fh, maskDC, BtnHalftoneBrush(), kRopBrushOnWhite);
        } else {
          BuildMask(maskDC, fw, fh, x, y, iw, ih, src, sx, sy, false);
          if (indeterminate) AndShifted(maskDC, fw, fh);
          HBRUSH shadow = CreateSolidBrush(Sys(COLOR_BTNSHADOW));
          PaintMask(dc, face->left, face->top, fw, fh, maskDC, shadow, kRopBrushOnWhite);
          if (shadow) DeleteObject(shadow);
        }
      }
      SelectObject(maskDC, oldMask);
      DeleteObject(maskBitmap);
    }
    if (big) {
      SelectObject(bigDC, oldBig);
      DeleteObject(big);
    }
    if (bigDC) DeleteDC(bigDC);
    SelectObject(imageDC, oldImage);
  }
  BtnDrawStateMark(dc, face, flags);
  RestoreDC(dc, saved);
}

void BtnDrawWindowTextButton(BtnImageCache cache, HDC dc, const RECT* rect, UINT id, int srcX, int srcY,
                             int srcWidth, int srcHeight, DWORD flags, HWND window) {
  BtnLoadImageForWindow(cache, id, window);
  BtnDrawBitmapButton(cache, dc, rect, id, srcX, srcY, srcWidth, srcHeight, flags);
}

void BtnDrawCachedBitmap(BtnImageCache cache, HDC dc, const RECT* rect, UINT id, int srcX, int srcY, int srcWidth,
                         int srcHeight, BOOL firstRow) {
  if (!dc || !rect) return;
  HDC imageDC = BtnImageDC();
  HBITMAP image = imageDC ? BtnGetImage(cache, id, BtnSelectionMap, BTN_SELECTION_MAP_SIZE) : nullptr;
  int bw, bh;
  if (!image || !SizeOf(image, &bw, &bh)) return;
  int sw = srcWidth > 0 && srcWidth <= bw ? srcWidth : bw;
  int sh = srcHeight > 0 && srcHeight <= bh ? srcHeight : bh;
  if (!firstRow) srcY += sh;
  int w = rect->right - rect->left, h = rect->bottom - rect->top;
  HGDIOBJ old = SelectObject(imageDC, image);
  if (w < 2 * sw || h < 2 * sh) {
    BitBlt(dc, rect->left + (w - sw) / 2, rect->top + (h - sh + 1) / 2, sw, sh, imageDC, srcX, srcY, SRCCOPY);
  } else {
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, rect->left + (w - 2 * sw) / 2, rect->top + (h - 2 * sh + 1) / 2, 2 * sw, 2 * sh, imageDC, srcX,
               srcY, sw, sh, SRCCOPY);
    SetStretchBltMode(dc, mode);
  }
  SelectObject(imageDC, old);
}

void BtnBlitCachedBitmap(BtnImageCache cache, HDC dc, int x, int y, int width, int height, UINT id, int srcX,
                         int srcY, COLORREF fixedColor, int sysColor) {
  if (!dc) return;
  HDC imageDC = BtnImageDC();
  BtnColorMap one{{GetBValue(fixedColor), GetGValue(fixedColor), GetRValue(fixedColor), 0}, sysColor};
  HBITMAP image = imageDC ? BtnGetImage(cache, id, &one, 1) : nullptr;
  if (!image) return;
  HGDIOBJ old = SelectObject(imageDC, image);
  BitBlt(dc, x, y, width, height, imageDC, srcX, srcY, SRCCOPY);
  SelectObject(imageDC, old);
}

void BtnStretchBitmap(BtnImageCache cache, HDC dc, const RECT* rect, UINT id, HBITMAP bitmap, DWORD rop) {
  if (!dc || !rect) return;
  bool owned;
  HBITMAP use = BitmapOrResource(cache, id, bitmap, &owned);
  int bw, bh;
  HDC src = use ? CreateCompatibleDC(dc) : nullptr;
  if (src && SizeOf(use, &bw, &bh)) {
    HGDIOBJ old = SelectObject(src, use);
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, src, 0, 0, bw, bh,
               rop);
    SetStretchBltMode(dc, mode);
    SelectObject(src, old);
  }
  if (src) DeleteDC(src);
  if (owned && use) DeleteObject(use);
}

void BtnBlitBitmap(BtnImageCache cache, HDC dc, const RECT* rect, UINT id, HBITMAP bitmap, DWORD rop, BOOL corner) {
  if (!dc || !rect) return;
  bool owned;
  HBITMAP use = BitmapOrResource(cache, id, bitmap, &owned);
  int bw, bh;
  HDC src = use ? CreateCompatibleDC(dc) : nullptr;
  if (src && SizeOf(use, &bw, &bh)) {
    HGDIOBJ old = SelectObject(src, use);
    int x = corner ? rect->right - 2 - bw : rect->left;
    int y = corner ? rect->bottom - 2 - bh : rect->top;
    BitBlt(dc, x, y, bw, bh, src, 0, 0, rop);
    SelectObject(src, old);
  }
  if (src) DeleteDC(src);
  if (owned && use) DeleteObject(use);
}

void BtnFillSolid(HDC dc, int x, int y, int width, int height) {
  if (!dc) return;
  RECT r{x, y, x + width, y + height};
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
}
