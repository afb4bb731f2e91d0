#include "app/edit/viewhooks.h"

#include "app/edit/vwredraw.h"
#include "scene/renderhooks.h"

VwHooks gVwHooks;

namespace {

// The render command needs to know that a frame failed (a stale frame must
// not enter the movie), so a reported failure answers the failure text.
int32_t RedrawForRender(View3D* view) {
  const int32_t status = VwRedrawView(view);
  if (status == 0 && VwLastDrawFailed()) return kVwRedrawFailed;
  return status;
}

}  // namespace

void EditInstallViewHooks() { gRenderHooks.redrawView = RedrawForRender; }
