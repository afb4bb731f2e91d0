// The print file's name: the proposal, the refusal of a name that does not
// fit the job, and an existing file kept until the output is opened.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "printman/pmfilename.h"
#include "printman/ui/pmfiledlg.h"
#include "suite/runtime/rtstring.h"
#include "tests/printman/ui/pmuifix.h"

namespace {

// Tests the choice of a print file's name by putting Answer in the place of the file dialog.
// Answer notes the proposed name in gProposed, counts its calls in gAsked and gives back gAnswer,
// where an empty string means cancel. The fixture installs it and marks the job as printing to a
// file; the tests then call PmCheckPrintFileName and look at the job's name, folder and replace
// mark. Removing an existing file is a separate later step, PmReplaceOutputFile.
std::string gProposed;
std::string gAnswer;
int gAsked = 0;

// The name buffer carries the proposal in and the answer out, so the proposal is copied before it
// is overwritten. The buffer must hold MAX_PATH bytes.
int Answer(HWND, PrintJob*, char* name, int) {
  ++gAsked;
  gProposed = name;
  if (gAnswer.empty()) return 0;
  std::snprintf(name, MAX_PATH, "%s", gAnswer.c_str());
  return 1;
}

class FileNameTest : public PrintUiTest {
 protected:
  // The globals outlive a test, so they are cleared each time; an answer left over would turn an
  // expected cancel into a choice.
  void SetUp() override {
    PrintUiTest::SetUp();
    gAsked = 0;
    gProposed.clear();
    gAnswer.clear();
    PmSetAskPrintFileNameProc(Answer);
    job_->jobOptions |= PJ_JOB_TOFILE;
  }
  void TearDown() override {
    PmSetAskPrintFileNameProc(nullptr);
    PrintUiTest::TearDown();
  }
};

TEST_F(FileNameTest, AJobNotPrintingToAFilePassesWithoutADialog) {
  job_->jobOptions &= ~PJ_JOB_TOFILE;
  EXPECT_EQ(PmCheckPrintFileName(nullptr, job_, 1), 1);
  EXPECT_EQ(gAsked, 0);
}

// gAnswer stays empty, so each check ends as a cancel with 0 and only the proposal matters. An
// absolute path loses its folder, a relative one keeps it, the extension is replaced or added, and
// an empty document name gives an empty proposal without an extension.
TEST_F(FileNameTest, TheProposalFollowsTheDocumentName) {
  std::string ext = RtLoadString(12448);
  struct Case {
    const char* document;
    std::string proposal;
  } cases[] = {
      {"/home/ann/scenes/logo.k3d", "logo" + ext},
      {"/logo", "logo" + ext},
      {"scenes/logo.k3d", "scenes/logo" + ext},
      {"logo.k3d", "logo" + ext},
      {"Untitled", "Untitled" + ext},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::snprintf(job_->documentName, sizeof job_->documentName, "%s", c.document);
    EXPECT_EQ(PmCheckPrintFileName(nullptr, job_, 1), 0) << c.document;
    EXPECT_EQ(gProposed, c.proposal) << c.document;
  }
}

TEST_F(FileNameTest, CancelLeavesTheJobAsItWas) {
  // Both fields get values first, so that a cancel which cleared or overwrote them would show.
  std::snprintf(job_->outputFileName, sizeof job_->outputFileName, "old.prn");
  std::snprintf(job_->outputFolder, sizeof job_->outputFolder, "/tmp");
  EXPECT_EQ(PmCheckPrintFileName(nullptr, job_, 1), 0);
  EXPECT_EQ(gAsked, 1);
  EXPECT_STREQ(job_->outputFileName, "old.prn");
  EXPECT_STREQ(job_->outputFolder, "/tmp");
  EXPECT_EQ(job_->replaceOutputFile, 0);
}

TEST_F(FileNameTest, AnExistingFileIsReplacedOnlyWhenTheOutputOpens) {
  std::string path = config_.file("out.prn");
  testsupport::WriteFileBytes(path, "old contents");
  gAnswer = path;
  ASSERT_EQ(PmCheckPrintFileName(nullptr, job_, 1), 1);
  EXPECT_STREQ(job_->outputFileName, "out.prn");
  // The path is split after its last slash: the folder keeps the slash, and the name is stored
  // alone.
  EXPECT_EQ(std::string(job_->outputFolder), config_.path() + "/");
  EXPECT_EQ(job_->replaceOutputFile, 1);
  // The old file is still there after the choice.
  EXPECT_EQ(testsupport::ReadFileBytes(path), "old contents");
  char joined[260];
  EXPECT_EQ(std::string(PmPrintFilePath(job_, joined, sizeof joined)), path);
  // This call deletes the old file, as the failing fopen below shows, and clears the mark so that
  // it is done once.
  EXPECT_TRUE(PmReplaceOutputFile(job_));
  EXPECT_EQ(job_->replaceOutputFile, 0);
  EXPECT_FALSE(std::fopen(path.c_str(), "rb"));
  // A new name has nothing to replace.
  gAnswer = config_.file("new.prn");
  ASSERT_EQ(PmCheckPrintFileName(nullptr, job_, 1), 1);
  EXPECT_EQ(job_->replaceOutputFile, 0);
  // With nothing marked for replacing the call still reports success.
  EXPECT_TRUE(PmReplaceOutputFile(job_));
}

TEST_F(FileNameTest, ANameLongerThanTheJobsFieldIsRefused) {
  std::snprintf(job_->outputFileName, sizeof job_->outputFileName, "old.prn");
  // Only the last part of the path counts against the field: 80 characters are refused and the old
  // name stays, while 79 are stored in full.
  gAnswer = config_.path() + "/" + std::string(80, 'n');
  EXPECT_EQ(PmCheckPrintFileName(nullptr, job_, 1), 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, RtLoadString(13311));
  EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "Report");
  EXPECT_STREQ(job_->outputFileName, "old.prn");
  gAnswer = config_.path() + "/" + std::string(79, 'n');
  EXPECT_EQ(PmCheckPrintFileName(nullptr, job_, 1), 1);
  EXPECT_EQ(std::string(job_->outputFileName), std::string(79, 'n'));
  // Still the one box of the refusal: the accepted name added no message.
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);
}

}  // namespace
