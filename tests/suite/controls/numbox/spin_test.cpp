// The numbox's spin arrows by the manual clock and scripted input: the
// held arrow with its delay, repeat and acceleration, leaving the arrow,
// the keys, the drag strip, the typed base, the blank numbox, the parts'
// layout and their painting.
#include <gtest/gtest.h>

#include <vector>

#include "tests/suite/controls/numbox/spinfix.h"

namespace nbxspin {
namespace {

// An 80 x 22 numbox: spin column (66, 3)-(78, 19), up arrow rows 3-9, strip
// rows 10-11, down arrow rows 12-18.
constexpr int kArrowX = 72, kUpY = 6, kDownY = 15, kStripY = 11;

using SpinTest = NumboxPixelsTest;
using Codes_ = std::vector<int>;

TEST(NumboxSpinRects, Parts) {
  struct Case {
    RECT spin;
    RECT up, strip, down;
  } cases[] = {
      // An even height: the strip is 2 rows.
      {{66, 3, 78, 19}, {66, 3, 78, 10}, {66, 10, 78, 12}, {66, 12, 78, 19}},
      // An odd height: the down arrow starts a row lower.
      {{66, 3, 78, 18}, {66, 3, 78, 9}, {66, 9, 78, 12}, {66, 12, 78, 18}},
      // Narrower than the up arrow is high: one row more each side.
      {{6, 3, 18, 37}, {6, 3, 18, 18}, {6, 18, 18, 22}, {6, 22, 18, 37}},
  };
  for (const Case& c : cases) {
    WNumbox nb;
    nb.m_rcSpin = c.spin;
    RECT up, strip, down;
    nb.SpinRects(&up, &strip, &down);
    EXPECT_TRUE(EqualRect(&up, &c.up)) << c.spin.bottom << ": up " << up.top << "-" << up.bottom;
    EXPECT_TRUE(EqualRect(&strip, &c.strip)) << c.spin.bottom << ": strip " << strip.top << "-" << strip.bottom;
    EXPECT_TRUE(EqualRect(&down, &c.down)) << c.spin.bottom << ": down " << down.top << "-" << down.bottom;
  }
}

TEST_F(SpinTest, LayoutOfAnAttachedNumbox) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  RECT edit{0, 0, 66, 22}, spin{66, 3, 78, 19};
  EXPECT_TRUE(EqualRect(&nb->m_rcEdit, &edit));
  EXPECT_TRUE(EqualRect(&nb->m_rcSpin, &spin));
}

// Held from 0 with a step of 1: 1 at once, 2 at 600 ms, then one every
// 100 ms; from the 30th repeat (3.5 s) ten a tick; it stops at the maximum
// without a box although the numbox warns when clamping.
TEST_F(SpinTest, HeldUpArrowRepeatsAcceleratesAndStopsAtTheMaximum) {
  WNumbox* nb = MakePlain(NBXS_CLAMPWARN);
  ASSERT_NE(nb, nullptr);
  Down(nb, kArrowX, kUpY);
  EXPECT_EQ(nb->m_dValue, 1);
  EXPECT_EQ(Codes(), Codes_{NBXN_STEP});
  EXPECT_EQ(GetCapture(), nb->m_hWnd);
  After(500);
  EXPECT_EQ(nb->m_dValue, 1);  // the delay has passed; the repeat starts
  After(100);
  EXPECT_EQ(nb->m_dValue, 2);  // 600 ms
  After(100);
  EXPECT_EQ(nb->m_dValue, 3);  // 700 ms
  After(2700);
  EXPECT_EQ(nb->m_dValue, 30);  // 3.4 s: 29 repeats
  After(100);
  EXPECT_EQ(nb->m_dValue, 40);  // 3.5 s: the 30th repeat makes ten
  After(100);
  EXPECT_EQ(nb->m_dValue, 50);
  After(1000);
  EXPECT_EQ(nb->m_dValue, 100);
  EXPECT_EQ(EditText(nb), "100");
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  Notes().clear();
  Up(nb, kArrowX, kUpY);
  EXPECT_EQ(Codes(), (Codes_{NBXN_SPINEND, NBXN_COMMIT}));
  EXPECT_EQ(Notes()[0].id, kNumboxId);
  EXPECT_EQ(GetCapture(), nullptr);
  Notes().clear();
  After(1000);
  EXPECT_EQ(Codes(), Codes_{});
  EXPECT_FALSE(nb->m_bMouseSpin);
  EXPECT_EQ(nb->m_nDirection, 0);
  EXPECT_EQ(nb->m_nRepeatMs, 0u);
}

TEST_F(SpinTest, DownArrowStepsDownToTheMinimum) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  nb->SetValue(3, UNIT_NUMBER);
  Down(nb, kArrowX, kDownY);
  EXPECT_EQ(nb->m_dValue, 2);
  After(600);
  EXPECT_EQ(nb->m_dValue, 1);
  After(300);
  EXPECT_EQ(nb->m_dValue, 0);
  Up(nb, kArrowX, kDownY);
}

// Off the arrow the repeats pause and the arrow repaints released; back on
// it single steps go on, the acceleration started over.
TEST_F(SpinTest, LeavingTheArrowPausesAndRestartsTheAcceleration) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  auto arrowPixels = [&] {
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(nb->m_hWnd);
    for (int y = 3; y < 10; ++y)
      for (int x = 66; x < 78; ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(nb->m_hWnd, dc);
    return pixels;
  };
  UpdateWindow(nb->m_hWnd);
  std::vector<COLORREF> released = arrowPixels();
  Down(nb, kArrowX, kUpY);
  std::vector<COLORREF> pressed = arrowPixels();
  EXPECT_NE(pressed, released);
  After(3500);
  EXPECT_EQ(nb->m_dValue, 40);  // accelerated
  Move(nb, kArrowX, 40);
  EXPECT_TRUE(nb->m_bOffArrow);
  EXPECT_EQ(arrowPixels(), released);
  After(300);
  EXPECT_EQ(nb->m_dValue, 40);
  Move(nb, kArrowX, kUpY);
  EXPECT_FALSE(nb->m_bOffArrow);
  EXPECT_EQ(arrowPixels(), pressed);
  After(100);
  EXPECT_EQ(nb->m_dValue, 41);
  After(100);
  EXPECT_EQ(nb->m_dValue, 42);
  Up(nb, kArrowX, kUpY);
  EXPECT_EQ(arrowPixels(), released);
}

// The Up key spins as the held arrow does; the keyboard's own repeats add
// nothing.  Without key spinning the key changes nothing.
TEST_F(SpinTest, HeldUpKeyLikeTheArrowAndItsRepeatsAddNothing) {
  struct Case {
    DWORD style;
    double at0, at600, at700;
    Codes_ onRelease;
  } cases[] = {
      {NBXS_CLAMP, 1, 2, 3, {NBXN_SPINEND, NBXN_COMMIT}},
      {NBXS_CLAMP | NBXS_NOKEYSPIN, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    WNumbox* nb = MakePlain(c.style);
    ASSERT_NE(nb, nullptr);
    SetFocus(nb->m_edit.m_hWnd);
    Pump();
    Notes().clear();
    HeadlessKeyDown(VK_UP);
    HeadlessKeyDown(VK_UP);  // repeats of the held key
    HeadlessKeyDown(VK_UP);
    Pump();
    EXPECT_EQ(nb->m_dValue, c.at0) << c.style;
    After(600);
    EXPECT_EQ(nb->m_dValue, c.at600) << c.style;
    After(100);
    EXPECT_EQ(nb->m_dValue, c.at700) << c.style;
    Notes().clear();
    HeadlessKeyUp(VK_UP);
    Pump();
    EXPECT_EQ(Codes(), c.onRelease) << c.style;
    After(500);
    EXPECT_EQ(nb->m_dValue, c.at700) << c.style;
    EXPECT_FALSE(nb->m_bKeySpin);
    DestroyWindow(nb->m_hWnd);
  }
}

TEST_F(SpinTest, DownKeyStepsDown) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  nb->SetValue(5, UNIT_NUMBER);
  SetFocus(nb->m_edit.m_hWnd);
  HeadlessKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(nb->m_dValue, 4);
  EXPECT_EQ(Codes(), (Codes_{NBXN_STEP, NBXN_SPINEND, NBXN_COMMIT}));
}

// A strip 2 rows high takes a step a pixel: 5 pixels up add 5, with no
// NBXN_STEP; the release ends with NBXN_SPINEND and NBXN_COMMIT.  No
// auto-repeat runs for a drag.
TEST_F(SpinTest, DragOnTheStrip) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  nb->SetValue(10, UNIT_NUMBER);
  Notes().clear();
  Down(nb, kArrowX, kStripY);
  EXPECT_TRUE(nb->m_bDragging);
  EXPECT_EQ(nb->m_dValue, 10);
  for (int y = kStripY - 1; y >= kStripY - 5; --y) Move(nb, kArrowX, y);
  EXPECT_EQ(nb->m_dValue, 15);
  After(1000);
  EXPECT_EQ(nb->m_dValue, 15);
  Move(nb, kArrowX, kStripY + 2);  // 7 pixels down in one move
  EXPECT_EQ(nb->m_dValue, 8);
  EXPECT_EQ(Codes(), Codes_{});
  Up(nb, kArrowX, kStripY + 2);
  EXPECT_EQ(Codes(), (Codes_{NBXN_SPINEND, NBXN_COMMIT}));
  EXPECT_EQ(Notes()[1].value, 8);
  EXPECT_FALSE(nb->m_bDragging);
}

// The press paints the strip at once in the window-frame colour (a strip of
// 2 rows has no inside); WM_PAINT fills it with the shadow colour, with the
// face colour when the numbox is disabled.
TEST_F(SpinTest, StripColours) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  auto pixel = [&](int x, int y) {
    HDC dc = GetDC(nb->m_hWnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(nb->m_hWnd, dc);
    return c;
  };
  UpdateWindow(nb->m_hWnd);
  EXPECT_EQ(pixel(70, 10), COLORREF(GetSysColor(COLOR_BTNSHADOW)));
  Down(nb, kArrowX, kStripY);
  EXPECT_EQ(pixel(70, 10), COLORREF(GetSysColor(COLOR_WINDOWFRAME)));
  Up(nb, kArrowX, kStripY);
  EXPECT_EQ(pixel(70, 10), COLORREF(GetSysColor(COLOR_BTNSHADOW)));
  EnableWindow(nb->m_hWnd, FALSE);
  UpdateWindow(nb->m_hWnd);
  EXPECT_EQ(pixel(70, 10), COLORREF(GetSysColor(COLOR_BTNFACE)));
}

// The edges around the arrows: the window frame (the shadow when disabled)
// just above the up arrow and down the strip's right column, the shadow a
// row higher, the highlight below the down arrow and up the right side.
TEST_F(SpinTest, EdgesAroundTheArrows) {
  struct Case {
    int x, y;
    int enabledColour, disabledColour;
  } cases[] = {
      {70, 2, COLOR_WINDOWFRAME, COLOR_BTNSHADOW},  {66, 2, COLOR_WINDOWFRAME, COLOR_BTNSHADOW},
      {77, 10, COLOR_WINDOWFRAME, COLOR_BTNSHADOW}, {70, 1, COLOR_BTNSHADOW, COLOR_BTNSHADOW},
      {70, 20, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT}, {79, 10, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT},
  };
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  for (bool enabled : {true, false}) {
    EnableWindow(nb->m_hWnd, enabled);
    UpdateWindow(nb->m_hWnd);
    HDC dc = GetDC(nb->m_hWnd);
    for (const Case& c : cases)
      EXPECT_EQ(GetPixel(dc, c.x, c.y), COLORREF(GetSysColor(enabled ? c.enabledColour : c.disabledColour)))
          << c.x << "," << c.y << (enabled ? " enabled" : " disabled");
    ReleaseDC(nb->m_hWnd, dc);
  }
}

// A spin starts from the text shown, typed but not yet entered.
TEST_F(SpinTest, TypedTextIsTheBase) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  SetFocus(nb->m_hWnd);  // the field takes the focus with its text selected
  HeadlessTypeText("7");
  Pump();
  ASSERT_EQ(EditText(nb), "7");
  EXPECT_EQ(nb->m_dValue, 0);
  Down(nb, kArrowX, kUpY);
  EXPECT_EQ(nb->m_dValue, 8);
  EXPECT_EQ(EditText(nb), "8");
  Up(nb, kArrowX, kUpY);
}

// A blank numbox ignores arrows, keys and drags and sends nothing.
TEST_F(SpinTest, BlankNumboxIgnoresSpins) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  nb->SetValue(5, UNIT_NUMBER);
  nb->ShowValue(FALSE);
  Notes().clear();
  Down(nb, kArrowX, kUpY);
  After(1000);
  Up(nb, kArrowX, kUpY);
  Down(nb, kArrowX, kStripY);
  Move(nb, kArrowX, 2);
  Up(nb, kArrowX, 2);
  SetFocus(nb->m_edit.m_hWnd);
  HeadlessKeyPress(VK_UP);
  Pump();
  After(700);
  EXPECT_EQ(nb->m_dValue, 5);
  EXPECT_EQ(EditText(nb), "");
  EXPECT_EQ(Codes(), Codes_{});
}

// A press that arrives after the button is already up is not tracked.
TEST_F(SpinTest, StalePressIsIgnored) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  SendMessageA(nb->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(kArrowX, kUpY));
  After(700);
  EXPECT_EQ(nb->m_dValue, 0);
  EXPECT_FALSE(nb->m_bMouseSpin);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Codes(), Codes_{});
}

// Losing the capture (another window takes it) ends the spin as a release
// does: no repeat runs on unattended.
TEST_F(SpinTest, LostCaptureEndsTheSpin) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  Down(nb, kArrowX, kUpY);
  Notes().clear();
  SetCapture(parent_);
  EXPECT_FALSE(nb->m_bMouseSpin);
  EXPECT_EQ(Codes(), (Codes_{NBXN_SPINEND, NBXN_COMMIT}));
  After(1000);
  EXPECT_EQ(nb->m_dValue, 1);
  ReleaseCapture();
  HeadlessMouseUp(Screen(nb, kArrowX, kUpY).x, Screen(nb, kArrowX, kUpY).y);
  Pump();
}

// Over the strip the drag cursor shows, elsewhere the arrow.
TEST_F(SpinTest, CursorOverTheStrip) {
  WNumbox* nb = MakePlain();
  ASSERT_NE(nb, nullptr);
  HCURSOR drag = LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDC_NUMBOX_DRAG));
  ASSERT_NE(drag, nullptr);
  Move(nb, kArrowX, kStripY);
  EXPECT_EQ(GetCursor(), drag);
  Move(nb, kArrowX, kUpY);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace
}  // namespace nbxspin
