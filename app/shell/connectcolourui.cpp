// The colour user interface's context at start-up and exit: the start-up
// opens it on the screen's display record with the program's profile, no
// owner window and palette type 7, and the exit closes it.
#include "app/shell/connect.h"
#include "app/shell/vexaapp.h"
#include "color/ui/clrui.h"
#include "raster/rbdisplay.h"

namespace {

void* OpenColourUi(void* display, const char* profile, int32_t, int32_t type) {
  return ClrUiOpenContext(profile, nullptr, type, static_cast<RasterDisplay*>(display));
}

// The display record stays the start-up's, which frees it itself before
// this runs: the context lets go of it first.
void CloseColourUi(void* context) {
  PaletteContext* c = static_cast<PaletteContext*>(context);
  if (!c) return;
  c->displayRecord = nullptr;
  ClrUiCloseContext(c);
}

}  // namespace

void AppConnectColourUiHooks() {
  AppStartHooks start = AppGetStartHooks();
  start.clrUiOpenContext = OpenColourUi;
  start.palCloseContext = CloseColourUi;
  AppSetStartHooks(&start);
}
