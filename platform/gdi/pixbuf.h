// Pixel buffers: the rows of a bitmap, a DIB handed in by a caller, or a
// window surface, with the format needed to read and write a pixel and to
// turn colours into pixel values and back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/wingdi.h"

namespace gdi {

struct PixelBuffer {
  uint8_t* scan0 = nullptr;  // the top row
  ptrdiff_t pitch = 0;       // bytes from one row to the next one down
  int width = 0;
  int height = 0;
  int bpp = 0;                       // 1, 4, 8, 16, 24 or 32
  uint32_t masks[3] = {0, 0, 0};     // red, green, blue for 16 and 32 bits
  const std::vector<RGBQUAD>* table = nullptr;  // colours of 1, 4 and 8 bits
  bool monoDevice = false;  // a 1-bit device bitmap: colours go through the text and background colours

  uint8_t* Row(int y) const { return scan0 + pitch * y; }
  uint32_t Get(int x, int y) const;
  void Put(int x, int y, uint32_t value) const;
  // The value that shows `color` best (palette-index forms already resolved).
  uint32_t FromColor(COLORREF color) const;
  COLORREF ToColor(uint32_t value) const;
  // Bits that a pixel value holds.
  uint32_t ValueMask() const { return bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1); }
  bool Indexed() const { return bpp <= 8; }
  // Same layout of values (so raw values can be copied between the two).
  bool SameFormat(const PixelBuffer& other) const;
};

// Fills masks for a 16- or 32-bit format without explicit masks.
void DefaultMasks(int bpp, uint32_t masks[3]);
// Bytes per row of a DIB: padded to 32 bits.
inline int DibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }
// The nearest entry of a colour table.
int NearestIndex(const std::vector<RGBQUAD>& table, COLORREF color);

// The default colour tables of the platform for 1, 4 and 8 bits.
const std::vector<RGBQUAD>& DefaultTable(int bpp);

// Turns `n` pixels of a row of `from` (starting at `src`) into pixels of a
// row of `to` (starting at `dst`), giving the bytes a Converter pixel by
// pixel gives, for the pairs that need no colour lookup: one format of 8 or
// more bits per pixel on both sides, and 24 bits to or from 32 bits with the
// standard masks.  False (nothing written) for any other pair.
// With `stream`, the 24 to 32-bit rows go to memory past the caches (the
// caller's choice for a destination too large to stay in them; the same
// bytes, visible to every later read once the call returns).
bool ConvertRow(const PixelBuffer& from, const uint8_t* src, const PixelBuffer& to, uint8_t* dst, int n,
                bool stream = false);
// Makes ConvertRow use its plain loops even where the processor has byte
// shuffles (the same bytes either way; for tests of both).
void SetPlainRowConversion(bool plain);

// Turns raw values of one buffer into values of another, caching colour
// lookups for paletted targets.
class Converter {
 public:
  Converter(const PixelBuffer& from, const PixelBuffer& to);
  uint32_t operator()(uint32_t value);

 private:
  const PixelBuffer& from_;
  const PixelBuffer& to_;
  bool raw_;
  uint32_t keys_[256];
  uint32_t values_[256];
  bool used_[256];
};

}  // namespace gdi
