// The BMP plug-in against ImageMagick: files it writes import with the same
// pixels, and our exports read back the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters/fltmanager.h"
#include "tests/filters/fltfixture.h"

using namespace flttest;

namespace {

class FltBmpTest : public FltTest {
 protected:
  void SetUp() override {
    FltTest::SetUp();
    if (!HaveConvert()) GTEST_SKIP() << "no convert";
    // The list as the first start writes it from the plug-ins.
    WriteList("");
    FltRebuildList(InFilters("").c_str(), "Filters", 1);
    FltShutdown();
    ASSERT_EQ(Start(0x40E), 1);
    ASSERT_EQ(FltFindFormat(0x301, nullptr, nullptr), 1);
  }
};

// The pixels of a file as ImageMagick reads them: rows top first, RGB.
std::string ReferenceRgb(const std::string& file) {
  std::string out = file + ".rgb";
  // -auto-orient: a file stored bottom row first (a Targa with its origin at
  // the bottom left) is read the right way up.
  std::string command = "convert '" + file + "' -auto-orient -depth 8 'rgb:" + out + "' 2>/dev/null";
  if (Run(command) != 0) return "";
  return testsupport::ReadFileBytes(out);
}

// The memory result of an import as RGB rows.
std::string ResultRgb(const FltRequest& r) {
  const uint8_t* header = (const uint8_t*)r.bits;
  int32_t w, h, bits;
  uint32_t stride;
  std::memcpy(&w, header + 8, 4);
  std::memcpy(&h, header + 12, 4);
  std::memcpy(&bits, header + 20, 4);
  std::memcpy(&stride, header + 24, 4);
  std::string rgb;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = header + 68 + (size_t)y * stride;
    for (int32_t x = 0; x < w; ++x) {
      if (bits == 24) {
        rgb.push_back((char)row[3 * x + 2]);
        rgb.push_back((char)row[3 * x + 1]);
        rgb.push_back((char)row[3 * x]);
      } else {
        int index = bits == 8 ? row[x] : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (row[x / 8] >> (7 - x % 8)) & 1;
        const uint8_t* e = r.palette + 3 * index;
        rgb.append((const char*)e, 3);
      }
    }
  }
  return rgb;
}

TEST_F(FltBmpTest, ImageMagickBitmapsImportWithTheirPixels) {
  testsupport::ScratchDir dir;
  struct {
    const char* options;
    int32_t bits;
  } cases[] = {{"-type TrueColor", 24}, {"-type Palette", 8}};  // ImageMagick's palette reduction takes a second or two
  for (auto& c : cases) {
    std::string file = dir.file("in" + std::to_string(c.bits) + ".bmp");
    std::string command = "convert -size 5x3 xc:white -fill red -draw 'point 0,0' -fill blue -draw 'point 4,2' "
                          "-fill black -draw 'point 2,1' " + std::string(c.options) + " 'BMP3:" + file + "' 2>/dev/null";
    ASSERT_EQ(flttest::Run(command), 0) << command;
    std::string expected = ReferenceRgb(file);
    ASSERT_EQ(expected.size(), 45u);
    FltRequest r = NewRequest();
    r.fileName = file.c_str();
    ASSERT_EQ(FltImport(&r), 1) << c.bits << " " << (r.errorText ? r.errorText : "");
    EXPECT_EQ(r.formatId, 0x301);
    EXPECT_LE(r.bitsPerPixel, c.bits);  // ImageMagick may take fewer bits for few colours
    EXPECT_EQ(ResultRgb(r), expected) << c.bits;
    std::free(r.bits);
    r.bits = nullptr;
    FltEndImport(&r);
    std::free(r.errorText);
  }
}

TEST_F(FltBmpTest, ExportsReadBackInImageMagick) {
  testsupport::ScratchDir dir;
  // 4 x 2, 24 bits, rows top first, blue green red.
  const int w = 4, h = 2;
  std::vector<uint8_t> rows(12 * h);
  std::string expected;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t r = (uint8_t)(x * 60), g = (uint8_t)(y * 200), b = (uint8_t)(x * 10 + y);
      rows[y * 12 + 3 * x] = b;
      rows[y * 12 + 3 * x + 1] = g;
      rows[y * 12 + 3 * x + 2] = r;
      expected += std::string({(char)r, (char)g, (char)b});
    }
  std::string out = dir.file("out.bmp");
  FltRequest r = NewRequest();
  r.fileName = out.c_str();
  r.width = w;
  r.height = h;
  r.bitsPerPixel = 24;
  r.bits = rows.data();
  r.page = 1;
  ASSERT_EQ(FltExport(&r), 1);
  // A second frame goes to the numbered neighbour.
  r.page = 2;
  ASSERT_EQ(FltExport(&r), 1);
  EXPECT_EQ(FltEndExport(&r), 1);
  EXPECT_EQ(ReferenceRgb(out), expected);
  EXPECT_EQ(ReferenceRgb(dir.file("out0002.bmp")), expected);
}

// A document's output depth is 16 until its view is given another: the
// export asks the format whether it takes that depth before anything is
// written, so a BMP must take 16 as well as 24 and 32, and the frame it is
// handed at each depth reads back with its pixels.
// The pixels of `a` and `b` differ by at most `levels` in every channel.
bool Near(const std::string& a, const std::string& b, int levels) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs((int)(uint8_t)a[i] - (int)(uint8_t)b[i]) > levels) return false;
  return true;
}

// Every format Export Picture offers takes every depth a document's output
// can have (16, the depth of a new document, among them) and writes the
// frame as the reference reader sees it: exactly, or within JPEG's loss.
TEST_F(FltBmpTest, TakesEveryOutputDepthOfADocumentAndWritesIt) {
  struct Format {
    int32_t id;
    const char* extension;
    int levels;  // the loss allowed per channel
  } formats[] = {{0x301, ".bmp", 0}, {0x303, ".tga", 0}, {0x306, ".jpg", 40}};
  testsupport::ScratchDir dir;
  // Blocks of 8 x 8 pixels in full and empty channels, which every depth
  // holds exactly and JPEG keeps within its loss away from the blocks' edges.
  constexpr int kBlock = 8, kAcross = 3, kDown = 2, w = kBlock * kAcross, h = kBlock * kDown;
  const uint8_t colours[kDown][kAcross][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                               {{255, 255, 255}, {0, 0, 0}, {255, 255, 0}}};
  auto colourAt = [&](int x, int y) { return colours[y / kBlock][x / kBlock]; };
  std::string expected;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* c = colourAt(x, y);
      expected += std::string({(char)c[0], (char)c[1], (char)c[2]});
    }
  // The blocks' middle pixels, where a lossy format is compared.
  auto middles = [&](const std::string& rgb) {
    std::string out;
    for (int by = 0; by < kDown; ++by)
      for (int bx = 0; bx < kAcross; ++bx) {
        const size_t at = 3 * (size_t(by * kBlock + kBlock / 2) * w + size_t(bx * kBlock + kBlock / 2));
        out += rgb.size() >= at + 3 ? rgb.substr(at, 3) : std::string(3, '?');
      }
    return out;
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.extension);
    FltFilterRecord rec = {};
    ASSERT_TRUE(FltGetFormatInfo(f.id, &rec));
    EXPECT_NE(rec.flags & FLT_CAN_16BIT, 0u) << "a new document's depth";
    EXPECT_NE(rec.flags & FLT_CAN_24BIT, 0u);
    for (int bits : {16, 24, 32}) {
      SCOPED_TRACE(bits);
      const uint32_t stride = (uint32_t)((bits * w + 31) / 32 * 4);
      std::vector<uint8_t> rows(stride * h, 0);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint8_t* c = colourAt(x, y);
          uint8_t* p = rows.data() + y * stride + x * (bits / 8);
          if (bits == 16) {
            const uint16_t v = (uint16_t)((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
            p[0] = (uint8_t)v;
            p[1] = (uint8_t)(v >> 8);
          } else {
            p[0] = c[2], p[1] = c[1], p[2] = c[0];
          }
        }
      const std::string out = dir.file("depth" + std::to_string(bits) + f.extension);
      FltRequest r = NewRequest();
      r.fileName = out.c_str();
      r.formatId = f.id;
      r.width = w;
      r.height = h;
      r.bitsPerPixel = bits;
      r.bits = rows.data();
      r.page = 1;
      ASSERT_EQ(FltExport(&r), 1);
      EXPECT_EQ(FltEndExport(&r), 1);
      const std::string got = ReferenceRgb(out);
      if (f.levels == 0) {
        EXPECT_EQ(got, expected);
      } else {
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(Near(middles(got), middles(expected), f.levels)) << testing::PrintToString(middles(got));
      }
    }
  }
}

std::string Import(const std::string& file, int32_t* format) {
  FltRequest r = NewRequest();
  r.fileName = file.c_str();
  if (!FltImport(&r)) {
    std::free(r.errorText);
    FltEndImport(&r);
    return "";
  }
  *format = r.formatId;
  std::string rgb = ResultRgb(r);
  std::free(r.bits);
  r.bits = nullptr;
  FltEndImport(&r);
  return rgb;
}

TEST_F(FltBmpTest, TargaAndJpegFilesImportWithTheirPixels) {
  testsupport::ScratchDir dir;
  struct {
    const char* name;
    const char* options;
    int32_t format;
    int levels;
  } cases[] = {{"a.tga", "-orient TopLeft", 0x303, 0}, {"b.tga", "-orient TopLeft -compress RLE", 0x303, 0}, {"c.jpg", "-quality 95", 0x306, 2}};
  for (auto& c : cases) {
#ifndef KINRA_JPEG_PLUGIN
    if (c.format == 0x306) continue;
#endif
    std::string file = dir.file(c.name);
    std::string command = "convert -size 6x4 gradient:red-blue -fill lime -draw 'point 1,1' " +
                          std::string(c.options) + " '" + file + "' 2>/dev/null";
    ASSERT_EQ(flttest::Run(command), 0) << command;
    std::string expected = ReferenceRgb(file);
    int32_t format = 0;
    std::string got = Import(file, &format);
    EXPECT_EQ(format, c.format) << c.name;
    EXPECT_TRUE(Near(got, expected, c.levels)) << c.name;
  }
}

TEST_F(FltBmpTest, TargaAndJpegExportsReadBack) {
  testsupport::ScratchDir dir;
  const int w = 5, h = 3;
  uint32_t stride = 16;
  std::vector<uint8_t> rows(stride * h, 0);
  std::string expected;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // One flat colour: JPEG keeps it within a level or two.
      uint8_t r = 200, g = 120, b = 40;
      rows[y * stride + 3 * x] = b;
      rows[y * stride + 3 * x + 1] = g;
      rows[y * stride + 3 * x + 2] = r;
      expected += std::string({(char)r, (char)g, (char)b});
    }
  for (const char* name : {"out.tga", "out.jpg"}) {
#ifndef KINRA_JPEG_PLUGIN
    if (std::strstr(name, "jpg")) continue;
#endif
    std::string out = dir.file(name);
    FltRequest r = NewRequest();
    r.fileName = out.c_str();
    r.width = w;
    r.height = h;
    r.bitsPerPixel = 24;
    r.bits = rows.data();
    r.page = 1;
    ASSERT_EQ(FltExport(&r), 1) << name;
    EXPECT_EQ(FltEndExport(&r), 1);
    EXPECT_TRUE(Near(ReferenceRgb(out), expected, std::strstr(name, "jpg") ? 2 : 0)) << name;
  }
}

}  // namespace
