// The drawing of one view record of a scene on a headless window, in this
// process, with the program's services started as the program starts them:
// what the program's own view window must show.
#pragma once

#include <string>

#include "scene/document.h"
#include "tests/app/desktop/xdrive.h"

// The resource library loaded and the program's services started as the
// program starts them (without a frame); false with the reason.  Stopping
// undoes it.
bool DesktopStartServices(std::string* why);
void DesktopStopServices();

// Makes the read record the current document, opens its view named `name`
// on a headless window of width x height and draws it with the views' own
// redraw (VwRedrawView), as the frame's active view when `active` (its
// title strip shows it); the window's pixels go to *out.  False with the
// reason in *why.  The record stays the caller's (taken out of the document
// list again).
bool DesktopHeadlessViewRedraw(SceneDoc doc, const std::string& name, int width, int height, bool active,
                               xdrive::Image* out, std::string* why);
