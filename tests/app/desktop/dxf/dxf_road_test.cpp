// File > Import DXF... in the running program on the desktop, as a user
// brings a drawing in: the program started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one), File > New, then File > Import
// DXF...: the file dialog takes the typed name of a cube of six 3DFACEs far
// from the origin with Return, the options dialog its Return (OK, "Fit into
// the view" on as it opens).  The views draw the cube: in the Camera view,
// the active one the import went into, what changed lies clear of the
// view's edges and fills much of it; in the other views it lies clear of
// their edges.  File > Save As keeps the work; File > Exit ends the program
// with status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kCmdImportDxf = 32773;
constexpr char kOptionsCaption[] = "DXF Import Options";
// The views' title strip, above what they draw.
constexpr int kTitleStrip = 16;

// A cube of edge 2 with its lowest corner at (100, 100, 100): six 3DFACEs.
std::string CubeDxf() {
  const double o = 100, e = 102;
  const double p[8][3] = {{o, o, o}, {e, o, o}, {e, e, o}, {o, e, o}, {o, o, e}, {e, o, e}, {e, e, e}, {o, e, e}};
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
  std::string s = "0\nSECTION\n2\nENTITIES\n";
  for (const auto& f : faces) {
    s += "0\n3DFACE\n8\n0\n";
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 3; ++k) s += std::to_string(10 * (k + 1) + i) + "\n" + std::to_string(p[f[i]][k]) + "\n";
  }
  return s + "0\nENDSEC\n0\nEOF\n";
}

struct DxfRun : desktop::Road {
  std::map<int, Rect> views;
  int active = 0;
  // Each view below its title strip, before and after the import, and the
  // box of what changed (view coordinates, the strip left out).
  std::map<int, Image> before, after;
  std::map<int, desktop::Box> changed;
  bool optionsShown = false;

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, desktop::kStartWait)) return;
    std::map<UINT, Rect> buttons;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {}, &buttons, &active)) return;
    auto grabView = [&](const Rect& r, Image* out) { return desktop::GrabOf(x, frame, r, out); };
    for (const auto& entry : views) {
      const Rect& r = entry.second;
      if (!desktop::SettledWhileIdle(program.pid(), [&](Image* out) { return grabView(r, out); }, &before[entry.first]))
        return (void)Fail("a settled grab of view " + std::to_string(entry.first) + " before the import");
    }

    const std::string path = dir.file("cube.dxf");
    testsupport::WriteFileBytes(path, CubeDxf());
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdImportDxf, frame.id, true, &why)) return (void)Fail(why);
    x.Type(path);
    x.Key(desktop::keys::kReturn);
    xdrive::TopWindow options;
    optionsShown = xdrive::Driver::WaitFor(
        [&] {
          for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
            if (w.name == kOptionsCaption && x.Focus() == w.id) return options = w, true;
          return false;
        },
        kStepWait);
    if (!optionsShown) return (void)Fail("the options dialog with the focus\n" + desktop::ProgramWindows(x, program));
    x.Key(desktop::keys::kReturn);
    if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, options.id) && x.Focus() == frame.id; },
                                 kStepWait))
      return (void)Fail("the frame's focus after the import\n" + desktop::ProgramWindows(x, program));
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's drawing after the import");
    for (const auto& entry : views) {
      const int pane = entry.first;
      const Rect& r = entry.second;
      if (!desktop::SettledWhileIdle(program.pid(), [&](Image* out) { return grabView(r, out); }, &after[pane]))
        return (void)Fail("a settled grab of view " + std::to_string(pane) + " after the import");
      // The title strip (the active view's is highlighted) is left out.
      changed[pane] = desktop::ChangedBox(before[pane], after[pane], desktop::Box{0, 0, r.width(), kTitleStrip});
    }
    // The work saved as a user keeps it, then File > Exit.
    std::string saved;
    if (!SaveAs(x, bar, frame.id, "cube.k3d", &saved)) return;
    Exit(x, program, bar, frame.id);
  }
};

#define DXF_RUN(run) DESKTOP_ROAD(DxfRun, run)

// The cube is drawn whole in every view: what changed lies clear of the
// view's edges (one pixel at least from each) and is no mere point.
TEST(DesktopDxf, TheFittedCubeLiesWhollyInsideEveryView) {
  DXF_RUN(run);
  ASSERT_EQ(run->changed.size(), 4u);
  for (const auto& [pane, box] : run->changed) {
    SCOPED_TRACE("view " + std::to_string(pane));
    const Rect& v = run->views.at(pane);
    ASSERT_FALSE(box.empty()) << "nothing drawn";
    EXPECT_GT(box.left, 0);
    EXPECT_GT(box.top, kTitleStrip);
    EXPECT_LT(box.right, v.width());
    EXPECT_LT(box.bottom, v.height());
    EXPECT_GT((box.right - box.left) * 20, v.width());
    EXPECT_GT((box.bottom - box.top) * 20, v.height() - kTitleStrip);
  }
}

// In the Camera view, the one the import went into, the cube fills much
// of what a render of the view shows: more than half of it one way.  A new
// scene renders 200 x 200; the view shows that frame at its size, scaled
// down only when the view is smaller (so on a large screen the frame is a
// small part of the view).
TEST(DesktopDxf, TheCubeFillsTheViewItWentInto) {
  constexpr int kNewSceneOutput = 200;
  DXF_RUN(run);
  ASSERT_EQ(run->active, 1);
  ASSERT_EQ(run->changed.count(1), 1u);
  const desktop::Box& box = run->changed.at(1);
  const Rect& v = run->views.at(1);
  const int shownW = std::min(kNewSceneOutput, v.width()), shownH = std::min(kNewSceneOutput, v.height() - kTitleStrip);
  EXPECT_TRUE((box.right - box.left) * 2 > shownW || (box.bottom - box.top) * 2 > shownH)
      << box.right - box.left << " x " << box.bottom - box.top << " in " << v.width() << " x " << v.height();
}

TEST(DesktopDxf, TheProgramEndsWithStatusZero) {
  DXF_RUN(run);
  EXPECT_TRUE(run->optionsShown);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
