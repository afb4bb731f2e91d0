// No redraw leftover in the running program on the desktop, as a user meets
// it: the program started on the virtual X server (KINRA_TEST_DISPLAY;
// skipped without one), File > New, an extrusion made with its tool by a
// click in the Top view, a light made there with the light tool (it is
// selected), Object > Align to Object... with the extrusion chosen in the
// picker (the second of its names, after the camera's), then Control+Z and
// Control+Y.  After each the selection's marks are watched blinking (they
// must lie around what the view draws: a mark left at the light's old
// place is a white copy of it there), the selection is dropped by a click
// on the view's empty corner, and the Top view's pixels are taken; F5
// draws every view again, and the Top view's pixels then are the same.
// Then View > Smooth for the Camera view and File > Save As, whose render
// draws in the Camera view: after it the Top and Camera views are as F5
// draws them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/shell/sceneframe.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kCmdExtrusionTool;
using desktop::kCmdSelectionTools;
using desktop::kStepWait;
using desktop::Pause;
using desktop::ProgramState;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kCmdLightTool = 32929;
constexpr UINT kCmdAlign = 32785;
constexpr unsigned long kF5 = 0xFFC2;
constexpr unsigned long kHome = 0xFF50;
constexpr UINT kCmdSmooth = 32786;

// The view's title strip: it shows which view is current, not the scene.
constexpr int kTitleRows = 16;

// After a step: the selection's marks seen blinking in the Top view, how
// many of their pixels lie away from anything the view draws (a mark of
// the object where it no longer is), and the view's pixels once nothing
// is selected, against those after F5.
struct Compared {
  std::string step;
  bool taken = false;
  long marks = 0, stray = 0;
  long differ = -1;
  Image shown, redrawn;
};

// Whether a pixel other than the background lies within `reach` pixels of
// (x, y) in the picture.
bool DrawnNear(const Image& image, uint32_t background, int x, int y, int reach) {
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < kTitleRows || px >= image.width || py >= image.height) continue;
      if (image.pixels[size_t(py) * size_t(image.width) + size_t(px)] != background) return true;
    }
  return false;
}

struct RedrawRun : desktop::Road {
  ProgramState extruded, made, aligned, undone, redone;
  std::vector<Compared> compared, saves;
  std::string screens;

  std::string FailureDetail() const override { return " (pictures in " + screens + ")"; }

  bool WaitState(const std::string& geometry, const std::function<bool(const ProgramState&)>& done,
                 ProgramState* out) {
    return xdrive::Driver::WaitFor([&] { return desktop::ReadState(geometry, out) && done(*out); }, kStepWait);
  }

  // The Top view taken a few times while the selection's marks blink; then
  // the selection dropped by a click on the view's empty corner, the view
  // taken when the program is idle, F5, the view taken again.
  bool CompareWithRedraw(xdrive::Driver& x, const desktop::Program& program, const xdrive::TopWindow& frame,
                         const std::string& geometry, const Rect& top, const std::string& step) {
    Compared c;
    c.step = step;
    auto grab = [&](Image* out) { return desktop::GrabOf(x, frame, top, out); };
    desktop::PointerToCorner(x);
    if (!desktop::Answered(x, frame.id, geometry)) return Fail("the program's answer, " + step);
    std::vector<Image> blinking;
    for (int i = 0; i < 14; ++i) {
      Image im;
      if (grab(&im)) blinking.push_back(im);
      Pause(120);
    }
    x.MovePointer(top.left + 3, top.bottom - 3);
    Pause(100);
    desktop::Click(x);
    ProgramState state;
    if (!WaitState(geometry, [](const ProgramState& s) { return s.selected.empty(); }, &state))
      return Fail("nothing selected after a click on the Top view's corner, " + step);
    desktop::PointerToCorner(x);
    if (!desktop::Answered(x, frame.id, geometry)) return Fail("the program's answer, " + step);
    if (!desktop::SettledWhileIdle(program.pid(), grab, &c.shown)) return Fail("a settled Top view, " + step);
    // The marks: what the blinking pictures show beyond the view without
    // them.
    const Image& plain = c.shown;
    const uint32_t background = plain.pixels[size_t(plain.height - 2) * size_t(plain.width) + size_t(plain.width - 2)];
    for (size_t i = 0; i < blinking.size(); ++i) {
      const Image& b = blinking[i];
      if (b.width != plain.width || b.height != plain.height) continue;
      bool any = false;
      for (int y = kTitleRows; y < b.height; ++y)
        for (int xx = 0; xx < b.width; ++xx) {
          const size_t at = size_t(y) * size_t(b.width) + size_t(xx);
          if (b.pixels[at] == plain.pixels[at]) continue;
          any = true;
          ++c.marks;
          // A mark is the object's edges grown by a pixel.
          if (!DrawnNear(plain, background, xx, y, 2)) ++c.stray;
        }
      if (any) xdrive::WriteBmp(b, screens + "/" + step + "-marks.bmp");
    }
    x.Key(kF5);
    if (!desktop::Answered(x, frame.id, geometry)) return Fail("the program's answer to F5, " + step);
    if (!desktop::SettledWhileIdle(program.pid(), grab, &c.redrawn))
      return Fail("a settled Top view after F5, " + step);
    c.taken = true;
    c.differ = c.shown.Differences(c.redrawn);
    xdrive::WriteBmp(c.shown, screens + "/" + step + "-shown.bmp");
    xdrive::WriteBmp(c.redrawn, screens + "/" + step + "-f5.bmp");
    compared.push_back(c);
    return true;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    screens = getenv("KINRA_ROAD_PICTURES") ? getenv("KINRA_ROAD_PICTURES") : dir.file("screens");
    ::mkdir(screens.c_str(), 0700);
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    std::map<UINT, Rect> buttons;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {kCmdExtrusionTool, kCmdSelectionTools, kCmdLightTool},
                  &buttons))
      return;
    Rect top, camera;
    for (const auto& [pane, r] : views) {
      if (r.name == "Top") top = r;
      if (r.name == "Camera") camera = r;
    }
    if (top.width() < 100 || top.height() < 100) return (void)Fail("the Top view");
    if (camera.width() < 100 || camera.height() < 100) return (void)Fail("the Camera view");
    auto grabRect = [&](const Rect& r, Image* out) { return desktop::GrabOf(x, frame, r, out); };

    // An extrusion in the middle of the Top view, a light left of it.
    Image empty;
    if (!MakeExtrusion(x, frame, top, buttons[kCmdExtrusionTool], &empty)) return;
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the extrusion");
    if (!WaitState(geometry, [](const ProgramState& s) { return s.haveTransform; }, &extruded))
      return (void)Fail("the new extrusion selected");
    if (!desktop::ChooseTool(x, buttons[kCmdLightTool], grabRect)) return (void)Fail("the light tool's button");
    x.MovePointer(top.left + top.width() / 5, top.top + top.height() / 3);
    Pause(200);
    desktop::Click(x);
    const std::string extrusion = extruded.selected;
    if (!WaitState(geometry, [&](const ProgramState& s) { return s.haveTransform && s.selected != extrusion; }, &made))
      return (void)Fail("a new light selected after the light tool's click");

    // Object > Align to Object...: in the picker's list, sorted by name,
    // the first object is the camera, the second the extrusion; Return.
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdAlign, frame.id, true, &why)) return (void)Fail(why);
    x.Key(kHome);
    x.Key(desktop::keys::kDown);
    x.Key(desktop::keys::kReturn);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the object picker's end after Return");
    if (!WaitState(geometry, [&](const ProgramState& s) { return s.undoText != made.undoText; }, &aligned))
      return (void)Fail("the Undo item after the Align");
    if (!desktop::ChooseTool(x, buttons[kCmdSelectionTools], grabRect)) return (void)Fail("the selection tools' button");
    Pause(200);
    if (!CompareWithRedraw(x, program, frame, geometry, top, "align")) return;

    // Undo and Redo by their keys (nothing is selected: they act on the
    // scene all the same, and choose the object they move).
    if (!Undo(x, frame.id)) return;
    if (!WaitState(geometry, [&](const ProgramState& s) { return s.redoOffered; }, &undone))
      return (void)Fail("the Redo item after Control+Z");
    if (!CompareWithRedraw(x, program, frame, geometry, top, "undo")) return;
    x.KeyWith(desktop::keys::kControl, 'y');
    if (!WaitState(geometry, [&](const ProgramState& s) { return !s.redoOffered; }, &redone))
      return (void)Fail("the Undo item after Control+Y");
    if (!CompareWithRedraw(x, program, frame, geometry, top, "redo")) return;
    // File > Save As, which renders the scene's movie in the camera view
    // (its preview over the view): after it the Top view and the smooth
    // Camera view show what F5 draws.
    // The camera view shaded smooth first (View > Smooth): the save's
    // render takes its quality from it.
    std::string saved;
    if (!desktop::RunMenuCommand(x, bar, kCmdSmooth, frame.id, false, &why)) return (void)Fail(why);
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after View > Smooth");
    if (!SaveAs(x, bar, frame.id, "aligned.k3d", &saved)) return;
    for (const Rect* v : {&top, &camera}) {
      Compared c;
      c.step = "save-" + v->name;
      auto grab = [&](Image* out) { return desktop::GrabOf(x, frame, *v, out); };
      desktop::PointerToCorner(x);
      if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the save");
      if (!desktop::SettledWhileIdle(program.pid(), grab, &c.shown))
        return (void)Fail("a settled " + v->name + " view after the save");
      x.Key(kF5);
      if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer to F5 after the save");
      if (!desktop::SettledWhileIdle(program.pid(), grab, &c.redrawn))
        return (void)Fail("a settled " + v->name + " view after F5 after the save");
      c.taken = true;
      c.differ = c.shown.Differences(c.redrawn);
      xdrive::WriteBmp(c.shown, screens + "/" + c.step + "-shown.bmp");
      xdrive::WriteBmp(c.redrawn, screens + "/" + c.step + "-f5.bmp");
      saves.push_back(c);
    }
    Exit(x, program, bar, frame.id);
  }
};

#define REDRAW_RUN(run) DESKTOP_ROAD(RedrawRun, run)

// The light went to the extrusion's place.
TEST(DesktopRedraw, TheAlignMovedTheLightOntoTheExtrusion) {
  REDRAW_RUN(run);
  ASSERT_TRUE(run->extruded.haveTransform && run->made.haveTransform && run->aligned.haveTransform);
  double moved = 0, off = 0;
  for (int i = 0; i < 3; ++i) {
    moved += std::fabs(run->aligned.position[i] - run->made.position[i]);
    off += std::fabs(run->aligned.position[i] - run->extruded.position[i]);
  }
  EXPECT_GT(moved, 0.01) << "the Align left the light where it was (" << run->aligned.undoText << ")";
  EXPECT_LT(off, 0.01) << "the light is not where the extrusion is";
}

// After the Align, its Undo and its Redo the moved light is the one
// selected, its marks blink where it is drawn (not where it was: a white
// copy of it there), and the Top view shows what F5 draws.
TEST(DesktopRedraw, TheTopViewIsAsF5DrawsItAfterAlignUndoAndRedo) {
  REDRAW_RUN(run);
  ASSERT_EQ(run->compared.size(), 3u);
  for (const Compared& c : run->compared) {
    ASSERT_TRUE(c.taken) << c.step;
    EXPECT_GT(c.marks, 0) << "no selection marks blinked after the " << c.step;
    EXPECT_EQ(c.stray, 0) << "of " << c.marks << " pixels of the marks after the " << c.step
                          << ", these lie away from what the view draws (pictures in " << run->screens << ")";
    EXPECT_EQ(c.differ, 0) << "after the " << c.step << " the Top view differs from its redraw by F5 (pictures in "
                           << run->screens << ")";
  }
}

// The save's render leaves the views as F5 draws them.
TEST(DesktopRedraw, AfterSaveAsTheTopAndCameraViewsAreAsF5DrawsThem) {
  REDRAW_RUN(run);
  ASSERT_EQ(run->saves.size(), 2u);
  for (const Compared& c : run->saves) {
    ASSERT_TRUE(c.taken) << c.step;
    EXPECT_EQ(c.differ, 0) << c.step << ": the view differs from its redraw by F5 (pictures in " << run->screens
                           << ")";
  }
}

TEST(DesktopRedraw, TheProgramEndsWithStatusZero) {
  REDRAW_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
