// Tinted and transformed copies of fill and outline records.
#include "udxutils/udxrecords.h"

#include <cstring>

#include "color/clreffect.h"
#include "color/clrfount.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"

namespace {

// Stops lie one after another from FOUNT_OFF_COLOURS, each a stored colour followed by its
// position.
uint8_t* Stop(FillRecord* f, int i) { return f->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i; }
const uint8_t* Stop(const FillRecord* f, int i) { return f->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i; }

// Passes the stored colour at p through the list.  A colour the list fails
// on is left as it was.
void TintStored(uint8_t* p, ColourEffectList* list) {
  ColourRecord in, out;
  ClrRecordLoad(&in, p);
  if (ClrFxListApplyToDeviceColour(list, &in, &out)) ClrRecordStore(&out, p);
}

// Samples the fountain into 20 colours through the colour library; false
// when that fails.
bool SampleFountain(const FillRecord* fill, ColourRecord* out) {
  int n = FountainColourCount(fill);
  if (n < 1) return false;
  FountainStop stops[kFountainMaxColours];
  for (int i = 0; i < n; ++i) {
    ClrRecordLoad(&stops[i].colour, Stop(fill, i));
    stops[i].position = static_cast<int16_t>(GduGetI32(Stop(fill, i) + FOUNT_OFF_STOP_POSITION));
  }
  FountainFill f;
  f.steps = 0;  // the count asked below
  f.blend = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_BLEND));
  f.midFlag = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_BLENDOPTION));
  f.midPoint = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_MIDPOINT));
  f.stopCount = static_cast<int16_t>(n);
  f.stops = stops;
  HmHandle block = 0;
  if (!ClrFountainColours(0, &f, kUdxTintFountainStops, &block) || !block) return false;
  const auto* colours = static_cast<const ColourRecord*>(HmLock(block, 2));
  int have = static_cast<int>(HmGetSize(block) / sizeof(ColourRecord));
  bool ok = colours && have >= 1;
  // When the library returns fewer than 20 colours the last one is repeated: with 15, entries 15
  // to 19 all take colour 14. They are copied out before the block is freed.
  for (int i = 0; ok && i < kUdxTintFountainStops; ++i) out[i] = colours[i < have ? i : have - 1];
  HmFree(block);
  return ok;
}

}  // namespace

int32_t UdxFillDataSize(const FillRecord* fill) { return FillRecordSize(fill); }

void UdxCopyFill(FillRecord* destination, const FillRecord* source) { FillRecordCopyData(destination, source); }

// Each case copies the record first and then tints the colours inside the copy, except a sampled
// fountain, which is built anew. A colour the list fails on stays untinted and the call still
// returns 1.
int32_t UdxTintFill(const FillRecord* source, FillRecord* destination, ColourEffectList* list) {
  if (!source || !destination) return 0;
  switch (FillType(source)) {
    case FILL_UNIFORM:
      UdxCopyFill(destination, source);
      TintStored(destination->bytes + FILL_OFF_UNIFORM_COLOUR, list);
      return 1;
    case FILL_FOUNTAIN: {
      int mode = FillGetI16(source, FOUNT_OFF_BLEND);
      // Tinting the stops alone is used only for direct or custom blends with a channel-wise list.
      // Otherwise the colours between the stops would not follow from the tinted ends, so the
      // blend itself is sampled and each sample tinted.
      if ((mode != CLR_BLEND_DIRECT && mode != CLR_BLEND_CUSTOM) || !ClrFxListIsChannelWiseB(list)) {
        ColourRecord samples[kUdxTintFountainStops];
        if (!SampleFountain(source, samples)) return 0;
        // The header of the source, then 20 custom stops (the last at 100).
        FillRecord copy;
        // Built in a local record, so the destination is written only after sampling has succeeded
        // and the source has been read.
        std::memset(&copy, 0, sizeof copy);
        std::memcpy(copy.bytes, source->bytes, FOUNT_OFF_COLOURS);
        FillSetI16(&copy, FOUNT_OFF_BLEND, CLR_BLEND_CUSTOM);
        FillSetI16(&copy, FOUNT_OFF_COLOURCOUNT, kUdxTintFountainStops);
        for (int i = 0; i < kUdxTintFountainStops; ++i) {
          ColourRecord tinted;
          if (!ClrFxListApplyToDeviceColour(list, &samples[i], &tinted)) tinted = samples[i];
          ClrRecordStore(&tinted, Stop(&copy, i));
          // Positions run 0, 5, 10 up to 90 for stop 18; the last is set to 100 instead of 95 so
          // that the fountain reaches its end.
          GduPutI32(Stop(&copy, i) + FOUNT_OFF_STOP_POSITION, i == kUdxTintFountainStops - 1 ? 100 : i * 5);
        }
        // The size is taken after the count of 20 was stored, because the record's length comes
        // from its own contents.
        std::memcpy(destination->bytes, copy.bytes, static_cast<size_t>(FillRecordSize(&copy)));
        return 1;
      }
      UdxCopyFill(destination, source);
      for (int i = 0; i < FountainColourCount(destination); ++i) TintStored(Stop(destination, i), list);
      return 1;
    }
    case FILL_POSTSCRIPT:
    case FILL_COLORBITMAP:
    case FILL_VECTOR:
    case FILL_TEXTURE:
      UdxCopyFill(destination, source);
      return 1;
    case FILL_MONOBITMAP1:
    case FILL_MONOBITMAP2:
      UdxCopyFill(destination, source);
      TintStored(destination->bytes + FILL_OFF_MONO_FOREGROUND, list);
      TintStored(destination->bytes + FILL_OFF_MONO_BACKGROUND, list);
      return 1;
    default:
      // Only the type word is written; the other bytes of the destination keep their earlier
      // contents.
      FillSetI16(destination, FILL_OFF_TYPE, FILL_NONE);
      return 1;
  }
}

// Other fill types, and any fill with a null matrix, come out as plain copies.
int32_t UdxTransformFill(const FillRecord* source, FillRecord* destination, const XfMatrix* matrix) {
  if (!source || !destination) return 0;
  UdxCopyFill(destination, source);
  int type = FillType(destination);
  if (matrix && (type == FILL_MONOBITMAP1 || type == FILL_COLORBITMAP || type == FILL_VECTOR || type == FILL_TEXTURE)) {
    // Transforming the origin along with the cell corner lets the subtraction cancel the
    // translation. With a scale of 2 and an offset of 10, a 30 by 40 cell gives (10, 10) and (70,
    // 90), so 60 by 80.
    POINT p[2] = {{0, 0}, {FillGetI32(destination, FILL_OFF_CELL_WIDTH), FillGetI32(destination, FILL_OFF_CELL_HEIGHT)}};
    XfTransformPoints(p, matrix, 2);
    // The difference is taken in 64 bits because two 32-bit coordinates of opposite sign can
    // overflow when subtracted.
    FillSetI32(destination, FILL_OFF_CELL_WIDTH, static_cast<int32_t>(static_cast<int64_t>(p[1].x) - p[0].x));
    FillSetI32(destination, FILL_OFF_CELL_HEIGHT, static_cast<int32_t>(static_cast<int64_t>(p[1].y) - p[0].y));
  }
  return 1;
}

int32_t UdxTintOutline(const OutlineRecord* source, OutlineRecord* destination, ColourEffectList* list) {
  if (!source || !destination) return 0;
  *destination = *source;
  ColourRecord out;
  // The result goes to a separate record, so a failed effect leaves the copied colour in place.
  if (ClrFxListApplyToDeviceColour(list, &source->colour, &out)) destination->colour = out;
  return 1;
}

int32_t UdxTransformOutline(const OutlineRecord* source, OutlineRecord* destination, const XfMatrix* matrix) {
  if (!source || !destination) return 0;
  *destination = *source;
  // An outline marked as none is returned as copied. For the others the scaled flag is set even
  // when no matrix is given.
  if (source->flags & OUTLINE_NONE) return 1;
  destination->flags = static_cast<uint16_t>(destination->flags | OUTLINE_SCALED);
  if (matrix) XfConcat(&destination->penMatrix, matrix);
  return 1;
}

// The record is cleared before the colour is read, so the colour must not point into the same
// fill.
void UdxUniformFill(FillRecord* fill, const ColourRecord* colour) {
  *fill = FillRecord{};
  FillSetI16(fill, FILL_OFF_TYPE, FILL_UNIFORM);
  uint8_t stored[kColourRecordBytes];
  ClrRecordStore(colour, stored);
  for (int i = 0; i < kColourRecordBytes; ++i) fill->bytes[FILL_OFF_UNIFORM_COLOUR + i] = stored[i];
  // The trailing data starts right behind the 12-byte colour at offset 4 and fills bytes 16 to 29.
  FillSetI16(fill, 16, 0);
  FillSetI32(fill, 18, 0);
  FillSetI32(fill, 22, 450);
  FillSetI16(fill, 26, 60);
  FillSetI16(fill, 28, 0);
}
