// Rectangle mapping and the band iterator of the banded pattern fills, and
// the span length of glyph paths.
#include <algorithm>
#include <new>

#include "udxutils/udxbase.h"

namespace {

constexpr int64_t kBandBytes = 256000;
constexpr int32_t kSharedRows = 4;

int32_t MapEdge(int32_t value, int32_t fromOrigin, int32_t fromSize, int32_t toOrigin, int32_t toSize) {
  if (fromSize == 0) return toOrigin;
  int64_t scaled = static_cast<int64_t>(value - static_cast<int64_t>(fromOrigin)) * toSize / fromSize;
  return static_cast<int32_t>(toOrigin + scaled);
}

}  // namespace

void UdxMapRect(const RECT* from, const RECT* rect, const RECT* to, RECT* out) {
  int32_t fromW = from->right - from->left + 1;
  int32_t fromH = from->top - from->bottom + 1;
  int32_t toW = to->right - to->left + 1;
  int32_t toH = to->top - to->bottom + 1;
  RECT r;
  r.left = MapEdge(rect->left, from->left, fromW, to->left, toW);
  r.right = MapEdge(rect->right, from->left, fromW, to->left, toW);
  r.bottom = MapEdge(rect->bottom, from->bottom, fromH, to->bottom, toH);
  r.top = MapEdge(rect->top, from->bottom, fromH, to->bottom, toH);
  *out = r;
}

// Rows of the source bitmap are numbered from 0 (bottom) to height - 1;
// the source rectangle is where the whole bitmap lies on the destination.
struct UdxBandIterator {
  RECT destination;
  RECT source;
  RECT pixels;
  RECT mapped;     // the destination rectangle in pixel rows and columns
  int32_t bandHeight;
  int32_t row;     // first row of the next band
  bool done;
};

UdxBandIterator* UdxBandIteratorCreate(int32_t width, int32_t height, int32_t bitsPerPixel, const RECT* destination,
                                       const RECT* source) {
  if (!destination || !source || width <= 0 || height <= 0 || bitsPerPixel <= 0) return nullptr;
  UdxBandIterator* it = new (std::nothrow) UdxBandIterator{};
  if (!it) return nullptr;
  it->destination = *destination;
  it->source = *source;
  it->pixels = RECT{0, height - 1, width - 1, 0};
  UdxMapRect(&it->source, &it->destination, &it->pixels, &it->mapped);
  int64_t columns = static_cast<int64_t>(it->mapped.right) - it->mapped.left + 1;
  int64_t rows = static_cast<int64_t>(it->mapped.top) - it->mapped.bottom + 1;
  if (columns < 1) columns = 1;
  if (rows < 1) rows = 1;
  int64_t rowBytes = (bitsPerPixel * columns + 31) / 32 * 4;
  int64_t band = rows;
  if (rowBytes * rows > kBandBytes) band = std::max<int64_t>(1, kBandBytes / rowBytes);
  it->bandHeight = static_cast<int32_t>(band);
  it->row = it->mapped.bottom;
  it->done = it->mapped.top < it->mapped.bottom;
  return it;
}

// Consecutive bands share four rows; a band always moves on by at least
// one row, and the band that reaches the last row is the last one.
int32_t UdxBandIteratorNext(UdxBandIterator* it, RECT* destinationBand, RECT* sourceBand) {
  if (!it || it->done) return 0;
  int64_t last = it->mapped.top;
  int64_t end = std::min<int64_t>(static_cast<int64_t>(it->row) + it->bandHeight - 1, last);
  RECT band{it->mapped.left, static_cast<int32_t>(end), it->mapped.right, it->row};
  if (sourceBand) *sourceBand = band;
  if (destinationBand) UdxMapRect(&it->pixels, &band, &it->source, destinationBand);
  if (end >= last) {
    it->done = true;
  } else {
    int32_t step = std::max(1, it->bandHeight - kSharedRows);
    it->row += step;
  }
  return 1;
}

int32_t UdxBandIteratorFree(UdxBandIterator* it) {
  if (!it) return 0;
  delete it;
  return 1;
}

int32_t PathSpanLength(const BYTE* types, int32_t count) {
  int32_t i = 0;
  while (i < count && (types[i] & 0x02)) ++i;
  while (i < count && !(types[i] & 0x02)) ++i;
  return i;
}
