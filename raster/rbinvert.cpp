// Invert and inverted copy (operations 6 and 17).  Not built yet: the
// family refuses, so such a blit returns 0 and writes nothing.
#include "raster/rbfamily.h"

int RasterInvertBlit(const RasterContext*, RasterBitmap*, const RasterRect*, const RasterBitmap*,
                     const RasterRect*, uint32_t) {
  return 0;
}
