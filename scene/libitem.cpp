// Writing library items.
#include "scene/libitem.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/keys.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/resources.h"
#include "scene/dochooks.h"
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

int32_t LibWriteItemBody(FileRec* file, SceneDoc doc, SceneObject* item, OSType kind,
                         ConstStr255Param caption) {
  if (!file || !doc || !item) return kLibErrNoObject;
  std::vector<SceneObject*> objects;
  CollectTree(item, false, &objects);
  // Outlines and camera views are written by the scene stream's own
  // section writers, which it keeps to itself; until it offers them, items
  // that need them are refused before anything is written.
  if (kind == kLibCamera) return kLibErrKind;
  for (SceneObject* o : objects)
    if (EngIsOutlineType(o->type)) return kLibErrKind;

  // Copies of the surfaces the keys use, one per name.
  Surface copies = nullptr;
  int32_t copyCount = 0;
  for (SceneObject* o : objects) {
    if (o->type == kObjLight || o->type == kObjCamera) continue;
    for (AnimKey k = o->keys; k; k = (*k)->next) {
      Surface s = (*k)->surface;
      if (!s || s == kEngInheritSurface) continue;
      bool have = false;
      for (Surface c = copies; c && !have; c = (*c)->next) have = SameName((*c)->name, (*s)->name);
      if (have) continue;
      Surface copy = EngCopySurface(s);
      if (!copy) {
        SrfDisposeList(copies);
        return kLibErrMemory;
      }
      (*copy)->next = nullptr;
      (*copy)->refNumber = copyCount++;
      EngAppendSurface(&copies, copy);
    }
  }
  // The item's references are indices into its own copies; a scene surface
  // without a copy is -2.
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) {
    (*s)->refNumber = -2;
    for (Surface c = copies; c; c = (*c)->next)
      if (SameName((*c)->name, (*s)->name)) (*s)->refNumber = (*c)->refNumber;
  }

  ScnSizeTable table;
  int32_t status = ScnFillSizeTable(*doc, &table);
  table.entry[kSzBookmarkCount] = 0;
  table.entry[kSzOutlineCount] = 0;
  table.entry[kSzObjectCount] = (int32_t)objects.size();
  table.entry[kSzViewCount] = 0;

  const int32_t extended = ScnGetExtendedHeader();
  ScnSetExtendedHeader(0);
  Str255 noCaption = {0};
  ScnBeginSaveProgress(caption ? caption : noCaption, &table);
  if (status == 0) status = ScnWriteHeader(file, &table);
  if (status == 0) status = WriteBlockHeader(file, copies != nullptr);
  if (status == 0 && copies) status = SrfWriteSection(file, copies);
  if (status == 0) status = WriteBlockHeader(file, false);
  if (status == 0) {
    SceneObject* next = item->next;
    item->next = nullptr;  // the item's siblings are not part of it
    status = ScnWriteObjectTree(file, item);
    item->next = next;
  }
  ScnEndProgress();
  ScnSetExtendedHeader(extended);
  SrfDisposeList(copies);
  SrfNumberSurfaces(EngGetSurfaceList());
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
