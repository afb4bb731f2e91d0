// The BMP plug-in against ImageMagick: files it writes import with the same
// pixels, and our exports read back the same.
#include <gtest/gtest.h>

#include <cstdio>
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
    WriteList("[Filters]\nFilter1=BMP,bmp.flt\n"
              "[BMP]\nSignature=HALVOFILTER - A\nEntry=0\nDescription=Windows Bitmap (*.bmp)\nText2=BMP\n"
              "Text3=x\nText4=x\nText5=x\nPatterns=*.BMP;*.DIB\nFormatId=0x301\nFlags=0x27016\nFurther=0\n"
              "OptionCount=0\n");
    ASSERT_EQ(Start(0x40E), 1);
  }
};

// The pixels of a file as ImageMagick reads them: rows top first, RGB.
std::string ReferenceRgb(const std::string& file) {
  std::string out = file + ".rgb";
  std::string command = "convert '" + file + "' -depth 8 'rgb:" + out + "' 2>/dev/null";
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

}  // namespace
