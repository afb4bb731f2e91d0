// Writing library items.
#include "scene/libitem.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/keys.h"
#include "engine/light.h"
#include "engine/naming.h"
#include "engine/evaluate.h"
#include "engine/outline.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/alerts.h"
#include "mac/appstate.h"
#include "mac/resources.h"
#include "render/view.h"
#include "scene/dochooks.h"
#include "scene/playsync.h"
#include "scene/srflib.h"
#include "scene/undo.h"
#include "scene/stream.h"
#include "scene/streamobj.h"
#include "scene/surfsection.h"

namespace {

bool SameName(const unsigned char* a, ConstStr255Param b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// The objects of a tree in walk order: the start, its following siblings
// (when `siblings`), their children and operands.
void CollectTree(SceneObject* start, bool siblings, std::vector<SceneObject*>* out) {
  std::vector<SceneObject*> pending;
  if (start) pending.push_back(start);
  bool first = true;
  while (!pending.empty()) {
    SceneObject* o = pending.back();
    pending.pop_back();
    for (; o; o = o->next) {
      out->push_back(o);
      if (o->firstChild) pending.push_back(o->firstChild);
      if (o->operand[0]) pending.push_back(o->operand[0]);
      if (o->operand[1]) pending.push_back(o->operand[1]);
      if (first && !siblings) {
        first = false;
        break;
      }
    }
    first = false;
  }
}

struct KindFolder {
  OSType kind;
  int16_t folderItem;  // item of list 6000
};
const KindFolder kFolders[] = {
    {kLibCamera, 14}, {kLibLight, 13}, {kLibProp, 12}, {kLibBackdrop, 11}, {kLibEnvironment, 15},
};

int16_t FolderItem(OSType kind) {
  for (const KindFolder& f : kFolders)
    if (f.kind == kind) return f.folderItem;
  return 0;
}

OSErr WriteBlockHeader(FileRec* file, bool present) {
  OSErr e = ScnWriteLong(file, present ? 0 : 1);
  if (!e) e = ScnWriteNoExtension(file);
  return e;
}

}  // namespace

SceneObject* LibFindItemObject(OSType kind, ConstStr255Param name, int32_t* status) {
  int32_t dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  if (kind != kLibCamera && kind != kLibLight && kind != kLibProp) {
    *status = kLibErrKind;
    return nullptr;
  }
  std::vector<SceneObject*> all;
  if (kind == kLibCamera && gDocHooks.findFirstCamera) {
    if (SceneObject* camera = gDocHooks.findFirstCamera()) return camera;
    *status = kLibErrNoObject;
    return nullptr;
  }
  CollectTree(EngGetSceneRoot(), true, &all);
  for (SceneObject* o : all) {
    if (kind == kLibCamera && o->type == kObjCamera) return o;
    if (!name) continue;
    if (kind == kLibLight && o->type == kObjLight && SameName(o->name, name)) return o;
    if (kind == kLibProp && o->type != kObjLight && o->type != kObjCamera && SameName(o->name, name))
      return o;
  }
  *status = kLibErrNoObject;
  return nullptr;
}

namespace {

// The copies an item carries: its keys' surfaces (one per name) and its
// outlines (one per outline), in the order they were copied.
struct ItemCopies {
  Surface surfaces = nullptr;
  int32_t surfaceCount = 0;
  std::vector<Outline> originals;
  Outline outlines = nullptr;  // the copies, doubly linked in order
  Outline lastOutline = nullptr;
};

void FreeCopies(ItemCopies* c) {
  SrfDisposeList(c->surfaces);
  c->surfaces = nullptr;
  ScnFreeOutlineList(c->outlines);
  c->outlines = c->lastOutline = nullptr;
  c->originals.clear();
}

EngStatus CopyOutline(ItemCopies* c, Outline original) {
  if (!original) return 0;
  for (Outline o : c->originals)
    if (o == original) return 0;
  Outline copy = nullptr;
  EngStatus e = EngCopyOutline(original, &copy);
  if (e) return e;
  const int32_t number = (int32_t)c->originals.size();
  (*copy)->index = number;
  (*original)->index = number;  // what the item's records store
  (*copy)->prev = c->lastOutline;
  (*copy)->next = nullptr;
  if (c->lastOutline) (*c->lastOutline)->next = copy;
  else c->outlines = copy;
  c->lastOutline = copy;
  c->originals.push_back(original);
  return 0;
}

EngStatus CopySurface(ItemCopies* c, Surface s) {
  if (!s || s == kEngInheritSurface) return 0;
  for (Surface x = c->surfaces; x; x = (*x)->next)
    if (SameName((*x)->name, (*s)->name)) return 0;
  Surface copy = EngCopySurface(s);
  if (!copy) return kLibErrMemory;
  (*copy)->next = nullptr;
  (*copy)->refNumber = c->surfaceCount++;
  // Appended at the end, so that the section keeps the copy order.
  Surface* tail = &c->surfaces;
  while (*tail) tail = &(**tail)->next;
  *tail = copy;
  return 0;
}

EngStatus CollectCopies(const std::vector<SceneObject*>& objects, ItemCopies* c) {
  for (SceneObject* o : objects) {
    const bool outlined = EngIsOutlineType(o->type) != 0;
    // The object's own outline is carried too, so that its stored number
    // names one of the copies even when no key holds it.
    if (outlined) {
      Outline own = (Outline)EngGetAttachment(o, kAttachOutline);
      if (!own) return kLibErrMemory;  // an outline object without its outline
      EngStatus e = CopyOutline(c, own);
      if (e) return e;
    }
    for (AnimKey k = o->keys; k; k = (*k)->next) {
      if (outlined && EngIsOutlineType((*k)->objectType)) {
        EngStatus e = CopyOutline(c, (*k)->typeData.outline);
        if (e) return e;
      }
      if (o->type == kObjLight || o->type == kObjCamera) continue;
      EngStatus e = CopySurface(c, (*k)->surface);
      if (e) return e;
    }
    // The object's own surface too, so that its stored number names a copy
    // even when no key holds it.
    if (o->type != kObjLight && o->type != kObjCamera) {
      EngStatus e = CopySurface(c, o->surface);
      if (e) return e;
    }
  }
  return 0;
}

}  // namespace

int32_t LibWriteItemBody(FileRec* file, SceneDoc doc, SceneObject* item, OSType kind,
                         ConstStr255Param caption) {
  if (!file || !doc || !item) return kLibErrNoObject;
  if (kind != kLibCamera && kind != kLibLight && kind != kLibProp) return kLibErrKind;
  View3D* view = nullptr;
  if (kind == kLibCamera) {
    if (item->type != kObjCamera) return kLibErrNoObject;
    view = (View3D*)EngGetAttachment(item, kAttachCamera);
    if (!view) return kLibErrMemory;
  }
  const ScnSizeTable saved = *ScnGetSizeTable();
  std::vector<SceneObject*> objects;
  CollectTree(item, false, &objects);

  ItemCopies copies;
  int32_t status = CollectCopies(objects, &copies);
  if (status) {
    FreeCopies(&copies);
    return kLibErrMemory;
  }
  // The item's references are indices into its own copies; a scene surface
  // without a copy is -2.
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) {
    (*s)->refNumber = -2;
    for (Surface c = copies.surfaces; c; c = (*c)->next)
      if (SameName((*c)->name, (*s)->name)) (*s)->refNumber = (*c)->refNumber;
  }

  ScnSizeTable table;
  status = ScnFillSizeTable(*doc, &table);
  table.entry[kSzBookmarkCount] = 0;
  table.entry[kSzOutlineCount] = (int32_t)copies.originals.size();
  table.entry[kSzObjectCount] = (int32_t)objects.size();
  table.entry[kSzViewCount] = view ? 1 : 0;
  ScnSetSizeTable(&table);

  const int32_t extended = ScnGetExtendedHeader();
  ScnSetExtendedHeader(0);
  Str255 noCaption = {0};
  ScnBeginSaveProgress(caption ? caption : noCaption, &table);
  if (status == 0) status = ScnWriteHeader(file, &table);
  if (status == 0) status = WriteBlockHeader(file, copies.surfaces != nullptr);
  if (status == 0 && copies.surfaces) status = SrfWriteSection(file, copies.surfaces);
  if (status == 0) status = WriteBlockHeader(file, copies.outlines != nullptr);
  if (status == 0 && copies.outlines) status = ScnWriteOutlineEntries(file, copies.outlines);
  int32_t listIndex = 0;
  int16_t windowState = 0;
  if (view) {
    // The camera names its view by list index 0, the item's only view.
    listIndex = view->listIndex;
    windowState = view->windowState;
    view->listIndex = 0;
    view->windowState = 1;
  }
  if (status == 0) {
    // Neither the item's siblings nor its place in the scene are part of
    // it: the next and back links are stored as zero, so that an item reads
    // back and writes again as the same bytes wherever it was inserted.
    SceneObject* next = item->next;
    SceneObject* back = item->back;
    item->next = nullptr;
    item->back = nullptr;
    status = ScnWriteObjectTree(file, item);
    item->next = next;
    item->back = back;
  }
  if (status == 0 && view) {
    uint8_t rec[kViewStoredSize];
    EngWriteViewRecord(view, rec);
    status = ScnWriteBlock(file, kViewStoredSize, rec);
    if (status == 0) status = ScnWriteNoExtension(file);
  }
  if (view) {
    view->listIndex = listIndex;
    view->windowState = windowState;
  }
  ScnEndProgress();
  ScnSetExtendedHeader(extended);
  FreeCopies(&copies);
  SrfNumberSurfaces(EngGetSurfaceList());
  ScnSetSizeTable(&saved);
  return status;
}

int32_t LibWriteItem(FileSpec* location, SceneDoc doc, OSType kind, ConstStr255Param name) {
  if (!location || !doc) return kLibErrNoObject;
  int32_t status = 0;
  SceneObject* item = LibFindItemObject(kind, name, &status);
  if (!item) return status;
  if (location->volume) {
    // The library dialogs hand over an open record over a memory file.
    return LibWriteItemBody((FileRec*)location->volume, doc, item, kind, name);
  }
  FileRec* file = nullptr;
  status = ScnCreateTempFile(location, &file);
  if (status != 0) return status;
  status = LibWriteItemBody(file, doc, item, kind, name);
  if (status == 0)
    status = ScnCommitTempFile(file, location);
  else
    ScnAbandonTempFile(file);
  // The preview picture that would be attached to the file does not exist
  // on this platform; the item itself is complete, so its status stands.
  return status;
}

// Whatever the environment flags say, the standard chooser is shown: the
// movie-preview chooser gives no reply here, so it would turn every request
// into a cancel.
int32_t LibAskItemFile(int32_t typeCount, const OSType* types, FileSpec* out) {
  if (!out) return kLibCancelled;
  FileSpec reply = {};
  const int32_t status = gDocHooks.getFile ? gDocHooks.getFile(typeCount, types, &reply) : kLibCancelled;
  if (status != 0) return kLibCancelled;
  *out = reply;
  out->folderId = 0;
  return 0;
}

int32_t LibKindStringId(OSType kind, FileSpec* folder, StringPtr name) {
  const int16_t item = FolderItem(kind);
  if (!item) return kLibErrKind;
  Str255 library, kindName;
  TbGetDefaultFileName(10, library);
  TbGetDefaultFileName(item, kindName);
  if (name) std::memcpy(name, kindName, (size_t)kindName[0] + 1);
  if (folder) {
    FileSpec base = {};
    TbGetDefaultFolder(&base);
    std::string path = TbFileSpecPath(&base) ? TbFileSpecPath(&base) : "";
    path.append((const char*)library + 1, library[0]);
    path.append((const char*)kindName + 1, kindName[0]);
    *folder = FileSpec{};
    TbFileSpecSetPath(folder, path.c_str());
  }
  return 0;
}

int32_t LibCheckFolder(OSType kind) { return FolderItem(kind) ? 0 : kLibErrKind; }

// --- Reading ---------------------------------------------------------------------

namespace {

// The latest key time of a tree.
float LatestKeyTime(const std::vector<SceneObject*>& objects) {
  float latest = 0.0f;
  for (SceneObject* o : objects)
    for (AnimKey k = o->keys; k; k = (*k)->next)
      if ((*k)->time > latest) latest = (*k)->time;
  return latest;
}

SceneObject* SceneCamera() {
  int32_t status = 0;
  return LibFindItemObject(kLibCamera, nullptr, &status);
}

// What a read left: freed after a failure.
struct ReadItem {
  Surface surfaces = nullptr;
  Outline outlines = nullptr;
  SceneObject* root = nullptr;
  View3D* view = nullptr;
};

void FreeRead(ReadItem* r) {
  // The outline list holds its outlines while the tree lets go of them.
  for (Outline o = r->outlines; o; o = (*o)->next) ++(*o)->refCount;
  ScnDisposeObjectTree(r->root);
  ScnClearPendingRefs();
  ScnFreeOutlineTable();
  for (Outline o = r->outlines; o; o = (*o)->next) (*o)->refCount = 0;
  ScnFreeOutlineList(r->outlines);
  SrfDisposeList(r->surfaces);
  if (r->view) EngDisposeView(&r->view);
  *r = ReadItem{};
}

// The read camera view takes the look of the scene's camera view: its
// rectangle and window state, its display flags and settings, the output
// mode words and the bookmark name.
void MatchSceneCameraView(View3D* view, const uint8_t* stored) {
  SceneObject* camera = SceneCamera();
  View3D* scene = camera ? (View3D*)EngGetAttachment(camera, kAttachCamera) : nullptr;
  if (!scene) return;
  uint8_t mine[kViewStoredSize], theirs[kViewStoredSize];
  std::memcpy(mine, stored, sizeof mine);
  EngWriteViewRecord(scene, theirs);
  std::memcpy(mine + 40, theirs + 40, 52);
  std::memcpy(mine + 118, theirs + 118, 2);
  std::memcpy(mine + 124, theirs + 124, 2);
  std::memcpy(mine + 126, theirs + 126, 32);
  EngReadViewRecord(view, mine, sizeof mine);
  MacRect rect;
  EngGetViewRect(scene, &rect);
  EngSetViewRect(view, &rect);
  view->windowState = scene->windowState;
}

int32_t ReadBlockPresence(FileRec* file, int32_t* present) {
  int32_t word = 0;
  int32_t e = ScnReadLong(file, &word);
  if (!e) e = ScnSkipExtension(file);
  if (e) return e;
  if (word != 0 && word != 1) return kScnOutOfRange;
  *present = word == 0;
  return 0;
}

int32_t ReadItemParts(FileRec* file, OSType kind, ReadItem* r) {
  const int32_t* t = ScnGetSizeTable()->entry;
  int32_t present = 0;
  int32_t e = ReadBlockPresence(file, &present);
  if (!e && present) e = SrfReadSection(file, &r->surfaces);
  if (!e) e = ReadBlockPresence(file, &present);
  if (!e && present) e = ScnReadOutlineEntries(file, t[kSzOutlineCount], t[kSzVersion], &r->outlines);
  if (!e) e = ScnReadObjectTree(file, &r->root);
  if (!e && !r->root) e = kScnOutOfRange;
  // The item object is stored without siblings.
  if (!e && r->root->next) e = kScnOutOfRange;
  if (!e) {
    // A camera item holds one camera, its root; other items hold none (two
    // cameras would share the one view).
    std::vector<SceneObject*> objects;
    CollectTree(r->root, false, &objects);
    int32_t cameras = 0;
    for (SceneObject* o : objects) cameras += o->type == kObjCamera;
    const bool cameraItem = kind == kLibCamera;
    if (cameras != (cameraItem ? 1 : 0) || (cameraItem && r->root->type != kObjCamera))
      return kScnOutOfRange;
  }
  if (!e && kind == kLibCamera) {
    uint8_t rec[kViewStoredSize];
    e = ScnReadBlock(file, t[kSzView], kViewStoredSize, rec);
    if (!e) e = ScnSkipExtension(file);
    if (e) return e;
    r->view = EngAllocView();
    if (!r->view) return kLibErrMemory;
    EngInitView(r->view, 1);
    EngReadViewRecord(r->view, rec, sizeof rec);
    r->view->next = nullptr;
    r->view->listIndex = 0;
    MatchSceneCameraView(r->view, rec);
  }
  return e;
}

}  // namespace

int32_t LibMergeItem(SceneDoc doc, SceneObject* item, Surface surfaces, Outline outlines, View3D* view) {
  ReadItem r;
  r.root = item;
  r.surfaces = surfaces;
  r.outlines = outlines;
  r.view = view;
  if (!doc || !item) {
    FreeRead(&r);
    return kLibErrNoObject;
  }
  std::vector<SceneObject*> objects;
  CollectTree(item, false, &objects);

  // Each item surface resolves to an equal scene surface or to itself.
  std::vector<Surface> merge;
  for (Surface s = surfaces; s; s = (*s)->next) {
    Surface equal = EngFindEqualSurface(s);
    merge.push_back(equal ? equal : s);
  }
  LightBlock* lights = nullptr;
  int32_t e = ScnLinkItemTree(item, view, &lights, merge.empty() ? nullptr : merge.data(),
                              (int32_t)merge.size());
  if (!e && view) {
    // The view is the camera's now; it goes into the scene's view list
    // once the camera is in.
    if (gDocHooks.openViewInPane && gDocHooks.openViewInPane(view, 0) != 0) e = kLibErrMemory;
  }
  ScnClearPendingRefs();
  if (e) {
    if (view && item->type == kObjCamera) {
      EngFreeAttachment(item);  // the view is freed below, not with the camera
      view->camera = nullptr;
    }
    FreeRead(&r);
    return e;
  }

  // Committed from here on.
  for (Outline o = outlines; o;) {
    Outline next = (*o)->next;
    (*o)->next = (*o)->prev = nullptr;
    EngAddOutline(o);
    o = next;
  }
  Surface added = nullptr;
  for (size_t i = 0; surfaces; ++i) {
    Surface s = surfaces;
    surfaces = (*s)->next;
    (*s)->next = nullptr;
    if (merge[i] != s) {
      SrfDisposeSurface(s);
      continue;
    }
    TbUniqueSurfaceName((*s)->name, s);
    EngAddSurface(s);
    if (!added) added = s;
  }
  for (LightBlock* l = lights; l;) {
    LightBlock* next = l->next;
    l->next = nullptr;
    EngAddLight(l);
    l = next;
  }
  SrfLibClearChanged();
  EngBroadcast(17, added);

  if (gEngSceneHooks.getEndTime && gEngSceneHooks.setEndTime) {
    float latest = LatestKeyTime(objects);
    if (latest > gEngSceneHooks.getEndTime()) {
      EngBroadcast(kNtfEndTimeMoved, &latest);
      gEngSceneHooks.setEndTime(latest);
    }
  }
  if (view) {
    // The read camera replaces the scene's, whose view goes with it.
    if (SceneObject* old = SceneCamera()) {
      if (gDocHooks.unlinkObjectNoUndo) gDocHooks.unlinkObjectNoUndo(old);
      else EngUnlinkObject(old);
      if (gDocHooks.objectInUse) gDocHooks.objectInUse(old);
      UndoReset();
      View3D* oldView = (View3D*)EngGetAttachment(old, kAttachCamera);
      old->next = nullptr;
      ScnDisposeObjectTree(old);
      if (oldView) EngDisposeView(&oldView);
    }
    View3D* head = EngGetViewList();
    EngAppendView(&head, view);
    EngSetViewList(head);
  }
  item->back = nullptr;
  TbUniqueNamesInTree(item);
  for (SceneObject* o : objects) PlaySyncKeyColours(o);
  ScnFreeOutlineTable();
  EngEvaluateScene(item);
  if (gDocHooks.insertObjectWithUndo) gDocHooks.insertObjectWithUndo(item);
  else EngAppendTopLevel(item);
  return 0;
}

int32_t LibReadItem(FileRec* file, SceneDoc doc, ConstStr255Param caption, OSType kind) {
  if (!file || !doc) return kLibErrNoObject;
  if (kind != kLibCamera && kind != kLibLight && kind != kLibProp) return kLibErrKind;
  const ScnSizeTable saved = *ScnGetSizeTable();
  ScnSizeTable table;
  ScnFreeOutlineTable();
  ScnClearPendingRefs();
  // Items carry the short header only: the extended one would replace the
  // scene's render output block and picture paths.
  int32_t first = 0;
  int32_t e = ScnReadLong(file, &first);
  if (!e && first == kScnHeaderMagic) e = kScnOutOfRange;
  if (!e) e = SetFPos(file, kPBFromMark, -4);
  if (!e) e = ScnReadHeader(file, &table);
  if (!e && table.entry[kSzVersion] > kScnVersion) {
    if (OkCancelAlert(170, kAlertOkCancel, 0) == 0) e = kEngUserStopped;
  }
  if (e) return e;
  ScnSetSizeTable(&table);
  Str255 noCaption = {0};
  ScnBeginLoadProgress(caption ? caption : noCaption, file);
  ReadItem r;
  e = ReadItemParts(file, kind, &r);
  if (e) {
    FreeRead(&r);
  } else {
    e = LibMergeItem(doc, r.root, r.surfaces, r.outlines, r.view);
  }
  ScnSetSizeTable(&saved);
  ScnEndProgress();
  return e;
}

int32_t LibOpenItemFile(SceneDoc doc, OSType kind) {
  int32_t e = LibCheckFolder(kind);
  if (e) return e;
  FileSpec location = {};
  e = LibAskItemFile(1, &kind, &location);
  if (e == kLibCancelled) return 0;
  if (e) return e;
  FileRec* file = nullptr;
  e = FSpOpenDF(&location, 0, &file);
  if (e) return e;
  e = LibReadItem(file, doc, location.name, kind);
  FSClose(file);
  return e;
}
