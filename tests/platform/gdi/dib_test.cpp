// DIB sections of every depth and the calls that read and write DIB rows.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "canvas.h"

using gditest::Canvas;

namespace {

// One pixel layout under test. The flag matters at 16 bits, where it tells 5-6-5 from 5-5-5.
struct Format {
  int bpp;
  bool bitfields565;
};

// Laid out like a BITMAPINFO but with room for a full 256-entry table, because the real struct
// declares a single colour. The tests cast its address to BITMAPINFO*, so the header must stay
// first with the colours right behind it.
struct Info {
  BITMAPINFOHEADER h;
  RGBQUAD colors[256];
};

// The sign of height passes straight into the header: positive makes a bottom-up DIB, negative a
// top-down one.
Info MakeInfo(const Format& f, int width, int height) {
  Info info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = width;
  info.h.biHeight = height;
  info.h.biPlanes = 1;
  info.h.biBitCount = static_cast<WORD>(f.bpp);
  info.h.biCompression = f.bitfields565 ? BI_BITFIELDS : BI_RGB;
  if (f.bitfields565) {
    // With BI_BITFIELDS the red, green and blue masks sit where the colour table would otherwise
    // begin.
    DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    memcpy(info.colors, masks, sizeof masks);
  } else if (f.bpp <= 8) {
    // Distinct colours, none of them on the default tables' grid.
    for (int i = 0; i < (1 << f.bpp); ++i)
      info.colors[i] = RGBQUAD{static_cast<BYTE>(i * 3 + 1), static_cast<BYTE>(255 - i), static_cast<BYTE>(i ^ 0x55), 0};
  }
  return info;
}

// Rows are padded to whole 32-bit words. 13 pixels at 1 bit give (13 + 31) / 32 = 1 word, 4 bytes;
// at 24 bits they give (312 + 31) / 32 = 10 words, 40 bytes.
int Stride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

// The colour of pixel x of a stored row, decoded here independently.
COLORREF Decode(const Format& f, const Info& info, const uint8_t* row, int x) {
  switch (f.bpp) {
    case 1:
    case 4:
    case 8: {
      // Packed pixels run from the high bits down: at 4 bits, pixel 0 is the high nibble of byte 0
      // and pixel 1 the low one; at 1 bit, pixel 0 is bit 7.
      int index = f.bpp == 8 ? row[x] : f.bpp == 4 ? ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4)
                                                     : (row[x / 8] >> (7 - x % 8)) & 1;
      const RGBQUAD& q = info.colors[index];
      return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    case 16: {
      int v = row[2 * x] | (row[2 * x + 1] << 8);
      // Channels are shifted up and the low bits stay zero, so a full 31 decodes to 248, not 255.
      // The comparison with GetDIBits relies on it widening in the same way.
      if (f.bitfields565) return RGB(((v >> 11) & 31) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3);
      return RGB(((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3);
    }
    case 24: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32: return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
  }
  return 0;
}

// Random bits that are valid pixels (no stray bits of 555 or of padding).
void Scramble(const Format& f, uint8_t* bits, int width, int height, std::mt19937& rng) {
  int stride = Stride(width, f.bpp);
  // Clears the row padding too, since the round trip later compares whole rows, padding included.
  memset(bits, 0, static_cast<size_t>(stride) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * f.bpp / 8 + ((width * f.bpp) % 8 ? 1 : 0); ++x) bits[y * stride + x] = rng() & 0xFF;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bits + y * stride;
    if (f.bpp == 16 && !f.bitfields565)
      for (int x = 0; x < width; ++x) row[2 * x + 1] &= 0x7F;
    if (f.bpp == 32)
      for (int x = 0; x < width; ++x) row[4 * x + 3] = 0;
    int used = width * f.bpp;
    // Clears the unused low bits of a partly filled last byte. 13 pixels at 1 bit use 5 bits of
    // byte 1, so the mask is 0xFF << 3, which keeps 0xF8.
    if (used % 8) row[used / 8] &= static_cast<uint8_t>(0xFF << (8 - used % 8));
  }
}

// For each format and row order, fills a section with random pixels, reads it as 32-bit rows,
// writes those back and expects identical bits, then reads it once more in the opposite row order.
TEST(Dib, EveryDepthRoundTripsThroughGetAndSetDIBits) {
  const Format formats[] = {{1, false}, {4, false}, {8, false}, {16, false}, {16, true}, {24, false}, {32, false}};
  const int width = 13, height = 5;
  // A fixed seed keeps the pixel data the same from run to run.
  std::mt19937 rng(99);
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Format& f : formats)
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << f.bpp << (f.bitfields565 ? " 565" : "") << (topDown ? " top-down" : " bottom-up"));
      Info info = MakeInfo(f, width, topDown ? -height : height);
      void* raw = nullptr;
      HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &raw, nullptr, 0);
      ASSERT_NE(nullptr, dib);
      uint8_t* bits = static_cast<uint8_t*>(raw);
      int stride = Stride(width, f.bpp);
      Scramble(f, bits, width, height, rng);
      // Kept aside because the section itself is cleared and rewritten below.
      std::vector<uint8_t> original(bits, bits + stride * height);

      DIBSECTION ds;
      ASSERT_EQ(static_cast<int>(sizeof ds), GetObject(dib, sizeof ds, &ds));
      EXPECT_EQ(raw, ds.dsBm.bmBits);
      EXPECT_EQ(stride, ds.dsBm.bmWidthBytes);
      EXPECT_EQ(height, ds.dsBm.bmHeight);
      EXPECT_EQ(topDown ? -height : height, ds.dsBmih.biHeight);
      if (f.bitfields565) {
        EXPECT_EQ(0x07E0u, ds.dsBitfields[1]);
      }

      // Read as 32-bit top-down rows and compare with an independent decode.
      Info want32 = MakeInfo({32, false}, width, -height);
      std::vector<uint32_t> rgb(width * height);
      ASSERT_EQ(height, GetDIBits(dc, dib, 0, height, rgb.data(), reinterpret_cast<BITMAPINFO*>(&want32), DIB_RGB_COLORS));
      for (int y = 0; y < height; ++y) {
        // The 32-bit copy is top-down, so for a bottom-up section its row 0 is stored row 4 of 5.
        const uint8_t* row = bits + (topDown ? y : height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
          COLORREF c = Decode(f, info, row, x);
          ASSERT_EQ(RGB((rgb[y * width + x] >> 16) & 0xFF, (rgb[y * width + x] >> 8) & 0xFF, rgb[y * width + x] & 0xFF), c)
              << x << "," << y;
        }
      }
      // Writing those colours into a cleared section of the same format
      // gives back the same bits.
      memset(bits, 0, stride * height);
      // The way back loses nothing: the 16-bit colours were widened with zero low bits, and the
      // table colours are distinct, so an exact match leads to the original index.
      ASSERT_EQ(height, SetDIBits(dc, dib, 0, height, rgb.data(), reinterpret_cast<BITMAPINFO*>(&want32), DIB_RGB_COLORS));
      EXPECT_EQ(original, std::vector<uint8_t>(bits, bits + stride * height));
      // Reading at its own format copies the rows in the order asked for.
      Info same = info;
      same.h.biHeight = -info.h.biHeight;  // the other row order
      std::vector<uint8_t> copy(stride * height);
      ASSERT_EQ(height, GetDIBits(dc, dib, 0, height, copy.data(), reinterpret_cast<BITMAPINFO*>(&same), DIB_RGB_COLORS));
      // Row y of the copy matches stored row height - 1 - y whichever order the section had,
      // because only the sign of the height differs between the two.
      for (int y = 0; y < height; ++y)
        EXPECT_EQ(0, memcmp(copy.data() + y * stride, original.data() + (height - 1 - y) * stride, stride)) << y;
      DeleteObject(dib);
    }
  DeleteDC(dc);
}

TEST(Dib, ColourTablesOfSelectedSections) {
  Info info = MakeInfo({8, false}, 4, 4);
  void* bits;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  RGBQUAD q[4];
  // The call works on the bitmap selected into the context, not on a handle, so it finds no table
  // here.
  EXPECT_EQ(0u, GetDIBColorTable(dc, 0, 4, q));  // not selected yet
  HGDIOBJ old = SelectObject(dc, dib);
  ASSERT_EQ(4u, GetDIBColorTable(dc, 2, 4, q));
  EXPECT_EQ(info.colors[2].rgbRed, q[0].rgbRed);
  // Entries 254 and 255 are all that remain of the table, so a request for 10 returns 2.
  EXPECT_EQ(2u, GetDIBColorTable(dc, 254, 10, q));
  static_cast<uint8_t*>(bits)[0] = 7;  // bottom-up: the first stored row is the bottom one
  // RGBQUAD starts with blue, then green and red, so the second value is the green one.
  RGBQUAD green{0, 255, 0, 0};
  EXPECT_EQ(1u, SetDIBColorTable(dc, 7, 1, &green));
  // Replacing entry 7 recolours the pixel although its stored byte did not change. The section is
  // 4 rows high, which puts stored row 0 at y = 3.
  EXPECT_EQ(RGB(0, 255, 0), GetPixel(dc, 0, 3));
  // Drawing picks the nearest entry of the table.
  SetPixelV(dc, 1, 3, RGB(0, 250, 3));
  EXPECT_EQ(7, static_cast<uint8_t*>(bits)[1]);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);
}

TEST(Dib, StretchDIBitsAndSetDIBitsToDeviceAddressBottomUpRows) {
  // A 2 x 3 bottom-up 24-bit DIB: stored rows are bottom (red), middle (green), top (blue).
  const COLORREF rows[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  Info info = MakeInfo({24, false}, 2, 3);
  // Two 24-bit pixels take 6 bytes, padded to a stride of 8.
  std::vector<uint8_t> bits(8 * 3);
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 2; ++x) {
      bits[r * 8 + 3 * x] = GetBValue(rows[r]);
      bits[r * 8 + 3 * x + 1] = GetGValue(rows[r]);
      bits[r * 8 + 3 * x + 2] = GetRValue(rows[r]);
    }
  Canvas cv(4, 6);
  StretchDIBits(cv.dc(), 0, 0, 4, 6, 0, 0, 2, 3, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                SRCCOPY);
  // Three source rows stretched over six canvas rows take two each: blue at 0 and 1, green at 2
  // and 3, red at 4 and 5.
  EXPECT_EQ(rows[2], cv.At(0, 0));
  EXPECT_EQ(rows[1], cv.At(3, 2));
  EXPECT_EQ(rows[0], cv.At(1, 5));
  // The source rectangle's y counts from the bottom row: (0, 1, 2, 1) is the middle row.
  cv.Clear(RGB(255, 255, 255));
  StretchDIBits(cv.dc(), 0, 0, 2, 1, 0, 1, 2, 1, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                SRCCOPY);
  EXPECT_EQ(rows[1], cv.At(0, 0));
  // Band by band: scan lines 1..2 given alone land in the upper two rows.
  cv.Clear(RGB(255, 255, 255));
  EXPECT_EQ(2, SetDIBitsToDevice(cv.dc(), 0, 0, 2, 3, 0, 0, 1, 2, bits.data() + 8,
                                 reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
  EXPECT_EQ(rows[2], cv.At(0, 0));
  EXPECT_EQ(rows[1], cv.At(0, 1));
  EXPECT_EQ(RGB(255, 255, 255), cv.At(0, 2));
}

TEST(Dib, BadHeadersAreRefused) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Not null at first, so the check after the first refusal shows that the call itself clears the
  // pointer.
  void* bits = reinterpret_cast<void*>(1);
  // Each case breaks one thing: a zero size, an odd depth, a compression that does not suit a
  // section or its depth, or excessive size. The last would need 40000 * 40000 * 4 = 6,400,000,000
  // bytes, more than 32 bits can count.
  struct Case {
    int width, height, bpp;
    DWORD compression;
  } cases[] = {{0, 4, 32, BI_RGB}, {4, 0, 32, BI_RGB}, {4, 4, 7, BI_RGB}, {4, 4, 8, BI_RLE8}, {4, 4, 24, BI_BITFIELDS},
               {100000, 4, 8, BI_RGB}, {40000, 40000, 32, BI_RGB}};
  for (const Case& c : cases) {
    Info info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = c.width;
    info.h.biHeight = c.height;
    info.h.biPlanes = 1;
    info.h.biBitCount = static_cast<WORD>(c.bpp);
    info.h.biCompression = c.compression;
    EXPECT_EQ(nullptr, CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0))
        << c.width << "x" << c.height << "x" << c.bpp;
    EXPECT_EQ(nullptr, bits);
  }
  // Bit fields that overlap are refused.
  Info info = MakeInfo({16, true}, 4, 4);
  // The green mask 0x0FE0 shares bit 0x0800 with the red mask 0xF800.
  DWORD overlapping[3] = {0xF800, 0x0FE0, 0x001F};
  memcpy(info.colors, overlapping, sizeof overlapping);
  EXPECT_EQ(nullptr, CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
  DeleteDC(dc);
}

TEST(Dib, GetDIBitsDescribesABitmap) {
  HBITMAP bm = CreateBitmap(10, 7, 1, 1, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  Info info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  // A zero bit count in the header together with a null buffer asks for a description of the
  // bitmap instead of its pixels.
  EXPECT_NE(0, GetDIBits(dc, bm, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
  EXPECT_EQ(10, info.h.biWidth);
  EXPECT_EQ(7, info.h.biHeight);
  EXPECT_EQ(1, info.h.biBitCount);
  // Ten 1-bit pixels fill one 4-byte row, times 7 rows.
  EXPECT_EQ(4u * 7, info.h.biSizeImage);
  DeleteObject(bm);
  DeleteDC(dc);
}

}  // namespace
