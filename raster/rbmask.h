// RunMask: a one-bit clip mask stored as runs per row.
//
// Row records follow each other from row 0: a 32-bit length in bytes (the
// field included, 4 + 2 x runs), then 16-bit run lengths that alternate
// clear and set, starting with a clear run (which may be 0).  A run never
// exceeds 65,528 pixels; a longer stretch is written as 65,528, a run of 0
// of the other kind, and the rest.  The runs of a row never pass its width;
// pixels after the last run are clear (an empty row is one clear run of 0).
// All numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/rbtypes.h"

constexpr int kRunMaskMaxRun = 65528;
constexpr int kRunMaskMaxHeight = 65535;

struct RunMask {
  int32_t width;
  int32_t height;    // at most 65,535
  int32_t reserved;
  uint32_t dataSize; // bytes allocated for the row records
  uint8_t* data;     // separate block, or null: a mask without data is absent
};

// A mask whose rows are all empty; returned without data when the rows
// cannot be allocated.  Null for a negative width, a height outside
// 0..65,535 or no memory for the header.
RunMask* RasterCreateRunMask(int width, int height);
// Frees the data and the header.  Null accepted.  Returns 1.
int RasterFreeRunMask(RunMask* mask);
// Replaces the rows by empty ones (6 bytes each).  0, keeping the old rows,
// when memory runs out.
int RasterClearRunMask(RunMask* mask);
// A copy with its own data.  Null on failure.
RunMask* RasterCopyRunMask(const RunMask* mask);
// Re-encode the mask from height rows of width pixels, rows stride bytes
// apart starting with row 0: from 1-bit rows (most significant bit first,
// set bits become set runs) or from 8-bit rows (a value of at least the
// threshold's low byte is set).  0, keeping the old rows, when memory runs
// out.
int RasterRunMaskFromBits(RunMask* mask, const uint8_t* rows, ptrdiff_t stride);
int RasterRunMaskFromPlane(RunMask* mask, const uint8_t* rows, ptrdiff_t stride, int threshold);
// A new mask from a one-bit bitmap; null for another type or on failure.
RunMask* RasterRunMaskFromMono(const RasterBitmap* bitmap);
// A new one-bit bitmap whose set bits are the mask's set pixels.
RasterBitmap* RasterMonoFromRunMask(const RunMask* mask);
// Combines two masks with a raster operation through one-bit bitmaps and
// the blit engine; the target keeps its rows when a step fails (0).
int RasterBlitRunMask(RunMask* target, int x, int y, int width, int height, const RunMask* source,
                      int sourceX, int sourceY, int operation);

// Checks row records read from outside: height records, each at least 6
// bytes, an even length, inside the data, with runs that do not pass the
// width.  1 when the data can be walked safely, else 0.
int RasterCheckRunMaskData(int width, int height, const uint8_t* data, size_t size);
// A new mask over a checked copy of stored row records (size bytes, spare
// bytes at the end allowed).  Null when the records do not check out.
RunMask* RasterLoadRunMask(int width, int height, const uint8_t* data, size_t size);

// Record of a row, found by walking from row 0; null for a row outside the
// mask or a mask without data.
const uint8_t* RasterRunMaskRow(const RunMask* mask, int row);
// Length in bytes of a row record, and its number of runs.
inline uint32_t RasterRunMaskRecordLength(const uint8_t* record) {
  return static_cast<uint32_t>(record[0]) | (static_cast<uint32_t>(record[1]) << 8) |
         (static_cast<uint32_t>(record[2]) << 16) | (static_cast<uint32_t>(record[3]) << 24);
}
inline int RasterRunMaskRunCount(const uint8_t* record) {
  return static_cast<int>((RasterRunMaskRecordLength(record) - 4) / 2);
}
inline int RasterRunMaskRun(const uint8_t* record, int index) {
  const uint8_t* p = record + 4 + 2 * index;
  return p[0] | (p[1] << 8);
}
// The first set run of a row that ends after x: its start, length and run
// index (1, 3, 5, ...); -1 when there is none.
int RasterRunMaskFindRun(const uint8_t* record, int x, int* start, int* length);
// The set run after run `index`: the distance from that run's start to the
// next one's, its length and its index; -1 when there is none.
int RasterRunMaskNextRun(const uint8_t* record, int* distance, int* length, int index);
// True when pixel (x, y) lies in a set run.
bool RasterRunMaskTest(const RunMask* mask, int x, int y);
bool RasterRunMaskContains(const RunMask* mask, int x, int y);
// The rectangle around all set pixels: 1, or 0 with (0, 0, -1, 0) when there
// are none.
int RasterRunMaskBounds(RasterRect* rect, const RunMask* mask);
// The same, 0 unless the rectangle, the mask and its data are present.
int RasterGetRunMaskBounds(RasterRect* rect, const RunMask* mask);
// The rectangle around the set bits of a one-bit bitmap (the bits of each
// row's last byte beyond the width are cleared first and do not count):
// 1, or 0 with (0, 0, -1, 0) when there are none or the type is not 6.
int RasterMonoBounds(RasterRect* rect, RasterBitmap* bitmap);
