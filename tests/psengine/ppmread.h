// Reads the raw PPM that Ghostscript's ppmraw device writes: "P6", width,
// height and the largest value, with comment lines between them, then the
// pixels.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>

inline bool ReadPpmData(const std::string& data, int* width, int* height, std::string* pixels) {
  int values[3] = {0, 0, 0}, found = 0;
  size_t at = 2;
  while (found < 3 && at < data.size()) {
    if (data[at] == '#') {
      at = data.find('\n', at);
      if (at == std::string::npos) break;
    } else if (std::isdigit(static_cast<unsigned char>(data[at]))) {
      values[found++] = std::atoi(data.c_str() + at);
      while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) ++at;
      continue;
    }
    ++at;
  }
  *width = values[0];
  *height = values[1];
  if (found == 3 && at != std::string::npos && at < data.size()) *pixels = data.substr(at + 1);
  return pixels->size() == size_t(3) * *width * *height;
}
