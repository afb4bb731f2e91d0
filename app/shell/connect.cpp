// The shell's hooks that need no frame: cursors, choosers, bookmarks, the
// undo inserts, messages, playback, the movie, edit and DXF tables, the
// clocks and the free memory, and the idle redraw.
#include "app/shell/connect.h"

#include <cstring>
#include <string>

#include "app/edit/bookmarks.h"
#include "app/edit/undorec.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwframe.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "app/shell/framecmd.h"
#include "engine/object.h"
#include "mac/alerts.h"
#include "mac/appstate.h"
#include "mac/appserv.h"
#include "mac/choosers.h"
#include "mac/cursors.h"
#include "mac/errors.h"
#include "mac/inert.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "mac/shapes.h"
#include "mac/shellhooks.h"
#include "mac/winlayer.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/sysinfo.h"
#include "platform/user/winuser.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "scene/clipboard.h"
#include "scene/docmenu.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/dxfhooks.h"
#include "scene/editcmd.h"
#include "scene/eventloop.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/objedit.h"
#include "scene/objedithooks.h"
#include "scene/objmenu.h"
#include "scene/playback.h"
#include "scene/prefs.h"
#include "scene/rendercmd.h"
#include "scene/renderhooks.h"
#include "scene/renderout.h"
#include "scene/rendersetup.h"
#include "scene/stream.h"
#include "scene/thumbs.h"

namespace {

// --- Cursors -------------------------------------------------------------------------

bool ShowCursorHandle(HCURSOR cursor) {
  if (!cursor) return false;
  SetCursor(cursor);
  return true;
}

bool SetStandardCursor(int16_t which) {
  LPCSTR shape = nullptr;
  switch (which) {
    case kCursorArrow: shape = IDC_ARROW; break;
    case kCursorWait: shape = IDC_WAIT; break;
    case kCursorMove: shape = IDC_SIZEALL; break;
    case kCursorCross: shape = IDC_CROSS; break;
    default: return false;
  }
  return ShowCursorHandle(LoadCursorA(nullptr, shape));
}

// The program's own cursors live in the resource library; without one
// loaded there is none to show.
bool SetResourceCursor(int16_t id) {
  HMODULE library = TbGetResourceModule();
  if (!library) return false;
  return ShowCursorHandle(LoadCursorA(library, MAKEINTRESOURCEA((uint16_t)id)));
}

// --- Texts -------------------------------------------------------------------------------

std::string FromPascal(ConstStr255Param text) {
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

constexpr int32_t kAlertStopRender = 176;  // @text 176, stop the running render?
constexpr int16_t kUndoNewObject = 12;   // list 999 item 12, "New Object"

// --- Documents ---------------------------------------------------------------------------

// The Macintosh-style choosers over the file dialogs: 0 with the location,
// -128 when the user cancelled.
int32_t GetFile(int32_t typeCount, const OSType* types, FileSpec* out) {
  StandardFileReply reply{};
  TbStandardGetFile(nullptr, (int16_t)typeCount, types, &reply);
  if (!reply.sfGood) return -128;
  if (out) *out = reply.sfFile;
  return 0;
}

int32_t PutFile(OSType type, ConstStr255Param proposed, FileSpec* out) {
  StandardFileReply reply{};
  reply.sfType = type;
  TbStandardPutFile(nullptr, proposed, &reply);
  if (!reply.sfGood) return -128;
  if (out) *out = reply.sfFile;
  return 0;
}

// A view of a document in a pane (0-3) of the scene frame: its drawing
// port opened on the pane's window (or moved there), the pane bound to it,
// the window titled (a camera view by its name, another by its kind) and
// the title area drawn.  Without a frame the view stays without a window.
int32_t OpenViewInPane(View3D* view, int32_t pane) {
  if (!view || pane < 0 || pane >= kVwPaneCount) return 0;
  const int32_t position = pane + 1;
  HWND window = VwPaneWindow(position);
  if (!window) return 0;
  if (!view->port) {
    if (!EngOpenViewPort(view, nullptr, window)) return -1;
  } else if (view->port->window != window) {
    TbAttachPortWindow(view->port, nullptr, window);
  }
  VwSetPaneView(position, view);
  Str255 title;
  if (view->kind == kViewKindCamera) {
    std::memcpy(title, view->name, (size_t)view->name[0] + 1);
  } else {
    TbGetString(kVwTxtMenuBase + view->kind, title);  // @text 10101-10106
  }
  SetWindowTextA(window, FromPascal(title).c_str());
  VwSyncViewRect(view, nullptr);
  VwDrawFrame(view);
  return 0;
}

// A document record keeps its bookmarks as the scene stream writes and
// reads them (ScnBookmark, the 100 stored bytes each); the view layer works
// on a chain of bookmark handles made from them while the document is
// current.  The two are converted when the state moves between them.

// The stored form of a handle chain, in chain order; null (nothing left
// over) when memory is short.
ScnBookmark* StoredFrom(Bookmark head, bool* ok) {
  *ok = true;
  ScnBookmark* first = nullptr;
  ScnBookmark** tail = &first;
  for (Bookmark b = head; b; b = (Bookmark)(*b)->next) {
    Ptr p = nullptr;
    if (NewPtrClear((int32_t)sizeof(ScnBookmark), &p) != noErr || !p) {
      ScnFreeBookmarks(first);
      *ok = false;
      return nullptr;
    }
    ScnBookmark* s = (ScnBookmark*)p;
    BkmWriteRecord(b, s->bytes);
    *tail = s;
    tail = &s->next;
  }
  return first;
}

// The handle chain of a stored list, in list order.
Bookmark LiveFrom(const ScnBookmark* head, bool* ok) {
  *ok = true;
  Bookmark first = nullptr;
  Bookmark last = nullptr;
  for (const ScnBookmark* s = head; s; s = s->next) {
    Bookmark b = BkmReadRecord(s->bytes, sizeof s->bytes);
    if (!b) {
      BkmDisposeList(first);
      *ok = false;
      return nullptr;
    }
    (*b)->next = nullptr;
    if (last)
      (*last)->next = (Handle)b;
    else
      first = b;
    last = b;
  }
  return first;
}

void* NewStandardBookmarks() {
  Bookmark live = BkmLoadStandard();
  if (!live) return nullptr;
  bool ok = false;
  ScnBookmark* stored = StoredFrom(live, &ok);
  BkmDisposeList(live);
  return stored;
}

// The view layer's bookmarks for the current record (which gets the
// answer): its former list is replaced.  When memory is short the record
// keeps what it had.
void* GetBookmarks() {
  SceneDoc doc = DocGetCurrent();
  ScnBookmark* former = doc && *doc ? static_cast<ScnBookmark*>((*doc)->bookmarks) : nullptr;
  bool ok = false;
  ScnBookmark* now = StoredFrom(BkmGetList(), &ok);
  if (!ok) return former;
  ScnFreeBookmarks(former);
  return now;
}

// The record's list becomes the view layer's (the chain it had before is
// freed); null empties it.
void SetBookmarks(void* list) {
  bool ok = false;
  Bookmark live = LiveFrom(static_cast<ScnBookmark*>(list), &ok);
  Bookmark former = BkmGetList();
  BkmSetList(live);
  BkmDisposeList(former);
}

void DisposeBookmarks(void* list) { ScnFreeBookmarks(static_cast<ScnBookmark*>(list)); }
void RefreshBookmarkViews() { BkmUpdateStandardViews(); }

// A library item joins the scene at top level, selected, with the undo of
// a new object.
void InsertObjectWithUndo(SceneObject* object) { EditInsertObject(object, nullptr, 1, kUndoNewObject); }

// Taken out of the scene without an undo record: the caller frees it.
void UnlinkObjectNoUndo(SceneObject* object) {
  EditObjectRecord record{nullptr, object, 0, 0, 0, nullptr};
  EditUnlinkObject(&record, 0);
}

// The object is about to be freed: the object clipboard must not keep a
// reference to it.
void ObjectInUse(SceneObject* object) {
  if (object && EditClipboardRefersTo(object)) ClipEmpty(EditClipboard());
}

int32_t CloseRenderOutput() {
  RenderOutput* output = nullptr;
  MovGetOutput(&output);
  return MovCloseOutput(output);
}

void ShowStopMessage(int32_t text) { TbErrorBox(text); }
void ReportError(int32_t context, int32_t status) { EngReportError(context, (OSErr)status); }

// --- Render, playback, edit --------------------------------------------------------------

// The first view: the one at position 1, else the engine's first.
View3D* FirstView() {
  View3D* v = VwPaneView(1);
  return v ? v : EngGetViewList();
}

int32_t RedrawFirstView() {
  View3D* v = FirstView();
  return v ? VwRedrawView(v) : 0;
}

int32_t ConfirmStopRender() { return OkCancelAlert(kAlertStopRender, kAlertOkCancel, 0) == 1 ? 1 : 0; }

// The render settings of the current document (none without one).  The
// range the settings dialog chose decides the rendered range: its OK
// sets range mode 2 for the whole animation and 3 for the scene range and
// for a custom range alike; a custom range (neither range option set) is
// the working start and end times the range page stored.
int32_t FetchRenderSettings(MovRenderSettings* out) {
  if (!out || !DocGetCurrent()) return 0;
  if (!MovDefaultRenderSettings(out)) return 0;
  ViewRenderBlock block;
  RsGetCurrentBlock(&block);
  if (MovGetRangeMode() == 3 && !block.word14 && !block.word112) {
    out->ownRange = 1;
    out->rangeStart = block.startTime;
    out->rangeEnd = block.endTime;
  }
  return 1;
}

int32_t DeleteSelected() { return (int32_t)EditDeleteSelected(); }

// After the preferences changed: every view that needs it repainted, then
// every view drawn again.
void RefreshViews() {
  VwRefreshDirtyViews();
  EngInvalidateAllViews();
}

void ShowMessage(int32_t number) { OkCancelAlert(number, kAlertOk, 0); }

// --- File menu items of the shell -----------------------------------------------------------

// Page set-up, printing and their neighbours have nothing to do here.
int32_t ShellItem(int32_t item) {
  switch (item) {
    case 8: return TbFileCommand8();
    case 12: return TbFileCommand12();
    case 14: TbFileCommand14(); return 0;
    case 15: TbFileCommand15Done(); return 0;
    default: return 0;
  }
}

// --- DXF import ---------------------------------------------------------------------------

int32_t DxfChooseFile(ConstStr255Param title, const char* filters, const char* folder, char* path, size_t room) {
  if (!path || room == 0) return 0;
  path[0] = 0;
  const std::string caption = FromPascal(title);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = TbSceneFrameWindow();
  ofn.lpstrFilter = filters && *filters ? filters : nullptr;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = (DWORD)(room > 0xFFFFFFFFu ? 0xFFFFFFFFu : room);
  ofn.lpstrInitialDir = folder && *folder ? folder : nullptr;
  ofn.lpstrTitle = caption.empty() ? nullptr : caption.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER;
  if (!GetOpenFileNameA(&ofn)) {
    path[0] = 0;
    return 0;
  }
  path[room - 1] = 0;
  return 1;
}

void DxfMessageBox(ConstStr255Param text) {
  Str255 caption;
  TbGetString(kTxtAppTitle, caption);
  MessageBoxA(TbSceneFrameWindow(), FromPascal(text).c_str(), FromPascal(caption).c_str(), MB_OK);
}

// --- Clocks, memory, messages ---------------------------------------------------------------

uint32_t ShellTickCount() { return (uint32_t)GetTickCount(); }

// The band buffers count in 32 bits: the 64-bit figure held at the
// largest 32-bit value.
int32_t FreeMemory32() {
  const int64_t free = AppFreeMemory();
  return free > (int64_t)INT32_MAX ? INT32_MAX : (int32_t)free;
}

int32_t MessageWaiting() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) ? 1 : 0;
}

// The ray-traced view's check of when to give way.  While a render or
// playback runs its frames, only a message its pump takes: a key typed
// ahead waits for the program's loop and must not end every step.
// Otherwise any message: the view gives the program back to its loop,
// which handles it at once, and the trace goes on at the next idle call.
int32_t TraceMessageWaiting() { return TbTestModeFlags(MODE_RENDERING) ? AppMessageWaiting() : MessageWaiting(); }

void BeginBusyCursor(int16_t set) { TbBeginBusyCursor(set); }
void EndBusyCursor() { TbEndBusyCursor(); }
void RayBusyCursor() { TbSetCursorById(kCursorWait); }
void RayArrowCursor() { TbSetCursorById(kCursorArrow); }

// The ray-traced view's progress shows for the view being drawn (the view
// at position 1 when none is).
void RayProgressBegin() {
  View3D* v = EngGetDrawingView();
  VwProgressBegin(v ? v : VwPaneView(1));
}

int32_t ViewFont(int16_t* font, int16_t* size) {
  TbGetDefaultFont(font, size);
  return 1;
}

// The current document's table of view slots (20 16-bit words); the view
// layer's own table while no document is current.
int16_t* ViewSlots() {
  SceneDoc doc = DocGetCurrent();
  if (!doc || !*doc) return nullptr;
  return reinterpret_cast<int16_t*>((*doc)->viewSlots);
}

// The view that the main frame's first pane shows.
View3D* CurrentViewOfFrame() { return VwPaneView(1); }

void DrawResourceIcon(int16_t id, int32_t x, int32_t y) {
  HICON icon = TbLoadIcon(id);
  if (!icon) return;
  const RECT at = {x, y, x + 32, y + 32};
  PlotIcon(&at, icon);
  TbDisposeIcon(icon);
}

void FrameHook(View3D*) { TbDrawFloaterFrame(); }

// The output picture's size from the current render block.
int32_t OutputSize(int16_t* width, int16_t* height) {
  ViewRenderBlock block;
  RsGetCurrentBlock(&block);
  const int32_t w = (int32_t)block.rect[3] - block.rect[1];
  const int32_t h = (int32_t)block.rect[2] - block.rect[0];
  if (w <= 0 || h <= 0) return 0;
  if (width) *width = (int16_t)w;
  if (height) *height = (int16_t)h;
  return 1;
}

void ErrorNote(int32_t note) { TbNoteError(note); }

// The end of a document change (1): the current document's views are shown
// with the layer-change flag set.  A document's views read from its file
// were bound to their panes before it became current, so only now do they
// take their slots from its table and their objects' screen areas from its
// scene.  The start of a change (0) hides nothing: the panes belong to the
// frame, whichever document they show, and a read that fails sends no end.
void ActivateViewList(int32_t on) {
  if (!on) return;
  VwSetLayerChange(1);
  VwActivateViews(EngGetViewList(), 1);
  VwSetLayerChange(0);
}

// The idle tasks' redraw: at most one out-of-date view per call.
int32_t RedrawOneView() {
  int32_t redrawn = 0;
  VwRefreshDirtyView(&redrawn);
  return redrawn;
}

}  // namespace

int64_t AppFreeMemory() {
  MEMORYSTATUS status;
  std::memset(&status, 0, sizeof status);
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  const uint64_t larger = status.dwAvailPhys > status.dwAvailVirtual ? status.dwAvailPhys : status.dwAvailVirtual;
  return larger > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)larger;
}

void AppConnectCursorHooks() {
  g_tbCursorHooks.setStandardCursor = SetStandardCursor;
  g_tbCursorHooks.setResourceCursor = SetResourceCursor;
}

void AppConnectEngineHooks() {
  // Documents.
  gDocHooks.openViewInPane = OpenViewInPane;
  gDocHooks.getFile = GetFile;
  gDocHooks.putFile = PutFile;
  gDocHooks.newStandardBookmarks = NewStandardBookmarks;
  gDocHooks.getBookmarks = GetBookmarks;
  gDocHooks.setBookmarks = SetBookmarks;
  gDocHooks.disposeBookmarks = DisposeBookmarks;
  gDocHooks.refreshBookmarkViews = RefreshBookmarkViews;
  gDocHooks.insertObjectWithUndo = InsertObjectWithUndo;
  gDocHooks.unlinkObjectNoUndo = UnlinkObjectNoUndo;
  gDocHooks.objectInUse = ObjectInUse;
  gDocHooks.lightsChanged = TbLightsChanged;
  gDocHooks.playCommand = PlayDoCommand;
  gDocHooks.closeRenderOutput = CloseRenderOutput;
  gDocHooks.showStopMessage = ShowStopMessage;
  gDocHooks.reportError = ReportError;
  // A new scene's views in the frame's panes (through the pane hooks).
  EditInstallDocumentViewHooks();
  DocSetFreeMemorySource(AppFreeMemory);

  gDocMenuHooks.shellItem = ShellItem;

  // Render and playback.
  gRenderHooks.redrawAllViews = VwRedrawAllViews;
  gRenderHooks.redrawFirstView = RedrawFirstView;
  gRenderHooks.confirmStopRender = ConfirmStopRender;
  gRenderHooks.fetchRenderSettings = FetchRenderSettings;
  gRenderSetupHooks.currentView = CurrentViewOfFrame;

  // Movie, edit, DXF, object editing.
  gMovieHooks.showMessage = ShowMessage;
  gEditCmdHooks.deleteSelected = DeleteSelected;
  gEditCmdHooks.refreshViews = RefreshViews;
  gDxfHooks.chooseFile = DxfChooseFile;
  gDxfHooks.messageBox = DxfMessageBox;
  gDxfHooks.rebuildObjectMenus = MenuRebuildObjectMenus;
  gDxfHooks.targetView = FrameCmdExportView;

  // The view layer.
  gVwHooks.showStopMessage = ShowStopMessage;
  gVwHooks.beginBusyCursor = BeginBusyCursor;
  gVwHooks.endBusyCursor = EndBusyCursor;
  gVwHooks.tickCount = ShellTickCount;
  gVwHooks.freeMemory = FreeMemory32;
  gVwHooks.drawIcon = DrawResourceIcon;
  gVwHooks.frameHook = FrameHook;
  gVwHooks.errorNote = ErrorNote;
  gVwHooks.viewSlots = ViewSlots;
  gBkmHooks.repaintTitle = VwDrawFrame;

  // The renderer.
  gRndRayHooks.progressBegin = RayProgressBegin;
  gRndRayHooks.setBusyCursor = RayBusyCursor;
  gRndRayHooks.setArrowCursor = RayArrowCursor;
  gRndRayHooks.messageWaiting = TraceMessageWaiting;
  gRndViewHooks.viewFont = ViewFont;
  gRndViewHooks.preferenceBits = PrefsGetOptions;
  gRndViewHooks.outputSize = OutputSize;
  gPvwHooks.messageWaiting = MessageWaiting;

  // The idle tasks draw one out-of-date view per call.
  TbWinLayerHooks layer = TbGetWinLayerHooks();
  layer.redrawOneView = RedrawOneView;
  layer.activateViewList = ActivateViewList;
  TbSetWinLayerHooks(&layer);
}
