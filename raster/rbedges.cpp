// Edge images of one-bit masks, eight destination pixels per step: each
// destination byte is formed from a window of each of three source rows
// that yields the left neighbour, the pixel and the right neighbour of its
// eight pixels at once.
#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbmaskops.h"
#include "raster/rbrowops.h"

namespace {

enum Operator { kChange = 0, kBoth = 1, kOuter = 2, kOuter2 = 3 };

struct Window {
  uint8_t left, self, right;
};

// Shifted window: bytes p[0], p[1] hold the ten source bits from the left
// neighbour of the destination byte's first pixel at bit leftShift - 2 of
// p[0] on.
inline Window Shifted(const uint8_t* p, int leftShift, int rightShift) {
  const unsigned win = (static_cast<unsigned>(p[0]) << leftShift) | (p[1] >> rightShift);
  return {static_cast<uint8_t>(win >> 2), static_cast<uint8_t>(win >> 1), static_cast<uint8_t>(win)};
}

// Aligned window: the pixels are p[1]; the left neighbour of its first
// pixel is the lowest bit of p[0], the right one of its last the top bit of
// p[2].
inline Window Aligned(const uint8_t* p) {
  return {static_cast<uint8_t>((p[0] << 7) | (p[1] >> 1)), p[1],
          static_cast<uint8_t>((p[1] << 1) | (p[2] >> 7))};
}

template <int kOp>
inline uint8_t Edge(const Window& a, const Window& c, const Window& b) {
  // a: previous row (y - 1), c: current row, b: next row (y + 1).
  if constexpr (kOp == kChange) {
    return static_cast<uint8_t>((c.self ^ c.right) | (c.self ^ a.self) | (c.self ^ a.right));
  } else {
    const uint8_t any = a.left | a.self | a.right | c.left | c.right | b.left | b.self | b.right;
    if constexpr (kOp == kBoth) {
      const uint8_t all = a.left & a.self & a.right & c.left & c.right & b.left & b.self & b.right;
      return static_cast<uint8_t>((c.self & ~all) | (~c.self & any));
    } else {
      return static_cast<uint8_t>(~c.self & any);
    }
  }
}

template <int kOp, bool kAligned, bool kSet>
void EdgeKernel(const RasterEdgeJob* job, int n) {
  const uint8_t* pa = job->previous;
  const uint8_t* pc = job->current;
  const uint8_t* pb = job->next;
  uint8_t* d = job->destination;
  for (int i = 0; i < n; ++i) {
    uint8_t mask = 0xFF;
    if (i == 0) mask = job->firstMask;
    else if (i == n - 1) mask = job->lastMask;
    Window wa, wc, wb;
    if constexpr (kAligned) {
      wa = Aligned(pa + i);
      wc = Aligned(pc + i);
      wb = Aligned(pb + i);
    } else {
      wa = Shifted(pa + i, job->leftShift, job->rightShift);
      wc = Shifted(pc + i, job->leftShift, job->rightShift);
      wb = Shifted(pb + i, job->leftShift, job->rightShift);
    }
    const uint8_t result = Edge<kOp>(wa, wc, wb);
    if constexpr (kSet)
      d[i] = static_cast<uint8_t>((result & mask) | (d[i] & ~mask));
    else
      d[i] = static_cast<uint8_t>(d[i] | (result & mask));
  }
}

}  // namespace

const RasterEdgeKernel RasterEdgeKernels[16] = {
    EdgeKernel<kChange, false, false>, EdgeKernel<kChange, false, true>,
    EdgeKernel<kChange, true, false>,  EdgeKernel<kChange, true, true>,
    EdgeKernel<kBoth, false, false>,   EdgeKernel<kBoth, false, true>,
    EdgeKernel<kBoth, true, false>,    EdgeKernel<kBoth, true, true>,
    EdgeKernel<kOuter, false, false>,  EdgeKernel<kOuter, false, true>,
    EdgeKernel<kOuter, true, false>,   EdgeKernel<kOuter, true, true>,
    EdgeKernel<kOuter2, false, false>, EdgeKernel<kOuter2, false, true>,
    EdgeKernel<kOuter2, true, false>,  EdgeKernel<kOuter2, true, true>,
};

int RasterMaskEdges(const RasterBitmap* source, RasterBitmap* destination, const RasterRect* rect,
                    int x, int y, uint32_t flags) {
  if (!source || !destination || source->type != RASTER_MONO || destination->type != RASTER_MONO ||
      !source->bits || !destination->bits)
    return 0;
  RasterRect r;
  if (rect)
    r = *rect;
  else
    r = {0, source->height - 1, source->width - 1, 0};
  if (r.right < r.left || r.top < r.bottom) return 0;
  // A negative point would write before the destination's first row or
  // byte; refused like a rectangle reaching past the far edges.
  if (x < 0 || y < 0) return 0;
  const int64_t lastColumn = static_cast<int64_t>(x) + (static_cast<int64_t>(r.right) - r.left);
  const int64_t topRow = static_cast<int64_t>(y) + (static_cast<int64_t>(r.top) - r.bottom);
  if (lastColumn >= destination->width || topRow >= destination->height) return 0;

  int group = kChange;
  if (flags & RASTER_EDGE_BOTH)
    group = kBoth;
  else if (flags & RASTER_EDGE_OUTER)
    group = kOuter;
  else if (flags & RASTER_EDGE_OUTER2)
    group = kOuter2;
  const bool replace = (flags & RASTER_EDGE_REPLACE) != 0;

  // c0: the source column left of the destination byte's first pixel; o its
  // bit in its byte.
  const int64_t c0 = static_cast<int64_t>(r.left) - (x & 7) - 1;
  const int o = static_cast<int>(((c0 % 8) + 8) % 8);
  const bool aligned = o == 7;
  const int n = static_cast<int>((lastColumn >> 3) - (x >> 3) + 1);
  const int readBytes = n + (aligned ? 2 : 1);  // bytes from the byte of c0

  RasterEdgeJob job;
  job.leftShift = static_cast<uint8_t>(aligned ? 0 : o + 2);
  job.rightShift = static_cast<uint8_t>(aligned ? 0 : 6 - o);
  job.firstMask = static_cast<uint8_t>(0xFF >> (x & 7));
  job.lastMask = static_cast<uint8_t>(0xFF << (7 - (lastColumn & 7)));
  if (n == 1) job.firstMask &= job.lastMask;
  const RasterEdgeKernel kernel = RasterEdgeKernels[4 * group + 2 * aligned + replace];

  // Rows are read in place when every byte the kernel reads lies inside the
  // row and every column it can use as a neighbour lies inside the bitmap;
  // otherwise each row is copied into a buffer with the columns outside the
  // bitmap cleared.
  const int64_t c0Byte = c0 >= 0 ? c0 >> 3 : -1;
  const bool direct = c0 >= 0 && static_cast<int64_t>(r.right) + 1 < source->width &&
                      c0Byte + readBytes <= static_cast<int64_t>(source->stride);
  std::vector<uint8_t> zero, buffers;
  try {
    zero.assign(static_cast<size_t>(readBytes) + 1, 0);
    if (!direct) buffers.assign(3 * (static_cast<size_t>(readBytes) + 1), 0);
  } catch (...) {
    return 0;
  }
  const int64_t firstBufferColumn = c0 - o;  // column of bit 0 of the buffer's byte 0
  auto rowFor = [&](int row, int slot) -> const uint8_t* {
    if (row < 0 || row >= source->height) return zero.data();
    const uint8_t* bits = source->bits + static_cast<size_t>(row) * source->stride;
    if (direct) return bits + c0Byte;
    uint8_t* b = buffers.data() + static_cast<size_t>(slot) * (readBytes + 1);
    std::memset(b, 0, readBytes + 1);
    int64_t from = firstBufferColumn < 0 ? 0 : firstBufferColumn;
    int64_t to = firstBufferColumn + 8 * static_cast<int64_t>(readBytes);  // exclusive
    if (to > source->width) to = source->width;
    if (to > from)
      RasterCopyBits(b + ((from - firstBufferColumn) >> 3),
                     static_cast<int>((from - firstBufferColumn) & 7), bits + (from >> 3),
                     static_cast<int>(from & 7), static_cast<uint32_t>(to - from));
    return b;
  };

  const int rows = static_cast<int>(topRow - y + 1);  // fits: the rows fit the destination
  const bool flip = (flags & RASTER_EDGE_FLIP) != 0;
  for (int j = 0; j < rows; ++j) {
    const int64_t row64 = static_cast<int64_t>(r.bottom) + j;
    const int row = row64 < -1 ? -2 : (row64 > source->height ? source->height + 1 : static_cast<int>(row64));
    const int dstRow = flip ? static_cast<int>(topRow) - j : y + j;
    job.previous = rowFor(row - 1, 0);
    job.current = rowFor(row, 1);
    job.next = rowFor(row + 1, 2);
    job.destination = destination->bits + static_cast<size_t>(dstRow) * destination->stride + (x >> 3);
    kernel(&job, n);
  }
  return 1;
}

int RasterWidenOuterRing(RasterBitmap* ring, const RasterBitmap* selection) {
  if (!ring || !selection || ring->type != RASTER_MONO || selection->type != RASTER_MONO) return 0;
  if (ring->width != selection->width || ring->height != selection->height) return 0;
  RasterBitmap* copy = RasterDuplicateBitmap(ring);
  if (!copy) return 0;
  int ok = RasterMaskEdges(ring, copy, nullptr, 0, 0, RASTER_EDGE_OUTER);
  if (ok)
    ok = RasterBlit(nullptr, copy, 0, 0, ring->width, ring->height, selection, 0, 0,
                    selection->width, selection->height, RASTER_OP_AND_NOT) != 0;
  if (ok)
    ok = RasterBlit(nullptr, ring, 0, 0, ring->width, ring->height, copy, 0, 0, copy->width,
                    copy->height, RASTER_OP_COPY) != 0;
  RasterFreeBitmap(copy);
  return ok;
}
