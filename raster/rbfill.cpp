// Fill styles: creation, refilling and the stop accessors.
#include "raster/rbfill.h"

#include <cstring>

#include "raster/rbengine.h"

namespace {

// Creates and refills fill styles, and reads or changes their stops and midpoint. Creation clears
// a new block, sets defaults and then runs the same storing step as a refill, which writes only
// the fields the type uses plus the common ones. Whatever that step skips therefore holds a
// default in a new style and the earlier value in a refilled one. The stop accessors accept only
// indexes below the stored stop count.
ColourRecord RgbBlack() {
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = PAL_TYPE_CUSTOM;
  return c;
}

// The value is unsigned, so only the top needs a limit; a negative number passed by a caller
// arrives as a huge one and becomes 100.
uint32_t Percent(uint32_t v) { return v > 100 ? 100 : v; }

// The steps shared by creation and refilling, after the type is stored.
void StoreFields(FillStyle* s, int32_t stepCount, uint32_t stopCount,
                 const ColourRecord* stopColours, const uint32_t* stopPositions,
                 const ColourRecord* startColour, const ColourRecord* endColour, int32_t angle,
                 uint32_t centreX, uint32_t centreY, uint32_t edgePad, RasterBitmap* pattern,
                 FillPatternCallback callback, int32_t fillRule) {
  // A field outside the chosen case is left alone: refilling a radial style as linear keeps its
  // old centre. The centres are limited to 100, but edgePad is stored as given.
  switch (s->type) {
    case FILL_LINEAR:
      s->angle = angle;
      s->edgePad = edgePad;
      break;
    case FILL_RADIAL:
    case FILL_SQUARE:
      s->edgePad = edgePad;
      s->centreX = Percent(centreX);
      s->centreY = Percent(centreY);
      break;
    case FILL_CONICAL:
      s->angle = angle;
      s->centreX = Percent(centreX);
      s->centreY = Percent(centreY);
      break;
    case FILL_PATTERN:
      s->pattern = pattern;
      break;
    default:
      break;
  }
  s->fillRule = fillRule;
  // A null colour means black at creation, where the default was just set, and no change on a
  // refill.
  if (startColour) s->startColour = *startColour;
  if (endColour) s->endColour = *endColour;
  s->stepCount = stepCount;
  s->callback = callback;
  // Entries past a smaller new count keep their old data but can no longer be reached through the
  // accessors.
  s->stopCount = stopCount;
  for (uint32_t i = 0; i < stopCount; ++i) {
    s->stops[i] = stopColours[i];
    s->stopPositions[i] = stopPositions ? stopPositions[i] : i;
  }
}

}  // namespace

FillStyle* RasterCreateFill(uint32_t type, int32_t stepCount, uint32_t stopCount,
                            const ColourRecord* stopColours, const uint32_t* stopPositions,
                            const ColourRecord* startColour, const ColourRecord* endColour,
                            int32_t angle, uint32_t centreX, uint32_t centreY, uint32_t edgePad,
                            RasterBitmap* pattern, FillPatternCallback callback, int32_t fillRule) {
  // The stops live in fixed arrays inside the style, so the count is checked before anything is
  // allocated or copied.
  if (stopCount > kFillMaxStops || (stopCount && !stopColours)) return nullptr;
  auto* s = static_cast<FillStyle*>(RasterAlloc(sizeof(FillStyle)));
  if (!s) return nullptr;
  // RasterAlloc doesn't clear its block. This also zeroes callbackUser, which neither creation nor
  // refilling sets.
  std::memset(s, 0, sizeof *s);
  s->type = type;
  s->midPoint = 50;
  // The defaults must come before StoreFields, which replaces them only when colours are given.
  s->startColour = RgbBlack();
  s->endColour = RgbBlack();
  StoreFields(s, stepCount, stopCount, stopColours, stopPositions, startColour, endColour, angle,
              centreX, centreY, edgePad, pattern, callback, fillRule);
  return s;
}

int RasterResetFill(FillStyle* style, uint32_t type, int32_t stepCount, uint32_t stopCount,
                    const ColourRecord* stopColours, const uint32_t* stopPositions,
                    const ColourRecord* startColour, const ColourRecord* endColour, int32_t angle,
                    uint32_t centreX, uint32_t centreY, uint32_t edgePad, RasterBitmap* pattern,
                    FillPatternCallback callback, int32_t fillRule) {
  if (!style || stopCount > kFillMaxStops || (stopCount && !stopColours)) return 0;
  // StoreFields chooses its fields by the stored type, so the new type has to be in place first.
  // The midpoint survives a refill.
  style->type = type;
  StoreFields(style, stepCount, stopCount, stopColours, stopPositions, startColour, endColour,
              angle, centreX, centreY, edgePad, pattern, callback, fillRule);
  return 1;
}

int RasterFreeFill(FillStyle* style) {
  RasterFreeBlock(style);
  return 1;
}

void RasterSetFillStop(ColourRecord* previous, FillStyle* style, const ColourRecord* colour,
                       uint32_t index) {
  // Marked before the checks, so a caller can tell a refused call by the model that remains.
  if (previous) previous->model = CLR_MODEL_NONE;
  if (!style || !colour || index >= style->stopCount) return;
  // previous is written before colour is read, so the two must be different records.
  if (previous) *previous = style->stops[index];
  style->stops[index] = *colour;
}

void RasterGetFillStop(ColourRecord* out, const FillStyle* style, uint32_t index) {
  // On a bad index out stays as it was, with no marking as in RasterSetFillStop.
  if (out && style && index < style->stopCount) *out = style->stops[index];
}

// The 64-bit result keeps -1 apart from every 32-bit position, including 4294967295.
int64_t RasterGetFillStopPosition(const FillStyle* style, uint32_t index) {
  if (!style || index >= style->stopCount) return -1;
  return style->stopPositions[index];
}

int64_t RasterSetFillStopPosition(FillStyle* style, uint32_t position, uint32_t index) {
  if (!style || index >= style->stopCount) return -1;
  uint32_t previous = style->stopPositions[index];
  // Neither the range nor the order relative to neighbouring stops is checked.
  style->stopPositions[index] = position;
  return previous;
}

int RasterSetFillMidpoint(FillStyle* style, int percent) {
  if (!style) return 50;
  int previous = style->midPoint;
  style->midPoint = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  return previous;
}
