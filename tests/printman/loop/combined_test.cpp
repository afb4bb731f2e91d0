// The combined print file and the end-of-job strip.
#include <cstdio>
#include <deque>

#include "tests/printman/loop/loopfix.h"

namespace {

// Three jobs into one combined file through the PostScript printer.
class CombinedTest : public LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    AddPrinter("Laser PS", "PostScript=1");
    folder_ = config_.path();
  }
  // The request points into folder_ and names_, so both must outlive the print; a deque's
  // push_back leaves earlier strings in place, where a growing vector could move them.
  PrintRequest* Part(const char* name, int first, int last) {
    PrintRequest* r = Request(1, false);
    r->outputFolder = folder_.data();
    names_.push_back(name);
    r->outputFile = names_.back().data();
    r->firstPart = first;
    r->lastPart = last;
    r->job->jobOptions |= PJ_JOB_TOFILE;
    return r;
  }
  bool Exists(const std::string& name) {
    FILE* f = std::fopen(ConfigFile(name).c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
  }
  std::string folder_;
  std::deque<std::string> names_;
};

TEST_F(CombinedTest, ThreeJobsLeaveOneFileUnderTheLastName) {
  const char* names[3] = {"a.prn", "b.prn", "c.prn"};
  std::string expected;
  for (int i = 0; i < 3; ++i) {
    // Cleared so the bytes read below are this part's alone.
    GdiPrinterClearReceived("Laser PS");
    // Flags per part: (1, 0), (0, 0), (0, 1). multi.prn exists until the last part.
    ASSERT_NE(PmPrintCombined(Part(names[i], i == 0, i == 2)), 0) << names[i];
    if (i < 2) EXPECT_TRUE(Exists("multi.prn"));
    std::string bytes = GdiPrinterReceived("Laser PS");
    // Each part's byte 4 becomes a space; one 4 after the third part ends the joined file.
    for (char& c : bytes)
      if (c == 4) c = ' ';
    expected += bytes;
  }
  expected += '\x04';
  EXPECT_FALSE(Exists("a.prn"));
  EXPECT_FALSE(Exists("b.prn"));
  EXPECT_FALSE(Exists("multi.prn"));
  EXPECT_EQ(testsupport::ReadFileBytes(ConfigFile("c.prn")), expected);
}

TEST(StripEndOfJob, EveryByteFourIsReplacedAlsoAtTheEndOfABlock) {
  testsupport::ScratchDir dir;
  std::string path = dir.file("job.prn");
  std::string text(3000, 'a');
  // 1023 and 1024 lie on either side of a 1024-byte boundary and 2047 ends the second such block;
  // 0 and 2999 are the file's first and last bytes.
  for (int at : {0, 1023, 1024, 2047, 2999}) text[at] = 4;
  testsupport::WriteFileBytes(path, text);
  EXPECT_EQ(PmStripEndOfJobFile(nullptr, path.c_str()), 1);
  std::string out = testsupport::ReadFileBytes(path);
  ASSERT_EQ(out.size(), 3000u);
  EXPECT_EQ(out.find('\x04'), std::string::npos);
  for (int at : {0, 1023, 1024, 2047, 2999}) EXPECT_EQ(out[at], ' ');
  EXPECT_EQ(out[5], 'a');
}

}  // namespace
