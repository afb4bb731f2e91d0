// PNG files of stored deflate blocks.
#include "app/shell/pngfile.h"

#include <cstdio>
#include <string>

#include "platform/gdi/surface.h"
#include "platform/kernel/savefile.h"
#include "platform/user/winuser.h"

namespace {

// Bounds both sides, so the 32-bit width and height fields and the size_t row arithmetic below
// start from small positive numbers.
constexpr int kMaxSide = 32767;
// A stored deflate block holds at most 65535 bytes.
constexpr size_t kStoredBlock = 65535;

// Most significant byte first, the order PNG uses for lengths, sizes and CRCs and zlib for its
// Adler-32. The block lengths inside the deflate data run the other way and are written by hand.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

// The length field counts the data alone, while the CRC covers the type and the data. That is why
// start is taken after the length has been written. Empty data is valid and gives a 12-byte chunk,
// as for IEND.
void Chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  Put32(out, uint32_t(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, AppPngCrc32(out.data() + start, out.size() - start));
}

}  // namespace

// Works a byte at a time through a table built on the first call. The value is inverted on entry
// and on return, so passing an earlier result as crc continues that checksum over further bytes,
// and the default 0 starts a new one.
uint32_t AppPngCrc32(const uint8_t* data, size_t n, uint32_t crc) {
  static uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    made = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Both sums are reduced after each byte, so they stay below 65521 and each fits its 16-bit half.
// The single byte 0x61 gives a = 98 and b = 98, hence 0x00620062.
uint32_t AppAdler32(const uint8_t* data, size_t n) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < n; ++i) {
    a = (a + data[i]) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> AppEncodePng(int width, int height, const uint32_t* pixels, int stride) {
  std::vector<uint8_t> out;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || !pixels || stride < width) return out;
  // The filtered rows: filter byte 0, then R, G, B.
  std::vector<uint8_t> raw;
  // Each row takes three bytes per pixel plus its filter byte: 200 x 200 pixels make 200 * 601 =
  // 120200 bytes.
  raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint32_t* row = pixels + size_t(y) * size_t(stride);
    for (int x = 0; x < width; ++x) {
      raw.push_back(uint8_t(row[x] >> 16));
      raw.push_back(uint8_t(row[x] >> 8));
      raw.push_back(uint8_t(row[x]));
    }
  }
  // The zlib stream: header (deflate, 32K window, no dictionary), stored
  // blocks, Adler-32.
  std::vector<uint8_t> z;
  // Each stored block costs 5 header bytes; the 16 spare bytes cover the last partial block's
  // header, the 2-byte zlib header and the 4-byte checksum.
  z.reserve(raw.size() + raw.size() / kStoredBlock * 5 + 16);
  z.push_back(0x78);
  z.push_back(0x01);
  for (size_t at = 0; at < raw.size() || at == 0;) {
    const size_t n = raw.size() - at < kStoredBlock ? raw.size() - at : kStoredBlock;
    const bool last = at + n == raw.size();
    // A block header is the final-block flag, then the length and its complement, both low byte
    // first. The 120200 bytes above become a block of 65535 with flag 0 and one of 54665 with flag
    // 1.
    z.push_back(last ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
    if (last) break;
  }
  // The checksum is taken over the raw rows, not over the stored blocks with their headers.
  Put32(z, AppAdler32(raw.data(), raw.size()));

  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  out.assign(kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  Put32(header, uint32_t(width));
  Put32(header, uint32_t(height));
  header.push_back(8);  // bits per sample
  header.push_back(2);  // RGB
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(0);  // no interlace
  Chunk(out, "IHDR", header);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

BOOL AppWritePng(const char* path, int width, int height, const uint32_t* pixels, int stride) {
  if (!path || !*path) return FALSE;
  const std::vector<uint8_t> bytes = AppEncodePng(width, height, pixels, stride);
  if (bytes.empty()) return FALSE;
  const std::string temp = std::string(path) + ".part~";
  FILE* f = std::fopen(kernel::HostPath(temp.c_str()).c_str(), "wb");
  if (!f) return FALSE;
  // A short write or a failing close, which flushes the last buffered bytes, counts as failure.
  // The target name is touched only by the rename, after the temporary file is complete.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(kernel::HostPath(temp.c_str()).c_str(), kernel::HostPath(path).c_str()) != 0) {
    std::remove(kernel::HostPath(temp.c_str()).c_str());
    return FALSE;
  }
  return TRUE;
}

BOOL AppWriteWindowPng(HWND hwnd, const char* path) {
  GdiSurface surface{};
  POINT origin{0, 0};
  if (!UserGetWindowSurface(hwnd, &surface, &origin) || !surface.pixels) return FALSE;
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return FALSE;
  int w = r.right - r.left, h = r.bottom - r.top;
  if (origin.x < 0 || origin.y < 0) return FALSE;
  // The part of the window beyond the surface is cut off. If nothing remains, the width or height
  // is below 1 and AppEncodePng refuses the picture.
  if (origin.x + w > surface.width) w = surface.width - origin.x;
  if (origin.y + h > surface.height) h = surface.height - origin.y;
  // The surface gives its stride in bytes, the encoder wants it in 4-byte pixels.
  const int stride = surface.stride / 4;
  const uint32_t* first = surface.pixels + size_t(origin.y) * size_t(stride) + size_t(origin.x);
  return AppWritePng(path, w, h, first, stride);
}
