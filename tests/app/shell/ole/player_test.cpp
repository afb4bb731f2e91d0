// The program's own player: plays a movie once in its window (closed at the
// end headless, kept on the last frame on a screen),
// and ".avi" names it when no player is registered.
#include "app/shell/player.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/registry/registry.h"
#include "platform/user/headless.h"
#include "platform/vfw/mciwnd.h"
#include "platform/vfw/vfw.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/moviewriter.h"
#include "tests/support/testsupport.h"

namespace {

std::string ThreeFrames(const testsupport::ScratchDir& dir, DWORD rate = 10, const char* name = "three.avi") {
  std::string path = dir.file(name);
  testsupport::WriteTestMovie(path, 4, 2, rate, std::vector<std::vector<uint8_t>>(3, std::vector<uint8_t>(24, 0x40)));
  return path;
}

std::string Default(const char* key) {
  char text[1024] = {};
  LONG size = sizeof text;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key, text, &size) != ERROR_SUCCESS) return "<missing>";
  return text;
}

std::string Self() {
  char self[PATH_MAX + 1] = {};
  const ssize_t n = readlink("/proc/self/exe", self, PATH_MAX);
  return n > 0 ? std::string(self, (size_t)n) : std::string();
}

class PlayerTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    setenv("KINRA3D_CONFIG", config_.path().c_str(), 1);
    RegistryReloadForTests();
  }
  void TearDown() override {
    VfwMciSetFrameCallback(nullptr);
    unsetenv("KINRA3D_CONFIG");
    RegistryReloadForTests();
    UserTest::TearDown();
  }
  testsupport::ScratchDir config_;
  testsupport::ScratchDir dir_;
};

TEST_F(PlayerTest, PlaysTheMovieOnceAtItsRateAndCloses) {
  const std::string movie = ThreeFrames(dir_);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(AppRunPlayer(movie.c_str()), 0);
  // Three frames at ten a second, on the manual clock.
  EXPECT_EQ(GetTickCount64() - start, 300u);
  EXPECT_EQ(FindWindowA(MCIWND_WINDOW_CLASS, nullptr), nullptr);
}

// On a screen the player's window, titled with the movie's file name and
// the program's name, stays on the movie's last frame once it has played,
// until the user closes it.
TEST_F(PlayerTest, OnAScreenTheWindowStaysOnTheLastFrameUntilClosed) {
  const std::string movie = ThreeFrames(dir_);
  struct Seen {
    bool stayed = false;
    LONG position = -1, length = -1;
    std::string title;
  } seen;
  HeadlessSetIdleHook(
      [](void* context) -> BOOL {
        auto* s = static_cast<Seen*>(context);
        HWND window = FindWindowA(MCIWND_WINDOW_CLASS, nullptr);
        if (!window || s->stayed || MCIWndGetMode(window) == MCI_MODE_PLAY) return FALSE;
        s->stayed = IsWindowVisible(window) != FALSE;
        s->position = MCIWndGetPosition(window);
        s->length = MCIWndGetLength(window);
        char title[512] = "";
        GetWindowTextA(window, title, sizeof title);
        s->title = title;
        PostMessageA(window, WM_CLOSE, 0, 0);
        return TRUE;
      },
      &seen);
  const int code = AppRunPlayer(movie.c_str(), true);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(seen.stayed);
  EXPECT_EQ(seen.position, seen.length - 1);
  EXPECT_GT(seen.length, 0);
  // The movie's file name and the program's, not the movie's whole path.
  EXPECT_EQ(seen.title, "three.avi - Halvo KINRA 3D");
  EXPECT_EQ(FindWindowA(MCIWND_WINDOW_CLASS, nullptr), nullptr);
}

TEST_F(PlayerTest, AMovieThatCannotBeOpenedEndsWithOneAndNoWindow) {
  testsupport::WriteFileBytes(dir_.file("junk.avi"), "RIFF\4\0\0\0AVI ");
  for (const std::string& path : {dir_.file("none.avi"), dir_.file("junk.avi")}) {
    EXPECT_EQ(AppRunPlayer(path.c_str()), 1) << path;
    EXPECT_EQ(FindWindowA(MCIWND_WINDOW_CLASS, nullptr), nullptr) << path;
  }
}

// A movie in a system codec plays (ffmpeg's H.264 with B-frames); one whose
// codec this machine lacks ends with 1 and says which codec it is.
TEST_F(PlayerTest, SystemCodecMoviesPlayAndAMissingCodecIsNamed) {
  if (!VfwCompressorAt(2, nullptr, nullptr, 0)) GTEST_SKIP() << "built without libavcodec";
  const std::string h264 = dir_.file("h264.avi");
  const std::string make = "ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=1000 -frames:v 5 -c:v libx264 "
                           "-bf 2 -g 3 -pix_fmt yuv420p -y '" + h264 + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  EXPECT_EQ(AppRunPlayer(h264.c_str()), 0);
  std::string bytes = testsupport::ReadFileBytes(h264);
  for (size_t at = 0; (at = bytes.find("H264", at)) != std::string::npos; at += 4) bytes.replace(at, 4, "QQZZ");
  const std::string unknown = dir_.file("unknown.avi");
  testsupport::WriteFileBytes(unknown, bytes);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(AppRunPlayer(unknown.c_str()), 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("its codec, QQZZ, is not installed"), std::string::npos) << said;
  EXPECT_EQ(FindWindowA(MCIWND_WINDOW_CLASS, nullptr), nullptr);
}

// The program's exit code for `--play name`, started as the play verb
// starts it; -1 when it could not be started or did not exit.
int PlayInTheProgram(const std::string& name) {
  // Headless: no display for the child.
  const char* display = getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  const int pid = AppStartPlayer(KINRA3D_PROGRAM, name.c_str());
  if (display) setenv("DISPLAY", saved.c_str(), 1);
  if (pid <= 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(PlayerTest, ProgramPlaysANameAShellWouldSplitAsOneArgument) {
  // A thousand frames a second: the child plays on the real clock.
  const std::string movie = ThreeFrames(dir_, 1000, "a b;c $(x).avi");
  // Split into words, "--play" would get a name that is not there (1).
  EXPECT_EQ(PlayInTheProgram(movie), 0);
}

TEST_F(PlayerTest, AviIsRegisteredForTheProgramsPlayerOnlyWhenNoPlayerIsThere) {
  const std::string ours = "\"" + Self() + "\" --play \"%1\"";
  EXPECT_EQ(AppPlayerCommand(Self().c_str()), ours);
  struct Case {
    const char* what;
    const char* aviType;  // null: no ".avi" key
    const char* typeCommand;  // the command under that type; null: none
    int32_t registers;
  } cases[] = {
      {"nothing registered", nullptr, nullptr, 1},
      {"a type without a command", "Dangling.Type", nullptr, 1},
      {"an empty type", "", nullptr, 1},
      {"another player", "Other.Player", "other --show \"%1\"", 0},
  };
  for (const Case& c : cases) {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, ".avi");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "Kinra3D.Movie\\shell\\open\\command");
    if (c.aviType) RegSetValueA(HKEY_CLASSES_ROOT, ".avi", REG_SZ, c.aviType, 0);
    if (c.typeCommand)
      RegSetValueA(HKEY_CLASSES_ROOT, (std::string(c.aviType) + "\\shell\\open\\command").c_str(), REG_SZ,
                   c.typeCommand, 0);
    EXPECT_EQ(AppRegisterMoviePlayer(), c.registers) << c.what;
    if (c.registers) {
      EXPECT_EQ(Default(".avi"), kPlayerFileType) << c.what;
      EXPECT_EQ(Default("Kinra3D.Movie\\shell\\open\\command"), ours) << c.what;
      // The next start finds it and changes nothing.
      EXPECT_EQ(AppRegisterMoviePlayer(), 0) << c.what;
    } else {
      EXPECT_EQ(Default(".avi"), c.aviType) << c.what;
      EXPECT_EQ(Default("Kinra3D.Movie\\shell\\open\\command"), "<missing>") << c.what;
    }
  }
}

// With a default player on the desktop (a desktop entry and mimeapps.list
// as xdg-mime's generic mode reads them) the classes root names it, and a
// registration of the program's own player an earlier start made gives way
// to it; without one, the program's own player is registered again.
TEST_F(PlayerTest, TheDesktopsDefaultPlayerIsTheRegisteredPlayer) {
  if (access("/usr/bin/xdg-mime", X_OK) != 0) GTEST_SKIP() << "xdg-mime is not here (scripts/setup installs it)";
  testsupport::ScratchDir home;
  mkdir(home.file("applications").c_str(), 0755);
  // The player: a program that is there (xdg-mime names only those).
  const std::string player = home.file("film-player");
  testsupport::WriteFileBytes(player, "#!/bin/sh\nexit 0\n");
  chmod(player.c_str(), 0755);
  testsupport::WriteFileBytes(home.file("applications/film-player.desktop"),
                              "[Desktop Entry]\nType=Application\nName=Film Player\nExec=" + player + " %U\n");
  testsupport::WriteFileBytes(home.file("mimeapps.list"),
                              "[Default Applications]\nvideo/x-msvideo=film-player.desktop\n");
  const char* names[] = {"XDG_CURRENT_DESKTOP", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* n : names) saved.emplace_back(n, std::getenv(n) ? std::getenv(n) : "\x01");
  setenv("XDG_CURRENT_DESKTOP", "X-Generic", 1);
  for (const char* n : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
    setenv(n, home.path().c_str(), 1);
  RegistryReloadForTests();
  // An earlier start registered the program's own player.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".avi", REG_SZ, kPlayerFileType, 0), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Kinra3D.Movie\\shell\\open\\command", REG_SZ,
                         AppPlayerCommand(Self().c_str()).c_str(), 0),
            ERROR_SUCCESS);
  EXPECT_EQ(AppRegisterMoviePlayer(), 0);
  EXPECT_EQ(Default(".avi"), "film-player.desktop");
  EXPECT_EQ(Default("film-player.desktop\\shell\\open\\command"), player + " \"%1\"");
  // The player goes from the desktop: the program's own comes back.
  std::remove(home.file("mimeapps.list").c_str());
  RegistryReloadForTests();
  EXPECT_EQ(AppRegisterMoviePlayer(), 1);
  EXPECT_EQ(Default(".avi"), kPlayerFileType);
  for (const auto& [n, v] : saved) {
    if (v == "\x01") unsetenv(n.c_str());
    else setenv(n.c_str(), v.c_str(), 1);
  }
  RegistryReloadForTests();
}

}  // namespace
