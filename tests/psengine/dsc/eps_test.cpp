// Placed EPS files: the bounding box, the scale from it, the bytes copied,
// DOS-binary files, and DCS plate files on separated jobs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "printman/pmini.h"
#include "psengine/pseps.h"
#include "suite/runtime/tmpfile.h"
#include "tests/psengine/psfix.h"

namespace {

// Adds the temporary-file module to the PsTest fixture. Tests make their files through File() or
// PlaceInBox(), which note each id in ids_ so that TearDown can free it.
class EpsTest : public PsTest {
 protected:
  void SetUp() override {
    PsTest::SetUp();
    // A fatal failure in PsTest::SetUp only returns from that function, so it has to be looked for
    // here before going on.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(TmpInit());
  }
  // The ids are freed while the temporary-file module is still up, then the module is closed, and
  // the base fixture goes last.
  void TearDown() override {
    for (TmpId id : ids_) TmpFree(id);
    TmpExit();
    PsTest::TearDown();
  }
  // The EPS file placed on an object 2 x 1 inches whose top-left corner
  // is 1 inch right of and 2 inches above the page centre, as Ghostscript
  // renders the job (empty when it fails, with a test failure).
  std::string PlaceInBox(const std::string& eps, const char* name) {
    TmpId id = TmpRegisterFileName(eps.c_str());
    ids_.push_back(id);
    PrintJob* job = FileJob();
    XfMatrix m;
    XfSetIdentity(&m);
    // There are 254000 units to the inch and y grows upwards. On a 612 x 792 point page with its
    // centre at 306,396 the corner lands at 306 + 72 = 378 and 396 + 144 = 540. The object's
    // height is given as negative because it hangs down from there, so it ends at 522 across and
    // 468 up.
    XfTranslate(&m, 254000, 254000 * 2);
    PsBeginJob(job);
    job->sheetsStarted = 1;
    job->platesStarted = 1;
    PsBeginPage(job);
    PsBeginPlate(job);
    PsBeginTile(job, 0, nullptr);
    EXPECT_EQ(PsPlaceEps(job, id, 508000, -254000, nullptr, &m, nullptr, nullptr, name), 1);
    PsEndTile(job, 0);
    PsEndPlate(job);
    PsEndJob(job);
    Output();
    // Any message from Ghostscript fails the test, even when a page was rendered.
    std::string errors, page = GsRender(file_->path(), "ppmraw", ConfigFile(std::string(name) + ".ppm"), &errors);
    EXPECT_EQ(errors, "");
    return page;
  }
  // All files land in the same test folder, which the DCS test needs to find a plate file beside
  // its EPS file. The result can be ignored, since the id is already kept for TearDown.
  TmpId File(const std::string& name, const std::string& bytes) {
    std::string path = ConfigFile(name);
    testsupport::WriteFileBytes(path, bytes);
    TmpId id = TmpRegisterFileName(path.c_str());
    ids_.push_back(id);
    return id;
  }
  std::vector<TmpId> ids_;
};

// The fill covers exactly the bounding box, and the bare line feeds let the tests see that the
// bytes are copied without changing line ends.
const char* kEps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n%%EndComments\n1 0 0 setrgbcolor 0 0 612 792 rectfill\n";

TEST_F(EpsTest, BoundingBoxes) {
  std::string atendTail = "stuff\n%%BoundingBox: 10 20 30 40\n%%EOF\n";
  // The expected boxes have the upper y second and the lower y last, so "10 20 30 40" becomes {10,
  // 40, 30, 20}. Corners given in the wrong order are sorted. The 20-digit number is held at
  // INT32_MAX and then, being the larger x, becomes the right edge.
  struct Case {
    std::string head, tail;
    int result;
    PsEpsBox box;
  } cases[] = {
      {"%%BoundingBox: 0 0 612 792\n", "", 1, {0, 792, 612, 0}},
      {"%%BoundingBox: 612 792 0 0\n", "", 1, {0, 792, 612, 0}},
      {"%%BoundingBox:\t-5\r\n-6 7 8", "", 1, {-5, 8, 7, -6}},
      {"%%BoundingBox: (atend)\n", atendTail, 1, {10, 40, 30, 20}},
      {"%%BoundingBox: (atend)\n", "%%BoundingBox: (atend)\n", 0, {1, 1, 1, 1}},
      {"%%BoundingBox: (atend)\n", "", 0, {1, 1, 1, 1}},
      {"%%BoundingBox: 0 0 612", "", 0, {1, 1, 1, 1}},
      {"%%BoundingBox 0 0 612 792", "", 0, {1, 1, 1, 1}},
      {"%%BoundingBox: 99999999999999999999 0 1 1\n", "", 1, {1, 1, INT32_MAX, 0}},
      {"no box here\n", "", 1, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    // The box starts as all ones to show when the parser leaves it alone. That happens on failure,
    // but also with result 1 when there is no box comment, so a 1 does not prove that a box was
    // found.
    PsEpsBox box{1, 1, 1, 1};
    EXPECT_EQ(PsParseEpsBoundingBox(c.head.data(), (int)c.head.size(), c.tail.data(), (int)c.tail.size(), &box),
              c.result)
        << c.head;
    EXPECT_EQ(box.left, c.box.left) << c.head;
    EXPECT_EQ(box.top, c.box.top) << c.head;
    EXPECT_EQ(box.right, c.box.right) << c.head;
    EXPECT_EQ(box.bottom, c.box.bottom) << c.head;
  }
}

TEST_F(EpsTest, PlacementScalesTheBoxToTheObject) {
  PrintJob* job = FileJob();
  TmpId id = File("art.eps", kEps);
  XfMatrix m;
  XfSetIdentity(&m);
  // The object is 10 x 13 inches. Divided by the box this gives 2540000 / 612 = 4150.32680 and
  // 3302000 / 792 = 4169.19192 units per point, and the shift by -792 brings the top of the box to
  // the object's corner.
  ASSERT_EQ(PsPlaceEps(job, id, 2540000, -3302000, nullptr, &m, nullptr, nullptr, "art\r\n.eps"), 1);
  std::string out = Output();
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // output begins with these lines.
  EXPECT_EQ(out.rfind("@rax @BeginEPS\r\n306.00000 396.00000 Tl\r\n", 0), 0u) << out;
  EXPECT_NE(out.find("concat\r\n4150.32680 4169.19192 scale 0 -792 translate\r\n"), std::string::npos) << out;
  // The name stands on a comment line: its line ends become blanks.
  EXPECT_NE(out.find(std::string(RtLoadString(13095)) + " art  .eps\r\n" + kEps + "\r\n" + RtLoadString(13096) +
                     "\r\n@EndEPS\r\n"),
            std::string::npos)
      << out;
}

TEST_F(EpsTest, ControlBytesDroppedNulBytesKept) {
  PrintJob* job = FileJob();
  // The NUL is added as a single character because inside the literal it would end the string.
  // Byte 4 is the end-of-job mark on serial PostScript links and byte 0x1A the old DOS end-of-file
  // mark.
  std::string eps = std::string("%!PS\n%%BoundingBox: 0 0 10 10\n(a\x04") + '\0' + "b\x1a) pop\n";
  TmpId id = File("ctl.eps", eps);
  ASSERT_EQ(PsPlaceEps(job, id, 100, -100, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  std::string out = Output();
  EXPECT_NE(out.find(std::string("(a") + '\0' + "b) pop\n"), std::string::npos);
  EXPECT_EQ(out.find('\x04'), std::string::npos);
  EXPECT_EQ(out.find('\x1a'), std::string::npos);
}

// Builds a 30-byte header, the PostScript right behind it, then a dummy preview. Offset and length
// stand at bytes 4 and 8 and are copied in the host's byte order, which suits the format on
// little-endian machines. The two extra arguments make the header disagree with the real data.
std::string DosBinary(const std::string& ps, uint32_t offsetShift = 0, uint32_t lengthAdd = 0) {
  std::string header(30, '\0');
  const uint8_t magic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
  std::memcpy(&header[0], magic, 4);
  uint32_t offset = 30 + offsetShift, length = static_cast<uint32_t>(ps.size()) + lengthAdd;
  std::memcpy(&header[4], &offset, 4);
  std::memcpy(&header[8], &length, 4);
  // The count of 13 is needed because the preview starts with a NUL byte, which would otherwise
  // give an empty string.
  return header + ps + std::string("\x00\x01TIFFPREVIEW", 13);
}

TEST_F(EpsTest, DosBinaryEmbedsOnlyItsPostScript) {
  PrintJob* job = FileJob();
  TmpId id = File("bin.eps", DosBinary(kEps));
  ASSERT_EQ(PsPlaceEps(job, id, 2540000, -3302000, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  std::string out = Output();
  EXPECT_NE(out.find(std::string("\r\n") + kEps + "\r\n"), std::string::npos);
  EXPECT_EQ(out.find("TIFFPREVIEW"), std::string::npos);
  EXPECT_EQ(out.find('\xC5'), std::string::npos);
  // The same scale as for the plain file shows that the box was read from the PostScript section.
  EXPECT_NE(out.find("4150.32680 4169.19192 scale"), std::string::npos);
}

TEST_F(EpsTest, DosBinaryWithItsSectionOutsideTheFileIsRefused) {
  PrintJob* job = FileJob();
  TmpId id = File("bad.eps", DosBinary(kEps, 0, 100000));
  EXPECT_EQ(PsPlaceEps(job, id, 100, -100, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // The refusal comes before anything is written, so no half-finished EPS block stays in the job.
  EXPECT_EQ(Output(), "");
  int64_t o, n;
  // The offset is 0x7FFFFFFF and the length 1, so their sum no longer fits in a signed 32-bit
  // number. It still has to be seen as lying outside a 1000-byte file.
  const uint8_t head[12] = {0xC5, 0xD0, 0xD3, 0xC6, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0};
  EXPECT_FALSE(PsEpsPostScriptSection(head, 12, 1000, &o, &n));
  // Without the DOS magic the whole file is the section, from 0 to the given size of 1000, even
  // though only four bytes of it were passed.
  EXPECT_TRUE(PsEpsPostScriptSection(reinterpret_cast<const uint8_t*>("%!PS"), 4, 1000, &o, &n));
  EXPECT_EQ(o, 0);
  EXPECT_EQ(n, 1000);
}

TEST_F(EpsTest, EmptyBoxIsPlacedUnscaledAtTheOrigin) {
  PrintJob* job = FileJob();
  TmpId id = File("nobox.eps", "%!PS\n0 0 10 10 rectfill\n");
  ASSERT_EQ(PsPlaceEps(job, id, 100, -100, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  // With no box to scale from, one point becomes 254000 / 72 = 3527.77778 units, and the object's
  // size of 100 x 100 plays no part.
  EXPECT_NE(Output().find("3527.77778 3527.77778 scale 0 0 translate\r\n"), std::string::npos);
}

TEST_F(EpsTest, DcsKindsAndPlateNames) {
  // Kind 1 has a comment for each plate colour, kind 2 gives offset and length of plates inside
  // the same file, kind 3 names plate files in "%%PlateFile" lines, and 0 is a file without
  // plates.
  struct Kind {
    const char* text;
    int kind;
  } kinds[] = {
      {"%%CyanPlate: a.C\n", 1},
      {"%%PlateFile: (Cyan) EPS #100 200\n%%PlateFile: (Black) EPS #300 10\n", 2},
      {"%%PlateFile: (Cyan) a.C\n", 3},
      {"%!PS\n", 0},
  };
  for (const auto& k : kinds) EXPECT_EQ(PsDcsKindOf(k.text, (int)std::strlen(k.text)), k.kind) << k.text;
  // Only what follows the last slash, backslash or colon is kept. A null name marks input that
  // must be refused: blanks alone, or a last part that is "." or "..".
  struct Name {
    const char* text;
    const char* name;
  } names[] = {
      {" pic.M\r\n", "pic.M"},
      {" /etc/passwd", "passwd"},
      {" ..\\..\\secret.M", "secret.M"},
      {" C:pic.M", "pic.M"},
      {" ..", nullptr},
      {" /tmp/.", nullptr},
      {"   ", nullptr},
  };
  for (const auto& n : names) {
    char out[64];
    BOOL ok = PsDcsPlateFileName(n.text, out, sizeof out);
    EXPECT_EQ(ok, n.name != nullptr) << n.text;
    if (ok && n.name) EXPECT_STREQ(out, n.name);
  }
  int64_t o, len;
  // 100 + 200 ends inside the 1000 bytes and is taken. 900 + 200 = 1100 runs past the end, an
  // offset of 0 is refused, and so is a missing length.
  EXPECT_TRUE(PsDcsPlateSection(" EPS #100 200", 1000, &o, &len));
  EXPECT_EQ(o, 100);
  EXPECT_EQ(len, 200);
  EXPECT_FALSE(PsDcsPlateSection(" EPS #900 200", 1000, &o, &len));
  EXPECT_FALSE(PsDcsPlateSection(" EPS #0 200", 1000, &o, &len));
  EXPECT_FALSE(PsDcsPlateSection(" EPS #100", 1000, &o, &len));
}

TEST_F(EpsTest, DcsMagentaPlatePlacesItsFileFromTheEpsFolder) {
  std::string dcs = std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n") +
                    "%%CyanPlate: elsewhere/pic.C\n%%MagentaPlate: /far/away/pic.M\n%%EndComments\n(composite) pop\n";
  TmpId eps = File("pic.eps", dcs);
  // The DCS file names this plate in another folder, yet it is found here beside pic.eps. The cyan
  // file exists too, with its own text, so the text in the output tells which plate was picked.
  File("pic.M", "%!PS\n%%BoundingBox: 0 0 10 10\n(magenta plate) pop\n");
  File("pic.C", "%!PS\n%%BoundingBox: 0 0 10 10\n(cyan plate) pop\n");
  std::string epsPath = ConfigFile("pic.eps");
  int kind = 0;
  ASSERT_TRUE(PsDcsProbe(eps, &kind));
  EXPECT_EQ(kind, 1);
  PrintJob* job = FileJob();
  Separate(job);
  // The plate being printed is pure magenta, which selects the "%%MagentaPlate" line on a
  // separated job.
  job->engine->plateColour = Cmyk(0, 100, 0, 0);
  EXPECT_EQ(PsDrawPlacedImage(job, nullptr, eps, 100, -100, nullptr, nullptr, nullptr, nullptr, epsPath.c_str()), 1);
  std::string out = Output();
  EXPECT_NE(out.find("(magenta plate) pop"), std::string::npos) << out;
  EXPECT_EQ(out.find("(composite) pop"), std::string::npos);
  // DCS handling off: the file is a plain EPS file.
  PmSetIniInt(12566, 0);
  EXPECT_FALSE(PsDcsProbe(eps, &kind));
  // kind still held 1 from the first probe, so the 0 shows that a probe that finds nothing resets
  // it.
  EXPECT_EQ(kind, 0);
}

// The shell's "command -v" ends with 0 only when the program is found; the rendering tests are
// skipped otherwise.
bool HaveGs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

TEST_F(EpsTest, EpsFromGhostscriptRendersInItsBox) {
  if (!HaveGs()) GTEST_SKIP() << "gs is not installed";
  std::string src = ConfigFile("src.ps"), eps = ConfigFile("gs.eps");
  testsupport::WriteFileBytes(src, "%!PS\n1 0 0 setrgbcolor 0 0 100 50 rectfill showpage\n");
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=eps2write -sOutputFile=" + eps + " " + src +
                    " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string page = PlaceInBox(eps, "gs.eps");
  ASSERT_FALSE(page.empty());
  const unsigned char* px = reinterpret_cast<const unsigned char*>(page.data());
  // The page is used as 612 x 792 pixels of three bytes, one pixel to a point, top row first,
  // while y counts from the bottom. For 380,470 the row is 791 - 470 = 321 and the byte 3 * (321 *
  // 612 + 380) = 590496.
  auto at = [&](int x, int y) { return px + 3 * ((791 - y) * 612 + x); };
  // The box fills 378..522 across and 468..540 up; red inside, white
  // outside.
  for (auto [x, y] : {std::pair{380, 470}, {450, 500}, {520, 538}}) {
    const unsigned char* in = at(x, y);
    EXPECT_GT(in[0], 200) << x << "," << y;
    EXPECT_LT(in[1], 80) << x << "," << y;
  }
  // Green is the channel to test here: red and white both have full red, but only white has green
  // as well.
  for (auto [x, y] : {std::pair{375, 500}, {525, 500}, {450, 465}, {450, 543}}) EXPECT_GT(at(x, y)[1], 240) << x << "," << y;
}

TEST_F(EpsTest, EpsFromImageMagickRendersInItsBox) {
  if (!HaveGs()) GTEST_SKIP() << "gs is not installed";
  if (std::system("command -v convert > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  // Two pixels, blue and green, scaled to 80 x 40: its box is written
  // "-0 -0 80 40".
  std::string src = ConfigFile("two.ppm"), eps = ConfigFile("im.eps"), log = ConfigFile("im.log");
  testsupport::WriteFileBytes(src, "P3\n2 1\n255\n0 0 255 0 255 0\n");
  std::string cmd = "convert " + src + " -scale 4000% eps2:" + eps + " > " + log + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << testsupport::ReadFileBytes(log);
  // Makes sure that the installed ImageMagick really wrote the negative zeros, since they are what
  // this test is there to feed to the box parser.
  ASSERT_NE(testsupport::ReadFileBytes(eps).find("%%BoundingBox: -0 -0 80 40"), std::string::npos);
  std::string page = PlaceInBox(eps, "im.eps");
  ASSERT_FALSE(page.empty());
  const unsigned char* px = reinterpret_cast<const unsigned char*>(page.data());
  auto at = [&](int x, int y) { return px + 3 * ((791 - y) * 612 + x); };
  // The box fills 378..522 across and 468..540 up: blue on the left half,
  // green on the right, white around.
  for (auto [x, y] : {std::pair{382, 472}, {445, 536}}) {
    EXPECT_GT(at(x, y)[2], 200) << x << "," << y;
    EXPECT_LT(at(x, y)[1], 80) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{455, 472}, {518, 536}}) {
    EXPECT_GT(at(x, y)[1], 200) << x << "," << y;
    EXPECT_LT(at(x, y)[2], 80) << x << "," << y;
  }
  // Neither blue nor green has any red, so a high red value can only be the white around the
  // picture.
  for (auto [x, y] : {std::pair{374, 500}, {526, 500}, {450, 464}, {450, 544}}) EXPECT_GT(at(x, y)[0], 240) << x << "," << y;
}

}  // namespace
