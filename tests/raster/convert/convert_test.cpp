// RasterConvertBitmap's checks and dispatch, the type workers and the
// threshold copy of grey into one bit.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbdither.h"
#include "raster/rbfixpal.h"
#include "tests/raster/convert/fixture.h"

using namespace convtest;

namespace {

// Owns a context with the given dither mode for the length of a scope. The conversion operator
// merely lends the pointer, so the engine calls must not free it.
struct Context {
  RasterContext* c = RasterCreateContext();
  explicit Context(int mode) { RasterSetDitherMode(c, mode); }
  ~Context() { RasterFreeContext(c); }
  operator RasterContext*() const { return c; }
};

// A small picture with some variety: a diagonal ramp in each channel.
void Picture(RasterBitmap* b) {
  // The different factors make the channels wrap at 256 in different places, so neighbouring
  // pixels and swapped channels are easy to tell apart.
  for (int y = 0; y < b->height; ++y)
    for (int x = 0; x < b->width; ++x)
      SetRgb(b, x, y, (x * 37 + y * 11) & 255, (x * 13 + y * 29) & 255, (x * 7 + y * 53) & 255);
}

// The edges are inclusive and the larger y comes second. For example, (2, 0, 19, 5) becomes {2, 4,
// 20, 0}.
RasterRect RectOf(int x, int y, int w, int h) { return RasterRect{x, y + h - 1, x + w - 1, y}; }

}  // namespace

TEST(ConvertChecks, RectanglesMustFitBothBitmaps) {
  Bitmap t(Make(RASTER_GREY, 10, 6)), s(Make(RASTER_GREY, 8, 8));
  // The cases sit on both sides of the limits: 2 + 8 = 10 just fits the target width, 3 + 8 = 11
  // does not. An empty rectangle is accepted, a negative width is not, and the last case checks
  // that a start near the largest int is refused although its sum with the width does not fit an
  // int.
  struct Case {
    int x, y, sx, sy, w, h, ok;
  } cases[] = {{2, 0, 0, 0, 8, 6, 1},  {3, 0, 0, 0, 8, 6, 0},  {0, 0, 0, -1, 2, 2, 0},
               {0, 0, 0, 2, 4, 6, 1},  {0, 0, 0, 3, 4, 6, 0},  {-1, 0, 0, 0, 1, 1, 0},
               {0, 0, 0, 0, 0, 0, 1},  {0, 0, 0, 0, -1, 1, 0}, {0, 0, 0x7FFFFFFF, 0, 2, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(RasterCheckConvertRects(t, c.x, c.y, s, c.sx, c.sy, c.w, c.h), c.ok) << c.x << c.sy;
    // The conversion must agree with the separate check, so an empty rectangle counts as success
    // here too.
    EXPECT_EQ(RasterConvertBitmap(nullptr, t, c.x, c.y, s, c.sx, c.sy, c.w, c.h), c.ok);
  }
  EXPECT_EQ(RasterConvertBitmap(nullptr, nullptr, 0, 0, s, 0, 0, 1, 1), 0);
}

TEST(ConvertDispatch, RgbToMonoUnditheredModesAreTheCopyBlit) {
  Bitmap src(Make(RASTER_RGB, 21, 5));
  Picture(src);
  // Both targets start with the same bit pattern. As the whole buffers are compared later, a
  // change outside the rectangle would show as well.
  Bitmap want(Make(RASTER_MONO, 24, 5, 0x5A));
  // The target starts at x = 2 and the source at 0, so the bits do not line up at byte borders.
  const RasterRect d = RectOf(2, 0, 21 - 2, 5), s = RectOf(0, 0, 21 - 2, 5);
  ASSERT_EQ(RasterCopyBlit(nullptr, want, &d, src, &s, 0), 1);
  // Modes 0, 7 and 99 have no dither routine for this pair of types and must fall back to the
  // result of mode 1.
  for (int mode : {1, 0, 7, 99}) {
    Context ctx(mode);
    Bitmap out(Make(RASTER_MONO, 24, 5, 0x5A));
    ASSERT_EQ(RasterConvertBitmap(ctx, out, 2, 0, src, 0, 0, 19, 5), 1);
    EXPECT_EQ(Bytes(out), Bytes(want)) << mode;
  }
  // No context: the same undithered result.
  Bitmap out(Make(RASTER_MONO, 24, 5, 0x5A));
  ASSERT_EQ(RasterConvertBitmap(nullptr, out, 2, 0, src, 0, 0, 19, 5), 1);
  EXPECT_EQ(Bytes(out), Bytes(want));
}

TEST(ConvertDispatch, ClusteredPatternIsAnchoredAtTheRectangle) {
  Bitmap src(Make(RASTER_GREY, 16, 16));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) Row(src, y)[x] = static_cast<uint8_t>(8 * x + 4 * y);
  Context ctx(4);
  Bitmap a(Make(RASTER_MONO, 24, 16)), b(Make(RASTER_MONO, 24, 16));
  ASSERT_EQ(RasterConvertBitmap(ctx, a, 0, 0, src, 0, 0, 16, 16), 1);
  // The same picture is converted again three pixels to the right. If the pattern followed the
  // bitmap's coordinates instead of the rectangle's corner, the dots would differ between the two.
  ASSERT_EQ(RasterConvertBitmap(ctx, b, 3, 0, src, 0, 0, 16, 16), 1);
  int set = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(GetBit(a, x, y), GetBit(b, x + 3, y)) << x << " " << y;
      set += GetBit(a, x, y);
    }
  // An all-black or all-white result would pass the comparison above without proving anything, so
  // both values must occur.
  EXPECT_GT(set, 0);
  EXPECT_LT(set, 256);
}

TEST(ConvertDispatch, PalettedSourcesIntoOneBit) {
  Palette p(MakePalette({{0, 0, 0}, {255, 255, 255}, {100, 100, 100}, {200, 200, 200}}));
  Bitmap src(MakePaletted(p, 4, 1, 4));
  src->bits[0] = 0x01;  // indices 0, 1, 2, 3
  src->bits[1] = 0x23;
  Bitmap out(Make(RASTER_MONO, 8, 1, 0));
  Context three(3);
  // Mode 3 has no way from a palette into one bit. The call must fail and leave the target alone,
  // not fall back to another mode.
  EXPECT_EQ(RasterConvertBitmap(three, out, 0, 0, src, 0, 0, 4, 1), 0);
  EXPECT_EQ(out->bits[0], 0);
  Context one(1);
  ASSERT_EQ(RasterConvertBitmap(one, out, 0, 0, src, 0, 0, 4, 1), 1);
  // The bits are 0101: the grey of 200 passes the limit, the grey of 100 does not.
  EXPECT_EQ(out->bits[0], 0x50);  // luminance above 127: entries 1 and 3
}

TEST(ConvertDispatch, PalettedTargetsByMode) {
  Bitmap src(Make(RASTER_RGB, 16, 4));
  Picture(src);
  // Mode 5 into an 8-bit general palette is the undithered copy blit.
  Palette p(MakePalette({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}));
  Bitmap want(MakePaletted(p, 16, 4, 8, 0xEE)), got(MakePaletted(p, 16, 4, 8, 0xEE));
  const RasterRect r = RectOf(0, 0, 16, 4);
  // This gives the reference result; the conversion must match it in the padding bytes too, which
  // is why both bitmaps start with the same fill.
  ASSERT_EQ(RasterCopyBlit(nullptr, want, &r, src, &r, 0), 1);
  Context five(5);
  ASSERT_EQ(RasterConvertBitmap(five, got, 0, 0, src, 0, 0, 16, 4), 1);
  EXPECT_EQ(Bytes(got), Bytes(want));
  // Mode 3 into a 4-bit general palette: no routine, and the copy blit
  // refuses 4-bit targets.
  Bitmap four(MakePaletted(p, 16, 4, 4, 0xEE));
  Context three(3);
  EXPECT_EQ(RasterConvertBitmap(three, four, 0, 0, src, 0, 0, 16, 4), 0);
  // The refusal has to come before anything is written, so the fill must still be whole.
  for (uint8_t b : Bytes(four)) ASSERT_EQ(b, 0xEE);
  // Mode 6 writes sixteen-colour indices whatever the 8-bit palette.
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  for (RasterPalette* palette : {static_cast<RasterPalette*>(p), static_cast<RasterPalette*>(fixed)}) {
    // The fill of 0xEE is above 15, so a pixel that was skipped would fail the check just as a
    // wrong index would.
    Bitmap out(MakePaletted(palette, 16, 4, 8, 0xEE));
    Context six(6);
    ASSERT_EQ(RasterConvertBitmap(six, out, 0, 0, src, 0, 0, 16, 4), 1);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_LT(Row(out, y)[x], 16);
  }
}

TEST(ConvertDispatch, SharedPaletteIsAPlainRemapInEveryMode) {
  Palette p(MakePalette({{0, 0, 0}, {250, 10, 10}, {10, 250, 10}, {128, 128, 128}}));
  // Source and target use the same palette object, which is what leads to the plain remap.
  Bitmap src(MakePaletted(p, 8, 3, 8)), out(MakePaletted(p, 8, 3, 8, 0xEE));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) Row(src, y)[x] = static_cast<uint8_t>((x + y) % 4);
  Context two(2);
  // Mode 2 would otherwise dither. With a shared palette each pixel has an exact match, so the
  // indices must come out unchanged.
  ASSERT_EQ(RasterConvertBitmap(two, out, 0, 0, src, 0, 0, 8, 3), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Row(out, y)[x], Row(src, y)[x]);
}

// The conversion runs in two steps under one progress range. The first step takes three fifths of
// it, so some report must hit that border exactly, and the second carries on from there to the
// total.
TEST(ConvertDispatch, CmykIntoOneBitReportsThreeFifthsDuringTheFirstStep) {
  Bitmap src(Make(RASTER_CMYK, 12, 40, 0));  // no ink: white
  Bitmap out(Make(RASTER_MONO, 16, 40, 0));
  Context ctx(2);
  std::vector<std::pair<uint32_t, uint32_t>> reports;
  // A lambda without captures converts to the plain function pointer the context holds; the list
  // of reports travels through the data pointer.
  ctx.c->progress = [](uint32_t done, uint32_t total, void* data) {
    static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(data)->push_back({done, total});
    return 1;
  };
  ctx.c->progressData = &reports;
  ASSERT_EQ(RasterConvertBitmap(ctx, out, 0, 0, src, 0, 0, 12, 40), 1);
  ASSERT_FALSE(reports.empty());
  const uint32_t total = reports.front().second;
  bool sawFirstEnd = false;
  for (size_t k = 0; k < reports.size(); ++k) {
    EXPECT_EQ(reports[k].second, total);
    // The change from the first step to the second must not make the progress jump back.
    if (k) {
      EXPECT_GE(reports[k].first, reports[k - 1].first);
    }
    // Cross-multiplying tests done / total = 3 / 5 without rounding, and 64 bits keep the products
    // from overflowing.
    if (static_cast<uint64_t>(reports[k].first) * 5 == static_cast<uint64_t>(total) * 3)
      sawFirstEnd = true;
  }
  EXPECT_TRUE(sawFirstEnd);
  EXPECT_EQ(reports.back().first, total);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_TRUE(GetBit(out, x, y));
  // The list was declared after the context and is destroyed before it, so the callback is removed
  // while both still exist.
  ctx.c->progress = nullptr;
}

TEST(ConvertDispatch, StopFromProgressGivesZero) {
  Bitmap src(Make(RASTER_GREY, 8, 40, 128)), out(Make(RASTER_MONO, 8, 40, 0));
  Context ctx(2);
  // The callback refuses at its first report, and the conversion has to pass that on as a 0
  // instead of finishing.
  ctx.c->progress = [](uint32_t, uint32_t, void*) { return 0; };
  EXPECT_EQ(RasterConvertBitmap(ctx, out, 0, 0, src, 0, 0, 8, 40), 0);
}

TEST(ConvertDispatch, PixelsPastThePaletteCountReadPaddedEntries) {
  // Entries past the count are black padding: no table reads outside its
  // 256 values, whatever the pixel.
  Palette p(MakePalette({{255, 255, 255}, {255, 255, 255}}));
  Bitmap src(MakePaletted(p, 4, 1, 8));
  // With two entries in the palette, 1 is the last real index, while 2 and 255 lie past the count.
  src->bits[0] = 1;
  src->bits[1] = 2;
  src->bits[2] = 255;
  src->bits[3] = 0;
  Bitmap grey(Make(RASTER_GREY, 4, 1, 0xEE));
  ASSERT_EQ(RasterConvertBitmap(nullptr, grey, 0, 0, src, 0, 0, 4, 1), 1);
  EXPECT_EQ(grey->bits[0], 255);
  EXPECT_EQ(grey->bits[1], 0);
  EXPECT_EQ(grey->bits[2], 0);
  Bitmap mono(Make(RASTER_MONO, 8, 1, 0));
  ASSERT_EQ(RasterConvertBitmap(nullptr, mono, 0, 0, src, 0, 0, 4, 1), 1);
  // The bits are 1001: the pixels with indices 1 and 0 are white, the two past the count black.
  EXPECT_EQ(mono->bits[0], 0x90);
  Bitmap cmyk(Make(RASTER_CMYK, 4, 1, 0xEE));
  ASSERT_EQ(RasterConvertBitmap(nullptr, cmyk, 0, 0, src, 0, 0, 4, 1), 1);
  // The black ink of the two padded pixels is compared with each other, not with a number, since
  // the amount depends on the colour conversion.
  EXPECT_EQ(Row(cmyk, 0)[4 + 3], Row(cmyk, 0)[8 + 3]);  // both black
}

// Workers.

TEST(ConvertWorkers, MonoToMonoOnIndexOneSetsTheRectangle) {
  Palette src(MakePalette({{0, 0, 0}, {255, 255, 255}}));
  Palette dst(MakePalette({{0, 0, 0}, {255, 255, 255}}));
  // The fill 0x0F puts both pixel values into each source byte, so both table entries are used.
  Bitmap s(MakePaletted(src, 16, 2, 1, 0x0F));
  // Both source values nearest to target entry 1.
  RasterSetPaletteEntry(src, 0, 250, 250, 250);
  Bitmap t(MakePaletted(dst, 24, 2, 1, 0x00));
  Context one(1);
  ASSERT_EQ(RasterConvertBitmap(one, t, 5, 0, s, 0, 0, 10, 2), 1);
  for (int y = 0; y < 2; ++y) {
    // Ten pixels from x = 5 cover bits 5 to 14: three in the first byte (00000111) and seven in
    // the second (11111110). Bit 15 lies outside and stays clear.
    EXPECT_EQ(Row(t, y)[0], 0x07);
    EXPECT_EQ(Row(t, y)[1], 0xFE);
    EXPECT_EQ(Row(t, y)[2], 0x00);
  }
}

TEST(ConvertWorkers, MonoToNibblesAtOddX) {
  Palette src(MakePalette({{0, 0, 0}, {255, 255, 255}}));
  Palette vga(RasterCreatePalette(RASTER_PAL_FIXED16, 0));
  Bitmap s(MakePaletted(src, 8, 1, 1, 0xA0));  // 1 0 1 0 0 0 0 0
  Bitmap t(MakePaletted(vga, 8, 1, 4, 0x99));
  // The source pixels 1 0 1 become the indices 15, 0 and 15. From x = 1 they fill the low half of
  // the first byte and both halves of the second, giving 0x9F and 0x0F.
  ASSERT_EQ(RasterConvertBitmap(nullptr, t, 1, 0, s, 0, 0, 3, 1), 1);
  EXPECT_EQ(t->bits[0], 0x9F);  // the high nibble of the first byte kept
  EXPECT_EQ(t->bits[1], 0x0F);
  EXPECT_EQ(t->bits[2], 0x99);
}

TEST(ConvertWorkers, RgbIntoPaletted) {
  Bitmap src(Make(RASTER_RGB, 4, 1));
  SetRgb(src, 0, 0, 10, 200, 30);
  SetRgb(src, 1, 0, 255, 0, 0);
  SetRgb(src, 2, 0, 0, 0, 0);
  SetRgb(src, 3, 0, 250, 250, 250);
  // Three entries cannot make a 1-bit target: 0, nothing written.
  Palette two(MakePalette({{0, 0, 0}, {255, 255, 255}}));
  Palette three(MakePalette({{0, 0, 0}, {255, 0, 0}, {255, 255, 255}}));
  Bitmap mono(MakePaletted(two, 8, 1, 1, 0x5A));
  ASSERT_NE(mono.b, nullptr);
  // The pointer is replaced directly to reach the worker with a palette that does not suit one
  // bit. The palettes are declared before the bitmap and so outlive it.
  mono->palette = three;  // borrowed, as the bitmap's own was
  EXPECT_EQ(RasterRgbToPalettedPlain(nullptr, mono, 0, 0, src, 0, 0, 4, 1), 0);
  EXPECT_EQ(mono->bits[0], 0x5A);
  // Kind 5 takes the formula even when its entries changed.
  Palette fixed(RasterCreatePalette(RASTER_PAL_FIXED236, 0));
  // Blackening an entry would mislead a search through the colours, but this kind of palette is
  // computed from its fixed layout and must not notice.
  RasterSetPaletteEntry(fixed, 180, 0, 0, 0);
  Bitmap f(MakePaletted(fixed, 4, 1, 8, 0xEE));
  ASSERT_EQ(RasterConvertBitmap(nullptr, f, 0, 0, src, 0, 0, 4, 1), 1);
  EXPECT_EQ(f->bits[1], RasterNearestFixedIndex(255, 0, 0));
  EXPECT_EQ(f->bits[0], RasterNearestFixedIndex(10, 200, 30));
  // RGB leaves a palette without a map as it was; grey attaches one.
  Palette general(MakePalette({{0, 0, 0}, {255, 0, 0}, {0, 200, 0}, {255, 255, 255}}));
  Bitmap g8(MakePaletted(general, 4, 1, 8, 0xEE));
  // This step must come before the grey one below: both use the same palette, and once a map is
  // attached the check for state 0 would no longer hold.
  ASSERT_EQ(RasterRgbToPalettedPlain(nullptr, g8, 0, 0, src, 0, 0, 4, 1), 1);
  EXPECT_EQ(general->mapState, 0);
  // The nearest entries are green 2, red 1, black 0 and, for the 250 grey, white 3.
  const uint8_t want[4] = {2, 1, 0, 3};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(g8->bits[x], want[x]);
  Bitmap grey(Make(RASTER_GREY, 4, 1, 250));
  ASSERT_EQ(RasterGreyToPalettedPlain(nullptr, g8, 0, 0, grey, 0, 0, 4, 1), 1);
  EXPECT_EQ(general->mapState, 1);
  EXPECT_EQ(g8->bits[0], 3);
}

TEST(ConvertWorkers, FourBitTargetAtOddXKeepsTheHighNibble) {
  Palette general(MakePalette({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}}));
  Bitmap src(Make(RASTER_RGB, 3, 1));
  FillRgb(src, 0, 255, 0);
  Bitmap t(MakePaletted(general, 8, 1, 4, 0xBB));
  // Three pixels from x = 3 cover the low half of byte 1 and all of byte 2. Green is index 2, so
  // byte 1 becomes 0xB2 with its high half kept.
  ASSERT_EQ(RasterConvertBitmap(nullptr, t, 3, 0, src, 0, 0, 3, 1), 1);
  EXPECT_EQ(t->bits[0], 0xBB);
  EXPECT_EQ(t->bits[1], 0xB2);
  EXPECT_EQ(t->bits[2], 0x22);
  EXPECT_EQ(t->bits[3], 0xBB);
}

TEST(ConvertWorkers, PalettedIntoRgbGreyAndBack) {
  Palette p(MakePalette({{10, 20, 30}, {200, 100, 50}}));
  for (int bits : {1, 4, 8}) {
    Bitmap s(MakePaletted(p, 4, 1, bits, 0));
    // Pixels 1, 0, 1, 0.
    if (bits == 1) s->bits[0] = 0xA0;
    // Two pixels share a byte with the first in the high half, so 0x10 twice gives 1, 0, 1, 0.
    if (bits == 4) s->bits[0] = s->bits[1] = 0x10;
    if (bits == 8) s->bits[0] = s->bits[2] = 1;
    Bitmap rgb(Make(RASTER_RGB, 4, 1)), grey(Make(RASTER_GREY, 4, 1));
    ASSERT_EQ(RasterConvertBitmap(nullptr, rgb, 0, 0, s, 0, 0, 4, 1), 1);
    ASSERT_EQ(RasterConvertBitmap(nullptr, grey, 0, 0, s, 0, 0, 4, 1), 1);
    // RGB rows hold blue first: entry 1, (200, 100, 50), reads as 50 at byte 0 and 200 at byte 2.
    const uint8_t* r = Row(rgb, 0);
    EXPECT_EQ(r[0], 50);
    EXPECT_EQ(r[2], 200);
    EXPECT_EQ(r[3], 30);
    EXPECT_EQ(r[5], 10);
    // Grey weighs blue, green and red as 1, 6 and 3 tenths: (50 + 600 + 600) / 10 = 125, and 18
    // for the other entry.
    EXPECT_EQ(grey->bits[0], (50 + 6 * 100 + 3 * 200) / 10);
    EXPECT_EQ(grey->bits[1], (30 + 6 * 20 + 3 * 10) / 10);
  }
}

TEST(ConvertWorkers, CmykRoundTripOfPlainColours) {
  Bitmap rgb(Make(RASTER_RGB, 3, 1));
  SetRgb(rgb, 0, 0, 255, 255, 255);
  SetRgb(rgb, 1, 0, 0, 0, 0);
  SetRgb(rgb, 2, 0, 255, 0, 0);
  Bitmap cmyk(Make(RASTER_CMYK, 3, 1, 0xEE)), back(Make(RASTER_RGB, 3, 1, 0xEE));
  ASSERT_EQ(RasterConvertBitmap(nullptr, cmyk, 0, 0, rgb, 0, 0, 3, 1), 1);
  ASSERT_EQ(RasterConvertBitmap(nullptr, back, 0, 0, cmyk, 0, 0, 3, 1), 1);
  EXPECT_EQ(Row(back, 0)[0], 255);
  EXPECT_EQ(Row(back, 0)[4], 0);
  // Byte 8 is the red of the third pixel and byte 6 its blue. Full and empty channels must survive
  // the way through CMYK exactly, even though other colours may shift.
  EXPECT_EQ(Row(back, 0)[8], 255);
  EXPECT_EQ(Row(back, 0)[6], 0);
  // One bit into CMYK: black and white converted once.
  Bitmap mono(Make(RASTER_MONO, 8, 1, 0x80));
  Bitmap c2(Make(RASTER_CMYK, 2, 1, 0xEE)), grey(Make(RASTER_GREY, 2, 1, 0xEE));
  ASSERT_EQ(RasterConvertBitmap(nullptr, c2, 0, 0, mono, 0, 0, 2, 1), 1);
  ASSERT_EQ(RasterConvertBitmap(nullptr, grey, 0, 0, c2, 0, 0, 2, 1), 1);
  EXPECT_EQ(grey->bits[0], 255);
  EXPECT_EQ(grey->bits[1], 0);
}

TEST(CopyBitsRect, Thresholds) {
  Bitmap grey(Make(RASTER_GREY, 6, 2, 0));
  Row(grey, 0)[1] = 1;
  Row(grey, 1)[4] = 200;
  // A bit is set when the grey value reaches the threshold. At 0 all six pixels pass and fill bits
  // 1 to 6 (0x7E); at 1 just the two non-zero pixels pass, shifted right by the target x of 1,
  // giving 0x20 and 0x04; at 201 even the 200 fails.
  struct Case {
    int threshold;
    uint8_t row0, row1;
  } cases[] = {{0, 0x7E, 0x7E}, {1, 0x20, 0x04}, {201, 0x00, 0x00}};
  for (const Case& c : cases) {
    Bitmap mono(Make(RASTER_MONO, 8, 2, 0x81));
    ASSERT_EQ(RasterCopyBitsRect(mono, 1, 0, grey, 0, 0, 6, 2, c.threshold), 1);
    // The two outer bits lie outside the rectangle and must stay set at each threshold.
    EXPECT_EQ(Row(mono, 0)[0], c.row0 | 0x81) << c.threshold;
    EXPECT_EQ(Row(mono, 1)[0], c.row1 | 0x81) << c.threshold;
  }
  Bitmap mono(Make(RASTER_MONO, 8, 2, 0x81));
  // A rectangle wholly outside the target is clipped to nothing and still succeeds, whereas a
  // target that is not one bit deep is refused.
  EXPECT_EQ(RasterCopyBitsRect(mono, 20, 0, grey, 0, 0, 6, 2, 0), 1);
  EXPECT_EQ(Row(mono, 0)[0], 0x81);
  EXPECT_EQ(RasterCopyBitsRect(grey, 0, 0, grey, 0, 0, 6, 2, 0), 0);
}

TEST(ConvertDib, IntoAndOutOfAPackedDib) {
  // A 24-bit packed DIB of 2 x 1: header, then one row padded to 8 bytes.
  std::vector<uint8_t> dib(40 + 8, 0);
  // Header numbers are written byte by byte, lowest first, so the layout does not depend on the
  // machine or on alignment.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) dib[at + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  put32(0, 40);
  put32(4, 2);
  put32(8, 1);
  dib[12] = 1;   // planes
  dib[14] = 24;  // bits per pixel
  // The bytes run blue, green, red, so 0, 0, 255 is red. Two pixels take 6 bytes and the row is
  // padded to 8.
  const uint8_t pixels[6] = {0, 0, 255, 255, 255, 255};  // red, white
  std::memcpy(&dib[40], pixels, 6);
  Bitmap grey(Make(RASTER_GREY, 2, 1, 0xEE));
  ASSERT_EQ(RasterConvertFromDib(nullptr, grey, dib.data()), 1);
  // Pure red gives 3 * 255 / 10 = 76.5, cut to 76.
  EXPECT_EQ(grey->bits[0], 76);
  EXPECT_EQ(grey->bits[1], 255);
  // The pixel is changed first, so the bytes checked next can only come from the conversion back.
  Row(grey, 0)[0] = 10;
  // The DIB's own header tells the size and depth to write, so it must be filled in beforehand.
  // One grey value becomes three equal bytes.
  ASSERT_EQ(RasterConvertToDib(nullptr, dib.data(), grey), 1);
  EXPECT_EQ(dib[40], 10);
  EXPECT_EQ(dib[41], 10);
  EXPECT_EQ(dib[42], 10);
  EXPECT_EQ(RasterConvertFromDib(nullptr, grey, nullptr), 0);
}
