// Spin arrows: the layout, the auto-repeat by the manual clock, the drag of
// the middle bar, the release, the installation and the disabled drawing.
#include "suite/controls/spin.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/clock.h"
#include "platform/user/controls.h"
#include "platform/user/headless.h"
#include "platform/user/resload.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"
#include "tests/suite/controls/unitfix.h"

namespace {

struct Scroll {
  WORD code;
  WORD extra;
  bool operator==(const Scroll& o) const { return code == o.code && extra == o.extra; }
};
std::vector<Scroll>& Scrolls() {
  static std::vector<Scroll> s;
  return s;
}

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_VSCROLL) {
    Scrolls().push_back({LOWORD(wParam), HIWORD(wParam)});
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(SpinLayout, Parts) {
  struct Case {
    int width, height;
    int upBottom, barTop, barBottom, downTop;
  } cases[] = {
      {12, 22, 10, 9, 13, 12},  // rows 0-9, 9-12, 12-21
      {12, 21, 10, 9, 12, 11},  // an even span: no extra row for the down arrow
      {8, 30, 13, 12, 18, 17},  // narrower than tall: one row more each side
  };
  for (const Case& c : cases) {
    RECT client{0, 0, c.width, c.height}, up, bar, down;
    SpinArrowLayout(&client, &up, &bar, &down);
    EXPECT_EQ(up.top, 0);
    EXPECT_EQ(up.bottom, c.upBottom) << c.width << "x" << c.height;
    EXPECT_EQ(bar.top, c.barTop);
    EXPECT_EQ(bar.bottom, c.barBottom);
    EXPECT_EQ(down.top, c.downTop);
    EXPECT_EQ(down.bottom, c.height);
    EXPECT_EQ(up.right, c.width);
    EXPECT_EQ(bar.left, 0);
  }
}

// An owner at (100, 100) of the screen with arrows of 12 x 22 at (10, 10) in
// it, a static control made spin arrows.
class SpinTest : public UnitsTest {
 protected:
  void SetUp() override {
    UnitsTest::SetUp();
    UserResetState();
    KernelClockSetManual(true);
    ASSERT_TRUE(UiInitResources());
    Scrolls().clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "SpinOwner";
    ASSERT_NE(RegisterClassA(&wc), 0);
    owner_ = CreateWindowExA(0, "SpinOwner", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    spin_ = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, 12, 22, owner_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
    ASSERT_NE(spin_, nullptr);
    SpinArrowInstall(spin_, FALSE);
  }
  void TearDown() override {
    HeadlessClearInput();
    ReleaseCapture();
    UiFreeResources();
    UserResetState();
    KernelClockSetManual(false);
    UnitsTest::TearDown();
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Advances the clock and runs what comes due; the steps that came.
  std::vector<Scroll> After(DWORD ms) {
    Scrolls().clear();
    KernelClockAdvance(ms);
    Pump();
    return Scrolls();
  }
  // Scripted input at a point of the arrows' client area.
  void Down(int x, int y) {
    HeadlessMouseDown(110 + x, 110 + y);
    Pump();
  }
  void Move(int x, int y) {
    HeadlessMouseMove(110 + x, 110 + y);
    Pump();
  }
  void Up(int x, int y) {
    HeadlessMouseUp(110 + x, 110 + y);
    Pump();
  }
  HWND owner_ = nullptr, spin_ = nullptr;
};

const Scroll kUp{SB_LINEUP, 0}, kDown{SB_LINEDOWN, 0}, kEnd{SB_ENDSCROLL, 0};
using Steps = std::vector<Scroll>;

TEST_F(SpinTest, HeldArrowStepsAtOnceThenAfter500ThenEvery100) {
  Down(5, 3);
  EXPECT_EQ(Scrolls(), Steps{kUp});
  EXPECT_EQ(GetCapture(), spin_);
  EXPECT_EQ(After(499), Steps{});
  EXPECT_EQ(After(1), Steps{kUp});  // 500 ms
  EXPECT_EQ(After(99), Steps{});
  EXPECT_EQ(After(1), Steps{kUp});  // 600 ms
  EXPECT_EQ(After(100), Steps{kUp});  // 700 ms
  // Off the arrow the steps pause; back on they resume.
  Move(5, 30);
  EXPECT_EQ(After(100), Steps{});
  EXPECT_EQ(After(100), Steps{});
  Move(5, 4);
  EXPECT_EQ(After(100), Steps{kUp});
  Scrolls().clear();
  Up(5, 4);
  EXPECT_EQ(Scrolls(), Steps{kEnd});
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(After(1000), Steps{});
}

TEST_F(SpinTest, DownArrowAndDoubleClickCountAsPresses) {
  Down(5, 18);
  EXPECT_EQ(Scrolls(), Steps{kDown});
  Up(5, 18);
  Scrolls().clear();
  SendMessageA(spin_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 15));
  EXPECT_EQ(Scrolls(), Steps{kDown});
  SendMessageA(spin_, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(Scrolls(), (Steps{kDown, kEnd}));
  EXPECT_EQ(After(1000), Steps{});
}

// The bar is 4 rows high (9-12), so a step is 2 pixels: from y 10 to 17
// three steps are crossed.
TEST_F(SpinTest, DragOfTheBar) {
  Down(5, 10);
  EXPECT_EQ(Scrolls(), Steps{});  // the bar's rows are not the arrows'
  Move(5, 11);
  EXPECT_EQ(Scrolls(), Steps{});
  Move(5, 17);
  EXPECT_EQ(Scrolls(), (Steps{{SB_LINEDOWN, 2}, kEnd}));
  Scrolls().clear();
  Move(5, 15);
  EXPECT_EQ(Scrolls(), (Steps{{SB_LINEUP, 0}, kEnd}));
  EXPECT_EQ(After(1000), Steps{});  // no auto-repeat for a drag
  Scrolls().clear();
  Up(5, 15);
  EXPECT_EQ(Scrolls(), (Steps{kEnd, kEnd}));
}

// The drag cursor is the resource library's own (the up-down arrows about
// a grip), shown over the bar and while it is dragged; the arrows keep the
// system arrow.
TEST_F(SpinTest, TheBarShowsTheLibrarysDragCursor) {
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), stock = LoadCursorA(nullptr, IDC_SIZENS);
  // The library's cursor: 32 x 32 with its hotspot at the centre (the
  // arrows keep the first one they load, so it is told by its image).
  auto isDragCursor = [&](HCURSOR c) {
    HBITMAP colour = nullptr, mask = nullptr;
    SIZE size{};
    POINT hot{};
    return c && c != arrow && c != stock && UserIconBitmaps(HICON(c), &colour, &mask, &size, &hot) &&
           size.cx == 32 && size.cy == 32 && hot.x == 16 && hot.y == 16;
  };
  ASSERT_TRUE(isDragCursor(LoadCursorA(RtResourceInstance(), MAKEINTRESOURCEA(SPIN_DRAG_CURSOR))));
  Move(5, 3);
  EXPECT_EQ(GetCursor(), arrow);
  Move(5, 10);
  EXPECT_TRUE(isDragCursor(GetCursor()));
  Down(5, 10);
  Move(5, 17);
  EXPECT_TRUE(isDragCursor(GetCursor()));
  Up(5, 17);
}

TEST_F(SpinTest, PressOnTheSharedRowsStartsADrag) {
  for (int y : {9, 12}) {
    Scrolls().clear();
    Down(5, y);
    EXPECT_EQ(Scrolls(), Steps{}) << y;
    EXPECT_EQ(GetCapture(), spin_);
    Up(5, y);
    EXPECT_EQ(Scrolls(), (Steps{kEnd, kEnd})) << y;
  }
}

TEST_F(SpinTest, InstallWithAdjustMovesUpAndGrows) {
  HWND other = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 40, 20, 12, 20, owner_, nullptr, nullptr,
                               nullptr);
  SpinArrowInstall(other, TRUE);
  RECT r;
  GetWindowRect(other, &r);
  EXPECT_EQ(r.left, 140);
  EXPECT_EQ(r.top, 119);
  EXPECT_EQ(r.bottom - r.top, 22);
  EXPECT_EQ(r.right - r.left, 12);
  EXPECT_EQ(GetWindowLongPtrA(other, GWLP_WNDPROC), (LONG_PTR)SpinArrowWndProc);
}

// Disabled, the bar's top and bottom rows keep the shadow colour; enabled
// they are in the frame colour.
TEST_F(SpinTest, DisabledBarIsOpenAtTopAndBottom) {
  HDC dc = GetDC(spin_);
  SpinArrowPaint(spin_, dc, nullptr);
  COLORREF frame = GetPixel(dc, 6, 9);
  COLORREF insideEnabled = GetPixel(dc, 6, 10);
  EnableWindow(spin_, FALSE);
  SpinArrowPaint(spin_, dc, nullptr);
  COLORREF topDisabled = GetPixel(dc, 6, 9);
  COLORREF edgeDisabled = GetPixel(dc, 0, 10);
  ReleaseDC(spin_, dc);
  EXPECT_NE(frame, insideEnabled);
  EXPECT_EQ(topDisabled, insideEnabled);  // the shadow
  EXPECT_EQ(edgeDisabled, frame);
}

}  // namespace
