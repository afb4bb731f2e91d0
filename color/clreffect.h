// Colour effects: changes applied to colours after they are computed (mix
// toward a colour, limit, invert, brighten, tint the grey level, map the
// grey level through a heat map or a blend).  A list holds at most 10
// effects, applied in order to single colours and to rows of RGB pixels
// (3 bytes a pixel: blue, green, red).
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "platform/base/windef.h"

enum {
  CLR_FX_MIX = 0,
  CLR_FX_LIMIT = 1,
  CLR_FX_INVERT = 3,
  CLR_FX_BRIGHTEN = 4,
  CLR_FX_TINT_GREY = 5,
  CLR_FX_HEAT_MAP = 7,
  CLR_FX_BLEND_MAP = 8,
  CLR_FX_HUE_MAP_DOWN = 9,
  CLR_FX_HUE_MAP_UP = 10,
  // Any other kind adds colour 1.
};

constexpr int kClrFxListMax = 10;
constexpr int kClrFxTableEntries = 257;

struct ColourEffect;
typedef BOOL (*ClrFxRowProc)(ColourEffect* effect, BYTE* row, int pixels);

struct ColourEffect {
  int32_t tag;          // the owner's; ClrFxListDropTag removes by it
  uint8_t kind;
  int32_t colour1[3];   // red, green, blue; 128 each when none is given
  int32_t colour2[3];   // red, green, blue; 0 each when none is given
  int32_t strength;     // nominally -1000 to 1000
  int32_t factor;       // set by ClrFxPrepare
  int32_t complement;   // 256 - factor
  ClrFxRowProc row;
  COLORREF* table;      // kinds 8-10: 257 colour values, made on first use
};

struct ColourEffectList {
  ColourEffect* effects[kClrFxListMax];
  int32_t count;
};

ColourEffect* ClrFxCreate(const ColourRecord* colour, int strength, int kind);
// The colours are taken as RGB; null when memory runs out.  The effect is
// prepared.
ColourEffect* ClrFxCreateEx(const ColourRecord* colour1, int strength, int kind, const ColourRecord* colour2);
ColourEffect* ClrFxCopy(const ColourEffect* effect);  // without its table
void ClrFxFree(ColourEffect* effect);
// Computes the factor and complement from the strength and picks the row
// routine of the kind.
void ClrFxPrepare(ColourEffect* effect);
// Applies the effect to three values (red, green, blue) in place; 0 when
// the routine fails.
BOOL ClrFxApplyToRgb(ColourEffect* effect, int32_t* red, int32_t* green, int32_t* blue);

// The row routines.
BOOL ClrFxRowMix(ColourEffect* effect, BYTE* row, int pixels);
BOOL ClrFxRowLimit(ColourEffect* effect, BYTE* row, int pixels);
BOOL ClrFxRowInvert(ColourEffect* effect, BYTE* row, int pixels);
BOOL ClrFxRowBrighten(ColourEffect* effect, BYTE* row, int pixels);
BOOL ClrFxRowTintGrey(ColourEffect* effect, BYTE* row, int pixels);
BOOL ClrFxRowHeatMap(ColourEffect* effect, BYTE* row, int pixels);
BOOL ClrFxRowBlendMap(ColourEffect* effect, BYTE* row, int pixels);
BOOL ClrFxRowHueMapDown(ColourEffect* effect, BYTE* row, int pixels);
BOOL ClrFxRowHueMapUp(ColourEffect* effect, BYTE* row, int pixels);
BOOL ClrFxRowAdd(ColourEffect* effect, BYTE* row, int pixels);

// Lists.  Every operation accepts null and then does nothing (0 or null).
ColourEffectList* ClrFxListNew();
void ClrFxListFree(ColourEffectList* list);
void ClrFxListClear(ColourEffectList* list);
// 0 when the list is full; else the list takes the effect, 1.
BOOL ClrFxListPush(ColourEffectList* list, ColourEffect* effect);
ColourEffect* ClrFxListPop(ColourEffectList* list);  // the caller owns it
int ClrFxListCount(const ColourEffectList* list);
ColourEffect* ClrFxListGet(const ColourEffectList* list, int index);  // null outside
void ClrFxListAppend(ColourEffectList* list, const ColourEffectList* source);
ColourEffectList* ClrFxListCopy(const ColourEffectList* list);
void ClrFxListDropTag(ColourEffectList* list, int32_t tag);
// 1 when every effect works on each channel by itself (no kind 5, 7-10).
BOOL ClrFxListIsChannelWise(const ColourEffectList* list);
BOOL ClrFxListIsChannelWiseB(const ColourEffectList* list);
BOOL ClrFxListApplyToRow(ColourEffectList* list, BYTE* row, int pixels);
BOOL ClrFxListApplyToRgb(ColourEffectList* list, int32_t* red, int32_t* green, int32_t* blue);
// The colour as the monitor shows it with the effects applied: in its own
// model for models 2, 3, 4 and 11, else as RGB.  0 when an effect fails.
BOOL ClrFxListApplyToDeviceColour(ColourEffectList* list, const ColourRecord* colour, ColourRecord* result);
