// Colour conversions: the engine computes colours as floats, stores surface
// and display colours as 16-bit channels, and writes pixels as packed bytes.
// Also the HSV conversions of colour blending and the alpha handling of
// 32-bit picture pixels.  Float to integer conversions truncate toward zero.
#pragma once

#include <cstdint>

#include "mac/ports.h"

// Nominally 0..1 per channel.
struct FloatColor {
  float red, green, blue;
};

// Packed colours are 0x00RRGGBB (0xAARRGGBB with alpha).  A 32-bit pixel in
// memory is four bytes blue, green, red, alpha.  A 15-bit pixel is
// 0RRRRRGGGGGBBBBB.

// Channels above 1 become 1, negative ones 0.  Both names do the same.
void EngColorClamp(FloatColor* c);
void EngColorClampW(FloatColor* c);
// Clamped, then each channel trunc(c * 65535).
void EngColorToRGB16(RGBColor* out, FloatColor c);
// trunc(c * 65535) without clamping: the caller keeps the values in range.
void EngFloatsToRGB16(RGBColor* out, float r, float g, float b);
void EngRGB16ToColor(FloatColor* out, const RGBColor* in);
// Clamped, then (trunc(r*255) << 16) + (trunc(g*255) << 8) + trunc(b*255).
uint32_t EngColorToPacked(FloatColor c);
// The high byte of each channel, packed.
uint32_t EngRGB16ToPacked(const RGBColor* in);
// Each 5-bit channel c widened to (c << 3) + (c >> 2), so 31 gives 255.
uint32_t EngRGB555To888(uint16_t pixel);
// red, green, blue, alpha, each byte / 255.
void EngPackedToColorA(float out[4], uint32_t argb);
int EngPackedMaxChannel(uint32_t rgb);
// a += b; returns a.
FloatColor* EngColorAdd(FloatColor* a, const FloatColor* b);
// a *= s; returns a.
FloatColor* EngColorScale(FloatColor* a, float s);
// h, s, v in 0..1 (a hue of exactly 1 is taken as 0).
void EngHSVToRGB(FloatColor* out, float h, float s, float v);
// out[0..2] = h, s, v.
void EngRGBToHSV(float out[3], float r, float g, float b);
// Premultiplies the colour bytes of a 32-bit pixel by its alpha.
void EngPremultiplyAlpha(uint8_t* pixel);
// Undoes EngPremultiplyAlpha; alpha is first raised to the largest colour
// byte (and stored), a transparent pixel becomes white.
void EngUnpremultiplyAlpha(uint8_t* pixel);
// Frees a pointer block.
void EngDisposePointer(void* block);
