/*
 * Exercises the BMP services end to end: pictures go in as file bytes, memory bitmaps, DIBs or
 * streams, and come back as pixels, headers or refusals. Most tests follow one path: make a
 * temporary id, open it through Reader with a size limit, a keep flag and a target depth, then
 * fetch a rectangle and compare it with the source. Other tests read the written bytes directly,
 * which pins the layout of the picture and of the block of reduced levels behind it. An id stays
 * with the test until BmpFreeId.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "color/clreffect.h"
#include "platform/kernel/globalmem.h"
#include "suite/runtime/dib.h"
#include "raster/rbbitmap.h"
#include "raster/rbbmp.h"
#include "raster/rbpalette.h"
#include "raster/rbstream.h"
#include "tests/raster/image/bmpenv.h"
#include "tests/raster/image/imagefixture.h"
#include "tests/raster/rasterfixture.h"

using imagetest::BmpEnv;
using imagetest::Reader;
using imagetest::Stream;
using imagetest::U16;
using imagetest::U32;
using rastertest::Bitmap;

namespace {

// A picture whose every pixel tells where it lies.
RasterBitmap* Gradient(int width, int height) {
  // Pixel (300, 10) becomes 44, 10, 16: the low bytes of x and y, then the high part of x in the
  // upper half of byte 2 and that of y in the lower. No two pixels are alike up to 4096 x 4096, so
  // a wrong row or column shows in a comparison.
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, width, height, 2835000, 2835000);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = RasterPixelAddress(b, x, y);
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>((x >> 8) * 16 + (y >> 8));
    }
  return b;
}

// The pixels of a rectangle read as a bitmap.
RasterBitmap* ReadAll(BmpHandle* h, int width, int height, RasterRect* out = nullptr) {
  // A RasterRect is left, top, right, bottom with inclusive edges, and top is the larger row
  // number. The whole of a 640 x 480 picture is therefore {0, 479, 639, 0}.
  RasterRect rect{0, height - 1, width - 1, 0}, got{};
  RasterBitmap* b = BmpReadRectBitmap(h, &rect, &got);
  if (out) *out = got;
  return b;
}

// Checks the level arithmetic alone, without files. Sizes are rounded up: 3000 / 16 is 187.5 and
// gives 188, whose 24-bit row takes 564 bytes. Rows are padded to four bytes: 20 pixels of 4 bits
// are 10 bytes and become 12.
TEST(BmpLevels, FactorsSizesAndOffsets) {
  struct Case {
    int width, height, bits;
    int levels, d0;
    int lastWidth, lastHeight;
    uint32_t lastStride;
  } cases[] = {
      {640, 480, 24, 4, 2, 80, 60, 240},
      {100, 100, 8, 2, 2, 50, 50, 52},
      {3000, 2000, 24, 4, 4, 188, 125, 564},
      {3000, 2000, 1, 1, 4, 3000, 2000, 376},
      {40, 40, 4, 2, 2, 20, 20, 12},
  };
  for (const Case& c : cases) {
    BmpLevel l[kBmpMaxLevels];
    uint32_t total = 0;
    int n = BmpComputeLevels(c.width, c.height, c.bits, 82, 0, 0, 1000, l, &total);
    EXPECT_EQ(n, c.levels) << c.width;
    EXPECT_EQ(l[0].factor, c.d0) << c.width;
    EXPECT_EQ(l[n - 1].width, c.lastWidth) << c.width;
    EXPECT_EQ(l[n - 1].height, c.lastHeight) << c.width;
    EXPECT_EQ(l[n - 1].stride, c.lastStride) << c.width;
    // With only the picture itself there is no block to add, so the total stays at the 1000 passed
    // in as the end of the pixels.
    if (n == 1) {
      EXPECT_EQ(total, 1000u);
    }
  }
  BmpLevel l[kBmpMaxLevels];
  uint32_t total = 0;
  // Here the pixels really end at 10082: 82 bytes of headers and 100 x 100 bytes. The block
  // follows with a 48-byte head and two records of 52 bytes, then level 1 with 50 rows of 52
  // bytes, which is 2600.
  ASSERT_EQ(BmpComputeLevels(100, 100, 8, 82, 0, 0, 10082, l, &total), 2);
  EXPECT_EQ(l[1].size, 2600u);
  EXPECT_EQ(l[1].offset, 10082u + 48 + 104);
  EXPECT_EQ(total, 10082u + 48 + 104 + 2600);
}

// Gives the tests their own group name. Each test gets a new fixture object, so the temporary
// files and the BMP list are set up again and no id carries over.
class BmpFiles : public BmpEnv {};

TEST_F(BmpFiles, SavedPictureCarriesItsLevelBlock) {
  Bitmap b(Gradient(640, 480));
  TmpId id = 0;
  ASSERT_EQ(BmpSaveBitmap(&id, b), 1);
  std::string f = BytesOf(id);
  // 82 header bytes and 921600 pixel bytes make 921682. The block adds 48 + 4 x 52 = 256, and the
  // levels add 230400, 57600 and 14400, which gives 1224338.
  ASSERT_EQ(f.size(), 1224338u);
  EXPECT_EQ(f.substr(0, 2), "RI");
  // The size in the header covers the picture only, not the level block, so it also tells where
  // that block begins.
  EXPECT_EQ(U32(f, 2), 921682u);
  // This 16-bit field is the mark that a level block follows. It is 0 in a picture without levels.
  EXPECT_EQ(U16(f, 8), 0x3542);
  EXPECT_EQ(f.substr(921682 + 38, 9), std::string("HGEBMP50\0", 9));
  EXPECT_EQ(f[921682 + 46], '\0');
  // The count includes the full-size picture, so three reduced levels give 4.
  EXPECT_EQ(U16(f, 921682 + 2), 4);
  // The block's head also records where the last level ends, which here is the end of the file.
  EXPECT_EQ(U32(f, 921682 + 24), 1224338u);
  // Record 1 starts after the head and record 0. Its offset field at +28 counts from the start of
  // the file and points just past the four records.
  EXPECT_EQ(U32(f, 921682 + 48 + 52 + 28), 921938u);
  // Level i's pixel (x, y) is the image's pixel (A x, A y), also for rows
  // past any chunk of rows the writer may use.
  const uint32_t offsets[] = {0, 921938, 921938 + 230400, 921938 + 230400 + 57600};
  const int widths[] = {640, 320, 160, 80};
  for (int level = 1; level < 4; ++level) {
    // Levels are picked pixels, not averages: pixel (3, 37) of level 2 must equal pixel (12, 148)
    // of the picture. This allows an exact comparison.
    int a = 1 << level;
    uint32_t stride = (static_cast<uint32_t>(widths[level]) * 3 + 3) & ~3u;
    for (int y : {0, 1, 37, 480 / a - 1})
      for (int x : {0, 3, widths[level] - 1}) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(f.data()) + offsets[level] + y * stride + 3 * x;
        const uint8_t* q = RasterPixelAddress(b, a * x, a * y);
        EXPECT_EQ(std::memcmp(p, q, 3), 0) << level << " " << x << "," << y;
      }
  }
  // The reader takes a stored level from the file and computes the same
  // pixels for an unmarked copy.
  TmpId plain = BmpCopyFileToStream(id);
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(BytesOf(plain).size(), 921682u);
  EXPECT_EQ(U16(BytesOf(plain), 8), 0);
  for (TmpId which : {id, plain}) {
    // The limits equal level 2 exactly. For the saved id the level comes from the block, for the
    // plain copy it has to be made from the full rows, and both must match.
    Reader r(which, 160, 120, 1, 0);
    ASSERT_NE(r.h, nullptr);
    EXPECT_EQ(r.Level(), 2);
    Bitmap got(ReadAll(r.h, r.width, r.height));
    ASSERT_NE(got.b, nullptr);
    for (int y = 0; y < 120; y += 7)
      for (int x = 0; x < 160; x += 9)
        EXPECT_EQ(std::memcmp(RasterPixelAddress(got, x, y), RasterPixelAddress(b, 4 * x, 4 * y), 3), 0);
  }
  BmpFreeId(plain);
  BmpFreeId(id);
}

// Limits choose the smallest level that still reaches them: 81 x 60 misses level 3 by one column
// and gets level 2. Some pairs act differently: 65535 twice gives the full picture, 65534 twice
// level 1, 0 x 0 the last level, and 1 x 1 level 2 although level 3 would be large enough.
TEST_F(BmpFiles, LevelChoice) {
  Bitmap b(Gradient(640, 480));
  TmpId id = 0;
  ASSERT_EQ(BmpSaveBitmap(&id, b), 1);
  struct Case {
    int mw, mh, level;
  } cases[] = {{320, 240, 1}, {321, 240, 0}, {65535, 65535, 0}, {65534, 65534, 1},
               {0, 0, 3},     {1, 1, 2},     {80, 60, 3},       {81, 60, 2}};
  for (const Case& c : cases) {
    Reader r(id, c.mw, c.mh, 1, 0);
    ASSERT_NE(r.h, nullptr);
    EXPECT_EQ(r.Level(), c.level) << c.mw << " x " << c.mh;
  }
  BmpFreeId(id);
  // The average rule: a big picture asked a little more than level 1.
  Bitmap big(RasterCreateBitmap(RASTER_RGB, 2000, 1500, 0, 0));
  TmpId mem = 0;
  ASSERT_EQ(BmpRegisterMemoryBitmap(&mem, big), 1);
  // Level 1 is 1000 x 750, one column short of the request, and is still taken. In the smaller
  // picture above, 321 columns against 320 fell back to level 0.
  Reader r(mem, 1001, 750, 1, 0);
  ASSERT_NE(r.h, nullptr);
  EXPECT_EQ(r.Level(), 1);
  EXPECT_EQ(r.width, 1000);
  BmpFreeId(mem);
}

TEST_F(BmpFiles, EffectListsPerId) {
  // These addresses point at no object and are only compared, so setting and getting must not read
  // through them.
  auto* a = reinterpret_cast<ColourEffectList*>(0x1000);
  auto* b = reinterpret_cast<ColourEffectList*>(0x2000);
  // Setting returns the list that was there before, null for an id that had none. Setting null
  // removes the entry.
  EXPECT_EQ(BmpSetEffects(7, a), nullptr);
  EXPECT_EQ(BmpSetEffects(7, b), a);
  EXPECT_EQ(BmpGetEffects(7), b);
  EXPECT_EQ(BmpSetEffects(7, nullptr), b);
  EXPECT_EQ(BmpGetEffects(7), nullptr);
}

TEST_F(BmpFiles, InformationAndCopies) {
  std::string pm = imagetest::BmpFile(2, 2, 24, {}, std::string(16, '\x55'));
  // Turns the file's magic from BM to PM, which changes how the size field is read below.
  pm[0] = 'P';
  imagetest::Put32(pm, 2, 0x12345678);
  TmpId id = IdOf(pm);
  uint16_t magic = 0;
  uint32_t size = 0;
  ASSERT_EQ(BmpGetImageInfo(id, &magic, &size), 1);
  EXPECT_EQ(magic, kStreamMagicPm);
  // For PM the size is taken in the opposite byte order to the one Put32 stored. BmpGetFileSize
  // returns the same field unswapped, and neither call compares it with the real length.
  EXPECT_EQ(size, 0x78563412u);
  EXPECT_EQ(BmpGetFileSize(id), 0x12345678);
  BmpFreeId(id);
  std::string tiny = imagetest::BmpFile(2, 2, 24, {}, std::string(16, '\x55'));
  // A stated size of 14 leaves room for the file header alone, so both ways of copying must refuse
  // the picture.
  imagetest::Put32(tiny, 2, 14);
  id = IdOf(tiny);
  EXPECT_EQ(BmpCopyFileToStream(id), 0u);
  Stream out;
  EXPECT_EQ(BmpCopyFileToHandle(out, id, nullptr), 0);
  BmpFreeId(id);
  // An unknown id fails with 0 here but with -1 for the file size, where callers must not test for
  // 0.
  EXPECT_EQ(BmpGetImageInfo(999, &magic, &size), 0);
  EXPECT_EQ(BmpGetFileSize(999), -1);
}

TEST_F(BmpFiles, WrittenAsBmpFromStreamsAndCmyk) {
  rastertest::Palette p(rastertest::MakePalette({{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}));
  Bitmap pal(RasterCreatePalettedBitmap(p, 3, 2, 8, 1, 0, 0));
  // A row of three 8-bit pixels is padded to four bytes. Columns get indices 0, 1, 2 and the
  // padding byte gets 0, so that all 8 bytes can be compared later.
  for (uint32_t i = 0; i < pal->imageSize; ++i) pal->bits[i] = static_cast<uint8_t>(i % 4 == 3 ? 0 : i % 4);
  TmpId id = 0;
  ASSERT_EQ(BmpSaveBitmap(&id, pal), 1);
  Stream out;
  ASSERT_EQ(BmpWriteToFile(out, id, 0), 1);
  std::string f = out.Bytes();
  EXPECT_EQ(f.substr(0, 2), "BM");
  // The pixels start after 14 + 40 header bytes and three table entries of four bytes. The table
  // keeps the palette's own length and is not filled up to 256.
  EXPECT_EQ(U32(f, 10), 54u + 12);
  EXPECT_EQ(U32(f, 2), 54u + 12 + 8);
  EXPECT_EQ(f.size(), 54u + 12 + 8);
  EXPECT_EQ(U32(f, 14), 40u);
  // Table entries are stored blue, green, red and a spare byte, so red is at +2.
  EXPECT_EQ(static_cast<uint8_t>(f[54 + 4 + 2]), 40);  // entry 1, red
  EXPECT_EQ(std::memcmp(f.data() + 66, pal->bits, 8), 0);
  BmpFreeId(id);

  // CMYK becomes 24-bit RGB.
  Bitmap cmyk(RasterCreateBitmap(RASTER_CMYK, 2, 1, 0, 0));
  const uint8_t inks[8] = {200, 0, 0, 100, 0, 255, 0, 0};
  std::memcpy(cmyk->bits, inks, 8);
  ASSERT_EQ(BmpSaveBitmap(&id, cmyk), 1);
  Stream out2;
  ASSERT_EQ(BmpWriteToFile(out2, id, 0), 1);
  f = out2.Bytes();
  EXPECT_EQ(U16(f, 28), 24);
  EXPECT_EQ(U32(f, 10), 54u);
  ASSERT_EQ(f.size(), 54u + 8);
  // Each colour is 255 minus its ink and black together, held at 0. The first pixel has cyan 200
  // and black 100, so red is 0 while green and blue are 155. The two padding bytes of the row are
  // not compared.
  const uint8_t want[6] = {155, 155, 0, 255, 0, 255};  // blue, green, red per pixel
  EXPECT_EQ(std::memcmp(f.data() + 54, want, 6), 0);
  BmpFreeId(id);
}

TEST_F(BmpFiles, BmpFileRewrittenInPlaceAsStreamWithLevels) {
  std::string rows;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) rows.push_back(static_cast<char>((x + y) & 0xFF));
  std::vector<uint32_t> greys;
  for (uint32_t i = 0; i < 256; ++i) greys.push_back(i * 0x010101u);
  // The source has a 124-byte info header and a full grey table. The rewritten picture has
  // neither, so its pixels move within the same id.
  TmpId id = IdOf(imagetest::BmpFile(200, 200, 8, greys, rows, 124));
  ASSERT_EQ(BmpAddLevelsToId(id), 1);
  std::string f = BytesOf(id);
  EXPECT_EQ(f.substr(0, 2), "RI");
  EXPECT_EQ(U16(f, 8), 0x3542);
  uint32_t stated = U32(f, 2);
  EXPECT_EQ(stated, 14u + 68 + 40000);  // a grey ramp needs no palette
  EXPECT_EQ(f.substr(stated + 38, 8), "HGEBMP50");
  Reader r(id, 65535, 65535, 1, 0);
  ASSERT_NE(r.h, nullptr);
  EXPECT_EQ(r.depth, 8);
  Bitmap got(ReadAll(r.h, r.width, r.height));
  ASSERT_NE(got.b, nullptr);
  EXPECT_EQ(std::memcmp(got->bits, rows.data(), 40000), 0);
  // A marked stream gets no second block.
  HMMIO h = TmpOpen(id, 1);
  // Adding levels reports 0 when they are already there, while ensuring them reports 1. Callers
  // that only need the levels to exist should use the second.
  EXPECT_EQ(BmpAddLevelsToFile(h), 0);
  EXPECT_EQ(BmpEnsureLevels(h), 1);
  TmpClose(h);
  BmpFreeId(id);
}

// A 1-bit file whose entry 1 is the darker keeps its colours when rewritten.
TEST_F(BmpFiles, RewrittenOneBitFileKeepsItsColours) {
  // The length is given because the row padding holds zero bytes, which would end a plain C
  // string. Each row is one byte of pixels and three of padding.
  std::string rows("\xA5\x00\x00\x00\x3C\x00\x00\x00", 8);
  for (auto table : {std::vector<uint32_t>{0xFFFF00, 0x000080}, std::vector<uint32_t>{0xFFFFFF, 0x000000}}) {
    std::string file = imagetest::BmpFile(8, 2, 1, table, rows);
    TmpId before = IdOf(file), after = IdOf(file);
    ASSERT_EQ(BmpAddLevelsToId(after), 1);
    EXPECT_EQ(BytesOf(after).substr(0, 2), "RI");
    // Both files are read at 24 bits, so colours are compared and not raw bits. The rewrite may
    // exchange the bits as long as the table follows.
    Reader a(before, 65535, 65535, 0, 24), b(after, 65535, 65535, 0, 24);
    ASSERT_NE(a.h, nullptr);
    ASSERT_NE(b.h, nullptr);
    Bitmap pa(ReadAll(a.h, 8, 2)), pb(ReadAll(b.h, 8, 2));
    ASSERT_NE(pa.b, nullptr);
    ASSERT_NE(pb.b, nullptr);
    EXPECT_EQ(rastertest::Bytes(pa), rastertest::Bytes(pb));
    EXPECT_EQ(RasterPixelAddress(pa, 0, 0)[2], (table[1] >> 16) & 0xFF);  // bit 1: entry 1
    BmpFreeId(before);
    BmpFreeId(after);
  }
}

TEST_F(BmpFiles, ReaderDeliversTheDisplayForm) {
  std::vector<uint32_t> greys16, colours16;
  for (uint32_t k = 0; k < 16; ++k) {
    // 17 x k spreads 16 greys evenly from 0 to 255. A table of this kind can be delivered as plain
    // 8-bit grey, while the coloured one below has to become 24 bits.
    greys16.push_back(17 * k * 0x010101u);
    colours16.push_back(k * 0x100000u + 0x0000FF);
  }
  const std::string rows4("\x01\x2F\x00\x00", 4);  // pixels 0, 1, 2, 15
  TmpId grey = IdOf(imagetest::BmpFile(4, 1, 4, greys16, rows4));
  Reader g(grey, 65535, 65535, 0, 0);
  ASSERT_NE(g.h, nullptr);
  EXPECT_EQ(g.depth, 8);
  Bitmap gb(ReadAll(g.h, 4, 1));
  ASSERT_NE(gb.b, nullptr);
  EXPECT_EQ(gb->type, RASTER_GREY);  // a 256-grey table
  // The delivered byte is the grey itself and no longer the index: pixel 1 becomes 17 and pixel 15
  // becomes 255.
  EXPECT_EQ(gb->bits[1], 17);
  EXPECT_EQ(gb->bits[3], 255);
  TmpId colour = IdOf(imagetest::BmpFile(4, 1, 4, colours16, rows4));
  Reader c(colour, 65535, 65535, 0, 0);
  ASSERT_NE(c.h, nullptr);
  EXPECT_EQ(c.depth, 24);
  Bitmap cb(ReadAll(c.h, 4, 1));
  ASSERT_NE(cb.b, nullptr);
  EXPECT_EQ(RasterPixelAddress(cb, 3, 0)[2], 0xF0);
  TmpId mono = IdOf(imagetest::BmpFile(8, 1, 1, {0xFFFFFF, 0}, std::string("\xF0\0\0\0", 4)));
  Reader m(mono, 65535, 65535, 0, 0);
  ASSERT_NE(m.h, nullptr);
  EXPECT_EQ(m.depth, 1);
  RasterRect rect{0, 0, 7, 0}, got{};
  HGLOBAL dib = BmpReadRectDibHandle(m.h, &rect, &got);
  ASSERT_NE(dib, nullptr);
  auto* p = static_cast<uint8_t*>(GlobalLock(dib));
  // The first four pixels were 1 with entry 1 black. They are now 0 with entry 0 black, so the
  // picture looks the same. The pixels start after the 40-byte header and two entries.
  EXPECT_EQ(p[40 + 8], 0x0F);  // complemented, the table exchanged to keep the colours
  EXPECT_EQ(p[40], 0);
  EXPECT_EQ(p[44], 255);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

// Each case sends one pixel through a forced depth. Greys 127 and 128 lie on either side of the
// one-bit threshold. In the last case all nine entries are black and value 8 must still give 1, so
// the result follows the pixel value and not its colour.
TEST_F(BmpFiles, DepthConversions) {
  struct Case {
    const char* what;
    int bits;
    std::vector<uint32_t> table;
    std::string pixel;
    int depth;
    int want;  // the delivered first byte (1 bit: the first bit)
  } cases[] = {
      {"blue to 1 bit", 24, {}, std::string("\xFF\x00\x00\x00", 4), 1, 0},
      {"yellow to 1 bit", 24, {}, std::string("\x00\xFF\xFF\x00", 4), 1, 1},
      {"orange to 8 bits", 24, {}, std::string("\x00\x80\xFF\x00", 4), 8, 198},
      {"grey 128 entry to 1 bit", 8, {0x808080}, std::string("\0\0\0\0", 4), 1, 1},
      {"grey 127 entry to 1 bit", 8, {0x7F7F7F}, std::string("\0\0\0\0", 4), 1, 0},
      {"cmyk to 24 bits", 32, {}, std::string("\xC8\x00\x00\x64", 4), 24, 155},
      {"4-bit 8 to 1 bit", 4, {0, 0, 0, 0, 0, 0, 0, 0, 0}, std::string("\x80\0\0\0", 4), 1, 1},
  };
  for (const Case& c : cases) {
    // Stays empty except for CMYK, which goes in as a memory bitmap. The other cases are built as
    // files, and the test on b.b below tells the two apart.
    Bitmap b(nullptr);
    std::string file;
    if (c.bits == 32) {
      b.b = RasterCreateBitmap(RASTER_CMYK, 1, 1, 0, 0);
      std::memcpy(b->bits, c.pixel.data(), 4);
    } else {
      file = imagetest::BmpFile(1, 1, c.bits, c.table, c.pixel);
    }
    TmpId id = 0;
    if (b.b)
      ASSERT_EQ(BmpRegisterMemoryBitmap(&id, b), 1);
    else
      id = IdOf(file);
    Reader r(id, 65535, 65535, 0, c.depth);
    ASSERT_NE(r.h, nullptr) << c.what;
    RasterRect rect{0, 0, 0, 0}, got{};
    HGLOBAL dib = BmpReadRectDibHandle(r.h, &rect, &got);
    ASSERT_NE(dib, nullptr) << c.what;
    auto* p = static_cast<uint8_t*>(GlobalLock(dib));
    // The header's count of colours at +32 gives the length of the table, so the same line finds
    // the pixel at all three depths. At 24 bits the count has to be 0.
    uint8_t first = p[40 + 4 * RbLoad32(p + 32)];
    int value = c.depth == 1 ? first >> 7 : first;
    if (c.bits == 32) {
      EXPECT_EQ(p[40 + 2], 0) << "red";  // C + K reach 255
      EXPECT_EQ(p[40 + 1], 155) << "green";
    }
    EXPECT_EQ(value, c.want) << c.what;
    GlobalUnlock(dib);
    GlobalFree(dib);
    BmpFreeId(id);
  }
}

TEST_F(BmpFiles, RectanglesAreCheckedAndClamped) {
  Bitmap b(Gradient(20, 10));
  TmpId id = 0;
  ASSERT_EQ(BmpRegisterMemoryBitmap(&id, b), 1);
  Reader r(id, 65535, 65535, 1, 0);
  ASSERT_NE(r.h, nullptr);
  // Top 2 lies below bottom 3, so the rectangle is turned over and refused, not put right.
  RasterRect bad{0, 2, 5, 3}, got{};
  EXPECT_EQ(BmpReadRectBitmap(r.h, &bad, &got), nullptr);
  // The columns end at 19, so a left edge of 20 shares nothing with the picture and gives null.
  RasterRect outside{20, 5, 25, 0};
  EXPECT_EQ(BmpReadRectBitmap(r.h, &outside, &got), nullptr);
  // An overlapping rectangle is cut to the picture: top 12 becomes 9 and right 30 becomes 19. With
  // inclusive edges that leaves 19 - 15 + 1 = 5 columns and 9 - 4 + 1 = 6 rows.
  RasterRect partly{15, 12, 30, 4};
  Bitmap part(BmpReadRectBitmap(r.h, &partly, &got));
  ASSERT_NE(part.b, nullptr);
  EXPECT_EQ(got.left, 15);
  EXPECT_EQ(got.top, 9);
  EXPECT_EQ(got.right, 19);
  EXPECT_EQ(got.bottom, 4);
  EXPECT_EQ(part->width, 5);
  EXPECT_EQ(part->height, 6);
  // Row 0 of the result is the rectangle's bottom row, 4 in the source. The 15 bytes are its five
  // pixels without padding.
  EXPECT_EQ(std::memcmp(RasterPixelAddress(part, 0, 0), RasterPixelAddress(b, 15, 4), 15), 0);
  BmpFreeId(id);
}

// Odd starts of 4-bit and 1-bit rectangles are shifted into place.
TEST_F(BmpFiles, UnalignedRectanglesOfShallowDepths) {
  std::vector<uint32_t> colours16;
  for (uint32_t k = 0; k < 16; ++k) colours16.push_back(k * 0x110000u);
  TmpId four = IdOf(imagetest::BmpFile(8, 1, 4, colours16, std::string("\x01\x23\x45\x67", 4)));
  Reader f(four, 65535, 65535, 1, 0);
  // Pixel 3 is the low half of byte 1. Pixels 3, 4, 5, 6 must come out as 0x34 0x56, starting at
  // the high half of the first byte.
  RasterRect rect{3, 0, 6, 0}, got{};
  Bitmap fb(BmpReadRectBitmap(f.h, &rect, &got));
  ASSERT_NE(fb.b, nullptr);
  EXPECT_EQ(fb->bits[0], 0x34);
  EXPECT_EQ(fb->bits[1], 0x56);
  TmpId one = IdOf(imagetest::BmpFile(16, 1, 1, {0, 0xFFFFFF}, std::string("\x0F\x81\0\0", 4)));
  Reader o(one, 65535, 65535, 1, 0);
  RasterRect r1{5, 0, 12, 0};
  Bitmap ob(BmpReadRectBitmap(o.h, &r1, &got));
  ASSERT_NE(ob.b, nullptr);
  EXPECT_EQ(ob->bits[0], 0xF0);  // pixels 5..12 of 00001111 10000001
}

// Stored records are recomputed; a block that disagrees or lies outside
// the file is refused.
TEST_F(BmpFiles, TamperedLevelBlocksAreRefused) {
  Bitmap b(Gradient(640, 480));
  TmpId id = 0;
  ASSERT_EQ(BmpSaveBitmap(&id, b), 1);
  const std::string good = BytesOf(id);
  BmpFreeId(id);
  const size_t block = 921682;
  // Each case spoils one field of a good file: the stride is 961 where 960 is right, and the
  // offset points into the picture's own rows. The narrow cases write 16 bits, so the signature
  // case also puts a zero after the X.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool wide;
  } cases[] = {
      {"signature", block + 38, 'X', false},
      {"stride", block + 48 + 52 + 12, 961, true},
      {"offset", block + 48 + 52 * 2 + 28, 100, true},
      {"size", block + 48 + 52 * 3 + 20, 1 << 20, true},
      {"count", block + 2, 3, false},
  };
  for (const Case& c : cases) {
    std::string bad = imagetest::Patched(good, c.at, c.value, c.wide);
    TmpId t = IdOf(bad);
    // Only the full picture is asked for, and its rows are intact. The open must still fail, so
    // the block is checked whichever level is wanted.
    Reader r(t, 65535, 65535, 1, 0);
    EXPECT_EQ(r.h, nullptr) << c.what;
    BmpFreeId(t);
  }
  // The last level takes 14400 bytes, so losing 100 leaves its record pointing past the end of the
  // file.
  TmpId cut = IdOf(good.substr(0, good.size() - 100));
  Reader r(cut, 65535, 65535, 1, 0);
  EXPECT_EQ(r.h, nullptr);
  BmpFreeId(cut);
}

// Rows cut short after opening: the rows read are converted and counted.
// The rows are wider than the stream's buffer, so the cut is seen.
TEST_F(BmpFiles, ShortRowReadsDeliverConvertedRows) {
  std::vector<uint32_t> greys16;
  for (uint32_t k = 0; k < 16; ++k) greys16.push_back(17 * k * 0x010101u);
  const int width = 8000;
  std::string rows;
  // Each row is 4000 equal bytes, 0x12 in row 0 and 0x13 in row 1. Their first two pixels become
  // 17, 34 and 17, 51, which tells the rows apart after conversion.
  for (int y = 0; y < 4; ++y) rows += std::string(width / 2, static_cast<char>(0x12 + y));
  TmpId id = IdOf(imagetest::BmpFile(width, 4, 4, greys16, rows));
  Reader r(id, 65535, 65535, 0, 0);
  ASSERT_NE(r.h, nullptr);
  ASSERT_EQ(r.depth, 8);
  char name[MAX_PATH] = {};
  ASSERT_TRUE(TmpGetFileName(id, name, sizeof name));
  // Keeps 118 bytes of headers and table and two rows of 4000 bytes. The reader opened the file at
  // full length and still expects four rows.
  ASSERT_EQ(::truncate(name, 14 + 40 + 64 + 2 * width / 2), 0);  // two rows left
  ASSERT_EQ(BmpSeekRow(r.h, 0), 1);
  std::vector<uint8_t> out(4 * width);
  // A short read returns the number of rows delivered, not an error, so callers must compare it
  // with the number asked for.
  EXPECT_EQ(BmpReadRows(r.h, out.data(), 4), 2);
  EXPECT_EQ(out[0], 17);
  EXPECT_EQ(out[1], 34);
  EXPECT_EQ(out[width], 17);
  EXPECT_EQ(out[width + 1], 51);
  // Rows are numbered 0 to 3, so seeking to the row count itself fails.
  EXPECT_EQ(BmpSeekRow(r.h, 4), 0);
  BmpFreeId(id);
}

}  // namespace

namespace {

TEST_F(BmpFiles, CmykWrittenInStripsKeepsEveryRow) {
  // 1,000 x 200 at 24 bits is 600,000 bytes: two strips.
  Bitmap cmyk(RasterCreateBitmap(RASTER_CMYK, 1000, 200, 0, 0));
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 1000; ++x) {
      uint8_t* p = RasterPixelAddress(cmyk, x, y);
      // Cyan carries the row number, so a row lost or repeated between strips changes the red of
      // the rows after it. Row 174 must show 255 - 174 = 81.
      p[0] = static_cast<uint8_t>(y);  // cyan: red = 255 - y
      p[1] = 0;
      p[2] = static_cast<uint8_t>(x % 200);
      p[3] = 0;
    }
  TmpId id = 0;
  ASSERT_EQ(BmpRegisterMemoryBitmap(&id, cmyk), 1);
  Stream out;
  ASSERT_EQ(BmpWriteToFile(out, id, 0), 1);
  std::string f = out.Bytes();
  ASSERT_EQ(f.size(), 54u + 3000 * 200);
  for (int y : {0, 173, 174, 199}) {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(f.data()) + 54 + 3000 * y;
    EXPECT_EQ(row[2], 255 - y) << y;
    // The last pixel of the row has yellow 999 % 200 = 199, so its blue is 56. This shows that the
    // row is converted to its end.
    EXPECT_EQ(row[3 * 999], 255 - 999 % 200) << y;
  }
  BmpFreeId(id);
}

TEST_F(BmpFiles, EffectsOfAnIdReachTheDisplayForm) {
  ColourEffectList* invert = ClrFxListNew();
  ClrFxListPush(invert, ClrFxCreate(nullptr, 1000, CLR_FX_INVERT));
  std::vector<uint32_t> greys;
  for (uint32_t i = 0; i < 256; ++i) greys.push_back(i * 0x010101u);
  TmpId grey = IdOf(imagetest::BmpFile(2, 1, 8, greys, std::string("\x10\x80\0\0", 4)));
  TmpId rgb = IdOf(imagetest::BmpFile(1, 1, 24, {}, std::string("\x01\x02\x03\0", 4)));
  // Both ids share one list, which the test created and frees itself.
  BmpSetEffects(grey, invert);
  BmpSetEffects(rgb, invert);
  {
    // A standard grey table would come as 8 bits; with effects as 24.
    Reader g(grey, 65535, 65535, 0, 0);
    ASSERT_NE(g.h, nullptr);
    EXPECT_EQ(g.depth, 24);
    Bitmap gb(ReadAll(g.h, 2, 1));
    ASSERT_NE(gb.b, nullptr);
    // Inverting gives 255 - 0x10 = 0xEF, and 0x80 gives 0x7F in the next pixel.
    EXPECT_EQ(RasterPixelAddress(gb, 0, 0)[0], 0xEF);
    EXPECT_EQ(RasterPixelAddress(gb, 1, 0)[2], 0x7F);
    Reader c(rgb, 65535, 65535, 0, 0);
    Bitmap cb(ReadAll(c.h, 1, 1));
    ASSERT_NE(cb.b, nullptr);
    EXPECT_EQ(RasterPixelAddress(cb, 0, 0)[0], 0xFE);
    EXPECT_EQ(RasterPixelAddress(cb, 0, 0)[2], 0xFC);
    // A forced depth takes no effects.
    Reader k(rgb, 65535, 65535, 0, 24);
    Bitmap kb(ReadAll(k.h, 1, 1));
    EXPECT_EQ(RasterPixelAddress(kb, 0, 0)[0], 0x01);
  }
  // The readers closed at the end of their block. The ids must let go of the list before it is
  // freed, or they would hold a dangling pointer.
  BmpSetEffects(grey, nullptr);
  BmpSetEffects(rgb, nullptr);
  ClrFxListFree(invert);
  BmpFreeId(grey);
  BmpFreeId(rgb);
}

TEST_F(BmpFiles, CopiesWithLevelsAndSavedDibs) {
  std::string rows;
  for (int i = 0; i < 300 * 100 * 3; ++i) rows.push_back(static_cast<char>(i));
  std::string file = imagetest::BmpFile(300, 100, 24, {}, rows);
  // The picture sits between foreign bytes. The copy has to start at the current position, take
  // only the given length and leave the source just behind the picture.
  Stream src(std::string("xx") + file + "tail");
  mmioSeek(src, 2, SEEK_SET);
  TmpId id = 0;
  ASSERT_EQ(BmpCopyWithLevels(&id, src, static_cast<LONG>(file.size())), 1);
  EXPECT_EQ(mmioSeek(src, 0, SEEK_CUR), static_cast<LONG>(2 + file.size()));
  std::string copy = BytesOf(id);
  EXPECT_EQ(copy.substr(0, 2), "RI");
  EXPECT_EQ(U16(copy, 8), 0x3542);
  Reader r(id, 65535, 65535, 1, 0);
  ASSERT_NE(r.h, nullptr);
  Bitmap b(ReadAll(r.h, 300, 100));
  ASSERT_NE(b.b, nullptr);
  EXPECT_EQ(std::memcmp(b->bits, rows.data(), rows.size()), 0);
  BmpFreeId(id);

  HGLOBAL dib = DibCreate(8, 4, 8);
  ASSERT_NE(dib, nullptr);
  ASSERT_EQ(BmpSaveDib(&id, dib), 1);
  uint16_t magic = 0;
  uint32_t size = 0;
  ASSERT_EQ(BmpGetImageInfo(id, &magic, &size), 1);
  EXPECT_EQ(magic, kStreamMagicRi);
  // 14 + 68 header bytes, 12 and 3 x 256 for the palette, and four rows of 8 pixels, 894 in all.
  EXPECT_EQ(size, 14u + 68 + 12 + 3 * 256 + 32);  // the DIB's 256-entry table as a palette
  GlobalFree(dib);
  BmpFreeId(id);
}

}  // namespace

namespace {

// Pictures above the shrinking allocation's limit come whole; 1-bit
// pictures get no level block.
TEST_F(BmpFiles, BigPicturesWholeAndOneBitWithoutLevels) {
  // The pixels take 18,000,000 bytes. A result cut to fewer rows would show in got.top, and the
  // last pixel shows that the data reaches the end.
  Bitmap big(RasterCreateBitmap(RASTER_RGB, 3000, 2000, 0, 0));
  RasterFillBits(big, 0x33);
  TmpId id = 0;
  ASSERT_EQ(BmpRegisterMemoryBitmap(&id, big), 1);
  Reader r(id, 65535, 65535, 1, 0);
  ASSERT_NE(r.h, nullptr);
  RasterRect got{};
  Bitmap whole(ReadAll(r.h, 3000, 2000, &got));
  ASSERT_NE(whole.b, nullptr);
  EXPECT_EQ(got.top, 1999);
  EXPECT_EQ(RasterPixelAddress(whole, 2999, 1999)[2], 0x33);
  BmpFreeId(id);

  Bitmap mono(RasterCreateBitmap(RASTER_MONO, 2000, 1000, 0, 0));
  RasterFillBits(mono, 0x0F);
  ASSERT_EQ(BmpSaveBitmap(&id, mono), 1);
  std::string f = BytesOf(id);
  // With no block behind the picture, the stated size is the whole file.
  EXPECT_EQ(f.size(), U32(f, 2));
  EXPECT_EQ(U16(f, 8), 0);
  BmpFreeId(id);
}

}  // namespace

namespace {

// What BmpWriteToFile makes of each kind of source, with and without the
// keep flag.
TEST_F(BmpFiles, WriteToFileByKindAndKeepFlag) {
  std::string rows;
  for (int i = 0; i < 200 * 100 * 3; ++i) rows.push_back(static_cast<char>(i * 7));
  const std::string bm = imagetest::BmpFile(200, 100, 24, {}, rows);
  Bitmap memory(RasterCreateBitmap(RASTER_RGB, 200, 100, 0, 0));
  std::memcpy(memory->bits, rows.data(), rows.size());
  TmpId fileId = IdOf(bm), memId = 0, riId = 0;
  ASSERT_EQ(BmpRegisterMemoryBitmap(&memId, memory), 1);
  Stream plain;
  // Writes the memory picture as a stream without levels, so the RI cases start unmarked and any
  // mark in their output comes from BmpWriteToFile.
  ASSERT_EQ(RasterWriteBitmapStream(plain, memory), 1);
  riId = IdOf(plain.Bytes());
  struct Case {
    const char* what;
    TmpId id;
    int keep;
    const char* magic;
    bool marked;
  } cases[] = {
      {"BM as it is", fileId, 0, "BM", false}, {"BM kept as a stream", fileId, 1, "RI", true},
      {"RI as BM", riId, 0, "BM", false},      {"RI kept with levels", riId, 1, "RI", true},
      {"memory as BM", memId, 0, "BM", false}, {"memory kept", memId, 1, "RI", true},
  };
  for (const Case& c : cases) {
    Stream out;
    ASSERT_EQ(BmpWriteToFile(out, c.id, c.keep), 1) << c.what;
    std::string f = out.Bytes();
    EXPECT_EQ(f.substr(0, 2), c.magic) << c.what;
    EXPECT_EQ(U16(f, 8) == 0x3542, c.marked) << c.what;
    // The case is found by its text, so this string must stay equal to the one in the table or the
    // check is silently skipped. Only this case must match byte for byte.
    if (std::string(c.what) == "BM as it is") {
      EXPECT_EQ(f, bm);
    }
    // The output is put into a new id and read again, so each form must also be one the reader
    // accepts, with the pixels unchanged.
    TmpId back = IdOf(f);
    Reader r(back, 65535, 65535, 1, 0);
    ASSERT_NE(r.h, nullptr) << c.what;
    Bitmap b(ReadAll(r.h, 200, 100));
    ASSERT_NE(b.b, nullptr) << c.what;
    EXPECT_EQ(std::memcmp(b->bits, rows.data(), rows.size()), 0) << c.what;
    BmpFreeId(back);
  }
  BmpFreeId(fileId);
  BmpFreeId(memId);
  BmpFreeId(riId);
}

}  // namespace
