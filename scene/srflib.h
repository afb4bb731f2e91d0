// The surfaces library: the default surface list of a new scene and the
// library's changed mark.
#pragma once

#include <cstdint>

struct SurfaceRecord;
typedef SurfaceRecord** Surface;

// Nine plain colour surfaces in a new list (the engine's list is left as
// it was); the third also becomes the engine's spare surface.  Null after a
// failure, with nothing left made.
Surface SrfBuildDefaultLibrary();
// Builds the default list and makes it the engine's current list (the
// application services' default surfaces).
void SrfMakeDefaultSurfaces();
int32_t SrfLibIsChanged();
void SrfLibSetChanged();
void SrfLibClearChanged();
