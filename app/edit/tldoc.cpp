// The time line's entry points, its listeners and the per-document state.
#include "app/edit/tldoc.h"

#include "app/edit/notify.h"
#include "app/edit/tlkeyarea.h"
#include "app/edit/tlnames.h"
#include "app/edit/tlrows.h"
#include "app/edit/tlruler.h"
#include "app/edit/tlwin.h"
#include "engine/keys.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "scene/tlsection.h"

const int16_t kTlDocEvents[15] = {10, 11, 12, 0, 1, 14, 15, 16, 8, 9, 4, 7, 3, 2, 13};

namespace {

bool gListening = false;
SceneDoc gLive = nullptr;  // the document the live lists belong to

enum : int16_t {
  kEvObjectsEntered = 0,
  kEvObjectLeaving = 1,
  kEvLightApplied = 2,
  kEvTextConverted = 3,
  kEvSelected = 4,
  kEvSelectionCleared = 7,
  kEvLinked = 8,
  kEvToTop = 9,
  kEvWillSwitch = 10,
  kEvDidSwitch = 11,
  kEvWillDispose = 12,
  kEvRenamed = 13,
  kEvKeyAdded = 14,
  kEvKeyReplaced = 15,
  kEvKeyDeleted = 16,
};

TlViewState* BlockOf(SceneDoc doc) { return doc ? (TlViewState*)(*doc)->timelineState : nullptr; }

TlViewState* EnsureBlock(SceneDoc doc) {
  if (!doc) return nullptr;
  TlViewState* b = BlockOf(doc);
  if (!b) {
    Ptr p = nullptr;
    if (NewPtrClear((int32_t)sizeof(TlViewState), &p) != 0 || !p) return nullptr;
    b = (TlViewState*)p;
    (*doc)->timelineState = b;
  }
  return b;
}

// Frees a block's lists, which are not the live ones.
void FreeBlockLists(TlViewState* b) {
  if (!b) return;
  PtrList liveObjects = TlGetObjectList(), liveRows = TlGetRowList();
  TlSetLists(b->objects, b->rows);
  TlFreeLists();
  TlSetLists(liveObjects, liveRows);
  TlFreeEntries(b->selection, 0);
  b->objects = nullptr;
  b->rows = nullptr;
  b->selection = nullptr;
}

void FreeBlock(SceneDoc doc, bool withLists) {
  TlViewState* b = BlockOf(doc);
  if (!b) return;
  if (withLists) FreeBlockLists(b);
  DisposePtr((Ptr)b);
  (*doc)->timelineState = nullptr;
}

// Forgets the live lists without freeing them (they stay with their block).
void ForgetLive() {
  TlSetLists(nullptr, nullptr);
  TlSetSelectionHead(nullptr);
  TlSetFirstRow(0);
  TlSetCurrentRow(-1, nullptr);
}

int32_t RedrawRows() {
  int32_t status = TlRedrawKeys();
  if (!status) status = TlRedrawNames();
  if (!status) status = TlRedrawCursor();
  return status;
}

int32_t Depth(const SceneObject* object) {
  int32_t depth = 0;
  for (SceneObject* p = EngGetParent(object); p; p = EngGetParent(p)) ++depth;
  return depth;
}

// Builds the live lists of a document that has no block yet: from its
// stored entries when they describe its tree, else from its scene root.
int32_t BuildFor(SceneDoc doc) {
  SceneDocRecord* r = *doc;
  int32_t status = 0;
  bool adopted = false;
  if (r->timelineEntries && r->timelineCount > 0) {
    int32_t objects = 0;
    EngCountObjects(doc == DocGetCurrent() ? EngGetSceneRoot() : r->sceneRoot, &objects);
    bool whole = objects == r->timelineCount;
    for (int32_t i = 0; whole && i < r->timelineCount; ++i) whole = r->timelineEntries[i].object != nullptr;
    if (whole) {
      status = TlAdoptEntries(r->timelineEntries, r->timelineCount);
      adopted = status == 0;
    }
  }
  // The plain list is the rows model's now (or stale): it goes.
  if (r->timelineEntries) TlFreeEntries(r->timelineEntries);
  r->timelineEntries = nullptr;
  r->timelineCount = 0;
  // The current document's tree lives in the engine (its record is
  // brought up to date only when it stops being current).
  if (!adopted) status = TlBuildRows(doc == DocGetCurrent() ? EngGetSceneRoot() : r->sceneRoot);
  return status;
}

int32_t OnWillSwitch() {
  TlShowHide(0);
  if (gLive) {
    // Also for the record already current: the block takes the live values
    // now, so the next activation restores lists that still exist.
    TlViewState* b = EnsureBlock(gLive);
    if (b) TlGetViewState(b);
  } else {
    TlClearSelection();
    TlFreeLists();
  }
  ForgetLive();
  gLive = nullptr;
  return 0;
}

int32_t OnDidSwitch(SceneDoc previous) {
  SceneDoc doc = DocGetCurrent();
  if (!doc) return kTlNoWindow;
  if (TlViewState* b = BlockOf(doc)) {
    TlSetLists(b->objects, b->rows);
    TlSetFirstRow(b->firstRow);
    TlSetSelectionHead(nullptr);
    TlSetSelection(b->selection);
    TlSetLastRow(b->lastRow);
  } else {
    TlViewState* nb = EnsureBlock(doc);
    if (!nb) return kTlNoMemory;
    if (previous == doc) TlFreeLists();
    const int32_t status = BuildFor(doc);
    if (status) return status;
    TlSetFirstRow(0);
    TlUpdateLastRow();
    TlClearSelection();
    TlGetViewState(nb);
  }
  gLive = doc;
  Str255 name;
  DocGetName(doc, name);
  TlSetTitle(name);
  TlShowHide(1);
  return 0;
}

int32_t OnWillDispose(SceneDoc doc) {
  if (!doc) return 0;
  if (doc == gLive) {
    TlClearSelection();
    TlFreeLists();
    ForgetLive();
    TlBuildRows(nullptr);
    gLive = nullptr;
    FreeBlock(doc, false);  // its lists were the live ones
  } else {
    // Another record (a failed open, a document not current): only its own
    // block and lists go; the current scene keeps its rows and selection.
    FreeBlock(doc, true);
  }
  return 0;
}

int32_t OnObjectsEntered(SceneObject* object) {
  if (!object) return 0;
  int32_t status = TlAddObjects(object, Depth(object));
  if (status) return status;
  RECT c{};
  if (TlGetClientRect(&c) == 0) {
    const int32_t fit = (c.bottom - c.top - kTlHeaderHeight) / kTlRowHeight;
    if (fit > TlGetLastRow() - TlGetFirstRow()) {
      TlSetLastRow(TlGetFirstRow() + fit);
      status = RedrawRows();
    }
  }
  TlUpdateRowBar();
  return status;
}

int32_t AfterTreeChange() {
  TlUpdateLastRow();
  TlUpdateRowBar();
  if (!TlIsVisible()) return 0;
  return RedrawRows();
}

int32_t OnKey(int16_t event, void* data) {
  if (!data) return 0;
  SceneObject* object = *(SceneObject**)data;
  if (event == kEvKeyDeleted) TlDeselectKey(((KeyDeleteRecord*)data)->key);
  if (!TlIsVisible() || !object) return 0;
  int32_t row = -2;
  TlFindRowOfObject(object, &row);
  if (row < 0 || row > TlGetLastRow()) return 0;
  const int32_t status = TlRedrawKeyRow(row);
  return status ? status : TlRefresh();
}

int32_t OnSelection(SceneObject* object) {
  if (!TlGetRowList()) return 0;
  TlSetCurrentRow(-1, object);
  return TlRedrawNames();
}

int32_t OnTextConverted(SceneObject* object) {
  int32_t row = -2;
  if (object) TlFindRowOfObject(object, &row);
  if (row >= 0) TlExpandRow(row);
  TlUpdateLastRow();
  TlUpdateRowBar();
  TlRefindRows(TlGetSelection());
  int32_t status = TlRedrawNames();
  if (!status) status = TlRedrawKeys();
  if (!status) status = TlRedrawCursor();
  return status;
}

}  // namespace

int32_t TlDocListener(int16_t event, void* data) {
  // After the shut-down the hub still calls (a listener cannot leave it):
  // the documents closed at the end of the run build no lists again.
  if (!gListening) return 0;
  switch (event) {
    case kEvWillSwitch: return OnWillSwitch();
    case kEvDidSwitch: return OnDidSwitch((SceneDoc)data);
    case kEvWillDispose: return OnWillDispose((SceneDoc)data);
    case kEvObjectsEntered: return OnObjectsEntered((SceneObject*)data);
    case kEvObjectLeaving: {
      const int32_t status = TlRemoveObject((SceneObject*)data);
      const int32_t redraw = AfterTreeChange();
      return status ? status : redraw;
    }
    case kEvKeyAdded:
    case kEvKeyReplaced:
    case kEvKeyDeleted: return OnKey(event, data);
    case kEvLinked: {
      SceneObject** pair = (SceneObject**)data;
      if (!pair) return 0;
      TlOnObjectLinked(pair[0], pair[1]);
      TlUpdateLastRow();
      return RedrawRows();
    }
    case kEvToTop:
      TlOnObjectToTop((SceneObject*)data);
      TlUpdateLastRow();
      return RedrawRows();
    case kEvSelected: return OnSelection((SceneObject*)data);
    case kEvSelectionCleared: return OnSelection(nullptr);
    case kEvTextConverted: return OnTextConverted((SceneObject*)data);
    case kEvLightApplied: {
      if (!data || !TlIsVisible()) return 0;
      int32_t row = -2;
      TlFindRowOfObject(*(SceneObject**)data, &row);
      const int32_t status = TlRedrawNameRow(row);
      return status ? status : TlRefresh();
    }
    case kEvRenamed: return TlSetTitle((ConstStr255Param)data);
    default: return 0;
  }
}

void TlInstallPanes() {
  TlInstallRulerPanes();
  TlInstallKeyAreaPane();
  TlInstallNamesPanes();
  // The key edits redraw through the panes and rebuild through the
  // documents' rebuild.
  TlKeyHooks keys = TlGetKeyHooks();
  keys.redrawKeyArea = [] { TlRedrawKeys(); };
  keys.redrawTimeCursor = [] { TlRedrawCursor(); };
  keys.redrawKeyRow = [](int32_t row) { TlRedrawKeyRow(row); };
  keys.rebuild = [] { TlRebuild(); };
  TlSetKeyHooks(&keys);
}

int32_t TlOpen() {
  if (!gListening) {
    SceneDoc doc = DocGetCurrent();
    int32_t status = 0;
    if (doc && !BlockOf(doc)) {
      status = BuildFor(doc);
      gLive = doc;
    } else if (!doc) {
      // Without a document the engine's scene (empty in the program).
      status = TlBuildRows(EngGetSceneRoot());
    }
    if (status) return status;
    for (int16_t e : kTlDocEvents) {
      status = NtfAddListener(e, TlDocListener);
      if (status) return status;
    }
    gListening = true;
  }
  TlInstallPanes();
  return TlCreateWindow();
}

void TlShutdown() {
  gListening = false;
  TlClearSelection();
  TlFreeLists();
  ForgetLive();
  // Every document's block goes now: the live one's lists were just freed.
  for (SceneDoc d = DocGetCurrentRaw(); d; d = DocNext(d)) FreeBlock(d, d != gLive);
  gLive = nullptr;
  TlCloseWindow();
  TlResetRuler();
  TlResetKeyArea();
  TlResetNames();
}

int32_t TlRebuild() {
  TlFreeLists();
  const int32_t status = TlBuildRows(EngGetSceneRoot());
  TlUpdateLastRow();
  TlUpdateRowBar();
  TlRedrawNames();
  TlRedrawKeys();
  return status;
}

int32_t TlGetViewState(TlViewState* block) {
  if (!block) return kTlNoWindow;
  block->objects = TlGetObjectList();
  block->rows = TlGetRowList();
  block->firstRow = TlGetFirstRow();
  block->lastRow = TlGetLastRow();
  block->selection = TlGetSelection();
  return 0;
}

void TlSaveDocState(SceneDocRecord* record) {
  if (!record) return;
  SceneDoc doc = nullptr;
  for (SceneDoc d = DocGetCurrentRaw(); d; d = DocNext(d))
    if (*d == record) doc = d;
  TlObjectEntry* entries = nullptr;
  int32_t count = 0;
  if (doc && doc == gLive) {
    if (TlViewState* b = EnsureBlock(doc)) TlGetViewState(b);
    if (TlExportEntries(&entries, &count) != 0) return;
  } else if (TlViewState* b = BlockOf(doc)) {
    PtrList liveObjects = TlGetObjectList(), liveRows = TlGetRowList();
    TlSetLists(b->objects, b->rows);
    const int32_t status = TlExportEntries(&entries, &count);
    TlSetLists(liveObjects, liveRows);
    if (status) return;
  } else {
    return;  // the plain list read with the document stands
  }
  if (record->timelineEntries) TlFreeEntries(record->timelineEntries);
  record->timelineEntries = entries;
  record->timelineCount = count;
}

SceneDoc TlLiveDocument() { return gLive; }
TlViewState* TlDocState(SceneDoc doc) { return BlockOf(doc); }
