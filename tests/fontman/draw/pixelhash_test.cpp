// Whole printer pages of red text drawn glyph by glyph, pinned by a hash of
// every pixel: the printable codes at small, middle and large sizes (the
// large ones running off the page's right and bottom edges), with the glyph
// cache empty and then warm, and a turned font.  The hashes were taken
// before the glyph cache's lookups and the blit were sped up, so the cached
// and the freshly rasterised glyphs must give these pixels exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "tests/fontman/draw/drawfixture.h"

namespace {

class PixelHash : public DrawTest {
 protected:
  // The page's pixels, copied into a 24-bit memory picture and hashed.
  uint64_t PageHash(DrawSurface* page) {
    const int w = 1240, h = 1754;
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, b);
    EXPECT_TRUE(BitBlt(memory, 0, 0, w, h, page->hdc, 0, 0, SRCCOPY));
    GdiFlush();
    uint64_t hash = 1469598103934665603ull;
    const size_t bytes = size_t((w * 3 + 3) / 4 * 4) * size_t(h);
    const BYTE* p = static_cast<const BYTE*>(bits);
    size_t ink = 0;
    for (size_t i = 0; i < bytes; ++i) {
      hash = (hash ^ p[i]) * 1099511628211ull;
      ink += p[i] != 0xFF;
    }
    EXPECT_GT(ink, 1000u);
    SelectObject(memory, old);
    DeleteObject(b);
    DeleteDC(memory);
    return hash;
  }
};

TEST_F(PixelHash, PagesKeepTheirPixelsColdAndWarm) {
  struct Case {
    int pixels;
    int angle;  // millionths of a degree
    uint64_t hash;
  };
  const Case cases[] = {
      {12, 0, 0x6340c295352a21bdull},
      {48, 0, 0x7da7355d8dad7cfdull},
      {200, 0, 0x17c8917f8b74c1c1ull},
      {48, 30000000, 0x438238dfd6f6149bull},
  };
  for (const Case& c : cases) {
    uint64_t seen[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 0) {
        FmGlyphCacheFree();
        ASSERT_TRUE(FmGlyphCacheAlloc());
      }
      DrawSurface* page = Printer();
      ASSERT_NE(page, nullptr);
      Brush(page, RGB(255, 0, 0));
      FontHandle f = SelectOn(page, c.pixels, nullptr, c.angle);
      ASSERT_NE(f, 0);
      const int step = std::max(8, c.pixels * 3 / 4), perLine = std::max(1, 1280 / step);
      std::vector<WORD> codes;
      std::vector<POINT> at;
      for (int i = 0; i < 94 * 2; ++i) {
        codes.push_back(WORD(33 + i % 94));
        at.push_back(POINT{20 + (i % perLine) * step, c.pixels + (i / perLine) * (c.pixels * 7 / 10)});
      }
      ASSERT_TRUE(FmDrawCharRun(f, int(codes.size()), codes.data(), at.data())) << c.pixels;
      if (pass == 0) EXPECT_GT(CacheCount(), 0u) << c.pixels;
      seen[pass] = PageHash(page);
      FmReleaseFont(f);
    }
    EXPECT_EQ(seen[0], seen[1]) << c.pixels << " px: the warm page differs from the cold one";
    EXPECT_EQ(seen[0], c.hash) << c.pixels << " px, angle " << c.angle << std::hex << ": 0x" << seen[0];
  }
}

}  // namespace
