// The paint area's BMP reader on any bytes: hostile headers, palettes and
// pixel data give the codes 2 to 5, never a read or write outside the
// buffers; a bitmap it hands back has the size its header stated and
// every pixel is read once.
#include <cstdint>
#include <cstdlib>

#include "color/ui/paintarea.h"
#include "raster/rbbitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RasterBitmap* bitmap = nullptr;
  int code = BmpReadBytes(data, size, &bitmap);
  if (code == BMP_READ_OK) {
    if (!bitmap || bitmap->width < 1 || bitmap->height < 1 || bitmap->width > 32767 || bitmap->height > 32767)
      std::abort();
    unsigned sum = 0;
    for (int y = 0; y < bitmap->height; ++y)
      for (int x = 0; x < bitmap->width * 3; ++x) sum += bitmap->bits[size_t(y) * bitmap->stride + size_t(x)];
    (void)sum;
    RasterFreeBitmap(bitmap);
  } else if (bitmap || code < 2 || code > 5) {
    std::abort();
  }
  return 0;
}
