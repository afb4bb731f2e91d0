// Text, bitmap and file-list conversions for the display's selections.
#include "platform/x11/seldata.h"

#include <png.h>

#include <cctype>
#include <cstring>

#include "platform/base/codepage.h"
#include "platform/gdi/wingdi.h"

namespace {

// Calls `put(unicode)` for each character of the program's text, CR LF
// folded to LF, up to a NUL.
template <typename Put>
void EachProgramChar(const uint8_t* text, size_t size, Put put) {
  for (size_t i = 0; i < size && text[i];) {
    // The CR is dropped by stepping past it, and the LF is then read as an ordinary character on
    // the next pass. A CR with no LF behind it goes through unchanged.
    if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') {
      ++i;
      continue;
    }
    uint32_t c = 0xFFFD;
    size_t used = CodePageRead(text + i, size - i, &c);
    // Stepping one byte when nothing could be read keeps the loop moving; with `used` left at 0 it
    // would not end.
    if (used == 0) c = 0xFFFD, used = 1;
    put(c);
    i += used;
  }
}

// Appends a character of another client's text to the program's; one the
// code page lacks is noted in *missing (the first) and stands as '?'.
void PutProgramChar(std::string* out, uint32_t c, uint32_t* missing) {
  // An LF gets a CR unless the output already ends in one, so "a\nb" and "a\r\nb" both come out as
  // "a\r\nb". An LF that follows a CR falls through and is written as a plain character.
  if (c == '\n' && (out->empty() || out->back() != '\r')) {
    out->push_back('\r');
    out->push_back('\n');
    return;
  }
  uint8_t bytes[2];
  const int n = CodePageWrite(c, bytes);
  // Testing `!*missing` keeps the first character that failed, so callers must set it to 0 before
  // the first call. A null pointer means nobody wants to know.
  if (n == 0 && missing && !*missing) *missing = c;
  if (n == 0) out->push_back('?');
  else out->append(reinterpret_cast<const char*>(bytes), size_t(n));
}

// Assembled byte by byte, low byte first, so `p` needs no alignment. The casts come before the
// shifts, since shifting a promoted int by 24 could run into its sign bit.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void Put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `s` is lowered but `prefix` is not, so the prefix has to be given in lower case.
bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)s[i]) != prefix[i]) return false;
  return true;
}

bool SameHostNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

}  // namespace

int UnicodeToCodePage(uint32_t ch) {
  uint8_t bytes[2];
  const int n = CodePageWrite(ch, bytes);
  // A two-byte character with bytes 0x82 0xA0 gives 0x82A0, while a single byte stays below 0x100.
  return n == 1 ? bytes[0] : n == 2 ? (bytes[0] << 8 | bytes[1]) : -1;
}

std::string TextToUtf8(const uint8_t* text, size_t size) {
  std::string out;
  EachProgramChar(text, size, [&](uint32_t c) { AppendUtf8(&out, c); });
  return out;
}

std::string TextToLatin1(const uint8_t* text, size_t size) {
  std::string out;
  // Bytes that could not be read arrive here as U+FFFD, which is above 0xFF, so they become '?'
  // too.
  EachProgramChar(text, size, [&](uint32_t c) { out.push_back(c <= 0xFF ? char(c) : '?'); });
  return out;
}

std::string TextFromLatin1(const uint8_t* text, size_t size, uint32_t* missing) {
  if (missing) *missing = 0;
  std::string out;
  // A Latin-1 byte has the same number as its Unicode character, so it is passed on without
  // decoding.
  for (size_t i = 0; i < size && text[i]; ++i) PutProgramChar(&out, text[i], missing);
  return out;
}

std::string TextFromUtf8(const uint8_t* text, size_t size, uint32_t* missing) {
  if (missing) *missing = 0;
  std::string out;
  size_t i = 0;
  while (i < size && text[i]) {
    uint32_t c = 0;
    const size_t used = ReadUtf8(text + i, size - i, &c);
    // A byte that starts no character stands for itself as a '?', and the
    // next one is read afresh.
    if (used == 0) {
      if (missing && !*missing) *missing = 0xFFFD;
      out.push_back('?');
      ++i;
      continue;
    }
    PutProgramChar(&out, c, missing);
    i += used;
  }
  return out;
}

// `data` must not point into `*dib`, which is cleared at once and resized later. The checks go
// from header to masks to table to bits, each proving its bytes are there before they are read;
// nothing is written until the last has passed.
bool NormalizeForeignDib(const uint8_t* data, size_t size, std::vector<uint8_t>* dib) {
  dib->clear();
  if (!data || size < 40 || size > kX11SelectionMaxBytes) return false;
  uint32_t headerSize = Read32(data);
  if (headerSize != 40 && headerSize != 108 && headerSize != 124) return false;
  if (size < headerSize) return false;
  int32_t width = int32_t(Read32(data + 4));
  int32_t height = int32_t(Read32(data + 8));
  uint16_t planes = Read16(data + 12);
  uint16_t bits = Read16(data + 14);
  uint32_t compression = Read32(data + 16);
  uint32_t used = Read32(data + 32);
  // A negative height means the rows are stored top first, and the sign is kept in the result.
  // With both sides held to 32768, the 64-bit size sums below cannot overflow.
  if (width <= 0 || width > 32768 || height == 0 || height < -32768 || height > 32768) return false;
  if (planes != 1) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // From here `at` stays at or below `size`, which keeps every `size - at` from wrapping round.
  size_t at = headerSize;
  uint32_t masks[3] = {0, 0, 0};
  if (compression == BI_BITFIELDS) {
    if (bits != 16 && bits != 32) return false;
    // The masks sit at byte 40 in both forms. After a 40-byte header they are extra data, so `at`
    // moves past them; the longer headers contain them, so it does not.
    if (headerSize == 40) {
      if (size - at < 12) return false;
      for (int i = 0; i < 3; ++i) masks[i] = Read32(data + at + 4 * i);
      at += 12;
    } else {
      for (int i = 0; i < 3; ++i) masks[i] = Read32(data + 40 + 4 * i);
    }
    // A colour with no bits, or two colours sharing bits, is refused. MaskChannel later relies on
    // finding a set bit in its mask.
    if (!masks[0] || !masks[1] || !masks[2] || (masks[0] & masks[1]) || (masks[1] & masks[2]) ||
        (masks[0] & masks[2]))
      return false;
    if (bits == 16 && ((masks[0] | masks[1] | masks[2]) >> 16)) return false;
  } else if (compression != BI_RGB) {
    return false;
  }
  // The colour table: biClrUsed entries (2^bits when 0) for 8 bits or fewer;
  // above that, biClrUsed entries of an optional table that is skipped.
  uint64_t colours = used;
  if (bits <= 8) {
    // With 4 bits and biClrUsed 0, the table is the full 16 entries, 64 bytes.
    if (colours == 0) colours = uint64_t(1) << bits;
    if (colours > (uint64_t(1) << bits)) return false;
  } else if (colours > 256) {
    return false;
  }
  if (colours * 4 > size - at) return false;
  const uint8_t* table = data + at;
  at += size_t(colours) * 4;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
  // bytes.
  uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
  uint64_t image = stride * rows;
  // More bytes than the image needs are accepted; the surplus is not copied.
  if (image > size - at) return false;
  size_t keptColours = bits <= 8 ? size_t(colours) : 0;
  size_t total = 40 + (compression == BI_BITFIELDS ? 12 : 0) + keptColours * 4 + size_t(image);
  dib->resize(total);
  uint8_t* out = dib->data();
  // The first 40 bytes have the same layout in the three header sizes, so a longer header is cut
  // down by copying them and rewriting its size field.
  std::memcpy(out, data, 40);
  Put32(out, 40);
  // The value computed here replaces whatever the source claimed. BmpFileFromDib counts back from
  // it to find where the bits start.
  Put32(out + 20, uint32_t(image));
  Put32(out + 32, uint32_t(keptColours));
  // The count of important colours may not exceed the table that was kept, so it becomes 0 when
  // the table was dropped.
  Put32(out + 36, Read32(data + 36) > keptColours ? uint32_t(keptColours) : Read32(data + 36));
  size_t o = 40;
  if (compression == BI_BITFIELDS) {
    for (int i = 0; i < 3; ++i) Put32(out + o + 4 * i, masks[i]);
    o += 12;
  }
  if (keptColours) std::memcpy(out + o, table, keptColours * 4);
  o += keptColours * 4;
  std::memcpy(out + o, data + at, size_t(image));
  return true;
}

bool DibFromBmpFile(const uint8_t* data, size_t size, std::vector<uint8_t>* dib) {
  dib->clear();
  if (!data || size < 14 + 40 || data[0] != 'B' || data[1] != 'M') return false;
  uint32_t offBits = Read32(data + 10);
  const uint8_t* info = data + 14;
  // Check the header and table first, then take the bits from where the
  // file says they are (a gap after the table is allowed).
  std::vector<uint8_t> head;
  uint32_t headerSize = Read32(info);
  if (headerSize != 40 && headerSize != 108 && headerSize != 124) return false;
  uint16_t bits = Read16(info + 14);
  uint32_t compression = Read32(info + 16);
  uint32_t used = Read32(info + 32);
  // `bits` has not been checked at this point; a depth that is not supported is turned down by
  // NormalizeForeignDib at the end.
  uint64_t colours = bits <= 8 && used == 0 ? (uint64_t(1) << (bits & 15)) : used;
  uint64_t tableBytes = colours * 4;
  if (compression == BI_BITFIELDS && headerSize == 40) tableBytes += 12;
  uint64_t headEnd = 14 + uint64_t(headerSize) + tableBytes;
  // For 8 bits, a 40-byte header and a full table, the bits can start no earlier than 14 + 40 +
  // 1024 = 1078. Requiring headEnd <= offBits <= size also keeps both copies below inside the
  // file.
  if (offBits < headEnd || offBits > size) return false;
  // Rebuild header + table + bits contiguously, then normalise (which checks
  // every size against the bytes).
  head.assign(info, info + (headEnd - 14));
  head.insert(head.end(), data + offBits, data + size);
  return NormalizeForeignDib(head.data(), head.size(), dib);
}

bool BmpFileFromDib(const uint8_t* dib, size_t size, std::vector<uint8_t>* file) {
  file->clear();
  std::vector<uint8_t> norm;
  if (!NormalizeForeignDib(dib, size, &norm)) return false;
  uint32_t image = Read32(norm.data() + 20);
  // What precedes the bits is the file header, the DIB header, the masks and the table. A 2 by 2
  // picture of 24 bits has 16 bytes of image and a 56-byte DIB, so the offset is 14 + 56 - 16 =
  // 54.
  size_t offBits = 14 + norm.size() - image;
  file->resize(14 + norm.size());
  uint8_t* out = file->data();
  out[0] = 'B';
  out[1] = 'M';
  Put32(out + 2, uint32_t(file->size()));
  Put32(out + 6, 0);
  Put32(out + 10, uint32_t(offBits));
  std::memcpy(out + 14, norm.data(), norm.size());
  return true;
}

std::vector<std::string> ParseUriList(const char* text, size_t size, const std::string& localHost) {
  std::vector<std::string> paths;
  if (!text) return paths;
  size_t at = 0;
  while (at < size) {
    size_t end = at;
    while (end < size && text[end] != '\n' && text[end] != '\r') ++end;
    std::string line(text + at, end - at);
    // `at` moves on before any `continue` below, so a skipped line cannot be read again. A run of
    // line ends is taken at once, which swallows blank lines.
    at = end;
    while (at < size && (text[at] == '\n' || text[at] == '\r')) ++at;
    // Spaces around a line are not part of the URI.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t lead = line.find_first_not_of(" \t");
    if (lead == std::string::npos || line[lead] == '#') continue;
    line.erase(0, lead);
    if (!StartsWithNoCase(line, "file:")) continue;
    std::string rest = line.substr(5);
    std::string encoded;
    if (rest.compare(0, 2, "//") == 0) {
      size_t slash = rest.find('/', 2);
      // A host with no slash after it names no path.
      if (slash == std::string::npos) continue;
      std::string host = rest.substr(2, slash - 2);
      if (!host.empty() && !SameHostNoCase(host, "localhost") && !SameHostNoCase(host, localHost)) continue;
      encoded = rest.substr(slash);
    } else if (!rest.empty() && rest[0] == '/') {
      encoded = rest;  // file:/path
    } else {
      continue;
    }
    std::string path;
    bool ok = true;
    for (size_t i = 0; i < encoded.size(); ++i) {
      char c = encoded[i];
      if (c == '%') {
        // Both digits must lie inside the string, so a '%' with fewer than two characters after it
        // spoils the path. "%20" gives 2 * 16 + 0 = 32, a space.
        int hi = i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
        int lo = hi >= 0 ? HexValue(encoded[i + 2]) : -1;
        // "%00" is refused as well, since a NUL would cut the path short wherever it is used as a
        // C string.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
          ok = false;
          break;
        }
        path.push_back(char(hi * 16 + lo));
        // The loop's own ++i steps over the third character of the escape.
        i += 2;
      } else if (c == 0) {
        ok = false;
        break;
      } else {
        path.push_back(c);
      }
    }
    if (ok && !path.empty()) paths.push_back(path);
  }
  return paths;
}

// --- PNG ---------------------------------------------------------------------------------

namespace {

// One colour channel under a mask, made 8 bits.
uint8_t MaskChannel(uint32_t value, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t top = mask >> shift;
  // The channel is scaled so that a full mask gives 255. Under 0x7C00 the value 0x4000 shifts down
  // to 16 of 31, and 16 * 255 / 31 = 131. The product is 64 bits wide because a mask may use up to
  // 30 bits.
  return uint8_t(uint64_t((value & mask) >> shift) * 255 / top);
}

}  // namespace

bool PngFileFromDib(const uint8_t* dib, size_t size, std::vector<uint8_t>* png) {
  png->clear();
  std::vector<uint8_t> norm;
  // Working from the normalised copy means the sizes, table and rows read below are known to be
  // within its bytes.
  if (!NormalizeForeignDib(dib, size, &norm)) return false;
  const uint8_t* h = norm.data();
  const int width = int32_t(Read32(h + 4));
  const int32_t height = int32_t(Read32(h + 8));
  const int bits = Read16(h + 14);
  const bool fields = Read32(h + 16) == BI_BITFIELDS;
  const uint32_t colours = Read32(h + 32);
  const int rows = height < 0 ? -height : height;
  size_t at = 40;
  // Without masks of its own, a 16-bit DIB has 5 bits for each colour and a 32-bit one has 8, its
  // top byte being ignored.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bits == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0xFF00;
    masks[2] = 0xFF;
  }
  if (fields) {
    for (int i = 0; i < 3; ++i) masks[i] = Read32(h + at + 4 * i);
    at += 12;
  }
  const uint8_t* table = h + at;
  at += size_t(colours) * 4;
  const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
  const uint8_t* image = h + at;
  // A 1-bit pixel grows to 24 bits here, so a small DIB can need a huge buffer. At 10000 by 10000
  // it is about 12.5 MB packed but 300 MB as RGB, over this 256 MiB limit.
  if (uint64_t(width) * rows * 3 > (uint64_t(256) << 20)) return false;
  std::vector<uint8_t> rgb(size_t(width) * rows * 3);
  for (int y = 0; y < rows; ++y) {
    // PNG rows go top first; a bottom-up DIB holds the last row first.
    const uint8_t* row = image + stride * size_t(height < 0 ? y : rows - 1 - y);
    uint8_t* out = rgb.data() + size_t(y) * width * 3;
    for (int x = 0; x < width; ++x, out += 3) {
      if (bits <= 8) {
        const int perByte = 8 / bits;
        // The leftmost pixel is in the highest bits of a byte: with 4 bits, pixel 0 is shifted by
        // 4 and pixel 1 by 0.
        const int shift = 8 - bits * (x % perByte + 1);
        const uint32_t index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
        // The table may be shorter than the depth allows, so a pixel can name an entry that is not
        // there; it comes out black.
        if (index < colours) {
          // Table entries are stored blue, green, red and a spare byte, so the order is turned
          // round for PNG. The 24-bit pixels below have the same order.
          out[0] = table[4 * index + 2];
          out[1] = table[4 * index + 1];
          out[2] = table[4 * index];
        } else {
          out[0] = out[1] = out[2] = 0;
        }
      } else if (bits == 24) {
        out[0] = row[3 * x + 2];
        out[1] = row[3 * x + 1];
        out[2] = row[3 * x];
      } else {
        const uint32_t v = bits == 16 ? Read16(row + 2 * x) : Read32(row + 4 * x);
        for (int c = 0; c < 3; ++c) out[c] = MaskChannel(v, masks[c]);
      }
    }
  }
  png_image picture;
  std::memset(&picture, 0, sizeof picture);
  picture.version = PNG_IMAGE_VERSION;
  picture.width = png_uint_32(width);
  picture.height = png_uint_32(rows);
  picture.format = PNG_FORMAT_RGB;
  png_alloc_size_t bytes = 0;
  // With no buffer given, libpng just reports the room needed in `bytes`; the second call does the
  // writing. The row step of 0 says the rows are packed without padding.
  if (!png_image_write_to_memory(&picture, nullptr, &bytes, 0, rgb.data(), 0, nullptr) || bytes == 0) return false;
  png->resize(bytes);
  if (!png_image_write_to_memory(&picture, png->data(), &bytes, 0, rgb.data(), 0, nullptr)) {
    png->clear();
    return false;
  }
  // `bytes` now holds the length really written, and the buffer is trimmed to it.
  png->resize(bytes);
  return true;
}

bool DibFromPngFile(const uint8_t* data, size_t size, std::vector<uint8_t>* dib) {
  dib->clear();
  if (!data || size < 8 || size > kX11SelectionMaxBytes || png_sig_cmp(data, 0, 8) != 0) return false;
  png_image picture;
  std::memset(&picture, 0, sizeof picture);
  picture.version = PNG_IMAGE_VERSION;
  // This reads the header alone, so the size can be judged before memory is set aside for the
  // pixels.
  if (!png_image_begin_read_from_memory(&picture, data, size)) return false;
  const uint64_t width = picture.width, height = picture.height;
  const uint64_t stride = (width * 3 + 3) / 4 * 4;
  if (width == 0 || height == 0 || width > 32768 || height > 32768 || 40 + stride * height > kX11SelectionMaxBytes) {
    // A successful begin leaves reader state in `picture`, which has to be freed when the read is
    // not carried through.
    png_image_free(&picture);
    return false;
  }
  // Bottom-up rows of blue, green and red, each padded to 4 bytes: the
  // reader writes the last row first when the row step is negative.
  picture.format = PNG_FORMAT_BGR;
  // Zero filling covers the row padding and the header fields not set below, such as the two
  // colour counts.
  dib->assign(40 + size_t(stride * height), 0);
  uint8_t* bits = dib->data() + 40;
  png_color white{255, 255, 255};
  // The output format has no alpha, so libpng blends transparent pixels onto `white`. Even with a
  // negative row step it takes the start of the buffer, not the last row.
  if (!png_image_finish_read(&picture, &white, bits, -png_int_32(stride), nullptr)) {
    png_image_free(&picture);
    dib->clear();
    return false;
  }
  uint8_t* h = dib->data();
  Put32(h, 40);
  Put32(h + 4, uint32_t(width));
  // The positive height marks the rows as bottom-up, matching the negative row step used in the
  // read.
  Put32(h + 8, uint32_t(height));
  // Planes and bit count are 16-bit fields, low byte first; their high bytes are already 0.
  h[12] = 1;
  h[14] = 24;
  Put32(h + 16, BI_RGB);
  Put32(h + 20, uint32_t(stride * height));
  Put32(h + 24, 2835);  // 72 dots per inch
  Put32(h + 28, 2835);
  return true;
}
