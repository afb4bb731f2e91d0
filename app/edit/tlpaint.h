// Small drawing helpers the time line's panes share: clipping to a pane
// inside a region, drawing a pane through the host's drawer inside a drawing
// bracket, and polygons from point tables.
#pragma once

#include <cstdint>

#include "app/edit/tlwin.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "mac/shapes.h"

// The client rectangle and the layout of the time line; false without a
// window.
bool TlCurrentLayout(TlLayout* out, RECT* client = nullptr);

// Saves the current clip and clips to rect, intersected with the region
// when one is given; the destructor puts the clip back.
class TlClipScope {
 public:
  TlClipScope(const RECT& rect, Region region);
  ~TlClipScope();
  TlClipScope(const TlClipScope&) = delete;
  TlClipScope& operator=(const TlClipScope&) = delete;
  bool ok() const { return saved_ != nullptr; }

 private:
  Region saved_ = nullptr;
};

// Whether a region meets a rectangle (a null region meets everything).
bool TlRegionMeets(Region region, const RECT& rect);

// Runs the drawer through TlCallPaneDrawer on a region of the rectangle
// (the client rectangle when null), inside a drawing bracket when the time
// line's port is not current yet, clipped to the client rectangle.  Nothing
// (0) while the time line is invisible.
int32_t TlDrawThrough(TlDrawProc drawer, const RECT* rect);

// A closed polygon of n points (x, y pairs) moved by dx, dy; null when
// memory is short.
PolyHandle TlMakePoly(const int16_t (*points)[2], int32_t n, int32_t dx, int32_t dy);
// Paints the polygon in the colour, then frames it in black.
void TlPaintFramed(PolyHandle poly, const RGBColor& fill);

// A line in a colour.
void TlLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const RGBColor& colour);
void TlBlack();
extern const RGBColor kTlWhite;
extern const RGBColor kTlBlackColour;
