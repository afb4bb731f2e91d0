// Scene document records and the document list.
#include "scene/document.h"

#include <cstring>
#include <vector>

#include "engine/keys.h"
#include "engine/naming.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/selection.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "mac/memory.h"
#include "mac/names.h"
#include "platform/base/byteorder.h"
#include "platform/kernel/fileapi.h"
#include "render/picmap.h"
#include "render/view.h"
#include "scene/dochooks.h"
#include "scene/objdelete.h"
#include "scene/rendersetup.h"
#include "scene/shopblock.h"
#include "scene/srflib.h"
#include "scene/stream.h"
#include "scene/streamobj.h"
#include "scene/surfsection.h"

namespace {

SceneDoc gHead = nullptr;

enum : int32_t { kTxtNewDocument = 101, kTxtPictureMissing = 61634 };  // @text 101 @text 61634

void CopyName(unsigned char* field, int32_t capacity, ConstStr255Param name) {
  int n = name ? name[0] : 0;
  if (n > capacity - 1) n = capacity - 1;
  field[0] = (unsigned char)n;
  if (n) std::memcpy(field + 1, name + 1, (size_t)n);
}

bool SameName(ConstStr255Param a, ConstStr255Param b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

void DisposeViews(View3D* v) {
  while (v) {
    View3D* next = EngViewNext(v);
    View3D* dead = v;
    EngDisposeView(&dead);
    v = next;
  }
}

void DisposeOutlines(Outline o) {
  while (o) {
    Outline next = (*o)->next;
    EngUnlistOutline(o);
    EngDisposeOutline(o);
    o = next;
  }
}

void DisposeTileCache(TileBlock* head) {
  TileBlock* saved = RndGetTileCache();
  RndSetTileCache(head);
  while (TileBlock* b = RndGetTileCache()) {
    RndTileCacheUnlink(b);
    RndTileEvict(b);
  }
  RndSetTileCache(saved == head ? nullptr : saved);
}

int32_t NameFreeTest(ConstStr255Param name, void*) { return DocNameIsFree(name, nullptr); }

void LayerChange(int32_t phase) {
  if (gDocHooks.layerChange) gDocHooks.layerChange(phase);
}

void RebuildWindowMenu() {
  if (gDocHooks.rebuildWindowMenu) gDocHooks.rebuildWindowMenu();
}

// Views whose drawing mode needs the missing picture fall back to mode 0.
void ResetPictureViews(View3D* v) {
  for (; v; v = EngViewNext(v)) {
    const int32_t mode = EngViewDrawMode(v) & 0xF;
    if (mode != 0 && mode != 1) EngSetViewDrawMode(v, 0);
  }
}

bool PictureFileMissing(const char* path) {
  return path && path[0] && GetFileAttributesA(path) == 0xFFFFFFFFu;
}

}  // namespace

int32_t ObjNewDefaultLight(SceneObject** out) {
  if (!out) return 0;
  *out = nullptr;
  SceneObject* o = EngNewObject(kObjLight);
  if (!o) return 0;
  LightBlock* light = EngNewLight(kLightPoint);
  if (!light || EngAttachLightBlock(o, light) == 0) {
    if (light && !EngGetAttachment(o, kAttachLight)) EngDisposeLight(light);
    EngDeleteObjectChain(o);
    return 0;
  }
  o->transform.position = Vec3{10.0f, -10.0f, 10.0f};
  Str255 name;
  name[0] = 0;
  TbDefaultObjectName(kObjLight, name);
  CopyName(o->name, (int32_t)sizeof o->name, name);
  EngSetKeyNow(o);
  *out = o;
  return 1;
}

// --- List ----------------------------------------------------------------------

SceneDoc DocGetCurrent() { return gHead; }
SceneDoc DocGetCurrentRaw() { return gHead; }

void DocSetCurrent(SceneDoc doc) {
  if (doc && doc != gHead) {
    DocListRemove(doc);
    (*doc)->next = gHead;
    gHead = doc;
  }
  if (doc) {
    if (!(*doc)->registryIndex) (*doc)->registryIndex = TbRegisterObject(doc);
    TbSetCurrentRegistryIndex((*doc)->registryIndex);
  } else {
    TbSetCurrentRegistryIndex(0);
  }
}

SceneDoc DocNext(SceneDoc doc) { return doc ? (*doc)->next : nullptr; }

int32_t DocCount() {
  int32_t n = 0;
  for (SceneDoc d = gHead; d; d = (*d)->next) ++n;
  return n;
}

void DocListAdd(SceneDoc doc) {
  if (!doc) return;
  SceneDoc* link = &gHead;
  while (*link) {
    if (*link == doc) return;  // already listed
    link = &(**link)->next;
  }
  (*doc)->next = nullptr;
  *link = doc;
}

void DocListRemove(SceneDoc doc) {
  if (!doc) return;
  for (SceneDoc* link = &gHead; *link; link = &(**link)->next) {
    if (*link == doc) {
      *link = (*doc)->next;
      (*doc)->next = nullptr;
      return;
    }
  }
}

int32_t DocIndexOf(SceneDoc doc) {
  int32_t i = 1;
  for (SceneDoc d = gHead; d; d = (*d)->next, ++i)
    if (d == doc) return i;
  return 0xFFFF;
}

SceneDoc DocAtIndex(int32_t index) {
  if (index < 1) return nullptr;
  SceneDoc d = gHead;
  for (int32_t i = 1; d && i < index; ++i) d = (*d)->next;
  return d;
}

SceneDoc DocFindByName(ConstStr255Param name) {
  if (!name) return nullptr;
  for (SceneDoc d = gHead; d; d = (*d)->next)
    if (SameName((*d)->file.name, name)) return d;
  return nullptr;
}

int32_t DocNameIsFree(ConstStr255Param name, SceneDoc ignore) {
  if (!name) return 1;
  for (SceneDoc d = gHead; d; d = (*d)->next)
    if (d != ignore && SameName((*d)->file.name, name)) return 0;
  return 1;
}

void DocListReset() { gHead = nullptr; }

// --- Accessors -----------------------------------------------------------------

SceneObject* DocGetSceneRoot(SceneDoc doc) { return doc ? (*doc)->sceneRoot : nullptr; }
void DocSetSceneRoot(SceneDoc doc, SceneObject* root) {
  if (doc) (*doc)->sceneRoot = root;
}
View3D* DocGetViews(SceneDoc doc) { return doc ? (*doc)->views : nullptr; }
void DocSetViews(SceneDoc doc, View3D* views) {
  if (doc) (*doc)->views = views;
}
Surface DocGetSurfaces(SceneDoc doc) { return doc ? (*doc)->surfaces : nullptr; }
void DocSetSurfaces(SceneDoc doc, Surface surfaces) {
  if (doc) (*doc)->surfaces = surfaces;
}
LightBlock* DocGetLights(SceneDoc doc) { return doc ? (*doc)->lights : nullptr; }
void DocSetLights(SceneDoc doc, LightBlock* lights) {
  if (doc) (*doc)->lights = lights;
}
Outline DocGetOutlines(SceneDoc doc) { return doc ? (*doc)->outlines : nullptr; }
void DocSetOutlines(SceneDoc doc, Outline outlines) {
  if (doc) (*doc)->outlines = outlines;
}
void* DocGetBookmarks(SceneDoc doc) { return doc ? (*doc)->bookmarks : nullptr; }
void DocSetBookmarks(SceneDoc doc, void* bookmarks) {
  if (doc) (*doc)->bookmarks = bookmarks;
}
int32_t DocGetEnvSettings(SceneDoc doc, EnvSettings* out) {
  if (!doc || !out) return kDocErrNoArgument;
  *out = (*doc)->environment;
  return 0;
}
int32_t DocSetEnvSettings(SceneDoc doc, const EnvSettings* in) {
  if (!doc || !in) return kDocErrNoArgument;
  (*doc)->environment = *in;
  return 0;
}
void DocGetFileSpec(SceneDoc doc, FileSpec* out) {
  if (doc && out) *out = (*doc)->file;
}
void DocSetFileSpec(SceneDoc doc, const FileSpec* in) {
  if (doc && in) (*doc)->file = *in;
}
void DocGetName(SceneDoc doc, StringPtr out) {
  if (!out) return;
  out[0] = 0;
  if (doc) std::memcpy(out, (*doc)->file.name, (size_t)(*doc)->file.name[0] + 1);
}
void DocSetName(SceneDoc doc, ConstStr255Param name) {
  if (doc) CopyName((*doc)->file.name, (int32_t)sizeof((*doc)->file.name), name);
}
int32_t DocHasFile(SceneDoc doc) { return doc ? (*doc)->hasFile : 0; }
void DocSetHasFile(SceneDoc doc, int32_t on) {
  if (doc) (*doc)->hasFile = on;
}
int32_t DocIsModified(SceneDoc doc) { return doc ? (*doc)->modified : 1; }
MovieSettings* DocGetMovieSettings(SceneDoc doc) { return doc ? &(*doc)->movie : nullptr; }
uint8_t* DocGetShopBlock(SceneDoc doc) { return doc ? (*doc)->shopBlock : nullptr; }

void DocMarkModified() {
  EngNoteSceneChange();
  if (gHead) (*gHead)->modified = 1;
  if (gDocHooks.markFrameDocModified) gDocHooks.markFrameDocModified();
}

void DocClearModified() {
  if (gHead) (*gHead)->modified = 0;
}

int32_t DocReportError(int32_t context, int32_t status) {
  if (status != 0 && status != kDocCancelled && gDocHooks.reportError)
    gDocHooks.reportError(context, status);
  return status;
}

// --- Lifecycle -----------------------------------------------------------------

SceneDoc DocNewRecord(ConstStr255Param name) {
  SceneDoc doc = (SceneDoc)TbNewHandleOrNull((int32_t)sizeof(SceneDocRecord));
  if (!doc) return nullptr;
  SceneDocRecord* r = *doc;
  std::memset(r, 0, sizeof *r);
  EnvInitDefaults(&r->environment);
  UndoStateClear(&r->undo);
  TbGetDefaultFolder(&r->file);
  CopyName(r->file.name, (int32_t)sizeof r->file.name, name);
  return doc;
}

int32_t DocInitNewRecord(SceneDoc doc) {
  if (!doc) return kDocErrNoArgument;
  SceneDocRecord* r = *doc;
  const float savedTime = EngGetCurrentTime();
  EngSetCurrentTime(0.0f);

  bool ok = true;
  View3D* views = nullptr;
  SceneObject* camera = nullptr;
  SceneObject* light = nullptr;
  Surface surfaces = SrfBuildDefaultLibrary();
  if (!surfaces) ok = false;
  if (ok) {
    r->surfaces = surfaces;
    r->newObjectSurface = surfaces;
    if (gDocHooks.newStandardBookmarks) {
      r->bookmarks = gDocHooks.newStandardBookmarks();
      if (!r->bookmarks) ok = false;
    }
  }
  if (ok && gDocHooks.makeDefaultViews) {
    if (gDocHooks.makeDefaultViews(&views, &camera) != 0) ok = false;
    r->views = views;
    r->sceneRoot = camera;
  }
  if (ok && !ObjNewDefaultLight(&light)) ok = false;
  if (ok) {
    r->lights = (LightBlock*)EngGetAttachment(light, kAttachLight);
    if (r->lights) r->lights->next = nullptr;
    if (r->sceneRoot) {
      SceneObject* last = r->sceneRoot;
      while (last->next) last = last->next;
      last->next = light;
      light->back = last;
    } else {
      r->sceneRoot = light;
    }
    ShopInitOptionsBlock(r->shopBlock);
    EnvInitDefaults(&r->environment);
    MovSettingsDefaults(&r->movie);
    r->modified = 0;
    EngSetCurrentTime(savedTime);
    return 0;
  }

  // Undo what was made.  The camera's view belongs to the view list, so the
  // camera lets go of it before the object chain is freed.
  if (r->menu) DisposeHandle(r->menu);
  r->menu = nullptr;
  if (r->sceneRoot && r->sceneRoot->type == kObjCamera) EngFreeAttachment(r->sceneRoot);
  DisposeViews(r->views);
  if (r->bookmarks && gDocHooks.disposeBookmarks) gDocHooks.disposeBookmarks(r->bookmarks);
  SrfDisposeList(r->surfaces);
  if (r->sceneRoot) EngDeleteObjectChain(r->sceneRoot);
  r->sceneRoot = nullptr;
  r->views = nullptr;
  r->bookmarks = nullptr;
  r->surfaces = nullptr;
  r->newObjectSurface = nullptr;
  r->lights = nullptr;
  EngSetCurrentTime(savedTime);
  return kDocErrMemory;
}

int32_t DocOpenScene(const FileSpec* location, SceneDoc* out) { return DocOpenSceneFrom(nullptr, location, out); }

int32_t DocOpenSceneFrom(FileRec* from, const FileSpec* location, SceneDoc* out) {
  if (!location || !out) return kDocErrNoArgument;
  *out = nullptr;
  SceneDoc doc = DocNewRecord(location->name);
  if (!doc) return kDocErrNoRecord;
  Str255 name;
  DocGetName(doc, name);
  if (!DocNameIsFree(name, nullptr)) {
    TbMakeUniqueName(name, 63, kTbNameMarker, NameFreeTest, nullptr);
    (*doc)->renamedOnOpen = 1;
  }
  LayerChange(0);
  (*doc)->file = *location;
  // The stream reads from the open file record held in the location's
  // first word for the length of the read.
  FileRec* file = from;
  int32_t status = 0;
  if (!file) {
    status = FSpOpenDF(location, 3, &file);
    if (status == 0 && !file) status = -43;
  }
  if (status == 0) {
    (*doc)->file.volume = (intptr_t)file;
    status = ScnReadScene(*doc);
    if (file != from) FSClose(file);
    (*doc)->file.volume = location->volume;
  }
  if (status != 0) {
    if (DocIndexOf(doc) != 0xFFFF) {
      const bool wasCurrent = doc == gHead;
      DocListRemove(doc);
      if (wasCurrent) DocMakeCurrent(gHead);
    }
    DocDispose(doc);
    return status;
  }
  // A document renamed because its name was taken no longer names its
  // file, so its first save asks where to go instead of writing a file of
  // the new name.
  DocSetName(doc, name);
  (*doc)->hasFile = (*doc)->renamedOnOpen ? 0 : 1;
  (*doc)->readUnlinked = 1;
  *out = doc;
  return 0;
}

// A read view goes back to the pane a new scene puts its kind on: the top
// view (kind 1) on the second pane, the front view (kind 2) on the fourth,
// the right view (kind 3) on the third, any other on the first.
int32_t DocOpenViews(View3D* first) {
  static constexpr int32_t kPaneOfKind[4] = {0, 1, 3, 2};
  for (View3D* v = first; v; v = EngViewNext(v)) {
    const int16_t kind = EngViewKind(v);
    const int32_t pane = (kind >= 1 && kind <= 3) ? kPaneOfKind[kind] : 0;
    if (gDocHooks.openViewInPane && gDocHooks.openViewInPane(v, pane) != 0) return -1;
  }
  return 0;
}

int32_t DocLinkScene(SceneDoc doc, int32_t) {
  if (!doc) return 0;
  SceneDocRecord* r = *doc;
  // A read scene is linked before its views go into the frame's panes: a
  // scene that does not link is refused with the panes still the open
  // scene's (its views put in them and disposed of again left the open
  // scene's views drawing through what was freed).
  if (r->readUnlinked && ScnLinkDocument(r) != 0) {
    DisposeViews(r->views);
    r->views = nullptr;
    for (SceneObject* o = r->sceneRoot; o; o = o->next)
      if (o->type == kObjCamera) EngFreeAttachment(o);
    ScnDisposeDocContent(r);
    return 0;
  }
  if (DocOpenViews(r->views) != 0) {
    DisposeViews(r->views);
    r->views = nullptr;
    for (SceneObject* o = r->sceneRoot; o; o = o->next) {
      // Cameras must not keep the views just freed.
      if (o->type == kObjCamera) EngFreeAttachment(o);
    }
    return 0;
  }
  if (!r->registryIndex) r->registryIndex = TbRegisterObject(doc);
  // Only a read scene holds stored numbers (linked above): a new one (New,
  // or a record filled by DocInitNewRecord) was made with its cameras on
  // their views, its surfaces and its light list in place, and the
  // stored-number lookups would point its camera at the wrong view or none.
  r->readUnlinked = 0;
  // The keys' display colours follow their linked surfaces.  The program
  // keeps one key at least on every object (the evaluation stops at an
  // object without one, and the scene could not be shown): an object read
  // without keys gets its own state as its key at 0 s.
  std::vector<SceneObject*> pending;
  if (r->sceneRoot) pending.push_back(r->sceneRoot);
  while (!pending.empty()) {
    SceneObject* o = pending.back();
    pending.pop_back();
    for (; o; o = o->next) {
      if (!o->keys) {
        const float now = EngGetCurrentTime();
        EngSetCurrentTime(0.0f);
        EngSetKeyAtCurrentTime(o, kKeyAllChannels);
        EngSetCurrentTime(now);
      }
      for (AnimKey k = o->keys; k; k = (*k)->next) EngSyncKeyColour(k);
      if (o->firstChild) pending.push_back(o->firstChild);
      if (o->operand[0]) pending.push_back(o->operand[0]);
      if (o->operand[1]) pending.push_back(o->operand[1]);
    }
  }
  return 1;
}

// The document that was current stays current until the new one is
// linked: a failed open then leaves the user where they were, with the
// scene frame's panes given back to that document's views.
int32_t DocInstall(SceneDoc doc) {
  if (!doc) return kDocErrNoArgument;
  if (!TbTestModeFlags(MODE_NO_SCENE_VIEW) && gDocHooks.ensureFloatingLayer)
    gDocHooks.ensureFloatingLayer();
  if (gDocHooks.ensureTimeLine) gDocHooks.ensureTimeLine();
  SceneDoc old = gHead;
  const bool read = (*doc)->readUnlinked != 0;
  int32_t status = 0;
  if (!DocLinkScene(doc, 0)) {
    status = kDocErrMemory;
    if (old) DocOpenViews((*old)->views);
  } else {
    if (old) DocCloseCurrent();
    DocListAdd(doc);
    DocMakeCurrent(doc);
    // A read scene with only some of the default views (written by a
    // one-view writer) gets the others, so every pane shows the scene.  They
    // are made once the scene is current: their view slots come from its own
    // table, beside the slots its read views hold.  A failure leaves those
    // panes empty as before: the scene itself is whole.
    if (read && gDocHooks.completeStandardViews) {
      View3D* views = EngGetViewList();
      if (gDocHooks.completeStandardViews(&views) == 0) EngSetViewList(views);
    }
    RebuildWindowMenu();
    DocRefreshGlobals();
    if (gDocHooks.playCommand) status = gDocHooks.playCommand(8, 0);
    (*doc)->modified = 0;
    if (status == 0 &&
        (PictureFileMissing(ScnGetBackdropPath()) || PictureFileMissing(ScnGetEnvironmentPath()))) {
      if (gDocHooks.showStopMessage) gDocHooks.showStopMessage(kTxtPictureMissing);
      ScnSetBackdropPath(nullptr);
      ScnSetEnvironmentPath(nullptr);
      if (gDocHooks.resetLibraryItem) {
        gDocHooks.resetLibraryItem(1);
        gDocHooks.resetLibraryItem(5);
      }
      ResetPictureViews(EngGetViewList());
    }
  }
  LayerChange(1);
  if (status != 0) {
    if (doc == gHead) {
      DocListRemove(doc);
      DocMakeCurrent(gHead);
      if (!gHead) DocApplyState();
      RebuildWindowMenu();
      DocRefreshGlobals();
    } else {
      DocListRemove(doc);
    }
    DocDispose(doc);
  }
  return status;
}

void DocSaveState() {
  if (!gHead) return;
  SceneDocRecord* r = *gHead;
  r->sceneRoot = EngGetSceneRoot();
  r->lights = EngGetLightList();
  r->views = EngGetViewList();
  EnvGetSettings(&r->environment);
  r->selected = EngGetSelected(1);
  r->surfaces = EngGetSurfaceList();
  r->newObjectSurface = EngNewObjectSurface();
  r->outlines = EngGetOutlineList();
  if (gDocHooks.getBookmarks) r->bookmarks = gDocHooks.getBookmarks();
  MovGetSettings(&r->movie);
  r->movie.currentTime = EngGetCurrentTime();
  r->movie.frameRate = EngGetFrameRate();
  r->tileCache = RndGetTileCache();
  UndoSaveState(&r->undo);
  ShopGetOptions(r->shopBlock);
}

int32_t DocApplyState() {
  float time = 0.0f;
  if (gHead) {
    SceneDocRecord* r = *gHead;
    EngSetSceneRoot(r->sceneRoot);
    EngSetLightList(r->lights);
    EngSetViewList(r->views);
    EngSetSurfaceList(r->surfaces);
    EngSetAutoSurface(r->newObjectSurface ? 1 : 0);
    EngSetOutlineList(r->outlines);
    if (gDocHooks.setBookmarks) gDocHooks.setBookmarks(r->bookmarks);
    MovPutSettings(&r->movie);
    time = r->movie.currentTime;
    EngSetCurrentTime(time);
    // A rate of 0 or less (a file not of the program's own save: it
    // writes the rate in use) has no frames: such a scene could be neither
    // played nor saved, so it takes the default rate.
    if (r->movie.frameRate > 0) {
      EngSetFrameRate(r->movie.frameRate);
    } else {
      MovieSettings defaults;
      MovSettingsDefaults(&defaults);
      EngSetFrameRate(defaults.frameRate);
    }
    RndSetTileCache(r->tileCache);
    UndoRestoreState(&r->undo);
    EnvSetSettings(&r->environment, 1);
    ShopSetOptions(r->shopBlock);
    EngClearSelection();
    if (r->selected) EngSelectObject(r->selected);
  } else {
    EngSetCurrentTime(0.0f);
    EngSetSceneRoot(nullptr);
    EngSetLightList(nullptr);
    EngSetViewList(nullptr);
    EngSetSurfaceList(nullptr);
    EngSetOutlineList(nullptr);
    if (gDocHooks.setBookmarks) gDocHooks.setBookmarks(nullptr);
    RndSetTileCache(nullptr);
    EngClearSelection();
    UndoReset();
    EnvSettings defaults;
    EnvInitDefaults(&defaults);
    EnvSetSettings(&defaults, 1);
  }
  if (gDocHooks.refreshBookmarkViews) gDocHooks.refreshBookmarkViews();
  SrfLibClearChanged();
  struct {
    float time;
    int32_t spare[3];
  } loaded = {time, {0, 0, 0}};
  return EngBroadcast(kNtfDocStateLoaded, &loaded);
}

void DocMakeCurrent(SceneDoc doc) {
  UndoReset();
  if (!doc) return;
  EngBroadcast(kNtfDocWillSwitch, doc);
  SceneDoc previous = gHead;
  if (doc != gHead) DocSaveState();
  DocSetCurrent(doc);
  DocApplyState();
  EngBroadcast(kNtfDocDidSwitch, previous);
}

// The next document's globals are loaded before the closed one is freed,
// so the engine never holds references into a freed document.
int32_t DocCloseCurrent() {
  SceneDoc doc = gHead;
  if (!doc) return 0;
  int32_t status = 0;
  if (TbTestModeFlags(MODE_RENDER_JOB)) {
    if (gDocHooks.closeRenderOutput) status = gDocHooks.closeRenderOutput();
    TbSetModeFlags(MODE_RENDER_JOB, 0);
  }
  UndoReset();
  EngClearSelection();
  DocSaveState();
  DocListRemove(doc);
  if (gHead)
    DocMakeCurrent(gHead);
  else
    DocApplyState();
  DocDispose(doc);
  RebuildWindowMenu();
  DocRefreshGlobals();
  return status;
}

void DocDispose(SceneDoc doc) {
  if (!doc) return;
  EngBroadcast(kNtfDocWillDispose, doc);
  SceneDocRecord* r = *doc;
  if (r->sceneRoot) {
    // The deletion takes cameras and lights out of the engine's lists, so
    // the document's lists stand in for them while it runs.  Engine lists
    // that were the document's own are not put back: they go with it.
    SceneObject* savedRoot = EngGetSceneRoot();
    Outline savedOutlines = EngGetOutlineList();
    View3D* savedViews = EngGetViewList();
    LightBlock* savedLights = EngGetLightList();
    const bool ownRoot = savedRoot == r->sceneRoot;
    const bool ownOutlines = savedOutlines == r->outlines;
    const bool ownViews = savedViews == r->views;
    const bool ownLights = savedLights == r->lights;
    EngSetOutlineList(r->outlines);
    EngSetViewList(r->views);
    EngSetLightList(r->lights);
    EngSetSceneRoot(r->sceneRoot);
    DocDeleteObjectTree(r->sceneRoot);
    r->sceneRoot = nullptr;
    r->views = EngGetViewList();
    r->outlines = EngGetOutlineList();
    r->lights = nullptr;
    EngSetSceneRoot(ownRoot ? nullptr : savedRoot);
    EngSetOutlineList(ownOutlines ? nullptr : savedOutlines);
    EngSetViewList(ownViews ? nullptr : savedViews);
    EngSetLightList(ownLights ? nullptr : savedLights);
  }
  DisposeViews(r->views);
  if (EngGetViewList() == r->views) EngSetViewList(nullptr);
  r->views = nullptr;
  if (EngGetSurfaceList() == r->surfaces) EngSetSurfaceList(nullptr);
  // The surfaces' pictures give their tiles back to the document's own
  // cache: it is the current one meanwhile, so that a block at its head
  // leaves the record's list too and the cache freed below never holds a
  // freed block.
  TileBlock* const outerCache = RndGetTileCache();
  const bool sharedCache = outerCache == r->tileCache;
  RndSetTileCache(r->tileCache);
  for (Surface s = r->surfaces; s;) {
    Surface next = (*s)->next;
    EngDetachSurface(s);
    (*s)->next = nullptr;
    SrfDisposeSurface(s);
    s = next;
  }
  r->surfaces = nullptr;
  r->tileCache = RndGetTileCache();
  RndSetTileCache(sharedCache ? r->tileCache : outerCache);
  if (EngGetOutlineList() == r->outlines) EngSetOutlineList(nullptr);
  DisposeOutlines(r->outlines);
  r->outlines = nullptr;
  if (r->bookmarks) {
    if (gDocHooks.disposeBookmarks)
      gDocHooks.disposeBookmarks(r->bookmarks);
    else
      ScnFreeBookmarks(r->bookmarks);  // the list as the stream read it
  }
  r->bookmarks = nullptr;
  if (r->menu) DisposeHandle(r->menu);
  r->menu = nullptr;
  if (r->tileCache) {
    if (RndGetTileCache() == r->tileCache) RndSetTileCache(nullptr);
    DisposeTileCache(r->tileCache);
  }
  if (r->timelineEntries) DisposePtr((Ptr)r->timelineEntries);
  r->timelineEntries = nullptr;
  if (r->registryIndex) TbUnregisterObject(r->registryIndex);
  DisposeHandle((Handle)doc);
}

int32_t DocSaveCurrent(void* stream) {
  SceneDoc doc = gHead;
  if (!doc) return 0;
  if (!stream && !(*doc)->hasFile) return DocSaveAs(1);
  DocSaveState();
  if (gDocHooks.saveTimeLineState) gDocHooks.saveTimeLineState(*doc);
  const int32_t status = ScnWriteScene(*doc, (FileRec*)stream);
  if (status == 0) {
    (*doc)->modified = 0;
    (*doc)->hasFile = 1;
  }
  return status;
}

int32_t DocSaveAs(int32_t rename) {
  SceneDoc doc = gHead;
  if (!doc) return 0;
  FileSpec chosen = {};
  Str255 proposed;
  DocGetName(doc, proposed);
  int32_t status = gDocHooks.putFile ? gDocHooks.putFile(kDocFileType, proposed, &chosen) : -128;
  if (status != 0) return kDocCancelled;
  const FileSpec previous = (*doc)->file;
  (*doc)->file = chosen;
  DocSaveState();
  // The time line's rows go with the save under the new name too.
  if (gDocHooks.saveTimeLineState) gDocHooks.saveTimeLineState(*doc);
  status = ScnWriteScene(*doc, nullptr);
  if (status == 0) {
    (*doc)->modified = 0;
    (*doc)->hasFile = 1;
  }
  if (rename && status == 0) {
    RebuildWindowMenu();
    Str255 name;
    DocGetName(doc, name);
    EngBroadcast(kNtfDocRenamed, name);
  } else if (!rename) {
    (*doc)->file = previous;  // a saved copy: the document keeps its place
  } else {
    (*doc)->file = previous;  // the save failed: nothing changed
  }
  return status;
}

int32_t DocAskOpenFile(FileSpec* out) {
  if (!out) return kDocErrNoArgument;
  const OSType type = kDocFileType;
  const int32_t status = gDocHooks.getFile ? gDocHooks.getFile(1, &type, out) : -128;
  return status == 0 ? 0 : kDocCancelled;
}

// Files carry no finder type on this platform, so the check answers from
// the information the file layer gives.
int32_t DocCheckFileType() {
  if (!gHead) return kDocErrNoArgument;
  FInfo info = {};
  const OSErr err = GetFInfo((*gHead)->file.name, (*gHead)->file.folderId, &info);
  if (err != 0) return err;
  return info.fdType == kDocFileType ? 0 : kDocErrWrongType;
}

int32_t DocRefreshGlobals() {
  if (!gHead) {
    if (!TbTestModeFlags(MODE_NO_DOCUMENT)) {
      UndoReset();
      if (gDocHooks.setMenusDirty) gDocHooks.setMenusDirty(0);
      LayerChange(0);
      TbSetModeFlags(MODE_NO_DOCUMENT, 1);
    }
    return 0;
  }
  if (gDocHooks.setMenusDirty) gDocHooks.setMenusDirty(1);
  TbSetModeFlags(MODE_NO_DOCUMENT, 0);
  if (gDocHooks.refreshBookmarkViews) gDocHooks.refreshBookmarkViews();
  if (gDocHooks.lightsChanged) gDocHooks.lightsChanged();
  if (gDocHooks.rebuildObjectMenus) gDocHooks.rebuildObjectMenus();
  SrfLibClearChanged();
  if (gDocHooks.syncPlaybackSpeed) gDocHooks.syncPlaybackSpeed();
  return 0;
}

// --- Render settings ----------------------------------------------------------

namespace {

// The latest key time of the document's objects.
float DocAnimationEnd(SceneDoc doc) {
  float end = 0.0f;
  std::vector<SceneObject*> pending;
  if ((*doc)->sceneRoot) pending.push_back((*doc)->sceneRoot);
  while (!pending.empty()) {
    SceneObject* o = pending.back();
    pending.pop_back();
    for (; o; o = o->next) {
      for (AnimKey k = o->keys; k; k = (*k)->next)
        if ((*k)->time > end) end = (*k)->time;
      if (o->firstChild) pending.push_back(o->firstChild);
      if (o->operand[0]) pending.push_back(o->operand[0]);
      if (o->operand[1]) pending.push_back(o->operand[1]);
    }
  }
  return end;
}

}  // namespace

int32_t DocRenderSettingsToPrefs(SceneDoc doc, RenderSetupRecord* setup) {
  if (!doc || !setup) return 0;
  SceneDocRecord* r = *doc;
  int32_t count = 0;
  for (View3D* v = r->views; v; v = EngViewNext(v)) ++count;
  if (count > 0x7FFF) count = 0x7FFF;
  Handle table = TbNewHandleOrNull(4 + kRenderSetupEntrySize * count);
  if (!table) return 0;
  uint8_t* p = (uint8_t*)*table;
  std::memset(p, 0, (size_t)(4 + kRenderSetupEntrySize * count));
  StoreLE16(p, (uint16_t)count);
  uint8_t stored[kViewStoredSize];
  int32_t i = 0;
  for (View3D* v = r->views; v && i < count; v = EngViewNext(v), ++i) {
    uint8_t* e = p + 4 + kRenderSetupEntrySize * i;
    MacRect rect;
    EngGetViewRect(v, &rect);
    StoreLE32(e + 8, (uint32_t)(int32_t)rect.left);
    StoreLE32(e + 12, (uint32_t)(int32_t)rect.top);
    StoreLE32(e + 16, (uint32_t)(int32_t)rect.right);
    StoreLE32(e + 20, (uint32_t)(int32_t)rect.bottom);
    EngWriteViewRecord(v, stored);
    std::memcpy(e + 24, stored + 6, 32);   // the name, length-prefixed
    // The flags and display settings from stored offset 40, as far as the
    // 104-byte entry holds them.
    std::memcpy(e + 56, stored + 40, kRenderSetupEntrySize - 56);
  }
  CopyName(setup->name, (int32_t)sizeof setup->name, r->file.name);
  if (setup->views) DisposeHandle(setup->views);
  setup->views = table;
  setup->start1 = 0.0f;
  setup->end1 = DocAnimationEnd(doc);
  setup->start2 = r->movie.startTime;
  setup->end2 = r->movie.endTime;
  setup->rangeFlag = setup->start1 != setup->end1 ? 1 : 0;
  return 1;
}

// --- Memory release ----------------------------------------------------------------
// The offscreen release call of the views is inert on this platform, so the
// view buffer releases free nothing; the tile caches and mesh trees can.

void DocPurgeOtherViewBuffers(int32_t*) {}
void DocPurgeViewBuffers(int32_t*) {}

void DocPurgeOtherTileCaches(int32_t* bytes) {
  if (!bytes || !gHead) return;
  // The other documents, the last first.
  std::vector<SceneDoc> docs;
  for (SceneDoc d = (*gHead)->next; d; d = (*d)->next) docs.push_back(d);
  TileBlock* saved = RndGetTileCache();
  for (int32_t i = (int32_t)docs.size() - 1; i >= 0 && *bytes > 0; --i) {
    if (!(*docs[i])->tileCache) continue;
    RndSetTileCache((*docs[i])->tileCache);
    RndTileCacheTrim(bytes);
    (*docs[i])->tileCache = RndGetTileCache();
  }
  RndSetTileCache(saved);
}

void DocPurgeTileCache(int32_t* bytes) {
  if (!bytes || *bytes <= 0) return;
  if (RndGetTileCache()) RndTileCacheTrim(bytes);
}

void DocPurgeMeshTrees(int32_t*) {}
