// Fitting top-level windows into the work area: a window put back where it
// was on a larger screen, or a dialog bigger than the room beside the
// panels, keeps its caption and its edges where the user can reach them.
#include <algorithm>

#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"

RECT UserFitToWorkArea(const RECT& rect, BOOL sizable) {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int workWidth = std::max(1, int(work.right - work.left)), workHeight = std::max(1, int(work.bottom - work.top));
  int width = std::max(0, int(rect.right - rect.left)), height = std::max(0, int(rect.bottom - rect.top));
  // A window the user can size is made as small as the area; another
  // keeps its size and shows its top-left part, the caption among it.
  if (sizable) {
    width = std::min(width, workWidth);
    height = std::min(height, workHeight);
  }
  int x = rect.left, y = rect.top;
  x = std::max(int(work.left), std::min(x, int(work.right) - width));
  y = std::max(int(work.top), std::min(y, int(work.bottom) - height));
  return RECT{x, y, x + width, y + height};
}
