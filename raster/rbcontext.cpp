// Drawing contexts: defaults, accessors, colours for bitmaps, progress.
#include "raster/rbcontext.h"

#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbhooks.h"
#include "raster/rbnib.h"
#include "raster/rbrect.h"

namespace {

// Channels are stored blue first, so Rgb(0, 0, 200) puts 200 in c[0] and leaves c[1] and c[2] at
// zero. The empty initialiser clears whatever other fields the record has.
ColourRecord Rgb(int red, int green, int blue) {
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = PAL_TYPE_CUSTOM;
  c.c[0] = static_cast<uint8_t>(blue);
  c.c[1] = static_cast<uint8_t>(green);
  c.c[2] = static_cast<uint8_t>(red);
  return c;
}

// Writes the extents and derives the case and both ratios from them in one step, so the four can't
// drift apart. The origins are left alone. RasterSetMapping reads a zero scaleCase as failure.
void SetAxis(RasterAxisMap& a, int logical, int bitmap) {
  a.logicalExtent = logical;
  a.bitmapExtent = bitmap;
  a.scaleCase = RasterScaleCase(logical, bitmap, &a.logicalPerBitmap, &a.bitmapPerLogical);
}

}  // namespace

RasterContext* RasterCreateContext() {
  auto* c = static_cast<RasterContext*>(RasterAlloc(sizeof(RasterContext)));
  if (!c) return nullptr;
  // Clearing the block leaves the nib, scratch shape, progress callback, position and both origins
  // at zero or null; the lines below set the remaining defaults.
  std::memset(c, 0, sizeof *c);
  c->drawColour = Rgb(0, 0, 200);
  c->secondColour = Rgb(255, 255, 0);
  c->ditherMode = 3;
  c->quality = 1;
  c->mergeMode = 0;
  c->displayRop = 1;
  c->antialias = 0;
  c->opacity = 255;
  SetAxis(c->x, 1, 1);
  SetAxis(c->y, 1, 1);
  // The default style only strokes; its centre values are not kept.
  const ColourRecord green = Rgb(0, 255, 0);
  const ColourRecord black = Rgb(0, 0, 0);
  c->fill = RasterCreateFill(FILL_OUTLINE, 1, 1, &green, nullptr, &black, &black, 0, 50, 50, 0,
                             nullptr, nullptr, 0);
  return c;
}

int RasterFreeContext(RasterContext* context) {
  if (!context) return 1;
  RasterFreeNib(context->nib);
  RasterFreeScratch(context->scratch);
  RasterFreeFill(context->fill);
  // The block goes last because the three owned pointers are read from it. The progress callback
  // and its data are borrowed and stay untouched.
  RasterFreeBlock(context);
  return 1;
}

// Exchanges the pointers and frees nothing. The context now owns the new nib and will free it with
// itself; the previous one passes back to the caller, who must free it or install it again.
BrushNib* RasterSetContextNib(RasterContext* context, BrushNib* nib) {
  if (!context) return nullptr;
  BrushNib* previous = context->nib;
  context->nib = nib;
  return previous;
}

BrushNib* RasterGetContextNib(const RasterContext* context) { return context ? context->nib : nullptr; }

namespace {

// A null colour makes this a plain read, and a null previous drops the old value. The old value is
// taken before the slot changes and written out last, so previous and colour may point to the same
// record.
void SwapColour(ColourRecord* previous, ColourRecord* slot, const ColourRecord* colour) {
  ColourRecord old = *slot;
  if (colour) *slot = *colour;
  if (previous) *previous = old;
}

}  // namespace

void RasterSwapDrawColour(ColourRecord* previous, RasterContext* context, const ColourRecord* colour) {
  if (!context) {
    // Without a context the given colour comes back as the previous one; with no colour either,
    // the out record keeps its contents.
    if (previous && colour) *previous = *colour;
    return;
  }
  SwapColour(previous, &context->drawColour, colour);
}

void RasterSwapSecondColour(ColourRecord* previous, RasterContext* context,
                            const ColourRecord* colour) {
  if (!context) {
    if (previous && colour) *previous = *colour;
    return;
  }
  SwapColour(previous, &context->secondColour, colour);
}

void RasterGetDrawColour(ColourRecord* out, const RasterContext* context) {
  if (out && context) *out = context->drawColour;
}

void RasterGetSecondColour(ColourRecord* out, const RasterContext* context) {
  if (out && context) *out = context->secondColour;
}

int RasterSetOpacity(RasterContext* context, int value) {
  if (!context) return 255;
  int previous = context->opacity;
  // Only the low eight bits are kept: 256 stores 0 and -1 stores 255.
  context->opacity = static_cast<uint8_t>(value);
  return previous;
}

int RasterGetOpacity(const RasterContext* context) { return context ? context->opacity : 255; }

int RasterSetTransparency(RasterContext* context, int value) {
  if (!context) return 0;
  int previous = 255 - context->opacity;
  // Transparency has no field of its own; it is the complement of opacity, so this changes what
  // RasterGetOpacity returns. The mask keeps the result within 0 to 255: a value of 300 becomes 44
  // and stores opacity 211.
  context->opacity = static_cast<uint8_t>(255 - (value & 0xFF));
  return previous;
}

int RasterGetTransparency(const RasterContext* context) {
  return context ? 255 - context->opacity : 0;
}

// Generates one setter for each int field. The last argument is what the setter returns without a
// context; the value is stored as given.
#define RASTER_INT_ACCESSORS(Name, field, none)                  \
  int RasterSet##Name(RasterContext* context, int value) {       \
    if (!context) return none;                                   \
    int previous = context->field;                               \
    context->field = value;                                      \
    return previous;                                             \
  }

RASTER_INT_ACCESSORS(DisplayRop, displayRop, 0)
RASTER_INT_ACCESSORS(MergeMode, mergeMode, 0)
RASTER_INT_ACCESSORS(Quality, quality, 0)
RASTER_INT_ACCESSORS(DitherMode, ditherMode, -1)
#undef RASTER_INT_ACCESSORS

int RasterGetDisplayRop(const RasterContext* context) { return context ? context->displayRop : 0; }
int RasterGetMergeMode(const RasterContext* context) { return context ? context->mergeMode : 0; }
int RasterGetQuality(const RasterContext* context) { return context ? context->quality : 0; }

FillStyle* RasterSetFillStyle(RasterContext* context, FillStyle* fill) {
  if (!context) return nullptr;
  // Ownership moves as with the nib: the old style goes back to the caller unfreed, and the new
  // one will be freed with the context.
  FillStyle* previous = context->fill;
  context->fill = fill;
  return previous;
}

FillStyle* RasterGetFillStyle(const RasterContext* context) { return context ? context->fill : nullptr; }

int RasterSetMapping(RasterContext* context, int logicalX, int logicalY, int bitmapX, int bitmapY) {
  if (!context) return 0;
  SetAxis(context->x, logicalX, bitmapX);
  SetAxis(context->y, logicalY, bitmapY);
  return context->x.scaleCase != 0 && context->y.scaleCase != 0;
}

// Each out pointer is optional. Without a context none of them is written.
void RasterGetMapping(const RasterContext* context, int* logicalX, int* logicalY, int* bitmapX,
                      int* bitmapY) {
  if (!context) return;
  if (logicalX) *logicalX = context->x.logicalExtent;
  if (logicalY) *logicalY = context->y.logicalExtent;
  if (bitmapX) *bitmapX = context->x.bitmapExtent;
  if (bitmapY) *bitmapY = context->y.bitmapExtent;
}

void RasterSetLogicalOrigin(RasterPoint* previous, RasterContext* context, const RasterPoint* point) {
  if (!context || !point) return;
  // Both old coordinates are saved before either is replaced, and previous is written last, so it
  // may be the same record as point. The ratios do not depend on the origins and need no update.
  RasterPoint old{context->x.logicalOrigin, context->y.logicalOrigin};
  context->x.logicalOrigin = point->x;
  context->y.logicalOrigin = point->y;
  if (previous) *previous = old;
}

void RasterSetBitmapOrigin(RasterPoint* previous, RasterContext* context, const RasterPoint* point) {
  if (!context || !point) return;
  RasterPoint old{context->x.bitmapOrigin, context->y.bitmapOrigin};
  context->x.bitmapOrigin = point->x;
  context->y.bitmapOrigin = point->y;
  if (previous) *previous = old;
}

void RasterGetLogicalOrigin(RasterPoint* out, const RasterContext* context) {
  if (out && context) *out = RasterPoint{context->x.logicalOrigin, context->y.logicalOrigin};
}

void RasterGetBitmapOrigin(RasterPoint* out, const RasterContext* context) {
  if (out && context) *out = RasterPoint{context->x.bitmapOrigin, context->y.bitmapOrigin};
}

int RasterCopyMapping(RasterContext* target, const RasterContext* source) {
  if (!target || !source) return 0;
  // The result is ignored: zero extents are copied like others, so the 1 returned below says only
  // that both contexts were given.
  RasterSetMapping(target, source->x.logicalExtent, source->y.logicalExtent,
                   source->x.bitmapExtent, source->y.bitmapExtent);
  target->x.logicalOrigin = source->x.logicalOrigin;
  target->y.logicalOrigin = source->y.logicalOrigin;
  target->x.bitmapOrigin = source->x.bitmapOrigin;
  target->y.bitmapOrigin = source->y.bitmapOrigin;
  return 1;
}

int RasterSetPosition(RasterContext* context, const RasterPoint* point) {
  if (!context || !point) return 0;
  // The point is converted with the mapping in force now and kept in pixels. A later mapping
  // change leaves the pixel where it is but alters the logical point RasterGetPosition reports, so
  // set the mapping first.
  RasterLogicalToBitmap(&context->position, context, point);
  return 1;
}

void RasterGetPosition(RasterPoint* out, const RasterContext* context) {
  if (out && context) RasterBitmapToLogical(out, context, &context->position);
}

int RasterModelOfType(int type) {
  switch (type) {
    case RASTER_RGB:
    // Paletted bitmaps share the RGB model because their palette entries are RGB triples.
    case RASTER_PALETTED: return CLR_MODEL_RGB;
    case RASTER_CMYK: return CLR_MODEL_CMYK255;
    case RASTER_HSB: return CLR_MODEL_HSB;
    case RASTER_GREY: return CLR_MODEL_GREY;
    case RASTER_MONO: return CLR_MODEL_BW;
    default: return 0;
  }
}

void RasterColourForBitmap(ColourRecord* out, const RasterBitmap* bitmap, const ColourRecord* colour) {
  if (!out || !bitmap || !colour) return;
  int model = RasterModelOfType(bitmap->type);
  if (!model) return;
  RasterHookConvert(out, model, colour);
}

void RasterProgressBegin(ProgressTracker* tracker, const RasterContext* context, uint32_t total) {
  // A cleared tracker is inactive, and RasterProgressTick then answers 1 at once, so row loops can
  // tick without testing for a callback.
  std::memset(tracker, 0, sizeof *tracker);
  if (!context || !context->progress) return;
  tracker->active = 1;
  tracker->callback = context->progress;
  tracker->data = context->progressData;
  tracker->total = total;
  tracker->step = total / 20 ? total / 20 : 1;
  uint64_t twenty = 20ull * tracker->step;
  // The remainder goes into the first report so that the last one lands on the total. For 107 rows
  // the step is 5 and the first report comes after 7 rows, then 20 more follow at 12, 17 and so on
  // up to 107. For 7 rows the step is 1 and each row reports.
  tracker->countdown = total > twenty ? static_cast<uint32_t>(total - twenty) : tracker->step;
  tracker->chunk = tracker->countdown;
}

void RasterProgressPushScope(ProgressScope* scope, RasterContext* context, uint32_t firstPart,
                             uint32_t whole) {
  // A scope left cleared counts as not pushed: its null enclosing callback makes the pop do
  // nothing.
  std::memset(scope, 0, sizeof *scope);
  if (!context || !context->progress) return;
  scope->base = 0;
  scope->range = firstPart * 128;
  scope->end = whole * 128;
  // The enclosing pair must be saved before the context's own fields are redirected to this scope.
  // The context then holds the scope's address, so the scope has to stay alive until it is popped.
  scope->enclosingCallback = context->progress;
  scope->enclosingData = context->progressData;
  context->progress = RasterProgressScopeCallback;
  context->progressData = scope;
}

int RasterProgressScopeCallback(uint32_t done, uint32_t total, void* data) {
  auto* scope = static_cast<ProgressScope*>(data);
  if (!scope || !scope->enclosingCallback) return 1;
  // Scales the nested progress into the current part. With base 0, range 384 and end 640, 100 of
  // 200 rows give 192 of 640. The product is formed in 64 bits so it can't wrap, and a zero total
  // reports the start of the part.
  uint32_t part = total ? static_cast<uint32_t>(static_cast<uint64_t>(scope->range) * done / total) : 0;
  // The enclosing answer is handed back unchanged, so a stop request reaches the innermost row
  // loop.
  return scope->enclosingCallback(scope->base + part, scope->end, scope->enclosingData);
}

// Moves the base past the whole previous part, however far its reports got.
void RasterProgressNextPart(ProgressScope* scope, uint32_t part) {
  scope->base += scope->range;
  scope->range = part * 128;
}

void RasterProgressLastPart(ProgressScope* scope) {
  scope->base += scope->range;
  // Takes all that is left, so the final report reaches the end exactly: after a first part of 3
  // in 5, base is 384 and range 256.
  scope->range = scope->end - scope->base;
}

// Scopes must be popped in the reverse order of pushing, since each restores the callback it
// found.
void RasterProgressPopScope(ProgressScope* scope, RasterContext* context) {
  if (!context || !context->progress || !scope->enclosingCallback) return;
  context->progress = scope->enclosingCallback;
  context->progressData = scope->enclosingData;
}
