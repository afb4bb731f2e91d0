// Drawing on bitmaps: pixels, spans and rectangle fills, painting through a
// mask or a coverage plane, lines and segment clipping, paths and polygon
// fill, polylines and polygons, ellipses, arcs and pies, rounded rectangles,
// style and fountain fills, and the seed fill.
//
// Coordinates: the entry points that take a context and say "logical" map
// their points through the context (raster/rbrect.h); the routines named
// ...Pixels and the per-pixel and span painters take bitmap pixels, y upward
// with row 0 at the bottom.  A colour handed to a pixel or span painter is
// already converted for the target bitmap: RasterColourForBitmap, or for a
// paletted bitmap (type 10) RasterColourToIndex, whose record carries the
// index in its component bytes (RasterColourForDrawing does either).
//
// Lines, outlines and arcs use the context's second colour; filled shapes its
// FillStyle.  Every painter applies the context's opacity, display raster
// operation and merge mode and the bitmap's clip mask and transparency plane.
// Results: 1 (or nonzero) for success, 0 for failure, as everywhere in the
// engine.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "raster/rbtypes.h"

// ---------------------------------------------------------------------------
// Colours for drawing.

// The colour converted for a bitmap: the palette index (model 13) for a
// paletted bitmap, else the colour in the bitmap's model.
void RasterColourForDrawing(ColourRecord* out, RasterBitmap* bitmap, const ColourRecord* colour);

// ---------------------------------------------------------------------------
// Pixels.

// The colour of a pixel (bitmap coordinates): RGB for types 1, 5, 6 and 10
// (through the palette), CMYK 0-255 for type 3.  Outside the bitmap RGB
// black and 0; otherwise 1.
int RasterReadPixel(ColourRecord* out, const RasterBitmap* bitmap, int x, int y);
// Paints one pixel with a colour in any model (converted here) under an
// opacity, display raster operation (1 copy, 2 AND, 3 OR, 4 XOR) and merge
// mode.  0 outside the bitmap; 1 also when the clip mask hides the pixel.
int RasterPaintPixel(RasterBitmap* bitmap, int x, int y, const ColourRecord* colour, int opacity,
                     int displayRop, int mergeMode);
// The same with a colour already converted for the bitmap.
int RasterPaintPixelConverted(RasterBitmap* bitmap, int x, int y, const ColourRecord* colour,
                              int opacity, int displayRop, int mergeMode);
// Moves the current position to the logical point and reads the pixel there.
// The out colour's first word is cleared first; 0 without context or bits.
int RasterGetPixel(ColourRecord* out, RasterContext* context, const RasterBitmap* bitmap, int x,
                   int y);
int RasterGetPixelAtPosition(ColourRecord* out, const RasterContext* context,
                             const RasterBitmap* bitmap);
// Moves the current position to the logical point and paints the colour
// there with the context's opacity, operation and merge mode.
int RasterSetPixel(RasterContext* context, RasterBitmap* bitmap, const ColourRecord* colour, int x,
                   int y);
int RasterSetPixelAtPosition(RasterContext* context, RasterBitmap* bitmap,
                             const ColourRecord* colour);

// ---------------------------------------------------------------------------
// Spans (bitmap pixels, colour converted for the bitmap).

// Pixels (x .. x + n - 1, y), clipped to the bitmap and its clip mask.  0 for
// a span wholly outside, an unsupported type or depth, or a display
// operation the depth refuses (other than 1 on 4 bits, other than 1-4 on 1
// bit); else 1.
int RasterPaintHSpan(const RasterContext* context, RasterBitmap* bitmap, int y, int x, int n,
                     const ColourRecord* colour);
// Pixels (x, y .. y + n - 1).
int RasterPaintVSpan(const RasterContext* context, RasterBitmap* bitmap, int x, int y, int n,
                     const ColourRecord* colour);
// Stores a 4-bit index into n pixels of a 4-bit row from column x.
void RasterFillNibbleRun(uint8_t* row, int x, int n, int index);

// ---------------------------------------------------------------------------
// Rectangles.

// The pixel rectangle of a logical box (x .. x + width - 1; a width of 0 or
// less spans x .. x - width + 1), both corners mapped and normalised.
void RasterLogicalBoxToPixels(RasterRect* out, const RasterContext* context, int x, int y,
                              int width, int height);
// Fills a logical box with one colour (any model).  0 for a missing context,
// bitmap or bits; else 1, also when the box lies outside.
int RasterFillRect(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                   int height, const ColourRecord* colour);
// Fills a pixel rectangle with one colour (any model).  1.
int RasterFillPixelRect(const RasterContext* context, RasterBitmap* bitmap, const RasterRect* rect,
                        const ColourRecord* colour);
// Blends a colour into the bitmap through a grey coverage bitmap: coverage
// pixel (u, v) lands on (x + u - coverageX, y + v - coverageY); weight
// (255 - c) / 2.  Both sides are clipped.  1, also when nothing overlaps; 0
// for a paletted bitmap without an inverse map or a coverage that is not
// grey.
int RasterBlendCoverage(RasterBitmap* bitmap, int x, int y, const RasterBitmap* coverage,
                        int coverageX, int coverageY, int width, int height,
                        const ColourRecord* colour);
// Draws the logical box with the context's fill style: type 1 outlines it in
// the second colour, 2 fills it with stop 0, 3-8 through a scratch bitmap
// filled with the style.  0 for missing arguments, no bits or another type.
int RasterDrawRect(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* corner,
                   int width, int height);
// A rectangle with elliptical corners (corner sizes in pixels, the box
// logical); a corner width or height of 0 draws RasterDrawRect.
int RasterRoundRect(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* corner,
                    int width, int height, int cornerWidth, int cornerHeight);

// ---------------------------------------------------------------------------
// Painting through a one-bit mask.

// Paints the colour onto target pixel (targetX + i, targetY + j) wherever
// mask pixel (maskX + i, maskY + j) is set, at the context's opacity reduced
// by a transparency percentage.  0 for a null target or mask, a mask that is
// not one bit, a transparency of 100 or more, an effective opacity of 0, or
// a paletted target of 1 or 4 bits.  The context's opacity is restored.
int RasterPaintMask(RasterContext* context, RasterBitmap* target, int targetX, int targetY,
                    int width, int height, const RasterBitmap* mask, int maskX, int maskY,
                    const ColourRecord* colour, int transparency);
// The first position from start toward end whose bit equals wantSet (set
// when nonzero), or end; *cursor holds the byte containing start and moves
// forward with each byte crossed.  A null cursor, a negative start or a
// start at or past end returns start.
int RasterScanBits(const uint8_t** cursor, int start, int end, int wantSet);

// ---------------------------------------------------------------------------
// Segment clipping and lines.

// Clips the segment start-end against an inclusive rectangle.  1 with the
// clipped ends written (outStart on the side of start) when some part lies
// inside, else 0.  64-bit products: any 32-bit coordinates are safe.
int RasterClipSegment(RasterPoint* outStart, RasterPoint* outEnd, const RasterPoint* start,
                      const RasterPoint* end, const RasterRect* rect);
// One-pixel line between pixel points, leaving out startTrim pixels at the
// first point and endTrim at the second (0 or 1); colour converted for the
// bitmap.  1 when nothing lies near the bitmap; a line on one row or column
// returns its span's result.
int RasterLinePixels(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* first,
                     const RasterPoint* second, int startTrim, int endTrim,
                     const ColourRecord* colour);
// The antialiased counterpart, weighted by the width-1 pen profile.
int RasterSmoothLinePixels(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* first,
                           const RasterPoint* second, int startTrim, int endTrim,
                           const ColourRecord* colour);
// Line in the second colour from the current position to a logical point;
// the position moves there on success.  0 without context, bitmap or bits.
int RasterLineTo(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* point);
// Sets the position to the first logical point, then RasterLineTo.
int RasterLine(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* first,
               const RasterPoint* second);
// Pen coverage profile of (w + 2) x 128 bytes (a RasterAlloc block stored in
// *table, freed by the caller with RasterFreeBlock): entry i is the coverage
// of a pixel whose centre lies i / 256 pixel from the pen's centre line.
int RasterBuildPenProfile(uint8_t** table, int penWidth);
// Weighted coverage of a one-pixel disc by a half-plane whose edge lies
// d / 256 pixel from its centre.
double RasterPenCoverage(int d);
// A line of pen width w (pixels) between two logical points in the second
// colour.  w < 1 paints nothing (1); w = 1 is RasterLine.
int RasterThickLine(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* first,
                    const RasterPoint* second, int penWidth);

// ---------------------------------------------------------------------------
// Paths.

// Node codes: bits 0-1 the kind, bit 2 closes the subpath.
enum : uint32_t {
  RASTER_NODE_MOVE = 0,
  RASTER_NODE_LINE = 1,
  RASTER_NODE_CURVE_END = 2,
  RASTER_NODE_CONTROL = 3,
  RASTER_NODE_KIND = 3,
  RASTER_NODE_CLOSE = 4,
};

// Caller-owned path of logical points.
struct RasterPath {
  int32_t count;
  const RasterPoint* points;
  const uint32_t* codes;
};

// Points in bitmap pixels with their node codes, grown 256 at a time.
struct RasterPointList {
  int32_t count;
  RasterPoint* points;
  uint32_t* codes;
  int32_t growth;
  int32_t room;
};
RasterPointList* RasterCreatePointList(int n);
int RasterAppendPoint(RasterPointList* list, const RasterPoint* point, uint32_t code);
int RasterFreePointList(RasterPointList* list);

// Strokes the path when the context's style is type 1 (or missing); else
// fills it when it has more than two points and a close flag after the
// first node (an open path is not drawn and gives 1).
int RasterDrawPath(RasterContext* context, RasterBitmap* bitmap, const RasterPath* path);
// Every subpath as one-pixel lines point to point, never closed; the last
// point of each is left out.  1 when the path flattened.
int RasterStrokePath(RasterContext* context, RasterBitmap* bitmap, const RasterPath* path);
// Fills the subpaths together: type 2 with stop 0 under the style's fill
// rule, 3-8 through a mask of the polygon; other types 0.  Never antialiased.
int RasterFillPath(RasterContext* context, RasterBitmap* bitmap, const RasterPath* path);
// 1 when some node after the first carries the close flag.
int RasterPathHasClose(const RasterPath* path);
// The path mapped to pixels with its curves flattened; null for a malformed
// curve or no memory.
RasterPointList* RasterFlattenPath(const RasterContext* context, const RasterPath* path);
// Segments a curve of four pixel points is flattened into: 32 above an extent
// of 649, 16 from 160, 8 from 30, else 4.
int RasterBezierSegmentCount(const RasterPoint* points);
// A cubic curve from start through two controls to end (logical), in the
// second colour; the current position is set to start and stays there.
int RasterBezier(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* start,
                 const RasterPoint* control1, const RasterPoint* control2, const RasterPoint* end);
int RasterBezierFromPosition(RasterContext* context, RasterBitmap* bitmap,
                             const RasterPoint* control1, const RasterPoint* control2,
                             const RasterPoint* end);
// Adaptive drawing of a curve of four pixel points in a converted colour.
int RasterBezierPixels(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                       const ColourRecord* colour);
// Twice the signed area between an open polyline and the x axis.
int32_t RasterTrapezoidSum(const RasterPoint* points, int n);
// Scan-line fill of pixel points in stop 0's colour: subpaths of the given
// lengths (all points as one when null); rule 1 nonzero winding, any other
// even-odd.  Edges are painted as outlines.  0 on failure (no memory, more
// than 5,120 crossings in a row, a failing line).
int RasterFillPolygonPixels(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                            int total, const int* lengths, int fillRule);

// ---------------------------------------------------------------------------
// Polylines and polygons (logical points unless said).

// Polyline flags: bit 0 closed; bits 1-4 the join.
enum : uint32_t {
  RASTER_POLY_CLOSED = 1,
  RASTER_JOIN_BUTT = 2,
  RASTER_JOIN_BEVEL = 4,
  RASTER_JOIN_ROUND = 8,
  RASTER_JOIN_MITRE = 16,
  RASTER_JOIN_MASK = 0x1E,
};

// One-pixel lines point to point in the second colour, the last point left
// out; the position is set to the first point.  0 for n < 2.
int RasterPolylineThin(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                       int n);
// A polyline of a pen width (pixels) with the join and closing of flags.
int RasterPolyline(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points, int n,
                   int penWidth, uint32_t flags);
// A polygon filled with the context's style (outlined for type 1).
int RasterPolygon(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points, int n);
// Several polygons filled as one set.  Never antialiased.
int RasterPolyPolygon(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                      const int* counts, int polygons);
// Closed outline of pixel points in the second colour.
int RasterPolygonOutline(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                         int n);
// Pixel points filled with the context's style through a one-bit mask of
// their bounding box.
int RasterFillPolygonStyled(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* points,
                            int total, const int* lengths);
// Paints the style through a one-bit mask whose rectangle maskRect is placed
// with its lower-left corner at origin (pixels); a fountain spans the mask.
int RasterFillThroughMask(RasterContext* context, RasterBitmap* target, const RasterBitmap* mask,
                          const RasterPoint* origin, const RasterRect* maskRect);
// The same through a run mask and/or a coverage plane (at least one).
int RasterFillThroughCoverage(RasterContext* context, RasterBitmap* target, RunMask* runMask,
                              RasterPlane* coverage, const RasterPoint* origin,
                              const RasterRect* rect);
// A new context whose style is uniform (stop 0 RGB white) with the fill rule
// of the given context's style; null when it cannot be made.
RasterContext* RasterCreateMaskContext(const RasterContext* context);
// Replaces *points (count points, a RasterAlloc block or null) by a block of
// count + 1 points ending with point.  1 at once without a point.
int RasterAppendPolylinePoint(RasterPoint** points, int count, const RasterPoint* point);
// The quad of a thick segment A-B of pen width w: A + h, B + h,
// B + h - (X, Y), A + h - (X, Y).
void RasterSegmentQuad(RasterPoint* quad, const RasterPoint* a, const RasterPoint* b, int penWidth);
// Supersampling factors of the antialiased thick polyline (8, or 4 when W or
// H exceeds 200) and polygon (4, or 2).
int RasterPolylineSupersample(int width, int height);
int RasterPolygonSupersample(int width, int height);

// ---------------------------------------------------------------------------
// Ellipses and arcs.  Centred on the context's current position (pixels).

int RasterEllipse(RasterContext* context, RasterBitmap* bitmap, int logicalWidth,
                  int logicalHeight);
int RasterEllipseOutline(RasterContext* context, RasterBitmap* bitmap, int w, int h,
                         const ColourRecord* colour, int centreX, int centreY);
int RasterSmoothEllipseOutline(RasterContext* context, RasterBitmap* bitmap, int w, int h,
                               const ColourRecord* colour, int centreX, int centreY);
int RasterFillEllipse(RasterContext* context, RasterBitmap* bitmap, int w, int h,
                      const ColourRecord* colour, int centreX, int centreY);
int RasterFillEllipseStyled(RasterContext* context, RasterBitmap* bitmap, int w, int h,
                            int centreX, int centreY);
int RasterFillEllipseRows(RasterContext* context, RasterBitmap* bitmap, int w, int h,
                          const ColourRecord* colour, int centreX, int centreY);
int RasterFillCircle(RasterContext* context, RasterBitmap* bitmap, int diameter,
                     const ColourRecord* colour);
int RasterThickEllipse(RasterContext* context, RasterBitmap* bitmap, int logicalWidth,
                       int logicalHeight, const ColourRecord* colour, int penWidth);

// Angles in tenths of a degree, anticlockwise from the positive x axis.
int RasterArc(RasterContext* context, RasterBitmap* bitmap, int logicalRadiusX, int logicalRadiusY,
              int startAngle, int endAngle);
int RasterArcPixels(RasterContext* context, RasterBitmap* bitmap, int rx, int ry, int startAngle,
                    int endAngle);
int RasterArcOutline(RasterContext* context, RasterBitmap* bitmap, int rx, int ry, int startAngle,
                     int endAngle, const ColourRecord* colour);
int RasterFillPie(RasterContext* context, RasterBitmap* bitmap, int rx, int ry, int startAngle,
                  int endAngle, const ColourRecord* colour);
int RasterFillPieStyled(RasterContext* context, RasterBitmap* bitmap, int rx, int ry,
                        int startAngle, int endAngle);
// Tangent of an angle's reference angle; the extent of an arc.
double RasterArcTan(int angle);
int RasterArcSpan(int startAngle, int endAngle);

// ---------------------------------------------------------------------------
// Style and fountain fills.

// Band index per pixel of a fountain; entries of 1 byte for up to 256 steps,
// else 2.  Row 0 is the rectangle's lowest row.
struct RasterBandMap {
  int32_t width;
  int32_t height;
  int32_t stride;     // width rounded up to a multiple of 4, times the entry size
  int32_t entrySize;
  uint8_t* data;
};
RasterBandMap* RasterCreateBandMap(int width, int height, int stepCount);
void RasterFreeBandMap(RasterBandMap* map);

// Paints a colour (any model) through a plane's area from (planeX, planeY)
// onto the rectangle with lower-left pixel (x, y).  0 when nothing is visible
// or the type is not painted.
int RasterPaintCoverage(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                        int height, const RasterPlane* plane, int planeX, int planeY,
                        const ColourRecord* colour);
// Fills the whole bitmap with the context's style.
int RasterFillBitmapWithStyle(RasterContext* context, RasterBitmap* bitmap);
int RasterFillWithStyleFwd(RasterContext* context, RasterBitmap* bitmap);
// Fills the region of similar colour connected to a logical (pixel) point.
int RasterFillRegion(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* point);
int RasterFillRegionPixels(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* point);
int RasterFillUniformRect(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                          int height);
int RasterFillPatternRect(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                          int height);
int RasterFillCallbackPatternRect(RasterContext* context, RasterBitmap* bitmap, int x, int y,
                                  int width, int height);
// The fountain centre in pixels of a width x height rectangle.
void RasterFountainCentre(RasterPoint* out, const FillStyle* style, int width, int height);

int RasterBandColours(const FillStyle* style, ColourRecord* out, int model, int count);
void RasterMidpointColour(ColourRecord* out, int model, const ColourRecord* colour1,
                          const ColourRecord* colour2);
int RasterLinearBands(RasterBandMap* map, int angle, int stepCount);
int RasterRadialBands(RasterBandMap* map, const RasterPoint* centre, int stepCount);
int RasterSquareBands(RasterBandMap* map, const RasterPoint* centre, int stepCount);
int RasterConicalBands(RasterBandMap* map, const RasterPoint* centre, int angle, int stepCount);
int RasterPaintBands(RasterContext* context, RasterBitmap* bitmap, int x, int y, int width,
                     int height, const RasterBandMap* map, int stepCount);

// ---------------------------------------------------------------------------
// Seed fill.

// Sets in a cleared one-bit mask of the bitmap's size the pixels connected
// to the seed (bitmap pixels) and similar to it under the style's
// tolerances (start colour below, end colour above; fill rule 2 connects
// diagonals).  1 when it ran to its end, 0 on failure or cancellation.
int RasterSeedFill(RasterContext* context, RasterBitmap* mask, const RasterBitmap* bitmap,
                   const FillStyle* style, int x, int y);
// A new cleared one-bit bitmap of the bitmap's size, seed-filled; null on
// failure.
RasterBitmap* RasterSeedFillMono(RasterContext* context, const RasterBitmap* bitmap,
                                 const FillStyle* style, int x, int y);

// ---------------------------------------------------------------------------
// Scratch bitmaps.

// A new bitmap of the model's type, depth and resolution (and palette,
// shared) with the given size; null when allocation fails.
RasterBitmap* RasterCreateScratchBitmap(const RasterBitmap* model, int width, int height);
// RasterFreeBitmap's result.
int RasterFreeScratchBitmap(RasterBitmap* bitmap);
// True when 0 <= x < width and 0 <= y < height.
bool RasterPointInBitmap(const RasterBitmap* bitmap, int x, int y);
