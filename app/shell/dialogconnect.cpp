// The shell's dialogs and the render preview as the lower layers reach
// them: the movie file dialog of the movie output, the render preview's
// frame and child, the debug dialog of the DXF import and the preferences
// dialog of the Edit menu.
#include "app/shell/connect.h"
#include "app/shell/debugdlg.h"
#include "app/shell/moviedlg.h"
#include "app/shell/prefsdlg.h"
#include "app/shell/preview.h"
#include "app/shell/vexaapp.h"
#include "platform/mfc/app.h"
#include "scene/dxfhooks.h"
#include "scene/editcmd.h"
#include "scene/moviehooks.h"
#include "scene/renderhooks.h"

namespace {

HWND AttachPreview(void* view, void* child) {
  return PreviewAttach(static_cast<View3D*>(view), static_cast<CPreviewChild*>(child));
}

int32_t DestroyPreview(void* frame, void* child) {
  return PreviewDestroy(static_cast<CParentFrame*>(frame), static_cast<CPreviewChild*>(child));
}

void PlacePreview(void* frame, void* child, View3D* view, int32_t left, int32_t top, int32_t width, int32_t height) {
  PreviewPlace(static_cast<CParentFrame*>(frame), static_cast<CPreviewChild*>(child), view, left, top, width,
               height);
}

// The debug window's commands reach the dialog only while the application
// made its debug window.
int32_t DebugCommand(int32_t command) {
  CVexaApp* app = dynamic_cast<CVexaApp*>(AfxGetApp());
  if (!app || !app->DebugView()) return 0;
  return DebugDialogCommand(command);
}

}  // namespace

void AppConnectDialogHooks() {
  gMovieHooks.runMovieFileDialog = AppRunMovieFileDialog;
  gMovieHooks.createPreview = PreviewCreate;
  gMovieHooks.attachPreview = AttachPreview;
  gMovieHooks.destroyPreview = DestroyPreview;
  gRenderHooks.placePreview = PlacePreview;
  gDxfHooks.debugCommand = DebugCommand;
  gEditCmdHooks.runPreferences = PrefsRunDialog;
}
