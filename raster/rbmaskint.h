// Helpers shared by the mask-processing files.
#pragma once

#include <cstdint>

#include "raster/rbmask.h"

namespace rbmask {

// Calls f(x, length) for every set run of row y of the mask, left to right.
template <class F>
void ForEachSetRun(const RunMask* mask, int y, F f) {
  const uint8_t* record = RasterRunMaskRow(mask, y);
  if (!record) return;
  const int runs = RasterRunMaskRunCount(record);
  int x = 0;
  for (int i = 0; i < runs; ++i) {
    const int length = RasterRunMaskRun(record, i);
    if ((i & 1) && length > 0) f(x, length);
    x += length;
  }
}

// Clips (x, y, width, height) to a width x height area; false when empty.
inline bool ClipArea(int& x, int& y, int& width, int& height, int areaWidth, int areaHeight) {
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  if (width > areaWidth - x) width = areaWidth - x;
  if (height > areaHeight - y) height = areaHeight - y;
  return width > 0 && height > 0;
}

}  // namespace rbmask
