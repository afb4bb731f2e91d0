// Soft edges of coverage planes: weighted dilation and erosion through
// per-value spread tables, the centred feather, the border band of a
// selection, the running-sum box blur and the sliding-histogram median.
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "raster/rbmaskops.h"
#include "raster/rbplane.h"

namespace {

// Softens, blurs and denoises 8-bit planes in place. Spreading is the base: each pixel pushes its
// value outward at levels read from a table, first along the rows and then down the columns. The
// feathers call it to grow, shrink or centre an edge, and the border routine draws a ring from a
// selection before dilating it. Spread passes gather a line into a scratch buffer, work there and
// scatter it back, so rows and columns share one routine. The box blur keeps running sums, and the
// median slides a disc over a padded copy of the plane.
uint8_t* PlaneRow(const RasterPlane* plane, int y) {
  return plane->data + static_cast<ptrdiff_t>(y) * plane->stride;
}

// Spread table of radius r: row v holds r + 1 levels, T[v][0] = v.  In max
// mode T[v][k] = v w_k / 8192; in min mode 255 - (255 - v) w_k / 8192
// (both rounded down), with w_k = 8192 f(k) of the profile.
struct SpreadTable {
  std::vector<uint8_t> levels;
  int width = 0;
  const uint8_t* Row(int v) const { return levels.data() + static_cast<size_t>(v) * width; }
};

// Needs r of at least 1, since two profiles divide by it; a profile that is neither flat nor
// parabolic falls linearly. With a linear r = 4 the weights are 8192, 6144, 4096, 2048 and 0, so
// row 200 in max mode reads 200, 150, 100, 50, 0 and row 55 in min mode reads 55, 105, 155, 205,
// 255.
bool BuildSpreadTable(SpreadTable* table, int r, int profile, bool maxMode) {
  std::vector<int64_t> weights;
  try {
    weights.resize(r + 1);
    table->levels.resize(static_cast<size_t>(r + 1) * 256);
  } catch (...) {
    return false;
  }
  table->width = r + 1;
  for (int k = 0; k <= r; ++k) {
    double f;
    if (profile == RASTER_PROFILE_FLAT)
      f = 1.0;
    else if (profile == RASTER_PROFILE_PARABOLIC)
      f = 1.0 - static_cast<double>(k) * k / (static_cast<double>(r) * r);
    else
      f = static_cast<double>(r - k) / r;
    weights[k] = static_cast<int64_t>(8192.0 * f);
  }
  weights[0] = 8192;
  for (int v = 0; v < 256; ++v) {
    uint8_t* row = table->levels.data() + static_cast<size_t>(v) * table->width;
    for (int k = 0; k <= r; ++k)
      row[k] = maxMode ? static_cast<uint8_t>(v * weights[k] / 8192)
                       : static_cast<uint8_t>((255 * 8192 - (255 - v) * weights[k]) / 8192);
  }
  return true;
}

// One line of a spread in the buffer (the line at offset r, r spare bytes on
// either side).  Steps: 1 from the pixels leftward, 2 from the imagined
// pixel past the end leftward, 3 from the pixels rightward, 4 from the
// imagined pixel before the start rightward.
template <bool kMax>
void SpreadStep(int step, uint8_t* line, const uint8_t* v, int n, int r, const SpreadTable& t,
                int edge) {
  auto reached = [](uint8_t have, uint8_t want) { return kMax ? have >= want : have <= want; };
  // A 0 in max mode or a 255 in min mode has a row of that one value, so it could change no pixel.
  auto source = [](uint8_t value) { return kMax ? value != 0 : value != 255; };
  switch (step) {
    case 1:
      // x runs upward while the spread runs leftward, so sources further left have already
      // written. Where a pixel holds the wanted level or better, it or the source that gave it
      // covers the rest as well, rounding aside, and the walk stops. With x running downward, a
      // strong distant source could stop a nearer one too early.
      for (int x = 0; x < n; ++x) {
        if (!source(v[x])) continue;
        const uint8_t* row = t.Row(v[x]);
        for (int k = 1; k <= r; ++k) {
          if (reached(line[x - k], row[k])) break;
          line[x - k] = row[k];
        }
      }
      break;
    case 2: {
      // The imagined pixel stands at index n, so distance 1 is the last real pixel.
      const uint8_t* row = t.Row(edge);
      for (int k = 1; k <= r; ++k) {
        if (reached(line[n - k], row[k])) break;
        line[n - k] = row[k];
      }
      break;
    }
    case 3:
      // The mirror of step 1: x runs downward because the spread goes rightward, for the same
      // early stop.
      for (int x = n - 1; x >= 0; --x) {
        if (!source(v[x])) continue;
        const uint8_t* row = t.Row(v[x]);
        for (int k = 1; k <= r; ++k) {
          if (reached(line[x + k], row[k])) break;
          line[x + k] = row[k];
        }
      }
      break;
    case 4: {
      const uint8_t* row = t.Row(edge);
      for (int k = 1; k <= r; ++k) {
        if (reached(line[k - 1], row[k])) break;
        line[k - 1] = row[k];
      }
      break;
    }
  }
}

// All allocations come before the first write, so a result of 0 leaves the plane as it was. The
// column pass spreads what the row pass left, so the fall-offs multiply: with a linear radius of
// 4, a lone 255 gives 191 to the pixel beside it and 143 to the diagonal one.
template <bool kMax>
int Spread(RasterContext* context, RasterPlane* plane, int r, int profile, int edgeFlag,
           int edgeValue) {
  if (!plane) return 0;
  if (r <= 0) return 1;
  if (r > (1 << 20)) return 0;  // its table alone would pass 256 MB
  const int w = plane->width, h = plane->height;
  const int longest = w > h ? w : h;
  SpreadTable table;
  std::vector<uint8_t> buffer, values;
  try {
    // SpreadStep writes up to r bytes beyond either end of the line without a bounds check; the
    // spare bytes take those writes, and scattering leaves them out.
    buffer.resize(static_cast<size_t>(longest) + 2 * static_cast<size_t>(r));
    values.resize(longest);
  } catch (...) {
    return 0;
  }
  if (!BuildSpreadTable(&table, r, profile, kMax)) return 0;
  const int edge = edgeValue & 0xFF;
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, context, static_cast<uint32_t>(w + h));
  uint8_t* line = buffer.data() + r;
  const uint8_t pad = kMax ? 0 : 255;
  auto run = [&](uint8_t* start, int n, ptrdiff_t step, const int (&order)[4]) {
    (void)RasterProgressTick(&tracker);
    // The pad is the value that any real level beats. Refilling the whole buffer also removes what
    // the previous line spilled into the spare bytes.
    std::memset(buffer.data(), pad, buffer.size());
    RasterGatherLine(line, start, n, step);
    // Sources are read from this untouched copy while line is being written. Reading line instead
    // would let spread levels spread again, beyond radius r.
    std::memcpy(values.data(), line, n);
    for (int s : order) {
      if ((s == 2 || s == 4) && !edgeFlag) continue;
      SpreadStep<kMax>(s, line, values.data(), n, r, table, edge);
    }
    RasterScatterLine(start, line, n, step);
  };
  static const int kRowOrder[4] = {1, 2, 3, 4};
  static const int kColumnOrder[4] = {3, 4, 1, 2};
  for (int y = 0; y < h; ++y) run(PlaneRow(plane, y), w, 1, kRowOrder);
  for (int x = 0; x < w; ++x) run(plane->data + x, h, plane->stride, kColumnOrder);
  return 1;
}

}  // namespace

int RasterSpreadMax(RasterContext* context, RasterPlane* plane, int radius, int profile,
                    int edgeFlag, int edgeValue) {
  return Spread<true>(context, plane, radius, profile, edgeFlag, edgeValue);
}

int RasterSpreadMin(RasterContext* context, RasterPlane* plane, int radius, int profile,
                    int edgeFlag, int edgeValue) {
  return Spread<false>(context, plane, radius, profile, edgeFlag, edgeValue);
}

namespace {

// Pixels that were at least 127 fall from 255 toward 128 at the edge, the
// others rise from 0 toward 128.
int FeatherCentred(RasterContext* context, RasterPlane* plane, int a, int profile, int edgeFlag) {
  RasterPlane* copy = RasterCopyPlane(plane);
  if (!copy) return 0;
  // The mask has to be taken before the clamping below, which pulls both sides to 128 and loses
  // which side a pixel was on.
  RunMask* inside = RasterRunMaskFromPlaneThreshold(copy, 127);
  if (!inside) {
    RasterFreePlane(copy);
    return 0;
  }
  for (int y = 0; y < plane->height; ++y) {
    uint8_t* c = PlaneRow(copy, y);
    uint8_t* p = PlaneRow(plane, y);
    for (int x = 0; x < plane->width; ++x) {
      // The copy keeps the upper half of the range and the plane the lower half, so the two
      // results meet at 128.
      if (c[x] < 128) c[x] = 128;
      if (p[x] > 128) p[x] = 128;
    }
  }
  // Across a straight hard edge with a = 8 and the linear profile, the outside reads 0, 32, 64, 96
  // toward the edge and the inside goes on with 153, 178, 204, 229, 255. With a = 1 the dilation
  // gets radius 0 and returns at once.
  int ok = RasterSpreadMin(context, copy, a / 2 + 1, profile, edgeFlag, 127) &&
           RasterSpreadMax(context, plane, a / 2, profile, edgeFlag, 127);
  if (ok) {
    for (int y = 0; y < plane->height; ++y) {
      uint8_t* c = PlaneRow(copy, y);
      uint8_t* p = PlaneRow(plane, y);
      const uint8_t* record = RasterRunMaskRow(inside, y);
      if (!record) continue;
      int x = 0;
      const int runs = RasterRunMaskRunCount(record);
      for (int i = 0; i < runs; ++i) {
        const int length = RasterRunMaskRun(record, i);
        // Runs alternate, starting with an outside run, so the odd ones are inside and take the
        // eroded copy; the others keep the dilated plane.
        if (i & 1) std::memcpy(p + x, c + x, length);
        x += length;
      }
    }
  }
  RasterFreeRunMask(inside);
  RasterFreePlane(copy);
  return ok;
}

}  // namespace

int RasterFeatherPlane(RasterContext* context, RasterPlane* plane, int radius, int mode,
                       int profile, int edgeFlag) {
  if (!plane) return 0;
  if (radius <= 0) return 1;
  // With edgeFlag set, the area beyond the plane counts as empty here, so coverage also shrinks
  // from the borders; for dilation it counts as full and grows inward.
  if (mode == RASTER_FEATHER_ERODE) return RasterSpreadMin(context, plane, radius, profile, edgeFlag, 0);
  if (mode == RASTER_FEATHER_DILATE)
    return RasterSpreadMax(context, plane, radius, profile, edgeFlag, 255);
  return FeatherCentred(context, plane, radius, profile, edgeFlag);
}

int RasterBorderPlane(RasterContext* context, RasterPlane* plane, const RunMask* selection,
                      int radius, int profile) {
  if (!plane || !selection) return 0;
  if (radius < 1) return 1;
  if (selection->width != plane->width || selection->height != plane->height) return 0;
  RasterBitmap* s = RasterMonoFromRunMask(selection);
  RasterBitmap* ring = s ? RasterCreateBitmap(RASTER_MONO, s->width, s->height, 0, 0) : nullptr;
  int ok = 0;
  if (ring) {
    RasterFillBits(ring, 0);
    ok = RasterMaskEdges(s, ring, nullptr, 0, 0, RASTER_EDGE_OUTER);
    // An even radius gets a widened ring and one step less of dilation: radius 4 goes on as 3,
    // while radius 3 keeps its plain ring and stays 3.
    if (ok && radius % 2 == 0) {
      ok = RasterWidenOuterRing(ring, s);
      --radius;
    }
  }
  if (ok) {
    for (int y = 0; y < plane->height; ++y) {
      const uint8_t* bits = ring->bits + static_cast<size_t>(y) * ring->stride;
      uint8_t* p = PlaneRow(plane, y);
      // The plane's old contents are replaced entirely. The leftmost pixel is the top bit of its
      // byte, so x = 10 reads bit 5 of byte 1.
      for (int x = 0; x < plane->width; ++x) p[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    }
  }
  RasterFreeBitmap(ring);
  RasterFreeBitmap(s);
  if (!ok) return 0;
  return RasterFeatherPlane(context, plane, radius, RASTER_FEATHER_DILATE, profile, 0);
}

int RasterBoxBlurPlane(RasterContext* context, RasterPlane* plane, int radius) {
  if (!plane) return 0;
  const int w = plane->width, h = plane->height;
  std::vector<uint8_t> in, out;
  try {
    in.resize(static_cast<size_t>(w > h ? w : h));
    out.resize(in.size());
  } catch (...) {
    return 0;
  }
  if (radius <= 0) return 1;
  // A window wider than the line is cut to it anyway.
  if (radius > (w > h ? w : h)) radius = w > h ? w : h;
  // One step per row of each pass.
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, context, static_cast<uint32_t>(2 * h));
  auto blur = [&](uint8_t* start, int n, ptrdiff_t step) {
    (void)RasterProgressTick(&tracker);
    RasterGatherLine(in.data(), start, n, step);
    // Running sum over max(0, x - r) .. min(n - 1, x + r).
    uint32_t sum = 0;
    int lo = 0, hi = -1;
    for (int x = 0; x < n; ++x) {
      // The window is cut at the line's ends and the divisor is the number of pixels really in it.
      // For 10, 20, 60 with radius 1 the averages are 15, 30 and 40. Both ends only move forward,
      // so the cost doesn't grow with the radius.
      const int wantLo = x - radius < 0 ? 0 : x - radius;
      const int wantHi = x + radius > n - 1 ? n - 1 : x + radius;
      while (hi < wantHi) sum += in[++hi];
      while (lo < wantLo) sum -= in[lo++];
      out[x] = static_cast<uint8_t>(sum / static_cast<uint32_t>(hi - lo + 1));
    }
    RasterScatterLine(start, out.data(), n, step);
  };
  for (int y = 0; y < h; ++y) blur(PlaneRow(plane, y), w, 1);
  // The column pass walks the rows in memory order with one running sum per
  // column (the same averages as a pass down each column, without striding
  // through memory); it reads a copy of the row pass's result.
  std::vector<uint8_t> rows;
  std::vector<uint32_t> sums;
  try {
    rows.resize(static_cast<size_t>(w) * h);
    sums.assign(w, 0);
  } catch (...) {
    return 0;
  }
  // Rows above y are already overwritten in the plane when they leave the window, so the values to
  // subtract must come from this copy.
  for (int y = 0; y < h; ++y) std::memcpy(rows.data() + static_cast<size_t>(y) * w, PlaneRow(plane, y), w);
  auto rowAt = [&](int y) { return rows.data() + static_cast<size_t>(y) * w; };
  int lo = 0, hi = -1;
  for (int y = 0; y < h; ++y) {
    (void)RasterProgressTick(&tracker);
    const int wantLo = y - radius < 0 ? 0 : y - radius;
    const int wantHi = y + radius > h - 1 ? h - 1 : y + radius;
    while (hi < wantHi) {
      const uint8_t* r = rowAt(++hi);
      for (int x = 0; x < w; ++x) sums[x] += r[x];
    }
    while (lo < wantLo) {
      const uint8_t* r = rowAt(lo++);
      for (int x = 0; x < w; ++x) sums[x] -= r[x];
    }
    const uint32_t count = static_cast<uint32_t>(hi - lo + 1);
    uint8_t* out = PlaneRow(plane, y);
    for (int x = 0; x < w; ++x) out[x] = static_cast<uint8_t>(sums[x] / count);
  }
  return 1;
}

// Half the disc's width at row offset dy, rounded to nearest; dy must lie within -radius to
// radius. The minimum of 1 keeps the top and bottom rows three pixels wide: radius 2 gives 1, 2,
// 2, 2, 1, a disc of 21 pixels.
int RasterMedianHalfWidth(int radius, int dy) {
  if (dy == 0) return radius;
  const int a = static_cast<int>(std::floor(std::sqrt(static_cast<double>(radius) * radius -
                                                      static_cast<double>(dy) * dy) + 0.5));
  return a < 1 ? 1 : a;
}

int RasterMedianPlane(RasterContext* context, RasterPlane* plane, int radius) {
  if (!plane) return 0;
  // A radius of 0 or less still filters, with the 3 x 3 square that radius 1 gives.
  const int r = radius < 1 ? 1 : (radius > 1023 ? 1023 : radius);
  const int w = plane->width, h = plane->height;
  if (w <= 0 || h <= 0) return 1;
  // The border of r pixels lets the disc run over the plane's edges without bounds checks, and the
  // copy lets results go straight into the plane.
  const size_t pw = static_cast<size_t>(w) + 2 * r;
  const size_t ph = static_cast<size_t>(h) + 2 * r;
  std::vector<uint8_t> padded;
  std::vector<int> half;
  try {
    padded.resize(pw * ph);
    half.resize(2 * r + 1);
  } catch (...) {
    return 0;
  }
  // The plane in the middle, edge pixels repeated r times outward.
  for (size_t py = 0; py < ph; ++py) {
    int sy = static_cast<int>(py) - r;
    sy = sy < 0 ? 0 : (sy >= h ? h - 1 : sy);
    const uint8_t* s = PlaneRow(plane, sy);
    uint8_t* d = padded.data() + py * pw;
    std::memset(d, s[0], r);
    std::memcpy(d + r, s, w);
    std::memset(d + r + w, s[w - 1], r);
  }
  int count = 0;
  for (int dy = -r; dy <= r; ++dy) {
    half[dy + r] = RasterMedianHalfWidth(r, dy);
    count += 2 * half[dy + r] + 1;
  }
  // An odd number of rows of odd width makes count odd, so this is the exact middle: the 11th
  // smallest of 21.
  const int need = (count + 1) / 2;
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, context, static_cast<uint32_t>(h));
  int histogram[256];
  for (int y = 0; y < h; ++y) {
    (void)RasterProgressTick(&tracker);
    std::memset(histogram, 0, sizeof histogram);
    // Disc around x = 0: padded column r + dx.
    for (int dy = -r; dy <= r; ++dy) {
      const uint8_t* row = padded.data() + static_cast<size_t>(y + r + dy) * pw + r;
      for (int dx = -half[dy + r]; dx <= half[dy + r]; ++dx) ++histogram[row[dx]];
    }
    // After each search, below < need <= below + histogram[median], which makes median the need-th
    // smallest value.
    int median = 0, below = 0;  // below: values smaller than median
    while (below + histogram[median] < need) below += histogram[median++];
    uint8_t* out = PlaneRow(plane, y);
    out[0] = static_cast<uint8_t>(median);
    for (int x = 1; x < w; ++x) {
      for (int dy = -r; dy <= r; ++dy) {
        const uint8_t* row = padded.data() + static_cast<size_t>(y + r + dy) * pw + r + x;
        const int a = half[dy + r];
        // Moving the disc one pixel right drops one pixel and adds one in each of its rows, so a
        // step costs 2r + 1 updates instead of a recount.
        const uint8_t leave = row[-a - 1], enter = row[a];
        if (leave == enter) continue;
        --histogram[leave];
        // below must follow each change at once, judged against the old median; the two loops
        // after this then walk the median down or up until the condition holds again.
        if (leave < median) --below;
        ++histogram[enter];
        if (enter < median) ++below;
      }
      while (below >= need) below -= histogram[--median];
      while (below + histogram[median] < need) below += histogram[median++];
      out[x] = static_cast<uint8_t>(median);
    }
  }
  return 1;
}
