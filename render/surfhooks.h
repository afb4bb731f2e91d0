// What surface evaluation needs of the picture maps, filled by the picture
// map module when it starts (RndInstallPictureHooks).  Every hook left
// unset gives the answer written beside it, which is what a build without
// picture maps would see: no picture can be had.
#pragma once

#include <cstdint>

struct SurfaceChannel;

struct RndSurfaceHooks {
  // Samples the channel's picture at map coordinates (u, v) in -1..1 with
  // the pixel mode; rgba gets red, green, blue and alpha in 0..1.  0, or
  // -108 when the picture cannot be loaded.  Unset: -108, nothing written.
  int32_t (*samplePicture)(SurfaceChannel* map, float u, float v, int16_t pixelMode,
                           float rgba[4]);
  // Folds the map coordinates into the picture by the repeat counts (0 is
  // endless).  Unset: u and v are left as they are.
  void (*wrapUV)(float* u, float* v, int16_t repeatU, int16_t repeatV);
};
extern RndSurfaceHooks gRndSurfaceHooks;
