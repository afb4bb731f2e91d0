/*
 * Checks how images keep their pixels, how colour effects act on what is read from them, and how
 * rows are written, copied and clipped. The pixels live in a temporary file that has lost its
 * name, so a test compares listings of the private folder before and after. An effect list is
 * attached to an image without changing its stored pixels; a row buffer made for that image has
 * the type and palette the result needs, and reads into it give the changed colours. Buffers are
 * therefore made after the effects are set.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "color/clreffect.h"
#include "platform/kernel/fileapi.h"
#include "raster/rbbitmap.h"
#include "raster/rbengine.h"
#include "raster/rbimage.h"
#include "raster/rbpalette.h"
#include "tests/raster/rasterfixture.h"
#include "tests/suite/runtime/tempenv.h"

using rastertest::Bitmap;
using rastertest::Palette;

namespace {

struct Image {
  RasterImage* i;
  explicit Image(RasterImage* image) : i(image) {}
  ~Image() { RasterImageFree(i); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  RasterImage* operator->() const { return i; }
  operator RasterImage*() const { return i; }
};

// Owns an effect list of one effect.
struct Effects {
  ColourEffectList* list = ClrFxListNew();
  explicit Effects(int kind, int strength = 1000) { ClrFxListPush(list, ClrFxCreate(nullptr, strength, kind)); }
  ~Effects() { ClrFxListFree(list); }
  operator ColourEffectList*() const { return list; }
};

// A folder that cannot be opened gives an empty list, just as an empty one does. Names stay in the
// order the system returns them.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

class RasterImages : public tempenv::TempEnv {};

TEST_F(RasterImages, PixelsLiveInANamelessTemporaryFile) {
  const auto before = Entries(private_);
  {
    Image image(RasterImageCreate(RASTER_RGB, nullptr, 30, 20, 0, 0));
    ASSERT_NE(image.i, nullptr);
    EXPECT_EQ(Entries(private_), before);
    char link[64], target[512] = {};
    // On Linux this link shows the path of the open file, followed by "(deleted)" once the name is
    // gone. readlink adds no zero, so `target` starts zeroed and its last byte is held back.
    snprintf(link, sizeof link, "/proc/self/fd/%d", KernelFileDescriptor(image->file));
    ASSERT_GT(readlink(link, target, sizeof target - 1), 0);
    std::string name(target);
    EXPECT_EQ(name.rfind(private_ + "hbp", 0), 0u) << name;
    EXPECT_NE(name.find("(deleted)"), std::string::npos) << name;
    // Written pixels are there to read back.
    RasterBitmap* view = RasterImageGetBitmap(image);
    view->bits[0] = 77;
    view->bits[image->header->imageSize - 1] = 99;
    EXPECT_EQ(image->header->bits[0], 77);
    RasterFreeBitmap(view);
  }
  EXPECT_EQ(Entries(private_), before);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit runs no destructors and the image is not freed, so the folder stays unchanged only
  // because the file has no name.
  if (child == 0) _exit(RasterImageCreate(RASTER_GREY, nullptr, 64, 64, 0, 0) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Entries(private_), before);
  EXPECT_EQ(RasterImageCreate(RASTER_RGB, nullptr, 0, 5, 0, 0), nullptr);
  EXPECT_EQ(RasterImageCreate(RASTER_RGB, nullptr, 5, 0, 0, 0), nullptr);
  EXPECT_EQ(RasterImageCreate(RASTER_PALETTED, nullptr, 5, 5, 0, 0), nullptr);
  EXPECT_EQ(Entries(private_), before);
}

TEST_F(RasterImages, PalettedImageReadsThroughItsEffectPalette) {
  Palette p(rastertest::MakePalette({{10, 20, 30}, {200, 100, 50}}));
  Image image(RasterImageCreate(RASTER_PALETTED, p, 4, 2, 0, 0));
  ASSERT_NE(image.i, nullptr);
  for (int i = 0; i < 8; ++i) RasterPixelAddress(image->header, i % 4, i / 4)[0] = static_cast<uint8_t>(i & 1);
  Effects invert(CLR_FX_INVERT);
  EXPECT_EQ(RasterImageSetEffects(image, invert), nullptr);
  Bitmap buffer(RasterImageCreateRowBuffer(image, 4, 2));
  ASSERT_NE(buffer.b, nullptr);
  EXPECT_EQ(buffer->palette, image->effectPalette);
  ASSERT_EQ(RasterImageReadRect(buffer, 0, 0, 4, 2, image, 0, 0), 1);
  // Indexes pass through unchanged; the effect sits in the buffer's palette, where (200, 100, 50)
  // has become (55, 155, 205). The caller's palette keeps the old colours.
  EXPECT_EQ(RasterPixelAddress(buffer, 1, 0)[0], 1);
  EXPECT_EQ(RasterPixelAddress(buffer, 2, 1)[0], 0);
  int r = 0, g = 0, b = 0;
  RasterGetPaletteEntry(buffer->palette, &r, &g, &b, 1);
  EXPECT_EQ(r, 55);
  EXPECT_EQ(b, 205);
  EXPECT_EQ(image->header->palette, p.p);
  RasterGetPaletteEntry(p, &r, &g, &b, 1);
  EXPECT_EQ(r, 200);
}

TEST_F(RasterImages, EffectsAfterConversionAndNeverOnOneBit) {
  Effects invert(CLR_FX_INVERT);
  Image cmyk(RasterImageCreate(RASTER_CMYK, nullptr, 2, 1, 0, 0));
  const uint8_t inks[8] = {0, 0, 0, 0, 255, 0, 0, 0};  // white, then cyan
  std::memcpy(cmyk->header->bits, inks, 8);
  RasterImageSetEffects(cmyk, invert);
  Bitmap buffer(RasterImageCreateRowBuffer(cmyk, 2, 1));
  ASSERT_EQ(buffer->type, RASTER_RGB);
  // The conversion to RGB comes before the effect: cyan is (0, 255, 255) and inverts to (255, 0,
  // 0), with red in byte 2.
  ASSERT_NE(RasterImageReadRect(buffer, 0, 0, 2, 1, cmyk, 0, 0), 0);
  EXPECT_EQ(RasterPixelAddress(buffer, 0, 0)[0], 0);   // white inverted
  EXPECT_EQ(RasterPixelAddress(buffer, 1, 0)[2], 255);  // cyan inverted: red
  Image grey(RasterImageCreate(RASTER_GREY, nullptr, 3, 1, 0, 0));
  grey->header->bits[0] = 40;
  RasterImageSetEffects(grey, invert);
  Bitmap gb(RasterImageCreateRowBuffer(grey, 3, 1));
  ASSERT_EQ(gb->type, RASTER_RGB);
  ASSERT_NE(RasterImageReadRect(gb, 0, 0, 3, 1, grey, 0, 0), 0);
  EXPECT_EQ(RasterPixelAddress(gb, 0, 0)[1], 215);
  Image mono(RasterImageCreate(RASTER_MONO, nullptr, 8, 1, 0, 0));
  mono->header->bits[0] = 0xA5;
  RasterImageSetEffects(mono, invert);
  // The buffer stays one-bit and 0xA5 comes back as it is, where an inversion would give 0x5A.
  Bitmap mb(RasterImageCreateRowBuffer(mono, 8, 1));
  ASSERT_EQ(mb->type, RASTER_MONO);
  ASSERT_NE(RasterImageReadRect(mb, 0, 0, 8, 1, mono, 0, 0), 0);
  EXPECT_EQ(mb->bits[0], 0xA5);
}

// A table that cannot be allocated keeps the previous effect state.
TEST_F(RasterImages, FailedEffectTablesKeepThePreviousState) {
  Image rgb(RasterImageCreate(RASTER_RGB, nullptr, 2, 2, 0, 0));
  Effects invert(CLR_FX_INVERT), tint(CLR_FX_TINT_GREY);
  ASSERT_EQ(RasterImageSetEffects(rgb, tint), nullptr);
  EXPECT_EQ(rgb->channelWise, 0);
  // Lets one allocation through and fails the next, so the tables are left half built and what was
  // made has to be dropped again. The null returned here means failure, although a previous list
  // is still attached.
  RasterLimitAllocations(1);
  EXPECT_EQ(RasterImageSetEffects(rgb, invert), nullptr);
  RasterLimitAllocations(-1);
  EXPECT_EQ(RasterImageGetEffects(rgb), tint.list);
  EXPECT_EQ(rgb->channelWise, 0);
  EXPECT_EQ(rgb->redTable, nullptr);
  EXPECT_EQ(rgb->greenTable, nullptr);
  ASSERT_EQ(RasterImageSetEffects(rgb, invert), tint.list);
  EXPECT_EQ(rgb->channelWise, 1);
  EXPECT_EQ(rgb->redTable[10], 245);
  // A list that is not channel-wise keeps the tables, unused; none frees them.
  EXPECT_EQ(RasterImageSetEffects(rgb, tint), invert.list);
  EXPECT_NE(rgb->redTable, nullptr);
  EXPECT_EQ(rgb->channelWise, 0);
  RasterImageSetEffects(rgb, nullptr);
  EXPECT_EQ(rgb->redTable, nullptr);
}

TEST_F(RasterImages, WritingCallerRowsIntoAPalettedImage) {
  Palette p(RasterCreatePalette(RASTER_PAL_COLOUR, 16));
  Image image(RasterImageCreate(RASTER_PALETTED, p, 8, 2, 0, 0));
  RasterFillBits(image->header, 0xEE);
  const uint8_t four[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  // Source rows are laid out like full image rows, so the copy starts at source pixel 3, not 0.
  // Row 0 gives 4, 5, 6, 7; row 1 starts 4 bytes on at 0x9A 0xBC, whose pixel 3 is 0xC. The first
  // source row belongs to the first row written.
  ASSERT_EQ(RasterImageWritePixels(image, 4, 4, 3, 0, 4, 2, four), 1);
  const uint8_t* row0 = RasterPixelAddress(image->header, 0, 0);
  const uint8_t want0[8] = {0xEE, 0xEE, 0xEE, 4, 5, 6, 7, 0xEE};  // pixel 3: the low nibble of byte 1
  EXPECT_EQ(std::memcmp(row0, want0, 8), 0);
  EXPECT_EQ(RasterPixelAddress(image->header, 3, 1)[0], 0xC);
  const uint8_t one[2] = {0xA5, 0xFF};
  ASSERT_EQ(RasterImageWritePixels(image, 1, 1, 0, 1, 8, 1, one), 1);
  const uint8_t want1[8] = {1, 0, 1, 0, 0, 1, 0, 1};
  EXPECT_EQ(std::memcmp(RasterPixelAddress(image->header, 0, 1), want1, 8), 0);
  // Refused, nothing written: outside the image, or rows too short.
  const auto before = rastertest::Bytes(image->header);
  // In order: 5 + 4 passes the width of 8, x is negative, 1 + 2 passes the height of 2, a step of
  // 0 holds no pixels, 8 pixels at 4 bits need 4 bytes and not 3, and 2 bits is no accepted depth.
  struct Case {
    int bits, step, x, y, w, h;
  } refused[] = {{4, 4, 5, 0, 4, 1}, {4, 4, -1, 0, 2, 1}, {4, 4, 0, 1, 2, 2},
                 {1, 0, 0, 0, 8, 2}, {4, 3, 2, 0, 6, 1}, {2, 4, 0, 0, 2, 1}};
  for (const Case& c : refused)
    EXPECT_EQ(RasterImageWritePixels(image, c.bits, c.step, c.x, c.y, c.w, c.h, four), 0) << c.x << "," << c.step;
  EXPECT_EQ(rastertest::Bytes(image->header), before);
  // 8-bit rows go through the clipped row writer.
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // Here the source starts at its first byte whatever x is, unlike the 4-bit case. Columns 6 to 9
  // are clipped to 6 and 7, which get 1 and 2, and the call still returns 1.
  EXPECT_EQ(RasterImageWritePixels(image, 8, 4, 6, 0, 4, 1, bytes), 1);
  EXPECT_EQ(RasterPixelAddress(image->header, 7, 0)[0], 2);
}

TEST_F(RasterImages, CopiesScaleAndFailWithTheirBlit) {
  Image image(RasterImageCreate(RASTER_GREY, nullptr, 2, 2, 0, 0));
  // Rows of 2 pixels are padded to 4 bytes. Scaled to 4 by 4, each pixel fills a block of 2 by 2,
  // so (2, 0) comes from (1, 0).
  const uint8_t px[8] = {10, 20, 0, 0, 30, 40, 0, 0};
  std::memcpy(image->header->bits, px, 8);
  Image big(RasterImageCopyToSize(image, 4, 4));
  ASSERT_NE(big.i, nullptr);
  EXPECT_EQ(RasterPixelAddress(big->header, 1, 1)[0], 10);
  EXPECT_EQ(RasterPixelAddress(big->header, 3, 3)[0], 40);
  EXPECT_EQ(RasterPixelAddress(big->header, 2, 0)[0], 20);
  Image dup(RasterImageDuplicate(image));
  ASSERT_NE(dup.i, nullptr);
  EXPECT_EQ(std::memcmp(dup->header->bits, px, 8), 0);
  // A wrapped 4-bit bitmap keeps its depth; an 8-bit copy of it cannot be
  // blitted, so the copies fail instead of holding garbage.
  Palette p(RasterCreatePalette(RASTER_PAL_COLOUR, 16));
  Bitmap four(RasterCreatePalettedBitmap(p, 6, 2, 4, 1, 0, 0));
  Image wrapped(RasterImageWrapBitmap(four));
  ASSERT_NE(wrapped.i, nullptr);
  EXPECT_EQ(RasterImageBitsPerPixel(wrapped), 4);
  EXPECT_EQ(wrapped->header->stride, four->stride);
  EXPECT_EQ(RasterImageDuplicate(wrapped), nullptr);
  EXPECT_EQ(RasterImageCopyToSize(wrapped, 12, 4), nullptr);
}

TEST_F(RasterImages, DibHeadersAndScaledClipping) {
  EXPECT_EQ(RasterMakeDibHeader(RASTER_CMYK, 3, 2, nullptr), nullptr);
  BITMAPINFO* rgb = RasterMakeDibHeader(RASTER_RGB, 3, 5, nullptr);
  ASSERT_NE(rgb, nullptr);
  // Rows are padded to 4 bytes: 3 RGB pixels take 9, stored as 12, and the 9 one-bit pixels
  // further down take 2, stored as 4.
  EXPECT_EQ(rgb->bmiHeader.biSizeImage, 12u * 5);
  EXPECT_EQ(rgb->bmiHeader.biClrUsed, 0u);
  std::free(rgb);
  BITMAPINFO* grey = RasterMakeDibHeader(RASTER_GREY, 3, 1, nullptr);
  EXPECT_EQ(grey->bmiColors[200].rgbGreen, 200);
  std::free(grey);
  BITMAPINFO* mono = RasterMakeDibHeader(RASTER_MONO, 9, 1, nullptr);
  EXPECT_EQ(mono->bmiHeader.biSizeImage, 4u);
  EXPECT_EQ(mono->bmiColors[0].rgbRed, 0);
  EXPECT_EQ(mono->bmiColors[1].rgbRed, 255);
  std::free(mono);

  Bitmap small(RasterCreateBitmap(RASTER_GREY, 10, 10, 0, 0)), large(RasterCreateBitmap(RASTER_GREY, 100, 100, 0, 0));
  RasterRect t{}, s{};
  ASSERT_EQ(RasterClipScaledRects(small, -2, 0, 10, 10, large, 0, 0, 20, 20, &t, &s), 1);
  // Two of the ten columns lie left of the small bitmap, so 0 to 7 remain. At a scale of 2 that
  // cuts 4 columns from the large one, leaving 4 to 19. Edges are inclusive with the top the
  // larger y; `s` is in the small bitmap, `t` in the large.
  EXPECT_EQ(s.left, 0);
  EXPECT_EQ(s.top, 9);
  EXPECT_EQ(s.right, 7);
  EXPECT_EQ(s.bottom, 0);
  EXPECT_EQ(t.left, 4);
  EXPECT_EQ(t.top, 19);
  EXPECT_EQ(t.right, 19);
  EXPECT_EQ(t.bottom, 0);
  EXPECT_EQ(RasterClipScaledRects(small, 10, 0, 5, 5, large, 0, 0, 10, 10, &t, &s), 0);
  EXPECT_EQ(RasterClipScaledRects(small, 0, 0, 0, 5, large, 0, 0, 10, 10, &t, &s), 0);
  RGBQUAD table[16];
  ASSERT_EQ(RasterFillFixed16DibColours(table), 1);
  EXPECT_EQ(table[8].rgbRed, 192);
  EXPECT_EQ(table[8].rgbBlue, 192);
}

}  // namespace
