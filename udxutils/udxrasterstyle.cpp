// Fill styles of the raster device's context.
#include "udxutils/udxrasterstyle.h"

#include "raster/rbcontext.h"
#include "raster/rbfill.h"

// Both setters rewrite the fill object the context already holds, through RasterResetFill, and
// return its result; a context with no fill object gives 0.
int UdxRasterStyleUniform(RasterContext* context, const ColourRecord* colour, int fillRule) {
  if (!context || !context->fill || !colour) return 0;
  return RasterResetFill(context->fill, FILL_UNIFORM, 0, 1, colour, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr,
                         nullptr, fillRule);
}

// Outline passes no colour, so unlike the uniform style it needs none.
int UdxRasterStyleOutline(RasterContext* context, int fillRule) {
  if (!context || !context->fill) return 0;
  return RasterResetFill(context->fill, FILL_OUTLINE, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr,
                         nullptr, fillRule);
}
