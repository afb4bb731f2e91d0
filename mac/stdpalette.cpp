/*
 * Writes fixed colours straight into the caller's array, which must hold at least 2, 16 or 236
 * entries for depth 1, 4 or 8.
 */
#include "mac/stdpalette.h"

#include "platform/gdi/wingdi.h"

namespace {

void Set(RGBQUAD* entry, int red, int green, int blue) {
  entry->rgbRed = (BYTE)red;
  entry->rgbGreen = (BYTE)green;
  entry->rgbBlue = (BYTE)blue;
}

}  // namespace

void BrgStandardPalette(RGBQUAD* table, int16_t depth) {
  if (!table) return;
  switch (depth) {
    case 1:
      Set(&table[0], 0, 0, 0);
      Set(&table[1], 255, 255, 255);
      break;
    case 4:
      for (int n = 0; n < 16; ++n) {
        int level = n < 8 ? 128 : 255;
        int bits = n & 7;
        Set(&table[n], (bits & 1) ? level : 0, (bits & 2) ? level : 0, (bits & 4) ? level : 0);
      }
      // Must follow the loop, which makes entry 8 black because its low three bits are 0.
      Set(&table[8], 192, 192, 192);
      break;
    case 8:
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b) Set(&table[36 * r + 6 * g + b], 51 * r, 51 * g, 51 * b);
      for (int k = 0; k < 20; ++k) {
        // Whole-number division: step 1 gives 13 and step 19 exactly 255.
        int grey = k * 255 / 19;
        Set(&table[216 + k], grey, grey, grey);
      }
      break;
    default:
      break;
  }
}
