// Fog records from scene streams and map coordinates from stored surfaces:
// reads the record, fogs a colour with it, and samples a small picture map
// at coordinates taken from the same bytes (NaN, infinities, huge values).
#include <cstdint>
#include <cstring>

#include "engine/surface.h"
#include "render/env.h"
#include "render/picmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FogRecord fog;
  EnvReadFogRecord(data, (int32_t)(size > 64 ? 64 : size), &fog);
  EnvSettings s;
  EnvInitDefaults(&s);
  EnvSetFogRecord(&s, &fog);
  EnvSetSettings(&s, 0);
  float distance = 15.0f;
  if (size >= 16) std::memcpy(&distance, data + 12, 4);
  FloatColor c = {0.5f, 0.25f, 1.0f};
  EnvApplyFog(&c, distance);

  SurfaceChannel map;
  std::memset(&map, 0, sizeof(map));
  RndInitPictureMap(&map);
  MacPoint tl = {-3, 2}, br = {5, 9};
  int16_t depths[6] = {1, 2, 4, 8, 16, 32};
  int16_t depth = depths[size > 24 ? data[24] % 6 : 5];
  PictureImage* image = RndNewPictureImage(&tl, &br, depth);
  if (!image) return 0;
  uint8_t pixels[64 * 8];
  for (size_t i = 0; i < sizeof(pixels); ++i) pixels[i] = (uint8_t)(i * 37 + size);
  for (int32_t t = 0; t < image->tileCount; ++t) {
    int32_t rows, cols, rb;
    RndTileExtent(image, t, &rows, &cols, &rb);
    RndTileLoad(rows, &image->tiles[t], pixels, rb, rb);
  }
  image->state |= kPicturePixelsPresent;
  RndSetPicMapImage(&map, image);
  if (size > 25) map.params[kPictureMapPremultiply] = data[25] & 1;
  for (size_t off = 26; off + 10 <= size && off < 26 + 10 * 16; off += 10) {
    float u, v;
    std::memcpy(&u, data + off, 4);
    std::memcpy(&v, data + off + 4, 4);
    int16_t repeats = (int16_t)(data[off + 8] % 5) - 2;
    int16_t mode = data[off + 9] % 5 == 4 ? kPixelModeDefault : data[off + 9] % 5;
    RndWrapUV(&u, &v, repeats, repeats);
    float out[4];
    RndSamplePicture(&map, u, v, mode, out);
  }
  RndUnloadPictureMap(&map);
  return 0;
}
