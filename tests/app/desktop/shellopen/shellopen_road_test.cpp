// The desktop's open (the desktop entry's "kinra3d --open %f") as a user
// meets it: the program started on the virtual X server (KINRA_TEST_DISPLAY;
// skipped without one) with --open and the sample scene while no program
// runs: it starts as usual and shows the scene.  Then a second start on the
// same configuration with --open and a copy of the scene under another
// name: that start hands the file to the running program and ends with 0
// at once, and the running program shows the copy (its caption names it);
// one program remains.  A start without the switch is a program of its own
// (the running one stays as it is).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;

struct ShellOpenRun : desktop::Road {
  std::map<std::string, std::string> env;  // the program's environment, for the second start
  std::string sample, copy;
  bool firstShowsSample = false;
  int secondStatus = -2;
  bool secondEndedAtOnce = false;
  bool firstShowsCopy = false;
  bool firstStillRuns = false;
  std::string captionSeen;

  std::string FailureDetail() const override { return "caption: " + captionSeen; }

  bool Prepare(xdrive::Driver&) override {
    const std::string command = "KINRA3D_CONFIG='" + dir.file("config-sample") + "' '" KINRA_SAMPLE_PROGRAM "' '" +
                                dir.file("sample") + "' >'" + dir.file("sample.log") + "' 2>&1 </dev/null";
    if (std::system(command.c_str()) != 0) return Fail("the sample tool");
    sample = dir.file("sample/sample.k3d");
    copy = dir.file("other.k3d");
    std::error_code error;
    if (!std::filesystem::copy_file(sample, copy, error)) return Fail("the copy of the sample scene");
    args = {"--open", sample};
    return true;
  }

  bool Configure(std::map<std::string, std::string>* e) override {
    // The user's own runtime folder, where the running program listens.
    const std::string runtime = dir.file("runtime");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    (*e)["XDG_RUNTIME_DIR"] = runtime;
    env = *e;
    return true;
  }

  // The frame's caption as the server has it.
  std::string Caption(xdrive::Driver& x, desktop::Program& program, unsigned long frame) {
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == frame) return w.name;
    return "";
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    firstShowsSample = xdrive::Driver::WaitFor(
        [&] { return (captionSeen = Caption(x, program, frame.id)).rfind("sample.k3d", 0) == 0; }, kStepWait);
    if (!firstShowsSample) return (void)Fail("the sample scene in the first program");
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the first program's answer");

    // The second start, as the desktop makes it.
    desktop::Program second;
    if (!second.Start({"--open", copy}, {}, env, dir.file("second.log"))) return (void)Fail("the second start");
    secondEndedAtOnce = second.Wait(kStepWait, &secondStatus);
    if (!secondEndedAtOnce) return (void)Fail("the second start's end");
    firstShowsCopy = xdrive::Driver::WaitFor(
        [&] { return (captionSeen = Caption(x, program, frame.id)).rfind("other.k3d", 0) == 0; }, kStepWait);
    firstStillRuns = program.Running();
    if (!firstShowsCopy) return (void)Fail("the handed file in the first program");
    Exit(x, program, bar, frame.id);
  }
};

#define SHELL_OPEN_RUN(run) DESKTOP_ROAD(ShellOpenRun, run)

TEST(DesktopShellOpen, WithNoProgramRunningTheStartShowsTheFile) {
  SHELL_OPEN_RUN(run);
  EXPECT_TRUE(run->firstShowsSample);
}

TEST(DesktopShellOpen, ASecondStartHandsItsFileToTheRunningProgramAndEnds) {
  SHELL_OPEN_RUN(run);
  EXPECT_TRUE(run->secondEndedAtOnce);
  EXPECT_EQ(run->secondStatus, 0);
  EXPECT_TRUE(run->firstShowsCopy) << run->captionSeen;
  EXPECT_TRUE(run->firstStillRuns);
}

TEST(DesktopShellOpen, TheProgramEndsWithStatusZero) {
  SHELL_OPEN_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
