// The paint area's BMP reader: uncompressed bottom-up files of 1, 4, 8 or
// 24 bits with a core (12-byte) or an info (40 bytes and more) header,
// read into an RGB bitmap.  Every size and count comes from the file and
// is checked before anything is allocated or indexed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "color/ui/paintarea.h"
#include "platform/kernel/savefile.h"
#include "raster/rbbitmap.h"
#include "raster/rbstream.h"

namespace {

constexpr int kMaxSide = 32767;

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

int BmpReadBytes(const uint8_t* data, size_t size, RasterBitmap** out) {
  *out = nullptr;
  if (size < 18 || data[0] != 'B' || data[1] != 'M') return BMP_READ_BAD_FORMAT;
  uint32_t bitsOffset = U32(data + 10);
  uint32_t headerSize = U32(data + 14);
  int64_t width = 0, height = 0;
  int planes = 0, bits = 0;
  uint32_t colours = 0, xres = 0, yres = 0;
  bool core = headerSize == 12;
  if (core) {
    if (size < 26) return BMP_READ_BAD_FORMAT;
    width = U16(data + 18);
    height = U16(data + 20);
    planes = U16(data + 22);
    bits = U16(data + 24);
  } else {
    if (headerSize < 40 || size < 54) return BMP_READ_BAD_FORMAT;
    const uint8_t* info = data + 14;
    width = int32_t(U32(info + 4));
    height = int32_t(U32(info + 8));
    planes = U16(info + 12);
    bits = U16(info + 14);
    if (U32(info + 16) != 0) return BMP_READ_BAD_FORMAT;  // compression
    xres = U32(info + 24);
    yres = U32(info + 28);
    colours = U32(info + 32);
    if (bits <= 8 && colours == 0 && planes >= 1) colours = RasterBmpColourCount(info);
  }
  // Sizes of 0 or below (negative heights are top-down files, which this
  // reader does not take) and above 32,767 are refused, as are depths other
  // than 1, 4, 8 and 24 and more colours than the depth can name.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return BMP_READ_BAD_FORMAT;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return BMP_READ_BAD_FORMAT;
  if (planes != 1) return BMP_READ_BAD_FORMAT;
  if (bits <= 8) {
    if (colours == 0) colours = 1u << bits;
    if (colours > (1u << bits) || colours > 256) return BMP_READ_BAD_FORMAT;
  } else {
    colours = 0;
  }

  uint8_t table[256][3] = {};
  bool invert = false;
  size_t paletteAt = 14 + size_t(headerSize);
  int entry = core ? 3 : 4;
  if (bits == 1) {
    // White first: bit 0 reads white and bit 1 black.
    if (paletteAt + 3 <= size) invert = data[paletteAt + 2] == 255;
  } else if (bits <= 8) {
    if (paletteAt + size_t(colours) * entry > size) return BMP_READ_SHORT;
    for (uint32_t i = 0; i < colours; ++i) {
      const uint8_t* p = data + paletteAt + size_t(i) * entry;
      table[i][0] = p[0];
      table[i][1] = p[1];
      table[i][2] = p[2];
    }
  }

  // The rows must all be there before the bitmap is made, so that a small
  // file cannot ask for a huge allocation.
  uint64_t rowBytes = ((uint64_t(width) * uint64_t(bits) + 31) / 32) * 4;
  uint64_t need = rowBytes * uint64_t(height);
  if (bitsOffset > size || need > size - bitsOffset) return BMP_READ_SHORT;
  RasterBitmap* bitmap = RasterCreateBitmap(RASTER_RGB, int(width), int(height), xres * 1000u, yres * 1000u);
  if (!bitmap) return BMP_READ_NO_MEMORY;
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* src = data + bitsOffset + size_t(y) * size_t(rowBytes);
    uint8_t* dst = bitmap->bits + size_t(y) * bitmap->stride;
    for (int64_t x = 0; x < width; ++x) {
      uint8_t* p = dst + size_t(x) * 3;
      if (bits == 24) {
        std::memcpy(p, src + size_t(x) * 3, 3);
        continue;
      }
      unsigned index;
      if (bits == 8)
        index = src[x];
      else if (bits == 4)
        index = (src[x / 2] >> ((x & 1) ? 0 : 4)) & 15;
      else
        index = (src[x / 8] >> (7 - (x & 7))) & 1;
      if (bits == 1) {
        bool white = invert ? index == 0 : index == 1;
        std::memset(p, white ? 255 : 0, 3);
      } else if (index < colours) {
        std::memcpy(p, table[index], 3);
      } else {
        // An index past the file's palette reads as black.
        std::memset(p, 0, 3);
      }
    }
  }
  *out = bitmap;
  return BMP_READ_OK;
}

int BmpRead(LPCSTR path, RasterBitmap** out) {
  *out = nullptr;
  if (!path || !*path) return BMP_READ_NO_FILE;
  FILE* f = std::fopen(kernel::HostPath(path).c_str(), "rb");
  if (!f) return BMP_READ_NO_FILE;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65000];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    // Nothing larger than the biggest picture the reader takes (32,767
    // squared at 24 bits, with headers) is kept.
    if (bytes.size() + n > (size_t(1) << 32)) {
      std::fclose(f);
      return BMP_READ_BAD_FORMAT;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::fclose(f);
  return BmpReadBytes(bytes.data(), bytes.size(), out);
}
