// Masks from colours: colour-range masks, growth of a selection by colour,
// the bounds of content outside a colour range, and feathering a selection
// by colour similarity.
#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbfill.h"
#include "raster/rbfixpal.h"
#include "raster/rbmask.h"
#include "raster/rbmaskint.h"
#include "raster/rbmaskops.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"

namespace {

// The cast comes before the multiplication so that the byte offset of a high row in a large bitmap
// is not computed in int.
inline uint8_t* BitmapRow(const RasterBitmap* b, int y) {
  return b->bits + static_cast<size_t>(y) * b->stride;
}

// The leftmost pixel of a byte is its highest bit: x = 10 is mask 0x20 of byte 1.
inline void PutBit(uint8_t* row, int x, bool set) {
  const uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
  if (set)
    row[x >> 3] |= m;
  else
    row[x >> 3] &= static_cast<uint8_t>(~m);
}

inline bool GetBit(const uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// The palette index of pixel x of a paletted row.
inline int IndexAt(const uint8_t* row, int x, int bits) {
  // In 4-bit rows the even pixel is the high half of the byte: x = 5 reads the low half of byte 2.
  // Any depth other than 8 and 4 is read as one bit.
  if (bits == 8) return row[x];
  if (bits == 4) return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
  return GetBit(row, x);
}

// Both limits are inclusive, and one channel outside its limits is enough to exclude the pixel.
inline bool InRange(const uint8_t* pixel, const ColourRecord& low, const ColourRecord& high,
                    int channels) {
  for (int c = 0; c < channels; ++c)
    if (pixel[c] < low.c[c] || pixel[c] > high.c[c]) return false;
  return true;
}

}  // namespace

// Returns a new 1-bit mask that the caller must free, or null on bad input, lack of memory or
// cancelled progress. The ranges in lows and highs are converted in place, so the caller's arrays
// come back changed, even when the type is refused further down. With n = 0 nothing matches: the
// mask is empty for inside and full otherwise.
RasterBitmap* RasterColourRangeMask(RasterContext* context, const RasterBitmap* bitmap,
                                    ColourRecord* lows, ColourRecord* highs, int n, int inside) {
  if (!bitmap || !bitmap->bits) return nullptr;
  if (n < 0 || (n > 0 && (!lows || !highs))) return nullptr;
  for (int i = 0; i < n; ++i) {
    // The arrays are the destination of the conversion, so it reads from copies.
    ColourRecord lo = lows[i], hi = highs[i];
    if (bitmap->type == RASTER_PALETTED) {
      RasterColourToRgb(&lows[i], bitmap->palette, &lo);
      RasterColourToRgb(&highs[i], bitmap->palette, &hi);
    } else {
      RasterColourForBitmap(&lows[i], bitmap, &lo);
      RasterColourForBitmap(&highs[i], bitmap, &hi);
    }
  }
  const int type = bitmap->type;
  const int bits = bitmap->bitsPerPixel;
  if (type != RASTER_RGB && type != RASTER_CMYK && type != RASTER_GREY && type != RASTER_PALETTED)
    return nullptr;
  if (type == RASTER_PALETTED && (bits != 1 && bits != 4 && bits != 8)) return nullptr;
  if (type == RASTER_PALETTED && !bitmap->palette) return nullptr;
  RasterBitmap* mask = RasterCreateBitmap(RASTER_MONO, bitmap->width, bitmap->height, 0, 0);
  if (!mask) return nullptr;
  // The mask starts as the answer for a pixel in no range. The loops below then write only the
  // matching pixels: set for inside, cleared for outside.
  RasterFillBits(mask, inside ? 0 : 255);
  const bool set = inside != 0;
  const int w = bitmap->width, h = bitmap->height;

  // Grey and paletted pixels are looked up in a table of the values (or
  // palette entries) that lie in some range.
  bool table[256] = {};
  if (type == RASTER_GREY) {
    for (int g = 0; g < 256; ++g)
      for (int i = 0; i < n && !table[g]; ++i) table[g] = g >= lows[i].c[0] && g <= highs[i].c[0];
  } else if (type == RASTER_PALETTED) {
    const int count = RasterGetPaletteCount(bitmap->palette);
    const uint8_t* entries = RasterPaletteEntries(bitmap->palette);
    // Entries past the palette's count stay false, so a pixel with such an index counts as outside
    // every range.
    for (int e = 0; e < count && e < 256; ++e)
      for (int i = 0; i < n && !table[e]; ++i) table[e] = InRange(entries + 3 * e, lows[i], highs[i], 3);
  }

  if (type == RASTER_PALETTED && bits == 1) {
    const int count = RasterGetPaletteCount(bitmap->palette);
    // With two entries the mask depends only on the pixel's bit, so whole bytes can be filled,
    // copied or complemented. An entry is selected when its match equals the wanted side. If only
    // entry 1 is selected the row is copied as it is; if only entry 0 is, every bit is flipped.
    auto selected = [&](int e) { return table[e] == set; };
    int fill = -1;  // -1: leave; 0 or 255: fill; 2: copy; 3: complement
    if (count == 1)
      fill = selected(0) ? 255 : 0;
    else if (count == 2) {
      const bool s0 = selected(0), s1 = selected(1);
      fill = s0 && s1 ? 255 : (!s0 && !s1 ? 0 : (s1 ? 2 : 3));
    }
    if (fill == 0 || fill == 255) RasterFillBits(mask, fill);
    if (fill == 2 || fill == 3) {
      const size_t rowBytes = static_cast<size_t>((w + 7) / 8);
      for (int y = 0; y < h; ++y) {
        const uint8_t* s = BitmapRow(bitmap, y);
        uint8_t* d = BitmapRow(mask, y);
        for (size_t i = 0; i < rowBytes; ++i) d[i] = fill == 2 ? s[i] : static_cast<uint8_t>(~s[i]);
      }
    }
    return mask;
  }

  ProgressTracker tracker;
  RasterProgressBegin(&tracker, context, static_cast<uint32_t>(h));
  const int channels = type == RASTER_RGB ? 3 : 4;
  for (int y = 0; y < h; ++y) {
    // Cancelling drops the half-built mask, so a caller never receives a partial one.
    if (!RasterProgressTick(&tracker)) {
      RasterFreeBitmap(mask);
      return nullptr;
    }
    const uint8_t* row = BitmapRow(bitmap, y);
    uint8_t* out = BitmapRow(mask, y);
    for (int x = 0; x < w; ++x) {
      bool hit;
      if (type == RASTER_GREY)
        hit = table[row[x]];
      else if (type == RASTER_PALETTED)
        hit = table[IndexAt(row, x, bits)];
      else {
        // The ranges are alternatives: the search stops at the first one that holds all channels
        // of the pixel.
        hit = false;
        const uint8_t* pixel = row + static_cast<size_t>(x) * channels;
        for (int i = 0; i < n && !hit; ++i) hit = InRange(pixel, lows[i], highs[i], channels);
      }
      if (hit) PutBit(out, x, set);
    }
  }
  return mask;
}

// Works in four passes: collect the channel values found under the selection, widen them by the
// tolerances in the context's fill style, mark every pixel whose values are all in the tables,
// then flood from the selected pixels through marked neighbours. Without a context or style only
// the exact values count. The selection must have the bitmap's size. It is rewritten only at the
// end, so an earlier failure leaves it as it was.
int RasterGrowSelectionByColour(RasterContext* context, const RasterBitmap* bitmap,
                                RunMask* selection) {
  if (!bitmap || !bitmap->bits || !selection || !selection->data) return 0;
  const int type = bitmap->type;
  // Paletted pixels are read a byte each, which fits only 8-bit bitmaps.
  if (type != RASTER_RGB && type != RASTER_CMYK && type != RASTER_GREY && type != RASTER_MONO &&
      !(type == RASTER_PALETTED && bitmap->bitsPerPixel == 8 && bitmap->palette))
    return 0;
  const int w = bitmap->width, h = bitmap->height;
  if (selection->width != w || selection->height != h) return 0;
  if (!RasterRunMaskRow(selection, 0) && h > 0) return 0;
  const int bytes = type == RASTER_MONO ? 1 : (bitmap->bitsPerPixel + 7) / 8;

  std::vector<uint8_t> tables, similar, grown;
  std::vector<int32_t> stack;
  try {
    // Four tables of 256 flags, one for each possible byte of a pixel; channel c starts at 256 *
    // c. Mono and paletted bitmaps use the first alone.
    tables.assign(1024, 0);
    similar.assign(static_cast<size_t>(w) * h, 0);
    grown.assign(static_cast<size_t>(w) * h, 0);
  } catch (...) {
    return 0;
  }
  auto pixelByte = [&](int x, int y, int c) -> int {
    const uint8_t* row = BitmapRow(bitmap, y);
    if (type == RASTER_MONO) return GetBit(row, x);
    return row[static_cast<size_t>(x) * bytes + c];
  };
  // Values of the selected pixels, per channel.
  for (int y = 0; y < h; ++y)
    rbmask::ForEachSetRun(selection, y, [&](int x0, int length) {
      for (int x = x0; x < x0 + length && x < w; ++x)
        for (int c = 0; c < bytes; ++c) tables[256 * c + pixelByte(x, y, c)] = 1;
    });
  // Widened by the tolerances.
  const FillStyle* style = context ? RasterGetFillStyle(context) : nullptr;
  if (style) {
    ColourRecord down, up;
    if (type == RASTER_PALETTED) {
      RasterColourToRgb(&down, bitmap->palette, &style->startColour);
      RasterColourToRgb(&up, bitmap->palette, &style->endColour);
    } else {
      down = style->startColour;
      up = style->endColour;
      RasterColourForBitmap(&down, bitmap, &style->startColour);
      RasterColourForBitmap(&up, bitmap, &style->endColour);
    }
    // With two values a tolerance can only add the other one: any nonzero upward tolerance lets 0
    // reach 1, and any nonzero downward tolerance lets 1 reach 0.
    if (type == RASTER_MONO) {
      if (tables[0] && ClrGetLong(&up) != 0) tables[1] = 1;
      if (tables[1] && ClrGetLong(&down) != 0) tables[0] = 1;
    } else if (type == RASTER_PALETTED) {
      const int count = RasterGetPaletteCount(bitmap->palette);
      const uint8_t* entries = RasterPaletteEntries(bitmap->palette);
      // New matches are gathered apart and merged after the loop. Written straight into the table
      // they would act as starting entries themselves, and the tolerance would creep from entry to
      // entry.
      uint8_t scratch[256] = {};
      for (int i = 0; i < count && i < 256; ++i) {
        if (!tables[i]) continue;
        const uint8_t* ci = entries + 3 * i;
        // Only the palette's own entries can be similar.
        for (int j = 0; j < count && j < 256; ++j) {
          const uint8_t* cj = entries + 3 * j;
          // The downward tolerance is added to the candidate instead of subtracted from the entry.
          // For a component of 100 with down 10 and up 5, candidates from 90 to 105 pass, and all
          // three components must.
          bool near = true;
          for (int c = 0; c < 3 && near; ++c)
            near = cj[c] + down.c[c] >= ci[c] && cj[c] <= ci[c] + up.c[c];
          if (near) scratch[j] = 1;
        }
      }
      for (int j = 0; j < 256; ++j) tables[j] |= scratch[j];
    } else {
      // Values reached by the tolerance are marked 2 and only those marked 1 spread, so the
      // widening is not repeated from its own results. A selected value of 100 with down 10 and up
      // 5 marks 90 to 99 and 101 to 105. The ranges are cut at 0 and 255.
      for (int c = 0; c < bytes; ++c) {
        uint8_t* t = tables.data() + 256 * c;
        const int d = down.c[c], u = up.c[c];
        for (int v = 0; v < 256; ++v)
          if (t[v] == 1)
            for (int k = v - d < 0 ? 0 : v - d; k < v; ++k) t[k] = t[k] ? t[k] : 2;
        for (int v = 255; v >= 0; --v)
          if (t[v] == 1)
            for (int k = v + 1; k <= v + u && k < 256; ++k) t[k] = t[k] ? t[k] : 2;
      }
    }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Channels are tested independently, so a pixel may combine values of different selected
      // pixels: with (10, 20, 30) and (40, 50, 60) selected, (10, 50, 30) is similar too.
      bool all = true;
      for (int c = 0; c < bytes && all; ++c) all = tables[256 * c + pixelByte(x, y, c)] != 0;
      similar[static_cast<size_t>(y) * w + x] = all;
    }
  // The 4-connected parts of the similar pixels that meet the selection.
  try {
    for (int y = 0; y < h; ++y)
      rbmask::ForEachSetRun(selection, y, [&](int x0, int length) {
        for (int x = x0; x < x0 + length && x < w; ++x) {
          const size_t at = static_cast<size_t>(y) * w + x;
          // A pixel is flagged when it is pushed, not when it is popped, so it enters the stack at
          // most once. Selected pixels already reached from an earlier start are passed over.
          if (grown[at]) continue;
          grown[at] = 1;
          stack.push_back(static_cast<int32_t>(at));
          while (!stack.empty()) {
            const size_t p = static_cast<size_t>(stack.back());
            stack.pop_back();
            const int px = static_cast<int>(p % w), py = static_cast<int>(p / w);
            const int nx[4] = {px - 1, px + 1, px, px};
            const int ny[4] = {py, py, py - 1, py + 1};
            for (int k = 0; k < 4; ++k) {
              // The test is on coordinates rather than on the linear index, where the left
              // neighbour of column 0 would be the last pixel of the row before.
              if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
              const size_t q = static_cast<size_t>(ny[k]) * w + nx[k];
              if (grown[q] || !similar[q]) continue;
              grown[q] = 1;
              stack.push_back(static_cast<int32_t>(q));
            }
          }
        }
      });
  } catch (...) {
    return 0;
  }
  RasterBitmap* work = RasterCreateBitmap(RASTER_MONO, w, h, 0, 0);
  if (!work) return 0;
  RasterFillBits(work, 0);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = BitmapRow(work, y);
    for (int x = 0; x < w; ++x)
      if (grown[static_cast<size_t>(y) * w + x]) PutBit(row, x, true);
  }
  // The flags go through a temporary 1-bit bitmap because the run mask is rebuilt from packed
  // rows.
  const int ok = RasterRunMaskFromBits(selection, work->bits, work->stride);
  RasterFreeBitmap(work);
  return ok;
}

// Finds the smallest rectangle holding every pixel of the area that lies outside the range low to
// high. Returns 0 when there is none. Unlike the mask function above, it converts copies and
// leaves the caller's colours alone.
int RasterFindContentBounds(const RasterBitmap* bitmap, RasterRect* result, int x, int y,
                            int width, int height, const ColourRecord* low,
                            const ColourRecord* high) {
  if (!bitmap || !bitmap->bits || !result || !low || !high) return 0;
  const int type = bitmap->type;
  if (type != RASTER_RGB && type != RASTER_CMYK && type != RASTER_GREY && type != RASTER_MONO &&
      type != RASTER_PALETTED)
    return 0;
  ColourRecord lo = *low, hi = *high;
  if (type == RASTER_PALETTED) {
    RasterColourToRgb(&lo, bitmap->palette, low);
    RasterColourToRgb(&hi, bitmap->palette, high);
  } else {
    RasterColourForBitmap(&lo, bitmap, low);
    RasterColourForBitmap(&hi, bitmap, high);
  }
  // Stored before the search, this rectangle has right = x - 1, left of its own left edge, so a
  // caller who finds no content holds an empty result.
  RasterSetRect(result, x, y, x - 1, y);
  int ax = x, ay = y, aw = width, ah = height;
  if (!rbmask::ClipArea(ax, ay, aw, ah, bitmap->width, bitmap->height)) return 0;
  const uint8_t* entries = type == RASTER_PALETTED && bitmap->palette
                               ? RasterPaletteEntries(bitmap->palette)
                               : nullptr;
  if (type == RASTER_PALETTED && !entries) return 0;
  // For mono the limits shrink to 0 or 1. Two black limits make both 0, and each set bit is then
  // content.
  const int monoLow = ClrGetLong(&lo) != 0, monoHigh = ClrGetLong(&hi) != 0;
  auto content = [&](const uint8_t* row, int px) {
    switch (type) {
      case RASTER_RGB:
        return !InRange(row + static_cast<size_t>(px) * 3, lo, hi, 3);
      case RASTER_CMYK:
        return !InRange(row + static_cast<size_t>(px) * 4, lo, hi, 4);
      case RASTER_GREY:
        return row[px] < lo.c[0] || row[px] > hi.c[0];
      case RASTER_MONO: {
        const int v = GetBit(row, px);
        return v < monoLow || v > monoHigh;
      }
      default:
        return !InRange(entries + 3 * IndexAt(row, px, bitmap->bitsPerPixel), lo, hi, 3);
    }
  };
  int left = 0, right = -1, top = 0, bottom = 0;
  bool any = false;
  for (int j = ay; j < ay + ah; ++j) {
    const uint8_t* row = BitmapRow(bitmap, j);
    int first = -1, last = -1;
    for (int i = ax; i < ax + aw; ++i)
      if (content(row, i)) {
        first = i;
        break;
      }
    if (first < 0) continue;
    // The backward scan stops at the first content pixel at the latest, so last is always found
    // and a row with one such pixel gives last == first.
    for (int i = ax + aw - 1; i >= first; --i)
      if (content(row, i)) {
        last = i;
        break;
      }
    if (!any) {
      left = first;
      right = last;
      bottom = j;
      any = true;
    }
    if (first < left) left = first;
    if (last > right) right = last;
    // Rows run upward from the bottom, so the first row with content fixes bottom and the latest
    // one seen is top.
    top = j;
  }
  if (!any) return 0;
  RasterSetRect(result, left, top, right, bottom);
  return 1;
}

// Spreads full plane values (255) to neighbours of similar colour, in passes over rows, columns
// and both diagonals. Each pass works on the plane the previous one left, so the order of the
// passes affects the result. A cancelled call returns 0 and keeps the lines already written.
int RasterFeatherByColour(RasterContext* context, RasterPlane* plane, const RunMask* selection,
                          const RasterBitmap* bitmap, int x, int y, int width, int height,
                          int tolerance) {
  if (!plane || !bitmap || !plane->data || !bitmap->bits) return 0;
  // The rectangle is cut to the plane and the bitmap: a caller's rectangle
  // once reached past both.
  const int areaW = plane->width < bitmap->width ? plane->width : bitmap->width;
  const int areaH = plane->height < bitmap->height ? plane->height : bitmap->height;
  if (!rbmask::ClipArea(x, y, width, height, areaW, areaH)) return 0;
  ProgressTracker tracker;
  // The total is the number of lines: height rows, width columns and width + height - 1 diagonals
  // each way. For 4 by 3 that is 3 + 4 + 6 + 6 = 19 = 3 * 7 - 2.
  RasterProgressBegin(&tracker, context, static_cast<uint32_t>(3 * (width + height) - 2));
  if ((width < height ? width : height) < 3) return 0;
  std::vector<uint8_t> buffer;
  try {
    // No line is longer than the larger side, diagonals included, so one buffer serves them all.
    buffer.resize(width > height ? width : height);
  } catch (...) {
    return 0;
  }
  // This return comes before the fill, so a tolerance below 1 succeeds with the plane untouched.
  // It also keeps the divisor in the similarity above zero.
  if (tolerance < 1) return 1;
  if (selection && !RasterFillPlaneRect(plane, selection, x, y, width, height, 255, 1)) return 0;
  const int type = bitmap->type;
  // For other types the selection has already been put into the plane; only the feathering is left
  // out.
  if (type != RASTER_RGB && type != RASTER_CMYK && type != RASTER_GREY) return 1;
  const int channels = type == RASTER_RGB ? 3 : (type == RASTER_CMYK ? 4 : 1);
  const int f = tolerance;
  auto similarity = [&](const uint8_t* p, const uint8_t* q) -> int {
    // One channel further apart than the tolerance makes the pair dissimilar; otherwise the result
    // falls from 255 for equal pixels to 0. RGB differences of 2, 3 and 4 with tolerance 10 give
    // (30 - 9) * 255 / 30 = 178.
    int sum = 0;
    for (int c = 0; c < channels; ++c) {
      const int d = p[c] > q[c] ? p[c] - q[c] : q[c] - p[c];
      if (d > f) return 0;
      sum += d;
    }
    return (channels * f - sum) * 255 / (channels * f);
  };
  auto planeAt = [&](int px, int py) {
    return plane->data + static_cast<ptrdiff_t>(py) * plane->stride + px;
  };
  // One line from (sx, sy) in direction (dx, dy) of n pixels.
  auto line = [&](int sx, int sy, int dx, int dy, int n) -> bool {
    if (n < 2) return true;
    if (!RasterProgressTick(&tracker)) return false;
    const ptrdiff_t step = static_cast<ptrdiff_t>(dy) * plane->stride + dx;
    uint8_t* start = planeAt(sx, sy);
    RasterGatherLine(buffer.data(), start, n, step);
    // Sources are looked up in the plane while results go to the buffer, so within one line a
    // value moves a single pixel and the scan direction does not matter. The buffer only ever
    // rises. A neighbour of equal colour becomes 255 and is a source itself for later lines that
    // cross it.
    for (int i = 0; i < n; ++i) {
      if (start[i * step] != 255) continue;
      const uint8_t* pi = RasterPixelAddress(bitmap, sx + i * dx, sy + i * dy);
      for (int j = i - 1; j <= i + 1; j += 2) {
        if (j < 0 || j >= n) continue;
        const int s = similarity(pi, RasterPixelAddress(bitmap, sx + j * dx, sy + j * dy));
        if (s != 0 && s > buffer[j]) buffer[j] = static_cast<uint8_t>(s);
      }
    }
    RasterScatterLine(start, buffer.data(), n, step);
    return true;
  };
  const int x1 = x + width - 1, y1 = y + height - 1;
  for (int j = y; j <= y1; ++j)
    if (!line(x, j, 1, 0, width)) return 0;
  for (int i = x; i <= x1; ++i)
    if (!line(i, y, 0, 1, height)) return 0;
  for (int s = x + y; s <= x1 + y1; ++s) {  // x + y constant, stepping (+1, -1)
    // The start and end columns keep both coordinates inside the rectangle. In a 4 by 3 area at
    // the origin, s = 4 gives sx = 2 and ex = 3, the pixels (2, 2) and (3, 1).
    const int sx = x > s - y1 ? x : s - y1;
    const int ex = x1 < s - y ? x1 : s - y;
    if (!line(sx, s - sx, 1, -1, ex - sx + 1)) return 0;
  }
  for (int d = x - y1; d <= x1 - y; ++d) {  // x - y constant, stepping (+1, +1)
    // The same cut for the other direction: in that 4 by 3 area d = -1 runs from sx = 0 to ex = 1,
    // the pixels (0, 1) and (1, 2).
    const int sx = x > d + y ? x : d + y;
    const int ex = x1 < d + y1 ? x1 : d + y1;
    if (!line(sx, sx - d, 1, 1, ex - sx + 1)) return 0;
  }
  return 1;
}
