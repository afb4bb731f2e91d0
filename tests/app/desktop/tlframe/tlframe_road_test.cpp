// The time line as the frame is resized, in the running program on the
// desktop: the program started on the virtual X server (KINRA_TEST_DISPLAY;
// skipped without one), maximised as a new configuration opens it; the time
// line opened by its tool-bar button; the frame restored from its window
// menu (Alt+Space, R), then maximised again (Alt+Space, X).  Each time the
// time line, never moved by the user, stands along the bottom of the frame:
// its left at the views' left edge, its bottom where the views end above
// the status line, inside the frame.  File > Exit ends the program with
// status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"

namespace {

using desktop::kStepWait;
using desktop::Rect;

constexpr UINT kCmdTimeLine = 32901;
constexpr unsigned long kSpace = 0x20;

// What the geometry file said once the frame had settled in one state.
struct Seen {
  Rect frame, line, client;
  int viewsLeft = 0, viewsBottom = 0;
};

struct TimeLineFrameRun : desktop::Road {
  Seen maximised, restored, again;

  // The frame, its views and the time line from the geometry file, once
  // the program has answered.
  bool Look(xdrive::Driver& x, unsigned long frame, const std::string& geometry, Seen* out) {
    if (!desktop::Answered(x, frame, geometry)) return Fail("the program's answer");
    std::map<int, Rect> views;
    if (!desktop::ReadGeometry(geometry, &out->frame, &views) || views.empty()) return Fail("the views");
    if (!desktop::ReadTimeLine(geometry, &out->line, &out->client)) return Fail("the time line");
    out->viewsLeft = views.begin()->second.left;
    out->viewsBottom = 0;
    for (const auto& entry : views) {
      out->viewsLeft = std::min(out->viewsLeft, entry.second.left);
      out->viewsBottom = std::max(out->viewsBottom, entry.second.bottom);
    }
    return true;
  }

  // The frame's window menu item by its letter; done once the frame's
  // rectangle is no longer `was`.
  bool WindowMenu(xdrive::Driver& x, unsigned long frame, const std::string& geometry, char item, const Rect& was) {
    x.KeyWith(desktop::keys::kAlt, kSpace);
    desktop::Pause(300);
    x.Key(item);
    auto changed = [&] {
      Rect now;
      std::map<int, Rect> views;
      return desktop::ReadGeometry(geometry, &now, &views) &&
             (now.left != was.left || now.top != was.top || now.right != was.right || now.bottom != was.bottom);
    };
    if (!xdrive::Driver::WaitFor(changed, kStepWait))
      return Fail(std::string("the frame's new size after its window menu's ") + item);
    return xdrive::Driver::WaitFor([&] { return x.Focus() == frame; }, kStepWait) ||
           Fail("the frame's focus after its window menu");
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, desktop::kStartWait)) return;
    std::map<UINT, Rect> buttons;
    if (!xdrive::Driver::WaitFor(
            [&] { return desktop::ReadGeometry(geometry, &frameRect, &views, nullptr, &buttons) && buttons.count(kCmdTimeLine); },
            kStepWait))
      return (void)Fail("the time line's button");
    const Rect button = buttons[kCmdTimeLine];
    x.MovePointer(button.centreX(), button.centreY());
    desktop::Pause(100);
    desktop::Click(x);
    Rect line, client;
    if (!xdrive::Driver::WaitFor([&] { return desktop::ReadTimeLine(geometry, &line, &client); }, kStepWait))
      return (void)Fail("the time line in the geometry file after its button");
    desktop::PointerToCorner(x);
    // The frame's window menu is the frame's: the focus goes back to it.
    x.MovePointer(frameRect.centreX(), frameRect.top + 8);
    desktop::Pause(100);
    desktop::Click(x);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the frame's focus after a click on its caption");
    if (!Look(x, frame.id, geometry, &maximised)) return;
    if (!WindowMenu(x, frame.id, geometry, 'r', maximised.frame)) return;
    if (!Look(x, frame.id, geometry, &restored)) return;
    if (!WindowMenu(x, frame.id, geometry, 'x', restored.frame)) return;
    if (!Look(x, frame.id, geometry, &again)) return;
    Exit(x, program, bar, frame.id);
  }
};

#define TLFRAME_RUN(run) DESKTOP_ROAD(TimeLineFrameRun, run)

void ExpectAlongTheBottom(const Seen& s) {
  EXPECT_EQ(s.line.left, s.viewsLeft);
  // The views' panes end on the status line's top, where the time line's
  // bottom is; a pane's border may stand between.
  EXPECT_NEAR(s.line.bottom, s.viewsBottom, 4);
  EXPECT_GE(s.line.top, s.frame.top);
  EXPECT_LE(s.line.right, s.frame.right);
  EXPECT_LE(s.line.bottom, s.frame.bottom);
  EXPECT_GT(s.line.width(), 100);
  EXPECT_GT(s.line.height(), 100);
}

TEST(DesktopTimeLineFrame, TheTimeLineStaysAlongTheBottomOfTheResizedFrame) {
  TLFRAME_RUN(run);
  {
    SCOPED_TRACE("maximised");
    ExpectAlongTheBottom(run->maximised);
  }
  {
    SCOPED_TRACE("restored");
    EXPECT_LT(run->restored.frame.height(), run->maximised.frame.height());
    ExpectAlongTheBottom(run->restored);
  }
  {
    SCOPED_TRACE("maximised again");
    ExpectAlongTheBottom(run->again);
    EXPECT_EQ(run->again.line.width(), run->maximised.line.width());
    EXPECT_EQ(run->again.line.height(), run->maximised.line.height());
  }
}

TEST(DesktopTimeLineFrame, TheProgramEndsWithStatusZero) {
  TLFRAME_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
