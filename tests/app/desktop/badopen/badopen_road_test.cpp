// A damaged scene file opened in the running program on the desktop: the
// program started on the virtual X server (KINRA_TEST_DISPLAY; skipped
// without one) with the sample scene, its tool bars grabbed; File > Open,
// the path of the sample scene cut short typed, Return; the program says the file
// is damaged, Return takes the message away.  The frame is drawn again
// where the message was: the tool bars look as they did before, not left
// blank by the frame's background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
using xdrive::Image;

constexpr UINT kCmdFileOpen = 57601;

struct BadOpenRun : desktop::Road {
  std::string damaged;          // the damaged file's path
  std::map<UINT, Rect> buttons;  // the shown bars' buttons
  Rect bars;                    // their box
  Image barsBefore, barsAfter;  // its pixels before the open and after the message
  bool messageShown = false;

  // The sample scene, made by its tool, cut to its first kilobytes.
  bool Prepare(xdrive::Driver&) override {
    const std::string command = "KINRA3D_CONFIG='" + dir.file("config-sample") + "' '" KINRA_SAMPLE_PROGRAM "' '" +
                                dir.file("sample") + "' >'" + dir.file("sample.log") + "' 2>&1 </dev/null";
    if (std::system(command.c_str()) != 0) return Fail("the sample tool");
    std::ifstream in(dir.file("sample/sample.k3d"), std::ios::binary);
    std::string start(4096, '\0');
    in.read(start.data(), std::streamsize(start.size()));
    if (in.gcount() != std::streamsize(start.size())) return Fail("the sample scene's first bytes");
    args = {dir.file("sample/sample.k3d")};
    damaged = dir.file("damaged.k3d");
    std::ofstream out(damaged, std::ios::binary);
    out.write(start.data(), std::streamsize(start.size()));
    return bool(out) || Fail("the damaged file");
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    desktop::PointerToCorner(x);
    if (!xdrive::Driver::WaitFor(
            [&] { return desktop::ReadGeometry(geometry, &frameRect, &views, nullptr, &buttons) && !buttons.empty(); },
            kStepWait))
      return (void)Fail("the tool bars' buttons in the geometry file");
    bars = buttons.begin()->second;
    for (const auto& entry : buttons) {
      bars.left = std::min(bars.left, entry.second.left);
      bars.top = std::min(bars.top, entry.second.top);
      bars.right = std::max(bars.right, entry.second.right);
      bars.bottom = std::max(bars.bottom, entry.second.bottom);
    }
    auto grabBars = [&](Image* out) { return desktop::GrabOf(x, frame, bars, out); };
    if (!desktop::SettledWhileIdle(program.pid(), grabBars, &barsBefore)) return (void)Fail("a settled grab of the bars");

    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdFileOpen, frame.id, true, &why)) return (void)Fail(why);
    const unsigned long openDialog = x.Focus();
    x.Type(damaged);
    x.Key(desktop::keys::kReturn);
    // The message box takes the focus from the open dialog.
    messageShown = xdrive::Driver::WaitFor(
        [&] { return x.Focus() != 0 && x.Focus() != openDialog && x.Focus() != frame.id; }, kStepWait);
    if (!messageShown) return (void)Fail("the message about the damaged file" + desktop::ProgramWindows(x, program));
    x.Key(desktop::keys::kReturn);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the frame's focus after the message");
    if (!desktop::SettledWhileIdle(program.pid(), grabBars, &barsAfter))
      return (void)Fail("a settled grab of the bars after the message");
    Exit(x, program, bar, frame.id);
  }
};

#define BADOPEN_RUN(run) DESKTOP_ROAD(BadOpenRun, run)

TEST(DesktopBadOpen, TheToolBarsAreDrawnAgainAfterTheMessage) {
  BADOPEN_RUN(run);
  ASSERT_TRUE(run->messageShown);
  ASSERT_GT(run->barsBefore.width, 0);
  ASSERT_EQ(run->barsAfter.width, run->barsBefore.width);
  // Button by button (the box holds part of the views too), the checked
  // drawing mode's among them: its face is drawn again in the same place.
  for (const auto& [command, r] : run->buttons) {
    const int x = r.left - run->bars.left, y = r.top - run->bars.top;
    EXPECT_EQ(run->barsAfter.Crop(x, y, r.width(), r.height()).Differences(
                  run->barsBefore.Crop(x, y, r.width(), r.height())),
              0)
        << "the button of command " << command;
  }
}

TEST(DesktopBadOpen, TheProgramEndsWithStatusZero) {
  BADOPEN_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
