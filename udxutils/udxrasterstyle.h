// The raster engine's fill styles as the raster device sets them, kept
// apart because the engine's fill-style numbers and the drawing
// interface's fill types share their names.
#pragma once

#include "color/clrmodel.h"
#include "raster/rbtypes.h"

// The context's style becomes uniform in the colour under the fill rule
// (1 nonzero winding, else even-odd); 0 when it cannot be set.
int UdxRasterStyleUniform(RasterContext* context, const ColourRecord* colour, int fillRule);
// The context's style becomes outline only (lines in the second colour).
int UdxRasterStyleOutline(RasterContext* context, int fillRule);
