// Shapes of the current port: rectangles, ovals, rounded rectangles,
// regions and polygons, plus scrolling and icons.
//
// Each family has the same members, and each draws only while the pen is
// visible:
//   Frame   the outline with the pen (inside the shape, pen width wide);
//   Paint   filled with the pen pattern's colour in the pen mode;
//   Erase   filled with the stock brush of the background pattern;
//   Fill    filled with the stock brush of the given pattern;
//   Invert  the pixels inverted (rectangles and regions).
// Frame and Paint of rectangles, ovals and polygons also add the shape to a
// region being recorded (mac/regions.h), with the pen hidden as well.
#pragma once

#include <cstdint>

#include "mac/ports.h"

// A polygon: size (28 for one point, growing by 8 per further point), a
// bounding rectangle (cleared when the polygon is opened and moved only by
// OffsetPoly) and the points.
struct PolygonRec {
  int16_t size;
  RECT bounds;
  POINT points[1];
};
enum : int16_t {
  kPolygonOnePointSize = 28,
  kPolygonPointSize = 8,
};

// --- Rectangles ----------------------------------------------------------------
void FrameRect(const RECT* rect);
void PaintRect(const RECT* rect);
void EraseRect(const RECT* rect);
void FillRect(const RECT* rect, const Pattern* pattern);
void InvertRect(const RECT* rect);

// --- Ovals (the ellipse inside the rectangle) -----------------------------------
void FrameOval(const RECT* rect);
void PaintOval(const RECT* rect);
void EraseOval(const RECT* rect);
void FillOval(const RECT* rect, const Pattern* pattern);

// --- Rounded rectangles -----------------------------------------------------------
void FrameRoundRect(const RECT* rect, int16_t ovalWidth, int16_t ovalHeight);
void PaintRoundRect(const RECT* rect, int16_t ovalWidth, int16_t ovalHeight);
void EraseRoundRect(const RECT* rect, int16_t ovalWidth, int16_t ovalHeight);
void FillRoundRect(const RECT* rect, int16_t ovalWidth, int16_t ovalHeight, const Pattern* pattern);

// --- Regions -------------------------------------------------------------------
// Frames the region with the pen pattern's brush, pen width by pen height.
void FrameRgn(Region rgn);
void PaintRgn(Region rgn);
void EraseRgn(Region rgn);
void FillRgn(Region rgn, const Pattern* pattern);
// Drawn whatever the pen's visibility.
void InvertRgn(Region rgn);

// --- Polygons (closed, alternate filling) ---------------------------------------
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern* pattern);

// Polygon recording: OpenPoly makes a polygon of one point, makes it the
// current port's recording polygon, hides the pen and returns it (null, with
// one more failure, when memory is short).  MoveTo sets its first point and
// each LineTo appends one; ClosePoly ends the recording and shows the pen.
PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
// Moves every point and the bounding rectangle.
void OffsetPoly(PolyHandle poly, int16_t dh, int16_t dv);
int32_t TbPolyPointCount(PolyHandle poly);
// The points of a polygon (TbPolyPointCount of them); null for none.
POINT* TbPolyPoints(PolyHandle poly);
// Appends a point (size + 8); nothing when the handle cannot grow.
void TbPolyAddPoint(PolyHandle poly, int16_t h, int16_t v);
void TbPolySetFirstPoint(PolyHandle poly, int16_t h, int16_t v);

// --- Scrolling -------------------------------------------------------------------
// Moves the pixels inside the rectangle by (dh, dv), clipped to it, and
// stores the uncovered area in the update region and its bounds.
void ScrollRect(const RECT* rect, int16_t dh, int16_t dv, Region updateRgn);

// --- Icons ------------------------------------------------------------------------
// An icon resource of the program's own module; null (one more failure) when
// there is none.
HICON TbLoadIcon(int16_t number);
// Draws the icon at the rectangle's top-left corner.
void PlotIcon(const RECT* rect, HICON icon);
void TbDisposeIcon(HICON icon);
