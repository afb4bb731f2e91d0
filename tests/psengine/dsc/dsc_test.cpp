// The DSC rewrite: one header, the driver's prolog and set-up with its
// fonts as resources, the engine's pages, one trailer with the pages and
// resources; any failure leaves the file as it was.
#include <cstdlib>
#include <cstring>

#include "printman/pmini.h"
#include "psengine/psdsc.h"
#include "tests/psengine/psfix.h"

namespace {

// The input must have bare line feeds: each '\n' gets a '\r' put before it, so text that already
// ends its lines in "\r\n" would come out with "\r\r\n".
std::string Crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The input carries what the rewrite has to drop or change: a requirements line, a page comment
// ahead of the engine's set-up, old-style font comments, a "file" resource, and a trailer with its
// own page count and a needed-resources list that runs on over a "%%+" line.
const char* const kDriverFile =
    "%!PS-Adobe-3.0\n"
    "%%Creator: Driver\n"
    "%%Requirements: None\n"
    "%%Pages: 3\n"
    "%%LanguageLevel: 1\n"
    "%%EndComments\n"
    "%%BeginProlog\n"
    "/drv 1 def\n"
    "%%EndProlog\n"
    "%%BeginSetup\n"
    "%%BeginFont: Sans-Bold\n"
    "/Sans-Bold 10 dict def\n"
    "%%EndFont\n"
    "%%BeginResource: file Driver-Procs\n"
    "/p 2 def\n"
    "%%EndResource\n"
    "%%EndSetup\n"
    "%%Page: 1 1\n"
    "%%BeginPageSetup\n"
    "%%EndPageSetup\n"
    "%%BeginDocument: HalvoJob\n"
    "/engine 3 def\n"
    "%%EndDocument\n"
    "%%Page: 1 1\n"
    "/body 4 def\n"
    "%%HalvoTrailerMarker\n"
    "%%Trailer\n"
    "%%Pages: 3\n"
    "%%DocumentNeededResources: font X\n"
    "%%+ font Y\n"
    "/tail 5 def\n"
    "%%PageTrailer\n"
    "%%Trailer\n"
    "%%EOF\n";

class DscTest : public PsTest {
 protected:
  // The engine gets its own font pointer back before list_ is freed, so it is never left pointing
  // at freed memory while PsTest tears down. A test that never called Job() has a null list_,
  // which free accepts.
  void TearDown() override {
    if (job_ && job_->engine) job_->engine->fonts = saved_;
    std::free(list_);
    PsTest::TearDown();
  }
  // Call this at most once in a test, since list_ and saved_ can keep only one list and one old
  // pointer. The two started plates are what the expected "%%Pages: 2" comes from, not the
  // driver's own count of 3.
  PrintJob* Job() {
    PrintJob* job = FileJob();
    job->platesStarted = 2;
    // The extra FontEntry makes room for entries[1]. calloc leaves entry 0 with resourceClass 0
    // and faceIndex 0, and the tests count on that start.
    list_ = static_cast<FontList*>(std::calloc(1, sizeof(FontList) + sizeof(FontEntry)));
    list_->capacity = 2;
    list_->count = 2;
    std::strcpy(list_->entries[0].names[0], "Sans-Bold");
    std::strcpy(list_->entries[1].names[0], "Serif");
    list_->entries[1].resourceClass = 1;
    list_->entries[1].faceIndex = 1;
    saved_ = job->engine->fonts;
    job->engine->fonts = list_;
    return job;
  }
  FontList* list_ = nullptr;
  void* saved_ = nullptr;
};

TEST_F(DscTest, RewriteMakesOneStructuredDocument) {
  PrintJob* job = Job();
  std::string out;
  ASSERT_TRUE(PsDscRewrite(job, Crlf(kDriverFile), &out));
  // The header defers the page count to the trailer. Sans-Bold, defined in the driver's set-up, is
  // listed as supplied, while Serif is only in the job's font list and so is listed as needed. The
  // driver's own trailer lists are gone, but its "/tail" code stays.
  EXPECT_EQ(out, Crlf("%!PS-Adobe-3.0\n"
                      "%%Creator: Driver\n"
                      "%%Pages: (atend)\n"
                      "%%LanguageLevel: 1\n"
                      "%%EndComments\n"
                      "%%BeginProlog\n"
                      "/drv 1 def\n"
                      "%%EndProlog\n"
                      "%%BeginSetup\n"
                      "%%BeginResource: font Sans-Bold\n"
                      "/Sans-Bold 10 dict def\n"
                      "%%EndResource\n"
                      "%%BeginResource: procset Driver-Procs\n"
                      "/p 2 def\n"
                      "%%EndResource\n"
                      "%%EndSetup\n"
                      "/engine 3 def\n"
                      "%%EndDocument\n"
                      "%%Page: 1 1\n"
                      "/body 4 def\n"
                      "%%Trailer\n"
                      "/tail 5 def\n"
                      "%%Pages: 2\n"
                      "%%DocumentSuppliedResources: procset HalvoDict 6.0 0\n"
                      "%%+ font Sans-Bold\n"
                      "%%DocumentNeededResources: font Serif\n"
                      "%%EOF\n"));
  // The rewrite also changes the job's font list: finding Sans-Bold in the set-up moves its class
  // from 0 to 2.
  EXPECT_EQ(list_->entries[0].resourceClass, 2);
}

TEST_F(DscTest, LevelTwoJobsSayLevelTwo) {
  PrintJob* job = Job();
  // The driver file says level 1, so a 2 in the result can only come from this option.
  job->outputOptions |= PJ_OUT_LEVEL2;
  std::string out;
  ASSERT_TRUE(PsDscRewrite(job, Crlf(kDriverFile), &out));
  EXPECT_NE(out.find("%%LanguageLevel: 2\r\n"), std::string::npos);
}

TEST_F(DscTest, FilesTheRewriteCannotTakeFail) {
  PrintJob* job = Job();
  // The starting text of out shows that a failed rewrite leaves the caller's string alone; one
  // check after the loop covers all the cases.
  std::string base = Crlf(kDriverFile), out = "untouched";
  // The line must occur in base, because erase throws when find returns npos. Only its first
  // occurrence is removed.
  auto without = [&](const std::string& line) {
    std::string s = base;
    s.erase(s.find(line), line.size());
    return s;
  };
  // In the last case the cut falls at the first "%%Trailer", which comes after the marker line, so
  // the marker is still there and the length of the trailer is what makes it fail.
  const std::string cases[] = {
      "",
      without("%%HalvoTrailerMarker\r\n"),                                // no trailer marker
      without("%%EndDocument\r\n"),                                       // no end of the engine's set-up
      std::string(2000, 'x') + "\r\n" + base,                             // a header past its 1024 bytes
      base.substr(0, base.find("%%Trailer")) + std::string(10000, '%'),  // a trailer past its 9216 bytes
  };
  for (const auto& in : cases) EXPECT_FALSE(PsDscRewrite(job, in, &out)) << in.substr(0, 40);
  EXPECT_EQ(out, "untouched");
}

TEST_F(DscTest, LinesAreCutAt255AndKeepTheirLineEnds) {
  std::string data = std::string(300, 'a') + "\r\n\r\nb";
  const char* p = data.data();
  const char* end = p + data.size();
  // The buffer is larger than 255 bytes, so the first cut comes from the reader's own limit and
  // not from the size passed in.
  char line[512];
  int incomplete = -1;
  p = PsDscReadLine(p, line, sizeof line, end, &incomplete);
  EXPECT_EQ(std::strlen(line), 255u);
  // A line cut at the limit is not reported as incomplete, although it has no line end. Only the
  // last "b", where the data runs out, sets the flag.
  EXPECT_EQ(incomplete, 0);
  p = PsDscReadLine(p, line, sizeof line, end, &incomplete);
  // The 45 characters left of the 300 come next, and the blank line after them is taken into the
  // same read, so both line ends are returned together.
  EXPECT_EQ(std::string(line), std::string(45, 'a') + "\r\n\r\n");
  p = PsDscReadLine(p, line, sizeof line, end, &incomplete);
  EXPECT_EQ(std::string(line), "b");
  EXPECT_EQ(incomplete, 1);
  EXPECT_EQ(p, end);
}

TEST_F(DscTest, TheFileIsRewrittenOnlyFromTheDriverRouteWithTheSettingOn) {
  PrintJob* job = Job();
  std::string folder = ConfigFile("");
  // Folder and file name together must lead to the same file as path, since PsRewriteDsc gets only
  // the job.
  std::strcpy(job->outputFolder, folder.c_str());
  std::strcpy(job->outputFileName, "driver.prn");
  std::string path = ConfigFile("driver.prn");
  testsupport::WriteFileBytes(path, Crlf(kDriverFile));
  // The old route bits are cleared first so that exactly one route is set. With the route right,
  // the setting of 0 on the next line is the only reason left to refuse.
  job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSPRINTER | PJ_JOB_TOFILE;
  PmSetIniInt(12499, 0);
  EXPECT_FALSE(PsRewriteDsc(job));
  EXPECT_EQ(testsupport::ReadFileBytes(path), Crlf(kDriverFile));
  PmSetIniInt(12499, 1);
  job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSFILE | PJ_JOB_TOFILE;
  EXPECT_FALSE(PsRewriteDsc(job));
  EXPECT_EQ(testsupport::ReadFileBytes(path), Crlf(kDriverFile));
  job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSPRINTER | PJ_JOB_TOFILE;
  // A file the rewrite cannot take stays as it was.
  std::string broken = Crlf(kDriverFile);
  // 22 is the 20 characters of the marker plus its "\r\n".
  broken.erase(broken.find("%%HalvoTrailerMarker"), 22);
  testsupport::WriteFileBytes(path, broken);
  EXPECT_FALSE(PsRewriteDsc(job));
  EXPECT_EQ(testsupport::ReadFileBytes(path), broken);
  // The broken file is still on disk, so a good one has to be written before the call that should
  // succeed.
  testsupport::WriteFileBytes(path, Crlf(kDriverFile));
  ASSERT_TRUE(PsRewriteDsc(job));
  std::string after = testsupport::ReadFileBytes(path);
  EXPECT_NE(after.find("%%Pages: (atend)"), std::string::npos);
  // Nothing left beside it, and the result passes the DSC check.
  std::string check = "python3 dsccheck.py " + path + " > " + ConfigFile("check.out") + " 2>&1";
  // The script is named without a folder, so the test has to run from the directory that holds
  // dsccheck.py. Its messages go to check.out and are shown on failure.
  EXPECT_EQ(std::system(check.c_str()), 0) << testsupport::ReadFileBytes(ConfigFile("check.out"));
}

}  // namespace
