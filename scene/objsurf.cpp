#include "scene/objsurf.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/keys.h"
#include "engine/naming.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/choosers.h"
#include "mac/files.h"
#include "render/env.h"
#include "render/picmap.h"
#include "render/surfeval.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/srflib.h"
#include "scene/surfsection.h"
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

// Surfaces that left the scene and whose undo record is gone.  An object
// held by an older undo record (a cut or deleted object) may still refer to
// one: the undo lists are discarded newest first, so such an object is
// freed after the record that held the surface.  They wait here until both
// undo lists are empty.  The list link of a surface is not used for this:
// something that puts the surface back into a list rewrites it.
std::vector<Surface>& Retired() {
  static std::vector<Surface> list;
  return list;
}

bool IsRetired(Surface s) {
  for (Surface c : Retired())
    if (c == s) return true;
  return false;
}

void Retire(Surface s) {
  if (!IsRetired(s)) Retired().push_back(s);
}

void ApplyUndo(void* data, int16_t kind) { SrfApplyToObject((SrfApplyRecord*)data, kind); }

// A surface taken out of the scene lives on in the record that would put it
// back; it goes with the record once nothing put it back.
void FreeRecord(void* data) {
  SrfApplyRecord* r = (SrfApplyRecord*)data;
  if (!r) return;
  if (r->add && IsSurface(r->newSurface) && !Listed(r->newSurface) && !EnvUsesSurface(r->newSurface))
    Retire(r->newSurface);
  delete r;
}

int32_t RefersTo(void* data, void* item) { return data == item ? 1 : 0; }

// The object's colour in the views and its drawing.
void RedrawObject(SceneObject* o) {
  FloatColor c;
  EngObjectBaseColor(o, &c);
  EngColorToRGB16(&o->displayColour, c);
  EngRedrawObjectInAllViews(o);
  EngInvalidateObjectInViews(o);
}

}  // namespace

void SrfPurgeRetired() {
  // A retired surface that an object brought back into the scene wears (an
  // undone cut) joins the scene's list again: it is the scene's once more.
  std::vector<Surface>& retired = Retired();
  for (size_t i = 0; i < retired.size();) {
    Surface s = retired[i];
    if (EnvUsesSurface(s)) {
      if (!Listed(s)) EngAddSurface(s);
      retired.erase(retired.begin() + (std::ptrdiff_t)i);
    } else {
      ++i;
    }
  }
  if (UndoCanUndo() || UndoCanRedo()) return;
  std::vector<Surface> waiting;
  waiting.swap(retired);
  for (Surface s : waiting) {
    if (Listed(s)) continue;  // back in the list by other means
    (*s)->next = nullptr;
    SrfDisposeSurface(s);
  }
}

void SrfRetire(Surface surface) {
  if (!IsSurface(surface)) return;
  Retire(surface);
  SrfPurgeRetired();
}

int32_t SrfIsRetired(Surface surface) { return surface && IsRetired(surface) ? 1 : 0; }

void ObjPropagateSurface(SceneObject* object) {
  if (!object) return;
  RedrawObject(object);
  // The walk covers the object's subtree only (its siblings are not part of
  // it) and goes down through inheriting objects alone: below an object
  // with a surface of its own nothing shows this object's surface.
  std::vector<SceneObject*> pending;
  auto below = [&](SceneObject* o) {
    if (o->type == kObjLight || o->type == kObjCamera) return;
    if (o->firstChild) pending.push_back(o->firstChild);
    if (o->type == kObjBoolean)
      for (SceneObject* operand : o->operand)
        if (operand) pending.push_back(operand);
  };
  below(object);
  while (!pending.empty()) {
    SceneObject* c = pending.back();
    pending.pop_back();
    for (; c; c = c->next) {
      if (c->surface != kEngInheritSurface) continue;
      RedrawObject(c);
      below(c);
    }
  }
}

void SrfRefreshUsers(Surface surface) {
  if (!IsSurface(surface)) return;
  const float now = EngGetCurrentTime();
  ForAll(EngGetSceneRoot(), [&](SceneObject* o) {
    AnimKey before = nullptr, after = nullptr;
    EngFindSurfaceKeys(o, now, &before, &after);
    bool uses = o->surface == surface || (before && (*before)->surface == surface) ||
                (after && (*after)->surface == surface);
    if (!uses) return;
    for (AnimKey k = o->keys; k; k = (*k)->next)
      if ((*k)->surface == surface) EngSyncKeyColour(k);
    ObjPropagateSurface(o);
  });
  if (EnvGetReflectionMap() == surface) EngInvalidateShadedViews();
}

Surface SrfNewFromRecord(const uint8_t* record, int32_t size) {
  if (!record || size < kSurfaceStoredSize) return nullptr;
  // Only the plain and picture forms are whole in 616 bytes: a layered
  // surface's channels and a mix's components are not part of the record.
  const int16_t type = (int16_t)(record[36] | (record[37] << 8));
  if (type != kSurfaceSingle && type != kSurfacePicture) return nullptr;
  Surface s = EngNewSurface();
  if (!s) return nullptr;
  if (EngReadSurfaceRecord(record, size, *s, nullptr) != kEngOK) {
    EngDisposeSurface(s);
    return nullptr;
  }
  // The evaluation callbacks come from the map kinds, never from the record.
  if (SrfRebuildCallbacks(s) != kEngOK) {
    EngDisposeSurface(s);
    return nullptr;
  }
  SurfaceRecord* r = *s;
  // The mark of a temporary blend would make the new list member look like
  // a surface of one object (freed with it); it gets a name like any other.
  if (r->name[0] == kTempBlendNameLength) r->name[0] = 0;
  Str255 name;
  std::memcpy(name, r->name, 32);
  TbUniqueSurfaceName(name, s);
  EngSetSurfaceName(s, name);
  EngAddSurface(s);
  return s;
}

int32_t SrfApplyToObject(SrfApplyRecord* r, int16_t undoKind) {
  if (!r || !r->object) return kNoRecord;
  SrfPurgeRetired();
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

  // After a change of the whole track, or one made at another time than
  // the scene's, what the views show must follow.
  if (r->allKeys || EngGetCurrentTime() != r->time) {
    ObjPropagateSurface(o);
    EngInvalidateObjectInViews(o);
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
  if (r->add) SrfLibClearChanged();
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
  std::vector<Surface> changed;
  for (Surface c = EngGetSurfaceList(); c; c = (*c)->next) {
    SurfaceRecord* rec = *c;
    if (rec->type != kSurfaceSingle || rec->channel[0].kind != kMapContours) continue;
    for (Surface& m : rec->channel[0].mapSurfaces)
      if (m == s) {
        m = current;
        changed.push_back(c);
      }
  }
  for (Surface c : changed) SrfRefreshUsers(c);
}

// --- Surface library files -------------------------------------------------------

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
