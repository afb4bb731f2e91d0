// The outline workshop in the running program on the desktop, as a user
// reaches it: the program started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one), File > New, the extrusion tool
// clicked on the tool bar, a click in the first view makes an extruded
// object, the selection tools' button, a double click on the object opens
// the workshop's frame in the scene frame's place, the rectangle tool from
// its menu, a drag in the 2D pane draws a rectangle, Workshop > OK brings the
// scene frame back, File > Save As.  The scene saved after OK holds one more
// contour of five corner points in the object's section than the one saved
// before the double click.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "engine/contour.h"
#include "engine/object.h"
#include "engine/outline.h"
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
constexpr UINT kShopTemplateMenu = 130;
constexpr UINT kShopCmdRectangle = 32851;
constexpr UINT kShopCmdOk = 32935;

void Pause(int ms) { usleep(useconds_t(ms) * 1000); }

// What a saved scene says about the workshop's edit.
struct Saved {
  bool read = false;
  std::string error;
  int32_t extrusions = 0;
  int32_t sectionContours = -1;  // of the extruded object's outline
  int32_t fiveCornerContours = 0;
};

void Inspect(SceneObject* o, Saved* out) {
  for (; o; o = o->next) {
    if (o->type == kObjExtrude && ++out->extrusions == 1) {
      Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
      if (outline) {
        out->sectionContours = 0;
        for (const Contour* c = EngOutlineChain(outline, kChainCross); c; c = c->next) {
          if (c->pointCount <= 0) continue;
          ++out->sectionContours;
          bool corners = c->pointCount == 5;
          const ContourPoint* p = c->first;
          for (int32_t i = 0; corners && i < c->pointCount; ++i, p = p->next) corners = p->kind == kPointCorner;
          if (corners) ++out->fiveCornerContours;
        }
      }
    }
    Inspect(o->firstChild, out);
  }
}

Saved ReadSaved(const std::string& path) {
  Saved out;
  const unsigned char name[] = "\x05Saved";
  SceneDoc doc = testsupport::ReadSceneChunk(path, name, &out.error);
  if (!doc) return out;
  out.read = true;
  Inspect((*doc)->sceneRoot, &out);
  DocDispose(doc);
  return out;
}

struct ShopRun {
  std::string failure;
  testsupport::ScratchDir dir;
  std::string output;
  int exitStatus = -2;
  std::string servicesError;
  std::string shopTitle;
  bool sceneHiddenWhileOpen = false;
  Saved made, saved;

  bool Fail(const std::string& step) {
    failure = step;
    return false;
  }

  void Run(const char* display) {
    xdrive::Driver x;
    if (!x.Open(display) || !x.HasTest()) return (void)Fail("the display or its XTest extension");
    HMODULE resources = LoadLibraryA(testsupport::ResourceFile());
    HMENU bar = resources ? LoadMenuA(resources, MAKEINTRESOURCEA(kSceneTemplateMenu)) : nullptr;
    HMENU shopBar = resources ? LoadMenuA(resources, MAKEINTRESOURCEA(kShopTemplateMenu)) : nullptr;
    char title[256] = "";
    if (resources) LoadStringA(resources, kTxtAppTitle, title, sizeof title);
    if (bar && shopBar && title[0]) {
      Drive(x, display, bar, shopBar, title);
    } else {
      Fail("the menu bars or the title in the resource library");
    }
    if (bar) DestroyMenu(bar);
    if (shopBar) DestroyMenu(shopBar);
    if (resources) FreeLibrary(resources);
  }

  void Drive(xdrive::Driver& x, const char* display, HMENU bar, HMENU shopBar, const std::string& title) {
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
    setenv("KINRA3D_CONFIG", dir.file("config-test").c_str(), 1);
    if (!DesktopStartServices(&servicesError)) servicesError = "services: " + servicesError;
    Steps(x, program, bar, shopBar, title, geometry);
    output = program.Output();
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, HMENU shopBar, const std::string& title,
             const std::string& geometry) {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    std::map<UINT, Rect> buttons;
    if (!xdrive::Driver::WaitFor([&] { return desktop::ReadGeometry(geometry, &frameRect, &views); }, kStartWait))
      return (void)Fail("the geometry file");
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
    auto shown = [&] {
      return desktop::ReadGeometry(geometry, &frameRect, &views, nullptr, &buttons) && views.count(1) &&
             views[1].width() > 0 && buttons.count(kCmdExtrusionTool) && buttons.count(kCmdSelectionTools);
    };
    if (!xdrive::Driver::WaitFor(shown, kStepWait)) return (void)Fail("the first view and the tool's button");
    const Rect view = views[1], tool = buttons[kCmdExtrusionTool], arrow = buttons[kCmdSelectionTools];
    auto grab = [&](const Rect& r, Image* out) {
      return x.Grab(frame.id, r.left - frame.x, r.top - frame.y, r.width(), r.height(), out);
    };
    Image emptyView, viewNow;
    if (!desktop::Settled([&](Image* out) { return grab(view, out); }, &emptyView))
      return (void)Fail("a settled grab of the empty view");
    if (!ChooseTool(x, tool, grab)) return (void)Fail("the extrusion tool's button after the click");
    x.MovePointer(view.centreX(), view.centreY());
    Pause(100);
    Click(x);
    if (!xdrive::Driver::WaitFor([&] { return grab(view, &viewNow) && viewNow.Differences(emptyView) > 0; }, kStepWait))
      return (void)Fail("the view after the click with the tool");
    if (!Save(x, bar, frame.id, "made.k3d", &made)) return;
    if (!ChooseTool(x, arrow, grab)) return (void)Fail("the selection tools' button after the click");

    // A double click on the new object: the workshop's frame comes up,
    // titled with the object's name in brackets.
    x.MovePointer(view.centreX(), view.centreY());
    Pause(300);
    Click(x);
    Pause(60);
    Click(x);
    xdrive::TopWindow shop;
    auto shopThere = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (!w.name.empty() && w.name[0] == '[' && w.width > 100) {
          shop = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(shopThere, kStepWait)) {
      std::string names;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) names += " '" + w.name + "'";
      return (void)Fail("the workshop's frame after the double click; the program's windows:" + names);
    }
    shopTitle = shop.name;
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == shop.id; }, kStepWait))
      return (void)Fail("the workshop's focus");
    sceneHiddenWhileOpen = true;
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == frame.id) sceneHiddenWhileOpen = false;

    // The rectangle tool from the workshop's menu; a drag in the 2D pane.
    if (!desktop::RunMenuCommand(x, shopBar, kShopCmdRectangle, shop.id, false, &why)) return (void)Fail(why);
    Pause(300);
    const int cx = shop.x + shop.width / 4, cy = shop.y + shop.height / 2;
    x.MovePointer(cx - 40, cy - 30);
    Pause(200);
    x.PointerButton(kLeftButton, true);
    Pause(200);
    for (int step = 1; step <= 10; ++step) {
      x.MovePointer(cx - 40 + step * 8, cy - 30 + step * 6);
      Pause(40);
    }
    Pause(300);
    x.PointerButton(kLeftButton, false);
    Pause(500);

    // OK: the scene frame comes back.
    if (!desktop::RunMenuCommand(x, shopBar, kShopCmdOk, shop.id, false, &why)) return (void)Fail(why);
    auto sceneBack = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == frame.id) return true;
      return false;
    };
    if (!xdrive::Driver::WaitFor(sceneBack, kStepWait)) {
      std::string names;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) names += " '" + w.name + "'";
      return (void)Fail("the scene frame after OK; the program's windows:" + names);
    }
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the scene frame's focus after OK");
    if (!Save(x, bar, frame.id, "edited.k3d", &saved)) return;
    if (!desktop::RunMenuCommand(x, bar, kCmdAppExit, frame.id, false, &why)) return (void)Fail(why);
    if (!program.Wait(kStepWait, &exitStatus)) return (void)Fail("the end after File > Exit");
  }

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

  bool Save(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& name, Saved* out) {
    const std::string path = dir.file(name);
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdFileSaveAs, frame, true, &why)) return Fail(why);
    x.Type(path);
    x.Key(desktop::keys::kReturn);
    auto there = [&] { return x.Focus() == frame && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
    if (!xdrive::Driver::WaitFor(there, kSaveWait)) return Fail("the save of " + name);
    *out = ReadSaved(path);
    return true;
  }
};

std::unique_ptr<ShopRun> gRun;

ShopRun* TheRun() {
  const char* display = std::getenv("KINRA_TEST_DISPLAY");
  if (!display || !*display) return nullptr;
  if (!gRun) {
    gRun = std::make_unique<ShopRun>();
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

#define SHOP_RUN(run)                                                                         \
  ShopRun* run = TheRun();                                                                   \
  if (!run) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";                          \
  ASSERT_TRUE(run->failure.empty()) << "failed at: " << run->failure << "\n" << run->output; \
  ASSERT_TRUE(run->servicesError.empty()) << run->servicesError

TEST(DesktopShop, TheDoubleClickOpensTheWorkshopInTheSceneFramesPlace) {
  SHOP_RUN(run);
  EXPECT_EQ(run->shopTitle.rfind("[", 0), 0u) << run->shopTitle;
  EXPECT_NE(run->shopTitle.find("] - "), std::string::npos) << run->shopTitle;
  EXPECT_TRUE(run->sceneHiddenWhileOpen);
}

TEST(DesktopShop, TheSavedObjectHoldsTheRectangleAsItsSection) {
  SHOP_RUN(run);
  ASSERT_TRUE(run->made.read && run->saved.read) << run->made.error << run->saved.error;
  ASSERT_EQ(run->saved.extrusions, 1);
  // One more contour in the section, of five corner points.
  EXPECT_EQ(run->saved.sectionContours, std::max(run->made.sectionContours, 0) + 1);
  EXPECT_EQ(run->saved.fiveCornerContours, run->made.fiveCornerContours + 1);
}

TEST(DesktopShop, TheProgramEndsWithStatusZero) {
  SHOP_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
