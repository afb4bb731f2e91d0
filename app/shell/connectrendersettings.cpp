// The render and movie settings into the program: the settings dialog of
// command 32998, the main view's movie output choice for the movie writer,
// the frame loop's progress dialog and the scene save's options dialog.
#include "app/dialogs/movieopts.h"
#include "app/dialogs/moviesettings.h"
#include "app/dialogs/renderprogress.h"
#include "app/dialogs/saveopts.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "app/shell/moviedlg.h"
#include "app/shell/preview.h"
#include "app/shell/scenedoc.h"
#include "platform/mfc/app.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/moviehooks.h"
#include "scene/rendercmd.h"
#include "scene/movsettings.h"
#include "scene/renderhooks.h"
#include "scene/rendersetup.h"

namespace {

CDialog* MakeSettingsDialog(int32_t startTab, CWnd* owner) { return new CMovieSettingsDlg(startTab, owner); }

// The main view's movie output choice (1, rendered frames, without a view).
int32_t MainViewChoice() {
  View3D* view = MsMainView();
  return view ? view->outputWord : 1;
}

// The save options: the dialog's OK sets the keep flag and the next
// render's output choice override itself; the document is handed the keep
// flag (and clears it when it saves) and the chosen output choice, which
// the main view keeps after that render.
int32_t RunSaveOptions(SceneSaveOptions* out) {
  CSaveOptionsDlg dialog(AfxGetMainWnd());
  const INT_PTR result = dialog.DoModal();
  if (out) {
    const int32_t choice = MovGetContentOverride();
    out->keepMovie = SaveKeepMovie;
    out->optionZero = choice == 0 ? 1 : 0;
    out->optionTwo = choice == 2 ? 1 : 0;
  }
  SaveKeepMovie = 0;
  return result == IDOK ? 1 : 0;
}

// The movie options button of the Make Movie file dialog: the options run
// on a render settings record holding the working block, which the render
// about to run reads again once its file is chosen.  OK also gives the
// scene the options' frame rate and range.
void RunPendingRenderOptions(HWND) {
  RenderSetupRecord* record = RenderSettingsNew();
  if (!record) return;
  if (SceneDoc doc = DocGetCurrent()) DocRenderSettingsToPrefs(doc, record);
  RsGetCurrentBlock(&record->output);
  if (OutSizeDlgRun(record)) {
    const ViewRenderBlock& b = record->output;
    RsSetCurrentBlock(&b);
    if (b.word16 > 0) EngSetFrameRate(b.word16);
    if (b.word14) {
      MovSetRangeMode(2);
    } else {
      MovSetCustomStart(b.startTime);
      MovSetCustomEnd(b.endTime);
      MovSetRangeMode(4);
    }
  }
  RenderSettingsFree(record);
}

// The frame loop's progress dialog, opened clear of the preview that shows
// the frames (both would stand at the screen's top left).
void OpenProgress() {
  ProgressOpen();
  if (CProgressDlg* dialog = ProgressCurrent()) PreviewKeepClear(dialog->GetSafeHwnd());
}

}  // namespace

void AppConnectRenderSettingsHooks() {
  gMovieFileOptionsHooks.runOptions = RunPendingRenderOptions;
  gShellCmdHooks.makeMovieSettingsDialog = MakeSettingsDialog;
  gMovieHooks.movieContentChoice = MainViewChoice;
  gRenderHooks.openProgress = OpenProgress;
  gRenderHooks.showProgress = ProgressShow;
  gRenderHooks.closeProgress = ProgressClose;
  gSceneDocHooks.saveOptions = RunSaveOptions;
}
