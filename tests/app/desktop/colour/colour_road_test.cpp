// The colour dialog in the running program on the desktop, as a user
// reaches it from a dialog's colour picker: the program started on the
// virtual X server (KINRA_TEST_DISPLAY; skipped without one), File > New,
// View > Surfaces Editor..., New (Alt+N) makes a surface whose colour can
// be edited, a click on its colour picker opens the picker's popup, a
// click on the popup's More button opens the colour dialog on the
// picker's colour, a click on a face of the RGB cube chooses the colour
// shown there, Return (OK) gives it to the picker, Return closes the
// surfaces dialog, File > Save As.  The saved scene holds a surface of
// that colour.  The colour dialog's picture after the click is kept
// beside the test's results (colour-dialog.bmp in its working folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/surface.h"
#include "platform/user/menu.h"
#include "scene/document.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"

namespace {

using desktop::kStepWait;
using desktop::Pause;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kCmdSurfacesEditor = 32872;
// The surfaces dialog (template 222) and its colour picker; the colour
// dialog (template 14337) and its colour control, which shows the RGB
// cube for an RGB colour.
constexpr UINT kSurfacesTemplate = 222;
constexpr int kSurfaceColourItem = 1088;
constexpr int kSurfaceListItem = 1077;
constexpr UINT kColourTemplate = 14337;
constexpr int kColourControlItem = 76;
const char kSurfacesCaption[] = "Surfaces";
const char kColourCaption[] = "Colour";
const char kPictureFile[] = "colour-dialog.bmp";

int Red(uint32_t p) { return int(p >> 16 & 0xFF); }
int Green(uint32_t p) { return int(p >> 8 & 0xFF); }
int Blue(uint32_t p) { return int(p & 0xFF); }
int Distance(uint32_t a, uint32_t b) {
  return std::abs(Red(a) - Red(b)) + std::abs(Green(a) - Green(b)) + std::abs(Blue(a) - Blue(b));
}

// A pixel of a face of the RGB cube: one component 0, the others not
// (each face holds the colours with one component 0).
bool CubeFace(uint32_t p) {
  const int r = Red(p), g = Green(p), b = Blue(p);
  const int zeros = (r == 0) + (g == 0) + (b == 0);
  return zeros == 1 && r + g + b > 120;
}

// The point of the control's picture nearest its middle whose colour is
// far from `avoid` and lies inside a face, away from the face's edges and
// the markers (every pixel around it is of a face too, and close to it).
bool CubePoint(const Image& control, uint32_t avoid, int* px, int* py) {
  long best = -1;
  const int margin = 4;
  for (int y = margin; y < control.height - margin; ++y)
    for (int x = margin; x < control.width - margin; ++x) {
      const uint32_t p = control.pixels[size_t(y) * size_t(control.width) + size_t(x)];
      if (!CubeFace(p) || Distance(p, avoid) < 150) continue;
      bool inside = true;
      for (int dy = -margin; dy <= margin && inside; ++dy)
        for (int dx = -margin; dx <= margin && inside; ++dx) {
          const uint32_t q = control.pixels[size_t(y + dy) * size_t(control.width) + size_t(x + dx)];
          inside = CubeFace(q) && Distance(p, q) < 60;
        }
      if (!inside) continue;
      const long d = long(x - control.width / 2) * (x - control.width / 2) +
                     long(y - control.height / 2) * (y - control.height / 2);
      if (best < 0 || d < best) {
        best = d;
        *px = x;
        *py = y;
      }
    }
  return best >= 0;
}

struct ColourRun : desktop::Road {
  uint32_t before = 0;   // the picker's colour after New
  uint32_t clicked = 0;  // the cube's colour under the click
  uint32_t after = 0;    // the picker's colour after the colour dialog's OK
  bool popupSeen = false;
  bool pictureKept = false;
  std::string picturePath;
  bool savedRead = false;
  std::string savedError;
  std::vector<FloatColor> savedColours;

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views)) return;
    std::string why;
    Rect pickerAt, listAt, okAt, cubeAt;
    if (!desktop::DialogItemRect(kSurfacesTemplate, kSurfaceColourItem, &pickerAt, &why) ||
        !desktop::DialogItemRect(kSurfacesTemplate, kSurfaceListItem, &listAt, &why) ||
        !desktop::DialogItemRect(kSurfacesTemplate, IDOK, &okAt, &why) ||
        !desktop::DialogItemRect(kColourTemplate, kColourControlItem, &cubeAt, &why))
      return (void)Fail(why);

    // The surfaces dialog, with the focus.
    if (!desktop::RunMenuCommand(x, bar, kCmdSurfacesEditor, frame.id, true, &why)) return (void)Fail(why);
    xdrive::TopWindow surfaces;
    if (!xdrive::Driver::WaitFor([&] { return Focused(x, program, kSurfacesCaption, &surfaces); }, kStepWait))
      return (void)Fail("the surfaces dialog with the focus");
    auto grabPicker = [&](Image* out) {
      return x.Grab(surfaces.id, pickerAt.left, pickerAt.top, pickerAt.width(), pickerAt.height(), out);
    };
    auto grabList = [&](Image* out) {
      return x.Grab(surfaces.id, listAt.left, listAt.top, listAt.width(), listAt.height(), out);
    };
    Image list, picker;
    if (!desktop::Settled(grabList, &list)) return (void)Fail("a settled grab of the surfaces' list");

    // New: a surface of its own, added to the list and selected, whose
    // colour can be edited (the picker is enabled).
    x.KeyWith(desktop::keys::kAlt, 'n');
    Image now;
    if (!xdrive::Driver::WaitFor([&] { return grabList(&now) && now.Differences(list) > 0; }, kStepWait))
      return (void)Fail("the surfaces' list after New");
    // The picker enabled for the new surface: painted after the list, once
    // the dialog's loop answers.
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after New");
    if (!desktop::StillFor(grabPicker, &picker)) return (void)Fail("a settled grab of the colour picker");
    before = desktop::MostCommonColour(picker);

    // A click on the picker: its popup (a window of its own under it).
    x.MovePointer(surfaces.x + pickerAt.centreX(), surfaces.y + pickerAt.centreY());
    Pause(100);
    desktop::Click(x);
    xdrive::TopWindow popup;
    auto popupThere = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id != frame.id && w.id != surfaces.id && w.name != kSurfacesCaption) {
          popup = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(popupThere, kStepWait)) return (void)Fail("the picker's popup after the click" + desktop::ProgramWindows(x, program));
    popupSeen = true;
    Image popupPicture;
    auto grabPopup = [&](Image* out) { return x.Grab(popup.id, 0, 0, popup.width, popup.height, out); };
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer with the popup shown");
    if (!desktop::Settled(grabPopup, &popupPicture)) return (void)Fail("a settled grab of the popup");

    // Its More button runs along its bottom.
    x.MovePointer(popup.x + popup.width / 2, popup.y + popup.height - 10);
    Pause(100);
    desktop::Click(x);
    desktop::PointerToCorner(x);
    xdrive::TopWindow colour;
    if (!xdrive::Driver::WaitFor([&] { return Focused(x, program, kColourCaption, &colour); }, kStepWait))
      return (void)Fail("the colour dialog with the focus after More" + desktop::ProgramWindows(x, program));
    auto grabCube = [&](Image* out) {
      return x.Grab(colour.id, cubeAt.left, cubeAt.top, cubeAt.width(), cubeAt.height(), out);
    };
    // On a busy machine the dialog may hold still for a moment before its
    // colour control has drawn the cube: look again until a face shows.
    Image cube;
    int cx = 0, cy = 0;
    auto cubeShown = [&] { return desktop::StillFor(grabCube, &cube) && CubePoint(cube, before, &cx, &cy); };
    if (!xdrive::Driver::WaitFor(cubeShown, kStepWait)) return (void)Fail("a face of the RGB cube in the colour control");
    clicked = cube.pixels[size_t(cy) * size_t(cube.width) + size_t(cx)];

    // A click on the face chooses the colour shown there.
    x.MovePointer(colour.x + cubeAt.left + cx, colour.y + cubeAt.top + cy);
    Pause(100);
    desktop::Click(x);
    desktop::PointerToCorner(x);
    if (!xdrive::Driver::WaitFor([&] { return grabCube(&now) && now.Differences(cube) > 0; }, kStepWait))
      return (void)Fail("the cube after the click");
    // The colour dialog's loop (its owner the surfaces dialog) answers too.
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the click on the cube");
    // The dialog's picture: the part of it on the screen (a dialog centred
    // on its owner may reach past the screen's edge by its frame).
    int screenWidth = 0, screenHeight = 0;
    x.ScreenSize(&screenWidth, &screenHeight);
    const int left = std::max(0, -colour.x), top = std::max(0, -colour.y);
    const int right = std::min(colour.width, screenWidth - colour.x);
    const int bottom = std::min(colour.height, screenHeight - colour.y);
    Image dialog;
    auto grabDialog = [&](Image* out) { return x.Grab(colour.id, left, top, right - left, bottom - top, out); };
    if (!desktop::StillFor(grabDialog, &dialog)) return (void)Fail("a settled grab of the colour dialog");
    picturePath = kPictureFile;
    pictureKept = xdrive::WriteBmp(dialog, picturePath);

    // OK (Return): the picker shows the colour.
    x.Key(desktop::keys::kReturn);
    if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, colour.id) && x.Focus() == surfaces.id; }, kStepWait))
      return (void)Fail("the surfaces dialog's focus after the colour dialog's OK");
    if (!xdrive::Driver::WaitFor([&] { return grabPicker(&now) && now.Differences(picker) > 0; }, kStepWait))
      return (void)Fail("the colour picker after the colour dialog's OK");
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the colour dialog's OK");
    if (!desktop::Settled(grabPicker, &picker)) return (void)Fail("a settled grab of the picker after OK");
    after = desktop::MostCommonColour(picker);

    // A click on the surfaces dialog's OK (with an edit made, Return would
    // press Apply, the default button then); the scene saved.
    x.MovePointer(surfaces.x + okAt.centreX(), surfaces.y + okAt.centreY());
    Pause(100);
    desktop::Click(x);
    if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, surfaces.id) && x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the frame's focus after the surfaces dialog's OK" + desktop::ProgramWindows(x, program));
    std::string path;
    if (!SaveAs(x, bar, frame.id, "coloured.k3d", &path)) return;
    savedRead = desktop::LookAtSavedScene(path, &savedError, [&](SceneDoc doc) {
      for (Surface s = DocGetSurfaces(doc); s; s = (*s)->next) {
        FloatColor c{};
        EngGetSurfaceColor(s, &c);
        savedColours.push_back(c);
      }
    });
    Exit(x, program, bar, frame.id);
  }

  // The top-level window of the program named `caption` that has the focus.
  bool Focused(xdrive::Driver& x, desktop::Program& program, const char* caption, xdrive::TopWindow* out) {
    const unsigned long focus = x.Focus();
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == focus && w.name == caption) {
        *out = w;
        return true;
      }
    return false;
  }

};

#define COLOUR_RUN(run) DESKTOP_ROAD(ColourRun, run)

// The picker's popup comes up under the click, and its More button opens
// the colour dialog; a picture of the dialog is kept.
TEST(DesktopColour, ThePickersMoreButtonOpensTheColourDialog) {
  COLOUR_RUN(run);
  EXPECT_TRUE(run->popupSeen);
  EXPECT_TRUE(run->pictureKept) << run->picturePath;
}

// The colour under the click in the cube becomes the picker's colour with
// the dialog's OK, and the surface's in the saved scene.
TEST(DesktopColour, TheCubesColourReachesThePickerAndTheSurface) {
  COLOUR_RUN(run);
  EXPECT_GE(Distance(run->before, run->clicked), 150);
  EXPECT_LE(Distance(run->after, run->clicked), 3) << std::hex << run->after << " " << run->clicked;
  ASSERT_TRUE(run->savedRead) << run->savedError;
  bool found = false;
  for (const FloatColor& c : run->savedColours)
    found = found || (std::abs(c.red * 255 - Red(run->clicked)) <= 1.5f &&
                      std::abs(c.green * 255 - Green(run->clicked)) <= 1.5f &&
                      std::abs(c.blue * 255 - Blue(run->clicked)) <= 1.5f);
  EXPECT_TRUE(found) << "no surface of the clicked colour among " << run->savedColours.size();
}

TEST(DesktopColour, TheProgramEndsWithStatusZero) {
  COLOUR_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
