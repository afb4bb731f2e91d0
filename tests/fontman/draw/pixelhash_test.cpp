// Whole printer pages of red text drawn glyph by glyph, pinned by a hash of
// every pixel: the printable codes at small, middle and large sizes (the
// large ones running off the page's right and bottom edges), with the glyph
// cache empty and then warm, and a turned font.  The hashes were taken
// before the glyph cache's lookups and the blit were sped up, so the cached
// and the freshly rasterised glyphs must give these pixels exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tests/fontman/draw/drawfixture.h"

namespace {

class PixelHash : public DrawTest {
 protected:
  // The page's pixels, copied into a 24-bit memory picture (hashed).
  uint64_t PageHash(DrawSurface* page, std::vector<BYTE>* copy = nullptr) {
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
    if (copy) copy->assign(p, p + bytes);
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

// Glyphs the cache keeps and glyphs a full cache leaves out, mixed in one
// run, paint what each glyph drawn alone from a fresh cache paints; also
// in a run after the cache was made anew (the bitmaps kept for the earlier
// cache's glyphs gone).
TEST_F(PixelHash, KeptAndLeftOutGlyphsMixInARun) {
  const std::vector<WORD> text = Codes("AgBAgBqAqgB");
  const std::vector<POINT> at = Along(text.size(), 100, 300, 60);
  DrawSurface* alone = Printer();
  ASSERT_NE(alone, nullptr);
  Brush(alone, RGB(0, 0, 255));
  FontHandle f = SelectOn(alone, 48);
  ASSERT_NE(f, 0);
  for (size_t i = 0; i < text.size(); ++i) {
    FmGlyphCacheFree();
    FmGlyphWorkFree();
    ASSERT_TRUE(FmGlyphCacheAlloc());
    WORD code = text[i];
    ASSERT_TRUE(FmDrawCharRun(f, 1, &code, &at[i]));
  }
  const uint64_t want = PageHash(alone);
  FmReleaseFont(f);
  DrawSurface* other = Memory(100, 100);
  for (int pass = 0; pass < 2; ++pass) {
    // All but two entries taken: 'A' and 'g' are kept, 'B' and 'q' not.
    FmGlyphCacheFree();
    ASSERT_TRUE(FmGlyphCacheAlloc());
    for (int height = 6; CacheCount() < 398; ++height) {
      FontHandle fill = SelectOn(other, height);
      ASSERT_NE(fill, 0);
      for (char c = 'a'; c <= 'z' && CacheCount() < 398; ++c)
        ASSERT_TRUE(FmRasterizeGlyph(other, fill, WORD(c), nullptr, nullptr, nullptr, nullptr));
      FmReleaseFont(fill);
    }
    DrawSurface* page = Printer();
    ASSERT_NE(page, nullptr);
    Brush(page, RGB(0, 0, 255));
    FontHandle g = SelectOn(page, 48);
    ASSERT_NE(g, 0);
    std::vector<WORD> codes = text;
    ASSERT_TRUE(FmDrawCharRun(g, int(codes.size()), codes.data(), at.data()));
    EXPECT_EQ(CacheCount(), 400u);
    EXPECT_EQ(PageHash(page), want) << "pass " << pass;
    FmReleaseFont(g);
  }
}

// Glyph by glyph, the blits share one setting of the context's state; the
// caller's background mode, colours and stretch mode are back afterwards,
// also when a glyph too large for the rasteriser was filled between
// rasterised ones.
TEST_F(PixelHash, CallersStateIsBackAfterARun) {
  for (int pixels : {48, 3000}) {
    DrawSurface* page = Printer();
    ASSERT_NE(page, nullptr);
    Brush(page, RGB(255, 0, 0));
    HDC dc = page->hdc;
    SetBkMode(dc, OPAQUE);
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkColor(dc, RGB(0, 255, 0));
    SetStretchBltMode(dc, HALFTONE);
    FontHandle big = SelectOn(page, pixels);
    ASSERT_NE(big, 0);
    std::vector<WORD> codes = Codes("AgB");
    std::vector<POINT> at = Along(codes.size(), 100, pixels < 1000 ? 200 : 1500, pixels < 1000 ? 50 : 400);
    ASSERT_TRUE(FmDrawCharRun(big, int(codes.size()), codes.data(), at.data())) << pixels;
    EXPECT_EQ(GetBkMode(dc), OPAQUE) << pixels;
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 255)) << pixels;
    EXPECT_EQ(GetBkColor(dc), RGB(0, 255, 0)) << pixels;
    EXPECT_EQ(GetStretchBltMode(dc), HALFTONE) << pixels;
    FmReleaseFont(big);
  }
}

// Under a clip region of two rectangles the glyphs keep exactly their
// unclipped pixels inside it and leave the page white outside it.
TEST_F(PixelHash, ClippedGlyphsAreTheUnclippedOnesCut) {
  const RECT parts[2] = {{100, 80, 700, 330}, {420, 300, 1100, 900}};
  auto inside = [&](int x, int y) {
    for (const RECT& r : parts)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  for (int pixels : {12, 200}) {
    std::vector<BYTE> pages[2];
    for (int clipped = 0; clipped < 2; ++clipped) {
      DrawSurface* page = Printer();
      ASSERT_NE(page, nullptr);
      Brush(page, RGB(255, 0, 0));
      if (clipped) {
        HRGN a = CreateRectRgn(parts[0].left, parts[0].top, parts[0].right, parts[0].bottom);
        HRGN b = CreateRectRgn(parts[1].left, parts[1].top, parts[1].right, parts[1].bottom);
        CombineRgn(a, a, b, RGN_OR);
        SelectClipRgn(page->hdc, a);
        DeleteObject(a);
        DeleteObject(b);
      }
      FontHandle f = SelectOn(page, pixels);
      ASSERT_NE(f, 0);
      const int step = std::max(8, pixels * 3 / 4), perLine = std::max(1, 1280 / step);
      std::vector<WORD> codes;
      std::vector<POINT> at;
      for (int i = 0; i < 94; ++i) {
        codes.push_back(WORD(33 + i));
        at.push_back(POINT{20 + (i % perLine) * step, 100 + pixels + (i / perLine) * (pixels * 7 / 10)});
      }
      ASSERT_TRUE(FmDrawCharRun(f, int(codes.size()), codes.data(), at.data()));
      PageHash(page, &pages[clipped]);
      FmReleaseFont(f);
    }
    const int stride = (1240 * 3 + 3) / 4 * 4;
    size_t kept = 0;
    for (int y = 0; y < 1754; ++y)
      for (int x = 0; x < 1240; ++x) {
        const BYTE* full = pages[0].data() + size_t(y) * stride + 3 * x;
        const BYTE* cut = pages[1].data() + size_t(y) * stride + 3 * x;
        const bool in = inside(x, y);
        const bool same = std::memcmp(full, cut, 3) == 0;
        const bool white = cut[0] == 0xFF && cut[1] == 0xFF && cut[2] == 0xFF;
        kept += in && !white;
        ASSERT_TRUE(in ? same : white) << pixels << " px at " << x << "," << y;
      }
    EXPECT_GT(kept, 100u) << pixels;
  }
}

}  // namespace
