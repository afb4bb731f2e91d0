// Imposition plans: the cells of one imposed page (one side of a sheet
// before the N-up grid) and, for every cell of every imposed page, which
// page of the job goes there and whether it is turned by 180 degrees.
#pragma once

#include "printman/pmlayout.h"

struct ImposePlan {
  int32_t pageCount;  // imposed pages (one side each)
  int32_t twoSided;
  int32_t cells;      // cells of one imposed page
  PmSize imposedSize; // the cell size
  int32_t slots;      // cells x page count
  PsRect* frontCells;
  PsRect* backCells;
  PlEntry* frontTable;
  PlEntry* backTable;
};

ImposePlan* ImposePlanAlloc();
void ImposePlanFree(ImposePlan* plan);
// Builds the plan of the parameters' imposition kind over the area; a kind
// without a plan (7, 8, unknown) builds nothing.  A plan is never built
// more than once: the plan's old arrays are released first.
void ImposeBuildPlan(ImposePlan* plan, const PsRect* area, const PrintLayoutParams* params);
PmSize ImposedPlanSize(const PrintLayoutParams* params);
// A one-sided layout of 4 sheets of one item that tiles the first page in
// two by two.  False when memory is short.
bool ImposeFourTileLayout(PrintLayout* layout, const PrintLayoutParams* params);

// The custom imposition of a job: a grid of cells, each with a page
// position within its group and a rotation, on the front and, when two-
// sided, on the back.
struct CustomLayout {
  int32_t columns, rows;
  PlCustomCell* front;  // columns x rows, row by row from the top left
  PlCustomCell* back;   // two-sided only
  int32_t twoSided;
  int32_t gapX, gapY;
};

constexpr int32_t kCustomMaxSide = 32;
constexpr int32_t kCustomMaxGap = 457200000;

CustomLayout* CustomLayoutCreate();
void CustomLayoutFree(CustomLayout* layout);
CustomLayout* CustomLayoutDuplicate(const CustomLayout* source);
// Reads the saved imposition of that name from halvoprn.ini.  Every value
// is held to the dialog's ranges (1 to 32 columns and rows, gaps 0 to
// 457,200,000, positions 1 to twice the cells, rotations 0 or 180; anything
// else an empty upright cell), and lists shorter than the grid leave empty
// cells.  False when no imposition of that name is saved.
bool CustomLayoutLoad(CustomLayout* layout, const char* name);
// Writes it under that name; false when it has no grid or the name is no
// valid section name (PmIniSectionNameValid).
bool CustomLayoutSave(const CustomLayout* layout, const char* name);
// Hands the custom columns, rows, gaps, single-sided flag and cell tables
// to the layout parameters.
void CustomLayoutToParams(const CustomLayout* layout, PrintLayoutParams* params);
