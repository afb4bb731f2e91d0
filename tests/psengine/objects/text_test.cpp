// Text: strings of glyphs that follow one another, escapes, angles, the
// font choice and glyphs drawn as outlines.
#include <cstdlib>
#include <cstring>

#include "psengine/pstext.h"
#include "tests/psengine/objects/objfix.h"

namespace {

// The advances fix the spacing used by the tests: a glyph that starts 50 units after a letter
// follows it directly, and each further 10 units are worth one blank.
struct FakeFonts {
  LONG letter = 50, space = 10;
  int outlines = 0;
};
FakeFonts g_fake;

BOOL Advance(FontHandle, const WORD* codes, int, LONG* out) {
  *out = codes[0] == 32 ? g_fake.space : g_fake.letter;
  return TRUE;
}
BOOL NoVector(FontHandle, LONG*) { return FALSE; }
BOOL NotSubstitute(FontHandle) { return FALSE; }
// The height equals that of key_, so the font size comes out as a plain 1000.00000.
BOOL Height(FontHandle, int* h) {
  *h = 1000;
  return TRUE;
}
// A glyph outline: a closed square of 10 units and a stray last move-to.
BOOL Outline(int, UINT, HmHandle* block, void** address) {
  const POINT pts[6] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {5, 5}};
  const BYTE types[6] = {PATH_MOVE | PATH_CLOSED, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE | PATH_CLOSED, PATH_MOVE};
  uint16_t n = 6;
  *block = HmAlloc(0x42, 0, 4 + sizeof pts + sizeof types);
  auto* b = static_cast<uint8_t*>(HmLock(*block, 0));
  // The block starts with a 16-bit count; the points begin at byte 4 and the type bytes follow the
  // last point. It stays locked, since the address handed back points into it.
  std::memcpy(b, &n, 2);
  std::memcpy(b + 4, pts, sizeof pts);
  std::memcpy(b + 4 + sizeof pts, types, sizeof types);
  *address = b;
  ++g_fake.outlines;
  return TRUE;
}
BOOL NoFace(int, FaceInfo*) { return FALSE; }

// The fixture puts a hand-made font list in place of the engine's own, so that each test decides
// the kind and name of its font. The engine's list is kept in saved_ and has to be put back before
// the job is destroyed.
class TextTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    g_fake = FakeFonts{};
    PsTextFonts f{Advance, NoVector, NotSubstitute, Height, Outline, NoFace};
    PsSetTextFonts(&f);
    list_ = static_cast<FontList*>(std::calloc(1, sizeof(FontList) + sizeof(FontEntry)));
    list_->capacity = 2;
  }
  void TearDown() override {
    // This must come before list_ is freed and before the base class tears down, or the job would
    // be left with a pointer to freed memory.
    if (job_ && job_->engine) job_->engine->fonts = saved_;
    std::free(list_);
    PsSetTextFonts(nullptr);
    ObjectTest::TearDown();
  }
  // A job whose font list holds one font of the kind, named "Sans".
  PrintJob* TextJob(int kind, int printerHolds = 0, const char* name = "Sans") {
    PrintJob* job = FileJob();
    saved_ = job->engine->fonts;
    list_->count = 1;
    FontEntry& e = list_->entries[0];
    e = FontEntry{};
    e.faceIndex = key_.faceIndex;
    e.height = key_.height;
    e.style = key_.style;
    // The low byte of state holds the font kind, which decides between a named font, a Type 3 font
    // and outlines.
    e.state = 0x100 | static_cast<uint32_t>(kind);
    e.printerHolds = printerHolds;
    std::strcpy(e.names[0], name);
    job->engine->fonts = list_;
    job->resolutionX = 300;
    PsBeginText(job, nullptr, &fill_, nullptr, &bounds_);
    return job;
  }
  void Show(PrintJob* job, WORD code, int x, int y, int32_t angle = 0) {
    PsShowGlyphs(job, 1, &key_, &fill_, nullptr, code, POINT{x, y}, angle);
  }
  std::string Body() {
    // The text object's opening lines end with a line "e"; what follows is the text proper. If
    // that line is absent the whole output is returned, so a failed comparison shows everything.
    std::string out = Output();
    size_t at = out.find("e\r\n");
    return at == std::string::npos ? out : out.substr(at + 3);
  }

  FontKey key_{3, 1000, FM_STYLE_REGULAR};
  FillRecord fill_ = UniformFill(Cmyk(0, 0, 0, 100));
  PsRect bounds_{0, 1000, 1000, 0};
  FontList* list_ = nullptr;
  void* saved_ = nullptr;
};

// "A" at 100 ends at 150. A "B" at 150 joins the string; at 160 the gap is exactly one blank,
// which is written into the string; at 155 the gap is half a blank, so a new string starts. The
// shown blank itself adds nothing in any of the cases.
TEST_F(TextTest, GlyphsThatFollowShareAString) {
  struct Case {
    int bx;
    const char* body;
  } cases[] = {
      {150, "100 200 (AB) @t\r\n"},
      {160, "100 200 (A B) @t\r\n"},
      {155, "100 200 (A) @t\r\n155 200 (B) @t\r\n"},
  };
  for (const auto& c : cases) {
    PrintJob* job = TextJob(PS_FONT_NAMED);
    Show(job, 'A', 100, 200);
    Show(job, ' ', 150, 200);  // blanks write nothing
    Show(job, 'B', c.bx, 200);
    PsEndText(job);
    EXPECT_EQ(Body(), std::string("/_Sans 1000.00000 z\r\n") + c.body + "T\r\n") << c.bx;
    // The engine gets its own list back first, because list_ belongs to the fixture and is used
    // again by the next case.
    job_->engine->fonts = saved_;
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

// Code 200 is octal 310, and brackets and the tilde are escaped although they are printable, while
// "z" stays as it is. Steps of 50 equal the advance, so all codes share one string.
TEST_F(TextTest, SpecialCodesAreWrittenInOctal) {
  PrintJob* job = TextJob(PS_FONT_NAMED, 1);
  const WORD codes[] = {'(', ')', '\\', 200, '[', '~', 'z', 31};
  int x = 0;
  for (WORD c : codes) {
    Show(job, c, x, 0);
    x += 50;
  }
  PsEndText(job);
  // Code 31 is a control code: not shown at all.
  EXPECT_EQ(Body(), "/Sans 1000.00000 z\r\n0 0 (\\050\\051\\134\\310\\133\\176z) @t\r\nT\r\n");
}

// Angles are in millionths of a degree. "B" lies exactly one advance after "A" but still gets its
// own string, and the 90.00 is not repeated for it; going back to 0 has to be written out.
TEST_F(TextTest, AngledGlyphsStandAloneAndTheAngleIsWrittenOnChange) {
  PrintJob* job = TextJob(PS_FONT_NAMED);
  Show(job, 'A', 100, 200, 90000000);
  Show(job, 'B', 150, 200, 90000000);
  Show(job, 'C', 200, 200, 0);
  PsEndText(job);
  EXPECT_EQ(Body(),
            "/_Sans 1000.00000 z\r\n90.00 @n 100 200 (A) @t\r\n150 200 (B) @t\r\n0.00 @n 200 200 (C) @t\r\nT\r\n");
}

// The Type 3 font is usable only with a plain fill, no outline and no rotation. Each of the other
// three cases breaks one of these conditions and must fetch the glyph's outline once.
TEST_F(TextTest, Type3FontFallsBackToOutlines) {
  FillRecord fountain = TypedFill(FILL_FOUNTAIN);
  OutlineRecord pen = SolidOutline(254, Cmyk(0, 0, 0, 100));
  XfMatrix turned;
  XfSetIdentity(&turned);
  XfRotate(&turned, 30000000);
  struct Case {
    const FillRecord* fill;
    const OutlineRecord* outline;
    const XfMatrix* matrix;
    bool outlines;
  } cases[] = {
      {&fill_, nullptr, nullptr, false},
      {&fountain, nullptr, nullptr, true},
      {&fill_, &pen, nullptr, true},
      {&fill_, nullptr, &turned, true},
  };
  for (const auto& c : cases) {
    PrintJob* job = TextJob(PS_FONT_TYPE3, 0, "B3-1000Sans");
    // TextJob has already begun the text with the plain fill; beginning again brings in the
    // matrix, fill and outline of the case.
    PsBeginText(job, c.matrix, c.fill, c.outline, &bounds_);
    g_fake.outlines = 0;
    PsShowGlyphs(job, 1, &key_, c.fill, c.outline, 'A', POINT{100, 200}, 0);
    PsEndText(job);
    std::string out = Output();
    // In the bitmap case, 1000 units at 300 dpi are 1.18 pixels, cut to 1. One pixel is 254000 /
    // 300 = 846.67 units, which explains the size of 846.
    EXPECT_EQ(g_fake.outlines, c.outlines ? 1 : 0) << out;
    if (c.outlines) {
      // The font change and the string are still written, but as PostScript comments, and the
      // outline's move-to follows at the glyph's position.
      EXPECT_NE(out.find("\r\n% FontChange:/_B3-1000Sans 1000.00000 z\r\n"), std::string::npos) << out;
      EXPECT_NE(out.find(std::string(RtLoadString(13073)) + " 100 200 (A) @t\r\n100 200 m\r\n"), std::string::npos)
          << out;
    } else {
      // Sized on the device-pixel grid: 1000 units at 300 dpi is 1 pixel.
      EXPECT_NE(out.find("/B3-1000Sans 846.00000 z\r\n100 200 (A) @t\r\n"), std::string::npos) << out;
    }
    job_->engine->fonts = saved_;
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

// The outline's points are added to the glyph position, so 0 10 becomes 1000 2010. The last
// move-to at 5 5 would appear as 1005 2005.
TEST_F(TextTest, GlyphOutlineDropsItsLastMoveAndPaintsClosed) {
  PrintJob* job = TextJob(PS_FONT_OUTLINE);
  Show(job, 'A', 1000, 2000);
  PsEndText(job);
  std::string body = Body();
  EXPECT_NE(body.find("1000 2000 m\r\n1000 2010 L\r\n1010 2010 L\r\n1010 2000 L\r\n1000 2000 L\r\n@c\r\nF\r\n"),
            std::string::npos)
      << body;
  EXPECT_EQ(body.find("1005 2005"), std::string::npos) << body;
  EXPECT_EQ(job->engine->piecesInGroup, 2);  // the commented string and the outline
}

TEST_F(TextTest, InsideAPatternTheArrayIsRenewedAfterAHundredPieces) {
  PrintJob* job = TextJob(PS_FONT_NAMED);
  job->engine->patternDepth = 1;
  // The gap after each letter is 1003 - 50 = 953 units, which 10 does not divide, so each glyph
  // opens its own string. PsEndText is not called, which keeps the last string open for the counts
  // below.
  for (int i = 0; i < 103; ++i) Show(job, 'A', 1003 * i, 0);  // never a whole number of blanks apart
  std::string out = Output();
  EXPECT_EQ(Count(out, "] @eax @sax [\r\n"), 1) << out.substr(0, 600);
  // The 103rd glyph finds 101 strings closed: it renews the array and
  // opens one more, which is still open.
  EXPECT_EQ(Count(out, ") @t\r\n"), 102);
  EXPECT_EQ(job->engine->piecesInGroup, 0);
  EXPECT_NE(out.find(") @t\r\n}] @eax @sax [\r\n{102306 0 (A"), std::string::npos);
}

// A font the printer does not hold is used through its re-encoded copy, marked by the underscore.
// A held font keeps its name, and so does one whose name starts with MSTT, even when it is not
// held.
TEST_F(TextTest, FontNamesAndTheirReencodedForms) {
  struct Case {
    int holds;
    const char* name;
    const char* line;
  } cases[] = {
      {0, "Sans", "/_Sans 1000.00000 z"},
      {1, "Sans", "/Sans 1000.00000 z"},
      {0, "MSTTBody", "/MSTTBody 1000.00000 z"},
  };
  for (const auto& c : cases) {
    PrintJob* job = TextJob(PS_FONT_NAMED, c.holds, c.name);
    Show(job, 'A', 0, 0);
    EXPECT_NE(Output().find(std::string("\r\n") + c.line + "\r\n"), std::string::npos) << c.name;
    job_->engine->fonts = saved_;
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

// 1000 units are 1000 x 72 / 254000 = 0.28346 points, which is the size of the box; the matrix
// carries the same factor for a single unit.
TEST_F(TextTest, TextObjectFrame) {
  PrintJob* job = FileJob();
  PsBeginText(job, nullptr, &fill_, nullptr, &bounds_);
  PsEndText(job);
  EXPECT_EQ(Output(),
            "@rax 306.00000 396.00000 306.28346 396.28346 @E\r\n"
            "[0.00028346 0.00000000 0.00000000 0.00028346 305.99998881 395.99998551] @tm\r\n"
            " 0 O 0 @g\r\n0.00 0.00 0.00 1.00 k\r\ne\r\nT\r\n");
}

// Each character is multiplied by its position, counted from 1, and the sum is negated: 65 x 1 +
// 98 x 2 = 261. A sum of 0 still has to give a negative number, so it becomes -1.
TEST(HashName, SumsInSixtyFourBitsAndStaysNegative) {
  EXPECT_EQ(PsHashName("Ab"), -261);
  EXPECT_EQ(PsHashName(""), -1);
  EXPECT_EQ(PsHashName("\x02\xff"), -1);   // 2 x 1 + (-1) x 2 = 0
  EXPECT_EQ(PsHashName("\xff\xff"), -3);   // a negative sum
  std::string big(6000, 'z');
  // The sum is 2196366000, above the 32-bit signed range, so 32-bit arithmetic would overflow.
  // Taking 1 off before the remainder and adding it back keeps the result from 1 to 2147483647,
  // never 0; here it is 48882353, negated.
  int64_t sum = 122LL * 6000 * 6001 / 2;
  int64_t want = -((sum - 1) % 2147483647 + 1);
  EXPECT_EQ(PsHashName(big.c_str()), want);
  EXPECT_LT(PsHashName(big.c_str()), 0);
}

}  // namespace
