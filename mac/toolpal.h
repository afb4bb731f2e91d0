// The tool palette "Toolbox": 19 tool buttons in one column, the current
// tool and the enabled flag.  The palette is a registered floater of kind 11
// whose handler draws it.  The document layer enables it when a document
// becomes current and disables it when none is; the view layer resets the
// tool after use.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/ports.h"
#include "platform/base/windef.h"

enum : int32_t {
  kToolCount = 19,
  kToolPaletteProc = 3200,  // the palette's window definition
  kToolHandlesTool = 8,
};

// The scene view's tool commands and the tools they select.
struct TbToolCommand {
  int32_t command;
  int16_t tool;
};
extern const TbToolCommand kTbToolCommands[16];
// The tool of a scene view tool command, or -1 for any other command.
int16_t TbToolForCommand(int32_t command);

// Makes the palette at start-up: the stored "Toolbox" rectangle when tool
// windows keep their places, else its top-left corner at (3, 13) of the
// screen; the port titled "Toolbox", attached to the current view window
// through the window layer's hook, the tool rectangles computed, the
// current tool 0 and the palette registered as floater kind 11.  0, or -1
// when the port or its record cannot be made (nothing left made).  An
// earlier palette is disposed first.
OSErr TbCreateToolPalette();
// Unregisters and disposes the palette (shut-down and tests).
void TbDisposeToolPalette();
WindowPtr TbGetToolPalette();
// The screen rectangle the palette was placed at (all 0 without one).
void TbGetToolPaletteBounds(RECT* out);

// The enabled flag (set by TbSetMenusDirty, cleared by TbClearMenusDirty);
// both invalidate the palette's rectangle.
void TbSetMenusDirty();
void TbClearMenusDirty();
int32_t TbToolPaletteEnabled();

// Ignored while the palette is disabled or missing; otherwise the palette's
// port is made current (when it has a window) and the tool set.
void TbSetCurrentTool(int16_t tool);
int16_t TbGetCurrentTool();
// After a tool was used in a view: release mode 1 keeps it, any other mode
// returns a tool other than 0 to 0.
void TbResetToolAfterUse();

// Tool i's rectangle: x 3 to 27, y from its top to top + 21; the tops
// start at 3, 22 apart, with 3 more after tools 1, 4, 6 and 9.  Empty
// (all 0) for an index outside 0-18.
void TbGetToolRect(int32_t tool, RECT* out);
// The palette's visible flag (0 without a palette).
int32_t TbToolPaletteVisible();
// The palette's place in the frame's layout: an empty rectangle, width 0.
void TbGetPaletteRect(RECT* out);
int32_t TbGetPaletteWidth();
// Draws the palette into the current port: when enabled, every button
// framed with the current button outside the clip, then the current button
// inverted with its own rectangle as the clip; when disabled the palette
// painted grey in pen mode 3 and the pen reset.
void TbDrawToolPalette(WindowPtr palette);
