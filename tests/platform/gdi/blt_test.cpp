// Block transfers: ternary raster operations, conversions and stretching.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "canvas.h"

using gditest::Canvas;
using gditest::Px;

namespace {

// The tests draw with the block transfer calls on small pictures and compare the resulting pixels
// with values worked out separately. Expected colours come from a bitwise truth table, from plain
// expressions or from fixed colours. Raw pixels are 0xRRGGBB while a COLORREF keeps red in its low
// byte, so values are converted before they are compared. Objects that a test creates and selects
// are swapped out of their context before they are deleted.
const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

// Evaluates a ternary code one bit at a time, straight from its truth table.
uint32_t TruthTable(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int bit = 0; bit < 24; ++bit) {
    // The pattern bit weighs 4, the source bit 2 and the destination bit 1, and the sum picks one
    // bit of the code. For 0xCC, binary 11001100, the set bits are 2, 3, 6 and 7, exactly those
    // with a source bit of 1, so the result is the source.
    int index = (((p >> bit) & 1) << 2) | (((s >> bit) & 1) << 1) | ((d >> bit) & 1);
    r |= ((code >> index) & 1u) << bit;
  }
  return r;
}

void FillRandom(Canvas& cv, std::mt19937& rng) {
  // The mask clears the top byte, so each value is a plain RGB colour.
  for (int y = 0; y < cv.height(); ++y)
    for (int x = 0; x < cv.width(); ++x) SetPixelV(cv.dc(), x, y, rng() & 0xFFFFFF);
}

TEST(Blt, EveryTernaryCodeMatchesItsTruthTable) {
  // The fixed seed makes a failure repeat with the same pixels.
  std::mt19937 rng(7);
  Canvas src(6, 5), dst(6, 5);
  FillRandom(src, rng);
  const COLORREF pattern = RGB(0x5A, 0xC3, 0x0F);
  HBRUSH brush = CreateSolidBrush(pattern);
  for (int code = 0; code < 256; ++code) {
    FillRandom(dst, rng);
    // The transfer overwrites the destination, which is also an operand, so its old pixels are
    // kept row by row: (x, y) is at y * 6 + x.
    std::vector<uint32_t> before;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) before.push_back(dst.Raw(x, y) & 0xFFFFFF);
    HGDIOBJ old = SelectObject(dst.dc(), brush);
    // The ternary code sits in bits 16 to 23. The low word stays 0, so SRCCOPY's code 0xCC is
    // passed as 0x00CC0000.
    DWORD rop = static_cast<DWORD>(code) << 16;
    ASSERT_TRUE(BitBlt(dst.dc(), 0, 0, 6, 5, src.dc(), 0, 0, rop)) << code;
    SelectObject(dst.dc(), old);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x)
        ASSERT_EQ(TruthTable(static_cast<uint8_t>(code), Px(pattern), src.Raw(x, y) & 0xFFFFFF, before[y * 6 + x]),
                  dst.Raw(x, y) & 0xFFFFFF)
            << "code " << std::hex << code;
  }
  DeleteObject(brush);
}

TEST(Blt, NamedOperations) {
  // The operands are written as raw 0xRRGGBB values, so the expected results can be computed
  // directly on them.
  const uint32_t s = 0x00F0CC, d = 0x0F33AA, p = 0x5555FF;
  struct Case {
    DWORD rop;
    uint32_t want;
  } cases[] = {{SRCCOPY, s},          {SRCPAINT, s | d},       {SRCAND, s & d},     {SRCINVERT, s ^ d},
               {SRCERASE, s & ~d},    {NOTSRCCOPY, ~s},        {NOTSRCERASE, ~(s | d)},
               {MERGECOPY, p & s},    {MERGEPAINT, ~s | d},    {PATCOPY, p},        {PATPAINT, p | ~s | d},
               {PATINVERT, p ^ d},    {DSTINVERT, ~d},         {BLACKNESS, 0},      {WHITENESS, 0xFFFFFF}};
  // Turns a raw value into a COLORREF: 0x00F0CC becomes RGB(0, 0xF0, 0xCC).
  auto color = [](uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); };
  for (const Case& c : cases) {
    Canvas src(4, 4, color(s)), dst(4, 4, color(d));
    HBRUSH brush = CreateSolidBrush(color(p));
    HGDIOBJ old = SelectObject(dst.dc(), brush);
    ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 2, 2, src.dc(), 0, 0, c.rop));
    // Complements such as ~s also set the top byte, so both sides are cut to 24 bits.
    EXPECT_EQ(c.want & 0xFFFFFF, dst.Raw(1, 2) & 0xFFFFFF) << std::hex << c.rop;
    // The transfer covers only (1, 1) to (2, 2), so the corners must keep the old colour.
    EXPECT_EQ(d, dst.Raw(0, 0) & 0xFFFFFF);
    EXPECT_EQ(d, dst.Raw(3, 3) & 0xFFFFFF);
    SelectObject(dst.dc(), old);
    DeleteObject(brush);
  }
}

TEST(Blt, MonochromeSourceTakesTextAndBackgroundColours) {
  // Rows of 16 bits: 1100 1010 ...
  const WORD rows[2] = {0x00CA, 0x0035};  // bytes CA 00 and 35 00
  // The leftmost pixel is the top bit of the first byte, so CA reads as 11001010. The second byte
  // only pads the row to 16 bits.
  HBITMAP mono = CreateBitmap(8, 2, 1, 1, rows);
  HDC monoDC = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(monoDC, mono);
  Canvas dst(8, 2);
  // The colours are taken from the destination context: 0 bits become the text colour, 1 bits the
  // background colour.
  SetTextColor(dst.dc(), kRed);
  SetBkColor(dst.dc(), kBlue);
  BitBlt(dst.dc(), 0, 0, 8, 2, monoDC, 0, 0, SRCCOPY);
  const char* want[2] = {"11001010", "00110101"};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(want[y][x] == '1' ? kBlue : kRed, dst.At(x, y)) << x << "," << y;
  SelectObject(monoDC, old);
  DeleteObject(mono);
  DeleteDC(monoDC);
}

// A monochrome source under every code, through a solid brush, with text and
// background colours of mixed bits, onto 24- and 32-bit pictures; the source
// starts off its byte edges and one destination rectangle runs past the
// picture's right edge; rows wider than 64 pixels hold runs of either value
// longer than 64 pixels.
TEST(Blt, EveryTernaryCodeOverAMonochromeSourceMatchesItsTruthTable) {
  std::mt19937 rng(11);
  // Monochrome rows are padded to 16 bits: 150 pixels give 165 / 16 = 10 words, or 20 bytes.
  const int sw = 150, sh = 5, dw = 140, monoStride = (sw + 15) / 16 * 2;
  std::vector<uint8_t> bits(size_t(monoStride) * sh);
  for (uint8_t& b : bits) b = uint8_t(rng());
  bits[0] = 0xFF;  // whole bytes of either value too
  bits[1] = 0x00;
  // Eleven bytes of ones make a run of 88 pixels in row 1, columns 8 to 95. The next loop does the
  // same with zeros in row 2, columns 24 to 111.
  for (int i = 1; i < 12; ++i) bits[size_t(monoStride) + i] = 0xFF;
  for (int i = 3; i < 14; ++i) bits[size_t(monoStride) * 2 + i] = 0x00;
  HBITMAP mono = CreateBitmap(sw, sh, 1, 1, bits.data());
  HDC monoDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMono = SelectObject(monoDC, mono);
  // Finds a source pixel from the packed bytes: column 11 is bit 4 of the row's second byte.
  auto bit = [&](int x, int y) { return (bits[size_t(y) * monoStride + x / 8] >> (7 - x % 8)) & 1; };
  const COLORREF text = RGB(0x3C, 0x81, 0xE7), back = RGB(0xA5, 0x18, 0x66), pattern = RGB(0x5A, 0xC3, 0x0F);
  HBRUSH brush = CreateSolidBrush(pattern);
  // The fourth place ends exactly at the picture's edge, 2 + 138 = 140. The last one uses the
  // source up to its final column, 11 + 139 = 150, but only 70 of its columns fit in the picture.
  struct Place {
    int srcX, dstX, width;
  } places[] = {{0, 0, 16}, {3, 5, 29}, {7, 20, 30}, {5, 2, 138}, {11, 70, 139}};
  for (int depth : {24, 32}) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = dw;
    // The negative height stores the top row first, so row y starts at y * stride.
    info.bmiHeader.biHeight = -sh;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(depth);
    void* raw = nullptr;
    HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_TRUE(picture && raw);
    HGDIOBJ oldPicture = SelectObject(dc, picture);
    auto* px = static_cast<uint8_t*>(raw);
    // DIB rows are padded to 4 bytes. Here 140 pixels take 420 bytes at 24 bits and 560 at 32, so
    // no padding is added.
    const int stride = (dw * depth / 8 + 3) & ~3, bytes = depth / 8;
    auto value = [&](int x, int y) {
      const uint8_t* p = px + size_t(y) * stride + size_t(x) * bytes;
      // Blue comes first in memory, so this builds 0xRRGGBB. At 32 bits the fourth byte is left
      // out of the comparison.
      return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16));
    };
    for (const Place& at : places)
      for (int code = 0; code < 256; ++code) {
        for (int i = 0; i < stride * sh; ++i) px[i] = uint8_t(rng());
        std::vector<uint32_t> before;
        for (int y = 0; y < sh; ++y)
          for (int x = 0; x < dw; ++x) before.push_back(value(x, y));
        SetTextColor(dc, text);
        SetBkColor(dc, back);
        HGDIOBJ old = SelectObject(dc, brush);
        ASSERT_TRUE(BitBlt(dc, at.dstX, 0, at.width, sh, monoDC, at.srcX, 0, DWORD(code) << 16)) << code;
        SelectObject(dc, old);
        for (int y = 0; y < sh; ++y)
          for (int x = 0; x < dw; ++x) {
            const uint32_t was = before[size_t(y) * dw + x];
            // Pixels outside the rectangle must keep their old value, so a write beyond either
            // side is caught as well.
            uint32_t want = was;
            if (x >= at.dstX && x < at.dstX + at.width) {
              // The source column moves with the destination: in the last place x = 70 reads
              // column 11 and x = 139 reads column 80.
              const uint32_t s = bit(at.srcX + x - at.dstX, y) ? Px(back) : Px(text);
              want = TruthTable(uint8_t(code), Px(pattern), s, was);
            }
            ASSERT_EQ(want, value(x, y)) << depth << " bits, code " << std::hex << code << " at " << std::dec << x
                                         << "," << y << " from source column " << at.srcX;
          }
      }
    SelectObject(dc, oldPicture);
    DeleteObject(picture);
    DeleteDC(dc);
  }
  DeleteObject(brush);
  SelectObject(monoDC, oldMono);
  DeleteObject(mono);
  DeleteDC(monoDC);
}

TEST(Blt, ColourToMonochromeComparesWithTheSourceBackground) {
  Canvas src(4, 1, kRed);
  SetPixelV(src.dc(), 1, 0, kBlue);
  // One step away from the background red. It must turn black, which shows that the match is exact
  // and not to the nearest colour.
  SetPixelV(src.dc(), 3, 0, RGB(254, 0, 0));
  // The background is set on the source context: pixels equal to it become 1, which reads back as
  // white, and others become 0.
  SetBkColor(src.dc(), kRed);
  HDC maskDC = CreateCompatibleDC(nullptr);
  HBITMAP mask = CreateCompatibleBitmap(maskDC, 4, 1);  // monochrome: the context holds the 1 x 1 mono bitmap
  BITMAP bm;
  GetObject(mask, sizeof bm, &bm);
  EXPECT_EQ(1, bm.bmBitsPixel);
  HGDIOBJ old = SelectObject(maskDC, mask);
  BitBlt(maskDC, 0, 0, 4, 1, src.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(kWhite, GetPixel(maskDC, 0, 0));
  EXPECT_EQ(kBlack, GetPixel(maskDC, 1, 0));
  EXPECT_EQ(kWhite, GetPixel(maskDC, 2, 0));
  EXPECT_EQ(kBlack, GetPixel(maskDC, 3, 0));
  SelectObject(maskDC, old);
  DeleteObject(mask);
  DeleteDC(maskDC);
}

TEST(Blt, TransparentDrawingThroughMasks) {
  // The classic two-step transparent copy: AND with the mask, then paint the
  // masked image; mono-to-colour conversion turns the mask into black and white.
  Canvas sprite(4, 1, kRed), dst(4, 1, kBlue);
  SetPixelV(sprite.dc(), 0, 0, kBlack);
  SetPixelV(sprite.dc(), 3, 0, kBlack);  // black means transparent here
  HDC maskDC = CreateCompatibleDC(nullptr);
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(maskDC, mask);
  SetBkColor(sprite.dc(), kBlack);
  BitBlt(maskDC, 0, 0, 4, 1, sprite.dc(), 0, 0, SRCCOPY);  // transparent pixels become 1
  SetTextColor(dst.dc(), kBlack);
  SetBkColor(dst.dc(), kWhite);
  // White keeps the destination and black clears it, leaving blue, black, black, blue. The
  // sprite's black pixels then add nothing when it is painted over with OR.
  BitBlt(dst.dc(), 0, 0, 4, 1, maskDC, 0, 0, SRCAND);
  BitBlt(dst.dc(), 0, 0, 4, 1, sprite.dc(), 0, 0, SRCPAINT);
  EXPECT_EQ(kBlue, dst.At(0, 0));
  EXPECT_EQ(kRed, dst.At(1, 0));
  EXPECT_EQ(kRed, dst.At(2, 0));
  EXPECT_EQ(kBlue, dst.At(3, 0));
  // MaskBlt does both in one call: mask 1 keeps the destination here.
  Canvas dst2(4, 1, kBlue);
  // The first operation applies where the mask is 1, and code 0xAA is the destination unchanged.
  // SRCCOPY applies where the mask is 0.
  MaskBlt(dst2.dc(), 0, 0, 4, 1, sprite.dc(), 0, 0, mask, 0, 0, MAKEROP4(0x00AA0029, SRCCOPY));
  EXPECT_EQ(kBlue, dst2.At(0, 0));
  EXPECT_EQ(kRed, dst2.At(1, 0));
  EXPECT_EQ(kBlue, dst2.At(3, 0));
  SelectObject(maskDC, old);
  DeleteObject(mask);
  DeleteDC(maskDC);
}

TEST(Blt, StretchGrowsShrinksAndMirrors) {
  Canvas src(2, 2);
  SetPixelV(src.dc(), 0, 0, kRed);
  SetPixelV(src.dc(), 1, 0, kBlue);
  SetPixelV(src.dc(), 0, 1, kBlack);
  Canvas big(8, 8);
  StretchBlt(big.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 2, 2, SRCCOPY);
  // Each source pixel grows into a 4 x 4 block. The unset source pixel (1, 1) keeps the canvas's
  // white.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(src.At(x / 4, y / 4), big.At(x, y)) << x << "," << y;
  Canvas mirror(2, 2);
  // A width of -2 from x = 1 covers columns 1 and 0 in that order, so the source's left column
  // lands on the right.
  StretchBlt(mirror.dc(), 1, 0, -2, 2, src.dc(), 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(kBlue, mirror.At(0, 0));
  EXPECT_EQ(kRed, mirror.At(1, 0));
  EXPECT_EQ(kBlack, mirror.At(1, 1));

  // Shrinking a checker of black and white 8 -> 4.
  Canvas checker(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixelV(checker.dc(), x, y, (x + y) % 2 ? kBlack : kWhite);
  // Each 2 x 2 block holds two black and two white pixels. BLACKONWHITE combines them with AND
  // into black, WHITEONBLACK with OR into white, and HALFTONE averages them: 510 / 4 = 127.5,
  // expected as 128.
  struct Case {
    int mode;
    COLORREF want;
  } cases[] = {{BLACKONWHITE, kBlack}, {WHITEONBLACK, kWhite}, {HALFTONE, RGB(128, 128, 128)}};
  for (const Case& c : cases) {
    Canvas small(4, 4, kRed);
    SetStretchBltMode(small.dc(), c.mode);
    StretchBlt(small.dc(), 0, 0, 4, 4, checker.dc(), 0, 0, 8, 8, SRCCOPY);
    EXPECT_EQ(16, small.Count(c.want)) << c.mode;
  }
  Canvas dropped(4, 4, kRed);
  SetStretchBltMode(dropped.dc(), COLORONCOLOR);
  StretchBlt(dropped.dc(), 0, 0, 4, 4, checker.dc(), 0, 0, 8, 8, SRCCOPY);
  // COLORONCOLOR drops pixels without mixing them. Which ones survive is left open, but each
  // result must be pure black or white, and no red means the whole target was written.
  EXPECT_EQ(0, dropped.Count(kRed));
  EXPECT_EQ(16, dropped.Count(kBlack) + dropped.Count(kWhite));
}

TEST(Blt, OverlappingCopyWithinOneBitmap) {
  Canvas cv(10, 1);
  for (int x = 0; x < 10; ++x) SetPixelV(cv.dc(), x, 0, RGB(x, 0, 0));
  // Copying left to right in place would spoil the source: pixel 4 would read pixel 2 after it had
  // been overwritten with 0, instead of its old 2.
  BitBlt(cv.dc(), 2, 0, 8, 1, cv.dc(), 0, 0, SRCCOPY);
  for (int x = 2; x < 10; ++x) EXPECT_EQ(RGB(x - 2, 0, 0), cv.At(x, 0));
  // The move back overlaps the other way and must restore the values 0 to 7.
  BitBlt(cv.dc(), 0, 0, 8, 1, cv.dc(), 2, 0, SRCCOPY);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(RGB(x, 0, 0), cv.At(x, 0));
}

TEST(Blt, SourceOutsideItsBitmapLeavesTheDestination) {
  Canvas src(4, 4, kRed), dst(8, 8);
  // Destination (x, y) reads source (x - 2, y - 2), which exists only for 2 to 5 on each axis, so
  // 4 x 4 = 16 pixels change.
  BitBlt(dst.dc(), 0, 0, 8, 8, src.dc(), -2, -2, SRCCOPY);
  EXPECT_EQ(kWhite, dst.At(1, 1));
  EXPECT_EQ(kRed, dst.At(2, 2));
  EXPECT_EQ(kRed, dst.At(5, 5));
  EXPECT_EQ(kWhite, dst.At(6, 6));
  EXPECT_EQ(16, dst.Count(kRed));
}

TEST(Blt, PatternBrushFollowsTheBrushOrigin) {
  // A 2 x 2 pattern: red at (0, 0) only.
  Canvas tile(2, 2, kBlue);
  SetPixelV(tile.dc(), 0, 0, kRed);
  HBRUSH brush = CreatePatternBrush(tile.bitmap());
  Canvas cv(6, 6);
  SelectObject(cv.dc(), brush);
  PatBlt(cv.dc(), 0, 0, 6, 6, PATCOPY);
  EXPECT_EQ(kRed, cv.At(0, 0));
  EXPECT_EQ(kRed, cv.At(4, 2));
  EXPECT_EQ(kBlue, cv.At(1, 0));
  // With the origin at x = 1 the tile starts one column later, so column 0 now shows the tile's
  // column 1, which is blue.
  SetBrushOrgEx(cv.dc(), 1, 0, nullptr);
  PatBlt(cv.dc(), 0, 0, 6, 6, PATCOPY);
  EXPECT_EQ(kBlue, cv.At(0, 0));
  EXPECT_EQ(kRed, cv.At(1, 0));
  // The pattern is a copy: changing the bitmap afterwards changes nothing.
  SetPixelV(tile.dc(), 1, 0, kRed);
  PatBlt(cv.dc(), 0, 0, 6, 6, PATCOPY);
  EXPECT_EQ(kBlue, cv.At(0, 0));
  // The stock brush takes the pattern brush's place, so that the brush is not selected when it is
  // deleted.
  SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  EXPECT_FALSE(PatBlt(cv.dc(), 0, 0, 2, 2, SRCCOPY));  // needs a source
}

}  // namespace
