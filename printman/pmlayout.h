// The print layout: for every sheet a job prints, which page goes into
// which cell, turned by how much, and where the marks of each cell and of
// the sheet go.  The print loop walks it sheet by sheet and item by item;
// the preview walks it backwards too.  Built from a parameter record filled
// from the job, around the cells of the job's imposition (pmimpose.h).
//
// Items of one sheet: the page cells first (n per grid cell of the N-up
// grid, grid cell by grid cell), then one cell-marks item per grid cell,
// last the sheet-marks item.  Sequence entries hold a page-list index, or
// one of the values below.
#pragma once

#include <cstdint>

#include "printman/printjob.h"

enum : int32_t {
  PL_EMPTY = -5,        // an empty cell
  PL_CELLMARKS = -15,   // the marks of one grid cell
  PL_SHEETMARKS = -20,  // the marks of the sheet
};

// PrintLayout::flags
enum : uint32_t {
  PL_REPEAT = 0x1,       // every grid cell shows the same pages
  PL_PRINTERDUPLEX = 0x2,  // the printer prints both sides itself
  PL_COLLATE = 0x4,
};

struct PlEntry {
  int32_t page;      // page-list index or PL_EMPTY, PL_CELLMARKS, PL_SHEETMARKS
  int32_t rotation;  // 0 or 180
};

struct PmSize {
  int32_t width, height;
};

struct PrintLayout {
  int32_t copies;  // copies the layout makes itself (1 when the driver makes them)
  uint32_t flags;
  int32_t twoSided;
  int32_t jobWideRects;  // the front rectangles hold one per item of the whole job
  PsRect sheet;          // the physical page, centred
  int32_t itemCounter;
  int32_t currentSheet;  // -1 before the first sheet
  int32_t copyCounter;
  int32_t side;  // 0 front, 1 back
  int32_t sheetCount;
  int32_t itemsPerSheet;
  PmSize imposedSize;
  int32_t totalItems;
  PsRect* frontRects;
  PsRect* backRects;
  PlEntry* frontSeq;
  PlEntry* backSeq;
  PsRect printedArea;
  int32_t pageCount;
  int32_t pageItemsPerSheet;
  // Entries of the four arrays, so that every index into them is checked
  // and a copy knows what to duplicate.
  int32_t frontRectCount, backRectCount, frontSeqCount, backSeqCount;
};

// One cell of a custom imposition's table: the page's position within its
// group (from 1; anything else is an empty cell) and its rotation.
struct PlCustomCell {
  int32_t position;
  int32_t rotation;
};

struct PrintLayoutParams {
  PsRect margins;  // left, top, right, bottom
  PsRect physical;
  int32_t gapX, gapY;
  int32_t columns, rows;
  int32_t copies;
  int32_t nupRepeat;
  int32_t printerTwoSided;
  int32_t collate;
  int32_t reserved1;
  int32_t impositionKind;
  int32_t cellsAcross, cellsDown;
  int32_t word1, word2, singleSided;
  int32_t tiling;
  int32_t requestValue;
  int32_t impositionGapX;
  PsRect insets;  // the custom horizontal and vertical gaps in right and bottom
  PsRect pageRect;
  int32_t pageCount;
  int32_t reserved2;
  int32_t autoMargins;
  int32_t jobValue;
  int32_t reserved3;
  int32_t impositionGapY;
  const PlCustomCell* customFront;
  const PlCustomCell* customBack;
  int32_t labelLayout;
};

// Imposition kinds (PrintLayoutParams::impositionKind).
enum : int32_t {
  IMP_ONEUP = 1,
  IMP_TWOACROSS = 2,
  IMP_TWOSTACKED = 3,
  IMP_CARDA = 4,
  IMP_CARDB = 5,
  IMP_THREEACROSS = 6,
  IMP_CALLER = 8,  // the layout built by the caller stays
  IMP_CUSTOM = 9,
};

// Largest N-up grid side and imposition grid side the builder takes; a
// count outside 1 .. the largest is taken as 1.
constexpr int32_t kPlMaxGridSide = 64;
constexpr int32_t kPlMaxCellSide = 32;
inline int32_t PlGridSide(int32_t count, int32_t largest) { return count >= 1 && count <= largest ? count : 1; }
// Most items one layout holds; a job that would need more builds nothing.
constexpr int64_t kPlMaxItems = 1 << 20;

PrintLayout* PrintLayoutAlloc();
void PrintLayoutFree(PrintLayout* layout);
// The destination's arrays are released and replaced by duplicates of the
// source's; false (destination emptied) when memory is short.
bool PrintLayoutCopy(PrintLayout* destination, const PrintLayout* source);

void PrintLayoutParamsFromJob(PrintLayoutParams* params, PrintJob* job);
// 0 for a layout kind it does not know (tiling takes any kind).
int PrintLayoutSetKind(PrintLayoutParams* params, int layoutKind, int rows, int columns);
// 1 on success; 0 when memory is short (the layout is then left empty).
int PrintLayoutBuild(PrintLayout* layout, const PrintLayoutParams* params);

// True while a sheet is left.
bool PrintLayoutNextSheet(PrintLayout* layout, LayoutPass* pass);
// True at the first sheet.
bool PrintLayoutPrevSheet(PrintLayout* layout, LayoutPass* pass);
// False after the last item of the sheet (the counter restarts).
bool PrintLayoutNextItem(PrintLayout* layout, LayoutItem* item);

// Which outer edges the cell-marks item just given lies on: 0x80 first row,
// 0x200 last row, 0x400 first column, 0x100 last column.
uint32_t PrintLayoutCellFlags(const PrintLayout* layout, int rows, int columns);
int PrintLayoutGapSize(int fallback, int count, int size, int length);

// The size of one imposed page of the job's layout kind.
PmSize PmImposedPageSize(const PrintJob* job);
// Margins that centre the job's N-up grid on the sheet.
void PmComputeNupMargins(PrintJob* job);

// The job's layout made again from the job (kind 9 keeps a layout the
// caller built) and its first sheet stepped into the job's layout pass.
void PmRebuildLayout(PrintJob* job);
