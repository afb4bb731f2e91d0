// The bitmap stream reader: any bytes give a bitmap or null, and a bitmap
// that comes out writes and reads back to the same stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "raster/rbbitmap.h"
#include "raster/rbstream.h"
#include "suite/runtime/memfile.h"

namespace {

std::string Written(const RasterBitmap* b) {
  HMMIO out = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 4096);
  if (!out) std::abort();
  if (!RasterWriteBitmapStream(out, b)) std::abort();
  mmioFlush(out, 0);
  LONG size = mmioSeek(out, 0, SEEK_CUR);
  std::string bytes(static_cast<size_t>(size), '\0');
  mmioSeek(out, 0, SEEK_SET);
  mmioRead(out, bytes.data(), size);
  mmioClose(out, 0);
  return bytes;
}

RasterBitmap* Read(std::string& bytes) {
  if (bytes.empty()) return nullptr;
  HMMIO in = MmioOpenMemory(MMIO_READWRITE, bytes.data(), static_cast<LONG>(bytes.size()), 0);
  if (!in) std::abort();
  RasterBitmap* b = RasterReadBitmapStream(in);
  mmioClose(in, 0);
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  RasterBitmap* b = Read(bytes);
  if (!b) return 0;
  std::string again = Written(b);
  RasterBitmap* c = Read(again);
  if (!c || std::memcmp(c->bits, b->bits, b->imageSize) != 0 || Written(c) != again) std::abort();
  RasterFreeBitmap(c);
  RasterFreeBitmap(b);
  return 0;
}
