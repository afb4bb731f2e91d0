// The program on a desktop: kinra3d started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one) with an empty configuration,
// and driven as a user does through its menu bar: Object > New Text, "Hi"
// typed into the text dialog and OK, File > Save As with a path typed into
// the file dialog, File > Exit.  Then:
//   - the program ends with status 0;
//   - the saved file's "SCNE" chunk reads back into a scene whose text
//     object holds the characters "H" and "i";
//   - the position-1 view's window, grabbed before quitting, equals the view
//     redraw of the same view record (read from the file) on a headless
//     window of the same size, and differs from the empty scene's view;
//   - the whole frame, grabbed before any input, equals the program's own
//     headless screenshot (--screenshot) of the same start.
// The program writes its frame's and views' rectangles into the file named
// by KINRA3D_GEOMETRY_FILE (docs/shell.md, "The desktop test"); the keys of
// each menu command are worked out from the menu resource itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "mac/files.h"
#include "platform/kernel/fileapi.h"
#include "platform/mfc/memfile.h"
#include "platform/user/menu.h"
#include "platform/user/winuser.h"
#include "scene/chunkstore.h"
#include "scene/document.h"
#include "scene/stream.h"
#include "tests/app/desktop/headless.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ScratchDir;
using xdrive::Image;
using desktop::kSaveWait;
using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Program;
using desktop::ReadGeometry;
using desktop::Rect;
using desktop::Settled;
namespace keys = desktop::keys;

// --- Pictures ---------------------------------------------------------------------

bool ReadPng(const std::string& path, Image* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out->width = int(image.width);
  out->height = int(image.height);
  out->pixels.resize(size_t(image.width) * image.height);
  for (size_t i = 0; i < out->pixels.size(); ++i)
    out->pixels[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  return true;
}

// --- The saved scene ------------------------------------------------------------------

using testsupport::FindObject;
using testsupport::PName;

// The saved file's scene, read into a record of its own.
struct SavedScene {
  SceneDoc doc = nullptr;
  std::string error;
  ~SavedScene() {
    if (doc) DocDispose(doc);
  }
  bool Read(const std::string& path) {
    const unsigned char name[] = "\x05Saved";
    doc = testsupport::ReadSceneChunk(path, name, &error);
    return doc != nullptr;
  }
};

// --- The run -----------------------------------------------------------------------------

// One start of the program on the display, driven through all the steps,
// and one headless start for the screenshot; each test looks at a part.
struct DesktopRun : desktop::Road {
  std::string savedPath;
  Program headless;     // the start for the screenshot
  Image headlessShot;
  Image frameGrab;      // before any input
  long frameDifferences = -1;
  Image emptyView;      // position 1 before New Text
  Image textView;       // position 1 after the save
  Image expectedView;   // the redraw of the saved view record
  long viewDifferences = -1;
  std::string textName, childName;
  int textChildren = -1;
  std::string readError;

  int screenWidth_ = 0, screenHeight_ = 0;  // the display's, and the headless start's

  // The same start without a display, for the screenshot; it runs while
  // the desktop start is driven, and is waited for before the frame is
  // compared.
  bool Prepare(xdrive::Driver& x) override {
    // The headless screen is as large as the display's, whichever size
    // the roads run at.
    x.ScreenSize(&screenWidth_, &screenHeight_);
    if (screenWidth_ <= 0 || screenHeight_ <= 0) return Fail("the display's size");
    std::map<std::string, std::string> env = {
        {"HOME", dir.file("home")},
        {"XDG_CONFIG_HOME", dir.file("xdg")},
        {"KINRA3D_CONFIG", dir.file("config-headless")},
    };
    return headless.Start({"--screen", std::to_string(screenWidth_) + "x" + std::to_string(screenHeight_),
                           "--screenshot", dir.file("headless.png")},
                          {"DISPLAY"}, env, dir.file("headless.log")) ||
           Fail("the headless start");
  }

  void Steps(xdrive::Driver& x, Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    // The frame: the program's window named after the application.
    xdrive::TopWindow frame;
    auto findFrame = [&] { return desktop::WindowNamed(x, program.pid(), title, &frame); };
    if (!xdrive::Driver::WaitFor(findFrame, kStartWait)) return (void)Fail("the frame window");
    // The start's first idle pass with nothing out of date.
    Rect frameRect;
    std::map<int, Rect> views;
    if (!xdrive::Driver::WaitFor([&] { return ReadGeometry(geometry, &frameRect, &views); }, kStartWait))
      return (void)Fail("the geometry file");
    if (!xdrive::Driver::WaitFor(findFrame, kStepWait)) return (void)Fail("the frame window");
    // The frame's X window is where the frame is.
    if (frame.x != frameRect.left || frame.y != frameRect.top || frame.width != frameRect.width() ||
        frame.height != frameRect.height())
      return (void)Fail("the frame window's place against the geometry file");

    // Before any input: the frame as the headless start drew it, in the
    // part of the frame's rectangle on the screen (a maximised frame's
    // borders lie outside it, where the server has no pixels).
    int status = -2;
    if (!headless.Wait(kStartWait, &status) || status != 0 || !ReadPng(dir.file("headless.png"), &headlessShot)) {
      output = headless.Output();
      return (void)Fail("the headless screenshot (status " + std::to_string(status) + ")");
    }
    int screenWidth = 0, screenHeight = 0;
    x.ScreenSize(&screenWidth, &screenHeight);
    if (screenWidth != screenWidth_ || screenHeight != screenHeight_)
      return (void)Fail("the display's size (" + std::to_string(screenWidth) + " x " + std::to_string(screenHeight) +
                        ", not the headless screen's)");
    const int x0 = frame.x < 0 ? -frame.x : 0, y0 = frame.y < 0 ? -frame.y : 0;
    const int x1 = std::min(frame.width, screenWidth - frame.x), y1 = std::min(frame.height, screenHeight - frame.y);
    const Image shown = headlessShot.Crop(x0, y0, x1 - x0, y1 - y0);
    if (headlessShot.width != frame.width || headlessShot.height != frame.height || shown.pixels.empty())
      return (void)Fail("the headless screenshot's size against the frame's");
    headlessShot = shown;
    auto frameMatches = [&] {
      if (!x.Grab(frame.id, x0, y0, x1 - x0, y1 - y0, &frameGrab)) return false;
      frameDifferences = frameGrab.Differences(headlessShot);
      return frameDifferences == 0;
    };
    xdrive::Driver::WaitFor(frameMatches, kStepWait);

    // The program comes up without a scene (the preferences' start-up
    // mode): File > New makes the empty scene and its four views.
    int active = 0;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {}, nullptr, &active)) return;
    const Rect v1 = views[1];
    auto grabView = [&](Image* out) { return desktop::GrabOf(x, frame, v1, out); };
    if (!Settled(grabView, &emptyView)) return (void)Fail("a settled grab of the empty view");

    // Object > New Text, "Hi", OK.
    if (!Command(x, bar, kCmdObjectNewText, frame.id)) return;
    x.Type("Hi");
    x.Key(keys::kReturn);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the text dialog's closing");

    // File > Save As, the path, OK; the save renders the movie first.
    savedPath = dir.file("desktop.k3d");
    if (!Command(x, bar, kCmdFileSaveAs, frame.id)) return;
    x.Type(savedPath);
    x.Key(keys::kReturn);
    auto saved = [&] { return x.Focus() == frame.id && GetFileAttributesA(savedPath.c_str()) != INVALID_FILE_ATTRIBUTES; };
    if (!xdrive::Driver::WaitFor(saved, kSaveWait)) return (void)Fail("the save");

    // The saved scene, and its position-1 view redrawn headless.
    ReadGeometry(geometry, &frameRect, &views, &active);
    ReadSaved(v1.name, v1.width(), v1.height(), active == 1);
    auto viewMatches = [&] {
      if (!grabView(&textView)) return false;
      viewDifferences = textView.Differences(expectedView);
      return viewDifferences == 0;
    };
    if (!expectedView.pixels.empty()) xdrive::Driver::WaitFor(viewMatches, kStepWait);
    else Settled(grabView, &textView);

    // File > Exit.
    Exit(x, program, bar, frame.id);
  }

  // Runs a menu command by its keys (desktop::RunMenuCommand).
  bool Command(xdrive::Driver& x, HMENU bar, UINT command, unsigned long frame, bool dialog = true) {
    std::string why;
    return desktop::RunMenuCommand(x, bar, command, frame, dialog, &why) || Fail(why);
  }

  void ReadSaved(const std::string& viewName, int width, int height, bool active) {
    if (!DesktopStartServices(&readError)) return;
    SavedScene scene;
    if (!scene.Read(savedPath)) {
      readError = scene.error;
      return;
    }
    SceneObject* text = FindObject((*scene.doc)->sceneRoot, [](SceneObject* o) { return o->type == kObjText; });
    if (text) {
      textName = PName(text->name);
      textChildren = 0;
      for (SceneObject* c = text->firstChild; c; c = c->next) {
        ++textChildren;
        if (c->type == kObjText) childName = PName(c->name);
      }
    }
    std::string why;
    if (!DesktopHeadlessViewRedraw(scene.doc, viewName, width, height, active, &expectedView, &why)) readError = why;
  }
};

#define DESKTOP_RUN(run) DESKTOP_ROAD(DesktopRun, run)

TEST(Desktop, MenuDrivenSessionEndsWithStatusZero) {
  DESKTOP_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

TEST(Desktop, SavedSceneHoldsTheTypedText) {
  DESKTOP_RUN(run);
  ASSERT_TRUE(run->readError.empty() || !run->textName.empty()) << run->readError;
  EXPECT_EQ(run->textName, "'Hi'");
  EXPECT_EQ(run->textChildren, 1);
  EXPECT_EQ(run->childName.substr(run->childName.size() > 3 ? run->childName.size() - 3 : 0), "'i'")
      << run->childName;
}

TEST(Desktop, FirstViewEqualsItsHeadlessRedrawAndShowsTheText) {
  DESKTOP_RUN(run);
  ASSERT_TRUE(run->readError.empty()) << run->readError;
  ASSERT_FALSE(run->expectedView.pixels.empty());
  EXPECT_EQ(run->viewDifferences, 0) << "of " << run->textView.width << " x " << run->textView.height;
  EXPECT_GT(run->textView.Differences(run->emptyView), 0);
}

TEST(Desktop, FrameEqualsTheHeadlessScreenshot) {
  DESKTOP_RUN(run);
  EXPECT_EQ(run->frameGrab.width, run->headlessShot.width);
  EXPECT_EQ(run->frameGrab.height, run->headlessShot.height);
  EXPECT_EQ(run->frameDifferences, 0);
}

}  // namespace
