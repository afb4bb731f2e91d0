// Memory streams and byte helpers for the picture-file tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mmio/mmio.h"
#include "raster/rbbytes.h"
#include "suite/runtime/memfile.h"

namespace imagetest {

// Owns a memory stream: empty and growing for output, or over a copy of
// given bytes (of exactly their size, so reads past them fail).
struct Stream {
  HMMIO h = nullptr;
  std::string buffer;
  Stream() : h(MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 4096)) {}
  explicit Stream(const std::string& bytes) : buffer(bytes) {
    if (buffer.empty()) buffer.push_back('\0');
    h = MmioOpenMemory(MMIO_READWRITE, buffer.data(), static_cast<LONG>(bytes.size()), 0);
  }
  ~Stream() {
    if (h) mmioClose(h, 0);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  operator HMMIO() const { return h; }
  void Rewind() {
    mmioFlush(h, 0);
    mmioSeek(h, 0, SEEK_SET);
  }
  // What was written up to the current position; rewinds.
  std::string Bytes() {
    mmioFlush(h, 0);
    LONG size = mmioSeek(h, 0, SEEK_CUR);
    std::string out(static_cast<size_t>(size < 0 ? 0 : size), '\0');
    Rewind();
    if (size > 0) mmioRead(h, out.data(), size);
    Rewind();
    return out;
  }
};

inline uint32_t U32(const std::string& s, size_t at) {
  return RbLoad32(reinterpret_cast<const uint8_t*>(s.data()) + at);
}
inline uint16_t U16(const std::string& s, size_t at) {
  return RbLoad16(reinterpret_cast<const uint8_t*>(s.data()) + at);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
  RbStore32(reinterpret_cast<uint8_t*>(s.data()) + at, v);
}
inline void Put16(std::string& s, size_t at, uint32_t v) {
  RbStore16(reinterpret_cast<uint8_t*>(s.data()) + at, v);
}
// A copy of bytes with the field at `at` set to v: 32 bits wide, else 16.
inline std::string Patched(const std::string& bytes, size_t at, uint32_t v, bool wide) {
  std::string out = bytes;
  if (wide)
    Put32(out, at, v);
  else
    Put16(out, at, v);
  return out;
}

// A BMP file: file header, an info header of headerSize bytes (BI_RGB,
// bottom-up unless height < 0), the table (0x00RRGGBB entries), the rows.
inline std::string BmpFile(int width, int height, int bits, const std::vector<uint32_t>& table,
                           const std::string& rows, uint32_t headerSize = 40,
                           uint32_t compression = 0) {
  std::string info(headerSize, '\0');
  Put32(info, 0, headerSize);
  Put32(info, 4, static_cast<uint32_t>(width));
  Put32(info, 8, static_cast<uint32_t>(height));
  Put16(info, 12, 1);
  Put16(info, 14, static_cast<uint32_t>(bits));
  Put32(info, 16, compression);
  Put32(info, 20, static_cast<uint32_t>(rows.size()));
  Put32(info, 24, 2835);
  Put32(info, 28, 2835);
  Put32(info, 32, static_cast<uint32_t>(table.size()));
  if (headerSize >= 108) {
    Put32(info, 40, 0x00FF0000);  // masks a BI_RGB file ignores
    Put32(info, 44, 0x0000FF00);
    Put32(info, 48, 0x000000FF);
    Put32(info, 56, 0x73524742);  // "sRGB"
  }
  std::string t;
  for (uint32_t c : table) {
    t.push_back(static_cast<char>(c & 0xFF));
    t.push_back(static_cast<char>((c >> 8) & 0xFF));
    t.push_back(static_cast<char>((c >> 16) & 0xFF));
    t.push_back('\0');
  }
  std::string file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  uint32_t bitsOffset = static_cast<uint32_t>(14 + info.size() + t.size());
  Put32(file, 2, static_cast<uint32_t>(bitsOffset + rows.size()));
  Put32(file, 10, bitsOffset);
  return file + info + t + rows;
}

}  // namespace imagetest
