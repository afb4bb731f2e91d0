// Dithering to the fixed 236-colour palette: a 6 x 6 x 6 cube (entry
// 36 r + 6 g + b holds 51 r, 51 g, 51 b) followed by 20 greys.  Indices come
// from channel levels, never from a palette search.
#include <cstring>

#include "raster/rbditherrow.h"
#include "raster/rbfixpal.h"

using namespace dither;

namespace {

// Turns RGB, grey and 8-bit paletted rows into one palette index per pixel, by diffusion, by an
// ordered screen or by plain lookup. The diffusion entry points wrap source, target, tables and
// palette entries in a family object that Diffuse drives pixel by pixel, with the caller's error
// buffer carrying state from row to row. The ordered and plain routines keep no state between
// pixels beyond the matrix position. The span routines return 1 when done, and 0 when a needed
// input is absent or the progress tick stops them, in which case rows already written stay.
inline int Cube(int r, int g, int b) { return 36 * r + 6 * g + b; }

// The colours the errors are taken from: the target palette's entries, or
// the fixed contents when the caller passes none.
struct Fixed236Entries {
  // Filled only when no palette is passed. In that case e points into this same object, so a
  // copied struct would still refer to the first one's buffer.
  uint8_t own[256 * 3];
  const uint8_t* e;
  explicit Fixed236Entries(const RasterPalette* palette) {
    if (palette) {
      e = RasterPaletteEntries(palette);
    } else {
      // Cleared first so that any entry the fill does not set reads as black.
      std::memset(own, 0, sizeof own);
      RasterFillFixed236(own);
      e = own;
    }
  }
};

// The cube index of the three levels from the cube tables (blue, green,
// red channel values).
inline int CubeOf(const uint8_t* tables, const int* c) {
  // The sum needs no multiplication because each 256-byte part already holds its channel's
  // weighted share of the index: red first, then green, then blue.
  return tables[c[2]] + tables[256 + c[1]] + tables[512 + c[0]];
}

template <class S>
struct Diffuse236 {
  S src;
  uint8_t* target;
  int targetStride;
  const uint8_t* tables;
  const uint8_t* entries;

  void Source(int j, int* c) { src.Get(j, c); }
  // Diffuse calls this only before the writing pass, so the row starts with pixel 0's own cube
  // error instead of zero. With a red of 60 and an entry of 51 the error is 9, and with an empty
  // error row pixel 0 becomes (16 * 60 + 7 * 9) / 16 = 63.
  void Start(int* e) {
    int c[3];
    src.Get(0, c);
    const uint8_t* p = entries + 3 * CubeOf(tables, c);
    for (int ch = 0; ch < 3; ++ch) e[ch] = c[ch] - p[ch];
  }
  void Output(int j, const int* v, int* e, bool write) {
    // Clamping comes before both the choice and the error, so overshoot is dropped and not passed
    // on: a value of 300 counts as 255.
    int c[3] = {Clamp255(v[0]), Clamp255(v[1]), Clamp255(v[2])};
    // The grey test looks at the values after diffusion, not at the source pixel. A grey pixel
    // with unequal channel errors therefore goes to the cube, and a coloured one whose channels
    // come out equal takes the grey table.
    int index = (c[0] == c[1] && c[1] == c[2]) ? tables[768 + c[0]] : CubeOf(tables, c);
    // The priming pass skips the store but still needs the error below, which fills the error row
    // for the real pass.
    if (write) target[j] = static_cast<uint8_t>(index);
    const uint8_t* p = entries + 3 * index;
    for (int ch = 0; ch < 3; ++ch) e[ch] = c[ch] - p[ch];
  }
  // Runs once per row, after both passes of a primed row, so priming and writing see the same
  // pixels.
  void NextRow() {
    src.Next();
    target += targetStride;
  }
};

// One-channel counterpart of Diffuse236. It compares against the red byte of an entry only, which
// is enough while the entries it picks are neutral.
struct DiffuseGrey236 {
  const uint8_t* source;
  int sourceStride;
  uint8_t* target;
  int targetStride;
  const uint8_t* tables;
  const uint8_t* entries;

  void Source(int j, int* c) { c[0] = source[j]; }
  void Start(int* e) { e[0] = source[0] - entries[3 * tables[768 + source[0]] + 2]; }
  void Output(int j, const int* v, int* e, bool write) {
    const int c = Clamp255(v[0]);
    const int index = tables[768 + c];
    if (write) target[j] = static_cast<uint8_t>(index);
    e[0] = c - entries[3 * index + 2];
  }
  void NextRow() {
    source += sourceStride;
    target += targetStride;
  }
};

// Three channels, left to right, primed. Diffuse then uses 3 * (width + 2) values of the error
// buffer.
const DiffuseRule kRule236{3, false, true};

}  // namespace

DITHER_SPAN(DitherDiffuseRgbToFixed236) {
  const uint8_t* tables = DitherCubeTables(screen);
  if (!tables || !errors) return 0;
  // Must stay alive until Diffuse returns, since the family keeps a pointer that may lead into
  // this local object.
  Fixed236Entries entries(targetPalette);
  Diffuse236<RgbSource> f{{source, sourceStride}, target, targetStride, tables, entries.e};
  return Diffuse(context, width, height, errors, kRule236, f);
}

DITHER_SPAN(DitherDiffusePalettedToFixed236) {
  const uint8_t* tables = DitherCubeTables(screen);
  if (!tables || !errors || !sourcePalette) return 0;
  Fixed236Entries entries(targetPalette);
  Diffuse236<PalettedSource> f{
      {source, sourceStride, Entries(sourcePalette)}, target, targetStride, tables, entries.e};
  return Diffuse(context, width, height, errors, kRule236, f);
}

// Uses a single error row, so width + 2 values are enough here.
DITHER_SPAN(DitherDiffuseGreyToFixed236) {
  const uint8_t* tables = DitherCubeTables(screen);
  if (!tables || !errors) return 0;
  Fixed236Entries entries(targetPalette);
  DiffuseGrey236 f{source, sourceStride, target, targetStride, tables, entries.e};
  return Diffuse(context, width, height, errors, DiffuseRule{1, false, true}, f);
}

namespace {

// Ordered colour sources through the cube screen: row (phase y - i),
// column (phase x + j).
template <class S>
int Ordered236(const RasterContext* context, const DitherScreen* screen, int width, int height,
               uint8_t* target, int targetStride, S src, int phaseX, int phaseY) {
  const uint8_t* levels = DitherLevelScreen(screen);
  // The table is tested first, so the screen's content field is read only after the lookup
  // succeeded. The content check turns away level tables built for another output, whose levels
  // would not fit the cube.
  if (!levels || screen->content != DITHER_TABLE_CUBE_SCREEN) return 0;
  ProgressTracker progress;
  // A negative height would become a huge unsigned total, so it is reported as zero rows.
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  int c[3];
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    // A matrix row is 8 cells of 256 bytes, one byte per channel value. Mod keeps the row in 0 to
    // 7 when i passes the phase: phase 2 at i = 5 gives -3, hence row 5.
    const uint8_t* row = levels + Mod(phaseY - i, 8) * 2048;
    int column = Mod(phaseX, 8);
    for (int j = 0; j < width; ++j) {
      src.Get(j, c);
      const uint8_t* cell = row + column * 256;
      // All three channels use the same cell. Levels must lie in 0 to 5 for the index to stay
      // within the cube: red 2, green 3, blue 1 gives 72 + 18 + 1 = 91.
      target[j] = static_cast<uint8_t>(Cube(cell[c[2]], cell[c[1]], cell[c[0]]));
      column = (column + 1) & 7;
    }
    src.Next();
    target += targetStride;
  }
  return 1;
}

}  // namespace

DITHER_SPAN(DitherOrderedRgbToFixed236) {
  return Ordered236(context, screen, width, height, target, targetStride,
                    RgbSource{source, sourceStride}, phaseX, phaseY);
}

DITHER_SPAN(DitherOrderedPalettedToFixed236) {
  if (!sourcePalette) return 0;
  return Ordered236(context, screen, width, height, target, targetStride,
                    PalettedSource{source, sourceStride, Entries(sourcePalette)}, phaseX, phaseY);
}

// Works out the ramp index directly and reads no table from the screen, so only the phases affect
// the pattern.
DITHER_SPAN(DitherOrderedGreyToFixed236) {
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    const int row = Mod(phaseY - i, 8);
    int column = Mod(phaseX, 8);
    for (int j = 0; j < width; ++j) {
      const int v = source[j], base = 216 + v / 13;
      // Compares the remainder over 13 with the cell over 63 without dividing. For v = 100, base
      // is 223 and the remainder 9, so 567 > 13 t holds up to cell 43 and those cells get 224. The
      // last test keeps 255 from stepping past index 235, the end of the ramp.
      const bool up = 63 * (v % 13) > 13 * DitherBayerAt(row, column) && base < 235;
      target[j] = static_cast<uint8_t>(up ? base + 1 : base);
      column = (column + 1) & 7;
    }
    source += sourceStride;
    target += targetStride;
  }
  return 1;
}

// Sums the cube tables for every pixel; equal channels get no special path to the grey ramp,
// unlike in the diffusion.
DITHER_SPAN(DitherPlainRgbToFixed236) {
  const uint8_t* tables = DitherCubeTables(screen);
  if (!tables) return 0;
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    const uint8_t* p = source;
    for (int j = 0; j < width; ++j, p += 3)
      target[j] = static_cast<uint8_t>(tables[p[2]] + tables[256 + p[1]] + tables[512 + p[0]]);
    source += sourceStride;
    target += targetStride;
  }
  return 1;
}

DITHER_SPAN(DitherPlainGreyToFixed236) {
  const uint8_t* tables = DitherCubeTables(screen);
  if (!tables) return 0;
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    for (int j = 0; j < width; ++j) target[j] = tables[768 + source[j]];
    source += sourceStride;
    target += targetStride;
  }
  return 1;
}

DITHER_SPAN(DitherPlainPalettedToFixed236) {
  if (!sourcePalette) return 0;
  // Every value an 8-bit pixel can hold, mapped once from the padded entries.
  uint8_t remap[256];
  const uint8_t* e = Entries(sourcePalette);
  // Entries are stored blue first, while the lookup takes red first, hence the reversed order.
  for (int k = 0; k < 256; ++k, e += 3) remap[k] = RasterNearestFixedIndex(e[2], e[1], e[0]);
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) return 0;
    for (int j = 0; j < width; ++j) target[j] = remap[source[j]];
    source += sourceStride;
    target += targetStride;
  }
  return 1;
}

int DitherFixed236IndexAt(int red, int green, int blue, int x, int y) {
  // Masking wraps out-of-range input and does not clamp it: 256 becomes 0.
  red &= 255;
  green &= 255;
  blue &= 255;
  if (red == green && green == blue) {
    const int v = red;
    // Pure black and white take the cube's corners, not the ramp's ends 216 and 235.
    if (v == 0) return 0;
    if (v == 255) return 215;
    // The Bayer lookup takes the row first, so y precedes x.
    const int l = v / 13, t = DitherBayerAt(y, x);
    return (13 * t < 63 * (v % 13) && l != 19) ? 216 + l + 1 : 216 + l;
  }
  return Cube(DitherCubeLevel(red, x, y), DitherCubeLevel(green, x, y),
              DitherCubeLevel(blue, x, y));
}

int RasterFixedIndexToGrey(unsigned index) {
  if (index > 235) return 255;  // past the grey ramp
  // Spreads the 20 ramp steps over 0 to 255, rounding down: 216 gives 0, 225 gives 120 and 235
  // gives 255.
  if (index > 215) return static_cast<int>((index - 216) * 255 / 19);
  const int r = 51 * static_cast<int>(index / 36), g = 51 * static_cast<int>((index % 36) / 6),
            b = 51 * static_cast<int>(index % 6);
  // The weights add up to 10, so white stays 255. Index 91 has red 102, green 153 and blue 51,
  // giving 1275 / 10 = 127.
  return (6 * g + 3 * r + b) / 10;
}
