/*
 * Checks how KernelConfigFolder picks and creates the settings folder from the environment. The
 * order is KINRA3D_CONFIG, then an absolute XDG_CONFIG_HOME, then .config under HOME, with a
 * per-user folder under TMPDIR when the wanted one cannot be made. Each test points these
 * variables into its own ScratchDir through EnvGuard, and the answer follows them from call to
 * call.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/kernel/config.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/support/testsupport.h"

using testsupport::ScratchDir;

namespace {
// Gives 0 for a missing path or a non-folder, so comparing with 0700 also proves that a folder is
// there.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  return st.st_mode & 0777;
}
}  // namespace

TEST(ConfigFolder, ExplicitFolderIsMadeWithItsParents) {
  ScratchDir dir;
  // The trailing slash is dropped from the answer.
  EnvGuard config("KINRA3D_CONFIG", (dir.path() + "/a/b/").c_str());
  EXPECT_EQ(KernelConfigFolder(), dir.path() + "/a/b");
  EXPECT_EQ(ModeOf(dir.path() + "/a/b"), 0700u);
  EXPECT_EQ(ModeOf(dir.path() + "/a"), 0700u);
  // Asking again finds the same folder.
  EXPECT_EQ(KernelConfigFolder(), dir.path() + "/a/b");
}

TEST(ConfigFolder, FallsBackToXdgThenHome) {
  ScratchDir dir;
  EnvGuard config("KINRA3D_CONFIG", "");
  {
    EnvGuard xdg("XDG_CONFIG_HOME", (dir.path() + "/xdg").c_str());
    EXPECT_EQ(KernelConfigFolder(), dir.path() + "/xdg/kinra3d");
    EXPECT_EQ(ModeOf(dir.path() + "/xdg/kinra3d"), 0700u);
  }
  // A relative XDG_CONFIG_HOME is not used.
  EnvGuard xdg("XDG_CONFIG_HOME", "relative/place");
  // Neither home nor .config exists yet, so the whole chain has to be made.
  EnvGuard home("HOME", (dir.path() + "/home").c_str());
  EXPECT_EQ(KernelConfigFolder(), dir.path() + "/home/.config/kinra3d");
  EXPECT_EQ(ModeOf(dir.path() + "/home/.config/kinra3d"), 0700u);
}

TEST(ConfigFolder, AFolderThatCannotBeMadeHasAStandInInTheTemporaryFolder) {
  ScratchDir dir;
  // A plain file stands where a parent folder is needed, so making file/sub must fail whatever the
  // user's rights.
  testsupport::WriteFileBytes(dir.file("file"), "x");
  ASSERT_EQ(mkdir(dir.file("tmp").c_str(), 0700), 0);
  EnvGuard tmp("TMPDIR", dir.file("tmp").c_str());
  EnvGuard config("KINRA3D_CONFIG", (dir.path() + "/file/sub").c_str());
  const std::string standIn = dir.path() + "/tmp/kinra3d-" + std::to_string(unsigned(geteuid())) + "/config";
  EXPECT_EQ(KernelConfigFolder(), standIn);
  EXPECT_EQ(ModeOf(standIn), 0700u);
  std::string wanted, why;
  ASSERT_TRUE(KernelConfigFolderIsStandIn(&wanted, &why));
  EXPECT_EQ(wanted, dir.path() + "/file/sub");
  EXPECT_FALSE(why.empty());
  // A folder that can be made is no stand-in.
  EnvGuard good("KINRA3D_CONFIG", dir.file("good").c_str());
  EXPECT_EQ(KernelConfigFolder(), dir.file("good"));
  EXPECT_FALSE(KernelConfigFolderIsStandIn(&wanted, &why));
}

TEST(ConfigFolder, EmptyWhenNeitherTheFolderNorItsStandInCanBeMade) {
  ScratchDir dir;
  testsupport::WriteFileBytes(dir.file("file"), "x");
  EnvGuard tmp("TMPDIR", dir.file("file").c_str());
  EnvGuard config("KINRA3D_CONFIG", (dir.path() + "/file/sub").c_str());
  EXPECT_EQ(KernelConfigFolder(), "");
  std::string wanted, why;
  EXPECT_FALSE(KernelConfigFolderIsStandIn(&wanted, &why));
}
