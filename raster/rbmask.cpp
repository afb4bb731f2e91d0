// Run-length masks: encoding from bits and planes, decoding, walking the
// runs, bounds, and the check of stored row records.
#include "raster/rbmask.h"

#include <cstring>

#include "raster/rbbitmap.h"
#include "raster/rbbytes.h"
#include "raster/rbengine.h"
#include "raster/rbhooks.h"

namespace {

constexpr size_t kGrowStep = 4096;

// Collects row records in a growing block.
struct RecordWriter {
  uint8_t* data = nullptr;
  size_t capacity = 0;
  size_t used = 0;

  // Six bytes a row is the smallest record, a 4-byte length and one 2-byte run. A height of 1000
  // needs 6000 bytes and gets 8192; a height of 0 still gets 4096.
  bool Start(int height) {
    size_t want = (6 * static_cast<size_t>(height) + kGrowStep - 1) / kGrowStep * kGrowStep;
    if (want < kGrowStep) want = kGrowStep;
    data = static_cast<uint8_t*>(RasterAlloc(want));
    if (!data) return false;
    capacity = want;
    return true;
  }
  bool Reserve(size_t n) {
    if (used + n <= capacity) return true;
    size_t grow = capacity / 2 > kGrowStep ? capacity / 2 : kGrowStep;
    while (used + n > capacity + grow) grow += kGrowStep;
    auto* bigger = static_cast<uint8_t*>(RasterRealloc(data, capacity + grow));
    if (!bigger) return false;
    data = bigger;
    capacity += grow;
    return true;
  }
  bool Put16(int v) {
    if (!Reserve(2)) return false;
    RbStore16(data + used, static_cast<uint32_t>(v));
    used += 2;
    return true;
  }
  void Abandon() {
    RasterFreeBlock(data);
    data = nullptr;
  }
};

// Encodes one row of `width` pixels whose set state `isSet(x)` gives.
template <class IsSet>
bool EncodeRow(RecordWriter& w, int width, IsSet isSet) {
  // A record is a 32-bit length that counts itself, then 16-bit runs that alternate clear and set,
  // clear first. A row of 10 with pixels 3 to 5 set gives the runs 3, 3, 4 and the length 10; a
  // row that begins with a set pixel has a first run of 0.
  if (!w.Reserve(4)) return false;
  size_t start = w.used;
  w.used += 4;
  int x = 0;
  for (;;) {
    // A stretch 5 pixels longer than kRunMaskMaxRun is stored as a full run, a run of 0 of the
    // other state, and a run of 5, which keeps the alternation intact.
    int n = 0;
    while (x < width && n < kRunMaskMaxRun && !isSet(x)) ++x, ++n;
    if (!w.Put16(n)) return false;
    if (x >= width) break;
    n = 0;
    while (x < width && n < kRunMaskMaxRun && isSet(x)) ++x, ++n;
    if (!w.Put16(n)) return false;
    if (x >= width) break;
  }
  // The length is known only now, and its address is formed anew from the offset because Put16 may
  // have moved the block.
  RbStore32(w.data + start, static_cast<uint32_t>(w.used - start));
  return true;
}

// The records are built in a new block, and the mask gives up its old one only after the last row
// has succeeded, so a failure leaves the mask unchanged.
template <class RowSource>
int Encode(RunMask* mask, RowSource source) {
  if (!mask) return 0;
  RecordWriter w;
  if (!w.Start(mask->height)) return 0;
  for (int y = 0; y < mask->height; ++y) {
    if (!source(w, y)) {
      w.Abandon();
      return 0;
    }
  }
  RasterFreeBlock(mask->data);
  mask->data = w.data;
  mask->dataSize = static_cast<uint32_t>(w.capacity);
  return 1;
}

// Sets the row's set runs into a cleared 1-bit row.
void DecodeRow(const uint8_t* record, uint8_t* row) {
  const int n = RasterRunMaskRunCount(record);
  int x = n > 0 ? RasterRunMaskRun(record, 0) : 0;
  for (int i = 1; i < n; i += 2) {
    int set = RasterRunMaskRun(record, i);
    RasterSetBitRun(row, x, set, 1);
    x += set;
    if (i + 1 < n) x += RasterRunMaskRun(record, i + 1);
  }
}

RasterRect EmptyBounds() { return RasterRect{0, 0, -1, 0}; }

}  // namespace

RunMask* RasterCreateRunMask(int width, int height) {
  if (width < 0 || height < 0 || height > kRunMaskMaxHeight) return nullptr;
  auto* mask = static_cast<RunMask*>(RasterAlloc(sizeof(RunMask)));
  if (!mask) return nullptr;
  mask->width = width;
  mask->height = height;
  mask->reserved = 0;
  mask->dataSize = 0;
  // Has to be null before RasterClearRunMask, which frees whatever block the mask holds.
  mask->data = nullptr;
  RasterClearRunMask(mask);
  return mask;
}

int RasterFreeRunMask(RunMask* mask) {
  if (mask) {
    RasterFreeBlock(mask->data);
    RasterFreeBlock(mask);
  }
  return 1;
}

int RasterClearRunMask(RunMask* mask) {
  if (!mask || mask->height < 0) return 0;
  size_t size = 6 * static_cast<size_t>(mask->height);
  auto* data = static_cast<uint8_t*>(RasterAlloc(size));
  if (!data) return 0;
  for (int y = 0; y < mask->height; ++y) {
    RbStore32(data + 6 * y, 6);
    // One clear run of 0 is enough for an empty row of any width, since readers take the pixels
    // beyond the last run as clear.
    RbStore16(data + 6 * y + 4, 0);
  }
  RasterFreeBlock(mask->data);
  mask->data = data;
  mask->dataSize = static_cast<uint32_t>(size);
  return 1;
}

RunMask* RasterCopyRunMask(const RunMask* mask) {
  if (!mask) return nullptr;
  auto* copy = static_cast<RunMask*>(RasterAlloc(sizeof(RunMask)));
  if (!copy) return nullptr;
  *copy = *mask;
  // The struct copy has brought the original's pointer along; without this both masks would own
  // one block.
  copy->data = nullptr;
  if (mask->data) {
    copy->data = static_cast<uint8_t*>(RasterAlloc(mask->dataSize));
    if (!copy->data) {
      RasterFreeBlock(copy);
      return nullptr;
    }
    std::memcpy(copy->data, mask->data, mask->dataSize);
  }
  return copy;
}

int RasterRunMaskFromBits(RunMask* mask, const uint8_t* rows, ptrdiff_t stride) {
  if (!mask || !rows) return 0;
  const int width = mask->width;
  return Encode(mask, [&](RecordWriter& w, int y) {
    const uint8_t* row = rows + stride * y;
    return EncodeRow(w, width, [row](int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; });
  });
}

int RasterRunMaskFromPlane(RunMask* mask, const uint8_t* rows, ptrdiff_t stride, int threshold) {
  if (!mask || !rows) return 0;
  const int width = mask->width;
  const int limit = threshold & 0xFF;
  return Encode(mask, [&](RecordWriter& w, int y) {
    const uint8_t* row = rows + stride * y;
    return EncodeRow(w, width, [row, limit](int x) { return row[x] >= limit; });
  });
}

RunMask* RasterRunMaskFromMono(const RasterBitmap* bitmap) {
  if (!bitmap || bitmap->type != RASTER_MONO || !bitmap->bits) return nullptr;
  RunMask* mask = RasterCreateRunMask(bitmap->width, bitmap->height);
  if (!mask) return nullptr;
  if (!RasterRunMaskFromBits(mask, bitmap->bits, bitmap->stride)) {
    RasterFreeRunMask(mask);
    return nullptr;
  }
  return mask;
}

RasterBitmap* RasterMonoFromRunMask(const RunMask* mask) {
  if (!mask) return nullptr;
  RasterBitmap* bitmap = RasterCreateBitmap(RASTER_MONO, mask->width, mask->height, 0, 0);
  if (!bitmap) return nullptr;
  // DecodeRow writes set runs only, so the rows must start out clear.
  RasterFillBits(bitmap, 0);
  for (int y = 0; y < mask->height; ++y) {
    const uint8_t* record = RasterRunMaskRow(mask, y);
    if (!record) break;
    DecodeRow(record, bitmap->bits + static_cast<size_t>(y) * bitmap->stride);
  }
  return bitmap;
}

// Unpacks both masks to 1-bit bitmaps, combines those and encodes the outcome again. The target is
// replaced in the last step only, so a failure leaves it as it was, and source may be the same
// mask.
int RasterBlitRunMask(RunMask* target, int x, int y, int width, int height, const RunMask* source,
                      int sourceX, int sourceY, int operation) {
  if (!target || !source) return 0;
  RasterBitmap* t = RasterMonoFromRunMask(target);
  RasterBitmap* s = RasterMonoFromRunMask(source);
  int result = 0;
  if (t && s) {
    result = RasterHookBlit(nullptr, t, x, y, width, height, s, sourceX, sourceY, width, height,
                            operation);
    if (result && !RasterRunMaskFromBits(target, t->bits, t->stride)) result = 0;
  }
  RasterFreeBitmap(t);
  RasterFreeBitmap(s);
  return result;
}

// Each record must have an even length of at least 6 and end inside the data, so pos never passes
// size and size - pos cannot wrap. Runs may cover less than the width but not more: at width 10
// the runs 3, 3, 4 pass and 3, 3, 5 fail. Bytes after the last row are accepted.
int RasterCheckRunMaskData(int width, int height, const uint8_t* data, size_t size) {
  if (width < 0 || height < 0 || height > kRunMaskMaxHeight) return 0;
  if (height > 0 && !data) return 0;
  size_t pos = 0;
  for (int y = 0; y < height; ++y) {
    if (size - pos < 4) return 0;
    uint32_t length = RbLoad32(data + pos);
    if (length < 6 || (length & 1) || length > size - pos) return 0;
    uint64_t covered = 0;
    for (uint32_t at = 4; at < length; at += 2) covered += RbLoad16(data + pos + at);
    if (covered > static_cast<uint64_t>(width)) return 0;
    pos += length;
  }
  return 1;
}

RunMask* RasterLoadRunMask(int width, int height, const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu || !RasterCheckRunMaskData(width, height, data, size)) return nullptr;
  auto* mask = static_cast<RunMask*>(RasterAlloc(sizeof(RunMask)));
  if (!mask) return nullptr;
  mask->width = width;
  mask->height = height;
  mask->reserved = 0;
  mask->dataSize = static_cast<uint32_t>(size);
  mask->data = static_cast<uint8_t*>(RasterAlloc(size));
  if (!mask->data) {
    RasterFreeBlock(mask);
    return nullptr;
  }
  if (size) std::memcpy(mask->data, data, size);
  return mask;
}

// Records vary in length, so a row is reached by stepping over those before it, and the cost grows
// with the row number. The result points into the mask's own block and is good only until that is
// replaced or freed.
const uint8_t* RasterRunMaskRow(const RunMask* mask, int row) {
  if (!mask || !mask->data || row < 0 || row >= mask->height) return nullptr;
  size_t pos = 0;
  for (int y = 0;; ++y) {
    if (mask->dataSize - pos < 6) return nullptr;
    if (y == row) return mask->data + pos;
    uint32_t length = RbLoad32(mask->data + pos);
    if (length < 6 || length > mask->dataSize - pos) return nullptr;
    pos += length;
  }
}

// Finds the first set run that ends beyond x, which may start after x: with the runs 3, 3, 4, x =
// 0 gives index 1, start 3 and length 3, and x = 6 gives -1. A run of 0 that splits a long clear
// stretch can be returned too, so callers must accept length 0.
int RasterRunMaskFindRun(const uint8_t* record, int x, int* start, int* length) {
  if (!record) return -1;
  const int n = RasterRunMaskRunCount(record);
  if (n < 2) return -1;
  int pos = RasterRunMaskRun(record, 0);
  for (int i = 1; i < n; i += 2) {
    int set = RasterRunMaskRun(record, i);
    if (pos + set > x) {
      if (start) *start = pos;
      if (length) *length = set;
      return i;
    }
    pos += set;
    if (i + 1 < n) pos += RasterRunMaskRun(record, i + 1);
  }
  return -1;
}

// Takes the odd index of a set run, as RasterRunMaskFindRun returns it. The distance goes from
// start to start: the runs 3, 3, 4, 2 with index 1 give distance 7 and length 2, so a run found at
// 3 is followed by one at 10.
int RasterRunMaskNextRun(const uint8_t* record, int* distance, int* length, int index) {
  if (!record || index < 1) return -1;
  const int n = RasterRunMaskRunCount(record);
  const int next = index + 2;
  if (next >= n) return -1;
  if (distance) *distance = RasterRunMaskRun(record, index) + RasterRunMaskRun(record, index + 1);
  if (length) *length = RasterRunMaskRun(record, next);
  return next;
}

bool RasterRunMaskTest(const RunMask* mask, int x, int y) {
  if (!mask || x < 0 || x >= mask->width) return false;
  const uint8_t* record = RasterRunMaskRow(mask, y);
  if (!record) return false;
  const int n = RasterRunMaskRunCount(record);
  int pos = n > 0 ? RasterRunMaskRun(record, 0) : 0;
  for (int i = 1; i < n; i += 2) {
    // Here x lies in the clear run just before pos.
    if (x < pos) return false;
    int set = RasterRunMaskRun(record, i);
    if (x < pos + set) return true;
    pos += set;
    if (i + 1 < n) pos += RasterRunMaskRun(record, i + 1);
  }
  return false;
}

bool RasterRunMaskContains(const RunMask* mask, int x, int y) { return RasterRunMaskTest(mask, x, y); }

int RasterRunMaskBounds(RasterRect* rect, const RunMask* mask) {
  if (!rect || !mask) return 0;
  // These start values can look like a real rectangle by themselves, so the flag below tells
  // whether a set pixel was met.
  int left = mask->width - 1, right = 0, top = 0, bottom = mask->height - 1;
  bool any = false;
  const uint8_t* record = RasterRunMaskRow(mask, 0);
  for (int y = 0; record && y < mask->height; ++y) {
    const int n = RasterRunMaskRunCount(record);
    int pos = RasterRunMaskRun(record, 0);
    for (int i = 1; i < n; i += 2) {
      int set = RasterRunMaskRun(record, i);
      // Runs of 0 split long stretches and hold no pixel.
      if (set > 0) {
        any = true;
        // Rows come in rising order, so top ends as the highest row number with a set pixel and
        // bottom as the lowest.
        top = y;
        if (y < bottom) bottom = y;
        if (pos < left) left = pos;
        if (pos + set - 1 > right) right = pos + set - 1;
      }
      pos += set;
      if (i + 1 < n) pos += RasterRunMaskRun(record, i + 1);
    }
    record = y + 1 < mask->height ? record + RasterRunMaskRecordLength(record) : nullptr;
  }
  if (!any) {
    *rect = EmptyBounds();
    return 0;
  }
  *rect = RasterRect{left, top, right, bottom};
  return 1;
}

int RasterGetRunMaskBounds(RasterRect* rect, const RunMask* mask) {
  // Without row data this returns before rect is written, whereas RasterRunMaskBounds would store
  // the empty rectangle.
  if (!rect || !mask || !mask->data) return 0;
  return RasterRunMaskBounds(rect, mask);
}

int RasterMonoBounds(RasterRect* rect, RasterBitmap* bitmap) {
  if (!rect) return 0;
  *rect = EmptyBounds();
  if (!bitmap || bitmap->type != RASTER_MONO || !bitmap->bits) return 0;
  // Position (0 = most significant bit) of the first and the last set bit of
  // each non-zero byte.
  static uint8_t firstBit[256], lastBit[256];
  static bool built = false;
  if (!built) {
    // 0 is left out because neither search would find a bit to stop at. For 0x28 the first set bit
    // is at 2 and the last at 4.
    for (int v = 1; v < 256; ++v) {
      int f = 0, l = 7;
      while (!((v << f) & 0x80)) ++f;
      while (!((v >> (7 - l)) & 1)) --l;
      firstBit[v] = static_cast<uint8_t>(f);
      lastBit[v] = static_cast<uint8_t>(l);
    }
    built = true;
  }
  const int bytes = (bitmap->width + 7) / 8;
  const int spare = bitmap->width % 8;
  int left = bitmap->width, right = -1, top = -1, bottom = bitmap->height;
  for (int y = 0; y < bitmap->height; ++y) {
    uint8_t* row = bitmap->bits + static_cast<size_t>(y) * bitmap->stride;
    // Clears the padding bits in the bitmap itself; left set, they would count as pixels and push
    // right past the width. A width of 10 uses 2 bits of its second byte and keeps them with 0xC0.
    if (spare && bytes) row[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - spare));
    int first = -1, last = -1;
    for (int i = 0; i < bytes; ++i) {
      if (!row[i]) continue;
      if (first < 0) first = i;
      last = i;
    }
    if (first < 0) continue;
    int l = first * 8 + firstBit[row[first]];
    int r = last * 8 + lastBit[row[last]];
    if (l < left) left = l;
    if (r > right) right = r;
    if (y > top) top = y;
    if (y < bottom) bottom = y;
  }
  // right is still -1 only if no row had a set bit, and rect then keeps the empty bounds stored at
  // the start.
  if (right < 0) return 0;
  *rect = RasterRect{left, top, right, bottom};
  return 1;
}
