// Merge modes: how a source value combines with a destination pixel of a
// grey, RGB or CMYK bitmap under a per-pixel weight, and the integer HSB
// conversions and CMYK helpers the kernels share.
//
// Channels are the pixel's bytes in storage order (grey one; RGB blue,
// green, red; CMYK cyan, magenta, yellow, black as ink amounts).  Integer
// arithmetic throughout, quotients truncated toward zero; a result is stored
// as its low eight bits (only the divide mode can leave 0-255, and wraps).
// At full weight (variant 0) the plain formulas apply; every weighted form
// uses the partial formulas, also where the weight happens to be 255.
#pragma once

#include <cstdint>

#include "raster/rbtypes.h"

// RASTER_MERGE; 0 and every value above 21 replace.
enum : uint32_t {
  RASTER_MERGE_REPLACE = 0,
  RASTER_MERGE_ADD = 1,
  RASTER_MERGE_ADD_MINUS = 2,  // add minus 255
  RASTER_MERGE_MULTIPLY = 3,
  RASTER_MERGE_DIVIDE = 4,
  RASTER_MERGE_LIGHTEN = 5,
  RASTER_MERGE_DARKEN = 6,
  RASTER_MERGE_LUMINANCE = 7,  // luminance multiply
  RASTER_MERGE_LIGHTEN_CHANNELS = 8,
  RASTER_MERGE_INVERSE = 9,
  RASTER_MERGE_HUE = 10,
  RASTER_MERGE_SATURATION = 11,
  RASTER_MERGE_BRIGHTNESS = 12,
  RASTER_MERGE_CHANNEL0 = 13,
  RASTER_MERGE_CHANNEL1 = 14,
  RASTER_MERGE_CHANNEL2 = 15,
  RASTER_MERGE_CHANNEL3 = 16,
  RASTER_MERGE_DIFFERENCE = 17,
  RASTER_MERGE_XOR = 18,
  RASTER_MERGE_OR = 19,
  RASTER_MERGE_AND = 20,
  RASTER_MERGE_SUBTRACT = 21,
};

// KERNEL_VARIANT: which weights are in force.
enum : int {
  KERNEL_PLAIN = 0,           // no weight row, opacity 255
  KERNEL_ONE_ROW = 1,         // row A, opacity 255
  KERNEL_OPACITY = 2,         // no row, opacity below 255
  KERNEL_ONE_ROW_OPACITY = 3, // row A, opacity below 255
  KERNEL_TWO_ROWS = 4,        // rows A and B, opacity 255
  KERNEL_TWO_ROWS_OPACITY = 5 // rows A and B, opacity below 255
};

// HSB record (model 6): hue 0-359 as a signed 16-bit value in component
// bytes 0-1, saturation in 2, brightness in 3.
void RasterRgbToHsb(ColourRecord* out, int red, int green, int blue);
// RGB record (model 5) of an HSB record, in 16.16 fixed point.
void RasterHsbToRgb(ColourRecord* out, const ColourRecord* hsb);
int RasterHsbHue(const ColourRecord* hsb);

// Low eight bits of d + (w x (t - d)) / 255 with w = w1 x w2 / 255 (two
// weights) or w1 x w2 x w3 / 65025 (three).
uint8_t RasterBlendByTwoWeights(int target, int value, int w1, int w2);
uint8_t RasterBlendByThreeWeights(int target, int value, int w1, int w2, int w3);
// CMYK helpers over the colour library's conversions (one pixel, no
// transform set).
void RasterCmykToRgb(uint8_t* bgr, int cyan, int magenta, int yellow, int black);
int RasterCmykLuminance(int cyan, int magenta, int yellow, int black);
void RasterCmykToHsb(ColourRecord* out, const uint8_t* inks);
void RasterCmykValuesToHsb(ColourRecord* out, int cyan, int magenta, int yellow, int black);
// 1 when the first colour's brightness max(blue, green, red) is below the
// second's.
int RasterCmykDarker(int c1, int m1, int y1, int k1, int c2, int m2, int y2, int k2);

// The vector width of the replace and add blends: 2 (64 bytes at a time),
// 1 (32) or 0 (16), at most what the processor has; -1 restores the widest.
// Returns the width in force.  The bytes are the same at every width.
int RasterMergeLaneWidth(int most);

// Merges count pixels of `channels` bytes (1 grey, 3 RGB, 4 CMYK) from a
// source onto the destination under a merge mode.  The source advances by
// sourceStep bytes per pixel: the pixel size for a span, 0 for one colour.
// The weight of pixel i follows the variant: 255 (0, the full formulas),
// A[i] (1), opacity (2), A[i] x opacity / 255 (3), A[i] x B[i] / 255 (4),
// A[i] x B[i] x opacity / 65025 (5).  Each pixel's source and destination
// are read before it is written, so identical spans are well defined.
void RasterMergePixels(int channels, int variant, uint8_t* dst, const uint8_t* src, int sourceStep,
                       const uint8_t* weightA, const uint8_t* weightB, uint8_t opacity,
                       uint32_t count, uint32_t mergeMode);
