// Seed fill: allowed areas, tolerances in every model, connectivity, the
// hue range across 0, paletted sources, and regions that need a long stack.

#include <gtest/gtest.h>

#include <vector>

#include "raster/rbseedint.h"
#include "tests/raster/draw/draw_fixture.h"

namespace {

using namespace drawtest;

// A tolerance style: down and up given as records of a model.
FillStyle* Tolerance(const ColourRecord& down, const ColourRecord& up, int rule = 0) {
  // The down record also serves as the style's single colour. The last argument is the rule that
  // decides whether corner contact joins areas. The caller owns the result and normally hands it
  // to Style.
  return RasterCreateFill(FILL_UNIFORM, 1, 1, &down, nullptr, &down, &up, 0, 0, 0, 0, nullptr,
                          nullptr, rule);
}
// Frees its fill style at the end of the scope. It must not be copied, since both copies would
// free the same style.
struct Style {
  FillStyle* s;
  explicit Style(FillStyle* f) : s(f) {}
  ~Style() { RasterFreeFill(s); }
};

ColourRecord Hsb(int hue, int sat, int bright) {
  ColourRecord c{};
  c.model = CLR_MODEL_HSB;
  c.paletteType = PAL_TYPE_CUSTOM;
  // The hue goes up to 359 and does not fit one byte, so it is stored as a short ahead of
  // saturation and brightness.
  ClrSetShort(&c, 0, hue);
  c.c[2] = static_cast<uint8_t>(sat);
  c.c[3] = static_cast<uint8_t>(bright);
  return c;
}

// Set bits of a mask as a pixel set.
PixelSet MaskSet(const RasterBitmap* m) {
  PixelSet s;
  for (int y = 0; y < m->height; ++y)
    for (int x = 0; x < m->width; ++x)
      if (GetBit(m, x, y)) s.insert({x, y});
  return s;
}

// A grey bitmap from rows of characters: '.' 0, '#' 255, digits d x 10.
RasterBitmap* GreyPicture(const std::vector<const char*>& rows) {
  // The width comes from the first string, so the list must not be empty and the strings must be
  // equally long.
  int h = static_cast<int>(rows.size()), w = static_cast<int>(strlen(rows[0]));
  RasterBitmap* b = Make(RASTER_GREY, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      char ch = rows[h - 1 - y][x];  // the first string is the top row
      Row(b, y)[x] = ch == '.' ? 0 : ch == '#' ? 255 : static_cast<uint8_t>((ch - '0') * 10);
    }
  return b;
}

// Collects the positions of mark with the same flip as GreyPicture, so a picture and its expected
// result can be written in the same layout.
PixelSet Expected(const std::vector<const char*>& rows, char mark) {
  PixelSet s;
  int h = static_cast<int>(rows.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; rows[h - 1 - y][x]; ++x)
      if (rows[h - 1 - y][x] == mark) s.insert({x, y});
  return s;
}

TEST(SeedFill, ZeroToleranceTakesTheConnectedExactColour) {
  std::vector<const char*> pic = {
      "..#....#1",
      "..#.##.#.",
      "..###..#.",
      "1.....##.",
  };
  Bitmap b(GreyPicture(pic));
  // Tolerances are relative to the seed's colour. With both at 0, the pixel of value 10 at (0, 0)
  // stays out although it touches the region.
  Style st(Tolerance(Grey(0), Grey(0)));
  RasterBitmap* m = RasterSeedFillMono(nullptr, b, st.s, 0, 3);
  ASSERT_NE(m, nullptr);
  std::vector<const char*> want = {
      "xx#xxxx#1",
      "xx#x##x#.",
      "xx###xx#.",
      "1xxxxx##.",
  };
  EXPECT_EQ(MaskSet(m), Expected(want, 'x'));
  RasterFreeBitmap(m);
  // A tolerance of 10 above takes the 10-valued pixels too.
  Style up(Tolerance(Grey(0), Grey(10)));
  m = RasterSeedFillMono(nullptr, b, up.s, 0, 3);
  EXPECT_TRUE(GetBit(m, 0, 0));
  EXPECT_FALSE(GetBit(m, 8, 3));  // its area is cut off by the wall
  RasterFreeBitmap(m);
}

TEST(SeedFill, CornerContactJoinsUnderRuleTwoOnly) {
  std::vector<const char*> pic = {
      "...#",
      "...#",
      "##.#",
      ".#.#",
  };
  // (0, 0) touches (1, 1)... only at corners through the wall gap? Build
  // two areas meeting diagonally.
  std::vector<const char*> diag = {
      "##..",
      "##..",
      "..##",
      "..##",
  };
  (void)pic;
  Bitmap b(GreyPicture(diag));
  // The seed lies on a block of 255, so the '#' pixels are what gets filled. The two blocks of
  // four meet at the corner between (1, 2) and (2, 1), and joining them gives eight pixels.
  for (int rule : {0, 1, 2}) {
    Style st(Tolerance(Grey(0), Grey(0), rule));
    RasterBitmap* m = RasterSeedFillMono(nullptr, b, st.s, 0, 3);
    ASSERT_NE(m, nullptr);
    PixelSet s = MaskSet(m);
    EXPECT_TRUE(s.count({0, 3}));
    EXPECT_EQ(s.count({3, 0}), rule == 2 ? 1u : 0u) << rule;
    EXPECT_EQ(s.size(), rule == 2 ? 8u : 4u) << rule;
    RasterFreeBitmap(m);
  }
}

TEST(SeedFill, SeedOutsideTheAllowedAreaOrBitmapFillsNothing) {
  Bitmap b(Make(RASTER_GREY, 6, 4));
  RunMask* clip = RasterCreateRunMask(6, 4);
  Bitmap bits(Make(RASTER_MONO, 6, 4));
  for (int y = 0; y < 4; ++y) Row(bits, y)[0] = 0x0C;  // columns 4-5
  RasterRunMaskFromBits(clip, bits->bits, bits->stride);
  RasterSetClipMask(b, clip);
  Style st(Tolerance(Grey(0), Grey(0)));
  Bitmap m(Make(RASTER_MONO, 6, 4));
  // A seed that cannot be filled is not an error: the call returns 1 and leaves the mask empty,
  // both for a clipped seed and for one outside the bitmap.
  EXPECT_EQ(RasterSeedFill(nullptr, m, b, st.s, 1, 1), 1);
  EXPECT_TRUE(MaskSet(m).empty());
  EXPECT_EQ(RasterSeedFill(nullptr, m, b, st.s, -1, 1), 1);
  EXPECT_EQ(RasterSeedFill(nullptr, m, b, st.s, 6, 1), 1);
  EXPECT_TRUE(MaskSet(m).empty());
  // Inside it the fill keeps to the allowed columns.
  EXPECT_EQ(RasterSeedFill(nullptr, m, b, st.s, 5, 1), 1);
  // Two allowed columns of four rows make eight. The count relies on the earlier calls having left
  // the shared mask empty.
  EXPECT_EQ(MaskSet(m).size(), 8u);
  for (auto [x, y] : MaskSet(m)) EXPECT_GE(x, 4);
}

TEST(SeedFill, TransparencyZeroStopsTheFill) {
  Bitmap b(Make(RASTER_RGB, 6, 3));
  RasterPlane* p = RasterCreatePlane(6, 3);
  RasterClearPlane(p, 200);
  // The colour is the same throughout, so the zero column at x = 3 is the one thing that can stop
  // the fill. Three columns by three rows remain on the seed's side.
  for (int y = 0; y < 3; ++y) p->data[y * p->stride + 3] = 0;
  RasterSetTransparencyPlane(b, p);
  Style st(Tolerance(Rgb(0, 0, 0), Rgb(0, 0, 0)));
  RasterBitmap* m = RasterSeedFillMono(nullptr, b, st.s, 0, 0);
  ASSERT_NE(m, nullptr);
  PixelSet s = MaskSet(m);
  EXPECT_EQ(s.size(), 9u);
  for (auto [x, y] : s) EXPECT_LT(x, 3);
  RasterFreeBitmap(m);
}

TEST(SeedFill, SeedAlreadySetStillExploresTheRowBelow) {
  Bitmap b(Make(RASTER_GREY, 5, 5));
  Style st(Tolerance(Grey(0), Grey(0)));
  Bitmap m(Make(RASTER_MONO, 5, 5));
  // The seed's bit is set beforehand. The fill must not take this as a sign that the work is done,
  // and has to reach rows 0 and 1 still.
  SetBit(m, 2, 2, true);
  ASSERT_EQ(RasterSeedFill(nullptr, m, b, st.s, 2, 2), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_TRUE(GetBit(m, x, y)) << x << "," << y;
}

TEST(SeedFill, HueRangeAcrossZero) {
  // Row 0: the seed colour (hue 10) everywhere; row 1: one colour of each
  // hue, joined to the region through row 0 when accepted.
  const int W = 360;
  Bitmap b(Make(RASTER_RGB, W, 2));
  std::vector<int> hues(W);
  for (int x = 0; x < W; ++x) {
    // Pixels are stored blue, green, red. Green 43 of 255 is 43 * 60 / 255, about 10 degrees.
    uint8_t* p0 = Row(b, 0) + 3 * x;
    p0[2] = 255, p0[1] = 43, p0[0] = 0;
    // Full saturation and brightness around the wheel.
    double h = x;
    int sector = static_cast<int>(h / 60), r = 0, g = 0, bl = 0;
    // Position within the 60 degree sector scaled to 0 to 255 and rounded: hue 75 is 15 into
    // sector 1, which gives 64, so red is 191 and green 255.
    int f = static_cast<int>((h - 60 * sector) * 255 / 60 + 0.5);
    switch (sector) {
      case 0: r = 255, g = f; break;
      case 1: r = 255 - f, g = 255; break;
      case 2: g = 255, bl = f; break;
      case 3: g = 255 - f, bl = 255; break;
      case 4: bl = 255, r = f; break;
      default: bl = 255 - f, r = 255; break;
    }
    uint8_t* p1 = Row(b, 1) + 3 * x;
    p1[2] = static_cast<uint8_t>(r), p1[1] = static_cast<uint8_t>(g), p1[0] = static_cast<uint8_t>(bl);
    int s, v;
    // The hue is read back from the rounded bytes, since it may differ from x, and the expectation
    // has to follow the colour actually stored.
    RasterHsbOf(r, g, bl, &hues[x], &s, &v);
  }
  int seedHue, s, v;
  RasterHsbOf(255, 43, 0, &seedHue, &s, &v);
  ASSERT_EQ(seedHue, 10);
  // 20 down and 5 up from hue 10 gives -10 to 15, which wraps to 350 to 359 and 0 to 15.
  // Saturation and brightness are left wide open.
  Style st(Tolerance(Hsb(20, 255, 255), Hsb(5, 255, 255)));
  RasterBitmap* m = RasterSeedFillMono(nullptr, b, st.s, 0, 0);
  ASSERT_NE(m, nullptr);
  for (int x = 0; x < W; ++x) {
    int h = hues[x];
    bool want = h >= 350 || h <= 15;
    EXPECT_EQ(GetBit(m, x, 1), want) << "hue " << h;
    EXPECT_TRUE(GetBit(m, x, 0));
  }
  RasterFreeBitmap(m);
}

TEST(SeedFill, ZeroHsbToleranceAcceptsTheSeedsOwnColour) {
  for (auto [r, g, bl] : {std::tuple{200, 100, 37}, {13, 240, 90}, {77, 78, 250}, {255, 254, 1}}) {
    Bitmap b(Make(RASTER_RGB, 4, 2));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        uint8_t* p = Row(b, y) + 3 * x;
        p[0] = static_cast<uint8_t>(bl), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(r);
      }
    // Pixel 3 starts at byte 9 and its green is the next byte. Flipping bit 0x40 changes green by
    // 64, for instance from 100 to 36, so seven of the eight pixels match.
    Row(b, 1)[9 + 1] = static_cast<uint8_t>(g ^ 0x40);  // pixel (3, 1) differs
    Style st(Tolerance(Hsb(0, 0, 0), Hsb(0, 0, 0)));
    RasterBitmap* m = RasterSeedFillMono(nullptr, b, st.s, 0, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MaskSet(m).size(), 7u) << r << "," << g << "," << bl;
    EXPECT_FALSE(GetBit(m, 3, 1));
    RasterFreeBitmap(m);
  }
}

TEST(SeedFill, PalettedSourcesTestEachIndex) {
  Palette pal(MakePalette({{0, 0, 0}, {10, 10, 10}, {200, 200, 200}}));
  Bitmap b(RasterCreatePalettedBitmap(pal.p, 4, 1, 4, 1, 0, 0));
  RasterFillBits(b, 0);
  // The left pixel is the high half of the byte, so the indices are 1, 1, 2, 1. The last pixel
  // matches the seed's colour but is cut off by index 2.
  Row(b, 0)[0] = 0x11;
  Row(b, 0)[1] = 0x21;
  Style st(Tolerance(Rgb(0, 0, 0), Rgb(0, 0, 0)));
  RasterBitmap* m = RasterSeedFillMono(nullptr, b, st.s, 0, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MaskSet(m), (PixelSet{{0, 0}, {1, 0}}));
  RasterFreeBitmap(m);
  // 8 bits: indices past the palette's count never match.
  Bitmap e(RasterCreatePalettedBitmap(pal.p, 4, 1, 8, 1, 0, 0));
  uint8_t idx[4] = {7, 7, 1, 7};
  std::copy(idx, idx + 4, Row(e, 0));
  // The tolerance is as wide as it can be, yet the seed's index 7 has no colour among the three
  // entries. The mask is still returned, but empty.
  Style wide(Tolerance(Rgb(255, 255, 255), Rgb(255, 255, 255)));
  m = RasterSeedFillMono(nullptr, e, wide.s, 0, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(MaskSet(m).empty());
  RasterFreeBitmap(m);
}

TEST(SeedFill, CmykAndOneBitSources) {
  Bitmap c(Make(RASTER_CMYK, 4, 1));
  uint8_t* p = Row(c, 0);
  for (int i = 0; i < 16; ++i) p[i] = 10;
  p[8 + 3] = 14;  // pixel 2, black 14
  ColourRecord zero{}, four{};
  zero.model = four.model = CLR_MODEL_CMYK255;
  // The seed's black is 10 and pixel 2 has 14, so a tolerance of 4 above just reaches it and lets
  // the fill pass on to pixel 3.
  four.c[3] = 4;
  Style exact(Tolerance(zero, zero));
  RasterBitmap* m = RasterSeedFillMono(nullptr, c, exact.s, 0, 0);
  EXPECT_EQ(MaskSet(m), (PixelSet{{0, 0}, {1, 0}}));
  RasterFreeBitmap(m);
  Style up(Tolerance(zero, four));
  m = RasterSeedFillMono(nullptr, c, up.s, 0, 0);
  EXPECT_EQ(MaskSet(m).size(), 4u);
  RasterFreeBitmap(m);
  Bitmap mono(Make(RASTER_MONO, 8, 1));
  Row(mono, 0)[0] = 0x1F;  // columns 3-7 set
  // The CMYK tolerance of zero is used on a one-bit source too, and selects the five set columns
  // around the seed.
  m = RasterSeedFillMono(nullptr, mono, exact.s, 5, 0);
  EXPECT_EQ(MaskSet(m).size(), 5u);
  RasterFreeBitmap(m);
}

TEST(SeedFill, RegionNeedingMoreThanTheFirstStackIsFilledCompletely) {
  // Row 1 alternates fillable and wall pixels: each of its 15,001 pieces
  // leaves spans on the stack at once.
  const int W = 30001;
  Bitmap b(Make(RASTER_GREY, W, 3));
  // Row 0 is open along its length and joins the 15,001 open pixels at the even columns of row 1.
  // Row 2 is solid wall, so nothing may be set there.
  for (int x = 0; x < W; ++x) {
    if (x % 2) Row(b, 1)[x] = 255;
    Row(b, 2)[x] = 255;
  }
  Style st(Tolerance(Grey(0), Grey(0)));
  RasterBitmap* m = RasterSeedFillMono(nullptr, b, st.s, 0, 0);
  ASSERT_NE(m, nullptr);
  size_t n = 0;
  for (int x = 0; x < W; ++x) {
    ASSERT_TRUE(GetBit(m, x, 0)) << x;
    ASSERT_EQ(GetBit(m, x, 1), x % 2 == 0) << x;
    n += GetBit(m, x, 2);
  }
  EXPECT_EQ(n, 0u);
  RasterFreeBitmap(m);
}

// The callback keeps its state in globals, so g_calls and g_stopAt must be set again before each
// fill. Calls are counted from 1, so a stop value of -1 is not reached.
int g_calls = 0, g_stopAt = -1;
uint32_t g_last[2];
int Progress(uint32_t done, uint32_t total, void*) {
  ++g_calls;
  g_last[0] = done, g_last[1] = total;
  // Returns 0 at call number g_stopAt, which asks the fill to stop, and 1 otherwise.
  return g_calls != g_stopAt;
}

TEST(SeedFill, ProgressIsReportedAndCanStopTheFill) {
  Bitmap b(Make(RASTER_GREY, 300, 300));
  // Odd rows are walls with a single gap, at column 0 for y = 1, 5, 9 and at column 299 for y = 3,
  // 7, 11. The fill has to wind from side to side, which gives it enough steps to report progress
  // more than once.
  for (int y = 1; y < 300; y += 2)
    for (int x = (y % 4 == 1 ? 1 : 0); x < 299 + (y % 4 == 1 ? 1 : 0); ++x) Row(b, y)[x] = 255;
  Style st(Tolerance(Grey(0), Grey(0)));
  Context c;
  c->progress = Progress;
  g_calls = 0;
  g_stopAt = -1;
  Bitmap m(Make(RASTER_MONO, 300, 300));
  ASSERT_EQ(RasterSeedFill(c, m, b, st.s, 0, 0), 1);
  EXPECT_GT(g_calls, 1);
  EXPECT_EQ(g_last[0], 100u);
  EXPECT_EQ(g_last[1], 100u);
  g_calls = 0;
  // Stopping at the second call works because the full run above is shown to make more than one.
  g_stopAt = 2;
  // A new mask, since the first already holds the finished region.
  Bitmap m2(Make(RASTER_MONO, 300, 300));
  EXPECT_EQ(RasterSeedFill(c, m2, b, st.s, 0, 0), 0);
}

}  // namespace
