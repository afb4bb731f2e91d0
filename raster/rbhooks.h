// Calls the raster engine makes into neighbours that are built beside it:
// the colour library's conversions, and a blit that stands in for the
// engine's own.  Each entry may be
// set at start-up.  An empty colour entry goes to the colour library once it
// is part of the build (ClrConvert, ClrCmsCmykToRgbRows, ClrCmsRgbToCmykRows);
// without it an empty entry gives the "nothing done" answer listed with it.
// An empty blit entry runs RasterBlit.
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

struct RasterHooks {
  // Converts a colour into the target colour model, writing the whole record.
  // Empty (and no colour library): the out record becomes model 0, palette
  // kind 5, all components 0.
  void (*convert)(ColourRecord* out, int model, const ColourRecord* in);
  // Rows of CMYK pixels into rows of RGB pixels (blue, green, red); `cms`
  // is the colour library's transform set or null.  Empty (and no colour
  // library): returns 0 and writes nothing.
  int (*cmykToRgbRows)(void* cms, uint8_t* rgb, const uint8_t* cmyk, int width, int rows);
  // Rows of RGB pixels (blue, green, red) into rows of CMYK pixels.
  // Empty (and no colour library): returns 0 and writes nothing.
  int (*rgbToCmykRows)(void* cms, uint8_t* cmyk, const uint8_t* rgb, int width, int rows);
  // Stands in for the engine's own blit (tests and callers that route
  // blits elsewhere).  Empty: RasterBlit.
  int (*blit)(RasterContext* context, RasterBitmap* target, int x, int y, int width, int height,
              RasterBitmap* source, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
              int operation);
};

// Installs the table (copied); null empties every entry.
void RasterSetHooks(const RasterHooks* hooks);
const RasterHooks& RasterGetHooks();

// The calls the engine makes through the table.  The conversion copies a
// colour that is already in the target model without calling anything.
void RasterHookConvert(ColourRecord* out, int model, const ColourRecord* in);
int RasterHookCmykToRgbRows(void* cms, uint8_t* rgb, const uint8_t* cmyk, int width, int rows);
int RasterHookRgbToCmykRows(void* cms, uint8_t* cmyk, const uint8_t* rgb, int width, int rows);
int RasterHookBlit(RasterContext* context, RasterBitmap* target, int x, int y, int width, int height,
                   RasterBitmap* source, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
               int operation);
