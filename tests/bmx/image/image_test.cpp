/*
 * Checks the conversions between the image forms "BM", "PM" and "RI", the format detection, and
 * the writer that puts images into an output stream. Small bitmaps are built byte by byte,
 * converted between in-memory multimedia files and compared at fixed offsets or after a round
 * trip. The writer tests send their output through a ByteStream into a byte vector. "BM" fields
 * are little-endian with rows bottom-up, "PM" fields big-endian with rows top-down, so the same
 * pixel is looked up at different offsets on the two sides.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bmx/bmximage.h"
#include "bmx/bmxstream.h"
#include "raster/rbbitmap.h"
#include "tests/bmx/bmxtestutil.h"

namespace {

// A 24-bit "BM" file, rows bottom-up padded to 4; pixel (x, y-from-top)
// is {r = 10x + y, g = 100 + x, b = 200 + y}.
std::vector<uint8_t> Bmp24(int32_t w, int32_t h) {
  // Rounds the row up to a multiple of 4 bytes: 3 pixels take 9 bytes and give 12, 2 pixels take 6
  // and give 8.
  int32_t row = (w * 3 + 3) / 4 * 4;
  // 54 is the 14-byte file header plus the 40-byte information header, so a 3 x 2 image has 54 +
  // 24 = 78 bytes. The zero fill supplies the row padding and the header fields not set below.
  std::vector<uint8_t> f(54 + (size_t)row * h, 0);
  f[0] = 'B';
  f[1] = 'M';
  BmxPutU32(&f[2], (uint32_t)f.size(), false);
  BmxPutU16(&f[6], 0x1234, false);  // reserved words, written 0 later
  BmxPutU16(&f[8], 0x5678, false);
  BmxPutU32(&f[10], 54, false);
  BmxPutU32(&f[14], 40, false);
  BmxPutU32(&f[18], (uint32_t)w, false);
  BmxPutU32(&f[22], (uint32_t)h, false);
  BmxPutU16(&f[26], 1, false);
  BmxPutU16(&f[28], 24, false);
  BmxPutU32(&f[34], (uint32_t)(row * h), false);
  BmxPutU32(&f[38], 2835, false);
  BmxPutU32(&f[42], 2835, false);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Row y counted from the top is stored as row h - 1 - y. With h = 2 and w = 3 the top row
      // starts at 54 + 12 = 66. The three bytes of a pixel are blue, green, red.
      uint8_t* p = &f[54 + (size_t)(h - 1 - y) * row + (size_t)x * 3];
      p[0] = (uint8_t)(200 + y);
      p[1] = (uint8_t)(100 + x);
      p[2] = (uint8_t)(10 * x + y);
    }
  return f;
}

// Rewinds first, because a file that was just written stands at some later position. For n = 0 the
// read is skipped, as the empty vector has no buffer to read into.
std::vector<uint8_t> ReadAll(HMMIO h, int32_t n) {
  std::vector<uint8_t> v((size_t)n);
  mmioSeek(h, 0, SEEK_SET);
  if (n) mmioRead(h, reinterpret_cast<HPSTR>(v.data()), n);
  return v;
}

// Runs one conversion between two memory files and returns the bytes the target reports in t.size.
// The code goes to *result, so a caller can check a refusal as well as the bytes; src must stay
// alive during the call because the input file is opened over its data.
std::vector<uint8_t> Convert(const std::vector<uint8_t>& src, int32_t from, int32_t to, int32_t* result) {
  HMMIO in = BmxMemoryMmioOpen(nullptr, src.data(), (int32_t)src.size());
  HMMIO out = BmxMemoryMmioOpen(nullptr, nullptr, 0);
  BmxImageSource s{from, in, (int32_t)src.size()};
  BmxImageTarget t{to, out, 0};
  *result = BmxConvertImage(&s, &t, BMX_CONV_SRC_HEADER);
  // The bytes have to be copied out before the target file is closed below.
  std::vector<uint8_t> got = ReadAll(out, t.size);
  BmxMemoryMmioClose(in);
  BmxMemoryMmioClose(out);
  return got;
}

}  // namespace

TEST(BmxImage, Bmp24BecomesPixMapTopDownAndComesBackBottomUp) {
  std::vector<uint8_t> bm = Bmp24(3, 2);
  int32_t r = -1;
  std::vector<uint8_t> pm = Convert(bm, BMX_IMG_BM, BMX_IMG_PM, &r);
  ASSERT_EQ(r, 0);
  // 14 bytes of file header, 52 of PixMap header and two rows of 12: the 24-bit pixels have become
  // 4 bytes each, and 3 * 4 needs no padding.
  ASSERT_EQ(pm.size(), 14u + 52 + 2 * 12);
  EXPECT_EQ(pm[0], 'P');
  EXPECT_EQ(pm[1], 'M');
  EXPECT_EQ(BmxGetU32(&pm[2], true), pm.size());
  EXPECT_EQ(BmxGetU32(&pm[10], true), 14u);
  const uint8_t* h = &pm[14];
  EXPECT_EQ(BmxGetU32(h, true), 68u);
  // The row length 12 with the top bit set; the 1-bit test below finds 0x8004 for rows of 4 bytes.
  EXPECT_EQ(BmxGetU16(h + 4, true), 0x800C);
  EXPECT_EQ(BmxGetU16(h + 10, true), 2);  // bottom = height
  EXPECT_EQ(BmxGetU16(h + 12, true), 3);  // right = width
  // 2835 dots per metre become dots per inch: 2835 * 254 / 10000 is 72 in integers, plus 1 gives
  // 73.
  EXPECT_EQ(BmxGetU32(h + 24, true), 2835u * 254 / 10000 + 1);
  EXPECT_EQ(BmxGetU16(h + 32, true), 16);
  EXPECT_EQ(BmxGetU16(h + 34, true), 32);
  EXPECT_EQ(BmxGetU16(h + 36, true), 3);
  EXPECT_EQ(BmxGetU16(h + 38, true), 8);
  EXPECT_EQ(BmxGetU32(h + 44, true), 52u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Pixels start at 14 + 52 = 66, top row first, with a zero byte before red, green, blue.
      // Pixel (2, 1) is at 66 + 12 + 8 = 86 and reads 0, 21, 102, 201.
      const uint8_t* p = &pm[66 + (size_t)y * 12 + (size_t)x * 4];
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(p[1], 10 * x + y) << x << "," << y;
      EXPECT_EQ(p[2], 100 + x);
      EXPECT_EQ(p[3], 200 + y);
    }
  // The way back drops the fourth byte again and restores 24 bits. Only the depth, the pixel
  // offset and everything from byte 54 on are compared, since the resolution was rounded on the
  // way.
  std::vector<uint8_t> back = Convert(pm, BMX_IMG_PM, BMX_IMG_BM, &r);
  ASSERT_EQ(r, 0);
  ASSERT_EQ(back.size(), bm.size());
  EXPECT_EQ(BmxGetU16(&back[28], false), 24);
  EXPECT_EQ(BmxGetU32(&back[10], false), 54u);
  // The pixel rows are the original's: bottom-up, padded to 4.
  EXPECT_EQ(std::vector<uint8_t>(back.begin() + 54, back.end()), std::vector<uint8_t>(bm.begin() + 54, bm.end()));
}

TEST(BmxImage, PalettedBmpKeepsItsTableThroughPixMap) {
  // 1-bit, 9 pixels wide: source rows of 4 bytes.
  std::vector<uint8_t> f(62 + 4 * 2, 0);
  f[0] = 'B';
  f[1] = 'M';
  BmxPutU32(&f[2], (uint32_t)f.size(), false);
  BmxPutU32(&f[10], 62, false);
  BmxPutU32(&f[14], 40, false);
  BmxPutU32(&f[18], 9, false);
  BmxPutU32(&f[22], 2, false);
  BmxPutU16(&f[26], 1, false);
  BmxPutU16(&f[28], 1, false);
  // The table starts at 54 with 4 bytes per colour, so entry 1 is at 58. Entry 0 stays black from
  // the zero fill.
  f[54 + 4] = 0xFF;
  f[54 + 5] = 0xFF;
  f[54 + 6] = 0xFF;  // entry 1 white
  f[62] = 0xA5;      // bottom row
  f[66] = 0x3C;      // top row
  int32_t r = -1;
  std::vector<uint8_t> pm = Convert(f, BMX_IMG_BM, BMX_IMG_PM, &r);
  ASSERT_EQ(r, 0);
  EXPECT_EQ(BmxGetU16(&pm[14 + 4], true), 0x8004);
  EXPECT_EQ(BmxGetU16(&pm[14 + 34], true), 1);
  // The PixMap's colour table follows its header at 66: 8 bytes of its own header, then 8 bytes
  // per entry. Entry 1 is at 66 + 16, where the 8-bit 0xFF has widened to 0xFFFF, and the pixels
  // begin after 8 + 2 * 8 = 24 bytes.
  EXPECT_EQ(BmxGetU16(&pm[66 + 6], true), 1);  // count - 1
  EXPECT_EQ(BmxGetU16(&pm[66 + 16 + 2], true), 0xFFFF);
  EXPECT_EQ(pm[66 + 24], 0x3C);  // top row first
  std::vector<uint8_t> back = Convert(pm, BMX_IMG_PM, BMX_IMG_BM, &r);
  ASSERT_EQ(r, 0);
  ASSERT_EQ(back.size(), f.size());
  // The colour table and the rows are the original's; the header gains the
  // image size.
  EXPECT_EQ(std::vector<uint8_t>(back.begin() + 54, back.end()), std::vector<uint8_t>(f.begin() + 54, f.end()));
  // Two rows of 4 bytes; the source had left this field 0.
  EXPECT_EQ(BmxGetU32(&back[34], false), 8u);
}

TEST(BmxImage, PixMapWithNegativeOrEmptySizeIsRefused) {
  int32_t r = -1;
  std::vector<uint8_t> pm = Convert(Bmp24(3, 2), BMX_IMG_BM, BMX_IMG_PM, &r);
  ASSERT_EQ(r, 0);
  // The heights and widths are, in turn, 2 - 5 = -3 high, 3 - 4 = -1 wide, and 0 high. Each case
  // is patched into a fresh copy of the valid file, so only the bounds can cause the refusal.
  struct { int16_t top, left, bottom, right; } cases[] = {{5, 0, 2, 3}, {0, 4, 2, 3}, {0, 0, 0, 3}};
  for (auto c : cases) {
    std::vector<uint8_t> bad = pm;
    BmxPutU16(&bad[14 + 6], (uint16_t)c.top, true);
    BmxPutU16(&bad[14 + 8], (uint16_t)c.left, true);
    BmxPutU16(&bad[14 + 10], (uint16_t)c.bottom, true);
    BmxPutU16(&bad[14 + 12], (uint16_t)c.right, true);
    HMMIO in = BmxMemoryMmioOpen(nullptr, bad.data(), (int32_t)bad.size());
    HMMIO out = BmxMemoryMmioOpen(nullptr, nullptr, 0);
    BmxImageSource s{BMX_IMG_PM, in, (int32_t)bad.size()};
    BmxImageTarget t{BMX_IMG_BM, out, 0};
    // The converter is called directly here and its own code is 350; the refusals below come
    // through BmxConvertImage as 259.
    EXPECT_EQ(BmxPmToBm(&s, &t, BMX_CONV_SRC_HEADER), 350);
    BmxMemoryMmioClose(in);
    BmxMemoryMmioClose(out);
  }
  // Rows beyond the source's end are refused too.
  std::vector<uint8_t> cut(pm.begin(), pm.end() - 5);
  // The whole file has 90 bytes and its last row fills 78 to 89, so cutting 5 bytes leaves that
  // row incomplete.
  Convert(cut, BMX_IMG_PM, BMX_IMG_BM, &r);
  EXPECT_EQ(r, 259);
  EXPECT_EQ(Convert(pm, BMX_IMG_PM, BMX_IMG_PM, &r).size(), 0u);
  EXPECT_EQ(r, 259);
}

TEST(BmxImage, DetectReadsTheFirstBytesAndLeavesThePosition) {
  HMMIO empty = BmxMemoryMmioOpen(nullptr, nullptr, 0);
  // A new memory file is its buffer: cut it to nothing first.
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  char none[1];
  info.pchBuffer = none;
  info.cchBuffer = 0;
  HMMIO zero = mmioOpenA(nullptr, &info, MMIO_READ);
  ASSERT_NE(zero, nullptr);
  // 77 marks the outputs, to show that kind is left alone when there is nothing to detect.
  int32_t kind = 77, size = 77;
  EXPECT_EQ(BmxDetectImageFormat(zero, &kind, &size), BMX_IMG_UNKNOWN);
  EXPECT_EQ(kind, 77);
  EXPECT_EQ(mmioSeek(zero, 0, SEEK_CUR), 0);
  mmioClose(zero, 0);
  BmxMemoryMmioClose(empty);

  std::vector<uint8_t> bm = Bmp24(2, 2);
  std::vector<uint8_t> at5(5, 0);
  // Five zero bytes in front prove that detection works from the current position, not from the
  // file's start. The 2 x 2 bitmap has 70 bytes, and the reported size is 70 - 14 = 56, the part
  // after the file header.
  at5.insert(at5.end(), bm.begin(), bm.end());
  HMMIO h = BmxMemoryMmioOpen(nullptr, at5.data(), (int32_t)at5.size());
  mmioSeek(h, 5, SEEK_SET);
  EXPECT_EQ(BmxDetectImageFormat(h, &kind, &size), BMX_IMG_BM);
  EXPECT_EQ(kind, BMX_KIND_BM);
  EXPECT_EQ(size, (int32_t)bm.size() - 14);
  EXPECT_EQ(mmioSeek(h, 0, SEEK_CUR), 5);
  mmioSeek(h, 0, SEEK_SET);
  // From position 0 the zero bytes match no known format. The size pointer may be null.
  EXPECT_EQ(BmxDetectImageFormat(h, &kind, nullptr), BMX_IMG_OTHER);
  EXPECT_EQ(kind, 0);
  BmxMemoryMmioClose(h);
}

TEST(BmxImageWriter, LittleEndianBmpKeepsEveryByteButTheReservedWords) {
  std::vector<uint8_t> bm = Bmp24(3, 3);
  HMMIO h = BmxMemoryMmioOpen(nullptr, bm.data(), (int32_t)bm.size());
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  {
    // The inner block destroys both writer objects before file.bytes is read, so whatever they do
    // at their end is part of the comparison.
    BmxWriteStream out(&stream, 2);
    BmxImageWriter w(&out, &stream, 2);
    int32_t written = 0;
    ASSERT_EQ(w.WriteFromMmio(h, (int32_t)bm.size(), &written), 0);
    EXPECT_EQ(written, (int32_t)bm.size());
  }
  BmxMemoryMmioClose(h);
  // Bytes 6 to 9 held 0x1234 and 0x5678 in the source and must come out as 0.
  std::vector<uint8_t> want = bm;
  std::memset(&want[6], 0, 4);
  EXPECT_EQ(file.bytes, want);
}

TEST(BmxImageWriter, BigEndianTargetConvertsToPixMap) {
  std::vector<uint8_t> bm = Bmp24(3, 2);
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  {
    BmxWriteStream out(&stream, 4);
    BmxImageWriter w(&out, &stream, 4);
    EXPECT_FALSE(w.Native());
    EXPECT_EQ(w.FormatForTarget(BMX_IMG_BM), BMX_IMG_PM);
    EXPECT_EQ(w.FormatForTarget(BMX_IMG_RI), BMX_IMG_PM);
    EXPECT_EQ(w.FormatForTarget(BMX_IMG_PM), 0);
    // The packed DIB: the file without its 14-byte header.
    ASSERT_EQ(w.WriteDib(bm.data() + 14, (int32_t)bm.size() - 14, nullptr), 0);
  }
  int32_t r = -1;
  // The expected bytes come from the plain conversion, so the writer must give exactly what
  // BmxConvertImage gives for the same bitmap.
  EXPECT_EQ(file.bytes, Convert(bm, BMX_IMG_BM, BMX_IMG_PM, &r));
}

TEST(BmxImageWriter, RasterStreamWithoutPaletteOrPlanes) {
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, 5, 2, 1000, 2000);
  ASSERT_NE(b, nullptr);
  std::memset(b->bits, 0xAB, b->imageSize);
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  int32_t written = 0;
  {
    BmxWriteStream out(&stream, 2);
    BmxImageWriter w(&out, &stream, 2);
    int32_t size = 0;
    EXPECT_EQ(BmxImageWriter::KindOf(b, &size), BMX_IMG_RI);
    // KindOf counts 68 bytes beside the pixels, while the written stream has 14 + 64 = 78. The two
    // sizes are not interchangeable.
    EXPECT_EQ(size, (int32_t)b->imageSize + 68);
    ASSERT_EQ(w.WriteRasterStream(b, nullptr, nullptr, &written), 0);
  }
  const auto& f = file.bytes;
  ASSERT_EQ(f.size(), 78u + b->imageSize);
  EXPECT_EQ(written, (int32_t)f.size());
  EXPECT_EQ(f[0], 'R');
  EXPECT_EQ(f[1], 'I');
  EXPECT_EQ(BmxTestU32(f, 2), f.size());
  EXPECT_EQ(BmxTestU32(f, 10), 78u);
  EXPECT_EQ(BmxTestU32(f, 14 + 8), 5u);       // width
  EXPECT_EQ(BmxTestU32(f, 14 + 44), 0u);      // no palette
  // Offsets inside the stream count from the header at 14, so 64 here means byte 78 of the file,
  // the same value as the field at 10.
  EXPECT_EQ(BmxTestU32(f, 14 + 48), 64u);     // bits
  EXPECT_EQ(BmxTestU32(f, 14 + 52), 0u);
  EXPECT_EQ(BmxTestU32(f, 14 + 56), 0u);
  EXPECT_EQ(BmxTestU32(f, 14 + 60), 0u);
  EXPECT_EQ(f[78], 0xAB);
  EXPECT_EQ(BmxRasterStreamSize(b, true) + 14, (int32_t)f.size());
  RasterFreeBitmap(b);
}

TEST(BmxImageWriter, KindOfAndWriteByKind) {
  // KindOf is given 99 as its first byte, which matches no image it knows, so it answers 0 and
  // WriteByKind refuses with 259.
  uint8_t junk[8] = {99, 0, 0, 0};
  int32_t size = -1;
  EXPECT_EQ(BmxImageWriter::KindOf(junk, &size), 0);
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  BmxWriteStream out(&stream, 2);
  BmxImageWriter w(&out, &stream, 2);
  EXPECT_EQ(w.WriteByKind(junk, 8, nullptr), 259);
  std::vector<uint8_t> bm = Bmp24(2, 1);
  EXPECT_EQ(BmxImageWriter::KindOf(bm.data() + 14, &size), BMX_IMG_BM);
  // One row of two pixels is padded from 6 to 8 bytes, and the 40-byte header is added; the file
  // header is not part of a packed bitmap.
  EXPECT_EQ(size, 8 + 40);
}

// Row padding is cleared in the stream (bytes past the last pixel, and the
// bits past it in a 1-bit row); the pixels are kept.
TEST(BmxImageWriter, RasterStreamRowsHaveClearPadding) {
  struct Case {
    int type, width;
    uint8_t lastUsed;  // the last used byte of a row of 0xFF
  } cases[] = {{RASTER_RGB, 5, 0xFF}, {RASTER_MONO, 3, 0xE0}, {RASTER_MONO, 8, 0xFF}, {RASTER_GREY, 4, 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 100 + c.width);
    RasterBitmap* b = RasterCreateBitmap(c.type, c.width, 2, 1000, 1000);
    ASSERT_NE(b, nullptr);
    // Sets the padding too, so a writer that copied rows as they are would fail. Three mono pixels
    // use the top three bits, which leaves 0xE0 of the 0xFF.
    std::memset(b->bits, 0xFF, b->imageSize);
    BmxVectorFile file;
    ByteStream stream = BmxVectorStream(&file);
    {
      BmxWriteStream out(&stream, 2);
      BmxImageWriter w(&out, &stream, 2);
      ASSERT_EQ(w.WriteRasterStream(b, nullptr, nullptr, nullptr), 0);
    }
    // Bytes that hold at least one pixel bit, rounded up: 3 mono pixels give (3 + 7) / 8 = 1. The
    // bytes from there to the stride must be 0.
    uint32_t used = (uint32_t(c.width) * b->bitsPerPixel + 7) / 8;
    ASSERT_EQ(file.bytes.size(), 78u + b->imageSize);
    for (int32_t y = 0; y < 2; ++y) {
      const uint8_t* row = &file.bytes[78 + size_t(y) * b->stride];
      for (uint32_t i = 0; i + 1 < used; ++i) EXPECT_EQ(row[i], 0xFF);
      EXPECT_EQ(row[used - 1], c.lastUsed);
      for (uint32_t i = used; i < b->stride; ++i) EXPECT_EQ(row[i], 0) << "padding byte " << i;
    }
    RasterFreeBitmap(b);
  }
}

// A "PM" file read as an "RI" stream and written back as "PM" keeps its
// dots per inch (the conversions' rounding would add one at each pass).
TEST(BmxImage, PixMapResolutionSurvivesTheRasterStream) {
  std::vector<uint8_t> bm = Bmp24(3, 2);
  int32_t r = -1;
  std::vector<uint8_t> pm = Convert(bm, BMX_IMG_BM, BMX_IMG_PM, &r);
  ASSERT_EQ(r, 0);
  for (uint32_t dpi : {1u, 72u, 73u, 300u, 2400u}) {
    SCOPED_TRACE(dpi);
    BmxPutU32(&pm[14 + 24], dpi, true);
    // The vertical value differs from the horizontal one by 1, so swapped fields would show in the
    // comparison of the whole file.
    BmxPutU32(&pm[14 + 28], dpi + 1, true);
    std::vector<uint8_t> ri = Convert(pm, BMX_IMG_PM, BMX_IMG_RI, &r);
    ASSERT_EQ(r, 0);
    std::vector<uint8_t> again = Convert(ri, BMX_IMG_RI, BMX_IMG_PM, &r);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(again, pm);
  }
}
