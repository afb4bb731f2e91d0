// The program on a display: the window system shown on X11 when DISPLAY is
// set, with the calls that then behave as on a desktop (message boxes shown
// as dialogs, the program's own cursors shown by the display).
#pragma once

// Opens the display named by `display` (null: $DISPLAY) and connects the
// display's message boxes and cursors.  False, and the window system stays
// headless, when no display is named or it cannot be opened.
bool AppOpenDisplay(const char* display);
// Disconnects and closes the display; the window system is headless again.
void AppCloseDisplay();
