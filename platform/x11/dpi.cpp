// Reading the desktop's DPI from the XSETTINGS block and the X resources.
#include "platform/x11/dpi.h"

#include <cstring>
#include <string>

namespace {

// Turns the two published forms of the desktop's DPI into a whole number, and that number into the
// presenter's scale. The XSETTINGS reader steps a cursor through a binary block in the byte order
// its first byte names; the resource reader goes through text line by line. Both give 0 when they
// find nothing usable, so a caller can try one after the other, and the scale function takes 0 as
// unscaled.
uint32_t Card32(const uint8_t* p, bool big) {
  return big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
             : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}

uint16_t Card16(const uint8_t* p, bool big) { return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }

size_t Pad4(size_t n) { return (n + 3) & ~size_t(3); }

}  // namespace

int X11DpiFromXSettings(const uint8_t* data, size_t size) {
  // byte order (0 LSB, 1 MSB), 3 unused, serial, number of settings.
  if (!data || size < 12 || (data[0] != 0 && data[0] != 1)) return 0;
  const bool big = data[0] == 1;
  const uint32_t count = Card32(data + 8, big);
  size_t at = 12;
  // At the top of each round `at` is no more than `size`. Every advance below is checked first, so
  // the unsigned `size - at` cannot wrap.
  for (uint32_t i = 0; i < count && i < 100000; ++i) {
    // type (0 integer, 1 string, 2 colour), unused, name length, name
    // (padded), last-change serial, the value.
    if (size - at < 4) return 0;
    const uint8_t type = data[at];
    const size_t nameLength = Card16(data + at + 2, big);
    at += 4;
    if (size - at < Pad4(nameLength)) return 0;
    const std::string name(reinterpret_cast<const char*>(data + at), nameLength);
    at += Pad4(nameLength);
    if (size - at < 4) return 0;
    at += 4;
    if (type == 0) {
      if (size - at < 4) return 0;
      const int32_t value = int32_t(Card32(data + at, big));
      at += 4;
      // Rounds to the nearest whole DPI: 98304 gives (98304 + 512) / 1024 = 96. The 64-bit sum
      // cannot overflow for a large setting.
      if (name == "Xft/DPI") return value > 0 ? int((int64_t(value) + 512) / 1024) : 0;
    } else if (type == 1) {
      if (size - at < 4) return 0;
      const size_t length = Card32(data + at, big);
      at += 4;
      // Length is compared with size before padding: where size_t has 32 bits, Pad4(0xFFFFFFFD)
      // would wrap to 0 and pass the second test.
      if (length > size || size - at < Pad4(length)) return 0;
      at += Pad4(length);
    } else if (type == 2) {
      if (size - at < 8) return 0;
      at += 8;
    } else {
      // The length of an unknown type's value is not known, so the next setting cannot be found.
      return 0;
    }
  }
  return 0;
}

int X11DpiFromResources(const char* text, size_t size) {
  if (!text) return 0;
  const std::string all(text, size);
  size_t at = 0;
  int dpi = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name != "Xft.dpi" && name != "*.dpi" && name != "*dpi") continue;
    const char* v = line.c_str() + colon + 1;
    while (*v == ' ' || *v == '\t') ++v;
    double value = 0;
    int digits = 0;
    for (; *v >= '0' && *v <= '9' && digits < 6; ++v, ++digits) value = value * 10 + (*v - '0');
    if (*v == '.') {
      double weight = 0.1;
      for (++v; *v >= '0' && *v <= '9' && weight > 1e-6; ++v, weight /= 10) value += (*v - '0') * weight;
    }
    // Xft.dpi wins over the generic names wherever it stands.
    if (digits > 0 && value > 0 && value < 10000 && (name == "Xft.dpi" || dpi == 0)) dpi = int(value + 0.5);
    if (name == "Xft.dpi" && dpi > 0) return dpi;
  }
  return dpi;
}

int X11ScaleHalvesForDpi(int dpi) {
  if (dpi <= 0) return 2;
  // The division drops part halves: 120 gives 2 (as drawn), 144 gives 3, 192 gives 4.
  const int halves = dpi * 2 / 96;
  return halves < 2 ? 2 : halves > 8 ? 8 : halves;
}
