// DIB routines: headers and sizes, blocks that do not hold what they claim,
// conversion to and from device bitmaps, drawing, and bitmap scaling.
#include "suite/runtime/dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drawcanvas.h"
#include "platform/kernel/globalmem.h"
#include "platform/user/winuser.h"

using drawtest::Canvas;

namespace {

// DIB pixels store blue, green, red, so kRed is the byte triple 0, 0, 255 in the pixel lists
// below.
const COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// Keeps a DIB's memory locked for the life of the object. Pointers obtained from it are good only
// that long: in an expression such as Locked(a).bits()[0] the temporary unlocks at the end of the
// full expression, after the byte was read.
struct Locked {
  explicit Locked(DibHandle h) : h(h), p(static_cast<BYTE*>(GlobalLock(h))) {}
  ~Locked() { GlobalUnlock(h); }
  BITMAPINFOHEADER* hdr() { return reinterpret_cast<BITMAPINFOHEADER*>(p); }
  RGBQUAD* colors() { return reinterpret_cast<RGBQUAD*>(p + 40); }
  // The start of the pixels depends on the header's colour count, so the header must be final
  // before this is called.
  BYTE* bits() { return static_cast<BYTE*>(DibGetBits(hdr())); }
  DibHandle h;
  BYTE* p;
};

// A DIB with its colour table set and its pixels given row by row from the
// bottom.
DibHandle MakeDib(LONG w, LONG h, int bpp, std::vector<RGBQUAD> colors, const std::vector<BYTE>& bits) {
  DibHandle d = DibCreate(w, h, bpp);
  Locked l(d);
  if (!colors.empty()) {
    // Must precede bits(): with two colours the pixels start at byte 40 + 8 = 48, while a count of
    // 0 at 8 bits would place them after 256 entries.
    l.hdr()->biClrUsed = static_cast<DWORD>(colors.size());
    std::memcpy(l.colors(), colors.data(), colors.size() * 4);
  }
  DWORD image = l.hdr()->biSizeImage;
  // Clears the rows first, so a caller may list only the leading bytes and still get known values
  // in the remaining pixels and padding. Longer lists are cut at the image size.
  std::memset(l.bits(), 0, image);
  if (!bits.empty()) std::memcpy(l.bits(), bits.data(), std::min<size_t>(bits.size(), image));
  return d;
}

// A movable block holding exactly the given bytes, as another module or the
// clipboard might hand over.
HGLOBAL RawBlock(const std::vector<BYTE>& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

// Gives the 40 header bytes alone, without a table or pixels. Callers then append as much or as
// little as a case needs, which is how blocks shorter than their claims are made.
std::vector<BYTE> HeaderBytes(LONG w, LONG h, WORD bpp, DWORD clrUsed = 0) {
  BITMAPINFOHEADER hdr;
  DibInitHeader(&hdr, w, h, bpp);
  hdr.biClrUsed = clrUsed;
  std::vector<BYTE> b(40);
  std::memcpy(b.data(), &hdr, 40);
  return b;
}

TEST(Dib, HeaderSizes) {
  BITMAPINFOHEADER h;
  DibInitHeader(&h, 3, 2, 24);
  // Three 24-bit pixels are 72 bits, padded to 96 bits or 12 bytes a row, and two rows make 24.
  EXPECT_EQ(h.biSizeImage, 24u);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(DibNumColors(&h), 0u);
  struct Case {
    WORD bpp;
    DWORD used;
    UINT colors;
  } cases[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 7, 7}, {16, 0, 0}, {32, 0, 0}, {24, 12, 12}};
  // A zero count means the full table up to 8 bits, 2 to the power of the depth, and no table
  // above that. A count that is given is used even at 24 bits, where 12 colours take 48 bytes.
  for (const Case& c : cases) {
    h.biBitCount = c.bpp;
    h.biClrUsed = c.used;
    UINT count, bytes;
    EXPECT_EQ(DibColorTableInfo(&h, &count, &bytes), c.colors * 4) << c.bpp;
    EXPECT_EQ(count, c.colors);
    EXPECT_EQ(bytes, c.colors * 4);
  }
  DibInitHeader(&h, 3, 2, 8);
  EXPECT_EQ(h.biSizeImage, 8u);
  EXPECT_EQ(DibGetTotalSize(&h), 40u + 1024u + 8u);
  EXPECT_EQ(DibGetTotalSize(nullptr), 0u);
}

// The sizes a header claims: a zero image size of an uncompressed DIB
// counts its padded rows, colours beyond what the pixels can index are
// limited, and bit-field masks count as table bytes.
TEST(Dib, SizesFollowTheImageAndTableRules) {
  struct Case {
    LONG w, h;
    WORD bpp;
    DWORD compression, used, sizeImage;
    UINT tableBytes;
    DWORD total;
  } cases[] = {
      {3, 2, 8, BI_RGB, 0, 0, 1024, 40 + 1024 + 8},         // 0: ((3 x 8 + 31) / 32) x 4 x 2
      {3, -2, 24, BI_RGB, 0, 0, 0, 40 + 24},                // top-down rows count by |h|
      {33, 1, 1, BI_RGB, 0, 0, 8, 40 + 8 + 8},
      {3, 2, 8, BI_RGB, 0, 100, 1024, 40 + 1024 + 100},     // a given size is taken
      {2, 2, 4, BI_RGB, 40, 0, 64, 40 + 64 + 8},            // 40 colours for 4 bits: 16
      {2, 2, 8, BI_RGB, 3, 0, 12, 40 + 12 + 8},
      {2, 2, 16, BI_BITFIELDS, 0, 0, 12, 40 + 12 + 8},      // the three masks
      {2, 2, 32, BI_BITFIELDS, 0, 0, 12, 40 + 12 + 16},
      {2, 2, 24, BI_BITFIELDS, 0, 0, 0, 40 + 16},           // no masks at 24 bits
  };
  for (const Case& c : cases) {
    BITMAPINFOHEADER h;
    DibInitHeader(&h, c.w, c.h, c.bpp);
    // DibInitHeader has already worked out an image size, so the fields of the case have to be
    // written after it to have an effect.
    h.biCompression = c.compression;
    h.biClrUsed = c.used;
    h.biSizeImage = c.sizeImage;
    EXPECT_EQ(DibColorTableSize(&h), c.tableBytes) << c.w << "x" << c.h << "x" << c.bpp;
    EXPECT_EQ(DibGetTotalSize(&h), c.total) << c.w << "x" << c.h << "x" << c.bpp;
  }
}

// A handed-over block is valid only when it holds everything its header
// describes, with a positive width and no more colours than 2^bits.
TEST(Dib, ValidityChecksTheWholeBlock) {
  // Builds a block with a chosen image size and extra bytes behind the header for table and pixels
  // together. Offset 20 is biSizeImage; writing it as bytes lets a case claim 0, which makes the
  // check work out the rows itself.
  auto block = [](LONG w, LONG h, WORD bpp, DWORD used, DWORD sizeImage, size_t extra) {
    std::vector<BYTE> b = HeaderBytes(w, h, bpp, used);
    std::memcpy(&b[20], &sizeImage, 4);
    b.resize(b.size() + extra, 0);
    return RawBlock(b);
  };
  struct Case {
    LONG w, h;
    WORD bpp;
    DWORD used, sizeImage;
    size_t extra;
    bool valid;
  } cases[] = {
      {4, 2, 8, 2, 0, 8 + 8, true},      // table of 2 and 2 rows of 4 bytes
      {4, 2, 8, 2, 0, 8 + 7, false},     // one pixel byte short
      {4, 2, 8, 2, 8, 8 + 7, false},     // the same with the size given
      {-4, 2, 8, 2, 0, 8 + 8, false},    // a negative width
      {4, 2, 4, 17, 0, 68 + 8, false},   // 17 colours for 4 bits
      {4, 2, 4, 16, 0, 64 + 8, true},
      {4, 2, 8, 0, 0, 1024, false},      // the full table but no pixels
  };
  for (const Case& c : cases) {
    HGLOBAL h = block(c.w, c.h, c.bpp, c.used, c.sizeImage, c.extra);
    EXPECT_EQ(DibIsValid(h) != 0, c.valid) << c.w << " " << c.bpp << " " << c.used << " " << c.extra;
    GlobalFree(h);
  }
}

TEST(Dib, CreateCopyAndLike) {
  // Five 8-bit pixels are padded to 8 bytes a row, so the image is 24 bytes and the ninth value
  // given starts the second row from the bottom.
  DibHandle d = MakeDib(5, 3, 8, {{1, 2, 3, 0}, {255, 255, 255, 0}}, {1, 1, 1, 1, 1, 0, 0, 0, 7});
  ASSERT_TRUE(DibIsValid(d));
  EXPECT_EQ(DibGetTotalSizeH(d), 40u + 8u + 24u);
  EXPECT_EQ(DibFindWhite(d), 1);
  DibHandle c = DibCopy(d);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(GlobalSize(c), GlobalSize(d));
  // Both temporaries live until memcmp returns, so both blocks stay locked during the comparison.
  EXPECT_EQ(std::memcmp(Locked(c).p, Locked(d).p, GlobalSize(d)), 0);
  // The copy of the format takes a new size: nine pixels pad to 12 bytes, times four rows is 48.
  // The negative height is kept in the header and counts by its magnitude.
  DibHandle like = DibCreateLike(d, 9, -4);
  ASSERT_NE(like, nullptr);
  {
    Locked l(like);
    EXPECT_EQ(l.hdr()->biWidth, 9);
    EXPECT_EQ(l.hdr()->biHeight, -4);
    EXPECT_EQ(l.hdr()->biSizeImage, 48u);
    // A table entry is stored blue, green, red, so {1, 2, 3, 0} has red 3. The colours are carried
    // over but the pixels are not: the first one is 0 here and 1 in the source.
    EXPECT_EQ(l.colors()[0].rgbRed, 3);
    EXPECT_EQ(l.bits()[0], 0);
  }
  BITMAPINFOHEADER h;
  ASSERT_TRUE(DibGetHeader(like, &h));
  EXPECT_EQ(h.biWidth, 9);
  DibFreeHandle(&like);
  EXPECT_EQ(like, nullptr);
  // The first call set the handle to null, and a second call on it must do nothing.
  DibFreeHandle(&like);
  DibFreeHandle(&c);
  DibFreeHandle(&d);
}

TEST(Dib, ValidityOfOutsideBlocks) {
  EXPECT_FALSE(DibIsValid(nullptr));
  std::vector<std::vector<BYTE>> bad = {
      std::vector<BYTE>(20, 0),        // shorter than a header
      HeaderBytes(0, 4, 8),            // no width
      HeaderBytes(4, 0, 8),            // no height
  };
  std::vector<BYTE> core = HeaderBytes(4, 4, 8);
  // A size of 12 marks the older core header. A block in that form is refused here, although
  // DibFromMemory accepts it and converts it.
  core[0] = 12;
  bad.push_back(core);
  for (const auto& bytes : bad) {
    HGLOBAL h = RawBlock(bytes);
    EXPECT_FALSE(DibIsValid(h));
    EXPECT_EQ(DibCreatePalette(h), nullptr);
    EXPECT_EQ(DibLockBits(h), nullptr);
    GlobalFree(h);
  }
}

TEST(Dib, BlocksShorterThanTheirHeaderClaimsAreRefused) {
  HDC screen = GetDC(nullptr);
  // 256 colours claimed, 16 present; then a full table but rows missing.
  std::vector<BYTE> shortTable = HeaderBytes(4, 4, 8);
  // 64 bytes hold 16 entries of four bytes, where a count of 0 at 8 bits claims 256.
  shortTable.resize(40 + 64);
  std::vector<BYTE> shortRows = HeaderBytes(64, 64, 8);
  shortRows.resize(40 + 1024 + 100);
  // The size must not be worked out in wrapping arithmetic: in 32 bits 0xFFFFFFFF x 4 is
  // 0xFFFFFFFC, and adding the 40 header bytes gives 36, which would seem to fit this 200-byte
  // block.
  std::vector<BYTE> hugeClaim = HeaderBytes(4, 4, 8, 0xFFFFFFFF);
  hugeClaim.resize(200);
  for (const auto& bytes : {shortTable, shortRows, hugeClaim}) {
    HGLOBAL h = RawBlock(bytes);
    EXPECT_EQ(DibToBitmap(screen, h), nullptr);
    // The arguments match the 64 x 64 block's header, so that block is refused for its missing
    // rows and not for a mismatch in size.
    EXPECT_EQ(DibRotateHalfTurn(h, 64, 64, 64, 8), nullptr);
    EXPECT_EQ(DibSetToDevice(screen, 0, 0, 0, 0, h, 0, 0), 0);
    EXPECT_EQ(DibStretchToDevice(screen, 0, 0, 4, 4, 0, 0, 4, 4, h, SRCCOPY), 0);
    EXPECT_EQ(DibMergeTransparent(h, h), 0);
    GlobalFree(h);
  }
  // A palette needs the table alone, so the block with the short table is the one that has to be
  // refused here.
  HGLOBAL h = RawBlock(shortTable);
  EXPECT_EQ(DibCreatePalette(h), nullptr);
  EXPECT_EQ(DibLockBits(h), nullptr);
  GlobalFree(h);
  ReleaseDC(nullptr, screen);
}

// The limit is the block and not the image: this DIB has four pixel bytes, yet 16 bytes go in and
// come back unchanged. A length equal to the whole block is refused.
TEST(Dib, ReadAndWriteDataStayInsideTheBlock) {
  DibHandle d = DibCreate(4, 1, 8);
  std::vector<BYTE> buf(16, 0xAB), back(16);
  EXPECT_TRUE(DibWriteData(d, buf.data(), 16));
  EXPECT_TRUE(DibReadData(d, back.data(), 16));
  EXPECT_EQ(back, buf);
  EXPECT_FALSE(DibReadData(d, back.data(), static_cast<DWORD>(GlobalSize(d))));
  DibFreeHandle(&d);
}

TEST(Dib, CoreHeaderBecomesAFullHeader) {
  BYTE buf[40];
  // The filler shows that the conversion writes the fields beyond the 12 core bytes as well, since
  // the colour count and image size must come out as 0.
  std::memset(buf, 0xEE, sizeof buf);
  const BYTE core[12] = {12, 0, 0, 0, 0x34, 0x12, 0x05, 0x00, 1, 0, 4, 0};
  std::memcpy(buf, core, 12);
  BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(buf);
  // Converts in place, so the buffer must have room for 40 bytes. The 16-bit core fields lie where
  // the wider width and height go and have to be read before they are overwritten.
  DibHeaderFromCore(h);
  EXPECT_EQ(h->biSize, 40u);
  EXPECT_EQ(h->biWidth, 0x1234);
  EXPECT_EQ(h->biHeight, 5);
  EXPECT_EQ(h->biBitCount, 4);
  EXPECT_EQ(h->biClrUsed, 0u);
  EXPECT_EQ(h->biSizeImage, 0u);
}

TEST(Dib, MonochromeDibBecomesAOneBitBitmapTopRowFirst) {
  // Two rows, bottom first: 0xF0 at the bottom, 0x0F at the top.
  DibHandle d = MakeDib(8, 2, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0xF0, 0, 0, 0, 0x0F, 0, 0, 0});
  HDC screen = GetDC(nullptr);
  HBITMAP bm = DibToBitmap(screen, d);
  ASSERT_NE(bm, nullptr);
  BITMAP info;
  GetObject(bm, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // The same eight pixels take 4 bytes in a DIB row but 2 in a device bitmap row, which is padded
  // to 16 bits. That puts the second row at index 2 below.
  EXPECT_EQ(info.bmWidthBytes, 2);
  BYTE rows[4];
  ASSERT_EQ(GetBitmapBits(bm, 4, rows), 4);
  EXPECT_EQ(rows[0], 0x0F);
  EXPECT_EQ(rows[2], 0xF0);
  DeleteObject(bm);
  ReleaseDC(nullptr, screen);
  DibFreeHandle(&d);
}

// Reads one pixel, with y counted from the top. The bitmap must not be selected into another
// device context during the call, and it is taken out again before the context is deleted.
COLORREF PixelOf(HBITMAP bm, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bm);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

TEST(Dib, ColourDibsBecomeDeviceBitmaps) {
  HDC screen = GetDC(nullptr);
  // 24 bits, no table: BGR triples, bottom row first.
  DibHandle rgb = MakeDib(2, 2, 24, {}, {255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0});
  EXPECT_EQ(DibCreatePalette(rgb), nullptr);
  HBITMAP bm = DibToBitmap(screen, rgb);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(PixelOf(bm, 0, 1), kBlue);
  EXPECT_EQ(PixelOf(bm, 1, 1), kRed);
  EXPECT_EQ(PixelOf(bm, 0, 0), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(bm, 1, 0), kWhite);
  DeleteObject(bm);
  // 8 bits through the colour table.
  DibHandle pal = MakeDib(2, 1, 8, {{0, 0, 255, 0}, {255, 0, 0, 0}}, {1, 0, 0, 0});
  HPALETTE hp = DibCreatePalette(pal);
  ASSERT_NE(hp, nullptr);
  PALETTEENTRY e[2];
  ASSERT_EQ(GetPaletteEntries(hp, 0, 2, e), 2u);
  // Table entries run blue, green, red and palette entries red, green, blue, so the palette must
  // swap them: {0, 0, 255} becomes peRed 255.
  EXPECT_EQ(e[0].peRed, 255);
  EXPECT_EQ(e[1].peBlue, 255);
  DeleteObject(hp);
  bm = DibToBitmap(screen, pal);
  EXPECT_EQ(PixelOf(bm, 0, 0), kBlue);
  EXPECT_EQ(PixelOf(bm, 1, 0), kRed);
  DeleteObject(bm);
  DibFreeHandle(&rgb);
  DibFreeHandle(&pal);
  ReleaseDC(nullptr, screen);
}

TEST(Dib, BitmapToDibAndBack) {
  Canvas cv(7, 5, kWhite);
  RECT r{1, 1, 4, 3};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(cv.dc(), &r, red);
  DeleteObject(red);
  HBITMAP bm = static_cast<HBITMAP>(GetCurrentObject(cv.dc(), OBJ_BITMAP));
  // A depth of 0 takes the bitmap's own, 32 here. The picture survives 8 bits because it uses just
  // red and white.
  for (int bpp : {0, 24, 8}) {
    DibHandle d = DibFromBitmap(bm, FALSE, bpp, nullptr);
    ASSERT_NE(d, nullptr) << bpp;
    BITMAPINFOHEADER h;
    DibGetHeader(d, &h);
    EXPECT_EQ(h.biBitCount, bpp ? bpp : 32);
    EXPECT_EQ(h.biWidth, 7);
    Canvas out(7, 5, kBlack);
    // Zero width and height draw the whole DIB, and the result is the number of rows, 5. The
    // canvas starts black, so a pixel left undrawn would differ from the white and red source.
    EXPECT_EQ(DibSetToDevice(out.dc(), 0, 0, 0, 0, d, 0, 0), 5);
    EXPECT_TRUE(out.SameAs(cv)) << bpp;
    DibFreeHandle(&d);
  }
  DibHandle extra = DibFromBitmap(bm, TRUE, 24, nullptr);
  BITMAPINFOHEADER h;
  DibGetHeader(extra, &h);
  // Seven 24-bit pixels are 21 bytes, padded to 24. Five rows make 120, and the TRUE argument
  // reserves half as much again: 180.
  EXPECT_EQ(h.biSizeImage, 5u * 24u * 3 / 2);
  DibFreeHandle(&extra);
}

TEST(Dib, SixteenBitScreenBitmapGivesASixteenBitDib) {
  // The screen format is set before the context and bitmap are made, so both take 16 bits from it.
  // It is shared state and is put back at the end for later tests.
  GdiSetScreenFormat(64, 64, 16);
  HDC screen = GetDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(screen, 4, 4);
  DibHandle d = DibFromBitmap(bm, FALSE, 0, nullptr);
  ASSERT_NE(d, nullptr);
  BITMAPINFOHEADER h;
  DibGetHeader(d, &h);
  EXPECT_EQ(h.biBitCount, 16);
  EXPECT_EQ(DibNumColors(&h), 0u);
  DibFreeHandle(&d);
  DeleteObject(bm);
  ReleaseDC(nullptr, screen);
  GdiSetScreenFormat(1024, 768, 32);
}

TEST(Dib, ScreenPaletteSize) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(DibScreenPaletteSize(screen), 0);
  EXPECT_EQ(DibGetScreenPalette(), nullptr);
  ReleaseDC(nullptr, screen);
  GdiSetScreenFormat(64, 64, 8);
  screen = GetDC(nullptr);
  EXPECT_EQ(DibScreenPaletteSize(screen), 256);
  HPALETTE p = DibGetScreenPalette();
  ASSERT_NE(p, nullptr);
  PALETTEENTRY e;
  // With PC_EXPLICIT an entry is not a colour: its low word is an index into the hardware palette,
  // so entry 200 carries 200 in peRed.
  GetPaletteEntries(p, 200, 1, &e);
  EXPECT_EQ(e.peRed, 200);
  EXPECT_EQ(e.peFlags, PC_EXPLICIT);
  DeleteObject(p);
  ReleaseDC(nullptr, screen);
  GdiSetScreenFormat(1024, 768, 32);
}

TEST(Dib, SetToDeviceTakesTheRowsAskedFor) {
  // Four rows of one colour each, bottom first: red, blue, white, black.
  DibHandle d = MakeDib(1, 4, 24, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0});
  Canvas out(1, 2, RGB(0, 255, 0));
  // Rows 1 and 2 from the bottom: blue below white.
  EXPECT_EQ(DibSetToDevice(out.dc(), 0, 0, 1, 2, d, 0, 1), 2);
  EXPECT_TRUE(out.Is(0, 1, kBlue));
  EXPECT_TRUE(out.Is(0, 0, kWhite));
  EXPECT_EQ(DibSetToDevice(out.dc(), 0, 0, 1, 2, d, 0, 3), 0);  // past the top row
  Canvas big(2, 8);
  EXPECT_TRUE(DibStretchToDevice(big.dc(), 0, 0, 2, 8, 0, 0, 1, 4, d, SRCCOPY));
  // A 1 x 4 source stretched to 2 x 8 turns each pixel into a 2 x 2 square, so every colour covers
  // four pixels, with red, the first stored row, at the bottom.
  EXPECT_EQ(big.Count(kRed), 4);
  EXPECT_TRUE(big.Is(1, 7, kRed));
  RECT dst{0, 0, 2, 8}, src{0, 0, 1, 4};
  big.Clear(kWhite);
  EXPECT_TRUE(DibStretchBlt(big.dc(), d, &dst, &src, SRCCOPY));
  EXPECT_EQ(big.Count(kBlue), 4);
  DibFreeHandle(&d);
}

// Draws from a header and rows held separately, without a movable block. The caller supplies the
// memory context and deletes it afterwards.
TEST(Dib, BitBltBitsFromRows) {
  BITMAPINFOHEADER h;
  DibInitHeader(&h, 2, 1, 24);
  const BYTE rows[8] = {0, 0, 255, 255, 0, 0, 0, 0};
  Canvas out(2, 1);
  HDC mem = CreateCompatibleDC(out.dc());
  EXPECT_TRUE(DibBitBltBits(out.dc(), mem, 0, 0, 2, 1, 0, 0, rows, &h, SRCCOPY));
  EXPECT_TRUE(out.Is(0, 0, kRed));
  EXPECT_TRUE(out.Is(1, 0, kBlue));
  DeleteDC(mem);
}

// At 8 bits the value 128 in the first DIB lets the second show through: {128, 5, 128} over {1, 2,
// 3} gives {1, 5, 3}. The result replaces the first DIB's pixels.
TEST(Dib, MergeTransparent) {
  DibHandle a = MakeDib(3, 1, 8, {}, {128, 5, 128, 0}), b = MakeDib(3, 1, 8, {}, {1, 2, 3, 4});
  ASSERT_TRUE(DibMergeTransparent(a, b));
  EXPECT_EQ(Locked(a).bits()[0], 1);
  EXPECT_EQ(Locked(a).bits()[1], 5);
  EXPECT_EQ(Locked(a).bits()[2], 3);
  // At 4 bits the transparent value is 15 and half-bytes are judged separately: 0xF3 over 0x12
  // gives 0x13, the high half taken from below and the low half kept.
  DibHandle a4 = MakeDib(4, 1, 4, {}, {0xF3, 0x3F}), b4 = MakeDib(4, 1, 4, {}, {0x12, 0x34});
  ASSERT_TRUE(DibMergeTransparent(a4, b4));
  EXPECT_EQ(Locked(a4).bits()[0], 0x13);
  EXPECT_EQ(Locked(a4).bits()[1], 0x34);
  // The two DIBs must agree in size, and 24-bit pixels are refused even when they do.
  DibHandle wide = MakeDib(4, 1, 8, {}, {}), rgb = MakeDib(3, 1, 24, {}, {}), rgb2 = MakeDib(3, 1, 24, {}, {});
  EXPECT_FALSE(DibMergeTransparent(a, wide));
  EXPECT_FALSE(DibMergeTransparent(rgb, rgb2));
  for (DibHandle* h : {&a, &b, &a4, &b4, &wide, &rgb, &rgb2}) DibFreeHandle(h);
}

// Returns the stored value of a pixel, not its colour, with y counted in stored rows from the
// start of the image. Below 8 bits the leftmost pixel sits in the highest bits; wider pixels are
// put together lowest byte first.
uint32_t PixelAt(DibHandle d, LONG x, LONG y) {
  Locked l(d);
  int bpp = l.hdr()->biBitCount;
  size_t stride = ((l.hdr()->biWidth * bpp + 31) / 32) * 4;
  const BYTE* row = l.bits() + y * stride;
  if (bpp == 1) return (row[x / 8] >> (7 - x % 8)) & 1;
  if (bpp == 4) return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
  uint32_t v = 0;
  for (int i = 0; i < bpp / 8; ++i) v |= row[x * (bpp / 8) + i] << (8 * i);
  return v;
}

TEST(Dib, HalfTurnOfEveryDepth) {
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    const LONG w = 5, h = 3;  // rows that do not fill their padding
    std::vector<BYTE> bytes(64);
    // Because 37 is odd, the 64 bytes all differ, so a byte moved to the wrong place cannot match
    // by chance.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 37 + 11);
    DibHandle d = MakeDib(w, h, bpp, {}, bytes);
    LONG stride = ((w * bpp + 31) / 32) * 4;
    DibHandle r = DibRotateHalfTurn(d, w, h, stride, bpp);
    ASSERT_NE(r, nullptr) << bpp;
    // A half turn sends (0, 0) to (4, 2). Reversing whole rows of bytes would not do: five 1-bit
    // pixels fill 5 of 32 bits, and the padding would end up in front of them.
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) ASSERT_EQ(PixelAt(r, w - 1 - x, h - 1 - y), PixelAt(d, x, y)) << bpp;
    // The size passed in must agree with the header; one column too many gives null, and the
    // source remains the caller's.
    EXPECT_EQ(DibRotateHalfTurn(d, w + 1, h, stride, bpp), nullptr);
    DibFreeHandle(&r);
    DibFreeHandle(&d);
  }
}

TEST(Dib, ConvertChangesDepthAndKeepsThePicture) {
  DibHandle d = MakeDib(2, 1, 24, {}, {0, 0, 255, 255, 0, 0, 0, 0});
  HDC screen = GetDC(nullptr);
  // Takes the address of the handle because the DIB may be replaced. Asking for the depth it
  // already has must succeed too.
  EXPECT_TRUE(DibConvert(&d, screen, BI_RGB, 24));
  EXPECT_TRUE(DibConvert(&d, screen, BI_RGB, 32));
  BITMAPINFOHEADER h;
  DibGetHeader(d, &h);
  EXPECT_EQ(h.biBitCount, 32);
  Canvas out(2, 1);
  DibSetToDevice(out.dc(), 0, 0, 0, 0, d, 0, 0);
  EXPECT_TRUE(out.Is(0, 0, kRed));
  EXPECT_TRUE(out.Is(1, 0, kBlue));
  // Returns a separate DIB and leaves the source, so both are freed. The factor applies to both
  // sides: 2 x 1 becomes 4 x 2.
  DibHandle scaled = DibFromDibScaled(d, screen, 2.0, FALSE, 24);
  ASSERT_NE(scaled, nullptr);
  DibGetHeader(scaled, &h);
  EXPECT_EQ(h.biWidth, 4);
  EXPECT_EQ(h.biHeight, 2);
  DibFreeHandle(&scaled);
  DibFreeHandle(&d);
  ReleaseDC(nullptr, screen);
}

// Makes an 8-bit bitmap. The table must follow the header in memory, since CreateDIBSection reads
// 256 colours from there; zeroed, they are all black.
HBITMAP DibSection8(int w, int h) {
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[256];
  } bi{};
  DibInitHeader(&bi.h, w, h, 8);
  void* bits;
  return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits, nullptr, 0);
}

TEST(Dib, ScalingLimits) {
  HDC screen = GetDC(nullptr);
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
  EXPECT_EQ(BitmapResize(mono, screen, nullptr, 8001 * 32, 1), nullptr);  // 8001 words a row
  HBITMAP deep = CreateCompatibleBitmap(screen, 8, 8);                     // 32 bits a pixel
  EXPECT_EQ(BitmapResize(deep, screen, nullptr, 8001, 1), nullptr);
  // The limit is inclusive: at 32 bits a row of 8000 pixels is accepted and 8001 is refused.
  // BitmapResize leaves its source alone, so the same bitmap can be tried again.
  HBITMAP ok = BitmapResize(deep, screen, nullptr, 8000, 1);
  EXPECT_NE(ok, nullptr);
  DeleteObject(ok);
  DeleteObject(deep);
  HBITMAP eight = DibSection8(8, 8);
  EXPECT_EQ(BitmapResize(eight, screen, nullptr, 800, 800), nullptr);  // 640000 bytes
  HBITMAP hundred = BitmapResize(eight, screen, nullptr, 100, 100);
  ASSERT_NE(hundred, nullptr);
  DeleteObject(hundred);
  // Scaling to the same size hands the source back untouched.
  EXPECT_EQ(BitmapScale(eight, screen, nullptr, 1.02, 0.98), eight);
  EXPECT_EQ(GetObjectType(eight), static_cast<DWORD>(OBJ_BITMAP));
  // 8 x 100 = 800 on each side is the 640000-byte case refused above. On failure the source stays
  // alive, and only a scaling that succeeds deletes it.
  EXPECT_EQ(BitmapScale(eight, screen, nullptr, 100.0, 100.0), nullptr);
  EXPECT_EQ(GetObjectType(eight), static_cast<DWORD>(OBJ_BITMAP));
  HBITMAP twice = BitmapScale(eight, screen, nullptr, 2.0, 2.0);
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(GetObjectType(eight), 0u);  // the source went
  BITMAP info;
  GetObject(twice, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 16);
  DeleteObject(twice);
  DeleteObject(mono);
  ReleaseDC(nullptr, screen);
}

TEST(Dib, MonoStretch) {
  const BYTE rows[4] = {0x80, 0, 0x80, 0};  // the left column black... or white, 1 bits
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
  // Width and height scale separately, 2 x 2.0 = 4 and 2 x 3.0 = 6, and the source is deleted on
  // success as with BitmapScale.
  HBITMAP big = BitmapScaleMono(mono, 2.0, 3.0);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(GetObjectType(mono), 0u);
  BITMAP info;
  GetObject(big, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 6);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // Source column 0 now covers columns 0 and 1 in all six rows, so (1, 5) equals (0, 0), while
  // column 2 comes from the other source column and must differ.
  EXPECT_EQ(PixelOf(big, 1, 5), PixelOf(big, 0, 0));
  EXPECT_NE(PixelOf(big, 2, 0), PixelOf(big, 0, 0));
  DeleteObject(big);
}

// An allocation hook that turns down any size, so the failure paths can be reached without using
// up memory.
BOOL Refuse(SIZE_T) { return FALSE; }

TEST(Dib, AllocationFailures) {
  DibSetAllocHookForTests(Refuse);
  EXPECT_EQ(DibCreate(4, 4, 8), nullptr);
  // The hook is shared state: it is lifted here to make a source DIB and again at the end, or
  // allocations in later tests would fail too.
  DibSetAllocHookForTests(nullptr);
  DibHandle d = DibCreate(4, 4, 8);
  DibSetAllocHookForTests(Refuse);
  EXPECT_EQ(DibCopy(d), nullptr);
  EXPECT_EQ(DibCreateLike(d, 2, 2), nullptr);
  DibSetAllocHookForTests(nullptr);
  DibFreeHandle(&d);
}

// Packed bytes of a little-endian file, written field by field.
struct Bytes {
  std::vector<BYTE> b;
  // Writes the low byte first by hand, so the bytes depend neither on the machine's byte order nor
  // on structure padding, which the 14-byte file header would suffer from.
  void u16(unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
};

// Builds a bitmap file three pixels wide with two 1-bit rows. A core header is 12 bytes with
// 3-byte colours, so the pixels start at 14 + 12 + 6 = 32; otherwise they start at 14 + 40 + 8 =
// 62.
std::vector<BYTE> BmpFile(int32_t height, bool core) {
  Bytes f;
  int headerSize = core ? 12 : 40, table = core ? 6 : 8;
  f.b.push_back('B');
  f.b.push_back('M');
  f.u32(14 + headerSize + table + 8);
  f.u32(0);
  f.u32(14 + headerSize + table);
  f.u32(headerSize);
  if (core) {
    f.u16(3);
    f.u16(static_cast<unsigned>(height));
    f.u16(1);
    f.u16(1);
    for (BYTE v : {0, 0, 0, 255, 255, 255}) f.b.push_back(v);
  } else {
    f.u32(3);
    f.u32(static_cast<uint32_t>(height));
    f.u16(1);
    f.u16(1);
    // The six remaining fields, from compression to important colours, are zero, so the reader
    // must work out the image size and colour count itself.
    for (int i = 0; i < 6; ++i) f.u32(0);
    for (BYTE v : {0, 0, 0, 0, 255, 255, 255, 0}) f.b.push_back(v);
  }
  // Two rows, first stored then second: 0x80 then 0x40.
  for (BYTE v : {0x80, 0, 0, 0, 0x40, 0, 0, 0}) f.b.push_back(v);
  return f.b;
}

TEST(Dib, FromMemoryReadsFilesAndPackedDibs) {
  struct Case {
    int32_t height;
    bool core;
    // A negative height means the first stored row is the top one. The reader turns the rows over,
    // so 0x40, stored second, has to come first in the result.
    BYTE bottomRow;
  } cases[] = {{2, false, 0x80}, {-2, false, 0x40}, {2, true, 0x80}};
  for (const Case& c : cases) {
    std::vector<BYTE> file = BmpFile(c.height, c.core);
    DibHandle d = DibFromMemory(file.data(), file.size());
    ASSERT_NE(d, nullptr) << c.height << c.core;
    Locked l(d);
    EXPECT_EQ(l.hdr()->biSize, 40u);
    EXPECT_EQ(l.hdr()->biHeight, 2);  // always bottom-up
    // Checks white in entry 1 for both headers, which for the core file means its 3-byte colours
    // were widened to four.
    EXPECT_EQ(l.colors()[1].rgbGreen, 255);
    EXPECT_EQ(l.bits()[0], c.bottomRow);
    GlobalFree(d);
  }
  // Without the file header the rows follow the table.
  std::vector<BYTE> file = BmpFile(2, false);
  DibHandle packed = DibFromMemory(file.data() + 14, file.size() - 14);
  ASSERT_NE(packed, nullptr);
  GlobalFree(packed);
  // Every shorter prefix is refused, never read past.
  for (size_t n = 0; n < file.size(); ++n) {
    // Copies the prefix to a vector of its own length, starting with an empty one, so the size
    // passed is the true end of the data.
    std::vector<BYTE> cut(file.begin(), file.begin() + n);
    EXPECT_EQ(DibFromMemory(cut.data(), cut.size()), nullptr) << n;
  }
}

TEST(Dib, FromMemoryRefusesBadFields) {
  std::vector<BYTE> base = BmpFile(2, false);
  // Returns a copy of the good file with one 32-bit field replaced, lowest byte first, so each
  // case differs from a readable file in a single place.
  auto patch = [&](size_t at, uint32_t v) {
    std::vector<BYTE> b = base;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
    return b;
  };
  const size_t hdr = 14;
  std::vector<std::vector<BYTE>> bad = {
      patch(10, 5),                     // bits offset inside the file header
      patch(10, 0x7FFFFFF0),            // bits offset past the end
      patch(hdr + 4, 0),                // width 0
      patch(hdr + 4, 0x80000000),       // negative width
      patch(hdr + 8, 0x80000000),       // the most negative height
      patch(hdr + 8, 100000),           // more rows than the file holds
      patch(hdr + 16, BI_RLE8),         // compressed
      patch(hdr + 32, 3),               // three colours for one bit
      patch(hdr, 39),                   // an unknown header size
      patch(hdr, 0xFFFFFFF0),
  };
  std::vector<BYTE> depth = base;
  // The depth is a 16-bit field, and patch would write on into the compression field behind it, so
  // this byte is set directly.
  depth[hdr + 14] = 3;
  bad.push_back(depth);
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(DibFromMemory(bad[i].data(), bad[i].size()), nullptr) << i;
  EXPECT_EQ(DibFromMemory(nullptr, 10), nullptr);
}

}  // namespace
