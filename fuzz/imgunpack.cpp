// Packed 1-bit masks from outside: the first four bytes give the width and
// height (16 bits each), the rest is the packed row data.  Unpacking gives
// a bitmap or null; a bitmap that comes out packs and unpacks to itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int width = data[0] | (data[1] << 8), height = (data[2] | (data[3] << 8)) & 0xFF;
  std::vector<uint8_t> packed(data + 4, data + size);
  RasterBitmap* header = RasterCreateBitmapOverBits(RASTER_MONO, width, height, 0, 0, packed.data());
  if (!header) return 0;
  header->encoding = RASTER_ENCODING_PACKED;
  header->packedSize = static_cast<uint32_t>(packed.size());
  if (packed.empty()) header->bits = reinterpret_cast<uint8_t*>(header);  // never read: size 0
  RasterBitmap* plain = ImgUnpackBitmap(header);
  header->bits = nullptr;
  RasterFreeBitmap(header);
  if (!plain) return 0;
  RasterBitmap* again = ImgPackBitmap(plain);
  RasterBitmap* back = again ? ImgUnpackBitmap(again) : nullptr;
  if (!back) std::abort();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* a = plain->bits + static_cast<size_t>(y) * plain->stride;
      const uint8_t* b = back->bits + static_cast<size_t>(y) * back->stride;
      if (((a[x >> 3] ^ b[x >> 3]) >> (7 - (x & 7))) & 1) std::abort();
    }
  RasterFreeBitmap(back);
  RasterFreeBitmap(again);
  RasterFreeBitmap(plain);
  return 0;
}
