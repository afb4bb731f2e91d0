// Parallelogram blits, flood fills, tabbed text and text justification.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "canvas.h"
#include "platform/gdi/wingdifont.h"

using gditest::Canvas;

namespace {

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255),
               kGreen = RGB(0, 255, 0);

// A 4 x 2 source: red left half, blue right half, top row; green bottom row.
void PaintSource(Canvas& src) {
  for (int x = 0; x < 4; ++x) {
    SetPixelV(src.dc(), x, 0, x < 2 ? kRed : kBlue);
    SetPixelV(src.dc(), x, 1, kGreen);
  }
}

TEST(PlgBlt, MapsTheSourceOntoTheParallelogram) {
  Canvas src(4, 2), dst(20, 20);
  PaintSource(src);
  struct Case {
    const char* name;
    POINT corners[3];  // upper-left, upper-right, lower-left
    POINT red, blue, green, outside;
  };
  const Case cases[] = {
      // Scaled by 2 in x, 3 in y, at (2, 4).
      {"scaled", {{2, 4}, {10, 4}, {2, 10}}, {3, 5}, {8, 6}, {5, 8}, {11, 5}},
      // Mirrored: the upper-right point left of the upper-left one.
      {"mirrored", {{10, 0}, {2, 0}, {10, 4}}, {9, 1}, {3, 1}, {5, 3}, {11, 1}},
      // A quarter turn: the source's top row runs down the right column.
      {"turned", {{12, 2}, {12, 10}, {8, 2}}, {11, 3}, {11, 8}, {8, 5}, {13, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dst.Clear(kWhite);
    ASSERT_TRUE(PlgBlt(dst.dc(), c.corners, src.dc(), 0, 0, 4, 2, nullptr, 0, 0));
    EXPECT_EQ(dst.At(c.red.x, c.red.y), kRed);
    EXPECT_EQ(dst.At(c.blue.x, c.blue.y), kBlue);
    EXPECT_EQ(dst.At(c.green.x, c.green.y), kGreen);
    EXPECT_EQ(dst.At(c.outside.x, c.outside.y), kWhite);
  }
}

TEST(PlgBlt, MaskKeepsTheDestinationWhereItsBitsAreClear) {
  Canvas src(4, 2), dst(8, 8, kBlack);
  PaintSource(src);
  // One bit row repeated: columns 0 and 2 copy, 1 and 3 keep.
  const BYTE rows[2] = {0xA0, 0x00};
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, rows);
  const POINT corners[3] = {{0, 0}, {4, 0}, {0, 2}};
  ASSERT_TRUE(PlgBlt(dst.dc(), corners, src.dc(), 0, 0, 4, 2, mask, 0, 0));
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(dst.At(1, 0), kBlack);
  EXPECT_EQ(dst.At(2, 0), kBlue);
  EXPECT_EQ(dst.At(3, 1), kBlack);
  EXPECT_EQ(dst.At(2, 1), kGreen);  // the mask's one row repeats down
  // A mask that is not monochrome is refused.
  HBITMAP colour = CreateCompatibleBitmap(dst.dc(), 4, 1);
  EXPECT_FALSE(PlgBlt(dst.dc(), corners, src.dc(), 0, 0, 4, 2, colour, 0, 0));
  DeleteObject(colour);
  DeleteObject(mask);
}

TEST(PlgBlt, StaysInsideTheClip) {
  Canvas src(4, 2), dst(10, 10);
  PaintSource(src);
  IntersectClipRect(dst.dc(), 0, 0, 3, 10);
  const POINT corners[3] = {{0, 0}, {8, 0}, {0, 4}};
  ASSERT_TRUE(PlgBlt(dst.dc(), corners, src.dc(), 0, 0, 4, 2, nullptr, 0, 0));
  EXPECT_EQ(dst.At(2, 0), kRed);
  EXPECT_EQ(dst.At(5, 0), kWhite);
}

TEST(FloodFill, BorderAndSurfaceFillTheirArea) {
  Canvas cv(12, 12);
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(cv.dc(), brush);
  // A black frame from (2, 2) to (8, 8) with a gap-free border.
  HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
  HGDIOBJ oldPen = SelectObject(cv.dc(), pen);
  HGDIOBJ hollow = SelectObject(cv.dc(), GetStockObject(NULL_BRUSH));
  Rectangle(cv.dc(), 2, 2, 9, 9);
  SelectObject(cv.dc(), hollow);
  SelectObject(cv.dc(), oldPen);
  DeleteObject(pen);

  ASSERT_TRUE(ExtFloodFill(cv.dc(), 5, 5, kBlack, FLOODFILLBORDER));
  EXPECT_EQ(cv.At(3, 3), kRed);
  EXPECT_EQ(cv.At(7, 7), kRed);
  EXPECT_EQ(cv.At(2, 5), kBlack);  // the border stays
  EXPECT_EQ(cv.At(0, 0), kWhite);  // outside stays
  EXPECT_EQ(cv.Count(kRed), 5 * 5);

  // Surface: the white outside becomes blue, the frame and red stay.
  HBRUSH blue = CreateSolidBrush(kBlue);
  SelectObject(cv.dc(), blue);
  ASSERT_TRUE(ExtFloodFill(cv.dc(), 0, 0, kWhite, FLOODFILLSURFACE));
  EXPECT_EQ(cv.Count(kWhite), 0);
  EXPECT_EQ(cv.Count(kRed), 25);
  EXPECT_EQ(cv.At(11, 11), kBlue);

  // A start pixel that does not fit the type, and one outside the clip.
  EXPECT_FALSE(ExtFloodFill(cv.dc(), 2, 2, kBlack, FLOODFILLBORDER));
  EXPECT_FALSE(ExtFloodFill(cv.dc(), 5, 5, kBlue, FLOODFILLSURFACE));
  EXPECT_FALSE(ExtFloodFill(cv.dc(), 40, 5, kBlack, FLOODFILLBORDER));
  SelectObject(cv.dc(), old);
  DeleteObject(brush);
  DeleteObject(blue);
}

TEST(FloodFill, ClipBoundsTheArea) {
  Canvas cv(10, 4);
  HBRUSH brush = CreateSolidBrush(kRed);
  SelectObject(cv.dc(), brush);
  IntersectClipRect(cv.dc(), 0, 0, 5, 4);
  ASSERT_TRUE(FloodFill(cv.dc(), 1, 1, kBlack));
  EXPECT_EQ(cv.Count(kRed), 5 * 4);
  EXPECT_EQ(cv.At(6, 1), kWhite);
  SelectObject(cv.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

// The left edge of the ink in the columns from `from`.
int FirstInk(const Canvas& cv, int from) {
  for (int x = from; x < cv.width(); ++x)
    for (int y = 0; y < cv.height(); ++y)
      if (cv.At(x, y) != kWhite) return x;
  return -1;
}

class TabbedText : public ::testing::Test {
 protected:
  void SetUp() override {
    LOGFONTA lf{};
    lf.lfHeight = -16;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "DejaVu Sans Mono");
    font_ = CreateFontIndirectA(&lf);
    old_ = SelectObject(cv_.dc(), font_);
    SetBkMode(cv_.dc(), TRANSPARENT);
    GetTextExtentPoint32A(cv_.dc(), "x", 1, &one_);
  }
  void TearDown() override {
    SelectObject(cv_.dc(), old_);
    DeleteObject(font_);
  }
  Canvas cv_{400, 30};
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
  SIZE one_{};
};

TEST_F(TabbedText, RunsStartAtTheirTabStops) {
  const int w = one_.cx;
  struct Case {
    const char* name;
    int count;
    INT stops[3];
    int expectedStart;  // where "b" starts
  };
  const Case cases[] = {
      {"default: eight average widths", 0, {0}, 8 * w},
      {"one stop: a spacing", 1, {50}, 50},
      {"several: the first beyond the text", 3, {5, 120, 200}, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv_.Clear(kWhite);
    const LONG size = TabbedTextOutA(cv_.dc(), 10, 5, "aa\tb", 4, c.count, c.count ? c.stops : nullptr, 10);
    EXPECT_EQ(LOWORD(size), c.expectedStart + w);
    EXPECT_EQ(HIWORD(size), one_.cy);
    // "b" is drawn at its stop, nothing in the gap before it.
    const int gapEnd = 10 + c.expectedStart;
    EXPECT_EQ(FirstInk(cv_, 10 + 2 * w + 1), FirstInk(cv_, gapEnd));
    EXPECT_GE(FirstInk(cv_, gapEnd), gapEnd);
    EXPECT_LT(FirstInk(cv_, gapEnd), gapEnd + w);
    EXPECT_EQ(GetTabbedTextExtentA(cv_.dc(), "aa\tb", 4, c.count, c.count ? c.stops : nullptr),
              static_cast<DWORD>(size));
  }
  // A tab origin left of the start moves the stops with it.
  const INT stop = 50;
  EXPECT_EQ(LOWORD(TabbedTextOutA(cv_.dc(), 30, 5, "a\tb", 3, 1, &stop, 0)), 20 + w);  // the stop at x = 50
  EXPECT_EQ(TabbedTextOutA(nullptr, 0, 0, "a", 1, 0, nullptr, 0), 0);
}

TEST_F(TabbedText, JustificationSharesTheExtraAmongTheSpaces) {
  SIZE plain{}, justified{};
  ASSERT_TRUE(GetTextExtentPoint32A(cv_.dc(), "a b c", 5, &plain));
  ASSERT_TRUE(SetTextJustification(cv_.dc(), 11, 2));
  ASSERT_TRUE(GetTextExtentPoint32A(cv_.dc(), "a b c", 5, &justified));
  EXPECT_EQ(justified.cx, plain.cx + 11);
  // Drawn: "c" moves right by the whole extra, "b" by the first share (6).
  cv_.Clear(kWhite);
  TextOutA(cv_.dc(), 0, 5, "a b c", 5);
  const int w = one_.cx;
  EXPECT_GE(FirstInk(cv_, 2 * w + 6), 2 * w + 6);
  EXPECT_LT(FirstInk(cv_, 2 * w + 6), 3 * w + 6);
  EXPECT_GE(FirstInk(cv_, 3 * w + 6), 4 * w + 11);
  // A break count of 0 ends it.
  ASSERT_TRUE(SetTextJustification(cv_.dc(), 0, 0));
  ASSERT_TRUE(GetTextExtentPoint32A(cv_.dc(), "a b c", 5, &justified));
  EXPECT_EQ(justified.cx, plain.cx);
  EXPECT_FALSE(SetTextJustification(nullptr, 1, 1));
}

}  // namespace
