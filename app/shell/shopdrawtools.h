// The outline workshop's drawing tools (line, freehand, open and closed
// polyline, rectangle, ellipse), its zoom tools and its hand tool.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

struct ShopShape;

enum : int32_t {
  kShopToolLine = 32845,
  kShopToolFreehand = 32846,
  kShopToolPolyline = 32848,
  kShopToolClosedPolyline = 32849,
  kShopToolRectangle = 32851,
  kShopToolEllipse = 32852,
  kShopToolZoomIn = 32854,
  kShopToolZoomOut = 32855,
  kShopToolHand = 32869,
};

// The tools that draw a figure: line, freehand, polyline, closed polyline,
// rectangle and ellipse.
bool ShopIsShapeTool(UINT id);

// Draws a figure with the tool from the press at (h, v) in the current
// editing window and merges it into the window's shapes (with undo).
void ShopDrawFigure(int32_t tool, int32_t h, int32_t v);
// Halves (32854) or doubles (32855) the world window about the mouse; a
// beep at scale 0.125 or 8.
void ShopZoomTool(int32_t tool);
// Drags the world window with the mouse.
void ShopHandTool();

// The ellipse point count (12 at start-up; 3 to 99 from the settings page).
int16_t ShopGetEllipsePoints();
void ShopSetEllipsePoints(int16_t count);
// Fills the shape with an ellipse of the frame (screen rectangle): the full
// figure or its left half.
bool ShopBuildEllipse(ShopShape* shape, const RECT* frame, bool half);
