// Fountain fills painted as bands: coverage without gaps or overlaps, band
// colours in their order, the pads, the visible range and the one-band
// conical fountain.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "color/clrfount.h"
#include "suite/runtime/hmem.h"
#include "tests/udxutils/filters/pixeldev.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxrecords.h"

namespace {

// Paints fountains with UdxDrawFountainBands on a small pixel device and checks the picture
// against geometry worked out separately. Fountain builds the fill and Expected asks the colour
// library for its band colours. A classifier then names the band for a pixel centre, and
// ExpectBands compares the pixel with that band's colour, leaving out pixels near a band edge
// where rounding decides. Other tests only count the fills, to check skipped bands, the default
// step count and the stop after a failure.
constexpr double kPi = 3.14159265358979323846;

ColourRecord Rgb(int r, int g, int b) {
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = 5;
  // The components are stored in the order blue, green, red.
  c.c[0] = static_cast<uint8_t>(b);
  c.c[1] = static_cast<uint8_t>(g);
  c.c[2] = static_cast<uint8_t>(r);
  return c;
}

// A fill running from red at position 0 to blue at 100. The pad is in percent and the angle in
// millionths of a degree.
FillRecord Fountain(int kind, int steps, int pad, int angle, int cx = 0, int cy = 0) {
  FillRecord f{};
  FillSetI16(&f, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&f, FOUNT_OFF_SUBTYPE, kind);
  FillSetI16(&f, FOUNT_OFF_EDGEPAD, pad);
  FillSetI32(&f, FOUNT_OFF_ANGLE, angle);
  FillSetI32(&f, FOUNT_OFF_CENTREX, cx);
  FillSetI32(&f, FOUNT_OFF_CENTREY, cy);
  FillSetI16(&f, FOUNT_OFF_STEPS, steps);
  FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, 2);
  ColourRecord a = Rgb(250, 0, 0), b = Rgb(0, 0, 250);
  // The stops lie one after another, FOUNT_COLOUR_ENTRY bytes apart, each a colour record with its
  // position inside the same entry.
  uint8_t* s0 = f.bytes + FOUNT_OFF_COLOURS;
  ClrRecordStore(&a, s0);
  GduPutI32(s0 + FOUNT_OFF_STOP_POSITION, 0);
  ClrRecordStore(&b, s0 + FOUNT_COLOUR_ENTRY);
  GduPutI32(s0 + FOUNT_COLOUR_ENTRY + FOUNT_OFF_STOP_POSITION, 100);
  return f;
}

// The band colours as the colour library makes them, as picture values.
std::vector<uint32_t> Expected(int n) {
  FountainStop stops[2] = {{Rgb(250, 0, 0), 0}, {Rgb(0, 0, 250), 100}};
  FountainFill f{0, CLR_BLEND_DIRECT, 0, 0, 2, stops};
  HmHandle block = 0;
  EXPECT_TRUE(ClrFountainColours(0, &f, n, &block));
  auto* c = static_cast<const ColourRecord*>(HmLock(block, 2));
  std::vector<uint32_t> out;
  // The values are copied out before the block is freed, as c points into it.
  for (int i = 0; i < n; ++i) out.push_back(PixelDevice::Value(&c[i]));
  HmFree(block);
  return out;
}

// For every pixel centre inside the bounds that lies at least `margin` from
// a band edge, the expected band index (or -1 to skip).
using Classifier = std::function<int(double x, double y)>;

// Needs one colour for each index the classifier can return. Left and bottom are included, right
// and top are not, which gives 100 by 80 pixels for kBounds.
void ExpectBands(PixelDevice& dev, const RECT& b, const std::vector<uint32_t>& colours, const Classifier& band) {
  int checked = 0, wrong = 0;
  for (int y = b.bottom; y < b.top; ++y)
    for (int x = b.left; x < b.right; ++x) {
      // Judged at the pixel's centre, half a unit in from its corner.
      int k = band(x + 0.5, y + 0.5);
      if (k < 0) continue;
      ++checked;
      if (dev.At(x, y) != colours[k]) {
        if (++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y << " expected band " << k;
      }
    }
  EXPECT_EQ(wrong, 0);
  // More than half of the pixels must really be compared, so a classifier that skips too much
  // cannot pass.
  EXPECT_GT(checked, (b.right - b.left) * (b.top - b.bottom) / 2);
}

// Left 10, top 90, right 110, bottom 10: the centre is (60, 50), which the classifiers below use.
const RECT kBounds = {10, 90, 110, 10};

TEST(FountainBands, LinearBandsTileTheFrameWithPads) {
  struct Case { int steps, pad, angle; };
  for (Case c : {Case{5, 10, 0}, Case{7, 0, 0}, Case{4, 20, 90000000}, Case{6, 0, 180000000}}) {
    SCOPED_TRACE(c.steps * 1000 + c.angle / 1000000);
    PixelDevice dev(120, 100);
    FillRecord f = Fountain(FOUNTAIN_LINEAR, c.steps, c.pad, c.angle);
    ASSERT_EQ(UdxDrawFountainBands(&dev, &kBounds, &f, 30, nullptr, 0), 1);
    auto colours = Expected(c.steps);
    // Percent to thousandths: a pad of 10 becomes 100.
    const int pad = c.pad * 10, n = c.steps;
    ExpectBands(dev, kBounds, colours, [&](double x, double y) {
      // Position along the fountain in thousandths of the widened frame.
      double t;
      // The frame is the box widened by 10 on each side, so it runs from 0 to 120 in x and from 0
      // to 100 in y.
      if (c.angle == 0) t = (x - 0) / 120 * 1000;
      else if (c.angle == 90000000) t = (y - 0) / 100 * 1000;  // frame 80 + 20 across, turned up
      else t = (120 - x) / 120 * 1000;
      // Band position between the pads. With 5 steps and pad 100, x = 60.5 gives t = 504 and u =
      // (504 - 100) / 800 * 5 = 2.53, so band 2.
      double u = (t - pad) / (1000.0 - 2 * pad) * n;
      // One and a half pixels, expressed in thousandths of the frame: 12.5 across and 15 upwards.
      double edgeSlack = 1.5 / (c.angle == 90000000 ? 100.0 : 120.0) * 1000;
      for (double e : {double(pad), 1000.0 - pad})
        if (std::fabs(t - e) < edgeSlack) return -1;
      // The pads continue the first and the last band's colour.
      if (t < pad) return 0;
      if (t > 1000 - pad) return n - 1;
      double frac = u - std::floor(u);
      if (std::min(frac, 1 - frac) * (1000.0 - 2 * pad) / n < edgeSlack) return -1;
      return std::clamp(static_cast<int>(u), 0, n - 1);
    });
  }
}

TEST(FountainBands, LinearSkipsBandsOutsideThePathsExtent) {
  PixelDevice all(10, 10), part(10, 10);
  FillRecord f = Fountain(FOUNTAIN_LINEAR, 10, 0, 0);
  RECT b = {0, 100, 1000, 0};
  // This path covers only x 0 to 100 of a box 1000 wide, so one or two of the ten bands can touch
  // it.
  POINT left[3] = {{0, 0}, {100, 100}, {0, 100}};
  ASSERT_EQ(UdxDrawFountainBands(&all, &b, &f, 30, nullptr, 0), 1);
  ASSERT_EQ(UdxDrawFountainBands(&part, &b, &f, 30, left, 3), 1);
  EXPECT_EQ(all.fills, 10);
  EXPECT_LE(part.fills, 2);
  EXPECT_GE(part.fills, 1);
}

TEST(FountainBands, ZeroStepsUseTheDevicesCount) {
  PixelDevice dev(10, 10);
  FillRecord f = Fountain(FOUNTAIN_LINEAR, 0, 0, 0);
  ASSERT_EQ(UdxDrawFountainBands(&dev, &kBounds, &f, 12, nullptr, 0), 1);
  // With steps at 0 the count passed in the call, 12, takes over.
  EXPECT_EQ(dev.fills, 12);
}

TEST(FountainBands, RadialRingsFirstColourOutermost) {
  for (int n : {3, 6}) {
    PixelDevice dev(120, 100);
    FillRecord f = Fountain(FOUNTAIN_RADIAL, n, 0, 0);
    ASSERT_EQ(UdxDrawFountainBands(&dev, &kBounds, &f, 30, nullptr, 0), 1);
    // Half the box's diagonal, about 64, so the outermost ring reaches the corners.
    const double R = std::hypot(50.0, 40.0);
    ExpectBands(dev, kBounds, Expected(n), [&](double x, double y) {
      double d = std::hypot(x - 60, y - 50);
      // At a distance of 30 with 3 rings: (64 - 30) / 64 * 3 = 1.6, so ring 1.
      double u = (R - d) / R * n;  // 0 at the outside
      double frac = u - std::floor(u);
      if (std::min(frac, 1 - frac) * R / n < 1.5) return -1;
      return std::clamp(static_cast<int>(u), 0, n - 1);
    });
  }
}

TEST(FountainBands, SquareRingsFirstColourOutermost) {
  const int n = 4;
  PixelDevice dev(120, 100);
  FillRecord f = Fountain(FOUNTAIN_SQUARE, n, 0, 0);
  ASSERT_EQ(UdxDrawFountainBands(&dev, &kBounds, &f, 30, nullptr, 0), 1);
  ExpectBands(dev, kBounds, Expected(n), [&](double x, double y) {
    // 0 at the centre and 1 on the outermost square, whose sides lie at x 0 and 120 and at y 10
    // and 90. The larger of the two distances decides, which gives the rings their corners.
    double s = 2 * std::max(std::fabs(x / 120 - 0.5), std::fabs((90 - y) / 80 - 0.5));
    double u = (1 - s) * n;
    double frac = u - std::floor(u);
    // 40 is the shorter half side, so the margin is judged by the closer spacing of the rings in
    // y.
    if (std::min(frac, 1 - frac) * 40 / n < 1.5) return -1;
    return std::clamp(static_cast<int>(u), 0, n - 1);
  });
}

// Sector k (about the angle plus k times 180 / (n - 1) degrees) in colour
// n - 1 - k, its mirror image in colour k.
TEST(FountainBands, ConicalSectorsAndMirrorImages) {
  for (int n : {3, 5}) {
    SCOPED_TRACE(n);
    PixelDevice dev(120, 100);
    FillRecord f = Fountain(FOUNTAIN_CONICAL, n, 0, 30000000);
    ASSERT_EQ(UdxDrawFountainBands(&dev, &kBounds, &f, 30, nullptr, 0), 1);
    // 90 degrees for 3 bands and 45 for 5. The sectors are centred on multiples of this angle, so
    // their edges lie halfway between.
    const double sector = 180.0 / (n - 1);
    ExpectBands(dev, kBounds, Expected(n), [&](double x, double y) {
      double dx = x - 60, dy = y - 50, r = std::hypot(dx, dy);
      // Close to the centre the sectors are narrower than a pixel.
      if (r < 4) return -1;
      double phi = std::atan2(dy, dx) * 180 / kPi - 30;
      // Adding two full turns before the remainder keeps the angle from being negative.
      phi = std::fmod(phi + 720, 360);
      double u = phi / sector;
      double frac = u - std::floor(u);
      // The distance to the sector's edge along the arc: the angle in radians times the radius.
      if (std::fabs(frac - 0.5) * sector * kPi / 180 * r < 1.5) return -1;
      int k = static_cast<int>(std::lround(u));
      // With 3 bands, 100 degrees rounds to sector 1 and colour 1, and 20 degrees to sector 0 and
      // colour 2. On the other side, 200 degrees gives colour 0.
      if (phi <= 180) return n - 1 - k;
      return static_cast<int>(std::lround((phi - 180) / sector));
    });
  }
}

// Two bands split the box through the centre; one band is painted the same
// way instead of dividing by zero.
TEST(FountainBands, ConicalOfTwoAndOneBandsSplitsInHalves) {
  for (int n : {2, 1}) {
    SCOPED_TRACE(n);
    PixelDevice dev(120, 100);
    FillRecord f = Fountain(FOUNTAIN_CONICAL, n, 0, 0);
    ASSERT_EQ(UdxDrawFountainBands(&dev, &kBounds, &f, 30, nullptr, 0), 1);
    EXPECT_EQ(dev.fills, 2);
    // Both counts are compared with the two-band colours, so a single band is also painted in two,
    // the last colour on the right.
    ExpectBands(dev, kBounds, Expected(2), [&](double x, double) {
      if (std::fabs(x - 60) < 1.5) return -1;
      return x > 60 ? 1 : 0;
    });
  }
}

TEST(FountainBands, UnknownKindAndFailingDevice) {
  PixelDevice dev(10, 10);
  FillRecord f = Fountain(5, 4, 0, 0);
  // 0 means not painted, and no fill has reached the device by then.
  EXPECT_EQ(UdxDrawFountainBands(&dev, &kBounds, &f, 30, nullptr, 0), 0);
  EXPECT_EQ(dev.fills, 0);
  f = Fountain(FOUNTAIN_LINEAR, 4, 0, 0);
  // Makes the device answer each fill with an error, so the first of the four bands already fails.
  dev.fillResult = 100;
  EXPECT_EQ(UdxDrawFountainBands(&dev, &kBounds, &f, 30, nullptr, 0), 0);
  EXPECT_EQ(dev.fills, 1);  // stops at the first refusal
}

}  // namespace
