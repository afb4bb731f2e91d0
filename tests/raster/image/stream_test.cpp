/*
 * Exercises the engine's own bitmap stream format, the import of BMP files into it and the chunked
 * byte copiers. Tests build a bitmap, write it to an in-memory stream, rewind it, read it back and
 * compare, or damage the bytes first and expect a null result. A stream holds a 14-byte file
 * header, a 68-byte bitmap header, then the palette, the pixel rows, the transparency plane and
 * the clip mask, as far as the bitmap has them. Offsets stored in the bitmap header count from the
 * end of the file header, so 14 has to be added to index the whole stream.
 */
#include <gtest/gtest.h>

#include "raster/rbbitmap.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "raster/rbstream.h"
#include "tests/raster/image/imagefixture.h"
#include "tests/raster/rasterfixture.h"

using imagetest::Stream;
using imagetest::U16;
using imagetest::U32;
using rastertest::Bitmap;

namespace {

// A 4-bit paletted 5 x 3 bitmap with a 16-entry palette, a plane and a
// clip mask, every pixel and plane byte distinct.
RasterBitmap* RichBitmap(RasterPalette** palette) {
  *palette = RasterCreatePalette(RASTER_PAL_COLOUR, 16);
  // The three channels follow different rules, so swapped channels or shifted entries show up:
  // entry 2 is 32, 253, 6.
  for (int i = 0; i < 16; ++i) RasterSetPaletteEntry(*palette, i, i * 16, 255 - i, i * 3);
  RasterBitmap* b = RasterCreatePalettedBitmap(*palette, 5, 3, 4, 1, 2835000, 1417000);
  // The original palette goes back through the out parameter for the caller to hold, while the
  // bitmap gets its own copy, so the two can be released independently.
  b->palette = RasterCopyPalette(*palette);
  b->flags = 0x40;  // the copy belongs to the bitmap
  // The factor 37 is odd, so values cannot repeat within 256 bytes even though they wrap: byte 7
  // is 260, stored as 4.
  for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = static_cast<uint8_t>(i * 37 + 1);
  RasterPlane* plane = RasterCreatePlane(5, 3);
  for (uint32_t i = 0; i < plane->size; ++i) plane->data[i] = static_cast<uint8_t>(200 - i);
  RasterSetTransparencyPlane(b, plane);
  Bitmap mono(RasterCreateBitmap(RASTER_MONO, 5, 3, 0, 0));
  RasterFillBits(mono, 0);
  mono->bits[0] = 0xA0;              // row 0: pixels 0 and 2
  mono->bits[2 * mono->stride] = 0x78;  // row 2: pixels 1 to 4
  // The three mask rows cover different shapes: two separate runs, no run at all, and one run that
  // reaches the right edge.
  RasterSetClipMask(b, RasterRunMaskFromMono(mono));
  return b;
}

TEST(BitmapStream, LayoutOfPlainPalettedAndMaskedBitmaps) {
  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, 2, 2, 0, 0));
  uint32_t bits = 0, pal = 0, plane = 0, mask = 0;
  uint8_t header[68];
  // Two rows of 2 x 3 bytes, padded to 8 each, give 16 bytes of pixels: 14 + 68 + 16 = 98.
  EXPECT_EQ(RasterStreamLayout(rgb, 14, &bits, &pal, &plane, &mask, header, nullptr, nullptr), 98u);
  EXPECT_EQ(bits, 68u);
  // Offset 0 stands for a part that is absent, here the palette.
  EXPECT_EQ(RbLoad32(header + 44), 0u);
  EXPECT_EQ(RbLoad32(header + 48), 68u);
  Stream s;
  RasterFillBits(rgb, 7);
  ASSERT_EQ(RasterWriteBitmapStream(s, rgb), 1);
  std::string out = s.Bytes();
  ASSERT_EQ(out.size(), 98u);
  EXPECT_EQ(out.substr(0, 2), "RI");
  EXPECT_EQ(U32(out, 2), 98u);
  // This offset counts from the start of the stream, unlike the 68 in the bitmap header: 14 + 68 =
  // 82.
  EXPECT_EQ(U32(out, 10), 82u);

  rastertest::Palette p(RasterCreatePalette(RASTER_PAL_COLOUR, 16));
  Bitmap four(RasterCreatePalettedBitmap(p, 8, 2, 4, 1, 0, 0));
  RasterStreamLayout(four, 14, &bits, &pal, nullptr, nullptr, header, nullptr, nullptr);
  // The palette part is 48 bytes of entries (16 x 3) plus 12 more, and it pushes the pixel rows
  // from 68 to 128.
  EXPECT_EQ(pal, 60u);
  EXPECT_EQ(bits, 128u);
  EXPECT_EQ(RbLoad32(header + 44), 68u);

  Bitmap grey(RasterCreateBitmap(RASTER_GREY, 4, 4, 0, 0));
  uint32_t plainTotal = RasterStreamLayout(grey, 14, &bits, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr);
  RasterSetTransparencyPlane(grey, RasterCreatePlane(4, 4));
  uint8_t maskData[12] = {};
  RunMask* m = RasterCreateRunMask(4, 4);
  // The mask's own block is swapped for one of exactly 12 bytes, so that the expected total does
  // not depend on how an empty mask is encoded. The new block comes from the engine's allocator
  // because the mask takes it over.
  RasterFreeBlock(m->data);
  m->data = static_cast<uint8_t*>(RasterAlloc(12));
  m->dataSize = 12;
  std::memcpy(m->data, maskData, 12);
  RasterSetClipMask(grey, m);
  uint32_t total = RasterStreamLayout(grey, 14, &bits, nullptr, &plane, &mask, header, nullptr, nullptr);
  // The plane follows the 16 pixel bytes directly, and the mask follows the plane.
  EXPECT_EQ(RbLoad32(header + 56), bits + 16);
  EXPECT_EQ(RbLoad32(header + 60), bits + 16 + 36);
  // Plane and mask each carry 20 bytes ahead of their data: 20 + 16 for the 4 x 4 plane, 20 + 12
  // for the mask.
  EXPECT_EQ(total, plainTotal + 36 + 32);
}

TEST(BitmapStream, RoundTripKeepsEveryField) {
  RasterPalette* palette = nullptr;
  Bitmap b(RichBitmap(&palette));
  rastertest::Palette own(palette);
  Stream s;
  ASSERT_EQ(RasterWriteBitmapStream(s, b), 1);
  s.Rewind();
  Bitmap r(RasterReadBitmapStream(s));
  ASSERT_NE(r.b, nullptr);
  EXPECT_EQ(r->type, RASTER_PALETTED);
  EXPECT_EQ(r->width, 5);
  EXPECT_EQ(r->height, 3);
  EXPECT_EQ(r->bitsPerPixel, 4);
  EXPECT_EQ(r->stride, b->stride);
  EXPECT_EQ(r->xResolution, 2835000u);
  EXPECT_EQ(r->yResolution, 1417000u);
  EXPECT_EQ(r->flags, 0x40u);
  ASSERT_NE(r->palette, nullptr);
  EXPECT_EQ(r->palette->count, 16);
  EXPECT_EQ(std::memcmp(RasterPaletteEntries(r->palette), RasterPaletteEntries(b->palette), 48), 0);
  EXPECT_EQ(rastertest::Bytes(r), rastertest::Bytes(b));
  ASSERT_NE(r->transparency, nullptr);
  EXPECT_EQ(std::memcmp(r->transparency->data, b->transparency->data, 15), 0);
  ASSERT_NE(r->clipMask, nullptr);
  // The masks are compared by what they answer for a pixel, so the test does not depend on how
  // their runs are stored.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(RasterRunMaskTest(r->clipMask, x, y), RasterRunMaskTest(b->clipMask, x, y)) << x << "," << y;
}

TEST(BitmapStream, HeaderWriterAnnouncesTheWholeStream) {
  RasterPalette* palette = nullptr;
  Bitmap b(RichBitmap(&palette));
  rastertest::Palette own(palette);
  Stream whole, head;
  ASSERT_EQ(RasterWriteBitmapStream(whole, b), 1);
  ASSERT_EQ(RasterWriteBitmapStreamHeader(head, b), 1);
  std::string w = whole.Bytes(), h = head.Bytes();
  // The header writer stops after the palette, at 142 bytes, yet the size field checked next has
  // to cover the pixels, plane and mask that a caller appends later.
  EXPECT_EQ(h.size(), 14u + 68 + 60);
  EXPECT_EQ(U32(h, 2), w.size());
  EXPECT_EQ(h, w.substr(0, h.size()));
}

TEST(BitmapStream, ReaderRefusesBmpMagicAndShortStreams) {
  Stream bm(imagetest::BmpFile(2, 2, 24, {}, std::string(16, '\0')));
  EXPECT_EQ(RasterReadBitmapStream(bm), nullptr);
  Bitmap rgb(RasterCreateBitmap(RASTER_RGB, 3, 3, 0, 0));
  RasterFillBits(rgb, 1);
  Stream s;
  ASSERT_EQ(RasterWriteBitmapStream(s, rgb), 1);
  std::string bytes = s.Bytes();
  // Without a plane or mask the stream ends in pixel data, so this cuts off the last byte of the
  // last row.
  Stream cut(bytes.substr(0, bytes.size() - 1));
  EXPECT_EQ(RasterReadBitmapStream(cut), nullptr);
}

// Every stored field the reader relies on is checked before it allocates.
TEST(BitmapStream, ReaderRefusesImplausibleFields) {
  RasterPalette* palette = nullptr;
  Bitmap b(RichBitmap(&palette));
  rastertest::Palette own(palette);
  Stream s;
  ASSERT_EQ(RasterWriteBitmapStream(s, b), 1);
  const std::string good = s.Bytes();
  // The stored plane and mask offsets skip the file header; adding 14 turns them into indexes into
  // the string.
  const uint32_t planeAt = 14 + U32(good, 14 + 56), maskAt = 14 + U32(good, 14 + 60);
  // Positions from 14 to 81 lie in the bitmap header, and 82 is where the palette starts. The
  // palette's kind and count are only two bytes apart, so those cases are not wide: a 32-bit patch
  // of the kind would overwrite the count as well.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool wide;
  } cases[] = {
      {"type 2", 14, 2, true},
      {"type 1 at 4 bits", 14, 1, true},
      {"depth 2", 14 + 20, 2, true},
      {"width 0", 14 + 8, 0, true},
      {"width 65536", 14 + 8, 65536, true},
      {"height -1", 14 + 12, 0xFFFFFFFF, true},
      {"stride", 14 + 24, 8, true},
      {"image size", 14 + 28, 0x7FFFFFF0, true},
      {"packed rows", 14 + 4, 255, true},
      {"planes", 14 + 16, 2, true},
      {"no palette", 14 + 44, 0, true},
      {"palette count 0", 82 + 2, 0, false},
      {"palette count 257", 82 + 2, 257, false},
      {"palette count 17 for 4 bits", 82 + 2, 17, false},
      {"palette kind 9", 82, 9, false},
      {"bits offset outside", 14 + 48, 0x100000, true},
      {"plane width", planeAt, 4, true},
      {"plane size", planeAt + 12, 12, true},
      {"mask height", maskAt + 4, 2, true},
      {"mask size beyond the stream", maskAt + 12, 0x10000000, true},
      {"mask row record", maskAt + 20, 3, true},
  };
  // Each case patches a fresh copy of the good stream, so exactly one field is wrong and a refusal
  // can be put down to it.
  for (const Case& c : cases) {
    std::string bad = imagetest::Patched(good, c.at, c.value, c.wide);
    Stream in(bad);
    RasterBitmap* r = RasterReadBitmapStream(in);
    EXPECT_EQ(r, nullptr) << c.what;
    // Should a damaged stream be accepted, the bitmap is still released and the remaining cases
    // run.
    RasterFreeBitmap(r);
  }
}

TEST(BitmapStream, ReaderFreesWhatItMadeWhenMemoryRunsOut) {
  RasterPalette* palette = nullptr;
  Bitmap b(RichBitmap(&palette));
  rastertest::Palette own(palette);
  Stream s;
  ASSERT_EQ(RasterWriteBitmapStream(s, b), 1);
  std::string bytes = s.Bytes();
  // Raising the limit step by step moves the failure to a later allocation each time. The result
  // itself is not asserted, since a high enough limit may let the read succeed.
  for (long limit = 0; limit < 8; ++limit) {
    Stream in(bytes);
    RasterLimitAllocations(limit);
    RasterBitmap* r = RasterReadBitmapStream(in);
    // The limit is lifted before anything else runs, so that it applies to the reader alone.
    RasterLimitAllocations(-1);
    RasterFreeBitmap(r);  // leaks show in the sanitizer build
  }
}

// Two 4-byte rows, of which only the top four bits are pixels of a 4-pixel-wide picture. The
// explicit length is needed because the zero bytes would otherwise end the string early.
std::string MonoRows() { return std::string("\xF0\x00\x00\x00\x0F\x00\x00\x00", 8); }

// A black and white table becomes a mono bitmap in which a set bit means white, so a table with
// white first needs its bits inverted. Two other colours keep their bits and become a palette.
TEST(BitmapStream, ImportOfOneBitBmpFiles) {
  struct Case {
    std::vector<uint32_t> table;
    int type;
    bool inverted;
  } cases[] = {
      {{0xFFFFFF, 0x000000}, RASTER_MONO, true},
      {{0x000000, 0xFFFFFF}, RASTER_MONO, false},
      {{0xFF0000, 0x0000FF}, RASTER_PALETTED, false},
  };
  for (const Case& c : cases) {
    Stream src(imagetest::BmpFile(4, 2, 1, c.table, MonoRows())), dst;
    ASSERT_EQ(RasterImportBmpStream(dst, src), 1);
    dst.Rewind();
    Bitmap r(RasterReadBitmapStream(dst));
    ASSERT_NE(r.b, nullptr);
    EXPECT_EQ(r->type, c.type);
    EXPECT_EQ(r->bits[0], c.inverted ? 0x0F : 0xF0);
    // Byte 4 starts the second row, as the rows are 4 bytes apart.
    EXPECT_EQ(r->bits[4], c.inverted ? 0xF0 : 0x0F);
    // Inversion works on whole bytes, so the row padding flips too.
    EXPECT_EQ(r->bits[1], c.inverted ? 0xFF : 0x00);
    if (c.type == RASTER_PALETTED) {
      int red = 0, green = 0, blue = 0;
      ASSERT_EQ(RasterGetPaletteEntry(r->palette, &red, &green, &blue, 0), 1);
      EXPECT_EQ(red, 255);
      ASSERT_EQ(RasterGetPaletteEntry(r->palette, &red, &green, &blue, 1), 1);
      EXPECT_EQ(blue, 255);
    }
  }
}

// Longer info headers put their colour table after their own size.
TEST(BitmapStream, ImportFindsTheTableAfterLongerHeaders) {
  // The table starts at 14 plus the header size: 54, 122 or 138. Reading it at 54 regardless would
  // take header fields for colours.
  for (uint32_t size : {40u, 108u, 124u}) {
    Stream src(imagetest::BmpFile(2, 1, 8, {0x102030, 0x405060, 0xA0B0C0}, std::string("\x02\x01\x00\x00", 4), size));
    Stream dst;
    ASSERT_EQ(RasterImportBmpStream(dst, src), 1) << size;
    dst.Rewind();
    Bitmap r(RasterReadBitmapStream(dst));
    ASSERT_NE(r.b, nullptr);
    ASSERT_EQ(r->type, RASTER_PALETTED);
    ASSERT_EQ(r->palette->count, 3);
    int red = 0, green = 0, blue = 0;
    // The last entry is the one checked, so its three distinct channels confirm both the table's
    // start and the channel order.
    RasterGetPaletteEntry(r->palette, &red, &green, &blue, 2);
    EXPECT_EQ(red, 0xA0) << size;
    EXPECT_EQ(green, 0xB0);
    EXPECT_EQ(blue, 0xC0);
    EXPECT_EQ(r->bits[0], 2);
  }
}

TEST(BitmapStream, ImportRefusesWhatTheEngineDoesNotRead) {
  const std::string rows(8, '\x11');
  std::string offsetOutside = imagetest::BmpFile(2, 2, 8, {0, 0xFFFFFF}, rows);
  imagetest::Put32(offsetOutside, 10, 0x10000);
  std::string tooManyColours = imagetest::BmpFile(2, 2, 8, {0, 0xFFFFFF}, rows);
  // This is the count of colours used; 300 is more than an 8-bit index can address.
  imagetest::Put32(tooManyColours, 14 + 32, 300);
  // In order: a negative height, a compression code other than 0, 16 bits a pixel, a 64-byte info
  // header, pixels beyond the end of the file, and too many colours.
  const std::string cases[] = {
      imagetest::BmpFile(2, -2, 8, {0, 0xFFFFFF}, rows),
      imagetest::BmpFile(2, 2, 8, {0, 0xFFFFFF}, rows, 40, 1),
      imagetest::BmpFile(2, 2, 16, {}, rows),
      imagetest::BmpFile(2, 2, 8, {0, 0xFFFFFF}, rows, 64),
      offsetOutside,
      tooManyColours,
  };
  for (const std::string& file : cases) {
    Stream src(file), dst;
    EXPECT_EQ(RasterImportBmpStream(dst, src), 0);
  }
}

TEST(BitmapStream, ChunkedCopyAndInversion) {
  std::string data(1000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
  Stream src(data), dst, inv;
  // A request for zero bytes reports 0 and must leave the target empty, or the comparison with the
  // data below would fail.
  EXPECT_EQ(RasterCopyStreamBytes(dst, src, 0), 0);
  ASSERT_EQ(RasterCopyStreamBytes(dst, src, 1000), 1);
  EXPECT_EQ(dst.Bytes(), data);
  src.Rewind();
  // An odd length leaves a tail that does not fill a whole word, which has to be inverted as well.
  ASSERT_EQ(RasterCopyStreamBytesInverted(inv, src, 999), 1);
  std::string out = inv.Bytes();
  ASSERT_EQ(out.size(), 999u);
  // Byte 5 holds 0x05, and its complement is 0xFA.
  EXPECT_EQ(static_cast<uint8_t>(out[5]), 0xFA);
  src.Rewind();
  EXPECT_EQ(RasterCopyStreamBytes(dst, src, 1001), 0);  // short read
}

}  // namespace
