// Pixel operations on 32-bit offscreen ports (blue, green, red, alpha bytes
// in memory).  Rectangles are in port coordinates and are clipped to the
// port's pixels.
#pragma once

#include "mac/offscreen.h"

// For every pixel of the rectangle whose alpha is not 255: the alpha becomes
// the largest of alpha, red, green and blue, and when that is not 0 each
// colour channel becomes channel x 255 / alpha.  Only for 32-bit ports.
void TbUnpremultiplyPixels(GWorldPtr port, const RECT* rect);

// Composites the source rectangle over the destination rectangle: with
// m = 256 - source alpha, each destination colour channel becomes
// min(255, source + m x destination / 256); the destination alpha stays.
// Nothing unless both ports are 32-bit and the rectangles have the same
// size.
void TbCompositePixels32(GWorldPtr source, const RECT* sourceRect, GWorldPtr destination,
                         const RECT* destinationRect);
