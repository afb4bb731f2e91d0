// Built-in palettes and the closed-form nearest-index formulas.
#include "raster/rbfixpal.h"

#include "color/clrmodel.h"
#include "raster/rbhooks.h"
#include "raster/rbpalette.h"

namespace {

// Callers pass red first, but the bytes are stored blue first. RasterNearestEntryBySquares reads
// entries[2] as red, so both must keep the same order.
void Put(uint8_t* entries, int i, int red, int green, int blue) {
  entries[3 * i] = static_cast<uint8_t>(blue);
  entries[3 * i + 1] = static_cast<uint8_t>(green);
  entries[3 * i + 2] = static_cast<uint8_t>(red);
}

// Rounds a component to the nearest cube step of 51 by adding half a step before dividing: 76
// gives 101 / 51 = 1, 77 gives 102 / 51 = 2. Clamping after the addition keeps the level within 0
// to 5.
int CubeLevel(int c) {
  int t = c + 25;
  if (t < 0) t = 0;
  if (t > 255) t = 255;
  return t / 51;
}

// Multiplying as unsigned gives the right square for a negative difference and avoids signed
// overflow when a component is far out of range.
unsigned Sq(int d) { return static_cast<unsigned>(d) * static_cast<unsigned>(d); }

// The 16-colour choice between the dark candidate, the bright candidate and
// silver, given their squared distances.
uint8_t PickVga(unsigned dark, int darkIndex, unsigned bright, int brightIndex, unsigned silver) {
  // A tie between dark and bright goes to the dark candidate, and silver wins only when it is
  // strictly nearer.
  if (bright >= dark) return static_cast<uint8_t>(silver < dark ? 8 : darkIndex);
  return static_cast<uint8_t>(silver < bright ? 8 : brightIndex);
}

}  // namespace

void RasterFillBlackWhite(uint8_t* entries) {
  Put(entries, 0, 0, 0, 0);
  Put(entries, 1, 255, 255, 255);
}

void RasterFillGreyRamp(uint8_t* entries) {
  for (int i = 0; i < 256; ++i) Put(entries, i, i, i, i);
}

void RasterFillFixed236(uint8_t* entries) {
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) Put(entries, 36 * r + 6 * g + b, 51 * r, 51 * g, 51 * b);
  // The greys fill entries 216 to 235. Their ends repeat colours of the cube: k = 0 is black like
  // entry 0, k = 19 is white like entry 215.
  for (int k = 0; k < 20; ++k) {
    int level = k * 255 / 19;
    Put(entries, 216 + k, level, level, level);
  }
}

void RasterFillFixed16(uint8_t* entries) {
  // Bit 0 of the index is red, bit 1 green and bit 2 blue, the layout in which the nearest-index
  // functions build darkBits and brightBits.
  for (int i = 0; i < 8; ++i) Put(entries, i, i & 1 ? 128 : 0, i & 2 ? 128 : 0, i & 4 ? 128 : 0);
  Put(entries, 8, 192, 192, 192);
  for (int i = 9; i < 16; ++i) Put(entries, i, i & 1 ? 255 : 0, i & 2 ? 255 : 0, i & 4 ? 255 : 0);
}

uint8_t RasterNearestFixedIndex(int red, int green, int blue) {
  if (red == green && green == blue) {
    int v = red;
    if (v <= 0) return 0;
    if (v >= 255) return 215;
    // Scaled rounding to the 20 grey levels, which lie about 255 / 19 = 13.4 apart, or 67 / 5.
    // Grey 50 gives 283 / 67 = 4, so index 220, whose level is 53.
    int t = 5 * v + 33;
    if (t >= 1275) return 215;
    return static_cast<uint8_t>(216 + t / 67);
  }
  return static_cast<uint8_t>(36 * CubeLevel(red) + 6 * CubeLevel(green) + CubeLevel(blue));
}

uint8_t RasterNearestVgaIndex(int red, int green, int blue) {
  const int c[3] = {red, green, blue};
  unsigned dark = 0, bright = 0, silver = 0;
  int darkBits = 0, brightBits = 0;
  for (int i = 0; i < 3; ++i) {
    int darkLevel = c[i] >= 64 ? 128 : 0;
    int brightLevel = c[i] >= 128 ? 255 : 0;
    if (darkLevel) darkBits |= 1 << i;
    if (brightLevel) brightBits |= 1 << i;
    dark += Sq(c[i] - darkLevel);
    bright += Sq(c[i] - brightLevel);
    silver += Sq(c[i] - 192);
  }
  // A brightBits of 0 would name silver instead of black, but then all components are below 128,
  // the dark distance is no larger than the bright one, and the tie rule picks dark.
  return PickVga(dark, darkBits, bright, 8 + brightBits, silver);
}

int32_t* RasterFillSquareTable(int32_t* table) {
  for (int d = -255; d <= 255; ++d) table[d + 255] = d * d;
  // Stepping to the middle lets callers index by a signed difference: element -255 of the result
  // is table[0].
  return table + 255;
}

uint8_t RasterNearestVgaIndexTable(const int32_t* squares, int red, int green, int blue) {
  auto sq = [squares](int d) -> unsigned {
    // Components outside 0 to 255 can give differences beyond the table, such as -100 - 192 =
    // -292, and these are multiplied out instead.
    return d >= -255 && d <= 255 ? static_cast<unsigned>(squares[d]) : Sq(d);
  };
  const int c[3] = {red, green, blue};
  unsigned dark = 0, bright = 0, silver = 0;
  int darkBits = 0, brightBits = 0;
  for (int i = 0; i < 3; ++i) {
    int darkLevel = c[i] >= 64 ? 128 : 0;
    int brightLevel = c[i] >= 128 ? 255 : 0;
    if (darkLevel) darkBits |= 1 << i;
    if (brightLevel) brightBits |= 1 << i;
    dark += sq(c[i] - darkLevel);
    bright += sq(c[i] - brightLevel);
    silver += sq(c[i] - 192);
  }
  return PickVga(dark, darkBits, bright, 8 + brightBits, silver);
}

int RasterNearestEntryBySquares(const int32_t* squares, int red, int green, int blue,
                                const uint8_t* entries, int count) {
  // Just above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry is always
  // accepted.
  int32_t best = 0x30000;
  int result = 0;
  // Masking keeps every difference inside the table; it wraps instead of clamping, so 256 is
  // looked up as 0.
  red &= 0xFF;
  green &= 0xFF;
  blue &= 0xFF;
  for (int i = 0; i < count; ++i, entries += 3) {
    int32_t d = squares[red - entries[2]];
    // The partial sum can only grow, so an entry is dropped as soon as it reaches the best. Using
    // >= keeps the earlier of two equal entries.
    if (d >= best) continue;
    d += squares[green - entries[1]];
    if (d >= best) continue;
    d += squares[blue - entries[0]];
    if (d >= best) continue;
    best = d;
    result = i;
  }
  return result;
}

uint16_t RasterColourIndexOf(const ColourRecord* colour) {
  return static_cast<uint16_t>(colour->c[0] | (colour->c[1] << 8));
}

void RasterColourToIndex(ColourRecord* out, RasterPalette* palette, const ColourRecord* in) {
  int index;
  if (in->model == CLR_MODEL_PALINDEX) {
    // An index the palette does not hold becomes its last entry.
    index = RasterColourIndexOf(in);
    if (palette && palette->count >= 1 && index >= palette->count) index = palette->count - 1;
  } else {
    RasterHookConvert(out, CLR_MODEL_RGB, in);
    index = RasterNearestPaletteIndex(palette, out->c[2], out->c[1], out->c[0]);
  }
  // The index is already in a local here, so on the palette-index path out and in may be the same
  // record.
  out->model = CLR_MODEL_PALINDEX;
  out->paletteType = PAL_TYPE_CUSTOM;
  out->reserved = 0;
  out->c[0] = static_cast<uint8_t>(index);
  out->c[1] = static_cast<uint8_t>(index >> 8);
}

void RasterColourToRgb(ColourRecord* out, const RasterPalette* palette, const ColourRecord* in) {
  if (in->model != CLR_MODEL_PALINDEX) {
    RasterHookConvert(out, CLR_MODEL_RGB, in);
    return;
  }
  // An index at or above the count (or without a palette) reads as black.
  int r = 0, g = 0, b = 0;
  unsigned index = RasterColourIndexOf(in);
  if (palette && palette->count >= 1 && index < static_cast<unsigned>(palette->count))
    RasterGetPaletteEntry(palette, &r, &g, &b, index);
  out->model = CLR_MODEL_RGB;
  out->paletteType = PAL_TYPE_CUSTOM;
  out->reserved = 0;
  out->c[0] = static_cast<uint8_t>(b);
  out->c[1] = static_cast<uint8_t>(g);
  out->c[2] = static_cast<uint8_t>(r);
}
