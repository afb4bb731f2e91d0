// The scroll slider: the drag step (with a range of 1), the tick step and
// the tick scale read from the backing surface (with a step above the
// count), the scroll codes, the keys, the grab of the thumb, the vertical
// slider's growth and the fills of the track.
#include "suite/controls/scrslide.h"

#include <gtest/gtest.h>

#include "platform/user/controls.h"
#include "platform/user/vkeys.h"
#include "tests/suite/controls/circle/dialfix.h"

namespace {

TEST(ScrollSliderMath, TickStep) {
  struct Case {
    int len, n, step;
  } cases[] = {
      {200, 256, 4}, {100, 256, 8}, {50, 256, 16}, {500, 100, 1}, {200, 101, 2},
      {100, 101, 5}, {7, 5, 5},     {10, 1001, 100}, {0, 0, 1},   {100, 1001, 50},
  };
  for (const Case& c : cases) EXPECT_EQ(ScrollSliderTickStep(c.len, c.n), c.step) << c.len << " " << c.n;
}

TEST(ScrollSliderMath, ValueAt) {
  struct Case {
    int minimum, maximum, len, a, value;
  } cases[] = {
      {0, 100, 201, 50, 25}, {0, 100, 200, 0, 0},    {0, 100, 200, 200, 100}, {0, 100, 200, -10, 0},
      {0, 100, 200, 260, 100}, {0, 255, 200, 50, 64}, {0, 1000, 100, 35, 350},  // a tick multiple on the pixel
      {0, 1000, 100, 33, 335}, {100, 0, 200, 50, 75},  // a reversed range
      {5, 5, 200, 50, 5},      {0, 100, 0, 50, 0},
      // Range 1: the switch lies at the middle of the track.
      {0, 1, 20, 9, 0},        {0, 1, 20, 10, 1},      {0, 1, 20, 19, 1},       {0, 1, 4, 1, 0},
      {0, 1, 4, 2, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScrollSliderValueAt(c.minimum, c.maximum, c.len, c.a), c.value)
        << c.minimum << ".." << c.maximum << " len " << c.len << " at " << c.a;
}

// Horizontal sliders 20 high at (10, 100) of the owner: the thumb is 10 x 10
// (h 5), the track frame ends at row 6, the ticks run from row 7 to 19 (13
// deep: thirds 4, two thirds 8).
class SliderTest : public DialTest {
 protected:
  HWND Slider(int trackLength, DWORD style = 0) {
    HWND s = Child(SCROLLSLIDER_CLASS, style, 10, 100, trackLength + 10, 20, 31);
    EXPECT_NE(s, nullptr);
    Pump();
    UpdateWindow(s);
    return s;
  }
  static COLORREF Text() { return GetSysColor(COLOR_BTNTEXT); }
  // Puts the thumb far outside the window (the slider keeps any position)
  // so that the whole scale shows, and repaints.
  static void ThumbAway(HWND s, bool vertical = false) {
    ScrollSliderSetPos(s, vertical ? 1000000 : -1000000, FALSE);
    InvalidateRect(s, nullptr, TRUE);
    UpdateWindow(s);
  }
  // The rows 7.. of a column that hold the tick colour.
  static int TickRows(HWND s, int x) {
    int rows = 0;
    for (int y = 7; y < 20; ++y)
      if (Pixel(s, x, y) == Text()) ++rows;
    return rows;
  }
};

TEST_F(SliderTest, ClickSendsTheTrackedValueAndLeavesTheThumb) {
  HWND s = Slider(201);
  HeadlessMouseDown(10 + 5 + 50, 105);
  Pump();
  std::vector<Sent> sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, static_cast<UINT>(WM_HSCROLL));
  EXPECT_EQ(LOWORD(sent[0].wParam), SB_THUMBTRACK);
  EXPECT_EQ(HIWORD(sent[0].wParam), 25);
  EXPECT_EQ(GetCapture(), s);
  HeadlessMouseUp(10 + 5 + 50, 105);
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Take().size(), 1u);  // the last drag step
  EXPECT_EQ(ScrollSliderGetPos(s), 0);
}

TEST_F(SliderTest, TicksOfAByteRange) {
  HWND s = Slider(200);
  ScrollSliderSetRange(s, 0, 255, FALSE);
  ThumbAway(s);
  // 64 intervals of 200 / 64 pixels from x 5: full every 64 values (16
  // ticks), two thirds every 16 (4 ticks), a third between.
  struct Case {
    int tick, rows;
  } cases[] = {{0, 13}, {1, 4}, {2, 4}, {4, 8}, {8, 8}, {12, 8}, {16, 13}, {20, 8}, {32, 13}, {48, 13}, {63, 4}, {64, 13}};
  for (const Case& c : cases) EXPECT_EQ(TickRows(s, 5 + c.tick * 200 / 64), c.rows) << "tick " << c.tick;
  EXPECT_EQ(TickRows(s, 5 + 1), 0);  // between ticks
}

// A tick step above the count leaves no interval; the scale then is one
// interval with a full tick at each end.  A range of 1 on a short track has
// a step of 2 and divided the drag step by zero.
TEST_F(SliderTest, StepAboveTheCountDrawsOneInterval) {
  struct Case {
    int minimum, maximum, len;
  } cases[] = {{0, 4, 7}, {0, 1, 4}, {10, 11, 4}};
  for (const Case& c : cases) {
    HWND s = Slider(c.len);
    ScrollSliderSetRange(s, c.minimum, c.maximum, FALSE);
    ThumbAway(s);
    EXPECT_EQ(TickRows(s, 5), 13) << c.maximum << " on " << c.len;
    EXPECT_EQ(TickRows(s, 5 + c.len), 13) << c.maximum << " on " << c.len;
    for (int x = 6; x < 5 + c.len; ++x) EXPECT_EQ(TickRows(s, x), 0) << x;
    ScrollSliderSetPos(s, c.minimum, FALSE);
    Take();
    // On the slider past the track's end (a press within h of the thumb
    // would grab it).
    HeadlessMouseDown(10 + c.len + 9, 105);
    HeadlessMouseUp(10 + c.len + 9, 105);
    Pump();
    std::vector<Sent> sent = Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(HIWORD(sent.back().wParam), c.maximum) << c.maximum << " on " << c.len;
    DestroyWindow(s);
  }
}

TEST_F(SliderTest, RangeOfOneSwitchesAtTheMiddle) {
  HWND s = Slider(20);
  ScrollSliderSetRange(s, 0, 1, TRUE);
  for (int a : {0, 9, 10, 19}) {
    HeadlessMouseDown(15 + a, 105);
    HeadlessMouseUp(15 + a, 105);
    Pump();
    std::vector<Sent> sent = Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(HIWORD(sent.front().wParam), a >= 10 ? 1 : 0) << a;
  }
}

TEST_F(SliderTest, PressOnTheThumbKeepsItsOffset) {
  HWND s = Slider(201);
  ScrollSliderSetPos(s, 50, TRUE);  // thumb centre at x 105
  HeadlessMouseDown(10 + 108, 105);
  Pump();
  std::vector<Sent> sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(HIWORD(sent[0].wParam), 50);  // 51 without the grab
  HeadlessMouseMove(10 + 128, 105);
  Pump();
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(HIWORD(sent[0].wParam), 60);
  HeadlessMouseUp(10 + 128, 105);
  Pump();
}

// Moving the thumb paints its old place over in the face colour, then
// repaints the band between old and new at once: the scale under the old
// thumb is whole again.
TEST_F(SliderTest, MovedThumbLeavesTheScaleWhole) {
  HWND s = Slider(200);
  ThumbAway(s);
  ScrollSliderSetPos(s, 50, TRUE);  // the thumb centre at x 105, over tick 25
  EXPECT_EQ(Pixel(s, 105, 15), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ScrollSliderSetPos(s, 75, TRUE), 50);
  // 50 ticks 4 pixels apart (step 2): tick 25 (value 50) is full.
  for (int tick : {24, 25, 26}) EXPECT_EQ(TickRows(s, 5 + tick * 4), tick == 25 ? 13 : 4) << tick;
  EXPECT_EQ(TickRows(s, 104), 0);
  // The thumb now from x 150: over tick 37 (x 153), beside the top of tick 38.
  EXPECT_EQ(Pixel(s, 153, 10), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(s, 157, 8), Text());
  EXPECT_EQ(ScrollSliderSetPos(s, 75, TRUE), 75);  // unchanged: nothing happens
}

// The thumb is drawn through its mask: its face in the button-face colour
// over the scale, the scale still seen beside its pointed end.
TEST_F(SliderTest, ThumbIsDrawnThroughItsMask) {
  HWND s = Slider(200);
  ScrollSliderSetPos(s, 50, TRUE);  // from x 100, rows 8..17
  EXPECT_EQ(Pixel(s, 105, 15), GetSysColor(COLOR_BTNFACE));  // over the full tick 25
  EXPECT_EQ(Pixel(s, 105, 18), Text());                      // the tick below the thumb
  EXPECT_EQ(Pixel(s, 101, 8), Text());                       // tick 24 beside the point
  EXPECT_EQ(Pixel(s, 100, 17), RGB(255, 255, 255));          // the highlight edge
}

TEST_F(SliderTest, HandleScroll) {
  HWND s = Slider(200);
  struct Case {
    int minimum, maximum, pos, code, thumb, page, result;
    bool beep;
  } cases[] = {
      {0, 100, 50, SB_LINEUP, 0, 0, 51, false},     {0, 100, 100, SB_LINEUP, 0, 0, 100, true},
      {0, 100, 0, SB_LINEDOWN, 0, 0, 0, true},      {0, 100, 50, SB_PAGEUP, 0, 30, 80, false},
      {0, 100, 90, SB_PAGEUP, 0, 30, 100, false},   {0, 100, 50, SB_PAGEDOWN, 0, 60, 0, false},
      {0, 100, 50, SB_TOP, 0, 0, 0, false},         {0, 100, 50, SB_BOTTOM, 0, 0, 100, false},
      {0, 100, 50, SB_THUMBTRACK, 70, 0, 70, false}, {0, 100, 50, SB_THUMBPOSITION, 170, 0, 100, false},
      {100, 0, 50, SB_TOP, 0, 0, 0, false},         {100, 0, 50, SB_BOTTOM, 0, 0, 100, false},
      {-50, 50, 0, SB_THUMBTRACK, -80, 0, -50, false},
  };
  for (const Case& c : cases) {
    ScrollSliderSetRange(s, c.minimum, c.maximum, FALSE);
    ScrollSliderSetPos(s, c.pos, FALSE);
    HeadlessClearBeeps();
    LRESULT r = ScrollSliderHandleScroll(s, 0, c.code, c.thumb, c.page);
    EXPECT_EQ(static_cast<short>(LOWORD(r)), c.result) << c.pos << " code " << c.code;
    EXPECT_EQ(HIWORD(r), 1);
    EXPECT_EQ(ScrollSliderGetPos(s), c.result);
    EXPECT_EQ(HeadlessBeeps().empty(), !c.beep) << c.pos << " code " << c.code;
  }
  int lo = 1, hi = 1;
  ScrollSliderGetRange(s, &lo, &hi);
  EXPECT_EQ(lo, -50);
  EXPECT_EQ(hi, 50);
  EXPECT_EQ(ScrollSliderSetPos(s, 10, TRUE), -50);  // the previous position
}

TEST_F(SliderTest, KeysSendScrollCodes) {
  struct Case {
    DWORD style;
    UINT key;
    UINT message;
    int code;
  } cases[] = {
      {0, VK_HOME, WM_HSCROLL, SB_TOP},         {0, VK_END, WM_HSCROLL, SB_BOTTOM},
      {0, VK_PRIOR, WM_HSCROLL, SB_PAGEUP},     {0, VK_NEXT, WM_HSCROLL, SB_PAGEDOWN},
      {0, VK_RIGHT, WM_HSCROLL, SB_LINEUP},     {0, VK_LEFT, WM_HSCROLL, SB_LINEDOWN},
      {SSS_VERTICAL, VK_UP, WM_VSCROLL, SB_LINEUP}, {SSS_VERTICAL, VK_DOWN, WM_VSCROLL, SB_LINEDOWN},
      {0, 'A', 0, 0},
  };
  for (const Case& c : cases) {
    HWND s = Slider(200, c.style);
    SetFocus(s);
    Pump();
    Take();
    HeadlessKeyPress(c.key);
    Pump();
    std::vector<Sent> sent = Take();
    if (c.message == 0) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u) << c.key;
      EXPECT_EQ(sent[0].message, c.message);
      EXPECT_EQ(LOWORD(sent[0].wParam), c.code) << c.key;
    }
    EXPECT_EQ(ScrollSliderGetPos(s), 0);  // the owner moves the thumb
    DestroyWindow(s);
  }
}

TEST_F(SliderTest, VerticalSliderGrowsByTheThumbHalfAtBothEnds) {
  HWND s = Child(SCROLLSLIDER_CLASS, SSS_VERTICAL, 300, 100, 20, 101, 32);
  ASSERT_NE(s, nullptr);
  RECT r;
  GetWindowRect(s, &r);
  MapWindowPoints(nullptr, owner_, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.top, 95);
  EXPECT_EQ(r.bottom, 95 + 110);
  // The maximum is at the top: a press 10 pixels below the track's top.
  HeadlessMouseDown(310, 95 + 5 + 10);
  HeadlessMouseUp(310, 95 + 5 + 10);
  Pump();
  std::vector<Sent> sent = Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].message, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(HIWORD(sent[0].wParam), 90);
}

// A vertical slider's scale runs from the minimum at the bottom to the
// maximum at the top, on the rows of the thumb centres (top + h - 1 for the
// maximum): 0..100 on 100 pixels has a step of 5, full ticks every 50 values,
// two thirds every 10.
TEST_F(SliderTest, VerticalTicksMeetTheThumbRows) {
  HWND s = Child(SCROLLSLIDER_CLASS, SSS_VERTICAL, 300, 100, 20, 101, 32);
  ASSERT_NE(s, nullptr);
  Pump();
  ThumbAway(s, true);
  auto columns = [&](int y) {
    int n = 0;
    for (int x = 7; x < 20; ++x)
      if (Pixel(s, x, y) == Text()) ++n;
    return n;
  };
  struct Case {
    int value, columns;
  } cases[] = {{0, 13}, {5, 4}, {10, 8}, {45, 4}, {50, 13}, {60, 8}, {100, 13}};
  for (const Case& c : cases) EXPECT_EQ(columns(4 + (100 - c.value)), c.columns) << c.value;
  EXPECT_EQ(columns(4 + 100 - 1), 0);
  EXPECT_EQ(columns(3), 0);  // nothing above the maximum's row
}

TEST_F(SliderTest, MissingSliderBeeps) {
  EXPECT_EQ(ScrollSliderGetPos(nullptr), 0);
  ScrollSliderSetPos(nullptr, 5, TRUE);
  ScrollSliderSetup(owner_, 99, 1, 0, 10);
  EXPECT_EQ(HeadlessBeeps().size(), 3u);
}

TEST_F(SliderTest, FillsOfTheTrack) {
  // Inside the frame (x 6..204, rows 1..4), 40 strips of 199 / 40 pixels.
  HWND grey = Slider(200, SSS_FILL_GREY);
  EXPECT_EQ(Pixel(grey, 6, 2), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(grey, 203, 2), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(grey, 5, 2), GetSysColor(COLOR_WINDOWTEXT));  // the frame
  DestroyWindow(grey);
  HWND hue = Slider(200, SSS_FILL_HUE);
  EXPECT_EQ(Pixel(hue, 7, 2), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(hue, 6 + 13 * 199 / 40 + 1, 2), RGB(0, 255, 0));
  EXPECT_EQ(Pixel(hue, 6 + 26 * 199 / 40 + 1, 2), RGB(0, 0, 255));
  DestroyWindow(hue);
  HWND colors = Slider(200, SSS_FILL_COLORS);
  ScrollSliderSetColors(colors, RGB(0, 0, 255), RGB(255, 0, 0), TRUE);
  UpdateWindow(colors);
  EXPECT_EQ(Pixel(colors, 7, 2), RGB(0, 0, 255));
  EXPECT_EQ(Pixel(colors, 203, 2), RGB(255, 0, 0));
  DestroyWindow(colors);
  HWND split = Slider(200, SSS_FILL_SPLITGREY);
  EXPECT_EQ(Pixel(split, 7, 1), RGB(128, 128, 128));
  EXPECT_EQ(Pixel(split, 7, 4), RGB(127, 127, 127));
}

}  // namespace
