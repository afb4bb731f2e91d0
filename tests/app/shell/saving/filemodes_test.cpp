// File > Save on the started program keeps what the user set on the file:
// a private scene stays private, its owner and group stay, a read-only one
// is refused with its message and left as it was, and the temps of a save
// that was killed part-way go with the next save into their folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "platform/user/headless.h"
#include "render/view.h"
#include "scene/chunkstore.h"
#include "scene/document.h"
#include "tests/app/shell/commands/cmdfixture.h"
#include "tests/support/asuser.h"
#include "tests/support/testsupport.h"

namespace {

constexpr UINT kCmdSave = 57603;

struct Owned {
  mode_t mode;
  uid_t uid;
  gid_t gid;
};

Owned OwnedOf(const std::string& path) {
  struct stat st{};
  ::stat(path.c_str(), &st);
  return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

class FileModesTest : public cmdtest::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    if (HasFatalFailure()) return;
    doc_ = dynamic_cast<CSceneDoc*>(AppMainFrame->GetActiveDocument());
    ASSERT_NE(doc_, nullptr);
    EngSetFrameRate(4);
  }
  // The scene saved into `path`, opened from it as a user opens a scene,
  // given `mode`, changed, then File > Save.
  void SaveOver(const std::string& path, mode_t mode) {
    ASSERT_TRUE(doc_->DoSave(path.c_str(), TRUE));
    ASSERT_NE(App().OpenDocumentFile(path.c_str()), nullptr);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    DocMarkModified();
    HeadlessClearMessageBoxes();
    Command(kCmdSave);
  }
  CSceneDoc* doc_ = nullptr;
  testsupport::ScratchDir dir_;
};

TEST_F(FileModesTest, SaveKeepsTheScenesModes) {
  for (mode_t mode : {0600, 0640, 0644, 0660}) {
    const std::string path = dir_.file("modes.k3d");
    SaveOver(path, mode);
    EXPECT_TRUE(BoxTexts().empty()) << std::oct << mode;
    EXPECT_EQ(OwnedOf(path).mode, mode) << std::oct << mode;
    EXPECT_FALSE(doc_->IsModified());
    EXPECT_EQ(AviHasChunk(path.c_str(), kSceneChunkTag), 1);
  }
}

// An administrator's save of a user's scene leaves it the user's.
TEST_F(FileModesTest, SaveKeepsTheOwnerAndGroupWhereTheyMayBeSet) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the administrator may give a file to another user";
  const std::string path = dir_.file("theirs.k3d");
  ASSERT_TRUE(doc_->DoSave(path.c_str(), TRUE));
  ASSERT_EQ(::chown(path.c_str(), testsupport::kNobody, testsupport::kNogroup), 0);
  SaveOver(path, 0640);
  const Owned after = OwnedOf(path);
  EXPECT_EQ(after.mode, 0640u);
  EXPECT_EQ(after.uid, testsupport::kNobody);
  EXPECT_EQ(after.gid, testsupport::kNogroup);
}

TEST_F(FileModesTest, AReadOnlySceneIsRefusedAndLeftAsItWas) {
  const std::string path = dir_.file("locked.k3d");
  for (mode_t mode : {0444, 0400}) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0700), 0);
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(doc_->DoSave(path.c_str(), TRUE));
    ASSERT_NE(App().OpenDocumentFile(path.c_str()), nullptr);
    const std::string before = testsupport::ReadFileBytes(path);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    DocMarkModified();
    HeadlessClearMessageBoxes();
    Command(kCmdSave);
    ASSERT_EQ(BoxTexts().size(), 1u) << std::oct << mode;
    EXPECT_NE(BoxTexts()[0].find(Text(kMsgFileReadOnly)), std::string::npos) << BoxTexts()[0];
    EXPECT_EQ(Text(kMsgFileReadOnly), "The file could not be written: it is read-only.");
    EXPECT_TRUE(testsupport::ReadFileBytes(path) == before);
    EXPECT_EQ(OwnedOf(path).mode, mode);
    EXPECT_TRUE(doc_->IsModified());  // not saved, and the program knows it
    EXPECT_NE(::access((path + kSceneSaveTempSuffix).c_str(), F_OK), 0);
  }
}

// A scene the user may write, in a folder the user may not write in: the
// save is refused with the read-only message and the file left as it was.
// Run as an ordinary user (the administrator may write in any folder): the
// started program goes on in a child process of that user.
TEST_F(FileModesTest, ASceneInAFolderTheUserMayNotWriteInIsRefused) {
  const std::string folder = dir_.file("shared");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/theirs.k3d";
  ASSERT_TRUE(doc_->DoSave(path.c_str(), TRUE));
  ASSERT_NE(App().OpenDocumentFile(path.c_str()), nullptr);
  const std::string before = testsupport::ReadFileBytes(path);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0711), 0);
  testsupport::GiveToUser(path);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  DocMarkModified();
  HeadlessClearMessageBoxes();
  const int failed = testsupport::AsUser([&] {
    Command(kCmdSave);
    const std::vector<std::string> boxes = BoxTexts();
    if (boxes.size() != 1) return 1;
    if (boxes[0].find(Text(kMsgFileReadOnly)) == std::string::npos) return 2;
    if (testsupport::ReadFileBytes(path) != before) return 3;
    if (::access((path + kSceneSaveTempSuffix).c_str(), F_OK) == 0) return 4;
    return 0;
  });
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(testsupport::ReadFileBytes(path) == before);
}

TEST_F(FileModesTest, ASaveRemovesTheTempsOfAKilledSaveInItsFolder) {
  const std::string path = dir_.file("next.k3d");
  const std::string killed = dir_.file("other.k3d") + kSceneSaveTempSuffix;
  testsupport::WriteFileBytes(killed, "RIFF part of a movie");
  testsupport::WriteFileBytes(dir_.file("other.k3d"), "a scene");
  ASSERT_TRUE(doc_->DoSave(path.c_str(), TRUE));
  EXPECT_NE(::access(killed.c_str(), F_OK), 0);
  EXPECT_EQ(testsupport::ReadFileBytes(dir_.file("other.k3d")), "a scene");
}

}  // namespace
