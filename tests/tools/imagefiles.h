// Small .bmp, .ico and .cur files made in memory for the resource tests:
// the compiler's manifests and the image loaders read them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testimages {

inline void Put16(std::string* s, uint32_t v) {
  s->push_back((char)(v & 0xFF));
  s->push_back((char)((v >> 8) & 0xFF));
}
inline void Put32(std::string* s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
inline uint32_t Stride(int width, int bpp) { return (uint32_t)(((width * bpp + 31) / 32) * 4); }

// Pixel (x, y), y counted from the top: a table index for up to 8 bits,
// else 0xAARRGGBB.
using PixelFn = std::function<uint32_t(int x, int y)>;

// Bottom-up rows of `height` rows.
inline std::string Rows(int width, int height, int bpp, const PixelFn& pixel) {
  std::string out;
  for (int y = height - 1; y >= 0; --y) {
    std::string row(Stride(width, bpp), '\0');
    for (int x = 0; x < width; ++x) {
      uint32_t v = pixel(x, y);
      if (bpp < 8) {
        int bit = x * bpp;
        int shift = 8 - bpp - bit % 8;
        row[(size_t)bit / 8] = (char)((uint8_t)row[(size_t)bit / 8] | (uint8_t)((v & ((1u << bpp) - 1)) << shift));
      } else {
        for (int k = 0; k < bpp / 8; ++k) row[(size_t)x * (bpp / 8) + k] = (char)((v >> (8 * k)) & 0xFF);
      }
    }
    out += row;
  }
  return out;
}

// A 40-byte header and colour table (0x00RRGGBB values).
inline std::string Header(int width, int heightField, int bpp, const std::vector<uint32_t>& table,
                          uint32_t compression = 0, uint32_t sizeImage = 0) {
  std::string h;
  Put32(&h, 40);
  Put32(&h, (uint32_t)width);
  Put32(&h, (uint32_t)heightField);
  Put16(&h, 1);
  Put16(&h, (uint32_t)bpp);
  Put32(&h, compression);
  Put32(&h, sizeImage);
  Put32(&h, 2835);
  Put32(&h, 2835);
  Put32(&h, (uint32_t)table.size());
  Put32(&h, 0);
  for (uint32_t c : table) Put32(&h, c);
  return h;
}

// A .bmp file; `gap` bytes of 0xEE between the colour table and the pixels.
inline std::string BmpFile(const std::string& headerAndTable, const std::string& pixels, size_t gap = 0) {
  std::string f = "BM";
  Put32(&f, (uint32_t)(14 + headerAndTable.size() + gap + pixels.size()));
  Put32(&f, 0);
  Put32(&f, (uint32_t)(14 + headerAndTable.size() + gap));
  return f + headerAndTable + std::string(gap, '\xEE') + pixels;
}

// One image of an icon or cursor file: header with twice the height, the
// colour rows, then the mask rows (mask(x, y) 1 where the screen shows).
inline std::string IconImage(int width, int height, int bpp, const std::vector<uint32_t>& table,
                             const PixelFn& pixel, const PixelFn& mask) {
  return Header(width, 2 * height, bpp, table) + Rows(width, height, bpp, pixel) + Rows(width, height, 1, mask);
}

struct FileImage {
  std::string bytes;
  int width, height;
  int hotX = 0, hotY = 0;  // cursors only
};

// A .ico (type 1) or .cur (type 2) file of the images.
inline std::string IconFile(int type, const std::vector<FileImage>& images) {
  std::string f;
  Put16(&f, 0);
  Put16(&f, (uint32_t)type);
  Put16(&f, (uint32_t)images.size());
  size_t offset = 6 + 16 * images.size();
  for (const FileImage& im : images) {
    f.push_back((char)(im.width & 0xFF));
    f.push_back((char)(im.height & 0xFF));
    f.push_back(0);
    f.push_back(0);
    Put16(&f, type == 2 ? (uint32_t)im.hotX : 1);
    Put16(&f, type == 2 ? (uint32_t)im.hotY : 0);
    Put32(&f, (uint32_t)im.bytes.size());
    Put32(&f, (uint32_t)offset);
    offset += im.bytes.size();
  }
  for (const FileImage& im : images) f += im.bytes;
  return f;
}

}  // namespace testimages
