#include "scene/docmenu.h"

#include <cstring>
#include <vector>

#include "engine/selection.h"
#include "mac/alerts.h"
#include "mac/appstate.h"
#include "mac/names.h"
#include "mac/resources.h"
#include "mac/shellhooks.h"
#include "mac/strings.h"
#include "mac/utilities.h"
#include "platform/user/winuser.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/objmenu.h"

DocMenuHooks gDocMenuHooks = {};

namespace {

struct WindowItem {
  Str255 text;
  int32_t checked;
};
std::vector<WindowItem> gWindowItems;
int32_t gClosingConfirmed = 0;

void LayerChange(int32_t phase) {
  if (gDocHooks.layerChange) gDocHooks.layerChange(phase);
}

int32_t NameIsFree(ConstStr255Param name, void*) { return DocNameIsFree(name, nullptr); }

bool SameName(ConstStr255Param a, ConstStr255Param b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// Saves the current document to its file (asking where when it has none),
// through the shell's save where it has one; save failures other than a
// cancel are reported.
int32_t SaveCurrent() {
  const int32_t status = gDocMenuHooks.saveCurrent ? gDocMenuHooks.saveCurrent() : DocSaveCurrent(nullptr);
  DocReportError(kDocContextSave, status);
  return status;
}

// The save question about the document; its save when told to.
int32_t AskThenSave(SceneDoc doc) {
  Str255 name;
  DocGetName(doc, name);
  switch (DocAskSaveBeforeClose(name)) {
    case kAskSave:
      return SaveCurrent();
    case kAskDontSave:
      return 0;
    default:
      return kDocCancelled;
  }
}

// Asks about a modified current document and saves it when told to.
// 0 to go on with the close, 0x60000 when the user cancelled, else the
// failed save's status.  The scene is whole while the user is asked and
// it is saved: the loading mode the close runs under is lifted meanwhile,
// so that the views painted again under the box and the save's file
// dialog show the scene (under the mode they draw nothing).
int32_t AskAndSave() {
  SceneDoc doc = DocGetCurrent();
  if (!doc || !DocIsModified(doc)) return 0;
  LayerChange(1);  // the time line and the views end the change in progress
  const bool loading = TbTestModeFlags(MODE_LOADING) != 0;
  if (loading) TbSetModeFlags(MODE_LOADING, 0);
  const int32_t status = AskThenSave(doc);
  if (loading) TbSetModeFlags(MODE_LOADING, 1);
  return status;
}

int64_t (*gFreeMemorySource)() = nullptr;
constexpr int32_t kDocNoMemory = -108;

int32_t OpenDocument() {
  if (TbTestModeFlags(MODE_RENDER_JOB)) return kDocErrBusyRendering;
  if (DocFreeMemory() < kDocOpenMinFree) return kDocNoMemory;
  FileSpec location = {};
  int32_t status = DocAskOpenFile(&location);
  if (status != 0) return status;
  SceneDoc doc = nullptr;
  status = DocOpenScene(&location, &doc);
  if (status == 0) status = DocInstall(doc);
  return status;
}

// The current document read again from its file.  The open record takes the
// old one's place (DocInstall closes it), and keeps its name and file: the
// open gave it a unique name because the old one still held it.
int32_t RevertDocument() {
  SceneDoc doc = DocGetCurrent();
  if (!doc) return 0;
  int32_t status = DocCheckFileType();
  if (status != 0) return status;
  if (OkCancelAlert(kTxtRevertAsk, kAlertOkCancel, 0) != 1) return 0;
  FileSpec location;
  DocGetFileSpec(doc, &location);
  SceneDoc fresh = nullptr;
  status = DocOpenScene(&location, &fresh);
  if (status == 0) status = DocInstall(fresh);
  if (status == 0 && DocGetCurrent() == fresh) {
    DocSetFileSpec(fresh, &location);
    DocSetHasFile(fresh, 1);
    (*fresh)->renamedOnOpen = 0;
    MenuRebuildWindowList();
  }
  return status;
}

}  // namespace

int64_t DocFreeMemory() { return gFreeMemorySource ? gFreeMemorySource() : (int64_t)FreeMem(); }

void DocSetFreeMemorySource(int64_t (*source)()) { gFreeMemorySource = source; }

int32_t DocNewDocument() {
  if (TbTestModeFlags(MODE_RENDER_JOB)) return kDocErrBusyRendering;
  Str31 name = {0};
  TbUniqueNameInList(kTxtNewDocName, name, NameIsFree, nullptr);
  SceneDoc doc = DocNewRecord(name);
  if (!doc) return kDocErrNoRecord;
  const int32_t status = DocInitNewRecord(doc);
  if (status != 0) {
    DocDispose(doc);
    return status;
  }
  if (DocFreeMemory() <= kDocNewMinFree) {
    DocDispose(doc);
    return kDocNoMemory;
  }
  DocListAdd(doc);
  LayerChange(0);
  DocMakeCurrent(doc);
  MenuRebuildWindowList();
  DocRefreshGlobals();
  EngClearSelection();
  DocClearModified();
  LayerChange(1);
  MenuMarkCurrentDocument();
  return 0;
}

int32_t DocCloseWithQuestion() {
  if (!DocGetCurrent()) return 0;
  int32_t status = AskAndSave();
  if (status == kDocCancelled) {
    gClosingConfirmed = 0;
    return status;
  }
  gClosingConfirmed = 1;
  if (status != 0) return status;  // a failed save keeps the document open
  status = DocCloseCurrent();
  DocReportError(kDocContextClose, status);
  return status;
}

int32_t DocClosingConfirmed() { return gClosingConfirmed; }

int32_t DocFileMenu(int32_t item) {
  int32_t status = 0;
  switch (item) {
    case kFileItemNew:
      status = DocNewDocument();
      DocReportError(kDocContextNew, status);
      return status;
    case kFileItemOpen:
      status = OpenDocument();
      DocReportError(kDocContextOpen, status);
      return status;
    case kFileItemClose:
      return DocCloseWithQuestion();
    case kFileItemSave:
      return SaveCurrent();
    case kFileItemSaveAs:
      status = DocSaveAs(1);
      DocReportError(kDocContextSave, status);
      return status;
    case kFileItemRevert:
      status = RevertDocument();
      DocReportError(kDocContextRevert, status);
      return status;
    case kFileItemQuit:
      if (DocQuitAll() != 1) return 0;
      if (gDocMenuHooks.quitApplication) gDocMenuHooks.quitApplication();
      return 1;
    case 8:
    case 12:
    case 14:
    case 15:
      return gDocMenuHooks.shellItem ? gDocMenuHooks.shellItem(item) : 0;
    default:
      return item - 1;
  }
}

int32_t DocQuitAll() {
  DocSaveState();
  while (DocGetCurrent()) {
    const int32_t asked = AskAndSave();
    if (asked != 0) return 0;
    DocReportError(kDocContextClose, DocCloseCurrent());
    DocRefreshGlobals();
  }
  return 1;
}

int32_t DocAskSaveBeforeClose(ConstStr255Param /*name*/) {
  // The box's caption is the program's application title, as every other
  // box of the program has.
  Str255 caption;
  TbGetString(kTxtAppTitle, caption);
  const int answer = MessageBoxA(TbSceneFrameWindow(), "Save before Closing ?", PtoCstr(caption),
                                 MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES) return kAskSave;
  if (answer == IDNO) return kAskDontSave;
  return kAskCancel;  // also when no box could be shown: nothing is lost
}

void DocSelectFromWindowMenu(int32_t item) {
  if (item < 1 || item > (int32_t)gWindowItems.size()) return;
  SceneDoc doc = DocFindByName(gWindowItems[(size_t)item - 1].text);
  if (!doc || doc == DocGetCurrent()) return;
  if (TbTestModeFlags(MODE_RENDER_JOB)) {
    OkCancelAlert(kTxtRenderJobOpen, kAlertOk, 0);
    return;
  }
  LayerChange(0);
  DocMakeCurrent(doc);
  DocRefreshGlobals();
  LayerChange(1);
  MenuMarkCurrentDocument();
}

void MenuResetWindowList() { gWindowItems.clear(); }

void MenuRebuildWindowList() {
  gWindowItems.clear();
  for (SceneDoc d = DocGetCurrent(); d; d = DocNext(d)) {
    WindowItem item = {};
    DocGetName(d, item.text);
    gWindowItems.push_back(item);
  }
  if (gWindowItems.empty()) {
    WindowItem item = {};
    TbGetString(kTxtNoDocuments, item.text);
    gWindowItems.push_back(item);
    return;
  }
  MenuMarkCurrentDocument();
}

void MenuMarkCurrentDocument() {
  Str255 current = {0};
  SceneDoc doc = DocGetCurrent();
  if (doc) DocGetName(doc, current);
  for (WindowItem& item : gWindowItems) item.checked = doc && SameName(item.text, current) ? 1 : 0;
}

int32_t MenuWindowItemCount() { return (int32_t)gWindowItems.size(); }

void MenuWindowItemText(int32_t item, StringPtr out) {
  if (!out) return;
  out[0] = 0;
  if (item < 1 || item > (int32_t)gWindowItems.size()) return;
  std::memcpy(out, gWindowItems[(size_t)item - 1].text, sizeof(Str255));
}

int32_t MenuWindowItemChecked(int32_t item) {
  if (item < 1 || item > (int32_t)gWindowItems.size()) return 0;
  return gWindowItems[(size_t)item - 1].checked;
}

void DocInstallMenuHooks() {
  gDocHooks.rebuildWindowMenu = MenuRebuildWindowList;
  gDocHooks.rebuildObjectMenus = MenuRebuildObjectMenus;
}
