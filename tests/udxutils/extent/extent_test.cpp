// The extent device: bounds of paths with their stroked outlines, of
// outlines around rectangles and of transformed bitmap frames.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "gdiutils/gdufill.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxextent.h"

namespace {

// Checks the boxes that UdxExtentDevice hands back for shapes, rectangles and bitmap frames. The
// tests pass in a shape, mostly with a style, and compare the output rectangle with numbers worked
// out by hand. Pen builds a solid outline with a nib stretch of 100 and 1 on the matrix diagonal,
// and the tests vary its width or flags. Top is the larger y, so an ordinary box has top above
// bottom.
OutlineRecord Pen(int width) {
  OutlineRecord o;
  std::memset(&o, 0, sizeof o);
  o.flags = OUTLINE_SOLID;
  o.width = width;
  o.nibStretch = 100;
  o.penMatrix.m[0] = o.penMatrix.m[4] = 1;
  return o;
}

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rt, LONG b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rt);
  EXPECT_EQ(r.bottom, b);
}

// The last point repeats the first, and the 0x08 bit in the first and last type marks the subpath
// as closed.
POINT kSquare[5] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
BYTE kSquareTypes[5] = {0x08, 0x40, 0x40, 0x40, 0x48};

TEST(ExtentDevice, NoOutlineGivesTheBoundsArgument) {
  UdxExtentDevice d;
  // Unrelated to the square, so a box measured from the path could not pass for the copied
  // argument.
  RECT bounds = {-5, 77, 1234, -9}, out = {};
  UdxStyle style{};
  EXPECT_EQ(d.DrawPath(&style, 5, kSquare, kSquareTypes, &bounds, &out), 0);
  ExpectRect(out, -5, 77, 1234, -9);
  OutlineRecord none = Pen(100);
  // The flag decides, not the width of 100, which stays set.
  none.flags = OUTLINE_NONE;
  style.outline = &none;
  EXPECT_EQ(d.DrawPath(&style, 5, kSquare, kSquareTypes, &bounds, &out), 0);
  ExpectRect(out, -5, 77, 1234, -9);
}

TEST(ExtentDevice, StrokedPathAndEmptyStroke) {
  UdxExtentDevice d;
  OutlineRecord pen = Pen(200);
  UdxStyle style{};
  style.outline = &pen;
  RECT out;
  // Miter joins at the square's corners: exactly half the width around.
  EXPECT_EQ(d.DrawPath(&style, 5, kSquare, kSquareTypes, nullptr, &out), 0);
  ExpectRect(out, -100, 1100, 1100, -100);
  // A lone move strokes to nothing: the reset box.
  BYTE move = 0x00;
  EXPECT_EQ(d.DrawPath(&style, 1, kSquare, &move, nullptr, &out), 0);
  // Inverted at the integer limits, so the first point added to such a box would set its four
  // sides.
  ExpectRect(out, INT_MAX, INT_MIN, INT_MIN, INT_MAX);
  // A thin pen is measured through its polylines.
  OutlineRecord thin = Pen(2);
  style.outline = &thin;
  EXPECT_EQ(d.DrawPath(&style, 5, kSquare, kSquareTypes, nullptr, &out), 0);
  // Half the width, 1, is not added: the box is that of the points alone.
  ExpectRect(out, 0, 1000, 1000, 0);
}

TEST(ExtentDevice, RectanglesAndEllipses) {
  UdxExtentDevice d;
  OutlineRecord pen = Pen(100);
  UdxStyle style{};
  style.outline = &pen;
  RECT out;
  // The arguments are centre and size: 500 minus and plus 500 gives 0 to 1000, and half the pen of
  // 100 adds 50 outside.
  EXPECT_EQ(d.DrawRectangle(&style, 500, 500, 1000, 1000, 0, 0, nullptr, &out), 0);
  ExpectRect(out, -50, 1050, 1050, -50);
  EXPECT_EQ(d.DrawEllipse(&style, 0, 0, 2000, 2000, 0, 0, 0, 0, nullptr, &out), 0);
  // Radius 1000 plus 50, with a tolerance of 3 because the outline follows a curve.
  EXPECT_NEAR(out.left, -1050, 3);
  EXPECT_NEAR(out.top, 1050, 3);
}

TEST(ExtentDevice, OutlineAroundARectangle) {
  UdxExtentDevice d;
  RECT rect = {10, 100, 50, 20}, out;
  // Half of an odd width rounds up: 3 and 4 both add 2, so left goes from 10 to 8 and top from 100
  // to 102.
  for (int width : {3, 4}) {
    OutlineRecord pen = Pen(width);
    EXPECT_EQ(d.OutlineExtent(&pen, &rect, &out), 0);
    ExpectRect(out, 8, 102, 52, 18);
  }
  EXPECT_EQ(d.OutlineExtent(nullptr, &rect, &out), 0);
  ExpectRect(out, 10, 100, 50, 20);
}

TEST(ExtentDevice, BitmapFrameRotated) {
  UdxExtentDevice d;
  XfMatrix m;
  XfSetIdentity(&m);
  // Angles are in millionths of a degree.
  XfRotate(&m, 45000000);
  RECT frame = {0, 1000, 1000, 0}, out;
  EXPECT_EQ(d.BitmapExtent(0, 0, &frame, &m, &out), 0);
  // Corners (0,0), (1000,0), (0,1000), (1000,1000) turned by 45 degrees.
  EXPECT_EQ(out.left, -707);
  EXPECT_EQ(out.right, 707);
  // The far corner (1000,1000) lands on the y axis, at 1000 times the root of 2.
  EXPECT_EQ(out.top, 1414);
  EXPECT_EQ(out.bottom, 0);
  // A null output rectangle is answered with 100.
  EXPECT_EQ(d.BitmapExtent(0, 0, &frame, &m, nullptr), 100);
}

TEST(ExtentDevice, ConversionDeviceAndChainEndAnswers) {
  UdxDriver driver(nullptr);
  UdxExtentDevice d(&driver);
  // Without an outline the bounds are the answer, but here they come out divided by 2540: 25400
  // becomes 10.
  RECT bounds = {0, 25400, 25400, 0}, out;
  UdxStyle style{};
  d.DrawPath(&style, 5, kSquare, kSquareTypes, &bounds, &out);
  ExpectRect(out, 0, 10, 10, 0);
  EXPECT_EQ(d.GetThinLineLimit(), driver.GetThinLineLimit());
  // With no driver to ask, the device answers by itself: limit 8, and 1 for each capability from 0
  // to 25.
  UdxExtentDevice alone;
  EXPECT_EQ(alone.GetThinLineLimit(), 8);
  for (int cap = 0; cap <= 25; ++cap) EXPECT_EQ(alone.QueryCapability(cap, nullptr), 1);
}

}  // namespace
