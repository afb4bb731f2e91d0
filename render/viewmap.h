// The 2D mapping of the view being drawn: the camera window fitted to the
// view rectangle's aspect becomes the world window, the rectangle the
// screen viewport.
#pragma once

#include "mac/rects.h"

// Records the rectangle's right and bottom for the ray set-up, applies the
// current display settings to the wireframe camera, fits the camera window
// to the rectangle's aspect (height / width) and sets the world window and
// screen viewport.
void RndSetupViewMapping(MacRect viewRect);
