// Stand-ins for the style fills, the coverage painter and the ellipse until
// their own files land: each answers 0 and paints nothing.
#include "raster/rbdraw.h"

int RasterFillBitmapWithStyle(RasterContext*, RasterBitmap*) { return 0; }

int RasterPaintCoverage(RasterContext*, RasterBitmap*, int, int, int, int, const RasterPlane*, int,
                        int, const ColourRecord*) {
  return 0;
}

int RasterEllipse(RasterContext*, RasterBitmap*, int, int) { return 0; }
