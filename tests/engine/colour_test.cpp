/*
 * Checks conversions between float colours, 16-bit channels, packed words and HSV, then in-place
 * arithmetic, clamping and alpha scaling on bytes. Expected values pin down the rounding, which
 * cuts off fractions when going to integers, and the treatment of input outside 0..1. The alpha
 * and arithmetic calls change their argument, so the tests read results from the same storage they
 * passed in.
 */
#include "engine/colour.h"

#include <gtest/gtest.h>

#include <cmath>

#include <random>

namespace {

TEST(Colour, SixteenBitChannels) {
  RGBColor c;
  EngColorToRGB16(&c, FloatColor{1.2f, -0.1f, 0.5f});
  EXPECT_EQ(c.red, 65535);
  EXPECT_EQ(c.green, 0);
  EXPECT_EQ(c.blue, 32767);  // truncated, not rounded
  EngFloatsToRGB16(&c, 0.25f, 1.0f, 0.0f);
  EXPECT_EQ(c.red, 16383);
  EXPECT_EQ(c.green, 65535);
  EngFloatsToRGB16(&c, 3.0f, -2.0f, 0.5f);  // out of range: held at the ends
  EXPECT_EQ(c.red, 65535);
  EXPECT_EQ(c.green, 0);
  FloatColor f;
  RGBColor in = {65535, 0, 13107};
  EngRGB16ToColor(&f, &in);
  EXPECT_EQ(f.red, 1.0f);
  EXPECT_EQ(f.green, 0.0f);
  EXPECT_FLOAT_EQ(f.blue, 0.2f);
  // Packing keeps the high byte of each channel and drops the low one without rounding, so 0x12FF
  // gives 0x12.
  RGBColor hb = {0x12FF, 0xAB00, 0x0180};
  EXPECT_EQ(EngRGB16ToPacked(&hb), 0x12AB01u);
}

TEST(Colour, PackedForms) {
  // Half of 255 is 127.5, cut to 127 or 0x7F. Red sits in bits 16 to 23 and blue in the lowest
  // byte.
  EXPECT_EQ(EngColorToPacked(FloatColor{1, 0.5f, 0}), 0x00FF7F00u);
  EXPECT_EQ(EngColorToPacked(FloatColor{2, -1, 0.999f}), 0x00FF00FEu);
  // A channel that is not a number (read from a damaged file) packs as 0.
  EXPECT_EQ(EngColorToPacked(FloatColor{std::nanf(""), 1, std::nanf("")}), 0x0000FF00u);
  // Five bits stretch to eight with both ends kept: 31 becomes 255 and 1 becomes 8. The top bit
  // carries no colour, so 0x8000 is black.
  struct Case {
    uint16_t in;
    uint32_t out;
  } cases[] = {{0x7FFF, 0x00FFFFFF}, {0x0421, 0x00080808}, {0x7C00, 0x00FF0000},
               {0x03E0, 0x0000FF00}, {0x001F, 0x000000FF}, {0x0000, 0}, {0x8000, 0}};
  for (const Case& c : cases) EXPECT_EQ(EngRGB555To888(c.in), c.out) << std::hex << c.in;
  float a[4];
  // Alpha is the highest byte of the word but the last float of the array.
  EngPackedToColorA(a, 0x80FF3300u);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_FLOAT_EQ(a[1], 0.2f);
  EXPECT_EQ(a[2], 0.0f);
  EXPECT_FLOAT_EQ(a[3], 128 / 255.0f);
  EXPECT_EQ(EngPackedMaxChannel(0x00102030u), 0x30);
  // The top byte is not a colour channel, so its 0xFF does not count.
  EXPECT_EQ(EngPackedMaxChannel(0xFF902030u), 0x90);
}

TEST(Colour, ArithmeticAndClamp) {
  FloatColor a = {0.5f, 0.25f, 1}, b = {0.75f, -0.5f, 0};
  EXPECT_EQ(EngColorAdd(&a, &b), &a);
  // Sums may leave 0..1, here 0.5 + 0.75 = 1.25; the range is restored only by a separate clamp.
  EXPECT_EQ(a.red, 1.25f);
  EXPECT_EQ(a.green, -0.25f);
  EXPECT_EQ(EngColorScale(&a, 2), &a);
  EXPECT_EQ(a.blue, 2.0f);
  EngColorClamp(&a);
  EXPECT_EQ(a.red, 1.0f);
  EXPECT_EQ(a.green, 0.0f);
  EXPECT_EQ(a.blue, 1.0f);
  FloatColor w = {-3, 0.5f, 7};
  EngColorClampW(&w);
  EXPECT_EQ(w.red, 0.0f);
  EXPECT_EQ(w.green, 0.5f);
  EXPECT_EQ(w.blue, 1.0f);
}

TEST(Colour, HSV) {
  // Hue is a fraction of a full turn, so 0 and 1 are both red. 1/12 lies halfway from red to
  // yellow at 1/6, hence green 0.5. The last row's lowest channel is 0.8 * (1 - 0.5) = 0.4.
  struct Case {
    float h, s, v, r, g, b;
  } cases[] = {
      {1, 1, 1, 1, 0, 0},         {0, 1, 1, 1, 0, 0},        {1 / 3.f, 1, 1, 0, 1, 0},
      {2 / 3.f, 1, 1, 0, 0, 1},   {5 / 6.f, 1, 1, 1, 0, 1},  {0.5f, 0, 0.4f, 0.4f, 0.4f, 0.4f},
      {1 / 12.f, 1, 1, 1, 0.5f, 0}, {0.5f, 0.5f, 0.8f, 0.4f, 0.8f, 0.8f},
  };
  for (const Case& c : cases) {
    FloatColor out;
    EngHSVToRGB(&out, c.h, c.s, c.v);
    EXPECT_NEAR(out.red, c.r, 1e-6f) << c.h;
    EXPECT_NEAR(out.green, c.g, 1e-6f) << c.h;
    EXPECT_NEAR(out.blue, c.b, 1e-6f) << c.h;
  }
  float hsv[3];
  EngRGBToHSV(hsv, 0, 0, 1);
  EXPECT_FLOAT_EQ(hsv[0], 2 / 3.f);
  EXPECT_EQ(hsv[1], 1.0f);
  EXPECT_EQ(hsv[2], 1.0f);
  EngRGBToHSV(hsv, 1, 0, 1);
  EXPECT_FLOAT_EQ(hsv[0], 5 / 6.f);
  // Black has no hue or saturation, and both must come out as 0 instead of the result of dividing
  // by a zero maximum.
  EngRGBToHSV(hsv, 0, 0, 0);
  EXPECT_EQ(hsv[0], 0.0f);
  EXPECT_EQ(hsv[1], 0.0f);
  // Round trip over seeded colours.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0, 1);
  for (int n = 0; n < 200; ++n) {
    float r = u(rng), g = u(rng), b = u(rng);
    EngRGBToHSV(hsv, r, g, b);
    FloatColor back;
    EngHSVToRGB(&back, hsv[0], hsv[1], hsv[2]);
    ASSERT_NEAR(back.red, r, 1e-5f);
    ASSERT_NEAR(back.green, g, 1e-5f);
    ASSERT_NEAR(back.blue, b, 1e-5f);
  }
  // Hues outside 0..1 wrap round the circle instead of reading a sector
  // that does not exist.
  FloatColor out;
  EngHSVToRGB(&out, 4.0f / 3.0f, 1, 1);
  EXPECT_NEAR(out.green, 1.0f, 1e-5f);
  EngHSVToRGB(&out, -1.0f / 3.0f, 1, 1);
  EXPECT_NEAR(out.blue, 1.0f, 1e-5f);
}

TEST(Colour, PremultiplyAlpha) {
  // The fourth byte is alpha, and the others become value * alpha / 255, cut down: 51 * 51 / 255 =
  // 10.2 gives 10.
  struct Case {
    uint8_t in[4], out[4];
  } cases[] = {
      {{3, 3, 3, 85}, {1, 1, 1, 85}},
      {{255, 128, 10, 255}, {255, 128, 10, 255}},
      {{255, 128, 10, 0}, {0, 0, 0, 0}},
      {{255, 255, 255, 128}, {128, 128, 128, 128}},
      {{200, 100, 51, 51}, {40, 20, 10, 51}},
  };
  for (const Case& c : cases) {
    uint8_t px[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    EngPremultiplyAlpha(px);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(px[i], c.out[i]) << "byte " << i << " alpha " << (int)c.in[3];
  }
}

TEST(Colour, UnpremultiplyAlpha) {
  // The inverse scales by 255 / alpha: 100 * 255 / 200 = 127.5 gives 127. A channel above alpha
  // raises alpha first, so no result passes 255. Zero alpha is handled before that step, as the
  // last row keeps alpha 0 and turns white.
  struct Case {
    uint8_t in[4], out[4];
  } cases[] = {
      {{100, 50, 10, 200}, {127, 63, 12, 200}},
      {{250, 50, 10, 200}, {255, 51, 10, 250}},  // alpha first raised to 250
      {{200, 0, 0, 200}, {254, 0, 0, 200}},      // 200 * (255/200) falls below 255
      {{9, 8, 7, 255}, {9, 8, 7, 255}},
      {{9, 8, 7, 0}, {255, 255, 255, 0}},
  };
  for (const Case& c : cases) {
    uint8_t px[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    EngUnpremultiplyAlpha(px);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(px[i], c.out[i]) << "byte " << i;
  }
}

}  // namespace
