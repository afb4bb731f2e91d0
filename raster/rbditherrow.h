// What the dither span routines share: packing 1-bit and 4-bit output,
// matrix positions, per-entry tables of a source palette, and the error
// diffusion row loop.  Private to the dither files.
#pragma once

#include <cstdint>

#include "raster/rbcontext.h"
#include "raster/rbdither.h"
#include "raster/rbpalette.h"

namespace dither {

// Non-negative remainder.
inline int Mod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}

inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Ten times the luminance: 6 green + 3 red + blue, from a blue, green, red
// triple.
inline int Lum10(const uint8_t* bgr) { return 6 * bgr[1] + 3 * bgr[2] + bgr[0]; }

// Writes bits from a bit offset, keeping the other bits of the bytes it
// touches.  Whole bytes are stored at once once the offset is aligned.
struct BitOut {
  uint8_t* byte;
  unsigned mask;
  unsigned acc = 0;     // bits gathered for the current byte
  unsigned touched = 0; // which of them the span covers
  BitOut(uint8_t* row, int bit) : byte(row + (bit >> 3)), mask(0x80u >> (bit & 7)) {}
  void Put(bool set) {
    touched |= mask;
    if (set) acc |= mask;
    if ((mask >>= 1) == 0) {
      *byte = static_cast<uint8_t>((*byte & ~touched) | acc);
      ++byte;
      mask = 0x80;
      acc = touched = 0;
    }
  }
  void Flush() {
    if (touched) *byte = static_cast<uint8_t>((*byte & ~touched) | acc);
    acc = touched = 0;
  }
};

// Writes 4-bit indices from a nibble (bit offset 4: the low one first).
struct NibbleOut {
  uint8_t* byte;
  bool low;
  NibbleOut(uint8_t* row, int bit) : byte(row + (bit >> 3)), low((bit & 7) >= 4) {}
  void Put(unsigned index) {
    index &= 15;
    if (low) {
      *byte = static_cast<uint8_t>((*byte & 0xF0) | index);
      ++byte;
    } else {
      *byte = static_cast<uint8_t>((*byte & 0x0F) | (index << 4));
    }
    low = !low;
  }
};

// The colour (blue, green, red) of each of the 256 values an 8-bit pixel
// can hold: the palette's entries padded to 256 (entries past 255 are
// never addressed).
inline const uint8_t* Entries(const RasterPalette* palette) {
  return RasterPaletteEntries(palette);
}

// Channel values of one pixel: blue, green, red.
struct Pixel3 {
  int c[3];
};

// Error diffusion over rows, one error row per channel (Floyd-Steinberg in
// gathering form).  A family supplies:
//   void Source(int j, int* c)           the channel values of pixel j
//   void Start(int* e)                   the starting error of the row
//   void Output(int j, const int* v, int* e, bool write)
//                                        chooses pixel j from the new
//                                        values, writes it when asked, and
//                                        leaves its error in e
//   void NextRow()                       steps both rows
struct DiffuseRule {
  int channels;     // 1 or 3
  bool serpentine;  // odd rows right to left
  bool prime;       // the call's first row is run once without writing
};

template <class F>
int Diffuse(const RasterContext* context, int width, int height, int16_t* errors,
            const DiffuseRule& rule, F& family) {
  if (height <= 0 || width <= 0) return 1;
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, static_cast<uint32_t>(height));
  const int n = width + 2;
  int c[3], v[3], e[3];
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    const bool rtl = rule.serpentine && (i & 1);
    const int passes = (rule.prime && i == 0) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const bool write = pass + 1 == passes;
      e[0] = e[1] = e[2] = 0;
      if (write) family.Start(e);
      if (!rtl) {
        for (int j = 0; j < width; ++j) {
          family.Source(j, c);
          for (int ch = 0; ch < rule.channels; ++ch) {
            int16_t* row = errors + ch * n;
            v[ch] = (16 * c[ch] + 7 * e[ch] + row[j] + 5 * row[j + 1] + 3 * row[j + 2]) / 16;
            row[j] = static_cast<int16_t>(e[ch]);
          }
          family.Output(j, v, e, write);
        }
        for (int ch = 0; ch < rule.channels; ++ch)
          errors[ch * n + width] = static_cast<int16_t>(e[ch]);
      } else {
        for (int j = width - 1; j >= 0; --j) {
          family.Source(j, c);
          for (int ch = 0; ch < rule.channels; ++ch) {
            int16_t* row = errors + ch * n;
            v[ch] = (16 * c[ch] + 7 * e[ch] + row[j + 2] + 5 * row[j + 1] + 3 * row[j]) / 16;
            row[j + 2] = static_cast<int16_t>(e[ch]);
          }
          family.Output(j, v, e, write);
        }
        for (int ch = 0; ch < rule.channels; ++ch)
          errors[ch * n + 1] = static_cast<int16_t>(e[ch]);
      }
    }
    family.NextRow();
  }
  return 1;
}

// Source readers for the diffusion families: RGB rows, grey rows seen as
// one or three channels, and 8-bit paletted rows through their entries.
struct RgbSource {
  const uint8_t* row;
  int stride;
  void Get(int j, int* c) const {
    const uint8_t* p = row + 3 * j;
    c[0] = p[0];
    c[1] = p[1];
    c[2] = p[2];
  }
  void Next() { row += stride; }
};
struct GreySource {
  const uint8_t* row;
  int stride;
  void Get(int j, int* c) const { c[0] = c[1] = c[2] = row[j]; }
  void Next() { row += stride; }
};
struct PalettedSource {
  const uint8_t* row;
  int stride;
  const uint8_t* entries;
  void Get(int j, int* c) const {
    const uint8_t* p = entries + 3 * row[j];
    c[0] = p[0];
    c[1] = p[1];
    c[2] = p[2];
  }
  void Next() { row += stride; }
};

}  // namespace dither
