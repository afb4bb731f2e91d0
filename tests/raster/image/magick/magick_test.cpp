// BMP files of a common outside tool: what it writes is read with the
// pixels it reports, what it writes and we refuse is refused, and what we
// write it reads with our pixels and size.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include "raster/rbbitmap.h"
#include "raster/rbbmp.h"
#include "raster/rbpalette.h"
#include "raster/rbstream.h"
#include "tests/raster/image/bmpenv.h"
#include "tests/raster/image/imagefixture.h"
#include "tests/raster/rasterfixture.h"
#include "tests/support/testsupport.h"

using imagetest::BmpEnv;
using imagetest::Reader;
using imagetest::Stream;
using rastertest::Bitmap;

namespace {

// Runs a command; its standard output (and error with both set), or
// "<failed>" when it exits with another status than `status`.
std::string Shell(const std::string& command, bool withErrors = false, int status = 0) {
  // Errors are dropped unless asked for, so that a warning does not mix with picture bytes on
  // standard output.
  std::string full = command + (withErrors ? " 2>&1" : " 2>/dev/null");
  FILE* p = popen(full.c_str(), "r");
  if (!p) return "<failed>";
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // pclose gives a wait status: the command has to have ended by itself and with the status asked
  // for, so callers can test for "<failed>" alone.
  int rc = pclose(p);
  if (!WIFEXITED(rc) || WEXITSTATUS(rc) != status) return "<failed>";
  return out;
}

bool HaveTool() { return Shell("convert -version").find("ImageMagick") != std::string::npos; }

// A picture of `colours` distinct colours (0: every pixel its own).
std::string Picture(int width, int height, int colours) {
  std::string rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (colours == 0) {
        rgb += static_cast<char>(x * 19);
        rgb += static_cast<char>(y * 37);
        rgb += static_cast<char>((x + y) * 11);
      } else {
        // In a picture of 13 by 7, x + 3y runs from 0 to 30, so 91 gives 31 colours: too many for
        // 4 bits, which is what the 8-bit case needs.
        int k = (x + 3 * y) % colours;
        rgb += static_cast<char>(k * 255 / colours);
        rgb += static_cast<char>(255 - k * 7);
        rgb += static_cast<char>(k * 5 + 40);
      }
    }
  return rgb;
}

std::string Ppm(int width, int height, const std::string& rgb) {
  return "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n" + rgb;
}

// The engine's picture as top-down RGB bytes, as the tool reports them.
std::string TopDownRgb(const RasterBitmap* b) {
  // The bottom row is at y = 0 and pixel bytes run blue, green, red, so both orders are turned
  // round here. The bitmap must have 3 bytes a pixel.
  std::string out;
  for (int y = b->height - 1; y >= 0; --y)
    for (int x = 0; x < b->width; ++x) {
      const uint8_t* p = RasterPixelAddress(b, x, y);
      out += static_cast<char>(p[2]);
      out += static_cast<char>(p[1]);
      out += static_cast<char>(p[0]);
    }
  return out;
}

class OutsideBmp : public BmpEnv {
 protected:
  void SetUp() override {
    BmpEnv::SetUp();
    // Skipping in SetUp keeps the test body from running, so a machine without the tool reports no
    // failure.
    if (!HaveTool()) GTEST_SKIP() << "no convert";
  }
  testsupport::ScratchDir dir_;
};

TEST_F(OutsideBmp, FilesOfTheToolReadWithItsPixels) {
  // At 13 pixels a row takes 39, 13, 7 or 2 bytes at the four depths, none a multiple of 4, so
  // wrong padding would shift the picture.
  const int w = 13, h = 7;
  struct Case {
    int colours;
    const char* options;
    int bits;
  } cases[] = {{0, "-type TrueColor", 24},
               {91, "-type Palette -compress None", 8},
               {16, "-type Palette -compress None", 4},
               {2, "-type Palette -compress None", 1}};
  for (const Case& c : cases) {
    // One call writes both header forms, one more reports both pictures.
    std::string ppm = dir_.file("in.ppm"), v3 = dir_.file("v3.bmp"), v5 = dir_.file("v5.bmp");
    testsupport::WriteFileBytes(ppm, Ppm(w, h, Picture(w, h, c.colours)));
    ASSERT_NE(Shell("convert " + ppm + " " + c.options + " -write BMP3:" + v3 + " BMP:" + v5), "<failed>");
    // Both pictures come out in one stream, BMP3 first, 3 * 13 * 7 = 273 bytes each, so picture k
    // starts at k * 273. The size check also catches "<failed>".
    const std::string reported = Shell("convert " + v3 + " " + v5 + " -depth 8 rgb:-");
    ASSERT_EQ(reported.size(), 2 * 3u * w * h);
    const std::string files[2] = {v3, v5};
    for (int k = 0; k < 2; ++k) {
      const char* format = k == 0 ? "BMP3" : "BMP";
      std::string file = testsupport::ReadFileBytes(files[k]);
      ASSERT_GT(file.size(), 54u);
      // Offsets in the file: 14 is the header size, 28 the bits per pixel, 30 the compression. The
      // checks make sure the tool wrote the form this case is about before the reader is judged.
      ASSERT_EQ(imagetest::U16(file, 28), c.bits) << format << " " << c.bits;
      ASSERT_EQ(imagetest::U32(file, 14), k == 0 ? 40u : 124u);
      ASSERT_EQ(imagetest::U32(file, 30), 0u);  // BI_RGB
      TmpId id = IdOf(file);
      Reader r(id, 65535, 65535, 0, 24);
      ASSERT_NE(r.h, nullptr) << format << " " << c.bits;
      // Rectangle edges are inclusive and the top is the larger y, so this is the whole picture.
      RasterRect rect{0, h - 1, w - 1, 0}, got{};
      Bitmap b(BmpReadRectBitmap(r.h, &rect, &got));
      ASSERT_NE(b.b, nullptr);
      EXPECT_EQ(TopDownRgb(b), reported.substr(k * 3u * w * h, 3u * w * h)) << format << " " << c.bits;
      // The import into a stream takes it too.
      Stream s(file), out;
      EXPECT_EQ(RasterImportBmpStream(out, s), 1);
      BmpFreeId(id);
    }
  }
}

TEST_F(OutsideBmp, FilesTheReaderRefuses) {
  const int w = 13, h = 7;
  std::string ppm = dir_.file("in.ppm");
  testsupport::WriteFileBytes(ppm, Ppm(w, h, Picture(w, h, 91)));
  for (const char* options : {"-type Palette -compress RLE BMP3:", "-define bmp:subtype=RGB565 BMP:"}) {
    std::string bmp = dir_.file("refused.bmp");
    ASSERT_NE(Shell("convert " + ppm + " " + options + bmp), "<failed>");
    std::string file = testsupport::ReadFileBytes(bmp);
    TmpId id = IdOf(file);
    Reader r(id, 65535, 65535, 0, 24);
    EXPECT_EQ(r.h, nullptr) << options;
    Stream s(file), out;
    EXPECT_EQ(RasterImportBmpStream(out, s), 0) << options;
    BmpFreeId(id);
  }
  // Rows stored top-down (a negative height), from a fixture.
  TmpId id = IdOf(imagetest::BmpFile(2, -2, 24, {}, std::string(16, '\x40')));
  Reader r(id, 65535, 65535, 0, 24);
  EXPECT_EQ(r.h, nullptr);
  BmpFreeId(id);
  // A 108-byte header of the same form is read, its table after it.
  id = IdOf(imagetest::BmpFile(2, 1, 8, {0x112233, 0xC0FFEE}, std::string("\x01\x00\x00\x00", 4), 108));
  Reader k(id, 65535, 65535, 0, 24);
  ASSERT_NE(k.h, nullptr);
  RasterRect rect{0, 0, 1, 0}, got{};
  Bitmap b(BmpReadRectBitmap(k.h, &rect, &got));
  ASSERT_NE(b.b, nullptr);
  // The row bytes 1, 0 name the second table entry and then the first; the other two bytes of the
  // row are padding.
  EXPECT_EQ(TopDownRgb(b), std::string("\xC0\xFF\xEE\x11\x22\x33", 6));
  BmpFreeId(id);
}

TEST_F(OutsideBmp, FilesWeWriteReadByTheTool) {
  const int w = 11, h = 5;
  rastertest::Palette two(rastertest::MakePalette({{250, 250, 0}, {0, 0, 128}}));  // entry 1 darker
  std::vector<std::vector<int>> sixteen, many;
  for (int i = 0; i < 16; ++i) sixteen.push_back({i * 16, 200 - i * 5, i * 3});
  for (int i = 0; i < 200; ++i) many.push_back({i, (i * 7) % 256, 255 - i});
  rastertest::Palette p16(rastertest::MakePalette(sixteen)), p200(rastertest::MakePalette(many));
  struct Case {
    const char* what;
    RasterBitmap* bitmap;
  } cases[] = {
      {"1-bit paletted", RasterCreatePalettedBitmap(two, w, h, 1, 1, 0, 0)},
      {"4-bit paletted", RasterCreatePalettedBitmap(p16, w, h, 4, 1, 0, 0)},
      {"8-bit paletted", RasterCreatePalettedBitmap(p200, w, h, 8, 1, 0, 0)},
      {"24-bit", RasterCreateBitmap(RASTER_RGB, w, h, 0, 0)},
      {"CMYK", RasterCreateBitmap(RASTER_CMYK, w, h, 0, 0)},
  };
  for (const Case& c : cases) {
    // Takes over the bitmap made in the table and frees it at the end of the round.
    Bitmap b(c.bitmap);
    for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] = static_cast<uint8_t>(i * 29 + 3);
    // The 8-bit palette has 200 entries, so indexes are brought below 200. Indexes of 4 bits and 1
    // bit cannot pass their tables of 16 and 2.
    if (b->bitsPerPixel == 8)
      for (uint32_t i = 0; i < b->imageSize; ++i) b->bits[i] %= 200;
    // The engine's own colours of the picture.
    Bitmap rgb(RasterCreateBitmap(RASTER_RGB, w, h, 0, 0));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* out = RasterPixelAddress(rgb, x, y);
        const uint8_t* in = RasterPixelAddress(b, x, y);
        if (b->type == RASTER_RGB) {
          std::memcpy(out, in, 3);
        } else if (b->type == RASTER_CMYK) {
          // Inks are stored cyan, magenta, yellow, black, and a colour is 255 minus the sum of its
          // ink and black, not below 0. The first pixel is 3, 32, 61, 90, so blue is 255 - 151 =
          // 104, green 133 and red 162.
          for (int k = 0; k < 3; ++k) {
            int sum = in[2 - k] + in[3];
            out[k] = static_cast<uint8_t>(sum >= 255 ? 0 : 255 - sum);
          }
        } else {
          // `in` is the byte that holds the pixel, with the leftmost pixel in the highest bits.
          // Byte 1 is 32, or 0x20: at 4 bits pixel 2 is 2 and pixel 3 is 0; at 1 bit pixel 10
          // takes bit 5, which is 1.
          int index = b->bitsPerPixel == 8 ? in[0]
                      : b->bitsPerPixel == 4 ? ((x & 1) ? in[0] & 15 : in[0] >> 4)
                                             : (in[0] >> (7 - (x & 7))) & 1;
          std::memcpy(out, RasterPaletteEntries(b->palette) + 3 * index, 3);
        }
      }
    TmpId id = 0;
    ASSERT_EQ(BmpSaveBitmap(&id, b), 1) << c.what;
    Stream s;
    ASSERT_EQ(BmpWriteToFile(s, id, 0), 1) << c.what;
    std::string ours = dir_.file("ours.bmp"), ref = dir_.file("ref.ppm");
    testsupport::WriteFileBytes(ours, s.Bytes());
    testsupport::WriteFileBytes(ref, Ppm(w, h, TopDownRgb(rgb)));
    EXPECT_EQ(Shell("identify -format '%w %h' " + ours), std::to_string(w) + " " + std::to_string(h)) << c.what;
    // The count of differing pixels goes to standard error, hence the `true`. On a difference the
    // tool exits with 1, so Shell gives "<failed>" rather than the count.
    EXPECT_EQ(Shell("compare -metric AE " + ours + " " + ref + " null:", true), "0") << c.what;
    BmpFreeId(id);
  }
}

}  // namespace
