// Seed fill: the region connected to a seed pixel and similar to it in
// colour, grown span by span into a one-bit mask.

#include <algorithm>
#include <cstring>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbhooks.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "raster/rbseedint.h"

namespace {

// Grows a region outward from a seed pixel and records it in a one-bit mask. RasterSeedFill turns
// the seed's colour and the style's two tolerance records into lookup tables, so that testing a
// pixel is mostly table reads, then works through a stack of spans. A popped span names a row to
// scan beside the seed or a run already found; the runs found there are set in the mask and push
// further spans above and below. The mask doubles as the record of visited pixels, which is what
// ends the fill. RasterSeedFillMono wraps this with a fresh mask.
constexpr int kStackStep = 12000;

// Columns left to right, both included, come from the run that caused the push; row is the row
// still to scan and dir, 1 or -1, the way to go on from there. An empty span has right equal to
// left - 1.
struct SeedSpan {
  int32_t left;
  int32_t right;
  int32_t row;
  int16_t dir;
};

struct SpanStack {
  SeedSpan* data = nullptr;
  size_t count = 0;
  size_t room = 0;
  ~SpanStack() { RasterFreeBlock(data); }
  // data and room change only once the larger block exists, so after a false return the destructor
  // still frees the block held so far.
  bool Push(int left, int right, int row, int dir) {
    if (count == room) {
      size_t grown = room + kStackStep;
      auto* p = static_cast<SeedSpan*>(data ? RasterRealloc(data, grown * sizeof(SeedSpan))
                                            : RasterAlloc(grown * sizeof(SeedSpan)));
      if (!p) return false;
      data = p;
      room = grown;
    }
    data[count++] = {left, right, row, static_cast<int16_t>(dir)};
    return true;
  }
};

enum Kind { KIND_RGB, KIND_CMYK, KIND_GREY, KIND_MONO, KIND_INDEX8, KIND_INDEX4, KIND_INDEX1,
            KIND_HSB_RGB, KIND_HSB_CMYK };

struct Tables {
  // Holds hues in the HSB kinds, hence 360 entries; the other kinds use the first 256 at most, for
  // red, cyan, grey or the single bit.
  uint8_t a[360];
  uint8_t b[256];
  uint8_t c[256];
  uint8_t d[256];
  uint8_t index[256];  // paletted: accepted palette indices
};

// Accepts seed - down to seed + up, clamped to a byte: seed 10, down 20, up 5 sets entries 0 to
// 15.
void ToleranceTable(uint8_t* table, int seed, int down, int up) {
  std::memset(table, 0, 256);
  int lo = std::max(seed - down, 0), hi = std::min(seed + up, 255);
  for (int v = lo; v <= hi; ++v) table[v] = 1;
}

// Hues wrap round: seed 350 with 20 each way sets 330 to 359 and 0 to 10. The double remainder is
// needed because -5 % 360 is -5 in C++, which must become 355.
void HueTable(uint8_t* table, int seed, int down, int up) {
  if (down + up >= 360) {
    std::memset(table, 1, 360);
    return;
  }
  std::memset(table, 0, 360);
  for (int v = seed - down; v <= seed + up; ++v) table[((v % 360) + 360) % 360] = 1;
}

struct SeedState {
  const RasterBitmap* bitmap;
  RasterBitmap* mask;
  const RasterBitmap* allowed;  // one bit, the bitmap's size, or null
  Kind kind;
  Tables t;
  void* cms = nullptr;

  bool Similar(int x, int y) const {
    const uint8_t* p = RasterPixelAddress(bitmap, x, y);
    switch (kind) {
      // Pixels are stored blue, green, red, while tables a, b and c are red, green and blue.
      case KIND_RGB: return t.a[p[2]] && t.b[p[1]] && t.c[p[0]];
      case KIND_CMYK: return t.a[p[0]] && t.b[p[1]] && t.c[p[2]] && t.d[p[3]];
      case KIND_GREY: return t.a[p[0]];
      // The leftmost pixel is the highest bit: x = 10 reads bit 5 of its byte.
      case KIND_MONO: return t.a[(p[0] >> (7 - (x & 7))) & 1];
      case KIND_INDEX8: return t.index[p[0]];
      case KIND_INDEX4: return t.index[(x & 1) ? (p[0] & 15) : (p[0] >> 4)];
      case KIND_INDEX1: return t.index[(p[0] >> (7 - (x & 7))) & 1];
      case KIND_HSB_RGB: return RasterHsbTest(t.a, t.b, t.c, p[2], p[1], p[0]) != 0;
      // The pixel goes through the same conversion as the seed did, with the same null handle, so
      // equal CMYK values give equal HSB values.
      case KIND_HSB_CMYK: {
        uint8_t rgb[3] = {0, 0, 0};
        RasterHookCmykToRgbRows(cms, rgb, p, 1, 1);
        return RasterHsbTest(t.a, t.b, t.c, rgb[2], rgb[1], rgb[0]) != 0;
      }
    }
    return false;
  }
  // A bit already set in the mask refuses the pixel, so no pixel is filled twice and bits the
  // caller set beforehand act as walls. The colour test comes last because it costs the most.
  bool Fillable(int x, int y) const {
    const uint8_t* m = mask->bits + static_cast<size_t>(y) * mask->stride;
    if ((m[x >> 3] >> (7 - (x & 7))) & 1) return false;
    if (allowed) {
      const uint8_t* a = allowed->bits + static_cast<size_t>(y) * allowed->stride;
      if (!((a[x >> 3] >> (7 - (x & 7))) & 1)) return false;
    }
    return Similar(x, y);
  }
  void Set(int y, int left, int right) {
    // With c at 0, a leftward scan that finds only x1 itself asks for x1 to x1 - 1, which is
    // nothing.
    if (right < left) return;
    RasterSetBitRun(mask->bits + static_cast<size_t>(y) * mask->stride, left, right - left + 1, 1);
  }
};

// The allowed area: set where the clip mask is set and the transparency
// value is at least 1.  *made false when the bitmap has neither.
bool AllowedArea(RasterBitmap** out, const RasterBitmap* bitmap) {
  *out = nullptr;
  const RunMask* clip = bitmap->clipMask && bitmap->clipMask->data ? bitmap->clipMask : nullptr;
  const RasterPlane* plane = bitmap->transparency;
  // Success with a null area means no restriction; false is kept for failed allocations.
  if (!clip && !plane) return true;
  int w = bitmap->width, h = bitmap->height;
  RasterBitmap* area = RasterCreateBitmap(RASTER_MONO, w, h, 0, 0);
  if (!area) return false;
  // With a clip mask the area starts clear, so pixels beyond a smaller mask stay shut out. Without
  // one it starts full and the transparency plane only takes bits away.
  RasterFillBits(area, clip ? 0 : 0xFF);
  if (clip) {
    RasterBitmap* mono = RasterMonoFromRunMask(clip);
    if (!mono) {
      RasterFreeBitmap(area);
      return false;
    }
    int cw = std::min(w, mono->width), ch = std::min(h, mono->height);
    size_t bytes = static_cast<size_t>((cw + 7) / 8);
    for (int y = 0; y < ch; ++y) {
      uint8_t* d = area->bits + static_cast<size_t>(y) * area->stride;
      std::memcpy(d, mono->bits + static_cast<size_t>(y) * mono->stride, bytes);
      // Drops bits beyond the clip width in the last byte: for cw = 10, 0xFF00 >> 2 has the low
      // byte 0xC0, which keeps two pixels.
      if (cw & 7) d[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (cw & 7));
    }
    RasterFreeBitmap(mono);
  }
  if (plane && plane->data) {
    int pw = std::min(w, plane->width), ph = std::min(h, plane->height);
    for (int y = 0; y < h; ++y) {
      uint8_t* d = area->bits + static_cast<size_t>(y) * area->stride;
      // Rows and columns the plane does not reach count as value 0 and are cleared.
      const uint8_t* p = y < ph ? plane->data + static_cast<size_t>(y) * plane->stride : nullptr;
      for (int x = 0; x < w; ++x)
        if (!p || x >= pw || p[x] == 0) d[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
  }
  *out = area;
  return true;
}

}  // namespace

void RasterHsbOf(int red, int green, int blue, int* hue, int* saturation, int* brightness) {
  int mx = std::max(red, std::max(green, blue));
  int mn = std::min(red, std::min(green, blue));
  int delta = mx - mn;
  *brightness = mx;
  *saturation = mx ? 255 * delta / mx : 0;
  // A grey has no hue; leaving here also keeps delta = 0 out of the division below.
  if (*saturation == 0 || delta == 0) {
    *hue = 0;
    return;
  }
  // n is the hue in sixths of the circle times delta, centred on 0 for red, 2 for green and 4 for
  // blue. For 200, 100, 50: delta is 150, n is 50 and the hue (3000 + 75) / 150 = 20.
  int n;
  if (red == mx)
    n = green - blue;
  else if (green == mx)
    n = 2 * delta + blue - red;
  else
    n = 4 * delta + red - green;
  int h = (60 * n + delta / 2) / delta;
  if (h < 0) h += 360;
  *hue = h;
}

int RasterHsbTest(const uint8_t* hues, const uint8_t* saturations, const uint8_t* brightnesses,
                  int red, int green, int blue) {
  int mx = std::max(red, std::max(green, blue));
  // Brightness needs only the largest channel, so a miss here saves the divisions.
  if (!brightnesses[mx]) return 0;
  int h, s, b;
  RasterHsbOf(red, green, blue, &h, &s, &b);
  if (!saturations[s]) return 0;
  return hues[h % 360];
}

// Returns 0 for unusable arguments, lack of memory or a progress callback that returns 0; the mask
// may then hold part of the region. A seed outside the bitmap or the allowed area, or a pixel
// format not handled, returns 1 with the mask untouched. The mask is not cleared here and may be
// larger than the bitmap.
int RasterSeedFill(RasterContext* context, RasterBitmap* mask, const RasterBitmap* bitmap,
                   const FillStyle* style, int x, int y) {
  if (!mask || !mask->bits || mask->type != RASTER_MONO || !bitmap || !bitmap->bits || !style)
    return 0;
  int W = bitmap->width, H = bitmap->height;
  if (mask->width < W || mask->height < H) return 0;
  SpanStack stack;
  if (!stack.Push(0, 0, 0, 1)) return 0;  // the first block of the stack
  stack.count = 0;
  RasterBitmap* allowed = nullptr;
  if (!AllowedArea(&allowed, bitmap)) return 0;
  // Frees the area on each of the many returns below.
  struct AreaOwner {
    RasterBitmap* b;
    ~AreaOwner() { RasterFreeBitmap(b); }
  } areaOwner{allowed};
  // Must come before the allowed area and the seed pixel are read at these coordinates.
  if (x < 0 || y < 0 || x >= W || y >= H) return 1;
  if (allowed &&
      !((allowed->bits[static_cast<size_t>(y) * allowed->stride + (x >> 3)] >> (7 - (x & 7))) & 1))
    return 1;

  SeedState st{bitmap, mask, allowed, KIND_RGB, {}, nullptr};
  const ColourRecord& down = style->startColour;
  const ColourRecord& up = style->endColour;
  int type = bitmap->type;
  // Both records must be HSB; grey and mono bitmaps take the plain path whatever the model.
  bool hsb = down.model == CLR_MODEL_HSB && up.model == CLR_MODEL_HSB &&
             (type == RASTER_RGB || type == RASTER_CMYK || type == RASTER_PALETTED);
  const uint8_t* seed = RasterPixelAddress(bitmap, x, y);
  int sr = 0, sg = 0, sb = 0;  // the seed as red, green, blue
  const RasterPalette* pal = type == RASTER_PALETTED ? bitmap->palette : nullptr;
  int palCount = pal ? (RasterGetPaletteCount(pal) & 0xFFFF) : 0;
  int seedIndex = 0;
  switch (type) {
    case RASTER_RGB: sb = seed[0]; sg = seed[1]; sr = seed[2]; break;
    case RASTER_CMYK: {
      uint8_t rgb[3] = {0, 0, 0};
      if (hsb) RasterHookCmykToRgbRows(nullptr, rgb, seed, 1, 1);
      sb = rgb[0]; sg = rgb[1]; sr = rgb[2];
      break;
    }
    case RASTER_GREY: case RASTER_MONO: break;
    case RASTER_PALETTED: {
      if (!pal) return 1;
      int bpp = bitmap->bitsPerPixel;
      if (bpp == 8) seedIndex = seed[0];
      else if (bpp == 4) seedIndex = (x & 1) ? (seed[0] & 15) : (seed[0] >> 4);
      else if (bpp == 1) seedIndex = (seed[0] >> (7 - (x & 7))) & 1;
      else return 1;
      if (seedIndex < palCount) {
        const uint8_t* e = RasterPaletteEntries(pal) + 3 * seedIndex;
        sb = e[0]; sg = e[1]; sr = e[2];
      }
      break;
    }
    default: return 1;  // not a type the fill reads
  }

  if (hsb) {
    // The seed's hue, saturation and brightness by the same formulas as the
    // pixels, so that zero tolerances always accept the seed's own colour.
    int h, s, b;
    RasterHsbOf(sr, sg, sb, &h, &s, &b);
    HueTable(st.t.a, h, ClrGetShort(&down, 0), ClrGetShort(&up, 0));
    ToleranceTable(st.t.b, s, down.c[2], up.c[2]);
    ToleranceTable(st.t.c, b, down.c[3], up.c[3]);
    // For a paletted bitmap this kind is provisional: the tables judge the palette entries below,
    // and the kind is then set again by depth.
    st.kind = type == RASTER_RGB ? KIND_HSB_RGB : type == RASTER_CMYK ? KIND_HSB_CMYK : KIND_INDEX8;
  } else if (type == RASTER_RGB || type == RASTER_PALETTED) {
    ToleranceTable(st.t.a, sr, down.c[2], up.c[2]);
    ToleranceTable(st.t.b, sg, down.c[1], up.c[1]);
    ToleranceTable(st.t.c, sb, down.c[0], up.c[0]);
    st.kind = KIND_RGB;
  } else if (type == RASTER_CMYK) {
    ToleranceTable(st.t.a, seed[0], down.c[0], up.c[0]);
    ToleranceTable(st.t.b, seed[1], down.c[1], up.c[1]);
    ToleranceTable(st.t.c, seed[2], down.c[2], up.c[2]);
    ToleranceTable(st.t.d, seed[3], down.c[3], up.c[3]);
    st.kind = KIND_CMYK;
  } else if (type == RASTER_GREY) {
    ToleranceTable(st.t.a, seed[0], down.c[0], up.c[0]);
    st.kind = KIND_GREY;
  } else {
    // Mono ignores the tolerances and accepts just the seed's own bit value.
    std::memset(st.t.a, 0, sizeof st.t.a);
    st.t.a[(seed[0] >> (7 - (x & 7))) & 1] = 1;
    st.kind = KIND_MONO;
  }
  if (type == RASTER_PALETTED) {
    // Each palette entry decided once; indices past the count never match.
    std::memset(st.t.index, 0, sizeof st.t.index);
    const uint8_t* e = RasterPaletteEntries(pal);
    for (int i = 0; i < std::min(palCount, 256); ++i) {
      int b = e[3 * i], g = e[3 * i + 1], r = e[3 * i + 2];
      st.t.index[i] = hsb ? static_cast<uint8_t>(RasterHsbTest(st.t.a, st.t.b, st.t.c, r, g, b))
                          : static_cast<uint8_t>(st.t.a[r] && st.t.b[g] && st.t.c[b]);
    }
    int bpp = bitmap->bitsPerPixel;
    st.kind = bpp == 8 ? KIND_INDEX8 : bpp == 4 ? KIND_INDEX4 : KIND_INDEX1;
  }

  // How far past the ends of a span a run may touch it: 0 joins pixels by their sides, 1 by their
  // corners too.
  const int c = style->fillRule == 2 ? 1 : 0;
  RasterProgressProc progress = context ? context->progress : nullptr;
  void* progressData = context ? context->progressData : nullptr;
  uint32_t reported = 25;
  uint64_t pops = 0;
  // The seed's row heads down and the row above heads up. For y = 0 the second span has row -1,
  // which is dropped when popped.
  if (!stack.Push(x, x, y, 1) || !stack.Push(x, x, y - 1, -1)) return 0;
  while (stack.count) {
    if (progress && pops % 128 == 0) {
      if (!progress(reported - 25, reported, progressData)) return 0;
      ++reported;
    }
    ++pops;
    SeedSpan s = stack.data[--stack.count];
    int x1 = s.left, x2 = s.right, row = s.row, dy = s.dir;
    if (row < 0 || row >= H) continue;
    bool open = false;
    int L = 0;
    int k = 0;
    // Both bounds are needed: x1 - c can be -1, and x1 can be W in the empty span left by a run
    // that reached the right edge.
    for (int xx = x1 - c; xx >= 0 && xx < W && st.Fillable(xx, row); --xx) ++k;
    if (k > 0) {
      // With c = 0, x1 = 10 and pixels 10, 9 and 8 fillable, k is 3 and L is 8; columns 8 and 9
      // are set now and the run stays open for the scan rightwards.
      L = x1 - c - k + 1;
      st.Set(row, L, x1 - 1);
      // The part left of x1 sticks out past the span it came from, so the row behind must be
      // looked at again there.
      if (!stack.Push(L, x1 - 1, row - dy, -dy)) return 0;
      open = true;
    }
    int xx = std::max(x1, 0);
    bool stopped = false;
    // Ends a run at column at, which is excluded. For a span 10 to 12 heading down and a run 8 to
    // 15, it pushes 8 to 15 on the next row and the overhang 13 to 15 on the row behind; 8 to 9
    // was pushed earlier.
    auto close = [&](int at) {
      st.Set(row, L, at - 1);
      if (!stack.Push(L, at - 1, row + dy, dy)) return false;
      if (at > x2 && !stack.Push(x2 + 1, at - 1, row - dy, -dy)) return false;
      return true;
    };
    while (xx < W) {
      // A new run must begin no later than x2 + c, or it would not touch the span; once begun it
      // may go on to the bitmap's edge.
      if (!open) {
        while (xx <= x2 + c && xx < W && !st.Fillable(xx, row)) ++xx;
        if (xx > x2 + c || xx >= W) {
          stopped = true;
          break;
        }
        L = xx;
        open = true;
      }
      int n = 0;
      while (xx + n < W && st.Fillable(xx + n, row)) ++n;
      if (n > 0) {
        xx += n;
        continue;
      }
      if (!close(xx)) return 0;
      open = false;
      // Column xx has just failed the test, so it can be skipped.
      ++xx;
    }
    (void)stopped;
    // A run that reaches the right edge leaves the loop still open and is closed here with at = W.
    if (open && !close(xx)) return 0;
  }
  if (progress) progress(100, 100, progressData);
  return 1;
}

// The caller owns the returned mask. Null means failure or cancellation, whereas a seed outside
// the bitmap gives an empty mask.
RasterBitmap* RasterSeedFillMono(RasterContext* context, const RasterBitmap* bitmap,
                                 const FillStyle* style, int x, int y) {
  if (!bitmap) return nullptr;
  RasterBitmap* mask = RasterCreateBitmap(RASTER_MONO, bitmap->width, bitmap->height, 0, 0);
  if (!mask) return nullptr;
  RasterFillBits(mask, 0);
  if (!RasterSeedFill(context, mask, bitmap, style, x, y)) {
    RasterFreeBitmap(mask);
    return nullptr;
  }
  return mask;
}
