// The colour channels of masked pixels (16- and 32-bit bitmaps whose
// header gives a bit mask per channel): where a channel's bits start, the
// largest value they hold, and the channel's 8-bit level of a pixel.
#pragma once

#include <cstdint>

struct PixelChannel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t top = 0;  // 0 for an empty mask
};

inline PixelChannel MakePixelChannel(uint32_t mask) {
  PixelChannel c;
  c.mask = mask;
  if (!mask) return c;
  while (!(mask & 1u)) {
    mask >>= 1;
    ++c.shift;
  }
  c.top = mask;
  return c;
}

// The level, rounded to the nearest of 0..255; 0 for an empty mask.
inline uint8_t PixelChannelLevel(const PixelChannel& c, uint32_t v) {
  if (!c.top) return 0;
  return (uint8_t)((((uint64_t)((v & c.mask) >> c.shift)) * 255u + c.top / 2) / c.top);
}
