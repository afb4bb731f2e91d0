// The job frame: header, options, procedure set, set-up, defaults, trailer.
#include <cmath>

#include "printman/psemit.h"
#include "tests/psengine/psfix.h"

namespace {

using FrameTest = PsTest;

TEST_F(FrameTest, PrintFileFrameMatchesTheGoldenFile) {
  // A one-line procedure set stands in for the real one, which keeps the golden file independent
  // of changes to it. The comparison covers every byte, line ends included.
  InstallProlog("% the procedure set\r\n");
  PrintJob* job = FileJob();
  ASSERT_TRUE(PsBeginJob(job));
  ASSERT_TRUE(PsEndJob(job));
  std::string golden = testsupport::ReadFileBytes(SourceFile("frame_file.ps"));
  EXPECT_EQ(Output(), golden);
}

TEST_F(FrameTest, PrintFileFrameOrder) {
  PrintJob* job = FileJob();
  ASSERT_TRUE(PsBeginJob(job));
  auto lines = Lines(Output());
  const std::string expected[] = {RtLoadString(13056),
                                  "%%BoundingBox: -1 -1 613 793 ",
                                  "%%Title: Poster",
                                  "%%DocumentPrintFile: poster.prn",
                                  "%%CreationDate: Wed Dec 16 12:00:00 2026",
                                  "%%DocumentProcessColors: ",
                                  "%%DocumentSuppliedResources: (atend)",
                                  "%%EndComments",
                                  "%%BeginProlog",
                                  "/AutoFlatness false def",
                                  "/AutoSteps 0 def",
                                  "/CMYKMarks true def",
                                  "/UseLevel2 false def",
                                  std::string("%%Color profile: ") + RtLoadString(12300),
                                  "%%BeginResource: procset HalvoDict 6.0 0"};
  int at = 0;
  // Each search begins where the previous line was found, so the list fixes the order while other
  // lines may stand between its members. A missing line gives -1, which fails the assertion and
  // names the line.
  for (const std::string& line : expected) {
    int found = Find(lines, line, at);
    ASSERT_GE(found, at) << line;
    at = found;
  }
  int setup = Find(lines, "%%BeginSetup", at);
  ASSERT_GT(setup, Find(lines, "%%EndProlog"));
  // The dictionary has to be opened before @BeginSysHalvoDict can be looked up in it, so these two
  // lines must be adjacent and in this order.
  EXPECT_EQ(lines[setup + 1], "HalvoDict begin");
  EXPECT_EQ(lines[setup + 2], "@BeginSysHalvoDict");
  EXPECT_EQ(lines.back(), "%%EndSetup");
  // Outside the procedure set itself.
  int resource = Find(lines, "%%BeginResource: procset HalvoDict 6.0 0"), end = Find(lines, "%%EndResource");
  ASSERT_GT(end, resource);
  // The procedure set may itself contain the text that the loop below forbids, so it is cut out
  // first. The erased range stops short of %%EndResource.
  lines.erase(lines.begin() + resource, lines.begin() + end);
  for (const std::string& line : lines) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test; the two finds below look anywhere in the line.
    EXPECT_NE(line.rfind("%%Option:", 0), 0u) << line;
    EXPECT_EQ(line.find("/SepMode_5"), std::string::npos) << line;
    EXPECT_EQ(line.find(" Tl"), std::string::npos) << line;
  }
}

TEST_F(FrameTest, PrinterRouteWithSeparationsNegativeAndMirror) {
  PrintJob* job = PrinterJob();
  ASSERT_EQ(job->jobOptions & PJ_ROUTE_MASK, PJ_ROUTE_PSPRINTER);
  Separate(job);
  // A plain file job writes no %%Option lines, as the previous test shows; separations, mirroring
  // and negative output each add one, in a fixed order. Mirroring is reported as "Emulsion down".
  job->layoutOptions |= PJ_LAY_NEGATIVE | PJ_LAY_MIRROR;
  ASSERT_TRUE(PsBeginJob(job));
  auto lines = Lines(Output());
  EXPECT_EQ(lines[0], RtLoadString(13093));
  int seps = Find(lines, "%%Option: Separations");
  ASSERT_GE(seps, 0);
  EXPECT_EQ(lines[seps + 1], "%%Option: Emulsion down");
  EXPECT_EQ(lines[seps + 2], "%%Option: Negative");
  int neg = Find(lines, "@neg");
  ASSERT_GT(neg, 0);
  // The mirroring line has to stand directly before @neg.
  EXPECT_EQ(lines[neg - 1], "612.00000 0 Tl -1 1 scale");
  EXPECT_NE(Find(lines, "/SepMode_5 0 def /CurrentInkName_5 (Composite) def /$ink_5 -1 def "), -1);
  EXPECT_EQ(lines[lines.size() - 2], RtLoadString(13094));
}

TEST_F(FrameTest, UncollatedCopiesOnThePrinterAreSetOnceAndTheJobPrintsOne) {
  PrintJob* job = PrinterJob();
  job->copies = 3;
  // Collating is switched off, so the printer may repeat each page by itself.
  job->jobOptions &= ~PJ_JOB_COLLATE;
  ASSERT_TRUE(PsBeginJob(job));
  auto lines = Lines(Output());
  int copies = Find(lines, "/#copies 3 def");
  EXPECT_GT(copies, Find(lines, RtLoadString(13078)));
  // PsBeginJob changes the job as well as writing the line. With /#copies at 3, showpage already
  // gives three of each page; a job that still asked for 3 could repeat its pages on top of that,
  // giving nine.
  EXPECT_EQ(job->copies, 1);
  int count = 0;
  // The comparison adds 1 for each line starting with /#copies, so a second setting anywhere in
  // the output would be noticed.
  for (const auto& line : lines) count += line.rfind("/#copies", 0) == 0;
  EXPECT_EQ(count, 1);
}

TEST_F(FrameTest, PrologIsCopiedWithCtrlZBlankedInItsLastChunk) {
  // 498 bytes fill exactly one chunk of the copy, so the six bytes that follow make a short last
  // chunk. There both Ctrl-Z bytes turn into spaces, "tail" plus two blanks, while the one at
  // position 10 stays. A line end is added after the copied text.
  std::string first(498, 'a');
  first[10] = 26;  // in a full chunk: kept
  std::string prolog = first + "tail\x1A\x1A";
  InstallProlog(prolog);
  PrintJob* job = FileJob();
  ASSERT_TRUE(PsBeginJob(job));
  std::string out = Output();
  std::string expected = first + "tail  \r\n";
  EXPECT_NE(out.find("HalvoDict 6.0 0\r\n" + expected + RtLoadString(13078)), std::string::npos);
}

TEST_F(FrameTest, PrologOfExactlyOneChunkGoesUnchanged) {
  std::string prolog(498, 'p');
  // The Ctrl-Z is the file's very last byte, yet it stays, because the chunk holding it is full.
  // Blanking depends on the chunk being short, not on the end of the file.
  prolog[497] = 26;
  InstallProlog(prolog);
  PrintJob* job = FileJob();
  ASSERT_TRUE(PsBeginJob(job));
  EXPECT_NE(Output().find("HalvoDict 6.0 0\r\n" + prolog + "\r\n" + RtLoadString(13078)), std::string::npos);
}

TEST_F(FrameTest, MissingPrologStopsTheJob) {
  // The file is removed after the fixture has put it in place, so opening the procedure set fails
  // in the middle of the frame.
  std::remove((data_ + "halvops.pro").c_str());
  PrintJob* job = FileJob();
  EXPECT_FALSE(PsBeginJob(job));
  EXPECT_TRUE(job->abortFlag);
  // Once abortFlag is set, PsEmit returns 0 and PsEndJob reports failure, so callers may go on
  // calling them after an error.
  EXPECT_EQ(PsEmit(job, "more\r\n"), 0);
  EXPECT_FALSE(PsEndJob(job));
  EXPECT_EQ(Output().find("%%BeginSetup"), std::string::npos);
}

TEST_F(FrameTest, WithoutPlatesOnlyTheClosingLinesAreWritten) {
  PrintJob* job = FileJob();
  // Unlocking takes away the plates that the job would start with. PsBeginJob then fails, but the
  // set-up section is still closed.
  PsUnlockDocumentLists(job);
  EXPECT_FALSE(PsBeginJob(job));
  EXPECT_EQ(Output(), "%%EndSetup\r\n");
}

TEST_F(FrameTest, MiterZeroIsFortyFiveDegrees) {
  PrintJob* job = FileJob();
  job->miterAngle = 0;
  ASSERT_TRUE(PsBeginJob(job));
  char expected[64];
  // The limit is 1 / sin(angle / 2). For 45 degrees that is 1 / sin(22.5), written as 2.6131.
  std::snprintf(expected, sizeof expected, "%3.4f setmiterlimit", 1.0 / std::sin(22.5 * M_PI / 180));
  EXPECT_NE(Find(Lines(Output()), expected), -1);
  // Angles are held in millionths of a degree, and the zero in the job itself is replaced by the
  // default.
  EXPECT_EQ(job->miterAngle, 45000000);
}

TEST_F(FrameTest, ColourCommentsListProcessAndSpotPlates) {
  PrintJob* job = FileJob();
  PlateList* plates = job->engine->plates;
  // Plates 0 and 3 are marked to print and come out as Cyan and Black. Each name is followed by a
  // space, which leaves one at the end of the line.
  plates->plates[0].flags = PLATE_PRINT;
  plates->plates[3].flags = PLATE_PRINT;
  PsWriteColourComments(job, plates);
  EXPECT_EQ(Output(), "%%DocumentProcessColors: Cyan Black \r\n");
}

TEST_F(FrameTest, AFontListedTwiceIsListedOnceInTheTrailer) {
  PrintJob* job = FileJob();
  // Three different keys give three entries, so the list itself does not merge them; the two that
  // share a name must be joined when the trailer is written.
  FontKey a{1, 100, 0}, b{2, 100, 0}, c{3, 100, 0};
  ResListAddFontChar(job->engine->fontList, &a, 65, 0, 0, nullptr);
  ResListAddFontChar(job->engine->fontList, &b, 65, 0, 0, nullptr);
  ResListAddFontChar(job->engine->fontList, &c, 65, 0, 0, nullptr);
  PsLockDocumentLists(job);
  FontList* fonts = static_cast<FontList*>(job->engine->fonts);
  // The first two entries get class 2 and the third class 1. Class 1 is what puts Courier under
  // the needed resources below.
  for (int i = 0; i < 3; ++i) fonts->entries[i].resourceClass = i < 2 ? 2 : 1;
  // Listed by the resource's own name, not the job's re-encoded copy.
  for (int i = 0; i < 3; ++i) std::strcpy(fonts->entries[i].names[1], "R1-Copy");
  std::strcpy(fonts->entries[0].names[0], "Serif-Bold");
  std::strcpy(fonts->entries[1].names[0], "Serif-Bold");
  std::strcpy(fonts->entries[2].names[0], "Courier");
  PsWriteTrailer(job);
  auto lines = Lines(Output());
  int count = 0;
  for (const auto& line : lines) count += line == "%%+ font Serif-Bold";
  EXPECT_EQ(count, 1);
  EXPECT_NE(Find(lines, "%%DocumentNeededResources: font Courier"), -1);
  EXPECT_EQ(lines.back(), "%%EOF");
}

TEST_F(FrameTest, TitlesAndFileNamesAreMadeSafe) {
  PrintJob* job = FileJob();
  // The carriage return and the line feed each become a space, hence two blanks in the result.
  // Left as they are, they would split the comment and start a stray line in the header.
  std::strcpy(job->title, "Line\r\nbreak");
  // The directory is dropped up to the last backslash, and the line feed in the name becomes one
  // space.
  std::strcpy(job->outputFileName, "C:\\a\\odd\nname.prn");
  ASSERT_TRUE(PsBeginJob(job));
  auto lines = Lines(Output());
  EXPECT_NE(Find(lines, "%%Title: Line  break"), -1);
  EXPECT_NE(Find(lines, "%%DocumentPrintFile: odd name.prn"), -1);
}

}  // namespace
