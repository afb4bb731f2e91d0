// The time line's shared geometry and time texts: time to x and back, rows
// at y, the pane rectangles, and the five time formats, also for times
// whose products overflow a 32-bit conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tlfixture.h"

namespace {

using tltest::TimeLineTest;

std::string Text(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

class TimeLineGeometryTest : public TimeLineTest {};

TEST_F(TimeLineGeometryTest, OneSecondAtZoomFourLiesAtTheDocumentedPixels) {
  ASSERT_EQ(TlGetZoom(), 4);
  const int32_t W = TlGetNamesWidth();
  ASSERT_EQ(W, 130);
  // Ruler, time cursor and grid measure from the ruler's left edge W + 7,
  // keys from KL = W + 6.
  EXPECT_EQ(TlTimeToX(1.0f - TlGetLeftTime(), W + 7), W + 75);
  EXPECT_EQ(TlTimeToX(1.0f, W + 6), W + 74);
  RECT client{0, 0, 600, 300};
  TlLayout l;
  TlComputeLayout(&client, W, &l);
  EXPECT_EQ(l.keyLeft, W + 6);
  EXPECT_EQ(l.ruler.left, W + 7);
  EXPECT_EQ(l.keyRight, 600 - 17);
  EXPECT_EQ(l.keys.right, 600 - 16);
  EXPECT_EQ(l.keys.bottom, 300 - 18);
  EXPECT_EQ(l.rowBar.left, 600 - 16);
  EXPECT_EQ(l.timeBar.top, 300 - 18);
  // The x of a time maps back onto the time.
  EXPECT_FLOAT_EQ(TlXToTime(W + 75, W + 7), 1.0f);
}

TEST_F(TimeLineGeometryTest, ProductsTruncateTowardZero) {
  TlSetZoom(1);
  // 12 * 0.99 = 11.88 -> 11; -0.99 s -> -11 (toward zero, not -12).
  EXPECT_EQ(TlTimeToX(0.99f, 0), 31);
  EXPECT_EQ(TlTimeToX(-0.99f, 0), 9);
  TlSetZoom(64);
  EXPECT_EQ(TlTimeToX(0.5f, 100), 100 + 384 + 20);
  TlSetZoom(65);
  EXPECT_EQ(TlGetZoom(), 64);
  TlSetZoom(0);
  EXPECT_EQ(TlGetZoom(), 1);
}

TEST_F(TimeLineGeometryTest, HugeTimesSaturateInsteadOfWrapping) {
  TlSetZoom(64);
  // 3 million seconds at zoom 64 is 2.3e9 pixels: beyond int32.
  EXPECT_EQ(TlTimeToX(3.0e6f, 0), 2147483647);
  EXPECT_EQ(TlTimeToX(-3.0e6f, 0), -2147483647 - 1 + 20);
  EXPECT_EQ(TlTimeToX(3.4e38f, 500), 2147483647);
  // The sum with a left edge saturates too.
  EXPECT_EQ(TlTimeToX(2.79e6f, 2000000000), 2147483647);
  // Just below the limit the value is exact.
  EXPECT_EQ(TlTimeToX(1000000.0f, 0), 768000000 + 20);
}

TEST_F(TimeLineGeometryTest, RowsAtYAroundTheHeader) {
  TlSetFirstRow(5);
  struct Case {
    int32_t y, row;
  } cases[] = {{81, 4}, {82, 5}, {96, 5}, {97, 6}, {67, 3}, {66, 3}, {53, 3}, {52, 2}, {0, 5 - 6}};
  for (const Case& c : cases) EXPECT_EQ(TlRowAtY(c.y), c.row) << "y " << c.y;
  EXPECT_EQ(TlRowsInHeight(45), 3);
  EXPECT_EQ(TlRowsInHeight(44), 2);
}

TEST_F(TimeLineGeometryTest, TimeFormatsGiveTheirValues) {
  struct Case {
    float seconds;
    int32_t format;
    float rate;
    int32_t count;
    int32_t v[3];
    const char* text;
  } cases[] = {
      {1.999f, kTlFormatSecHundredths, 25.0f, 2, {2, 0, 0}, "2.00 s"},
      {1.999f, kTlFormatFrames, 25.0f, 1, {50, 0, 0}, "50 f"},
      {75.5f, kTlFormatMinSecFrames, 25.0f, 3, {1, 15, 12}, "1:15:12"},
      {75.5f, kTlFormatMinSec, 25.0f, 2, {1, 15, 0}, "1:15"},
      {2.5f, kTlFormatSecFrames, 30.0f, 2, {2, 15, 0}, "2 s 15 f"},
      {0.0f, kTlFormatSecHundredths, 25.0f, 2, {0, 0, 0}, "0.00 s"},
      // Past 32,767 whole seconds a 16-bit division would go negative.
      {40000.0f, kTlFormatMinSec, 25.0f, 2, {666, 40, 0}, "666:40"},
      {100000.25f, kTlFormatMinSecFrames, 10.0f, 3, {1666, 40, 2}, "1666:40:02"},
      // Out of range: the whole seconds saturate, a NaN counts as 0.
      {1.0e30f, kTlFormatSecHundredths, 25.0f, 2, {2147483647, 0, 0}, "2147483647.00 s"},
      {std::nanf(""), kTlFormatSecHundredths, 25.0f, 2, {0, 0, 0}, "0.00 s"},
  };
  for (const Case& c : cases) {
    int32_t v[3] = {-1, -1, -1};
    ASSERT_EQ(TlFormatValues(c.seconds, c.format, c.rate, v), c.count) << c.text;
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(v[i], c.v[i]) << c.text << " value " << i;
    Str255 out;
    TlFormatTime(c.seconds, out, c.format, c.rate);
    EXPECT_EQ(Text(out), c.text);
  }
}

TEST_F(TimeLineGeometryTest, AnUnknownFormatGivesAnEmptyText) {
  Str255 out;
  out[0] = 3;
  TlFormatTime(1.0f, out, 5, 25.0f);
  EXPECT_EQ(out[0], 0);
  int32_t v[3];
  EXPECT_EQ(TlFormatValues(1.0f, -1, 25.0f, v), 0);
}

TEST_F(TimeLineGeometryTest, ColoursKeepTheirValuesThroughTheAccessors) {
  RGBColor light, mid, dark, grid, line;
  TlGetBarColours(&light, &mid, &dark);
  TlGetGridColour(&grid);
  TlGetCursorLineColour(&line);
  EXPECT_EQ(light.blue, 0xFFFF);
  EXPECT_EQ(mid.red, 0x6666);
  EXPECT_EQ(dark.blue, 0x6666);
  EXPECT_EQ(grid.green, 0x9999);
  EXPECT_EQ(line.red, 0xDDDD);
  EXPECT_EQ(line.green, 0);
}

}  // namespace
