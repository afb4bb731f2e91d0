// Mouse presses and keys in the outline workshop's editing windows: the
// dispatch to the current tool, the arrow tool (the whole shape through its
// frame, or single nodes in point mode), adding and deleting points, and the
// node commands (delete, clear, nudge, break and join contours).
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

// Tool ids (the drawing, zoom and hand tools are in shopdrawtools.h).
enum : int32_t {
  kShopToolArrow = 32843,
  kShopToolDeletePoints = 1006,
  kShopCmdAddPoints = 1005,
  kShopCmdJoin = 1007,
  kShopCmdBreak = 1008,
  kShopCmdCurvePoints = 1009,
  kShopCmdCornerPoints = 1010,
};

// Undo labels of the editor's edits.
enum : int32_t {
  kShopUndoMove = 10071,
  kShopUndoSize = 10072,
  kShopUndoCurve = 10073,
  kShopUndoCorner = 10074,
  kShopUndoMovePoints = 10075,
  kShopUndoAddPoint = 10076,
  kShopUndoDeletePoints = 10077,
  kShopUndoClear = 10078,
  kShopUndoCut = 10086,
  kShopUndoBreak = 10084,
  kShopUndoJoin = 10085,
};

// The current tool and the arrow tool's point-adding mode.
void ShopSetToolId(int32_t tool);
int32_t ShopGetToolId();
void ShopSetPointAdding(bool on);
bool ShopGetPointAdding();
// Selects a tool through the document (the hook) and keeps it here.
void ShopSelectTool(int32_t tool, bool pointAdding);

// Skin mode with Alt held or the options' mirror bit; false in other modes.
bool ShopMirrorActive();

// The press handler of the editing windows; (h, v) in the current port.
void ShopMouseDown(int32_t h, int32_t v, bool doubleClick);
// The key handler of the editing windows (virtual key codes).
void ShopKeyDown(int32_t key);

void ShopTogglePointMode();
void ShopDeleteSelectedPoints();
// Clears the current shape (its partner and skin mode's matching shapes
// too) as one undo step named `label`.
void ShopClearShape(int32_t label = kShopUndoClear);
// Edit > Cut's clearing: the whole current shape cleared as the Delete key
// clears it with the arrow tool, as the undo step "Cut".
void ShopCutShape();
void ShopNudgeSelected(int32_t dh, int32_t dv);
void ShopNudgeShape(int32_t dh, int32_t dv);
void ShopBreakContour();
bool ShopCanJoin();
void ShopJoinContours();
// Every selected node after the first takes the first's world and screen
// position; no node is removed.
void ShopJoinSelectedPoints();

// The frame handle 1-8 under the point (frame = the pair bounds), or 0.
int32_t ShopFrameHandleAt(const RECT* frame, POINT point);
