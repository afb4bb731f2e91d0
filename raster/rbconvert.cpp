// RasterConvertBitmap: the dispatch by source type, target type, palette
// depth and kind, and dither mode; the two steps out of CMYK; the threshold
// copy of grey into one bit; conversions to and from packed DIBs.
#include "raster/rbconvert.h"

#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbdither.h"
#include "raster/rbengine.h"
#include "raster/rbpalette.h"
#include "raster/rbrowops.h"

namespace {

// The dither mode; a conversion without a context does not dither.
int ModeOf(const RasterContext* context) {
  return context ? context->ditherMode : RASTER_DITHER_NONE;
}

// Edges are inclusive and top is the larger y, so RectOf(2, 3, 4, 5) is left 2, top 7, right 5,
// bottom 3.
RasterRect RectOf(int x, int y, int width, int height) {
  return RasterRect{x, y + height - 1, x + width - 1, y};
}

// Both rectangles get the same size, so nothing is scaled.
int CopyBlit(RasterContext* context, RasterBitmap* target, int x, int y,
             const RasterBitmap* source, int sourceX, int sourceY, int width, int height) {
  const RasterRect d = RectOf(x, y, width, height), s = RectOf(sourceX, sourceY, width, height);
  return RasterCopyBlit(context, target, &d, source, &s, 0);
}

// One span-routine call over the rectangle with a screen and, for
// diffusion, an error buffer.  *made is false when either cannot be made.
int RunSpan(DitherSpanFunc routine, RasterContext* context, int kind, RasterPalette* screenPalette,
            int screenTarget, RasterBitmap* target, int x, int y, const RasterBitmap* source,
            int sourceX, int sourceY, int width, int height, int phaseX, int phaseY, bool* made) {
  *made = false;
  DitherScreen* screen = DitherCreateScreen(kind, screenPalette, screenTarget);
  if (!screen) return 0;
  int16_t* errors = nullptr;
  if (kind == RASTER_DITHER_DIFFUSE) {
    // Only diffusion carries errors between pixels; for ordered kinds the routine gets a null
    // buffer.
    errors = DitherAllocErrorBuffer(width);
    if (!errors) {
      // The screen already exists at this point and must be released on this exit too.
      DitherFreeScreen(screen);
      return 0;
    }
  }
  *made = true;
  // Bit position of the first pixel within its byte, which the pixel address alone can't express:
  // x of 5 at 4 bits gives 20 and so bit 4. The product is formed in 64 bits because x times the
  // depth could overflow an int.
  const int targetBit = static_cast<int>((static_cast<int64_t>(x) * target->bitsPerPixel) & 7);
  int result = routine(context, screen, errors, width, height, RasterPixelAddress(target, x, y),
                       static_cast<int>(target->stride), target->palette, targetBit,
                       RasterPixelAddress(source, sourceX, sourceY),
                       static_cast<int>(source->stride), source->palette, phaseX, phaseY);
  RasterFreeBlock(errors);
  DitherFreeScreen(screen);
  return result;
}

// Table A: RGB or grey into one bit.  The screen starts at the rectangle's
// corner.  *handled is false for mode 1 and other values, and when the
// screen or buffer cannot be made.
int ToMono(RasterContext* context, RasterBitmap* target, int x, int y, const RasterBitmap* source,
           int sourceX, int sourceY, int width, int height, bool* handled) {
  const bool rgb = source->type == RASTER_RGB;
  DitherSpanFunc routine = nullptr;
  int kind = 0;
  // Only mode 2 names a routine here. Modes 3 to 6 share the ordered one chosen below and differ
  // just in their screen, with 3 using the same screen as 6.
  switch (ModeOf(context)) {
    case 2:
      routine = rgb ? DitherDiffuseRgbToMono : DitherDiffuseGreyToMono;
      kind = 2;
      break;
    case 3:
    case 6: kind = 6; break;
    case 4: kind = 4; break;
    case 5: kind = 5; break;
    // Leaving handled false lets RasterConvertBitmap go on to its copy blit.
    default: *handled = false; return 0;
  }
  if (!routine) routine = rgb ? DitherOrderedRgbToMono : DitherOrderedGreyToMono;
  bool made;
  int result = RunSpan(routine, context, kind, nullptr, DITHER_TARGET_PLAIN, target, x, y, source,
                       sourceX, sourceY, width, height, 0, 0, &made);
  *handled = made;
  return result;
}

// Table B: the routine for a dithered conversion into a paletted target,
// or null.  source is 0 RGB, 1 grey, 2 paletted.
DitherSpanFunc TableB(int mode, const RasterBitmap* target, int source) {
  // In all four tables the row is the source kind and the column the dither mode, in the order 2,
  // 3, 6. A grey source with mode 3 and the fixed 8-bit palette picks row 1, column 1:
  // DitherOrderedGreyToFixed236.
  static const DitherSpanFunc kFixed236[3][3] = {
      {DitherDiffuseRgbToFixed236, DitherOrderedRgbToFixed236, DitherOrderedRgbToFixed16Bytes},
      {DitherDiffuseGreyToFixed236, DitherOrderedGreyToFixed236, DitherOrderedGreyToFixed16Bytes},
      {DitherDiffusePalettedToFixed236, DitherOrderedPalettedToFixed236,
       DitherOrderedPalettedToFixed16Bytes}};
  static const DitherSpanFunc kPalette[3][3] = {
      {DitherDiffuseRgbToPalette, DitherOrderedRgbToPalette, DitherOrderedRgbToFixed16Bytes},
      {DitherDiffuseGreyToPalette, DitherOrderedGreyToPalette, DitherOrderedGreyToFixed16Bytes},
      {DitherDiffusePalettedToPalette, DitherOrderedPalettedToPalette,
       DitherOrderedPalettedToFixed16Bytes}};
  // Modes 3 and 6 share their routines here, so those columns differ only through the screen made
  // for the mode.
  static const DitherSpanFunc kFixed16[3][3] = {
      {DitherDiffuseRgbToFixed16, DitherOrderedRgbToFixed16, DitherOrderedRgbToFixed16},
      {DitherDiffuseGreyToFixed16, DitherOrderedGreyToFixed16, DitherOrderedGreyToFixed16},
      {DitherDiffusePalettedToFixed16, DitherOrderedPalettedToFixed16,
       DitherOrderedPalettedToFixed16}};
  // Other 4-bit palettes have routines for mode 6 only; the null entries make DitherToPaletted
  // report that nothing was made.
  static const DitherSpanFunc kOther4[3][3] = {{nullptr, nullptr, DitherOrderedRgbToFixed16},
                                               {nullptr, nullptr, DitherOrderedGreyToFixed16},
                                               {nullptr, nullptr, DitherOrderedPalettedToFixed16}};
  int column;
  switch (mode) {
    case 2: column = 0; break;
    case 3: column = 1; break;
    case 6: column = 2; break;
    default: return nullptr;
  }
  const RasterPalette* p = target->palette;
  if (!p) return nullptr;
  // Depth picks the pair of tables and the palette kind picks one of the pair. Targets that are
  // neither 8 nor 4 bits deep have no routine.
  if (target->bitsPerPixel == 8)
    return (p->kind == RASTER_PAL_FIXED236 ? kFixed236 : kPalette)[source][column];
  if (target->bitsPerPixel == 4)
    return (p->kind == RASTER_PAL_FIXED16 ? kFixed16 : kOther4)[source][column];
  return nullptr;
}

// A dithered conversion into a paletted target, anchored at the target's
// (x, y).  *made is false when there is no routine or its screen or buffer
// cannot be made.
int DitherToPaletted(RasterContext* context, RasterBitmap* target, int x, int y,
                     const RasterBitmap* source, int sourceX, int sourceY, int width, int height,
                     int sourceKind, bool* made) {
  *made = false;
  const int mode = ModeOf(context);
  DitherSpanFunc routine = TableB(mode, target, sourceKind);
  if (!routine) return 0;
  // The mode itself serves as the screen kind here, unlike in ToMono, where 3 turns into 6.
  return RunSpan(routine, context, mode, target->palette, DITHER_TARGET_PALETTE, target, x, y,
                 source, sourceX, sourceY, width, height, x, y, made);
}

// Out of CMYK in two steps through a temporary bitmap: grey for one-bit
// targets (the first 3/5 of the progress range), RGB for paletted ones
// (the first half).
int TwoSteps(RasterContext* context, RasterBitmap* target, int x, int y, const RasterBitmap* source,
             int sourceX, int sourceY, int width, int height) {
  const bool grey = target->type == RASTER_MONO;
  // The temporary holds just the rectangle, so both steps address it from (0, 0).
  RasterBitmap* temporary = RasterCreateBitmap(grey ? RASTER_GREY : RASTER_RGB, width, height, 0, 0);
  if (!temporary) return 0;
  ProgressScope scope;
  // Grey gets 3 parts of 5, a range of 384 out of 640; RGB gets 1 of 2, which is 128 out of 256.
  // The scope must be in place before the first step, since that step takes its callback from the
  // context.
  RasterProgressPushScope(&scope, context, grey ? 3 : 1, grey ? 5 : 2);
  int first = grey ? RasterCmykToGrey(context, temporary, 0, 0, source, sourceX, sourceY, width,
                                      height)
                   : RasterCmykToRgb(context, temporary, 0, 0, source, sourceX, sourceY, width,
                                     height);
  RasterProgressLastPart(&scope);
  // Calls back into the dispatcher with a grey or RGB source, so it can't come here again. The
  // context's dither mode takes effect in this step.
  int second = RasterConvertBitmap(context, target, x, y, temporary, 0, 0, width, height);
  // The scope is a local whose address the context holds, so it must be popped before this
  // function returns.
  RasterProgressPopScope(&scope, context);
  RasterFreeBitmap(temporary);
  // Anything other than 1 from either step makes the whole conversion fail.
  return first == 1 && second == 1 ? 1 : 0;
}

// Palettes are compared by address, not by content, and two missing palettes do not count as the
// same.
bool SamePalette(const RasterBitmap* a, const RasterBitmap* b) {
  return a->palette != nullptr && a->palette == b->palette;
}

}  // namespace

int RasterCheckConvertRects(const RasterBitmap* target, int x, int y, const RasterBitmap* source,
                            int sourceX, int sourceY, int width, int height) {
  if (!target || !source) return 0;
  // A zero width or height is allowed and passes the tests below, even at the far edge of a
  // bitmap.
  if (x < 0 || y < 0 || sourceX < 0 || sourceY < 0 || width < 0 || height < 0) return 0;
  // Widening to 64 bits keeps the sums from overflowing, so a huge width is rejected rather than
  // wrapping to a small number.
  const int64_t w = width, h = height;
  if (x + w > target->width || y + h > target->height) return 0;
  if (sourceX + w > source->width || sourceY + h > source->height) return 0;
  return 1;
}

int RasterConvertPalettedToMono(RasterContext* context, int width, int height, RasterBitmap* target,
                                int x, int y, const RasterBitmap* source, int sourceX, int sourceY,
                                int* handled) {
  *handled = 1;
  const RasterPalette* p = source->palette;
  // Handled is already 1, so a source without a palette fails here instead of being copied.
  if (!p) return 0;
  const int mode = ModeOf(context);
  const int bits = source->bitsPerPixel;
  uint8_t* t = RasterPixelAddress(target, x, y);
  const uint8_t* s = RasterPixelAddress(source, sourceX, sourceY);
  // The target has one bit per pixel, so the pixel's position in its byte is simply the low three
  // bits of x; the source offset must allow for its depth.
  const int tBit = x & 7;
  const int sBit = static_cast<int>((static_cast<int64_t>(sourceX) * bits) & 7);
  const int ts = static_cast<int>(target->stride), ss = static_cast<int>(source->stride);
  if (mode == RASTER_DITHER_NONE) {
    // A flag per value a pixel can hold, from the padded entries.
    uint8_t flags[256];
    const uint8_t* e = RasterPaletteEntries(p);
    // The weighted sum must reach 1280 to give a 1: an entry with red 200, green 100 and blue 50
    // sums to 1250, which divides to 125 and gives 0.
    for (int k = 0; k < 256; ++k, e += 3)
      flags[k] = (6 * e[1] + 3 * e[2] + e[0]) / 10 > 127 ? 1 : 0;
    switch (bits) {
      case 1:
        // A 1-bit source holds only the values 0 and 1, so two flags replace the table.
        return RasterMonoToMono(context, t, tBit, ts, s, sBit, ss, width, height, flags[0],
                                flags[1]);
      case 4: return RasterNibblesToMono(context, t, tBit, ts, s, sBit, ss, width, height, flags);
      case 8: return RasterBytesToMono(context, t, tBit, ts, s, ss, width, height, flags);
      default: return 0;
    }
  }
  // The span routines below take one byte per pixel; sources of 1 and 4 bits are converted only
  // when dithering is off.
  if (bits != 8) return 0;
  DitherSpanFunc routine;
  int kind;
  switch (mode) {
    case 2: routine = DitherDiffusePalettedToMono; kind = 2; break;
    // As in ToMono, mode 3 uses screen kind 6.
    case 3:
    case 6: routine = DitherOrderedPalettedToMono; kind = 6; break;
    case 4: routine = DitherOrderedPalettedToMono; kind = 4; break;
    case 5: routine = DitherOrderedPalettedToMono; kind = 5; break;
    default: return 0;
  }
  bool made;
  // Whether the screen or buffer could be made is not passed on: handled stays 1, so such a
  // failure returns 0 and no copy is tried.
  return RunSpan(routine, context, kind, nullptr, DITHER_TARGET_PLAIN, target, x, y, source,
                 sourceX, sourceY, width, height, 0, 0, &made);
}

int RasterConvertPalettedToPaletted(RasterContext* context, int width, int height,
                                    RasterBitmap* target, int x, int y, const RasterBitmap* source,
                                    int sourceX, int sourceY, int* handled) {
  *handled = 1;
  RasterPalette* tp = target->palette;
  const RasterPalette* sp = source->palette;
  if (!tp || !sp) return 0;
  const int mode = ModeOf(context);
  const int sb = source->bitsPerPixel, tb = target->bitsPerPixel;
  // With a shared palette each source colour exists in the target, so dithering has nothing to add
  // and the direct mapping is used in any mode.
  if (mode == RASTER_DITHER_NONE || SamePalette(target, source)) {
    // Nearest target entry of each value a pixel can hold.
    uint8_t remap[256];
    const uint8_t* e = RasterPaletteEntries(sp);
    // The table costs 256 lookups however large the rectangle is. The first of them may build the
    // target palette's inverse map, which the others then reuse.
    for (int k = 0; k < 256; ++k, e += 3)
      remap[k] = static_cast<uint8_t>(RasterPaletteIndexOf(tp, e[2], e[1], e[0]));
    uint8_t* t = RasterPixelAddress(target, x, y);
    const uint8_t* s = RasterPixelAddress(source, sourceX, sourceY);
    const int tBit = static_cast<int>((static_cast<int64_t>(x) * tb) & 7);
    const int sBit = static_cast<int>((static_cast<int64_t>(sourceX) * sb) & 7);
    const int ts = static_cast<int>(target->stride), ss = static_cast<int>(source->stride);
    int a = 0, b = 0;
    // These are the target values for 1-bit sources. With a single palette entry both pixel values
    // map to it, and with no entries both stay 0.
    if (sp->count >= 2) {
      a = remap[0];
      b = remap[1];
    } else if (sp->count == 1) {
      a = b = remap[0];
    }
    // The key has the source depth in the high hex digit and the target depth in the low one, so 8
    // bits to 4 is 0x84. Depth pairs without a case return 0.
    switch (sb * 16 + tb) {
      case 0x11: return RasterMonoToMono(context, t, tBit, ts, s, sBit, ss, width, height, a, b);
      case 0x14:
        return RasterMonoToNibbles(context, t, tBit, ts, s, sBit, ss, width, height, a, b);
      case 0x18: return RasterMonoToBytes(context, t, ts, s, sBit, ss, width, height, a, b);
      case 0x41: return RasterNibblesToMono(context, t, tBit, ts, s, sBit, ss, width, height, remap);
      case 0x44:
        // This routine takes the two palettes themselves rather than the finished remap table.
        return RasterNibblesToNibbles(context, t, tBit, ts, s, sBit, ss, width, height, sp, tp);
      case 0x48: return RasterNibblesToBytes(context, t, ts, s, sBit, ss, width, height, remap);
      case 0x81: return RasterBytesToMono(context, t, tBit, ts, s, ss, width, height, remap);
      case 0x84: return RasterBytesToNibbles(context, t, tBit, ts, s, ss, width, height, remap);
      case 0x88: return RasterBytesToBytes(context, t, ts, s, ss, width, height, remap);
      default: return 0;
    }
  }
  // Dithering needs a source with one byte per pixel; shallower sources get through only by the
  // direct mapping above.
  if (sb != 8) return 0;
  bool made;
  return DitherToPaletted(context, target, x, y, source, sourceX, sourceY, width, height, 2, &made);
}

int RasterConvertRgbToPaletted(RasterContext* context, int width, int height, RasterBitmap* target,
                               int x, int y, const RasterBitmap* source, int sourceX, int sourceY,
                               int* handled) {
  // The plain path always counts as handled, so its result stands even when it is 0.
  if (ModeOf(context) == RASTER_DITHER_NONE) {
    *handled = 1;
    return RasterRgbToPalettedPlain(context, target, x, y, source, sourceX, sourceY, width, height);
  }
  bool made;
  // Source kind 0 selects the RGB rows of Table B. Handled then follows made: if no routine,
  // screen or buffer was available, RasterConvertBitmap falls back to a copy blit.
  int result =
      DitherToPaletted(context, target, x, y, source, sourceX, sourceY, width, height, 0, &made);
  *handled = made ? 1 : 0;
  return result;
}

int RasterConvertGreyToPaletted(RasterContext* context, int width, int height,
                                RasterBitmap* target, int x, int y, const RasterBitmap* source,
                                int sourceX, int sourceY, int* handled) {
  if (ModeOf(context) == RASTER_DITHER_NONE) {
    *handled = 1;
    return RasterGreyToPalettedPlain(context, target, x, y, source, sourceX, sourceY, width,
                                     height);
  }
  bool made;
  // Works as for RGB, with kind 1 selecting the grey rows.
  int result =
      DitherToPaletted(context, target, x, y, source, sourceX, sourceY, width, height, 1, &made);
  *handled = made ? 1 : 0;
  return result;
}

int RasterConvertBitmap(RasterContext* context, RasterBitmap* target, int x, int y,
                        const RasterBitmap* source, int sourceX, int sourceY, int width,
                        int height) {
  if (!target || !source) return 0;
  // The checks come before the dispatch because the converters compute pixel addresses straight
  // from these coordinates.
  if (!RasterCheckConvertRects(target, x, y, source, sourceX, sourceY, width, height)) return 0;
  const int s = source->type, t = target->type;
  int handled = 1, result = 0;
  // Each case either returns a converter's result or breaks out to the copy blit at the end.
  switch (s) {
    case RASTER_RGB:
    case RASTER_GREY: {
      const bool rgb = s == RASTER_RGB;
      if (t == RASTER_CMYK)
        return rgb ? RasterRgbToCmyk(context, target, x, y, source, sourceX, sourceY, width, height)
                   : RasterGreyToCmyk(context, target, x, y, source, sourceX, sourceY, width,
                                      height);
      if (t == RASTER_MONO) {
        bool done = false;
        result = ToMono(context, target, x, y, source, sourceX, sourceY, width, height, &done);
        // When ToMono could not run, the result is dropped and the copy blit does the work.
        if (done) return result;
        break;
      }
      if (t == RASTER_PALETTED) {
        result = rgb ? RasterConvertRgbToPaletted(context, width, height, target, x, y, source,
                                                  sourceX, sourceY, &handled)
                     : RasterConvertGreyToPaletted(context, width, height, target, x, y, source,
                                                   sourceX, sourceY, &handled);
        // A handled conversion returns even if it failed; only an unhandled one goes on to the
        // copy.
        if (handled) return result;
      }
      break;
    }
    case RASTER_CMYK:
      if (t == RASTER_RGB)
        return RasterCmykToRgb(context, target, x, y, source, sourceX, sourceY, width, height);
      if (t == RASTER_GREY)
        return RasterCmykToGrey(context, target, x, y, source, sourceX, sourceY, width, height);
      // There is no direct routine for these two targets, so the work goes through a temporary
      // that comes back to this function.
      if (t == RASTER_MONO || t == RASTER_PALETTED)
        return TwoSteps(context, target, x, y, source, sourceX, sourceY, width, height);
      break;
    case RASTER_MONO:
      if (t == RASTER_CMYK)
        return RasterMonoToCmyk(context, target, x, y, source, sourceX, sourceY, width, height);
      break;
    case RASTER_PALETTED:
      switch (t) {
        case RASTER_RGB:
          return RasterPalettedToRgb(context, target, x, y, source, sourceX, sourceY, width,
                                     height);
        case RASTER_CMYK:
          return RasterPalettedToCmyk(context, target, x, y, source, sourceX, sourceY, width,
                                      height);
        case RASTER_GREY:
          return RasterPalettedToGrey(context, target, x, y, source, sourceX, sourceY, width,
                                      height);
        case RASTER_MONO:
          // Handled is not looked at, because both paletted converters set it to 1 on entry.
          return RasterConvertPalettedToMono(context, width, height, target, x, y, source,
                                             sourceX, sourceY, &handled);
        case RASTER_PALETTED:
          return RasterConvertPalettedToPaletted(context, width, height, target, x, y, source,
                                                 sourceX, sourceY, &handled);
        default: break;
      }
      break;
    default: break;
  }
  // Reached by equal types other than paletted, grey to RGB and back, one-bit sources with a
  // target other than CMYK, and dithering that could not be set up.
  return CopyBlit(context, target, x, y, source, sourceX, sourceY, width, height);
}

int RasterCopyBitsRect(RasterBitmap* target, int x, int y, const RasterBitmap* source,
                       int sourceX, int sourceY, int width, int height, int threshold) {
  if (!target || !source || target->type != RASTER_MONO || source->type != RASTER_GREY) return 0;
  const RasterRect tb{0, target->height - 1, target->width - 1, 0};
  const RasterRect sb{0, source->height - 1, source->width - 1, 0};
  RasterRect sr, tr;
  // The clipped source rectangle comes out before the target one. Rectangles that don't meet the
  // bitmaps leave nothing to copy, which counts as success.
  if (!RasterClipBlitRects(&tb, x, y, width, height, &sb, sourceX, sourceY, &sr, &tr)) return 1;
  const int w = tr.right - tr.left + 1, h = tr.top - tr.bottom + 1;
  if (w <= 0 || h <= 0) return 1;
  // Room for w bits plus at least three spare bytes: a width of 10 needs 2 bytes and gets 6.
  auto* row = static_cast<uint8_t*>(RasterAlloc(static_cast<size_t>(w + 38) / 8));
  if (!row) return 0;
  // Only the low eight bits count, so a threshold of 256 acts as 0 and sets each pixel.
  const uint8_t level = static_cast<uint8_t>(threshold);
  for (int i = 0; i < h; ++i) {
    const uint8_t* s = RasterPixelAddress(source, sr.left, sr.bottom + i);
    // The loop only sets bits, so what the previous row left must be cleared first.
    std::memset(row, 0, static_cast<size_t>(w + 38) / 8);
    for (int j = 0; j < w; ++j)
      if (s[j] >= level) row[j >> 3] |= static_cast<uint8_t>(0x80 >> (j & 7));
    // The row is packed from bit 0, while the target may start in the middle of a byte; the offset
    // passed here makes up the difference.
    RasterCopyBits(RasterPixelAddress(target, tr.left, tr.bottom + i), tr.left & 7, row, 0,
                   static_cast<uint32_t>(w));
  }
  RasterFreeBlock(row);
  return 1;
}

int RasterConvertFromDib(RasterContext* context, RasterBitmap* target, void* dib) {
  if (!target || !dib) return 0;
  RasterBitmap* header = RasterBitmapOverDib(dib);
  if (!header) return 0;
  // The size comes from the target, so the DIB must be at least as large in both directions, or
  // the rectangle check returns 0. Nothing is scaled.
  int result = RasterConvertBitmap(context, target, 0, 0, header, 0, 0, target->width,
                                   target->height);
  // The header was made here and is freed whatever the conversion returned.
  RasterFreeBitmap(header);
  return result;
}

int RasterConvertToDib(RasterContext* context, void* dib, const RasterBitmap* source) {
  if (!source || !dib) return 0;
  RasterBitmap* header = RasterBitmapOverDib(dib);
  if (!header) return 0;
  // Here the source gives the size: a smaller DIB is refused with 0, and a larger one is written
  // only from (0, 0) up to the source's width and height.
  int result = RasterConvertBitmap(context, header, 0, 0, source, 0, 0, source->width,
                                   source->height);
  RasterFreeBitmap(header);
  return result;
}
