// Dithering to five bits per channel: the rows keep their format (RGB or
// grey) but every value becomes a multiple of 8, for 15- and 16-bit
// displays.
#include "raster/rbditherrow.h"

using namespace dither;

namespace {

// The five-bit diffusion family: primed first row, clamped values; the low
// three bits are the error.  Channels are the bytes of a pixel.
struct DiffuseFive {
  const uint8_t* source;
  int sourceStride;
  uint8_t* target;
  int targetStride;
  int channels;

  void Source(int j, int* c) {
    for (int ch = 0; ch < channels; ++ch) c[ch] = source[channels * j + ch];
  }
  void Start(int* e) {
    for (int ch = 0; ch < channels; ++ch) e[ch] = source[ch] & 7;
  }
  void Output(int j, const int* v, int* e, bool write) {
    for (int ch = 0; ch < channels; ++ch) {
      const int c = Clamp255(v[ch]);
      if (write) target[channels * j + ch] = static_cast<uint8_t>(c & ~7);
      e[ch] = c & 7;
    }
  }
  void NextRow() {
    source += sourceStride;
    target += targetStride;
  }
};

int DiffuseFiveBit(const RasterContext* context, int16_t* errors, int width, int height,
                   uint8_t* target, int targetStride, const uint8_t* source, int sourceStride,
                   int channels) {
  if (!errors) return 0;
  DiffuseFive f{source, sourceStride, target, targetStride, channels};
  return Diffuse(context, width, height, errors, DiffuseRule{channels, false, true}, f);
}

// Ordered through the five-bit screen: row (phase y - i), column
// (phase x + j).
int OrderedFiveBit(const RasterContext* context, const DitherScreen* screen, int width, int height,
                   uint8_t* target, int targetStride, const uint8_t* source, int sourceStride,
                   int channels, int phaseX, int phaseY) {
  const uint8_t* levels = DitherLevelScreen(screen);
  if (!levels || screen->content != DITHER_TABLE_FIVE_BIT_SCREEN) return 0;
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    const uint8_t* row = levels + Mod(phaseY - i, 8) * 2048;
    int column = Mod(phaseX, 8);
    for (int j = 0; j < width; ++j) {
      const uint8_t* cell = row + column * 256;
      for (int ch = 0; ch < channels; ++ch)
        target[channels * j + ch] = cell[source[channels * j + ch]];
      column = (column + 1) & 7;
    }
    source += sourceStride;
    target += targetStride;
  }
  return 1;
}

}  // namespace

DITHER_SPAN(DitherDiffuseRgbToFiveBit) {
  return DiffuseFiveBit(context, errors, width, height, target, targetStride, source,
                        sourceStride, 3);
}
DITHER_SPAN(DitherDiffuseGreyToFiveBit) {
  return DiffuseFiveBit(context, errors, width, height, target, targetStride, source,
                        sourceStride, 1);
}
DITHER_SPAN(DitherOrderedRgbToFiveBit) {
  return OrderedFiveBit(context, screen, width, height, target, targetStride, source,
                        sourceStride, 3, phaseX, phaseY);
}
DITHER_SPAN(DitherOrderedGreyToFiveBit) {
  return OrderedFiveBit(context, screen, width, height, target, targetStride, source,
                        sourceStride, 1, phaseX, phaseY);
}
