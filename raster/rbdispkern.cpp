// The display kernels of the view output paths: one call per band turns a
// device-size buffer into indices of the fixed 236- or 16-colour palette or
// into bits.  The error rows belong to the path and live across its bands,
// so a band's last errors reach the next band.  Where a kernel follows the
// rules of a conversion span routine exactly, it calls that routine with
// the phases the display positions need.
#include <cstring>

#include "raster/rbditherrow.h"
#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbview.h"

using namespace dither;

namespace {

// Turns bands of pixels into palette indices or bits by one of three methods. Diffusion adds the
// rounding errors of neighbouring pixels, kept in the caller's int16 rows, before each choice; its
// bands therefore have to run in order with the same rows. Ordered dithering depends on pixel
// position alone, which the phase arguments carry from band to band. Plain quantizing uses
// neither. The diffusion loops draw blue, green and red from small source objects, so one loop
// serves several pixel formats. A result of 0 means a missing argument or stopped progress, and 1
// means the band is done.
int Cube(int r, int g, int b) { return 36 * r + 6 * g + b; }

// A screen on the stack that holds a matrix pointer, for the span
// routines that read their matrix from a screen.
struct MatrixScreen {
  DitherScreen screen;
  const DitherMatrix* matrix;
  explicit MatrixScreen(const DitherMatrix* m) : matrix(m) {
    screen.kind = RASTER_DITHER_BAYER;
    screen.content = DITHER_TABLE_MATRIX;
    // The table field receives the address of the member, not the matrix itself. The object
    // therefore has to outlive the span call, and a copy would still point into the original.
    screen.table = reinterpret_cast<uint8_t*>(&matrix);
  }
};

// The 236-colour diffusion of three channels: the first row of a call
// takes only the error of its left neighbour, the later rows the full rule;
// `greys` clamps first and sends equal values to the grey ramp.
template <class S>
int Diffuse236Rows(const RasterContext* progress, int width, int rows, uint8_t* target,
                   int targetStride, const RasterPalette* fixed, S src, const uint8_t* tables,
                   int16_t* errors, int offset, bool greys) {
  if (!fixed || !tables || !errors) return 0;
  if (width <= 0 || rows <= 0) return 1;
  const uint8_t* entries = RasterPaletteEntries(fixed);
  // Each channel has a row of width + 2 errors, one after the other from the offset on, so 3 *
  // (width + 2) values are needed. At width 4 the channels start at 0, 6 and 12.
  const int n = width + 2;
  int16_t* base = errors + offset;
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, progress, static_cast<uint32_t>(rows));
  int c[3], v[3], e[3];
  for (int i = 0; i < rows; ++i) {
    if (!RasterProgressTick(&tracker)) return 0;
    // The first pixel has no left neighbour, so nothing is carried over from the end of the row
    // before.
    e[0] = e[1] = e[2] = 0;
    for (int j = 0; j < width; ++j) {
      src.Get(j, c);
      for (int ch = 0; ch < 3; ++ch) {
        int16_t* row = base + ch * n;
        // Slot k holds the error of pixel k - 1 in the row above, so row[j], row[j + 1] and row[j
        // + 2] are upper left, above and upper right, weighted 1, 5 and 3; the left neighbour
        // weighs 7. With value 100 and left error 8 the first row gives (1600 + 56) / 16 = 103.
        // For the last pixel slot width + 1 is read, which this loop never writes, so the caller
        // has to initialise it.
        if (i == 0)
          v[ch] = (16 * c[ch] + 7 * e[ch]) / 16;
        else
          v[ch] = (16 * c[ch] + 7 * e[ch] + row[j] + 5 * row[j + 1] + 3 * row[j + 2]) / 16;
        // Stores the left neighbour's error, not this pixel's. Slot j has just been read for the
        // last time in this row, so overwriting it any earlier would lose the upper left error.
        row[j] = static_cast<int16_t>(e[ch]);
      }
      // The clamped values serve as table indices; diffused errors can push v below 0 or above
      // 255.
      const int b = Clamp255(v[0]), g = Clamp255(v[1]), r = Clamp255(v[2]);
      int index;
      // The tables lie in blocks of 256 bytes: red, green and blue parts that add up to an index,
      // then at 768 the finished index of each grey level.
      if (greys && b == g && g == r)
        index = tables[768 + r];
      else
        index = tables[r] + tables[256 + g] + tables[512 + b];
      target[j] = static_cast<uint8_t>(index);
      const uint8_t* p = entries + 3 * index;
      // With greys the error is taken from the clamped value, so any excess is dropped; otherwise
      // it is passed on. A v of 270 that meets an entry of 255 leaves 0 in the first case and 15
      // in the second.
      if (greys) {
        e[0] = b - p[0];
        e[1] = g - p[1];
        e[2] = r - p[2];
      } else {
        for (int ch = 0; ch < 3; ++ch) e[ch] = v[ch] - p[ch];
      }
    }
    // Errors are stored one column late, so the last pixel's is still pending when the loop ends.
    for (int ch = 0; ch < 3; ++ch) base[ch * n + width] = static_cast<int16_t>(e[ch]);
    src.Next();
    target += targetStride;
  }
  return 1;
}

// The 16-colour diffusion through the nearest entry by squared distance.
// The choice reads the table of squares with the values held to 0-255 (an
// unclamped value would index past the table); the error keeps the
// unclamped value.
template <class S>
struct Nearest16 {
  S src;
  uint8_t* target;
  int targetStride;
  const uint8_t* entries;
  const int32_t* squares;
  NibbleOut out;

  void Source(int j, int* c) { src.Get(j, c); }
  void Start(int*) {}
  // Called by Diffuse for each pixel. The value array is blue first like the palette entries,
  // while the nearest search takes red first.
  void Output(int, const int* v, int* e, bool) {
    const int index =
        RasterNearestVgaIndexTable(squares, Clamp255(v[2]), Clamp255(v[1]), Clamp255(v[0]));
    out.Put(static_cast<unsigned>(index));
    const uint8_t* p = entries + 3 * index;
    for (int ch = 0; ch < 3; ++ch) e[ch] = v[ch] - p[ch];
  }
  void NextRow() {
    src.Next();
    target += targetStride;
    // The nibble writer keeps its own position, so each row needs a new one starting at the first
    // nibble of the new target row.
    out = NibbleOut(target, 0);
  }
};

template <class S>
int DiffuseTo16Nearest(const RasterContext* progress, int width, int rows, uint8_t* target,
                       int targetStride, const RasterPalette* fixed, S src, int16_t* errors) {
  if (!fixed || !errors) return 0;
  int32_t table[511];
  // The squares live in this stack frame and the functor holds just a pointer to them, which is
  // enough because Diffuse finishes before the frame goes.
  const int32_t* squares = RasterFillSquareTable(table);
  Nearest16<S> f{src, target, targetStride, RasterPaletteEntries(fixed), squares,
                 NibbleOut(target, 0)};
  return Diffuse(progress, width, rows, errors, DiffuseRule{3, false, false}, f);
}

// Sources read from the band's top row down.
template <class S>
S TopDown(S src, int rows) {
  // Moves to the last stored row and negates the stride: 4 rows of stride 100 start at +300 and
  // step by -100. The rows count has to be at least 1, which the callers test first. The source is
  // a copy, so the caller's stays as it was.
  src.row += static_cast<ptrdiff_t>(rows - 1) * src.stride;
  src.stride = -src.stride;
  return src;
}

}  // namespace

// Grey needs a single error channel. The screen argument is the same table block that
// Diffuse236Rows reads, of which only the grey part from 768 on is used.
int RasterDitherGreyTo236Diffused(const RasterContext* progress, int width, int rows,
                                  uint8_t* target, int targetStride, const RasterPalette* fixed,
                                  const uint8_t* source, int sourceStride, const uint8_t* screen,
                                  int16_t* errors) {
  if (!fixed || !screen || !errors) return 0;
  const uint8_t* entries = RasterPaletteEntries(fixed);
  // Holds the callbacks that Diffuse runs per pixel and per row.
  struct Grey {
    const uint8_t* source;
    int sourceStride;
    uint8_t* target;
    int targetStride;
    const uint8_t* tables;
    const uint8_t* entries;
    void Source(int j, int* c) { c[0] = source[j]; }
    void Start(int*) {}
    void Output(int j, const int* v, int* e, bool) {
      const int index = tables[768 + Clamp255(v[0])];
      target[j] = static_cast<uint8_t>(index);
      // The error is measured against the red byte of the chosen entry and from the unclamped
      // value, so an excess over 255 still reaches the neighbours.
      e[0] = v[0] - entries[3 * index + 2];
    }
    void NextRow() {
      source += sourceStride;
      target += targetStride;
    }
  } f{source, sourceStride, target, targetStride, screen, entries};
  return Diffuse(progress, width, rows, errors, DiffuseRule{1, false, false}, f);
}

// The offset selects where the three error rows begin within the array. Without the grey rule just
// the first 768 bytes of the tables are read.
int RasterDitherRgbTo236Diffused(const RasterContext* progress, int width, int rows,
                                 uint8_t* target, int targetStride, const RasterPalette* fixed,
                                 const uint8_t* source, int sourceStride, const uint8_t* screen,
                                 int16_t* errors, int errorOffset) {
  return Diffuse236Rows(progress, width, rows, target, targetStride, fixed,
                        RgbSource{source, sourceStride}, screen, errors, errorOffset, false);
}

// Same as RasterDitherRgbTo236Diffused, except that equal channels go to the grey ramp, so the
// tables need all 1024 bytes.
int RasterDitherRgbTo236DiffusedGreys(const RasterContext* progress, int width, int rows,
                                      uint8_t* target, int targetStride,
                                      const RasterPalette* fixed, const uint8_t* source,
                                      int sourceStride, const uint8_t* screen, int16_t* errors,
                                      int errorOffset) {
  return Diffuse236Rows(progress, width, rows, target, targetStride, fixed,
                        RgbSource{source, sourceStride}, screen, errors, errorOffset, true);
}

int RasterDitherRgbTo236Ordered(const RasterContext* progress, int width, int rows,
                                uint8_t* target, int targetStride, const uint8_t* source,
                                int sourceStride, int phaseX, int phaseY, const uint8_t* screen) {
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, progress, rows > 0 ? static_cast<uint32_t>(rows) : 0);
  for (int i = 0; i < rows; ++i) {
    if (!RasterProgressTick(&tracker)) return 0;
    // Row phases count down through the band: with phaseY 0 and 8 rows the first row has phase 7
    // and the last phase 0.
    const int y = phaseY + rows - 1 - i;
    for (int j = 0; j < width; ++j) {
      const uint8_t* p = source + 3 * j;
      const int x = phaseX + j;
      // Greys skip the prepared screen, which yields cube colours only. With no screen, all pixels
      // take the computed index.
      if (screen && !(p[0] == p[1] && p[1] == p[2])) {
        // The screen is an 8 by 8 pattern of 256-byte level tables, 16384 bytes in all. Position x
        // = 3, y = 9 selects 1 * 2048 + 3 * 256 = 2816.
        const uint8_t* cell = screen + Mod(y, 8) * 2048 + Mod(x, 8) * 256;
        // The cell bytes have to be levels 0 to 5 for the sum to stay within the cube's indices 0
        // to 215.
        target[j] = static_cast<uint8_t>(Cube(cell[p[2]], cell[p[1]], cell[p[0]]));
      } else {
        target[j] = static_cast<uint8_t>(DitherFixed236IndexAt(p[2], p[1], p[0], x, y));
      }
    }
    source += sourceStride;
    target += targetStride;
  }
  return 1;
}

int RasterQuantizeRgbTo236(const RasterContext* progress, int width, int rows, uint8_t* target,
                           int targetStride, const uint8_t* source, int sourceStride) {
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, progress, rows > 0 ? static_cast<uint32_t>(rows) : 0);
  for (int i = 0; i < rows; ++i) {
    if (!RasterProgressTick(&tracker)) return 0;
    for (int j = 0; j < width; ++j) {
      const uint8_t* p = source + 3 * j;
      // Dividing by 43 maps 0-255 to the six levels 0-5, since 255 / 43 = 5. Red 255, green 128,
      // blue 0 gives 36 * 5 + 6 * 2 + 0 = 192.
      target[j] = static_cast<uint8_t>(Cube(p[2] / 43, p[1] / 43, p[0] / 43));
    }
    source += sourceStride;
    target += targetStride;
  }
  return 1;
}

int RasterDitherGreyTo236Ordered(const RasterContext* progress, int width, int rows,
                                 uint8_t* target, int targetStride, const uint8_t* source,
                                 int sourceStride, int phaseX, int phaseY) {
  ProgressTracker tracker;
  RasterProgressBegin(&tracker, progress, rows > 0 ? static_cast<uint32_t>(rows) : 0);
  for (int i = 0; i < rows; ++i) {
    if (!RasterProgressTick(&tracker)) return 0;
    // The same downward row count as in RasterDitherRgbTo236Ordered, so grey and colour areas
    // share one pattern.
    const int y = phaseY + rows - 1 - i;
    for (int j = 0; j < width; ++j)
      target[j] = static_cast<uint8_t>(
          DitherFixed236IndexAt(source[j], source[j], source[j], phaseX + j, y));
    source += sourceStride;
    target += targetStride;
  }
  return 1;
}

// Diffusion needs neither screen nor phase, so those arguments are null and 0; the caller's error
// row takes the place of the screen.
int RasterDitherRgbToMonoDiffused(const RasterContext* progress, int width, int rows,
                                  uint8_t* target, int targetStride, int bitOffset,
                                  const uint8_t* source, int sourceStride, int16_t* errors) {
  return DitherDiffuseRgbToMono(progress, nullptr, errors, width, rows, target, targetStride,
                                nullptr, bitOffset, source, sourceStride, nullptr, 0, 0);
}

// As for RGB, with the palette passed along to give the source's indices their colours.
int RasterDitherPalettedToMonoDiffused(const RasterContext* progress, int width, int rows,
                                       uint8_t* target, int targetStride, int bitOffset,
                                       const uint8_t* source, int sourceStride,
                                       const RasterPalette* palette, int16_t* errors) {
  return DitherDiffusePalettedToMono(progress, nullptr, errors, width, rows, target,
                                     targetStride, nullptr, bitOffset, source, sourceStride,
                                     palette, 0, 0);
}

int RasterDitherGreyToMonoDiffused(const RasterContext* progress, int width, int rows,
                                   uint8_t* target, int targetStride, int bitOffset,
                                   const uint8_t* source, int sourceStride, int16_t* errors) {
  return DitherDiffuseGreyToMono(progress, nullptr, errors, width, rows, target, targetStride,
                                 nullptr, bitOffset, source, sourceStride, nullptr, 0, 0);
}

// The ordered 1-bit kernels: column bit offset + phase x + j, row phase y +
// first row + i; the first-row argument also skips that many target rows.
int RasterDitherRgbToMonoOrdered(const RasterContext* progress, int width, int rows,
                                 uint8_t* target, int targetStride, int bitOffset, int firstRow,
                                 const uint8_t* source, int sourceStride, int phaseX, int phaseY,
                                 const DitherMatrix* matrix) {
  // Has to be a named local: the screen handed to the span routine points back into it.
  MatrixScreen s(matrix);
  // Target and phase advance together, but the source does not, so it has to point at the first
  // row to convert. With firstRow 2, stride 100 and phaseY 5, output starts at +200 with row phase
  // 7. Bit offset 3 and phaseX 4 give the first pixel column phase 7.
  return DitherOrderedRgbToMono(progress, &s.screen, nullptr, width, rows,
                                target + static_cast<ptrdiff_t>(firstRow) * targetStride,
                                targetStride, nullptr, bitOffset, source, sourceStride, nullptr,
                                bitOffset + phaseX, phaseY + firstRow);
}

int RasterDitherPalettedToMonoOrdered(const RasterContext* progress, int width, int rows,
                                      uint8_t* target, int targetStride, int bitOffset,
                                      int firstRow, const uint8_t* source, int sourceStride,
                                      const RasterPalette* palette, int phaseX, int phaseY,
                                      const DitherMatrix* matrix) {
  MatrixScreen s(matrix);
  // The palette fills the slot that is null for RGB and grey; the phases are formed in the same
  // way.
  return DitherOrderedPalettedToMono(progress, &s.screen, nullptr, width, rows,
                                     target + static_cast<ptrdiff_t>(firstRow) * targetStride,
                                     targetStride, nullptr, bitOffset, source, sourceStride,
                                     palette, bitOffset + phaseX, phaseY + firstRow);
}

int RasterDitherGreyToMonoOrdered(const RasterContext* progress, int width, int rows,
                                  uint8_t* target, int targetStride, int bitOffset, int firstRow,
                                  const uint8_t* source, int sourceStride, int phaseX, int phaseY,
                                  const DitherMatrix* matrix) {
  MatrixScreen s(matrix);
  // No error row is passed, since ordered dithering carries nothing from pixel to pixel.
  return DitherOrderedGreyToMono(progress, &s.screen, nullptr, width, rows,
                                 target + static_cast<ptrdiff_t>(firstRow) * targetStride,
                                 targetStride, nullptr, bitOffset, source, sourceStride, nullptr,
                                 bitOffset + phaseX, phaseY + firstRow);
}

// The ordered 16-colour kernels: pixel j of row i at column phase x + j and
// row phase y + rows - 1 - i, the span routines' decomposition.
int RasterDitherRgbTo16Ordered(const RasterContext* progress, int width, int rows,
                               uint8_t* target, int targetStride, const uint8_t* source,
                               int sourceStride, int phaseX, int phaseY) {
  // The span routine is given the phase of the first row and counts down from it. With phaseY 10
  // and 4 rows that is 13, and the last row gets 10.
  return DitherOrderedRgbToFixed16(progress, nullptr, nullptr, width, rows, target, targetStride,
                                   nullptr, 0, source, sourceStride, nullptr, phaseX,
                                   phaseY + rows - 1);
}

int RasterDitherGreyTo16Ordered(const RasterContext* progress, int width, int rows,
                                uint8_t* target, int targetStride, const uint8_t* source,
                                int sourceStride, int phaseX, int phaseY) {
  return DitherOrderedGreyToFixed16(progress, nullptr, nullptr, width, rows, target, targetStride,
                                    nullptr, 0, source, sourceStride, nullptr, phaseX,
                                    phaseY + rows - 1);
}

int RasterDitherPalettedTo16Ordered(const RasterContext* progress, int width, int rows,
                                    uint8_t* target, int targetStride, const uint8_t* source,
                                    int sourceStride, const RasterPalette* palette, int phaseX,
                                    int phaseY) {
  // Tested here, before the span routine gets the palette, so a missing one is reported as 0.
  if (!palette) return 0;
  return DitherOrderedPalettedToFixed16(progress, nullptr, nullptr, width, rows, target,
                                        targetStride, nullptr, 0, source, sourceStride, palette,
                                        phaseX, phaseY + rows - 1);
}

// Works through the rows in stored order, unlike the grey and paletted versions below, which begin
// at the last stored row.
int RasterDitherRgbTo16Diffused(const RasterContext* progress, int width, int rows,
                                uint8_t* target, int targetStride, const RasterPalette* fixed,
                                const uint8_t* source, int sourceStride, int16_t* errors) {
  return DiffuseTo16Nearest(progress, width, rows, target, targetStride, fixed,
                            RgbSource{source, sourceStride}, errors);
}

int RasterDitherGreyTo16Diffused(const RasterContext* progress, int width, int rows,
                                 uint8_t* target, int targetStride, const RasterPalette* fixed,
                                 const uint8_t* source, int sourceStride, int16_t* errors) {
  // Has to come before the pointer arithmetic, as rows - 1 would otherwise lead in front of both
  // buffers.
  if (rows <= 0) return 1;
  // Source and target are turned round together, so each row still lands in its own place and just
  // the direction of the diffusion changes. With 3 rows and a target stride of 40, writing starts
  // at +80 and steps by -40.
  return DiffuseTo16Nearest(progress, width, rows,
                            target + static_cast<ptrdiff_t>(rows - 1) * targetStride,
                            -targetStride, fixed, TopDown(GreySource{source, sourceStride}, rows),
                            errors);
}

int RasterDitherPalettedTo16Diffused(const RasterContext* progress, int width, int rows,
                                     uint8_t* target, int targetStride,
                                     const RasterPalette* fixed, const uint8_t* source,
                                     int sourceStride, const RasterPalette* palette,
                                     int16_t* errors) {
  // The palette test comes first, so a missing palette gives 0 even for an empty band, and Entries
  // is not reached without one.
  if (!palette) return 0;
  if (rows <= 0) return 1;
  // The same reversal as in RasterDitherGreyTo16Diffused. Two palettes are at work: palette gives
  // the source pixels their colours, fixed supplies the entries that the errors are measured
  // against.
  return DiffuseTo16Nearest(
      progress, width, rows, target + static_cast<ptrdiff_t>(rows - 1) * targetStride,
      -targetStride, fixed,
      TopDown(PalettedSource{source, sourceStride, Entries(palette)}, rows), errors);
}
