// Fountain fills: the band colours averaged from the stops' ramp, the band
// maps of the four geometries, and the painting of a map onto a bitmap.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbdraw.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbhooks.h"
#include "raster/rbmask.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"
#include "raster/rbstyleint.h"

namespace {

// Radians per degree, equal to pi / 180 to about nine digits. The extents computed from it are
// truncated, so another value can move a band edge.
constexpr double kDegree = 0.017453292522222223;

// The four ramp components of a colour in a model: the converted record's
// bytes, or for black and white the low byte of its value.
void StopComponents(int comp[4], int model, const ColourRecord* colour) {
  ColourRecord c{};
  RasterHookConvert(&c, model, colour);
  if (model == CLR_MODEL_BW) {
    comp[0] = ClrGetLong(&c) & 0xFF;
    // Black and white has one component; zeroing the others lets the averaging run over four
    // without a special case.
    comp[1] = comp[2] = comp[3] = 0;
    return;
  }
  for (int k = 0; k < 4; ++k) comp[k] = c.c[k];
}

void MakeRecord(ColourRecord* out, int model, const int comp[4]) {
  *out = ColourRecord{};
  out->model = static_cast<int16_t>(model);
  out->paletteType = PAL_TYPE_CUSTOM;
  if (model == CLR_MODEL_BW) {
    ClrSetLong(out, comp[0]);
    return;
  }
  // Clamped before narrowing, so an out-of-range component saturates instead of wrapping.
  for (int k = 0; k < 4; ++k) out->c[k] = static_cast<uint8_t>(std::clamp(comp[k], 0, 255));
}

inline int MapEntry(const RasterBandMap* map, const uint8_t* row, int x) {
  return map->entrySize == 1 ? row[x] : reinterpret_cast<const uint16_t*>(row)[x];
}
// One-byte entries keep only the low eight bits, so such a map can tell at most 256 bands apart.
inline void SetEntry(RasterBandMap* map, uint8_t* row, int x, int v) {
  if (map->entrySize == 1)
    row[x] = static_cast<uint8_t>(v);
  else
    reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
}
inline uint8_t* MapRow(RasterBandMap* map, int y) {
  return map->data + static_cast<size_t>(y) * map->stride;
}

}  // namespace

void RasterMidpointColour(ColourRecord* out, int model, const ColourRecord* colour1,
                          const ColourRecord* colour2) {
  ColourRecord a{}, b{};
  RasterHookConvert(&a, model, colour1);
  RasterHookConvert(&b, model, colour2);
  *out = ColourRecord{};
  out->model = static_cast<int16_t>(model);
  out->paletteType = PAL_TYPE_CUSTOM;
  if (model == CLR_MODEL_BW) {
    // Added in 64 bits because the sum of two 32-bit values may not fit in 32.
    ClrSetLong(out, static_cast<int32_t>((int64_t{ClrGetLong(&a)} + ClrGetLong(&b)) / 2));
    return;
  }
  // Only the model's own channels are averaged; the remaining bytes stay zero from the reset
  // above.
  int n = model == CLR_MODEL_CMYK255 ? 4 : model == CLR_MODEL_RGB ? 3 : model == CLR_MODEL_GREY ? 1 : 4;
  for (int k = 0; k < n; ++k) out->c[k] = static_cast<uint8_t>((a.c[k] + b.c[k]) / 2);
}

// Works out stepCount band colours first, then spreads them over the count records asked for. The
// outer bands take the end stops exactly, and each inner band takes the mean of the ramp over its
// own interval.
int RasterBandColours(const FillStyle* style, ColourRecord* out, int model, int count) {
  if (!style || !out || style->stepCount <= 0 || style->stopCount == 0 || count <= 0) return 0;
  int S = style->stepCount;
  int N = static_cast<int>(style->stopCount);
  // The stops of the computation; two stops with a mid-point other than 50
  // get the halfway colour at that position.
  int stops = N;
  // The mid-point applies to two-stop fills only. It becomes a third stop, so the averaging below
  // needs no separate case for it.
  bool mid = N == 2 && style->midPoint != 50;
  if (mid) stops = 3;
  auto* pos = static_cast<double*>(RasterAlloc(sizeof(double) * stops));
  auto* comp = static_cast<int*>(RasterAlloc(sizeof(int) * 4 * stops));
  auto* bands = static_cast<int*>(RasterAlloc(sizeof(int) * 4 * static_cast<size_t>(S)));
  if (!pos || !comp || !bands) {
    RasterFreeBlock(pos);
    RasterFreeBlock(comp);
    RasterFreeBlock(bands);
    return 0;
  }
  if (mid) {
    ColourRecord half;
    RasterMidpointColour(&half, model, &style->stops[0], &style->stops[1]);
    StopComponents(comp, model, &style->stops[0]);
    StopComponents(comp + 4, model, &half);
    StopComponents(comp + 8, model, &style->stops[1]);
    pos[0] = style->stopPositions[0];
    pos[1] = style->midPoint;
    pos[2] = style->stopPositions[1];
  } else {
    for (int i = 0; i < N; ++i) {
      StopComponents(comp + 4 * i, model, &style->stops[i]);
      pos[i] = style->stopPositions[i];
    }
  }
  for (int k = 0; k < 4; ++k) bands[k] = comp[k];
  if (S > 1)
    for (int k = 0; k < 4; ++k) bands[4 * (S - 1) + k] = comp[4 * (stops - 1) + k];
  double P = pos[stops - 1];
  // Distance between band centres, with the first at 0 and the last at P: five bands over 0 to 100
  // give D = 25, and band 1 averages 12.5 to 37.5.
  double D = S > 1 ? P / (S - 1) : 0;
  for (int band = 1; band <= S - 2; ++band) {
    double start = (band - 0.5) * D, end = (band + 0.5) * D;
    double sum[4] = {0, 0, 0, 0};
    for (int i = 0; i + 1 < stops && D > 0; ++i) {
      double p0 = pos[i], p1 = pos[i + 1];
      if (p1 < start) continue;  // ends below the interval
      double len = p1 - p0;
      // Two stops at one position make a hard colour edge: the segment has no width, adds nothing,
      // and must not reach the division by len.
      if (len > 0) {
        // lo and hi are offsets from p0 that bound the part of the segment inside the band's
        // interval.
        double lo = std::max(0.0, start - p0);
        double hi = std::min(end, p1) - p0;
        if (hi > lo)
          for (int k = 0; k < 4; ++k) {
            double c0 = comp[4 * i + k], c1 = comp[4 * (i + 1) + k];
            // Exact area under the linear ramp between lo and hi. For 0 to 200 over a length of
            // 100, with lo 12.5 and hi 37.5, it adds 12.5 * (200 * 50 / 100) = 1250, and dividing
            // by D = 25 gives 50.
            sum[k] += (hi - lo) / 2 * (2 * c0 + (c1 - c0) * (hi + lo) / len);
          }
      }
      if (p1 >= end) break;
    }
    // With D at 0 there is no interval to average over, and the inner bands take the first stop's
    // colour.
    for (int k = 0; k < 4; ++k)
      // Truncated, with a margin for the rounding of the sum: a flat stretch
      // of the ramp keeps its colour exactly.
      bands[4 * band + k] = D > 0 ? static_cast<int>(sum[k] / D + 1e-7) : comp[k];
  }
  for (int i = 0; i < count; ++i) {
    // Spreads S bands over count records: with S = 4 and count = 8, record 5 takes band 20 / 8 =
    // 2. The 64-bit product avoids overflow, and b stays below S because i is below count.
    int b = count == S ? i : static_cast<int>(int64_t{i} * S / count);
    MakeRecord(&out[i], model, bands + 4 * b);
  }
  RasterFreeBlock(pos);
  RasterFreeBlock(comp);
  RasterFreeBlock(bands);
  return 1;
}

// ---------------------------------------------------------------------------
// Band maps.

int RasterLinearBands(RasterBandMap* map, int angle, int stepCount) {
  if (!map) return 0;
  int W = map->width, H = map->height;
  if (W <= 0 || H <= 0) return 1;
  int S = std::max(1, stepCount);
  // The remainder of a negative number is negative in C++, so 360 is added and reduced again: -90
  // becomes 270.
  int d = ((angle % 360) + 360) % 360;  // angles outside 0-359 reduced first
  int r = d % 90;
  double m = 0, o = 0, f = 0;
  bool flipRows = false;
  // Length of the map along the gradient, height * sin + width * cos for angles below 90; a 100 by
  // 100 map at 45 degrees gives 141.42, cut to 141. Between 180 and 270 degrees L is negative, and
  // the signs of m and o below count on that.
  double L = std::trunc(std::sin(d * kDegree) * (H - std::tan(-(90 - r) * kDegree) * W));
  // The same extent for the other two quadrants, where sine and cosine of the reduced angle change
  // places.
  double L2 = std::trunc(std::cos(r * kDegree) * (H - std::tan(-r * kDegree) * W));
  // A zero extent would be divided by below; at angle 0, for one, the sine makes L zero.
  if (L == 0) L = 1;
  if (L2 == 0) L2 = 1;
  if (d == 0) {
    m = double(S) / W;
  } else if (d == 90) {
    o = double(S) / H;
  } else if (d == 180) {
    m = -double(S) / W;
    // Falling gradients start at S and step down. With W = 100 and S = 10, x = 0 gives 9.95, band
    // 9, and x = 99 gives 0.05, band 0.
    f = S;
  } else if (d == 270) {
    o = -double(S) / H;
    f = S;
  } else if (d < 90) {
    m = S * std::cos(d * kDegree) / L;
    o = S * std::sin(d * kDegree) / L;
  } else if (d > 180 && d < 270) {
    m = -S * std::cos(d * kDegree) / L;
    o = -S * std::sin(d * kDegree) / L;
    f = S;
  } else if (d < 180) {
    m = -S * std::sin(r * kDegree) / L2;
    o = -S * std::cos(r * kDegree) / L2;
    f = S;
    // Counting rows from the last one gives both slopes the same sign, so the gradient starts at a
    // corner where x and k are 0 and f alone sets its level.
    flipRows = true;
  } else {
    m = S * std::sin(r * kDegree) / L2;
    o = S * std::cos(r * kDegree) / L2;
    flipRows = true;
  }
  // Half a step in each direction samples the pixel at its middle.
  double base = f + (m + o) / 2;
  for (int y = 0; y < H; ++y) {
    uint8_t* row = MapRow(map, y);
    double k = flipRows ? H - 1 - y : y;
    double v0 = base + k * o;
    for (int x = 0; x < W; ++x) {
      // The truncated extent can make the far pixels reach S: they take the
      // last band.
      int v = static_cast<int>(v0 + x * m);
      SetEntry(map, row, x, std::clamp(v, 0, S - 1));
    }
  }
  return 1;
}

int RasterRadialBands(RasterBandMap* map, const RasterPoint* centre, int stepCount) {
  if (!map || !centre) return 0;
  int W = map->width, H = map->height;
  if (W <= 0 || H <= 0) return 1;
  int S = std::max(1, stepCount);
  int64_t cx = centre->x, cy = centre->y;
  // Distance to the farther vertical edge, and V to the farther horizontal one, so that n reaches
  // the farthest corner. The centre may lie outside the map. For a 100 by 100 map centred on 50,
  // 50 they are 50 and 51, and n is 71.
  int64_t E = cx > W / 2 ? cx + 1 : W - cx;
  int64_t V = cy >= H / 2 ? cy + 1 : H - cy;
  int n = static_cast<int>(std::sqrt(double(E * E + V * V)));
  if (n < 1) n = 1;
  auto* t = static_cast<int*>(RasterAlloc(sizeof(int) * static_cast<size_t>(n)));
  if (!t) return 0;
  // One band per whole-pixel distance, highest at the centre and 0 at the rim: with S = 10 and n =
  // 71, t[0] is 700 / 71 = 9 and t[70] is 0.
  for (int j = 0; j < n; ++j) t[j] = static_cast<int>(int64_t{S} * (n - 1 - j) / n);
  for (int y = 0; y < H; ++y) {
    uint8_t* row = MapRow(map, y);
    int64_t dy = y - cy;
    for (int x = 0; x < W; ++x) {
      int64_t dx = x - cx;
      int dist = static_cast<int>(std::sqrt(double(dx * dx + dy * dy)));
      // The distance is capped so the lookup stays inside the n entries.
      SetEntry(map, row, x, t[std::min(dist, n - 1)]);
    }
  }
  RasterFreeBlock(t);
  return 1;
}

int RasterSquareBands(RasterBandMap* map, const RasterPoint* centre, int stepCount) {
  if (!map || !centre) return 0;
  int W = map->width, H = map->height;
  if (W <= 0 || H <= 0) return 1;
  int S = std::max(1, stepCount);
  int64_t e = S - 1;
  // The centre is pulled into the map, unlike the radial case, so the four edge distances cannot
  // be negative.
  int64_t cx = std::clamp(centre->x, 0, W - 1), cy = std::clamp(centre->y, 0, H - 1);
  int64_t Db = cy, Dt = H - 1 - cy, Dl = cx, Dr = W - 1 - cx;
  auto hspan = [&](int64_t y, int64_t a, int64_t b, int64_t v) {
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, W - 1);
    uint8_t* row = MapRow(map, static_cast<int>(y));
    for (int64_t x = a; x <= b; ++x) SetEntry(map, row, static_cast<int>(x), static_cast<int>(v));
  };
  auto vspan = [&](int64_t x, int64_t a, int64_t b, int64_t v) {
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, H - 1);
    for (int64_t y = a; y <= b; ++y)
      SetEntry(map, MapRow(map, static_cast<int>(y)), static_cast<int>(x), static_cast<int>(v));
  };
  // Fills the wedge between row 0 and the centre, each span narrowing towards cx as the band rises
  // from 0. For a 101 by 101 map centred on 50, 50 with S = 11, row 25 runs from 25 to 75 in band
  // 250 / 50 = 5. When Db is 0 the loop does not run, so there is no division by zero; the other
  // three loops are guarded the same way.
  for (int64_t k = 0; k < cy; ++k) hspan(k, k * cx / Db, cx + (Db - k) * Dr / Db, k * e / Db);
  for (int64_t i = H - 1; i > cy; --i) {
    int64_t k = H - 1 - i;
    hspan(i, k * cx / Dt, cx + (Dt - k) * Dr / Dt, k * e / Dt);
  }
  // Side columns start one row past the diagonal that belongs to the wedge above. With cy at 0
  // that wedge does not exist, and they must start at row 0.
  int64_t one = cy > 0 ? 1 : 0;
  for (int64_t k = 0; k < cx; ++k) vspan(k, one + k * cy / Dl, cy + (Dl - k) * Dt / Dl, k * e / Dl);
  for (int64_t j = W - 1; j > cx; --j) {
    int64_t k = W - 1 - j;
    vspan(j, one + k * cy / Dr, cy + (Dr - k) * Dt / Dr, k * e / Dr);
  }
  // The row loops leave out row cy and the column loops leave out column cx, so the centre pixel
  // is set by this line alone.
  SetEntry(map, MapRow(map, static_cast<int>(cy)), static_cast<int>(cx), static_cast<int>(e));
  return 1;
}

int RasterConicalBands(RasterBandMap* map, const RasterPoint* centre, int angle, int stepCount) {
  if (!map || !centre) return 0;
  int W = map->width, H = map->height;
  if (W <= 0 || H <= 0) return 1;
  int S = std::max(1, stepCount);
  int a = ((angle % 360) + 360) % 360;
  int table[360];
  for (int n = 0; n < 180; ++n) {
    // Bands mirror on both sides of the start angle, from 0 there to S - 1 opposite. With a = 0
    // and S = 10, n = 90 puts band 810 / 179 = 4 at degrees 90 and 269. The 180 passes fill all
    // 360 entries.
    int v = n * (S - 1) / 179;
    table[(a + n) % 360] = v;
    table[((a - 1 - n) % 360 + 360) % 360] = v;
  }
  int64_t cx = centre->x, cy = centre->y;
  for (int y = 0; y < H; ++y) {
    uint8_t* row = MapRow(map, y);
    for (int x = 0; x < W; ++x) {
      int g;
      if (x == cx) {
        // Straight above or below the centre the quotient would divide by zero; the centre pixel
        // itself counts as 270.
        g = y <= cy ? 270 : 90;
      } else {
        g = static_cast<int>(std::atan(double(y - cy) / double(x - cx)) * 57.29577950560105);
        // The arctangent covers only half a turn, so the side of the centre decides the rest:
        // offsets (2, -1) give -26 and then 334, while (-2, 1) give -26 and then 154. The result
        // stays within the table's 0 to 359.
        g = x > cx ? (g + 360) % 360 : g + 180;
      }
      SetEntry(map, row, x, table[g]);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Painting the bands.

namespace {

// Writes the map's band colours into the bytes of a direct bitmap (types 1,
// 3, 5) over the rectangle cut to the bitmap, through its clip mask and
// blended by its transparency plane.
void PaintDirect(RasterBitmap* bitmap, int x, int y, const RasterBandMap* map,
                 const ColourRecord* colours, int count, int channels) {
  RasterRect bounds, rect{x, y + map->height - 1, x + map->width - 1, y}, cut;
  RasterBitmapBounds(&bounds, bitmap);
  if (!RasterIntersectRect(&cut, &rect, &bounds)) return;
  // The band colours as the pixel's bytes.
  const RasterPlane* tp = bitmap->transparency;
  bool clip = bitmap->clipMask && bitmap->clipMask->data;
  // The run mask is read as a sequence of row records, so the rows must be painted in ascending
  // order from cut.bottom.
  const uint8_t* record = clip ? RasterRunMaskRow(bitmap->clipMask, cut.bottom) : nullptr;
  for (int yy = cut.bottom; yy <= cut.top; ++yy) {
    // Map rows count from y, not from the cut: with y = -3, bitmap row 0 reads map row 3.
    const uint8_t* mrow = map->data + static_cast<size_t>(yy - y) * map->stride;
    uint8_t* row = RasterPixelAddress(bitmap, 0, yy);
    const uint8_t* trow = tp ? tp->data + static_cast<size_t>(yy) * tp->stride : nullptr;
    auto span = [&](int a, int n) {
      for (int xx = a; xx < a + n; ++xx) {
        // An entry past the table (a map made for more steps) takes the last.
        const ColourRecord& c = colours[std::min(MapEntry(map, mrow, xx - x), count - 1)];
        uint8_t* px = row + static_cast<size_t>(xx) * channels;
        if (trow) {
          int t = trow[xx];
          // Plane value 255 replaces the pixel and 0 keeps it: colour 200 over 100 at 51 gives
          // (10200 + 20400) / 255 = 120.
          for (int k = 0; k < channels; ++k) px[k] = static_cast<uint8_t>((c.c[k] * t + px[k] * (255 - t)) / 255);
        } else {
          for (int k = 0; k < channels; ++k) px[k] = c.c[k];
        }
      }
    };
    if (clip) {
      // Without a record the row is left unpainted, since the mask is in force but gives no runs
      // for it.
      if (record) {
        RasterForEachRunIn(record, cut.left, cut.right, span);
        record += RasterRunMaskRecordLength(record);
      }
    } else {
      span(cut.left, cut.right - cut.left + 1);
    }
  }
}

}  // namespace

// Takes the band colours from the context's fill in the model that matches the bitmap's bytes.
// Direct types are painted in place; the others go through two temporary bitmaps. Returns 1 when
// there is nothing to paint.
int RasterPaintBands(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                     int height, const RasterBandMap* map, int stepCount) {
  if (!context || !context->fill || !bitmap || !bitmap->bits || !map || stepCount <= 0) return 0;
  int type = bitmap->type;
  int model;
  switch (type) {
    case RASTER_RGB: case RASTER_PALETTED: model = CLR_MODEL_RGB; break;
    case RASTER_CMYK: model = CLR_MODEL_CMYK255; break;
    case RASTER_GREY: case RASTER_MONO: model = CLR_MODEL_GREY; break;
    default: return 0;
  }
  // Cut to the map's size so that no entry outside it is read.
  width = std::min(width, map->width);
  height = std::min(height, map->height);
  if (width <= 0 || height <= 0) return 1;
  auto* colours = static_cast<ColourRecord*>(
      RasterAlloc(sizeof(ColourRecord) * static_cast<size_t>(stepCount)));
  if (!colours) return 0;
  int result = 0;
  if (RasterBandColours(context->fill, colours, model, stepCount)) {
    // A shallow copy: it shares the map's entries, and trimming its size leaves the caller's map
    // unchanged.
    RasterBandMap view = *map;
    view.width = width;
    view.height = height;
    if (type == RASTER_RGB || type == RASTER_CMYK || type == RASTER_GREY) {
      PaintDirect(bitmap, x, y, &view, colours, stepCount,
                  type == RASTER_RGB ? 3 : type == RASTER_CMYK ? 4 : 1);
      result = 1;
    } else {
      // One bit and paletted: the bands laid into a grey or RGB bitmap,
      // converted (dithered) into the target's form, then copied.
      RasterBitmap* staging = RasterCreateBitmap(type == RASTER_MONO ? RASTER_GREY : RASTER_RGB,
                                                 width, height, 0, 0);
      RasterBitmap* converted = RasterCreateLikeBitmap(bitmap, width, height);
      // If either bitmap could not be made, result keeps its 0 and both pointers still go to the
      // release calls below.
      if (staging && converted) {
        PaintDirect(staging, 0, 0, &view, colours, stepCount, type == RASTER_MONO ? 1 : 3);
        RasterRect bounds, src, dst, sb;
        RasterBitmapBounds(&bounds, bitmap);
        RasterBitmapBounds(&sb, converted);
        if (!RasterConvertBitmap(context, converted, 0, 0, staging, 0, 0, width, height)) {
          result = 0;
        } else if (RasterClipBlitRects(&bounds, x, y, width, height, &sb, 0, 0, &src, &dst)) {
          result = RasterBlitAuto(context, bitmap, &dst, converted, &src);
        } else {
          // The target rectangle misses the bitmap, so there is nothing to copy, and that counts
          // as success.
          result = 1;
        }
      }
      RasterFreeBitmap(staging);
      RasterFreeBitmap(converted);
    }
  }
  RasterFreeBlock(colours);
  return result;
}
