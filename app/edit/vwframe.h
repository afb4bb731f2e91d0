// The decorations of a scene view window, drawn straight into the window
// port around the scene: the title strip, the kind icon of a default view
// and, in the camera view, the frame of the output picture.  Drawing of the
// scene is kept out of them by clipping.
#pragma once

#include <cstdint>

#include "platform/gdi/gdidef.h"

struct View3D;

enum : uint32_t {
  kVwPrefIcons = 0x40000,   // kind icons and the camera view's output frame
  kVwPrefStrips = 0x80000,  // title strips
};

enum : int16_t { kVwIconKind1 = 1000, kVwIconKind2 = 1002, kVwIconKind3 = 1004 };

// The title strips' font (the size of the system's status-bar text) and
// the strip's height: the font's line with a pixel above and below it.
HFONT VwTitleFont();
int32_t VwStripHeight();
// The icon of a view kind, 0 for none.
int16_t VwKindIcon(int16_t kind);
// Repaints the window of the view from its offscreen picture, then the
// decorations.
void VwRedrawWindowView(View3D* view);
void VwDrawFrame(View3D* view);
// Clips the window to the drawable rectangle less the decorations (the
// former port returns).
void VwClipToContent(View3D* view);
// The same less the output frame's lines too: for a picture shown on the
// window while it is being made, which the frame stays drawn over (the
// frame is drawn again when the picture is done; the clip is set afresh
// for each showing, the frame's place following the output's size).
void VwClipToShownPicture(View3D* view);
// Subtracts the decorations from the window's clip region (window current).
void VwClipOutFrame(View3D* view);
