#include "app/edit/viewhooks.h"

#include "app/edit/bookmarks.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "scene/dochooks.h"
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
// made and the answer is 0.
int32_t MakeDefaultViews(View3D** views, SceneObject** camera) {
  if (views) *views = nullptr;
  if (camera) *camera = nullptr;
  if (!views || !VwHasMainFrame()) return 0;
  Bookmark bookmarks = BkmGetList();
  View3D* list = nullptr;
  if (!VwCreateDefaultViews(&list, bookmarks)) return -108;
  View3D* cam = VwCreateView(&list, bookmarks);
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

SceneObject* FirstCamera() {
  SceneObject* found = nullptr;
  ObjFindFirstCamera(EngGetSceneRoot(), &found);
  return found;
}

View3D* CurrentView() {
  View3D* v = nullptr;
  VwGetCurrentView(&v);
  return v;
}

}  // namespace

void EditInstallViewHooks() {
  gRenderHooks.redrawView = RedrawForRender;
  gRenderHooks.redrawPlayback = VwRedrawPlayback;
  gRndRayHooks.viewPane1 = FirstPaneView;
  gRndRayHooks.renderProgress = VwProgressUpdate;
  gRndViewHooks.attachWindow = VwAttachWindow;
  gRndViewHooks.forgetView = VwForgetViewRecords;
  gEngSceneHooks.disposeView = DisposeViewWithRecords;
  gDocHooks.findFirstCamera = FirstCamera;
  gDocHooks.currentView = CurrentView;
}

void EditInstallDocumentViewHooks() { gDocHooks.makeDefaultViews = MakeDefaultViews; }
