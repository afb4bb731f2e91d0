// The colour library's effect lists as the engine's picture code uses them;
// without the library in the build every list leaves pixels unchanged.
#pragma once

#include <algorithm>
#include <cstdint>

#if RASTER_HAVE_COLOR_LIBRARY
#include "color/clreffect.h"
#endif

struct ColourEffectList;

// One colour (blue, green, red bytes) through the list; false when the list
// is null or an effect fails (the colour then unchanged).
inline bool RasterFxApplyBgr(ColourEffectList* list, uint8_t* bgr) {
#if RASTER_HAVE_COLOR_LIBRARY
  int32_t r = bgr[2], g = bgr[1], b = bgr[0];
  if (!ClrFxListApplyToRgb(list, &r, &g, &b)) return false;
  bgr[0] = static_cast<uint8_t>(std::clamp<int32_t>(b, 0, 255));
  bgr[1] = static_cast<uint8_t>(std::clamp<int32_t>(g, 0, 255));
  bgr[2] = static_cast<uint8_t>(std::clamp<int32_t>(r, 0, 255));
  return true;
#else
  (void)list;
  (void)bgr;
  return false;
#endif
}

inline bool RasterFxApplyRow(ColourEffectList* list, uint8_t* row, int pixels) {
#if RASTER_HAVE_COLOR_LIBRARY
  return ClrFxListApplyToRow(list, row, pixels) != 0;
#else
  (void)list;
  (void)row;
  (void)pixels;
  return false;
#endif
}

inline bool RasterFxChannelWise(const ColourEffectList* list) {
#if RASTER_HAVE_COLOR_LIBRARY
  return ClrFxListIsChannelWise(list) != 0;
#else
  (void)list;
  return false;
#endif
}
