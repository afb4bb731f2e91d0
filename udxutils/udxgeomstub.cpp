// Stand-ins for the shape geometry until its library part lands: the
// rectangle path is built; rounded, rotated rectangles and ellipses are
// not drawn yet (202).
#include "udxutils/udxgeom.h"

// Turns a rectangle into a closed path of five points, the fifth repeating the first, and finds
// the box around a set of points. The caller owns the arrays: points needs room for five entries,
// and types may be null when they are not wanted.
int32_t UdxRectToPath(int32_t left, int32_t top, int32_t right, int32_t bottom, POINT* points, BYTE* types) {
  points[0] = POINT{left, top};
  points[1] = POINT{right, top};
  points[2] = POINT{right, bottom};
  points[3] = POINT{left, bottom};
  points[4] = POINT{left, top};
  if (types) {
    types[0] = 0x0C;
    types[1] = types[2] = types[3] = 0x44;
    types[4] = 0x48;
  }
  return 1;
}

int32_t UdxDrawRectangleAsPath(UdxDevice*, const UdxStyle*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               const RECT*, RECT*) {
  return UDX_E_NO_DEVICE;
}

int32_t UdxDrawEllipseAsPath(UdxDevice*, const UdxStyle*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                             int32_t, int32_t, const RECT*, RECT*) {
  return UDX_E_NO_DEVICE;
}

// Reads the first point unconditionally, so count must be at least 1. Top is the largest y: (0,0),
// (10,5), (-3,2) give left -3, top 5, right 10, bottom 0.
void UdxPointsBounds(const POINT* points, int32_t count, RECT* out) {
  RECT r{points[0].x, points[0].y, points[0].x, points[0].y};
  for (int32_t i = 1; i < count; ++i) {
    if (points[i].x < r.left) r.left = points[i].x;
    if (points[i].x > r.right) r.right = points[i].x;
    if (points[i].y > r.top) r.top = points[i].y;
    if (points[i].y < r.bottom) r.bottom = points[i].y;
  }
  *out = r;
}
