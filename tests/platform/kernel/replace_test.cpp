// Replacing a user's file: the new content takes the old file's modes, a
// new file the umask's, a read-only file or folder is refused and left as
// it was, and only the temps of a killed writer count as left over.  The
// mode cases run as an ordinary user (testsupport::AsUser).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/base/winbase.h"
#include "platform/kernel/savefile.h"
#include "tests/support/asuser.h"
#include "tests/support/testsupport.h"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

struct ModeCase {
  mode_t before;       // the target's mode; 0 when it is not there
  mode_t folder;       // the folder's mode
  DWORD answer;        // what the replace answers
  mode_t after;        // the target's mode after it
  const char* content; // the target's content after it
};

// Each case by both roads: the whole-file save, and a temp that a writer
// of its own fills (BeginReplace, then FinishReplace).
const ModeCase kCases[] = {
    {0600, 0700, ERROR_SUCCESS, 0600, "new"},
    {0640, 0750, ERROR_SUCCESS, 0640, "new"},
    {0644, 0755, ERROR_SUCCESS, 0644, "new"},
    {0444, 0755, ERROR_WRITE_PROTECT, 0444, "old"},
    {0400, 0700, ERROR_WRITE_PROTECT, 0400, "old"},
    {0, 0755, ERROR_SUCCESS, 0640, "new"},  // umask 027
    {0644, 0555, ERROR_ACCESS_DENIED, 0644, "old"},
};

int RunCase(const ModeCase& c, const std::string& folder, bool byTemp) {
  const std::string target = folder + "/scene.k3d", temp = target + ".save~";
  ::umask(027);
  ::chmod(folder.c_str(), 0700);
  ::unlink(target.c_str());
  if (c.before) {
    testsupport::WriteFileBytes(target, "old");
    if (::chmod(target.c_str(), c.before) != 0) return 10;
  }
  if (::chmod(folder.c_str(), c.folder) != 0) return 11;
  DWORD answer;
  if (!byTemp) {
    answer = kernel::SaveWholeFile(target, "new");
  } else {
    answer = kernel::BeginReplace(target, temp);
    if (answer == ERROR_SUCCESS) {
      // Private while it is written.
      if (ModeOf(temp) != 0600) return 12;
      testsupport::WriteFileBytes(temp, "new");
      answer = kernel::FinishReplace(temp, target);
    }
    if (::access(temp.c_str(), F_OK) == 0) return 13;
  }
  ::chmod(folder.c_str(), 0700);
  if (answer != c.answer) return 1;
  if (ModeOf(target) != c.after) return 2;
  if (testsupport::ReadFileBytes(target) != c.content) return 3;
  return 0;
}

TEST(ReplaceFile, KeepsModesAndRefusesReadOnlyAsAnOrdinaryUser) {
  for (bool byTemp : {false, true}) {
    for (const ModeCase& c : kCases) {
      testsupport::ScratchDir dir;
      const std::string folder = dir.file("f");
      ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0);
      ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
      testsupport::GiveToUser(folder);
      const int failed = testsupport::AsUser([&] { return RunCase(c, folder, byTemp); });
      EXPECT_EQ(failed, 0) << "mode " << std::oct << c.before << " folder " << c.folder << std::dec
                           << (byTemp ? " by temp" : " whole");
      ::chmod(folder.c_str(), 0700);
    }
  }
}

// The administrator may write a file without write bits, but it is still
// read-only to the program: refused by its modes.
TEST(ReplaceFile, ReadOnlyByModeBitsForEveryUser) {
  testsupport::ScratchDir dir;
  const std::string target = dir.file("style.prs");
  testsupport::WriteFileBytes(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  EXPECT_EQ(kernel::CheckReplaceable(target), (DWORD)ERROR_WRITE_PROTECT);
  EXPECT_EQ(kernel::SaveWholeFile(target, "new"), (DWORD)ERROR_WRITE_PROTECT);
  EXPECT_EQ(testsupport::ReadFileBytes(target), "old");
  EXPECT_FALSE(CheckReplaceableA(target.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_WRITE_PROTECT);
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  EXPECT_EQ(kernel::CheckReplaceable(target), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(kernel::CheckReplaceable(dir.path()), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(kernel::CheckReplaceable(dir.file("none")), (DWORD)ERROR_SUCCESS);
}

// A link is followed: the file it names takes the content and keeps its
// modes, the link stays a link.
TEST(ReplaceFile, FollowsALink) {
  testsupport::ScratchDir dir;
  const std::string real = dir.file("real.k3d"), link = dir.file("link.k3d");
  testsupport::WriteFileBytes(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("real.k3d", link.c_str()), 0);
  ASSERT_EQ(kernel::BeginReplace(link, link + ".save~"), (DWORD)ERROR_SUCCESS);
  testsupport::WriteFileBytes(link + ".save~", "new");
  ASSERT_EQ(kernel::FinishReplace(link + ".save~", link), (DWORD)ERROR_SUCCESS);
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(testsupport::ReadFileBytes(real), "new");
  EXPECT_EQ(ModeOf(real), 0640u);
}

// The temp of a writer that was killed is removed; the temp another
// program (or this one) is still writing is not.
TEST(ReplaceFile, RemovesOnlyTempsNobodyWrites) {
  testsupport::ScratchDir dir;
  const std::string killed = dir.file("a.k3d.save~"), busy = dir.file("b.k3d.save~"), mine = dir.file("c.k3d.save~");
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    const DWORD began = kernel::BeginReplace(dir.file("b.k3d"), busy);
    char c = began == ERROR_SUCCESS ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  testsupport::WriteFileBytes(killed, "part of a scene");
  ASSERT_EQ(kernel::BeginReplace(dir.file("c.k3d"), mine), (DWORD)ERROR_SUCCESS);
  testsupport::WriteFileBytes(dir.file("d.k3d"), "a scene");
  EXPECT_EQ(kernel::RemoveStaleTemps(dir.path(), ".save~"), 1);
  EXPECT_NE(::access(killed.c_str(), F_OK), 0);
  EXPECT_EQ(::access(busy.c_str(), F_OK), 0);
  EXPECT_EQ(::access(mine.c_str(), F_OK), 0);
  EXPECT_EQ(::access(dir.file("d.k3d").c_str(), F_OK), 0);
  (void)!::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(other, &status, 0);
  // Its writer gone, the other program's temp is left over too.
  EXPECT_EQ(kernel::RemoveStaleTemps(dir.path(), ".save~"), 1);
  kernel::AbandonReplace(mine);
  EXPECT_NE(::access(mine.c_str(), F_OK), 0);
}

}  // namespace
