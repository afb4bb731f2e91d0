// Drawing of the outline workshop's editing windows: the dark background,
// the trace picture, the grid and the axes, the rulers, the shapes with
// their node or frame handles.  All drawing goes through the current port
// with the engine's world-to-screen mapping; pen mode 13 copies, 7 inverts.
#pragma once

#include <cstdint>

#include "mac/ports.h"
#include "platform/base/windef.h"

struct ShopShape;
struct ShopNode;

// Draws one editing window; xor draws the shapes and handles inverting (the
// tools do this before an inverting drag).
void ShopDrawWindow(WindowPtr port, bool xor_);
// The grid points and the two axes over the rectangle (the port rectangle;
// moved in past the rulers while they are shown).  Draws no points on a
// degenerate mapping.
void ShopDrawGrid(const RECT* portRect);

// Every segment of the shape; each node's screen position refreshed; with
// handles and the shape in point mode the node handles as well.
void ShopDrawShape(ShopShape* shape, bool withHandles);
// The world line a to b; nothing when a ends its contour.
void ShopDrawSegment(const ShopNode* a, const ShopNode* b);
// A 5 x 5 handle from (h - 2, v - 2) to (h + 3, v + 3): oval for a curve
// point, square for a corner; filled when selected.
void ShopDrawHandle(int32_t h, int32_t v, bool curve, bool selected);
void ShopDrawNodeHandles(ShopShape* shape);
// Filled 11 x 11 squares at the corners and side middles of the pair bounds
// grown by 10 pixels; nothing for an empty shape or one in point mode.
void ShopDrawFrameHandles(ShopShape* shape, ShopShape* partner);
// The frame (pair bounds grown by 10 pixels) the frame handles sit on.
void ShopFrameRect(ShopShape* shape, ShopShape* partner, RECT* out);
// While nodes are dragged inverting: the segments ending and starting at
// the node, each unless already drawn in this pass (node flag 1, then set),
// and the node's handle.
void ShopDrawNodeSegments(ShopNode* node);
// Clears the drawn-segment flag of every node before a pass.
void ShopClearSegmentMarks(ShopShape* shape);
