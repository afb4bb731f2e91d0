/*
 * Turns raw property items into a checked rectangle or state, with no X calls and no state kept
 * between calls.
 */
#include "platform/x11/wmprops.h"

bool X11WorkAreaFromItems(const long* items, size_t count, long desktop, long screenWidth, long screenHeight,
                          RECT* area) {
  if (!items || count < 4) return false;
  const size_t desktops = count / 4;
  // With 9 items there are two whole entries: desktop 1 starts at item 4, desktop 2 falls back to
  // item 0.
  const size_t at = desktop >= 0 && size_t(desktop) < desktops ? size_t(desktop) * 4 : 0;
  const long x = items[at], y = items[at + 1], cx = items[at + 2], cy = items[at + 3];
  // Each side checked on its own, so that no sum can overflow.
  if (x < 0 || y < 0 || cx <= 0 || cy <= 0 || x >= screenWidth || y >= screenHeight || cx > screenWidth - x ||
      cy > screenHeight - y)
    return false;
  *area = RECT{LONG(x), LONG(y), LONG(x + cx), LONG(y + cy)};
  // Only this path writes `area`; after false it is unchanged.
  return true;
}

long X11WmStateFromItems(const long* items, size_t count) {
  if (!items || count < 1) return -1;
  const long state = items[0];
  // A 2 also gives -1.
  return state == 0 || state == 1 || state == 3 ? state : -1;
}
