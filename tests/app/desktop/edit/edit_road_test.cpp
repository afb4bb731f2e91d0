// An edit in the running program on the desktop, as a user makes it: the
// program started on the virtual X server (KINRA_TEST_DISPLAY; skipped
// without one), File > New, the extrusion tool clicked on the tool bar, a
// click in the first view makes an object, a drag of it with the pointer
// moves it, Control+Z takes the move back.  The scene is saved (File > Save
// As) after the click, after the drag and after the Undo, and the three
// files are read back: the drag moved the new object to the right, the
// Undo put the scene back exactly as it was before the drag.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "platform/kernel/fileapi.h"
#include "platform/resource/libloader.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/headless.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"
#include "tests/support/x11peer.h"

namespace {

using desktop::kSaveWait;
using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kTxtAppTitle = 57344;
constexpr UINT kSceneTemplateMenu = 129;
constexpr UINT kCmdFileNew = 57600;
// The extrusion tool's button on the tools bar.
constexpr UINT kCmdExtrusionTool = 32836;
// The button of the selection tools (the one last chosen of them: at the
// start, the move tool).
constexpr UINT kCmdSelectionTools = 32992;
constexpr unsigned int kLeftButton = 1;
// How far the drag takes the pointer, in pixels to the right.
constexpr int kDragPixels = 24;

void Pause(int ms) { usleep(useconds_t(ms) * 1000); }

// What a saved scene says about the edit.
struct Saved {
  bool read = false;
  std::string error;
  int32_t objects = -1;
  int32_t extrusions = 0;
  ObjectTransform transform{};  // of the extruded object
  std::vector<uint8_t> stream;  // the scene stream of the file's SCNE chunk, after its header
};

void CountExtrusions(SceneObject* o, Saved* out) {
  for (; o; o = o->next) {
    if (o->type == kObjExtrude) {
      if (++out->extrusions == 1) out->transform = o->transform;
    }
    CountExtrusions(o->firstChild, out);
  }
}

Saved ReadSaved(const std::string& path) {
  Saved out;
  const unsigned char name[] = "\x05Saved";
  SceneDoc doc = testsupport::ReadSceneChunk(path, name, &out.error);
  if (!doc) return out;
  out.read = true;
  EngCountObjects((*doc)->sceneRoot, &out.objects);
  CountExtrusions((*doc)->sceneRoot, &out);
  DocDispose(doc);
  CMemFile chunk;
  if (AviReadChunk(&chunk, path.c_str(), kSceneChunkTag) == 1) {
    out.stream.resize(chunk.GetLength());
    chunk.SeekToBegin();
    out.stream.resize(chunk.Read(out.stream.data(), (UINT)out.stream.size()));
    // The document's header names the file; the scene is what follows.
    SceneNativeHeader header;
    if (SceneParseNative(out.stream.data(), out.stream.size(), &header) == 0 && header.headerBytes <= out.stream.size())
      out.stream.erase(out.stream.begin(), out.stream.begin() + long(header.headerBytes));
  }
  return out;
}

struct EditRun {
  std::string failure;
  testsupport::ScratchDir dir;
  std::string output;
  int exitStatus = -2;
  std::string servicesError;
  Saved created, moved, undone;
  std::string viewName;
  Image emptyView, createdView, movedView;

  bool Fail(const std::string& step) {
    failure = step;
    return false;
  }

  void Run(const char* display) {
    xdrive::Driver x;
    if (!x.Open(display) || !x.HasTest()) return (void)Fail("the display or its XTest extension");
    HMODULE resources = LoadLibraryA(testsupport::ResourceFile());
    HMENU bar = resources ? LoadMenuA(resources, MAKEINTRESOURCEA(kSceneTemplateMenu)) : nullptr;
    char title[256] = "";
    if (resources) LoadStringA(resources, kTxtAppTitle, title, sizeof title);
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
    // This process reads the saved scenes with services of its own.
    setenv("KINRA3D_CONFIG", dir.file("config-test").c_str(), 1);
    if (!DesktopStartServices(&servicesError)) servicesError = "services: " + servicesError;
    Steps(x, program, bar, title, geometry);
    output = program.Output();
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) {
    xdrive::TopWindow frame;
    auto findFrame = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.name.find(title) != std::string::npos) {
          frame = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(findFrame, kStartWait)) return (void)Fail("the frame window");
    Rect frameRect;
    std::map<int, Rect> views;
    std::map<UINT, Rect> buttons;
    if (!xdrive::Driver::WaitFor([&] { return desktop::ReadGeometry(geometry, &frameRect, &views); }, kStartWait))
      return (void)Fail("the geometry file");
    std::string why;
    // The splash screen, named like the frame, is gone by the first idle
    // pass: the frame is the window where the geometry file says.
    auto frameThere = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.name.find(title) != std::string::npos && w.x == frameRect.left && w.y == frameRect.top &&
            w.width == frameRect.width() && w.height == frameRect.height()) {
          frame = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(frameThere, kStepWait)) return (void)Fail("the frame window where the geometry file says");
    if (!desktop::RunMenuCommand(x, bar, kCmdFileNew, frame.id, false, &why)) return (void)Fail(why);
    auto shown = [&] {
      return desktop::ReadGeometry(geometry, &frameRect, &views, nullptr, &buttons) && views.count(1) &&
             views[1].width() > 0 && buttons.count(kCmdExtrusionTool) && buttons.count(kCmdSelectionTools);
    };
    if (!xdrive::Driver::WaitFor(shown, kStepWait)) return (void)Fail("the first view and the tool's button");
    viewName = views[1].name;
    const Rect view = views[1], tool = buttons[kCmdExtrusionTool], arrow = buttons[kCmdSelectionTools];
    auto grab = [&](const Rect& r, Image* out) {
      return x.Grab(frame.id, r.left - frame.x, r.top - frame.y, r.width(), r.height(), out);
    };
    if (!desktop::Settled([&](Image* out) { return grab(view, out); }, &emptyView))
      return (void)Fail("a settled grab of the empty view");

    if (!ChooseTool(x, tool, grab)) return (void)Fail("the extrusion tool's button after the click");

    // A click in the middle of the view makes the object there.
    x.MovePointer(view.centreX(), view.centreY());
    Pause(100);
    Click(x);
    Image viewNow;
    if (!xdrive::Driver::WaitFor([&] { return grab(view, &viewNow) && viewNow.Differences(emptyView) > 0; }, kStepWait))
      return (void)Fail("the view after the click with the tool");
    if (!desktop::Settled([&](Image* out) { return grab(view, out); }, &createdView))
      return (void)Fail("a settled grab of the view with the new object");
    if (!Save(x, bar, frame.id, "created.k3d", &created)) return;

    // The move tool drags it by its middle: pressed, moved a few pixels at
    // a time, held, released.
    if (!ChooseTool(x, arrow, grab)) return (void)Fail("the selection tools' button after the click");
    x.MovePointer(view.centreX(), view.centreY());
    Pause(300);
    x.PointerButton(kLeftButton, true);
    Pause(300);
    for (int dx = 2; dx <= kDragPixels; dx += 2) {
      x.MovePointer(view.centreX() + dx, view.centreY());
      Pause(40);
    }
    Pause(500);
    x.PointerButton(kLeftButton, false);
    Pause(300);
    if (!desktop::Settled([&](Image* out) { return grab(view, out); }, &movedView))
      return (void)Fail("a settled grab of the view after the drag");
    if (!Save(x, bar, frame.id, "moved.k3d", &moved)) return;

    // Control+Z: the frame's Undo key.
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the frame's focus before Undo");
    x.KeyWith(desktop::keys::kControl, 'z');
    if (!Save(x, bar, frame.id, "undone.k3d", &undone)) return;

    if (!desktop::RunMenuCommand(x, bar, kCmdAppExit, frame.id, false, &why)) return (void)Fail(why);
    if (!program.Wait(kStepWait, &exitStatus)) return (void)Fail("the end after File > Exit");
  }

  // A click on a tool's button, which then shows it chosen.
  template <typename Grab>
  bool ChooseTool(xdrive::Driver& x, const Rect& button, Grab grab) {
    x.MovePointer(button.centreX(), button.centreY());
    Image before, now;
    if (!desktop::Settled([&](Image* out) { return grab(button, out); }, &before)) return false;
    Click(x);
    return xdrive::Driver::WaitFor([&] { return grab(button, &now) && now.Differences(before) > 0; }, kStepWait);
  }

  void Click(xdrive::Driver& x) {
    x.PointerButton(kLeftButton, true);
    Pause(50);
    x.PointerButton(kLeftButton, false);
  }

  // File > Save As, the path typed, Return; then the file read back.
  bool Save(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& name, Saved* out) {
    const std::string path = dir.file(name);
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdFileSaveAs, frame, true, &why)) return Fail(why);
    x.Type(path);
    x.Key(desktop::keys::kReturn);
    auto saved = [&] { return x.Focus() == frame && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
    if (!xdrive::Driver::WaitFor(saved, kSaveWait)) return Fail("the save of " + name);
    *out = ReadSaved(path);
    return true;
  }
};

// The mean column of the pixels of `image` that differ from `empty`: where
// the scene's objects are drawn across the view; -1 without any.
double MeanColumnOfChanges(const Image& image, const Image& empty) {
  if (image.width != empty.width || image.height != empty.height) return -1;
  double sum = 0;
  long count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const size_t i = size_t(y) * size_t(image.width) + size_t(x);
      if (image.pixels[i] == empty.pixels[i]) continue;
      sum += x;
      ++count;
    }
  return count ? sum / double(count) : -1;
}

std::unique_ptr<EditRun> gRun;

EditRun* TheRun() {
  const char* display = std::getenv("KINRA_TEST_DISPLAY");
  if (!display || !*display) return nullptr;
  if (!gRun) {
    gRun = std::make_unique<EditRun>();
    x11test::DisplayLock lock;
    lock.Take(display);
    gRun->Run(display);
  }
  return gRun.get();
}

class RunCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    gRun.reset();
    DesktopStopServices();
  }
};
const auto* gCleanup = ::testing::AddGlobalTestEnvironment(new RunCleanup);

#define EDIT_RUN(run)                                                    \
  EditRun* run = TheRun();                                               \
  if (!run) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";     \
  ASSERT_TRUE(run->failure.empty()) << "failed at: " << run->failure << "\n" << run->output; \
  ASSERT_TRUE(run->servicesError.empty()) << run->servicesError

TEST(DesktopEdit, TheToolClickMakesOneExtrudedObject) {
  EDIT_RUN(run);
  ASSERT_TRUE(run->created.read) << run->created.error;
  EXPECT_EQ(run->created.extrusions, 1);
  EXPECT_GT(run->created.objects, 0);
}

// The drag moves the object with the pointer: in the view it is drawn
// about as far to the right as the pointer went, and in the scene its
// place changed (across the view's plane: its height stays).
TEST(DesktopEdit, TheDragMovesTheObjectWithThePointer) {
  EDIT_RUN(run);
  ASSERT_TRUE(run->created.read && run->moved.read) << run->created.error << run->moved.error;
  ASSERT_EQ(run->moved.extrusions, 1);
  EXPECT_EQ(run->moved.objects, run->created.objects);
  const ObjectTransform& before = run->created.transform;
  const ObjectTransform& after = run->moved.transform;
  EXPECT_NE(after.position.x, before.position.x);
  EXPECT_EQ(after.position.y, before.position.y);
  EXPECT_NE(run->moved.stream, run->created.stream);
  const double was = MeanColumnOfChanges(run->createdView, run->emptyView);
  const double now = MeanColumnOfChanges(run->movedView, run->emptyView);
  ASSERT_GE(was, 0);
  ASSERT_GE(now, 0);
  EXPECT_GT(now - was, kDragPixels / 2.0) << "in the view " << run->viewName;
  EXPECT_LT(now - was, kDragPixels * 2.0) << "in the view " << run->viewName;
}

TEST(DesktopEdit, UndoPutsTheSceneBackAsItWasBeforeTheDrag) {
  EDIT_RUN(run);
  ASSERT_TRUE(run->created.read && run->undone.read) << run->created.error << run->undone.error;
  EXPECT_EQ(run->undone.objects, run->created.objects);
  EXPECT_EQ(std::memcmp(&run->undone.transform, &run->created.transform, sizeof(ObjectTransform)), 0);
  EXPECT_EQ(run->undone.stream, run->created.stream);
}

TEST(DesktopEdit, TheProgramEndsWithStatusZero) {
  EDIT_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
