// The outline workshop's side of the Shop document's and frame's commands:
// enabling the node toolbox, the settings page's commands, the node kind,
// the settings dialog and the trace picture drawn behind the shapes.
#pragma once

#include <cstdint>

#include "mac/offscreen.h"

// Enables the toolbox buttons 1005-1010 from the current editing window.
void ShopUpdateWindow();
// Sets the curve flag of the selected nodes (lathe: partner follows and the
// second pair takes copies).
void ShopSetNodeKind(bool curve);
// Rebuilds the section circle from the options' segment count and the
// preview; alerts 198 and 199 for the preview's answers 1 and 2.
void ShopSetLatheSegments();
// The settings page's grid commands: 32816 grid display, 32839 snapping.
void ShopDoCommand(int32_t command);
// Code 3: the ellipse point count was stored; code 32815: the unit id.
void ShopDoTool(int32_t code, int32_t value);
// The property tab dialog (template 215) in its workshop mode 2.
int32_t ShopOpenSettings();

enum : int32_t {
  kShopCmdToggleGrid = 32816,
  kShopCmdToggleSnap = 32839,
  kShopCodeEllipse = 3,
  kShopCodeUnits = 32815,
  kShopSettingsTemplate = 215,
  kShopSettingsMode = 2,
  kShopAlertSegmentsMemory = 198,
  kShopAlertSegmentsFailed = 199,
};

// The trace picture: an offscreen holding the imported picture, or none.
GWorldPtr ShopGetTracePicture();
// Drops the current picture, then imports one through the import bridge.
GWorldPtr ShopImportTracePicture();
// Disposes of the picture and clears both references (the document's
// through the callback set with ShopSetTraceForget).
void ShopDropTracePicture();
// Clears the workshop's reference without disposing.
void ShopForgetTracePicture();
// The shown picture becomes the offscreen (null: none; the former one is
// not disposed).
void ShopSetTracePicture(GWorldPtr picture);
// The document's second reference is cleared through this callback.
void ShopSetTraceForget(void (*forget)());
