/*
 * Checks the interactive resizing of a window at two levels: the single step that turns a hit
 * code, a start rectangle and a mouse point into a new rectangle, and the whole drag on the
 * headless window system. The step tests pass a null window and walk tables of cases, with
 * callbacks that either record their arguments or force a 3:2 shape. The drag tests queue their
 * mouse moves first, because the tracking call returns only once the drag is over. An idle hook
 * then copies the screen and ends the drag, so the pixels before, during and after can be
 * compared.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/sizetrack.h"
#include "suite/runtime/uires.h"
#include "tests/suite/runtime/ui/dlgutil_fixture.h"

namespace {

// Copies of what the callback last received, kept by value so that a test can read them after the
// step has returned.
struct CallbackSeen {
  int calls = 0;
  SIZE size{};
  SIZE nonClient{};
  // Starts as neither TRUE nor FALSE, so a callback that never ran cannot match an expected lead.
  BOOL lead = -1;
  POINT minTrack{}, maxTrack{};
};
// Global because the callback has no context argument. Clear it before each run, or the call count
// carries over.
CallbackSeen gSeen;

// Leaves *size alone, so the resulting rectangle comes from the mouse and the limits only.
void Recording(HWND, SIZE* size, SIZE nonClient, BOOL lead, const MINMAXINFO* limits) {
  ++gSeen.calls;
  gSeen.size = *size;
  gSeen.nonClient = nonClient;
  gSeen.lead = lead;
  gSeen.minTrack = limits->ptMinTrackSize;
  gSeen.maxTrack = limits->ptMaxTrackSize;
}

// Keeps 3:2, following the lead dimension.
void KeepThreeToTwo(HWND, SIZE* size, SIZE, BOOL lead, const MINMAXINFO*) {
  // A width of 240 gives a height of 160, and a height of 300 gives a width of 450. The division
  // truncates, so the cases use sizes that come out whole.
  if (lead)
    size->cy = size->cx * 2 / 3;
  else
    size->cx = size->cy * 3 / 2;
}

MINMAXINFO Limits(int minW, int minH, int maxW, int maxH) {
  MINMAXINFO m{};
  m.ptMinTrackSize = {minW, minH};
  m.ptMaxTrackSize = {maxW, maxH};
  return m;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The dragged edge takes the clamping and the opposite edge stays put. HTLEFT at x = 380 would
// leave 400 - 380 = 20 wide; the minimum of 50 puts the left edge at 400 - 50 = 350.
TEST(SizingFrameStep, EdgesFollowTheMouseWithinLimits) {
  const RECT start{100, 100, 400, 300};  // 300 x 200
  const MINMAXINFO limits = Limits(50, 40, 500, 350);
  struct Case {
    int hit;
    POINT mouse;
    RECT out;
    BOOL lead;
  } cases[] = {
      {HTLEFT, {150, 0}, {150, 100, 400, 300}, TRUE},
      {HTLEFT, {380, 0}, {350, 100, 400, 300}, TRUE},        // at least the minimum width
      {HTLEFT, {-300, 0}, {-100, 100, 400, 300}, TRUE},      // at most the maximum width
      {HTRIGHT, {1000, 0}, {100, 100, 600, 300}, TRUE},
      {HTRIGHT, {120, 0}, {100, 100, 150, 300}, TRUE},
      {HTTOP, {0, 50}, {100, 50, 400, 300}, FALSE},
      {HTTOP, {0, 290}, {100, 260, 400, 300}, FALSE},
      {HTBOTTOM, {0, 1000}, {100, 100, 400, 450}, FALSE},
      {HTTOPLEFT, {150, 50}, {150, 50, 400, 300}, FALSE},     // 250 x 250: the height is not below the width
      {HTTOPRIGHT, {450, 80}, {100, 80, 450, 300}, TRUE},     // 350 x 220
      {HTBOTTOMLEFT, {300, 500}, {300, 100, 400, 450}, FALSE},  // 100 x 350
      {HTBOTTOMRIGHT, {700, 320}, {100, 100, 600, 320}, TRUE},
      {HTCAPTION, {10, 10}, {100, 100, 400, 300}, FALSE},   // moves nothing
      {HTCLIENT, {500, 500}, {100, 100, 400, 300}, FALSE},
  };
  for (const Case& c : cases) {
    gSeen = {};
    const RECT out = RtSizingFrameStep(nullptr, c.hit, start, c.mouse, SIZE{8, 27}, limits, Recording);
    EXPECT_TRUE(Same(out, c.out)) << "hit " << c.hit << " -> " << out.left << "," << out.top << "," << out.right
                                  << "," << out.bottom;
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.lead, c.lead) << "hit " << c.hit;
    // The callback gets the size after clamping: 500 wide, not 700, for HTLEFT at x = -300.
    EXPECT_EQ(gSeen.size.cx, c.out.right - c.out.left);
    EXPECT_EQ(gSeen.size.cy, c.out.bottom - c.out.top);
    EXPECT_EQ(gSeen.nonClient.cx, 8);
    EXPECT_EQ(gSeen.maxTrack.x, 500);
  }
  // Without a callback the step still moves the edges.
  const RECT out = RtSizingFrameStep(nullptr, HTLEFT, start, POINT{150, 0}, SIZE{}, limits, nullptr);
  EXPECT_EQ(out.left, 150);
}

// The limits are wide enough that only the callback changes a size. For HTTOPLEFT the mouse leaves
// 150 x 250; the height leads, 250 * 3 / 2 = 375 becomes the width, and the left edge is rebuilt
// as 400 - 375 = 25.
TEST(SizingFrameStep, CallbackSizeRebuildsFromTheEdgesNotDragged) {
  const RECT start{100, 100, 400, 300};
  const MINMAXINFO limits = Limits(10, 10, 2000, 2000);
  struct Case {
    int hit;
    POINT mouse;
    RECT out;
  } cases[] = {
      {HTLEFT, {160, 0}, {160, 100, 400, 260}},        // 240 wide leads: 160 high, the top stays
      {HTRIGHT, {250, 0}, {100, 100, 250, 200}},       // 150 wide: 100 high
      {HTTOP, {0, 0}, {100, 0, 550, 300}},             // 300 high leads: 450 wide, the left stays
      {HTBOTTOM, {0, 200}, {100, 100, 250, 200}},      // 100 high: 150 wide
      {HTTOPLEFT, {250, 50}, {25, 50, 400, 300}},      // 150 x 250: the height leads, the right stays
      {HTBOTTOMRIGHT, {700, 200}, {100, 100, 700, 500}},  // 600 x 100: the width leads
  };
  for (const Case& c : cases) {
    const RECT out = RtSizingFrameStep(nullptr, c.hit, start, c.mouse, SIZE{}, limits, KeepThreeToTwo);
    EXPECT_TRUE(Same(out, c.out)) << "hit " << c.hit << " -> " << out.left << "," << out.top << "," << out.right
                                  << "," << out.bottom;
  }
}

// The desktop surface's pixels (the screen context draws there), row by
// row without the pitch's padding.
std::vector<uint32_t> ScreenPixels() {
  GdiSurface s;
  std::vector<uint32_t> out;
  // Without a surface the result is empty, which the drag test rules out before it indexes the
  // pixels.
  if (!UserGetWindowSurface(GetDesktopWindow(), &s)) return out;
  out.resize(size_t(s.width) * size_t(s.height));
  // Source rows advance by the stride, in bytes and so divided by 4, while the copy's rows advance
  // by the width.
  for (int y = 0; y < s.height; ++y)
    memcpy(&out[size_t(y) * size_t(s.width)], s.pixels + size_t(y) * size_t(s.stride / 4), size_t(s.width) * 4);
  return out;
}

// The whole drag, with scripted mouse input.
class SizingFrameTrack : public DlgUtilTest {
 protected:
  void SetUp() override {
    DlgUtilTest::SetUp();
    UiInitResources();
    gSeen = {};
  }
  void TearDown() override {
    UiFreeResources();
    DlgUtilTest::TearDown();
  }

};

// Shared by a test and its idle hook through the context pointer; the test fills "before" and the
// hook fills "during".
struct DragScript {
  HWND window;
  std::vector<uint32_t> before;
  std::vector<uint32_t> during;
  int idles = 0;
  bool cancel = false;
};

// Acts on the first idle turn only, when the queued moves have been handled. TRUE reports that it
// queued something for the loop; later turns return FALSE.
BOOL DragIdle(void* context) {
  auto* d = static_cast<DragScript*>(context);
  ++d->idles;
  if (d->idles == 1) {
    // The frame is on the screen now: look, then let the button go.
    d->during = ScreenPixels();
    if (d->cancel)
      PostMessageA(d->window, WM_CANCELMODE, 0, 0);
    else
      HeadlessMouseUp(700, 350);  // where the last move went: no further move
    return TRUE;
  }
  return FALSE;
}

// Both edges of the corner follow the mouse. It asks for 600 x 250, the width is cut to 480 and
// leads, and the callback makes the height 480 * 2 / 3 = 320, so the bottom ends at 420.
TEST_F(SizingFrameTrack, DragTheRightEdgeWithARatioCallback) {
  HWND w = Top(100, 100, 300, 200, WS_POPUP | WS_VISIBLE | WS_THICKFRAME);
  ASSERT_NE(w, nullptr);
  HitAnswer() = HTBOTTOMRIGHT;
  MaxTrackAnswer() = POINT{480, 400};  // the window's own limit is kept

  DragScript script{w, ScreenPixels(), {}, 0, false};
  // Queued before the call below, which takes them from inside its own loop.
  HeadlessMouseMove(450, 350);
  HeadlessMouseMove(700, 350);  // beyond the maximum width
  HeadlessSetIdleHook(DragIdle, &script);

  EXPECT_EQ(RtTrackSizingFrame(w, 0, 0, MAKELPARAM(399, 299), KeepThreeToTwo), 0);
  // The hook holds the address of a local, so it must go before the script does.
  HeadlessSetIdleHook(nullptr, nullptr);

  // 480 wide (the maximum), 320 high for 3:2.
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 580);
  EXPECT_EQ(r.bottom, 420);
  EXPECT_EQ(GetCapture(), nullptr);

  // While dragging, the frame inverted pixels of its bars and nothing
  // else; at the end the screen is as it was.
  ASSERT_EQ(script.during.size(), script.before.size());
  // Two empty copies would pass the size check above, and the loop below would then index into
  // nothing.
  ASSERT_FALSE(script.before.empty());
  const int width = GetSystemMetrics(SM_CXSCREEN);
  int changedInBars = 0, changedElsewhere = 0;
  const RECT frame{100, 100, 580, 420};
  // Thickness of the band where changes are allowed. If the metric were 4, the band would be 3
  // pixels and the core would run from x = 103 up to 577.
  const int bar = GetSystemMetrics(SM_CXFRAME) - 1;
  for (int y = 0; y < GetSystemMetrics(SM_CYSCREEN); ++y) {
    const uint32_t* before = &script.before[size_t(y) * size_t(width)];
    const uint32_t* during = &script.during[size_t(y) * size_t(width)];
    if (memcmp(before, during, size_t(width) * 4) == 0) continue;
    for (int x = 0; x < width; ++x) {
      if (before[x] == during[x]) continue;
      const bool inside = x >= frame.left && x < frame.right && y >= frame.top && y < frame.bottom;
      const bool core = x >= frame.left + bar && x < frame.right - bar && y >= frame.top + bar &&
                        y < frame.bottom - bar;
      // A change in the core counts as elsewhere, so a filled rectangle fails just as a stray
      // pixel outside does.
      if (inside && !core)
        ++changedInBars;
      else
        ++changedElsewhere;
    }
  }
  EXPECT_GT(changedInBars, 0);
  EXPECT_EQ(changedElsewhere, 0);
  EXPECT_TRUE(ScreenPixels() == script.before);
}

// The hook posts WM_CANCELMODE in place of a button release. The window still takes the last
// frame, with its left edge moved from 100 to 50, and does not fall back to where it started.
TEST_F(SizingFrameTrack, CancelModeEndsWithTheLastFrame) {
  HWND w = Top(100, 100, 300, 200, WS_POPUP | WS_VISIBLE | WS_THICKFRAME);
  HitAnswer() = HTLEFT;
  DragScript script{w, ScreenPixels(), {}, 0, true};
  HeadlessMouseMove(50, 150);
  HeadlessSetIdleHook(DragIdle, &script);
  EXPECT_EQ(RtTrackSizingFrame(w, 0, 0, MAKELPARAM(100, 150), Recording), 0);
  HeadlessSetIdleHook(nullptr, nullptr);

  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.bottom, 300);
  EXPECT_EQ(GetCapture(), nullptr);
  // The callback saw the window's limits and its frame thickness.
  EXPECT_EQ(gSeen.lead, TRUE);
  // This test sets no maximum of its own, so the expected limits are built from system metrics.
  EXPECT_EQ(gSeen.minTrack.x, GetSystemMetrics(SM_CXMINTRACK));
  EXPECT_EQ(gSeen.maxTrack.x, GetSystemMetrics(SM_CXSCREEN) + 2 * GetSystemMetrics(SM_CXFRAME));
  RECT client;
  GetClientRect(w, &client);
  // A client rectangle starts at 0, so its right and bottom are the client width and height.
  EXPECT_EQ(gSeen.nonClient.cx, (r.right - r.left) - client.right);
  EXPECT_EQ(gSeen.nonClient.cy, (r.bottom - r.top) - client.bottom);
  EXPECT_GT(gSeen.nonClient.cx, 0);
  EXPECT_TRUE(ScreenPixels() == script.before);
}

}  // namespace
