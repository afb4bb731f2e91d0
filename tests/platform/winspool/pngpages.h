// Pages read back: PNG files one after the other, split and decoded to
// 8-bit red, green and blue, and PostScript or PDF drawn by Ghostscript.
#pragma once

#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

// The PNG files one after the other in a device's output.
inline std::vector<std::string> SplitPngs(const std::string& data) {
  std::vector<std::string> files;
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  size_t at = 0;
  while (at + 8 <= data.size() && data.compare(at, 8, kSignature, 8) == 0) {
    size_t p = at + 8;
    bool end = false;
    while (!end && p + 12 <= data.size()) {
      uint32_t length = (uint32_t(uint8_t(data[p])) << 24) | (uint32_t(uint8_t(data[p + 1])) << 16) |
                        (uint32_t(uint8_t(data[p + 2])) << 8) | uint32_t(uint8_t(data[p + 3]));
      end = data.compare(p + 4, 4, "IEND") == 0;
      p += 12 + length;
    }
    if (!end || p > data.size()) break;
    files.push_back(data.substr(at, p - at));
    at = p;
  }
  return files;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Black(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return p[0] < 40 && p[1] < 40 && p[2] < 40;
  }
  bool White(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return p[0] > 215 && p[1] > 215 && p[2] > 215;
  }
};

inline bool Decode(const std::string& png, Decoded* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  image.format = PNG_FORMAT_RGB;
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

// A PostScript or PDF file's first page as Ghostscript draws it (png16m
// at `dpi`); false when Ghostscript fails or is not there.
inline bool RenderFirstPage(const std::string& document, int dpi, Decoded* out) {
  const std::string png = document + ".render.png";
  const std::string resolution = "-r" + std::to_string(dpi);
  std::string output = "-sOutputFile=";
  for (char c : png) output += c == '%' ? std::string("%%") : std::string(1, c);
  const char* argv[] = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dFirstPage=1", "-dLastPage=1",
                        "-sDEVICE=png16m", resolution.c_str(), output.c_str(), document.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "gs", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  FILE* f = std::fopen(png.c_str(), "rb");
  if (!f) return false;
  std::string bytes;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  std::remove(png.c_str());
  return Decode(bytes, out);
}

// Every page of a PostScript or PDF file as Ghostscript draws it (png16m at
// `dpi`); false when Ghostscript fails, is not there or draws no page.
inline bool RenderPages(const std::string& document, int dpi, std::vector<Decoded>* out) {
  out->clear();
  const std::string resolution = "-r" + std::to_string(dpi);
  std::string output = "-sOutputFile=";
  for (char c : document) output += c == '%' ? std::string("%%") : std::string(1, c);
  output += ".page-%d.png";
  const char* argv[] = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                        resolution.c_str(), output.c_str(), document.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "gs", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  for (int page = 1;; ++page) {
    const std::string png = document + ".page-" + std::to_string(page) + ".png";
    FILE* f = std::fopen(png.c_str(), "rb");
    if (!f) break;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    std::remove(png.c_str());
    Decoded d;
    if (!Decode(bytes, &d)) return false;
    out->push_back(std::move(d));
  }
  return !out->empty();
}

}  // namespace testsupport
