// The screen's display record: the raster engine's record of the screen
// (its palette, dither screen and colour transform), made once at start-up
// after the engine is open and freed at exit before the engine closes; and
// the print manager's settings for the engine's picture output.
#include "app/shell/connect.h"
#include "app/shell/vexaapp.h"
#include "printman/pmini.h"
#include "raster/rbdisplay.h"

void AppConnectDisplayHooks() {
  AppStartHooks start = AppGetStartHooks();
  if (!start.rasterDisplay) start.rasterDisplay = [] { return static_cast<void*>(RasterCreateDisplay()); };
  if (!start.rasterFreeDisplay)
    start.rasterFreeDisplay = [](void* display) { RasterFreeDisplay(static_cast<RasterDisplay*>(display)); };
  AppSetStartHooks(&start);
  PmConnectRaster();
}
