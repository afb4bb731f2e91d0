// Logical blit operations on stored bytes (operations 2-5).  Not built yet:
// each family refuses, so such a blit returns 0 and writes nothing.
#include "raster/rbfamily.h"

int RasterBlitAnd(const RasterContext*, RasterBitmap*, const RasterRect*, const RasterBitmap*,
                  const RasterRect*, uint32_t) {
  return 0;
}

int RasterBlitOr(const RasterContext*, RasterBitmap*, const RasterRect*, const RasterBitmap*,
                 const RasterRect*, uint32_t) {
  return 0;
}

int RasterBlitXor(const RasterContext*, RasterBitmap*, const RasterRect*, const RasterBitmap*,
                  const RasterRect*, uint32_t) {
  return 0;
}

int RasterBlitAndNot(const RasterContext*, RasterBitmap*, const RasterRect*, const RasterBitmap*,
                     const RasterRect*, uint32_t) {
  return 0;
}
