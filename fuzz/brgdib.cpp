// Bitmaps handed back by a filter reach the bridge's raster conversions:
// whatever their fields say, the conversions must neither crash nor leak,
// and read and write only inside the blocks the fields describe.
//
// Input: a mode byte; mode bit 0 clear reads a bitmap record: type, width,
// height, planes, bit count, image size and colour count as little-endian
// 32-bit values, then the colour table and pixels (the harness gives the
// record exactly the bytes its sizes promise, padded with zeros).  Bit 0 set
// reads the rest as a packed DIB, which is converted only when the bytes
// hold what its header describes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/bridge.h"
#include "scene/brgraster.h"

namespace {

int32_t Le32(const uint8_t* p) { return (int32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }

// A packed target of the depth and size, converted into.
void ConvertInto(const BITMAPINFOHEADER* source, const void* pixels, int32_t w, int32_t h, int bits) {
  BITMAPINFOHEADER t = {};
  t.biSize = sizeof t;
  t.biWidth = w;
  t.biHeight = h;
  t.biPlanes = 1;
  t.biBitCount = (WORD)bits;
  size_t size = BrgPackedDibSize(&t);
  if (!size || size > (1u << 20)) return;
  std::vector<uint8_t> block(size, 0);
  std::memcpy(block.data(), &t, sizeof t);
  BrgRasterStretch(source, (BITMAPINFOHEADER*)block.data(), pixels, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  ++data;
  --size;
  if (mode & 1) {
    if (size < sizeof(BITMAPINFOHEADER)) return 0;
    std::vector<uint8_t> copy(data, data + size);  // aligned, writable
    const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)copy.data();
    size_t need = BrgPackedDibSize(h);
    if (!need || need > size) return 0;
    ConvertInto(h, nullptr, 7, 5, (mode >> 1) % 2 ? 8 : 1);
    if (h->biWidth <= 512 && h->biHeight <= 512) ConvertInto(h, nullptr, h->biWidth, h->biHeight, 4);
    return 0;
  }
  if (size < 28) return 0;
  int32_t f[7];
  for (int i = 0; i < 7; ++i) f[i] = Le32(data + 4 * i);
  data += 28;
  size -= 28;
  // The record's promises, held to what a test run can allocate.
  int32_t colours = f[6] > 0 && f[6] <= 4096 ? f[6] : 0;
  int32_t image = f[5] > 0 && f[5] <= (1 << 22) ? f[5] : 0;
  std::vector<uint8_t> table((size_t)colours * 3, 0), pixels((size_t)image, 0);
  size_t take = size < table.size() ? size : table.size();
  if (take) std::memcpy(table.data(), data, take);
  data += take;
  size -= take;
  size_t fill = size < pixels.size() ? size : pixels.size();
  if (fill) std::memcpy(pixels.data(), data, fill);
  BrgBitmapRecord record = {f[0],         f[1], f[2], (int16_t)f[3], (int16_t)f[4], image, 72000, 72000, colours,
                            colours ? table.data() : nullptr, image ? pixels.data() : nullptr};
  if (BrgConvertBitmap(&record)) {
    BITMAPINFOHEADER* h = nullptr;
    uint8_t* px = nullptr;
    BrgTakePicture(&h, &px, nullptr);
    if (h && h->biWidth <= 512 && h->biHeight <= 512) {
      ConvertInto(h, px, h->biWidth, h->biHeight, 1);
      ConvertInto(h, px, 3, 2, (mode >> 1) % 2 ? 8 : 4);
    }
    BrgFreePicture(px, h);
  }
  return 0;
}
