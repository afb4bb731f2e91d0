// The Scene menu's picture commands in the running program on the desktop,
// as a user chooses a backdrop or a reflection picture: the program started
// on the virtual X server (KINRA_TEST_DISPLAY; skipped without one), File >
// New, then Scene > Backdrop Picture...: the environment dialog comes up,
// drawn, with the focus; Esc closes it and the frame has the focus again.
// The same for Scene > Reflection Picture..., whose dialog opens at
// another page (its picture differs from the backdrop's).  File > Exit
// ends the program with status 0.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"

namespace {

using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kCmdBackdropPicture = 32886;
constexpr UINT kCmdReflectionPicture = 32909;
constexpr unsigned long kEscape = 0xFF1B;
constexpr char kDialogCaption[] = "Environment";

// What one command brought up.
struct Shown {
  bool opened = false;
  Image picture;
  long ink = 0;  // pixels that are not the picture's most common colour
  bool closed = false;
};

struct PicturesRun : desktop::Road {
  Shown backdrop, reflection;

  // The command from the menu bar's keys, the dialog's settled picture, Esc.
  bool Open(xdrive::Driver& x, desktop::Program& program, HMENU bar, unsigned long frame, UINT command,
            Shown* out) {
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, command, frame, true, &why)) return Fail(why);
    xdrive::TopWindow dialog;
    out->opened = xdrive::Driver::WaitFor(
        [&] {
          for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
            if (w.id != frame && w.name == kDialogCaption && x.Focus() == w.id) return dialog = w, true;
          return false;
        },
        kStepWait);
    if (!out->opened)
      return Fail("the environment dialog with the focus after command " + std::to_string(command) + "\n" +
                  desktop::ProgramWindows(x, program));
    auto grab = [&](Image* shot) { return x.Grab(dialog.id, 0, 0, dialog.width, dialog.height, shot); };
    if (!desktop::SettledWhileIdle(program.pid(), grab, &out->picture))
      return Fail("a settled grab of the environment dialog");
    const uint32_t common = desktop::MostCommonColour(out->picture);
    for (uint32_t p : out->picture.pixels) out->ink += p != common;
    x.Key(kEscape);
    out->closed = xdrive::Driver::WaitFor(
        [&] { return desktop::WindowGone(x, program, dialog.id) && x.Focus() == frame; }, kStepWait);
    if (!out->closed) return Fail("the environment dialog's closing by Esc");
    return true;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, desktop::kStartWait)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views)) return;
    if (!Open(x, program, bar, frame.id, kCmdBackdropPicture, &backdrop)) return;
    if (!Open(x, program, bar, frame.id, kCmdReflectionPicture, &reflection)) return;
    Exit(x, program, bar, frame.id);
  }
};

#define PICTURES_RUN(run) DESKTOP_ROAD(PicturesRun, run)

TEST(DesktopScenePictures, EachCommandOpensTheEnvironmentDialogDrawnAndEscClosesIt) {
  PICTURES_RUN(run);
  for (const Shown* s : {&run->backdrop, &run->reflection}) {
    EXPECT_TRUE(s->opened);
    EXPECT_GT(s->ink, 2000) << "tabs, lists, buttons and texts";
    EXPECT_TRUE(s->closed);
  }
}

TEST(DesktopScenePictures, TheTwoCommandsOpenItAtDifferentPages) {
  PICTURES_RUN(run);
  EXPECT_EQ(run->backdrop.picture.width, run->reflection.picture.width);
  EXPECT_EQ(run->backdrop.picture.height, run->reflection.picture.height);
  EXPECT_NE(run->backdrop.picture.pixels, run->reflection.picture.pixels);
}

TEST(DesktopScenePictures, TheProgramEndsWithStatusZero) {
  PICTURES_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
