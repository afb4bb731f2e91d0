// The arc walk's shared record, for the arc drawing and its tests.
#pragma once

#include <cstdint>

#include "color/clrmodel.h"
#include "raster/rbtypes.h"

enum ArcForm { ARC_FORM_ONE, ARC_FORM_MULTI, ARC_FORM_WRAP };

struct ArcState {
  int64_t sx, sy;  // absolute offsets of the start point from the centre
  int64_t ex, ey;  // and of the end point
  int startQuadrant;
  int endQuadrant;
  RasterPoint centre;
  RasterPoint startPoint, endPoint;
  int modes[4];    // 0 none, 1 start, 2 whole, 3 end, 4 start and end, 5 end before start
  int rx, ry;
  int start, end;  // tenths of a degree, start 0-3599, end 1-3600
  int form;        // ArcForm
  ColourRecord colour;
};

// End points, quadrant modes and plot form of an arc with normalised angles.
void RasterArcSetUp(ArcState* state, int rx, int ry, int startAngle, int endAngle, int cx, int cy);
