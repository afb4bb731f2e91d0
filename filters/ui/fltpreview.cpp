// The preview picture of the import dialog.
#include <cstring>

#include "filters/ui/fltimport.h"

namespace {

// Turns a bitmap held in memory into a small 24-bit BGR picture, scaled to fit a given area and
// centred in it. The header's 32-bit words are read first and checked against each other and the
// block size, and only then are pixels sampled. A request that fails a check gets the picture back
// as it was constructed.
uint32_t Word(const uint8_t* p, int i) {
  uint32_t v;
  std::memcpy(&v, p + 4 * i, 4);
  return v;
}

}  // namespace

FltPreviewPicture FltMakePreview(const FltRequest* r, size_t blockSize, int32_t areaWidth, int32_t areaHeight) {
  FltPreviewPicture out;
  if (!r || !r->bits || blockSize < 68 || areaWidth <= 0 || areaHeight <= 0) return out;
  const uint8_t* header = (const uint8_t*)r->bits;
  const int32_t w = (int32_t)Word(header, 2), h = (int32_t)Word(header, 3), bits = (int32_t)Word(header, 5);
  const uint32_t stride = Word(header, 6), offset = Word(header, 12);
  if (w <= 0 || h <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) return out;
  // Both sides count bits: a 1-bit row 10 pixels wide with a stride of 1 gives 8 < 10 and is
  // refused. This keeps the column reads below inside their row.
  if ((uint64_t)stride * 8 < (uint64_t)bits * (uint64_t)w) return out;
  // Every row inside the block.
  if ((uint64_t)offset + (uint64_t)stride * (uint64_t)h > blockSize) return out;
  // Fit, keeping the proportions; the free margin is split evenly.
  int32_t dw = areaWidth, dh = (int32_t)((int64_t)h * areaWidth / w);
  if (dh > areaHeight) {
    dh = areaHeight;
    dw = (int32_t)((int64_t)w * areaHeight / h);
  }
  if (dw < 1) dw = 1;
  if (dh < 1) dh = 1;
  out.width = dw;
  out.height = dh;
  out.x = (areaWidth - dw) / 2;
  out.y = (areaHeight - dh) / 2;
  const uint32_t outStride = ((uint32_t)dw * 3 + 3) & ~3u;
  out.bgr.assign((size_t)outStride * (size_t)dh, 0);
  const int32_t colours = r->palette ? r->paletteCount : 0;
  for (int32_t y = 0; y < dh; ++y) {
    // Samples at the middle of the target row. With h 100 and dh 50, y 0 reads row 1 and y 49
    // reads row 99, so sy stays below h.
    const int32_t sy = (int32_t)(((int64_t)2 * y + 1) * h / (2 * (int64_t)dh));
    const uint8_t* row = header + offset + (size_t)sy * stride;
    uint8_t* to = out.bgr.data() + (size_t)y * outStride;
    for (int32_t x = 0; x < dw; ++x) {
      const int32_t sx = (int32_t)(((int64_t)2 * x + 1) * w / (2 * (int64_t)dw));
      uint8_t b = 0, g = 0, red = 0;
      if (bits >= 24) {
        const uint8_t* px = row + (size_t)sx * (size_t)(bits / 8);
        b = px[0], g = px[1], red = px[2];
      } else {
        // The leftmost pixel sits in the highest bits: at 4 bits an even sx takes the upper half
        // of the byte, at 1 bit sx 0 takes bit 7.
        int index = bits == 8 ? row[sx] : bits == 4 ? (row[sx / 2] >> (sx % 2 ? 0 : 4)) & 15
                                                    : (row[sx / 8] >> (7 - sx % 8)) & 1;
        // Palette entries are red, green, blue triples. An index past the palette stays black,
        // except that 1-bit pictures fall back to black and white.
        if (index < colours) {
          red = r->palette[3 * index], g = r->palette[3 * index + 1], b = r->palette[3 * index + 2];
        } else if (bits == 1) {
          red = g = b = index ? 255 : 0;
        }
      }
      to[3 * x] = b, to[3 * x + 1] = g, to[3 * x + 2] = red;
    }
  }
  return out;
}
