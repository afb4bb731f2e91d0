// The standard colour tables of 1-, 4- and 8-bit images.  New offscreen
// ports of those depths take their colour tables from here, and the raster
// conversions use them for their targets.
#pragma once

#include <cstdint>

struct RGBQUAD;

// Fills a colour table (4-byte entries blue, green, red, a fourth byte left
// as the caller cleared it):
//   1 bit: black, white;
//   4 bits: entry n of 0-7 has each channel 0 or 128, of 8-15 each channel 0
//     or 255, red on for bit 0 of n, green for bit 1, blue for bit 2; entry 8
//     is then silver (192, 192, 192);
//   8 bits: entries 0-235 the fixed 236-colour palette (a 6 x 6 x 6 cube of
//     levels 51 x k, red slowest, then 20 greys k x 255 / 19), entries
//     236-255 left as they are.
// Other depths leave the table as it is.
void BrgStandardPalette(RGBQUAD* table, int16_t depth);
