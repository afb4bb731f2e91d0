// Files other programs write, made here by generators: BMPs of every header
// size (12 to 124 bytes), row order, depth, colour masks and run-length
// coding; progressive and CMYK JPEGs from libjpeg; PNGs of every colour type
// from libpng.  Each imports through the manager with the pixels it holds,
// and a damaged one fails with the file-reading error.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#ifdef KINRA_JPEG_PLUGIN
#include <jpeglib.h>
#endif
#ifdef KINRA_PNG_PLUGIN
#include <png.h>
#endif

#include "color/palmain.h"
#include "filters/fltdetect.h"
#include "filters/fltmanager.h"
#include "tests/filters/fltfixture.h"

using namespace flttest;

namespace {

using Bytes = std::string;

Bytes Le(uint32_t v, int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back((char)(v >> (8 * i)));
  return b;
}

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << (int)c.r << "," << (int)c.g << "," << (int)c.b; }

// An import through the manager's public entry: the pixels top row first,
// or none with the error and its text.
struct Imported {
  bool ok = false;
  int32_t format = 0, width = 0, height = 0, bits = 0, error = 0, xResolution = 0, yResolution = 0;
  std::string errorText;
  std::vector<Rgb> pixels;
};

Imported ImportFile(const std::string& file, uint32_t flags = 0, const char* maskFile = nullptr) {
  Imported out;
  FltRequest r = NewRequest();
  r.fileName = file.c_str();
  r.flags |= flags;
  r.maskFileName = maskFile;
  out.ok = FltImport(&r) == 1;
  out.error = r.error;
  if (!out.ok) {
    std::free(r.bits);  // the result block the manager made stays the caller's
    r.bits = nullptr;
  }
  out.errorText = r.errorText ? r.errorText : "";
  if (out.ok) {
    const uint8_t* header = (const uint8_t*)r.bits;
    uint32_t stride;
    std::memcpy(&out.width, header + 8, 4);
    std::memcpy(&out.height, header + 12, 4);
    std::memcpy(&out.bits, header + 20, 4);
    std::memcpy(&stride, header + 24, 4);
    std::memcpy(&out.xResolution, header + 36, 4);
    std::memcpy(&out.yResolution, header + 40, 4);
    out.format = r.formatId;
    for (int32_t y = 0; y < out.height; ++y) {
      const uint8_t* row = header + 68 + (size_t)y * stride;
      for (int32_t x = 0; x < out.width; ++x) {
        if (out.bits == 24) {
          out.pixels.push_back({row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        } else {
          int i = out.bits == 8   ? row[x]
                  : out.bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                  : (row[x / 8] >> (7 - x % 8)) & 1;
          const uint8_t* e = r.palette + 3 * i;
          out.pixels.push_back({e[0], e[1], e[2]});
        }
      }
    }
    std::free(r.bits);
    r.bits = nullptr;
  }
  FltEndImport(&r);
  std::free(r.errorText);
  return out;
}

class FltReadersTest : public FltTest {
 protected:
  void SetUp() override {
    FltTest::SetUp();
    // The list as the first start writes it from the plug-ins.
    WriteList("");
    FltRebuildList(InFilters("").c_str(), "Filters", 1);
    FltShutdown();
    ASSERT_EQ(Start(0x40E), 1);
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    std::string path = dir_.file(name);
    testsupport::WriteFileBytes(path, bytes);
    return path;
  }
  testsupport::ScratchDir dir_;
};

// ---- BMP -------------------------------------------------------------------

// The 8-bit level of a masked value, as any reader stretches it.
uint8_t Level(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t top = mask >> shift;
  return (uint8_t)((((v & mask) >> shift) * 255.0 / top) + 0.5);
}

struct BmpLayout {
  uint32_t header;      // 12, 40, 52, 56, 64, 108, 124
  int bits;             // 1 .. 32
  uint32_t compression; // 0, 1 (RLE8), 2 (RLE4), 3 (masks)
  bool topDown;
  uint32_t masks[4];    // red, green, blue, alpha (16 and 32 bits)
};

// A whole file: the picture's raw values (palette indices or packed pixels)
// top row first, or the coded data itself for run-length files.
Bytes MakeBmp(const BmpLayout& s, int w, int h, const std::vector<uint32_t>& values, const std::vector<Rgb>& palette,
              const Bytes& coded = "") {
  Bytes info;
  const int32_t storedHeight = s.topDown ? -h : h;
  if (s.header == 12) {
    info = Le(12, 4) + Le((uint32_t)w, 2) + Le((uint32_t)storedHeight, 2) + Le(1, 2) + Le((uint32_t)s.bits, 2);
  } else {
    info = Le(s.header, 4) + Le((uint32_t)w, 4) + Le((uint32_t)storedHeight, 4) + Le(1, 2) + Le((uint32_t)s.bits, 2) +
           Le(s.compression, 4) + Le(0, 4) + Le(2835, 4) + Le(2835, 4) + Le((uint32_t)palette.size(), 4) + Le(0, 4);
    if (s.header >= 52)
      for (int i = 0; i < 3; ++i) info += Le(s.masks[i], 4);
    if (s.header >= 56) info += Le(s.masks[3], 4);
    if (s.header >= 108) info += Le(0x73524742, 4) + Bytes(36, '\0') + Bytes(12, '\0');  // "sRGB", endpoints, gamma
    if (s.header >= 124) info += Le(4, 4) + Le(0, 4) + Le(0, 4) + Le(0, 4);             // intent, no profile
    info.resize(s.header, '\0');  // the 64-byte header's own fields stay zero
  }
  Bytes after;
  if (s.header == 40 && s.compression == 3)
    for (int i = 0; i < 3; ++i) after += Le(s.masks[i], 4);
  for (const Rgb& c : palette) {
    after += Bytes{(char)c.b, (char)c.g, (char)c.r};
    if (s.header != 12) after.push_back(0);
  }
  Bytes data = coded;
  if (coded.empty()) {
    const size_t stride = (((size_t)w * s.bits + 31) / 32) * 4;
    for (int k = 0; k < h; ++k) {
      const int y = s.topDown ? k : h - 1 - k;
      Bytes row(stride, '\0');
      for (int x = 0; x < w; ++x) {
        const uint32_t v = values[(size_t)y * w + x];
        if (s.bits >= 8) {
          for (int b = 0; b < s.bits / 8; ++b) row[(size_t)x * (s.bits / 8) + b] = (char)(v >> (8 * b));
        } else {
          const int at = x * s.bits;
          row[at / 8] = (char)(row[at / 8] | (v << (8 - s.bits - at % 8)));
        }
      }
      data += row;
    }
  }
  const uint32_t offset = 14 + (uint32_t)info.size() + (uint32_t)after.size();
  return "BM" + Le(offset + (uint32_t)data.size(), 4) + Le(0, 4) + Le(offset, 4) + info + after + data;
}

// What a reader must see: palette colours, or each masked channel's level.
std::vector<Rgb> Expected(const BmpLayout& s, const std::vector<uint32_t>& values, const std::vector<Rgb>& palette) {
  std::vector<Rgb> out;
  for (uint32_t v : values) {
    if (s.bits <= 8) {
      out.push_back(palette[v]);
    } else if (s.bits == 24) {
      out.push_back({(uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v});
    } else {
      uint32_t r = s.masks[0], g = s.masks[1], b = s.masks[2];
      if (s.compression == 0) {
        r = s.bits == 16 ? 0x7C00 : 0xFF0000;
        g = s.bits == 16 ? 0x03E0 : 0xFF00;
        b = s.bits == 16 ? 0x001F : 0xFF;
      }
      out.push_back({Level(v, r), Level(v, g), Level(v, b)});
    }
  }
  return out;
}

std::vector<Rgb> Palette(int count) {
  std::vector<Rgb> p;
  for (int i = 0; i < count; ++i) p.push_back({(uint8_t)(i * 37), (uint8_t)(255 - i * 13), (uint8_t)(i * 91)});
  return p;
}

// A 5 x 3 picture (odd width: every row padded) whose values use every
// bit of the depth's field.
std::vector<uint32_t> Values(const BmpLayout& s) {
  std::vector<uint32_t> v;
  const uint32_t all = s.bits >= 32 ? 0xFFFFFFFFu : (1u << s.bits) - 1;
  const int colours = s.bits <= 8 ? (1 << s.bits) : 0;
  for (uint32_t i = 0; i < 15; ++i) {
    if (colours) v.push_back((i * 7) % (uint32_t)colours);
    else v.push_back((i * 0x9E3779B1u ^ (i << 7)) & all);
  }
  return v;
}

TEST_F(FltReadersTest, BitmapsOfEveryHeaderDepthAndRowOrderImportWithTheirPixels) {
  const uint32_t m555[4] = {0x7C00, 0x03E0, 0x001F, 0};
  const uint32_t m565[4] = {0xF800, 0x07E0, 0x001F, 0};
  const uint32_t m444[4] = {0x0F00, 0x00F0, 0x000F, 0xF000};
  const uint32_t m888[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  const uint32_t mBgr[4] = {0xFF, 0xFF00, 0xFF0000, 0};
  const uint32_t none[4] = {0, 0, 0, 0};
  const BmpLayout layouts[] = {
      {12, 8, 0, false, {}},   {12, 24, 0, false, {}},  {40, 1, 0, false, {}},      {40, 4, 0, true, {}},
      {40, 16, 0, false, {}},  {40, 32, 0, true, {}},   {64, 8, 0, false, {}},      {64, 24, 0, true, {}},
      {40, 16, 3, false, {}},  {40, 16, 3, true, {}},   {52, 16, 3, false, {}},     {56, 16, 3, true, {}},
      {108, 16, 3, false, {}}, {124, 16, 3, true, {}},  {124, 16, 3, false, {}},    {40, 32, 3, false, {}},
      {56, 32, 3, true, {}},   {108, 32, 3, false, {}}, {124, 32, 3, true, {}},     {108, 24, 0, false, {}},
      {124, 24, 0, true, {}},  {124, 8, 0, false, {}},  {108, 4, 0, true, {}},      {124, 1, 0, false, {}},
      {52, 24, 0, false, {}},  {56, 8, 0, true, {}},
  };
  int n = 0;
  for (BmpLayout s : layouts) {
    // Masks by case: 5-6-5 most, 5-5-5, 4-4-4-4 and reversed 8-bit orders.
    const uint32_t* m = none;
    if (s.compression == 3) m = s.bits == 16 ? (n % 3 == 0 ? m565 : n % 3 == 1 ? m444 : m555) : (n % 2 ? mBgr : m888);
    std::memcpy(s.masks, m, sizeof s.masks);
    const std::vector<Rgb> palette = s.bits <= 8 ? Palette(1 << s.bits) : std::vector<Rgb>{};
    const std::vector<uint32_t> values = Values(s);
    const std::string what = std::to_string(s.header) + "-byte header, " + std::to_string(s.bits) + " bits, coding " +
                             std::to_string(s.compression) + (s.topDown ? ", top-down" : ", bottom-up");
    const std::string file = Write("p" + std::to_string(n++) + ".bmp", MakeBmp(s, 5, 3, values, palette));
    const Imported got = ImportFile(file);
    ASSERT_TRUE(got.ok) << what << ": " << got.errorText;
    EXPECT_EQ(got.format, 0x301) << what;
    EXPECT_EQ(got.width, 5) << what;
    EXPECT_EQ(got.height, 3) << what;
    EXPECT_EQ(got.pixels, Expected(s, values, palette)) << what;
  }
}

// The detection table takes the longer headers (the import dialog and the
// program find the format by content when the name says nothing).
TEST_F(FltReadersTest, DetectionTakesEveryInfoHeaderSize) {
  for (uint32_t header : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    BmpLayout s{header, 24, 0, false, {}};
    const Bytes bytes = MakeBmp(s, 5, 3, Values(s), {});
    int32_t id = 0;
    EXPECT_NE(FltDetectFormat(&id, (const uint8_t*)bytes.data(), (int32_t)bytes.size()), 0) << header;
    EXPECT_EQ(id, 0x301) << header;
  }
  for (uint32_t header : {16u, 41u, 100u, 128u}) {
    BmpLayout s{header, 24, 0, false, {}};
    const Bytes bytes = MakeBmp(s, 5, 3, Values(s), {});
    int32_t id = 0;
    FltDetectFormat(&id, (const uint8_t*)bytes.data(), (int32_t)bytes.size());
    EXPECT_NE(id, 0x301) << header;
  }
}

// Run-length coded pictures: runs, literals (odd counts, padded to words),
// end-of-line, a move right and up, and the end code; pixels no code
// reaches are index 0.
TEST_F(FltReadersTest, RunLengthBitmapsImportWithTheirPixels) {
  const std::vector<Rgb> pal16 = Palette(16);
  const std::vector<Rgb> pal256 = Palette(256);
  // 5 x 3, bottom row first in the coding.  RLE8: bottom row a run of
  // 3 x 7, runs of one 2 and one 9 and a run of 3 x 8 into the row's
  // padding (5 pixels padded to 8); middle row a move 2 right, a run of
  // 2 x 5, end of line; top row a literal 1, 2, 3 (odd: padded to a word),
  // a run of 2 x 4; end.
  const Bytes rle8 = Bytes("\x03\x07", 2) + Bytes("\x01\x02\x01\x09\x03\x08", 6) + Bytes("\x00\x00", 2) +
                     Bytes("\x00\x02\x02\x00", 4) + Bytes("\x02\x05", 2) + Bytes("\x00\x00", 2) +
                     Bytes("\x00\x03\x01\x02\x03\x00", 6) + Bytes("\x02\x04", 2) + Bytes("\x00\x01", 2);
  // RLE4: bottom row a run of 5 alternating 1, 2 (odd count), end of line;
  // middle row a literal of 3 nibbles 3, 4, 5 (two bytes), end of line; top
  // row a move 4 right, a run of 1 x 6; end.
  const Bytes rle4 = Bytes("\x05\x12", 2) + Bytes("\x00\x00", 2) + Bytes("\x00\x03\x34\x50", 4) +
                     Bytes("\x00\x00", 2) + Bytes("\x00\x02\x04\x00", 4) + Bytes("\x01\x60", 2) +
                     Bytes("\x00\x01", 2);
  struct Case {
    const char* what;
    uint32_t header;
    int bits;
    Bytes coded;
    std::vector<uint32_t> top;  // indices, top row first
  } cases[] = {
      {"RLE8, 40-byte header", 40, 8, rle8, {1, 2, 3, 4, 4, 0, 0, 5, 5, 0, 7, 7, 7, 2, 9}},
      {"RLE8, 124-byte header", 124, 8, rle8, {1, 2, 3, 4, 4, 0, 0, 5, 5, 0, 7, 7, 7, 2, 9}},
      {"RLE4, 40-byte header", 40, 4, rle4, {0, 0, 0, 0, 6, 3, 4, 5, 0, 0, 1, 2, 1, 2, 1}},
      {"RLE4, 108-byte header", 108, 4, rle4, {0, 0, 0, 0, 6, 3, 4, 5, 0, 0, 1, 2, 1, 2, 1}},
  };
  int n = 0;
  for (const Case& c : cases) {
    BmpLayout s{c.header, c.bits, c.bits == 8 ? 1u : 2u, false, {}};
    const std::vector<Rgb>& palette = c.bits == 8 ? pal256 : pal16;
    const std::string file = Write("r" + std::to_string(n++) + ".bmp", MakeBmp(s, 5, 3, {}, palette, c.coded));
    const Imported got = ImportFile(file);
    ASSERT_TRUE(got.ok) << c.what << ": " << got.errorText;
    std::vector<Rgb> want;
    for (uint32_t i : c.top) want.push_back(palette[i]);
    EXPECT_EQ(got.pixels, want) << c.what;
  }
}

// ImageMagick's own BMPs: its default (the 124-byte header) in colour and
// with few colours, and its run-length coded ones.
TEST_F(FltReadersTest, ImageMagicksDefaultAndRunLengthBitmapsImport) {
  if (!HaveConvert()) GTEST_SKIP() << "no convert";
  const std::string source = dir_.file("src.png");
  ASSERT_EQ(flttest::Run("convert -size 7x5 xc:white -fill red -draw 'point 0,0' -fill blue -draw 'point 6,4' "
                "-fill lime -draw 'point 3,2' '" + source + "' 2>/dev/null"), 0);
  const char* forms[] = {"-type TrueColor", "-type TrueColorAlpha", "-type Palette -compress RLE",
                         "-type Palette -colors 16 -compress RLE", "-type Palette"};
  int n = 0;
  for (const char* form : forms) {
    const std::string file = dir_.file("im" + std::to_string(n++) + ".bmp");
    ASSERT_EQ(flttest::Run("convert '" + source + "' " + form + " '" + file + "' 2>/dev/null"), 0) << form;
    const std::string rgb = file + ".rgb";
    ASSERT_EQ(flttest::Run("convert '" + file + "' -background white -flatten -depth 8 'rgb:" + rgb + "' 2>/dev/null"), 0);
    const std::string reference = testsupport::ReadFileBytes(rgb);
    const Imported got = ImportFile(file);
    ASSERT_TRUE(got.ok) << form << ": " << got.errorText;
    std::string mine;
    for (const Rgb& c : got.pixels) mine += std::string{(char)c.r, (char)c.g, (char)c.b};
    EXPECT_EQ(mine, reference) << form;
  }
}

// Damaged files fail with the file-reading error and nothing else.
TEST_F(FltReadersTest, DamagedBitmapsFailWithTheReadingError) {
  const std::vector<Rgb> pal256 = Palette(256);
  BmpLayout rle{40, 8, 1, false, {}};
  BmpLayout masks{124, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}};
  const Bytes whole = MakeBmp(masks, 5, 3, Values(masks), {});
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"a run past the padded row", MakeBmp(rle, 5, 3, {}, pal256, Bytes("\x09\x01\x00\x01", 4))},
      {"a literal past the padded row",
       MakeBmp(rle, 5, 3, {}, pal256, Bytes("\x00\x09\x01\x01\x01\x01\x01\x01\x01\x01\x01\x00\x00\x01", 14))},
      {"a move past the picture", MakeBmp(rle, 5, 3, {}, pal256, Bytes("\x00\x02\x01\x05\x00\x01", 6))},
      {"no end code", MakeBmp(rle, 5, 3, {}, pal256, Bytes("\x05\x01\x00\x00", 4))},
      {"rows cut short", whole.substr(0, whole.size() - 7)},
      {"16-bit masks wider than the pixel", MakeBmp(BmpLayout{56, 16, 3, false, {0xF80000, 0x07E0, 0x1F, 0}}, 5, 3,
                                                     Values(masks), {})},
      {"a header cut inside its masks", whole.substr(0, 14 + 50)},
  };
  int n = 0;
  for (const Case& c : cases) {
    const Imported got = ImportFile(Write("bad" + std::to_string(n++) + ".bmp", c.bytes));
    EXPECT_FALSE(got.ok) << c.what;
    EXPECT_EQ(got.error, FLT_ERR_FILE) << c.what;
    EXPECT_EQ(got.errorText, "The file could not be read: it may be damaged.") << c.what;
  }
}

// A few bytes of run-length codes can name a picture of 4 GB; the import
// says memory is short instead of trying to unpack it.
TEST_F(FltReadersTest, AHugeRunLengthBitmapFailsWithTheMemoryError) {
  const Imported got =
      ImportFile(Write("huge.bmp", MakeBmp(BmpLayout{40, 8, 1, false, {}}, 65535, 65535, {}, Palette(256),
                                           Bytes("\x00\x01", 2))));
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.error, FLT_ERR_MEMORY);
}

// ---- JPEG ------------------------------------------------------------------

#ifdef KINRA_JPEG_PLUGIN
struct JpegTrap {
  jpeg_error_mgr base;
  jmp_buf jump;
};
void JpegFail(j_common_ptr info) { longjmp(((JpegTrap*)info->err)->jump, 1); }

// A JPEG from libjpeg: `components` samples a pixel (1 grey, 3 RGB, 4
// CMYK), progressive or baseline, with or without the Adobe marker.
// density: {unit, x, y} of the JFIF header (unit 1 dots an inch, 2 a
// centimetre); none by default.
struct JpegDensity {
  int unit = 0, x = 1, y = 1;
};
Bytes MakeJpeg(int w, int h, int components, bool progressive, bool adobe, const std::vector<uint8_t>& samples,
               JpegDensity density = {}) {
  jpeg_compress_struct c;
  JpegTrap trap;
  c.err = jpeg_std_error(&trap.base);
  trap.base.error_exit = JpegFail;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return "";
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&c);
  if (components == 4) {
    jpeg_set_colorspace(&c, JCS_CMYK);
    c.write_Adobe_marker = adobe ? TRUE : FALSE;
  }
  jpeg_set_quality(&c, 100, TRUE);
  c.density_unit = (UINT8)density.unit;
  c.X_density = (UINT16)density.x;
  c.Y_density = (UINT16)density.y;
  // Full-resolution colour: flat areas come back within a level or two.
  for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < h; ++y) {
    JSAMPROW row = (JSAMPROW)&samples[(size_t)y * w * components];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out((const char*)buffer, size);
  std::free(buffer);
  return out;
}

bool Near(const std::vector<Rgb>& a, const std::vector<Rgb>& b, int levels) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i].r - b[i].r) > levels || std::abs(a[i].g - b[i].g) > levels || std::abs(a[i].b - b[i].b) > levels)
      return false;
  return true;
}

// Progressive files and CMYK ones (plain, and inverted under the Adobe
// marker, as most writers of CMYK store them) import as RGB.
TEST_F(FltReadersTest, ProgressiveAndCmykJpegsImportAsRgb) {
  const int w = 16, h = 8;
  // Two flat halves: red on the left, a dark blue on the right.
  const Rgb left = {220, 30, 40}, right = {20, 40, 120};
  std::vector<Rgb> want;
  std::vector<uint8_t> rgb, grey, cmyk, inverted;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb c = x < w / 2 ? left : right;
      want.push_back(c);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
      grey.push_back(c.r);
      // Black takes the common part; the inks the rest.
      const int k = 255 - std::max({c.r, c.g, c.b});
      auto ink = [k](int v) { return k == 255 ? 0 : (255 - v - k) * 255 / (255 - k); };
      const uint8_t plates[4] = {(uint8_t)ink(c.r), (uint8_t)ink(c.g), (uint8_t)ink(c.b), (uint8_t)k};
      for (uint8_t p : plates) {
        cmyk.push_back(p);
        inverted.push_back((uint8_t)(255 - p));
      }
    }
  std::vector<Rgb> greyWant;
  for (const Rgb& c : want) greyWant.push_back({c.r, c.r, c.r});
  struct Case {
    const char* what;
    Bytes bytes;
    const std::vector<Rgb>* want;
  } cases[] = {
      {"progressive RGB", MakeJpeg(w, h, 3, true, false, rgb), &want},
      {"progressive grey", MakeJpeg(w, h, 1, true, false, grey), &greyWant},
      {"CMYK, no Adobe marker", MakeJpeg(w, h, 4, false, false, cmyk), &want},
      {"inverted CMYK under the Adobe marker", MakeJpeg(w, h, 4, false, true, inverted), &want},
      {"progressive inverted CMYK", MakeJpeg(w, h, 4, true, true, inverted), &want},
  };
  int n = 0;
  for (const Case& c : cases) {
    ASSERT_FALSE(c.bytes.empty()) << c.what;
    int32_t id = 0;
    EXPECT_NE(FltDetectFormat(&id, (const uint8_t*)c.bytes.data(), (int32_t)c.bytes.size()), 0) << c.what;
    EXPECT_EQ(id, 0x306) << c.what;
    const Imported got = ImportFile(Write("j" + std::to_string(n++) + ".jpg", c.bytes));
    ASSERT_TRUE(got.ok) << c.what << ": " << got.errorText;
    EXPECT_EQ(got.format, 0x306) << c.what;
    EXPECT_TRUE(Near(got.pixels, *c.want, 3)) << c.what << ": " << testing::PrintToString(got.pixels[0]) << " "
                                              << testing::PrintToString(got.pixels[w - 1]);
  }
  // Cut short, progressive or not: the reading error.
  for (bool progressive : {true, false}) {
    const Bytes whole = MakeJpeg(w, h, 3, progressive, false, rgb);
    const Imported cut = ImportFile(Write("cut.jpg", whole.substr(0, whole.size() / 2)));
    EXPECT_FALSE(cut.ok) << progressive;
    EXPECT_EQ(cut.error, FLT_ERR_FILE) << progressive;
  }
}

// A few hundred bytes whose header names a picture of 60000 x 60000 pixels
// are refused as damaged as soon as their coded data runs out, instead of
// being decoded into 3.6 billion made-up pixels.
TEST_F(FltReadersTest, AJpegWhoseDataEndsLongBeforeItsPictureIsRefused) {
  const std::vector<uint8_t> grey(16 * 16, 90);
  for (bool progressive : {false, true}) {
    Bytes bytes = MakeJpeg(16, 16, 1, progressive, false, grey);
    // The frame header (SOF0 or SOF2): its height and width words.
    const size_t sof = bytes.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
    ASSERT_NE(sof, Bytes::npos);
    bytes[sof + 5] = bytes[sof + 7] = (char)0xEA;  // 60000 = 0xEA60
    bytes[sof + 6] = bytes[sof + 8] = (char)0x60;
    const Imported got = ImportFile(Write("huge.jpg", bytes));
    EXPECT_FALSE(got.ok) << progressive;
    EXPECT_NE(got.error, 0) << progressive;
  }
}

// The header's density becomes the picture's resolution in dots a
// kilometre; a density no resolution field can hold leaves it unknown.
TEST_F(FltReadersTest, JpegDensitiesBecomeTheResolution) {
  const std::vector<uint8_t> grey(8 * 8, 128);
  struct Case {
    JpegDensity density;
    int32_t x, y;
  } cases[] = {
      {{1, 300, 150}, 300 * 39370, 150 * 39370},
      {{2, 118, 59}, 118 * 100000, 59 * 100000},
      {{0, 1, 1}, 0, 0},
      {{1, 65535, 72}, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const Imported got = ImportFile(Write("d" + std::to_string(n++) + ".jpg", MakeJpeg(8, 8, 1, false, false, grey, c.density)));
    ASSERT_TRUE(got.ok) << got.errorText;
    EXPECT_EQ(got.xResolution, c.x) << c.density.unit << " " << c.density.x;
    EXPECT_EQ(got.yResolution, c.y) << c.density.unit << " " << c.density.y;
  }
}
#endif

// ---- PNG -------------------------------------------------------------------

#ifdef KINRA_PNG_PLUGIN
struct PngSpec {
  const char* what;
  int colourType;
  int depth;
  bool interlaced;
  bool transparentEntry;  // a tRNS chunk (palette: entry 1 see-through)
  bool background;        // a bKGD chunk of black
};

void PngOut(png_structp png, png_bytep data, png_size_t n) {
  ((Bytes*)png_get_io_ptr(png))->append((const char*)data, n);
}
void PngFlush(png_structp) {}

// A 6 x 4 picture: columns of four colours (white, red, green, a half grey
// blue) and alpha falling by rows (255, 255, 128, 0) where the type has it.
// The samples are written at the file's depth; what an importer must see is
// returned beside the file.
// `stored` and `alphas` (when given) get each pixel's colour as the file
// holds it and its alpha level (a see-through entry's too), at 8 bits.
Bytes MakePng(const PngSpec& s, std::vector<Rgb>* want, std::vector<Rgb>* stored = nullptr,
              std::vector<uint8_t>* levels = nullptr) {
  const int w = 6, h = 4;
  const Rgb colours[4] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 128}};
  const uint8_t alphas[4] = {255, 255, 128, 0};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "";
  }
  png_set_write_fn(png, &out, PngOut, PngFlush);
  png_set_IHDR(png, info, w, h, s.depth, s.colourType, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const bool grey = !(s.colourType & PNG_COLOR_MASK_COLOR);
  const bool alpha = s.colourType & PNG_COLOR_MASK_ALPHA;
  const bool palette = s.colourType == PNG_COLOR_TYPE_PALETTE;
  if (palette) {
    png_color entries[4];
    for (int i = 0; i < 4; ++i) entries[i] = {colours[i].r, colours[i].g, colours[i].b};
    png_set_PLTE(png, info, entries, 4);
    if (s.transparentEntry) {
      png_byte trans[2] = {255, 0};
      png_set_tRNS(png, info, trans, 2, nullptr);
    }
  } else if (s.transparentEntry) {
    png_color_16 key{};
    key.gray = (png_uint_16)((1 << s.depth) - 1);  // white grey is see-through
    key.red = key.green = key.blue = (png_uint_16)((1 << s.depth) - 1);
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_color_16 black{};
  if (s.background) png_set_bKGD(png, info, &black);
  png_write_info(png, info);
  const int max = (1 << s.depth) - 1;
  const Rgb back = s.background ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  auto blend = [](int v, int a, int b) { return (uint8_t)((v * a + b * (255 - a) + 127) / 255); };
  std::vector<std::vector<uint8_t>> rows(h);
  for (int y = 0; y < h; ++y) {
    std::vector<int> samples;
    for (int x = 0; x < w; ++x) {
      const int i = x % 4;
      Rgb c = colours[i];
      if (grey) {
        const int level = i == 0 ? max : i == 1 ? 0 : i == 2 ? max / 2 + 1 : max / 3;
        samples.push_back(level);
        const uint8_t v = (uint8_t)(level * 255 / max);
        c = {v, v, v};
        if (s.depth == 16) {
          const uint8_t r = (uint8_t)((level * 255L + 32767) / 65535);
          c = {r, r, r};
        }
      } else if (palette) {
        samples.push_back(i);
      } else {
        for (uint8_t v : {c.r, c.g, c.b}) samples.push_back(v * max / 255);
      }
      int a = 255;
      if (alpha) {
        a = alphas[y];
        samples.push_back(a * max / 255);
      }
      if (s.transparentEntry && ((palette && i == 1) || (!palette && i == 0))) a = 0;
      want->push_back({blend(c.r, a, back.r), blend(c.g, a, back.g), blend(c.b, a, back.b)});
      if (stored) stored->push_back(c);
      if (levels) levels->push_back((uint8_t)a);
    }
    std::vector<uint8_t>& row = rows[y];
    row.assign(png_get_rowbytes(png, info), 0);
    for (size_t k = 0; k < samples.size(); ++k) {
      if (s.depth == 16) {
        row[2 * k] = (uint8_t)(samples[k] >> 8);
        row[2 * k + 1] = (uint8_t)samples[k];
      } else if (s.depth == 8) {
        row[k] = (uint8_t)samples[k];
      } else {
        const size_t bit = k * s.depth;
        row[bit / 8] |= (uint8_t)(samples[k] << (8 - s.depth - bit % 8));
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Every colour type and depth libpng writes, interlaced or not, with
// transparency composited on the file's background (white without one).
TEST_F(FltReadersTest, PngsOfEveryColourTypeImportWithTheirPixels) {
  const PngSpec layouts[] = {
      {"grey 1 bit", PNG_COLOR_TYPE_GRAY, 1, false, false, false},
      {"grey 4 bits interlaced", PNG_COLOR_TYPE_GRAY, 4, true, false, false},
      {"grey 8 bits", PNG_COLOR_TYPE_GRAY, 8, false, false, false},
      {"grey 16 bits", PNG_COLOR_TYPE_GRAY, 16, false, false, false},
      {"grey with a see-through level", PNG_COLOR_TYPE_GRAY, 8, false, true, false},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, false},
      {"palette 2 bits", PNG_COLOR_TYPE_PALETTE, 2, false, false, false},
      {"palette 8 bits interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, false, false},
      {"palette with a see-through entry", PNG_COLOR_TYPE_PALETTE, 4, false, true, false},
      {"RGB 8 bits", PNG_COLOR_TYPE_RGB, 8, false, false, false},
      {"RGB 16 bits interlaced", PNG_COLOR_TYPE_RGB, 16, true, false, false},
      {"RGB alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false},
      {"RGB alpha 16 bits on a black background", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false, true},
  };
  int n = 0;
  for (const PngSpec& s : layouts) {
    std::vector<Rgb> want;
    const Bytes bytes = MakePng(s, &want);
    ASSERT_FALSE(bytes.empty()) << s.what;
    const Imported got = ImportFile(Write("p" + std::to_string(n++) + ".png", bytes));
    ASSERT_TRUE(got.ok) << s.what << ": " << got.errorText;
    EXPECT_EQ(got.format, kFltFormatPng) << s.what;
    EXPECT_EQ(got.width, 6) << s.what;
    EXPECT_EQ(got.height, 4) << s.what;
    EXPECT_TRUE(Near(got.pixels, want, 1)) << s.what << ": " << testing::PrintToString(got.pixels);
  }
}

// The levels of an 8-bit grey BMP, top row first; empty when the bytes are
// no such file.
std::vector<uint8_t> GreyBmpLevels(const Bytes& b, int* width, int* height) {
  std::vector<uint8_t> out;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return out;
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= (uint32_t)(uint8_t)b[at + i] << (8 * i);
    return v;
  };
  const uint32_t offset = le(10, 4), w = le(18, 4), h = le(22, 4), bits = le(28, 2);
  const uint32_t stride = (w + 3) & ~3u;
  if (bits != 8 || offset + (uint64_t)stride * h > b.size()) return out;
  for (uint32_t i = 0; i < 256; ++i)  // a grey ramp: each index is its level
    if (le(54 + 4 * i, 3) != (i | i << 8 | i << 16)) return out;
  *width = (int)w;
  *height = (int)h;
  for (uint32_t y = h; y-- > 0;)
    for (uint32_t x = 0; x < w; ++x) out.push_back((uint8_t)b[offset + (size_t)y * stride + x]);
  return out;
}

// A request with a mask file keeps a PNG's transparency: the colours come
// as the file stores them and the alpha levels (an alpha channel of colour
// types 4 and 6, a tRNS entry of a palette or a see-through level) fill the
// mask file; a picture without transparency leaves the mask empty.
TEST_F(FltReadersTest, PngTransparencyIsKeptAsTheMaskWhenTheRequestAsks) {
  const PngSpec layouts[] = {
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, false},
      {"grey and alpha 16 bits interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false, false},
      {"RGB alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false},
      {"RGB alpha 16 bits on a black background", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false, true},
      {"palette with a see-through entry", PNG_COLOR_TYPE_PALETTE, 4, false, true, false},
      {"palette 8 bits with a see-through entry", PNG_COLOR_TYPE_PALETTE, 8, true, true, false},
      {"grey with a see-through level", PNG_COLOR_TYPE_GRAY, 8, false, true, false},
      {"RGB without transparency", PNG_COLOR_TYPE_RGB, 8, false, false, false},
  };
  int n = 0;
  for (const PngSpec& s : layouts) {
    std::vector<Rgb> composited, stored;
    std::vector<uint8_t> levels;
    const Bytes bytes = MakePng(s, &composited, &stored, &levels);
    ASSERT_FALSE(bytes.empty()) << s.what;
    const std::string mask = dir_.file("m" + std::to_string(n) + ".bmp");
    const Imported got = ImportFile(Write("t" + std::to_string(n++) + ".png", bytes), FLT_REQ_MASK_FILE, mask.c_str());
    ASSERT_TRUE(got.ok) << s.what << ": " << got.errorText;
    const Bytes written = testsupport::ReadFileBytes(mask);
    const bool transparent = (s.colourType & PNG_COLOR_MASK_ALPHA) || s.transparentEntry;
    if (!transparent) {
      EXPECT_TRUE(written.empty()) << s.what;
      EXPECT_TRUE(Near(got.pixels, stored, 1)) << s.what;
      continue;
    }
    EXPECT_EQ(got.bits, 24) << s.what;
    EXPECT_TRUE(Near(got.pixels, stored, 1)) << s.what << ": " << testing::PrintToString(got.pixels);
    if (!Near(stored, composited, 1)) EXPECT_FALSE(Near(got.pixels, composited, 1)) << s.what << ": composited";
    int w = 0, h = 0;
    const std::vector<uint8_t> mine = GreyBmpLevels(written, &w, &h);
    ASSERT_EQ(mine.size(), levels.size()) << s.what << ": no grey picture of the picture's size in the mask file";
    EXPECT_EQ(w, 6) << s.what;
    EXPECT_EQ(h, 4) << s.what;
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(mine[i], levels[i], 1) << s.what << " pixel " << i;
  }
}

// Damaged PNGs fail with the reading error; the signature alone is no PNG.
TEST_F(FltReadersTest, DamagedPngsFailWithTheReadingError) {
  std::vector<Rgb> want;
  const Bytes whole = MakePng({"RGB", PNG_COLOR_TYPE_RGB, 8, false, false, false}, &want);
  Bytes badCrc = whole;
  badCrc[40] = (char)(badCrc[40] ^ 0x55);  // inside the image data
  const Bytes cases[] = {whole.substr(0, whole.size() - 20), whole.substr(0, 40), badCrc};
  int n = 0;
  for (const Bytes& b : cases) {
    const Imported got = ImportFile(Write("bad" + std::to_string(n++) + ".png", b));
    EXPECT_FALSE(got.ok) << n;
    EXPECT_EQ(got.error, FLT_ERR_FILE) << n;
    EXPECT_EQ(got.errorText, "The file could not be read: it may be damaged.") << n;
  }
}

// Exports at every depth a document gives read back in libpng's reader
// (through ImageMagick) with their pixels.
TEST_F(FltReadersTest, PngExportsReadBack) {
  if (!HaveConvert()) GTEST_SKIP() << "no convert";
  const int w = 5, h = 3;
  for (int bits : {8, 16, 24, 32}) {
    const uint32_t stride = ((w * bits + 31) / 32) * 4;
    std::vector<uint8_t> rows(stride * h, 0);
    std::vector<uint8_t> palette;
    std::string expected;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &rows[y * stride + x * (bits / 8)];
        const int i = (x + y) % 3;
        // Levels a 5-bit channel holds exactly: 0, 132 (16 of 31) and 255.
        const uint8_t r = i == 0 ? 255 : 0, g = i == 1 ? 132 : 0, b = i == 2 ? 255 : 0;
        if (bits == 8) *p = (uint8_t)i;
        else if (bits == 16) {
          const uint16_t v = (uint16_t)((r >> 3) << 10 | (g * 31 / 255) << 5 | (b >> 3));
          p[0] = (uint8_t)v;
          p[1] = (uint8_t)(v >> 8);
        } else {
          p[0] = b;
          p[1] = g;
          p[2] = r;
        }
        expected += std::string{(char)r, (char)g, (char)b};
      }
    if (bits == 8) palette = {255, 0, 0, 0, 132, 0, 0, 0, 255};
    const std::string out = dir_.file("out" + std::to_string(bits) + ".png");
    FltRequest r = NewRequest();
    r.fileName = out.c_str();
    r.width = w;
    r.height = h;
    r.bitsPerPixel = bits;
    r.bits = rows.data();
    r.palette = palette.empty() ? nullptr : palette.data();
    r.paletteCount = (int32_t)palette.size() / 3;
    r.page = 1;
    ASSERT_EQ(FltExport(&r), 1) << bits;
    EXPECT_EQ(FltEndExport(&r), 1);
    const std::string rgb = out + ".rgb";
    ASSERT_EQ(flttest::Run("convert '" + out + "' -depth 8 'rgb:" + rgb + "' 2>/dev/null"), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(rgb), expected) << bits;
    // And back through the import.
    const Imported back = ImportFile(out);
    ASSERT_TRUE(back.ok) << bits;
    std::string mine;
    for (const Rgb& c : back.pixels) mine += std::string{(char)c.r, (char)c.g, (char)c.b};
    EXPECT_EQ(mine, expected) << bits;
  }
}

// Files the plug-ins write of their own, a later frame of a sequence and a
// mask file, are named as the program's file calls name theirs: a name in
// the code page ("\xDC" is U+00DC there) reaches the file system in UTF-8,
// where a file manager shows it, and no file of the raw byte is made.
TEST_F(FltReadersTest, FilesThePlugInsWriteOfTheirOwnGetUtf8Names) {
  const std::string target = dir_.file("\xDC" "ber.png");
  const std::string hostTarget = dir_.file("\xC3\x9C" "ber.png");
  std::vector<uint8_t> rows(2 * 8, 0x40);  // 2 x 2, 24 bits
  FltRequest r = NewRequest();
  r.fileName = target.c_str();
  r.width = 2;
  r.height = 2;
  r.bitsPerPixel = 24;
  r.bits = rows.data();
  for (int32_t page : {1, 2}) {
    r.page = page;
    ASSERT_EQ(FltExport(&r), 1) << page;
  }
  EXPECT_EQ(FltEndExport(&r), 1);
  const Bytes first = testsupport::ReadFileBytes(hostTarget);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(testsupport::ReadFileBytes(dir_.file("\xC3\x9C" "ber0002.png")), first);
  EXPECT_NE(::access(dir_.file("\xDC" "ber0002.png").c_str(), F_OK), 0);

  std::vector<Rgb> want;
  const Bytes picture = MakePng({"RGB alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false}, &want);
  const std::string mask = dir_.file("Maske \xC4.bmp");
  const Imported got = ImportFile(Write("alpha.png", picture), FLT_REQ_MASK_FILE, mask.c_str());
  ASSERT_TRUE(got.ok) << got.errorText;
  int w = 0, h = 0;
  EXPECT_EQ(GreyBmpLevels(testsupport::ReadFileBytes(dir_.file("Maske \xC3\x84.bmp")), &w, &h).size(), 6u * 4u);
  EXPECT_NE(::access(mask.c_str(), F_OK), 0);
}
#endif

}  // namespace

namespace {

// Requests carry the screen's display record of the palette context the
// manager was started with (the image-area dialog draws through it).
TEST_F(FltReadersTest, RequestsCarryTheDisplayRecordOfTheStartUpPaletteContext) {
  FltShutdown();
  static int display = 0;  // stands for the raster engine's record
  PaletteContext colours{};
  colours.displayRecord = &display;
  FltStartupRecord s = {};
  s.size = sizeof s;
  s.flags = 0x40E;
  s.listSection = "Filters";
  s.paletteContext = &colours;
  ASSERT_EQ(FltStartup(&s), 1);
  EXPECT_EQ(FltStartupDisplay(), &display);
  BmpLayout layout{124, 24, 0, false, {}};
  const std::string file = Write("d.bmp", MakeBmp(layout, 5, 3, Values(layout), {}));
  FltRequest r = NewRequest();
  r.fileName = file.c_str();
  ASSERT_EQ(FltOpenSource(&r), 1);
  EXPECT_EQ(r.display, &display);
  FltEndImport(&r);
  std::free(r.errorText);
  FltShutdown();
}

}  // namespace
