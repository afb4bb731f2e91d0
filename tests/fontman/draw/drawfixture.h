// Surfaces to draw text on for the font manager's drawing tests: a 24-bit
// memory surface of a given size, the printer stand-in's page, their
// pixels, and the glyph cache's entries.
#pragma once

#include <cstdint>
#include <vector>

#include "fontman/fmcache.h"
#include "fontman/fmglyphs.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "tests/fontman/fmfixture.h"

class DrawTest : public FontManagerTest {
 protected:
  void SetUp() override {
    FontManagerTest::SetUp();
    GdiClearTextOutCalls();
  }
  void TearDown() override {
    for (HGDIOBJ o : objects_) DeleteObject(o);
    for (DrawSurface* s : extra_) SurfDelete(s);
    FontManagerTest::TearDown();
  }

  // A white 24-bit memory surface, MM_TEXT.
  DrawSurface* Memory(int width, int height) {
    DrawSurface* s = SurfCreateCompatible(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(s->hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    objects_.push_back(b);
    SelectObject(s->hdc, b);
    PatBlt(s->hdc, 0, 0, width, height, WHITENESS);
    extra_.push_back(s);
    width_ = width;
    height_ = height;
    return s;
  }
  // The printer stand-in's white page.
  DrawSurface* Printer() {
    DrawSurface* s = SurfCreateDC("PRINTER", "Test printer", nullptr, nullptr);
    extra_.push_back(s);
    width_ = 1240;
    height_ = 1754;
    return s;
  }
  HBRUSH Brush(DrawSurface* s, COLORREF colour) {
    HBRUSH b = CreateSolidBrush(colour);
    objects_.push_back(b);
    SelectObject(s->hdc, b);
    return b;
  }
  static COLORREF Pixel(DrawSurface* s, int x, int y) { return GetPixel(s->hdc, x, y); }
  // The pixels of a rectangle of the surface that are not `background`.
  std::vector<POINT> Ink(DrawSurface* s, RECT r, COLORREF background = RGB(255, 255, 255)) {
    std::vector<POINT> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (Pixel(s, x, y) != background) out.push_back(POINT{x, y});
    return out;
  }
  static DWORD CacheCount() {
    HmHandle h = FmGlyphCacheHandle();
    auto* b = h ? static_cast<FmGlyphCacheBlock*>(HmLock(h, 0)) : nullptr;
    if (!b) return 0;
    DWORD n = b->count;
    HmUnlock(h);
    return n;
  }
  // A selection on the surface; positions one em apart along y = baseline.
  FontHandle SelectOn(DrawSurface* s, int height, const XfMatrix* xf = nullptr, int angle = 0,
                      FM_STYLE style = FM_STYLE_REGULAR) {
    return FmSelectFace(s, sans_, style, height, xf, angle, FALSE);
  }
  static std::vector<WORD> Codes(const char* text) {
    std::vector<WORD> c;
    for (const char* p = text; *p; ++p) c.push_back(WORD(static_cast<unsigned char>(*p)));
    return c;
  }
  static std::vector<POINT> Along(size_t count, int x, int y, int step) {
    std::vector<POINT> p;
    for (size_t i = 0; i < count; ++i) p.push_back(POINT{x + int(i) * step, y});
    return p;
  }

  std::vector<HGDIOBJ> objects_;
  std::vector<DrawSurface*> extra_;
  int width_ = 0, height_ = 0;
};
