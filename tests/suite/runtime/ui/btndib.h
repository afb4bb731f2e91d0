// Test helper: packed device-independent bitmaps as a bitmap resource holds
// them (a 40-byte header, the colour table, bottom-up rows padded to 32
// bits), built from a palette and top-down pixel values.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"
#include "platform/user/wincalls.h"

namespace btntest {

inline RGBQUAD Q(int r, int g, int b) { return RGBQUAD{(BYTE)b, (BYTE)g, (BYTE)r, 0}; }

struct DibSpec {
  int bits = 4;
  int width = 0, height = 0;
  std::vector<RGBQUAD> table;    // written as given
  std::vector<uint32_t> pixels;  // top-down; indexes, or 0xRRGGBB above 8 bits
  uint32_t colorsUsed = 0;       // the header's field
  std::vector<uint32_t> masks;   // bit-field masks (16 and 32 bits), after the header
};

inline void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

inline std::string PackDib(const DibSpec& d) {
  std::string out(40, '\0');
  Put32(out, 0, 40);
  Put32(out, 4, static_cast<uint32_t>(d.width));
  Put32(out, 8, static_cast<uint32_t>(d.height));
  out[12] = 1;
  out[14] = static_cast<char>(d.bits);
  Put32(out, 32, d.colorsUsed);
  if (!d.masks.empty()) Put32(out, 16, BI_BITFIELDS);
  for (uint32_t m : d.masks) {
    out.append(4, '\0');
    Put32(out, out.size() - 4, m);
  }
  for (const RGBQUAD& q : d.table) out.append(reinterpret_cast<const char*>(&q), 4);
  size_t stride = ((static_cast<size_t>(d.width) * d.bits + 31) / 32) * 4;
  for (int y = d.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < d.width; ++x) {
      uint32_t v = d.pixels[static_cast<size_t>(y) * d.width + x];
      switch (d.bits) {
        case 1: row[x / 8] |= static_cast<char>((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<char>((v & 15) << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = static_cast<char>(v); break;
        case 16:
          row[2 * x] = static_cast<char>(v);
          row[2 * x + 1] = static_cast<char>(v >> 8);
          break;
        case 24:
          row[3 * x] = static_cast<char>(v);
          row[3 * x + 1] = static_cast<char>(v >> 8);
          row[3 * x + 2] = static_cast<char>(v >> 16);
          break;
        case 32: Put32(row, 4 * x, v); break;
      }
    }
    out += row;
  }
  return out;
}

// The standard 16 colours with one changed entry: index 1 is an odd colour
// (10, 20, 30) that no map names.
inline std::vector<RGBQUAD> Table16() {
  return {Q(0, 0, 0),       Q(10, 20, 30),   Q(0, 128, 0),   Q(128, 128, 0), Q(0, 0, 128),     Q(128, 0, 128),
          Q(0, 128, 128),   Q(192, 192, 192), Q(128, 128, 128), Q(255, 0, 0),  Q(0, 255, 0),     Q(255, 255, 0),
          Q(0, 0, 255),     Q(255, 0, 255),   Q(0, 255, 255),   Q(255, 255, 255)};
}

// Indexes of Table16.
enum : uint32_t { kBlack = 0, kOdd = 1, kPurple = 5, kFace = 7, kGrey = 8, kWhite = 15 };

// Distinct button colours while it lives, the old ones put back after.
const COLORREF kText = RGB(20, 20, 90), kShadow = RGB(90, 60, 60), kFaceColor = RGB(210, 200, 150),
               kLight = RGB(250, 250, 230), kFrame = RGB(5, 60, 5), kSel = RGB(0, 0, 200),
               kWindow = RGB(240, 255, 240);

class TestColors {
 public:
  TestColors() {
    for (int i : kIndexes) saved_.push_back(GetSysColor(i));
    const COLORREF colors[] = {kText, kShadow, kFaceColor, kLight, kFrame, kSel, kWindow};
    SetSysColors(7, kIndexes, colors);
  }
  ~TestColors() { SetSysColors(7, kIndexes, saved_.data()); }
  TestColors(const TestColors&) = delete;
  TestColors& operator=(const TestColors&) = delete;
  static void Set(int index, COLORREF color) { SetSysColors(1, &index, &color); }

 private:
  static constexpr int kIndexes[7] = {COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNHIGHLIGHT,
                                      COLOR_WINDOWFRAME, COLOR_HIGHLIGHT, COLOR_WINDOW};
  std::vector<COLORREF> saved_;
};

}  // namespace btntest
