// The scene frame's commands: the table of commands that belong to no
// single view, their update rules, rendering with its error texts, the
// picture export, the layer window, the time line and the registered
// player.
#include "app/shell/framecmd.h"

#include <cstring>

#include "app/edit/tlkeys.h"
#include "app/edit/viewsdlg.h"
#include "app/edit/vwwindows.h"
#include "app/shell/cmdhooks.h"
#include "app/shell/connect.h"
#include "app/shell/floatpal.h"
#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "app/shell/sceneview.h"
#include "app/shell/vexaapp.h"
#include "app/shell/viewcmd.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/alerts.h"
#include "mac/appstate.h"
#include "mac/offscreen.h"
#include "mac/ports.h"
#include "platform/base/byteorder.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/dialog.h"
#include "platform/registry/registry.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/bridge.h"
#include "scene/brgexport.h"
#include "scene/dxfimport.h"
#include "scene/moviefile.h"
#include "scene/playback.h"
#include "scene/prefs.h"
#include "suite/ui/group.h"
#include "suite/ui/rollupmgr.h"

namespace {

// The frame's command ids (menus, accelerators and toolbars of the
// resource library).
enum : UINT {
  kNothing32799 = 32799,
  kTransformEditor = 32802,
  kViewsDialog = 32803,
  kPreferences = 32798,
  kObjectLibrary = 32801,
  kPlay = 32791,
  kRenderMovie = 32792,
  kRenderRange = 32793,
  kStop = 32795,
  kTabDialog = 32800,
  kDithering = 32788,
  kRedraw = 32790,
  kDxfImport = 32773,
  kExportPicture = 32774,
  kToolbars = 32911,
  kKeySheet = 32899,
  kRunOptions = 32898,
  kKeyAdvance = 32889,
  kNothing32900 = 32900,
  kTimeLine = 32901,
  kNothing32885 = 32885,
  kBackdrop = 32886,
  kEnvironment = 32909,
  kLayerWindow = 32887,
  kToolRollup = 32989,
  kToolbarsToo = 59392,
  kMovieSettings = 32998,
  kPlayRegistered = 32987,
  kPrint = 57607,
  kPrintPreview = 57608,
  // The tool rollup's three view buttons (it passes their clicks on).
  kTopView = 1074,
  kFrontView = 1073,
  kRightView = 1072,
  // The Views tool bar: zoom the view at position 1 in and out, and set it
  // back to its kind's standard view.
  kViewsBarZoomIn = 32854,
  kViewsBarZoomOut = 32855,
  kViewsBarReset = 32856,
  // The View menu's zoom, which the view at position 1 runs.
  kViewZoomIn = 32930,
  kViewZoomOut = 32931,
};

// The environment dialog's pages a command opens it at (-1: the last
// chosen).
enum : int32_t { kEnvPageLast = -1, kEnvPageBackdrop = 1, kEnvPageSky = 2 };

// The render menu's items the frame runs.
enum : int32_t {
  kMenuKeySheet = 1,
  kMenuKeyAdvance = 4,
  kMenuPlay = 6,
  kMenuRenderRange = 7,
  kMenuStop = 8,
  kMenuRenderMovie = 11,
};

constexpr int32_t kToolRollupId = 261;
constexpr DWORD kRegistryValueLimit = 260;

// The main frame while its window exists.
CSceneFrame* LiveFrame() {
  CSceneFrame* frame = AppMainFrame;
  return frame && ::IsWindow(frame->GetSafeHwnd()) ? frame : nullptr;
}

bool NoDocument() { return TbTestModeFlags(MODE_NO_DOCUMENT) != 0; }

CString LibraryText(UINT id) {
  CString text;
  if (!text.LoadString(id)) text.Empty();
  return text;
}

// A message of the resource library over the frame; the box's answer.
int ShowBox(CSceneFrame* frame, UINT id, UINT type) {
  CString text = LibraryText(id);
  if (text.IsEmpty()) text.Format("Message %u", id);
  const CString caption = LibraryText(kTxtAppTitle);
  return ::MessageBoxA(frame ? frame->GetSafeHwnd() : nullptr, text, caption, type);
}

// Runs a dialog object the hooks made, then deletes it; its result, or 0
// when none was made.
INT_PTR RunAndDelete(CDialog* dialog) {
  if (!dialog) return 0;
  const INT_PTR result = dialog->DoModal();
  delete dialog;
  return result;
}

// --- Dialogs ---------------------------------------------------------------------------

}  // namespace

void FrameCmdViewsDialog(View3D* view) {
  if (!view) return;
  if (gShellCmdHooks.viewsDialogIsOpen && gShellCmdHooks.viewsDialogIsOpen()) return;
  if (gShellCmdHooks.viewsDialogOpen) gShellCmdHooks.viewsDialogOpen(view);
  if (gShellCmdHooks.viewsDialogDelete) gShellCmdHooks.viewsDialogDelete();
}

namespace {

void TransformEditor() {
  if (gShellCmdHooks.transformRollupOpen) gShellCmdHooks.transformRollupOpen();
  if (gShellCmdHooks.transformDialogDelete) gShellCmdHooks.transformDialogDelete();
}

// Without a current view the views dialog has nothing to edit: the
// command does nothing then.
void ViewsDialog() { FrameCmdViewsDialog(EngGetViewList()); }

void ObjectLibrary(CSceneFrame* frame) {
  if (!frame || frame->GetLibraryDialog() || !gShellCmdHooks.makeLibraryDialog) return;
  CDialog* dialog = gShellCmdHooks.makeLibraryDialog(frame);
  if (!dialog) return;
  frame->SetLibraryDialog(dialog);
  dialog->DoModal();
  // The frame's destruction deletes a dialog it still holds: only the one
  // still in the field is deleted here.
  if (AppMainFrame == frame && frame->GetLibraryDialog() == dialog) {
    frame->SetLibraryDialog(nullptr);
    delete dialog;
  }
}

// The environment dialog at `page` (-1: the page last chosen there): its
// backdrop and sky pages are where the scene's pictures are chosen.
void TabDialog(int32_t page) {
  if (!gShellCmdHooks.makeTabDialog133) return;
  if (RunAndDelete(gShellCmdHooks.makeTabDialog133(page)) == 1) EngInvalidateAllViews();
}

// Only OK writes the settings back: after Cancel the views stay as drawn.
// The output size sets the camera view's frame and so where that view draws
// every object; the objects' screen boxes are made again before the
// redraw, since a shaded view renders only inside them.
void RunMovieSettings() {
  if (!gShellCmdHooks.makeMovieSettingsDialog) return;
  if (RunAndDelete(gShellCmdHooks.makeMovieSettingsDialog(-1, nullptr)) != IDOK) return;
  EngRedrawObjectInAllViews(EngGetSceneRoot());
  EngInvalidateAllViews();
}

void ToolbarsDialog() {
  if (gShellCmdHooks.toolbarCustomize) gShellCmdHooks.toolbarCustomize();
}

// --- Rendering ---------------------------------------------------------------------------

void RenderMovie(CSceneFrame* frame) {
  View3D* first = frame->PaneView(1);
  if (first && EngGetViewList() != first) {
    if (ShowBox(frame, kMsgRenderWhichView, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      if (CSceneView* pane = frame->GetViewPane1()) frame->SetActiveView(pane);
    }
  }
  MovRenderMenu(kMenuRenderMovie);
  // A render the movie writer failed is told here, by the writer's class,
  // in the one box the user sees; a failure without a class was reported
  // by the render menu.
  if (MovErrorClass != kMovErrNone) AppShowMessage(FrameCmdMovieErrorMessage(MovErrorClass));
}

// Dithering of the view at position 1: its flag bit 14; the redraw only
// when its offscreen depth bits are 128 or below.
void Dithering(CSceneFrame* frame) {
  View3D* view = frame->PaneView(1);
  if (!view) return;
  view->flags ^= kViewSwitchA;
  if ((view->flags & kViewDepthMask) <= 128) EngInvalidateView(view);
}

// The active view's offscreen picture to the export bridge: the header
// with its colour table (a picture of 8 bits or less has one entry per
// colour, the header reader takes them all), the height made positive and
// the rows put bottom-up, as the bridge reads a DIB.
void ExportPicture() {
  View3D* view = FrameCmdExportView();
  GWorldPtr off = view ? VwGetOffscreenPort(view) : nullptr;
  if (!off || !off->pixMap || !*off->pixMap) return;
  const PixMap& pm = **off->pixMap;
  if (!pm.header || !pm.baseAddr) return;
  const BITMAPINFOHEADER& source = pm.header->bmiHeader;
  size_t colours = source.biClrUsed;
  if (colours == 0 && source.biBitCount <= 8) colours = size_t(1) << source.biBitCount;
  if (colours == 0) colours = 1;
  std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD));
  std::memcpy(info.data(), &source, sizeof(BITMAPINFOHEADER));
  std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), pm.header->bmiColors, colours * sizeof(RGBQUAD));
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  const bool topDown = header->biHeight < 0;
  const LONG height = topDown ? -header->biHeight : header->biHeight;
  header->biHeight = height;
  const size_t rowBytes = ((size_t(header->biWidth) * header->biBitCount + 31) / 32) * 4;
  const auto* bits = reinterpret_cast<const uint8_t*>(pm.baseAddr);
  std::vector<uint8_t> flipped;
  if (topDown) {
    flipped.resize(rowBytes * size_t(height));
    for (LONG y = 0; y < height; ++y)
      std::memcpy(flipped.data() + size_t(height - 1 - y) * rowBytes, bits + size_t(y) * rowBytes, rowBytes);
    bits = flipped.data();
  }
  BrgSetLastResult(kBrgDone);
  BrgExportBitmap(header, bits);
  // Without the filter manager no dialog opens and nothing is written: the
  // user is told why instead of the command doing nothing.
  if (BrgLastResult() == kBrgNoFilter) TbErrorBox(kTxtBrgNoFilter);
}

// --- Tool windows ------------------------------------------------------------------------

// The layer window's placement while it is hidden by its command: the open
// word and the screen rectangle, as the preferences keep the floating
// group's.
uint8_t gLayerPlace[kPrefsPlaceSize];
bool gLayerPlaceKept = false;


void LayerWindow() {
  HWND window = TbFloatingPaletteWindow();
  if (TbFloatingPaletteVisible()) {
    RECT r{};
    ::GetWindowRect(window, &r);
    StoreLE32(gLayerPlace, 1);
    StoreLE32(gLayerPlace + 4, uint32_t(r.left));
    StoreLE32(gLayerPlace + 8, uint32_t(r.top));
    StoreLE32(gLayerPlace + 12, uint32_t(r.right));
    StoreLE32(gLayerPlace + 16, uint32_t(r.bottom));
    gLayerPlaceKept = true;
    // The group goes through the rollup manager when it holds the rollup;
    // the window stays, so the idle step does not make it again.
    WGroup* group = nullptr;
    if (AppRollupManager && AppRollupManager->FindRollup(kFloaterRollupId, &group) && group &&
        ::IsWindow(group->GetSafeHwnd()))
      group->ShowWindow(SW_HIDE);
    if (::IsWindowVisible(window)) ::ShowWindow(window, SW_HIDE);
    return;
  }
  if (!TbFloatingPaletteExists()) TbCreateFloatingPalette();
  TbShowFloatingPalette(gLayerPlaceKept ? gLayerPlace : nullptr);
  window = TbFloatingPaletteWindow();
  if (!window || !gLayerPlaceKept) return;
  // Back at the place it was hidden from, also when the rollup manager
  // placed it elsewhere or is not there.
  RECT now{};
  ::GetWindowRect(window, &now);
  const RECT kept{LONG(int32_t(LoadLE32(gLayerPlace + 4))), LONG(int32_t(LoadLE32(gLayerPlace + 8))),
                  LONG(int32_t(LoadLE32(gLayerPlace + 12))), LONG(int32_t(LoadLE32(gLayerPlace + 16)))};
  if (!::EqualRect(&now, &kept)) {
    POINT origin{kept.left, kept.top};
    if (HWND parent = ::GetParent(window); parent && (::GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
      ::ScreenToClient(parent, &origin);
    ::MoveWindow(window, origin.x, origin.y, kept.right - kept.left, kept.bottom - kept.top, TRUE);
  }
  if (!::IsWindowVisible(window)) ::ShowWindow(window, SW_SHOWNA);
}

void TimeLine() {
  if (!gShellCmdHooks.timeLineWindow || !gShellCmdHooks.timeLineWindow()) {
    if (gShellCmdHooks.timeLineOpen) gShellCmdHooks.timeLineOpen();
  }
  HWND dialog = gShellCmdHooks.timeLineDialog ? gShellCmdHooks.timeLineDialog() : nullptr;
  if (dialog && ::IsWindow(dialog) && gShellCmdHooks.timeLineShow) gShellCmdHooks.timeLineShow();
}

void ToolRollup() {
  if (AppRollupManager) AppRollupManager->ShowRollup(kToolRollupId, TRUE, 0, FALSE, 0, 0);
}

// --- The registered player ---------------------------------------------------------------

// The default value of a key under the classes root; false when the key
// or its value is missing, empty or longer than the value limit.
bool ClassesRootDefault(const std::string& key, std::string* out) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return false;
  char value[kRegistryValueLimit + 1] = {};
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExA(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  value[size < sizeof value ? size : sizeof value - 1] = 0;
  *out = value;
  return !out->empty();
}

}  // namespace

UINT FrameCmdMovieErrorMessage(int32_t errorClass) {
  switch (errorClass) {
    case 1: return kMsgMovieNoCompressor;
    case 2: return kMsgMovieNoFile;
    case 3: return kMsgFileReadOnly;
    case 4: return kMsgSceneNotSaved;
    default: return kMsgMovieFailed;
  }
}

std::vector<std::string> FrameCmdPlayerWords(const std::string& command, const std::string& name) {
  std::vector<std::string> words;
  if (command.find('%') == std::string::npos) return words;
  std::string word;
  bool inWord = false, quoted = false, replaced = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == '%' && !replaced) {
      replaced = true;
      word += name;
      // The character after it goes too, when there is one in the command.
      if (i + 1 < command.size()) ++i;
      continue;
    }
    word += c;
  }
  if (inWord) words.push_back(word);
  return words;
}

void FrameCmdPlayRegistered(CSceneDoc* doc) {
  CSceneFrame* frame = LiveFrame();
  const std::string movie = doc ? std::string((LPCSTR)doc->GetMovieName()) : std::string();
  std::string extension = ".avi";
  if (!movie.empty()) {
    const size_t dot = movie.rfind('.');
    if (dot != std::string::npos) extension = movie.substr(dot);
  }
  const char* own = gSceneDocHooks.filterExtension ? gSceneDocHooks.filterExtension() : ".k3d";
  if (own && extension == own) extension = ".avi";
  std::string type, command;
  if (!ClassesRootDefault(extension, &type) || !ClassesRootDefault(type + "\\shell\\open\\command", &command)) {
    ShowBox(frame, kMsgNoPlayer, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (command.find('%') == std::string::npos) return;
  std::string name = movie;
  if (name.empty() && doc) name = (LPCSTR)doc->GetPathName();
  if (name.empty()) {
    ShowBox(frame, kMsgNothingToPlay, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const std::vector<std::string> words = FrameCmdPlayerWords(command, name);
  if (words.empty()) return;
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  if (gShellCmdHooks.startProgram)
    gShellCmdHooks.startProgram(argv.data(), int32_t(argv.size()));
  else
    AppStartProgram(argv.data(), int32_t(argv.size()));
}

BOOL FrameCmdHandles(UINT nID) {
  switch (nID) {
    case kNothing32799: case kTransformEditor: case kViewsDialog: case kPreferences: case kObjectLibrary:
    case kPlay: case kRenderMovie: case kRenderRange: case kStop: case kTabDialog: case kDithering:
    case kRedraw: case kDxfImport: case kExportPicture: case kToolbars: case kKeySheet: case kRunOptions:
    case kKeyAdvance: case kNothing32900: case kTimeLine: case kNothing32885: case kBackdrop:
    case kEnvironment: case kLayerWindow: case kToolRollup: case kToolbarsToo: case kMovieSettings:
    case kPlayRegistered: case kPrint: case kPrintPreview: case kTopView: case kFrontView: case kRightView:
    case kViewsBarZoomIn: case kViewsBarZoomOut: case kViewsBarReset:
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL FrameCmdRun(CSceneFrame* frame, UINT nID) {
  if (!FrameCmdHandles(nID)) return FALSE;
  if (!frame) return TRUE;
  switch (nID) {
    case kTransformEditor: TransformEditor(); break;
    case kViewsDialog: ViewsDialog(); break;
    case kPreferences: ViewCmdEditCommand(int32_t(kPreferences)); break;
    case kObjectLibrary: ObjectLibrary(frame); break;
    case kPlay: MovRenderMenu(kMenuPlay); break;
    case kRenderMovie: RenderMovie(frame); break;
    case kRenderRange: MovRenderMenu(kMenuRenderRange); break;
    case kStop: MovRenderMenu(kMenuStop); break;
    case kTabDialog: TabDialog(kEnvPageLast); break;
    case kDithering: Dithering(frame); break;
    case kRedraw: EngInvalidateAllViews(); break;
    case kDxfImport: {
      const DxfCommandRequest request{0, 0, nullptr};
      DxfImportCommand(&request);
      break;
    }
    case kExportPicture: ExportPicture(); break;
    case kToolbars:
    case kToolbarsToo: ToolbarsDialog(); break;
    case kKeySheet: if (!NoDocument()) MovRenderMenu(kMenuKeySheet); break;
    case kKeyAdvance: if (!NoDocument()) MovRenderMenu(kMenuKeyAdvance); break;
    case kRunOptions: break;  // the options stub does nothing
    case kTimeLine: TimeLine(); break;
    case kBackdrop: if (!NoDocument()) TabDialog(kEnvPageBackdrop); break;
    case kEnvironment: if (!NoDocument()) TabDialog(kEnvPageSky); break;
    case kLayerWindow: LayerWindow(); break;
    case kToolRollup: ToolRollup(); break;
    case kMovieSettings: RunMovieSettings(); break;
    // The current camera view becomes the top (kind 1), front (2) or right
    // (3) view, as the views dialog's bookmark list makes it; an axis view
    // keeps the orientation its kind names, with a beep.
    case kTopView:
    case kFrontView:
    case kRightView: {
      const int16_t kind = nID == kTopView ? 1 : nID == kFrontView ? 2 : 3;
      if (!ViewsDlgApplyStandard(EngGetViewList(), kind)) SysBeep(1);
      break;
    }
    case kViewsBarZoomIn:
    case kViewsBarZoomOut:
      // The View menu's zoom, as the view at position 1 runs it.
      if (CSceneView* pane = frame->GetViewPane1())
        pane->OnCmdMsg(nID == kViewsBarZoomIn ? kViewZoomIn : kViewZoomOut, CN_COMMAND, nullptr, nullptr);
      break;
    case kViewsBarReset: {
      // The camera view returns to its standard view, as the views
      // dialog's bookmark list sets it (with undo).
      View3D* view = frame->PaneView(1);
      if (!view || !ViewsDlgApplyStandard(view, view->kind)) SysBeep(1);
      break;
    }
    case kPlayRegistered: FrameCmdPlayRegistered(frame->SceneDocument()); break;
    case kPrint:
    case kPrintPreview:
      // No active scene view took it: the view at position 1 prints.
      if (CSceneView* pane = frame->GetViewPane1()) pane->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
      break;
    default: break;  // the commands that do nothing
  }
  return TRUE;
}

// The frame's commands that work on the open scene: greyed while there is
// none (after File > Close), on the menus and the tool bars alike.
namespace {
bool NeedsScene(UINT nID) {
  switch (nID) {
    case kTransformEditor: case kViewsDialog: case kObjectLibrary: case kPlay: case kRenderMovie:
    case kRenderRange: case kStop: case kTabDialog: case kDithering: case kRedraw: case kExportPicture:
    case kKeySheet: case kKeyAdvance: case kBackdrop: case kEnvironment: case kMovieSettings:
    case kPlayRegistered: case kPrint: case kPrintPreview: case kTopView: case kFrontView: case kRightView:
    case kViewsBarZoomIn: case kViewsBarZoomOut: case kViewsBarReset:
      return true;
    default:
      return false;
  }
}
}  // namespace

BOOL FrameCmdUpdate(CSceneFrame* frame, UINT nID, CCmdUI* pCmdUI) {
  if (!pCmdUI) return FALSE;
  if (NoDocument() && NeedsScene(nID)) {
    pCmdUI->Enable(FALSE);
    return TRUE;
  }
  switch (nID) {
    case kTransformEditor:
      pCmdUI->Enable(EngGetSelected(1) != nullptr);
      return TRUE;
    case kKeySheet:
      // The sheet shows the keys chosen in the time line: without one it
      // has nothing to show, and the item is greyed.
      pCmdUI->Enable(TlGetSelection() != nullptr);
      return TRUE;
    case kDithering: {
      View3D* view = frame ? frame->PaneView(1) : nullptr;
      pCmdUI->SetCheck(view && (view->flags & kViewSwitchA) ? 1 : 0);
      return TRUE;
    }
    case kExportPicture:
    case kPrint:
    case kPrintPreview:
      pCmdUI->Enable(!TbTestModeFlags(MODE_VIEW_DRAWING));
      return TRUE;
    case kTopView:
    case kFrontView:
    case kRightView:
      pCmdUI->Enable(EngGetViewList() != nullptr);
      return TRUE;
    case kViewsBarZoomIn:
    case kViewsBarZoomOut:
    case kViewsBarReset:
      pCmdUI->Enable(frame && frame->PaneView(1) != nullptr && !TbTestModeFlags(MODE_VIEW_DRAWING));
      return TRUE;
    case kToolbars:
    case kToolbarsToo:
    case kTimeLine:
    case kLayerWindow:
    case kToolRollup:
      // Rules that do nothing: the item stays as it is.
      return TRUE;
    default:
      return FALSE;
  }
}

CSceneView* FrameCmdPane1() {
  CSceneFrame* frame = LiveFrame();
  return frame ? frame->GetViewPane1() : nullptr;
}

View3D* FrameCmdExportView() {
  // A new scene's views are made while it loads, so its current view need
  // not be the one shown active.
  if (CSceneFrame* frame = LiveFrame())
    if (auto* active = dynamic_cast<CSceneView*>(frame->GetActiveView()))
      if (GrafPort* port = active->GetMacPort())
        if (View3D* view = VwFromWindow(port)) return view;
  return EngGetViewList();
}

View3D* FrameCmdPane1View() {
  CSceneFrame* frame = LiveFrame();
  return frame ? frame->PaneView(1) : nullptr;
}

CSceneDoc* FrameCmdPane1Document() {
  CSceneView* pane = FrameCmdPane1();
  CDocument* doc = pane ? pane->GetDocument() : nullptr;
  if (doc && doc->IsKindOf(RUNTIME_CLASS(CSceneDoc))) return static_cast<CSceneDoc*>(doc);
  CSceneFrame* frame = LiveFrame();
  return frame ? frame->SceneDocument() : nullptr;
}

BOOL FrameCmdUndoState(BOOL redo, std::string* text) {
  CSceneFrame* frame = LiveFrame();
  if (text) text->clear();
  if (!frame) return FALSE;
  if (text) *text = redo ? frame->RedoText() : frame->UndoText();
  return redo ? frame->RedoAvailable() : frame->UndoAvailable();
}
