#include "engine/colour.h"

#include <cmath>

#include "mac/memory.h"

namespace {

constexpr int kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3;

float Clamp01(float c) {
  if (c > 1.0f) return 1.0f;
  if (c < 0.0f) return 0.0f;
  return c;
}

// The product is held inside the channel's range before it is narrowed, so
// that a value the caller let slip out of 0..1 cannot overflow the
// conversion.
uint16_t To16(float c) {
  float v = c * 65535.0f;
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 65535.0f) return 65535;
  return (uint16_t)v;
}
// A channel already held to 0..1; one that is not a number (a damaged
// file's, which the clamp lets through) is black, not undefined.
uint32_t To8(float c) { return c > 0.0f ? (uint32_t)(c * 255.0f) : 0u; }

}  // namespace

void EngColorClamp(FloatColor* c) {
  c->red = Clamp01(c->red);
  c->green = Clamp01(c->green);
  c->blue = Clamp01(c->blue);
}

void EngColorClampW(FloatColor* c) { EngColorClamp(c); }

void EngColorToRGB16(RGBColor* out, FloatColor c) {
  EngColorClamp(&c);
  out->red = To16(c.red);
  out->green = To16(c.green);
  out->blue = To16(c.blue);
}

void EngFloatsToRGB16(RGBColor* out, float r, float g, float b) {
  out->red = To16(r);
  out->green = To16(g);
  out->blue = To16(b);
}

void EngRGB16ToColor(FloatColor* out, const RGBColor* in) {
  out->red = in->red / 65535.0f;
  out->green = in->green / 65535.0f;
  out->blue = in->blue / 65535.0f;
}

uint32_t EngColorToPacked(FloatColor c) {
  EngColorClamp(&c);
  return (To8(c.red) << 16) + (To8(c.green) << 8) + To8(c.blue);
}

uint32_t EngRGB16ToPacked(const RGBColor* in) {
  return ((uint32_t)(in->red >> 8) << 16) | ((uint32_t)(in->green >> 8) << 8) | (uint32_t)(in->blue >> 8);
}

uint32_t EngRGB555To888(uint16_t pixel) {
  uint32_t r = (pixel >> 10) & 31, g = (pixel >> 5) & 31, b = pixel & 31;
  r = (r << 3) + (r >> 2);
  g = (g << 3) + (g >> 2);
  b = (b << 3) + (b >> 2);
  return (r << 16) | (g << 8) | b;
}

void EngPackedToColorA(float out[4], uint32_t argb) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = (argb >> 24) / 255.0f;
}

int EngPackedMaxChannel(uint32_t rgb) {
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  int m = r > g ? r : g;
  return m > b ? m : b;
}

FloatColor* EngColorAdd(FloatColor* a, const FloatColor* b) {
  a->red += b->red;
  a->green += b->green;
  a->blue += b->blue;
  return a;
}

FloatColor* EngColorScale(FloatColor* a, float s) {
  a->red *= s;
  a->green *= s;
  a->blue *= s;
  return a;
}

void EngHSVToRGB(FloatColor* out, float h, float s, float v) {
  if (s == 0.0f) {
    *out = {v, v, v};
    return;
  }
  // A hue outside 0..1 has no sector of its own; it is wrapped round the
  // circle rather than left undefined.
  if (!(h >= 0.0f && h <= 1.0f)) h -= std::floor(h);
  if (!(h == h)) h = 0.0f;
  if (h >= 1.0f) h = 0.0f;
  float h6 = h * 6.0f;
  int i = (int)std::floor(h6);
  float f = h6 - (float)i;
  float p = v * (1.0f - s);
  float q = v * (1.0f - s * f);
  float t = v * (1.0f - s * (1.0f - f));
  if (i > 5) i = 5;  // rounding of h * 6 just below 6
  switch (i) {
    case 0: *out = {v, t, p}; break;
    case 1: *out = {q, v, p}; break;
    case 2: *out = {p, v, t}; break;
    case 3: *out = {p, q, v}; break;
    case 4: *out = {t, p, v}; break;
    default: *out = {v, p, q}; break;
  }
}

void EngRGBToHSV(float out[3], float r, float g, float b) {
  float max = r, min = r;
  if (g > max) max = g;
  if (b > max) max = b;
  if (g < min) min = g;
  if (b < min) min = b;
  float s = max != 0.0f ? (max - min) / max : 0.0f;
  float h = 0.0f;
  if (s != 0.0f) {
    float d = 6.0f * (max - min);
    if (max == r)
      h = (g - b) / d;
    else if (max == g)
      h = (b - r) / d + 1.0f / 3.0f;
    else
      h = (r - g) / d + 2.0f / 3.0f;
    if (h < 0.0f) h += 1.0f;
  }
  out[0] = h;
  out[1] = s;
  out[2] = max;
}

void EngPremultiplyAlpha(uint8_t* px) {
  uint8_t a = px[kAlpha];
  if (a == 255) return;
  if (a == 0) {
    px[kBlue] = px[kGreen] = px[kRed] = 0;
    return;
  }
  // 1/255 as a float lies a little above the true value, so that an exact
  // quotient (3 * 85 / 255) does not come out one short.
  const float k = 1.0f / 255.0f;
  float scale = (float)a * k;
  for (int c = kBlue; c <= kRed; ++c) px[c] = (uint8_t)((float)px[c] * scale);
}

void EngUnpremultiplyAlpha(uint8_t* px) {
  int a = px[kAlpha];
  if (a == 255) return;
  if (a == 0) {
    px[kBlue] = px[kGreen] = px[kRed] = 255;
    return;
  }
  for (int c = kBlue; c <= kRed; ++c)
    if (px[c] > a) a = px[c];
  px[kAlpha] = (uint8_t)a;
  double q = 255.0 / a;
  for (int c = kBlue; c <= kRed; ++c) px[c] = (uint8_t)(px[c] * q);
}

void EngDisposePointer(void* block) {
  if (block) DisposePtr((Ptr)block);
}
