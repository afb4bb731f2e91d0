// Colour effects and effect lists.
#include "color/clreffect.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "color/clrfount.h"
#include "color/clrhooks.h"

namespace {

// Changes colours by effects such as mixing, inverting or grey-level maps, on packed pixels of
// blue, green and red bytes. ClrFxPrepare turns an effect's strength into a factor and picks its
// row routine; creation calls it, and the apply functions call it again if the routine is still
// null. A single colour is run as a row of one pixel, so it takes the same arithmetic as a row.
// Blend maps keep a table in the effect from first use until ClrFxFree. A list owns the effects
// pushed on it and applies them in order, each working on the bytes the one before left.
inline int Grey(const BYTE* p) { return (p[0] + p[1] + p[2]) / 3; }

// colour 1's channel for pixel byte i (blue, green, red).
inline int K(const ColourEffect* e, int i) { return e->colour1[2 - i]; }

// One fixed point of the heat map: the grey index and the colour it gets. The indexes between two
// stops are interpolated.
struct HeatStop {
  int index, r, g, b;
};
// Indexes must rise strictly from 0 to 255: two equal neighbours would divide by zero in HeatMap,
// and a missing end would leave black entries.
constexpr HeatStop kHeatStops[] = {
    {0, 255, 255, 255}, {31, 0, 204, 255},  {69, 102, 102, 204}, {110, 153, 0, 153},
    {156, 204, 51, 102}, {191, 255, 102, 0}, {235, 255, 255, 0},  {255, 255, 255, 255},
};

// The heat map, red, green, blue by index; made once.
const BYTE (*HeatMap())[3] {
  // One table serves every heat-map effect, since an effect's factor shifts the index looked up
  // and not the colours.
  static BYTE table[256][3];
  static bool made = false;
  if (!made) {
    for (size_t s = 0; s + 1 < sizeof kHeatStops / sizeof kHeatStops[0]; ++s) {
      const HeatStop& a = kHeatStops[s];
      const HeatStop& b = kHeatStops[s + 1];
      int span = b.index - a.index;
      // Both ends are included, so an inner stop is written twice with the same colour. Index 15,
      // between stops 0 and 31, gets red (255 * 16 + 0 * 15) / 31 = 131 and green (255 * 16 + 204
      // * 15) / 31 = 230.
      for (int j = 0; j <= span; ++j) {
        table[a.index + j][0] = (BYTE)((a.r * (span - j) + b.r * j) / span);
        table[a.index + j][1] = (BYTE)((a.g * (span - j) + b.g * j) / span);
        table[a.index + j][2] = (BYTE)((a.b * (span - j) + b.b * j) / span);
      }
    }
    made = true;
  }
  return table;
}

// Effect colours are 32-bit values, so each is cut to 0-255 before it goes into a record.
ColourRecord RgbOf(const int32_t c[3]) {
  auto clamp = [](int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  return ClrMakeRgb(clamp(c[0]), clamp(c[1]), clamp(c[2]));
}

// Kinds 8-10 map the grey level through a table of 256 blend steps.
BOOL MapThroughTable(ColourEffect* e, BYTE* row, int pixels, int hueDirection) {
  // The table is not rebuilt once it exists: colours changed after the first row do not reach it.
  // A copy from ClrFxCopy starts without one and builds its own.
  if (!e->table) {
    e->table = (COLORREF*)std::calloc(kClrFxTableEntries, sizeof(COLORREF));
    if (!e->table) return FALSE;
    ColourRecord from = RgbOf(e->colour1), to = RgbOf(e->colour2);
    // Mid-point 50 spaces the 256 steps evenly, so grey 0 takes colour 1 and grey 255 takes colour
    // 2. The 257th entry keeps its zero and is not looked up, as a grey level stops at 255.
    BOOL ok = hueDirection == 0 ? ClrFountainDirectSteps(FALSE, &from, &to, 256, 1, 50, e->table)
                                : ClrFountainHueSteps(FALSE, &from, &to, 256, 1, 50, hueDirection, e->table);
    if (!ok) {
      // The pointer goes back to null so that the next row tries again instead of reading an
      // unfinished table.
      std::free(e->table);
      e->table = nullptr;
      return FALSE;
    }
  }
  for (int i = 0; i < pixels; ++i, row += 3) {
    COLORREF v = e->table[Grey(row)];
    // A COLORREF has red in its low byte while the row has blue first, hence the reversed shifts.
    row[0] = (BYTE)(v >> 16);
    row[1] = (BYTE)(v >> 8);
    row[2] = (BYTE)v;
  }
  return TRUE;
}

}  // namespace

BOOL ClrFxRowMix(ColourEffect* e, BYTE* row, int pixels) {
  // The weights f and 256 - f add up to 256, so a factor of 0-256 needs no clamp. Strength 500
  // gives f = 125; colour 200 over pixel 100 gives (25000 + 13100) >> 8 = 148.
  const int f = e->factor;
  for (int i = 0; i < pixels; ++i, row += 3)
    for (int ch = 0; ch < 3; ++ch) row[ch] = (BYTE)((uint32_t)(f * K(e, ch) + (256 - f) * row[ch]) >> 8);
  return TRUE;
}

BOOL ClrFxRowLimit(ColourEffect* e, BYTE* row, int pixels) {
  const int f = e->factor;
  for (int i = 0; i < pixels; ++i, row += 3)
    for (int ch = 0; ch < 3; ++ch) {
      // The less of a channel colour 1 has, the more is taken away; a channel at 255 loses
      // nothing. With colour 55 and f = 128 the loss is 200 * 128 / 256 = 100, so 180 becomes 80
      // and 60 stops at 0.
      int64_t v = (int64_t)row[ch] - (int64_t)((uint32_t)((255 - K(e, ch)) * f) >> 8);
      row[ch] = (BYTE)(v > 0 ? (v > 255 ? 255 : v) : 0);
    }
  return TRUE;
}

BOOL ClrFxRowInvert(ColourEffect*, BYTE* row, int pixels) {
  // Strength and colours play no part, and a second pass restores the row.
  for (int i = 0; i < pixels * 3; ++i) row[i] = (BYTE)(255 - row[i]);
  return TRUE;
}

BOOL ClrFxRowBrighten(ColourEffect* e, BYTE* row, int pixels) {
  const int f = e->factor;
  if (f == 0) return TRUE;
  for (int i = 0; i < pixels * 3; ++i) {
    // The factor is added directly: strength 200 adds 50, while 1000 adds 256 and turns any pixel
    // white.
    int v = row[i] + f;
    row[i] = (BYTE)(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  return TRUE;
}

BOOL ClrFxRowTintGrey(ColourEffect* e, BYTE* row, int pixels) {
  for (int i = 0; i < pixels; ++i, row += 3) {
    // Taken before the loop below overwrites the pixel, so all three channels use the same grey.
    int g = Grey(row);
    for (int ch = 0; ch < 3; ++ch) {
      int k = K(e, ch);
      // Black becomes colour 1 and white comes out near 255: k = 128 with grey 100 gives (12700 >>
      // 8) + 128 = 177. The final OR makes every result odd. The strength is not used.
      row[ch] = (BYTE)(((((uint32_t)((255 - k) * g)) >> 8) + k) | 1);
    }
  }
  return TRUE;
}

BOOL ClrFxRowHeatMap(ColourEffect* e, BYTE* row, int pixels) {
  const BYTE(*heat)[3] = HeatMap();
  for (int i = 0; i < pixels; ++i, row += 3) {
    // The factor rotates the map and the mask wraps it: strength 400 shifts by 100, so grey 200
    // reads entry 300 & 255 = 44. A factor of 256 wraps to no shift.
    const BYTE* c = heat[(Grey(row) + e->factor) & 255];
    row[0] = c[2];
    row[1] = c[1];
    row[2] = c[0];
  }
  return TRUE;
}

BOOL ClrFxRowBlendMap(ColourEffect* e, BYTE* row, int pixels) { return MapThroughTable(e, row, pixels, 0); }
BOOL ClrFxRowHueMapDown(ColourEffect* e, BYTE* row, int pixels) { return MapThroughTable(e, row, pixels, 1); }
BOOL ClrFxRowHueMapUp(ColourEffect* e, BYTE* row, int pixels) { return MapThroughTable(e, row, pixels, 2); }

BOOL ClrFxRowAdd(ColourEffect* e, BYTE* row, int pixels) {
  const int f = e->factor;
  for (int i = 0; i < pixels; ++i, row += 3)
    for (int ch = 0; ch < 3; ++ch) {
      // Strength 500 and colour 128 add (125 * 128) >> 8 = 62, and the sum stops at 255.
      uint32_t v = row[ch] + ((uint32_t)(f * K(e, ch)) >> 8);
      row[ch] = (BYTE)(v > 255 ? 255 : v);
    }
  return TRUE;
}

void ClrFxPrepare(ColourEffect* e) {
  int s = e->strength;
  // The ends are set apart because 1000 / 4 is only 250, which would leave a full-strength mix
  // incomplete. Strength 999 gives 249, and anything beyond 1000 stays at 256.
  e->factor = s >= 1000 ? 256 : s <= -1000 ? -256 : s / 4;
  e->complement = 256 - e->factor;
  switch (e->kind) {
    case CLR_FX_MIX: e->row = ClrFxRowMix; break;
    case CLR_FX_LIMIT: e->row = ClrFxRowLimit; break;
    case CLR_FX_INVERT: e->row = ClrFxRowInvert; break;
    case CLR_FX_BRIGHTEN: e->row = ClrFxRowBrighten; break;
    case CLR_FX_TINT_GREY: e->row = ClrFxRowTintGrey; break;
    case CLR_FX_HEAT_MAP: e->row = ClrFxRowHeatMap; break;
    case CLR_FX_BLEND_MAP: e->row = ClrFxRowBlendMap; break;
    case CLR_FX_HUE_MAP_DOWN: e->row = ClrFxRowHueMapDown; break;
    case CLR_FX_HUE_MAP_UP: e->row = ClrFxRowHueMapUp; break;
    // Every kind gets a routine, so a null row means only that the effect has not been prepared.
    default: e->row = ClrFxRowAdd; break;
  }
}

ColourEffect* ClrFxCreate(const ColourRecord* colour, int strength, int kind) {
  // Without a second colour the blend maps run from colour 1 to black.
  return ClrFxCreateEx(colour, strength, kind, nullptr);
}

ColourEffect* ClrFxCreateEx(const ColourRecord* colour1, int strength, int kind, const ColourRecord* colour2) {
  ColourEffect* e = new (std::nothrow) ColourEffect{};
  if (!e) return nullptr;
  e->kind = (uint8_t)kind;
  e->strength = strength;
  for (int i = 0; i < 3; ++i) e->colour1[i] = 128;
  ColourRecord rgb;
  // The bytes are read as channels only if the record really came back as RGB; otherwise the
  // defaults stay. Records hold blue first, so the index is reversed.
  if (colour1 && ClrConvertForTarget(nullptr, &rgb, CLR_MODEL_RGB, colour1) && rgb.model == CLR_MODEL_RGB)
    for (int i = 0; i < 3; ++i) e->colour1[i] = rgb.c[2 - i];
  if (colour2 && ClrConvertForTarget(nullptr, &rgb, CLR_MODEL_RGB, colour2) && rgb.model == CLR_MODEL_RGB)
    for (int i = 0; i < 3; ++i) e->colour2[i] = rgb.c[2 - i];
  ClrFxPrepare(e);
  return e;
}

ColourEffect* ClrFxCopy(const ColourEffect* effect) {
  if (!effect) return nullptr;
  ColourEffect* e = new (std::nothrow) ColourEffect(*effect);
  // Sharing the table would make ClrFxFree release it twice.
  if (e) e->table = nullptr;
  return e;
}

void ClrFxFree(ColourEffect* effect) {
  if (!effect) return;
  std::free(effect->table);
  delete effect;
}

BOOL ClrFxApplyToRgb(ColourEffect* effect, int32_t* red, int32_t* green, int32_t* blue) {
  auto clamp = [](int32_t v) { return (BYTE)(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  BYTE pixel[3] = {clamp(*blue), clamp(*green), clamp(*red)};
  if (!effect->row) ClrFxPrepare(effect);
  // On failure the caller's three values stay as they were.
  if (!effect->row(effect, pixel, 1)) return FALSE;
  *blue = pixel[0];
  *green = pixel[1];
  *red = pixel[2];
  return TRUE;
}

// ---------------------------------------------------------------------------
// Lists

ColourEffectList* ClrFxListNew() { return new (std::nothrow) ColourEffectList{}; }

void ClrFxListClear(ColourEffectList* list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) ClrFxFree(list->effects[i]);
  std::memset(list->effects, 0, sizeof list->effects);
  list->count = 0;
}

void ClrFxListFree(ColourEffectList* list) {
  ClrFxListClear(list);
  delete list;
}

BOOL ClrFxListPush(ColourEffectList* list, ColourEffect* effect) {
  // On refusal the effect still belongs to the caller. One effect must not be pushed twice, as
  // clearing the list frees each entry.
  if (!list || !effect || list->count >= kClrFxListMax) return FALSE;
  list->effects[list->count++] = effect;
  return TRUE;
}

ColourEffect* ClrFxListPop(ColourEffectList* list) {
  if (!list || list->count <= 0) return nullptr;
  ColourEffect* e = list->effects[--list->count];
  list->effects[list->count] = nullptr;
  return e;
}

int ClrFxListCount(const ColourEffectList* list) { return list ? list->count : 0; }

ColourEffect* ClrFxListGet(const ColourEffectList* list, int index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return list->effects[index];
}

void ClrFxListAppend(ColourEffectList* list, const ColourEffectList* source) {
  if (!list || !source) return;
  // Effects beyond the tenth are dropped without notice. One that cannot be copied is skipped and
  // the rest still follow.
  for (int i = 0; i < source->count && list->count < kClrFxListMax; ++i) {
    ColourEffect* copy = ClrFxCopy(source->effects[i]);
    if (copy) list->effects[list->count++] = copy;
  }
}

ColourEffectList* ClrFxListCopy(const ColourEffectList* list) {
  if (!list) return nullptr;
  ColourEffectList* copy = ClrFxListNew();
  ClrFxListAppend(copy, list);
  return copy;
}

void ClrFxListDropTag(ColourEffectList* list, int32_t tag) {
  if (!list) return;
  // Survivors move down in their old order: dropping tag 5 from 5, 7, 5, 9 leaves 7, 9. The write
  // position cannot pass the read position.
  int kept = 0;
  for (int i = 0; i < list->count; ++i) {
    if (list->effects[i]->tag == tag)
      ClrFxFree(list->effects[i]);
    else
      list->effects[kept++] = list->effects[i];
  }
  // Clears the vacated slots, and must run before the count shrinks.
  for (int i = kept; i < list->count; ++i) list->effects[i] = nullptr;
  list->count = kept;
}

BOOL ClrFxListIsChannelWise(const ColourEffectList* list) {
  if (!list) return FALSE;
  for (int i = 0; i < list->count; ++i) {
    int k = list->effects[i]->kind;
    // The range test relies on the grey maps having consecutive kind numbers. An empty list
    // passes.
    if (k == CLR_FX_TINT_GREY || (k >= CLR_FX_HEAT_MAP && k <= CLR_FX_HUE_MAP_UP)) return FALSE;
  }
  return TRUE;
}

BOOL ClrFxListIsChannelWiseB(const ColourEffectList* list) { return ClrFxListIsChannelWise(list); }

BOOL ClrFxListApplyToRow(ColourEffectList* list, BYTE* row, int pixels) {
  if (!list) return FALSE;
  for (int i = 0; i < list->count; ++i) {
    ColourEffect* e = list->effects[i];
    if (!e->row) ClrFxPrepare(e);
    // When an effect fails, the row keeps the changes of the effects before it.
    if (!e->row(e, row, pixels)) return FALSE;
  }
  return TRUE;
}

BOOL ClrFxListApplyToRgb(ColourEffectList* list, int32_t* red, int32_t* green, int32_t* blue) {
  if (!list) return FALSE;
  for (int i = 0; i < list->count; ++i)
    if (!ClrFxApplyToRgb(list->effects[i], red, green, blue)) return FALSE;
  return TRUE;
}

BOOL ClrFxListApplyToDeviceColour(ColourEffectList* list, const ColourRecord* colour, ColourRecord* result) {
  if (!list) return FALSE;
  COLORREF value = ClrToColorRef(nullptr, colour, FALSE);
  int32_t r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
  if (!ClrFxListApplyToRgb(list, &r, &g, &b)) return FALSE;
  ColourRecord rgb = ClrMakeRgb(r, g, b);
  // Read before the result is written, so the result may be the same record as the colour.
  int model = colour->model;
  if (model == CLR_MODEL_CMYK || model == CLR_MODEL_CMYK255 || model == CLR_MODEL_CMY || model == CLR_MODEL_YIQ)
    ClrConvertForTarget(nullptr, result, model, &rgb);
  else
    *result = rgb;
  return TRUE;
}
