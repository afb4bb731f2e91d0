// The paint area's BMP reader on fixtures built here: every depth it
// takes, the 1-bit palette's order, core headers, the refusals by code, and
// indices past the palette; then the paint-area pictures loaded from the
// configured files.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "color/ui/paintarea.h"
#include "raster/rbbitmap.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

// Writes the low byte first over bytes that already exist, so the string must reach past at + 1;
// Build sizes it beforehand.
void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v & 255);
  s[at + 1] = char((v >> 8) & 255);
}
// A negative number arrives as its two's complement: uint32_t(-2) is stored as FE FF FF FF, which
// the refusal cases use for sizes below zero.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 255);
}

// A BMP file: info header (40) or core header (12), palette entries of
// (blue, green, red), rows of packed pixel values given bottom-up.
struct BmpSpec {
  int width = 2, height = 2, bits = 8;
  bool core = false;
  uint32_t compression = 0;
  // 0 leaves the count open, and the file then carries the full palette of its depth, such as two
  // entries for 1 bit. A shorter palette needs its number here.
  uint32_t colourCount = 0;
  std::vector<std::array<uint8_t, 3>> palette;
  std::vector<std::vector<uint8_t>> rows;  // bytes of each row before padding
};

std::string Build(const BmpSpec& b) {
  uint32_t header = b.core ? 12 : 40;
  uint32_t entry = b.core ? 3 : 4;
  // Rows are padded to whole 32-bit units. Two pixels of 24 bits need 48 bits, and (48 + 31) / 32
  // * 4 gives 8 bytes, two of them padding.
  uint32_t rowBytes = ((uint32_t(b.width) * b.bits + 31) / 32) * 4;
  uint32_t offset = 14 + header + uint32_t(b.palette.size()) * entry;
  // The string starts as zeros, so row padding, the fourth byte of 4-byte palette entries and
  // header fields not set below are 0.
  std::string s(offset + rowBytes * b.rows.size(), '\0');
  s[0] = 'B';
  s[1] = 'M';
  Put32(s, 2, uint32_t(s.size()));
  Put32(s, 10, offset);
  Put32(s, 14, header);
  // A core header stores width and height in 16 bits each and has no place for compression or a
  // colour count, so those members of the spec have no effect here.
  if (b.core) {
    Put16(s, 18, uint32_t(b.width));
    Put16(s, 20, uint32_t(b.height));
    Put16(s, 22, 1);
    Put16(s, 24, uint32_t(b.bits));
  } else {
    Put32(s, 18, uint32_t(b.width));
    Put32(s, 22, uint32_t(b.height));
    Put16(s, 26, 1);
    Put16(s, 28, uint32_t(b.bits));
    Put32(s, 30, b.compression);
    Put32(s, 46, b.colourCount);
  }
  size_t at = 14 + header;
  for (const auto& p : b.palette) {
    s[at] = char(p[0]);
    s[at + 1] = char(p[1]);
    s[at + 2] = char(p[2]);
    at += entry;
  }
  for (size_t r = 0; r < b.rows.size(); ++r)
    for (size_t i = 0; i < b.rows[r].size() && i < rowBytes; ++i) s[offset + r * rowBytes + i] = char(b.rows[r][i]);
  return s;
}

int Read(const std::string& bytes, RasterBitmap** out) {
  return BmpReadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
}

// The (blue, green, red) of a pixel, y counted from the bottom row.
std::array<uint8_t, 3> At(const RasterBitmap* b, int x, int y) {
  const uint8_t* p = b->bits + size_t(y) * b->stride + size_t(x) * 3;
  return {p[0], p[1], p[2]};
}

using Px = std::array<uint8_t, 3>;
const Px kBlack = {0, 0, 0}, kWhite = {255, 255, 255};

class BmpReadTest : public UiTest {};

TEST_F(BmpReadTest, OneBitFilesReadByTheirPalettesOrder) {
  BmpSpec spec;
  spec.width = 3;
  spec.height = 1;
  spec.bits = 1;
  spec.rows = {{0xA0}};  // 1, 0, 1
  spec.palette = {{0, 0, 0}, {255, 255, 255}};
  RasterBitmap* b = nullptr;
  ASSERT_EQ(Read(Build(spec), &b), BMP_READ_OK);
  EXPECT_EQ(At(b, 0, 0), kWhite);
  EXPECT_EQ(At(b, 1, 0), kBlack);
  EXPECT_EQ(At(b, 2, 0), kWhite);
  // A successful read leaves the bitmap to the caller, so it is freed before b takes the next one.
  RasterFreeBitmap(b);
  // White first: the same bits read inverted.
  spec.palette = {{255, 255, 255}, {0, 0, 0}};
  ASSERT_EQ(Read(Build(spec), &b), BMP_READ_OK);
  EXPECT_EQ(At(b, 0, 0), kBlack);
  EXPECT_EQ(At(b, 1, 0), kWhite);
  EXPECT_EQ(At(b, 2, 0), kBlack);
  RasterFreeBitmap(b);
}

TEST_F(BmpReadTest, FourEightAndTwentyFourBitPixelsLandInFileOrder) {
  RasterBitmap* b = nullptr;
  BmpSpec four;
  four.width = 3;
  four.height = 2;
  four.bits = 4;
  four.colourCount = 3;
  four.palette = {{1, 2, 3}, {10, 20, 30}, {100, 110, 120}};
  // The high half of a byte is the left pixel: 0x01, 0x20 gives indices 0, 1, 2, and the spare low
  // half is ignored. The row above it, 0x21, 0x00, gives 2, 1, 0.
  four.rows = {{0x01, 0x20}, {0x21, 0x00}};
  ASSERT_EQ(Read(Build(four), &b), BMP_READ_OK);
  EXPECT_EQ(b->width, 3);
  EXPECT_EQ(b->height, 2);
  EXPECT_EQ(b->type, RASTER_RGB);
  EXPECT_EQ(At(b, 0, 0), (Px{1, 2, 3}));
  EXPECT_EQ(At(b, 1, 0), (Px{10, 20, 30}));
  EXPECT_EQ(At(b, 2, 0), (Px{100, 110, 120}));
  EXPECT_EQ(At(b, 0, 1), (Px{100, 110, 120}));
  EXPECT_EQ(At(b, 1, 1), (Px{10, 20, 30}));
  RasterFreeBitmap(b);

  BmpSpec eight;
  eight.width = 2;
  eight.height = 1;
  eight.bits = 8;
  eight.core = true;
  eight.palette = {{5, 6, 7}, {8, 9, 10}};
  eight.palette.resize(256);  // a core header names no count: all 256
  eight.rows = {{1, 0}};
  ASSERT_EQ(Read(Build(eight), &b), BMP_READ_OK) << "a core header with 3-byte entries";
  EXPECT_EQ(At(b, 0, 0), (Px{8, 9, 10}));
  EXPECT_EQ(At(b, 1, 0), (Px{5, 6, 7}));
  RasterFreeBitmap(b);

  BmpSpec deep;
  deep.width = 2;
  deep.height = 2;
  deep.bits = 24;
  // Each row has six bytes and gets two of padding, so pixel (0, 1) comes out as 7, 8, 9 only if
  // the reader steps 8 bytes per row in the file.
  deep.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  ASSERT_EQ(Read(Build(deep), &b), BMP_READ_OK);
  EXPECT_EQ(At(b, 1, 0), (Px{4, 5, 6}));
  EXPECT_EQ(At(b, 0, 1), (Px{7, 8, 9}));
  RasterFreeBitmap(b);
}

TEST_F(BmpReadTest, IndicesPastTheFilesPaletteReadAsBlack) {
  BmpSpec spec;
  spec.width = 3;
  spec.height = 1;
  spec.bits = 8;
  // With two colours declared, index 1 is the last valid one. Indices 2 and 255 have no entry and
  // must not pick up bytes from beyond the palette.
  spec.colourCount = 2;
  spec.palette = {{50, 60, 70}, {80, 90, 100}};
  spec.rows = {{1, 2, 255}};
  RasterBitmap* b = nullptr;
  ASSERT_EQ(Read(Build(spec), &b), BMP_READ_OK);
  EXPECT_EQ(At(b, 0, 0), (Px{80, 90, 100}));
  EXPECT_EQ(At(b, 1, 0), kBlack);
  EXPECT_EQ(At(b, 2, 0), kBlack);
  RasterFreeBitmap(b);
}

TEST_F(BmpReadTest, RefusalsGiveTheirCodes) {
  // The base is a valid file of 14 + 40 + 2 * 8 = 70 bytes, which each case damages. Code 2
  // answers a header that is refused or incomplete, code 3 an acceptable header whose palette or
  // pixels don't fit in the file: 200 colours, for example, need 800 bytes from offset 54.
  BmpSpec good;
  good.width = 2;
  good.height = 2;
  good.bits = 24;
  good.rows = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
  struct Case {
    const char* what;
    std::function<void(std::string&)> edit;
    int code;
  } cases[] = {
      {"wrong magic", [](std::string& s) { s[1] = 'A'; }, 2},
      {"RLE compression", [](std::string& s) { Put32(s, 30, 1); }, 2},
      {"width 0", [](std::string& s) { Put32(s, 18, 0); }, 2},
      {"negative width", [](std::string& s) { Put32(s, 18, uint32_t(-2)); }, 2},
      {"top-down height", [](std::string& s) { Put32(s, 22, uint32_t(-2)); }, 2},
      {"width above 32767", [](std::string& s) { Put32(s, 18, 32768); }, 2},
      {"huge height", [](std::string& s) { Put32(s, 22, 0x7FFFFFFF); }, 2},
      {"16 bits", [](std::string& s) { Put16(s, 28, 16); }, 2},
      {"32 bits", [](std::string& s) { Put16(s, 28, 32); }, 2},
      {"header size 20", [](std::string& s) { Put32(s, 14, 20); }, 2},
      {"8 bits with 257 colours", [](std::string& s) { Put16(s, 28, 8); Put32(s, 46, 257); }, 2},
      {"1 bit with 3 colours", [](std::string& s) { Put16(s, 28, 1); Put32(s, 46, 3); }, 2},
      {"pixels past the end", [](std::string& s) { s.resize(s.size() - 1); }, 3},
      {"data offset past the end", [](std::string& s) { Put32(s, 10, 0xFFFFFFF0u); }, 3},
      {"8 bits with a short palette", [](std::string& s) { Put16(s, 28, 8); Put32(s, 46, 200); }, 3},
      {"header cut short", [](std::string& s) { s.resize(30); }, 2},
  };
  for (const Case& k : cases) {
    std::string bytes = Build(good);
    k.edit(bytes);
    // Starts as a non-null dummy that is never followed, so the null check proves that a refusal
    // clears the output.
    RasterBitmap* b = reinterpret_cast<RasterBitmap*>(1);
    EXPECT_EQ(Read(bytes, &b), k.code) << k.what;
    EXPECT_EQ(b, nullptr) << k.what;
  }
  RasterBitmap* b = nullptr;
  EXPECT_EQ(BmpRead(dir().file("missing.bmp").c_str(), &b), BMP_READ_NO_FILE);
  std::string path = dir().file("good.bmp");
  // The undamaged file has to load, which shows that the refusals above come from the edits.
  testsupport::WriteFileBytes(path, Build(good));
  ASSERT_EQ(BmpRead(path.c_str(), &b), BMP_READ_OK);
  RasterFreeBitmap(b);
}

TEST_F(BmpReadTest, ThePaintAreaPicturesLoadTheConfiguredFiles) {
  PaletteContext* c = Ui();
  ASSERT_NE(c, nullptr);
  // A picture half red (left) and half blue, as wide as it is tall.
  BmpSpec spec;
  spec.width = 4;
  spec.height = 4;
  spec.bits = 24;
  // Bytes run blue, green, red, so 0, 0, 255 is a red pixel: two red ones, then two blue.
  std::vector<uint8_t> row = {0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0};
  spec.rows = {row, row, row, row};
  std::string path = dir().file("paint.bmp");
  testsupport::WriteFileBytes(path, Build(spec));
  ASSERT_TRUE(PalSetPaintArea(c, path.c_str()));
  ASSERT_TRUE(PalSetRollupPaintArea(c, path.c_str()));
  ASSERT_EQ(PaintAreaLoadPicture(c, nullptr, 0), 1);
  ASSERT_EQ(PaintAreaLoadRollupPicture(c, nullptr, 0), 1);
  for (RasterBitmap* p : {c->uiDialogPicture, c->uiRollupPicture}) {
    // The image's square from its top-left corner is scaled onto the
    // picture: the left edge is red, the right edge blue when the picture
    // is square enough, else white past the image's part.
    EXPECT_EQ(At(p, 0, p->height - 1), (Px{0, 0, 255}));
    // y counts from the bottom, so the check before this one is on the top row and this is on the
    // lowest.
    EXPECT_EQ(At(p, 0, 0), (Px{0, 0, 255}));
  }
  EXPECT_EQ(PaintAreaLoadPicture(c, nullptr, 1), 0) << "no dialog here";
  // Setting a path succeeds although no such file exists; the load is what fails, with 0.
  ASSERT_TRUE(PalSetPaintArea(c, dir().file("none.bmp").c_str()));
  EXPECT_EQ(PaintAreaLoadPicture(c, nullptr, 0), 0);
}

}  // namespace
}  // namespace clruitest
