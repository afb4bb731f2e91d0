// Plane utilities: windows, bounds, thresholds, combining through the
// product table, filling from masks, hole filling, and the edge-shifting
// grow and shrink of coverage hills.
#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcontext.h"
#include "raster/rbengine.h"
#include "raster/rbmask.h"
#include "raster/rbmaskint.h"
#include "raster/rbmaskops.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"

namespace {

// The cast makes the product pointer-sized, so a tall plane does not wrap it at 32 bits.
uint8_t* PlaneRow(const RasterPlane* plane, int y) {
  return plane->data + static_cast<ptrdiff_t>(y) * plane->stride;
}

// Steps a tracker whose answer the plane operations do not act on.
void Tick(ProgressTracker* tracker) { (void)RasterProgressTick(tracker); }

}  // namespace

// Allocates a header alone and points it into the plane's own pixels. Writes through the window
// change the plane, and the window must not be used after the plane is freed. The caller keeps the
// rectangle inside the plane, as nothing is cut here.
RasterPlane* RasterPlaneWindow(RasterPlane* plane, int x, int y, int width, int height) {
  if (!plane) return nullptr;
  auto* window = static_cast<RasterPlane*>(RasterAlloc(sizeof(RasterPlane)));
  if (!window) return nullptr;
  window->width = width;
  window->height = height;
  // Rows of the window lie as far apart as rows of the plane, so the stride does not follow the
  // narrower width.
  window->stride = plane->stride;
  window->size = 0;
  window->data = plane->data + static_cast<ptrdiff_t>(y) * plane->stride + x;
  return window;
}

// Finds the smallest rectangle holding the non-zero pixels. An empty or null plane gives right -1,
// which makes a width of 0, and the result 0. A null rect turns the call into a plain test for
// content.
int RasterPlaneBounds(RasterRect* rect, const RasterPlane* plane) {
  int left = 0, right = -1, top = 0, bottom = 0;
  bool any = false;
  if (plane && plane->data) {
    for (int y = 0; y < plane->height; ++y) {
      const uint8_t* row = PlaneRow(plane, y);
      int first = -1, last = -1;
      for (int x = 0; x < plane->width; ++x)
        if (row[x]) {
          if (first < 0) first = x;
          last = x;
        }
      // An empty row must not touch the edges; first is still -1 here.
      if (first < 0) continue;
      if (!any) {
        left = first;
        right = last;
        bottom = y;
        any = true;
      }
      if (first < left) left = first;
      if (last > right) right = last;
      // Rows are visited upwards, so the last row with content is the top.
      top = y;
    }
  }
  if (!any) left = 0, right = -1, top = 0, bottom = 0;
  if (rect) RasterSetRect(rect, left, top, right, bottom);
  return any ? 1 : 0;
}

RunMask* RasterRunMaskFromPlaneThreshold(const RasterPlane* plane, int threshold) {
  if (!plane) return nullptr;
  RunMask* mask = RasterCreateRunMask(plane->width, plane->height);
  if (!mask) return nullptr;
  // A half-made mask is freed here; on success it belongs to the caller.
  if (!mask->data || !RasterRunMaskFromPlane(mask, plane->data, plane->stride, threshold)) {
    RasterFreeRunMask(mask);
    return nullptr;
  }
  return mask;
}

bool RasterPlaneAbove(const RasterPlane* plane, int x, int y, int threshold) {
  // A point outside the plane is not above any threshold.
  if (!plane || x < 0 || y < 0 || x >= plane->width || y >= plane->height) return false;
  // Strictly above, and only the low byte of the threshold counts: 255 is exceeded by no pixel,
  // and 256 acts as 0.
  return PlaneRow(plane, y)[x] > static_cast<uint8_t>(threshold);
}

int RasterSetPlaneRect(RasterPlane* plane, int x, int y, int width, int height, int value) {
  if (!plane) return 0;
  // ClipArea cuts the four values in place, so the loop below works on the part inside the plane.
  // Nothing left counts as success.
  if (!rbmask::ClipArea(x, y, width, height, plane->width, plane->height)) return 1;
  for (int j = 0; j < height; ++j) std::memset(PlaneRow(plane, y + j) + x, value & 0xFF, width);
  return 1;
}

int RasterThresholdPlaneRect(RasterContext* context, RasterPlane* plane, int x, int y, int width,
                             int height, int threshold) {
  if (!plane) return 0;
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  // The rectangle is cut to the plane: callers once passed areas that
  // reached past it.
  if (!rbmask::ClipArea(x, y, width, height, plane->width, plane->height)) return 1;
  // Only the low byte is used. A limit of 0 turns the whole area to 255, since no byte is below
  // it.
  const uint8_t limit = static_cast<uint8_t>(threshold);
  for (int j = 0; j < height; ++j) {
    Tick(&tracker);
    uint8_t* row = PlaneRow(plane, y + j) + x;
    // A pixel equal to the limit goes to 255: with 128, a value of 127 becomes 0 and 128 becomes
    // 255.
    for (int i = 0; i < width; ++i) row[i] = row[i] < limit ? 0 : 255;
  }
  return 1;
}

// Cuts the area to both planes at once, so source and destination pixels stay paired. No overlap
// gives 0 here, unlike the rectangle fills above and below, which report 1.
int RasterCombinePlanes(RasterPlane* destination, int x, int y, const RasterPlane* source,
                        int sourceX, int sourceY, int width, int height, int subtract) {
  if (!destination || !source) return 0;
  RasterRect dstBounds, srcBounds, srcRect, dstRect;
  RasterMakeRect(&dstBounds, 0, destination->height - 1, destination->width - 1, 0);
  RasterMakeRect(&srcBounds, 0, source->height - 1, source->width - 1, 0);
  if (!RasterClipBlitRects(&dstBounds, x, y, width, height, &srcBounds, sourceX, sourceY, &srcRect,
                           &dstRect))
    return 0;
  // The row tables read next depend on this table, so it must be built first.
  if (!RasterBuildProductTable()) return 0;
  const uint8_t* const* rows = subtract ? RasterComplementRows() : RasterProductRows();
  const int w = dstRect.right - dstRect.left + 1;
  for (int j = 0; j <= dstRect.top - dstRect.bottom; ++j) {
    uint8_t* d = PlaneRow(destination, dstRect.bottom + j) + dstRect.left;
    const uint8_t* s = PlaneRow(source, srcRect.bottom + j) + srcRect.left;
    // The source byte picks a table row and the destination byte the entry in it.
    for (int i = 0; i < w; ++i) d[i] = rows[s[i]][d[i]];
  }
  return 1;
}

int RasterFillPlaneRect(RasterPlane* plane, const RunMask* mask, int x, int y, int width, int height,
                        int value, int clearFirst) {
  if (!plane) return 0;
  if (!rbmask::ClipArea(x, y, width, height, plane->width, plane->height)) return 1;
  const uint8_t v = static_cast<uint8_t>(value);
  for (int j = y; j < y + height; ++j) {
    uint8_t* row = PlaneRow(plane, j);
    // Clearing happens row by row before the runs are laid, and also for rows above the mask,
    // which get no runs.
    if (clearFirst) std::memset(row + x, 0, width);
    if (!mask) {
      std::memset(row + x, v, width);
      continue;
    }
    // Rows beyond the mask's height have no runs to read.
    if (j >= mask->height) continue;
    rbmask::ForEachSetRun(mask, j, [&](int start, int length) {
      // The run is cut to the rectangle and to the mask's width. With x 10 and width 5, a run at 8
      // of length 4 gives a 10 and b 12, so two bytes are set.
      int a = start < x ? x : start;
      int b = start + length;
      if (b > x + width) b = x + width;
      if (b > mask->width) b = mask->width;
      if (b > a) std::memset(row + a, v, b - a);
    });
  }
  return 1;
}

RasterPlane* RasterPlaneFromRunMask(const RunMask* mask, int value) {
  if (!mask) return nullptr;
  RasterPlane* plane = RasterCreatePlane(mask->width, mask->height);
  if (!plane) return nullptr;
  // Also clears the padding at the row ends, which the fill below does not reach: a width of 5 has
  // a stride of 8.
  RasterClearPlane(plane, 0);
  RasterFillPlaneRect(plane, mask, 0, 0, mask->width, mask->height, value, 1);
  return plane;
}

RasterPlane* RasterPlaneFromBitmap(const RasterBitmap* bitmap) {
  if (!bitmap) return nullptr;
  // Grey pixels already are plane bytes, so they are copied without a blit.
  if (bitmap->type == RASTER_GREY) return RasterPlaneFromGrey(bitmap);
  RasterPlane* plane = RasterCreatePlane(bitmap->width, bitmap->height);
  if (!plane) return nullptr;
  RasterClearPlane(plane, 0);
  // The view writes straight into the plane's data, so the blit's conversion to grey lands in the
  // plane.
  RasterBitmap* view = RasterGreyFromPlane(plane);
  RasterContext* context = RasterCreateContext();
  int ok = view && context &&
           RasterBlit(context, view, 0, 0, bitmap->width, bitmap->height, bitmap, 0, 0,
                      bitmap->width, bitmap->height, RASTER_OP_COPY);
  RasterFreeContext(context);
  // The view does not own the pixels, so freeing it leaves the plane intact. Both temporaries go
  // before the result is tested, which covers the failure path too.
  RasterFreeBitmap(view);
  if (!ok) {
    RasterFreePlane(plane);
    return nullptr;
  }
  return plane;
}

RunMask* RasterRunMaskFromBitmap(const RasterBitmap* bitmap) {
  if (!bitmap) return nullptr;
  // One-bit sources go straight to runs; other types are first copied into a one-bit bitmap, whose
  // conversion decides which pixels are set.
  if (bitmap->type == RASTER_MONO) return RasterRunMaskFromMono(bitmap);
  RasterBitmap* mono = RasterCreateBitmap(RASTER_MONO, bitmap->width, bitmap->height, 0, 0);
  if (!mono) return nullptr;
  RasterFillBits(mono, 0);
  RasterContext* context = RasterCreateContext();
  RunMask* mask = nullptr;
  if (context && RasterBlit(context, mono, 0, 0, bitmap->width, bitmap->height, bitmap, 0, 0,
                            bitmap->width, bitmap->height, RASTER_OP_COPY))
    mask = RasterRunMaskFromMono(mono);
  RasterFreeContext(context);
  RasterFreeBitmap(mono);
  return mask;
}

// Floods the low pixels from the border inwards, then writes 0 where the flood came and 255
// elsewhere. A low pixel enclosed by high ones becomes 255, and the grey levels are lost. In a 5 x
// 5 plane with a 3 x 3 ring of 200 around a 10 and zeros outside, threshold 128 turns the centre
// to 255.
int RasterFillPlaneHoles(RasterContext* context, RasterPlane* plane, int threshold) {
  if (!plane || !plane->data) return 0;
  const int w = plane->width, h = plane->height;
  const uint8_t limit = static_cast<uint8_t>(threshold);
  // 1: below the threshold and reached from the border; 2: queued.
  std::vector<uint8_t> state;
  std::vector<int32_t> queue;
  try {
    state.assign(static_cast<size_t>(w) * h, 0);
    queue.reserve(static_cast<size_t>(w) * 2 + static_cast<size_t>(h) * 2);
  } catch (...) {
    return 0;
  }
  // Reads the plane itself, so no pixel may be written until the flood has ended.
  auto below = [&](int x, int y) { return PlaneRow(plane, y)[x] < limit; };
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, context, static_cast<uint32_t>(h > 0 ? h : 0));
  try {
    auto seed = [&](int x, int y) {
      size_t at = static_cast<size_t>(y) * w + x;
      if (state[at] || !below(x, y)) return;
      // Marking on entry rather than on removal keeps a pixel from being queued twice.
      state[at] = 1;
      queue.push_back(static_cast<int32_t>(at));
      // Flood the 4-connected region of below-threshold pixels.
      while (!queue.empty()) {
        size_t p = static_cast<size_t>(queue.back());
        // Taken from the back, so the queue works as a stack; the order does not change which
        // pixels are reached. It is empty again when seed returns.
        queue.pop_back();
        // Splits the index back into column and row: with w 10, index 23 is column 3 of row 2.
        int px = static_cast<int>(p % w), py = static_cast<int>(p / w);
        const int nx[4] = {px - 1, px + 1, px, px};
        const int ny[4] = {py, py, py - 1, py + 1};
        for (int k = 0; k < 4; ++k) {
          // Neighbours past an edge are dropped before their index is formed.
          if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
          size_t q = static_cast<size_t>(ny[k]) * w + nx[k];
          if (state[q] || !below(nx[k], ny[k])) continue;
          state[q] = 1;
          queue.push_back(static_cast<int32_t>(q));
        }
      }
    };
    for (int y = 0; y < h; ++y) {
      Tick(&tracker);
      // Only border pixels start a flood: the full first and last rows, and the two ends of the
      // rows between.
      if (y == 0 || y == h - 1) {
        for (int x = 0; x < w; ++x) seed(x, y);
      } else {
        seed(0, y);
        seed(w - 1, y);
      }
    }
  } catch (...) {
    return 0;
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* row = PlaneRow(plane, y);
    for (int x = 0; x < w; ++x) row[x] = state[static_cast<size_t>(y) * w + x] ? 0 : 255;
  }
  return 1;
}

// Finds the next hill at or after position: the first non-zero pixel, the peak, the last pixel
// belonging to the hill, and where the search goes on. False when only zeros remain.
bool RasterFindHill(const uint8_t* v, int n, int position, RasterHill* hill) {
  int k = position;
  while (k < n && v[k] == 0) ++k;
  if (k >= n) return false;
  const int start = k;
  int level = v[k];
  int peak = k;
  bool toggle = false;
  ++k;
  // Rising part: a dip that is followed by a rise counts as flat, so one
  // hill spans a dip between two plateaus.
  for (; k < n; ++k) {
    const int d = v[k] - level;
    // g is the step to the next pixel. The last pixel has none, so its own difference stands in.
    const int g = k + 1 < n ? v[k + 1] - v[k] : d;
    if (d < 0 && g <= 0) break;
    if (d > 0) {
      level = v[k];
      peak = k;
      toggle = false;
    } else {
      // Moves the peak one pixel for two flat ones, which keeps it mid-plateau. For 0 0 5 9 9 9 5
      // 0 the 9s lie at 3..5 and the peak ends at 4.
      if (toggle) ++peak;
      toggle = !toggle;
    }
  }
  // Falling part, up to the next rise.
  int e = 0;
  for (; k < n; ++k) {
    const int d = v[k] - level;
    const int g = k + 1 < n ? v[k + 1] - v[k] : d;
    // A rise starts the next hill, but one followed at once by a fall counts as flat.
    if (d > 0 && g >= 0) break;
    if (d < 0) {
      level = v[k];
      // e is the length of the lowest stretch so far, so a further drop starts it again at 1.
      e = 1;
    } else {
      ++e;
    }
  }
  const int p = k;
  hill->start = start;
  hill->peak = peak;
  // The lowest stretch is a gap of zeros. It is left out of the hill, and next falls inside it so
  // that both neighbours have room to grow. For 5 9 5 0 0 0 0 7, p is 7 and e is 4: last is 2 and
  // next is 4.
  if (e > 0 && level == 0) {
    hill->last = p - e - 1;
    hill->next = p < n ? p - 1 - e / 2 : p;
  } else if (e > 0 && p < n) {
    // The valley does not reach zero, so the two hills divide it with no pixel between them. For 9
    // 4 4 4 8, p is 4 and e is 3: last is 2 and next is 3.
    hill->last = p - e / 2 - 1;
    hill->next = p - e / 2;
  } else {
    hill->last = p - 1;
    hill->next = p;
  }
  return true;
}

// Moves both flanks of a hill outwards by a and fills the widened middle with the peak value. With
// a 1, 0 0 0 5 9 5 0 0 0 becomes 0 0 5 9 9 9 5 0 0. Only touched pixels are written, so out must
// start as a copy of s.
void RasterGrowPlaneLine(uint8_t* out, const uint8_t* s, int n, int a) {
  int limit = 0;
  int position = 0;
  RasterHill hill;
  while (position < n && RasterFindHill(s, n, position, &hill)) {
    int l = hill.start - a, r = hill.last + a;
    const int rightLimit = hill.next - 1;
    int pl = hill.start, pr = hill.last;
    while (r >= l) {
      // limit keeps the left flank out of the previous hill's share and off the front of the line;
      // the right flank stops before next.
      if (l >= limit && l < n) out[l] = s[pl];
      if (r <= rightLimit && r >= 0) out[r] = s[pr];
      // The read positions stop at the peak while the write positions go on, which is what widens
      // the top.
      if (pl < hill.peak) ++pl;
      if (pr > hill.peak) --pr;
      ++l;
      --r;
    }
    limit = hill.next;
    if (hill.next <= position) break;  // no progress: stop rather than loop
    position = hill.next;
  }
}

// Moves both flanks inwards by a, so the top gets narrower. With a 1, 0 5 9 9 9 5 0 becomes 0 0 5
// 9 5 0 0. As in RasterGrowPlaneLine, out starts as a copy of s.
void RasterShrinkPlaneLine(uint8_t* out, const uint8_t* s, int n, int a) {
  bool leftGap = true;
  int position = 0;
  RasterHill hill;
  while (position < n && RasterFindHill(s, n, position, &hill)) {
    // The line's end counts as a gap. A next hill starting right after the last pixel does not:
    // the freed pixels then keep the level at the hill's edge instead of dropping to 0.
    const bool rightGap = hill.next >= n || hill.next != hill.last + 1;
    const uint8_t leftFill = leftGap ? 0 : s[hill.start];
    const uint8_t rightFill = rightGap ? 0 : s[hill.last];
    int i = hill.start, h = hill.last;
    // Fills the pixels the flanks leave behind, stopping where the two ends meet.
    for (int step = 0; step < a && h >= i; ++step) {
      out[i] = leftFill;
      out[h] = rightFill;
      ++i;
      --h;
    }
    int pl = hill.start, pr = hill.last;
    // Lays the flanks again from their original outer pixels, now further in, each up to the peak.
    while (i <= hill.peak || h >= hill.peak) {
      if (i <= hill.peak) out[i] = s[pl];
      if (h >= hill.peak) out[h] = s[pr];
      ++pl;
      ++i;
      --pr;
      --h;
    }
    // The right side of this hill is the left side of the next.
    leftGap = rightGap;
    if (hill.next <= position) break;
    position = hill.next;
  }
  // The outer pixels of the line are cleared whatever the hills gave, so coverage touching the
  // plane's border is drawn in as well.
  for (int k = 0; k < a && k < n; ++k) {
    out[k] = 0;
    out[n - 1 - k] = 0;
  }
}

namespace {

// Runs a line operation over the rows, then over the columns of that result. The operation gets an
// output line already filled with the input, because it writes only the pixels it moves.
template <class LineOp>
int ShiftEdges(RasterContext* context, RasterPlane* plane, int distance, LineOp op) {
  if (!plane) return 0;
  if (distance <= 0) return 1;
  const int w = plane->width, h = plane->height;
  // Edges moved further than a line is long give what moving them the
  // line's length gives.
  if (distance > (w > h ? w : h)) distance = w > h ? w : h;
  std::vector<uint8_t> in, out;
  try {
    // One pair of buffers serves rows and columns, so it takes the longer side.
    in.resize(static_cast<size_t>(w > h ? w : h));
    out.resize(in.size());
  } catch (...) {
    return 0;
  }
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, context, static_cast<uint32_t>(w + h));
  // Each pass reads the plane as it was before the pass; a line is read into
  // its own buffer, so the lines of one pass never see each other's writes.
  RasterPlane* copy = RasterCopyPlane(plane);
  if (!copy) return 0;
  for (int y = 0; y < h; ++y) {
    Tick(&tracker);
    const uint8_t* s = copy->data + static_cast<ptrdiff_t>(y) * copy->stride;
    uint8_t* d = PlaneRow(plane, y);
    std::memcpy(out.data(), s, w);
    op(out.data(), s, w, distance);
    std::memcpy(d, out.data(), w);
  }
  RasterFreePlane(copy);
  // A fresh copy, so that the columns start from what the row pass wrote.
  copy = RasterCopyPlane(plane);
  if (!copy) return 0;
  for (int x = 0; x < w; ++x) {
    Tick(&tracker);
    // Column pixels lie a stride apart and are packed first, as the line operations expect
    // neighbours side by side.
    RasterGatherLine(in.data(), copy->data + x, h, copy->stride);
    std::memcpy(out.data(), in.data(), h);
    op(out.data(), in.data(), h, distance);
    RasterScatterLine(plane->data + x, out.data(), h, plane->stride);
  }
  RasterFreePlane(copy);
  return 1;
}

}  // namespace

// Rows and columns are widened in turn, so a single pixel grows into a square. A distance of 0 or
// less changes nothing and gives 1.
int RasterGrowPlane(RasterContext* context, RasterPlane* plane, int distance) {
  return ShiftEdges(context, plane, distance, RasterGrowPlaneLine);
}

// Same frame as RasterGrowPlane, with the shrinking line operation.
int RasterShrinkPlane(RasterContext* context, RasterPlane* plane, int distance) {
  return ShiftEdges(context, plane, distance, RasterShrinkPlaneLine);
}

// Packs n bytes lying step apart into adjacent ones. With step 1 a block move does it, and memmove
// allows the two ranges to overlap.
void RasterGatherLine(uint8_t* buffer, const uint8_t* line, int n, ptrdiff_t step) {
  if (step == 1) {
    std::memmove(buffer, line, n);
    return;
  }
  for (int i = 0; i < n; ++i) buffer[i] = line[i * step];
}

// The reverse of RasterGatherLine: adjacent bytes go back to places step apart, and the bytes
// between them stay untouched.
void RasterScatterLine(uint8_t* line, const uint8_t* buffer, int n, ptrdiff_t step) {
  if (step == 1) {
    std::memmove(line, buffer, n);
    return;
  }
  for (int i = 0; i < n; ++i) line[i * step] = buffer[i];
}
