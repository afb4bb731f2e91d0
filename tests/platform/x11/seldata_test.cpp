// Conversions and checks of data crossing the display (no display needed).
#include "platform/x11/seldata.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/wingdi.h"

namespace {

// The length travels with the pointer, so a NUL inside the string reaches the conversion instead
// of cutting it short here.
std::string U8(const std::string& s) { return TextToUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
std::string FromU8(const std::string& s) {
  return TextFromUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// A row belongs here only if it survives both directions; text that loses something goes in the
// next test. CR LF becomes LF on the way out and CR LF again on the way in.
TEST(SelectionText, ProgramTextAndUtf8BothWays) {
  struct Case {
    const char* program;
    const char* utf8;
  } cases[] = {
      {"plain", "plain"},
      {"two\r\nlines", "two\nlines"},
      {"caf\xE9", "caf\xC3\xA9"},
      {"\x80 and \x99", "\xE2\x82\xAC and \xE2\x84\xA2"},  // euro, trade mark
      {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U8(c.program), c.utf8) << c.program;
    EXPECT_EQ(FromU8(c.utf8), c.program) << c.utf8;
  }
}

// One direction only, since a "?" cannot be turned back. A well-formed character the code page
// lacks gives a single "?" however many bytes it took (three for E4 B8 AD), while malformed bytes
// give one apiece: two for C0 AF, three for ED A0 80.
TEST(SelectionText, ForeignTextIsCheckedAndFitted) {
  struct Case {
    std::string utf8;
    std::string program;
  } cases[] = {
      {"a\nb", "a\r\nb"},                         // LF gains its CR
      {"a\r\nb", "a\r\nb"},                       // CR LF stays
      {"\xE4\xB8\xAD", "?"},                      // a character the code page lacks
      {"x\xC3", "x?"},                            // cut short
      {"\xC0\xAF", "??"},                         // overlong
      {"\xED\xA0\x80", "???"},                    // a surrogate
      {"\xFF\xFE", "??"},                         // not UTF-8 at all
      {std::string("ab\0cd", 5), "ab"},           // a NUL ends it
      {"\xF0\x9F\x98\x80!", "?!"},                // beyond the BMP
  };
  for (const Case& c : cases) EXPECT_EQ(FromU8(c.utf8), c.program) << c.utf8;
  // There is no terminator, so sizeof is the exact length. The LF gains a CR here too: five bytes
  // in, six out.
  const uint8_t latin[] = {'d', 0xE9, 'j', 0xE0, '\n'};
  EXPECT_EQ(TextFromLatin1(latin, sizeof latin), "d\xE9j\xE0\r\n");
  // 0x80 is the euro sign in the program's code page and has no place in Latin-1, hence the "?";
  // 0xE9 is the same letter in both.
  const uint8_t program[] = {0x80, 'e', 0xE9};
  EXPECT_EQ(TextToLatin1(program, sizeof program), "?e\xE9");
}

// A little-endian writer for DIB fixtures.
struct Bytes {
  std::vector<uint8_t> b;
  // Shifting puts the low byte first whatever the host's order: 0xF800 is stored as 00 F8 00 00.
  // Returning the object lets a whole fixture be chained in one expression.
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& u16(uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    return *this;
  }
  Bytes& fill(size_t n, uint8_t v = 0) {
    b.insert(b.end(), n, v);
    return *this;
  }
};

// A header of `size` bytes (40, 108 or 124).
Bytes Header(uint32_t size, int32_t w, int32_t h, uint16_t bits, uint32_t compression = BI_RGB, uint32_t used = 0,
             uint16_t planes = 1) {
  Bytes d;
  // These fields add up to exactly 40 bytes, with the image size at offset 20 and the colours used
  // at 32. The casts keep the bit pattern of a negative, so a height of -2 (rows stored top down)
  // is written as FE FF FF FF. The image size is left 0.
  d.u32(size).u32(uint32_t(w)).u32(uint32_t(h)).u16(planes).u16(bits).u32(compression).u32(0).u32(0).u32(0).u32(used).u32(0);
  // The size must be at least 40, because the subtraction is unsigned and would wrap to a huge
  // fill.
  d.fill(size - 40);
  return d;
}

// Rows are padded to whole 32-bit units: 3 pixels of 8 bits are 24 bits, giving 4 bytes, and 2
// pixels of 24 bits are 48 bits, giving 8.
size_t Stride(int w, int bits) { return size_t((w * bits + 31) / 32 * 4); }

TEST(SelectionDib, GoodBitmapsComeOutInOneShape) {
  struct Case {
    const char* what;
    std::vector<uint8_t> dib;
    size_t expectSize;
  };
  std::vector<Case> cases;
  {  // 8 bits, 2 colours used
    // Two declared colours take 8 bytes instead of the 1024 of a full table, and the table is kept
    // in the result.
    Bytes d = Header(40, 3, 2, 8, BI_RGB, 2);
    d.fill(8, 0x11).fill(Stride(3, 8) * 2, 1);
    cases.push_back({"8-bit", d.b, 40 + 8 + 8});
  }
  {  // 24 bits with a needless 4-colour table: the table goes
    Bytes d = Header(40, 2, -2, 24, BI_RGB, 4);
    d.fill(16, 0x22).fill(Stride(2, 24) * 2, 7);
    cases.push_back({"24-bit with table", d.b, 40 + 16});
  }
  {  // a 124-byte header with bit fields inside it
    Bytes d = Header(124, 4, 1, 16, BI_BITFIELDS);
    // The 5-6-5 masks F800, 07E0 and 001F, at offsets 40, 44 and 48. The result has a 40-byte
    // header, so they must follow it as 12 bytes of their own: 40 + 12 + 8 = 60.
    d.b[40] = 0x00; d.b[41] = 0xF8; d.b[44] = 0xE0; d.b[45] = 0x07; d.b[48] = 0x1F;
    d.fill(Stride(4, 16), 9);
    cases.push_back({"v5 bit fields", d.b, 40 + 12 + 8});
  }
  {  // bits beyond the image are dropped
    Bytes d = Header(40, 1, 1, 32);
    d.fill(4, 5).fill(100, 6);
    cases.push_back({"trailing bytes", d.b, 44});
  }
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(NormalizeForeignDib(c.dib.data(), c.dib.size(), &out)) << c.what;
    EXPECT_EQ(out.size(), c.expectSize) << c.what;
    uint32_t headerSize;
    std::memcpy(&headerSize, out.data(), 4);
    EXPECT_EQ(headerSize, 40u) << c.what;
    // The normal shape checks again unchanged.
    std::vector<uint8_t> again;
    ASSERT_TRUE(NormalizeForeignDib(out.data(), out.size(), &again)) << c.what;
    EXPECT_EQ(again, out) << c.what;
  }
}

TEST(SelectionDib, BadBitmapsAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> dib;
  };
  std::vector<Case> cases;
  // The header comes by value, so the padding goes onto a copy. Where a case is not about length,
  // enough bytes are supplied that a size check alone would not explain the refusal.
  auto with = [](Bytes d, size_t bits) { return d.fill(bits, 0).b; };
  cases.push_back({"image short by a byte", with(Header(40, 10, 10, 24), Stride(10, 24) * 10 - 1)});
  // With 0 colours used, an 8-bit image means a full table of 256 entries, 1024 bytes; 4 are
  // there.
  cases.push_back({"colour table short", with(Header(40, 1, 1, 8), 4)});
  // Four bits can index 16 colours. The bytes for all 17 and for the one row are present, so the
  // count itself is what is refused.
  cases.push_back({"too many colours", with(Header(40, 1, 1, 4, BI_RGB, 17), 17 * 4 + 4)});
  cases.push_back({"zero width", with(Header(40, 0, 1, 24), 64)});
  cases.push_back({"negative width", with(Header(40, -4, 1, 24), 64)});
  cases.push_back({"zero height", with(Header(40, 1, 0, 24), 64)});
  cases.push_back({"huge", with(Header(40, 0x7FFFFFFF, 0x7FFFFFFF, 32), 64)});
  cases.push_back({"odd bit count", with(Header(40, 1, 1, 7), 64)});
  cases.push_back({"two planes", with(Header(40, 1, 1, 24, BI_RGB, 0, 2), 64)});
  cases.push_back({"run-length", with(Header(40, 1, 1, 8, BI_RLE8), 1024 + 64)});
  cases.push_back({"bit fields on 24 bits", with(Header(40, 1, 1, 24, BI_BITFIELDS), 64)});
  cases.push_back({"bit fields missing", Header(40, 1, 1, 32, BI_BITFIELDS).b});
  // FF00 and 0FF0 share the bits 0F00.
  cases.push_back({"overlapping masks", Bytes(Header(40, 1, 1, 32, BI_BITFIELDS)).u32(0xFF00).u32(0xFF0).u32(0xF).fill(4).b});
  cases.push_back({"core header", Bytes().u32(12).u16(1).u16(1).u16(1).u16(24).fill(4).b});
  std::vector<uint8_t> cutHeader = Header(124, 1, 1, 32).b;
  cutHeader.resize(60);
  cases.push_back({"header past the bytes", cutHeader});
  cases.push_back({"nothing", {}});
  for (const Case& c : cases) {
    // Filled beforehand, so that finding it empty shows a refusal clears the output.
    std::vector<uint8_t> out{1, 2, 3};
    EXPECT_FALSE(NormalizeForeignDib(c.dib.data(), c.dib.size(), &out)) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
}

TEST(SelectionDib, BmpFilesBothWays) {
  Bytes d = Header(40, 2, 2, 24);
  // Header() leaves this field 0, and the comparison after the round trip is byte for byte. The
  // value is 16, so the low byte is enough.
  d.b[20] = uint8_t(Stride(2, 24) * 2);  // biSizeImage, as the normal shape has it
  d.fill(Stride(2, 24) * 2, 0x44);
  std::vector<uint8_t> file;
  ASSERT_TRUE(BmpFileFromDib(d.b.data(), d.b.size(), &file));
  ASSERT_EQ(file.size(), 14 + d.b.size());
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(file[10], 14 + 40);  // the bits' offset
  std::vector<uint8_t> back;
  ASSERT_TRUE(DibFromBmpFile(file.data(), file.size(), &back));
  EXPECT_EQ(back, d.b);

  // A file whose bits lie after a gap: they are taken from the offset.
  std::vector<uint8_t> gap(file.begin(), file.begin() + 54);
  // The first 54 bytes are the 14-byte file header and the 40-byte DIB header; six filler bytes
  // push the bits to offset 60. If they were read straight after the headers, EE bytes would show
  // up in the result.
  gap.insert(gap.end(), 6, 0xEE);
  gap.insert(gap.end(), file.begin() + 54, file.end());
  gap[10] = 54 + 6;
  ASSERT_TRUE(DibFromBmpFile(gap.data(), gap.size(), &back));
  EXPECT_EQ(back, d.b);

  struct Bad {
    const char* what;
    size_t at;
    uint8_t value;
  } bad[] = {{"no signature", 0, 'X'}, {"bits before the header's end", 10, 20}, {"bits past the end", 10, 200}};
  for (const Bad& b : bad) {
    std::vector<uint8_t> f = file;
    f[b.at] = b.value;
    EXPECT_FALSE(DibFromBmpFile(f.data(), f.size(), &back)) << b.what;
  }
  std::vector<uint8_t> cut(file.begin(), file.end() - 1);
  EXPECT_FALSE(DibFromBmpFile(cut.data(), cut.size(), &back));
}

TEST(UriList, LocalFilesDecoded) {
  const std::string list =
      "# a comment\r\n"
      "file:///tmp/a%20b.txt\r\n"
      "http://example.com/x\r\n"
      "file://localhost/home/u/c%C3%A9.png\r\n"
      "file://thishost/srv/d\n"
      "file://otherhost/srv/e\r\n"
      "file:/f\r\n"
      "file:///bad%2\r\n"
      "file:///bad%zz\r\n"
      "file:///nul%00x\r\n"
      "FILE:///upper\r\n"
      "  file:///spaced  \r\n"
      "file:relative\r\n"
      "file://nohostpath";
  // The lines dropped without spoiling the rest are the comment, the other scheme, the foreign
  // host, the broken or NUL escapes, the relative path and the host with no path. A bare LF ends a
  // line as CR LF does, and the last line needs neither.
  std::vector<std::string> got = ParseUriList(list.data(), list.size(), "thishost");
  std::vector<std::string> want = {"/tmp/a b.txt", "/home/u/c\xC3\xA9.png", "/srv/d", "/f", "/upper", "/spaced"};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(ParseUriList(nullptr, 0, "h").empty());
}

}  // namespace
