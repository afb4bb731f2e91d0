// The outline workshop's windows and their world-to-screen mapping.
//
// The workshop shows its shapes in up to three flat editing windows (the
// section window and the two profile windows) and one preview window.  Each
// is a window port of the compatibility layer, hosted in a pane of the Shop
// frame.  Every editing window keeps a world window (y up), a placement per
// editing mode that serves as the mapping's screen viewport while the window
// is current, a saved world window per mode and its view scales.  The current
// editing window is module state: its port, its shape and partner, its world
// window and its current view scale.
#pragma once

#include <cstdint>

#include "engine/vector.h"
#include "engine/window2d.h"
#include "mac/ports.h"
#include "platform/base/windef.h"

struct ShopShape;

// The four workshop windows, in the order their ports are made.
enum : int32_t {
  kShopWinSection = 0,
  kShopWinSecond = 1,  // second profile window
  kShopWinFirst = 2,   // first profile window
  kShopWinPreview = 3,
  kShopWinCount = 4,
};

// Title string ids, and the floating kinds the window layer knows them by.
enum : int16_t {
  kShopTxtTitleExtrusion = 10008,
  kShopTxtTitleLathe = 10009,
  kShopTxtTitlePreview = 10010,
  kShopTxtTitleSection = 10011,
  kShopTxtTitleFirst = 10012,
  kShopTxtTitleSecond = 10013,
  kShopFloaterEdit = 20,
  kShopFloaterPreview = 21,
};

// Width of the rulers along the top and the left of an editing window.
enum : int32_t { kShopRulerWidth = 15 };

// One workshop window.  Placements and saved world windows are indexed by
// editing mode (0 lathe, 1 extrusion, 2 skin); scales[1] is the skin-mode
// scale of the section and first profile windows, scales[0] their other
// mode's (the second profile window uses scales[0] only).
struct ShopWindowRec {
  WindowPtr port;
  int16_t titleId;
  FRect world;
  RECT placement[3];
  FRect saved[3];
  float scales[2];
};

// --- Life --------------------------------------------------------------------
// Makes the four window ports (section, second profile, first profile,
// preview), registers them as floating windows and gives every window its
// default placement.  False when a port cannot be made (the made ones are
// disposed of again).
bool ShopCreateWindows();
// Unregisters and disposes of the four ports; clears the current window.
void ShopDisposeWindows();

// The record and port of a window (kShopWin...), null out of range or
// before the windows exist.
ShopWindowRec* ShopGetWindowRec(int32_t which);
WindowPtr ShopGetWindowPort(int32_t which);
// The kShopWin... index of a port, -1 for none of the four.
int32_t ShopWindowIndexOf(const GrafPort* port);
bool ShopIsPreviewWindow(const GrafPort* port);

// The mode the windows were last arranged for (0 lathe, 1 extrusion,
// 2 skin); it chooses the placement and the view scale used.
int16_t ShopGetWindowsMode();
void ShopSetWindowsMode(int16_t mode);

// --- The current editing window ----------------------------------------------
// Its port, or null while no editing window is current.
WindowPtr ShopGetCurrentPort();
// Its kShopWin... index, -1 for none.
int32_t ShopGetCurrentWindowIndex();
// Its shape and partner (the partner only for the first profile window in
// skin mode and for the second profile window); null without a window.
ShopShape* ShopGetCurrentShape();
ShopShape* ShopGetCurrentPartner();
// Its world window and current view scale (null and 1.0 without a window).
FRect* ShopGetCurrentWorldWindow();
float ShopGetViewScale();
void ShopSetViewScale(float scale);
// Forgets the current editing window (the workshop's opening does this).
void ShopClearCurrentWindow();
// The shape and partner that a window shows as its current pair in the
// current mode (section: the section shape alone; first profile: the first
// profile shape and, in skin mode, the first partner; second profile: the
// second pair).
void ShopWindowShapes(int32_t which, ShopShape** shape, ShopShape** partner);

// After the window layer's own redraw of the port: nothing more for the
// preview window, nor when the port is not current and activate is false.
// Otherwise the port rectangle is invalidated; activating makes the port the
// current editing window (shape, partner, world window, scale), binds the
// Shop view to it, gives both shapes the active flag and sets the mapping;
// deactivating clears the active flag of the current shape and partner.
void ShopActivateWindow(WindowPtr port, bool activate);
// Deactivates old (erasing the ruler marks when it is an editing window and
// rulers are shown), makes new the window layer's port and activates it.
void ShopSwapActiveWindow(WindowPtr newer, WindowPtr old);

// Invalidate the three editing windows, or one window, each with its own
// port current and the previous port restored.
void ShopInvalidateWindows();
void ShopInvalidateWindow(WindowPtr port);

// The port rectangle of a window less the rulers when they are shown.
void ShopEditingArea(const GrafPort* port, RECT* out);

// Keeps the world point at the centre of the previous rectangle (the
// placement when null) at the centre of the new port rectangle.  Nothing for
// the preview window.
void ShopWindowResized(WindowPtr port, const RECT* previous);
// Command 32856: centre the view, reset the scale, reset the preview view.
void ShopResetView();
void ShopCentreView();
void ShopResetScale();

// Arranges the windows of a mode when the workshop opens; saves the mode's
// world windows and placements when it closes; resets every placement,
// world window and scale to the defaults (the top-left quarter of the
// screen, (-2, 2, 2, -2) fitted to it, scale 1.0).
void ShopArrangeWindows(int16_t mode);
void ShopSaveWindowPlacements();
void ShopResetWindowPlacements();

// --- Mapping -----------------------------------------------------------------
POINT ShopWorldToScreen(float x, float y);
Vec2 ShopScreenToWorld(int32_t h, int32_t v);
POINT ShopRectCentre(const RECT* rect);
// World window over the viewport rectangle (taken as 16-bit values).
void ShopSetMapping(const FRect* world, const RECT* viewport);
// Offsets the world window by (centre of from − centre of to), both mapped
// to the world through the current mapping.
void ShopKeepCentre(FRect* world, const RECT* from, const RECT* to);
// Fits the world window to the aspect of the rectangle less the rulers.
void ShopFitWorldWindow(FRect* world, const RECT* rect);
// Maps the given editing window's world window onto its placement again.
// Every caller forces it (force 1); nothing for the preview or an unknown
// port.
void ShopRestoreWindowMapping(WindowPtr port, int32_t force);
