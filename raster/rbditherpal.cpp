// Dithering to any palette through its inverse colour map: error diffusion
// in serpentine order, and an ordered choice between each pixel's nearest
// entry and that entry's nearest neighbour.
#include "raster/rbditherrow.h"
#include "raster/rbinvmap.h"

using namespace dither;

namespace {

// The target palette's map, built (and left attached) when it has none.
InverseColourMap* EnsureMap(RasterPalette* palette) {
  if (!palette) return nullptr;
  // Only state 1 together with a map counts as ready. The state is read again after the build, so
  // a build that does not reach it yields null and the callers return 0.
  if (palette->mapState != 1 || !palette->map) RasterBuildInverseMap(palette, 1);
  return palette->mapState == 1 ? palette->map : nullptr;
}

// The general-palette diffusion family: serpentine, clamped values choose
// through the map and give the errors.
template <class S>
struct DiffusePalette {
  // The reader is held by value, so stepping rows here does not move the caller's copy.
  S src;
  uint8_t* target;
  int targetStride;
  InverseColourMap* map;
  const uint8_t* entries;

  void Source(int j, int* c) { src.Get(j, c); }
  // Left empty because Diffuse zeroes the error before each row; only the row above contributes to
  // the first pixel.
  void Start(int*) {}
  void Output(int j, const int* v, int* e, bool write) {
    const int c[3] = {Clamp255(v[0]), Clamp255(v[1]), Clamp255(v[2])};
    // Channels are held blue, green, red, but the map lookup takes red first.
    const int index = RasterInverseMapLookup(map, c[2], c[1], c[0], entries);
    if (write) target[j] = static_cast<uint8_t>(index);
    const uint8_t* p = entries + 3 * index;
    // Measured from the clamped value, so an overshoot beyond 0 or 255 is discarded and cannot
    // pile up along the row. A clamped 255 matched with an entry of 240 passes on 15.
    for (int ch = 0; ch < 3; ++ch) e[ch] = c[ch] - p[ch];
  }
  void NextRow() {
    src.Next();
    target += targetStride;
  }
};

// Shared body of the three row routines. The map must belong to targetPalette, because its indices
// are used to address that palette's entries.
template <class S>
int DiffuseRows(const RasterContext* context, int width, int height, uint8_t* target,
                RasterPalette* targetPalette, int targetStride, S src, int16_t* errors,
                int startOffset, InverseColourMap* map) {
  if (!errors || !map || !targetPalette) return 0;
  DiffusePalette<S> f{src, target, targetStride, map, RasterPaletteEntries(targetPalette)};
  // The offset shifts all three error rows together, so the buffer needs startOffset + 3 * (width
  // + 2) values. The direction is counted from this call's first row: an image split over several
  // calls with one buffer matches a single call only if each earlier piece has an even number of
  // rows.
  return Diffuse(context, width, height, errors + startOffset, DiffuseRule{3, true, false}, f);
}

// Ordered: the nearest entry n, or its neighbour when 63 d^2 > t K, with t
// the Bayer cell at (row i, column j) and K the map's bound on how far a
// colour can lie from its nearest entry.
template <class S>
int OrderedToPalette(const RasterContext* context, const DitherScreen* screen, int width,
                     int height, uint8_t* target, int targetStride, RasterPalette* targetPalette,
                     S src) {
  InverseColourMap* map = EnsureMap(targetPalette);
  // The checks come before any pixel is written, so a palette without a usable map or a screen
  // without a neighbour table leaves the target as it was.
  if (!map) return 0;
  const uint8_t* neighbours = DitherNeighbourTable(screen);
  if (!neighbours) return 0;
  const uint8_t* entries = RasterPaletteEntries(targetPalette);
  // Fetched once before the loop, so every pixel is judged against the same bound.
  const int64_t K = InverseMapPrebuild(map, entries);
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  int c[3];
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    for (int j = 0; j < width; ++j) {
      src.Get(j, c);
      // The map takes red first, hence the reversed channel order.
      const int n = RasterInverseMapLookup(map, c[2], c[1], c[0], entries);
      const uint8_t* p = entries + 3 * n;
      const int64_t d0 = c[0] - p[0], d1 = c[1] - p[1], d2 = c[2] - p[2];
      // Squared distance summed over the three channels, with no weighting by brightness.
      const int64_t d = d0 * d0 + d1 * d1 + d2 * d2;
      // The cell comes from the call's own row and column with no phase added, so the pattern
      // starts at the first pixel of each call.
      const int64_t t = DitherBayerAt(i, j);
      // The further a colour lies from its nearest entry, the more cells pick the neighbour. With
      // K = 1000 and d = 300, 18900 > 1000 t holds for cells up to 18. An exact match has d = 0
      // and keeps its entry.
      target[j] = static_cast<uint8_t>(63 * d > t * K ? neighbours[n & 255] : n);
    }
    src.Next();
    target += targetStride;
  }
  return 1;
}

}  // namespace

// Takes the map and the error offset from the caller and builds nothing itself; a null map or
// error buffer gives 0.
int DitherDiffuseRgbRows(const RasterContext* context, int width, int height, uint8_t* target,
                         RasterPalette* targetPalette, int targetStride, const uint8_t* source,
                         int sourceStride, int16_t* errors, int startOffset, InverseColourMap* map) {
  return DiffuseRows(context, width, height, target, targetPalette, targetStride,
                     RgbSource{source, sourceStride}, errors, startOffset, map);
}

// Grey is read as three equal channels because the chosen entries may be tinted and each channel
// then has its own error. The buffer needs three error rows, as for RGB.
int DitherDiffuseGreyRows(const RasterContext* context, int width, int height, uint8_t* target,
                          RasterPalette* targetPalette, int targetStride, const uint8_t* source,
                          int sourceStride, int16_t* errors, int startOffset,
                          InverseColourMap* map) {
  return DiffuseRows(context, width, height, target, targetPalette, targetStride,
                     GreySource{source, sourceStride}, errors, startOffset, map);
}

int DitherDiffusePalettedRows(const RasterContext* context, int width, int height,
                              uint8_t* target, RasterPalette* targetPalette, int targetStride,
                              const uint8_t* source, int sourceStride,
                              const RasterPalette* sourcePalette, int16_t* errors,
                              int startOffset, InverseColourMap* map) {
  // Tested here because the entries are fetched while the reader is being built, before
  // DiffuseRows makes its own checks.
  if (!sourcePalette) return 0;
  return DiffuseRows(context, width, height, target, targetPalette, targetStride,
                     PalettedSource{source, sourceStride, Entries(sourcePalette)}, errors,
                     startOffset, map);
}

// Handles the whole span with the error rows at offset 0. The target palette may be changed by the
// call, as a map can be attached to it.
DITHER_SPAN(DitherDiffuseRgbToPalette) {
  InverseColourMap* map = EnsureMap(targetPalette);
  if (!map) return 0;
  return DitherDiffuseRgbRows(context, width, height, target, targetPalette, targetStride, source,
                              sourceStride, errors, 0, map);
}
DITHER_SPAN(DitherDiffuseGreyToPalette) {
  InverseColourMap* map = EnsureMap(targetPalette);
  if (!map) return 0;
  return DitherDiffuseGreyRows(context, width, height, target, targetPalette, targetStride,
                               source, sourceStride, errors, 0, map);
}
// The map is prepared before the source palette is checked, so a call that returns 0 for a null
// source palette may still have attached one to the target palette.
DITHER_SPAN(DitherDiffusePalettedToPalette) {
  InverseColourMap* map = EnsureMap(targetPalette);
  if (!map) return 0;
  return DitherDiffusePalettedRows(context, width, height, target, targetPalette, targetStride,
                                   source, sourceStride, sourcePalette, errors, 0, map);
}

// Uses neither the error buffer nor the phases; the screen supplies the neighbour table.
DITHER_SPAN(DitherOrderedRgbToPalette) {
  return OrderedToPalette(context, screen, width, height, target, targetStride, targetPalette,
                          RgbSource{source, sourceStride});
}
DITHER_SPAN(DitherOrderedPalettedToPalette) {
  // Returns before the target palette is touched, so no map is built in this case.
  if (!sourcePalette) return 0;
  return OrderedToPalette(context, screen, width, height, target, targetStride, targetPalette,
                          PalettedSource{source, sourceStride, Entries(sourcePalette)});
}
// Distances are taken on three equal channels, so a tinted entry counts as further away than a
// neutral one of similar brightness.
DITHER_SPAN(DitherOrderedGreyToPalette) {
  return OrderedToPalette(context, screen, width, height, target, targetStride, targetPalette,
                          GreySource{source, sourceStride});
}
