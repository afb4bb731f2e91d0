// RasterContext: what a drawing call needs besides its target bitmap:
// colours, fill style and nib, how pixels merge, dithering and resampling,
// the logical-to-bitmap mapping, the current position and progress.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "raster/rbtypes.h"

// Progress callback: (done, total, data); nonzero to go on, zero to stop.
typedef int (*RasterProgressProc)(uint32_t done, uint32_t total, void* data);

// Mapping of one axis (see raster/rbrect.h).
struct RasterAxisMap {
  int32_t logicalExtent;
  int32_t bitmapExtent;
  int32_t scaleCase;
  double logicalPerBitmap;
  double bitmapPerLogical;
  int32_t logicalOrigin;
  int32_t bitmapOrigin;
};

struct RasterContext {
  BrushNib* nib;               // owned
  RasterScratchShape* scratch; // owned
  ColourRecord drawColour;     // default RGB 0, 0, 200
  ColourRecord secondColour;   // default RGB 255, 255, 0; lines and outlines
  int32_t ditherMode;          // default 3
  int32_t quality;             // default 1; 2 asks for smooth resampling
  int32_t mergeMode;           // default 0, replace
  int32_t displayRop;          // default 1, copy
  int32_t antialias;           // default 0; set by the owner, no accessor
  uint8_t opacity;             // default 255
  FillStyle* fill;             // owned; by default outline only
  RasterPoint position;        // current position in bitmap pixels
  RasterAxisMap x;
  RasterAxisMap y;
  RasterProgressProc progress; // set by the owner; borrowed
  void* progressData;
};

// A new context with the defaults; null when the block cannot be allocated
// (a failed default fill leaves the fill null).
RasterContext* RasterCreateContext();
// Frees the nib, the scratch shape, the fill style and the block.  1, also
// for null.
int RasterFreeContext(RasterContext* context);

// Accessors: setters return the previous value; the value returned without
// a context is given in brackets.
BrushNib* RasterSetContextNib(RasterContext* context, BrushNib* nib);  // [null]
BrushNib* RasterGetContextNib(const RasterContext* context);           // [null]
void RasterSwapDrawColour(ColourRecord* previous, RasterContext* context, const ColourRecord* colour);
void RasterSwapSecondColour(ColourRecord* previous, RasterContext* context,
                            const ColourRecord* colour);
void RasterGetDrawColour(ColourRecord* out, const RasterContext* context);
void RasterGetSecondColour(ColourRecord* out, const RasterContext* context);
int RasterSetOpacity(RasterContext* context, int value);        // [255]
int RasterGetOpacity(const RasterContext* context);             // [255]
int RasterSetTransparency(RasterContext* context, int value);   // [0]
int RasterGetTransparency(const RasterContext* context);        // [0]
int RasterSetDisplayRop(RasterContext* context, int value);     // [0]
int RasterGetDisplayRop(const RasterContext* context);          // [0]
int RasterSetMergeMode(RasterContext* context, int value);      // [0]
int RasterGetMergeMode(const RasterContext* context);           // [0]
int RasterSetQuality(RasterContext* context, int value);        // [0]
int RasterGetQuality(const RasterContext* context);             // [0]
int RasterSetDitherMode(RasterContext* context, int value);     // [-1]
FillStyle* RasterSetFillStyle(RasterContext* context, FillStyle* fill);  // [null]
FillStyle* RasterGetFillStyle(const RasterContext* context);             // [null]
// Stores the extents and recomputes both axes; true only when neither axis
// has a zero extent (the values are stored in any case).  [0]
int RasterSetMapping(RasterContext* context, int logicalX, int logicalY, int bitmapX, int bitmapY);
void RasterGetMapping(const RasterContext* context, int* logicalX, int* logicalY, int* bitmapX,
                      int* bitmapY);
void RasterSetLogicalOrigin(RasterPoint* previous, RasterContext* context, const RasterPoint* point);
void RasterSetBitmapOrigin(RasterPoint* previous, RasterContext* context, const RasterPoint* point);
void RasterGetLogicalOrigin(RasterPoint* out, const RasterContext* context);
void RasterGetBitmapOrigin(RasterPoint* out, const RasterContext* context);
// Copies the extents (recomputing cases and ratios) and both origins.  [0]
int RasterCopyMapping(RasterContext* target, const RasterContext* source);
// The current position becomes the logical point mapped to pixels.  [0]
int RasterSetPosition(RasterContext* context, const RasterPoint* point);
void RasterGetPosition(RasterPoint* out, const RasterContext* context);

// The colour model of a bitmap type: 1 and 10 RGB (5), 3 CMYK 0-255 (3),
// 4 HSB (6), 5 grey (9), 6 black and white (8); 0 for other types.
int RasterModelOfType(int type);
// A colour in the model of a bitmap's type (copied when it is already in
// it); the out colour is left alone for other types.
void RasterColourForBitmap(ColourRecord* out, const RasterBitmap* bitmap, const ColourRecord* colour);

// Progress of one operation's row loop.
struct ProgressTracker {
  uint32_t countdown;  // rows until the next report
  uint32_t chunk;      // rows counted by the next report
  uint32_t done;
  uint32_t step;
  uint32_t total;
  int32_t active;
  RasterProgressProc callback;
  void* data;
};

// Nested operations divide the enclosing range; units of 1/128 of a part.
struct ProgressScope {
  uint32_t base;
  uint32_t range;
  uint32_t end;
  void* enclosingData;
  RasterProgressProc enclosingCallback;
};

// Starts a tracker for total rows: inactive without a context or callback;
// reports come every total / 20 rows (at least 1), the first after the rows
// left over.
void RasterProgressBegin(ProgressTracker* tracker, const RasterContext* context, uint32_t total);
// Counts one row before it is processed; 0 when the callback asked to stop.
inline int RasterProgressTick(ProgressTracker* tracker) {
  if (!tracker->active) return 1;
  if (--tracker->countdown != 0) return 1;
  tracker->done += tracker->chunk;
  tracker->chunk = tracker->countdown = tracker->step;
  return tracker->callback(tracker->done, tracker->total, tracker->data) != 0;
}
void RasterProgressPushScope(ProgressScope* scope, RasterContext* context, uint32_t firstPart,
                             uint32_t whole);
int RasterProgressScopeCallback(uint32_t done, uint32_t total, void* scope);
void RasterProgressNextPart(ProgressScope* scope, uint32_t part);
void RasterProgressLastPart(ProgressScope* scope);
void RasterProgressPopScope(ProgressScope* scope, RasterContext* context);
