// Filling with a style: the coverage painter, whole-bitmap and region fills,
// the uniform and pattern rectangle fills and the fountain's edge pad.

#include <algorithm>
#include <cstring>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbdraw.h"
#include "raster/rbdrawint.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbfixpal.h"
#include "raster/rbkern.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"
#include "raster/rbstyleint.h"

namespace {

// Palette kind of the fixed 236 colours.
constexpr int kPaletteFixed236 = 5;

// Kind 5 palettes take the fixed-colour lookup, others a search of the palette given.
// RasterPaintCoverage uses this both for the fill colour itself and for each blended pixel, so
// both follow the same rule.
int NearestIndex(RasterPalette* palette, int red, int green, int blue) {
  if (palette->kind == kPaletteFixed236) return RasterNearestFixedIndex(red, green, blue);
  return RasterNearestPaletteIndex(palette, red, green, blue);
}

// The record of row y of a clip mask and the next rows after it: walking
// from row 0 once, then by record lengths.
struct ClipRows {
  // Null when there is no record to walk. Next leaves a null record alone, and callers test it
  // before reading runs from it.
  const uint8_t* record = nullptr;
  void Start(const RunMask* mask, int row) { record = RasterRunMaskRow(mask, row); }
  void Next() {
    if (record) record += RasterRunMaskRecordLength(record);
  }
};

// A mask without data counts as no clip, so such a bitmap is painted across the full width of each
// row.
bool HasClip(const RasterBitmap* b) { return b->clipMask && b->clipMask->data; }

// One colour replacing the bytes of n pixels of `channels` bytes at full
// opacity by their weights: each byte becomes d + (s - d) w / 255, what the
// colour kernel's replace computes, so whole cover stores the colour's
// bytes.  Runs of whole cover are stored from a pattern of whole pixels,
// runs of partial cover of 16 pixels or more go through the kernel, shorter
// ones blend here.
struct CoverReplace {
  ColourKernelFn kernel;
  const ColourRecord* colour;
  int channels;
  // 48 is a multiple of 1, 3 and 4, so for pixels of those sizes each copy of the pattern ends on
  // a pixel boundary and the next one starts again at its first byte.
  uint8_t pattern[48];

  CoverReplace(ColourKernelFn k, const ColourRecord* c, int ch) : kernel(k), colour(c), channels(ch) {
    for (size_t i = 0; i < sizeof pattern; ++i) pattern[i] = c->c[i % static_cast<size_t>(ch)];
  }
  void Store(uint8_t* p, int n) const {
    size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(channels);
    for (; bytes >= sizeof pattern; bytes -= sizeof pattern, p += sizeof pattern) std::memcpy(p, pattern, sizeof pattern);
    // The remainder is under 48 bytes and may be 0. It starts at the front of the pattern because
    // the loop above has stopped on a pixel boundary.
    std::memcpy(p, pattern, bytes);
  }
  // Both branches work at opacity 255 without a transparency plane; the kernel is given merge mode
  // 0. In the short loop the difference is signed and the division rounds toward zero: d = 200, s
  // = 100, w = 128 gives -12800 / 255 = -50, so 150 is stored.
  void Blend(uint8_t* p, const uint8_t* w, int n) const {
    if (n >= 16) {
      kernel(p, 0, colour, w, nullptr, 255, static_cast<uint32_t>(n), 0);
      return;
    }
    for (int i = 0; i < n; ++i, p += channels)
      for (int c = 0; c < channels; ++c) p[c] = static_cast<uint8_t>(p[c] + (colour->c[c] - p[c]) * w[i] / 255);
  }
  // Splits the span into alternating runs, partial cover first, then whole cover. Either run may
  // be empty, but not both, so each pass moves on. Cover 40, 255, 255, 90 blends pixel 0 and
  // stores pixels 1 and 2, then blends pixel 3 and stores nothing.
  void Paint(uint8_t* p, const uint8_t* w, int n) const {
    for (int i = 0; i < n;) {
      int j = i;
      while (j < n && w[j] != 255) ++j;
      Blend(p + static_cast<size_t>(i) * channels, w + i, j - i);
      i = j;
      while (j < n && w[j] == 255) ++j;
      Store(p + static_cast<size_t>(i) * channels, j - i);
      i = j;
    }
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Band maps.

RasterBandMap* RasterCreateBandMap(int width, int height, int stepCount) {
  if (width < 0 || height < 0) return nullptr;
  // Up to 256 steps give indices 0 to 255, which fit one byte; more steps need two.
  int entry = stepCount > 256 ? 2 : 1;
  // The width is rounded up to a multiple of 4 entries, then scaled by the entry size: width 10
  // with 300 steps gives 12 x 2 = 24 bytes a row. The sums are done in 64 bits so that the size
  // check below sees the true product.
  int64_t stride = ((static_cast<int64_t>(width) + 3) & ~int64_t{3}) * entry;
  int64_t bytes = stride * height;
  if (bytes > (int64_t{1} << 31)) return nullptr;
  auto* map = static_cast<RasterBandMap*>(
      RasterAlloc(sizeof(RasterBandMap) + static_cast<size_t>(bytes)));
  if (!map) return nullptr;
  map->width = width;
  map->height = height;
  map->stride = static_cast<int32_t>(stride);
  map->entrySize = entry;
  // The entries follow the struct in the same allocation, so one RasterFreeBlock releases both and
  // data must not be freed by itself.
  map->data = reinterpret_cast<uint8_t*>(map + 1);
  return map;
}

void RasterFreeBandMap(RasterBandMap* map) {
  if (map) RasterFreeBlock(map);
}

// ---------------------------------------------------------------------------
// Coverage painting.

int RasterPaintCoverage(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                        int height, const RasterPlane* plane, int planeX, int planeY,
                        const ColourRecord* colour) {
  if (!bitmap || !bitmap->bits || !plane || !plane->data || !colour) return 0;
  RasterRect bounds, planeBounds, src, dst;
  RasterBitmapBounds(&bounds, bitmap);
  // Rectangles here hold inclusive edges, with bottom the lowest row number and top the highest. A
  // plane 10 wide and 5 high has left 0, top 4, right 9 and bottom 0.
  planeBounds = {0, plane->height - 1, plane->width - 1, 0};
  // Clips against the bitmap and the plane together, so src and dst describe the same pixels in
  // each. When it reports failure the result is 0, the same as for bad arguments.
  if (!RasterClipBlitRects(&bounds, x, y, width, height, &planeBounds, planeX, planeY, &src, &dst))
    return 0;
  int type = bitmap->type;
  bool paletted8 = type == RASTER_PALETTED && bitmap->bitsPerPixel == 8 && bitmap->palette;
  if (type != RASTER_RGB && type != RASTER_CMYK && type != RASTER_GREY && type != RASTER_MONO &&
      !paletted8)
    return 0;
  int n = dst.right - dst.left + 1;
  const RasterPlane* tp = bitmap->transparency;
  bool clip = HasClip(bitmap);
  ClipRows rows;
  // The clip records start at the first painted row and must then advance once for each bitmap
  // row, in step with yy and cover.
  if (clip) rows.Start(bitmap->clipMask, dst.bottom);
  // Points at the coverage of column dst.left, not column 0. That is why the spans below index it
  // with a - dst.left, while the bitmap and its transparency plane are indexed by the bitmap
  // column.
  const uint8_t* cover = plane->data + static_cast<size_t>(src.bottom) * plane->stride + src.left;

  if (!paletted8) {
    ColourRecord c;
    RasterColourForBitmap(&c, bitmap, colour);
    ColourKernelFn kernel = RasterSelectColourKernel(context, bitmap, cover);
    uint8_t opacity = context ? context->opacity : 255;
    uint32_t merge = context ? static_cast<uint32_t>(context->mergeMode) : 0;
    int bpp = bitmap->bitsPerPixel;
    // Replacing grey, RGB or CMYK bytes at coverage 0 leaves them as they
    // are, so each span's uncovered ends are left out.
    const bool trim = (type == RASTER_RGB || type == RASTER_CMYK || type == RASTER_GREY) &&
                      (merge == 0 || merge > 21);
    // At full opacity and without a transparency plane the coverage alone decides the weight, so
    // replacing can skip the general kernel call.
    const bool direct = trim && opacity == 255 && !tp;
    const CoverReplace replace(kernel, &c, bpp / 8);
    for (int yy = dst.bottom; yy <= dst.top; ++yy, cover += plane->stride) {
      // Paints count pixels from bitmap column a of the current row. It is called once for the
      // full width, or once for each clip run that falls within it.
      auto span = [&](int a, int count) {
        if (trim) {
          // Cover 0, 0, 90, 255, 0 starting at column 10 shrinks to two pixels from column 12.
          // Zeros between covered pixels stay in the span and are blended with weight 0.
          const uint8_t* cv = cover + (a - dst.left);
          while (count > 0 && *cv == 0) ++a, ++cv, --count;
          while (count > 0 && cv[count - 1] == 0) --count;
          if (count == 0) return;
        }
        uint8_t* p = RasterPixelAddress(bitmap, a, yy);
        if (direct) {
          replace.Paint(p, cover + (a - dst.left), count);
          return;
        }
        // In a 1-bit bitmap a span can begin inside a byte, so the kernel is also given the
        // pixel's place in it: column 13 gives 5.
        RasterAux aux = bpp == 1 ? (a & 7) : 0;
        const uint8_t* t =
            tp ? tp->data + static_cast<size_t>(yy) * tp->stride + a : nullptr;
        kernel(p, aux, &c, cover + (a - dst.left), t, opacity, static_cast<uint32_t>(count),
               merge);
      };
      if (clip) {
        if (rows.record) RasterForEachRunIn(rows.record, dst.left, dst.right, span);
        // Advances even when the row had no run in range; otherwise later rows would be painted
        // with the wrong record.
        rows.Next();
      } else {
        span(dst.left, n);
      }
    }
    return 1;
  }

  // 8-bit paletted: blend with the palette colour and take the nearest index.
  ColourRecord rgb;
  RasterColourToRgb(&rgb, bitmap->palette, colour);
  // The record holds blue, green, red in that order, as do the palette entries read below.
  int red = rgb.c[2], green = rgb.c[1], blue = rgb.c[0];
  RasterPalette* pal = bitmap->palette;
  const uint8_t* entries = RasterPaletteEntries(pal);
  int count = RasterGetPaletteCount(pal) & 0xFFFF;
  // Looked up once, because pixels with full weight all take this same index and need no blending.
  int own = NearestIndex(pal, red, green, blue);
  for (int yy = dst.bottom; yy <= dst.top; ++yy, cover += plane->stride) {
    uint8_t* row = RasterPixelAddress(bitmap, 0, yy);
    const uint8_t* trow = tp ? tp->data + static_cast<size_t>(yy) * tp->stride : nullptr;
    auto span = [&](int a, int cnt) {
      for (int xx = a; xx < a + cnt; ++xx) {
        int m = cover[xx - dst.left];
        int w = m;
        // The weight is coverage scaled by the transparency plane: 128 and 128 give 16384 / 255 =
        // 64. Full coverage takes the plane's value directly, which is what the formula would
        // give.
        if (trow) w = m == 255 ? trow[xx] : m * trow[xx] / 255;
        if (w == 0) continue;
        if (w == 255) {
          row[xx] = static_cast<uint8_t>(own);
          continue;
        }
        // A pixel value at or past the palette count is blended as entry 0, which keeps the read
        // inside the table.
        int idx = row[xx] < count ? row[xx] : 0;
        const uint8_t* e = entries + 3 * idx;
        // Blends in colour space, since indices cannot be averaged, then searches for the nearest
        // entry. An old red of 0 and a new red of 200 at weight 64 give 12800 / 255 = 50.
        int b = (e[0] * (255 - w) + blue * w) / 255;
        int g = (e[1] * (255 - w) + green * w) / 255;
        int r = (e[2] * (255 - w) + red * w) / 255;
        row[xx] = static_cast<uint8_t>(NearestIndex(pal, r, g, b));
      }
    };
    if (clip) {
      if (rows.record) RasterForEachRunIn(rows.record, dst.left, dst.right, span);
      rows.Next();
    } else {
      span(dst.left, n);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Rectangle fills.

int RasterFillUniformRect(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                          int height) {
  if (!context || !context->fill || !bitmap || !bitmap->bits) return 0;
  ColourRecord c;
  RasterColourForDrawing(&c, bitmap, &context->fill->stops[0]);
  RasterSpanPainter painter;
  // A painter that declines to prepare ends the call with 1, and no row is painted.
  if (!painter.Prepare(context, bitmap, &c)) return 1;
  // Rows are cut to the bitmap here, with the sum in 64 bits so a large y + height cannot
  // overflow. Columns are not cut here: x and width go to the painter as given.
  int y0 = std::max(y, 0), y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + height, bitmap->height));
  for (int yy = y0; yy < y1; ++yy) painter.Paint(yy, x, width);
  return 1;
}

// Lays copies of the pattern from the corner (x, y), so the tiling is anchored to the rectangle
// and not to the bitmap's origin. A pattern of another bitmap type is first converted once, in
// full, and the copy is used for each tile.
int RasterFillPatternRect(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                          int height) {
  if (!context || !context->fill || !bitmap || !bitmap->bits) return 0;
  const RasterBitmap* pattern = context->fill->pattern;
  if (!pattern || !pattern->bits || pattern->width < 1 || pattern->height < 1) return 0;
  int tw = pattern->width, th = pattern->height;
  RasterBitmap* converted = nullptr;
  if (pattern->type != bitmap->type) {
    converted = RasterCreateLikeBitmap(bitmap, tw, th);
    if (!converted) return 0;
    if (!RasterConvertBitmap(context, converted, 0, 0, pattern, 0, 0, tw, th)) {
      RasterFreeBitmap(converted);
      return 0;
    }
    pattern = converted;
  }
  // These are counts of whole tiles; the loops run one further for the cut tile at the end. Height
  // 100 with tiles of 30 gives heights 30, 30, 30, 10, while height 90 gives a last height of 0,
  // which is skipped.
  int rows = height / th, cols = width / tw;
  // Counts each tile position, empty ones included, plus one for a conversion. The loop reports a
  // part for skipped tiles too, so the reports add up to this number.
  uint32_t steps = static_cast<uint32_t>((rows + 1) * (cols + 1) + (converted ? 1 : 0));
  ProgressScope scope;
  RasterProgressPushScope(&scope, context, 1, steps);
  if (converted) RasterProgressNextPart(&scope, 1);
  RasterRect bounds, tile, src, dst;
  RasterBitmapBounds(&bounds, bitmap);
  RasterBitmapBounds(&tile, pattern);
  int result = 1;
  for (int r = 0; r <= rows; ++r) {
    int h = std::min(th, height - r * th);
    for (int c = 0; c <= cols; ++c) {
      int w = std::min(tw, width - c * tw);
      if (w > 0 && h > 0 &&
          RasterClipBlitRects(&bounds, x + c * tw, y + r * th, w, h, &tile, 0, 0, &src, &dst))
        result = RasterBlitAuto(context, bitmap, &dst, pattern, &src);
      RasterProgressNextPart(&scope, 1);
    }
  }
  RasterProgressPopScope(&scope, context);
  // Releases the converted copy; the style's own pattern is not freed here.
  RasterFreeBitmap(converted);
  return result;
}

// Asks the style's callback for a tile of the requested size, then lends it to the style as an
// ordinary pattern for one call of RasterFillPatternRect. The tile becomes this function's to
// free.
int RasterFillCallbackPatternRect(RasterContext* context, RasterBitmap* bitmap, int x, int y,
                                  int width, int height) {
  if (!context || !context->fill || !context->fill->callback) return 0;
  FillStyle* style = context->fill;
  RasterBitmap* tile = style->callback(style->callbackUser, static_cast<uint32_t>(width),
                                       static_cast<uint32_t>(height));
  if (!tile) return 0;
  RasterBitmap* old = style->pattern;
  style->type = FILL_PATTERN;
  style->pattern = tile;
  RasterFillPatternRect(context, bitmap, x, y, width, height);
  // The type and the old pattern go back before the tile is freed, so the style is not left
  // pointing at released memory.
  style->type = FILL_CALLBACK;
  style->pattern = old;
  RasterFreeBitmap(tile);
  return 1;
}

// ---------------------------------------------------------------------------
// Fountains.

void RasterFountainCentre(RasterPoint* out, const FillStyle* style, int width, int height) {
  // The centre is given in percent of the size, with 50 used when there is no style. Width 200 at
  // 50 gives column 100; 100 or more gives the last column, 199, since the plain formula would
  // land one past it.
  uint32_t cx = style ? style->centreX : 50, cy = style ? style->centreY : 50;
  out->x = cx >= 100 ? width - 1 : static_cast<int>(int64_t{width} * cx / 100);
  out->y = cy >= 100 ? height - 1 : static_cast<int>(int64_t{height} * cy / 100);
}

// Builds a copy of the style whose end colours are held for a stretch before the first stop and,
// for linear fills, after the last. The caller owns the result; null means there is no padded
// style and the original is to be used.
FillStyle* RasterApplyEdgePad(const FillStyle* style) {
  if (!style || style->stopCount == 0) return nullptr;
  uint32_t p = style->edgePad;
  // The upper limit of 49 also keeps 50 - p, a divisor below, above zero.
  if (p < 1 || p > 49) return nullptr;
  int64_t b = style->stopPositions[0], c = style->stopPositions[style->stopCount - 1];
  if (b >= c) return nullptr;
  bool linear = style->type == FILL_LINEAR;
  int64_t room = linear ? 65535 - 2 * c : 65535 - c;
  // For a linear fill with stops from 0 to 10000 and p = 25 this is 10000 x 25 x 2 / (25 x 4) =
  // 5000. The stops then run from 5000 to 15000 in a range ending at 20000, so each pad takes 25
  // percent.
  int64_t e = (c - b) * p * 2 / ((50 - int64_t{p}) * 4);
  e = std::max<int64_t>(0, std::min(e, room));
  uint32_t n = style->stopCount + 1 + (linear ? 1 : 0);
  // Must come before the arrays are filled, as they have room for kFillMaxStops entries.
  if (n > kFillMaxStops) return nullptr;
  ColourRecord colours[kFillMaxStops];
  uint32_t positions[kFillMaxStops];
  // The first colour is stored twice, at position 0 and at its shifted place, which makes the
  // stretch between them flat.
  colours[0] = style->stops[0];
  positions[0] = 0;
  for (uint32_t i = 0; i < style->stopCount; ++i) {
    colours[i + 1] = style->stops[i];
    positions[i + 1] = static_cast<uint32_t>(style->stopPositions[i] + e);
  }
  if (linear) {
    colours[n - 1] = style->stops[style->stopCount - 1];
    positions[n - 1] = static_cast<uint32_t>(c + 2 * e);
  }
  FillStyle* padded = RasterCreateFill(style->type, style->stepCount, n, colours, positions,
                                       &style->startColour, &style->endColour, style->angle,
                                       style->centreX, style->centreY, style->edgePad,
                                       style->pattern, style->callback, style->fillRule);
  if (!padded) return nullptr;
  padded->callbackUser = style->callbackUser;
  padded->midPoint = 50;
  return padded;
}

// Works in two stages: a band map gets a step index for each pixel of the rectangle, then
// RasterPaintBands turns the indices into colour. Types outside linear to conical, and empty
// sizes, return 1 with nothing painted.
int RasterFountainRect(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                       int height) {
  FillStyle* style = context->fill;
  if (!style || style->type < FILL_LINEAR || style->type > FILL_CONICAL) return 1;
  if (style->stepCount <= 0 || style->stopCount == 0) return 1;
  if (width <= 0 || height <= 0) return 1;
  FillStyle* padded = RasterApplyEdgePad(style);
  // RasterPaintBands is handed the context and no style, so the padded style has to sit in the
  // context while the bands are painted.
  if (padded) RasterSetFillStyle(context, padded);
  const FillStyle* s = context->fill;
  // Band indices are stored in 16 bits.
  int steps = std::min(s->stepCount, 65536);
  int result = 0;
  // The map covers the full rectangle, even parts outside the bitmap, so the fountain's shape
  // depends on the requested size and not on what is visible.
  RasterBandMap* map = RasterCreateBandMap(width, height, steps);
  if (map) {
    RasterPoint centre;
    RasterFountainCentre(&centre, s, width, height);
    int ok = 0;
    switch (s->type) {
      case FILL_LINEAR: ok = RasterLinearBands(map, s->angle, steps); break;
      case FILL_RADIAL: ok = RasterRadialBands(map, &centre, steps); break;
      case FILL_SQUARE: ok = RasterSquareBands(map, &centre, steps); break;
      default: ok = RasterConicalBands(map, &centre, s->angle, steps); break;
    }
    if (ok) result = RasterPaintBands(context, bitmap, x, y, width, height, map, steps);
    RasterFreeBandMap(map);
  }
  if (padded) {
    // The original style goes back into the context before the padded one is freed. This also runs
    // when the map or the bands failed, so later steps must not return early.
    RasterSetFillStyle(context, style);
    RasterFreeFill(padded);
  }
  return result;
}

// ---------------------------------------------------------------------------
// Whole-bitmap and region fills.

int RasterFillBitmapWithStyle(RasterContext* context, RasterBitmap* bitmap) {
  if (!context || !bitmap || !bitmap->bits) return 0;
  const FillStyle* style = context->fill;
  if (!style) return 1;
  int w = bitmap->width, h = bitmap->height;
  switch (style->type) {
    case FILL_PATTERN: return RasterFillPatternRect(context, bitmap, 0, 0, w, h);
    case FILL_UNIFORM: return RasterFillUniformRect(context, bitmap, 0, 0, w, h);
    case FILL_CALLBACK: return RasterFillCallbackPatternRect(context, bitmap, 0, 0, w, h);
    default: return RasterFountainRect(context, bitmap, 0, 0, w, h);
  }
}

int RasterFillWithStyleFwd(RasterContext* context, RasterBitmap* bitmap) {
  return RasterFillBitmapWithStyle(context, bitmap);
}

// Takes the point in logical coordinates and converts it for RasterFillRegionPixels, which expects
// bitmap pixels.
int RasterFillRegion(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* point) {
  if (!context || !bitmap || !point) return 0;
  if (!context->fill || context->fill->type == FILL_OUTLINE) return 1;
  RasterPoint p;
  RasterLogicalToBitmap(&p, context, point);
  return RasterFillRegionPixels(context, bitmap, &p);
}

// Seed-fills from the point into a 1-bit bitmap, turns that into a run mask, and fills the mask's
// bounding box with the mask set as the clip. The rectangle fills thus need no knowledge of the
// region's shape, and a fountain or pattern is laid out over the box.
int RasterFillRegionPixels(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* point) {
  if (!context || !bitmap || !bitmap->bits || !point) return 0;
  const FillStyle* style = context->fill;
  if (!style || style->type == FILL_OUTLINE) return 1;
  RasterBitmap* mono = RasterSeedFillMono(nullptr, bitmap, style, point->x, point->y);
  if (!mono) return 0;
  RunMask* region = RasterRunMaskFromMono(mono);
  RasterFreeBitmap(mono);
  if (!region) return 0;
  RasterRect box;
  if (!RasterRunMaskBounds(&box, region)) {  // nothing joined the region
    RasterFreeRunMask(region);
    return 1;
  }
  // The region stands in for the bitmap's own clip mask, which is kept in saved. From here to the
  // restore below there must be no return, or the bitmap would keep the temporary mask.
  RunMask* saved = RasterSetClipMask(bitmap, region);
  // The box edges are inclusive, so left 5 and right 9 make a width of 5.
  int w = box.right - box.left + 1, h = box.top - box.bottom + 1;
  int result;
  switch (style->type) {
    case FILL_UNIFORM: result = RasterFillUniformRect(context, bitmap, box.left, box.bottom, w, h); break;
    case FILL_PATTERN: result = RasterFillPatternRect(context, bitmap, box.left, box.bottom, w, h); break;
    case FILL_CALLBACK:
      result = RasterFillCallbackPatternRect(context, bitmap, box.left, box.bottom, w, h);
      break;
    default: result = RasterFountainRect(context, bitmap, box.left, box.bottom, w, h); break;
  }
  // Restoring comes before freeing, so the bitmap does not hold a released mask.
  RasterSetClipMask(bitmap, saved);
  RasterFreeRunMask(region);
  return result;
}
