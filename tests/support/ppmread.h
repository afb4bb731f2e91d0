// Pages rendered by Ghostscript as binary PPM files, read back for the
// tests that look at what a print job put on paper.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>

namespace testsupport {

struct Ppm {
  int width = 0, height = 0;
  std::string pixels;  // RGB, rows top first
  // Near black: every component below 60.
  bool Dark(int x, int y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) + 3 * (static_cast<size_t>(y) * width + x);
    return p[0] < 60 && p[1] < 60 && p[2] < 60;
  }
};

// A binary PPM of 8-bit components (comment lines allowed in its header);
// false for anything else or one cut short.
inline bool ReadPpm(const std::string& data, Ppm* out) {
  size_t at = 0;
  auto token = [&]() -> std::string {
    while (at < data.size()) {
      if (data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(data[at]))) {
        ++at;
      } else {
        break;
      }
    }
    size_t from = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    return data.substr(from, at - from);
  };
  if (token() != "P6") return false;
  int values[3] = {0, 0, 0};
  for (int& v : values) v = std::atoi(token().c_str());
  out->width = values[0];
  out->height = values[1];
  size_t size = static_cast<size_t>(out->width) * out->height * 3;
  if (values[2] != 255 || out->width <= 0 || out->height <= 0 || data.size() < at + 1 + size) return false;
  out->pixels = data.substr(at + 1, size);
  return true;
}

}  // namespace testsupport
