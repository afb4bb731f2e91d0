// Bitmaps: constructors and row padding, packed DIB headers, duplication,
// bit runs and the difference measure.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbbytes.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"

namespace {

// One row of the size table: the type asked for, the size in pixels, and the depth and row length
// in bytes that the new bitmap must report. For the two RASTER_MAKE_ codes the type is a request
// only, since the finished bitmap reports RASTER_PALETTED.
struct SizeCase {
  int type, width, height;
  int bits;
  uint32_t stride;
};

TEST(BitmapTest, EveryTypeGetsItsDepthAndPaddedRows) {
  // Rows are rounded up to whole bytes and then to a multiple of four. Three RGB pixels take 9
  // bytes and get 12; 33 mono pixels take 5 bytes and get 8; nine 4-bit pixels take 36 bits, so 5
  // bytes, and get 8. The last case is an empty bitmap, which is still created, with a stride of
  // 0.
  const SizeCase cases[] = {
      {RASTER_RGB, 3, 2, 24, 12},  {RASTER_RGB, 4, 1, 24, 12},  {RASTER_RGB, 1, 5, 24, 4},
      {RASTER_CMYK, 3, 2, 32, 12}, {RASTER_GREY, 5, 3, 8, 8},   {RASTER_GREY, 4, 1, 8, 4},
      {RASTER_MONO, 1, 1, 1, 4},   {RASTER_MONO, 33, 2, 1, 8},  {RASTER_MONO, 32, 2, 1, 4},
      {RASTER_MAKE_FIXED236, 5, 2, 8, 8}, {RASTER_MAKE_FIXED16, 9, 3, 4, 8},
      {RASTER_MAKE_FIXED16, 8, 1, 4, 4},  {RASTER_GREY, 0, 0, 8, 0},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " width " << c.width);
    RasterBitmap* b = RasterCreateBitmap(c.type, c.width, c.height, 7, 9);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bitsPerPixel, c.bits);
    EXPECT_EQ(b->stride, c.stride);
    EXPECT_EQ(b->imageSize, c.stride * c.height);
    EXPECT_EQ(b->planes, 1);
    EXPECT_EQ(b->encoding, RASTER_ENCODING_PLAIN);
    EXPECT_EQ(b->xResolution, 7u);
    EXPECT_EQ(b->yResolution, 9u);
    // Header and pixels share one block, with the pixels directly behind the header, so a single
    // free releases both.
    EXPECT_EQ(b->bits, reinterpret_cast<uint8_t*>(b + 1));
    // Every byte of the image belongs to the block (the sanitizer checks).
    EXPECT_EQ(RasterFillBits(b, 0x1A5), 1);
    // Only the low byte of the fill value 0x1A5 is stored, hence 0xA5 below. The 0 x 0 bitmap has
    // no last byte, and reading it would leave the block.
    if (b->imageSize) {
      EXPECT_EQ(b->bits[b->imageSize - 1], 0xA5);
      EXPECT_EQ(*RasterPixelAddress(b, c.width - 1, c.height - 1), 0xA5);
    }
    // The two fixed-palette codes build their own palette, so the shared flag must be clear;
    // otherwise freeing the bitmap would leave the palette behind.
    if (c.type == RASTER_MAKE_FIXED236 || c.type == RASTER_MAKE_FIXED16) {
      EXPECT_EQ(b->type, RASTER_PALETTED);
      ASSERT_NE(b->palette, nullptr);
      EXPECT_EQ(b->palette->count, c.type == RASTER_MAKE_FIXED236 ? 236 : 16);
      EXPECT_EQ(b->flags & RASTER_FLAG_SHARED_PALETTE, 0u);  // owned: freed below
    } else {
      EXPECT_EQ(b->type, c.type);
      EXPECT_EQ(b->palette, nullptr);
    }
    EXPECT_EQ(RasterFreeBitmap(b), 1);
  }
}

TEST(BitmapTest, RefusesOtherTypesAndUnusableSizes) {
  for (int type : {0, 2, 4, 7, 10, 11, -1}) {
    EXPECT_EQ(RasterCreateBitmap(type, 4, 4, 0, 0), nullptr) << type;
    EXPECT_EQ(RasterCreateBitmapOverBits(type, 4, 4, 0, 0, nullptr), nullptr) << type;
  }
  EXPECT_EQ(RasterCreateBitmap(RASTER_RGB, -1, 4, 0, 0), nullptr);
  EXPECT_EQ(RasterCreateBitmap(RASTER_RGB, 4, -1, 0, 0), nullptr);
  // 0x40000000 pixels of 4 bytes make a row of 2^32 bytes, which wraps to 0 in 32 bits. The size
  // must be refused before such a product is used.
  EXPECT_EQ(RasterCreateBitmap(RASTER_CMYK, 0x40000000, 2, 0, 0), nullptr);
  // Here a row fits, at 300,000 bytes, but 100,000 rows come to 30,000,000,000 bytes, too many for
  // a 32-bit image size.
  EXPECT_EQ(RasterCreateBitmap(RASTER_RGB, 100000, 100000, 0, 0), nullptr);
}

TEST(BitmapTest, FailedAllocationLeavesNothing) {
  // Code 8 makes a palette and then the bitmap; a failure at either step
  // must not leak the other (the leak checker watches).
  for (long limit = 0; limit < 2; ++limit) {
    // The limit is the number of engine allocations that may still succeed: 0 stops the first one,
    // 1 lets the first through and stops the second.
    RasterLimitAllocations(limit);
    EXPECT_EQ(RasterCreateBitmap(RASTER_MAKE_FIXED236, 4, 4, 0, 0), nullptr);
    // -1 lifts the limit again. It is global to the engine, so leaving it set would make later
    // allocations fail as well.
    RasterLimitAllocations(-1);
  }
}

TEST(BitmapTest, PalettedBitmapsShareTheCallersPalette) {
  RasterPalette* palette = RasterCreatePalette(RASTER_PAL_COLOUR, 16);
  ASSERT_NE(palette, nullptr);
  for (int bits : {1, 4, 8}) {
    // A 1-bit bitmap can index two entries only, so the 16-entry palette would be refused at that
    // depth. A black and white palette, which has 2 entries, takes its place.
    RasterPalette* fit = bits == 1 ? RasterCreatePalette(RASTER_PAL_BLACK_WHITE, 0) : palette;
    RasterBitmap* b = RasterCreatePalettedBitmap(fit, 17, 3, bits, 1, 0, 0);
    ASSERT_NE(b, nullptr) << bits;
    EXPECT_EQ(b->type, RASTER_PALETTED);
    EXPECT_EQ(b->stride, RasterRowBytes(17, bits));
    EXPECT_EQ(b->flags & RASTER_FLAG_SHARED_PALETTE, RASTER_FLAG_SHARED_PALETTE);
    RasterFreeBitmap(b);
    EXPECT_EQ(fit->count, bits == 1 ? 2 : 16);  // still alive
    // Only the extra 1-bit palette is freed inside the loop. The common one serves the later
    // rounds and the bitmap over the caller's pixels, and is freed last.
    if (fit != palette) RasterFreePalette(fit);
  }
  uint8_t pixels[8] = {};
  // These pixels lie on the stack: 8 x 1 at 8 bits fills the array exactly. Freeing the bitmap
  // must release its header only, neither the array nor the palette.
  RasterBitmap* over = RasterCreatePalettedOverBits(palette, 8, 1, 8, 1, 0, 0, pixels);
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->bits, pixels);
  RasterFreeBitmap(over);
  RasterFreePalette(palette);
}

TEST(BitmapTest, PaletteDepthCheck) {
  RasterPalette* p2 = RasterCreatePalette(RASTER_PAL_COLOUR, 2);
  RasterPalette* p16 = RasterCreatePalette(RASTER_PAL_COLOUR, 16);
  RasterPalette* p17 = RasterCreatePalette(RASTER_PAL_COLOUR, 17);
  RasterPalette* p256 = RasterCreatePalette(RASTER_PAL_GREY_RAMP, 0);
  RasterPalette* p300 = RasterCreatePalette(RASTER_PAL_COLOUR, 300);
  // A palette fits when it has no more entries than the depth can index and the bitmap has one
  // plane: 16 entries pass at 4 bits and 17 do not, while 300 fail at 8 bits and pass at 24. Two
  // planes fail at any depth tried here, and so does a null palette.
  struct Case {
    RasterPalette* palette;
    int bits, planes, ok;
  } cases[] = {
      {p2, 1, 1, 1},    {p16, 1, 1, 0},   {p16, 4, 1, 1},  {p17, 4, 1, 0},   {p17, 8, 1, 1},
      {p256, 8, 1, 1},  {p300, 8, 1, 0},  {p300, 24, 1, 1}, {p2, 8, 2, 0},   {p2, 24, 2, 0},
      {nullptr, 8, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RasterCheckPaletteDepth(c.palette, c.bits, c.planes), c.ok)
        << (c.palette ? c.palette->count : 0) << " entries, " << c.bits << " bits, " << c.planes;
  // The constructor applies the same rule, so 17 entries at 4 bits give no bitmap at all.
  EXPECT_EQ(RasterCreatePalettedBitmap(p17, 4, 4, 4, 1, 0, 0), nullptr);
  for (RasterPalette* p : {p2, p16, p17, p256, p300}) RasterFreePalette(p);
}

// Builds a packed DIB in an engine block: a 40-byte header, the table and
// zeroed rows.
void* MakeDib(int width, int height, int bits, const std::vector<uint32_t>& table,
              uint32_t clrUsed = 0, uint32_t compression = 0, int planes = 1) {
  uint32_t stride = RasterRowBytes(width, bits);
  size_t size = 40 + 4 * table.size() + size_t(stride) * height;
  // The block comes from the engine's allocator because RasterBitmapFromDib takes it over and
  // frees it with the bitmap. Where the bitmap only lies over the block, the test must free it
  // with RasterFreeBlock.
  auto* p = static_cast<uint8_t*>(RasterAlloc(size));
  std::memset(p, 0, size);
  RbStore32(p, 40);
  RbStore32(p + 4, uint32_t(width));
  RbStore32(p + 8, uint32_t(height));
  RbStore16(p + 12, uint32_t(planes));
  RbStore16(p + 14, uint32_t(bits));
  RbStore32(p + 16, compression);
  // The resolutions are stored in pixels per metre. The bitmap reports them times 1000, so 2835
  // becomes 2835000.
  RbStore32(p + 24, 2835);
  RbStore32(p + 28, 3780);
  // A count of 0 stands for the full table of the depth, 256 entries at 8 bits, whatever number of
  // entries the caller really passed in the table.
  RbStore32(p + 32, clrUsed);
  for (size_t i = 0; i < table.size(); ++i) RbStore32(p + 40 + 4 * i, table[i]);
  return p;
}

std::vector<uint32_t> GreyRamp(int n) {
  std::vector<uint32_t> t;
  // The multiplication puts the same value into all three colour bytes: entry 5 is 0x050505. The
  // steps are always 1, so a ramp of 16 ends at 0x0F0F0F and not at white.
  for (int i = 0; i < n; ++i) t.push_back(uint32_t(i) * 0x010101u);
  return t;
}

TEST(BitmapTest, DibHeadersTakeTheRightType) {
  std::vector<uint32_t> blackWhite = {0x000000, 0xFFFFFF};
  std::vector<uint32_t> whiteBlack = {0xFFFFFF, 0x000000};
  std::vector<uint32_t> blackWhitePlus = {0x000000, 0xFFFFFF};
  // The table starts like a black and white one and departs from it at the third entry, so a check
  // of the first two entries alone would choose the wrong type.
  for (int i = 2; i < 256; ++i) blackWhitePlus.push_back(0x123456);
  struct Case {
    const char* name;
    int bits;
    std::vector<uint32_t> table;
    int type;
    bool palette;
  } cases[] = {
      {"24-bit", 24, {}, RASTER_RGB, false},
      {"32-bit", 32, {}, RASTER_CMYK, false},
      {"8-bit grey ramp", 8, GreyRamp(256), RASTER_GREY, false},
      {"8-bit black, white, colours", 8, blackWhitePlus, RASTER_PALETTED, true},
      {"1-bit black, white", 1, blackWhite, RASTER_MONO, false},
      {"1-bit white, black", 1, whiteBlack, RASTER_MONO, false},
      {"1-bit two colours", 1, {0x0000FF, 0x00FF00}, RASTER_PALETTED, true},
      // A 4-bit ramp stays paletted: its pixels are not bytes.
      {"4-bit grey ramp", 4, GreyRamp(16), RASTER_PALETTED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* dib = MakeDib(5, 3, c.bits, c.table);
    RasterBitmap* b = RasterBitmapFromDib(dib);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, c.type);
    EXPECT_EQ(b->bitsPerPixel, c.bits);
    EXPECT_EQ(b->width, 5);
    EXPECT_EQ(b->height, 3);
    EXPECT_EQ(b->stride, RasterRowBytes(5, c.bits));
    EXPECT_EQ(b->xResolution, 2835000u);
    EXPECT_EQ(b->yResolution, 3780000u);
    // The pixels are used where they lie, behind the header and the table: for the 8-bit cases at
    // 40 + 4 * 256 = 1064.
    EXPECT_EQ(b->bits, static_cast<uint8_t*>(dib) + 40 + 4 * c.table.size());
    // A palette is kept only for the paletted type. The grey, mono, RGB and CMYK types carry their
    // meaning in the type itself. Flags of 0 then mark a palette that is the bitmap's own.
    EXPECT_EQ(b->palette != nullptr, c.palette);
    EXPECT_EQ(b->flags, 0u);
    EXPECT_EQ(b->ownedDib, dib);
    RasterFreeBitmap(b);  // frees the DIB too
  }
}

TEST(BitmapTest, DibClassificationReportsInversion) {
  // With white first, a 0 bit means white. The type is mono in either order, so the inverted flag
  // is what tells a caller that the bits have the opposite sense.
  void* dib = MakeDib(8, 1, 1, {0xFFFFFF, 0x000000});
  RasterDibClass cls;
  ASSERT_EQ(RasterClassifyDib(dib, &cls), 1);
  EXPECT_EQ(cls.type, RASTER_MONO);
  EXPECT_EQ(cls.inverted, 1);
  RasterFreeBlock(dib);
}

TEST(BitmapTest, DibOverTheCallersBlockIsNotFreed) {
  // The last argument sets the used-colour count to 2. The table then takes 8 bytes instead of
  // 1024, and the pixels start at 40 + 8 = 48.
  void* dib = MakeDib(4, 2, 8, {0x000000, 0xFFFFFF}, 2);
  RasterBitmap* b = RasterBitmapOverDib(dib);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, RASTER_PALETTED);
  EXPECT_EQ(b->palette->count, 2);
  EXPECT_EQ(b->bits, static_cast<uint8_t*>(dib) + 48);  // biClrUsed entries
  // With no owned DIB recorded, freeing the bitmap leaves the block alone, and the test frees it
  // afterwards. The order matters because the bitmap points into the block.
  EXPECT_EQ(b->ownedDib, nullptr);
  RasterFreeBitmap(b);
  RasterFreeBlock(dib);
}

TEST(BitmapTest, DibsTheEngineCannotHoldAreRefused) {
  struct Case {
    const char* name;
    int bits;
    uint32_t clrUsed, compression;
    int planes;
  } cases[] = {
      {"16-bit", 16, 0, 0, 1},        {"run-length compressed", 8, 0, 1, 1},
      {"bit fields", 32, 0, 3, 1},    {"too many colours", 8, 257, 0, 1},
      {"two planes", 8, 0, 0, 2},     {"no depth", 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table holds only 16 entries, while an 8-bit header with a count of 0 announces 256. The
    // refusal must therefore come from the header fields, before the table is read, or the read
    // would run past the block.
    void* dib = MakeDib(4, 2, c.bits, GreyRamp(16), c.clrUsed, c.compression, c.planes);
    EXPECT_EQ(RasterBitmapOverDib(dib), nullptr);
    RasterFreeBlock(dib);
  }
  // A negative height marks rows stored top first. It is written in afterwards because MakeDib
  // computes the block's size from the height and needs a positive one.
  void* topDown = MakeDib(4, 2, 24, {});
  RbStore32(static_cast<uint8_t*>(topDown) + 8, uint32_t(-2));
  EXPECT_EQ(RasterBitmapOverDib(topDown), nullptr);
  RasterFreeBlock(topDown);
}

TEST(BitmapTest, CoreHeaderDibsUseThreeByteEntries) {
  // 12-byte header: width, height, planes, bit count as 16-bit fields.
  const uint8_t table[6] = {0, 0, 0, 255, 255, 255};
  // The header takes 12 bytes and the two colours 3 bytes each, so the pixels start at 18. Seven
  // mono pixels fit in one byte, padded to 4, for each of the 2 rows. The block belongs to the
  // vector, so the bitmap may only lie over it.
  std::vector<uint8_t> dib(12 + 6 + 4 * 2, 0);
  RbStore32(dib.data(), 12);
  RbStore16(dib.data() + 4, 7);
  RbStore16(dib.data() + 6, 2);
  RbStore16(dib.data() + 8, 1);
  RbStore16(dib.data() + 10, 1);
  std::memcpy(dib.data() + 12, table, 6);
  RasterBitmap* b = RasterBitmapOverDib(dib.data());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, RASTER_MONO);
  EXPECT_EQ(b->width, 7);
  EXPECT_EQ(b->bits, dib.data() + 18);
  RasterFreeBitmap(b);
}

TEST(BitmapTest, DuplicateIsDeep) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_MAKE_FIXED16, 6, 3, 11, 12);
  ASSERT_NE(b, nullptr);
  for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = uint8_t(i * 7);
  RasterPlane* plane = RasterCreatePlane(6, 3);
  RasterClearPlane(plane, 99);
  // From here the bitmap owns the plane, and below it the mask. The test frees neither, as
  // RasterFreeBitmap does so. The null results say that both slots were empty.
  EXPECT_EQ(RasterSetTransparencyPlane(b, plane), nullptr);
  RunMask* mask = RasterCreateRunMask(6, 3);
  EXPECT_EQ(RasterSetClipMask(b, mask), nullptr);

  RasterBitmap* d = RasterDuplicateBitmap(b);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->type, b->type);
  EXPECT_EQ(d->bitsPerPixel, 4);
  EXPECT_EQ(d->xResolution, 11u);
  EXPECT_NE(d->bits, b->bits);
  EXPECT_EQ(std::memcmp(d->bits, b->bits, b->imageSize), 0);
  ASSERT_NE(d->palette, b->palette);
  // Sixteen entries of 3 bytes each make the 48 bytes compared.
  EXPECT_EQ(std::memcmp(RasterPaletteEntries(d->palette), RasterPaletteEntries(b->palette), 48), 0);
  ASSERT_NE(d->transparency, plane);
  EXPECT_EQ(d->transparency->data[17], 99);
  ASSERT_NE(d->clipMask, mask);
  EXPECT_EQ(d->clipMask->dataSize, mask->dataSize);
  // Changing the original after the copy shows that the two do not share pixels. Freeing both
  // bitmaps below would likewise release a shared palette, plane or mask twice.
  b->bits[0] ^= 0xFF;
  EXPECT_NE(d->bits[0], b->bits[0]);
  RasterFreeBitmap(d);
  RasterFreeBitmap(b);
}

TEST(BitmapTest, DuplicateFailingAtAnyStepLeaksNothing) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_MAKE_FIXED236, 6, 3, 0, 0);
  RasterSetTransparencyPlane(b, RasterCreatePlane(6, 3));
  RasterSetClipMask(b, RasterCreateRunMask(6, 3));
  int failures = 0;
  // Each round lets one more allocation succeed than the round before, so the failure moves
  // through the steps of the copy until the limit is high enough for a whole duplicate.
  for (long limit = 0; limit < 8; ++limit) {
    RasterLimitAllocations(limit);
    RasterBitmap* d = RasterDuplicateBitmap(b);
    RasterLimitAllocations(-1);
    if (!d) {
      ++failures;
      continue;
    }
    // A duplicate that is returned must be complete. One without its mask would mean that a failed
    // step had been passed over instead of undoing the copy.
    EXPECT_NE(d->clipMask, nullptr);
    RasterFreeBitmap(d);
  }
  EXPECT_GE(failures, 4);  // palette, header, plane, mask header, mask rows
  RasterFreeBitmap(b);
}

TEST(BitmapTest, SlotsPassThePreviousObjectBack) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_GREY, 2, 2, 0, 0);
  RasterPlane* first = RasterCreatePlane(2, 2);
  RasterPlane* second = RasterCreatePlane(2, 2);
  EXPECT_EQ(RasterSetTransparencyPlane(b, first), nullptr);
  EXPECT_EQ(RasterSetTransparencyPlane(b, second), first);
  EXPECT_EQ(RasterGetTransparencyPlane(b), second);
  // The replaced plane is the caller's again and must be freed here. The second one still sits in
  // the bitmap and goes with it.
  RasterFreePlane(first);
  EXPECT_EQ(RasterSetXResolution(b, 5), 0);
  EXPECT_EQ(RasterSetXResolution(b, 6), 5);
  EXPECT_EQ(RasterSetYResolution(b, 0xFFFFFFFFu), 0);
  // The previous value comes back in a type wider than 32 bits, so the largest resolution,
  // 4294967295, stays distinct from the -1 that reports a null bitmap.
  EXPECT_EQ(RasterSetYResolution(b, 1), 0xFFFFFFFFll);
  EXPECT_EQ(RasterSetXResolution(nullptr, 5), -1);
  EXPECT_EQ(RasterSetClipMask(nullptr, nullptr), nullptr);
  EXPECT_EQ(RasterFreeBitmap(nullptr), 0);
  RasterFreeBitmap(b);
}

// Reference: one bit at a time.
void ReferenceRun(std::vector<uint8_t>& row, int x, int n, int op) {
  // Pixel 0 is the highest bit of its byte: k = 10 falls in byte 1 with the mask 0x20. The op is 0
  // to clear, 1 to set and 2 to flip.
  for (int k = x; k < x + n; ++k) {
    uint8_t bit = uint8_t(0x80 >> (k % 8));
    if (op == 0) row[k / 8] &= uint8_t(~bit);
    if (op == 1) row[k / 8] |= bit;
    if (op == 2) row[k / 8] ^= bit;
  }
}

TEST(BitmapTest, BitRunsMatchBitByBitReference) {
  // The fixed seed gives the same 2000 trials on each run, so a failure can be repeated.
  std::mt19937 rng(1805);
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<uint8_t> row(12), expect;
    for (auto& v : row) v = uint8_t(rng());
    expect = row;
    // The row has 96 bits. The start is at most 63 and the length at most 96 - x, so a run can end
    // exactly at the row's end but not pass it. Empty runs occur too.
    int x = int(rng() % 64), n = int(rng() % (96 - x + 1)), flag = int(rng() % 2);
    int which = int(rng() % 4), returned = 0;
    switch (which) {
      case 0:
        returned = RasterSetBitRun(row.data(), x, n, flag);
        ReferenceRun(expect, x, n, flag ? 1 : 0);
        break;
      case 1:
        returned = RasterAndBitRun(row.data(), x, n, flag);
        // And with 1, like or and xor with 0, changes nothing, so in those cases the reference row
        // stays as it was.
        if (!flag) ReferenceRun(expect, x, n, 0);
        break;
      case 2:
        returned = RasterOrBitRun(row.data(), x, n, flag);
        if (flag) ReferenceRun(expect, x, n, 1);
        break;
      case 3:
        returned = RasterXorBitRun(row.data(), x, n, flag);
        if (flag) ReferenceRun(expect, x, n, 2);
        break;
    }
    // The whole row is compared, so a stray write before or after the run fails as well.
    ASSERT_EQ(row, expect) << "op " << which << " x " << x << " n " << n << " flag " << flag;
    bool wrote = which == 0 || (which == 1 && !flag) || (which >= 2 && flag);
    // The bits written into a final partial byte.
    int head = x % 8 ? (8 - x % 8 < n ? 8 - x % 8 : n) : 0;
    // A run from x = 5 of 14 bits first fills the 3 bits left in its byte. Of the other 11, 8 make
    // a whole byte and 3 are returned. A run that ends inside its first byte returns 0, and so
    // does an operation that writes nothing.
    ASSERT_EQ(returned, wrote ? (n - head) % 8 : 0);
  }
}

TEST(BitmapTest, DifferenceSumsPerChannel) {
  RasterBitmap* a = RasterCreateBitmap(RASTER_RGB, 2, 2, 0, 0);
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, 2, 2, 0, 0);
  RasterFillBits(a, 0);
  RasterFillBits(b, 0);
  // Pixel (1, 1): blue 3, green 2, red 1 apart; the row padding differs too
  // and must not count.
  uint8_t* p = RasterPixelAddress(b, 1, 1);
  p[0] = 3;
  p[1] = 2;
  p[2] = 1;
  // Two RGB pixels take 6 of the row's 8 bytes, so bytes 6 and 7 are the padding of row 0.
  b->bits[6] = 200;
  b->bits[7] = 200;
  int64_t sums[3];
  ASSERT_EQ(RasterBitmapDifference(a, b, sums), 1);
  // The sums are of squared differences, 1, 2 * 2 and 3 * 3. They come in the order red, green,
  // blue, although the pixel's bytes lie blue first.
  EXPECT_EQ(sums[0], 1);  // red
  EXPECT_EQ(sums[1], 4);  // green
  EXPECT_EQ(sums[2], 9);  // blue
  RasterBitmap* grey = RasterCreateBitmap(RASTER_GREY, 2, 2, 0, 0);
  // Bitmaps of unlike type or size cannot be compared and give 0. This is the call's result, not a
  // difference of zero.
  EXPECT_EQ(RasterBitmapDifference(a, grey, sums), 0);
  RasterBitmap* wide = RasterCreateBitmap(RASTER_RGB, 3, 2, 0, 0);
  EXPECT_EQ(RasterBitmapDifference(a, wide, sums), 0);
  RasterFreeBitmap(a);
  RasterFreeBitmap(b);
  RasterFreeBitmap(grey);
  RasterFreeBitmap(wide);

  RasterBitmap* m = RasterCreateBitmap(RASTER_MONO, 5, 1, 0, 0);
  RasterBitmap* n = RasterCreateBitmap(RASTER_MONO, 5, 1, 0, 0);
  RasterFillBits(m, 0);
  RasterFillBits(n, 0);
  n->bits[0] = 0x83;  // one bit inside the width, two beyond it: all count
  n->bits[1] = 0xFF;  // outside the row's whole bytes: does not
  // A mono pair yields one number, the count of differing bits, so a single variable is enough to
  // receive it.
  int64_t count;
  ASSERT_EQ(RasterBitmapDifference(m, n, &count), 1);
  EXPECT_EQ(count, 3);
  RasterFreeBitmap(m);
  RasterFreeBitmap(n);
}

TEST(BitmapTest, DifferenceSumsPassThe32BitRange) {
  // 182 x 182 pixels of black against white: 33,124 x 65,025 is above 2^31.
  RasterBitmap* a = RasterCreateBitmap(RASTER_GREY, 182, 182, 0, 0);
  RasterBitmap* b = RasterCreateBitmap(RASTER_GREY, 182, 182, 0, 0);
  RasterFillBits(a, 0);
  RasterFillBits(b, 255);
  int64_t sum;
  ASSERT_EQ(RasterBitmapDifference(a, b, &sum), 1);
  // Each pixel adds 255 * 255 = 65,025. A square of 181 would reach only 2,130,284,025, still
  // within a signed 32-bit sum, so 182 is the smallest side that shows an overflow.
  EXPECT_EQ(sum, 2153888100LL);
  RasterFreeBitmap(a);
  RasterFreeBitmap(b);
}

}  // namespace

namespace {

TEST(BitmapTest, LikeBitmapTakesTypeDepthAndSharesThePalette) {
  RasterBitmap* grey = RasterCreateBitmap(RASTER_GREY, 7, 3, 1000, 2000);
  ASSERT_NE(grey, nullptr);
  RasterBitmap* like = RasterCreateLikeBitmap(grey, 5, 9);
  ASSERT_NE(like, nullptr);
  EXPECT_EQ(like->type, RASTER_GREY);
  EXPECT_EQ(like->width, 5);
  EXPECT_EQ(like->height, 9);
  EXPECT_EQ(like->bitsPerPixel, 8);
  EXPECT_EQ(like->xResolution, 1000u);
  EXPECT_EQ(like->yResolution, 2000u);
  // Only the format and the resolutions are taken from the model. The pixels start at zero, which
  // a caller may rely on.
  for (uint32_t i = 0; i < like->imageSize; ++i) ASSERT_EQ(like->bits[i], 0) << i;
  RasterFreeBitmap(like);

  RasterPalette* palette = RasterCreatePalette(2, 16);
  ASSERT_NE(palette, nullptr);
  RasterBitmap* indexed = RasterCreatePalettedBitmap(palette, 4, 4, 4, 1, 0, 0);
  ASSERT_NE(indexed, nullptr);
  like = RasterCreateLikeBitmap(indexed, 3, 2);
  ASSERT_NE(like, nullptr);
  EXPECT_EQ(like->type, RASTER_PALETTED);
  EXPECT_EQ(like->bitsPerPixel, 4);
  // The new bitmap borrows the model's palette and does not copy it, so the palette must outlive
  // both bitmaps. That is why it is freed after them below.
  EXPECT_EQ(like->palette, palette);
  EXPECT_TRUE(like->flags & RASTER_FLAG_SHARED_PALETTE);
  // Freeing the copy leaves the palette to its owner.
  RasterFreeBitmap(like);
  EXPECT_EQ(RasterGetPaletteCount(palette), 16);

  // No model, or a size below 1: nothing.
  EXPECT_EQ(RasterCreateLikeBitmap(nullptr, 3, 3), nullptr);
  // A size of 0 is refused here, whereas RasterCreateBitmap accepts it and makes an empty bitmap.
  EXPECT_EQ(RasterCreateLikeBitmap(grey, 0, 3), nullptr);
  EXPECT_EQ(RasterCreateLikeBitmap(grey, 3, 0), nullptr);
  EXPECT_EQ(RasterCreateLikeBitmap(grey, -2, 3), nullptr);
  RasterFreeBitmap(indexed);
  RasterFreePalette(palette);
  RasterFreeBitmap(grey);
}

}  // namespace
