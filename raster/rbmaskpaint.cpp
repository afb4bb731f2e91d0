// Painting one colour through a one-bit mask: the mask's set stretches are
// found bit by bit and each is handed to the colour kernel in one call (per
// run of the target's clip mask when it has one).
#include <algorithm>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbfixpal.h"
#include "raster/rbkern.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"

// Returns the first position in start .. end - 1 whose bit equals wantSet, or end when there is
// none; bits count from the most significant one. On entry the cursor must point at the byte
// holding start. It is left on the byte holding the returned position, so the next call can resume
// there; at a byte-aligned end that byte may lie past the row and is not read.
int RasterScanBits(const uint8_t** cursor, int start, int end, int wantSet) {
  if (!cursor || !*cursor || start < 0 || start >= end) return start;
  const uint8_t* p = *cursor;
  int pos = start;
  uint8_t skip = wantSet ? 0x00 : 0xFF;  // a byte holding no wanted bit
  // Finish the first byte bit by bit.
  while (pos < end && (pos & 7)) {
    bool set = (*p >> (7 - (pos & 7))) & 1;
    if (set == (wantSet != 0)) {
      *cursor = p;
      return pos;
    }
    ++pos;
    if ((pos & 7) == 0) ++p;
  }
  // Whole bytes without a wanted bit are crossed at once.
  while (pos + 8 <= end && *p == skip) {
    pos += 8;
    ++p;
  }
  // Now at a byte boundary: the first wanted bit of this byte, if any.
  if (pos < end) {
    // Inverting for a clear search makes the wanted bits ones, so one leading-zero count serves
    // both cases: 0x10 gives 27 - 24 = 3. Zero is kept from __builtin_clz, whose result is
    // undefined for it; the 8 used instead is cut back to end, as are matches in the padding bits.
    uint8_t wanted = wantSet ? *p : static_cast<uint8_t>(~*p);
    int bit = wanted ? __builtin_clz(static_cast<unsigned>(wanted)) - 24 : 8;
    pos = std::min(pos + bit, end);
  }
  *cursor = p;
  return std::min(pos, end);
}

// Returns 0 for unusable arguments or when the opacity rounds down to 0, otherwise 1, even if
// clipping leaves nothing to paint.
int RasterPaintMask(RasterContext* context, RasterBitmap* target, int targetX, int targetY,
                    int width, int height, const RasterBitmap* mask, int maskX, int maskY,
                    const ColourRecord* colour, int transparency) {
  if (!target || !mask || !colour || mask->type != RASTER_MONO) return 0;
  if (transparency >= 100 || !target->bits || !mask->bits) return 0;
  // Paletted targets of 1 or 4 bits cannot take the 8-bit column arithmetic.
  if (target->type == RASTER_PALETTED && target->bitsPerPixel != 8) return 0;
  // Both divisions round down: transparency 50 gives 127, and with a context opacity of 128 the
  // result is 127 * 128 / 255 = 63.
  int kept = (100 - transparency) * 255 / 100;
  int base = context ? context->opacity : 255;
  int effective = static_cast<uint8_t>(kept) * base / 255;
  if (effective == 0) return 0;
  uint8_t saved = context ? context->opacity : 255;
  // The caller's context is changed from here on, so every later path must reach the restore at
  // the end.
  if (context) context->opacity = static_cast<uint8_t>(effective);

  // Clip the placement against the mask and then the target (64-bit).
  int64_t tx = targetX, ty = targetY, mx = maskX, my = maskY, w = width, h = height;
  // Cutting the left side moves both origins: mx -3, tx 10, w 8 become 0, 13, 5.
  if (mx < 0) { tx -= mx; w += mx; mx = 0; }
  if (my < 0) { ty -= my; h += my; my = 0; }
  w = std::min<int64_t>(w, mask->width - mx);
  h = std::min<int64_t>(h, mask->height - my);
  // mx + w stays the same here, so the mask limit applied above still holds.
  if (tx < 0) { mx -= tx; w += tx; tx = 0; }
  if (ty < 0) { my -= ty; h += ty; ty = 0; }
  w = std::min<int64_t>(w, target->width - tx);
  h = std::min<int64_t>(h, target->height - ty);

  if (w > 0 && h > 0) {
    ColourKernelFn kernel = RasterSelectColourKernel(context, target, nullptr);
    ColourRecord c;
    if (target->type == RASTER_PALETTED) {
      ColourRecord rgb;
      RasterColourToRgb(&rgb, target->palette, colour);
      c = rgb;
      // Only the first component becomes the palette index; the others keep their RGB values.
      c.c[0] = static_cast<uint8_t>(
          RasterNearestPaletteIndex(target->palette, rgb.c[2], rgb.c[1], rgb.c[0]));
    } else {
      RasterColourForBitmap(&c, target, colour);
    }
    int bpp = target->bitsPerPixel;
    RasterAux paletteAux = RasterPaletteAux(target->palette);
    uint8_t opacity = context ? context->opacity : 255;
    uint32_t merge = context ? static_cast<uint32_t>(context->mergeMode) : 0;
    const RunMask* clip = target->clipMask && target->clipMask->data ? target->clipMask : nullptr;
    const RasterPlane* plane = target->transparency;
    auto paint = [&](uint8_t* row, const uint8_t* planeRow, int x, int n) {
      uint8_t* px = row + (static_cast<int64_t>(x) * bpp) / 8;
      // One-bit targets need the bit offset within the byte: x = 13 is byte 1, bit 5.
      RasterAux aux = target->type == RASTER_MONO ? (x * bpp) % 8
                      : target->type == RASTER_PALETTED ? paletteAux
                                                        : 0;
      kernel(px, aux, &c, planeRow ? planeRow + x : nullptr, nullptr, opacity,
             static_cast<uint32_t>(n), merge);
    };
    for (int64_t j = 0; j < h; ++j) {
      int trow = static_cast<int>(ty + j);
      const uint8_t* mrow = mask->bits + (my + j) * mask->stride;
      uint8_t* row = target->bits + static_cast<int64_t>(trow) * target->stride;
      const uint8_t* planeRow =
          plane && plane->data ? plane->data + static_cast<int64_t>(trow) * plane->stride : nullptr;
      const uint8_t* record = clip ? RasterRunMaskRow(clip, trow) : nullptr;
      // A row outside the clip mask has no record and is left unpainted.
      if (clip && !record) continue;
      int end = static_cast<int>(mx + w);
      int pos = static_cast<int>(mx);
      const uint8_t* cursor = mrow + pos / 8;
      while (pos < end) {
        int a = RasterScanBits(&cursor, pos, end, 1);
        if (a >= end) break;
        // Mask byte 0x3C gives a = 2 and b = 6, a stretch of 4 pixels.
        int b = RasterScanBits(&cursor, a, end, 0);
        int x0 = static_cast<int>(tx + (a - mx));
        int n = b - a;
        if (!clip) {
          paint(row, planeRow, x0, n);
        } else {
          int start = 0, length = 0;
          // The run found may begin left of x0, hence the cut on both sides below: pixels 10 .. 29
          // against a run at 5 of length 10 paint 10 .. 14.
          int index = RasterRunMaskFindRun(record, x0, &start, &length);
          while (index >= 0 && start < x0 + n) {
            int lo = std::max(x0, start), hi = std::min(x0 + n, start + length);
            // Set runs of length 0 occur where a long clear stretch was split, and are skipped
            // here.
            if (hi > lo) paint(row, planeRow, lo, hi - lo);
            int distance = 0;
            index = RasterRunMaskNextRun(record, &distance, &length, index);
            // The distance is measured from start to start, so the length must not be added.
            start += distance;
          }
        }
        pos = b;
      }
    }
  }
  if (context) context->opacity = saved;
  return 1;
}
