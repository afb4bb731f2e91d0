// The surfaces palette in the running program on the desktop, as a user
// opens it: the program started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one), File > New, Object > New Text
// with "Hi" typed and OK (the new text is the selected object).  Until then
// the frame is the program's only window on the screen; View > Surfaces
// Palette brings up the palette as a top-level window of its own over the
// frame, drawn (its list of the scene's surfaces, its buttons); a double
// click on the list's first surface gives it to the text, as the scene
// saved with File > Save As and read back shows: once with the palette
// still active (Alt with the menu's letter there opens the frame's menu,
// as it does in the frame), once after a click on the frame's caption.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "platform/kernel/fileapi.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kLeftButton;
using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Pause;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kCmdSurfacesPalette = 32887;
// The palette's list items: 70 x 50 pixels, filled down each column.
constexpr int kItemWidth = 70, kItemHeight = 50;

// The palette's surface list: the tallest white box at least 60 pixels
// wide and 100 tall (the library combo above it is one line high).  False
// without one.
bool ListBox(const Image& image, desktop::Box* out) {
  constexpr uint32_t kWhite = 0xFFFFFF;
  constexpr int kWide = 60, kTall = 100;
  int top = -1, left = 0, right = 0;
  desktop::Box best;
  for (int y = 0; y <= image.height; ++y) {
    int run = 0, longest = 0, end = 0;
    if (y < image.height)
      for (int x = 0; x < image.width; ++x) {
        run = image.pixels[size_t(y) * size_t(image.width) + size_t(x)] == kWhite ? run + 1 : 0;
        if (run > longest) longest = run, end = x;
      }
    if (longest >= kWide) {
      if (top < 0) top = y, left = end - longest + 1, right = end + 1;
      continue;
    }
    if (top >= 0 && y - top >= kTall && y - top > best.bottom - best.top) best = desktop::Box{left, top, right, y};
    top = -1;
  }
  if (best.empty()) return false;
  *out = best;
  return true;
}

// The names a palette lists after its two fixed items: the scene's
// surfaces of kinds 0 and 3 but temporary blends.
std::set<std::string> Listed(Surface s) {
  std::set<std::string> names;
  for (; s; s = (*s)->next)
    if (((*s)->type == 0 || (*s)->type == 3) && (*s)->name[0] != 255) names.insert(testsupport::PName((*s)->name));
  return names;
}

struct PaletteRun : desktop::Road {
  unsigned long frameId = 0;
  int windowsBefore = -1;        // the program's shown top-level windows before the command
  bool paletteFound = false;     // a new top-level window of the program after it
  Rect frameRect;                // screen rectangles
  xdrive::TopWindow palette;
  int paletteColours = 0;        // distinct colours of its settled picture
  bool listFound = false;
  struct Saved {
    bool read = false;
    std::string error;
    std::string textSurface = "?";  // the text object's surface name ("" none, "-1" its parent's)
    std::set<std::string> listed;
    int textObjects = 0;
  } before, after, fromPalette;
  bool paletteActive = false;      // the palette had the focus after the double click

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    frameId = frame.id;
    std::string why;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views)) return;

    // Object > New Text, "Hi", OK: the new text is selected.
    if (!desktop::RunMenuCommand(x, bar, kCmdObjectNewText, frame.id, true, &why)) return (void)Fail(why);
    x.Type("Hi");
    x.Key(desktop::keys::kReturn);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the text dialog's closing");
    if (!Save(x, bar, frame.id, "before.k3d", &before)) return;
    windowsBefore = int(x.WindowsOf(program.pid()).size());

    // View > Surfaces Palette.
    if (!desktop::RunMenuCommand(x, bar, kCmdSurfacesPalette, frame.id, false, &why)) return (void)Fail(why);
    // A window of the program other than the frame, of a palette's size,
    // on the frame's right half (the View menu's popup, which goes as the
    // command runs, lies on its left).
    auto paletteUp = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id != frame.id && w.width >= 100 && w.height >= 100 &&
            w.x + w.width / 2 > frameRect.centreX()) {
          palette = w;
          return true;
        }
      return false;
    };
    paletteFound = xdrive::Driver::WaitFor(paletteUp, kStepWait);
    if (!paletteFound) return (void)Fail("the palette's window after View > Surfaces Palette");
    // The window is sized around its rollup as it comes up: each grab takes
    // the window as it is now.
    auto grab = [&](Image* out) {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == palette.id) palette = w;
      return x.Grab(palette.id, 0, 0, palette.width, palette.height, out);
    };
    Image picture;
    Pause(300);
    // On a busy machine two grabs can agree before the palette has drawn its
    // list: look again until the list shows.
    desktop::Box list;
    auto listShown = [&] { return desktop::Settled(grab, &picture) && ListBox(picture, &list); };
    listFound = xdrive::Driver::WaitFor(listShown, kStepWait);
    std::set<uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    paletteColours = int(colours.size());

    // A double click on an item of the list's first shown column (the list
    // shows the text's own surface, scrolled to it): its third row, or the
    // first when the column holds fewer.
    if (!listFound) return (void)Fail("the surface list in the palette");
    const int rows = (list.bottom - list.top) / kItemHeight;
    if (rows < 1) return (void)Fail("the surface list's rows");
    const int row = rows > 2 ? 2 : 0;
    const int px = palette.x + list.left + kItemWidth / 2;
    const int py = palette.y + list.top + row * kItemHeight + kItemHeight / 2;
    x.MovePointer(px, py);
    Pause(100);
    for (int i = 0; i < 2; ++i) {
      x.PointerButton(kLeftButton, true);
      Pause(30);
      x.PointerButton(kLeftButton, false);
      Pause(30);
    }
    Pause(300);
    // The palette active, File > Save As by its keys: Alt with the File
    // menu's letter opens the frame's menu from there.
    paletteActive = xdrive::Driver::WaitFor([&] { return x.Focus() != 0 && x.Focus() != frame.id; }, kStepWait);
    if (!paletteActive) return (void)Fail("the palette's focus after the double click");
    const unsigned long paletteFocus = x.Focus();
    const desktop::MenuKeys k = desktop::KeysFor(bar, kCmdFileSaveAs);
    if (!k.error.empty()) return (void)Fail(k.error);
    x.KeyWith(desktop::keys::kAlt, (unsigned char)k.title);
    for (unsigned long key : k.keys) x.Key(key);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() != 0 && x.Focus() != frame.id && x.Focus() != paletteFocus; },
                                 kStepWait))
      return (void)Fail("the Save As dialog after its keys in the palette" + desktop::ProgramWindows(x, program));
    const unsigned long saveDialog = x.Focus();
    const std::string palettePath = dir.file("palette.k3d");
    x.Type(palettePath);
    x.Key(desktop::keys::kReturn);
    auto saved = [&] {
      return x.Focus() != saveDialog && GetFileAttributesA(palettePath.c_str()) != INVALID_FILE_ATTRIBUTES;
    };
    if (!xdrive::Driver::WaitFor(saved, desktop::kSaveWait)) return (void)Fail("the save of palette.k3d");
    Read(palettePath, &fromPalette);
    // Back to the frame by its caption, then save.
    x.MovePointer(frameRect.left + frameRect.width() / 2, frameRect.top + 8);
    Pause(100);
    x.PointerButton(kLeftButton, true);
    Pause(30);
    x.PointerButton(kLeftButton, false);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the frame's focus after a click on its caption");
    if (!Save(x, bar, frame.id, "after.k3d", &after)) return;
    Exit(x, program, bar, frame.id);
  }

  // File > Save As; then the file read back.
  bool Save(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& name, Saved* out) {
    std::string path;
    if (!SaveAs(x, bar, frame, name, &path)) return false;
    Read(path, out);
    return true;
  }

  // A saved scene read back.
  static void Read(const std::string& path, Saved* out) {
    out->read = desktop::LookAtSavedScene(path, &out->error, [&](SceneDoc doc) {
      out->listed = Listed(DocGetSurfaces(doc));
      for (SceneObject* o = (*doc)->sceneRoot; o; o = o->next)
        if (o->type == kObjText && ++out->textObjects == 1) {
          if (!o->surface) {
            out->textSurface = "";
          } else if (o->surface == kEngInheritSurface) {
            out->textSurface = "-1";
          } else {
            out->textSurface = testsupport::PName((*o->surface)->name);
          }
        }
    });
  }
};

#define PALETTE_RUN(run) DESKTOP_ROAD(PaletteRun, run)

// Nothing but the frame until the command; then the palette, a window of
// its own, sized for its list and buttons, over the frame.
TEST(DesktopPalette, TheCommandShowsThePaletteAsAWindowOverTheFrame) {
  PALETTE_RUN(run);
  EXPECT_EQ(run->windowsBefore, 1) << "no palette at start-up";
  ASSERT_TRUE(run->paletteFound);
  EXPECT_GE(run->palette.width, 120);
  EXPECT_GE(run->palette.height, 150);
  EXPECT_GE(run->palette.x, run->frameRect.left);
  EXPECT_GE(run->palette.y, run->frameRect.top);
  EXPECT_LE(run->palette.x + run->palette.width, run->frameRect.right);
  EXPECT_LE(run->palette.y + run->palette.height, run->frameRect.bottom);
}

// Drawn: a caption, a list with its names, buttons; not one flat colour.
TEST(DesktopPalette, ThePaletteIsDrawn) {
  PALETTE_RUN(run);
  EXPECT_GE(run->paletteColours, 4);
  EXPECT_TRUE(run->listFound);
}

// The double-clicked item is another of the scene's surfaces than the
// text's (the list is scrolled to the text's own): the text has it now.
TEST(DesktopPalette, ADoubleClickedSurfaceGoesToTheSelectedText) {
  PALETTE_RUN(run);
  ASSERT_TRUE(run->before.read) << run->before.error;
  ASSERT_TRUE(run->after.read) << run->after.error;
  EXPECT_EQ(run->before.textObjects, 1);
  EXPECT_EQ(run->after.textObjects, 1);
  ASSERT_TRUE(run->before.listed.count(run->before.textSurface)) << run->before.textSurface;
  EXPECT_NE(run->after.textSurface, run->before.textSurface);
  EXPECT_TRUE(run->after.listed.count(run->after.textSurface)) << run->after.textSurface;
  EXPECT_EQ(run->after.listed, run->before.listed) << "no surface made or lost";
}

// Alt with a letter in the active palette opens the frame's menu: Save As
// from there keeps the surface the double click gave.
TEST(DesktopPalette, TheFramesMenuOpensFromTheActivePalette) {
  PALETTE_RUN(run);
  ASSERT_TRUE(run->paletteActive);
  ASSERT_TRUE(run->fromPalette.read) << run->fromPalette.error;
  EXPECT_EQ(run->fromPalette.textSurface, run->after.textSurface);
}

TEST(DesktopPalette, TheProgramEndsWithStatusZero) {
  PALETTE_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
