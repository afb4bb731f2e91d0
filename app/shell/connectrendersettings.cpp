// The render and movie settings into the program: the settings dialog of
// command 32998, the main view's movie output choice for the movie writer,
// the frame loop's progress dialog and the scene save's options dialog.
#include "app/dialogs/moviesettings.h"
#include "app/dialogs/renderprogress.h"
#include "app/dialogs/saveopts.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "app/shell/scenedoc.h"
#include "platform/mfc/app.h"
#include "render/view.h"
#include "scene/moviehooks.h"
#include "scene/renderhooks.h"

namespace {

CDialog* MakeSettingsDialog(int32_t startTab, CWnd* owner) { return new CMovieSettingsDlg(startTab, owner); }

// The main view's movie output choice (1, rendered frames, without a view).
int32_t MainViewChoice() {
  View3D* view = MsMainView();
  return view ? view->outputWord : 1;
}

// The save options: the dialog's OK sets the keep flag and the next
// render's output choice override itself; the document is handed the keep
// flag (and clears it when it saves).
int32_t RunSaveOptions(SceneSaveOptions* out) {
  CSaveOptionsDlg dialog(AfxGetMainWnd());
  const INT_PTR result = dialog.DoModal();
  if (out) {
    out->keepMovie = SaveKeepMovie;
    out->optionZero = 0;
    out->optionTwo = 0;
  }
  SaveKeepMovie = 0;
  return result == IDOK ? 1 : 0;
}

}  // namespace

void AppConnectRenderSettingsHooks() {
  gShellCmdHooks.makeMovieSettingsDialog = MakeSettingsDialog;
  gMovieHooks.movieContentChoice = MainViewChoice;
  gRenderHooks.openProgress = ProgressOpen;
  gRenderHooks.showProgress = ProgressShow;
  gRenderHooks.closeProgress = ProgressClose;
  gSceneDocHooks.saveOptions = RunSaveOptions;
}
