// Defaults of the GDI devices' parameter record.
#include "gdiutils/gduparams.h"

#include <cstring>

// Zeroes the caller's whole record before setting the non-zero defaults, so a field not named here
// starts as 0 or null; surface and colourContext are stored unchecked.
BOOL UdxGdiParamsInit(UdxGdiParams* params, DrawSurface* surface, PaletteContext* colourContext) {
  if (!params) return 0;
  std::memset(params, 0, sizeof(*params));
  params->surface = surface;
  params->colourContext = colourContext;
  params->outlineDetail = 1;
  params->flattenLevel = 1;
  params->miterLimit = 45000000;
  params->fillClipping = 3;
  params->fountainSteps = 50;
  params->polyFillMode = 1;
  return 1;
}
