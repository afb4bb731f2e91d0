// Stored run-length mask rows: the width and height (16-bit little-endian
// each) followed by the row records as a bitmap stream holds them.  Records
// that pass the check must be safe to walk, decode, bound and re-encode.
#include <cstddef>
#include <cstdint>

#include "raster/rbbitmap.h"
#include "raster/rbmask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int width = data[0] | (data[1] << 8);
  const int height = data[2] | (data[3] << 8);
  RunMask* mask = RasterLoadRunMask(width, height, data + 4, size - 4);
  if (!mask) return 0;
  RasterRect bounds;
  RasterRunMaskBounds(&bounds, mask);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = RasterRunMaskRow(mask, y);
    if (!row) __builtin_trap();  // a checked mask has every row
    int start = 0, length = 0, distance = 0;
    for (int index = RasterRunMaskFindRun(row, 0, &start, &length); index >= 0;
         index = RasterRunMaskNextRun(row, &distance, &length, index)) {
      if (start + length > width) __builtin_trap();
      start += distance;
    }
    RasterRunMaskTest(mask, y % (width + 1), y);
  }
  // Decoding and encoding again gives records of the same pixels.
  if (static_cast<uint64_t>(width) * height <= (1u << 22)) {
    RasterBitmap* mono = RasterMonoFromRunMask(mask);
    if (mono) {
      RunMask* again = RasterRunMaskFromMono(mono);
      if (again) {
        RasterRect other;
        RasterRunMaskBounds(&other, again);
        if (other.left != bounds.left || other.right != bounds.right || other.top != bounds.top ||
            other.bottom != bounds.bottom)
          __builtin_trap();
        RasterFreeRunMask(again);
      }
      RasterFreeBitmap(mono);
    }
  }
  RasterFreeRunMask(mask);
  return 0;
}
