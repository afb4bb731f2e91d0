#include "app/edit/viewhooks.h"

#include "app/edit/bookmarks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "scene/dochooks.h"
#include "scene/eventloop.h"
#include "platform/user/winuser.h"
#include "scene/rendercmd.h"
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

// The ray-traced view takes its render switches from the view of the main
// frame's first pane (the camera view).
View3D* FirstPaneView() { return VwPaneView(1); }

// A view disposed with its camera object (or by the renderer for another
// reason) drops its view-layer records first.
void DisposeViewWithRecords(View3D* view) { VwDisposeView(&view); }

// A new document's views: the three default views, then the camera view;
// *camera is the camera view's object.  Without a main frame nothing is
// made and the answer is 0.  The views take their places from a list of
// the standard bookmarks, the list a new document starts with: the current
// list belongs to the current document, and there is none before the first
// scene of a run (its views then all looked from one place).
int32_t MakeDefaultViews(View3D** views, SceneObject** camera) {
  if (views) *views = nullptr;
  if (camera) *camera = nullptr;
  if (!views || !VwHasMainFrame()) return 0;
  Bookmark bookmarks = BkmLoadStandard();
  if (!bookmarks) return -108;
  View3D* list = nullptr;
  View3D* cam = VwCreateDefaultViews(&list, bookmarks) ? VwCreateView(&list, bookmarks) : nullptr;
  BkmDisposeList(bookmarks);
  if (!list) return -108;
  if (!cam) {
    while (list) {
      View3D* v = list;
      EngUnlinkView(&list, v);
      VwDisposeView(&v);
    }
    return -108;
  }
  *views = list;
  if (camera) *camera = cam->camera;
  return 0;
}

// A read scene's views completed: a scene written with only some of the
// default views (a one-view scene of another writer) gets the missing top,
// front and right views on their panes, as a new scene has them, so that no
// pane of the frame stays without a view.  Without a main frame nothing is
// made.
int32_t CompleteStandardViews(View3D** views) {
  if (!views || !VwHasMainFrame()) return 0;
  uint32_t missing = kVwAllDefaultKinds;
  for (View3D* v = *views; v; v = v->next)
    if (v->kind >= 1 && v->kind <= 3) missing &= ~(1u << v->kind);
  if (!missing) return 0;
  Bookmark bookmarks = BkmLoadStandard();
  if (!bookmarks) return -108;
  View3D* made = VwCreateDefaultViews(views, bookmarks, missing);
  BkmDisposeList(bookmarks);
  return made ? 0 : -108;
}

SceneObject* FirstCamera() {
  SceneObject* found = nullptr;
  ObjFindFirstCamera(EngGetSceneRoot(), &found);
  return found;
}

// Between steps of a drawing outside a render: the view-drawing pump, which
// sets the Esc and stop bits on an Esc key-up.
void PumpViewEvents() { AppPumpEvents(); }

// The render view is sized as its window would be by a size message; a view
// whose port is not one of this layer's windows just takes the rectangle.
// The size a pane had before is kept so that it can be given back.
struct SizedView {
  View3D* view;
  int32_t width;
  int32_t height;
  HWND window;  // the window the port drew into when it was sized
};
SizedView gSized = {nullptr, 0, 0, nullptr};

bool IsLayerWindow(View3D* view) { return view->port && VwFromWindow(view->port) == view; }

void SizeRenderView(View3D* view, int32_t width, int32_t height) {
  if (!view) return;
  if (!IsLayerWindow(view)) {
    MacRect r{0, 0, (int16_t)height, (int16_t)width};
    EngSetViewRect(view, &r);
    return;
  }
  if (gSized.view != view) {
    RECT client = view->port->portRect;
    if (view->port->window) GetClientRect(view->port->window, &client);
    gSized.view = view;
    gSized.width = client.right - client.left;
    gSized.height = client.bottom - client.top;
    gSized.window = view->port->window;
  }
  VwResize(view->port, width, height);
}

// After a render: the main view's window gets back the size it had before
// the render sized it; a view this layer never sized keeps its window and
// takes its rectangle from it.
void RestoreRenderView(View3D* view) {
  if (!view) return;
  if (gSized.view == view && IsLayerWindow(view)) {
    gSized.view = nullptr;
    // The port lent to the render preview's child was sized there: back in
    // its own window, the view takes that window's size again.
    if (view->port->window != gSized.window && view->port->window) {
      RECT client{};
      GetClientRect(view->port->window, &client);
      VwResize(view->port, client.right - client.left, client.bottom - client.top);
      return;
    }
    VwResize(view->port, gSized.width, gSized.height);
    return;
  }
  if (gSized.view == view) gSized.view = nullptr;
  if (IsLayerWindow(view)) VwSyncViewRect(view, nullptr);
}

// The render's main view: the first pane's (the camera view); without one,
// as in a program without the scene frame, the list's camera view.
View3D* RenderMainView() {
  View3D* v = VwPaneView(1);
  return v ? v : MovCameraViewOrFirst();
}

int32_t ReadyOffscreen(View3D* view) { return VwEnsureOffscreen(view) == noErr ? 0 : 1; }

View3D* CurrentView() {
  View3D* v = nullptr;
  VwGetCurrentView(&v);
  return v;
}

}  // namespace

void EditInstallViewHooks() {
  gRenderHooks.redrawView = RedrawForRender;
  gRenderHooks.redrawPlayback = VwRedrawPlayback;
  gRenderHooks.showWorkerFrame = VwShowDrawnView;
  gRenderHooks.readyOffscreen = ReadyOffscreen;
  gRenderHooks.sizeView = SizeRenderView;
  gRenderHooks.restoreMainView = RestoreRenderView;
  gRenderHooks.mainView = RenderMainView;
  // Esc during a drawing: the render-time check while a render or playback
  // runs, the view-drawing pump otherwise.
  gVwHooks.checkCancel = AppCheckCancel;
  gVwHooks.pumpEvents = PumpViewEvents;
  gRndRayHooks.viewPane1 = FirstPaneView;
  gRndRayHooks.renderProgress = VwProgressUpdate;
  gRndViewHooks.attachWindow = VwAttachWindow;
  gRndViewHooks.forgetView = VwForgetViewRecords;
  gEngSceneHooks.disposeView = DisposeViewWithRecords;
  gDocHooks.findFirstCamera = FirstCamera;
  gDocHooks.currentView = CurrentView;
}

void EditInstallDocumentViewHooks() {
  gDocHooks.makeDefaultViews = MakeDefaultViews;
  gDocHooks.completeStandardViews = CompleteStandardViews;
}
