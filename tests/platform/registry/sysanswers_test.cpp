/*
 * Checks registry answers computed from the system instead of read from registry.txt: the
 * floating-point key from /proc/cpuinfo, the display keys from RegSetDisplayAnswers, and the movie
 * player from the desktop's settings. The base fixture points the configuration at a scratch
 * folder and reloads the registry around each test, and the player fixture adds a scratch home
 * with XDG variables leading to it. The tests then use the public Reg calls to show that a stored
 * key beats an answer and that answered keys refuse writes. The last test calls the desktop entry
 * parsers directly and needs no fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/sysanswers.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/support/testsupport.h"

namespace {

const char kFpuKey[] = "HARDWARE\\DESCRIPTION\\System\\FloatingPointProcessor";
const char kDisplayKey[] = "System\\CurrentControlSet\\Services\\Class\\Display\\0000";

class SysAnswers : public ::testing::Test {
 protected:
  // Members are built before SetUp runs, so this reload already sees the scratch folder. Null
  // display answers select the headless name and driver that the tests expect.
  void SetUp() override {
    RegistryReloadForTests();
    RegSetDisplayAnswers(nullptr, nullptr);
  }
  // Members are destroyed after TearDown, so the reload here still runs with the scratch
  // configuration in place.
  void TearDown() override {
    RegSetDisplayAnswers(nullptr, nullptr);
    RegistryReloadForTests();
  }
  // Any failed query becomes "<missing>", so a comparison reports it as plain text. The zeroed
  // buffer also ends a value that was stored without its terminator, as long as it is shorter than
  // 256 bytes.
  std::string String(HKEY k, const char* name) {
    char buffer[256] = {};
    DWORD size = sizeof buffer, type = 0;
    if (RegQueryValueExA(k, name, nullptr, &type, (BYTE*)buffer, &size) != ERROR_SUCCESS) return "<missing>";
    EXPECT_EQ(type, REG_SZ);
    return buffer;
  }
  testsupport::ScratchDir config_;
  // Must stay below config_: members are initialized in declaration order and this one reads the
  // folder's path.
  EnvGuard env_{"KINRA3D_CONFIG", config_.path().c_str()};
};

}  // namespace

// The expected result comes from the machine running the test, so both outcomes are valid and the
// key itself must open either way.
TEST_F(SysAnswers, FloatingPointKeyHasASubkeyExactlyWhenCpuInfoShowsOne) {
  std::ifstream in("/proc/cpuinfo");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFpuKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  char name[32];
  // Index 0 is the first subkey, so success here means that at least one exists.
  bool hasSubkey = RegEnumKeyA(k, 0, name, sizeof name) == ERROR_SUCCESS;
  EXPECT_EQ(hasSubkey, reg::CpuInfoShowsFpu(text));
  RegCloseKey(k);
  // Nothing of it reached the file.
  EXPECT_FALSE(testsupport::ReadFileBytes(config_.file("registry.txt")).find("FloatingPoint") != std::string::npos);
}

// The word is looked for as "fpu" on a flags line and as "fp" on a Features line, the headings
// Linux uses on x86 and Arm. A text with neither line gives false.
TEST_F(SysAnswers, CpuInfoFlagsAreReadAsWords) {
  struct Case {
    const char* text;
    bool fpu;
  } cases[] = {
      {"processor\t: 0\nflags\t\t: fpu vme de pse\n", true},
      {"flags\t\t: vme de fpu_exception\n", false},  // only the whole word counts
      {"fpu\t\t: yes\nflags\t\t: vme\n", false},         // the line of that name is not the flag
      {"Features\t: fp asimd evtstrm\n", true},
      {"Features\t: asimd\n", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(reg::CpuInfoShowsFpu(c.text), c.fpu) << c.text;
}

TEST_F(SysAnswers, DisplayKeysNameThePresentersDisplay) {
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDisplayKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(String(k, "DriverDesc"), REG_HEADLESS_DISPLAY_NAME);
  HKEY driver = nullptr;
  ASSERT_EQ(RegOpenKeyExA(k, "DEFAULT", 0, KEY_READ, &driver), ERROR_SUCCESS);
  EXPECT_EQ(String(driver, "drv"), REG_HEADLESS_DISPLAY_DRIVER);
  // Changed while k and driver are open: the answer is worked out at query time, not kept from
  // when the key was opened.
  RegSetDisplayAnswers("X11 display :7", "x11");
  EXPECT_EQ(String(k, "DriverDesc"), "X11 display :7") << "an open handle reads the new answer";
  RegCloseKey(driver);
  // Opens the subkey by its full path this time, where the first open went relative to k.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kDisplayKey) + "\\DEFAULT").c_str(), 0, KEY_READ, &driver),
            ERROR_SUCCESS);
  EXPECT_EQ(String(driver, "drv"), "x11");
  RegCloseKey(driver);
  RegCloseKey(k);
  // The same through RegQueryValueA and a key on the way.
  HKEY system = nullptr;
  // "SYSTEM" here and "System" in kDisplayKey reach the same key, so answered paths ignore case.
  // This key is merely an ancestor of the answered ones, yet it has to open as well.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet", 0, KEY_READ, &system), ERROR_SUCCESS);
  char text[64];
  LONG size = sizeof text;
  EXPECT_EQ(RegQueryValueA(system, "Services\\Class\\Display\\0000\\DEFAULT", text, &size), ERROR_SUCCESS);
  RegCloseKey(system);
}

TEST_F(SysAnswers, AnsweredKeysCannotBeChanged) {
  HKEY k = nullptr;
  // Asking for full access succeeds; the refusal comes from the individual write calls below.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDisplayKey, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  const char text[] = "mine";
  EXPECT_EQ(RegSetValueExA(k, "DriverDesc", 0, REG_SZ, (const BYTE*)text, sizeof text), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(k, "DriverDesc"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(k, "DEFAULT"), ERROR_ACCESS_DENIED);
  HKEY made = nullptr;
  EXPECT_EQ(RegCreateKeyA(k, "NEW", &made), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueA(k, "DEFAULT", REG_SZ, "x", 1), ERROR_ACCESS_DENIED);
  // The refused writes left the answer as it was.
  EXPECT_EQ(String(k, "DriverDesc"), REG_HEADLESS_DISPLAY_NAME);
  RegCloseKey(k);
  // Other roots answer nothing.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kFpuKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(SysAnswers, AStoredKeyOfTheSamePathWins) {
  HKEY k = nullptr;
  // Creating the key by its path from the root is allowed and makes a stored key, unlike creating
  // one through a handle to an answered key.
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kDisplayKey, &k), ERROR_SUCCESS);
  const char text[] = "Stored adapter";
  ASSERT_EQ(RegSetValueExA(k, "DriverDesc", 0, REG_SZ, (const BYTE*)text, sizeof text), ERROR_SUCCESS);
  RegCloseKey(k);
  // The stored value has to survive a reload before it is compared, so it cannot come from state
  // left in memory.
  RegistryReloadForTests();
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDisplayKey, 0, KEY_READ, &k), ERROR_SUCCESS);
  EXPECT_EQ(String(k, "DriverDesc"), "Stored adapter");
  // The subkey the stored key lacks is still answered.
  HKEY driver = nullptr;
  // Stored and answered keys mix per key: DriverDesc is now the stored one, while DEFAULT below it
  // still has the headless driver.
  ASSERT_EQ(RegOpenKeyExA(k, "DEFAULT", 0, KEY_READ, &driver), ERROR_SUCCESS);
  EXPECT_EQ(String(driver, "drv"), REG_HEADLESS_DISPLAY_DRIVER);
  RegCloseKey(driver);
  RegCloseKey(k);
}

namespace {

// The desktop's default player of movies, as a desktop without an
// environment of its own keeps it (xdg-mime's generic mode): a desktop
// entry in the user's applications folder and mimeapps.list naming it.
class DesktopPlayerAnswers : public SysAnswers {
 protected:
  // A skip raised in SetUp keeps the test body from running. The base SetUp comes first so that
  // the registry is reset in either case.
  void SetUp() override {
    SysAnswers::SetUp();
    if (access("/usr/bin/xdg-mime", X_OK) != 0) GTEST_SKIP() << "xdg-mime is not here (scripts/setup installs it)";
    // mkdir makes one level at a time, so data has to come before data/applications.
    mkdir(home_.file("data").c_str(), 0755);
    mkdir(home_.file("data/applications").c_str(), 0755);
    mkdir(home_.file("config").c_str(), 0755);
  }
  // The player: a program that is there (xdg-mime names only those).
  std::string Player() {
    const std::string player = home_.file("film-player");
    testsupport::WriteFileBytes(player, "#!/bin/sh\nexit 0\n");
    chmod(player.c_str(), 0755);
    return player;
  }
  // The second group carries an Exec line of its own as a decoy: the command must come from the
  // [Desktop Entry] group. The MIME type has to match the one in mimeapps.list.
  void UsePlayer(const std::string& exec) {
    testsupport::WriteFileBytes(home_.file("data/applications/film-player.desktop"),
                                std::string("[Desktop Entry]\nType=Application\nName=Film Player\nExec=") + exec +
                                    "\nMimeType=video/x-msvideo;\n[Desktop Action Window]\nExec=nothing %f\n");
    testsupport::WriteFileBytes(home_.file("config/mimeapps.list"),
                                "[Default Applications]\nvideo/x-msvideo=film-player.desktop\n");
  }
  // RegQueryValueA reads the unnamed default value of the subkey, which is where a file class and
  // its open command are kept.
  std::string Default(const char* key) {
    char buffer[512] = {};
    LONG size = sizeof buffer;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key, buffer, &size) != ERROR_SUCCESS) return "<missing>";
    return buffer;
  }
  // Declared ahead of the guards because several of them take paths inside it.
  testsupport::ScratchDir home_;
  EnvGuard desktop_{"XDG_CURRENT_DESKTOP", "X-Generic"};
  EnvGuard session_{"DESKTOP_SESSION", nullptr};
  EnvGuard kde_{"KDE_FULL_SESSION", nullptr};
  EnvGuard data_{"XDG_DATA_HOME", home_.file("data").c_str()};
  // The system-wide search lists point into the scratch home too, so players installed on the
  // machine cannot become the default.
  EnvGuard dataDirs_{"XDG_DATA_DIRS", home_.file("data").c_str()};
  EnvGuard xdgConfig_{"XDG_CONFIG_HOME", home_.file("config").c_str()};
  EnvGuard configDirs_{"XDG_CONFIG_DIRS", home_.file("config").c_str()};
};

TEST_F(DesktopPlayerAnswers, TheClassesRootNamesTheDesktopsDefaultPlayer) {
  const std::string player = Player();
  // The %U in the entry should come back as "%1" in quotes, with the option before it untouched.
  UsePlayer(player + " --fullscreen %U");
  EXPECT_EQ(Default(".avi"), "film-player.desktop");
  EXPECT_EQ(Default("film-player.desktop\\shell\\open\\command"), player + " --fullscreen \"%1\"");
  // A key the program stored wins (the user's own choice in its registry).
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".avi", REG_SZ, "Stored.Type", 0), ERROR_SUCCESS);
  EXPECT_EQ(Default(".avi"), "Stored.Type");
  // The answers are read-only.
  RegDeleteKeyA(HKEY_CLASSES_ROOT, ".avi");
  // Deleting the stored key uncovers the desktop's answer again.
  EXPECT_EQ(Default(".avi"), "film-player.desktop");
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, ".avi", &k), ERROR_SUCCESS);
  // Size 2 counts the letter and its terminator. Any error code will do here.
  EXPECT_NE(RegSetValueExA(k, "", 0, REG_SZ, (const BYTE*)"x", 2), ERROR_SUCCESS);
  RegCloseKey(k);
}

// UsePlayer is not called, so the scratch home has its folders but no desktop entry and no
// mimeapps.list.
TEST_F(DesktopPlayerAnswers, WithoutADefaultPlayerTheClassesRootNamesNone) {
  EXPECT_EQ(Default(".avi"), "<missing>");
}

// File codes such as %U and %f turn into a quoted "%1", %i and %c vanish with their spaces, and %%
// becomes one percent sign. A command without a file code gets "%1" appended: "player
// --rate=100%%" gives player --rate=100% "%1".
TEST(DesktopEntryCommands, FieldCodesBecomeTheRegisteredCommandsFile) {
  const struct {
    const char* exec;
    const char* command;
  } kCases[] = {
      {"vlc --started-from-file %U", "vlc --started-from-file \"%1\""},
      {"mpv --player-operation-mode=pseudo-gui -- %U", "mpv --player-operation-mode=pseudo-gui -- \"%1\""},
      {"totem %U %i %c", "totem \"%1\""},
      {"\"/opt/My Player/play\" %f", "\"/opt/My Player/play\" \"%1\""},
      {"player --rate=100%%", "player --rate=100% \"%1\""},
      {"player", "player \"%1\""},
  };
  for (const auto& c : kCases) EXPECT_EQ(reg::DesktopEntryCommand(c.exec), c.command) << c.exec;
  EXPECT_EQ(reg::DesktopEntryExec("[Desktop Entry]\nName=A\nExec=a %f\n[Desktop Action New]\nExec=b %f\n"), "a %f");
  // An Exec line outside the main group does not count, so the result is empty.
  EXPECT_EQ(reg::DesktopEntryExec("[Desktop Action New]\nExec=b %f\n"), "");
}

}  // namespace
