// A light moved through its library in the running program on the
// desktop, as a user does it: the program started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one) with its light library's folder
// set in its profile to an empty scratch folder.  File > New; the library
// dialog opened by its tool bar button, the lights tab chosen with the
// arrow key, Add to Library with the scene's light offered first, Return;
// the dialog closed.  File > New again, the library dialog again (it opens
// on the lights tab), Apply of the listed item.  The scenes saved before
// the add, after the second New and after the apply are read back: the
// item file is in the folder, and the applied scene holds one light more
// than the new one, of the item's name and the added light's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kCmdFileNew;
using desktop::kLeftButton;
using desktop::kSaveWait;
using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Pause;
using desktop::Rect;

constexpr UINT kTxtProfileName = 291;
// The tool bar button of the object library dialog.
constexpr UINT kCmdObjectLibrary = 32801;
constexpr char kLibraryCaption[] = "Object Libraries";
constexpr char kAddLightCaption[] = "Add Light to Library";
constexpr char kLightExt[] = ".LIT";
// The keysym of the right arrow key (X11/keysymdef.h).
constexpr unsigned long kRight = 0xFF53;
constexpr unsigned long kF4 = 0xFFC1;

struct Light {
  std::string name;
  FloatColor colour{};
};

// What a saved scene says about its lights.
struct Saved {
  bool read = false;
  std::string error;
  std::vector<Light> lights;
};

void CollectLights(SceneObject* o, std::vector<Light>* out) {
  for (; o; o = o->next) {
    if (o->type == kObjLight) {
      Light light;
      light.name.assign(reinterpret_cast<const char*>(o->name + 1), o->name[0]);
      if (auto* block = static_cast<LightBlock*>(EngGetAttachment(o, kAttachLight))) light.colour = block->colour;
      out->push_back(light);
    }
    CollectLights(o->firstChild, out);
  }
}

Saved ReadSaved(const std::string& path) {
  Saved out;
  out.read = desktop::LookAtSavedScene(path, &out.error,
                                       [&](SceneDoc doc) { CollectLights((*doc)->sceneRoot, &out.lights); });
  return out;
}

// The item files of a folder: its names ending in the light extension
// (the temporary file of an add excluded).
std::vector<std::string> ItemFiles(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, kLightExt) == 0 && name[0] != '~') out.push_back(name);
  }
  return out;
}

struct LibraryRun : desktop::Road {
  std::string folder;  // the light library's folder
  std::string profile;  // the profile's file name
  Saved before, fresh, applied;
  std::vector<std::string> items;  // the item files after the add
  std::string shownAtFailure;      // the program's windows when a step failed
  std::string afterApply;          // the program's windows after the apply
  int addBoxesAfterSecondPress = 0;  // add boxes shown after Add was pressed again
  std::string cameras;                // the camera library's default folder
  std::vector<std::string> starterCameras;  // its items once the dialog opened

  LibraryRun() { resourcesMissing = "the menu bar, the title or the profile's name in the resource library"; }

  std::string FailureDetail() const override { return " (windows:" + shownAtFailure + ")"; }

  bool Load() override {
    profile = Text(kTxtProfileName);
    return !profile.empty();
  }

  bool Configure(std::map<std::string, std::string>* env) override {
    const std::string config = (*env)["KINRA3D_CONFIG"];
    cameras = config + "/kinra3d/CAMERAS";
    folder = dir.file("lights");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::create_directories(config, error);
    // The light library's folder, as the page reads it at its start.
    std::ofstream ini(config + "/" + profile);
    ini << "[Lights]\nDefDir=" << folder << "\n";
    return true;
  }

  // The window of the program named `caption`, 0 when none is shown.
  unsigned long WindowNamed(xdrive::Driver& x, desktop::Program& program, const std::string& caption) {
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.name == caption) return w.id;
    return 0;
  }

  // Waits until the window named `caption` is shown and has the focus.
  bool FocusOn(xdrive::Driver& x, desktop::Program& program, const std::string& caption, unsigned long* id) {
    return xdrive::Driver::WaitFor(
        [&] {
          *id = WindowNamed(x, program, caption);
          return *id && x.Focus() == *id;
        },
        kStepWait);
  }

  // Waits until the frame has the focus again and no window is named
  // `caption`.
  bool BackToFrame(xdrive::Driver& x, desktop::Program& program, const std::string& caption, unsigned long frame) {
    if (xdrive::Driver::WaitFor([&] { return x.Focus() == frame && !WindowNamed(x, program, caption); }, kStepWait))
      return true;
    shownAtFailure = ShownWindows(x, program);
    return false;
  }

  // The names of the program's windows, for a failure's message.
  std::string ShownWindows(xdrive::Driver& x, desktop::Program& program) {
    std::string names;
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) names += " \"" + w.name + "\"";
    return names;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    std::map<UINT, Rect> buttons;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {kCmdObjectLibrary}, &buttons)) return;
    const Rect libraryButton = buttons[kCmdObjectLibrary];
    if (!SaveAndRead(x, bar, frame.id, "before.k3d", &before, ReadSaved)) return;

    // The add: the dialog opens on the cameras; the tab control has the
    // focus and the right arrow takes it to the lights.
    unsigned long library = 0, add = 0;
    if (!OpenLibrary(x, program, libraryButton, &library)) return;
    // The camera library's folder was made at its first use, with the
    // program's starter items in it.
    std::error_code listed;
    for (const auto& entry : std::filesystem::directory_iterator(cameras, listed))
      starterCameras.push_back(entry.path().filename().string());
    std::sort(starterCameras.begin(), starterCameras.end());
    x.Key(kRight);
    Pause(200);
    x.KeyWith(desktop::keys::kAlt, 'a');
    if (!FocusOn(x, program, kAddLightCaption, &add)) return (void)Fail("the add-light dialog after Alt+A on the lights tab");
    // The add box is modal over the library dialog: a click on the library
    // and its Alt+A again open no second box, and the box keeps the focus.
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == library) {
        x.MovePointer(w.x + 8, w.y + w.height - 8);
        Pause(100);
        x.PointerButton(kLeftButton, true);
        Pause(50);
        x.PointerButton(kLeftButton, false);
        x.MovePointer(1023, 767);
      }
    Pause(300);
    x.KeyWith(desktop::keys::kAlt, 'a');
    Pause(500);
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      addBoxesAfterSecondPress += w.name == kAddLightCaption;
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == add; }, kStepWait))
      return (void)Fail("the add-light dialog's focus after a click on the library dialog");
    // The first light offered is chosen and its name is the file name.
    x.Key(desktop::keys::kReturn);
    auto added = [&] {
      items = ItemFiles(folder);
      return !items.empty() && x.Focus() == library && !WindowNamed(x, program, kAddLightCaption);
    };
    if (!xdrive::Driver::WaitFor(added, kSaveWait)) return (void)Fail("the item file in the library folder after OK");
    x.Key(desktop::keys::kReturn);  // Close
    if (!BackToFrame(x, program, kLibraryCaption, frame.id)) return (void)Fail("the frame after closing the library");

    if (!AnotherScene(x, bar, frame.id, geometry)) return;
    if (!SaveAndRead(x, bar, frame.id, "fresh.k3d", &fresh, ReadSaved)) return;

    // The apply: the dialog opens on the lights tab chosen last, with the
    // first item selected.  Alt+P from inside the page turns Preview on
    // (and shows the item's movie), Alt+L presses Apply.
    if (!OpenLibrary(x, program, libraryButton, &library)) return;
    // A page's letters work from inside the page: Tab leaves the tab
    // control for the page's item list.
    x.Key(desktop::keys::kTab);
    Pause(200);
    x.KeyWith(desktop::keys::kAlt, 'p');
    Pause(300);
    x.KeyWith(desktop::keys::kAlt, 'l');
    Pause(500);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == library; }, kStepWait))
      return (void)Fail("the library dialog's focus after Apply");
    afterApply = ShownWindows(x, program);
    // Return in a page does nothing: Alt+F4 closes the dialog.
    x.KeyWith(desktop::keys::kAlt, kF4);
    if (!BackToFrame(x, program, kLibraryCaption, frame.id)) return (void)Fail("the frame after the apply");
    if (!SaveAndRead(x, bar, frame.id, "applied.k3d", &applied, ReadSaved)) return;
  }

  bool OpenLibrary(xdrive::Driver& x, desktop::Program& program, const Rect& button, unsigned long* library) {
    // On a busy machine a press can reach the bar before it has taken the
    // pointer's move: press again while no library dialog has come up (once
    // it is up it is modal, and further presses on the frame do nothing).
    for (int attempt = 0; attempt < 3; ++attempt) {
      x.MovePointer(button.centreX(), button.centreY());
      Pause(100);
      x.PointerButton(kLeftButton, true);
      Pause(50);
      x.PointerButton(kLeftButton, false);
      if (xdrive::Driver::WaitFor([&] { return WindowNamed(x, program, kLibraryCaption) != 0; }, 3000)) break;
    }
    if (!FocusOn(x, program, kLibraryCaption, library)) {
      shownAtFailure = ShownWindows(x, program);
      return Fail("the library dialog after its button");
    }
    x.MovePointer(1023, 767);
    return true;
  }

  // File > New; a question about the changed scene is answered No (the
  // add's render names its movie file in the document).  Once the program
  // has answered the keys (its windows and focus are on the server by
  // then), a question is up with the focus, or the frame keeps the focus
  // with the new scene.
  bool AnotherScene(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& geometry) {
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdFileNew, frame, false, &why)) return Fail(why);
    for (int round = 0; round < 2; ++round) {
      if (!desktop::Answered(x, frame, geometry)) return Fail("the program's answer after File > New");
      if (x.Focus() == frame) return true;
      x.Key('n');
    }
    return xdrive::Driver::WaitFor([&] { return x.Focus() == frame; }, kStepWait) ||
           Fail("the frame after File > New");
  }
};

#define LIBRARY_RUN(run) DESKTOP_ROAD(LibraryRun, run)

// A first start's camera library holds the program's starter camera moves.
TEST(DesktopLibraries, AFirstStartsCameraLibraryHoldsTheStarterMoves) {
  LIBRARY_RUN(run);
  EXPECT_EQ(run->starterCameras, (std::vector<std::string>{"Orbit.CAM", "Push In.CAM", "Rise.CAM"}));
}

// The add wrote one item file, named after one of the scene's lights; the
// add box stayed the only one while it ran.
TEST(DesktopLibraries, TheAddWritesOneItemNamedAfterTheScenesLight) {
  LIBRARY_RUN(run);
  EXPECT_EQ(run->addBoxesAfterSecondPress, 1) << "Add to Library pressed again under the open add box";
  ASSERT_TRUE(run->before.read) << run->before.error;
  ASSERT_FALSE(run->before.lights.empty());
  ASSERT_EQ(run->items.size(), 1u);
  const std::string stem = run->items[0].substr(0, run->items[0].size() - std::strlen(kLightExt));
  bool named = false;
  for (const Light& light : run->before.lights) named = named || light.name == stem;
  EXPECT_TRUE(named) << "item " << run->items[0];
}

// The apply into the new scene adds one light with the colour the added
// light had, named by the item (made unique in the scene: the new scene's
// own light has that name already, and the merge numbers the newcomer).
TEST(DesktopLibraries, TheApplyPutsALightOfThatNameAndColourIntoTheNewScene) {
  LIBRARY_RUN(run);
  ASSERT_TRUE(run->before.read && run->fresh.read && run->applied.read)
      << run->before.error << run->fresh.error << run->applied.error;
  ASSERT_EQ(run->items.size(), 1u);
  const std::string stem = run->items[0].substr(0, run->items[0].size() - std::strlen(kLightExt));
  const Light* added = nullptr;
  for (const Light& light : run->before.lights)
    if (light.name == stem) added = &light;
  ASSERT_NE(added, nullptr);
  std::string names;
  std::vector<const Light*> newcomers;
  for (const Light& light : run->applied.lights) {
    names += " \"" + light.name + "\"";
    bool old = false;
    for (const Light& was : run->fresh.lights) old = old || was.name == light.name;
    if (!old) newcomers.push_back(&light);
  }
  ASSERT_EQ(run->applied.lights.size(), run->fresh.lights.size() + 1) << "lights:" << names;
  ASSERT_EQ(newcomers.size(), 1u) << "lights:" << names << "; windows after the apply:" << run->afterApply;
  const Light& light = *newcomers[0];
  const bool itemName = light.name == stem || (light.name.compare(0, stem.size() + 1, stem + " ") == 0 &&
                                               light.name.size() > stem.size() + 1 &&
                                               light.name.find_first_not_of("0123456789", stem.size() + 1) ==
                                                   std::string::npos);
  EXPECT_TRUE(itemName) << light.name << " for the item " << stem;
  EXPECT_FLOAT_EQ(light.colour.red, added->colour.red);
  EXPECT_FLOAT_EQ(light.colour.green, added->colour.green);
  EXPECT_FLOAT_EQ(light.colour.blue, added->colour.blue);
}

}  // namespace
