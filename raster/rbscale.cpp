// The smooth scaled blit.  Not built yet: a scaled blit that asks for
// smooth resampling returns 0 and writes nothing (a context of quality 1,
// or none, takes the nearest-neighbour path instead).
#include "raster/rbrows.h"

int RasterScaledBlitRows(const RasterContext*, RasterBitmap*, const RasterRect*,
                         const RasterBitmap*, const RasterRect*, uint32_t, int, RasterRowKind,
                         BlitSpanFn) {
  return 0;
}
