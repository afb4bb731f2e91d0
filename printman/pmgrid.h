// Grid arithmetic shared by the print layout, the imposition plans, the
// layout pages and the preview: cell rectangles of a grid inside an area,
// the N-up grid of a sheet, the rectangle of one layout item, and the
// rebuilding of a layout's cells when the pages per sheet, the repeat mode
// or the sides change.  Rectangles are y-up (top > bottom).
#pragma once

#include "printman/pmlayout.h"

// Rows x columns cells over the area, the top row first, each row left to
// right, into rectangles (when given).  Margins and insets may be null
// (zero).  Returns the cell size; no cells (0 x 0) for a grid without
// columns or rows.
PmSize CellGridRects(PsRect* rectangles, int columns, int rows, const PsRect* area, const PsRect* margins,
                     const PsRect* insets, bool mirrored);

// The N-up grid of a sheet: rows x columns copies of the cell rectangle,
// gaps between them, rows hung from the top of the usable height.
void PrintLayoutGridRects(PsRect* rectangles, const PsRect* page, const PsRect* margins, int ignored,
                          int usableHeight, int columns, int rows, const PsRect* cell, int gapX, int gapY,
                          bool labelLayout, bool mirrored);

// A non-negative item is on the front; item i < 0 is item -i - 1 of the
// back.  *sideOut gets 1 for the front and 0 for the back; *cellOut the
// rectangle of the item's cell-marks item.  An item outside the layout
// gives empty rectangles.
PsRect PrintLayoutItemRect(const PrintLayout* layout, int item, PsRect* cellOut, int* sideOut);
void PrintLayoutGetItemRect(const PrintLayout* layout, int item, PsRect* out);
// Writes the item and its cell-marks item, then the side's marks rectangle.
void PrintLayoutSetItemRect(PrintLayout* layout, int item, const PsRect* rect);
// The union of the side's page rectangles becomes every sheet-marks rectangle.
void PrintLayoutUpdateMarksRect(PrintLayout* layout, bool front);

int PrintLayoutGetPageItems(const PrintLayout* layout);
// Each rebuilds only when the value changes.
void PrintLayoutSetPageItems(PrintLayout* layout, int pageItems);
void PrintLayoutSetRepeat(PrintLayout* layout, bool repeat);
// New rectangles and sequences for n page items a sheet; true when rebuilt.
// A count below 1 or memory short leaves the layout as it was.
bool PrintLayoutRebuildCells(PrintLayout* layout, int pageItems, bool repeat, bool twoSided);
