// Rounded rectangles: quarter arcs and edges for an outline, corner
// ellipses and two bands for a fill; other styles through a coverage plane
// of the box.

#include <algorithm>
#include <cstdint>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbplane.h"
#include "raster/rbrect.h"

namespace {

// The shape in the context's coordinates (an identity mapping: pixels).
int RoundRectPixels(RasterContext* context, RasterBitmap* bitmap, int x0, int y0, int w, int h,
                    int cw, int ch) {
  // An empty box counts as done and returns 1, even with a null context or bitmap, because this
  // test comes first.
  if (w <= 0 || h <= 0) return 1;
  if (!context || !bitmap) return 0;
  cw = std::min(cw, w);
  ch = std::min(ch, h);
  // F is 1 when antialiasing meets an even corner width, and it pulls the right and top centres in
  // by one pixel. With w = 10 and cw = 4, the left centre is x0 + 2 and the right one x0 + 8, or
  // x0 + 7 when F is 1.
  int F = context->antialias == 1 && cw % 2 == 0 ? 1 : 0;
  // When the corners fill the whole width, cw gives up one pixel so that w > cw holds again below.
  // With w = cw = 10 and F = 1, cw becomes 9, rx 4, and the centres lie at x0 + 4 and x0 + 5.
  int A = w == cw ? F : 0;
  cw -= A;
  int B = h == ch ? F : 0;
  ch -= B;
  int rx = cw / 2, ry = ch / 2;
  bool outline = !context->fill || context->fill->type == FILL_OUTLINE;
  bool ok = true;
  if (w <= 2 || h <= 2) {
    // A box this thin has no room for corners. Zero sizes make both w > cw and h > ch true, so the
    // edges or bands below draw a plain rectangle.
    rx = ry = cw = ch = 0;
  } else {
    int right = x0 + w + A - rx - (cw % 2) - F;
    int top = y0 + h + B - ry - (ch % 2) - F;
    struct Corner {
      // The angles of the quarter arc, in tenths of a degree, used for an outline. A fill draws
      // the whole ellipse instead.
      int x, y, from, to;
      // False where this ellipse would coincide with another corner's: with w = cw the right
      // centres equal the left ones, with h = ch the top ones equal the bottom ones.
      bool filled;
    } corners[4] = {
        {right, y0 + ry, 2700, 3600, w > cw},
        {x0 + rx, y0 + ry, 1800, 2700, true},
        {x0 + rx, top, 900, 1800, h > ch},
        {right, top, 0, 900, w > cw && h > ch},
    };
    for (const Corner& c : corners) {
      RasterPoint p{c.x, c.y};
      RasterSetPosition(context, &p);
      if (outline) {
        // A radius of 0 has no arc to draw.
        if (rx > 0 && ry > 0) ok = RasterArc(context, bitmap, rx, ry, c.from, c.to) && ok;
      } else if (c.filled) {
        // The call stands before && ok, so a failure is remembered but the remaining parts are
        // still drawn.
        ok = RasterEllipse(context, bitmap, cw, ch) && ok;
      }
    }
  }
  if (outline) {
    if (w > cw) {
      // The edges cover just the w - cw pixels between the arcs: w = 10 and cw = 4 give x0 + 2 to
      // x0 + 7.
      RasterPoint a{x0 + rx, y0}, b{x0 + rx + w - cw - 1, y0};
      ok = RasterLine(context, bitmap, &a, &b) && ok;
      a.y = b.y = y0 + h - 1;
      ok = RasterLine(context, bitmap, &a, &b) && ok;
    }
    if (h > ch) {
      RasterPoint a{x0, y0 + ry}, b{x0, y0 + ry + h - ch - 1};
      ok = RasterLine(context, bitmap, &a, &b) && ok;
      a.x = b.x = x0 + w - 1;
      ok = RasterLine(context, bitmap, &a, &b) && ok;
    }
  } else {
    if (w > cw) {
      RasterPoint corner{x0 + rx, y0};
      ok = RasterDrawRect(context, bitmap, &corner, w - cw, h) && ok;
    }
    if (h > ch) {
      RasterPoint corner{x0, y0 + ry};
      ok = RasterDrawRect(context, bitmap, &corner, w, h - ch) && ok;
    }
  }
  return ok ? 1 : 0;
}

}  // namespace

int RasterRoundRect(RasterContext* context, RasterBitmap* bitmap, const RasterPoint* corner,
                    int width, int height, int cornerWidth, int cornerHeight) {
  if (!context || !bitmap || !bitmap->bits || !corner) return 0;
  // Without a corner size this is a plain rectangle, drawn with the caller's own context and so
  // still in logical units.
  if (cornerWidth == 0 || cornerHeight == 0)
    return RasterDrawRect(context, bitmap, corner, width, height);
  RasterRect box;
  RasterLogicalBoxToPixels(&box, context, corner->x, corner->y, width, height);
  // Both edges belong to the box, hence the + 1. The arithmetic is in 64 bits because the
  // difference of two int edges can exceed an int.
  int64_t w64 = int64_t{box.right} - box.left + 1, h64 = int64_t{box.top} - box.bottom + 1;
  if (w64 > INT32_MAX || h64 > INT32_MAX) return 0;
  int w = static_cast<int>(w64), h = static_cast<int>(h64);
  // The sign of a corner size has no meaning. Unlike the width and height, the corner sizes are
  // not mapped through the context: they count pixels at any scale.
  cornerWidth = std::abs(cornerWidth);
  cornerHeight = std::abs(cornerHeight);
  // The box is already in pixels, so the shape is drawn through a fresh context. The caller's
  // context would apply its mapping a second time.
  RasterContext* temp = RasterCreateContext();
  if (!temp) return 0;
  temp->mergeMode = context->mergeMode;
  temp->antialias = context->antialias;
  FillStyle* style = context->fill;
  uint32_t type = style ? style->type : FILL_OUTLINE;
  RasterFreeFill(RasterSetFillStyle(temp, style));  // borrowed for the call
  int result = 0;
  if (type == FILL_OUTLINE || type == FILL_UNIFORM) {
    // Straight onto the bitmap: the caller's colours, opacity and operation.
    temp->secondColour = context->secondColour;
    temp->opacity = context->opacity;
    temp->displayRop = context->displayRop;
    result = RoundRectPixels(temp, bitmap, box.left, box.bottom, w, h, cornerWidth, cornerHeight);
  } else if (w64 * h64 <= (int64_t{1} << 28)) {
    RasterPlane* plane = RasterCreatePlane(w, h);
    // The grey bitmap is a view of the plane: what is drawn into it becomes the coverage that the
    // fill reads afterwards.
    RasterBitmap* grey = plane ? RasterGreyFromPlane(plane) : nullptr;
    ColourRecord full{};
    full.model = CLR_MODEL_GREY;
    full.paletteType = PAL_TYPE_CUSTOM;
    full.c[0] = 255;
    FillStyle* ink = RasterCreateFill(FILL_UNIFORM, 1, 1, &full, nullptr, nullptr, nullptr, 0, 0,
                                      0, 0, nullptr, nullptr, 0);
    if (plane && grey && ink) {
      RasterClearPlane(plane, 0);
      temp->secondColour = full;
      RasterSetFillStyle(temp, ink);
      int drawn = RoundRectPixels(temp, grey, 0, 0, w, h, cornerWidth, cornerHeight);
      // Takes the ink out of the context before it is freed below. The fill itself uses the
      // caller's context.
      RasterSetFillStyle(temp, style);
      RasterPoint origin{box.left, box.bottom};
      RasterRect rect{0, h - 1, w - 1, 0};
      // A shape that was only partly drawn is still painted, but the call then reports failure.
      result = RasterFillThroughCoverage(context, bitmap, nullptr, plane, &origin, &rect) && drawn;
    }
    RasterFreeFill(ink);
    RasterFreeBitmap(grey);
    RasterFreePlane(plane);
  }
  RasterSetFillStyle(temp, nullptr);  // the caller's style goes back to the caller
  RasterFreeContext(temp);
  return result;
}
