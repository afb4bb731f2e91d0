// The 2D mapping of the view being drawn: the camera window fitted to the
// view rectangle's aspect becomes the world window, the rectangle the
// screen viewport.  A camera view showing an output frame is mapped so that
// the frame holds what a render of the output size holds.
#pragma once

#include <cstdint>

#include "engine/window2d.h"
#include "mac/rects.h"
#include "render/view.h"

// The output frame of a view of the kind drawn in the rectangle, in the
// rectangle's coordinates; 1 when the view has one: a camera view while no
// render job runs, with an output size given (gRndViewHooks.outputSize).
// The frame is the output's size centred in the rectangle, scaled down to
// fit inside it with a 4-pixel margin when it would not fit whole.
int32_t RndCameraViewFrame(MacRect viewRect, int16_t kind, MacRect* frame);

// Records the rectangle's right and bottom for the ray set-up, applies the
// current display settings to the wireframe camera and sets the world
// window and screen viewport.  The world window is the camera window fitted
// to the rectangle's aspect (height / width); for a view with an output
// frame (RndCameraViewFrame) it is the camera window fitted to the output's
// aspect, as a render of the output fits it, widened from the frame to the
// whole rectangle at the same pixels per world unit in each axis, and it
// becomes the camera window too (the clip window of the drawing).  Kind 0:
// a rectangle of no view.
void RndSetupViewMapping(MacRect viewRect, int16_t kind = 0);

// The current display settings and the view rectangle and kind last given
// to RndSetupViewMapping: what work done in another view's mapping (its
// selection marks, a drag's feedback, a fit) puts back afterwards.  A
// camera view's framed mapping widens the wire camera's window, which
// putting the display settings back alone would undo.
struct RndMapping {
  DisplaySettings display;
  MacRect rect;
  int16_t kind;
  bool mapped;  // a mapping was set up before
};
void RndSaveMapping(RndMapping* out);
// The display settings made current again and, when a mapping was saved,
// that mapping set up again.
void RndRestoreMapping(const RndMapping* saved);

// The world window of the last RndSetupViewMapping when it mapped a view
// with an output frame; 0 (out unchanged) when it fitted the camera window
// to its rectangle.  The rays of a view are cast through this window.
int32_t RndFramedWorldWindow(FRect* out);

// The largest scale at which a box centred on the world's origin, of the
// half-extents given, lies wholly inside what the view shows (its camera
// from its display settings; for a camera view with an output frame, the
// part a render of the output shows) shrunk to
// `share` of the window about the window's centre: for a perspective view
// from its distance and lens, for a parallel one from its window.  0 when
// the origin itself is not in that part of the view or the view has no
// rectangle.  The current display settings and mapping are kept.
float RndFitBoxInView(const View3D* view, const float half[3], float share);
