#include "scene/clipboard.h"

#include <utility>
#include <vector>

#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/naming.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/selection.h"
#include "engine/tree.h"

namespace {

ObjClipboard gClip = {nullptr, nullptr};

// Visits the object and its whole tree (children and boolean operands, not
// its following siblings).
template <typename F>
void ForTree(SceneObject* o, F f) {
  f(o);
  for (SceneObject* c = o->firstChild; c; c = c->next) ForTree(c, f);
  if (o->type == kObjBoolean)
    for (SceneObject* operand : o->operand)
      for (SceneObject* c = operand; c; c = c->next) ForTree(c, f);
}

// Surfaces that stay as they are when copied or pasted: none, inherit, the
// evaluation's mixes and temporary blends.
bool KeptAsIs(Surface s) {
  return !s || s == kEngInheritSurface || (*s)->type == kSurfaceMix ||
         (*s)->name[0] == kTempBlendNameLength;
}

using SurfacePairs = std::vector<std::pair<Surface, Surface>>;

// Maps surfaces of one tree either into a private list (store) or into the
// scene's list (paste).
struct SurfaceMapper {
  bool toScene;
  Surface* privateHead;  // store only
  SurfacePairs pairs;
  bool failed = false;

  Surface Map(Surface s) {
    if (KeptAsIs(s)) return s;
    for (auto& p : pairs)
      if (p.first == s) return p.second;
    if (toScene) {
      if (Surface same = EngFindEqualSurface(s)) {
        pairs.emplace_back(s, same);
        return same;
      }
    }
    Surface c = EngCopySurface(s);
    if (!c) {
      failed = true;
      return nullptr;
    }
    pairs.emplace_back(s, c);
    if (toScene) {
      TbUniqueSurfaceName((*c)->name, c);
      EngAddSurface(c);
    } else {
      EngAppendSurface(privateHead, c);
    }
    // A contour map refers to two more surfaces: they come along.
    if ((*c)->type == kSurfaceSingle && (*c)->channel[0].kind == kMapContours) {
      for (int i = 0; i < 2 && !failed; ++i) {
        Surface m = Map((*c)->channel[0].mapSurfaces[i]);
        if (!failed) (*c)->channel[0].mapSurfaces[i] = m;
      }
    }
    return failed ? nullptr : c;
  }

  void MapTree(SceneObject* tree) {
    ForTree(tree, [&](SceneObject* o) {
      if (failed || o->type == kObjLight) return;
      if (o->type == kObjCamera) {
        o->surface = toScene ? o->surface : EngScratchSurface();
        return;
      }
      Surface m = Map(o->surface);
      if (failed) return;
      o->surface = m;
      // A mix stays the object's own, but the two surfaces it mixes are
      // mapped like the keys' (they are the keys' surfaces), so that it
      // never points into a scene the copy has left.
      if (m && m != kEngInheritSurface && (*m)->type == kSurfaceMix) {
        for (int i = 0; i < 2 && !failed; ++i) {
          Surface part = Map((*m)->mix[i]);
          if (!failed) (*m)->mix[i] = part;
        }
        if (failed) return;
      }
      for (AnimKey k = o->keys; k && !failed; k = (*k)->next) {
        m = Map((*k)->surface);
        if (!failed) (*k)->surface = m;
      }
    });
  }
};

// Gives every outline object of the tree and its keys an outline of its
// own: copies listed in the scene's outline list or not.  On failure the
// objects still hold valid (possibly shared) outlines.
bool CopyOutlines(SceneObject* tree, bool listed) {
  bool ok = true;
  ForTree(tree, [&](SceneObject* o) {
    if (!ok || !EngIsOutlineType(o->type) || !o->attachment) return;
    std::vector<std::pair<Outline, Outline>> pairs;
    auto copyOf = [&](Outline src) -> Outline {
      for (auto& p : pairs)
        if (p.first == src) return p.second;
      Outline c = nullptr;
      if (EngCopyOutline(src, &c) != kEngOK || !c) return nullptr;
      if (listed) EngAddOutline(c);
      pairs.emplace_back(src, c);
      return c;
    };
    Outline own = (Outline)EngGetAttachment(o, kAttachOutline);
    if (own) {
      Outline c = copyOf(own);
      if (!c) {
        ok = false;
        return;
      }
      EngRetainOutline(c);
      o->attachment->data = c;
      EngReleaseOutline(own);
    }
    for (AnimKey k = o->keys; k; k = (*k)->next) {
      Outline ko = (*k)->typeData.outline;
      if (!ko) continue;
      Outline c = copyOf(ko);
      if (!c) {
        ok = false;
        return;
      }
      EngRetainOutline(c);
      (*k)->typeData.outline = c;
      EngReleaseOutline(ko);
    }
  });
  return ok;
}

// After a failed mapping the copy's surfaces are a mix of private and
// scene ones: they are pointed away before the private ones go.  A mix or
// temporary blend is the copy's own and goes with it.
void ForgetSurfaces(SceneObject* tree) {
  ForTree(tree, [](SceneObject* o) {
    if (o->type == kObjLight) return;
    if (!o->surface || o->surface == kEngInheritSurface || !EngIsObjectOwnedSurface(o->surface))
      o->surface = kEngInheritSurface;
    for (AnimKey k = o->keys; k; k = (*k)->next) (*k)->surface = kEngInheritSurface;
  });
}

void FreeSurfaceList(Surface head) {
  while (head) {
    Surface next = (*head)->next;
    EngDisposeSurface(head);
    head = next;
  }
}

bool TreeHolds(SceneObject* tree, const void* item) {
  bool found = false;
  if (tree) ForTree(tree, [&](SceneObject* o) { found = found || o == item; });
  return found;
}

// The copy's objects take their own scene data again (meshes from their
// outlines and type values, lights their meshes) and their state at the
// current time from their keys, as every object of a scene has.  An object
// without keys has nothing to evaluate.  False when a set-up or an
// evaluation fails.
bool SetUpSceneCopy(SceneObject* tree) {
  bool ok = true;
  ForTree(tree, [&](SceneObject* o) {
    if (ok && !(EngReinitObject(o) & 0xFFFF)) ok = false;
  });
  if (!ok) return false;
  EngLockAllSurfaces();
  EngParentMemo memo;
  ForTree(tree, [&](SceneObject* o) {
    if (!ok || !o->keys) return;
    EngSetParentHint(o, EngParentInWalk(o, &memo));
    if (EngEvaluateObject(o, 0) != kEngOK) ok = false;
    EngSetParentHint(nullptr, nullptr);
  });
  EngUnlockAllSurfaces();
  return ok;
}

}  // namespace

ObjClipboard* EditClipboard() { return &gClip; }

void EditInitClipboard() { ClipEmpty(&gClip); }

void ClipEmpty(ObjClipboard* clip) {
  if (!clip) return;
  if (clip->object) EngDeleteObjectChain(clip->object);
  FreeSurfaceList(clip->surfaces);
  clip->object = nullptr;
  clip->surfaces = nullptr;
}

int32_t ClipStore(SceneObject* object, ObjClipboard* clip) {
  if (!clip) return 0;
  ClipEmpty(clip);
  if (!object) return 1;
  SceneObject* copy = EngDuplicateObjectTree(object);
  if (!copy) return 0;
  copy->next = nullptr;
  copy->back = nullptr;
  SurfaceMapper mapper{false, &clip->surfaces, {}};
  mapper.MapTree(copy);
  if (mapper.failed || !CopyOutlines(copy, false)) {
    ForgetSurfaces(copy);
    EngDeleteObjectChain(copy);
    FreeSurfaceList(clip->surfaces);
    clip->surfaces = nullptr;
    return 0;
  }
  clip->object = copy;
  return 1;
}

SceneObject* ClipMakeSceneCopy(const ObjClipboard* clip) {
  if (!clip || !clip->object) return nullptr;
  SceneObject* copy = EngDuplicateObjectTree(clip->object);
  if (!copy) return nullptr;
  copy->next = nullptr;
  copy->back = nullptr;
  SurfaceMapper mapper{true, nullptr, {}};
  mapper.MapTree(copy);
  if (mapper.failed || !CopyOutlines(copy, true) || !SetUpSceneCopy(copy)) {
    ForgetSurfaces(copy);
    EngDeleteObjectChain(copy);
    return nullptr;
  }
  return copy;
}

int32_t ClipRefersTo(const ObjClipboard* clip, const void* item) {
  return clip && item && TreeHolds(clip->object, item) ? 1 : 0;
}

int32_t ClipTreeHasCamera(SceneObject* object) {
  bool found = false;
  if (object) ForTree(object, [&](SceneObject* o) { found = found || o->type == kObjCamera; });
  return found ? 1 : 0;
}

int32_t EditCanCut() {
  SceneObject* o = EngGetSelected(1);
  return o && o->type != kObjCamera ? 1 : 0;
}
int32_t EditCanCopy() { return EditCanCut(); }
int32_t EditCanClear() { return EditCanCut(); }
int32_t EditCanPaste() { return gClip.object && gClip.object->type != kObjCamera ? 1 : 0; }

int32_t EditClipboardRefersTo(const void* object) { return ClipRefersTo(&gClip, object); }
