// Status-line progress and the 32-bit pixel operations.
#include "mac/progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mac/offdraw.h"
#include "mac/pixels32.h"
#include "mac/shellhooks.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"

namespace {

// What the stand-in status bar and progress bar were told.
struct Bar {
  // One value is kept per message: lParam for kProgressSetRange, since the range is packed there,
  // and wParam for the others, where a position travels.
  std::vector<std::pair<UINT, LPARAM>> messages;  // message, wParam or lParam
  std::string paneText = "Ready";
  std::vector<std::string> texts;
  RECT place = {0, 0, 0, 0};
  // -1 means that the hook was not called, which tells an untouched bar from one that was hidden
  // (0) or shown (1).
  int shown = -1;
};
// The hooks are lambdas without captures and cannot reach the fixture, so they share their records
// with the tests through globals.
Bar gBar;
HWND gFrame = nullptr;
int gPaints = 0;

LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Paints are counted, then passed on. DefWindowProcA validates the window; without that the same
  // WM_PAINT would keep coming back and the loop in SetUp would not end.
  if (message == WM_PAINT) ++gPaints;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserResetState();
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "ProgressTestFrame";
    ASSERT_NE(RegisterClassA(&wc), 0);
    gFrame = CreateWindowExA(0, "ProgressTestFrame", "scene", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(gFrame, nullptr);
    // Paint whatever the window system has pending, so each test starts
    // with nothing to paint.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    // The counters are cleared after the window is created and painted, so the paint from its
    // creation does not count.
    gPaints = 0;
    gBar = Bar();
    TbShellHooks hooks = {};
    hooks.sceneFrameWindow = [] { return gFrame; };
    hooks.statusBarRect = [](RECT* out) {
      *out = RECT{0, 0, 400, 22};
      return (BOOL)TRUE;
    };
    // Six pixels a character makes the expected bar positions easy to work out by hand.
    hooks.statusTextWidth = [](const char* text) { return (int32_t)std::strlen(text) * 6; };
    hooks.getStatusText = [](char* buffer, int32_t size) {
      std::snprintf(buffer, (size_t)size, "%s", gBar.paneText.c_str());
    };
    // paneText holds the current text, while texts keeps the history, so a test can tell that
    // nothing was written even when the pane reads the same.
    hooks.setStatusText = [](const char* text) {
      gBar.paneText = text;
      gBar.texts.push_back(text);
    };
    hooks.placeProgressBar = [](const RECT* r) { gBar.place = *r; };
    hooks.showProgressBar = [](BOOL show) { gBar.shown = show ? 1 : 0; };
    hooks.progressMessage = [](UINT message, WPARAM wParam, LPARAM lParam) {
      gBar.messages.push_back({message, message == kProgressSetRange ? lParam : (LPARAM)wParam});
      return (LRESULT)0;
    };
    TbSetShellHooks(&hooks);
    // The stepped clock starts again from the real one in each test; it is
    // kept ahead of where the last test left it, so that the last step of
    // an earlier test lies far behind.
    KernelClockSetManual(true);
    // The test guards the subtraction: the ticks are unsigned, and a clock already past the floor
    // would otherwise give a huge advance.
    if (GetTickCount() < clockFloor_) KernelClockAdvance(clockFloor_ - GetTickCount());
    KernelClockAdvance(1000);
  }
  void TearDown() override {
    // Ends whatever progress a test left running while the hooks are still installed, so the next
    // test does not start with one active.
    TbProgressEnd();
    TbSetShellHooks(nullptr);
    // Read before the clock leaves manual mode, since afterwards it would give the real time and
    // not the stepped one.
    clockFloor_ = GetTickCount();
    KernelClockSetManual(false);
    UserResetState();
  }
  void Begin(const char* message, float total) {
    Str255 s;
    // A Pascal string: the length goes into byte 0 and the text follows without a terminator, so a
    // message may have at most 255 characters.
    s[0] = (unsigned char)std::strlen(message);
    std::memcpy(s + 1, message, s[0]);
    TbProgressBegin(s, total);
  }
  // Static because gtest makes a new fixture object for each test, and the floor has to outlive
  // them.
  static DWORD clockFloor_;
  // The positions sent since the last call.
  std::vector<LPARAM> Positions() {
    std::vector<LPARAM> out;
    for (auto& m : gBar.messages)
      if (m.first == kProgressSetPos) out.push_back(m.second);
    // The whole record is emptied, range messages included. Tests call this after Begin to throw
    // away the initial position 0.
    gBar.messages.clear();
    return out;
  }
};

DWORD ProgressTest::clockFloor_ = 0;

TEST_F(ProgressTest, BeginShowsTheMessageAndPlacesTheBarAfterIt) {
  Begin("Reading", 4);
  EXPECT_EQ(TbProgressActive(), 1);
  EXPECT_EQ(gBar.paneText, "Reading");
  // The text is 7 * 6 = 42 pixels wide and a gap of 20 follows, so the bar starts at 62 and ends
  // at 162.
  EXPECT_EQ(gBar.place.left, 7 * 6 + 20);
  EXPECT_EQ(gBar.place.right - gBar.place.left, 100);  // a quarter of 400
  EXPECT_EQ(gBar.place.top, 4);
  EXPECT_EQ(gBar.place.bottom, 20);
  EXPECT_EQ(gBar.shown, 1);
  ASSERT_EQ(gBar.messages.size(), 2u);
  // The order is part of the check: the position goes back to 0 before the range is sent.
  EXPECT_EQ(gBar.messages[0], std::make_pair((UINT)kProgressSetPos, (LPARAM)0));
  EXPECT_EQ(gBar.messages[1], std::make_pair((UINT)kProgressSetRange, (LPARAM)MAKELPARAM(0, kProgressScale)));
}

TEST_F(ProgressTest, ANarrowStatusBarStillGetsAFiftyPixelBar) {
  // The installed hooks are copied and one is replaced, so the others keep working as SetUp left
  // them.
  TbShellHooks hooks = TbGetShellHooks();
  hooks.statusBarRect = [](RECT* out) {
    *out = RECT{0, 0, 120, 22};
    return (BOOL)TRUE;
  };
  TbSetShellHooks(&hooks);
  Begin("", 1);
  EXPECT_EQ(gBar.place.left, 20);
  // A quarter of 120 is 30, below the minimum of 50, so the bar runs from 20 to 70. The empty
  // message adds no width.
  EXPECT_EQ(gBar.place.right, 70);
}

// The bar shows value / total on one scale, for small and for large totals.
TEST_F(ProgressTest, PositionsAreTheShareOfTheTotal) {
  struct Case {
    float total, value;
    LPARAM position;
  };
  // The bar gets value / total * 10000, so 1 of 300 is 33.3 and is sent as 33. A total of 1e7
  // would not fit the 16-bit halves of the range message, and one of 0.5 would vanish as an
  // integer; the fixed scale serves both.
  const Case cases[] = {{4, 1, 2500}, {4, 4, 10000}, {1e7f, 5e6f, 5000}, {300, 1, 33}, {0.5f, 0.25f, 5000}};
  for (const Case& c : cases) {
    Begin("Saving", c.total);
    Positions();
    // More than 5 ms must have passed or the step would be dropped, so 6 is the smallest advance
    // that works.
    KernelClockAdvance(6);
    TbProgressStep(c.value);
    EXPECT_EQ(Positions(), std::vector<LPARAM>{c.position}) << c.total << " " << c.value;
    TbProgressEnd();
  }
}

TEST_F(ProgressTest, StepsWithinFiveMillisecondsAreDropped) {
  Begin("Building", 10);
  Positions();
  KernelClockAdvance(6);
  TbProgressStep(2);
  KernelClockAdvance(3);
  TbProgressStep(3);
  EXPECT_EQ(TbProgressValue(), 2);  // the second value is not stored
  KernelClockAdvance(2);            // 5 ms since the last step: not more
  TbProgressStep(4);
  KernelClockAdvance(1);
  TbProgressStep(5);
  // Counted from Begin, the steps fall at 6, 9, 11 and 12 ms. Those at 9 and 11 are 3 and 5 ms
  // after the one at 6 and are dropped. The one at 12 passes because a dropped step does not
  // restart the wait.
  EXPECT_EQ(Positions(), (std::vector<LPARAM>{2000, 5000}));
  EXPECT_EQ(TbProgressValue(), 5);
}

TEST_F(ProgressTest, AStepBeyondTheTotalStoresTheValueButLeavesTheBar) {
  Begin("Building", 10);
  Positions();
  KernelClockAdvance(6);
  TbProgressStep(12);
  EXPECT_EQ(TbProgressValue(), 12);
  // 12 of 10 would lie past the end of the bar's range, so no position is sent although the value
  // is kept.
  EXPECT_TRUE(Positions().empty());
}

TEST_F(ProgressTest, AStepLetsPendingPaintsThrough) {
  Begin("Reading", 10);
  InvalidateRect(gFrame, nullptr, TRUE);
  KernelClockAdvance(6);
  TbProgressStep(1);
  // The step dispatches waiting messages itself, so window procedures run inside the caller's call
  // to TbProgressStep.
  EXPECT_EQ(gPaints, 1);
  InvalidateRect(gFrame, nullptr, TRUE);
  TbProgressStep(2);  // too soon: nothing is dispatched
  EXPECT_EQ(gPaints, 1);
}

TEST_F(ProgressTest, EndFillsHidesAndPutsTheTextBack) {
  Begin("Reading", 10);
  Positions();
  TbProgressEnd();
  // The bar is sent to its full position even though no step was made, and it is then hidden.
  EXPECT_EQ(Positions(), std::vector<LPARAM>{kProgressScale});
  EXPECT_EQ(gBar.shown, 0);
  EXPECT_EQ(gBar.paneText, "Ready");
  EXPECT_EQ(TbProgressActive(), 0);
  EXPECT_EQ(TbProgressTotal(), 0);

  // Ending again, or stepping, without a progress changes nothing.
  gBar = Bar();
  TbProgressEnd();
  KernelClockAdvance(6);
  TbProgressStep(1);
  EXPECT_TRUE(gBar.messages.empty());
  EXPECT_TRUE(gBar.texts.empty());
  EXPECT_EQ(gBar.shown, -1);
}

TEST_F(ProgressTest, ANestedBeginKeepsTheFirstSavedText) {
  Begin("Outer", 10);
  Begin("Inner", 5);
  TbProgressEnd();
  // The second Begin must not save "Outer" as the text to restore. The text from before the first
  // one comes back after a single End.
  EXPECT_EQ(gBar.paneText, "Ready");
}

TEST_F(ProgressTest, NothingWithoutTheSceneFrame) {
  // Without hooks there is no frame window to be found, so Begin leaves the progress inactive and
  // writes no text.
  TbSetShellHooks(nullptr);
  Begin("Reading", 10);
  EXPECT_EQ(TbProgressActive(), 0);
  EXPECT_TRUE(gBar.texts.empty());
}

// --- 32-bit pixels ----------------------------------------------------------------

struct Port {
  GWorldPtr p = nullptr;
  Port(int left, int top, int w, int h, int16_t depth = 32) {
    // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and cannot
    // be used in a constructor.
    EXPECT_EQ(TbNewOffscreen(left, top, left + w, top + h, depth, 0, &p), noErr);
  }
  ~Port() { TbDisposeOffscreen(p); }
  // Bytes blue, green, red, alpha of the pixel at column x, row y of the
  // pixels (not port coordinates).
  uint8_t* At(int x, int y) const {
    // The row length is counted in 32-bit units, hence the factor 4 to get bytes.
    return reinterpret_cast<uint8_t*>(TbGetPortPixels(p)) + y * TbGetPortRowLongs(p) * 4 + x * 4;
  }
  void Set(int x, int y, uint8_t b, uint8_t g, uint8_t r, uint8_t a) const {
    uint8_t* px = At(x, y);
    px[0] = b;
    px[1] = g;
    px[2] = r;
    px[3] = a;
  }
  std::vector<int> Get(int x, int y) const {
    uint8_t* px = At(x, y);
    return {px[0], px[1], px[2], px[3]};
  }
};

class PixelTest : public ::testing::Test {
 protected:
  void SetUp() override { GdiSetScreenFormat(1024, 768, 32); }
};

TEST_F(PixelTest, UnpremultiplyDividesByTheLargestChannel) {
  struct Case {
    std::vector<int> in, out;  // blue, green, red, alpha
  };
  // The divisor is the largest of the four bytes, alpha included, and it becomes the new alpha.
  // For 30, 20, 10, 0 it is 30: 20 * 255 / 30 = 170 and 10 * 255 / 30 = 85. For 64, 32, 0, 128 it
  // is the alpha: 64 * 255 / 128 = 127.5, cut to 127. An all-zero pixel must not lead to a
  // division by zero.
  const Case cases[] = {
      {{30, 20, 10, 0}, {255, 170, 85, 30}},
      {{64, 32, 0, 128}, {127, 63, 0, 128}},
      {{200, 100, 50, 255}, {200, 100, 50, 255}},  // opaque: untouched
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{255, 0, 0, 100}, {255, 0, 0, 255}},
  };
  Port port(0, 0, 8, 2);
  int x = 0;
  for (const Case& c : cases) port.Set(x++, 0, c.in[0], c.in[1], c.in[2], c.in[3]);
  port.Set(0, 1, 30, 20, 10, 0);
  RECT row = {0, 0, 8, 1};
  TbUnpremultiplyPixels(port.p, &row);
  x = 0;
  for (const Case& c : cases) EXPECT_EQ(port.Get(x++, 0), c.out) << x;
  EXPECT_EQ(port.Get(0, 1), (std::vector<int>{30, 20, 10, 0}));  // outside the rectangle
}

TEST_F(PixelTest, UnpremultiplyWorksInPortCoordinatesAndStaysInsideThePort) {
  Port port(10, 20, 4, 4);
  port.Set(0, 0, 30, 20, 10, 0);
  port.Set(3, 3, 30, 20, 10, 0);
  // The port spans 10 to 14 across and 20 to 24 down, so the overlap is the single pixel 10, 20,
  // which is column 0, row 0 in memory.
  RECT r = {5, 15, 11, 21};  // covers only the first pixel of the port
  TbUnpremultiplyPixels(port.p, &r);
  EXPECT_EQ(port.Get(0, 0), (std::vector<int>{255, 170, 85, 30}));
  EXPECT_EQ(port.Get(3, 3), (std::vector<int>{30, 20, 10, 0}));
  Port shallow(0, 0, 4, 4, 8);
  RECT all = {0, 0, 4, 4};
  TbUnpremultiplyPixels(shallow.p, &all);  // not a 32-bit port: nothing
}

TEST_F(PixelTest, CompositeOverKeepsTheDestinationAlpha) {
  struct Case {
    std::vector<int> source, destination, out;
  };
  // Colours become source + destination * (255 - source alpha) / 255, with the source taken as
  // already multiplied by its alpha. In the second case 100 + 200 * 127 / 255 is about 199.6 and
  // gives 200. In the third, alpha 0 keeps the whole destination, and 200 + 200 is held at 255.
  const Case cases[] = {
      {{10, 20, 30, 255}, {200, 200, 200, 7}, {10, 20, 30, 7}},      // opaque source
      {{100, 100, 100, 128}, {200, 200, 200, 9}, {200, 200, 200, 9}},
      {{200, 0, 0, 0}, {200, 10, 255, 0}, {255, 10, 255, 0}},          // held at 255
  };
  Port source(0, 0, 3, 1), destination(0, 0, 3, 1);
  int x = 0;
  for (const Case& c : cases) {
    source.Set(x, 0, c.source[0], c.source[1], c.source[2], c.source[3]);
    destination.Set(x, 0, c.destination[0], c.destination[1], c.destination[2], c.destination[3]);
    ++x;
  }
  RECT r = {0, 0, 3, 1};
  TbCompositePixels32(source.p, &r, destination.p, &r);
  x = 0;
  for (const Case& c : cases) EXPECT_EQ(destination.Get(x++, 0), c.out) << x;
}

TEST_F(PixelTest, CompositeMapsRectanglesFromTheirPortsCorners) {
  Port source(100, 50, 4, 4), destination(0, 0, 6, 6);
  source.Set(1, 2, 9, 8, 7, 255);
  // 101, 52 lies one column and two rows from the source's corner at 100, 50, which is the pixel
  // set above.
  RECT from = {101, 52, 102, 53};
  RECT to = {4, 5, 5, 6};
  TbCompositePixels32(source.p, &from, destination.p, &to);
  EXPECT_EQ(destination.Get(4, 5), (std::vector<int>{9, 8, 7, 0}));

  // Sizes that differ do nothing; so does a port that is not 32-bit.
  RECT wider = {4, 5, 6, 6};
  // The pixel is cleared first, so that a copy made despite the differing sizes would show.
  destination.Set(4, 5, 0, 0, 0, 0);
  TbCompositePixels32(source.p, &from, destination.p, &wider);
  EXPECT_EQ(destination.Get(4, 5), (std::vector<int>{0, 0, 0, 0}));
  Port shallow(0, 0, 6, 6, 8);
  TbCompositePixels32(source.p, &from, shallow.p, &to);

  // A destination partly beyond its port: only the pairs inside are made.
  RECT all = {100, 50, 104, 54};
  // Of the 4 by 4 destination only columns and rows 4 and 5 lie in the 6 by 6 port. Source pixel
  // 0, 0 lands on 4, 4 and pixel 1, 1 on 5, 5; the opaque one at 1, 2 would land on row 6 and is
  // skipped.
  RECT over = {4, 4, 8, 8};
  TbCompositePixels32(source.p, &all, destination.p, &over);
  EXPECT_EQ(destination.Get(5, 5), (std::vector<int>{0, 0, 0, 0}));
  source.Set(0, 0, 1, 2, 3, 255);
  TbCompositePixels32(source.p, &all, destination.p, &over);
  EXPECT_EQ(destination.Get(4, 4), (std::vector<int>{1, 2, 3, 0}));
}

}  // namespace
