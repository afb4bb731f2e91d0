// The outline workshop's editable curves.  A ShopShape is a doubly linked
// list of ShopNodes, each holding a world position (y up) and the screen
// position it had when last mapped.  A shape may hold several contours: a
// node with the break flag ends its contour and the next node starts a new
// one.  The workshop keeps five working shapes for the whole run (the
// section shape, the first profile shape and its partner, the second
// profile shape and its partner) and a scratch shape that receives a figure
// while a drawing tool runs.
//
// Nodes and shapes are pointer blocks of the compatibility layer.  A node
// count is 16-bit: no shape grows past kShopShapeMaxNodes; an append past it
// fails like a failed allocation.  Every node allocation that fails shows
// alert 192 once, until the next merge of a figure or point insertion clears
// the switch (ShopClearMemoryAlert).  Every operation takes a null shape and
// then does nothing or answers 0.
#pragma once

#include <cstdint>

#include "engine/vector.h"
#include "platform/base/windef.h"

// Node flags.
enum : uint32_t {
  kShopNodeDrawn = 1,     // the segment ending here was drawn in this XOR pass
  kShopNodeCurve = 2,     // curve point (clear: corner point)
  kShopNodeSelected = 4,  //
  kShopNodeBreak = 8,     // the contour ends here; no segment to the next node
};
// Shape flags.
enum : uint32_t {
  kShopShapeActive = 2,     // belongs to the active editing window
  kShopShapePointMode = 4,  // nodes edited singly (clear: the whole shape by its frame)
  kShopShapeMirrored = 8,   // drawn mirrored into its partner
};

// The editing modes of the workshop.
enum : int16_t { kShopModeLathe = 0, kShopModeExtrusion = 1, kShopModeSkin = 2 };

enum : int32_t {
  kShopShapeMaxNodes = 32767,
  kShopAlertNoMemory = 192,
};

struct ShopNode {
  ShopNode* next;
  ShopNode* previous;
  float x, y;      // world position
  int32_t h, v;    // cached screen position
  uint32_t flags;  // kShopNode...
};

struct ShopShape {
  int16_t count;
  int32_t left, top, right, bottom;  // screen box, from ShopShapeBounds
  ShopNode* first;
  uint32_t flags;  // kShopShape...
};

// --- Records -------------------------------------------------------------------
// An empty shape (no nodes, zero bounds, no flags), or null when memory is short.
ShopShape* ShopShapeNew();
// Frees the nodes and the shape.
void ShopShapeFree(ShopShape* shape);
// Frees the nodes only; count 0, no first node.
void ShopShapeFreeNodes(ShopShape* shape);

// --- The working shapes -------------------------------------------------------
// Made by ShopShapesInit (at the workshop's start-up), freed by
// ShopShapesShutdown.  False when one of them cannot be made.
bool ShopShapesInit();
void ShopShapesShutdown();
ShopShape* ShopGetSectionShape();
ShopShape* ShopGetProfileShape();   // first profile shape
ShopShape* ShopGetProfilePartner();  // first partner
ShopShape* ShopGetSecondShape();     // second profile shape
ShopShape* ShopGetSecondPartner();   // second partner
ShopShape* ShopScratchShape();
// The setters copy (partner first) and refresh the screen positions.
void ShopSetProfilePair(const ShopShape* shape, const ShopShape* partner);
void ShopSetSecondPair(const ShopShape* shape, const ShopShape* partner);
void ShopSetSectionShape(const ShopShape* shape);
// The five in the undo order: first profile, first partner, second profile,
// second partner, section.
void ShopWorkingShapes(ShopShape* out[5]);

// --- Node lists ----------------------------------------------------------------
// Appends a node at world (x, y) with (h, v) mapped; 1, or 0 when memory is
// short or the shape is full.
int32_t ShopShapeAddPointA(ShopShape* shape, float x, float y, bool curve);
int32_t ShopShapeAddPointB(ShopShape* shape, float x, float y, uint32_t flags);
// World position from the screen point mapped back and snapped to the grid;
// (h, v) kept as given.
int32_t ShopShapeAppendScreenPoint(ShopShape* shape, int32_t h, int32_t v, bool curve);
// Inserts (x, y) after node k (nothing without node k); the curve flag from
// the options' new-curve-points bit.  1, or 0.
int32_t ShopShapeInsertAfter(ShopShape* shape, int32_t k, float x, float y);
// The midpoint of node k and its next node (k's own position for the last).
int32_t ShopShapeInsertMidpoint(ShopShape* shape, int32_t k);
ShopNode* ShopShapeNodeAt(const ShopShape* shape, int32_t k);
// The index of a node, -1 when it is not in the shape.
int32_t ShopShapeIndexOf(const ShopShape* shape, const ShopNode* node);
// Unlinks and frees the node; a break on it moves to the previous node.
void ShopShapeDeleteNode(ShopShape* shape, ShopNode* node);
bool ShopShapeDeleteSelected(ShopShape* shape);
// From the node onwards exchanges each node's next and previous links.
void ShopReverseChain(ShopNode* node);
void ShopShapeClearMarks(ShopShape* shape);
int32_t ShopShapeSelectedCount(const ShopShape* shape);
// The node whose screen point (nh, nv) has nh - 4 <= h < nh + 4 and
// nv - 4 <= v < nv + 4; the node hit last first.  Null for none.
ShopNode* ShopShapeHitNode(int32_t h, int32_t v, const ShopShape* shape);
// In point mode only: the shape, else the partner; remembers the hit (and
// forgets on a miss); *curve gets the hit node's curve flag.
ShopNode* ShopPairHitNode(ShopShape* shape, ShopShape* partner, int32_t h, int32_t v, bool* curve);
// Forgets the node hit last (when its shape is emptied or freed).
void ShopForgetHitNode();
// The index of the first node of the segment nearest to world (x, y), -1.
int32_t ShopShapeNearestSegment(const ShopShape* shape, float x, float y);
bool ShopShapeHasLength(const ShopShape* shape);
// The box of the nodes' screen points, stored in the shape and returned.
RECT ShopShapeBounds(ShopShape* shape);
// Shape bounds united with the partner's, then right + 1 and bottom + 1.
RECT ShopPairBounds(ShopShape* shape, ShopShape* partner);
void ShopShapeToScreen(ShopShape* shape);
void ShopShapeToWorld(ShopShape* shape);
// dst's nodes freed, src's copied whole with count, bounds and shape flags
// 4 and 8 (dst keeps its flag 2).  False (dst left empty) when memory fails.
bool ShopShapeCopy(ShopShape* dst, const ShopShape* src);
// Appends src's positions and curve flags; bounds united.  False when a node
// could not be added (dst then keeps the nodes it had before the call).
bool ShopShapeAppendShape(ShopShape* dst, const ShopShape* src);
// dst becomes src mirrored about the mirror axis (snapped to the grid when
// the source point is on it).
bool ShopShapeMirrorCopy(const ShopShape* src, ShopShape* dst);
// Halves sharing the middle node (a last node repeated first when the count
// is even).
bool ShopShapeSplitHalves(ShopShape* src, ShopShape* first, ShopShape* second);
// n + 1 curve points on the unit circle, the last equal to the first.
bool ShopShapeRegularPolygon(ShopShape* shape, int32_t n);
// False when (x, y) lies on the line of the shape's last segment.
bool ShopPointTurns(const ShopShape* shape, float x, float y);
void ShopSetMirrorAxis(float x);
float ShopGetMirrorAxis();
Vec2 ShopMirrorValue(float x, float y);

// --- Merging a drawn figure (the scratch shape) ---------------------------------
void ShopMergeFigure(ShopShape* target, ShopShape* partner, bool mirrored);
// The pair of the other profile window: the first pair for the second
// profile shape (or its partner), else the second pair.
void ShopOtherPair(const ShopShape* shape, ShopShape** first, ShopShape** second);
void ShopMergeIntoOtherPair(ShopShape* target, bool mirrored);

// Keeps the first `count` nodes and frees the rest.
void ShopShapeTruncate(ShopShape* shape, int32_t count);

// --- The out-of-memory alert ----------------------------------------------------------
// Shows alert 192 unless it was shown since the switch was last cleared.
void ShopReportMemoryFailure();
void ShopClearMemoryAlert();
bool ShopMemoryAlertShown();
