// The glyph rasteriser against FreeType's monochrome rendering of the same
// unhinted outline, its limits, the glyph cache, and the blit.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "tests/fontman/draw/drawfixture.h"

namespace {

constexpr char kSansFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Ink pixels as (x, y) in device units, y up, relative to the glyph origin.
using InkSet = std::set<std::pair<int, int>>;

InkSet WorkInk() {
  FmGlyphBitmapInfo info{};
  const BYTE* bits = FmGlyphWorkBits(&info);
  InkSet ink;
  const int stride = (info.width + 15) / 16 * 2;
  for (int r = 0; r < info.height; ++r)
    for (int c = 0; c < info.width; ++c)
      if (!(bits[r * stride + c / 8] & (0x80 >> (c % 8)))) ink.insert({info.left + c, info.top - 1 - r});
  return ink;
}

class FreeTypeMono {
 public:
  FreeTypeMono() {
    ok_ = FT_Init_FreeType(&lib_) == 0 && FT_New_Face(lib_, kSansFile, 0, &face_) == 0;
  }
  ~FreeTypeMono() {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }
  bool ok() const { return ok_; }
  // The glyph at `pixels` per em, unhinted, monochrome.
  InkSet Render(char c, int pixels, int* left, int* top, int* width, int* height) {
    InkSet ink;
    FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixels));
    if (FT_Load_Char(face_, FT_ULong(static_cast<unsigned char>(c)), FT_LOAD_NO_HINTING | FT_LOAD_TARGET_MONO) ||
        FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO))
      return ink;
    const FT_Bitmap& b = face_->glyph->bitmap;
    *left = face_->glyph->bitmap_left;
    *top = face_->glyph->bitmap_top;
    *width = int(b.width);
    *height = int(b.rows);
    for (unsigned r = 0; r < b.rows; ++r)
      for (unsigned x = 0; x < b.width; ++x)
        if (b.buffer[r * unsigned(b.pitch) + x / 8] & (0x80 >> (x % 8))) ink.insert({*left + int(x), *top - 1 - int(r)});
    return ink;
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
  bool ok_ = false;
};

class Raster : public DrawTest {};

TEST_F(Raster, AgreesWithFreeTypeMonochrome) {
  FreeTypeMono ft;
  ASSERT_TRUE(ft.ok());
  DrawSurface* s = Memory(200, 200);
  FontHandle f = SelectOn(s, 64);
  ASSERT_NE(f, 0);
  for (char c : {'A', 'g', '&', 'O'}) {
    LONG w, h, l, t;
    ASSERT_TRUE(FmRasterizeGlyph(s, f, WORD(c), &w, &h, &l, &t)) << c;
    const InkSet ours = WorkInk();
    int fl, ftop, fw, fh;
    const InkSet theirs = ft.Render(c, 64, &fl, &ftop, &fw, &fh);
    ASSERT_FALSE(theirs.empty()) << c;
    size_t common = 0;
    for (const auto& p : ours) common += theirs.count(p);
    const double agreement = double(common) / double(std::max(ours.size(), theirs.size()));
    EXPECT_GE(agreement, 0.95) << c << ": " << ours.size() << " against " << theirs.size();
    // The ink's box within a pixel of FreeType's bitmap.
    int x0 = 1 << 20, x1 = -(1 << 20), y0 = 1 << 20, y1 = -(1 << 20);
    for (const auto& p : ours) {
      x0 = std::min(x0, p.first);
      x1 = std::max(x1, p.first);
      y0 = std::min(y0, p.second);
      y1 = std::max(y1, p.second);
    }
    EXPECT_NEAR(x0, fl, 1) << c;
    EXPECT_NEAR(x1, fl + fw - 1, 1) << c;
    EXPECT_NEAR(y1, ftop - 1, 1) << c;
    EXPECT_NEAR(y0, ftop - fh, 1) << c;
  }
  // The O's counter is clear: the middle of its box holds no ink.
  ASSERT_TRUE(FmRasterizeGlyph(s, f, 'O', nullptr, nullptr, nullptr, nullptr));
  const InkSet o = WorkInk();
  int x0 = 1 << 20, x1 = -(1 << 20), y0 = 1 << 20, y1 = -(1 << 20);
  for (const auto& p : o) {
    x0 = std::min(x0, p.first);
    x1 = std::max(x1, p.first);
    y0 = std::min(y0, p.second);
    y1 = std::max(y1, p.second);
  }
  EXPECT_EQ(o.count({(x0 + x1) / 2, (y0 + y1) / 2}), 0u);
}

// A second call for the same glyph finds the cache: no new entry, the same
// bitmap.
TEST_F(Raster, SecondCallFindsTheCache) {
  DrawSurface* s = Memory(100, 100);
  FontHandle f = SelectOn(s, 48);
  ASSERT_TRUE(FmRasterizeGlyph(s, f, 'R', nullptr, nullptr, nullptr, nullptr));
  const InkSet first = WorkInk();
  const DWORD entries = CacheCount();
  EXPECT_EQ(entries, 1u);
  ASSERT_TRUE(FmRasterizeGlyph(s, f, 'S', nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(FmRasterizeGlyph(s, f, 'R', nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(CacheCount(), 2u);
  EXPECT_EQ(WorkInk(), first);
}

// The entries stay sorted by code, then face, then the rest of the key.
TEST_F(Raster, CacheEntriesStaySorted) {
  DrawSurface* s = Memory(100, 100);
  FontHandle a = SelectOn(s, 20);
  FontHandle b = SelectOn(s, 30);
  for (char c : {'q', 'b', 'z', 'a', 'm'}) {
    ASSERT_TRUE(FmRasterizeGlyph(s, a, WORD(c), nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(FmRasterizeGlyph(s, b, WORD(c), nullptr, nullptr, nullptr, nullptr));
  }
  HmHandle h = FmGlyphCacheHandle();
  auto* block = static_cast<FmGlyphCacheBlock*>(HmLock(h, 0));
  ASSERT_EQ(block->count, 10u);
  for (DWORD i = 1; i < block->count; ++i) {
    const FmGlyphCacheEntry& p = block->entries[i - 1];
    const FmGlyphCacheEntry& q = block->entries[i];
    ASSERT_LE(p.code, q.code);
    if (p.code == q.code) EXPECT_NE(std::memcmp(p.linear, q.linear, sizeof p.linear), 0);
  }
  HmUnlock(h);
}

// Past 400 entries glyphs are still rasterised but no longer kept.
TEST_F(Raster, FullCacheStillRasterises) {
  DrawSurface* s = Memory(100, 100);
  int made = 0;
  for (int height = 6; made < 400; ++height) {
    FontHandle f = SelectOn(s, height);
    ASSERT_NE(f, 0);
    for (char c = 'a'; c <= 'z' && made < 400; ++c, ++made)
      ASSERT_TRUE(FmRasterizeGlyph(s, f, WORD(c), nullptr, nullptr, nullptr, nullptr));
    FmReleaseFont(f);
  }
  EXPECT_EQ(CacheCount(), 400u);
  FontHandle f = SelectOn(s, 90);
  LONG w = 0;
  EXPECT_TRUE(FmRasterizeGlyph(s, f, 'W', &w, nullptr, nullptr, nullptr));
  EXPECT_GT(w, 50);
  EXPECT_FALSE(WorkInk().empty());
  EXPECT_EQ(CacheCount(), 400u);
}

// A cache hit grows the kept work buffer to the cached bitmap: a large
// glyph found in the cache after a small one was rasterised.
TEST_F(Raster, CacheHitGrowsTheWorkBuffer) {
  DrawSurface* s = Memory(100, 100);
  FontHandle big = SelectOn(s, 300);
  FontHandle small = SelectOn(s, 8);
  ASSERT_TRUE(FmRasterizeGlyph(s, big, 'M', nullptr, nullptr, nullptr, nullptr));
  const InkSet expected = WorkInk();
  FmGlyphWorkFree();
  ASSERT_TRUE(FmRasterizeGlyph(s, small, 'i', nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(FmRasterizeGlyph(s, big, 'M', nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(WorkInk(), expected);
}

// Glyphs over 2000 pixels, or bitmaps over 8000 words, are left to the
// polygon fill; drawing them still paints them.
TEST_F(Raster, TooLargeGlyphsAreFilledAsPolygons) {
  DrawSurface* page = Printer();
  Brush(page, RGB(255, 0, 0));
  FontHandle huge = SelectOn(page, 2100);
  ASSERT_NE(huge, 0);
  EXPECT_FALSE(FmRasterizeGlyph(page, huge, 'I', nullptr, nullptr, nullptr, nullptr));
  FontHandle wide = SelectOn(page, 600);
  // 'W' at 600 pixels: about 600 x 440 pixels is more than 8000 words.
  EXPECT_FALSE(FmRasterizeGlyph(page, wide, 'W', nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(CacheCount(), 0u);
  std::vector<WORD> codes = Codes("W");
  std::vector<POINT> at = Along(1, 100, 700, 0);
  ASSERT_TRUE(FmDrawCharRun(wide, 1, codes.data(), at.data()));
  EXPECT_TRUE(GdiTextOutCalls().empty());
  size_t red = 0, other = 0;
  for (int y = 200; y < 720; y += 4)
    for (int x = 80; x < 760; x += 4) {
      const COLORREF p = Pixel(page, x, y);
      red += p == RGB(255, 0, 0);
      other += p != RGB(255, 0, 0) && p != RGB(255, 255, 255);
    }
  EXPECT_GT(red, 1000u);
  EXPECT_EQ(other, 0u);
}

// A stem thinner than a pixel (a squeezed l) still sets a pixel on every
// scan line it crosses.
TEST_F(Raster, ThinStemsKeepAPixelPerScanLine) {
  DrawSurface* s = Memory(100, 100);
  XfMatrix squeeze;
  XfSetIdentity(&squeeze);
  XfScaleAbout(&squeeze, 0.04, 1.0, 0, 0);
  FontHandle f = SelectOn(s, 80, &squeeze);
  ASSERT_NE(f, 0);
  LONG w, h, l, t;
  ASSERT_TRUE(FmRasterizeGlyph(s, f, 'l', &w, &h, &l, &t));
  const InkSet ink = WorkInk();
  std::set<int> rows;
  for (const auto& p : ink) rows.insert(p.second);
  // The l runs from the baseline to about three quarters of the em.
  ASSERT_FALSE(rows.empty());
  const int lowest = *rows.begin(), highest = *rows.rbegin();
  EXPECT_LE(lowest, 1);
  EXPECT_GE(highest, 50);
  for (int y = lowest; y <= highest; ++y) EXPECT_EQ(rows.count(y), 1u) << "row " << y;
}

// The blit paints the brush through the glyph only: blue around it stays;
// under the inverting pen mode the glyph takes the brush's inverse.
TEST_F(Raster, BlitKeepsTheBackground) {
  for (bool notCopy : {false, true}) {
    DrawSurface* s = Memory(120, 120);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    objects_.push_back(blue);
    RECT all{0, 0, 120, 120};
    FillRect(s->hdc, &all, blue);
    Brush(s, RGB(255, 0, 0));
    if (notCopy) SetROP2(s->hdc, R2_NOTCOPYPEN);
    FontHandle f = SelectOn(s, 80);
    LONG w, h, l, t;
    ASSERT_TRUE(FmRasterizeGlyph(s, f, 'H', &w, &h, &l, &t));
    const InkSet ink = WorkInk();
    ASSERT_TRUE(FmBlitGlyph(s, 20, 100));
    const COLORREF glyph = notCopy ? RGB(0, 255, 255) : RGB(255, 0, 0);
    size_t painted = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) {
        const bool in = ink.count({x - 20, 100 - 1 - y}) != 0;
        const COLORREF p = Pixel(s, x, y);
        if (in) {
          painted += p == glyph;
          EXPECT_EQ(p, glyph) << x << "," << y;
        } else {
          EXPECT_EQ(p, RGB(0, 0, 255)) << x << "," << y;
        }
        if (::testing::Test::HasFailure()) return;
      }
    EXPECT_EQ(painted, ink.size());
  }
}

}  // namespace
