// A file named on the command line that is not there (a file manager's
// open of a file since removed): the program started on the virtual X
// server (KINRA_TEST_DISPLAY; skipped without one) with that name.  The
// start-up says the file is not there while its splash stands: the splash
// goes first, so the box is the program's topmost window and has the focus
// (not hidden under the always-on-top splash); Return takes it away and the
// frame stands on a new scene.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;

// The message box's caption: the program's name.
constexpr char kBoxCaption[] = "Halvo KINRA 3D";

struct MissingFileRun : desktop::Road {
  bool boxOnTop = false;
  int others = -1;  // windows beside the box and the frame while the box stands
  bool frameAfter = false;
  std::string seen;

  std::string FailureDetail() const override { return seen; }

  bool Prepare(xdrive::Driver&) override {
    args = {dir.file("gone.k3d")};
    return true;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    auto boxUp = [&] {
      const std::vector<xdrive::TopWindow> shown = x.WindowsOf(program.pid());
      if (shown.empty()) return false;
      const xdrive::TopWindow& top = shown.back();  // stacking order, bottom first
      if (top.name != kBoxCaption || top.id != x.Focus()) return false;
      // The frame is the biggest window; anything else beside the box (the
      // splash) should be gone.
      size_t frame = 0;
      for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].width * shown[i].height > shown[frame].width * shown[frame].height) frame = i;
      others = 0;
      for (size_t i = 0; i + 1 < shown.size(); ++i) others += i != frame;
      seen = desktop::ProgramWindows(x, program);
      return true;
    };
    boxOnTop = desktop::WhileWorking(program.pid(), boxUp, kStartWait, 6 * kStartWait);
    if (!boxOnTop) {
      seen = desktop::ProgramWindows(x, program);
      return (void)Fail("the box about the missing file, on top with the focus");
    }
    x.Key(desktop::keys::kReturn);
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    frameAfter = xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait);
    if (!frameAfter) return (void)Fail("the frame's focus after the box");
    Exit(x, program, bar, frame.id);
  }
};

#define MISSING_FILE_RUN(run) DESKTOP_ROAD(MissingFileRun, run)

TEST(DesktopMissingFile, TheBoxIsAboveEverythingAndTheSplashIsGone) {
  MISSING_FILE_RUN(run);
  EXPECT_TRUE(run->boxOnTop);
  EXPECT_EQ(run->others, 0) << "the splash still stands beside the box: " << run->seen;
  EXPECT_TRUE(run->frameAfter);
}

TEST(DesktopMissingFile, TheProgramEndsWithStatusZero) {
  MISSING_FILE_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
