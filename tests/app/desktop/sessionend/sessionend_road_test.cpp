// The session's end in the running program on the desktop: kinra3d started
// on the virtual X server (KINRA_TEST_DISPLAY; skipped without one), File >
// New, an extruded object made with its tool, File > Save As, a second
// object made, then SIGTERM, as the desktop sends it when the session ends.
// The program ends with status 0 without a question, its settings written
// (the recent list names the saved scene), the saved file as it was, and
// the scene with its second object kept in the configuration folder for
// the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kCmdExtrusionTool;
using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

struct SessionEndRun : desktop::Road {
  std::string saved, savedBytes, config;
  int windowsAtEnd = -1;

  SessionEndRun() { services = false; }

  void Ended() override { config = dir.file("config-desktop"); }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    std::map<UINT, Rect> buttons;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {kCmdExtrusionTool}, &buttons)) return;
    const Rect view = views[1], tool = buttons[kCmdExtrusionTool];
    Image empty;
    if (!MakeExtrusion(x, frame, view, tool, &empty)) return;
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the object");
    if (!SaveAs(x, bar, frame.id, "ended.k3d", &saved)) return;
    savedBytes = testsupport::ReadFileBytes(saved);
    // A second object: the scene has changes that were not saved.
    Image before;
    if (!desktop::Settled([&](Image* out) { return desktop::GrabOf(x, frame, view, out); }, &before))
      return (void)Fail("a settled grab of the view after the save");
    x.MovePointer(view.left + view.width() / 4, view.top + view.height() / 4);
    desktop::Pause(100);
    desktop::Click(x);
    Image now;
    if (!xdrive::Driver::WaitFor(
            [&] { return desktop::GrabOf(x, frame, view, &now) && now.Differences(before) > 0; }, kStepWait))
      return (void)Fail("the view after the second object");
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the second object");
    if (::kill(program.pid(), SIGTERM) != 0) return (void)Fail("SIGTERM to the program");
    int status = -2;
    if (!program.Wait(kStepWait * 4, &status)) {
      windowsAtEnd = int(x.WindowsOf(program.pid()).size());
      return (void)Fail("the program's end after SIGTERM");
    }
    exitStatus = status;
  }
};

#define SESSIONEND_RUN(run) DESKTOP_ROAD(SessionEndRun, run)

TEST(DesktopSessionEnd, SigtermEndsTheProgramWithItsSettingsAndKeepsTheUnsavedScene) {
  SESSIONEND_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
  // The saved scene is as File > Save As left it.
  ASSERT_FALSE(run->savedBytes.empty());
  EXPECT_TRUE(testsupport::ReadFileBytes(run->saved) == run->savedBytes);
  // The settings of the exit.
  const std::string ini = testsupport::ReadFileBytes(run->config + "/kinra3d.ini");
  EXPECT_NE(ini.find("File1=" + run->saved), std::string::npos) << ini;
  // The scene with its changes, private to the user, and its name beside it.
  const std::string kept = run->config + "/recovery.k3d";
  struct stat st {};
  ASSERT_EQ(::stat(kept.c_str(), &st), 0) << "no kept scene";
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_GT(st.st_size, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(kept + ".name"), run->saved);
  EXPECT_FALSE(testsupport::ReadFileBytes(kept) == run->savedBytes);
}

}  // namespace
