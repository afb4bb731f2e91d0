// Row-wise conversions between direct-colour formats against the general
// pixel-by-pixel converter: the same bytes for every pair, width and
// offset, through the row helper, the block transfers and the DIB reads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/gdi/pixbuf.h"
#include "platform/gdi/wingdi.h"

namespace {

using gdi::Converter;
using gdi::PixelBuffer;

struct Format {
  int bpp;
  uint32_t masks[3];
  const char* name;
};

const Format kStd32 = {32, {0xFF0000u, 0x00FF00u, 0x0000FFu}, "32"};
const Format kRgb24 = {24, {0, 0, 0}, "24"};
const Format kBgr32 = {32, {0x0000FFu, 0x00FF00u, 0xFF0000u}, "32 swapped"};
const Format k565 = {16, {0xF800u, 0x07E0u, 0x001Fu}, "565"};
const Format k555 = {16, {0x7C00u, 0x03E0u, 0x001Fu}, "555"};

// One row of `width` pixels (plus slack) of random bytes in a format.
struct Row {
  std::vector<uint8_t> bytes;
  PixelBuffer px;
  Row(const Format& f, int width, std::mt19937& rng) : bytes((size_t)width * 4 + 16) {
    for (uint8_t& b : bytes) b = (uint8_t)rng();
    px.scan0 = bytes.data();
    px.pitch = (ptrdiff_t)bytes.size();
    px.width = width;
    px.height = 1;
    px.bpp = f.bpp;
    std::memcpy(px.masks, f.masks, sizeof px.masks);
  }
};

TEST(RowConvert, GivesTheGeneralConvertersBytesForEveryDirectPair) {
  struct Case {
    const Format* from;
    const Format* to;
    bool fast;  // a row path exists
  } cases[] = {
      {&kStd32, &kRgb24, true}, {&kRgb24, &kStd32, true}, {&kRgb24, &kRgb24, true},
      {&kStd32, &kStd32, true}, {&k565, &k565, true},     {&kBgr32, &kRgb24, false},
      {&kRgb24, &kBgr32, false}, {&k565, &kRgb24, false}, {&kStd32, &k555, false},
  };
  std::mt19937 rng(91);
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "plain loops" : "shuffles where the processor has them");
    gdi::SetPlainRowConversion(plain);
    for (const Case& c : cases) {
      // A row of no pixels asks whether the pair converts by rows (blits ask
      // so before taking the row path): the answer of a real row.
      {
        Row src(*c.from, 1, rng), to(*c.to, 1, rng);
        EXPECT_EQ(gdi::ConvertRow(src.px, src.bytes.data(), to.px, to.bytes.data(), 0), c.fast)
            << c.from->name << " -> " << c.to->name;
      }
      // Runs of 16 pixels and the pixels after them, stored through the
      // caches or streamed past them (from the first pixel on 16 bytes).
      for (int width : {1, 2, 3, 4, 5, 7, 8, 13, 15, 16, 17, 33, 47, 48, 70}) {
        for (int offset : {0, 1, 3, 4, 5})
        for (bool stream : {false, true}) {
          Row src(*c.from, width + offset, rng), fast(*c.to, width + offset, rng), slow(*c.to, width + offset, rng);
          slow.bytes = fast.bytes;
          const int sb = c.from->bpp / 8, tb = c.to->bpp / 8;
          const bool done = gdi::ConvertRow(src.px, src.bytes.data() + offset * sb, fast.px,
                                            fast.bytes.data() + offset * tb, width, stream);
          ASSERT_EQ(done, c.fast) << c.from->name << " -> " << c.to->name;
          if (!done) {
            // Nothing written when there is no row path.
            EXPECT_EQ(fast.bytes, slow.bytes);
            continue;
          }
          Converter convert(src.px, slow.px);
          for (int x = offset; x < offset + width; ++x) slow.px.Put(x, 0, convert(src.px.Get(x, 0)));
          ASSERT_EQ(fast.bytes, slow.bytes) << c.from->name << " -> " << c.to->name << " width " << width
                                            << " offset " << offset << " stream " << stream;
        }
      }
    }
  }
  gdi::SetPlainRowConversion(false);
}

// A memory context over a top-down DIB section of random pixels.
struct Section {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  uint8_t* bits = nullptr;
  int width, height, bpp, stride;
  Section(int w, int h, int depth, std::mt19937& rng) : width(w), height(h), bpp(depth) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = (WORD)depth;
    void* p = nullptr;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    old = SelectObject(dc, bitmap);
    stride = ((w * depth + 31) / 32) * 4;
    for (int i = 0; i < stride * h; ++i) bits[i] = (uint8_t)rng();
  }
  ~Section() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  PixelBuffer View() const {
    PixelBuffer px;
    px.scan0 = bits;
    px.pitch = stride;
    px.width = width;
    px.height = height;
    px.bpp = bpp;
    gdi::DefaultMasks(bpp, px.masks);
    return px;
  }
};

TEST(RowConvert, BlitsBetween24And32BitsMatchThePixelByPixelResultInsideTheClip) {
  // Odd widths and a clip cutting the destination rectangle on every side;
  // pixels outside the clipped rectangle keep their bytes.
  struct Case {
    int fromBpp, toBpp;
    int w, h;
    RECT dest;    // the rectangle copied to, from (sx, sy) of the source
    int sx, sy;
    RECT clip;
  } cases[] = {
      {32, 24, 13, 9, {1, 2, 12, 9}, 0, 0, {0, 0, 13, 9}},
      {32, 24, 13, 9, {1, 2, 12, 9}, 1, 0, {3, 3, 10, 7}},
      {24, 32, 11, 7, {0, 0, 11, 7}, 0, 0, {2, 1, 9, 6}},
      {24, 32, 11, 7, {2, 1, 9, 6}, 2, 1, {0, 0, 11, 7}},
      {24, 24, 7, 5, {1, 1, 6, 5}, 0, 0, {0, 2, 7, 4}},
      // Over 4 MB of destination: the rows are streamed, from a column off
      // the rows' 16-byte steps.
      {24, 32, 1283, 830, {1, 1, 1282, 829}, 0, 0, {0, 0, 1283, 830}},
  };
  std::mt19937 rng(17);
  for (const Case& c : cases) {
    Section src(c.w, c.h, c.fromBpp, rng), dst(c.w, c.h, c.toBpp, rng);
    std::vector<uint8_t> want(dst.bits, dst.bits + dst.stride * dst.height);
    {
      PixelBuffer s = src.View(), d = dst.View();
      d.scan0 = want.data();
      Converter convert(s, d);
      for (int y = std::max(c.dest.top, c.clip.top); y < std::min(c.dest.bottom, c.clip.bottom); ++y)
        for (int x = std::max(c.dest.left, c.clip.left); x < std::min(c.dest.right, c.clip.right); ++x)
          d.Put(x, y, convert(s.Get(c.sx + x - c.dest.left, c.sy + y - c.dest.top)) & d.ValueMask());
    }
    HRGN clip = CreateRectRgn(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    SelectClipRgn(dst.dc, clip);
    DeleteObject(clip);
    ASSERT_TRUE(BitBlt(dst.dc, c.dest.left, c.dest.top, c.dest.right - c.dest.left, c.dest.bottom - c.dest.top,
                       src.dc, c.sx, c.sy, SRCCOPY));
    EXPECT_EQ(std::vector<uint8_t>(dst.bits, dst.bits + dst.stride * dst.height), want)
        << c.fromBpp << " -> " << c.toBpp << " clip " << c.clip.left << "," << c.clip.top;
  }
}

TEST(RowConvert, DibRowsReadAndWrittenMatchThePixelByPixelResult) {
  // A bitmap of each depth read as 24-bit rows and written back from them,
  // odd widths (padded rows) included.
  std::mt19937 rng(5);
  for (int bpp : {24, 32}) {
    for (int w : {1, 3, 6, 13}) {
      const int h = 4;
      Section bm(w, h, bpp, rng);
      const int stride = ((w * 24 + 31) / 32) * 4;
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      bi.bmiHeader.biWidth = w;
      bi.bmiHeader.biHeight = h;  // bottom-up rows
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = 24;
      std::vector<uint8_t> rows((size_t)stride * h, 0xEE), want((size_t)stride * h, 0xEE);
      HDC screen = CreateCompatibleDC(nullptr);
      ASSERT_EQ(GetDIBits(screen, bm.bitmap, 0, h, rows.data(), &bi, DIB_RGB_COLORS), h);
      const PixelBuffer s = bm.View();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t v = s.Get(x, h - 1 - y);
          uint8_t* p = &want[(size_t)y * stride + 3 * x];
          p[0] = (uint8_t)v;
          p[1] = (uint8_t)(v >> 8);
          p[2] = (uint8_t)(v >> 16);
        }
      EXPECT_EQ(rows, want) << "read " << bpp << " width " << w;

      // Written back into a bitmap of random pixels: the colours return,
      // a 32-bit pixel's fourth byte as the general converter leaves it.
      for (int i = 0; i < bm.stride * h; ++i) bm.bits[i] = (uint8_t)rng();
      ASSERT_EQ(SetDIBits(screen, bm.bitmap, 0, h, rows.data(), &bi, DIB_RGB_COLORS), h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = &rows[(size_t)(h - 1 - y) * stride + 3 * x];
          const uint32_t rgb = p[0] | (p[1] << 8) | (p[2] << 16);
          ASSERT_EQ(s.Get(x, y), rgb) << "written " << bpp << " width " << w << " at " << x << "," << y;
        }
      DeleteDC(screen);
    }
  }
}

}  // namespace
