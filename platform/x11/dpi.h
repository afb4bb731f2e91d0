// The desktop's DPI as a desktop session publishes it: the Xft/DPI setting of
// the XSETTINGS manager (the _XSETTINGS_SETTINGS property of the owner of
// _XSETTINGS_S<screen>), else Xft.dpi of the X resources (RESOURCE_MANAGER),
// and the scale the presenter shows the program at for it.
#pragma once

#include <cstddef>
#include <cstdint>

// Xft/DPI of an _XSETTINGS_SETTINGS property's bytes, in dots per inch
// (the setting holds 1024ths); 0 when it has none or the bytes are not a
// settings block.
int X11DpiFromXSettings(const uint8_t* data, size_t size);
// Xft.dpi of a resource database's text ("Xft.dpi:\t192"); 0 when none.
int X11DpiFromResources(const char* text, size_t size);
// The scale in halves (2: as drawn, 3: 1.5 times, 4: twice ...) of a DPI:
// the whole halves of dpi / 96, at least 2 and at most 8.
int X11ScaleHalvesForDpi(int dpi);
