// The window layer's calls into the views, the Shop and the application's
// view window: a scene view window activated or deactivated, a Shop window
// redrawn after its highlight changed, and the tool palette's port bound to
// the application's Macintosh-style view window when the palette is made.
#include "app/edit/vwwindows.h"
#include "app/shell/connect.h"
#include "app/shell/shopwin.h"
#include "app/shell/vexaapp.h"
#include "mac/ports.h"
#include "mac/winlayer.h"
#include "platform/mfc/app.h"

namespace {

void ActivateView(WindowPtr window, int32_t on) { VwActivateWindow(window, on); }

void RedrawShopWindow(WindowPtr window) { ShopInvalidateWindow(window); }

// The palette draws through its port: the port takes the application's
// view window (the engine's start-up made it just before the palette), so
// that making the port current gives the palette a device context.
void AttachToolPalette(WindowPtr palette) {
  if (!palette) return;
  CVexaApp* app = dynamic_cast<CVexaApp*>(AfxGetApp());
  CDebugWnd* view = app ? app->DebugView() : nullptr;
  if (!view || !view->GetSafeHwnd()) return;
  TbAttachPortWindow(palette, view, view->GetSafeHwnd());
}

}  // namespace

void AppConnectWindowLayerViewHooks() {
  TbWinLayerHooks layer = TbGetWinLayerHooks();
  layer.activateView = ActivateView;
  layer.redrawShopWindow = RedrawShopWindow;
  layer.attachToolPalette = AttachToolPalette;
  TbSetWinLayerHooks(&layer);
}
