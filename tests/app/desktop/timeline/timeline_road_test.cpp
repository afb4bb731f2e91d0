// The time line in the running program on the desktop, as a user uses it:
// the sample scene (made by the sample tool: a camera keyed at 0 s and 1 s,
// so the views change with the time) opened by the program on the virtual X
// server (KINRA_TEST_DISPLAY; skipped without one), the time line opened by
// its tool-bar button, a click in the lower band of its ruler at half a
// second.  The time line's window must come up where the program says, the
// click must move its time cursor, the views must show the scene at the new
// time (their pixels change, and equal this process's own drawing of the
// saved scene), and the scene saved after the click carries the new time.
// With the focus still in the time line, Alt+T then M runs Tools > Move of
// the frame's menu.  A click in its header corner gives the time line the
// keys again: End and Left move the time, which a second save carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::Click;
using desktop::kLeftButton;
using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Pause;
using desktop::Rect;
using xdrive::Image;

// The time line's button on the frame's tool bar.
constexpr UINT kCmdTimeLine = 32901;
// The X key symbols of End and Left.
constexpr unsigned long kEndKey = 0xFF57;
constexpr unsigned long kLeftKey = 0xFF51;

// The time line's geometry at its start: the names column 130 pixels
// wide, zoom 4 (48 pixels a second), the left time 0; the ruler's lower
// band, where a click sets the time, runs from y 64 to 82 of the client
// area.
constexpr int kNamesWidth = 130;
constexpr int kPixelsPerSecond = 48;
constexpr int kBandY = 73;
// Half a second: between the camera's two keys, so the camera stands
// where it stands at neither.
constexpr float kClickTime = 0.5f;
// Where that time lies on the ruler: its left edge W + 7, then 20 pixels
// before time 0.
constexpr int ClickX() { return kNamesWidth + 7 + 20 + int(kClickTime * kPixelsPerSecond); }

using desktop::ReadTimeLine;

// Runs the sample tool into `folder` with its own configuration; its
// output goes to `log`.
bool MakeSample(const std::string& folder, const std::string& config, const std::string& log) {
  const std::string command = "KINRA3D_CONFIG='" + config + "' '" KINRA_SAMPLE_PROGRAM "' '" + folder + "' >'" +
                              log + "' 2>&1 </dev/null";
  return std::system(command.c_str()) == 0;
}

// The pixels of a view below its title strip that differ from its
// bottom-right one (the background): how many, and their mean column.
struct SceneColumns {
  long count = 0;
  double mean = -1;
};
SceneColumns ColumnsOfScene(const Image& image) {
  SceneColumns out;
  if (image.width <= 0 || image.height <= 16) return out;
  const uint32_t background = image.pixels.back();
  double sum = 0;
  for (int y = 16; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.pixels[size_t(y) * size_t(image.width) + size_t(x)] != background) {
        sum += x;
        ++out.count;
      }
  if (out.count) out.mean = sum / double(out.count);
  return out;
}

struct TimeLineRun : desktop::Road {
  // The time line's window: in the geometry file, and as the server shows it.
  Rect lineWindow, lineClient;
  Rect opened;  // the window rectangle the time line opened with
  int upperRowBottom = 0;  // the bottom of the upper row of views
  xdrive::TopWindow lineTop;
  bool lineTopFound = false;
  std::string lineTitle;
  // The time line's client area and the views before and after the click.
  Image lineBefore, lineAfter;
  // Every view as the scene opened; the views of the upper row (the time
  // line is dragged below them) before and after the click.
  std::map<int, Image> viewsAtOpen, viewsBefore, viewsAfter;
  std::map<int, Rect> views;
  int active = 0;
  // The scene saved after the click, and after End and Left typed in the
  // time line.
  struct SavedTime {
    bool read = false;
    std::string error;
    float time = -1, end = -1;
    int frameRate = 0;
  };
  SavedTime saved, savedAfterKeys;
  bool keysInLine = false;
  // The frame's menu keys typed in the time line: the focus was there, the
  // Tools menu came, and its Move item closed it.
  bool focusInLine = true, toolsMenuFromLine = false, toolsMenuClosedByItem = false;

  // The sample scene, made before the start, is what the program opens.
  bool Prepare(xdrive::Driver&) override {
    if (!MakeSample(dir.file("sample"), dir.file("config-sample"), dir.file("sample.log")))
      return Fail("the sample tool");
    args = {dir.file("sample/sample.k3d")};
    return true;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<UINT, Rect> buttons;
    auto shown = [&] {
      return desktop::ReadGeometry(geometry, &frameRect, &views, &active, &buttons) && views.count(1) &&
             views[1].width() > 0 && buttons.count(kCmdTimeLine);
    };
    if (!xdrive::Driver::WaitFor(shown, kStartWait)) return (void)Fail("the views and the time line's button");
    xdrive::TopWindow frame;
    if (!xdrive::Driver::WaitFor([&] { return desktop::WindowAt(x, program.pid(), title, frameRect, &frame); }, kStepWait))
      return (void)Fail("the frame where the geometry file says");
    auto grabView = [&](const Rect& r, Image* out) { return desktop::GrabOf(x, frame, r, out); };
    for (const auto& entry : views)
      if (!desktop::Settled([&](Image* out) { return grabView(entry.second, out); }, &viewsAtOpen[entry.first]))
        return (void)Fail("a settled grab of view " + std::to_string(entry.first) + " as the scene opened");
    auto lineThere = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id != frame.id && w.x == lineWindow.left && w.y == lineWindow.top &&
            w.width == lineWindow.width() && w.height == lineWindow.height()) {
          lineTop = w;
          return true;
        }
      return false;
    };

    // The tool-bar button opens the time line.
    const Rect button = buttons[kCmdTimeLine];
    x.MovePointer(button.centreX(), button.centreY());
    Pause(100);
    Click(x);
    if (!xdrive::Driver::WaitFor([&] { return ReadTimeLine(geometry, &lineWindow, &lineClient); }, kStepWait))
      return (void)Fail("the time line in the geometry file");
    lineTopFound = xdrive::Driver::WaitFor(lineThere, kStepWait);
    if (!lineTopFound) return (void)Fail("the time line's window where the geometry file says");
    lineTitle = lineTop.name;
    opened = lineWindow;

    // It opens along the bottom of the frame, below the upper row of the
    // views (the server keeps no pixels of a covered window); dragged by
    // its caption as a user moves it: below that row when it opened over
    // it, else a little up, still below it.  The lower row stays under it.
    int top = views.begin()->second.top;
    for (const auto& entry : views) top = std::min(top, entry.second.top);
    int bottom = 0;
    for (const auto& entry : views)
      if (entry.second.top == top) bottom = std::max(bottom, entry.second.bottom);
    upperRowBottom = bottom;
    auto upper = [&](const Rect& r) { return r.top == top; };
    const int captionX = lineWindow.centreX(), captionY = (lineWindow.top + lineClient.top) / 2;
    int shift = bottom + 4 - lineWindow.top;
    if (shift <= 0) shift = -std::min(16, lineWindow.top - bottom);
    x.MovePointer(captionX, captionY);
    Pause(200);
    x.PointerButton(kLeftButton, true);
    Pause(200);
    const int step = shift < 0 ? -8 : 8;
    for (int dy = step; std::abs(dy) < std::abs(shift) + 8; dy += step) {
      x.MovePointer(captionX, captionY + (shift < 0 ? std::max(dy, shift) : std::min(dy, shift)));
      Pause(30);
    }
    Pause(200);
    x.PointerButton(kLeftButton, false);
    // Its new place, the pointer's way down or up, in the geometry file and
    // on the server alike (read together: a drag seen half done is not
    // taken for its end).
    auto moved = [&] {
      return ReadTimeLine(geometry, &lineWindow, &lineClient) && lineWindow.top == opened.top + shift &&
             lineWindow.top >= bottom;
    };
    if (!xdrive::Driver::WaitFor([&] { return moved() && lineThere(); }, kStepWait)) {
      if (!moved()) return (void)Fail("the time line dragged by its caption, below the upper row of the views");
      std::string seen;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        seen += " [" + w.name + " " + std::to_string(w.x) + "," + std::to_string(w.y) + " " + std::to_string(w.width) +
                "x" + std::to_string(w.height) + "]";
      return (void)Fail("the dragged time line's window at " + std::to_string(lineWindow.left) + "," +
                        std::to_string(lineWindow.top) + "; the program's windows:" + seen);
    }
    const int clientX = lineClient.left - lineTop.x, clientY = lineClient.top - lineTop.y;
    auto grabLine = [&](Image* out) {
      return x.Grab(lineTop.id, clientX, clientY, lineClient.width(), lineClient.height(), out);
    };
    if (!desktop::Settled(grabLine, &lineBefore)) return (void)Fail("a settled grab of the time line");
    for (const auto& entry : views)
      if (upper(entry.second) &&
          !desktop::Settled([&](Image* out) { return grabView(entry.second, out); }, &viewsBefore[entry.first]))
        return (void)Fail("a settled grab of view " + std::to_string(entry.first));

    // A click in the ruler's lower band at half a second.
    x.MovePointer(lineClient.left + ClickX(), lineClient.top + kBandY);
    Pause(100);
    Click(x);
    // Wait for the time cursor's line through the key area to stand at the
    // clicked time: the click also gives the time line the focus, whose mark
    // in the ruler may be drawn first.
    Image now;
    auto cursorMoved = [&] {
      if (!grabLine(&now) || now.width != lineBefore.width || now.height != lineBefore.height ||
          lineBefore.height <= 30 || lineBefore.width <= ClickX())
        return false;
      const size_t row = size_t(lineBefore.height - 30) * size_t(lineBefore.width);
      return now.pixels[row + size_t(ClickX())] == lineBefore.pixels[row + size_t(kNamesWidth + 75)];
    };
    if (!xdrive::Driver::WaitFor(cursorMoved, kStepWait))
      return (void)Fail("the time line's cursor at the clicked time");
    if (!desktop::Settled(grabLine, &lineAfter)) return (void)Fail("a settled grab of the time line after the click");
    // The views redraw at the new time; wait until the first has changed.
    Image first;
    if (!xdrive::Driver::WaitFor([&] { return grabView(views[1], &first) && first.Differences(viewsBefore[1]) > 0; },
                                 kStepWait)) {
      // Not a failure of the run: the test on the views says so.
    }
    for (const auto& entry : views)
      if (upper(entry.second) &&
          !desktop::Settled([&](Image* out) { return grabView(entry.second, out); }, &viewsAfter[entry.first]))
        return (void)Fail("a settled grab of view " + std::to_string(entry.first) + " after the click");
    desktop::ReadGeometry(geometry, &frameRect, &views, &active);

    // With the focus in the time line, Alt+T opens the frame's Tools menu
    // and M there chooses Move: the popup comes, then goes.  The click and
    // the views' drawing handled first: the focus is then where the
    // program put it.
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the click in the ruler");
    if (x.Focus() == lineTop.id) {
      std::set<unsigned long> before;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) before.insert(w.id);
      auto popupShown = [&] {
        for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
          if (!before.count(w.id) && w.width > 0 && w.height > 0) return true;
        return false;
      };
      x.KeyWith(desktop::keys::kAlt, 't');
      toolsMenuFromLine = xdrive::Driver::WaitFor(popupShown, kStepWait);
      if (toolsMenuFromLine) {
        x.Key('m');
        toolsMenuClosedByItem = xdrive::Driver::WaitFor([&] { return !popupShown(); }, kStepWait);
      }
    } else {
      focusInLine = false;
    }

    // The time line has the focus now: a click on the frame's caption
    // gives it back to the frame for its menus.
    x.MovePointer(frameRect.centreX(), frameRect.top + 8);
    Pause(100);
    Click(x);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the frame's focus after a click on its caption");
    if (!Save(x, bar, frame.id, "after.k3d", &saved)) return;

    // A click in the time line's header corner gives it the keys again; End
    // takes the time to the end of the scene's range, Left a frame back
    // from there.  Then the frame's caption, and the scene saved once more.
    x.MovePointer(lineClient.left + 8, lineClient.top + kBandY);
    Pause(100);
    Click(x);
    keysInLine = xdrive::Driver::WaitFor([&] { return x.Focus() == lineTop.id; }, kStepWait);
    if (keysInLine) {
      x.Key(kEndKey);
      x.Key(kLeftKey);
      if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after End and Left");
    }
    x.MovePointer(frameRect.centreX(), frameRect.top + 8);
    Pause(100);
    Click(x);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the frame's focus after a click on its caption, after the keys");
    if (!Save(x, bar, frame.id, "keys.k3d", &savedAfterKeys)) return;
    Exit(x, program, bar, frame.id);
  }

  // File > Save As; then the file read back.
  bool Save(xdrive::Driver& x, HMENU bar, unsigned long frame, const std::string& name, SavedTime* out) {
    std::string path;
    if (!SaveAs(x, bar, frame, name, &path)) return false;
    out->read = desktop::LookAtSavedScene(path, &out->error, [&](SceneDoc doc) {
      out->time = (*doc)->movie.currentTime;
      out->end = (*doc)->movie.endTime;
      out->frameRate = (*doc)->movie.frameRate;
    });
    return true;
  }
};

#define TIMELINE_RUN(run) DESKTOP_ROAD(TimeLineRun, run)

// The button opens the time line as a window of its own, titled as its
// template says, on the screen and with its client area inside it; its
// caption drags it.
TEST(DesktopTimeLine, TheButtonShowsTheTimeLineWindow) {
  TIMELINE_RUN(run);
  EXPECT_NE(run->lineTitle.find("Time Line"), std::string::npos) << run->lineTitle;
  int width = 0, height = 0;
  xdrive::Driver x;
  ASSERT_TRUE(x.Open(std::getenv("KINRA_TEST_DISPLAY")));
  x.ScreenSize(&width, &height);
  const Rect& w = run->lineWindow;
  const Rect& c = run->lineClient;
  EXPECT_GE(w.left, 0);
  EXPECT_GE(w.top, 0);
  EXPECT_LE(w.right, width);
  EXPECT_LE(w.bottom, height);
  EXPECT_GE(c.left, w.left);
  EXPECT_GE(c.top, w.top);
  EXPECT_LE(c.right, w.right);
  EXPECT_LE(c.bottom, w.bottom);
  // Wide enough for the names column, the ruler up to the click and the
  // row scroll bar.
  EXPECT_GT(c.width(), ClickX() + 16);
  EXPECT_GT(c.height(), kBandY + 18);
  // It opened below the upper row of the views, not over the menu bar.
  EXPECT_GE(run->opened.top, run->upperRowBottom);
  // The drag by its caption moved it straight up or down, its size kept.
  EXPECT_EQ(w.left, run->opened.left);
  EXPECT_NE(w.top, run->opened.top);
  EXPECT_EQ(w.width(), run->opened.width());
  EXPECT_EQ(w.height(), run->opened.height());
}

// The click moves the time cursor: the time line is drawn anew, in its
// header (the ruler, the cursor, the readout), and the saved scene's time
// is the clicked one.
TEST(DesktopTimeLine, TheRulerClickMovesTheTimeCursor) {
  TIMELINE_RUN(run);
  ASSERT_GT(run->lineAfter.Differences(run->lineBefore), 0);
  const Image headerBefore = run->lineBefore.Crop(0, 0, run->lineBefore.width, 82);
  const Image headerAfter = run->lineAfter.Crop(0, 0, run->lineAfter.width, 82);
  EXPECT_GT(headerAfter.Differences(headerBefore), 0);
  // The cursor's line through the key area leaves 1 s (the sample's time
  // at the start) for the clicked time.
  const Image& was = run->lineBefore;
  const Image& is = run->lineAfter;
  ASSERT_EQ(was.width, is.width);
  ASSERT_GT(was.height, 82 + 40);
  const int y = was.height - 30;
  const int oneSecond = kNamesWidth + 75;
  auto at = [y](const Image& im, int x) { return im.pixels[size_t(y) * size_t(im.width) + size_t(x)]; };
  const uint32_t cursor = at(was, oneSecond);
  EXPECT_EQ(at(is, ClickX()), cursor);
  EXPECT_NE(at(was, ClickX()), cursor);
  EXPECT_NE(at(is, oneSecond), cursor);
  ASSERT_TRUE(run->saved.read) << run->saved.error;
  // One pixel is 1/48 s at zoom 4.
  EXPECT_NEAR(run->saved.time, kClickTime, 1.0 / kPixelsPerSecond) << "saved time " << run->saved.time;
}

// A click gives the time line the keys: End takes the time to the end of
// the scene's range, Left then a frame back, and the scene saved after
// them has that time.
TEST(DesktopTimeLine, EndAndLeftTypedInTheTimeLineMoveTheTime) {
  TIMELINE_RUN(run);
  ASSERT_TRUE(run->keysInLine) << "the time line had no focus after a click in its header corner";
  ASSERT_TRUE(run->savedAfterKeys.read) << run->savedAfterKeys.error;
  ASSERT_GT(run->savedAfterKeys.frameRate, 0);
  ASSERT_GT(run->savedAfterKeys.end, 1.0f / run->savedAfterKeys.frameRate);
  EXPECT_FLOAT_EQ(run->savedAfterKeys.time, run->savedAfterKeys.end - 1.0f / run->savedAfterKeys.frameRate);
}

// The views show the scene at the new time.  The camera stands 0.4 to
// the left at half a second of where it stands at one second (the
// sample's time when it opens), so the camera's view draws the text
// further to the right, as the sample's movie does; a view that shows
// nothing, or the old time, fails.
TEST(DesktopTimeLine, TheViewsShowTheSceneAtTheNewTime) {
  TIMELINE_RUN(run);
  ASSERT_FALSE(run->views.empty());
  long changed = 0;
  for (const auto& [position, before] : run->viewsBefore) changed += run->viewsAfter[position].Differences(before);
  EXPECT_GT(changed, 0) << "no view changed with the time";
  int camera = 0;
  for (const auto& [position, r] : run->views)
    if (r.name == "Camera") camera = position;
  ASSERT_NE(camera, 0) << "no camera view";
  const SceneColumns before = ColumnsOfScene(run->viewsBefore[camera]);
  const SceneColumns after = ColumnsOfScene(run->viewsAfter[camera]);
  ASSERT_GT(before.count, 500) << "the camera's view showed no scene at the start";
  ASSERT_GT(after.count, 500) << "the camera's view shows no scene at the new time";
  EXPECT_GT(after.mean - before.mean, 10.0);
}

// The sample scene keeps only its camera view; opened, it shows the scene
// in all four panes, as a new scene does: the camera view and the top,
// front and right views, each with its name and the scene in it (a pane
// left without a view is not in the geometry file at all).
TEST(DesktopTimeLine, TheSampleSceneOpensInAllFourViews) {
  TIMELINE_RUN(run);
  std::map<std::string, int> byName;
  for (const auto& [position, r] : run->views) byName[r.name] = position;
  for (const char* name : {"Camera", "Top", "Front", "Right"}) {
    ASSERT_TRUE(byName.count(name)) << "no " << name << " view";
    EXPECT_GT(ColumnsOfScene(run->viewsAtOpen[byName[name]]).count, 20) << "the " << name << " view shows nothing";
  }
}

// The frame's menu keys work while the time line has the focus: Alt+T
// opens the Tools menu, M chooses its Move item.
TEST(DesktopTimeLine, AltWithALetterInTheTimeLineOpensTheFramesMenu) {
  TIMELINE_RUN(run);
  ASSERT_TRUE(run->focusInLine) << "the time line had no focus after the click in its ruler";
  EXPECT_TRUE(run->toolsMenuFromLine);
  EXPECT_TRUE(run->toolsMenuClosedByItem);
}

TEST(DesktopTimeLine, TheProgramEndsWithStatusZero) {
  TIMELINE_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
