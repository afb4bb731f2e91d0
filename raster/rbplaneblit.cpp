// Plane- and mask-weighted copies (operations 7-13).  Not built yet: each
// family refuses, so such a blit returns 0 and writes nothing.
#include "raster/rbfamily.h"

int RasterDestPlaneBlit(const RasterContext*, RasterBitmap*, const RasterRect*, const RasterBitmap*,
                        const RasterRect*, uint32_t) {
  return 0;
}

int RasterSourceMaskBlit(const RasterContext*, RasterBitmap*, const RasterRect*,
                         const RasterBitmap*, const RasterRect*, uint32_t) {
  return 0;
}

int RasterSourcePlaneBlit(const RasterContext*, RasterBitmap*, const RasterRect*,
                          const RasterBitmap*, const RasterRect*, uint32_t) {
  return 0;
}

BlitSpanFn RasterSelectDestPlaneSpan(const RasterBitmap*) { return nullptr; }
