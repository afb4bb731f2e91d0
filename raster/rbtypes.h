// The raster engine's records as other headers name them, and the two small
// value types every part of the engine passes around.
#pragma once

#include <cstdint>

struct RasterBitmap;
struct RasterPalette;
struct RasterPlane;
struct RunMask;
struct RasterContext;
struct FillStyle;
struct BrushNib;
struct RasterScratchShape;
struct InverseColourMap;
struct ColourRecord;

// Pixel or logical point.
struct RasterPoint {
  int32_t x;
  int32_t y;
};

// Inclusive pixel rectangle with y upward: top >= bottom for a rectangle
// that is not empty.  The bounds of a bitmap are (0, height - 1, width - 1, 0).
struct RasterRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};
