// The surfaces dialog in the running program on the desktop, as a user
// opens it: the program started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one), File > New, then View >
// Surfaces Editor...: the dialog comes up as a window of its own, drawn
// (lists, sliders, buttons, the preview); Return presses its default
// button, OK, and the frame has the focus again; File > Exit ends the
// program with status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/resource/libloader.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/headless.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/testsupport.h"
#include "tests/support/x11peer.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kTitleText = 57344;
constexpr UINT kSceneMenu = 129;
constexpr UINT kNewCommand = 57600;
constexpr UINT kSurfacesCommand = 32872;
constexpr UINT kExitCommand = 57665;

struct SurfacesRun {
  std::string failure;
  testsupport::ScratchDir dir;
  std::string output;
  int exitStatus = -2;
  std::string servicesError;
  bool dialogFound = false;
  xdrive::TopWindow dialog;
  int colours = 0;
  bool closed = false;

  bool Fail(const std::string& step) {
    failure = step;
    return false;
  }

  void Run(const char* display) {
    xdrive::Driver x;
    if (!x.Open(display) || !x.HasTest()) return (void)Fail("the display or its XTest extension");
    HMODULE resources = LoadLibraryA(testsupport::ResourceFile());
    HMENU bar = resources ? LoadMenuA(resources, MAKEINTRESOURCEA(kSceneMenu)) : nullptr;
    char title[256] = "";
    if (resources) LoadStringA(resources, kTitleText, title, sizeof title);
    if (bar && title[0]) {
      Drive(x, display, bar, title);
    } else {
      Fail("the menu bar or the title in the resource library");
    }
    if (bar) DestroyMenu(bar);
    if (resources) FreeLibrary(resources);
  }

  void Drive(xdrive::Driver& x, const char* display, HMENU bar, const std::string& title) {
    x.MovePointer(1023, 767);
    const std::string geometry = dir.file("geometry.txt");
    std::map<std::string, std::string> env = {
        {"HOME", dir.file("home")},
        {"XDG_CONFIG_HOME", dir.file("xdg")},
        {"KINRA3D_CONFIG", dir.file("config-desktop")},
        {"KINRA3D_GEOMETRY_FILE", geometry},
        {"DISPLAY", display},
    };
    desktop::Program program;
    if (!program.Start({}, {}, env, dir.file("desktop.log"))) return (void)Fail("the start");
    Steps(x, program, bar, title, geometry);
    output = program.Output();
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) {
    std::map<int, Rect> views;
    Rect frameRect;
    if (!xdrive::Driver::WaitFor([&] { return desktop::ReadGeometry(geometry, &frameRect, &views); }, kStartWait))
      return (void)Fail("the geometry file");
    xdrive::TopWindow frame;
    auto frameThere = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.name.find(title) != std::string::npos && w.width == frameRect.width() &&
            w.height == frameRect.height()) {
          frame = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(frameThere, kStartWait)) return (void)Fail("the frame window");
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kNewCommand, frame.id, false, &why)) return (void)Fail(why);
    auto shown = [&] { return desktop::ReadGeometry(geometry, &frameRect, &views) && views.count(1) && views[1].width() > 0; };
    if (!xdrive::Driver::WaitFor(shown, kStepWait)) return (void)Fail("the first view after File > New");

    // View > Surfaces Editor...: a window of the program named "Surfaces".
    if (!desktop::RunMenuCommand(x, bar, kSurfacesCommand, frame.id, true, &why)) return (void)Fail(why);
    auto up = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id != frame.id && w.name == "Surfaces" && w.width >= 300 && w.height >= 200) {
          dialog = w;
          return true;
        }
      return false;
    };
    dialogFound = xdrive::Driver::WaitFor(up, kStepWait);
    if (!dialogFound) return (void)Fail("the surfaces dialog after View > Surfaces Editor...");
    auto grab = [&](Image* out) { return x.Grab(dialog.id, 0, 0, dialog.width, dialog.height, out); };
    Image picture;
    // The dialog drawn whole once the program has answered (two equal grabs
    // alone can come while a loaded machine has not yet run its paints).
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer with the dialog open");
    if (!desktop::Settled(grab, &picture)) return (void)Fail("a settled grab of the dialog");
    colours = int(std::set<uint32_t>(picture.pixels.begin(), picture.pixels.end()).size());

    // Return: OK, the dialog's default button.
    x.Key(desktop::keys::kReturn);
    auto gone = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == dialog.id) return false;
      return x.Focus() == frame.id;
    };
    closed = xdrive::Driver::WaitFor(gone, kStepWait);
    if (!closed) return (void)Fail("the dialog's closing after Return");
    if (!desktop::RunMenuCommand(x, bar, kExitCommand, frame.id, false, &why)) return (void)Fail(why);
    // A modified document asks whether to save: No.  The program ends, or
    // the question (a message box under the program's title) takes the
    // focus, however long either takes.
    bool ended = false, asked = false;
    auto endedOrAsked = [&] {
      if ((ended = program.Wait(0, &exitStatus))) return true;
      const unsigned long focus = x.Focus();
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == focus && w.id != frame.id && w.name.find(title) != std::string::npos) asked = true;
      return asked;
    };
    if (!xdrive::Driver::WaitFor(endedOrAsked, kStepWait)) return (void)Fail("the end or the question after File > Exit");
    if (asked) x.Key('n');
    if (!ended && !program.Wait(kStepWait, &exitStatus)) return (void)Fail("the end after File > Exit");
  }
};

std::unique_ptr<SurfacesRun> gRun;

SurfacesRun* TheRun() {
  const char* display = std::getenv("KINRA_TEST_DISPLAY");
  if (!display || !*display) return nullptr;
  if (!gRun) {
    gRun = std::make_unique<SurfacesRun>();
    x11test::DisplayLock lock;
    lock.Take(display);
    gRun->Run(display);
  }
  return gRun.get();
}

#define SURFACES_RUN(run)                                                                    \
  SurfacesRun* run = TheRun();                                                               \
  if (!run) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";                         \
  ASSERT_TRUE(run->failure.empty()) << "failed at: " << run->failure << "\n" << run->output

TEST(DesktopSurfaces, TheCommandShowsTheDialogDrawn) {
  SURFACES_RUN(run);
  ASSERT_TRUE(run->dialogFound);
  EXPECT_GE(run->colours, 4);
}

TEST(DesktopSurfaces, ReturnClosesItAndTheProgramEndsWithStatusZero) {
  SURFACES_RUN(run);
  EXPECT_TRUE(run->closed);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
