// The mouse-tracking loops over a window port: the constrained rubber band
// (square, Shift, pinning, the last rectangle erased or left), the rubber
// band with its callback, and tracking over a rectangle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mac/ports.h"
#include "mac/winlayer.h"
#include "platform/user/vkeys.h"
#include "tests/platform/user/fixture.h"

namespace {

// The window's client origin on the screen (TopLevel's default place).
constexpr int kX = 100;
constexpr int kY = 50;

class TrackingTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    hwnd_ = TopLevel();
    Pump();
    port_ = NewWindow(nullptr, nullptr, nullptr, 1, 0, nullptr, 0, 0);
    TbAttachPortWindow(port_, nullptr, hwnd_);
    SetPort(port_);
  }
  void TearDown() override {
    SetPort(nullptr);
    DisposeWindow(port_);
    HeadlessClearInput();
    UserTest::TearDown();
  }
  // A press at the anchor, moves through the points, release at the last
  // (all in client coordinates).  A poll of the loops reads the button
  // twice and the mouse once, each read taking one scripted event: every
  // point is scripted three times so that each poll sees one point whole.
  static void Drag(POINT anchor, const std::vector<POINT>& path) {
    HeadlessMouseDown(kX + anchor.x, kY + anchor.y);
    std::vector<POINT> points = {anchor};
    points.insert(points.end(), path.begin(), path.end());
    for (const POINT& p : points)
      for (int i = 0; i < 3; ++i) HeadlessMouseMove(kX + p.x, kY + p.y);
    HeadlessMouseUp(kX + points.back().x, kY + points.back().y);
    // The press is taken before the loop starts.
    GetAsyncKeyState(VK_LBUTTON);
  }
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> out;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 150; ++x) out.push_back(PixelAt(hwnd_, x, y));
    return out;
  }
  HWND hwnd_ = nullptr;
  WindowPtr port_ = nullptr;
};

TEST_F(TrackingTest, ConstrainedRectangleFromTheAnchorToThePinnedMouse) {
  const RECT limit{0, 0, 100, 80};
  struct Case {
    const char* what;
    std::vector<POINT> path;
    int32_t square, constrained;
    bool shift;
    RECT expected;
    int32_t result;
  } cases[] = {
      {"plain", {{30, 20}, {40, 30}}, 0, 0, false, {10, 10, 40, 30}, 1},
      {"square", {{40, 30}}, 1, 0, false, {10, 10, 30, 30}, 1},
      {"shift squares", {{40, 30}}, 0, 0, true, {10, 10, 30, 30}, 1},
      {"shift unsquares", {{40, 30}}, 1, 0, true, {10, 10, 40, 30}, 1},
      {"constrained ignores shift", {{40, 30}}, 0, 1, true, {10, 10, 40, 30}, 1},
      {"pinned", {{140, 130}}, 0, 0, false, {10, 10, 100, 80}, 1},
      {"backwards", {{2, 4}}, 0, 0, false, {2, 4, 10, 10}, 1},
      {"square backwards", {{2, 4}}, 1, 0, false, {4, 4, 10, 10}, 1},
      {"no move", {}, 0, 0, false, {10, 10, 10, 10}, 0},
      {"flat", {{40, 10}}, 0, 0, false, {10, 10, 40, 10}, 0},
  };
  for (const Case& c : cases) {
    if (c.shift) HeadlessKeyDown(VK_SHIFT);
    if (c.shift) GetAsyncKeyState(VK_SHIFT);
    Drag(POINT{10, 10}, c.path);
    RECT r{-1, -1, -1, -1};
    EXPECT_EQ(TbDragConstrainedRect(&r, &limit, 10, 10, 1, c.square, c.constrained), c.result) << c.what;
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
    EXPECT_EQ(HeadlessPendingInput(), 0u) << c.what;
    if (c.shift) HeadlessKeyUp(VK_SHIFT);
    if (c.shift) GetAsyncKeyState(VK_SHIFT);
    // The pen is back to copy mode.
    EXPECT_EQ(TbCurrentPort()->pnMode, kPenModeCopy) << c.what;
  }
}

TEST_F(TrackingTest, FinishOneErasesTheLastRectangleAndZeroLeavesIt) {
  const RECT limit{0, 0, 150, 100};
  const std::vector<COLORREF> before = Pixels();
  Drag(POINT{10, 10}, {{50, 40}, {80, 60}, {60, 70}});
  RECT r;
  ASSERT_EQ(TbDragConstrainedRect(&r, &limit, 10, 10, 1, 0, 0), 1);
  EXPECT_EQ(Pixels(), before);
  Drag(POINT{10, 10}, {{50, 40}, {80, 60}});
  ASSERT_EQ(TbDragConstrainedRect(&r, &limit, 10, 10, 0, 0, 0), 1);
  const std::vector<COLORREF> after = Pixels();
  EXPECT_NE(after, before);
  // What stays is the last rectangle's outline, and nothing inside it.
  EXPECT_NE(PixelAt(hwnd_, 10, 30), before[(size_t)30 * 150 + 10]);
  EXPECT_EQ(PixelAt(hwnd_, 40, 30), before[(size_t)30 * 150 + 40]);
  EXPECT_EQ(PixelAt(hwnd_, 50, 70), before[(size_t)70 * 150 + 50]);
}

int32_t gStopAt = 0;
std::vector<RECT> gSeen;

TEST_F(TrackingTest, RubberBandCallbackSeesEachRectangleAndMayStop) {
  const RECT limit{0, 0, 60, 60};
  gSeen.clear();
  gStopAt = 0;
  auto record = [](const RECT* r, void*) -> int32_t {
    gSeen.push_back(*r);
    return gStopAt && (int32_t)gSeen.size() >= gStopAt ? 7 : 0;
  };
  const std::vector<COLORREF> before = Pixels();
  Drag(POINT{5, 5}, {{20, 20}, {90, 30}});
  RECT r;
  EXPECT_EQ(TbDragRubberRect(&limit, 5, 5, 1, record, nullptr, &r), 0);
  ASSERT_FALSE(gSeen.empty());
  EXPECT_EQ(r.right, 60);  // pinned into the limit
  EXPECT_EQ(r.bottom, 30);
  EXPECT_EQ(Pixels(), before);  // the last frame erased
  EXPECT_EQ(TbCurrentPort()->pnMode, kPenModeCopy);

  // A callback that answers non-zero ends the drag at once with its answer.
  gSeen.clear();
  gStopAt = 1;
  Drag(POINT{5, 5}, {{20, 20}, {30, 30}});
  EXPECT_EQ(TbDragRubberRect(&limit, 5, 5, 1, record, nullptr, &r), 7);
  EXPECT_EQ(gSeen.size(), 1u);
  HeadlessClearInput();
  GetAsyncKeyState(VK_LBUTTON);
}

std::vector<std::string> gTrack;

TEST_F(TrackingTest, TrackingReportsEnteringLeavingAndTheReleasePlace) {
  const RECT button{20, 20, 40, 40};
  auto action = [](void*) {
    if (gTrack.empty() || gTrack.back() != "act") gTrack.push_back("act");
  };
  auto highlight = [](const RECT*, int32_t inside, int32_t done, void*) {
    gTrack.push_back("hi " + std::to_string(inside) + std::to_string(done));
  };
  struct Case {
    POINT press;
    std::vector<POINT> path;
    int32_t result;
    std::vector<std::string> calls;
  } cases[] = {
      {{25, 25}, {{30, 30}}, 1, {"hi 10", "act", "hi 01"}},
      {{25, 25}, {{60, 60}}, 0, {"hi 10", "act", "hi 00"}},
      {{5, 5}, {{60, 60}}, 0, {}},
      {{5, 5}, {{30, 30}}, 1, {"hi 10", "act", "hi 01"}},
  };
  KernelClockSetManual(true);
  for (const Case& c : cases) {
    gTrack.clear();
    Drag(c.press, c.path);
    const DWORD start = GetTickCount();
    EXPECT_EQ(TbTrackRect(&button, action, highlight, nullptr), c.result);
    EXPECT_EQ(gTrack, c.calls);
    EXPECT_GE(GetTickCount() - start, 2u);
  }
}

}  // namespace
