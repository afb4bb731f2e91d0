// The host's drawing helpers and scroll-bar wrappers: the row marks' pixels,
// the bars of the dialog by control id (a missing bar does nothing), and
// the record let go when the frame took the dialog with it.
#include <gtest/gtest.h>

#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/shapes.h"
#include "platform/user/controls.h"
#include "tlfixture.h"

namespace {

using tltest::TimeLineTest;

class TimeLineDrawTest : public TimeLineTest {
 protected:
  void SetUp() override {
    TimeLineTest::SetUp();
    RECT bounds{0, 0, 40, 30};
    ASSERT_EQ(NewGWorld(&world_, 32, &bounds, nullptr, nullptr, 0), 0);
    GetPort(&saved_);
    SetGWorld(world_, nullptr);
    BackColor(whiteColor);
    EraseRect(&bounds);
  }
  void TearDown() override {
    SetPort(saved_);
    DisposeGWorld(world_);
    TimeLineTest::TearDown();
  }
  // 'w' white, 'k' black, 's' the shadow grey, '?' anything else.
  static char At(int x, int y) {
    RGBColor c;
    GetCPixel(x, y, &c);
    const int r = c.red >> 8, g = c.green >> 8, b = c.blue >> 8;
    if (r == 0xFF && g == 0xFF && b == 0xFF) return 'w';
    if (r == 0 && g == 0 && b == 0) return 'k';
    if (r == 0x88 && g == 0x88 && b == 0x88) return 's';
    return '?';
  }
  GWorldPtr world_ = nullptr;
  GrafPtr saved_ = nullptr;
};

TEST_F(TimeLineDrawTest, ThePlusBoxOfACollapsedRow) {
  TlDrawPlusBox(10, 10, 30);
  struct Case {
    int x, y;
    char want;
  } cases[] = {
      {12, 10, 's'}, {19, 17, 's'}, {12, 17, 's'},  // the frame x + 2, y to x + 10, y + 8
      {14, 14, 'k'}, {18, 14, 'k'},                 // the minus at y + 4
      {16, 12, 'k'}, {16, 16, 'k'},                 // the bar at x + 6
      {14, 12, 'w'}, {18, 16, 'w'},                 // inside, off the strokes
      {24, 14, 's'}, {28, 14, 's'},                 // the line to lineEnd - 1
      {11, 14, 'w'}, {24, 13, 'w'},
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST_F(TimeLineDrawTest, TheMinusBoxOfAnExpandedRowSitsOnePixelHigher) {
  TlDrawMinusBox(10, 10, 30);
  struct Case {
    int x, y;
    char want;
  } cases[] = {
      {12, 9, 's'},  {19, 16, 's'},  // the frame x + 2, y - 1 to x + 10, y + 7
      {14, 13, 'k'}, {18, 13, 'k'},  // the minus at y + 3
      {16, 11, 'w'}, {16, 15, 'w'},  // no bar
      {24, 13, 's'}, {24, 14, 'w'},  // the line at y + 3
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.x, c.y), c.want) << c.x << "," << c.y;
}

// The key sheet's frame with two scroll bars of its own (1119, 1121); as
// the time-line dialog of this test it shows the wrappers at work.
CDialog* DialogWithBars(CWnd* parent) {
  CDialog* d = new CDialog;
  if (!d->Create(263u, parent)) {
    delete d;
    return nullptr;
  }
  for (int id : {1119, 1121})
    CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10 + (id - 1119) * 10, 120, 10,
                    d->GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  return d;
}

class TimeLineBarsTest : public TimeLineTest {};

TEST_F(TimeLineBarsTest, WrappersReachTheDialogsBarsAndIgnoreMissingOnes) {
  TlHostHooks hooks{};
  hooks.createDialog = DialogWithBars;
  TlSetHostHooks(&hooks);
  ASSERT_EQ(TlCreateWindow(), 0);
  HWND bar = GetDlgItem(TlGetDialogWindow(), 1121);
  ASSERT_NE(bar, nullptr);
  SetScrollRange(bar, SB_CTL, 5, 10, FALSE);
  TlSetScrollMax(1121, 40);
  int lo = -1, hi = -1;
  GetScrollRange(bar, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 5);  // the minimum is kept
  EXPECT_EQ(hi, 40);
  EXPECT_EQ(TlScrollMax(1121), 40);
  TlSetScrollPos(1121, 33);
  EXPECT_EQ(TlGetScrollPos(1121), 33);
  TlDisableBar(1121, 1);
  EXPECT_FALSE(IsWindowEnabled(bar));
  TlDisableBar(1121, 0);
  EXPECT_TRUE(IsWindowEnabled(bar));
  TlMoveBar(1121, 7, 9);
  TlSizeBar(1121, 50, 11);
  RECT r;
  GetWindowRect(bar, &r);
  POINT p{r.left, r.top};
  ScreenToClient(TlGetDialogWindow(), &p);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 9);
  EXPECT_EQ(r.right - r.left, 50);
  EXPECT_EQ(r.bottom - r.top, 11);
  // The dialog itself is hidden: the bar's own style tells.
  TlHideBar(1121);
  EXPECT_EQ(GetWindowLongA(bar, GWL_STYLE) & WS_VISIBLE, 0);
  TlShowBar(1121);
  EXPECT_NE(GetWindowLongA(bar, GWL_STYLE) & WS_VISIBLE, 0);
  // No bar 1008 in this dialog: every wrapper does nothing.
  TlSetScrollMax(kTlTimeBar, 10);
  TlSetScrollPos(kTlTimeBar, 3);
  TlDisableBar(kTlTimeBar, 1);
  TlMoveBar(kTlTimeBar, 1, 1);
  EXPECT_EQ(TlScrollMax(kTlTimeBar), 0);
  EXPECT_EQ(TlGetScrollPos(kTlTimeBar), 0);
  EXPECT_EQ(TlBarHit(kTlTimeBar, 0, 0), 0);
  EXPECT_EQ(TlTrackThumb(kTlTimeBar), 1);
}

TEST_F(TimeLineBarsTest, AFrameGoneWithTheDialogLetsThePairGo) {
  TlHostHooks hooks{};
  hooks.createDialog = tltest::TestDialog;
  TlSetHostHooks(&hooks);
  ASSERT_EQ(TlCreateWindow(), 0);
  ASSERT_NE(TlGetMacWindow(), nullptr);
  // The frame goes and takes its owned dialog along.
  DestroyWindow(tltest::gFrame);
  tltest::gFrame = nullptr;
  EXPECT_EQ(TlIsVisible(), 0);
  EXPECT_EQ(TlGetClientRect(nullptr), kTlNoWindow);
  EXPECT_EQ(TlCreateWindow(), 0);
  EXPECT_EQ(TlGetMacWindow(), nullptr);
  EXPECT_EQ(TlGetDialog(), nullptr);
  EXPECT_EQ(TlCloseWindow(), 0);
}

}  // namespace
