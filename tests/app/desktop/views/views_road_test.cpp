// The views dialog in the running program on the desktop, as a user works
// it: the program started on the virtual X server (KINRA_TEST_DISPLAY;
// skipped without one), File > New, View > Views... opens the dialog for
// the current view, Tab twice reaches the eye's X field, a new value is
// typed and Return presses OK; then Control+Z.  The scene is saved (File > Save
// As) before the dialog, after it and after the Undo, and the three files
// are read back: OK moved the view's eye to the typed X and nothing else
// of it, one Undo put the scene back exactly as it was.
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
#include "platform/kernel/fileapi.h"
#include "platform/resource/libloader.h"
#include "platform/user/menu.h"
#include "render/view.h"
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

constexpr UINT kTxtAppTitle = 57344;
constexpr UINT kSceneTemplateMenu = 129;
constexpr UINT kCmdFileNew = 57600;
constexpr UINT kCmdViewsDialog = 32803;
constexpr unsigned long kBackSpace = 0xFF08;
constexpr unsigned long kTab = 0xFF09;
// The typed eye X: a value no new scene's view has, with a fraction the
// field's three decimals keep exactly in a float.
constexpr const char* kTypedEyeX = "123.5";
constexpr float kTypedEyeXValue = 123.5f;

// What a saved scene says about its views.
struct SavedView {
  std::string name;
  int16_t kind = 0;
  DisplaySettings display{};
};

struct Saved {
  bool read = false;
  std::string error;
  std::vector<SavedView> views;  // in list order
  std::vector<uint8_t> stream;   // the scene stream of the file's SCNE chunk, after its header
};

Saved ReadSaved(const std::string& path) {
  Saved out;
  const unsigned char name[] = "\x05Saved";
  SceneDoc doc = testsupport::ReadSceneChunk(path, name, &out.error);
  if (!doc) return out;
  out.read = true;
  for (View3D* v = (*doc)->views; v; v = v->next) {
    SavedView s;
    s.name = testsupport::PName(v->name);
    s.kind = v->kind;
    s.display = v->display;
    out.views.push_back(s);
  }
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

struct ViewsRun {
  std::string failure;
  testsupport::ScratchDir dir;
  std::string output;
  int exitStatus = -2;
  std::string servicesError;
  Saved before, edited, undone;
  std::string dialogTitle;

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
    Rect frameRect;
    std::map<int, Rect> views;
    if (!xdrive::Driver::WaitFor([&] { return desktop::ReadGeometry(geometry, &frameRect, &views); }, kStartWait))
      return (void)Fail("the geometry file");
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
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdFileNew, frame.id, false, &why)) return (void)Fail(why);
    auto shown = [&] { return desktop::ReadGeometry(geometry, &frameRect, &views) && views.count(1) && views[1].width() > 0; };
    if (!xdrive::Driver::WaitFor(shown, kStepWait)) return (void)Fail("the first view after File > New");
    if (!Save(x, bar, frame.id, "before.k3d", &before)) return;

    // View > Views...: the dialog opens with the focus on its combo of
    // views; Tab goes to the tab control, Tab again to the page's first
    // field, the eye's X, whose text the typed value replaces; Return is
    // the dialog's OK.
    if (!desktop::RunMenuCommand(x, bar, kCmdViewsDialog, frame.id, true, &why)) return (void)Fail(why);
    const unsigned long dialog = x.Focus();
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == dialog) dialogTitle = w.name;
    x.Key(kTab);
    x.Key(kTab);
    x.Key(desktop::keys::kEnd);
    for (int i = 0; i < 16; ++i) x.Key(kBackSpace);
    x.Type(kTypedEyeX);
    x.Key(desktop::keys::kReturn);
    auto closed = [&] {
      if (x.Focus() != frame.id) return false;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == dialog) return false;
      return true;
    };
    if (!xdrive::Driver::WaitFor(closed, kStepWait)) return (void)Fail("the views dialog's end after Return");
    if (!Save(x, bar, frame.id, "edited.k3d", &edited)) return;

    // Control+Z: the frame's Undo key.
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the frame's focus before Undo");
    x.KeyWith(desktop::keys::kControl, 'z');
    if (!Save(x, bar, frame.id, "undone.k3d", &undone)) return;

    if (!desktop::RunMenuCommand(x, bar, kCmdAppExit, frame.id, false, &why)) return (void)Fail(why);
    if (!program.Wait(kStepWait, &exitStatus)) return (void)Fail("the end after File > Exit");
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

std::unique_ptr<ViewsRun> gRun;

ViewsRun* TheRun() {
  const char* display = std::getenv("KINRA_TEST_DISPLAY");
  if (!display || !*display) return nullptr;
  if (!gRun) {
    gRun = std::make_unique<ViewsRun>();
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

#define VIEWS_RUN(run)                                                                     \
  ViewsRun* run = TheRun();                                                                \
  if (!run) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";                        \
  ASSERT_TRUE(run->failure.empty()) << "failed at: " << run->failure << "\n" << run->output; \
  ASSERT_TRUE(run->servicesError.empty()) << run->servicesError;                           \
  ASSERT_TRUE(run->before.read && run->edited.read && run->undone.read)                    \
      << run->before.error << run->edited.error << run->undone.error;                      \
  ASSERT_FALSE(run->before.views.empty())

// The dialog edits the head of the view list: OK writes the typed X to its
// eye, keeps Y and Z, and changes no other view.
TEST(DesktopViews, OkMovesTheCurrentViewsEyeToTheTypedX) {
  VIEWS_RUN(run);
  ASSERT_EQ(run->edited.views.size(), run->before.views.size());
  const SavedView& was = run->before.views[0];
  const SavedView& now = run->edited.views[0];
  EXPECT_EQ(now.name, was.name);
  ASSERT_NE(was.display.origin.x, kTypedEyeXValue) << "the new scene's view already has the typed eye";
  EXPECT_EQ(now.display.origin.x, kTypedEyeXValue) << "in the dialog \"" << run->dialogTitle << "\"";
  EXPECT_EQ(now.display.origin.y, was.display.origin.y);
  EXPECT_EQ(now.display.origin.z, was.display.origin.z);
  EXPECT_EQ(std::memcmp(&now.display.angles, &was.display.angles, sizeof(Vec3)), 0);
  for (size_t i = 1; i < run->before.views.size(); ++i)
    EXPECT_EQ(std::memcmp(&run->edited.views[i].display, &run->before.views[i].display, sizeof(DisplaySettings)), 0)
        << run->before.views[i].name;
  EXPECT_NE(run->edited.stream, run->before.stream);
}

TEST(DesktopViews, OneUndoPutsTheSceneBackAsItWasBeforeTheDialog) {
  VIEWS_RUN(run);
  ASSERT_EQ(run->undone.views.size(), run->before.views.size());
  for (size_t i = 0; i < run->before.views.size(); ++i)
    EXPECT_EQ(std::memcmp(&run->undone.views[i].display, &run->before.views[i].display, sizeof(DisplaySettings)), 0)
        << run->before.views[i].name;
  EXPECT_EQ(run->undone.stream, run->before.stream);
}

TEST(DesktopViews, TheProgramEndsWithStatusZero) {
  VIEWS_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
