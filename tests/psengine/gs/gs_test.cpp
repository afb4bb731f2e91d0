// Ghostscript runs what the engine writes: the procedure set defines every
// name the engine and the PostScript device write, jobs run without
// errors, and pages render what they say.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "printman/psemit.h"
#include "tests/psengine/ppmread.h"
#include "tests/psengine/psfix.h"

namespace {

// Asks the shell to look gs up without running it, and discards what it prints. GsTest's SetUp
// turns a false result into a skip.
bool HaveGs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

// Runs a command; its exit status, with standard output and error read back.
int Shell(const std::string& command, std::string* out, std::string* err, const std::string& dir) {
  // The two file names are fixed, so each run in the same directory overwrites the last one's
  // output; read it before running again. Either result pointer may be null when the caller has no
  // use for that stream.
  std::string o = dir + "/run.out", e = dir + "/run.err";
  int status = std::system((command + " > " + o + " 2> " + e).c_str());
  if (out) *out = testsupport::ReadFileBytes(o);
  if (err) *err = testsupport::ReadFileBytes(e);
  return status;
}

// The names the engine's writers and the PostScript device use, which the
// procedure set must define.
const char* const kProcSetNames[] = {
    // job frame, pages, plates and tiles
    "Tl", "@sv", "@rs", "@sm", "@gs", "@gr", "@np", "@sax", "@eax", "@neg", "@ssa", "@D", "@dot", "@lin", "@sep",
    "@whi", "@unscale", "spg", "@BeginSysHalvoDict", "@EndSysHalvoDict", "AutoFlatness", "AutoSteps", "CMYKMarks",
    "UseLevel2", "SepsColor", "SepMode_5", "CurrentInkName_5", "$ink_5", "$fst", "$Scra", "$dcol", "$fil",
    // printer's marks
    "SetGry", "@crop", "@smc", "@colormeter", "@calbar", "@reg_std", "@reg_lng", "@reg_sqr", "@reg_inv", "@reg_cor",
    // paths and their paint operators, with the lower-case forms
    "m", "L", "l", "C", "c", "@c", "F", "S", "B", "N", "@B", "e", "r", "a", "o", "@a", "n",
    // paint attributes
    "O", "R", "J", "j", "d", "k", "x", "K", "X", "@w", "@g", "@G", "@trp", "@j", "@J",
    // patterns and PostScript fills
    "bd", "_E", "@E", "@P", "@p", "@BMP", "@daq", "@cc", "sf",
    // text and fonts
    "z", "@t", "@n", "@rax", "@tm", "T", "SketraReencodeVect", "ZB", "ZBAddChar",
    // placed EPS files
    "@BeginEPS", "@EndEPS",
    // the PostScript device's screens
    "$dsp", "$dsa", "$dsf",
};

// Jobs are written through the PsTest fixture and then handed to gs as a separate process, whose
// exit status, messages and pixels the tests examine.
class GsTest : public PsTest {
 protected:
  void SetUp() override {
    PsTest::SetUp();
    // A skip raised in SetUp keeps the test body from running, so the tests need no check of their
    // own.
    if (!HaveGs()) GTEST_SKIP() << "gs is not installed";
  }
  // Renders one page at 72 dpi into a raw PPM; the pixel at (x, y) from the
  // top-left corner.
  struct Page {
    int width = 0, height = 0;
    std::string pixels;
    // Each pixel takes three bytes, and rows run from the top. In a page 612 wide, (306, 396) is
    // pixel 242658, at byte 727974. Nothing is checked against the size, so the page must not be
    // empty.
    const unsigned char* At(int x, int y) const {
      return reinterpret_cast<const unsigned char*>(pixels.data()) + 3 * (y * width + x);
    }
  };
  // Renders pages first..last in one run of the interpreter.
  std::vector<Page> Render(const std::string& ps, int first, int last) {
    std::string err;
    std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sPAPERSIZE=letter -dFirstPage=" +
                      std::to_string(first) + " -dLastPage=" + std::to_string(last) +
                      " -sOutputFile=" + config_.file("page%d.ppm") + " " + ps;
    EXPECT_EQ(Shell(cmd, nullptr, &err, config_.path()), 0) << err;
    std::vector<Page> pages;
    // The output files are numbered from 1 whatever the first page is: pages 3 to 4 are read from
    // page1.ppm and page2.ppm. A failed run does not stop the loop, so the vector has last - first
    // + 1 members even then.
    for (int i = 1; i <= last - first + 1; ++i) pages.push_back(ReadPpm(config_.file("page" + std::to_string(i) + ".ppm")));
    return pages;
  }
  // The range form gives exactly one member here, so taking the first is valid even when rendering
  // failed; the page may then be empty.
  Page Render(const std::string& ps, int page) { return Render(ps, page, page)[0]; }
  static Page ReadPpm(const std::string& path) {
    Page p;
    EXPECT_TRUE(ReadPpmData(testsupport::ReadFileBytes(path), &p.width, &p.height, &p.pixels)) << path;
    return p;
  }
};

TEST_F(GsTest, TheProcedureSetDefinesEveryNameTheEngineWrites) {
  std::string ps = testsupport::ReadFileBytes(SourceFile("halvops.pro"));
  // The names live in HalvoDict, so it has to be on the dictionary stack before where can find
  // them.
  ps += "\nHalvoDict begin\n";
  // When a name is found, where leaves its dictionary and true, and the pop clears the dictionary.
  // When it is not, a MISSING line goes to standard output, so an empty out means that every name
  // was found and a failure lists the absent ones.
  for (const char* name : kProcSetNames)
    ps += std::string("/") + name + " where { pop } { (MISSING " + name + ") = } ifelse\n";
  ps += "end\n";
  std::string file = config_.file("names.ps"), out, err;
  testsupport::WriteFileBytes(file, ps);
  // The nullpage device draws nothing; the run only has to get through the code.
  EXPECT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + file, &out, &err, config_.path()), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

TEST_F(GsTest, AFramedJobRunsCleanlyAndPassesTheDscCheck) {
  PrintJob* job = FileJob();
  WriteJob(job, "0 0 0 1 k 0 O\r\n100 100 m 200 100 L 200 200 L @c F\r\n", 2);
  std::string out, err;
  std::string ps = file_->path();
  Output();
  EXPECT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + ps, &out, &err, config_.path()), 0) << err;
  // The exit status alone is not enough: anything the interpreter prints, on either stream, also
  // fails the test.
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "");
  std::string check = "python3 " + SourceFile("dsccheck.py") + " " + ps;
  EXPECT_EQ(Shell(check, &out, &err, config_.path()), 0) << out << err;
  // The conversion is an extra check, made only where ps2pdf is installed; its absence does not
  // fail or skip the test.
  if (std::system("command -v ps2pdf > /dev/null 2>&1") == 0)
    EXPECT_EQ(Shell("ps2pdf " + ps + " " + config_.file("job.pdf"), &out, &err, config_.path()), 0) << err;
}

TEST_F(GsTest, ASeparatedTiledJobRuns) {
  PrintJob* job = FileJob();
  Separate(job);
  ColourRecord ink{};
  ink.model = CLR_MODEL_SPOT;
  ClrSetShort(&ink, 0, 5);
  ClrSetShort(&ink, 2, 100);
  // The spot ink is added first, then the lists are locked and the screens reset, all before
  // WriteJob uses them.
  ResListAddColourPlate(job->engine->plateList, &ink, nullptr, nullptr);
  PsLockDocumentLists(job);
  ResListResetScreens(job);
  job->layoutOptions |= PJ_LAY_NEGATIVE | PJ_LAY_OVERPRINTBLACK;
  WriteJob(job, "0.2 0.4 0.6 0 (Ink) 0.5 x 1 O\r\n10 10 m 90 10 L 90 90 L @c F\r\n");
  std::string out, err;
  EXPECT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + file_->path(), &out, &err, config_.path()), 0)
      << err;
  EXPECT_EQ(err, "");
}

TEST_F(GsTest, ARedRectangleRendersRedInTheMiddleAndWhiteAtTheCorners) {
  PrintJob* job = FileJob();
  WriteJob(job, "0 1 1 0 k 0 O\r\n100 100 m 512 100 L 512 692 L 100 692 L @c F\r\n");
  Output();
  Page page = Render(file_->path(), 1);
  ASSERT_EQ(page.width, 612);
  ASSERT_EQ(page.height, 792);
  // The rectangle runs from 100 to 512 across and 100 to 692 up, so its middle is (306, 396). The
  // limits are loose because converting CMYK to RGB need not give pure red.
  const unsigned char* centre = page.At(306, 396);
  EXPECT_GT(centre[0], 200);
  EXPECT_LT(centre[1], 60);
  EXPECT_LT(centre[2], 60);
  // These points lie two pixels in from the page's edges and well outside the rectangle. All three
  // samples must be 255, so the sum is 765.
  for (auto [x, y] : {std::pair{2, 2}, {609, 2}, {2, 789}, {609, 789}}) {
    const unsigned char* p = page.At(x, y);
    EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255) << x << "," << y;
  }
}

TEST_F(GsTest, TheCyanPlateOfASeparatedFillShowsItsCyanAsGrey) {
  PrintJob* job = FileJob();
  Separate(job);
  WriteJob(job, "0.20 0.40 0.60 0 k 0 O\r\n100 100 m 512 100 L 512 692 L 100 692 L @c F\r\n");
  Output();
  // Each plate shows its ink as 255 x (1 - amount): 0.20 gives 204, 0.40 gives 153, 0.60 gives
  // 102, and no black leaves 255.
  int expected[] = {204, 153, 102, 255};
  // The separated job puts each plate on a page of its own, so four pages cover cyan, magenta,
  // yellow and black in one run of gs.
  std::vector<Page> pages = Render(file_->path(), 1, 4);
  for (int plate = 1; plate <= 4; ++plate) {
    const Page& page = pages[plate - 1];
    // At would read outside an empty buffer, so a page without pixels is passed over and the
    // others are still compared.
    if (page.pixels.empty()) continue;
    const unsigned char* centre = page.At(306, 396);
    EXPECT_NEAR(centre[0], expected[plate - 1], 3) << "plate " << plate;
    EXPECT_EQ(centre[0], centre[1]);
  }
}

TEST_F(GsTest, TheGlyphStringMarkKeepsTheStringFromShowing) {
  PrintJob* job = FileJob();
  // The mark stands directly before the string that @t receives. An X at size 200 would leave
  // plenty of dark pixels if it were shown.
  std::string body = std::string("/Helvetica 200 z 150 300 moveto ") + RtLoadString(13073) + " (X) @t\r\n";
  WriteJob(job, body);
  Output();
  Page page = Render(file_->path(), 1);
  // An empty page would also count no dark samples and pass, so pixels are required first.
  ASSERT_FALSE(page.pixels.empty());
  size_t dark = 0;
  // This counts colour samples, not pixels. The unsigned cast keeps white from reading as -1, and
  // so as dark, where char is signed.
  for (size_t i = 0; i < page.pixels.size(); ++i) dark += static_cast<unsigned char>(page.pixels[i]) < 128;
  EXPECT_EQ(dark, 0u);
}

}  // namespace
