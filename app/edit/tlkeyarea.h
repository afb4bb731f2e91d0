// The time line's key area: one track band per row with the keys of the
// row's object as marks at their times, a bar from a key to the next one
// wherever the animated values change, and the grid at the label times.
// Keys are selected by clicks and rubber bands, and moved or scaled by
// dragging them along the axis.  The pane owns the row scroll bar (1010)
// and places the time scroll bar (1008).
#pragma once

#include <cstdint>

#include "engine/keys.h"
#include "engine/object.h"
#include "mac/regions.h"
#include "platform/base/windef.h"

// Mark geometry: a 7 x 12 capsule whose left edge lies 2 pixels left of
// the key's x, 3 below the row top; a double mark adds a second 3 pixels to
// the right.  Keys closer than 4 pixels make one cluster; a change bar
// needs the next key more than 6 pixels away.
enum : int32_t {
  kTlClusterGap = 4,
  kTlBarMinGap = 6,
};

int32_t TlRedrawKeys();
// One row of the key area alone, then the time cursor within it; rows -1
// and -2 do nothing.
int32_t TlRedrawKeyRow(int32_t row);
// n > 0 shows earlier rows (content down); scrolls the names too.
int32_t TlScrollRows(int32_t n);
int32_t TlUpdateRowBar();
int32_t TlRowBarScroll(int32_t code);
int32_t TlRowBarThumb(int32_t position);
// The key rectangle KL, 82, KR, B - 18.
int32_t TlKeyAreaRect(RECT* out);
// Inside the key region or the scroll-bar frame.
int32_t TlInKeyArea(int32_t x, int32_t y);

// The key under a point: the key of the row's object whose hit box
// (x - 2 .. x + 5 over the row's 15 pixels) holds the point; null for none.
AnimKey TlKeyAtPoint(int32_t x, int32_t y, int32_t* row);

// The key click (also for tests) and the key drag.
int32_t TlKeyClick(int32_t x, int32_t y, int32_t doubleClick);
int32_t TlDragKeys(int32_t x, int32_t y, AnimKey key, int32_t row);

// What the key area drew last (tests read it; drawing fills it): for each
// drawn mark its left x, row top and whether it is a double mark, and for
// each change bar its ends, row top and pattern.
struct TlDrawnMark {
  int32_t x;
  int32_t top;
  int32_t doubled;
  int32_t selected;
};
struct TlDrawnBar {
  int32_t x0;
  int32_t x1;
  int32_t top;
  int32_t patterned;
};
int32_t TlDrawnMarkCount();
const TlDrawnMark* TlDrawnMarks();
int32_t TlDrawnBarCount();
const TlDrawnBar* TlDrawnBars();

void TlInstallKeyAreaPane();
void TlResetKeyArea();
