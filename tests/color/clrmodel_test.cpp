/*
 * Checks colour conversions, the stored form of a colour record, and the helpers that limit,
 * compare and initialise records. Most tests build a source record, let ClrConvert write a
 * destination and compare it through ClrEqual, or through SameBytes where unused bytes matter too.
 * Three outcomes are kept apart: a finished conversion carries the target's model number, a failed
 * one carries model 0, and an unsupported pair leaves the destination as it was. Inks and profile
 * hooks live outside the records and are shared by the conversions.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "color/clrhooks.h"
#include "color/clrmodel.h"
#include "tests/color/colourtest.h"

namespace {

// The components are stored blue first, so Rgb(10, 20, 30) holds 30, 20, 10 in c[0] to c[2], and
// an equal Rec for model 5 lists them in that order.
ColourRecord Rgb(int r, int g, int b) { return ClrMakeRgb(r, g, b); }

struct ConvertCase {
  const char* what;
  ColourRecord source;
  int target;
  ColourRecord want;
};

class ConvertTest : public ColourTest {};

TEST_F(ConvertTest, TableOfConversions) {
  // The rows pin the rounding as well as the formulas. 50 percent is 127.5 of 255 and becomes 128,
  // while 128 is 50.2 percent and goes back to 50. K is the minimum of C, M and Y: RGB 10, 10, 10
  // gives 245 three times, so K is 245 and the rest 0. Red has HLS lightness 255 / 2 = 127, and
  // 127 doubled is 254, which is why HLS red returns as 254, 0, 0.
  const ConvertCase cases[] = {
      {"black to HSB", Rgb(0, 0, 0), 6, Hue(6, 0, 0, 0)},
      {"red to HSB", Rgb(255, 0, 0), 6, Hue(6, 0, 255, 255)},
      {"blue to HSB", Rgb(0, 0, 255), 6, Hue(6, 240, 255, 255)},
      {"yellow to HSB", Rgb(255, 255, 0), 6, Hue(6, 60, 255, 255)},
      {"magenta to HSB", Rgb(255, 0, 255), 6, Hue(6, 300, 255, 255)},
      {"HSB 360 is red", Hue(6, 360, 255, 255), 5, Rgb(255, 0, 0)},
      {"HSB 120 is green", Hue(6, 120, 255, 255), 5, Rgb(0, 255, 0)},
      {"HSB grey", Hue(6, 77, 0, 90), 5, Rgb(90, 90, 90)},
      {"red to HLS", Rgb(255, 0, 0), 7, Hue(7, 0, 127, 255)},
      {"HLS red", Hue(7, 0, 127, 255), 5, Rgb(254, 0, 0)},
      {"HLS grey", Hue(7, 10, 60, 0), 5, Rgb(60, 60, 60)},
      {"CMYK 50% to 0-255", Rec(2, 50, 50, 50, 50), 3, Rec(3, 128, 128, 128, 128)},
      {"CMYK 128 to percent", Rec(3, 128, 0, 255, 1), 2, Rec(2, 50, 0, 100, 0)},
      {"orange to CMYK", Rgb(255, 128, 0), 3, Rec(3, 0, 127, 255, 0)},
      {"dark grey to CMYK", Rgb(10, 10, 10), 3, Rec(3, 0, 0, 0, 245)},
      {"orange to CMYK percent", Rgb(255, 128, 0), 2, Rec(2, 0, 50, 100, 0)},
      {"CMYK black plate", Rec(3, 0, 0, 0, 255), 5, Rgb(0, 0, 0)},
      {"CMYK cyan plate", Rec(3, 255, 0, 0, 0), 5, Rgb(0, 255, 255)},
      {"CMYK percent to RGB", Rec(2, 100, 0, 0, 0), 5, Rgb(0, 255, 255)},
      {"RGB to CMY", Rgb(10, 20, 30), 4, Rec(4, 245, 235, 225, 0)},
      {"CMY to RGB", Rec(4, 245, 235, 225, 0), 5, Rgb(10, 20, 30)},
      {"CMYK to CMY", Rec(3, 0, 0, 0, 255), 4, Rec(4, 255, 255, 255, 0)},
      {"RGB to grey", Rgb(100, 150, 200), 9, Rec(9, 140, 0, 0, 0)},
      {"HSB to grey is its brightness", Hue(6, 200, 100, 77), 9, Rec(9, 77, 0, 0, 0)},
      {"grey 127 is black", Rec(9, 127, 0, 0, 0), 8, Rec(8, 0, 0, 0, 0)},
      {"grey 128 is white", Rec(9, 128, 0, 0, 0), 8, Rec(8, 1, 0, 0, 0)},
      {"black and white -1 is white", Rec(8, 255, 255, 255, 255), 9, Rec(9, 255, 0, 0, 0)},
      {"white to RGB", Rec(8, 1, 0, 0, 0), 5, Rgb(255, 255, 255)},
      {"grey to RGB", Rec(9, 128, 0, 0, 0), 5, Rgb(128, 128, 128)},
      {"RGB to black and white", Rgb(200, 200, 200), 8, Rec(8, 1, 0, 0, 0)},
      {"HSB to black and white", Hue(6, 0, 0, 100), 8, Rec(8, 0, 0, 0, 0)},
      {"white to YIQ", Rgb(255, 255, 255), 11, Rec(11, 255, 100, 100, 0)},
      {"YIQ to white", Rec(11, 255, 100, 100, 0), 5, Rgb(255, 255, 255)},
      {"red to YIQ", Rgb(255, 0, 0), 11, Rec(11, 76, 176, 127, 0)},
      {"registration to CMYK", Rec(20, 100, 100, 100, 100), 3, Rec(3, 255, 255, 255, 255)},
      {"registration to CMYK percent", Rec(20, 100, 100, 100, 100), 2, Rec(2, 100, 100, 100, 100)},
      {"registration to RGB", Rec(20, 100, 100, 100, 100), 5, Rgb(0, 0, 0)},
      {"registration to YIQ", Rec(20, 100, 100, 100, 100), 11, Rec(11, 0, 100, 100, 0)},
      {"anything to registration", Rgb(1, 2, 3), 20, Rec(20, 100, 100, 100, 100)},
      {"RGB ink at tint 50", ClrMakeSpot(10, 50), 5, Rgb(128, 192, 255)},
      {"process ink at tint 50", ClrMakeSpot(105, 50), 2, Rec(2, 5, 10, 15, 20)},
      {"capped RGB ink", ClrMakeSpot(200, 100), 5, Rgb(255, 0, 0)},
      {"spot without an ink is black", ClrMakeSpot(999, 100), 5, Rgb(0, 0, 0)},
      {"spot to grey", ClrMakeSpot(2, 100), 9, Rec(9, 128, 0, 0, 0)},
      {"nearest ink to black", Rgb(0, 0, 0), 1, ClrMakeSpot(1, 100)},
      {"nearest ink, lowest number of a tie", Rgb(250, 5, 5), 1, ClrMakeSpot(5, 100)},
      {"CMYK to the nearest ink", Rec(2, 0, 0, 0, 100), 1, ClrMakeSpot(1, 100)},
  };
  for (const ConvertCase& c : cases) {
    ColourRecord got = Rec(0, 0, 0, 0, 0);
    ClrConvert(&got, c.target, &c.source);
    EXPECT_TRUE(ClrEqual(&got, &c.want)) << c.what << ": got " << Show(got) << ", want " << Show(c.want);
    EXPECT_EQ(got.paletteType, c.want.paletteType) << c.what;
    EXPECT_EQ(got.reserved, 0u) << c.what;
    // The same pointer as source and destination gives the same colour.
    ColourRecord self = c.source;
    // In place, the source has to be read before it is overwritten: RGB to CMYK puts cyan into the
    // byte that held blue.
    ClrConvert(&self, c.target, &self);
    EXPECT_TRUE(ClrEqual(&self, &got)) << c.what << " in place: " << Show(self);
  }
}

TEST_F(ConvertTest, EveryModelReachesEveryTargetItSupports) {
  const ColourRecord sources[] = {
      ClrMakeSpot(10, 70),        Rec(2, 10, 20, 30, 40), Rec(3, 90, 80, 70, 60), Rec(4, 1, 2, 3, 0),
      Rgb(40, 80, 120),           Hue(6, 200, 120, 180),  Hue(7, 300, 90, 200),   Rec(8, 1, 0, 0, 0),
      Rec(9, 77, 0, 0, 0),        Rec(11, 90, 120, 80, 0), Rec(12, 100, 5, 250, 0), Rec(20, 100, 100, 100, 100),
  };
  const int targets[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 20};
  // The profile matters when exactly one side is model 12. Model 12 to itself needs none, and
  // target 20 gets fixed values, so both are expected to succeed without it.
  for (const ColourRecord& s : sources)
    for (int target : targets) {
      // Registration has no way into CMY, HSB, HLS, grey or black and white.
      bool supported = !(s.model == 20 && (target == 4 || target == 6 || target == 7 || target == 8 || target == 9));
      // Without a reference-space profile every way into or out of the
      // profile colour fails.
      bool viaProfile = (s.model == 12) != (target == 12) && target != 20;
      // Model 99 matches no target and is not 0, so an untouched record can be told from a success
      // and from a failure.
      const ColourRecord marker = Rec(99, 1, 2, 3, 4, 7);
      ColourRecord got = marker;
      ClrConvert(&got, target, &s);
      if (supported && viaProfile)
        EXPECT_EQ(got.model, 0) << Show(s) << " to " << target;
      else if (supported)
        EXPECT_EQ(got.model, target) << Show(s) << " to " << target;
      else
        EXPECT_TRUE(SameBytes(got, marker)) << Show(s) << " to " << target << " gave " << Show(got);
    }
}

// Refusal depends on the source as well as the target: model 13 does not even reach target 20,
// which the sources of the test above do reach. A refused call must keep the palette type too.
TEST_F(ConvertTest, UnsupportedPairsLeaveTheDestination) {
  const ColourRecord marker = Rec(99, 1, 2, 3, 4, 7);
  const ColourRecord index = Rec(13, 5, 0, 0, 0);
  for (int target : {1, 2, 5, 6, 9, 12, 20}) {
    ColourRecord got = marker;
    ClrConvert(&got, target, &index);
    EXPECT_TRUE(SameBytes(got, marker)) << "from palette index to " << target;
  }
  const ColourRecord rgb = Rgb(1, 2, 3);
  for (int target : {0, 10, 13, 14, 19, 21, -1}) {
    ColourRecord got = marker;
    ClrConvert(&got, target, &rgb);
    EXPECT_TRUE(SameBytes(got, marker)) << "to " << target;
  }
}

// RGB to CMYK and back leaves the destination's palette type and reserved field alone, so a caller
// with a fresh record has to set them itself.
TEST_F(ConvertTest, ColourManagedPathsSetOnlyModelAndComponents) {
  ColourRecord d = Rec(0, 0, 0, 0, 0, 9);
  d.reserved = 77;
  ColourRecord rgb = Rgb(255, 128, 0);
  ClrConvert(&d, 3, &rgb);
  EXPECT_EQ(d.model, 3);
  EXPECT_EQ(d.paletteType, 9);
  EXPECT_EQ(d.reserved, 77u);
  ColourRecord cmyk = Rec(3, 255, 0, 0, 0);
  ClrConvert(&d, 5, &cmyk);
  // The assignment yields an lvalue whose address can be taken; the address of a plain Rgb result
  // could not.
  EXPECT_TRUE(ClrEqual(&d, &(rgb = Rgb(0, 255, 255))));
  EXPECT_EQ(d.paletteType, 9);
  EXPECT_EQ(d.reserved, 77u);
}

// Called directly, a pair conversion treats a wrong source model differently from ClrConvert,
// which leaves the destination whole. Here the model becomes 0, the type goes from 2 to 5 and
// reserved from 44 to 0.
TEST_F(ConvertTest, PairConversionsRefuseOtherModels) {
  ColourRecord d = Rec(5, 9, 8, 7, 6, 2);
  d.reserved = 44;
  ColourRecord hsb = Hue(6, 10, 10, 10);
  ClrRgbToCmy(&d, &hsb);
  EXPECT_EQ(d.model, 0);
  EXPECT_EQ(d.paletteType, 5);
  EXPECT_EQ(d.reserved, 0u);
  EXPECT_EQ(d.c[0], 9);  // components untouched
  EXPECT_EQ(d.c[3], 6);
}

TEST_F(ConvertTest, HueWrapsBeyondItsRange) {
  for (int h = -240; h < 600; h += 7) {
    // The remainder keeps the sign of h, so 360 is added before the second one: -240 becomes 120.
    int wrapped = ((h % 360) + 360) % 360;
    ColourRecord a = Hue(7, h, 100, 200), b = Hue(7, wrapped, 100, 200), ra, rb;
    ClrConvert(&ra, 5, &a);
    ClrConvert(&rb, 5, &b);
    EXPECT_TRUE(ClrEqual(&ra, &rb)) << "HLS hue " << h;
    a.model = b.model = 6;
    ClrConvert(&ra, 5, &a);
    ClrConvert(&rb, 5, &b);
    EXPECT_TRUE(ClrEqual(&ra, &rb)) << "HSB hue " << h;
  }
}

// A percentage survives the trip through 0-255 because that scale is finer: 1 percent is 2.55,
// stored as 3, and 3 is 1.18 percent, which rounds back to 1. The reverse does not hold, as 256
// levels cannot fit into 101.
TEST_F(ConvertTest, ExactRoundTrips) {
  for (int p = 0; p <= 100; ++p) {
    ColourRecord percent = Rec(2, p, 100 - p, p / 2, 0), back;
    ClrConvert(&back, 3, &percent);
    ClrConvert(&back, 2, &back);
    EXPECT_TRUE(ClrEqual(&back, &percent)) << p;
  }
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 2000; ++i) {
    ColourRecord rgb = Rgb(byte(random), byte(random), byte(random)), back;
    for (int through : {4, 3, 2}) {
      ClrConvert(&back, through, &rgb);
      ClrConvert(&back, 5, &back);
      // CMY and CMYK on 0-255 only subtract, so 255 - (C + K) gives the channel again. Whole
      // percentages are coarser, so that route gets no exact comparison.
      if (through != 2) {
        EXPECT_TRUE(ClrEqual(&back, &rgb)) << Show(rgb) << " through " << through;
      }
    }
    // Through HSB each channel comes back within rounding.
    ClrConvert(&back, 6, &rgb);
    ClrConvert(&back, 5, &back);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(back.c[ch], rgb.c[ch], 3) << Show(rgb) << " through HSB";
    int g = byte(random);
    ColourRecord grey = Rgb(g, g, g);
    ClrConvert(&back, 9, &grey);
    ClrConvert(&back, 5, &back);
    EXPECT_TRUE(ClrEqual(&back, &grey));
  }
}

TEST_F(ConvertTest, PlainRowsConvertInPlaceAsIntoABuffer) {
  // Two rows of three pixels, padded to 12 bytes a row.
  BYTE rgb[24] = {0, 128, 255, 10, 10, 10, 255, 255, 255, 0, 0, 0,
                  5, 6, 7, 200, 100, 0, 1, 2, 3, 0, 0, 0};
  BYTE cmyk[24];
  // Three RGB pixels take 9 bytes, padded to 12, and three CMYK pixels fill 12, so both buffers
  // have the same size. The RGB bytes run blue, green, red: 200, 100, 0 has C 255, M 155 and Y 55,
  // and taking out K 55 leaves 200, 100, 0, 55.
  ClrPlainRgbToCmykRows(cmyk, rgb, 3, 2);
  const BYTE want[24] = {0, 127, 255, 0, 0, 0, 0, 245, 0, 0, 0, 0, 0, 1, 2, 248, 200, 100, 0, 55, 0, 1, 2, 252};
  for (int i = 0; i < 24; ++i) EXPECT_EQ(cmyk[i], want[i]) << i;
  BYTE back[24] = {};
  ClrPlainCmykToRgbRows(back, cmyk, 3, 2);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 9; ++i) EXPECT_EQ(back[row * 12 + i], rgb[row * 12 + i]);
  // One pixel in place through the colour-management entry.
  BYTE one[4] = {0, 128, 255, 0};
  // A single pixel fits a 4-byte row in both forms, so the K byte lands on padding and not on a
  // following pixel.
  ClrCmsRgbToCmykRows(nullptr, one, one, 1, 1);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[1], 127);
  EXPECT_EQ(one[2], 255);
  EXPECT_EQ(one[3], 0);
}

// Values are limited, not wrapped: hue 400 becomes 360, although conversions do wrap such hues. An
// unknown ink gives FALSE, yet its tint and type are mended all the same, so only the result tells
// the caller about it. The last ink number is 0xE8 + 3 * 256 = 1000.
TEST_F(ConvertTest, NormaliseByModel) {
  struct Case {
    ColourRecord in;
    ColourRecord want;
    BOOL result;
  } cases[] = {
      {Rec(2, 120, 100, 101, 0, 0), Rec(2, 100, 100, 100, 0), TRUE},
      {Hue(6, 400, 1, 2), Hue(6, 360, 1, 2), TRUE},
      {Hue(7, 360, 1, 2), Hue(7, 360, 1, 2), TRUE},
      {Rec(8, 7, 0, 0, 0), Rec(8, 1, 0, 0, 0), TRUE},
      {Rec(8, 255, 255, 255, 255), Rec(8, 255, 255, 255, 255), TRUE},  // -1 stays
      {Rec(1, 5, 0, 200, 0, 5), Rec(1, 5, 0, 100, 0, 3), TRUE},
      {Rec(1, 0, 0, 50, 0, 5), Rec(1, 0, 0, 50, 0, 3), TRUE},          // ink 0 is always valid
      {Rec(1, 77, 0, 50, 0, 5), Rec(1, 77, 0, 50, 0, 3), FALSE},       // no ink 77
      {Rec(1, 0xE8, 0x03, 50, 0, 5), Rec(1, 0xE8, 0x03, 50, 0, 3), FALSE},  // 1000
  };
  for (const Case& c : cases) {
    ColourRecord r = c.in;
    EXPECT_EQ(ClrNormalise(&r), c.result) << Show(c.in);
    EXPECT_TRUE(SameBytes(r, c.want)) << Show(c.in) << " gave " << Show(r);
  }
}

// Three components count for RGB, four for CMYK and one for grey. Model 13 compares none, so
// palette indexes 1 and 2 count as equal.
TEST_F(ConvertTest, EqualComparesTheBytesTheModelUses) {
  struct Case {
    ColourRecord a, b;
    BOOL equal;
  } cases[] = {
      {Rgb(1, 2, 3), Rec(5, 3, 2, 1, 99, 2), TRUE},   // byte 11 and the type are not compared
      {Rgb(1, 2, 3), Rgb(1, 2, 4), FALSE},
      {Rec(2, 1, 2, 3, 4), Rec(2, 1, 2, 3, 5), FALSE},
      {Rec(9, 7, 1, 2, 3), Rec(9, 7, 4, 5, 6), TRUE},
      {Rec(9, 7, 0, 0, 0), Rec(5, 7, 0, 0, 0), FALSE},
      {Rec(13, 1, 0, 0, 0), Rec(13, 2, 0, 0, 0), TRUE},
  };
  for (const Case& c : cases) EXPECT_EQ(ClrEqual(&c.a, &c.b), c.equal) << Show(c.a) << " " << Show(c.b);
}

// Evening out what ClrEqual ignores lets records be compared byte by byte; palette types 0 and 5
// end up the same too. Model 13 keeps its reserved field and last component, so this does not
// extend to it.
TEST_F(ConvertTest, CanonicalFormMakesEqualColoursEqualBytes) {
  ColourRecord a = Rec(9, 7, 1, 2, 3, 0), b = Rec(9, 7, 4, 5, 6, 5);
  a.reserved = 12;
  ClrCanonicalise(&a);
  ClrCanonicalise(&b);
  EXPECT_TRUE(SameBytes(a, b)) << Show(a) << " " << Show(b);
  ColourRecord rgb = Rec(5, 1, 2, 3, 4), other = Rec(5, 1, 2, 3, 9);
  rgb.reserved = 3;
  ClrCanonicalise(&rgb);
  ClrCanonicalise(&other);
  EXPECT_TRUE(SameBytes(rgb, other));
  ColourRecord index = Rec(13, 1, 2, 3, 4);
  index.reserved = 3;
  ClrCanonicalise(&index);
  EXPECT_EQ(index.reserved, 3u);
  EXPECT_EQ(index.c[3], 4);
}

// Model and palette type take 2 bytes each, reserved takes 4, then come the components. A spot
// keeps its ink number in the first two, low byte first: 300 is 0x012C, so 0x2C, 0x01, then tint
// 50.
TEST_F(ConvertTest, StoredRecordIsTwelveLittleEndianBytes) {
  ColourRecord spot = ClrMakeSpot(300, 50);
  spot.reserved = 0x01020304;
  uint8_t bytes[kColourRecordBytes];
  ClrRecordStore(&spot, bytes);
  const uint8_t want[kColourRecordBytes] = {1, 0, 3, 0, 4, 3, 2, 1, 0x2C, 0x01, 50, 0};
  for (int i = 0; i < kColourRecordBytes; ++i) EXPECT_EQ(bytes[i], want[i]) << i;
  ColourRecord back;
  ClrRecordLoad(&back, bytes);
  EXPECT_TRUE(SameBytes(back, spot));
  ColourRecord negative = Rec(-2, 0, 0, 0, 0, -1);
  ClrRecordStore(&negative, bytes);
  EXPECT_EQ(bytes[0], 0xFE);
  EXPECT_EQ(bytes[1], 0xFF);
  ClrRecordLoad(&back, bytes);
  EXPECT_EQ(back.model, -2);
  EXPECT_EQ(back.paletteType, -1);
}

TEST_F(ConvertTest, Initialisers) {
  ColourRecord r;
  EXPECT_TRUE(SameBytes(*ClrInitCyan(&r), Rec(2, 100, 0, 0, 0)));
  EXPECT_TRUE(SameBytes(*ClrInitMagenta(&r), Rec(2, 0, 100, 0, 0)));
  EXPECT_TRUE(SameBytes(*ClrInitYellow(&r), Rec(2, 0, 0, 100, 0)));
  EXPECT_TRUE(SameBytes(*ClrInitBlack(&r), Rec(2, 0, 0, 0, 100)));
  EXPECT_TRUE(SameBytes(*ClrInitCmykWhite(&r), Rec(2, 0, 0, 0, 0)));
  EXPECT_TRUE(SameBytes(*ClrInitRgbBlack(&r), Rec(5, 0, 0, 0, 0)));
  EXPECT_TRUE(SameBytes(*ClrInitRgbWhite(&r), Rec(5, 255, 255, 255, 0)));
  EXPECT_TRUE(SameBytes(*ClrInitSpotInkZero(&r), Rec(1, 0, 0, 100, 0, 3)));
  // Text 14340 names the process blue ink: ink 105 of the test table.
  EXPECT_EQ(ClrInitSpotInkByName(&r), 105);
  EXPECT_TRUE(SameBytes(r, ClrMakeSpot(105, 100)));
  // The new table lacks the named ink. The fallback is ink 0 with tint 0, unlike
  // ClrInitSpotInkZero, which gives tint 100.
  UseInks("1 0 0 0\n");
  EXPECT_EQ(ClrInitSpotInkByName(&r), 0);
  EXPECT_TRUE(SameBytes(r, ClrMakeSpot(0, 0)));
}

}  // namespace

namespace {
// A reference-space profile that answers lightness 50, chroma -20 and 30
// one way, and RGB 1, 0.5, 0 the other way.
int FixedRcs(int direction, const float in[3], float out[3]) {
  if (direction == 0) {
    out[0] = 50, out[1] = -20, out[2] = 30;
  } else {
    out[0] = 1, out[1] = 0.5f, out[2] = 0;
  }
  return 0;
}
}  // namespace

TEST_F(ConvertTest, ProfileColourNeedsTheReferenceProfile) {
  // Without the profile both directions fail: model 0, components kept.
  const ColourRecord rgb = Rgb(200, 100, 50), lab = Rec(12, 200, 10, 246, 0);
  for (const auto& [source, target] : {std::pair{rgb, 12}, std::pair{lab, 5}}) {
    ColourRecord got = Rec(7, 1, 2, 3, 4, 9);
    ClrConvert(&got, target, &source);
    EXPECT_EQ(got.model, 0) << Show(got);
    ColourRecord self = source;
    ClrConvert(&self, target, &self);
    EXPECT_EQ(self.model, 0);
    EXPECT_EQ(self.c[0], source.c[0]);
    EXPECT_EQ(self.c[2], source.c[2]);
  }
  ClrCmsHooks hooks{};
  hooks.rcsColor = FixedRcs;
  ClrSetCmsHooks(&hooks);
  ColourRecord got = Rec(0, 0, 0, 0, 0);
  ClrConvert(&got, 12, &rgb);
  // Lightness 50 of 100 is 127.5 and is stored as 127, not rounded up. Chroma is a signed byte, so
  // -20 is stored as 236.
  EXPECT_TRUE(SameBytes(got, Rec(12, 127, (uint8_t)-20, 30, 0))) << Show(got);
  ClrConvert(&got, 5, &lab);
  const ColourRecord want = Rgb(255, 127, 0);
  EXPECT_TRUE(ClrEqual(&got, &want)) << Show(got);
  // hooks is a local variable, and other tests expect profile conversions to fail, so the hook is
  // taken out here.
  ClrSetCmsHooks(nullptr);
}
