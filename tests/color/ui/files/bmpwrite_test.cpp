// The BMP writers: the headers of a 24-bit file, a file the reader reads
// back equal, failures that answer 3 and leave what was there, and the
// indexed writer's palette and size limit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "color/ui/clrdlg.h"
#include "color/ui/paintarea.h"
#include "platform/kernel/fileapi.h"
#include "raster/rbbitmap.h"
#include "tests/color/ui/uifix.h"

namespace clruitest {
namespace {

// Reads four bytes, lowest first: 54, 0, 0, 0 gives 54. The cast through uint8_t matters where
// char is signed, as 0x80 would otherwise widen to 0xFFFFFF80. The index is not checked, so
// callers assert the size of the string first.
uint32_t U32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint32_t U16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; }

class BmpWriteTest : public UiTest {
 protected:
  // The caller owns the bitmap and gives it back with RasterFreeBitmap.
  RasterBitmap* Picture(int w, int h) {
    RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, w, h, 0, 0);
    // The bytes run 3, 10, 17 and so on, wrapping at 256 (i = 37 gives 262, stored as 6). As 7 is
    // odd, the pattern repeats after 256 bytes and not sooner, so shifted or swapped rows are
    // noticed. Row padding is filled as well.
    for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = uint8_t(i * 7 + 3);
    return b;
  }
};

TEST_F(BmpWriteTest, TheHeadersOfA24BitFile) {
  RasterBitmap* b = Picture(5, 3);
  std::string path = dir().file("p.bmp");
  ASSERT_EQ(BmpWrite24(b, path.c_str()), 0);
  std::string bytes = testsupport::ReadFileBytes(path);
  // Five pixels take 15 bytes; with rows padded to four bytes the stride is 16, the image 48 bytes
  // and the file 102.
  uint32_t image = b->stride * 3;
  ASSERT_EQ(bytes.size(), image + 54);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(U32(bytes, 2), image + 54);
  EXPECT_EQ(U32(bytes, 6), 0u);
  // A 24-bit file has no palette, so the pixels start right after the two headers: 14 + 40 = 54.
  EXPECT_EQ(U32(bytes, 10), 54u);
  EXPECT_EQ(U32(bytes, 14), 40u);
  EXPECT_EQ(U32(bytes, 18), 5u);
  // A positive height means the bottom row comes first; a top-down file would hold 0xFFFFFFFD
  // here.
  EXPECT_EQ(U32(bytes, 22), 3u);
  EXPECT_EQ(U16(bytes, 26), 1u);
  EXPECT_EQ(U16(bytes, 28), 24u);
  EXPECT_EQ(U32(bytes, 30), 0u);
  EXPECT_EQ(U32(bytes, 34), image);
  for (size_t at : {38u, 42u, 46u, 50u}) EXPECT_EQ(U32(bytes, at), 0u) << at;
  RasterBitmap* back = nullptr;
  ASSERT_EQ(BmpRead(path.c_str(), &back), BMP_READ_OK);
  ASSERT_EQ(back->width, 5);
  ASSERT_EQ(back->height, 3);
  ASSERT_EQ(back->imageSize, b->imageSize);
  // The padding bytes of a row are not part of the picture.
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(std::memcmp(back->bits + y * back->stride, b->bits + y * b->stride, 15), 0) << y;
  RasterFreeBitmap(back);
  RasterFreeBitmap(b);
}

TEST_F(BmpWriteTest, AFailedWriteAnswersThreeAndLeavesTheTargetAlone) {
  RasterBitmap* b = Picture(4, 4);
  std::string missing = dir().file("no/such/folder/p.bmp");
  EXPECT_EQ(BmpWrite24(b, missing.c_str()), 3);
  std::string folder = dir().file("taken");
  // A folder already has the target's name, so no file can take its place; the attribute check
  // shows that the folder survived the attempt.
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  EXPECT_EQ(BmpWrite24(b, folder.c_str()), 3);
  EXPECT_TRUE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  // The path itself could be written, which leaves the null bitmap as the cause of the 3.
  EXPECT_EQ(BmpWrite24(nullptr, dir().file("x.bmp").c_str()), 3);
  RasterFreeBitmap(b);
}

TEST_F(BmpWriteTest, TheIndexedWriterCountsThePaletteAndRefusesLargeImages) {
  uint8_t bits[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  // Eight pixels at one bit fill one byte, padded to a row of 4, so two rows use the 8 bytes of
  // bits.
  BmpIndexedImage image{8, 2, 4, 1, 1, bits};
  std::string path = dir().file("i.bmp");
  // Success is 1 and failure 0 in this writer, while BmpWrite24 answers 0 for success.
  ASSERT_EQ(BmpWriteIndexed(path.c_str(), &image, palette, 8), 1);
  std::string bytes = testsupport::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 54u + 8 + 8);
  EXPECT_EQ(U32(bytes, 2), 70u);
  EXPECT_EQ(U32(bytes, 10), 62u);
  EXPECT_EQ(U16(bytes, 28), 1u);
  // Byte 58 is 54 + 4, the start of the second palette entry, white.
  EXPECT_EQ(uint8_t(bytes[58]), 255);
  EXPECT_EQ(bytes.substr(62), std::string(reinterpret_cast<char*>(bits), 8));
  // A monochrome file with black, white reads back.
  RasterBitmap* back = nullptr;
  ASSERT_EQ(BmpRead(path.c_str(), &back), BMP_READ_OK);
  EXPECT_EQ(back->width, 8);
  RasterFreeBitmap(back);

  std::string big(70000, '\0');
  // 1000 bytes a row times 70 rows is 70000, the length of the buffer and more than a 16-bit count
  // can hold.
  BmpIndexedImage large{1000, 70, 1000, 1, 8, reinterpret_cast<const uint8_t*>(big.data())};
  EXPECT_EQ(BmpWriteIndexed(dir().file("big.bmp").c_str(), &large, nullptr, 0), 0);
  EXPECT_EQ(BmpWriteIndexed(dir().file("no/where.bmp").c_str(), &image, nullptr, 0), 0);
}

}  // namespace
}  // namespace clruitest
