// List items and the grip bar, drawn into a memory canvas.
#include <gtest/gtest.h>

#include "platform/gdi/wingdi.h"
#include "platform/user/uidraw.h"
#include "platform/user/winuser.h"
#include "suite/runtime/btnface.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/uires.h"
#include "tests/suite/runtime/ui/btndib.h"
#include "tests/suite/runtime/drawcanvas.h"
#include "tests/suite/runtime/textlib.h"

namespace {

using drawtest::Canvas;

constexpr COLORREF kPaper = RGB(1, 2, 3);

// Pixels that are no longer the paper, inside and outside a rectangle.
struct Changed {
  int inside = 0, outside = 0, exact = 0;
};
Changed Look(const Canvas& c, const RECT& r, COLORREF exact) {
  Changed out;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      if (c.Is(x, y, kPaper)) continue;
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      (in ? out.inside : out.outside)++;
      if (c.Is(x, y, exact)) out.exact++;
    }
  return out;
}

class DlgItems : public ::testing::Test {
 protected:
  void SetUp() override { UserResetState(); }
  void TearDown() override { UserResetState(); }
};

TEST_F(DlgItems, BackgroundInHighlightOrWindowColour) {
  for (BOOL selected : {FALSE, TRUE}) {
    Canvas c(40, 20, kPaper);
    const RECT r{5, 5, 30, 15};
    RtFillItemBackground(c.dc(), &r, selected);
    const COLORREF want = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    EXPECT_EQ(c.Count(want), 25 * 10) << selected;
    EXPECT_EQ(c.Count(kPaper), 40 * 20 - 25 * 10) << selected;
  }
}

TEST_F(DlgItems, TextColourClipAndRestoredContext) {
  const COLORREF red = RGB(200, 0, 0);
  struct Case {
    BOOL selected, disabled;
    const COLORREF* colour;
    int expected;  // a system colour index, or -1 for red
  } cases[] = {
      {FALSE, FALSE, nullptr, COLOR_WINDOWTEXT},
      {FALSE, FALSE, &red, -1},
      {FALSE, TRUE, &red, COLOR_GRAYTEXT},
      {TRUE, FALSE, &red, COLOR_HIGHLIGHTTEXT},
  };
  const RECT r{10, 4, 40, 26};
  for (const Case& k : cases) {
    Canvas c(100, 30, kPaper);
    SetTextColor(c.dc(), RGB(9, 9, 9));
    SetBkMode(c.dc(), OPAQUE);
    RtDrawItemText(c.dc(), &r, "WWWWWWWWWWWW", k.selected, k.disabled, k.colour);
    const COLORREF want = k.expected < 0 ? red : GetSysColor(k.expected);
    const Changed seen = Look(c, r, want);
    EXPECT_GT(seen.exact, 0) << k.selected << k.disabled;
    EXPECT_GT(seen.inside, 0);
    EXPECT_EQ(seen.outside, 0);  // clipped to the rectangle
    // Transparent: the paper shows between the letters.
    EXPECT_GT(c.Count(kPaper), 100 * 30 - 30 * 22);
    // The context is as it was: colour, mode and clipping.
    EXPECT_EQ(GetTextColor(c.dc()), RGB(9, 9, 9));
    EXPECT_EQ(GetBkMode(c.dc()), OPAQUE);
    RECT outside{60, 0, 70, 10};
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(c.dc(), &outside, b);
    DeleteObject(b);
    EXPECT_TRUE(c.Is(65, 5, RGB(0, 0, 255)));
  }
}

TEST_F(DlgItems, SelectedAndDisabledTextIsGrayed) {
  const RECT r{10, 4, 90, 26};
  Canvas plain(100, 30, kPaper), grayed(100, 30, kPaper), expected(100, 30, kPaper);
  RtDrawItemText(plain.dc(), &r, "WWWWWWWW", TRUE, FALSE);
  RtDrawItemText(grayed.dc(), &r, "WWWWWWWW", TRUE, TRUE);
  // The grayed text is the window system's grayed string in the highlight
  // text colour, not the plain text.
  const COLORREF text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  SetTextColor(expected.dc(), text);
  SetBkMode(expected.dc(), TRANSPARENT);
  IntersectClipRect(expected.dc(), r.left, r.top, r.right, r.bottom);
  HBRUSH brush = CreateSolidBrush(text);
  GrayStringA(expected.dc(), brush, nullptr, reinterpret_cast<LPARAM>("WWWWWWWW"), 8, r.left, r.top, 0, 0);
  DeleteObject(brush);
  EXPECT_TRUE(grayed.SameAs(expected));
  EXPECT_FALSE(grayed.SameAs(plain));
  EXPECT_GT(grayed.Count(text), 0);
  EXPECT_EQ(Look(grayed, r, text).outside, 0);
}

TEST_F(DlgItems, TextItemFillsThenDraws) {
  Canvas c(100, 30, kPaper);
  const RECT r{0, 0, 60, 20};
  RtDrawTextItem(c.dc(), &r, "Item", TRUE, FALSE);
  EXPECT_TRUE(c.Is(59, 19, GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_GT(c.Count(GetSysColor(COLOR_HIGHLIGHTTEXT)), 0);
  EXPECT_TRUE(c.Is(60, 0, kPaper));
}

TEST_F(DlgItems, GripBarOutlineGrooveAndRidge) {
  UiInitResources();
  ASSERT_NE(UiGetFaceBrush(), nullptr);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  // Rectangle (10, 10, 60, 20), middle 15: outline (9, 9)-(59, 20), groove
  // filled over (12, 14)-(57, 16), ridge outlined over (11, 13)-(56, 15).
  struct Probe {
    int x, y;
    COLORREF up, pressed;
  } probes[] = {
      {9, 15, black, black},     // the outline's left side, out by one
      {59, 15, black, black},    // its right side, on the last column
      {30, 9, black, black},
      {30, 20, black, black},    // one below the rectangle
      {30, 11, face, shadow},    // inside the outline
      {30, 13, black, white},    // the ridge's top edge
      {30, 14, light, shadow},   // the ridge's inside
      {30, 16, shadow, shadow},  // the groove below the ridge
      {57, 15, shadow, shadow},  // the groove right of the ridge
      {58, 15, face, shadow},
      {30, 21, kPaper, kPaper},
      {60, 15, kPaper, kPaper},
  };
  for (BOOL pressed : {FALSE, TRUE}) {
    Canvas c(80, 30, kPaper);
    HGDIOBJ pen = GetCurrentObject(c.dc(), OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(c.dc(), OBJ_BRUSH);
    const RECT r{10, 10, 60, 20};
    RtDrawGripBar(c.dc(), &r, pressed);
    for (const Probe& p : probes)
      EXPECT_TRUE(c.Is(p.x, p.y, pressed ? p.pressed : p.up)) << "pressed " << pressed << " at " << p.x << ","
                                                               << p.y;
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_BRUSH), brush);
  }
  UiFreeResources();
}

// A strip of three 10 x 10 images in two rows: red, green, blue above;
// yellow, cyan, magenta below (colours no selection map changes).
std::string ColumnStrip() {
  btntest::DibSpec d;
  d.bits = 4;
  d.width = 30;
  d.height = 20;
  d.table = btntest::Table16();
  const uint32_t rows[2][3] = {{9, 10, 12}, {11, 14, 13}};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) d.pixels.push_back(rows[y / 10][x / 10]);
  return btntest::PackDib(d);
}

TEST_F(DlgItems, ColumnsDrawTheirImagePartsThenTheText) {
  TextLibrary lib({}, {{2, 0x6001, ColumnStrip()}});
  BtnImageCache cache = BtnInit(lib.module());
  ASSERT_NE(cache, 0u);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0);
  const COLORREF yellow = RGB(255, 255, 0), magenta = RGB(255, 0, 255), cyan = RGB(0, 255, 255);
  const int widths[3] = {10, 10, 10};
  const BOOL someShown[3] = {TRUE, FALSE, TRUE};
  struct Case {
    const BOOL* show;
    int bitmap;
    BOOL selected;
    COLORREF cells[3];  // 0: the background
  } cases[] = {
      {someShown, 0x6001, TRUE, {red, 0, blue}},       // a selected item shows the first row
      {someShown, 0x6001, FALSE, {yellow, 0, magenta}},  // else the second
      {nullptr, 0x6001, TRUE, {red, green, blue}},      // no flags: every column
      {nullptr, 0x6001, FALSE, {yellow, cyan, magenta}},
      {nullptr, 0, TRUE, {0, 0, 0}},                    // no bitmap: none
  };
  for (const Case& c : cases) {
    Canvas canvas(100, 10, kPaper);
    const RECT r{0, 0, 100, 10};
    RtDrawColumnsItem(canvas.dc(), cache, &r, "Wi", 3, c.show, c.bitmap, 0, 0, widths, 10, c.selected, FALSE);
    const COLORREF back = GetSysColor(c.selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    for (int i = 0; i < 3; ++i) {
      const COLORREF want = c.cells[i] ? c.cells[i] : back;
      EXPECT_TRUE(canvas.Is(10 * i, 0, want) && canvas.Is(10 * i + 9, 9, want)) << "column " << i;
    }
    // The text starts one pixel right of the last cell.
    EXPECT_TRUE(canvas.Is(30, 5, back));
    const COLORREF text = GetSysColor(c.selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    int textLeft = 100;
    for (int y = 0; y < 10; ++y)
      for (int x = 30; x < 100; ++x)
        if (canvas.Is(x, y, text) && x < textLeft) textLeft = x;
    EXPECT_GE(textLeft, 31);
    EXPECT_LT(textLeft, 40);
  }
  BtnExit(cache);
}

}  // namespace
