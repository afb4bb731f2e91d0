// The workshop's four windows, the current editing window and the mapping
// between the world and the screen.
#include "app/shell/shopwin.h"

#include <cstring>

#include "app/shell/shopdraw.h"
#include "app/shell/shophooks.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopruler.h"
#include "app/shell/shopshape.h"
#include "mac/pens.h"
#include "mac/utilities.h"
#include "mac/winlayer.h"
#include "scene/prefs.h"

namespace {


// One record per window, shared by the whole module: port, title, live world rectangle, and a
// saved world and placement for each mode. The functions that take a window index or port read and
// change these entries directly, so a pointer handed out by ShopGetWindowRec refers to live state.
ShopWindowRec gWindows[kShopWinCount];
// Set once all the windows exist. Index and port lookups answer null or -1 while it is false.
bool gMade = false;
int16_t gMode = 0;

// The current editing window.
int32_t gCurrent = -1;
// The shapes of the current window, looked up when it is activated and kept until the next
// activation or ShopClearCurrentWindow.
ShopShape* gCurShape = nullptr;
ShopShape* gCurPartner = nullptr;

// Keeps the mode usable as an index into saved and placement: 2 stays 2, while -1 or 3 falls back
// to 0.
int16_t ModeIndex(int16_t mode) { return mode >= 0 && mode <= 2 ? mode : 0; }

// Picks the scale slot of a window. The second profile window has one slot, while the others keep
// mode 2 apart from modes 0 and 1, so zooming in one layout leaves the other's scale alone. Null
// for the preview and for -1, when no window is current.
float* ScaleOf(int32_t which) {
  if (which < 0 || which >= kShopWinPreview) return nullptr;
  ShopWindowRec& w = gWindows[which];
  if (which == kShopWinSecond) return &w.scales[0];
  return gMode == 2 ? &w.scales[1] : &w.scales[0];
}

void DrawEditing(WindowPtr port) { ShopDrawWindow(port, false); }
void DrawPreviewWindow(WindowPtr port) { ShopDrawPreview(port); }

// Runs fn with the port current and the previous port restored.
template <typename Fn>
void WithPort(GrafPort* port, Fn fn) {
  GrafPort* saved = nullptr;
  GetPort(&saved);
  SetPort(port);
  fn();
  SetPort(saved);
}

// InvalRect works on the current port, hence the switch to this port and back. A null port is
// ignored, which lets callers pass the result of a failed lookup.
void InvalPort(GrafPort* port) {
  if (!port) return;
  WithPort(port, [port] { InvalRect(&port->portRect); });
}

void SetShapeFlag(ShopShape* shape, uint32_t bit, bool on) {
  if (!shape) return;
  if (on) {
    shape->flags |= bit;
  } else {
    shape->flags &= ~bit;
  }
}

void SetTitle(int32_t which, int16_t title) { gWindows[which].titleId = title; }

}  // namespace

bool ShopCreateWindows() {
  if (gMade) return true;
  std::memset(gWindows, 0, sizeof gWindows);
  static const int16_t kTitles[kShopWinCount] = {kShopTxtTitleSection, kShopTxtTitleSecond, kShopTxtTitleFirst,
                                                 kShopTxtTitlePreview};
  for (int32_t i = 0; i < kShopWinCount; ++i) {
    gWindows[i].port = NewWindow(nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0);
    gWindows[i].titleId = kTitles[i];
    const bool preview = i == kShopWinPreview;
    if (!gWindows[i].port ||
        !TbRegisterFloater(gWindows[i].port, preview ? kShopFloaterPreview : kShopFloaterEdit,
                           preview ? DrawPreviewWindow : DrawEditing)) {
      // Undo everything made so far, including window i itself, whose port may exist although its
      // registration failed. gMade stays false, so a later call starts over from a cleared table.
      for (int32_t k = 0; k <= i; ++k) {
        if (!gWindows[k].port) continue;
        TbUnregisterFloater(gWindows[k].port);
        DisposeWindow(gWindows[k].port);
        gWindows[k].port = nullptr;
      }
      return false;
    }
    if (WindowRecord* rec = TbWindowPart(gWindows[i].port)) rec->visible = 1;
  }
  // Must be set before ShopResetWindowPlacements, which returns at once while it is false.
  gMade = true;
  gCurrent = -1;
  gCurShape = gCurPartner = nullptr;
  ShopResetWindowPlacements();
  return true;
}

void ShopDisposeWindows() {
  if (!gMade) return;
  for (ShopWindowRec& w : gWindows) {
    if (!w.port) continue;
    // Drop the active window reference first, so that it does not outlive the disposed port.
    if (TbGetActiveWindow() == w.port) TbSetActiveWindow(nullptr);
    TbUnregisterFloater(w.port);
    DisposeWindow(w.port);
    w.port = nullptr;
  }
  gMade = false;
  // The current-window getters test only gCurrent, not gMade, so it has to be cleared along with
  // the windows.
  ShopClearCurrentWindow();
}

ShopWindowRec* ShopGetWindowRec(int32_t which) {
  if (!gMade || which < 0 || which >= kShopWinCount) return nullptr;
  return &gWindows[which];
}

WindowPtr ShopGetWindowPort(int32_t which) {
  ShopWindowRec* w = ShopGetWindowRec(which);
  return w ? w->port : nullptr;
}

int32_t ShopWindowIndexOf(const GrafPort* port) {
  if (!gMade || !port) return -1;
  for (int32_t i = 0; i < kShopWinCount; ++i) {
    if (gWindows[i].port == port) return i;
  }
  return -1;
}

bool ShopIsPreviewWindow(const GrafPort* port) {
  return port && ShopWindowIndexOf(port) == kShopWinPreview;
}

int16_t ShopGetWindowsMode() { return gMode; }
// Changes only the mode. Worlds, titles and activation follow in ShopArrangeWindows.
void ShopSetWindowsMode(int16_t mode) { gMode = ModeIndex(mode); }

WindowPtr ShopGetCurrentPort() { return gCurrent >= 0 ? gWindows[gCurrent].port : nullptr; }
int32_t ShopGetCurrentWindowIndex() { return gCurrent; }
ShopShape* ShopGetCurrentShape() { return gCurrent >= 0 ? gCurShape : nullptr; }
ShopShape* ShopGetCurrentPartner() { return gCurrent >= 0 ? gCurPartner : nullptr; }
FRect* ShopGetCurrentWorldWindow() { return gCurrent >= 0 ? &gWindows[gCurrent].world : nullptr; }

float ShopGetViewScale() {
  float* s = ScaleOf(gCurrent);
  return s ? *s : 1.0f;
}

// Only records the factor; the world rectangle is not resized here. ShopResetScale later divides
// the world by this value.
void ShopSetViewScale(float scale) {
  if (float* s = ScaleOf(gCurrent)) *s = scale;
}

void ShopClearCurrentWindow() {
  gCurrent = -1;
  gCurShape = gCurPartner = nullptr;
}

// Either output may be null. The first profile window has a partner shape only in mode 2; the
// preview and unknown indices give null for both.
void ShopWindowShapes(int32_t which, ShopShape** shape, ShopShape** partner) {
  ShopShape* s = nullptr;
  ShopShape* p = nullptr;
  switch (which) {
    case kShopWinSection:
      s = ShopGetSectionShape();
      break;
    case kShopWinFirst:
      s = ShopGetProfileShape();
      if (gMode == 2) p = ShopGetProfilePartner();
      break;
    case kShopWinSecond:
      s = ShopGetSecondShape();
      p = ShopGetSecondPartner();
      break;
    default:
      break;
  }
  if (shape) *shape = s;
  if (partner) *partner = p;
}

void ShopActivateWindow(WindowPtr port, bool activate) {
  TbRedrawWindow(port);
  const int32_t which = ShopWindowIndexOf(port);
  if (which < 0 || which == kShopWinPreview) return;
  // Deactivating a window that is not current must not clear the flags of the current window's
  // shapes.
  if (which != gCurrent && !activate) return;
  InvalPort(port);
  if (activate) {
    gCurrent = which;
    ShopWindowShapes(which, &gCurShape, &gCurPartner);
    ShopHookBindViewPort(port);
    SetShapeFlag(gCurShape, kShopShapeActive, true);
    SetShapeFlag(gCurPartner, kShopShapeActive, true);
    ShopSetMapping(&gWindows[which].world, &gWindows[which].placement[ModeIndex(gMode)]);
  } else {
    // gCurrent is left as it is, so the window stays current for the getters until another one is
    // activated.
    SetShapeFlag(gCurShape, kShopShapeActive, false);
    SetShapeFlag(gCurPartner, kShopShapeActive, false);
  }
}

void ShopSwapActiveWindow(WindowPtr newer, WindowPtr old) {
  if (old) {
    // The old window goes first: gCurShape and gCurPartner still hold its shapes, and activating
    // the newer window would replace them before their active flags were cleared.
    ShopActivateWindow(old, false);
    if (!ShopIsPreviewWindow(old) && ShopRulersShown()) ShopEraseRulerMarks();
  }
  TbSetWindowPort(newer);
  ShopActivateWindow(newer, true);
}

void ShopInvalidateWindows() {
  InvalPort(ShopGetWindowPort(kShopWinSection));
  InvalPort(ShopGetWindowPort(kShopWinSecond));
  InvalPort(ShopGetWindowPort(kShopWinFirst));
}

void ShopInvalidateWindow(WindowPtr port) { InvalPort(port); }

void ShopEditingArea(const GrafPort* port, RECT* out) {
  if (!out) return;
  *out = port ? port->portRect : RECT{0, 0, 0, 0};
  if (port && ShopRulersShown()) {
    out->left += kShopRulerWidth;
    out->top += kShopRulerWidth;
  }
}

void ShopWindowResized(WindowPtr port, const RECT* previous) {
  const int32_t which = ShopWindowIndexOf(port);
  if (which < 0 || which == kShopWinPreview) return;
  ShopWindowRec& w = gWindows[which];
  const RECT& placement = w.placement[ModeIndex(gMode)];
  WithPort(port, [&] {
    // ShopKeepCentre converts through the engine's mapping, so this window's mapping has to be in
    // force first. It is set again afterwards because the world rectangle has moved.
    ShopSetMapping(&w.world, &placement);
    ShopKeepCentre(&w.world, previous ? previous : &placement, &port->portRect);
    ShopSetMapping(&w.world, &placement);
  });
}

void ShopCentreView() {
  if (gCurrent < 0) return;
  ShopWindowRec& w = gWindows[gCurrent];
  FRectCentreAtOrigin(&w.world);
  int32_t tl = 0, br = 0;
  // Read the viewport before ShopSetMapping below replaces it with the window's placement.
  EngGetScreenViewport(&tl, &br);
  RECT viewport{EngPointH(tl), EngPointV(tl), EngPointH(br), EngPointV(br)};
  ShopSetMapping(&w.world, &w.placement[ModeIndex(gMode)]);
  ShopKeepCentre(&w.world, &viewport, &w.port->portRect);
  ShopSetMapping(&w.world, &w.placement[ModeIndex(gMode)]);
  InvalPort(w.port);
}

void ShopResetScale() {
  if (gCurrent < 0) return;
  ShopWindowRec& w = gWindows[gCurrent];
  float* scale = ScaleOf(gCurrent);
  ShopSetMapping(&w.world, &w.placement[ModeIndex(gMode)]);
  const POINT centre = ShopRectCentre(&w.port->portRect);
  const Vec2 c = ShopScreenToWorld(centre.x, centre.y);
  const float s = (scale && *scale != 0.0f) ? *scale : 1.0f;
  // Shrinks the world around the point at the port's centre, which therefore stays put. With scale
  // 2 and centre 1, an edge at 5 becomes (5 - 1) / 2 + 1 = 3. A scale of 0 counts as 1 to avoid
  // dividing by zero.
  FRectOffset(&w.world, -c.x, -c.y);
  w.world.left /= s;
  w.world.top /= s;
  w.world.right /= s;
  w.world.bottom /= s;
  FRectOffset(&w.world, c.x, c.y);
  if (scale) *scale = 1.0f;
  ShopSetMapping(&w.world, &w.placement[ModeIndex(gMode)]);
  InvalPort(w.port);
}

void ShopResetView() {
  ShopCentreView();
  ShopResetScale();
  ShopResetPreviewView();
}

// Replaces each arranged window's world with the one saved for the mode, so
// ShopSaveWindowPlacements has to run before the switch or the current view is lost.
void ShopArrangeWindows(int16_t mode) {
  if (!gMade) return;
  gMode = ModeIndex(mode);
  ShopShowPreview(gMode);
  WindowPtr arranged[3] = {};
  int32_t n = 0;
  auto take = [&](int32_t which, int16_t title) {
    ShopWindowRec& w = gWindows[which];
    w.world = w.saved[gMode];
    SetTitle(which, title);
    arranged[n++] = w.port;
  };
  if (gMode == 0) {
    take(kShopWinFirst, kShopTxtTitleLathe);
    ShopShape* profile = ShopGetProfileShape();
    SetShapeFlag(profile, kShopShapeActive, true);
    SetShapeFlag(profile, kShopShapePointMode, false);
  } else if (gMode == 1) {
    take(kShopWinSection, kShopTxtTitleExtrusion);
  } else {
    take(kShopWinFirst, kShopTxtTitleFirst);
    take(kShopWinSecond, kShopTxtTitleSecond);
    // The second profile window maps onto its port less the rulers' room at
    // the right and bottom, which is also its clip.
    ShopWindowRec& second = gWindows[kShopWinSecond];
    WithPort(second.port, [&] {
      RECT r = second.port->portRect;
      r.right -= kShopRulerWidth;
      r.bottom -= kShopRulerWidth;
      r.left += 1;
      ShopSetMapping(&second.world, &r);
      ClipRect(&r);
    });
    take(kShopWinSection, kShopTxtTitleSection);
  }
  for (int32_t i = 0; i < n; ++i) TbActivateWindow(arranged[i]);
  if (gMode != 1) {
    WindowPtr first = gWindows[kShopWinFirst].port;
    WithPort(first, [first] {
      ClipRect(&first->portRect);
      InvalRect(&first->portRect);
    });
  }
  // The active window is redrawn after the others.
  WindowPtr active = TbGetActiveWindow();
  for (const ShopWindowRec& w : gWindows) {
    if (w.port != active) TbRedrawWindow(w.port);
  }
  if (ShopWindowIndexOf(active) >= 0) TbRedrawWindow(active);
}

// Files the worlds and placements under gMode, so it must run while gMode is still the mode being
// left.
void ShopSaveWindowPlacements() {
  if (!gMade) return;
  auto save = [](int32_t which) {
    ShopWindowRec& w = gWindows[which];
    w.saved[gMode] = w.world;
    WithPort(w.port, [&w] {
      RECT r = w.port->portRect;
      // The conversion uses the current port's origin, which is why it runs inside WithPort.
      // Placements are kept in global coordinates.
      TbLocalToGlobalRect(&r);
      w.placement[gMode] = r;
    });
    TbDeactivateWindow(w.port);
  };
  if (gMode == 0) {
    save(kShopWinFirst);
  } else if (gMode == 1) {
    save(kShopWinSection);
  } else {
    save(kShopWinFirst);
    save(kShopWinSecond);
    save(kShopWinSection);
  }
  ShopSavePreviewPlacement(gMode);
}

void ShopResetWindowPlacements() {
  if (!gMade) return;
  RECT screen{};
  if (PrefsGetFlag100000()) {
    TbMeasureScreen(&screen);
  } else {
    TbGetScreenBounds(&screen);
  }
  const int16_t left = (int16_t)screen.left;
  const int16_t top = (int16_t)screen.top;
  // The top left quarter of the screen: 1024 by 768 at 0, 0 gives 0, 0, 512, 384.
  const RECT quarter{left, top, (int16_t)(left + (screen.right - screen.left) / 2),
                     (int16_t)(top + (screen.bottom - screen.top) / 2)};
  for (int32_t i = 0; i < kShopWinCount; ++i) {
    ShopWindowRec& w = gWindows[i];
    for (int32_t m = 0; m < 3; ++m) {
      w.placement[m] = quarter;
      // Top is 2 and bottom -2, as world y grows upwards while screen v grows downwards.
      FRectSet(&w.saved[m], -2.0f, 2.0f, 2.0f, -2.0f);
      ShopFitWorldWindow(&w.saved[m], &quarter);
    }
    FRectSet(&w.world, -2.0f, 2.0f, 2.0f, -2.0f);
    ShopFitWorldWindow(&w.world, &quarter);
    w.scales[0] = w.scales[1] = 1.0f;
    if (i != kShopWinPreview) ShopSetMapping(&w.world, &quarter);
  }
}

POINT ShopWorldToScreen(float x, float y) {
  const int32_t p = EngWorldToScreenPoint(Vec2{x, y});
  return POINT{EngPointH(p), EngPointV(p)};
}

Vec2 ShopScreenToWorld(int32_t h, int32_t v) { return EngScreenToWorldPoint(EngPackPoint((int16_t)h, (int16_t)v)); }

POINT ShopRectCentre(const RECT* rect) {
  if (!rect) return POINT{0, 0};
  return POINT{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
}

// The engine holds a single mapping and receives the values, not the rectangle. After changing a
// world rectangle or switching windows, call this again. Screen coordinates are cut to 16 bits.
void ShopSetMapping(const FRect* world, const RECT* viewport) {
  if (!world || !viewport) return;
  EngSetWorldWindow(world->left, world->top, world->right, world->bottom);
  EngSetScreenViewport(EngPackPoint((int16_t)viewport->left, (int16_t)viewport->top),
                       EngPackPoint((int16_t)viewport->right, (int16_t)viewport->bottom));
}

// Moves the world so that the point seen at the centre of from appears at the centre of to. With
// world -2 to 2 mapped on 0 to 200, growing to 300 moves the centre from 100 (world 0) to 150
// (world 1); the world shifts by -1 to -3 to 1, and 150 then shows 0.
void ShopKeepCentre(FRect* world, const RECT* from, const RECT* to) {
  if (!world || !from || !to) return;
  const POINT a = ShopRectCentre(from);
  const POINT b = ShopRectCentre(to);
  const Vec2 wa = ShopScreenToWorld(a.x, a.y);
  const Vec2 wb = ShopScreenToWorld(b.x, b.y);
  FRectOffset(world, wa.x - wb.x, wa.y - wb.y);
}

void ShopFitWorldWindow(FRect* world, const RECT* rect) {
  if (!world || !rect) return;
  const float width = (float)(rect->right - rect->left - kShopRulerWidth);
  const float height = (float)(rect->bottom - rect->top - kShopRulerWidth);
  // A rectangle no larger than the rulers leaves the world unchanged, which also avoids a zero
  // divisor.
  if (!(width > 0.0f) || !(height > 0.0f)) return;
  FRectFitAspect(world, height / width);
}

// Puts an editing window's mapping back without making it current; other ports are ignored.
void ShopRestoreWindowMapping(WindowPtr port, int32_t force) {
  (void)force;
  const int32_t which = ShopWindowIndexOf(port);
  if (which < 0 || which == kShopWinPreview) return;
  ShopSetMapping(&gWindows[which].world, &gWindows[which].placement[ModeIndex(gMode)]);
}
