// The tool palette.
#include "mac/toolpal.h"

#include "mac/pens.h"
#include "mac/regions.h"
#include "mac/shapes.h"
#include "mac/winlayer.h"

// Each command appears once, so the order of the search does not matter. Two commands, 32834 and
// 32995, choose the same tool 10.
const TbToolCommand kTbToolCommands[16] = {
    {32833, 0},  {32904, 1},  {32835, 2},  {32905, 3},  {32906, 4},  {32871, 5},
    {32907, 6},  {32838, 7},  {32836, 8},  {32837, 9},  {32834, 10}, {32995, 10},
    {32996, 11}, {32993, 12}, {32994, 13}, {32929, 14},
};

namespace {

WindowPtr gPalette = nullptr;
int16_t gTool = 0;
int32_t gEnabled = 0;
RECT gToolRects[kToolCount] = {};
RECT gBounds = {};

constexpr int32_t kToolLeft = 3;
constexpr int32_t kToolRight = 27;
constexpr int32_t kToolHeight = 21;
constexpr int32_t kToolStep = 22;
// The palette's own size: the column of buttons with a 3-pixel margin.
constexpr int32_t kPaletteWidth = kToolRight + 3;
constexpr int32_t kDefaultLeft = 3;
constexpr int32_t kDefaultTop = 13;

// Tool 0 spans 3 to 24 and tool 1 spans 25 to 46. The gap after tool 1 then puts tool 2 at 50
// instead of 47.
void ComputeToolRects() {
  int32_t top = 3;
  for (int32_t i = 0; i < kToolCount; ++i) {
    gToolRects[i] = RECT{kToolLeft, top, kToolRight, top + kToolHeight};
    top += kToolStep;
    // A gap after the groups that end with tools 1, 4, 6 and 9.
    if (i == 1 || i == 4 || i == 6 || i == 9) top += 3;
  }
}

// Reads the last rectangle, so ComputeToolRects must have run before.
int32_t PaletteHeight() { return gToolRects[kToolCount - 1].bottom + 3; }

void InvalidatePalette() {
  if (!gPalette || !gPalette->window) return;
  GrafPort* saved = nullptr;
  // InvalRect works on the current port, so the palette is made current for the call and the
  // caller's port is put back.
  GetPort(&saved);
  SetPort(gPalette);
  InvalRect(&gPalette->portRect);
  SetPort(saved);
}

void DrawHandler(WindowPtr palette) { TbDrawToolPalette(palette); }

}  // namespace

int16_t TbToolForCommand(int32_t command) {
  for (const TbToolCommand& c : kTbToolCommands) {
    if (c.command == command) return c.tool;
  }
  return -1;
}

// An existing palette is disposed first, so there is at most one. The rectangles come next,
// because the default bounds take their height from them.
OSErr TbCreateToolPalette() {
  TbDisposeToolPalette();
  ComputeToolRects();
  RECT bounds{kDefaultLeft, kDefaultTop, kDefaultLeft + kPaletteWidth, kDefaultTop + PaletteHeight()};
  const TbWinLayerHooks& hooks = TbGetWinLayerHooks();
  RECT stored{};
  // A stored placement replaces the default rectangle completely, size included.
  if (hooks.toolboxPlacement && hooks.toolboxPlacement(&stored)) bounds = stored;
  static const unsigned char kTitle[] = "\x07Toolbox";
  WindowPtr port = NewWindow(nullptr, &bounds, kTitle, 1, kToolPaletteProc, nullptr, 0, 0);
  if (!port) return memFailErr;
  if (WindowRecord* w = TbWindowPart(port)) w->visible = 1;
  // gPalette is set only after the registration succeeds, so on failure the window is disposed
  // here and no global refers to it.
  if (!TbRegisterFloater(port, kWinKindToolbox, DrawHandler)) {
    DisposeWindow(port);
    return memFailErr;
  }
  gPalette = port;
  gBounds = bounds;
  gTool = 0;
  if (hooks.attachToolPalette) hooks.attachToolPalette(port);
  return noErr;
}

void TbDisposeToolPalette() {
  if (!gPalette) return;
  // The window is taken out of the active slot and the floater list before it is disposed, so
  // neither keeps a pointer to a window that is gone.
  if (TbGetActiveWindow() == gPalette) TbSetActiveWindow(nullptr);
  TbUnregisterFloater(gPalette);
  DisposeWindow(gPalette);
  gPalette = nullptr;
  gBounds = RECT{0, 0, 0, 0};
  gTool = 0;
  gEnabled = 0;
}

WindowPtr TbGetToolPalette() { return gPalette; }

void TbGetToolPaletteBounds(RECT* out) {
  if (out) *out = gBounds;
}

void TbSetMenusDirty() {
  gEnabled = 1;
  InvalidatePalette();
}

void TbClearMenusDirty() {
  gEnabled = 0;
  InvalidatePalette();
}

int32_t TbToolPaletteEnabled() { return gEnabled; }

void TbSetCurrentTool(int16_t tool) {
  // Ignored while the palette is disabled or absent. Otherwise the palette's port becomes current
  // and stays so after the return.
  if (!gEnabled || !gPalette) return;
  if (gPalette->window) SetPort(gPalette);
  gTool = tool;
}

int16_t TbGetCurrentTool() { return gTool; }

void TbResetToolAfterUse() {
  const TbWinLayerHooks& hooks = TbGetWinLayerHooks();
  // Without a hook the mode is 0, so the tool falls back to 0 after use; mode 1 keeps the chosen
  // tool.
  const int32_t mode = hooks.toolReleaseMode ? hooks.toolReleaseMode() : 0;
  if (mode == 1) return;
  if (gTool != 0) gTool = 0;
}

void TbGetToolRect(int32_t tool, RECT* out) {
  if (!out) return;
  if (tool < 0 || tool >= kToolCount) {
    *out = RECT{0, 0, 0, 0};
    return;
  }
  // The rectangles are fixed; computing them here lets callers ask before
  // the palette exists.
  ComputeToolRects();
  *out = gToolRects[tool];
}

int32_t TbToolPaletteVisible() {
  const WindowRecord* w = TbWindowPart(gPalette);
  return w && w->visible ? 1 : 0;
}

void TbGetPaletteRect(RECT* out) {
  if (out) *out = RECT{kMacRectEmptyStart, kMacRectEmptyStart, kMacRectEmptyEnd, kMacRectEmptyEnd};
}

int32_t TbGetPaletteWidth() { return 0; }

void TbDrawToolPalette(WindowPtr palette) {
  if (!palette) return;
  RECT all{0, 0, kPaletteWidth, PaletteHeight()};
  Region savedClip = NewRgn();
  GetClip(savedClip);
  // The disabled palette is only painted over with the gray pattern. The clip has not been changed
  // yet, so the saved region just needs disposing, while PenNormal undoes the pen settings.
  if (!gEnabled) {
    PenMode(3);
    PenPat(&qd.gray);
    PaintRect(&all);
    PenNormal();
    DisposeRgn(savedClip);
    return;
  }
  // A tool number outside the table gives an empty rectangle, so no button is shown as current.
  const RECT current = gTool >= 0 && gTool < kToolCount ? gToolRects[gTool] : RECT{0, 0, 0, 0};
  // Everything but the current button, then the current button alone.
  Region outside = NewRgn();
  Region button = NewRgn();
  RectRgn(outside, &all);
  RectRgn(button, &current);
  // Taking the button out of the whole area lets the erasing and framing leave the current button
  // alone; the second clip then confines the fill to it.
  DiffRgn(outside, button, outside);
  SetClip(outside);
  EraseRect(&all);
  for (const RECT& r : gToolRects) FrameRect(&r);
  SetClip(button);
  PaintRect(&current);
  // The caller's clip is put back before the regions are released.
  SetClip(savedClip);
  DisposeRgn(button);
  DisposeRgn(outside);
  DisposeRgn(savedClip);
}
