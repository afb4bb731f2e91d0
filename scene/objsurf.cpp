#include "scene/objsurf.h"

#include <new>

#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "render/env.h"
#include "scene/document.h"
#include "scene/undo.h"

namespace {

constexpr int32_t kNoRecord = 0x30000;

bool Listed(Surface s) {
  for (Surface c = EngGetSurfaceList(); c; c = (*c)->next)
    if (c == s) return true;
  return false;
}

bool IsSurface(Surface s) { return s && s != kEngInheritSurface; }

// Every object of the scene, children and boolean operands included.
template <typename F>
void ForAll(SceneObject* first, F f) {
  for (SceneObject* o = first; o; o = o->next) {
    f(o);
    ForAll(o->firstChild, f);
    if (o->type == kObjBoolean)
      for (SceneObject* operand : o->operand) ForAll(operand, f);
  }
}

void ApplyUndo(void* data, int16_t kind) { SrfApplyToObject((SrfApplyRecord*)data, kind); }

// A surface taken out of the scene lives on in the record that would put it
// back; it goes with the record once nothing put it back.
void FreeRecord(void* data) {
  SrfApplyRecord* r = (SrfApplyRecord*)data;
  if (!r) return;
  if (r->add && IsSurface(r->newSurface) && !Listed(r->newSurface) && !EnvUsesSurface(r->newSurface))
    EngDisposeSurface(r->newSurface);
  delete r;
}

int32_t RefersTo(void* data, void* item) { return data == item ? 1 : 0; }

}  // namespace

int32_t SrfApplyToObject(SrfApplyRecord* r, int16_t undoKind) {
  if (!r || !r->object) return kNoRecord;
  SceneObject* o = r->object;
  if (r->add && IsSurface(r->newSurface) && !Listed(r->newSurface)) EngAddSurface(r->newSurface);

  Surface given = r->newSurface;
  if (o->surface == kEngInheritSurface && IsSurface(given) &&
      (*given)->name[0] == kTempBlendNameLength) {
    AnimKey before = nullptr, after = nullptr;
    EngFindSurfaceKeys(o, r->time, &before, &after);
    if (before) given = (*before)->surface;
    else if (after) given = (*after)->surface;
    else given = kEngInheritSurface;
  }
  Surface old = o->surface;
  o->surface = given;
  // The reverse keys the object the same way at the same time.
  int32_t keyState = r->keyState;

  if (given == kEngInheritSurface || r->oldSurface == kEngInheritSurface) {
    EngSetSurfaceOnAllKeys(o);
  } else {
    // Keying evaluates the track first, which would hand the object the
    // surface of its keys: the key at the time gets the given surface.
    EngLockAllSurfaces();
    EngSetObjectKey(o, r->time, r->keyState);
    EngUnlockAllSurfaces();
    o->surface = given;
    if (AnimKey k = EngFindKeyAtTime(o->keys, r->time)) {
      (*k)->surface = given;
      EngSyncKeyColour(k);
    }
  }

  if (r->remove && IsSurface(r->oldSurface)) {
    if (Listed(r->oldSurface)) EngDetachSurface(r->oldSurface);
    if (EnvUsesSurface(r->oldSurface)) EnvForgetSurface(r->oldSurface);
    if (EngNewObjectSurface() == r->oldSurface) EngSetAutoSurface(EngGetCurrentSurface() ? 1 : 0);
  }

  if (undoKind) {
    SrfApplyRecord* back = new (std::nothrow) SrfApplyRecord{
        o, old, given, (int16_t)(r->remove ? 1 : 0), r->add, r->allKeys, keyState, r->time};
    if (back) {
      UndoPush(ApplyUndo, back, FreeRecord, RefersTo, undoKind);
      if (!UndoRefersTo(back) && !RedoRefersTo(back)) {
        back->add = 0;  // not kept: its surface is not the record's to free
        FreeRecord(back);
      }
    }
    r->remove = 0;
    DocMarkModified();
  }
  return 0;
}

int32_t EnvUsesSurface(Surface s) {
  if (!IsSurface(s)) return 0;
  if (EnvGetReflectionMap() == s || EnvGetBackdrop() == s) return 1;
  bool used = false;
  ForAll(EngGetSceneRoot(), [&](SceneObject* o) {
    if (o->surface == s) used = true;
    for (AnimKey k = o->keys; k && !used; k = (*k)->next)
      if ((*k)->surface == s) used = true;
  });
  return used ? 1 : 0;
}

void EnvForgetSurface(Surface s) {
  if (!IsSurface(s)) return;
  Surface current = EngGetCurrentSurface();
  if (current == s) current = nullptr;
  if (EnvGetReflectionMap() == s) EnvSetReflectionMap(current ? current : kEngInheritSurface);
  if (EnvGetBackdrop() == s) EnvSetBackdrop(nullptr);
  float now = EngGetCurrentTime();
  ForAll(EngGetSceneRoot(), [&](SceneObject* o) {
    if (o->surface == s) {
      SrfApplyRecord r = {o, current, s, 0, 0, 1, kSrfForgetKeyMode, now};
      SrfApplyToObject(&r, 0);
      o->surface = current;  // an absent current surface leaves none, not a dangling one
    }
    for (AnimKey k = o->keys; k; k = (*k)->next)
      if ((*k)->surface == s) {
        (*k)->surface = current;
        EngSyncKeyColour(k);
      }
  });
  for (Surface c = EngGetSurfaceList(); c; c = (*c)->next) {
    SurfaceRecord* rec = *c;
    if (rec->type != kSurfaceSingle || rec->channel[0].kind != kMapContours) continue;
    for (Surface& m : rec->channel[0].mapSurfaces)
      if (m == s) m = current;
  }
}

// --- Surface library files -------------------------------------------------------

#include <cstring>
#include <string>

#include "mac/choosers.h"
#include "mac/files.h"
#include "scene/surfsection.h"

namespace {

constexpr OSType kTypeScene = 0x4C495343;    // 'LISC'
constexpr OSType kTypeLibrary = 0x4C49536C;  // 'LISl'

FileSpec gLastLibrary = {};

}  // namespace

void PicGetLastSpec(FileSpec* out) {
  if (out) *out = gLastLibrary;
}

Surface SrfLibAskOpen(FileSpec* location, int32_t* kind) {
  if (kind) *kind = 0;
  const OSType types[2] = {kTypeScene, kTypeLibrary};
  StandardFileReply reply = {};
  TbStandardGetFile(nullptr, 2, types, &reply);
  Surface list = nullptr;
  if (reply.sfGood) {
    gLastLibrary = reply.sfFile;
    gLastLibrary.folderId = 0;
    int32_t k = 0;
    list = SrfLibReadFile(&gLastLibrary, &k);
    if (kind) *kind = list ? k : 0;
  }
  if (location) *location = gLastLibrary;
  return list;
}

int32_t SrfLibSaveAs(Surface surfaces, ConstStr255Param name, int32_t ask) {
  if (ask) {
    StandardFileReply reply = {};
    reply.sfType = kTypeLibrary;
    TbStandardPutFile(nullptr, name, &reply);
    if (!reply.sfGood) return 0;
    gLastLibrary = reply.sfFile;
  } else {
    if (!name || !name[0]) return 0;
    // The remembered file's folder with the given name.
    std::string path = TbFileSpecPath(&gLastLibrary) ? TbFileSpecPath(&gLastLibrary) : "";
    size_t cut = path.find_last_of("/\\");
    path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    path.append((const char*)name + 1, name[0]);
    TbFileSpecSetPath(&gLastLibrary, path.c_str());
  }
  return SrfLibWriteFile(surfaces, &gLastLibrary) ? 1 : 0;
}
