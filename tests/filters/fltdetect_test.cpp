/*
 * Checks which format id FltDetectFormat settles on for given bytes, without starting the filter
 * manager. Small builders put together headers just long enough for a format's marks, and one
 * table pairs each byte string with the id asked for and the id wanted. The id goes in and comes
 * back through the same variable, so each check works on a copy. Two further tests pin the layout
 * of the detection table and try real files from ImageMagick.
 */
#include "filters/fltdetect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/filters/fltfixture.h"

namespace {

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back((char)b);
  return s;
}

// Writes the lowest byte first whatever the host's own order, and grows the string with zeros when
// the field ends past it, so a field can be set before the bytes in front of it exist.
void Put32(std::string& s, size_t at, uint32_t v) {
  if (s.size() < at + 4) s.resize(at + 4, 0);
  for (int i = 0; i < 4; ++i) s[at + i] = (char)(v >> (8 * i));
}
void Put16(std::string& s, size_t at, uint32_t v) {
  if (s.size() < at + 2) s.resize(at + 2, 0);
  s[at] = (char)v;
  s[at + 1] = (char)(v >> 8);
}

// A TIFF whose first directory entry is the Software tag pointing at the
// suite's marker text; every number little-endian (as the test reads them).
std::string MarkedTiff(const char* order) {
  std::string s(order, 2);
  s += std::string(order[0] == 'I' ? "\x2A\x00" : "\x00\x2A", 2);
  // The directory starts at 8 with one entry: its tag is at 10 and its value offset at 18, which
  // points to the text at 40. With "MM" these numbers stay little-endian, so read in big-endian
  // order the 8 becomes 0x08000000, far beyond the 57 bytes.
  Put32(s, 4, 8);
  Put16(s, 8, 1);
  Put16(s, 10, 305);
  Put32(s, 18, 40);
  s.resize(40, 0);
  s += "Halvo PIXEL-DRAFT";
  return s;
}

std::string Executable(bool pe) {
  std::string s = "MZ";
  s.resize(256, 0);
  Put32(s, 60, 128);
  if (pe) {
    s.replace(128, 4, std::string("PE\0\0", 4));
  } else {
    // In an NE header, byte 54 is the target system, 2 meaning Windows, and the word at 62 is the
    // expected Windows version, 0x30A for 3.10.
    s[128] = 'N';
    s[129] = 'E';
    s[128 + 54] = 2;
    Put16(s, 128 + 62, 0x30A);
  }
  return s;
}

std::string Riff(const char* kind) {
  std::string s = "RIFF";
  // Put32 extends the string to exactly 8 bytes, which is what places the kind at offset 8.
  Put32(s, 4, 100);
  s += kind;
  s.resize(64, 0);
  return s;
}

struct Case {
  const char* what;
  std::string bytes;
  int32_t asked;
  int32_t expected;  // id after detection (the asked id when nothing matched)
  // When false, expected is the id that must not come out, and the return value is not checked.
  bool matched;
};

TEST(FltDetect, TableOfCases) {
  std::string gif5 = "GIF87";
  std::string thousand(1000, 0);
  thousand[80] = 'C';
  thousand[81] = 'T';
  std::string ct = thousand;
  ct.resize(1100, 0);
  std::string dxf = "999\r\nA comment\r\n";
  std::string mzShort = "MZ";
  mzShort.resize(64, 0);
  Put32(mzShort, 60, 0x7FFFFFF0);  // directory far past the end
  // Both far offsets sit at the edge of 32-bit arithmetic: 0x7FFFFFF0 plus 16 overflows a signed
  // number, and 0xFFFFFFF0 read as signed is -16.
  std::string tiffFar = "II";
  tiffFar += std::string("\x2A\x00", 2);
  Put32(tiffFar, 4, 0xFFFFFFF0);
  const Case cases[] = {
      {"empty", "", 0, 0x501, true},
      {"one byte", "A", 0, 0x501, true},
      {"two bytes", "AB", 0, 0x501, true},
      {"GIF87 in 5 bytes is not GIF", gif5, 0, 0x305, false},
      {"GIF89a", std::string("GIF89a\x01\x00\x01\x00", 10), 0, 0x305, true},
      {"1000 bytes are not Scitex CT", thousand, 0, 0x308, false},
      {"1100 bytes with the CT marks", ct, 0, 0x308, true},
      {"RIFF WAVE scans to 0x603", Riff("WAVE"), 0, 0x603, true},
      {"RIFF WAVE asked as 0x601 keeps it", Riff("WAVE"), 0x601, 0x601, true},
      {"RIFF AVI", Riff("AVI "), 0, 0x600, true},
      {"little-endian marked TIFF", MarkedTiff("II"), 0, 0x700, true},
      {"big-endian marked TIFF is a TIFF", MarkedTiff("MM"), 0, 0x304, true},
      {"NE executable", Executable(false), 0, 0x311, true},
      {"PE executable", Executable(true), 0, 0x311, true},
      {"999 on the first line", dxf, 0, 0x510, true},
      {"0x50C is taken untested", "", 0x50C, 0x50C, true},
      {"an id without an entry scans", Riff("WAVE"), 0x399, 0x603, true},
      {"the caller's id that matches stays", Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}),
       0x318, 0x318, true},
      {"a failing id scans on", std::string("GIF89a\x01\x00\x01\x00", 10), 0x301, 0x305, true},
      {"EPS", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n", 0, 0x509, true},
      {"MZ offset far past the end", mzShort, 0, 0x311, false},
      {"TIFF directory far past the end", tiffFar, 0x700, 0x304, true},
      {"JPEG", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 0, 1, 0, 1, 3, 1, 0x22, 0}), 0,
       0x306, true},
      {"enhanced metafile", std::string("\x01\0\0\0", 4) + std::string(36, '\0') + " EMF" + std::string(8, '\0'), 0, 0x514, true},
      {"text metafile", "@HalvoMF" + std::string(8, '\0'), 0, 0x50F, true},
  };
  for (const Case& c : cases) {
    int32_t id = c.asked;
    int32_t r = FltDetectFormat(&id, (const uint8_t*)c.bytes.data(), (int32_t)c.bytes.size());
    if (c.matched) {
      EXPECT_NE(r, 0) << c.what;
      EXPECT_EQ(id, c.expected) << c.what;
    } else {
      EXPECT_NE(id, c.expected) << c.what;
    }
  }
}

TEST(FltDetect, TableHas94EntriesAndNo50C) {
  const FltFormatTest* t = FltFormatTable();
  int count0605 = 0;
  for (int i = 0; i < kFltFormatTestCount; ++i) {
    EXPECT_NE(t[i].formatId, 0x50C);
    count0605 += t[i].formatId == 0x605;
  }
  EXPECT_EQ(count0605, 2);
  // A marked TIFF also starts like a plain one, so a scan that takes the first match needs 0x700
  // ahead of 0x304.
  EXPECT_EQ(t[0].formatId, 0x700);
  EXPECT_EQ(t[93].formatId, 0x60B);
}

// Files written by ImageMagick in the formats the table knows.
TEST(FltDetect, ImageMagickFiles) {
  if (!flttest::HaveConvert()) GTEST_SKIP() << "no convert";
  testsupport::ScratchDir dir;
  struct File {
    const char* convertArgs;
    const char* name;
    int32_t id;
  };
  const File files[] = {
      // The default header of ImageMagick's BMP writer is the 124-byte one;
      // "BMP3:" writes the 40-byte one.  Both are bitmaps.
      {"BMP3:", "a.bmp", 0x301}, {"", "b.bmp", 0x301},         {"", "c.gif", 0x305}, {"", "d.jpg", 0x306},
      {"", "e.pcx", 0x302},      {"", "f.tga", 0x303},
      {"", "h.tif", 0x304},      {"-endian MSB ", "i.tif", 0x304}, {"", "j.png", kFltFormatPng},
      {"-interlace JPEG ", "k.jpg", 0x306}, {"-colorspace CMYK ", "l.jpg", 0x306},
  };
  for (const File& f : files) {
    std::string out = dir.file(f.name);
    // An option must stay outside the quotes for the shell to split it off; a prefix such as BMP3:
    // must be joined to the file name inside them.
    std::string convertArgs = f.convertArgs;
    std::string command;
    if (!convertArgs.empty() && convertArgs[0] == '-')  // options before the name
      command = "convert -size 8x6 xc:red " + convertArgs + "'" + out + "' 2>/dev/null";
    else
      command = "convert -size 8x6 xc:red '" + convertArgs + out + "' 2>/dev/null";
    ASSERT_EQ(flttest::Run(command), 0) << command;
    std::string bytes = testsupport::ReadFileBytes(out);
    int32_t id = 0;
    int32_t n = (int32_t)std::min<size_t>(bytes.size(), kFltFirstPassLimit);
    FltDetectFormat(&id, (const uint8_t*)bytes.data(), n);
    // A negative id names the one that must not be detected.
    if (f.id < 0) EXPECT_NE(id, -f.id) << f.name;
    else EXPECT_EQ(id, f.id) << f.name;
  }
}

}  // namespace
