// The slider: its registration through the UI library's start, the value
// under clicks, drags, keys and typing, and its drawing read back from the
// backing surface.
#include "suite/controls/slider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/kernel/clock.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/ctlhooks.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/wlib.h"
#include "tests/suite/suitefix.h"
#include "tests/support/surfacepixel.h"
#include "tests/support/testsupport.h"

namespace {

// The WM_COMMAND notifications the parent got: (id, code, control).
struct Command {
  int id;
  int code;
  HWND control;
};
std::vector<Command>& Commands() {
  static std::vector<Command> c;
  return c;
}

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    Commands().push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

constexpr int kParentX = 100, kParentY = 100;  // the parent's client origin on the screen
constexpr int kSliderX = 10, kSliderY = 10;    // the slider in the parent
constexpr int kId = 77;

// The library started the way the application starts it (the class comes
// from the controls' registration table), and a parent window to put
// sliders in.
class SliderTest : public SuiteLibraryTest {
 protected:
  void SetUp() override {
    SuiteLibraryTest::SetUp();
    if (HasFatalFailure()) return;
    Commands().clear();
    RtSetLibraryInstance(reinterpret_cast<HINSTANCE>(0x7000));
    CtlConnectLibraryHooks();
    ASSERT_TRUE(WLibInit());
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    // Dark grey: none of the slider's colours.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    wc.lpszClassName = "SliderParent";
    ASSERT_NE(RegisterClassA(&wc), 0);
    parent_ = CreateWindowExA(0, "SliderParent", "", WS_POPUP | WS_VISIBLE, kParentX, kParentY, 1200, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    HeadlessClearInput();
    ReleaseCapture();
    if (parent_) DestroyWindow(parent_);
    while (WLibIsInitialised()) WLibExit();
    WLibSetClassHooks(nullptr);
    RtSetLibraryInstance(nullptr);
    SuiteLibraryTest::TearDown();
  }
  // A slider of the client size given at (10, 10) of the parent.
  HWND Make(DWORD style, int width, int height) {
    HWND w = CreateWindowExA(0, SLIDER_CLASS, "", WS_CHILD | WS_VISIBLE | style, kSliderX, kSliderY, width, height,
                             parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kId)), nullptr, nullptr);
    EXPECT_NE(w, nullptr);
    return w;
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Scripted input at a point of the slider's client area.
  void Down(int x, int y) {
    HeadlessMouseDown(kParentX + kSliderX + x, kParentY + kSliderY + y);
    Pump();
  }
  void Move(int x, int y) {
    HeadlessMouseMove(kParentX + kSliderX + x, kParentY + kSliderY + y);
    Pump();
  }
  void Up(int x, int y) {
    HeadlessMouseUp(kParentX + kSliderX + x, kParentY + kSliderY + y);
    Pump();
  }
  int Value() { return SliderGetValue(parent_, kId); }
  static std::string Text(HWND w) {
    char buffer[64] = {};
    GetWindowTextA(w, buffer, sizeof buffer);
    return buffer;
  }
  // Paints what waits and reads the pixel at (x, y) of the slider.
  COLORREF Pixel(HWND slider, int x, int y) {
    UpdateWindow(parent_);
    UpdateWindow(slider);
    return testsupport::ClientPixel(slider, x, y);
  }

  // The first and last columns (horizontal) or rows (vertical) of the
  // highlight colour on one row or column: the thumb's top edge.
  std::pair<int, int> ThumbSpan(HWND w, bool vertical, int line, int length) {
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    int first = -1, last = -1;
    for (int i = 0; i < length; ++i) {
      COLORREF p = vertical ? Pixel(w, line, i) : Pixel(w, i, line);
      if (p == light) {
        if (first < 0) first = i;
        last = i;
      }
    }
    return {first, last};
  }

  HWND parent_ = nullptr;
};

// The real start registers the class under the resource instance, a
// template of the resource library makes sliders from it, and the last stop
// takes the class away again.
TEST_F(SliderTest, RegisteredByTheLibraryStart) {
  WNDCLASSA cls{};
  ASSERT_TRUE(GetClassInfoA(library_, SLIDER_CLASS, &cls));
  EXPECT_EQ(cls.style & (CS_PARENTDC | CS_HREDRAW | CS_VREDRAW), UINT(CS_PARENTDC | CS_HREDRAW | CS_VREDRAW));
  EXPECT_GE(cls.cbWndExtra, int(sizeof(void*)));

  HWND dialog = CreateDialogParamA(library_, MAKEINTRESOURCEA(0x5530), parent_, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  HWND horizontal = GetDlgItem(dialog, 0x5531);
  ASSERT_NE(horizontal, nullptr);
  char name[32] = {};
  GetClassNameA(horizontal, name, sizeof name);
  EXPECT_STREQ(name, SLIDER_CLASS);
  EXPECT_EQ(SliderGetValue(dialog, 0x5531), 50);
  HWND edit = GetWindow(horizontal, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(Text(edit), "50");
  EXPECT_EQ(SendMessageA(horizontal, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_WANTARROWS));
  // The vertical one has no edit field.
  EXPECT_EQ(GetWindow(GetDlgItem(dialog, 0x5532), GW_CHILD), nullptr);
  DestroyWindow(dialog);

  DestroyWindow(parent_);
  parent_ = nullptr;
  WLibExit();
  EXPECT_FALSE(GetClassInfoA(library_, SLIDER_CLASS, &cls));
}

// Operations on a missing control, or on a control of another class, do
// nothing.
TEST_F(SliderTest, MissingControl) {
  HWND other = CreateWindowExA(0, "Static", "x", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(5)), nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  for (int id : {4, 5}) {
    SliderSetRange(parent_, id, 0, 10, 1, 5);
    SliderSetValue(parent_, id, 3);
    SliderSetTicks(parent_, id, 2);
    EXPECT_EQ(SliderGetValue(parent_, id), 0);
  }
  EXPECT_EQ(Text(other), "x");
}

// A horizontal slider 0..100 with 1 pixel per unit: a value v lies at x = 4
// + v (the thumb's half length is 4 at a height of 23).
TEST_F(SliderTest, ClickStopsOneStepShort) {
  struct Case {
    int step;
    int at;       // pixel of the click
    int expected;
  } cases[] = {
      {10, 4 + 80, 70},  // toward the pointer, one step short
      {10, 4 + 20, 30},
      {10, 4 + 59, 50},  // 59 rounds up to 60, one step short is 50 again
      {10, 4 + 100, 90},
      {10, 4 + 0, 10},
      {1, 4 + 80, 79},
      {1, 4 + 20, 21},
  };
  for (const Case& c : cases) {
    HWND w = Make(0, 108, 23);
    SliderSetRange(parent_, kId, 0, 100, c.step, 50);
    Commands().clear();
    Down(c.at, 12);
    Up(c.at, 12);
    EXPECT_EQ(Value(), c.expected) << "step " << c.step << " at " << c.at;
    // One notification after the press, one at the release.
    ASSERT_EQ(Commands().size(), 2u);
    EXPECT_EQ(Commands()[0].id, kId);
    EXPECT_EQ(Commands()[0].code, 0);
    EXPECT_EQ(Commands()[0].control, w);
    DestroyWindow(w);
  }
}

// Step 1 on 1000 pixels for 0..100 (a value v at x = 4 + 10 v): between
// whole values the click rounds away from the value, then steps back.
TEST_F(SliderTest, ClickBetweenWholeValues) {
  struct Case {
    int at;  // 10 x the value under the pointer
    int expected;
  } cases[] = {
      {803, 80},  // 80.3 rounds up to 81, one back
      {509, 51},  // 50.9 rounds up to 51, exactly one above: kept
      {491, 49},  // 49.1 rounds down to 49, exactly one below: kept
      {197, 20},  // 19.7 rounds down to 19, one up
  };
  for (const Case& c : cases) {
    HWND w = Make(0, 1008, 23);
    SliderSetRange(parent_, kId, 0, 100, 1, 50);
    Down(4 + c.at, 12);
    Up(4 + c.at, 12);
    EXPECT_EQ(Value(), c.expected) << c.at;
    DestroyWindow(w);
  }
}

// A vertical slider has its maximum at the top: a click above the thumb
// raises the value.
TEST_F(SliderTest, VerticalClickAndDrag) {
  HWND w = Make(SLS_VERTICAL | SLS_NOTICKS, 30, 300);
  SliderSetRange(parent_, kId, 0, 100, 10, 50);
  Down(15, 20);
  Up(15, 20);
  EXPECT_GT(Value(), 50);
  Down(15, 290);
  Up(15, 290);
  int low = Value();
  Down(15, 295);
  Up(15, 295);
  EXPECT_LE(Value(), low);
  // A drag to the top end gives the maximum, to the bottom the minimum.
  SliderSetValue(parent_, kId, 50);
  RECT r;
  GetClientRect(w, &r);
  Down(15, 150);
  Move(15, 0);
  EXPECT_EQ(Value(), 100);
  Move(15, 299);
  EXPECT_EQ(Value(), 0);
  Up(15, 299);
}

// A press on the thumb leaves the value; the drag snaps to the nearest step
// and notifies at every move.
TEST_F(SliderTest, DragSnapsToTheStep) {
  Make(0, 108, 23);
  SliderSetRange(parent_, kId, 0, 100, 10, 50);
  Commands().clear();
  Down(4 + 50, 12);
  EXPECT_EQ(Value(), 50);
  EXPECT_TRUE(Commands().empty());
  struct Case {
    int at, expected;
  } cases[] = {{34, 30}, {35, 40}, {44, 40}, {45, 50}, {0, 0}, {100, 100}, {-20, 0}, {140, 100}};
  for (const Case& c : cases) {
    size_t before = Commands().size();
    Move(4 + c.at, 12);
    EXPECT_EQ(Value(), c.expected) << "at " << c.at;
    EXPECT_EQ(Commands().size(), before + 1);
  }
  Up(4 + 100, 12);
}

// A slider too short for its thumb has no span to divide by: presses and
// drags keep the value.
TEST_F(SliderTest, NoSpanKeepsTheValue) {
  for (int width : {8, 5}) {
    HWND w = Make(0, width, 23);
    SliderSetRange(parent_, kId, 0, 100, 1, 37);
    Down(1, 12);
    Move(3, 12);
    Up(3, 12);
    EXPECT_EQ(Value(), 37) << width;
    DestroyWindow(w);
  }
  HWND v = Make(SLS_VERTICAL, 30, 4);
  SliderSetRange(parent_, kId, 0, 100, 1, 37);
  Down(15, 1);
  Move(15, 3);
  Up(15, 3);
  EXPECT_EQ(Value(), 37);
  DestroyWindow(v);
}

TEST_F(SliderTest, Keys) {
  HWND w = Make(0, 108, 23);
  SliderSetRange(parent_, kId, 0, 100, 10, 50);
  SetFocus(w);
  struct Case {
    UINT key;
    int expected;
  } cases[] = {{VK_UP, 60},    {VK_RIGHT, 70}, {VK_PRIOR, 90}, {VK_PRIOR, 100}, {VK_LEFT, 90},
               {VK_DOWN, 80},  {VK_NEXT, 60},  {VK_HOME, 0},   {VK_DOWN, 0},    {VK_END, 100},
               {'A', 100}};
  for (const Case& c : cases) {
    Commands().clear();
    HeadlessKeyPress(c.key);
    Pump();
    EXPECT_EQ(Value(), c.expected) << c.key;
    ASSERT_EQ(Commands().size(), 1u);  // at the release
  }
  // Tab, Enter and Esc hand the focus to the parent.
  HeadlessKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(GetFocus(), parent_);
}

// SetRange clamps the value and takes a step of 0 or less for 1; SetValue
// clamps and shows the text.
TEST_F(SliderTest, RangeAndValue) {
  HWND w = Make(SLS_EDITAFTER, 200, 23);
  HWND edit = GetWindow(w, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  SliderSetRange(parent_, kId, 10, 20, 0, 50);
  EXPECT_EQ(Value(), 20);
  EXPECT_EQ(Text(edit), "20");
  SetFocus(w);
  HeadlessKeyPress(VK_HOME);
  HeadlessKeyPress(VK_UP);  // step 1
  Pump();
  EXPECT_EQ(Value(), 11);
  SliderSetRange(parent_, kId, 0, 100, 10, 50);
  SliderSetValue(parent_, kId, 200);
  EXPECT_EQ(Value(), 100);
  EXPECT_EQ(Text(edit), "100");
  SliderSetValue(parent_, kId, -5);
  EXPECT_EQ(Text(edit), "0");
}

// Typing into the edit field: each key release applies the text.
TEST_F(SliderTest, Typing) {
  struct Case {
    int minimum, maximum;
    const char* typed;
    int value;
    const char* shown;
  } cases[] = {
      {0, 100, "150", 100, "100"},  // over the maximum: the maximum, rewritten
      {0, 100, "007", 7, "7"},      // leading zeros dropped
      {0, 100, "42", 42, "42"},
      {20, 100, "5", 50, "5"},      // below a positive minimum: still being typed
      {20, 100, "25", 25, "25"},
      {20, 100, "05", 50, "5"},     // only the leading zero goes
      {-50, 50, "-", 0, "-"},       // a sign alone waits for its digits
      {-50, 50, "-30", -30, "-30"},
      {-50, 50, "-80", -50, "-50"},
  };
  for (const Case& c : cases) {
    HWND w = Make(SLS_EDITAFTER, 200, 23);
    HWND edit = GetWindow(w, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    SliderSetRange(parent_, kId, c.minimum, c.maximum, 1, 50);
    SetFocus(edit);
    SetWindowTextA(edit, "");
    HeadlessTypeText(c.typed);
    Pump();
    EXPECT_EQ(Value(), c.value) << c.typed;
    EXPECT_EQ(Text(edit), c.shown) << c.typed;
    // Leaving the field shows the stored value.
    SetFocus(parent_);
    EXPECT_EQ(Text(edit), std::to_string(c.value)) << c.typed;
    DestroyWindow(w);
  }
}

// Up and Down typed in the edit field step the slider.
TEST_F(SliderTest, EditFieldPassesSteps) {
  HWND w = Make(SLS_EDITAFTER, 200, 23);
  HWND edit = GetWindow(w, GW_CHILD);
  SliderSetRange(parent_, kId, 0, 100, 10, 50);
  SetFocus(w);
  EXPECT_EQ(GetFocus(), edit);
  HeadlessKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(Value(), 60);
  EXPECT_EQ(Text(edit), "60");
}

// The ticks drawn on a channel of 50 pixels (58 wide, 23 high: ticks from
// row 19), counted in the button-text colour.
TEST_F(SliderTest, TickCount) {
  struct Case {
    DWORD style;
    int width;
    int step;
    int interval;  // -2: as SetRange leaves it
    int expected;
  } cases[] = {
      {0, 58, 1, 1, 26},             // 101 ticks: spacing 2, 26 of them
      {0, 58, 1, 10, 11},
      {0, 108, 1, -1, 5},            // automatic: every 25
      {0, 108, 1, -2, 5},
      {0, 58, 1, 0, 0},
      {0, 58, 1, -5, 0},
      {0, 58, 1, 200, 0},            // fewer than 2
      {SLS_STEPTICKS, 108, 20, -2, 6},
      {SLS_NOTICKS, 58, 1, 1, 0},
  };
  COLORREF text = GetSysColor(COLOR_BTNTEXT);
  for (const Case& c : cases) {
    HWND w = Make(c.style, c.width, 23);
    SliderSetRange(parent_, kId, 0, 100, c.step, 50);
    if (c.interval != -2) SliderSetTicks(parent_, kId, c.interval);
    int count = 0;
    for (int x = 0; x < c.width; ++x)
      if (Pixel(w, x, 19) == text) ++count;
    EXPECT_EQ(count, c.expected) << c.width << " interval " << c.interval;
    DestroyWindow(w);
  }
}

// An empty range puts the thumb at the maximum's end, where the maximum of
// a range puts it, in both orientations; drawing it divides by nothing.
TEST_F(SliderTest, EmptyRangeThumbAtTheMaximumEnd) {
  // Horizontal: the top edge of the thumb is row 3.
  HWND h = Make(SLS_NOTICKS, 108, 23);
  SliderSetRange(parent_, kId, 0, 100, 1, 100);
  auto atMaximum = ThumbSpan(h, false, 3, 108);
  SliderSetRange(parent_, kId, 0, 100, 1, 0);
  auto atMinimum = ThumbSpan(h, false, 3, 108);
  SliderSetRange(parent_, kId, 5, 5, 1, 5);
  auto empty = ThumbSpan(h, false, 3, 108);
  EXPECT_NE(atMaximum, atMinimum);
  EXPECT_GE(atMaximum.first, 90);
  EXPECT_EQ(empty, atMaximum);
  // Clicks and drags on an empty range keep its one value.
  Down(20, 12);
  Move(60, 12);
  Up(60, 12);
  EXPECT_EQ(Value(), 5);
  DestroyWindow(h);

  // Vertical: find the thumb's left edge, the first column with the
  // highlight colour outside the channel's bottom line.
  HWND v = Make(SLS_VERTICAL | SLS_NOTICKS, 40, 200);
  SliderSetRange(parent_, kId, 0, 100, 1, 100);
  int edge = -1;
  for (int x = 0; x < 40 && edge < 0; ++x)
    for (int y = 0; y < 200; ++y)
      if (Pixel(v, x, y) == GetSysColor(COLOR_BTNHIGHLIGHT)) {
        edge = x;
        break;
      }
  ASSERT_GE(edge, 0);
  auto top = ThumbSpan(v, true, edge, 200);
  SliderSetRange(parent_, kId, 0, 100, 1, 0);
  auto bottom = ThumbSpan(v, true, edge, 200);
  SliderSetRange(parent_, kId, -3, -3, 1, 0);
  auto emptyV = ThumbSpan(v, true, edge, 200);
  EXPECT_LT(top.first, bottom.first);
  EXPECT_LE(top.first, 10);
  EXPECT_EQ(emptyV, top);
  EXPECT_EQ(SliderGetValue(parent_, kId), -3);
}

// A pressed thumb is hatched in the highlight colour; the release repaints
// it plain.
TEST_F(SliderTest, PressedThumbIsHatched) {
  HWND w = Make(SLS_NOTICKS, 108, 23);
  SliderSetRange(parent_, kId, 0, 100, 10, 50);
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  auto hatched = [&] {
    int n = 0;
    for (int x = 52; x <= 56; ++x)
      for (int y = 5; y <= 10; ++y)
        if (Pixel(w, x, y) == light) ++n;
    return n;
  };
  EXPECT_EQ(hatched(), 0);
  Down(54, 12);
  EXPECT_GT(hatched(), 4);
  Up(54, 12);
  EXPECT_EQ(hatched(), 0);
  // A disabled slider is hatched always.
  EnableWindow(w, FALSE);
  InvalidateRect(w, nullptr, TRUE);
  EXPECT_GT(hatched(), 4);
}

// With the keyboard focus a slider without an edit field shows it: a dotted
// frame round the control, gone when the focus leaves.
TEST_F(SliderTest, TheFocusIsShownRoundTheControl) {
  HWND w = Make(SLS_NOTICKS, 108, 23);
  SliderSetRange(parent_, kId, 0, 100, 10, 50);
  auto column = [&] {
    std::vector<COLORREF> out;
    for (int y = 0; y < 23; ++y) out.push_back(Pixel(w, 0, y));
    return out;
  };
  const std::vector<COLORREF> plain = column();
  SetFocus(w);
  Pump();
  const std::vector<COLORREF> focused = column();
  int marked = 0;
  for (size_t y = 0; y < plain.size(); ++y) marked += plain[y] != focused[y];
  EXPECT_GE(marked, 5);
  SetFocus(parent_);
  Pump();
  EXPECT_EQ(column(), plain);
}

// A range whose texts no longer fit the edit field widens it; the channel
// gives up the room.
TEST_F(SliderTest, WiderRangeWidensTheEditField) {
  HWND w = Make(SLS_EDITAFTER, 300, 23);
  HWND edit = GetWindow(w, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  auto clientWidth = [&] {
    RECT r;
    GetClientRect(edit, &r);
    return int(r.right);
  };
  auto textWidth = [&](const char* text) {
    HDC dc = GetDC(edit);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, int(strlen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    return int(size.cx);
  };
  int before = clientWidth();
  EXPECT_GE(before, textWidth("100"));
  SliderSetRange(parent_, kId, -1000000, 1000000, 1, 0);
  EXPECT_GT(clientWidth(), before);
  EXPECT_GE(clientWidth(), textWidth("-1000000"));
  EXPECT_EQ(Text(edit), "0");
  // The field still ends at the slider's right edge.
  RECT r;
  GetWindowRect(edit, &r);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.right, 300);
  // A narrower range keeps the wider field.
  int wide = clientWidth();
  SliderSetRange(parent_, kId, 0, 10, 1, 0);
  EXPECT_EQ(clientWidth(), wide);
}

// Disabling the slider disables its edit field alike.
TEST_F(SliderTest, EnableReachesTheEditField) {
  HWND w = Make(SLS_EDITBEFORE, 200, 23);
  HWND edit = GetWindow(w, GW_CHILD);
  ASSERT_NE(edit, nullptr);
  EnableWindow(w, FALSE);
  EXPECT_FALSE(IsWindowEnabled(edit));
  EnableWindow(w, TRUE);
  EXPECT_TRUE(IsWindowEnabled(edit));
  // The field sits at the left, the slider's area after it.
  RECT r;
  GetWindowRect(edit, &r);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 2);
  EXPECT_LT(r.right, 100);
}

}  // namespace
