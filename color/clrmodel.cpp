// Colour records and the conversions between the colour models.
#include "color/clrmodel.h"

#include <algorithm>
#include <cstring>

#include "color/clrhooks.h"
#include "color/clrinks.h"
#include "platform/base/winbase.h"
#include "suite/runtime/rtstring.h"

namespace {

// Converts colour records between the models and offers the small services on them. ClrConvert
// works on copies and hands them to Route, which picks the steps by target and source model and
// calls itself where a colour has to pass through RGB or CMYK 0-255 first. The pair conversions do
// the arithmetic: Accept checks the source model, the components are computed, and Finish stamps
// the new model last. Spot inks are looked up in the ink catalogue, and the step between CMYK and
// RGB goes through colour management. A failed step is reported through one shared flag, which
// ClrConvert clears before each run.
constexpr UINT kTxtSpotInkByName = 14340;

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Wraps a hue into 0-359.
int WrapHue(int h) {
  // The remainder keeps the sign of the hue, so -30 stays -30 here and becomes 330 on the next
  // line; 360 becomes 0.
  h %= 360;
  return h < 0 ? h + 360 : h;
}

// Writes blue, green, red in that order and leaves c[3] and the header fields alone. The values
// are cast, not clamped, so a caller whose arithmetic can leave 0-255 has to clamp first.
void SetRgb(ColourRecord* d, int r, int g, int b) {
  d->c[0] = (uint8_t)b;
  d->c[1] = (uint8_t)g;
  d->c[2] = (uint8_t)r;
}

// A pair conversion's source check: on a wrong model the destination is
// marked failed and the conversion stops.
bool Accept(ColourRecord* d, const ColourRecord* s, int model) {
  // On a match nothing is written yet, because d may be the same record as s and its components
  // are still to be read.
  if (s->model == model) return true;
  d->model = CLR_MODEL_NONE;
  d->paletteType = PAL_TYPE_CUSTOM;
  d->reserved = 0;
  return false;
}

// Touches no component, so it can run after them. It must come last when d and s are one record,
// since it overwrites the model that Accept tests.
void Finish(ColourRecord* d, int model) {
  d->model = (int16_t)model;
  d->paletteType = PAL_TYPE_CUSTOM;
  d->reserved = 0;
}

}  // namespace

// Shifts the bytes out one at a time, low byte first, so the stored form does not depend on the
// machine's byte order or on struct padding. Model 5 is stored as 5, 0.
void ClrRecordStore(const ColourRecord* colour, uint8_t out[kColourRecordBytes]) {
  uint16_t m = (uint16_t)colour->model, p = (uint16_t)colour->paletteType;
  out[0] = (uint8_t)m;
  out[1] = (uint8_t)(m >> 8);
  out[2] = (uint8_t)p;
  out[3] = (uint8_t)(p >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = (uint8_t)(colour->reserved >> (8 * i));
  for (int i = 0; i < 4; ++i) out[8 + i] = colour->c[i];
}

// The inverse of ClrRecordStore. The model is taken as found, without a check that it is a known
// one.
void ClrRecordLoad(ColourRecord* colour, const uint8_t in[kColourRecordBytes]) {
  colour->model = (int16_t)(uint16_t)(in[0] | (in[1] << 8));
  colour->paletteType = (int16_t)(uint16_t)(in[2] | (in[3] << 8));
  colour->reserved = (uint32_t)in[4] | ((uint32_t)in[5] << 8) | ((uint32_t)in[6] << 16) | ((uint32_t)in[7] << 24);
  for (int i = 0; i < 4; ++i) colour->c[i] = in[8 + i];
}

// The result is signed; code that reads a tint casts it back to uint16_t. The offset can be at
// most 2, as two bytes are read from c[4].
int16_t ClrGetShort(const ColourRecord* colour, int at) {
  return (int16_t)(uint16_t)(colour->c[at] | (colour->c[at + 1] << 8));
}

// Keeps the low 16 bits of the value, low byte first: 300 is stored as 44, 1.
void ClrSetShort(ColourRecord* colour, int at, int value) {
  colour->c[at] = (uint8_t)value;
  colour->c[at + 1] = (uint8_t)((unsigned)value >> 8);
}

int32_t ClrGetLong(const ColourRecord* colour) {
  // Each byte is widened to unsigned before the shift, so a top byte of 128 or more does not shift
  // into the sign bit of an int.
  return (int32_t)((uint32_t)colour->c[0] | ((uint32_t)colour->c[1] << 8) | ((uint32_t)colour->c[2] << 16) |
                   ((uint32_t)colour->c[3] << 24));
}

void ClrSetLong(ColourRecord* colour, int32_t value) {
  for (int i = 0; i < 4; ++i) colour->c[i] = (uint8_t)((uint32_t)value >> (8 * i));
}

// Says that the number is defined, not that it can be converted: 13 passes here, but Route refuses
// it.
BOOL ClrIsColourModel(int model) {
  return (model >= 1 && model <= 9) || model == 11 || model == 12 || model == 13 || model == 20;
}

ColourRecord ClrMakeRgb(int red, int green, int blue) {
  ColourRecord r{CLR_MODEL_RGB, PAL_TYPE_CUSTOM, 0, {0, 0, 0, 0}};
  SetRgb(&r, red, green, blue);
  return r;
}

// The model is a parameter because the same four bytes serve percent and 0-255 records. The
// components are cast without a range check.
ColourRecord ClrMakeCmyk(int model, int c, int m, int y, int k) {
  return ColourRecord{(int16_t)model, PAL_TYPE_CUSTOM, 0, {(uint8_t)c, (uint8_t)m, (uint8_t)y, (uint8_t)k}};
}

ColourRecord ClrMakeSpot(int ink, int tint) {
  ColourRecord r{CLR_MODEL_SPOT, PAL_TYPE_SPOT, 0, {0, 0, 0, 0}};
  ClrSetShort(&r, 0, ink);
  ClrSetShort(&r, 2, tint);
  return r;
}

// ---------------------------------------------------------------------------
// Pair conversions

void ClrCmykPercentToCmyk255(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_CMYK)) return;
  uint8_t v[4];
  // MulDiv rounds to nearest, so 50 percent gives 127.5 and is stored as 128. A percentage above
  // 100 is clamped: 120 would give 306 and wrap in the byte.
  for (int i = 0; i < 4; ++i) v[i] = (uint8_t)Clamp255(MulDiv(s->c[i], 255, 100));
  std::memcpy(d->c, v, 4);
  Finish(d, CLR_MODEL_CMYK255);
}

void ClrCmyk255ToCmykPercent(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_CMYK255)) return;
  uint8_t v[4];
  // No clamp is needed, as 255 gives exactly 100. The 128 made from 50 percent gives 50.2 and so
  // returns to 50.
  for (int i = 0; i < 4; ++i) v[i] = (uint8_t)MulDiv(s->c[i], 100, 255);
  std::memcpy(d->c, v, 4);
  Finish(d, CLR_MODEL_CMYK);
}

// CMY bytes are cyan, magenta, yellow; RGB bytes blue, green, red.
void ClrCmyToRgb(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_CMY)) return;
  // All three are read before SetRgb writes, because the byte orders are opposite: cyan sits where
  // blue goes, and d may be s.
  int c = s->c[0], m = s->c[1], y = s->c[2];
  SetRgb(d, 255 - c, 255 - m, 255 - y);
  Finish(d, CLR_MODEL_RGB);
}

void ClrRgbToCmy(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_RGB)) return;
  int b = s->c[0], g = s->c[1], r = s->c[2];
  d->c[0] = (uint8_t)(255 - r);
  d->c[1] = (uint8_t)(255 - g);
  d->c[2] = (uint8_t)(255 - b);
  Finish(d, CLR_MODEL_CMY);
}

// Hue in 16.16 fixed point from the channel distances to the maximum.
void ClrRgbToHsb(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_RGB)) return;
  int b = s->c[0], g = s->c[1], r = s->c[2];
  int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  // The test for 0 guards the division for black. Any unequal channels give at least 1, so a
  // saturation of 0 means a grey, and below it dd cannot be 0.
  int sat = mx == 0 ? 0 : (mx - mn) * 255 / mx;
  int hue = 0;
  if (sat != 0) {
    int dd = mx - mn;
    // Each value is a channel's distance below the maximum as a fraction of the spread, 65536
    // being 1. For red 255, green 128, blue 0 they are 0, 32639 and 65536, so h is 32897, about
    // half a sector of 60 degrees.
    int32_t rc = (mx - r) * 65536 / dd, gc = (mx - g) * 65536 / dd, bc = (mx - b) * 65536 / dd;
    int32_t h;
    if (r == mx)
      h = bc - gc;
    else if (g == mx)
      h = rc - bc + 2 * 65536;
    else
      h = gc - rc + 4 * 65536;
    // Adding 32768 rounds to the nearest degree: 32897 * 60 gives 30. The value is negative when
    // red is the maximum and blue exceeds green, hence the 360 added below.
    hue = (int16_t)((h * 60 + 32768) >> 16);
    if (hue < 0) hue += 360;
  }
  ClrSetShort(d, 0, hue);
  d->c[2] = (uint8_t)sat;
  d->c[3] = (uint8_t)mx;
  Finish(d, CLR_MODEL_HSB);
}

void ClrHsbToRgb(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_HSB)) return;
  // A stored hue of 360 is allowed and wraps to 0 here, which keeps the sector within 0-5.
  int hue = WrapHue(ClrGetShort(s, 0)), sat = s->c[2], v = s->c[3];
  int r, g, b;
  if (sat == 0) {
    r = g = b = v;
  } else {
    // Saturation as a 16.16 fraction, so 255 becomes exactly 65536.
    int64_t f = (int64_t)sat * 65536 / 255;
    int sector = (hue / 60) % 6;
    int64_t frac = (int64_t)(hue % 60) * 65536 / 60;
    // The lowest channel. q and t are the falling and rising channels between it and v.
    int p = (int)((v * (65536 - f) + 32768) >> 16);
    // Both factors are halved before the multiplication and the product is shifted by 14 rather
    // than 16, which makes up for the two halvings. Hue 30 with saturation and brightness 255
    // gives p 0 and q and t 128, so sector 0 yields red 255, green 128, blue 0.
    int q = (int)((v * (65536 - (((frac >> 1) * (f >> 1)) >> 14)) + 32768) >> 16);
    int t = (int)((v * (65536 - ((((65536 - frac) >> 1) * (f >> 1)) >> 14)) + 32768) >> 16);
    switch (sector) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  SetRgb(d, Clamp255(r), Clamp255(g), Clamp255(b));
  Finish(d, CLR_MODEL_RGB);
}

void ClrRgbToHls(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_RGB)) return;
  int b = s->c[0], g = s->c[1], r = s->c[2];
  int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  int l = (mx + mn) / 2, sat = 0, hue = 0;
  if (mx != mn) {
    int dd = mx - mn;
    // The spread is divided by the largest one possible at this lightness, so full saturation is
    // 255 in both halves. Neither divisor can be 0, because the channels differ and so are not all
    // 0 or all 255. Red 255, green 128, blue 0 gives lightness 127, saturation 255 and hue 30.
    sat = l <= 127 ? dd * 255 / (mx + mn) : dd * 255 / (510 - mx - mn);
    if (r == mx)
      hue = (g - b) * 60 / dd;
    else if (g == mx)
      hue = (b - r) * 60 / dd + 120;
    else
      hue = (r - g) * 60 / dd + 240;
    if (hue < 0) hue += 360;
  }
  ClrSetShort(d, 0, hue);
  d->c[2] = (uint8_t)l;
  d->c[3] = (uint8_t)sat;
  Finish(d, CLR_MODEL_HLS);
}

namespace {
// One channel's value at its own shifted hue: it rises from m1 to m2 over 0-60, holds to 180,
// falls back by 240 and then stays at m1. The wrap is needed because callers pass hue + 120 and
// hue - 120.
int HlsValue(int m1, int m2, int h) {
  h = WrapHue(h);
  if (h < 60) return m1 + (m2 - m1) * h / 60;
  if (h < 180) return m2;
  if (h < 240) return m1 + (m2 - m1) * (240 - h) / 60;
  return m1;
}
}  // namespace

void ClrHlsToRgb(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_HLS)) return;
  int hue = ClrGetShort(s, 0), l = s->c[2], sat = s->c[3];
  int r, g, b;
  if (sat == 0) {
    r = g = b = l;
  } else {
    // m2 is the highest channel and m1 the lowest, placed so that their mean is the lightness.
    // Lightness 127, saturation 255 and hue 30 give 254 and 0, so the result is red 254, green
    // 127, blue 0; integer division makes the trip through HLS inexact.
    int m2 = l <= 127 ? (sat + 255) * l / 255 : l + sat - l * sat / 255;
    int m1 = 2 * l - m2;
    r = HlsValue(m1, m2, hue + 120);
    g = HlsValue(m1, m2, hue);
    b = HlsValue(m1, m2, hue - 120);
  }
  SetRgb(d, Clamp255(r), Clamp255(g), Clamp255(b));
  Finish(d, CLR_MODEL_RGB);
}

void ClrRgbToGrey(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_RGB)) return;
  int b = s->c[0], g = s->c[1], r = s->c[2];
  // The weights add up to 1000, so white stays 255. The division truncates: pure green gives 149.
  // Only c[0] is written; the other bytes keep their old content.
  d->c[0] = (uint8_t)((299 * r + 587 * g + 114 * b) / 1000);
  Finish(d, CLR_MODEL_GREY);
}

void ClrGreyToRgb(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_GREY)) return;
  int v = s->c[0];
  SetRgb(d, v, v, v);
  Finish(d, CLR_MODEL_RGB);
}

void ClrGreyToBlackWhite(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_GREY)) return;
  // The split is between 127, which turns black, and 128, which turns white. The grey byte is read
  // before ClrSetLong overwrites it, so d may be s.
  ClrSetLong(d, s->c[0] > 127 ? 1 : 0);
  Finish(d, CLR_MODEL_BW);
}

void ClrBlackWhiteToGrey(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_BW)) return;
  d->c[0] = ClrGetLong(s) != 0 ? 255 : 0;
  Finish(d, CLR_MODEL_GREY);
}

void ClrBlackWhiteToRgb(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_BW)) return;
  int v = ClrGetLong(s) != 0 ? 255 : 0;
  SetRgb(d, v, v, v);
  Finish(d, CLR_MODEL_RGB);
}

void ClrHsbToGrey(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_HSB)) return;
  // Takes the brightness alone, which is not the weighted grey of ClrRgbToGrey: pure blue comes
  // out as 255 here and as 29 there.
  d->c[0] = s->c[3];
  Finish(d, CLR_MODEL_GREY);
}

namespace {
double Clamp255d(double v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
}  // namespace

void ClrRgbToYiq(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_RGB)) return;
  double b = s->c[0], g = s->c[1], r = s->c[2];
  int y = (int)(0.299 * r + 0.587 * g + 0.114 * b + 0.5);
  int i = (int)Clamp255d((0.596 * r - 0.274 * g - 0.322 * b + 200) * 0.5 + 0.5);
  int q = (int)Clamp255d((0.211 * r - 0.523 * g + 0.312 * b + 200) * 0.5 + 0.5);
  d->c[0] = (uint8_t)Clamp255(y);
  d->c[1] = (uint8_t)i;
  d->c[2] = (uint8_t)q;
  Finish(d, CLR_MODEL_YIQ);
}

void ClrYiqToRgb(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_YIQ)) return;
  // Undoes the storage: a byte of 100 stands for a value near 0. The added halves offset the
  // truncation in the casts below.
  double i = 2.0 * s->c[1] - 200 + 0.5, q = 2.0 * s->c[2] - 200 + 0.5, y = s->c[0] + 0.5;
  int r = (int)Clamp255d(y + 0.956 * i + 0.621 * q);
  int g = (int)Clamp255d(y - 0.272 * i - 0.647 * q);
  int b = (int)Clamp255d(y - 1.106 * i + 1.703 * q);
  SetRgb(d, r, g, b);
  Finish(d, CLR_MODEL_RGB);
}

// Through the reference colour space's profile.  Without one the outputs
// are not a colour, so the destination is marked failed (model 0) with its
// components left as they were.
void ClrRgbToProfileColour(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_RGB)) return;
  const float k = 1.0f / 255.0f;
  // Red is the last of the three bytes, so the order is turned round for the profile call, with
  // channels scaled to 0-1.
  float in[3] = {s->c[2] * k, s->c[1] * k, s->c[0] * k};
  float out[3] = {0, 0, 0};
  if (ProfLibRcsColor(0, in, out) == -1) {
    Finish(d, CLR_MODEL_NONE);
    return;
  }
  // Lightness comes out as 0-100 and is stretched to a byte; ClrProfileColourToRgb applies the
  // inverse factor.
  float l = out[0] * 2.55f;
  l = l < 0 ? 0 : (l > 255 ? 255 : l);
  // Chroma outside the signed byte range is clamped rather than wrapped.
  auto chroma = [](float v) { return (int8_t)(v < -128 ? -128 : (v > 127 ? 127 : (int)v)); };
  d->c[0] = (uint8_t)(int)l;
  d->c[1] = (uint8_t)chroma(out[1]);
  d->c[2] = (uint8_t)chroma(out[2]);
  Finish(d, CLR_MODEL_PROFILE);
}

void ClrProfileColourToRgb(ColourRecord* d, const ColourRecord* s) {
  if (!Accept(d, s, CLR_MODEL_PROFILE)) return;
  // The cast to int8_t restores the sign of the chroma: a stored 236 is read as -20.
  float in[3] = {s->c[0] * (100.0f / 255.0f), (float)(int8_t)s->c[1], (float)(int8_t)s->c[2]};
  float out[3] = {0, 0, 0};
  if (ProfLibRcsColor(100, in, out) == -1) {
    Finish(d, CLR_MODEL_NONE);
    return;
  }
  int v[3];
  for (int i = 0; i < 3; ++i) {
    // The outputs are fractions of 1. They are clamped before the cast, since a colour of the
    // reference space can lie outside RGB.
    float x = out[i] * 255.0f;
    v[i] = x > 255 ? 255 : (x < 0 ? 0 : (int)x);
  }
  SetRgb(d, v[0], v[1], v[2]);
  Finish(d, CLR_MODEL_RGB);
}

// ---------------------------------------------------------------------------
// The master converter

namespace {

// CMYK 0-255 and RGB through colour management, one pixel.  These set only
// the model and the components of the destination.
void Cmyk255ToRgb(ColourRecord* d, const ColourRecord* s) {
  BYTE in[4], out[4] = {0, 0, 0, 0};
  std::memcpy(in, s->c, 4);
  ClrCmsCmykToRgbRows(nullptr, out, in, 1, 1);
  // Three bytes only, so the unused c[3] of the destination keeps its value.
  std::memcpy(d->c, out, 3);
  d->model = CLR_MODEL_RGB;
}

void RgbToCmyk255(ColourRecord* d, const ColourRecord* s) {
  // The fourth input byte is set to 0 instead of passing on the source's unused one.
  BYTE in[4] = {s->c[0], s->c[1], s->c[2], 0}, out[4] = {0, 0, 0, 0};
  ClrCmsRgbToCmykRows(nullptr, out, in, 1, 1);
  std::memcpy(d->c, out, 4);
  d->model = CLR_MODEL_CMYK255;
}

const ColourRecord kRegistration = {CLR_MODEL_REGISTRATION, PAL_TYPE_CUSTOM, 0, {100, 100, 100, 100}};

// The spot ink's own colour with its tint: RGB or CMYK percent.
ColourRecord ResolveSpot(const ColourRecord* s) {
  ColourRecord ink;
  ClrInkGetColour(ClrGetShort(s, 0), &ink);
  // Read as unsigned, so a tint stored with the top bit set counts as a large number and is capped
  // at 100 instead of turning negative.
  int tint = (uint16_t)ClrGetShort(s, 2);
  if (tint > 100) tint = 100;  // a tint is a percentage; more would overflow the channels
  if (tint != 100) {
    if (ink.model == CLR_MODEL_RGB) {
      // Tinting RGB moves each channel towards white: 55 at tint 50 becomes 255 - 200 * 50 / 100 =
      // 155.
      for (int i = 0; i < 3; ++i) ink.c[i] = (uint8_t)(255 - (255 - ink.c[i]) * tint / 100);
    } else {
      // Percentages of ink simply shrink: 80 at tint 25 becomes 20. Tint 0 leaves no ink, which is
      // white, as in the RGB branch.
      for (int i = 0; i < 4; ++i) ink.c[i] = (uint8_t)std::min(ink.c[i] * tint / 100, 100);
    }
  }
  return ink;
}

// Declared ahead because ToRgb and Route call each other.
bool Route(ColourRecord* d, int target, const ColourRecord& s);

// Set when a step on the way failed (the reference-space profile is
// missing), so that the whole conversion marks its destination failed
// instead of passing the step's model-0 record on as RGB.
bool g_stepFailed = false;

// Any model that reaches RGB, into d (which keeps its other fields where the
// conversion does not set them).
bool ToRgb(ColourRecord* d, const ColourRecord& s) {
  // Route can return true with a record of model 0, when the profile step has marked it failed.
  // The model is therefore tested again before anyone uses the record as RGB.
  if (!Route(d, CLR_MODEL_RGB, s)) return false;
  if (d->model == CLR_MODEL_RGB) return true;
  g_stepFailed = true;
  return false;
}

// Returns false for a pair without a route and for a failed step on the way; ToRgb sets
// g_stepFailed in the second case, so ClrConvert can tell them apart.
bool Route(ColourRecord* d, int target, const ColourRecord& s) {
  const int m = s.model;
  // Stands before the same-model copy, so a palette index is refused even as its own target.
  if (m == CLR_MODEL_PALINDEX) return false;
  if (m == CLR_MODEL_SPOT) {
    if (target == CLR_MODEL_SPOT) {
      *d = s;
      return true;
    }
    // The ink's own colour, already tinted, takes the place of the spot record and is routed
    // afresh. It is RGB or CMYK percent, so this happens once.
    ColourRecord ink = ResolveSpot(&s);
    return Route(d, target, ink);
  }
  // Same model: the whole record is copied, palette type included. Registration is left out so
  // that it reaches the switch and always gets the fixed record with four bytes of 100.
  if (m == target && target != CLR_MODEL_REGISTRATION) {
    *d = s;
    return true;
  }
  switch (target) {
    case CLR_MODEL_SPOT: {
      // Starts from the destination, because the colour management step sets only the model and
      // the components; the remaining fields should be the destination's own.
      ColourRecord rgb = *d;
      if (!ToRgb(&rgb, s)) return false;
      ClrInkNearest(d, &rgb);
      return true;
    }
    case CLR_MODEL_CMYK: {
      // Full ink on every plate is written directly. By way of RGB, colour management would choose
      // its own mix of inks for black.
      if (m == CLR_MODEL_REGISTRATION) {
        *d = ClrMakeCmyk(CLR_MODEL_CMYK, 100, 100, 100, 100);
        return true;
      }
      ColourRecord t = *d;
      // The other sources pass through CMYK 0-255, which either copies them or takes them through
      // RGB and colour management.
      if (!Route(&t, CLR_MODEL_CMYK255, s)) return false;
      ClrCmyk255ToCmykPercent(d, &t);
      return true;
    }
    case CLR_MODEL_CMYK255: {
      // The two CMYK forms differ only in scale, so plain arithmetic keeps the ink mix, which a
      // detour through RGB would not.
      if (m == CLR_MODEL_CMYK) {
        ClrCmykPercentToCmyk255(d, &s);
        return true;
      }
      if (m == CLR_MODEL_REGISTRATION) {
        *d = ClrMakeCmyk(CLR_MODEL_CMYK255, 255, 255, 255, 255);
        return true;
      }
      ColourRecord rgb = *d;
      if (m == CLR_MODEL_RGB)
        rgb = s;
      else if (!ToRgb(&rgb, s))
        return false;
      RgbToCmyk255(d, &rgb);
      return true;
    }
    case CLR_MODEL_RGB:
      switch (m) {
        case CLR_MODEL_CMYK: {
          ColourRecord t = s;
          ClrCmykPercentToCmyk255(&t, &s);
          Cmyk255ToRgb(d, &t);
          return true;
        }
        case CLR_MODEL_CMYK255: Cmyk255ToRgb(d, &s); return true;
        case CLR_MODEL_CMY: ClrCmyToRgb(d, &s); return true;
        case CLR_MODEL_HSB: ClrHsbToRgb(d, &s); return true;
        case CLR_MODEL_HLS: ClrHlsToRgb(d, &s); return true;
        case CLR_MODEL_BW: ClrBlackWhiteToRgb(d, &s); return true;
        case CLR_MODEL_GREY: ClrGreyToRgb(d, &s); return true;
        case CLR_MODEL_YIQ: ClrYiqToRgb(d, &s); return true;
        // Without a profile this leaves model 0 in d and still returns true. As a step towards
        // another model, ToRgb catches it; with RGB as the target, the model 0 is itself the
        // result.
        case CLR_MODEL_PROFILE: ClrProfileColourToRgb(d, &s); return true;
        case CLR_MODEL_REGISTRATION: {
          // Registration has no RGB of its own and is shown as 100 percent of all four inks.
          ColourRecord k = ClrMakeCmyk(CLR_MODEL_CMYK, 100, 100, 100, 100);
          return Route(d, CLR_MODEL_RGB, k);
        }
        default: return false;
      }
    case CLR_MODEL_CMY:
    case CLR_MODEL_HSB:
    case CLR_MODEL_HLS:
    case CLR_MODEL_YIQ:
    case CLR_MODEL_PROFILE: {
      // Registration reaches these only where the routing names it (YIQ and
      // the profile colour take "any other model").
      if (m == CLR_MODEL_REGISTRATION && target != CLR_MODEL_YIQ && target != CLR_MODEL_PROFILE) return false;
      ColourRecord rgb = *d;
      if (m == CLR_MODEL_RGB)
        rgb = s;
      else if (!ToRgb(&rgb, s))
        return false;
      switch (target) {
        case CLR_MODEL_CMY: ClrRgbToCmy(d, &rgb); break;
        case CLR_MODEL_HSB: ClrRgbToHsb(d, &rgb); break;
        case CLR_MODEL_HLS: ClrRgbToHls(d, &rgb); break;
        case CLR_MODEL_YIQ: ClrRgbToYiq(d, &rgb); break;
        default: ClrRgbToProfileColour(d, &rgb); break;
      }
      return true;
    }
    case CLR_MODEL_BW:
    case CLR_MODEL_GREY: {
      // Registration has no grey or black-and-white form here, so the destination stays unchanged.
      if (m == CLR_MODEL_REGISTRATION) return false;
      ColourRecord grey = *d;
      if (m == CLR_MODEL_GREY) {
        grey = s;
      } else if (m == CLR_MODEL_HSB) {
        // HSB goes straight to its brightness and not through RGB, so its grey can differ from
        // that of the same colour held as RGB.
        ClrHsbToGrey(&grey, &s);
      } else if (m == CLR_MODEL_BW) {
        ClrBlackWhiteToGrey(&grey, &s);
      } else {
        ColourRecord rgb = *d;
        if (m == CLR_MODEL_RGB)
          rgb = s;
        else if (!ToRgb(&rgb, s))
          return false;
        ClrRgbToGrey(&grey, &rgb);
      }
      // Black and white is the grey result cut at 127: pure red has grey 76 and turns black.
      if (target == CLR_MODEL_GREY)
        *d = grey;
      else
        ClrGreyToBlackWhite(d, &grey);
      return true;
    }
    // The source's components play no part: any source that gets this far becomes the fixed
    // registration record.
    case CLR_MODEL_REGISTRATION:
      *d = kRegistration;
      return true;
    default:
      return false;
  }
}

}  // namespace

void ClrConvert(ColourRecord* destination, int target, const ColourRecord* source) {
  // Both records are copied first, so source and destination may be the same and a route that
  // gives up halfway leaves no trace.
  ColourRecord s = *source;
  ColourRecord d = *destination;
  g_stepFailed = false;
  // Three outcomes: the result is stored, a failed step marks the destination as model 0 with its
  // components kept, or an unsupported pair changes nothing.
  if (Route(&d, target, s))
    *destination = d;
  else if (g_stepFailed)
    Finish(destination, CLR_MODEL_NONE);
}

// ---------------------------------------------------------------------------
// Normalising and comparing

BOOL ClrNormalise(ColourRecord* colour) {
  BOOL ok = TRUE;
  switch (colour->model) {
    case CLR_MODEL_SPOT:
      colour->paletteType = PAL_TYPE_SPOT;
      // The unsigned comparison also brings a tint with the top bit set down to 100.
      if ((uint16_t)ClrGetShort(colour, 2) > 100) ClrSetShort(colour, 2, 100);
      // The one check that can make the result 0. The record is normalised all the same, and an
      // unknown ink number stays in it.
      ok = ClrInkIsValid(ClrGetShort(colour, 0));
      break;
    case CLR_MODEL_CMYK:
      for (int i = 0; i < 4; ++i) colour->c[i] = std::min<uint8_t>(colour->c[i], 100);
      break;
    case CLR_MODEL_HSB:
    case CLR_MODEL_HLS:
      if (ClrGetShort(colour, 0) > 360) ClrSetShort(colour, 0, 360);
      break;
    case CLR_MODEL_BW:
      if (ClrGetLong(colour) > 0) ClrSetLong(colour, 1);
      break;
    default:
      break;
  }
  // Comes after the switch, where a spot ink has already received its own palette type.
  if (colour->paletteType == 0) colour->paletteType = PAL_TYPE_CUSTOM;
  return ok;
}

BOOL ClrEqual(const ColourRecord* a, const ColourRecord* b) {
  if (a->model != b->model) return FALSE;
  // The number of component bytes that carry meaning. HSB and HLS need all four, as the hue takes
  // two; CMY, RGB, YIQ and the profile colour leave c[3] out, so leftovers there do not make equal
  // colours differ.
  int n;
  switch (a->model) {
    case 1: case 2: case 3: case 6: case 7: case 8: n = 4; break;
    case 4: case 5: case 11: case 12: n = 3; break;
    case 9: n = 1; break;
    default: n = 0; break;
  }
  return std::memcmp(a->c, b->c, n) == 0;
}

void ClrCanonicalise(ColourRecord* colour) {
  // The result is ignored: a spot ink the catalogue does not know is still put in order.
  ClrNormalise(colour);
  switch (colour->model) {
    case 1: case 2: case 3: case 6: case 7: case 8:
      colour->reserved = 0;
      break;
    case 4: case 5:
      colour->reserved = 0;
      // SetRgb and ClrRgbToCmy never write this byte, so after a conversion it can still hold part
      // of an earlier colour.
      colour->c[3] = 0;
      break;
    case 9:
      colour->reserved = 0;
      // The conversions to grey write only the first byte, which leaves old components in the
      // other three.
      colour->c[1] = colour->c[2] = colour->c[3] = 0;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Initialisers

ColourRecord* ClrInitCyan(ColourRecord* c) { return &(*c = ClrMakeCmyk(CLR_MODEL_CMYK, 100, 0, 0, 0)); }
ColourRecord* ClrInitMagenta(ColourRecord* c) { return &(*c = ClrMakeCmyk(CLR_MODEL_CMYK, 0, 100, 0, 0)); }
ColourRecord* ClrInitYellow(ColourRecord* c) { return &(*c = ClrMakeCmyk(CLR_MODEL_CMYK, 0, 0, 100, 0)); }
ColourRecord* ClrInitBlack(ColourRecord* c) { return &(*c = ClrMakeCmyk(CLR_MODEL_CMYK, 0, 0, 0, 100)); }
ColourRecord* ClrInitCmykWhite(ColourRecord* c) { return &(*c = ClrMakeCmyk(CLR_MODEL_CMYK, 0, 0, 0, 0)); }
ColourRecord* ClrInitRgbBlack(ColourRecord* c) { return &(*c = ClrMakeRgb(0, 0, 0)); }
ColourRecord* ClrInitRgbWhite(ColourRecord* c) { return &(*c = ClrMakeRgb(255, 255, 255)); }
// Ink 0 counts as valid in the catalogue, so ClrNormalise accepts this record.
ColourRecord* ClrInitSpotInkZero(ColourRecord* c) { return &(*c = ClrMakeSpot(0, 100)); }

int ClrInitSpotInkByName(ColourRecord* colour) {
  char name[kClrInkNameMax];
  RtLoadResourceText(kTxtSpotInkByName, name, sizeof name);
  // With fold set the search upper-cases the name in place, so it has to be a writable local
  // buffer.
  int ink = ClrInkFindByName(name, TRUE);
  // Without a match the record gets tint 0, whereas a match gets 100.
  if (ink < 0) {
    *colour = ClrMakeSpot(0, 0);
    return 0;
  }
  *colour = ClrMakeSpot(ink, 100);
  return ink;
}
