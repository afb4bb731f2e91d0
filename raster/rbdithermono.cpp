// Dithering to one bit: ordered through a threshold matrix, or by error
// diffusion of the luminance.  A set bit is the light colour.
#include <cstring>

#include "raster/rbditherrow.h"
#include "raster/rbengine.h"

using namespace dither;

namespace {

// Reduces RGB, grey or paletted pixels to a single brightness value and packs one bit per pixel
// from any starting bit. The kind chosen by each entry point decides how that brightness is read
// and, in the ordered path, the scale of the thresholds. The ordered path compares each pixel with
// a repeating matrix, while the diffusion path hands a family object to Diffuse and carries its
// errors in the caller's buffer. Both write through BitOut, which has to be flushed at the end of
// each row.
enum MonoSource { kRgb, kGrey, kPaletted };

// The ordered routines: thresholds scaled from the screen's matrix once per
// call; pixel j of row i is set when the threshold at row (phase y + i),
// column (phase x + j) is below its value.
int OrderedMono(MonoSource kind, const RasterContext* context, const DitherScreen* screen,
                int width, int height, uint8_t* target, int targetStride, int targetBit,
                const uint8_t* source, int sourceStride, const RasterPalette* sourcePalette,
                int phaseX, int phaseY) {
  const DitherMatrix* m = DitherScreenMatrix(screen);
  if (!m || (kind == kPaletted && !sourcePalette)) return 0;
  const int side = m->side;
  auto* thresholds =
      static_cast<int16_t*>(RasterAlloc(sizeof(int16_t) * static_cast<size_t>(side * side)));
  if (!thresholds) return 0;
  // Brings the matrix to the scale of the pixel values: RGB and palette brightness is kept times
  // ten (0 to 2550), grey is 0 to 255. With 64 levels the factor is 40 or 4, so cell 10 becomes
  // 400 or 40.
  const int factor = (kind == kGrey ? 256 : 2560) / m->levels;
  for (int k = 0; k < side * side; ++k) thresholds[k] = static_cast<int16_t>(factor * m->cells[k]);
  // Filled and read for paletted sources only.
  int entryValue[256];
  if (kind == kPaletted) {
    const uint8_t* e = Entries(sourcePalette);
    for (int k = 0; k < 256; ++k) entryValue[k] = Lum10(e + 3 * k);
  }
  int result = 1;
  ProgressTracker progress;
  RasterProgressBegin(&progress, context, height > 0 ? static_cast<uint32_t>(height) : 0);
  for (int i = 0; i < height; ++i) {
    if (!RasterProgressTick(&progress)) {
      // Leaves through break, not return, so that the threshold block is still freed below.
      result = 0;
      break;
    }
    // The matrix row grows with i here, and Mod also copes with a negative phase.
    const int16_t* trow = thresholds + Mod(phaseY + i, side) * side;
    int column = Mod(phaseX, side);
    BitOut out(target, targetBit);
    for (int j = 0; j < width; ++j) {
      int value;
      if (kind == kRgb)
        value = Lum10(source + 3 * j);
      else if (kind == kGrey)
        value = source[j];
      else
        value = entryValue[source[j]];
      // The comparison is strict, so a value equal to its threshold leaves the bit clear; black
      // stays clear even on a zero cell.
      out.Put(trow[column] < value);
      // The side comes from the matrix and need not be a power of two, so the column wraps by
      // comparison and not by masking.
      if (++column == side) column = 0;
    }
    // Stores a last partial byte and keeps its bits outside the span. Without it, up to seven
    // pixels at the row's end would be lost.
    out.Flush();
    target += targetStride;
    source += sourceStride;
  }
  RasterFreeBlock(thresholds);
  return result;
}

// The 1-bit diffusion family: one channel, no clamping; at least 128 sets
// the bit and leaves v - 255, else v.
struct MonoDiffusion {
  MonoSource kind;
  const uint8_t* source;
  int sourceStride;
  uint8_t* target;
  int targetStride;
  int targetBit;
  const int* entryValue;
  BitOut out;

  void Source(int j, int* c) {
    // RGB brightness is divided back to 0 to 255, since the cut at 128 and the error step of 255
    // work on that scale.
    if (kind == kRgb)
      c[0] = Lum10(source + 3 * j) / 10;
    else if (kind == kGrey)
      c[0] = source[j];
    else
      c[0] = entryValue[source[j]];
  }
  // Nothing to add: Diffuse has already zeroed the error, so each row starts without one from the
  // side.
  void Start(int*) {}
  void Output(int, const int* v, int* e, bool write) {
    // A value of 200 sets the bit and passes on -55; a value of 100 leaves it clear and passes on
    // 100.
    const bool set = v[0] >= 128;
    if (write) out.Put(set);
    e[0] = set ? v[0] - 255 : v[0];
  }
  void NextRow() {
    // The order matters: the pending bits belong to the old row and must be stored before the
    // writer is replaced, and target must have moved before the new writer is made from it.
    out.Flush();
    source += sourceStride;
    target += targetStride;
    out = BitOut(target, targetBit);
  }
};

int DiffuseMono(MonoSource kind, const RasterContext* context, int16_t* errors, int width,
                int height, uint8_t* target, int targetStride, int targetBit,
                const uint8_t* source, int sourceStride, const RasterPalette* sourcePalette) {
  if (!errors || (kind == kPaletted && !sourcePalette)) return 0;
  int entryValue[256];
  if (kind == kPaletted) {
    const uint8_t* e = Entries(sourcePalette);
    // Divided once here, so the table already holds the 0 to 255 values that Source hands out.
    for (int k = 0; k < 256; ++k) entryValue[k] = Lum10(e + 3 * k) / 10;
  }
  MonoDiffusion f{kind,         source,    sourceStride, target, targetStride,
                  targetBit,    entryValue, BitOut(target, targetBit)};
  // Serpentine must stay off because BitOut can only move forward. Priming is off too, so the
  // first row uses the error buffer just as the caller passed it.
  const DiffuseRule rule{1, false, false};
  int result = Diffuse(context, width, height, errors, rule, f);
  // Writes only if bits are pending. After the last NextRow the writer points one stride beyond
  // the final row with none pending, so that memory is not touched.
  f.out.Flush();
  return result;
}

}  // namespace

DITHER_SPAN(DitherOrderedRgbToMono) {
  return OrderedMono(kRgb, context, screen, width, height, target, targetStride, targetBit,
                     source, sourceStride, sourcePalette, phaseX, phaseY);
}
DITHER_SPAN(DitherOrderedPalettedToMono) {
  return OrderedMono(kPaletted, context, screen, width, height, target, targetStride, targetBit,
                     source, sourceStride, sourcePalette, phaseX, phaseY);
}
DITHER_SPAN(DitherOrderedGreyToMono) {
  return OrderedMono(kGrey, context, screen, width, height, target, targetStride, targetBit,
                     source, sourceStride, sourcePalette, phaseX, phaseY);
}
DITHER_SPAN(DitherDiffuseRgbToMono) {
  return DiffuseMono(kRgb, context, errors, width, height, target, targetStride, targetBit,
                     source, sourceStride, sourcePalette);
}
DITHER_SPAN(DitherDiffusePalettedToMono) {
  return DiffuseMono(kPaletted, context, errors, width, height, target, targetStride, targetBit,
                     source, sourceStride, sourcePalette);
}
// Needs one error row of width + 2 values, like the other two diffusion routines.
DITHER_SPAN(DitherDiffuseGreyToMono) {
  return DiffuseMono(kGrey, context, errors, width, height, target, targetStride, targetBit,
                     source, sourceStride, sourcePalette);
}
