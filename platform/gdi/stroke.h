// Stroking figures with the context's pen.  Points are device pixel
// centres: (x, y) is the centre of pixel (x, y).
#pragma once

#include <vector>

#include "platform/gdi/raster.h"
#include "platform/gdi/scan.h"

namespace gdi {

struct Figure {
  std::vector<PointF> points;
  bool closed = false;
};

// Draws the figures with the pen of the context: one-pixel lines that leave
// out the last pixel of every segment for cosmetic pens, filled outlines of
// the pen's width, ends and joins for geometric ones.
void StrokeFigures(DC* dc, const std::vector<Figure>& figures);
// The pen's width in device pixels: 0 for a null pen, 1 for cosmetic pens.
int PenDeviceWidth(DC* dc);
// The area a geometric pen of width `width` covers along the figures.
std::vector<Span> WidePenSpans(const std::vector<Figure>& figures, double width, DWORD style, double miterLimit,
                               RowLimit rows = RowLimit());
// The pixels a cosmetic pen would draw along the figures (dashes ignored).
std::vector<Span> CosmeticSpans(const std::vector<Figure>& figures, const RECT& box);
// The box cosmetic lines on the context are cut to.
RECT LineBox(DC* dc);
// Draws given pixels with the pen's dash pattern in the order given.
void PlotDashed(DC* dc, const std::vector<POINT>& pixels);
// Transforms logical points to device points (pixel centres).
std::vector<PointF> DevicePoints(DC* dc, const POINT* points, int count);
// The same into a list kept by the caller (its room is reused).
void DevicePointsInto(DC* dc, const POINT* points, int count, std::vector<PointF>* out);

}  // namespace gdi
