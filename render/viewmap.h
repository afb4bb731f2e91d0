// The 2D mapping of the view being drawn: the camera window fitted to the
// view rectangle's aspect becomes the world window, the rectangle the
// screen viewport.
#pragma once

#include "mac/rects.h"

struct View3D;

// Records the rectangle's right and bottom for the ray set-up, applies the
// current display settings to the wireframe camera, fits the camera window
// to the rectangle's aspect (height / width) and sets the world window and
// screen viewport.
void RndSetupViewMapping(MacRect viewRect);

// The largest scale at which a box centred on the world's origin, of the
// half-extents given, lies wholly inside what the view shows (its camera
// from its display settings, the window fitted to its rectangle) shrunk to
// `share` of the window about the window's centre: for a perspective view
// from its distance and lens, for a parallel one from its window.  0 when
// the origin itself is not in that part of the view or the view has no
// rectangle.  The current display settings and camera are kept.
float RndFitBoxInView(const View3D* view, const float half[3], float share);
