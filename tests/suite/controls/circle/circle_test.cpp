// The angle dial: the integer trigonometry, the angle of a point (also far
// off centre), the snapping, clicks, drags, keys, the edit field with its
// commit timer, the pointer's drawing and the registration through the UI
// library's start.
#include "suite/controls/circle.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/comctl/commctrl.h"
#include "platform/user/dialog.h"
#include "platform/user/vkeys.h"
#include "suite/controls/ctlhooks.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/wlib.h"
#include "tests/suite/controls/circle/dialfix.h"

namespace {

TEST(CircleTrig, CosineByQuadrant) {
  struct Case {
    int angle, cos, sin;
  } cases[] = {
      {0, 10000, 0},     {8, 9902, 1392},    {16, 9612, 2756},   {90, 0, 10000},   {135, -7071, 7071},
      {200, -9397, -3420}, {300, 5000, -8660}, {-45, 7071, -7071}, {405, 7071, 7071}, {360, 10000, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CircleCos(c.angle), c.cos) << c.angle;
    EXPECT_EQ(CircleSin(c.angle), c.sin) << c.angle;
  }
}

TEST(CircleAngle, FromOffset) {
  struct Case {
    int dx, dy, angle;
  } cases[] = {
      {0, 0, 0},       {100, 0, 0},        {0, 100, 90},         {-100, 0, 180},      {0, -100, 270},
      {100, 100, 45},  {-100, 100, 135},   {100, -100, 315},     {100, 9, 5},         {30, 25, 40},
      {-700, -300, 203}, {2000, 1200, 31}, {-3000, 5196, 120},
      // Far off centre (a captured pointer): the squares pass 32 bits.
      {464, 1, 0},     {500, 500, 45},     {600, 10, 1},         {20000, -20000, 315}, {-46341, 46341, 135},
      {2000000, 1, 0}, {-1000000, -1000000, 225},
  };
  for (const Case& c : cases) EXPECT_EQ(CircleAngleFromOffset(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
}

TEST(CircleAngle, Snap) {
  struct Case {
    int angle, maximum, step;
    BOOL wrap;
    int snapped;
  } cases[] = {
      {40, 360, 45, TRUE, 45},  {20, 360, 45, TRUE, 0},   {5, 360, 10, TRUE, 10},  // a tie takes the higher
      {4, 360, 10, TRUE, 0},    {350, 360, 45, TRUE, 0},  {337, 360, 45, TRUE, 315},
      {350, 90, 45, TRUE, 0},   {100, 90, 45, TRUE, 90},  {224, 90, 45, TRUE, 90},  // nearer through 360
      {226, 90, 45, TRUE, 0},   {60, 90, 45, TRUE, 45},   {360, 360, 45, FALSE, 0},
      {85, 90, 40, FALSE, 90},  // the grid stops at the maximum
      {50, 360, 45, FALSE, 45}, {50, 360, 0, FALSE, 50},  // step 0 counts as 1
  };
  for (const Case& c : cases)
    EXPECT_EQ(CircleSnapAngle(c.angle, 0, c.maximum, c.step, c.wrap), c.snapped)
        << c.angle << " max " << c.maximum << " step " << c.step;
}

// A dial of 80 x 80 at (10, 10) of the owner: its centre is (50, 50) of the
// screen.
class CircleTest : public DialTest {
 protected:
  void SetUp() override {
    DialTest::SetUp();
    dial_ = Child(CIRCLE_CLASS, 0, 10, 10, 80, 80, 21);
    ASSERT_NE(dial_, nullptr);
    Pump();
    Take();
  }
  // Presses and releases at an offset (right, up) from the centre.
  void ClickAt(int dx, int dy) {
    HeadlessMouseDown(50 + dx, 50 - dy);
    Pump();
    HeadlessMouseUp(50 + dx, 50 - dy);
    Pump();
  }
  int Value() { return CircleGetValue(owner_, 21); }
  HWND dial_ = nullptr;
};

TEST_F(CircleTest, ClicksSnapToTheGrid) {
  struct Case {
    int maximum, step, dx, dy, value;
  } cases[] = {
      {360, 45, 30, 25, 45},   // 40 degrees
      {360, 45, 30, 11, 0},    // 20 degrees
      {360, 10, 34, 3, 10},    // 5 degrees: the higher grid value
      {90, 45, 30, -5, 0},     // 350 degrees: the minimum, nearer through 360
      {90, 45, -5, 30, 90},    // 100 degrees
      {180, 45, -30, -2, 180}, // just below 180: the maximum
  };
  for (const Case& c : cases) {
    CircleSetup(owner_, 21, 0, c.maximum, c.step, 0);
    CircleSetup(owner_, 21, 0, c.maximum, c.step, c.step);  // a change shows
    Take();
    ClickAt(c.dx, c.dy);
    EXPECT_EQ(Value(), c.value) << c.dx << "," << c.dy << " max " << c.maximum;
    std::vector<Sent> sent = Take();
    ASSERT_FALSE(sent.empty()) << c.dx << "," << c.dy << " max " << c.maximum;
    if (c.value != c.step) {
      EXPECT_EQ(sent.front().message, static_cast<UINT>(WM_NOTIFY));
      EXPECT_EQ(sent.front().code, static_cast<UINT>(c.value));
      EXPECT_EQ(sent.front().wParam, 21u);
    }
    EXPECT_EQ(sent.back().message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(sent.back().wParam, 21u);
  }
}

TEST_F(CircleTest, ReleaseWithoutChangeStillCommands) {
  ClickAt(30, 1);  // 0 degrees, the value it has
  std::vector<Sent> sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, static_cast<UINT>(WM_COMMAND));
  EXPECT_EQ(Value(), 0);
}

// A drag of the captured pointer far off the centre (the sum of the squares
// passes 32 bits from about 464 pixels) keeps the true angle.
TEST_F(CircleTest, FarDragKeepsTheAngle) {
  DestroyWindow(dial_);
  dial_ = Child(CIRCLE_CLASS, 0, 500, 10, 80, 80, 21);  // centre (540, 50)
  Pump();
  HeadlessMouseDown(550, 50);
  Pump();
  struct Case {
    int x, y, value;
  } cases[] = {{1020, 700, 315}, {20, 700, 225}, {1020, 49, 0}, {20, 0, 180}};
  for (const Case& c : cases) {
    HeadlessMouseMove(c.x, c.y);
    Pump();
    EXPECT_EQ(Value(), c.value) << c.x << "," << c.y;
  }
  HeadlessMouseUp(20, 0);
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CircleTest, Keys) {
  struct Case {
    int start;
    UINT key;
    int value;
  } cases[] = {
      {315, VK_UP, 0},     {0, VK_DOWN, 0},   {90, VK_PRIOR, 180}, {90, VK_NEXT, 0}, {45, VK_NEXT, 0},
      {90, VK_END, 0},     {90, VK_HOME, 0},  {0, VK_RIGHT, 45},   {45, VK_LEFT, 0}, {90, 'A', 90},
  };
  SetFocus(dial_);
  for (const Case& c : cases) {
    CircleSetup(owner_, 21, 0, 360, 45, c.start);
    Take();
    HeadlessKeyPress(c.key);
    Pump();
    EXPECT_EQ(Value(), c.value) << c.start << " key " << c.key;
    std::vector<Sent> sent = Take();
    ASSERT_FALSE(sent.empty());
    // A change is notified with the new angle; every release commands.
    if (c.value != c.start || c.key == VK_END) {
      ASSERT_EQ(sent.size(), 2u) << c.start << " key " << c.key;
      EXPECT_EQ(sent[0].message, static_cast<UINT>(WM_NOTIFY));
      EXPECT_EQ(sent[0].code, static_cast<UINT>(c.value));
    } else {
      EXPECT_EQ(sent.size(), 1u) << c.start << " key " << c.key;
    }
    EXPECT_EQ(sent.back().message, static_cast<UINT>(WM_COMMAND));
  }
}

TEST_F(CircleTest, SetupClampsAndKeepsTheGrid) {
  struct Case {
    int maximum, step, value, shown;
  } cases[] = {
      {360, 45, 100, 45},  // off the grid: the step
      {400, 45, 500, 0},   // maximum 360, value 360 shown as 0
      {90, 45, -20, 0},    {30, 45, 20, 30},  // the maximum when the step is larger
      {360, 0, 7, 7},      // step 0 becomes 1
  };
  for (const Case& c : cases) {
    CircleSetup(owner_, 21, 0, c.maximum, c.step, c.value);
    EXPECT_EQ(Value(), c.shown) << c.maximum << " " << c.step << " " << c.value;
  }
  EXPECT_TRUE(Take().empty());  // no notification
  EXPECT_EQ(CircleGetValue(owner_, 99), 0);
  CircleSetup(owner_, 99, 0, 360, 45, 90);  // a missing dial: nothing
  // An item of another class with window data of its own is no dial.
  HWND slider = Child(SCROLLSLIDER_CLASS, 0, 10, 200, 100, 20, 23);
  ScrollSliderSetRange(slider, 1234, 5678, FALSE);
  EXPECT_EQ(CircleGetValue(owner_, 23), 0);
  CircleRefresh(owner_, 23, 0);
  CircleSetup(owner_, 23, 0, 360, 45, 90);
  int lo = 0, hi = 0;
  ScrollSliderGetRange(slider, &lo, &hi);
  EXPECT_EQ(lo, 1234);
  EXPECT_EQ(hi, 5678);
}

// The pointer: a line from radius 29 to 13 at the angle, seen on the
// backing surface over the dial's picture (white inside, black ticks only
// beyond radius 23); from radius 23 on the pointer's end icon lies over it.
TEST_F(CircleTest, PointerIsDrawnAtTheAngle) {
  const COLORREF black = RGB(0, 0, 0);
  CircleSetup(owner_, 21, 0, 360, 45, 90);
  for (int r = 14; r <= 22; r += 2) EXPECT_EQ(Pixel(dial_, 40, 40 - r), black) << r;
  EXPECT_NE(Pixel(dial_, 40 + 20, 40), black);
  EXPECT_NE(Pixel(dial_, 40, 40 + 20), black);
  CircleSetup(owner_, 21, 0, 360, 45, 180);
  for (int r = 14; r <= 22; r += 2) EXPECT_EQ(Pixel(dial_, 40 - r, 40), black) << r;
  EXPECT_NE(Pixel(dial_, 40, 40 - 20), black);
}

class CircleEditTest : public DialTest {
 protected:
  void SetUp() override {
    DialTest::SetUp();
    dial_ = Child(CIRCLE_CLASS, CIRS_EDITRIGHT, 10, 10, 120, 80, 22);
    ASSERT_NE(dial_, nullptr);
    edit_ = GetWindow(dial_, GW_CHILD);
    ASSERT_NE(edit_, nullptr);
    Pump();
    SetFocus(dial_);
    Pump();
    Take();
  }
  std::string Text() {
    char text[32] = "";
    GetWindowTextA(edit_, text, sizeof text);
    return text;
  }
  HWND dial_ = nullptr, edit_ = nullptr;
};

TEST_F(CircleEditTest, FieldLiesAtTheRightAndTakesTheFocus) {
  EXPECT_EQ(GetFocus(), edit_);
  EXPECT_EQ(Text(), "0");
  RECT e;
  GetWindowRect(edit_, &e);
  MapWindowPoints(nullptr, dial_, reinterpret_cast<POINT*>(&e), 2);
  EXPECT_EQ(e.right, 120);
  EXPECT_EQ(e.top, 0);
  EXPECT_GT(e.right - e.left, 0);
  EXPECT_LT(e.right - e.left, 60);
  // A press on the edit's side of the dial is not a turn.
  EXPECT_EQ(SendMessageA(dial_, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(CircleEditTest, TypedAngleSnapsAtOnceAndIsRewrittenASecondLater) {
  HeadlessTypeText("50");
  Pump();
  EXPECT_EQ(CircleGetValue(owner_, 22), 45);  // the pointer at once
  EXPECT_EQ(Text(), "50");
  std::vector<Sent> sent = Take();
  ASSERT_FALSE(sent.empty());
  for (const Sent& s : sent) EXPECT_EQ(s.message, static_cast<UINT>(WM_COMMAND));  // no WM_NOTIFY
  KernelClockAdvance(999);
  Pump();
  EXPECT_EQ(Text(), "50");
  KernelClockAdvance(1);
  Pump();
  EXPECT_EQ(Text(), "45");
}

TEST_F(CircleEditTest, FocusLossCommitsAndStopsTheTimer) {
  HeadlessTypeText("100");
  Pump();
  EXPECT_EQ(CircleGetValue(owner_, 22), 90);
  Take();
  SetFocus(owner_);
  Pump();
  EXPECT_EQ(Text(), "90");
  std::vector<Sent> sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, static_cast<UINT>(WM_COMMAND));
  KernelClockAdvance(2000);
  Pump();
  EXPECT_TRUE(Take().empty());  // no second commit
  // Disabling the dial disables its field too.
  EnableWindow(dial_, FALSE);
  EXPECT_FALSE(IsWindowEnabled(edit_));
  EnableWindow(dial_, TRUE);
  EXPECT_TRUE(IsWindowEnabled(edit_));
}

TEST_F(CircleEditTest, OverlargeTypedAngleShowsTheMaximumAndSetsZero) {
  HeadlessTypeText("400");
  Pump();
  EXPECT_EQ(Text(), "360");
  EXPECT_EQ(CircleGetValue(owner_, 22), 0);
}

TEST_F(CircleEditTest, ArrowKeysOfTheFieldTurnTheDial) {
  HeadlessKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(CircleGetValue(owner_, 22), 45);
  EXPECT_EQ(Text(), "45");
  HeadlessKeyPress(VK_PRIOR);
  Pump();
  EXPECT_EQ(Text(), "135");
  EXPECT_EQ(GetFocus(), edit_);
}

// The UI library's start registers the dial and the slider under the
// instance it passes (the library instance), a template of the resource
// library creates them, and the last stop unregisters them.
TEST_F(DialTest, LibraryStartRegistersUnderTheInstancePassed) {
  CircleUnregister(kInstance);
  ScrollSliderUnregister(kInstance);
  const HINSTANCE library = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(0x7710));
  RtSetLibraryInstance(library);
  CtlConnectLibraryHooks();
  ASSERT_TRUE(WLibInit());
  WNDCLASSA wc{};
  EXPECT_TRUE(GetClassInfoA(library, CIRCLE_CLASS, &wc));
  EXPECT_TRUE(GetClassInfoA(library, SCROLLSLIDER_CLASS, &wc));
  HWND dialog = CreateDialogParamA(RtResourceInstance(), MAKEINTRESOURCEA(0x5520), owner_, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  char name[64] = "";
  GetClassNameA(GetDlgItem(dialog, 101), name, sizeof name);
  EXPECT_STREQ(name, CIRCLE_CLASS);
  GetClassNameA(GetDlgItem(dialog, 102), name, sizeof name);
  EXPECT_STREQ(name, SCROLLSLIDER_CLASS);
  CircleSetup(dialog, 101, 0, 360, 45, 90);
  EXPECT_EQ(CircleGetValue(dialog, 101), 90);
  ScrollSliderSetup(dialog, 102, 30, 0, 255);
  EXPECT_EQ(ScrollSliderGetPos(GetDlgItem(dialog, 102)), 30);
  DestroyWindow(dialog);
  while (WLibIsInitialised()) WLibExit();
  EXPECT_FALSE(GetClassInfoA(library, CIRCLE_CLASS, &wc));
  EXPECT_FALSE(GetClassInfoA(library, SCROLLSLIDER_CLASS, &wc));
  WLibSetClassHooks(nullptr);
  RtSetLibraryInstance(nullptr);
  ASSERT_TRUE(CircleRegister(kInstance));
  ASSERT_TRUE(ScrollSliderRegister(kInstance));
}

}  // namespace

// The dial's pictures from the resource library: the face picture of the
// range (white where the dial turns, the button face elsewhere, a black
// tick at 45 degrees) and the pointer's end icon, navy or red by the style,
// at the pointer's tip.
TEST_F(DialTest, DrawsThePictureOfItsRangeAndThePointerIcon) {
  const COLORREF white = RGB(255, 255, 255), face = GetSysColor(COLOR_BTNFACE);
  struct Case {
    DWORD style;
    int maximum;
    bool lowerLeftWhite, upperLeftWhite;  // quadrants the picture covers
    COLORREF knob;
  };
  const Case cases[] = {{0, 360, true, true, RGB(0, 0, 128)},
                        {0, 180, false, true, RGB(0, 0, 128)},
                        {0, 90, false, false, RGB(0, 0, 128)},
                        {CIRS_ALTICON, 360, true, true, RGB(255, 0, 0)}};
  int id = 40;
  Pump();  // the owner painted first: it does not clip its children
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "maximum " << c.maximum << " style " << c.style);
    HWND dial = Child(CIRCLE_CLASS, c.style, 10, 10, 80, 80, ++id);
    ASSERT_NE(dial, nullptr);
    Pump();
    CircleSetup(owner_, id, 0, c.maximum, 45, 45);
    Pump();
    // The centre is (40, 40); the upper right quadrant is always drawn.
    EXPECT_EQ(Pixel(dial, 40 + 10, 40 - 5), white);
    EXPECT_EQ(Pixel(dial, 40 - 10, 40 + 5), c.lowerLeftWhite ? white : face);
    EXPECT_EQ(Pixel(dial, 40 - 10, 40 - 5), c.upperLeftWhite ? white : face);
    // Outside the disc: the face.
    EXPECT_EQ(Pixel(dial, 2, 2), face);
    // The 0-degree tick, beyond the pointer's reach at 45.
    EXPECT_EQ(Pixel(dial, 40 + 27, 40), RGB(0, 0, 0));
    // The pointer's end at radius 29 and 45 degrees: the icon's colour
    // below and right of the tip, off the pointer's line.
    const int tipX = 40 + 29 * CircleCos(45) / 10000, tipY = 40 - 29 * CircleSin(45) / 10000;
    const COLORREF knob = Pixel(dial, tipX + 1, tipY + 1);
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((knob >> shift) & 0xFF), int((c.knob >> shift) & 0xFF), 8) << std::hex << knob;
    DestroyWindow(dial);
    Pump();
  }
}
