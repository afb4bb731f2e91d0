// In-place flips (operations 15 and 16).  Not built yet: each returns 0
// and leaves the bitmap as it was.
#include "raster/rbfamily.h"

int RasterFlipVertical(const RasterContext*, RasterBitmap*, const RasterRect*) { return 0; }

int RasterFlipHorizontal(const RasterContext*, RasterBitmap*, const RasterRect*) { return 0; }
