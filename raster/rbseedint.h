// The seed fill's colour test, for the fill and its tests.
#pragma once

#include <cstdint>

// Hue (0-359), saturation and brightness (0-255) of a colour by the seed
// fill's own formulas (brightness the largest channel, saturation 255 x
// spread / brightness, hue rounded to the nearest degree).
void RasterHsbOf(int red, int green, int blue, int* hue, int* saturation, int* brightness);
// 1 when the colour's hue, saturation and brightness are all set in the
// tables (360 hue entries, 256 each for the others).
int RasterHsbTest(const uint8_t* hues, const uint8_t* saturations, const uint8_t* brightnesses,
                  int red, int green, int blue);
