// Pens, colours, patterns, shapes, polygons, text and scrolling, drawn into
// a 32-bit offscreen port whose pixels the tests read.
#include <gtest/gtest.h>

#include <cstdint>

#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/shapes.h"
#include "mac/text.h"
#include "platform/gdi/wingdi.h"
#include "tests/mac/portfixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The port is 64 by 64 and starts out white, so 64 * 64 minus the count of white pixels is the
// number of pixels drawn.
class DrawingTest : public OffscreenPortTest {
 protected:
  DrawingTest() : OffscreenPortTest(64, 64) {}
};

// PaintRect mixes the fore and back colours by the pattern and fills with one solid colour, not
// with dots. For dkGray, 75 % of 65535 is 49151, or 0xBFFF, whose high byte gives 0xBF red; the
// remaining 25 % is 0x3FFF and gives 0x3F blue.
TEST_F(DrawingTest, PaintRectFillsWithThePatternsMix) {
  struct Case {
    Pattern* pattern;
    RGBColor fore, back;
    uint32_t expected;
  } cases[] = {
      {&qd.gray, {0, 0, 0}, {65535, 65535, 65535}, 0x7F7F7F},
      {&qd.dkGray, {65535, 0, 0}, {0, 0, 65535}, 0xBF003F},  // 75 % foreground
      {&qd.ltGray, {65535, 0, 0}, {0, 0, 65535}, 0x3F00BF},  // 25 % foreground
      {&qd.black, {0x1200, 0x3400, 0x5600}, {0, 0, 65535}, 0x123456},
      {&qd.white, {0x1200, 0x3400, 0x5600}, {0, 0, 65535}, 0x0000FF},
  };
  RECT r = {5, 6, 25, 30};
  for (const Case& c : cases) {
    // Wipes the previous case, so that the count sees only this one.
    FillRect(&port_->portRect, &qd.white);
    RGBForeColor(&c.fore);
    RGBBackColor(&c.back);
    PenPat(c.pattern);
    PaintRect(&r);
    // Right and bottom edges are exclusive: 25 - 5 columns by 30 - 6 rows.
    EXPECT_EQ(Count(c.expected), 20 * 24) << std::hex << c.expected;
    EXPECT_EQ(Pixel(5, 6), c.expected);
    EXPECT_EQ(Pixel(24, 29), c.expected);
    EXPECT_EQ(Pixel(25, 29), kWhite);
    EXPECT_EQ(Pixel(24, 30), kWhite);
  }
}

TEST_F(DrawingTest, PatternColourArithmetic) {
  uint16_t c = 65535;
  // Scales by 50/100 and drops the fraction: 32767.5 becomes 32767.
  TbScaleChannel(&c, 50, 100);
  EXPECT_EQ(c, 32767);
  c = 1000;
  TbScaleChannel(&c, 1, 3);
  EXPECT_EQ(c, 333);
  EXPECT_EQ(TbPatternPercent(qd.black), 100);
  // For the middle greys the number is not the foreground share: dkGray gives 25 here, while
  // painting with it mixes in 75 % foreground.
  EXPECT_EQ(TbPatternPercent(qd.dkGray), 25);
  EXPECT_EQ(TbPatternPercent(qd.gray), 50);
  EXPECT_EQ(TbPatternPercent(qd.ltGray), 75);
  EXPECT_EQ(TbPatternPercent(qd.white), 0);
  // An unknown pattern counts as 0, the same as white.
  EXPECT_EQ(TbPatternPercent(77), 0);
}

TEST_F(DrawingTest, ClassicColourConstants) {
  struct Case {
    int32_t constant;
    uint16_t r, g, b;
  } cases[] = {{whiteColor, 65535, 65535, 65535}, {blackColor, 0, 0, 0},     {yellowColor, 65535, 65535, 0},
               {magentaColor, 65535, 0, 65535},   {redColor, 65535, 0, 0},   {cyanColor, 0, 65535, 65535},
               {greenColor, 0, 65535, 0},         {blueColor, 0, 0, 65535},  {1, 0, 0, 0}};
  // The last case, 1, is no known constant and sets black.
  for (const Case& c : cases) {
    ForeColor(c.constant);
    RGBColor got;
    GetForeColor(&got);
    EXPECT_EQ(got.red, c.r) << c.constant;
    EXPECT_EQ(got.green, c.g) << c.constant;
    EXPECT_EQ(got.blue, c.b) << c.constant;
  }
  BackColor(redColor);
  RGBColor back;
  GetBackColor(&back);
  EXPECT_EQ(back.red, 65535);
  EXPECT_EQ(back.blue, 0);
}

TEST_F(DrawingTest, PixelsKeepOnlyTheHighBytes) {
  RGBColor c = {0x0CFF, 0x2201, 0x3880};
  SetCPixel(12, 34, &c);
  EXPECT_EQ(Pixel(12, 34), 0x0C2238u);
  RGBColor got;
  GetCPixel(12, 34, &got);
  // 0x0CFF is stored as 0x0C and reads back as 0x0C00, which is 3072. The low byte returns as zero
  // and is not a repeat of the high byte.
  EXPECT_EQ(got.red, 3072);
  EXPECT_EQ(got.green, 8704);
  EXPECT_EQ(got.blue, 14336);
}

TEST_F(DrawingTest, FramesAreDrawnInsideWithThePenWidth) {
  RECT r = {10, 10, 30, 30};
  // Only the width counts: the horizontal edges are three pixels thick as well, rows 27 to 29 at
  // the bottom, despite the height of 1.
  PenSize(3, 1);
  FrameRect(&r);
  for (int x = 10; x < 13; ++x) EXPECT_EQ(Pixel(x, 20), 0u) << x;
  EXPECT_EQ(Pixel(13, 20), kWhite);
  EXPECT_EQ(Pixel(29, 20), 0u);
  EXPECT_EQ(Pixel(30, 20), kWhite);
  EXPECT_EQ(Pixel(20, 27), 0u);
  EXPECT_EQ(Pixel(20, 26), kWhite);

  // Hidden, nothing is drawn.
  FillRect(&port_->portRect, &qd.white);
  HidePen();
  FrameRect(&r);
  PaintOval(&r);
  MoveTo(0, 0);
  // A hidden LineTo does not move the pen either, so it is still at (0, 0) below.
  LineTo(40, 40);
  ShowPen();
  EXPECT_EQ(Count(kWhite), 64 * 64);
  POINT pen;
  GetPen(&pen);
  EXPECT_EQ(pen.x, 0);
  EXPECT_EQ(pen.y, 0);
}

TEST_F(DrawingTest, EraseFillAndInvertUseStockBrushes) {
  RECT r = {0, 0, 10, 10}, oval = {20, 20, 40, 40};
  // FillRect takes a stock brush, whose grey is 0x808080, whereas PaintRect mixes 0x7F7F7F for the
  // same pattern. Inverting gives 0xFF - 0x80 = 0x7F.
  FillRect(&r, &qd.gray);
  EXPECT_EQ(Pixel(9, 9), 0x808080u);
  InvertRect(&r);
  EXPECT_EQ(Pixel(0, 0), 0x7F7F7Fu);
  EraseRect(&r);
  EXPECT_EQ(Pixel(5, 5), kWhite);

  // Erasing a painted oval restores every pixel it covered.
  PaintOval(&oval);
  int painted = 64 * 64 - Count(kWhite);
  // A circle of radius 10 covers about 314 pixels; the lower bound leaves room for how its edge is
  // rasterised.
  EXPECT_GT(painted, 250);
  EXPECT_EQ(Pixel(30, 30), 0u);
  EXPECT_EQ(Pixel(20, 20), kWhite);
  EraseOval(&oval);
  EXPECT_EQ(Count(kWhite), 64 * 64);
  FillOval(&oval, &qd.dkGray);
  // Fill and paint must cover the same pixels, or an erase could leave a rim behind.
  EXPECT_EQ(64 * 64 - Count(kWhite), painted);
  EXPECT_EQ(Pixel(30, 30), 0x404040u);
}

TEST_F(DrawingTest, XorLinesUndoThemselves) {
  RECT r = {0, 0, 32, 64};
  FillRect(&r, &qd.gray);
  ForeColor(redColor);
  PenMode(kPenModeXor);
  MoveTo(2, 5);
  LineTo(60, 5);
  EXPECT_EQ(Pixel(10, 5), 0x7F8080u);  // grey xor red
  EXPECT_EQ(Pixel(40, 5), 0x00FFFFu);  // white xor red
  // The same lines are drawn again in the same order, so every pixel, shared corners included, is
  // flipped an even number of times and both halves return to their old colour.
  MoveTo(2, 5);
  LineTo(60, 5);
  MoveTo(2, 9);
  LineTo(60, 40);
  LineTo(2, 60);
  MoveTo(2, 9);
  LineTo(60, 40);
  LineTo(2, 60);
  EXPECT_EQ(Count(0x808080), 32 * 64);
  EXPECT_EQ(Count(kWhite), 32 * 64);
}

TEST_F(DrawingTest, ThePenIsMadeAgainAfterSetPort) {
  MoveTo(0, 0);
  LineTo(5, 5);
  HPEN first = port_->ownPen;
  ASSERT_NE(first, nullptr);
  LineTo(9, 5);
  EXPECT_EQ(port_->ownPen, first);  // nothing changed: the pen is kept
  // Leaving the port and coming back makes the cached pen stale. The next line makes a new one and
  // clears penDirty.
  SetPort(nullptr);
  SetPort(port_);
  LineTo(9, 9);
  EXPECT_NE(port_->ownPen, first);
  EXPECT_EQ(port_->penDirty, 0);
}

TEST_F(DrawingTest, PolygonRecordingAndDrawing) {
  PolyHandle poly = OpenPoly();
  ASSERT_NE(poly, nullptr);
  // Recording hides the pen, so the lines that follow are collected as points without being drawn;
  // ClosePoly shows it again.
  EXPECT_EQ(port_->pnVis, 0);
  MoveTo(10, 10);
  LineTo(30, 10);
  LineTo(30, 30);
  ClosePoly();
  EXPECT_EQ(port_->pnVis, 1);
  EXPECT_EQ(port_->polySave, nullptr);
  EXPECT_EQ(Count(kWhite), 64 * 64);  // recorded, not drawn
  // Three points of 8 bytes take 24 bytes, which leaves 20 for the rest of the record.
  EXPECT_EQ((*poly)->size, 44);
  ASSERT_EQ(TbPolyPointCount(poly), 3);
  POINT* pts = TbPolyPoints(poly);
  EXPECT_EQ(pts[0].x, 10);
  EXPECT_EQ(pts[2].y, 30);

  FramePoly(poly);
  EXPECT_EQ(Pixel(20, 10), 0u);
  EXPECT_EQ(Pixel(30, 20), 0u);
  EXPECT_EQ(Pixel(20, 20), 0u);  // the closing edge back to the first point
  EXPECT_EQ(Pixel(25, 15), kWhite);

  // Moves the recorded points themselves. The triangle now has corners (30,30), (50,30) and
  // (50,50), so (45,35) is inside and (35,45) lies across the diagonal.
  OffsetPoly(poly, 20, 20);
  EXPECT_EQ(TbPolyPoints(poly)[0].x, 30);
  PaintPoly(poly);
  EXPECT_EQ(Pixel(45, 35), 0u);
  EXPECT_EQ(Pixel(35, 45), kWhite);
  ErasePoly(poly);
  EXPECT_EQ(Pixel(45, 35), kWhite);
  KillPoly(poly);
}

TEST_F(DrawingTest, TextIsDrawnAtThePenAndLeavesItThere) {
  // Text is drawn in whatever font the device context holds: give it one
  // from a named font file.
  const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_GT(AddFontResourceExA(kFontFile, FR_PRIVATE, nullptr), 0);
  HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                           NONANTIALIASED_QUALITY, DEFAULT_PITCH, "DejaVu Sans");
  ASSERT_NE(font, nullptr);
  HGDIOBJ previous = SelectObject(port_->dc, font);
  SetBkMode(port_->dc, TRANSPARENT);

  MoveTo(8, 9);
  const unsigned char text[] = "\x05Hello";
  DrawString(text);
  EXPECT_EQ(port_->pnLoc.x, 8);
  EXPECT_EQ(port_->pnLoc.y, 9);
  int16_t height = -1;
  int16_t width = StringWidth(text, &height);
  EXPECT_GT(width, 20);
  EXPECT_GT(height, 10);
  int inked = 0, outside = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The pen marks the top left corner of the text, not its baseline: the rows run down from 9
      // over the height that StringWidth reports.
      bool inside = x >= 8 && x < 8 + width && y >= 9 && y < 9 + height;
      bool ink = Pixel(x, y) != kWhite;
      inked += ink && inside;
      outside += ink && !inside;
    }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(outside, 0);
  const unsigned char empty[] = "\x00";
  EXPECT_EQ(StringWidth(empty, nullptr), 0);

  // The font must be out of the device context before it is deleted.
  SelectObject(port_->dc, previous);
  DeleteObject(font);
}

TEST_F(DrawingTest, ScrollRectMovesPixelsAndReportsTheUncoveredStrip) {
  RECT dot = {10, 10, 12, 12}, area = {0, 0, 40, 40};
  FillRect(&dot, &qd.black);
  Region update = NewRgn();
  // Moves the area 5 pixels to the right. The region receives the strip this uncovers, columns 0
  // to 4 over the full height, which the caller has to redraw.
  ScrollRect(&area, 5, 0, update);
  EXPECT_EQ(Pixel(15, 10), 0u);
  EXPECT_EQ(Pixel(10, 10), kWhite);
  const RECT& b = (*update)->bounds;
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 5);
  EXPECT_EQ(b.bottom, 40);
  DisposeRgn(update);
}

TEST(FlagHelpers, SetTestAndClear) {
  int16_t w = 0;
  TbSetBits16(&w, 0x12, 1);
  EXPECT_EQ(w, 0x12);
  TbSetBits16(&w, 0x02, 2);  // any flag other than 1 clears
  EXPECT_EQ(w, 0x10);
  // One common bit is enough here, whereas TbTestModeFlags wants every given bit set.
  EXPECT_EQ(TbTestBits16(w, 0x11), 1);
  EXPECT_EQ(TbTestBits16(w, 0x01), 0);
  // The cast keeps the top bit in a signed 16-bit word, and clearing another bit must leave it
  // alone.
  TbOrBits16(&w, (int16_t)0x8000);
  TbClearBits16(&w, 0x10);
  EXPECT_EQ(w, (int16_t)0x8000);
  int32_t l = 0;
  TbSetBits32(&l, 0x10000, 1);
  EXPECT_EQ(TbTestBits32(l, 0x10000), 1);
  EXPECT_EQ(TbAndBits16(0x0FF0, 0x00FF), 0x00F0);
}

}  // namespace
