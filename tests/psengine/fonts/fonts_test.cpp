// The font set-up with the font manager's real faces: an installed Type 1
// face downloaded as a font resource that Ghostscript takes instead of its
// own copy, and the "A" of a TrueType face built into a Type 1 font that an
// independent decoder reads back to the font manager's outline.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fontman/fmfaces.h"
#include "fontman/fmoutline.h"
#include "fontman/fontman.h"
#include "psengine/psfont.h"
#include "psengine/psfontsetup.h"
#include "tests/psengine/objects/objfix.h"

namespace {

// The shell returns 0 only when it finds gs on the PATH; its output is thrown away. Callers skip
// their gs steps when this is false, so a machine without it does not report failures.
bool HaveGs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

// The box starts inside out, so the first dark pixel sets all four edges. A page without ink keeps
// right at -1.
struct Box {
  int left = 10000, top = 10000, right = -1, bottom = -1;
};
// The page must hold at least 612 x 792 bytes, one grey sample per pixel with the top row first;
// the index is not checked. The cast to unsigned char matters: where char is signed, white (255)
// would read as -1 and count as ink.
Box InkBox(const std::string& page) {
  Box b;
  for (int y = 0; y < 792; ++y)
    for (int x = 0; x < 612; ++x)
      if (static_cast<unsigned char>(page[y * 612 + x]) < 128) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

class RealFontTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it is tested here
    // before the font manager is started on a half-built fixture.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FmStartup());
  }
  // The hook pointer may refer to a local of the finished test body, so it is cleared before
  // anything else is taken down. Shutting down repeats until FmIsRunning is false, since one call
  // may not balance every start.
  void TearDown() override {
    PsSetFrameHooks(nullptr);
    while (FmIsRunning()) FmShutdown();
    ObjectTest::TearDown();
  }
  // Puts each character of codes into the job's font list under one key. The lists are unlocked
  // for the change and locked again afterwards. A zero byte ends the string, so code 0 cannot be
  // added this way.
  void Add(PrintJob* job, int face, int height, uint32_t style, const char* codes) {
    PsUnlockDocumentLists(job);
    FontKey key{face, height, style};
    for (const char* c = codes; *c; ++c)
      ASSERT_TRUE(ResListAddFontChar(job->engine->fontList, &key, static_cast<unsigned char>(*c), 1, 0, nullptr));
    PsLockDocumentLists(job);
  }
};

// Before the set-up the job redefines findfont to report a font the job
// has not defined itself (Ghostscript would otherwise load its own copy).
void CheckedSetup(PrintJob* job, int pass) {
  // The dup leaves the font name on the stack for the real findfont, which is fetched from
  // systemdict so that the new procedure does not call itself. This has to be written before
  // PsSetupFonts, or lookups made by the set-up would go unreported.
  PsEmit(job, "/findfont { dup FontDirectory exch known not { (NOT DEFINED BY THE JOB: ) print dup == flush } if "
              "systemdict /findfont get exec } bind def\r\n");
  PsSetupFonts(job, pass);
}

TEST_F(RealFontTest, AnInstalledType1FaceIsDownloadedAndDrawsAsItsOwnFile) {
  if (!HaveGs()) GTEST_SKIP() << "gs is not installed";
  int face = FmFindFaceExact("Nimbus Sans");
  if (face < 0) GTEST_SKIP() << "the URW faces are not installed";
  std::string path, name;
  ASSERT_TRUE(PsFindType1File("Nimbus Sans", 0, &path, &name));
  EXPECT_EQ(name, "NimbusSans-Regular");
  PrintJob* job = FileJob();
  job->layoutOptions |= 0x10000000 | 0x20000000;
  Add(job, face, 100000, 0x40, "AB");
  // The hooks are installed before PsBeginJob so that starting the job reaches CheckedSetup. They
  // live on this stack frame, and only the pointer is handed over.
  PsFrameHooks hooks{CheckedSetup};
  PsSetFrameHooks(&hooks);
  ASSERT_TRUE(PsBeginJob(job));
  const FontEntry& e = static_cast<FontList*>(job->engine->fonts)->entries[0];
  char selected[90];
  // The page selects the font by a name with a leading underscore, while the entry keeps it
  // without one: for face 12, "_R12-NimbusSans-Regular" against "R12-NimbusSans-Regular". Hence
  // selected + 1 below.
  std::snprintf(selected, sizeof selected, "_R%d-NimbusSans-Regular", face);
  EXPECT_STREQ(e.names[0], "NimbusSans-Regular");
  EXPECT_STREQ(e.names[1], selected + 1);
  EXPECT_EQ(e.resourceClass, 2);
  PsEmit(job, "/%s findfont 100 scalefont setfont 100 300 moveto (AB) show showpage\r\n", selected);
  std::string text = Output();
  size_t resource = text.find("%%BeginResource: font NimbusSans-Regular\r\n");
  ASSERT_NE(resource, std::string::npos);
  // Re-encoding starts from a font that is already defined, so the resource has to come earlier in
  // the file.
  EXPECT_LT(resource, text.find("SketraReencodeVect /_R"));
  // These words introduce the encrypted part of a Type 1 program, which shows that the font itself
  // was copied in and not merely named.
  EXPECT_NE(text.find("currentfile eexec"), std::string::npos);
  std::string errors;
  std::string page = GsRender(file_->path(), "pgmraw", ConfigFile("urw.pgm"), &errors);
  EXPECT_EQ(errors, "");
  ASSERT_FALSE(page.empty());
  // The same text in Ghostscript's own copy of the face.
  std::string control = ConfigFile("control.ps");
  testsupport::WriteFileBytes(control,
                              "%!PS\n/NimbusSans-Regular findfont 100 scalefont setfont 100 300 moveto (AB) show showpage\n");
  std::string page2 = GsRender(control, "pgmraw", ConfigFile("control.pgm"), &errors);
  ASSERT_FALSE(page2.empty());
  Box a = InkBox(page), b = InkBox(page2);
  // Two blank pages would have equal boxes and pass the comparisons below, so ink is required
  // first.
  ASSERT_GE(a.right, 0);
  EXPECT_NEAR(a.left, b.left, 1);
  EXPECT_NEAR(a.right, b.right, 1);
  EXPECT_NEAR(a.top, b.top, 1);
  EXPECT_NEAR(a.bottom, b.bottom, 1);
}

// One contour point of the decoder's output.
struct Node {
  int x, y;
  // One of m, l or c, the only letters that the scan in Contours accepts.
  char kind;
};
// The contours of a glyph in the decoder's JSON.
std::vector<std::vector<Node>> Contours(const std::string& json, const std::string& glyph) {
  std::vector<std::vector<Node>> out;
  // This is a text search, not a JSON parser: the quotes, colons and spaces must match the
  // decoder's layout exactly. Otherwise the result is empty.
  size_t at = json.find("\"" + glyph + "\": {\"contours\": [");
  if (at == std::string::npos) return out;
  at = json.find('[', at) + 1;
  // Depth 1 is the glyph's list of contours, 2 a contour and 3 a node. The bracket that closes the
  // list brings it to 0, which ends the walk before any other glyph.
  int depth = 1;
  std::vector<Node>* contour = nullptr;
  while (at < json.size() && depth > 0) {
    char c = json[at];
    if (c == '[') {
      ++depth;
      if (depth == 2) {
        out.emplace_back();
        // Growing out can move its elements, so the pointer is taken afresh for each contour.
        contour = &out.back();
      } else if (depth == 3) {
        Node n{};
        char kind[4] = {};
        // For [10, 20, "l"] this reads 10, 20 and l. A node in another form is dropped and later
        // shows up as a wrong contour size. The position stays on the bracket, so the walk still
        // meets the node's closing one.
        if (std::sscanf(json.c_str() + at, "[%d, %d, \"%1[mlc]\"]", &n.x, &n.y, kind) == 3 && contour) {
          n.kind = kind[0];
          contour->push_back(n);
        }
      }
    } else if (c == ']') {
      --depth;
    }
    ++at;
  }
  return out;
}

TEST_F(RealFontTest, TheAOfATrueTypeFaceDecodesToTheFontManagersOutline) {
  int face = FmFindFaceExact("DejaVu Sans");
  ASSERT_GE(face, 0);
  XfMatrix identity;
  XfSetIdentity(&identity);
  // The face is selected at 1000, and its outline is compared with the decoded font below without
  // any scaling.
  FontHandle font = FmSelectFace(nullptr, face, FM_STYLE_REGULAR, 1000, &identity, 0, FALSE);
  ASSERT_NE(font, 0);
  const uint16_t codes[] = {'A'};
  std::string pfb;
  ASSERT_TRUE(PsBuildType1Font("DejaVuSans", font, 1, codes, FALSE, &pfb));
  HmHandle block = 0;
  void* address = nullptr;
  ASSERT_TRUE(FmCopyGlyphOutline(font, 'A', &block, &address));
  // The block holds a 16-bit count, the points from byte 4 at 8 bytes each, then one type byte per
  // point. With 11 points, the types start at byte 92. Everything is copied out before HmFree
  // releases the block.
  uint16_t n;
  std::memcpy(&n, address, 2);
  std::vector<POINT> points(n);
  std::vector<BYTE> types(n);
  std::memcpy(points.data(), static_cast<uint8_t*>(address) + 4, 8u * n);
  std::memcpy(types.data(), static_cast<uint8_t*>(address) + 4 + 8u * n, n);
  HmFree(block);
  FmReleaseFont(font);
  ASSERT_GT(n, 3);

  std::string file = ConfigFile("dejavu.pfb"), json = ConfigFile("dejavu.json");
  testsupport::WriteFileBytes(file, pfb);
  // Standard error goes into the same file, so a failed run prints the decoder's own message
  // through the assertion. The script's path is relative to the working directory.
  std::string cmd = "python3 t1decode.py " + file + " > " + json + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << testsupport::ReadFileBytes(json);
  auto contours = Contours(testsupport::ReadFileBytes(json), "A");
  // The font manager's contours, the closing line back to the start left
  // to closepath as the builder does.
  std::vector<std::vector<POINT>> expected;
  for (int i = 0; i < n; ++i) {
    if (PathIsMove(types[i])) expected.emplace_back();
    if (expected.empty()) continue;
    expected.back().push_back(points[i]);
  }
  // The size test keeps a single-point contour, whose first and last points are the same, from
  // being emptied. A triangle stored as four points comes down to three.
  for (auto& c : expected)
    if (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y) c.pop_back();
  ASSERT_EQ(contours.size(), expected.size());
  for (size_t c = 0; c < expected.size(); ++c) {
    ASSERT_EQ(contours[c].size(), expected[c].size()) << "contour " << c;
    for (size_t k = 0; k < expected[c].size(); ++k) {
      // Positions may differ by one unit for rounding; the node kinds are not compared.
      EXPECT_NEAR(contours[c][k].x, expected[c][k].x, 1) << c << " " << k;
      EXPECT_NEAR(contours[c][k].y, expected[c][k].y, 1) << c << " " << k;
    }
  }
  // The decoder's half has already been checked, so the test ends here as passed instead of
  // skipped.
  if (!HaveGs()) return;
  // Ghostscript renders it from the job.
  PrintJob* job = FileJob();
  PsCopyFontBytes(job, reinterpret_cast<const uint8_t*>(pfb.data()), pfb.size(), "DejaVuSans");
  PsEmit(job, "/DejaVuSans findfont 200 scalefont setfont 100 300 moveto (A) show showpage\r\n");
  Output();
  std::string errors;
  std::string page = GsRender(file_->path(), "pgmraw", ConfigFile("dejavu.pgm"), &errors);
  EXPECT_EQ(errors, "");
  ASSERT_FALSE(page.empty());
  Box ink = InkBox(page);
  // "A" is about 0.68 em wide and 0.73 em high: 137 x 146 points at 200.
  EXPECT_NEAR(ink.right - ink.left, 137, 6);
  EXPECT_NEAR(ink.bottom - ink.top, 146, 6);
  // Image rows count down from the top and row 791 is the lowest, so this turns the bottom of the
  // ink into a height above the page's foot: the baseline at 300.
  EXPECT_NEAR(791 - ink.bottom, 300, 2);
}

}  // namespace
