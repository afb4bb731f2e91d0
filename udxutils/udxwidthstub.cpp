// Stand-in for the outline stroker's width measure until the stroker is
// part of this library (it replaces this file): the plain width, 0 for no
// outline.
#include "gdiutils/gdufill.h"

int32_t UdxOutlineWidth(const OutlineRecord* outline) {
  if (!outline || (outline->flags & 7) == OUTLINE_NONE) return 0;
  return outline->width;
}
