// The time line's names column and the column splitter.  The column lists
// the rows, each object's name indented by its depth with a box that
// expands or collapses its children; a click selects the object, a drag
// onto another row links it under a new parent or reorders it.  The
// splitter between the column and the key area changes the column width.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

enum : int32_t {
  kTlCursorDragName = 247,
  kTlCursorSplitter = 1002,
  kTlNameIndent = 10,     // pixels per depth
  kTlNameBoxWidth = 16,   // the expand box before the name
  kTlSplitterMin = 130,   // the drag keeps the splitter 130 from the left
  kTlSplitterMargin = 100,// and 100 from the right
};

int32_t TlRedrawNames();
int32_t TlRedrawNameRow(int32_t row);
// n > 0 moves the content down (earlier rows come into view).
int32_t TlScrollNameRows(int32_t n);
int32_t TlNameRect(int32_t row, RECT* out);
int32_t TlNamesScroll(int32_t code);
int32_t TlNamesThumb(int32_t position);
int32_t TlColumnWidth(int32_t* out);
// The widest name's extent minus the column (the scroll range), at least 0.
int32_t TlNamesScrollRange();
int32_t TlOverSplitter(int32_t x, int32_t y);
int32_t TlInNames(int32_t x, int32_t y);
// The click of the names column and the expand toggle of a row (tests).
int32_t TlNamesClick(int32_t x, int32_t y, int32_t doubleClick);
int32_t TlToggleRow(int32_t row);
int32_t TlSplitterClick(int32_t x, int32_t y);

void TlInstallNamesPanes();
void TlResetNames();
