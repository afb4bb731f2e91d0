// Fonts: names, Type 3 glyph procedures, charstring numbers, font files
// copied as resources, Type 1 fonts built from outlines (decoded on their
// own and rendered by Ghostscript) and the widths of re-encoded fonts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "psengine/psfont.h"
#include "tests/psengine/objects/objfix.h"

namespace {

using FontTest = ObjectTest;

// Checks font output from single names and numbers up to whole fonts. Name and number encoders
// work on local buffers, while glyph rows, widths and font bytes go through a FileJob and are read
// back with Output(). For built fonts, BuiltFontTest installs callbacks with PsSetTextFonts, so
// that PsBuildType1Font draws its advances, height and outlines from functions defined here and
// returns a PFB in a string. That string is then either decoded by a script or copied into a job
// with PsCopyFontBytes and rendered.
TEST_F(FontTest, Type3AndResidentNames) {
  FontEntry e{};
  e.faceIndex = 12;
  e.height = 254000;
  e.style = 0x1000;
  char base[90] = "Sans";
  PsAppendWeightSuffix(base, sizeof base, &e);
  char name[100];
  // The name joins B, the face index, a dash, the height and the base name, which must already
  // carry its weight suffix: 12, 254000 and Sans-Bold.
  PsType3FontName(&e, base, name, sizeof name);
  EXPECT_STREQ(name, "B12-254000Sans-Bold");
  e.style = 0x1000 | 0x40;  // not one weight value: no suffix
  char plain[90] = "Sans";
  PsAppendWeightSuffix(plain, sizeof plain, &e);
  EXPECT_STREQ(plain, "Sans");
  // Blanks, parentheses and slashes are delimiters in PostScript and would cut the name short, so
  // they are dropped. FontListSetNames below also drops the tab, the percent sign, the braces and
  // the byte 0x90.
  PsResidentFontName(&e, "Times New(Roman)/x", name, sizeof name);
  EXPECT_STREQ(name, "R12-TimesNewRomanx");
  FontListSetNames(&e, "Odd Name\t%1", "B{2}\x90", 0);
  EXPECT_STREQ(e.names[0], "OddName1");
  EXPECT_STREQ(e.names[1], "B2");
  EXPECT_EQ(e.nameKind, 3);
}

TEST_F(FontTest, Type3GlyphRowsArePackedToWholeBytes) {
  PrintJob* job = FileJob();
  // An empty box takes no bitmap: the glyph keeps its advance of 5.5 but its procedure has no
  // imagemask.
  int empty[4] = {0, 0, 0, 0};
  PsWriteType3Glyph(job, 32, 5.5, empty, nullptr, "B1-100Sans");
  // 9 pixels: 2 bytes a row arriving, 2 written; 17 pixels: 4 arriving, 3 written.
  uint8_t nine[2 * 2] = {0xFF, 0x80, 0x01, 0x00};
  int box9[4] = {0, 0, 9, 2};
  PsWriteType3Glyph(job, 65, 10, box9, nine, "B1-100Sans");
  // Rows arrive padded to an even number of bytes. 17 pixels need 3 bytes, so the fourth of each
  // row, 0xEE and 0x44, must not reach the output.
  uint8_t seventeen[4 * 2] = {0xAA, 0xBB, 0xC0, 0xEE, 0x11, 0x22, 0x80, 0x44};
  // Left, bottom, right, top: 16 - (-1) gives 17 columns and 1 - (-1) two rows. The image matrix
  // ends in minus the left edge and the top edge, here 1 1.
  int box17[4] = {-1, -1, 16, 1};
  PsWriteType3Glyph(job, 200, 20, box17, seventeen, "B1-100Sans");
  std::string out = Output();
  EXPECT_NE(out.find("[5.50000 0 0 0 0 0] {\r\n} 32 /B20 /B1-100Sans ZBAddChar\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("9 2 true [1 0 0 -1 0 2] {<\r\nff800100>} imagemask\r\n} 65 /B41 /B1-100Sans ZBAddChar"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("17 2 true [1 0 0 -1 1 1] {<\r\naabbc0112280>} imagemask\r\n} 200 /Bc8 "), std::string::npos)
      << out;
}

TEST_F(FontTest, CharstringNumbers) {
  // The cases sit on the borders of the three forms. Up to 107 either way is one byte, value +
  // 139. Up to 1131 takes two: 200 - 108 = 92 gives 247, 92, and 1131 - 108 = 1023 gives 250, 255.
  // Anything larger is 255 and four bytes, highest first: 2000 is 0, 0, 7, 208.
  struct Case {
    int32_t value;
    std::vector<int> bytes;
  } cases[] = {
      {0, {139}},        {107, {246}},      {-107, {32}},          {108, {247, 0}},
      {200, {247, 92}},  {-200, {251, 92}}, {1131, {250, 255}},    {-1131, {254, 255}},
      {2000, {255, 0, 0, 7, 208}},          {-2000, {255, 255, 255, 248, 48}},
  };
  for (const auto& c : cases) {
    uint8_t b[5];
    int n = T1EncodeNumber(b, c.value);
    EXPECT_EQ(std::vector<int>(b, b + n), c.bytes) << c.value;
  }
  // The eexec encryption of the published format: 4 zero bytes under key
  // 55665 begin d9 d6 eb 9c... checked by decrypting back.
  uint8_t text[6] = {1, 2, 3, 4, 5, 6};
  T1EncryptBuffer(text, 6, 0, true);
  uint16_t r = 55665;
  for (int i = 0; i < 6; ++i) {
    uint8_t plain = static_cast<uint8_t>(text[i] ^ (r >> 8));
    // The key moves on by the encrypted byte, still held in text[i], and is cut to 16 bits.
    // Stepping it by the plain byte would spoil each byte after the first.
    r = static_cast<uint16_t>((text[i] + r) * 52845u + 22719u);
    EXPECT_EQ(plain, i + 1);
  }
}

std::string Pfb(int binaryBytes) {
  std::string text = "%!PS-AdobeFont-1.0: Test 001.000\r/FontName /Test def\r";
  // A PFB segment starts with 0x80 and a type: 1 for text, 2 for binary, 3 for the end. The first
  // two add a four-byte length, lowest byte first, which the copy from memory yields on a
  // little-endian machine. The explicit counts keep the zero bytes of the length.
  std::string pfb = std::string("\x80\x01", 2);
  uint32_t n = static_cast<uint32_t>(text.size());
  pfb += std::string(reinterpret_cast<char*>(&n), 4) + text;
  pfb += std::string("\x80\x02", 2);
  n = binaryBytes;
  pfb += std::string(reinterpret_cast<char*>(&n), 4);
  for (int i = 0; i < binaryBytes; ++i) pfb += static_cast<char>(i);
  pfb += std::string("\x80\x03", 2);
  return pfb;
}

TEST_F(FontTest, PfbBinarySegmentsBecomeHexLinesOf128Digits) {
  PrintJob* job = FileJob();
  std::string pfb = Pfb(300);
  EXPECT_EQ(PsCopyFontBytes(job, reinterpret_cast<const uint8_t*>(pfb.data()), pfb.size(), "Test Font"), 1);
  auto lines = Lines(Output());
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], std::string(RtLoadString(13077)) + " " + RtLoadString(13079) + " TestFont");
  std::string text = "%!PS-AdobeFont-1.0: Test 001.000\r/FontName /Test def\r";
  // The text segment ends in a bare carriage return, so the first 128 hexadecimal digits share its
  // line. The 300 bytes make 600 digits: that run, three more full lines and a rest of 88.
  ASSERT_EQ(lines[1].size(), text.size() + 128);
  EXPECT_EQ(lines[1].substr(0, text.size() + 22), text + "000102030405060708090A");
  EXPECT_EQ(lines[1].substr(lines[1].size() - 4), "3E3F");
  EXPECT_EQ(lines[2].size(), 128u);
  EXPECT_EQ(lines[3].size(), 128u);
  EXPECT_EQ(lines[4].size(), 128u);
  EXPECT_EQ(lines[5].size(), 88u);
  EXPECT_EQ(lines[6], RtLoadString(13078));
}

TEST_F(FontTest, CutPfbFailsAndTextFontsAreCopiedAsTheyAre) {
  PrintJob* job = FileJob();
  // The cut falls inside the binary segment: 65 bytes go to the two headers and the text, leaving
  // 135 of the 300 bytes that the header promises. The copy has to report failure.
  std::string pfb = Pfb(300).substr(0, 200);
  EXPECT_EQ(PsCopyFontBytes(job, reinterpret_cast<const uint8_t*>(pfb.data()), pfb.size(), "T"), 0);
  std::string pfa = "%!PS-AdobeFont-1.0: A\n/A 1 def\n";
  EXPECT_EQ(PsCopyFontBytes(job, reinterpret_cast<const uint8_t*>(pfa.data()), pfa.size(), "A"), 1);
  std::string out = Output();
  EXPECT_NE(out.find(pfa + RtLoadString(13078)), std::string::npos);
}

TEST_F(FontTest, WidthsArrayLines) {
  PrintJob* job = FileJob();
  LONG advances[256];
  for (int i = 0; i < 256; ++i) advances[i] = i;
  PsWriteWidths(job, advances);
  auto lines = Lines(Output());
  ASSERT_EQ(lines.size(), 16u);
  auto count = [](const std::string& l) {
    int n = 0;
    for (size_t i = 0; i < l.size(); ++i)
      if (std::isdigit(static_cast<unsigned char>(l[i])) && (i == 0 || l[i - 1] == ' ')) ++n;
    return n;
  };
  // Lines break after entries 16, 32 and so on up to 240, not after entry 0. So the first line has
  // 17 numbers, the next fourteen have 16 and the last has 15, 256 in all.
  EXPECT_EQ(count(lines[0]), 17);
  for (int i = 1; i < 15; ++i) EXPECT_EQ(count(lines[i]), 16) << i;
  EXPECT_EQ(count(lines[15]), 15);
  EXPECT_EQ(lines[15].back(), ']');
  EXPECT_EQ(lines[0].substr(0, 4), "[ 0 ");
}

// A font of two glyphs: "A" a square with a curved top, "B" a triangle.
BOOL Advance(FontHandle, const WORD* codes, int, LONG* out) {
  *out = codes[0] == 32 ? 250 : 600;
  return TRUE;
}
BOOL Outline(int, UINT code, HmHandle* block, void** address) {
  std::vector<POINT> p;
  std::vector<BYTE> t;
  if (code == 'A') {
    // Two control points and a curve end form the top, and a closing line returns to the start at
    // (50, 0).
    p = {{50, 0}, {550, 0}, {550, 500}, {450, 700}, {150, 700}, {50, 500}, {50, 0}};
    t = {PATH_MOVE, PATH_LINE, PATH_LINE, PATH_CONTROL, PATH_CONTROL, PATH_CURVE_END, PATH_LINE | PATH_CLOSED};
  } else if (code == 'B') {
    // The closing point differs from the start, so unlike the last line of A it must survive as a
    // line of its own before closepath.
    p = {{100, 0}, {500, 0}, {300, 600}, {120, 10}};
    t = {PATH_MOVE, PATH_LINE, PATH_LINE, PATH_LINE | PATH_CLOSED};
  } else {
    // The blank has no outline either, yet it still enters the font below as an empty glyph with
    // its advance of 250.
    return FALSE;
  }
  // The block holds the count in its first two bytes, the points from byte 4 and the types
  // straight after them: 4 + 9 * 7 = 67 bytes for A. It is handed out still locked, since the
  // returned address points into it, and nothing here frees it.
  uint16_t n = static_cast<uint16_t>(p.size());
  *block = HmAlloc(0x42, 0, 4 + 9 * n);
  auto* b = static_cast<uint8_t*>(HmLock(*block, 0));
  std::memcpy(b, &n, 2);
  std::memcpy(b + 4, p.data(), 8 * n);
  std::memcpy(b + 4 + 8 * n, t.data(), n);
  *address = b;
  return TRUE;
}
BOOL NoVector(FontHandle, LONG*) { return FALSE; }
BOOL NotSubstitute(FontHandle) { return FALSE; }
// 1000 matches the usual 1000 units of a Type 1 em, so coordinates come back from the decoder
// unscaled.
BOOL Height(FontHandle, int* h) {
  *h = 1000;
  return TRUE;
}
BOOL NoFace(int, FaceInfo*) { return FALSE; }

class BuiltFontTest : public FontTest {
 protected:
  void SetUp() override {
    FontTest::SetUp();
    // The initialiser goes by position, so the functions must keep the order of the table's
    // members.
    PsTextFonts f{Advance, NoVector, NotSubstitute, Height, Outline, NoFace};
    PsSetTextFonts(&f);
  }
  void TearDown() override {
    PsSetTextFonts(nullptr);
    FontTest::TearDown();
  }
};

TEST_F(BuiltFontTest, OnlyBlanksAndControlsBuildNothing) {
  std::string pfb;
  // A blank, two control codes and a code beyond 255: none gives a glyph to build, so no font is
  // made.
  const uint16_t codes[] = {32, 9, 13, 300};
  EXPECT_FALSE(PsBuildType1Font("Blank", 1, 4, codes, FALSE, &pfb));
}

TEST_F(BuiltFontTest, AnIndependentDecoderReadsTheOutlinesBack) {
  std::string pfb;
  // A is listed twice to show that a repeated code does no harm, and the blank is accepted beside
  // real glyphs.
  const uint16_t codes[] = {'A', 'B', 'A', 32};
  ASSERT_TRUE(PsBuildType1Font("Built Sans", 1, 4, codes, FALSE, &pfb));
  std::string file = ConfigFile("built.pfb"), json = ConfigFile("built.json");
  testsupport::WriteFileBytes(file, pfb);
  // The script is looked up in the working directory. Its error text goes into the same file as
  // its result, so a failed run shows the reason in the assertion's message.
  std::string cmd = "python3 t1decode.py " + file + " > " + json + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << testsupport::ReadFileBytes(json);
  std::string out = testsupport::ReadFileBytes(json);
  // "A": the side bearing 50 and width 600; the points as written, the
  // closing line to the start left to closepath.
  EXPECT_NE(out.find("\"A\": {\"contours\": [[[50, 0, \"m\"], [550, 0, \"l\"], [550, 500, \"l\"], [450, 700, \"c\"], "
                     "[150, 700, \"c\"], [50, 500, \"c\"]]], \"sb\": 50, \"width\": 600}"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"B\": {\"contours\": [[[100, 0, \"m\"], [500, 0, \"l\"], [300, 600, \"l\"], [120, 10, \"l\"]]]"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"space\": {\"contours\": [], \"sb\": 0, \"width\": 250}"), std::string::npos) << out;
}

TEST_F(BuiltFontTest, GhostscriptTakesTheJobsOwnFont) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "gs is not installed";
  std::string pfb;
  const uint16_t codes[] = {'A', 'B'};
  ASSERT_TRUE(PsBuildType1Font("BuiltSans", 1, 2, codes, FALSE, &pfb));
  PrintJob* job = FileJob();
  // The font has to precede findfont, which may answer an unknown name with a substitute; the
  // emitted program therefore compares FontName and prints a message if it differs.
  PsCopyFontBytes(job, reinterpret_cast<const uint8_t*>(pfb.data()), pfb.size(), "BuiltSans");
  // The font is defined by the job before its first use, and draws.
  PsEmit(job, "/BuiltSans findfont dup /FontName get (BuiltSans) cvn ne { (WRONG FONT) = } if 100 scalefont setfont\r\n");
  PsEmit(job, "100 300 moveto (AB) show showpage\r\n");
  Output();
  std::string errors, page = GsRender(file_->path(), "pgmraw", ConfigFile("font.ppm"), &errors);
  EXPECT_EQ(errors, "");
  ASSERT_FALSE(page.empty());
  const unsigned char* px = reinterpret_cast<const unsigned char*>(page.data());
  // The page is 612 bytes a row with the top row first, so y is turned over: (130, 320) is read
  // from row 471.
  auto dark = [&](int x, int y) { return px[(791 - y) * 612 + x] < 128; };
  // "A" (100 points, units of 1/1000): its body from x 105 to 155, y 300
  // to 350; "B" follows at x 160 (advance 60): its middle at 190, 320.
  EXPECT_TRUE(dark(130, 320));
  EXPECT_TRUE(dark(190, 320));
  EXPECT_FALSE(dark(130, 380));  // above the glyphs
  EXPECT_FALSE(dark(102, 320));  // inside A's side bearing
}

}  // namespace
