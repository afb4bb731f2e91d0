// The output operations of the metafile generator: they turn the
// generator's objects into records by calling the entries of a callback
// table (the client's, or the built-in text client), converting drawing
// units to file units, colours to the record form, and writing the current
// style (outline and fill records) before every object.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "players/bmfformat.h"

struct BmfGenerator;
struct ColourRecord;
struct FillRecord;
struct ImageObject;
struct OutlineRecord;

// The paint and font of a text object.
struct BmfTextStyle {
  const FillRecord* fill;
  const OutlineRecord* outline;
  int font;  // FontHandle of the font manager
};

// The 19 operations, in their fixed order.  Each takes the generator first
// and the generator's self pointer last, and answers 1 for success or -1.
struct BmfOutputOps {
  int (*beginDocument)(BmfGenerator* g, const int32_t* extent /* x-min y-min x-max y-max, or null */, void* self);
  int (*endDocument)(BmfGenerator* g, void* self);
  int (*mapping)(BmfGenerator* g, int32_t unitsPerInch, void* self);
  int (*outlineValue)(BmfGenerator* g, int32_t value, void* self);
  int (*vectorFillBegin)(BmfGenerator* g, const FillRecord* fill, void* self);
  int (*vectorFillEnd)(BmfGenerator* g, void* self);
  int (*groupBegin)(BmfGenerator* g, void* self);
  int (*groupEnd)(BmfGenerator* g, void* self);
  int (*path)(BmfGenerator* g, int32_t count, const POINT* points, const BYTE* types, const FillRecord* fill,
              const OutlineRecord* outline, void* self);
  // depth: 1, 8 or 24 as written (the caller chose it).
  int (*bitmap)(BmfGenerator* g, const RECT* rect, ImageObject* image, int32_t compressed, int32_t binary,
                int32_t depth, void* self);
  int (*monoBitmap)(BmfGenerator* g, const RECT* rect, ImageObject* image, int32_t compressed, int32_t binary,
                    const FillRecord* fill, const OutlineRecord* outline, void* self);
  // values: alignment and the three further values.
  int (*textLine)(BmfGenerator* g, const BmfTextStyle* style, int32_t x, int32_t y, int32_t size, int32_t angle,
                  const int32_t* values, const char* text, void* self);
  int (*textChars)(BmfGenerator* g, const BmfTextStyle* style, int32_t size, const RECT* bounds, const char* text,
                   const int32_t* angles, const POINT* positions, void* self);
  int (*ellipse)(BmfGenerator* g, const FillRecord* fill, const OutlineRecord* outline, int32_t cx, int32_t cy,
                 int32_t width, int32_t height, int32_t startAngle, int32_t endAngle, int32_t kind,
                 int32_t rotation, void* self);
  int (*rectangle)(BmfGenerator* g, const FillRecord* fill, const OutlineRecord* outline, int32_t cx, int32_t cy,
                   int32_t width, int32_t height, int32_t radius, int32_t angle, void* self);
  int (*textBegin)(BmfGenerator* g, const RECT* bounds, void* self);
  int (*textEnd)(BmfGenerator* g, void* self);
  int (*textBox)(BmfGenerator* g, const BmfTextStyle* style, const POINT* corners /* 4 */, const char* text,
                 void* self);
  int (*character)(BmfGenerator* g, const BmfTextStyle* style, int32_t x, int32_t y, int32_t size, int32_t angle,
                   int32_t code, void* self);
};

// Stores a result of a table entry and returns it.
uint16_t BmfSetLastResult(uint16_t result);
uint16_t BmfGetLastResult();
// The table the operations call.
void BmfSetClientTable(const BmfCallbackTable* table);
const BmfCallbackTable* BmfGetClientTable();
// The operations; without a client (null marker) the built-in text client
// is installed on the context, an mmio stream.
const BmfOutputOps* BmfGetOutputOps(void* context, const void* clientMarker);

// Conversions.
inline int32_t BmfDesignToFile(int32_t value) { return value / kBmfDrawingUnitsPerFileUnit; }
inline int32_t BmfAngleToFile(int32_t millionths) { return millionths / kBmfAngleFactor; }
// A colour in the record form: C, M, Y, K of 0 to 255 (common grey moved to
// black), and for a spot colour its ink's name (at most 32 characters) and
// tint; other colours give an empty name and tint 0.
void BmfColourToRecord(const ColourRecord* colour, int32_t cmyk[4], char ink[33], int32_t* tint);
