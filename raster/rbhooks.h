// Calls the raster engine makes into neighbours that are built beside it:
// the colour library's conversions, and a blit that stands in for the
// engine's own.  Each entry may be
// set at start-up.  An empty colour entry goes to the colour library once it
// is part of the build (ClrConvert, ClrCmsCmykToRgbRows, ClrCmsRgbToCmykRows);
// without it an empty entry gives the "nothing done" answer listed with it.
// An empty blit entry runs RasterBlit.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "raster/rbtypes.h"

struct ImageObject;
struct XfMatrix;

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

// Calls the image output makes into the libraries above the engine (the
// path renderer, the device layer, the print manager), filled by those
// libraries when they start.  Each empty entry answers as for nothing done.
struct RasterOutputHooks {
  // GduFillPath (filled by GduStartup): fills the closed path on the
  // path-rendering target's device context with the fill record.  Empty: 0,
  // nothing drawn.
  int (*fillPath)(void* target, int count, const POINT* points, const BYTE* types, const void* fill,
                  const RECT* bounds);
  // GduClipPathFloat (filled by GduStartup): the weld of the path's parts
  // into the output arrays of the given capacity.  Empty: 0 (failed).
  int (*clipPathFloat)(const POINT* points, const BYTE* types, int count, int* bounds, int op,
                       POINT* outPoints, BYTE* outTypes, int capacity, int* outCount, int* ok);
  // UdxDrawBitmap (filled by UdxStartup): draws the image object on the
  // device placed by the matrix; `mono` asks for the white uniform fill and
  // black outline of one-bit pictures.  Empty: 100 (failed).
  int32_t (*drawBitmap)(void* device, int mono, ImageObject* object, int32_t kind,
                        const RECT* imageRect, const XfMatrix* matrix);
  // UdxDevice::InheritState (filled by UdxStartup).  Empty: 100.
  int32_t (*inheritState)(void* device, void* newDevice);
  // PmGetIniInt and PmGetIniIntDef (filled by the print manager).  Empty:
  // 0 and the default.
  int (*pmGetIniInt)(int ignored);
  int (*pmGetIniIntDef)(int key, int def);
  // The fill type of a fill record and, for a uniform fill, its colour
  // (filled by GduStartup).  Empty: 0 (no fill).
  int (*fillColour)(const void* fill, ColourRecord* out);
};
void RasterSetOutputHooks(const RasterOutputHooks* hooks);  // copied; null empties
const RasterOutputHooks& RasterGetOutputHooks();
int RasterHookFillPath(void* target, int count, const POINT* points, const BYTE* types,
                       const void* fill, const RECT* bounds);
int RasterHookClipPathFloat(const POINT* points, const BYTE* types, int count, int* bounds, int op,
                            POINT* outPoints, BYTE* outTypes, int capacity, int* outCount, int* ok);
int32_t RasterHookDrawBitmap(void* device, int mono, ImageObject* object, int32_t kind,
                             const RECT* imageRect, const XfMatrix* matrix);
int32_t RasterHookInheritState(void* device, void* newDevice);
int RasterHookPmGetIniInt(int ignored);
int RasterHookPmGetIniIntDef(int key, int def);
int RasterHookFillColour(const void* fill, ColourRecord* out);
