// Dithering to the fixed 16-colour palette: bit 0 of an index is red, bit 1
// green, bit 2 blue, bit 3 the bright colours (entries 0-7 hold 128 in each
// set channel, 9-15 hold 255, entry 8 is grey 192).
#include <cstring>

#include "raster/rbditherrow.h"
#include "raster/rbfixpal.h"

using namespace dither;

// The brightest channel sets the threshold for all three. (200, 100, 0) is compared with 170 and
// gives 8 + 1 = 9, while (100, 100, 0) is compared with 85 and gives 3. Index 8 is never returned,
// because the higher threshold is chosen only when some channel exceeds it.
int RasterFixed16Index(int red, int green, int blue) {
  // The masks wrap rather than clamp, so 256 would count as 0; Diffuse16 clamps its values before
  // calling.
  red &= 255;
  green &= 255;
  blue &= 255;
  const int h = (red > 170 || green > 170 || blue > 170) ? 170 : 85;
  return (h == 170 ? 8 : 0) + (red > h ? 1 : 0) + (green > h ? 2 : 0) + (blue > h ? 4 : 0);
}

namespace {

// The sixteen-colour decomposition of one colour at threshold t: each
// component scaled to 0-64, split into a dark part per channel and a
// bright part, each compared with t.
int Decompose(int red, int green, int blue, int t) {
  // Adding 2 rounds to the nearest step: 0 gives 0, 128 gives 32 and 255 gives 64.
  int s[3] = {(red + 2) / 4, (green + 2) / 4, (blue + 2) / 4};  // red, green, blue
  // Channel of the max, middle and min, by the first order that holds.
  static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                    {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  // Some order always holds, so this is only a starting value. With equal components the first
  // matching order wins.
  const int* o = kOrders[5];
  for (const auto& order : kOrders)
    if (s[order[0]] >= s[order[1]] && s[order[1]] >= s[order[2]]) {
      o = order;
      break;
    }
  const int M = s[o[0]], m = s[o[1]], n = s[o[2]];
  int out[3], bright;
  // Each output lies in 0-64 while t is 0-63, so 0 never sets its bit and 64 always does. Up to 32
  // the dark colours suffice: (128, 0, 0) has M = 32 and gives index 1 at every threshold.
  if (M <= 32) {
    out[0] = 2 * M;
    out[1] = 2 * m;
    out[2] = 2 * n;
    bright = 0;
  } else if (M + m <= 64) {
    // The largest channel is now always set and the bright bit takes the rest. (200, 0, 0) has M =
    // 50 and bright = 36, so t below 36 gives 9 and the others 1. As bright is above 0 only with
    // this bit set, index 8 alone cannot result.
    out[0] = 64;
    out[1] = 2 * m;
    out[2] = 2 * n;
    bright = 2 * M - 64;
  } else {
    out[0] = 64;
    // Here the middle channel is measured by its distance from the largest. (255, 128, 0) has M =
    // 64, m = 32 and n = 0, so green gets 32: t below 32 gives 11, the others 9.
    out[1] = m - M + 64;
    out[2] = M + n <= 64 ? 2 * n : n - M + 64;
    bright = 2 * M - 64;
  }
  int level[3];
  // The outputs are in order of size; this puts them back in red, green, blue order for the index
  // bits.
  for (int k = 0; k < 3; ++k) level[o[k]] = out[k];
  return (level[0] > t ? 1 : 0) + (level[1] > t ? 2 : 0) + (level[2] > t ? 4 : 0) +
         (bright > t ? 8 : 0);
}

// Pixel j of row i reads B[(phase x + j) mod 8][(phase y - i) mod 8]: the
// column position indexes the matrix row.
template <class S, bool Bytes>
int Ordered16(const RasterContext* context, int width, int height, uint8_t* target,
              int targetStride, int targetBit, S src, int phaseX, int phaseY) {
  ProgressTracker progress;
  // A negative height is passed as 0, since the cast would turn it into a huge row count.
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  int c[3];
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    // The matrix column falls by one with each row: from phase y 0, row 0 reads column 0 and row 1
    // column 7.
    const int column = Mod(phaseY - i, 8);
    int row = Mod(phaseX, 8);
    // A new writer per row starts again at targetBit, whatever nibble the previous row ended on.
    // The Bytes form writes whole bytes through target instead.
    NibbleOut out(target, targetBit);
    for (int j = 0; j < width; ++j) {
      src.Get(j, c);
      // Sources deliver blue, green, red, hence the reversed order of the arguments.
      const int index = Decompose(c[2], c[1], c[0], DitherBayerAt(row, column));
      if (Bytes)
        target[j] = static_cast<uint8_t>(index);
      else
        out.Put(static_cast<unsigned>(index));
      row = (row + 1) & 7;
    }
    src.Next();
    target += targetStride;
  }
  return 1;
}

// The row loop of Ordered16 without a matrix: each pixel depends on its own colour alone, so no
// phase is needed.
template <class S>
int Plain16(const RasterContext* context, int width, int height, uint8_t* target,
            int targetStride, int targetBit, S src) {
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  int c[3];
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    NibbleOut out(target, targetBit);
    for (int j = 0; j < width; ++j) {
      src.Get(j, c);
      out.Put(static_cast<unsigned>(RasterFixed16Index(c[2], c[1], c[0])));
    }
    src.Next();
    target += targetStride;
  }
  return 1;
}

// The fixed 16 diffusion family: three channels, left to right, no
// priming; the clamped values choose, the unclamped ones give the error.
template <class S>
struct Diffuse16 {
  S src;
  uint8_t* target;
  int targetStride;
  int targetBit;
  // Three bytes per entry in the channel order of v, blue first. The storage belongs to the caller
  // and must outlive the diffusion.
  const uint8_t* entries;
  NibbleOut out;

  void Source(int j, int* c) { src.Get(j, c); }
  void Start(int*) {}
  // The error is worked out even when write is false; only the output is skipped. A red value of
  // 300 is clamped to 255 and picks a bright entry; if that entry holds 255, the error is 45, so
  // the excess is passed on instead of lost.
  void Output(int, const int* v, int* e, bool write) {
    const int index = RasterFixed16Index(Clamp255(v[2]), Clamp255(v[1]), Clamp255(v[0]));
    if (write) out.Put(static_cast<unsigned>(index));
    const uint8_t* p = entries + 3 * index;
    for (int ch = 0; ch < 3; ++ch) e[ch] = v[ch] - p[ch];
  }
  void NextRow() {
    src.Next();
    target += targetStride;
    // The writer holds the old row's position, so it is rebuilt after target has moved on.
    out = NibbleOut(target, targetBit);
  }
};

// Returns 0 without writing when there is no error buffer. A target palette changes only the
// colours the errors are measured against; the index still comes from RasterFixed16Index.
template <class S>
int DiffuseTo16(const RasterContext* context, int16_t* errors, int width, int height,
                uint8_t* target, int targetStride, const RasterPalette* targetPalette,
                int targetBit, S src) {
  if (!errors) return 0;
  // This local table serves when no palette is given. It lives until Diffuse returns, which is as
  // long as f points to it.
  uint8_t own[256 * 3];
  const uint8_t* entries;
  if (targetPalette) {
    entries = RasterPaletteEntries(targetPalette);
  } else {
    std::memset(own, 0, sizeof own);
    RasterFillFixed16(own);
    entries = own;
  }
  Diffuse16<S> f{src, target, targetStride, targetBit, entries, NibbleOut(target, targetBit)};
  return Diffuse(context, width, height, errors, DiffuseRule{3, false, false}, f);
}

}  // namespace

DITHER_SPAN(DitherDiffuseRgbToFixed16) {
  return DiffuseTo16(context, errors, width, height, target, targetStride, targetPalette,
                     targetBit, RgbSource{source, sourceStride});
}
DITHER_SPAN(DitherDiffuseGreyToFixed16) {
  return DiffuseTo16(context, errors, width, height, target, targetStride, targetPalette,
                     targetBit, GreySource{source, sourceStride});
}
DITHER_SPAN(DitherDiffusePalettedToFixed16) {
  // Without a palette the source indices have no colours, so the call ends before any row is
  // written.
  if (!sourcePalette) return 0;
  return DiffuseTo16(context, errors, width, height, target, targetStride, targetPalette,
                     targetBit, PalettedSource{source, sourceStride, Entries(sourcePalette)});
}

// The threshold comes from DitherBayerAt, so neither the screen nor the error buffer is read, and
// the ordered routines work with both null.
DITHER_SPAN(DitherOrderedRgbToFixed16) {
  return Ordered16<RgbSource, false>(context, width, height, target, targetStride, targetBit,
                                     RgbSource{source, sourceStride}, phaseX, phaseY);
}
DITHER_SPAN(DitherOrderedGreyToFixed16) {
  return Ordered16<GreySource, false>(context, width, height, target, targetStride, targetBit,
                                      GreySource{source, sourceStride}, phaseX, phaseY);
}
DITHER_SPAN(DitherOrderedPalettedToFixed16) {
  if (!sourcePalette) return 0;
  return Ordered16<PalettedSource, false>(context, width, height, target, targetStride, targetBit,
                                          PalettedSource{source, sourceStride, Entries(sourcePalette)},
                                          phaseX, phaseY);
}
DITHER_SPAN(DitherOrderedRgbToFixed16Bytes) {
  // The caller's targetBit is replaced by 0 because each pixel has its own byte.
  return Ordered16<RgbSource, true>(context, width, height, target, targetStride, 0,
                                    RgbSource{source, sourceStride}, phaseX, phaseY);
}
DITHER_SPAN(DitherOrderedGreyToFixed16Bytes) {
  return Ordered16<GreySource, true>(context, width, height, target, targetStride, 0,
                                     GreySource{source, sourceStride}, phaseX, phaseY);
}
DITHER_SPAN(DitherOrderedPalettedToFixed16Bytes) {
  if (!sourcePalette) return 0;
  return Ordered16<PalettedSource, true>(context, width, height, target, targetStride, 0,
                                         PalettedSource{source, sourceStride, Entries(sourcePalette)},
                                         phaseX, phaseY);
}

// The plain routines ignore the screen, error buffer, target palette and phases that the common
// calling form carries.
DITHER_SPAN(DitherPlainRgbToFixed16) {
  return Plain16(context, width, height, target, targetStride, targetBit,
                 RgbSource{source, sourceStride});
}
DITHER_SPAN(DitherPlainPalettedToFixed16) {
  if (!sourcePalette) return 0;
  return Plain16(context, width, height, target, targetStride, targetBit,
                 PalettedSource{source, sourceStride, Entries(sourcePalette)});
}
DITHER_SPAN(DitherPlainGreyToFixed16) {
  return Plain16(context, width, height, target, targetStride, targetBit,
                 GreySource{source, sourceStride});
}
