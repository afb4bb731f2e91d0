// Saving and the settings a document keeps, into the program: the scene
// document's messages, the save's render option word and its main-frame repaint, the render
// progress dialog's time texts, the library item dialog's movie output
// choice, the workshop settings page and its view's rulers switch, and the
// documents' and the engine's smaller calls (the playback step, the picture
// reset of a document whose backdrop file is gone, the export depth, the
// current document of the key visits, the DXF import's undo reset, the
// surface editor's backdrop and the metafile player's progress).
#include <cstring>

#include "app/dialogs/libadd.h"
#include "app/dialogs/moviesettings.h"
#include "app/dialogs/proptabdlg.h"
#include "app/dialogs/renderprogress.h"
#include "app/dialogs/shopoptspage.h"
#include "app/dialogs/srfeditor.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "app/shell/connect.h"
#include "app/shell/sceneframe.h"
#include "app/shell/scenedoc.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopview.h"
#include "app/shell/vexaapp.h"
#include "engine/object.h"
#include "mac/alerts.h"
#include "mac/shellhooks.h"
#include "platform/user/winuser.h"
#include "players/metaplay.h"
#include "render/env.h"
#include "render/view.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/dxfhooks.h"
#include "scene/moviehooks.h"
#include "scene/picsurf.h"
#include "scene/playback.h"
#include "scene/rendercmd.h"
#include "scene/renderhooks.h"
#include "scene/undo.h"
#include "suite/runtime/progress.h"

namespace {

// The render option word of the main view (the view the main frame's first
// pane shows): 2 after a render that asked for its movie file; 0 without a
// view.
int32_t RenderOptionWord() {
  View3D* view = MsMainView();
  return view ? view->outputWord : 0;
}

void SetRenderOptionWord(int32_t value) {
  if (View3D* view = MsMainView()) view->outputWord = int16_t(value);
}

// The scene document's messages (a file that is no scene, a save or a
// movie that failed), with the file's path under the text.
void SceneMessage(UINT id, const char* path) {
  CString text, caption;
  if (!text.LoadString(id)) text.Format("Message %u", id);
  if (path && *path) text += CString("\n\n") + path;
  caption.LoadString(kTxtAppTitle);
  HWND owner = AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd()) ? AppMainFrame->GetSafeHwnd() : nullptr;
  ::MessageBoxA(owner, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

// The frame drawn again with its bars and views: its erase paints over
// the bar docks, so the children are drawn again after it.
void InvalidateMainFrame() {
  if (AppMainFrame && ::IsWindow(AppMainFrame->GetSafeHwnd()))
    ::RedrawWindow(AppMainFrame->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The render progress texts in the time line's current format.
void FormatProgressTime(float time, int16_t framesPerSecond, char* out, size_t size) {
  if (!out || size == 0) return;
  Str255 text = {0};
  TlFormatTime(time, text, TlGetTimeFormat(), float(framesPerSecond));
  size_t n = text[0];
  if (n >= size) n = size - 1;
  std::memcpy(out, text + 1, n);
  out[n] = 0;
}

// The library item dialog's output choice is the main view's; without a
// view nothing is kept (the render then takes its own default).
int16_t MainViewOutputChoice() {
  View3D* view = MsMainView();
  return view ? view->outputWord : 0;
}
void SetMainViewOutputChoice(int16_t choice) {
  if (View3D* view = MsMainView()) view->outputWord = choice;
}
int32_t RenderItemMovie(const char* path) { return MovRenderKeepingTime(path); }

// The workshop page's check 1033 is the open workshop view's rulers switch.
int32_t ShopViewRulers(int32_t* on) {
  CShopView* view = ShopCurrentView();
  if (!view || !view->GetSafeHwnd()) return 0;
  if (on) *on = view->RulersShown() ? 1 : 0;
  return 1;
}
void SetShopViewRulers(int32_t on) {
  CShopView* view = ShopCurrentView();
  if (!view || !view->GetSafeHwnd()) return;
  view->SetRulersShown(on ? TRUE : FALSE);
  ::InvalidateRect(view->GetSafeHwnd(), nullptr, TRUE);
}

// Workshop > Settings... and a double click on the rulers: the property tab
// dialog (template 215) in the asked mode over the workshop frame.
int32_t RunShopPropertyDialog(int32_t templ, int32_t mode) {
  if (templ != IDD_PROP_TAB) return 0;
  HWND owner = TbShopFrameWindow();
  CPropTabDlg dialog(mode, owner ? CWnd::FromHandle(owner) : nullptr);
  return int32_t(dialog.DoModal());
}

// A document whose backdrop or environment picture is gone takes the
// picture out: the library item is inserted with "no file" as its name.
void ResetLibraryItem(int32_t kind) {
  const char* before = LibGetPictureNameHint();
  LibSetPictureNameHint(kLibNoPictureName);
  LibInsertItem(kind);
  LibSetPictureNameHint(before);
}

// The depth an export filter is handed: the document's output depth as the
// render draws it (32 only with antialiasing, at least 16).
int16_t ExportDepth() {
  MovRenderSettings settings{};
  int16_t depth = 24;
  if (gRenderHooks.fetchRenderSettings && gRenderHooks.fetchRenderSettings(&settings)) depth = settings.depth;
  if (depth == 32) return settings.antialias ? 32 : 24;
  return depth < 16 ? 16 : depth;
}

void* CurrentDocument() { return DocGetCurrent(); }
void SyncPlaybackSpeed() { PlaySyncSpeedMenu(); }
void ResetUndo() { UndoReset(); }

}  // namespace

void AppConnectSavingHooks() {
  gSceneDocHooks.message = SceneMessage;
  gSceneDocHooks.renderOptionWord = RenderOptionWord;
  gSceneDocHooks.setRenderOptionWord = SetRenderOptionWord;
  gSceneDocHooks.invalidateMainFrame = InvalidateMainFrame;
  gProgressTextHooks.formatTime = FormatProgressTime;
  gLibAddHooks.getMovieOutputChoice = MainViewOutputChoice;
  gLibAddHooks.setMovieOutputChoice = SetMainViewOutputChoice;
  gLibAddHooks.renderMovie = RenderItemMovie;
  gShopOptionsHooks.viewSwitch = ShopViewRulers;
  gShopOptionsHooks.setViewSwitch = SetShopViewRulers;
  ShopEditorHooks shop = gShopHooks;
  shop.runPropertyDialog = RunShopPropertyDialog;
  ShopSetHooks(&shop);

  gDocHooks.syncPlaybackSpeed = SyncPlaybackSpeed;
  gDocHooks.resetLibraryItem = ResetLibraryItem;
  gMovieHooks.exportDepth = ExportDepth;
  gEngSceneHooks.currentDocument = CurrentDocument;
  gDxfHooks.undoReset = ResetUndo;
  gSrfEditorHooks.setBackdrop = EnvSetBackdrop;
  gMetaProgressHooks.setPos = PrgSetPos;
}
