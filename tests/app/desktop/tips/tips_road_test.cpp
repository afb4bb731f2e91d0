// Tool bar buttons clicked as a user who reads their tips clicks them: the
// program started on the virtual X server (KINRA_TEST_DISPLAY; skipped
// without one), File > New; the pointer rests on the Scale button of the
// tools bar until its tip shows (the tip stands over the button, under the
// pointer), then a quick click; the same on the Size button, and so on by
// turns.  The tip takes no pointer input: the press and the release reach
// the button beneath it, and the tip goes on the press; each click must
// choose its tool, as the buttons' pictures show once the pointer is away.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"

namespace {

using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kScaleTool = 32871;
constexpr UINT kSizeTool = 32907;
const UINT kButtons[] = {kScaleTool, kSizeTool};
// Clicks on the two buttons by turns: where the press and the release land
// while the tip goes depends on when the program reads them, so one click
// could pass by luck.
constexpr int kClicks = 8;

// One click under a tip, and what the buttons showed after it.
struct ClickResult {
  const char* name = "";
  bool tipSeen = false;   // a window of the program over the button, under the pointer
  bool chosen = false;    // the clicked button's picture changed from its idle one
  bool otherIdle = false; // ... and the other button's is not its chosen one (its idle one before it was chosen)
};

struct TipsRun : desktop::Road {
  std::vector<ClickResult> clicks;

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    desktop::PointerToCorner(x);
    std::map<UINT, Rect> rects;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {kScaleTool, kSizeTool}, &rects)) return;
    auto grab = [&](UINT command, Image* out) { return desktop::GrabOf(x, frame, rects[command], out); };
    // The buttons drawn as the new scene's commands left them (their states
    // are updated, and they are painted again, after the views are shown).
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after File > New");
    // Neither tool chosen (the move tool is), the pointer away.  Taken once
    // the program has gone quiet: a picture merely alike in two grabs can
    // be the bar half painted after the new scene.
    std::map<UINT, Image> idle;
    for (UINT command : kButtons)
      if (!desktop::SettledWhileIdle(program.pid(), [&](Image* out) { return grab(command, out); }, &idle[command]))
        return (void)Fail("a settled picture of a tool button");

    std::map<UINT, Image> chosenLook;  // each button as its click left it chosen
    for (int i = 0; i < kClicks; ++i) {
      const UINT command = kButtons[i % 2], other = kButtons[1 - i % 2];
      ClickResult result;
      result.name = command == kScaleTool ? "Scale" : "Size";
      const int px = rects[command].centreX(), py = rects[command].centreY();
      x.MovePointer(px, py);
      // The tip: a top-level window of the program other than the frame,
      // lying under the pointer.
      auto tipShown = [&] {
        for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
          if (w.id != frame.id && px >= w.x && px < w.x + w.width && py >= w.y && py < w.y + w.height) return true;
        return false;
      };
      // The last tip's window may still stand over the button: it takes no
      // pointer input, so the arrival reaches the bar all the same.
      result.tipSeen = xdrive::Driver::WaitFor(tipShown, kStepWait);
      if (!result.tipSeen) {
        clicks.push_back(result);
        return (void)Fail(std::string("the tip of the ") + result.name + " button over it");
      }
      // A quick click: the release is on its way before the program has
      // handled the press.
      x.PointerButton(desktop::kLeftButton, true);
      x.PointerButton(desktop::kLeftButton, false);
      desktop::Pause(300);
      desktop::PointerToCorner(x);
      // The click and the pointer's going handled, and the buttons painted.
      if (!desktop::Answered(x, frame.id, geometry)) {
        clicks.push_back(result);
        return (void)Fail(std::string("the program's answer after the click on ") + result.name);
      }
      Image now, otherNow;
      result.chosen = xdrive::Driver::WaitFor(
          [&] { return grab(command, &now) && now.Differences(idle[command]) > 0; }, kStepWait);
      if (result.chosen) chosenLook[command] = now;
      // The other button no longer shows chosen.  Its look once unchosen
      // need not be the very first one (the server's state around it can
      // differ), so it is compared with its chosen look once that is known.
      // (The tip may stand over the other button for a moment after the
      // pointer has gone.)
      result.otherIdle = xdrive::Driver::WaitFor(
          [&] {
            if (!grab(other, &otherNow)) return false;
            auto known = chosenLook.find(other);
            return known == chosenLook.end() ? otherNow == idle[other] : !(otherNow == known->second);
          },
          kStepWait);
      if (!result.otherIdle) {
        // Kept beside the test's results: what the other button showed,
        // and the look it was compared with.
        const std::string stem = std::string("tips-click") + std::to_string(i) + "-";
        xdrive::WriteBmp(otherNow, stem + "other-now.bmp");
        auto known = chosenLook.find(other);
        xdrive::WriteBmp(known == chosenLook.end() ? idle[other] : known->second, stem + "other-expected.bmp");
      }
      clicks.push_back(result);
    }
  }
};

#define TIPS_RUN(run) DESKTOP_ROAD(TipsRun, run)

TEST(DesktopTips, AQuickClickOnAToolButtonUnderItsTipChoosesTheTool) {
  TIPS_RUN(run);
  ASSERT_EQ(run->clicks.size(), size_t(kClicks));
  for (size_t i = 0; i < run->clicks.size(); ++i) {
    const ClickResult& c = run->clicks[i];
    EXPECT_TRUE(c.chosen) << "click " << i << ": the " << c.name << " button not shown chosen";
    EXPECT_TRUE(c.otherIdle) << "click " << i << ": the other button still shown chosen after " << c.name;
  }
}

}  // namespace
