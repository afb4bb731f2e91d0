// Pixels, spans, rectangle fills, coverage blending and rectangle outlines.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "raster/rbrect.h"
#include "tests/raster/draw/draw_fixture.h"

namespace {

using drawtest::Bitmap;
using drawtest::Context;
using drawtest::Grey;
using drawtest::Make;
using drawtest::Mono;
using drawtest::Rgb;
using drawtest::Row;

// Checks the pixel, span, rectangle and coverage painters by reading the stored bytes back.
// Painting one pixel at a time is the reference: spans and translucent fills must give the same
// bytes as their pixels, and opaque fills the same as the spans. The remaining tests use values
// worked out by hand for packed bits, nibbles and palette indices, and fix what the calls return
// for hidden, outside or missing targets. Bitmaps start out black, so a painted pixel shows
// against zero.
TEST(FillRect, OpaqueRgbStoresBlueGreenRedInTheBox) {
  Context c;
  Bitmap b(Make(RASTER_RGB, 4, 4));
  ColourRecord colour = Rgb(10, 20, 30);
  ASSERT_EQ(RasterFillRect(c, b, 0, 0, 2, 2, &colour), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint8_t* p = Row(b, y) + 3 * x;
      bool inside = x < 2 && y < 2;
      EXPECT_EQ(p[0], inside ? 30 : 0) << x << "," << y;
      EXPECT_EQ(p[1], inside ? 20 : 0);
      EXPECT_EQ(p[2], inside ? 10 : 0);
    }
}

TEST(FillRect, HalfOpacityBlendsLikeSinglePixelsAndOutsideChangesNothing) {
  Context c;
  RasterSetOpacity(c, 128);
  Bitmap a(Make(RASTER_RGB, 4, 4)), p(Make(RASTER_RGB, 4, 4));
  std::memset(a->bits, 200, a->imageSize);
  std::memset(p->bits, 200, p->imageSize);
  ColourRecord colour = Rgb(10, 20, 30);
  ASSERT_EQ(RasterFillRect(c, a, 1, 1, 2, 2, &colour), 1);
  // The same opacity 128 is passed by hand here, while the fill takes it from the context.
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 3; ++x) RasterPaintPixel(p, x, y, &colour, 128, 1, 0);
  EXPECT_EQ(drawtest::Bytes(a), drawtest::Bytes(p));
  // Byte 3 is the blue of column 1. Mixing 200 with 30 at half opacity gives about 115, so neither
  // old nor new value may appear.
  EXPECT_NE(Row(a, 1)[3], 200);  // blended, not left
  EXPECT_NE(Row(a, 1)[3], 30);   // and not stored opaque
  std::vector<uint8_t> before = drawtest::Bytes(a);
  // A rectangle wholly outside is a success that changes nothing; the span painters give 0 in that
  // case.
  EXPECT_EQ(RasterFillRect(c, a, 10, 10, 3, 3, &colour), 1);
  EXPECT_EQ(RasterFillRect(c, a, -5, 0, 3, 3, &colour), 1);
  EXPECT_EQ(drawtest::Bytes(a), before);
  EXPECT_EQ(RasterFillRect(nullptr, a, 0, 0, 1, 1, &colour), 0);
}

TEST(FillRect, OpaqueStoresEqualTheSpanPaintersForEveryStoredType) {
  // The direct stores must give what the span painters give (forced here by
  // a clip mask that keeps everything).
  for (int type : {RASTER_RGB, RASTER_CMYK, RASTER_GREY}) {
    Context c;
    Bitmap fast(Make(type, 13, 5)), slow(Make(type, 13, 5));
    RasterSetClipMask(slow, drawtest::ClipOf(13, 5, [](int, int) { return true; }));
    // Three different channel values, so that a swapped channel would show.
    ColourRecord colour = Rgb(10, 120, 230);
    RasterFillRect(c, fast, 2, 1, 9, 3, &colour);
    RasterFillRect(c, slow, 2, 1, 9, 3, &colour);
    EXPECT_EQ(drawtest::Bytes(fast), drawtest::Bytes(slow)) << type;
  }
}

TEST(Pixels, ReadingGivesRgbForBitsAndBlackOutside) {
  Bitmap b(Make(RASTER_MONO, 8, 2));
  drawtest::SetBit(b, 3, 1, true);
  ColourRecord c;
  ASSERT_EQ(RasterReadPixel(&c, b, 3, 1), 1);
  EXPECT_EQ(c.model, CLR_MODEL_RGB);
  EXPECT_EQ(c.c[0] + c.c[1] + c.c[2], 3 * 255);
  ASSERT_EQ(RasterReadPixel(&c, b, 2, 1), 1);
  EXPECT_EQ(c.c[0] + c.c[1] + c.c[2], 0);
  // Reading outside reports 0 but still fills the colour with black, so a caller that ignores the
  // result gets a defined value.
  EXPECT_EQ(RasterReadPixel(&c, b, 8, 0), 0);
  EXPECT_EQ(c.model, CLR_MODEL_RGB);
  EXPECT_EQ(c.c[0] + c.c[1] + c.c[2], 0);
}

TEST(Pixels, HiddenByTheClipMaskSucceedsAndPaintsNothing) {
  Bitmap b(Make(RASTER_GREY, 4, 4));
  RasterSetClipMask(b, drawtest::ClipOf(4, 4, [](int x, int) { return x < 2; }));
  ColourRecord white = Grey(255);
  EXPECT_EQ(RasterPaintPixel(b, 3, 1, &white, 255, 1, 0), 1);
  EXPECT_EQ(Row(b, 1)[3], 0);
  EXPECT_EQ(RasterPaintPixel(b, 1, 1, &white, 255, 1, 0), 1);
  EXPECT_EQ(Row(b, 1)[1], 255);
  // Column 4 is outside the bitmap, which gives 0; a pixel hidden by the mask gives 1.
  EXPECT_EQ(RasterPaintPixel(b, 4, 1, &white, 255, 1, 0), 0);
}

TEST(Pixels, XorOntoOneBitInvertsForWhiteAndLeavesForBlack) {
  Context c;
  RasterSetDisplayRop(c, 4);
  Bitmap b(Make(RASTER_MONO, 16, 1));
  b->bits[0] = 0xF0;
  ColourRecord white = Mono(1), black = Mono(0);
  RasterPaintPixel(b, 0, 0, &white, 255, 4, 0);
  RasterPaintPixel(b, 7, 0, &white, 255, 4, 0);
  RasterPaintPixel(b, 1, 0, &black, 255, 4, 0);
  // Column 0 is the highest bit. White clears it, 0xF0 to 0x70, and sets column 7, giving 0x71;
  // black leaves column 1 as it was.
  EXPECT_EQ(b->bits[0], 0x71);
  // The span painter does the same over a run; black leaves the row.
  ASSERT_EQ(RasterPaintHSpan(c, b, 0, 4, 8, &white), 1);
  // Columns 4 to 11 turn over: 0x71 with its low four bits inverted is 0x7E, and the high half of
  // the next byte goes from 0 to 0xF0.
  EXPECT_EQ(b->bits[0], 0x7E);
  EXPECT_EQ(b->bits[1], 0xF0);
  ASSERT_EQ(RasterPaintHSpan(c, b, 0, 0, 16, &black), 1);
  EXPECT_EQ(b->bits[0], 0x7E);
  EXPECT_EQ(b->bits[1], 0xF0);
}

TEST(Spans, FourBitSpanFromAnOddColumnKeepsTheColumnBefore) {
  Context c;
  Bitmap b(Make(RASTER_MAKE_FIXED16, 10, 1));
  ASSERT_EQ(b->bitsPerPixel, 4);
  std::memset(b->bits, 0x11, 5);
  ColourRecord index{};
  index.model = CLR_MODEL_PALINDEX;
  index.c[0] = 0xA;
  ASSERT_EQ(RasterPaintHSpan(c, b, 0, 3, 4, &index), 1);  // columns 3 .. 6
  // Two columns share a byte, the even one in the high half. Column 3 changes only the low half of
  // byte 1, columns 4 and 5 fill byte 2, and column 6 takes the high half of byte 3.
  EXPECT_EQ(b->bits[1], 0x1A);
  EXPECT_EQ(b->bits[2], 0xAA);
  EXPECT_EQ(b->bits[3], 0xA1);
  EXPECT_EQ(b->bits[4], 0x11);
  // A pixel at an even column takes the high nibble.
  index.c[0] = 0x5;
  RasterPaintPixel(b, 8, 0, &index, 255, 1, 0);
  EXPECT_EQ(b->bits[4], 0x51);
  // Other operations are refused on 4 bits.
  RasterSetDisplayRop(c, 4);
  // An operation that 4 bits do not support returns 0, the same as a span outside the bitmap.
  EXPECT_EQ(RasterPaintHSpan(c, b, 0, 0, 2, &index), 0);
}

TEST(Spans, OutsideTheBitmapGiveZero) {
  Context c;
  Bitmap b(Make(RASTER_GREY, 4, 4));
  ColourRecord white = Grey(255);
  EXPECT_EQ(RasterPaintHSpan(c, b, -1, 0, 4, &white), 0);
  EXPECT_EQ(RasterPaintHSpan(c, b, 0, 4, 4, &white), 0);
  // Starting at -4 with length 4 the span ends at column -1, just short of the bitmap.
  EXPECT_EQ(RasterPaintHSpan(c, b, 0, -4, 4, &white), 0);
  EXPECT_EQ(RasterPaintVSpan(c, b, 4, 0, 4, &white), 0);
  // Columns -2 to 1 are cut to 0 and 1: two pixels of 255 make 510, and column 2 must stay black.
  EXPECT_EQ(RasterPaintHSpan(c, b, 0, -2, 4, &white), 1);
  EXPECT_EQ(Row(b, 0)[0] + Row(b, 0)[1] + Row(b, 0)[2], 510);
}

// For every stored type, operation, opacity, merge mode and combination of
// plane and clip mask, a span equals its pixels painted one at a time.
TEST(Spans, EqualTheirPixelsPaintedOneByOne) {
  std::mt19937 rng(45);
  for (int type : {RASTER_RGB, RASTER_CMYK, RASTER_GREY})
    for (int rop = 1; rop <= 4; ++rop)
      for (int opacity : {255, 128})
        for (int merge : {0, 3})
          for (int extras = 0; extras < 4; ++extras) {
            Bitmap span(Make(type, 23, 3)), pixels(Make(type, 23, 3));
            // Both bitmaps start from the same random bytes, so blending works on real values and
            // equality at the end is meaningful.
            for (uint32_t i = 0; i < span->imageSize; ++i) span->bits[i] = pixels->bits[i] = rng() & 0xFF;
            // The two bits of extras stand for the transparency plane and the clip mask, giving
            // neither, each alone and both.
            if (extras & 1) {
              RasterPlane* a = RasterCreatePlane(23, 3);
              for (uint32_t i = 0; i < a->size; ++i) a->data[i] = rng() & 0xFF;
              RasterSetTransparencyPlane(span, a);
              // Each bitmap gets a plane of its own, so painting one cannot affect the other.
              RasterSetTransparencyPlane(pixels, RasterCopyPlane(a));
            }
            if (extras & 2) {
              // Blocks of three columns alternate. On row 1 columns 0 to 2 are hidden and 3 to 5
              // kept, so the span starts on a hidden pixel and has to break and resume.
              auto keep = [](int x, int y) { return ((x / 3) + y) % 2 == 0; };
              RasterSetClipMask(span, drawtest::ClipOf(23, 3, keep));
              RasterSetClipMask(pixels, drawtest::ClipOf(23, 3, keep));
            }
            Context c;
            RasterSetDisplayRop(c, rop);
            RasterSetOpacity(c, opacity);
            RasterSetMergeMode(c, merge);
            ColourRecord any = Rgb(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF), colour;
            // Converted once to the bitmap's own kind of colour, so both painters receive the same
            // value and a rounding difference in conversion cannot enter.
            RasterColourForBitmap(&colour, span, &any);
            ASSERT_EQ(RasterPaintHSpan(c, span, 1, 2, 19, &colour), 1);
            for (int x = 2; x < 21; ++x) RasterPaintPixel(pixels, x, 1, &colour, opacity, rop, merge);
            ASSERT_EQ(drawtest::Bytes(span), drawtest::Bytes(pixels))
                << "type " << type << " rop " << rop << " opacity " << opacity << " merge "
                << merge << " extras " << extras;
            // The vertical painter agrees with the pixels as well.
            ASSERT_EQ(RasterPaintVSpan(c, span, 5, 0, 3, &colour), 1);
            for (int y = 0; y < 3; ++y) RasterPaintPixel(pixels, 5, y, &colour, opacity, rop, merge);
            ASSERT_EQ(drawtest::Bytes(span), drawtest::Bytes(pixels));
          }
}

TEST(BlendCoverage, ZeroCoverageMovesHalfWayAndFullLeaves) {
  Bitmap b(Make(RASTER_GREY, 2, 1));
  Bitmap cov(Make(RASTER_GREY, 2, 1));
  // Coverage works the other way round from opacity: 255 leaves the pixel alone, while 0 mixes in
  // half the colour, 255 / 2 = 127.
  Row(cov, 0)[1] = 255;
  ColourRecord white = Grey(255);
  ASSERT_EQ(RasterBlendCoverage(b, 0, 0, cov, 0, 0, 2, 1, &white), 1);
  EXPECT_EQ(Row(b, 0)[0], 127);
  EXPECT_EQ(Row(b, 0)[1], 0);
}

TEST(BlendCoverage, AnAreaReachingPastTheBitmapIsClippedOnTheTargetSide) {
  // 4 x 3 grey rows are 4 bytes: a blend running past column 3 or row 2
  // would land in the next row or past the image.
  Bitmap b(Make(RASTER_GREY, 4, 3));
  Bitmap cov(Make(RASTER_GREY, 4, 4));
  ColourRecord white = Grey(255);
  // The 4 x 4 area starting at (2, 1) keeps only columns 2 and 3 of rows 1 and 2.
  ASSERT_EQ(RasterBlendCoverage(b, 2, 1, cov, 0, 0, 4, 4, &white), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Row(b, y)[x], (x >= 2 && y >= 1) ? 127 : 0) << x << "," << y;
  // Negative target corners move into the coverage.
  Bitmap c2(Make(RASTER_GREY, 4, 3));
  Row(cov, 3)[3] = 255;
  // Cutting three columns and rows from the target must move the coverage start by the same
  // amount, so (0, 0) reads coverage (3, 3). Reading (0, 0) instead would find 0 and paint 127.
  ASSERT_EQ(RasterBlendCoverage(c2, -3, -3, cov, 0, 0, 4, 4, &white), 1);
  EXPECT_EQ(Row(c2, 0)[0], 0);  // coverage (3, 3) is full: left
  EXPECT_EQ(Row(c2, 0)[1], 0);
  EXPECT_EQ(RasterBlendCoverage(c2, 100, 100, cov, 0, 0, 4, 4, &white), 1);
}

TEST(DrawRect, XorOutlineInvertsEveryBorderPixelOnce) {
  struct Case {
    // Includes a single column, a single row and boxes two pixels thick, where opposite sides meet
    // or nothing lies between them.
    int x, y, w, h;
  } cases[] = {{1, 1, 6, 4}, {0, 0, 8, 2}, {2, 2, 1, 3}, {1, 3, 5, 1}, {3, 0, 2, 2}};
  for (const Case& k : cases) {
    Context c;
    drawtest::SetOutline(c);
    RasterSetDisplayRop(c, 4);
    ColourRecord white = Grey(255);
    RasterSwapSecondColour(nullptr, c, &white);
    Bitmap b(Make(RASTER_GREY, 10, 8));
    RasterPoint corner{k.x, k.y};
    ASSERT_EQ(RasterDrawRect(c, b, &corner, k.w, k.h), 1);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) {
        bool in = x >= k.x && x < k.x + k.w && y >= k.y && y < k.y + k.h;
        bool border = in && (x == k.x || x == k.x + k.w - 1 || y == k.y || y == k.y + k.h - 1);
        // On black, XOR with white gives 255 after one painting and 0 after two, so a corner
        // shared by two sides would show as a hole.
        EXPECT_EQ(Row(b, y)[x], border ? 255 : 0) << k.x << "," << k.y << " " << x << "," << y;
      }
  }
}

TEST(DrawRect, UniformStyleFillsWithStopZeroAndMissingStyleOutlines) {
  Context c;
  drawtest::SetUniform(c, Grey(90));
  Bitmap b(Make(RASTER_GREY, 6, 6));
  RasterPoint corner{1, 1};
  ASSERT_EQ(RasterDrawRect(c, b, &corner, 3, 2), 1);
  EXPECT_EQ(drawtest::Painted(b).size(), 6u);
  EXPECT_EQ(Row(b, 2)[3], 90);
  // Without a style the rectangle is outlined in the second colour. A 4 x 4 box has 16 pixels less
  // the 2 x 2 inside, which makes 12.
  RasterFreeFill(RasterSetFillStyle(c, nullptr));
  Bitmap o(Make(RASTER_GREY, 6, 6));
  ColourRecord white = Grey(255);
  RasterSwapSecondColour(nullptr, c, &white);
  ASSERT_EQ(RasterDrawRect(c, o, &corner, 4, 4), 1);
  EXPECT_EQ(drawtest::Painted(o).size(), 12u);
  EXPECT_EQ(Row(o, 2)[2], 0);
}

TEST(Scratch, LikeTheModelAndPointTest) {
  Bitmap model(Make(RASTER_CMYK, 5, 5));
  // Kind of pixel comes from the model, size from the arguments; the result has its own release
  // call.
  RasterBitmap* s = RasterCreateScratchBitmap(model, 7, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, RASTER_CMYK);
  EXPECT_EQ(s->width, 7);
  EXPECT_EQ(s->height, 3);
  EXPECT_TRUE(RasterPointInBitmap(s, 6, 2));
  EXPECT_FALSE(RasterPointInBitmap(s, 7, 0));
  EXPECT_FALSE(RasterPointInBitmap(s, 0, -1));
  EXPECT_EQ(RasterFreeScratchBitmap(s), 1);
}

}  // namespace

namespace {

TEST(Pixels, PalettedDepthsStoreTheIndex) {
  drawtest::Palette pal(drawtest::MakePalette({{0, 0, 0}, {255, 255, 255}, {255, 0, 0}}));
  ColourRecord red = drawtest::Rgb(250, 5, 5), white = drawtest::Rgb(255, 255, 255);
  RasterBitmap* eight = RasterCreatePalettedBitmap(pal, 4, 1, 8, 1, 0, 0);
  RasterFillBits(eight, 0);
  EXPECT_EQ(RasterPaintPixel(eight, 2, 0, &red, 255, 1, 0), 1);
  // The colour (250, 5, 5) is not in the palette and takes the nearest entry, index 2.
  EXPECT_EQ(eight->bits[2], 2);
  ColourRecord read;
  ASSERT_EQ(RasterReadPixel(&read, eight, 2, 0), 1);
  // Reading returns the palette's colour, not the one painted. Blue comes first in c, so red is
  // c[2].
  EXPECT_EQ(read.c[2], 255);
  EXPECT_EQ(read.c[1], 0);
  RasterFreeBitmap(eight);
  drawtest::Palette bw(drawtest::MakePalette({{0, 0, 0}, {255, 255, 255}}));
  RasterBitmap* one = RasterCreatePalettedBitmap(bw, 16, 1, 1, 1, 0, 0);
  RasterFillBits(one, 0);
  EXPECT_EQ(RasterPaintPixel(one, 9, 0, &white, 255, 4, 0), 1);
  // Column 9 is the second bit of byte 1, 0x40. XOR of white's index 1 onto 0 sets it.
  EXPECT_EQ(one->bits[1], 0x40);
  Context c;
  ColourRecord index;
  // The span painter is handed a colour already turned into the bitmap's index, whereas
  // RasterPaintPixel above took the RGB colour itself.
  RasterColourForDrawing(&index, one, &white);
  EXPECT_EQ(RasterPaintHSpan(c, one, 0, 0, 3, &index), 1);
  EXPECT_EQ(one->bits[0], 0xE0);
  RasterFreeBitmap(one);
}

TEST(Pixels, LogicalPixelCallsMoveThePosition) {
  Context c;
  Bitmap b(Make(RASTER_GREY, 8, 8));
  ColourRecord grey = Grey(77);
  ASSERT_EQ(RasterSetPixel(c, b, &grey, 3, 5), 1);
  EXPECT_EQ(Row(b, 5)[3], 77);
  ColourRecord out;
  // Takes no coordinates: it finds 77 only because RasterSetPixel left the position at (3, 5).
  ASSERT_EQ(RasterGetPixelAtPosition(&out, c, b), 1);
  EXPECT_EQ(out.c[0], 77);
  ASSERT_EQ(RasterGetPixel(&out, c, b, 0, 0), 1);
  EXPECT_EQ(out.c[0], 0);
  EXPECT_EQ(RasterGetPixel(&out, nullptr, b, 0, 0), 0);
  // A failed call clears the model, so the colour left from the read before cannot be mistaken for
  // a new one.
  EXPECT_EQ(out.model, 0);
}

}  // namespace
