// Progress bars and status bars: values kept, pixels drawn, parts laid out.
#include "tests/platform/comctl/ccfixture.h"

namespace {

using BarsTest = CcTest;

TEST_F(BarsTest, ProgressKeepsPositionsInItsRangeAndAnswersThePreviousOnes) {
  Parent();
  HWND p = Control(PROGRESS_CLASSA, 0, 10, 10, 100, 20);
  ASSERT_TRUE(p);
  // A new bar ranges from 0 to 100, and setting a range answers the old limits, the low one in the
  // low word.
  EXPECT_EQ(SendMessageA(p, PBM_SETRANGE, 0, MAKELPARAM(0, 200)), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageA(p, PBM_SETPOS, 50, 0), 0);
  EXPECT_EQ(SendMessageA(p, PBM_DELTAPOS, 25, 0), 50);
  EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), 75);
  // The answer is the previous position 75; the clamping of 500 to 200 shows only in the next
  // read.
  EXPECT_EQ(SendMessageA(p, PBM_SETPOS, 500, 0), 75);
  EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), 200);  // clamped to the range
  EXPECT_EQ(SendMessageA(p, PBM_SETSTEP, 30, 0), 10);
  SendMessageA(p, PBM_SETPOS, 180, 0);
  // 180 + 30 is 10 past the limit 200, and that excess is kept as the new position, where
  // PBM_SETPOS would stop at 200.
  EXPECT_EQ(SendMessageA(p, PBM_STEPIT, 0, 0), 180);
  EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), 10);  // 210 passes the end and starts over
  // 70000 does not fit the 16-bit words PBM_SETRANGE packs its limits into, so this message passes
  // each limit in a parameter of its own.
  SendMessageA(p, PBM_SETRANGE32, static_cast<WPARAM>(-50), 70000);
  PBRANGE r{};
  EXPECT_EQ(SendMessageA(p, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r)), -50);
  EXPECT_EQ(r.iLow, -50);
  EXPECT_EQ(r.iHigh, 70000);
  EXPECT_EQ(SendMessageA(p, PBM_GETRANGE, FALSE, 0), 70000);
}

TEST_F(BarsTest, ProgressDrawsThePositionAsABarOrAsBlocks) {
  Parent();
  HWND smooth = Control(PROGRESS_CLASSA, PBS_SMOOTH, 10, 10, 102, 20, 1);
  HWND blocks = Control(PROGRESS_CLASSA, 0, 10, 40, 102, 20, 2);
  for (HWND p : {smooth, blocks}) SendMessageA(p, PBM_SETPOS, 50, 0);
  Paint(smooth);
  COLORREF bar = GetSysColor(COLOR_HIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
  // Inside the 1-pixel edge the bar spans 100 pixels: half of them at 50.
  EXPECT_EQ(PixelAt(smooth, 1, 10), bar);
  // With the default range one position is one pixel, so 50 fills x 1 to 50 and 51 is the first
  // empty pixel.
  EXPECT_EQ(PixelAt(smooth, 50, 10), bar);
  EXPECT_EQ(PixelAt(smooth, 51, 10), face);
  EXPECT_EQ(PixelAt(smooth, 90, 10), face);
  // Blocks of 12 pixels (two thirds of the height) with 2-pixel gaps.
  EXPECT_EQ(PixelAt(blocks, 1, 10), bar);
  EXPECT_EQ(PixelAt(blocks, 12, 10), bar);
  EXPECT_EQ(PixelAt(blocks, 13, 10), face);
  EXPECT_EQ(PixelAt(blocks, 15, 10), bar);
  // Blocks start at x 1, 15, 29, 43 and 57. Position 50 falls in the one from 43 to 54, so the
  // block holding x 60 stays empty.
  EXPECT_EQ(PixelAt(blocks, 60, 10), face);
  SendMessageA(smooth, PBM_SETPOS, 100, 0);
  Paint(smooth);
  EXPECT_EQ(PixelAt(smooth, 100, 10), bar);
}

TEST_F(BarsTest, StatusBarSitsOnTheParentsBottomAndFollowsItsSize) {
  HWND parent = Parent(300, 200);
  HWND s = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", parent, 7);
  ASSERT_TRUE(s);
  EXPECT_EQ(GetDlgCtrlID(s), 7);
  RECT r;
  GetWindowRect(s, &r);
  RECT pr;
  GetClientRect(parent, &pr);
  POINT tl{r.left, r.top};
  ScreenToClient(parent, &tl);
  EXPECT_EQ(tl.x, 0);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(tl.y + (r.bottom - r.top), 200);
  char text[32] = {};
  EXPECT_EQ(LOWORD(SendMessageA(s, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text))), 5);
  EXPECT_STREQ(text, "Ready");

  MoveWindow(parent, 50, 40, 360, 250, TRUE);
  // The parameters carry no size, so the bar has to take the new 360 x 250 from its parent.
  SendMessageA(s, WM_SIZE, 0, 0);  // what the parent passes on
  GetWindowRect(s, &r);
  tl = POINT{r.left, r.top};
  ScreenToClient(parent, &tl);
  EXPECT_EQ(r.right - r.left, 360);
  EXPECT_EQ(tl.y + (r.bottom - r.top), 250);

  int height = r.bottom - r.top;
  // The bar must grow at once: no WM_SIZE follows before its rectangle is read.
  SendMessageA(s, SB_SETMINHEIGHT, 40, 0);
  GetWindowRect(s, &r);
  EXPECT_GT(r.bottom - r.top, height);
  EXPECT_GE(r.bottom - r.top, 40);
}

TEST_F(BarsTest, StatusBarPartsHaveTheirRectanglesAndTexts) {
  HWND parent = Parent(300, 200);
  HWND s = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "", parent, 1);
  int rights[3] = {100, 180, -1};
  EXPECT_TRUE(SendMessageA(s, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
  int back[4] = {};
  // The answer is the number of parts, not the room for 4 offered.
  EXPECT_EQ(SendMessageA(s, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(back)), 3);
  EXPECT_EQ(back[0], 100);
  EXPECT_EQ(back[1], 180);
  EXPECT_EQ(back[2], -1);
  RECT r0, r1, r2, rc;
  GetClientRect(s, &rc);
  ASSERT_TRUE(SendMessageA(s, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&r0)));
  ASSERT_TRUE(SendMessageA(s, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&r1)));
  ASSERT_TRUE(SendMessageA(s, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&r2)));
  // Index 3 is one past the last part. r2 is passed again and checked below, so the refused call
  // must leave it unchanged.
  EXPECT_FALSE(SendMessageA(s, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&r2)));
  EXPECT_EQ(r0.left, 0);
  EXPECT_EQ(r0.right, 100);
  EXPECT_GT(r1.left, r0.right);
  EXPECT_EQ(r1.right, 180);
  EXPECT_EQ(r2.right, rc.right);  // -1 reaches the right edge

  // The low byte of wParam is the part and the bits above it the drawing style, which SB_GETTEXTA
  // hands back in the high word.
  SendMessageA(s, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("Line 4"));
  char text[32] = {};
  LRESULT got = SendMessageA(s, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(LOWORD(got), 6);
  EXPECT_EQ(HIWORD(got), SBT_POPOUT);
  EXPECT_STREQ(text, "Line 4");
  EXPECT_EQ(LOWORD(SendMessageA(s, SB_GETTEXTLENGTHA, 1, 0)), 6);
  EXPECT_FALSE(SendMessageA(s, SB_SETTEXTA, 5, reinterpret_cast<LPARAM>("x")));

  // The simple mode shows its own text over the whole bar and keeps the parts.
  SendMessageA(s, SB_SIMPLE, TRUE, 0);
  EXPECT_TRUE(SendMessageA(s, SB_ISSIMPLE, 0, 0));
  SendMessageA(s, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>("Busy"));
  ASSERT_TRUE(SendMessageA(s, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&r0)));
  EXPECT_EQ(r0.right, rc.right);
  SendMessageA(s, SB_SIMPLE, FALSE, 0);
  EXPECT_EQ(SendMessageA(s, SB_GETPARTS, 0, 0), 3);
  SendMessageA(s, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Line 4");
}

TEST_F(BarsTest, StatusBarDrawsPartTextInItsPart) {
  HWND parent = Parent(300, 200);
  HWND s = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "", parent, 1);
  int rights[2] = {150, -1};
  SendMessageA(s, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(rights));
  SendMessageA(s, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("WWWW"));
  Paint(s);
  RECT rc;
  GetClientRect(s, &rc);
  COLORREF text = GetSysColor(COLOR_BTNTEXT);
  // Counts text-coloured pixels in the columns from `from` up to but not including `to`; the rows
  // leave out the top three and the bottom one, clear of the bar's edges.
  auto inked = [&](int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x)
      for (int y = 3; y < rc.bottom - 1; ++y) n += PixelAt(s, x, y) == text;
    return n;
  };
  // Both spans keep away from the divider at 150, so its edge lines stay out of the count.
  EXPECT_EQ(inked(2, 148), 0);
  EXPECT_GT(inked(154, 200), 0);
}

}  // namespace
