// Scenes in a folder whose name has letters beyond ASCII, in the running
// program on the desktop (KINRA_TEST_DISPLAY; skipped without one): the
// sample scene moved into "my scenes ärger ü" (UTF-8, as the host names it)
// and named on the command line; File > Save As with "kopie \xE4 \xE9.k3d"
// typed (Latin-1 keys) writes it beside the sample under the host's UTF-8
// name; File > Open with "sample.k3d" typed reads the sample again, and
// with the copy's name typed the copy.  The frame's title names the scene
// each time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kSaveWait;
using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;

constexpr UINT kCmdFileOpen = 57601;
constexpr UINT kCmdSaveAs = 57604;

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

struct NamesRun : desktop::Road {
  std::string folder;  // the host's name of the scenes' folder
  // The frame's title after the start, the save and the two opens.
  std::string started, saved, opened, copyOpened;
  bool copyWritten = false;

  bool Prepare(xdrive::Driver&) override {
    const std::string command = "KINRA3D_CONFIG='" + dir.file("config-sample") + "' '" KINRA_SAMPLE_PROGRAM "' '" +
                                dir.file("sample") + "' >'" + dir.file("sample.log") + "' 2>&1 </dev/null";
    if (std::system(command.c_str()) != 0) return Fail("the sample tool");
    folder = dir.file("my scenes \xC3\xA4rger \xC3\xBC");
    if (::mkdir(folder.c_str(), 0777) != 0) return Fail("the folder " + folder);
    if (std::rename(dir.file("sample/sample.k3d").c_str(), (folder + "/sample.k3d").c_str()) != 0)
      return Fail("the sample moved into " + folder);
    args = {folder + "/sample.k3d"};
    return true;
  }

  // The frame's title once it starts with `name`; "" when it does not.
  std::string TitleOnce(xdrive::Driver& x, desktop::Program& program, unsigned long frame, const std::string& name) {
    std::string title;
    auto named = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == frame) title = w.name;
      return x.Focus() == frame && title.rfind(name, 0) == 0;
    };
    return xdrive::Driver::WaitFor(named, kSaveWait) ? title : "";
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    started = TitleOnce(x, program, frame.id, "sample.k3d");
    if (started.empty()) return (void)Fail("the scene of the command line in the title" + desktop::ProgramWindows(x, program));

    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdSaveAs, frame.id, true, &why)) return (void)Fail(why);
    const std::string copy = "kopie \xE4 \xE9.k3d", hostCopy = folder + "/kopie \xC3\xA4 \xC3\xA9.k3d";
    x.Type(copy);
    x.Key(desktop::keys::kReturn);
    copyWritten = xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id && Exists(hostCopy); }, kSaveWait);
    if (!copyWritten) return (void)Fail("the save as " + hostCopy + desktop::ProgramWindows(x, program));
    saved = TitleOnce(x, program, frame.id, "kopie ");

    if (!desktop::RunMenuCommand(x, bar, kCmdFileOpen, frame.id, true, &why)) return (void)Fail(why);
    x.Type("sample.k3d");
    x.Key(desktop::keys::kReturn);
    opened = TitleOnce(x, program, frame.id, "sample.k3d");
    if (opened.empty()) return (void)Fail("the open of sample.k3d" + desktop::ProgramWindows(x, program));
    if (!desktop::RunMenuCommand(x, bar, kCmdFileOpen, frame.id, true, &why)) return (void)Fail(why);
    x.Type(copy);
    x.Key(desktop::keys::kReturn);
    copyOpened = TitleOnce(x, program, frame.id, "kopie ");
    if (copyOpened.empty()) return (void)Fail("the open of the copy" + desktop::ProgramWindows(x, program));
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the open");
    Exit(x, program, bar, frame.id);
  }
};

#define NAMES_RUN(run) DESKTOP_ROAD(NamesRun, run)

TEST(DesktopNames, ASceneInAFolderWithLatinLettersSavesUnderATypedLatinNameAndOpensAgain) {
  NAMES_RUN(run);
  EXPECT_FALSE(run->started.empty());
  EXPECT_TRUE(run->copyWritten);
  EXPECT_FALSE(run->saved.empty());
  EXPECT_FALSE(run->opened.empty());
  EXPECT_FALSE(run->copyOpened.empty());
}

TEST(DesktopNames, TheProgramEndsWithStatusZero) {
  NAMES_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
