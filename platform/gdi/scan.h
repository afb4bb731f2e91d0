// Scan conversion of shapes into pixel spans.  Coordinates are pixel
// edges: pixel (x, y) covers [x, x + 1) x [y, y + 1) and is inside a shape
// when its centre is.
#pragma once

#include <vector>

#include "platform/gdi/region.h"

namespace gdi {

struct PointF {
  double x;
  double y;
};

typedef std::vector<PointF> Contour;

// The rows a caller needs; shapes are cut to them (and to 2^27 either way,
// the coordinate range the platform keeps).
struct RowLimit {
  int top = -(1 << 27);
  int bottom = 1 << 27;
};

// The ellipse inscribed in the box [left, right) x [top, bottom).
std::vector<Span> EllipseSpans(double left, double top, double right, double bottom, RowLimit rows = RowLimit());
// The box with corners rounded by ellipses of cornerWidth x cornerHeight.
std::vector<Span> RoundRectSpans(double left, double top, double right, double bottom, double cornerWidth,
                                 double cornerHeight, RowLimit rows = RowLimit());
// Closed contours filled with ALTERNATE or WINDING; pixels on left and top
// edges are inside, those on right and bottom edges outside.
std::vector<Span> PolygonSpans(const std::vector<Contour>& contours, int fillMode, RowLimit rows = RowLimit());
// The pixels of a shape given as one span per row that touch the outside
// through one of their four sides: a one-pixel outline.
std::vector<Span> OutlineSpans(const std::vector<Span>& rows);
// The spans of a shape less those of another (both any spans).
std::vector<Span> SubtractSpans(const std::vector<Span>& a, const std::vector<Span>& b);

}  // namespace gdi
