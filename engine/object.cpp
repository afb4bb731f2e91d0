// Scene objects: creation with defaults, the type set-ups, duplication and
// deletion, the attachment block, and the light, camera and skinned-object
// handlers.

#include "engine/object.h"

#include <vector>

#include <cstring>

#include "engine/keys.h"
#include "engine/light.h"
#include "engine/outline.h"
#include "engine/primmesh.h"
#include "engine/surface.h"
#include "engine/sweep.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "mac/strings.h"

// Static storage starts every hook at null, so the function hooks called in these handlers are
// tested before each call and have an answer for the unset case.
EngSceneHooks gEngSceneHooks;

namespace {
// Unsigned, so it wraps to 0 after 0xFFFFFFFF. Compare two readings for equality, not for order.
uint32_t gSceneChanges = 0;
}  // namespace

uint32_t EngSceneChangeCount() { return gSceneChanges; }
void EngNoteSceneChange() { ++gSceneChanges; }

int32_t EngBroadcast(int32_t event, void* data) {
  // The time's own notice and a finished evaluation report no edit: the
  // time is compared apart, and an evaluation follows from the keys.
  if (event != kNtfTimeChanged && event != kNtfSceneEvaluated) EngNoteSceneChange();
  // The change is counted before the listeners run, so a listener that reads the count already
  // sees the new value.
  return gEngSceneHooks.broadcast ? gEngSceneHooks.broadcast(event, data) : 0;
}

static int32_t RunSetUp(SceneObject* o, int32_t routine) {
  // An unset hook answers 1, so objects can be created before a renderer is present; they then
  // simply have no callbacks or meshes from the set-up.
  return gEngSceneHooks.setUpType ? gEngSceneHooks.setUpType(o, routine) : 1;
}

static int32_t RunMeshBuild(SceneObject* o, int32_t routine) {
  return gEngSceneHooks.buildTypeMesh ? gEngSceneHooks.buildTypeMesh(o, routine) : 1;
}

// Only the low word decides; the high word may carry other status bits. 0x30001 succeeds, while
// 0x30000 and -0x10000 both have a low word of 0 and fail.
static bool Succeeded(int32_t status) { return (status & 0xFFFF) == 1; }

int EngIsOutlineType(int16_t type) {
  return type == kObjExtrude || type == kObjLathe || type == kObjSkin || type == kObjText;
}

// --- Attachment -----------------------------------------------------------------

EngStatus EngSetAttachment(SceneObject* o, OSType tag, void* data) {
  if (!o) return kEngBadArgument;
  // The small block is allocated on the first call only. Later calls reuse it and keep the first
  // tag, so a failure can happen only while nothing is attached.
  if (!o->attachment) {
    Ptr p = nullptr;
    OSErr err = NewPtrClear((int32_t)sizeof(ObjectAttachment), &p);
    if (err != noErr) return err;
    o->attachment = (ObjectAttachment*)p;
    o->attachment->tag = tag;
  }
  // The previous data pointer is overwritten, not freed. A caller that replaces data must fetch
  // the old pointer first, as EngNewObjectOutline does.
  o->attachment->data = data;
  return kEngOK;
}

// The tag is ignored, so the caller has to know from the object's type what the pointer is before
// casting it.
void* EngGetAttachment(const SceneObject* o, OSType) {
  return (o && o->attachment) ? o->attachment->data : nullptr;
}

EngStatus EngFreeAttachment(SceneObject* o) {
  if (o && o->attachment) {
    // Frees the block but not what its data pointer refers to; EngReleaseTypeBlock disposes of
    // that first.
    DisposePtr((Ptr)o->attachment);
    o->attachment = nullptr;
  }
  return kEngOK;
}

// --- Defaults and set-up ------------------------------------------------------------

static void SetLimits(ObjectLimits* l, float lo, float hi) {
  l->minimum = {lo, lo, lo};
  l->maximum = {hi, hi, hi};
  l->on = 0;
}

// Expects a fresh record whose type is already set. Pointers are overwritten without being freed,
// so calling this on an object in use would lose its keys, meshes and links. The attachment is not
// touched.
void EngInitObjectDefaults(SceneObject* o) {
  if (!o) return;
  o->operand[0] = o->operand[1] = nullptr;
  o->back = o->next = o->firstChild = nullptr;
  o->operandFlag = 0;
  o->name[0] = 0;
  EngInitTransform(&o->transform);
  SetLimits(&o->rotationLimits, -3.1415927f, 3.1415927f);
  SetLimits(&o->positionLimits, -1000.0f, 1000.0f);
  SetLimits(&o->scaleLimits, 0.01f, 100.0f);
  Mat4Identity(&o->world);
  // The inverse of the identity is the identity, so a copy is enough to keep the pair consistent.
  Mat4Copy(&o->world, &o->inverse);
  o->screenValid = 1;
  o->flagsA = kObjPickable;
  o->flagsB = 0;
  o->clearedWord = 0;
  o->copiedWord = 0;
  // Lights and cameras start with no surface; a light gets its own later from EngNewLightSurface.
  o->surface = (o->type == kObjLight || o->type == kObjCamera) ? nullptr : EngNewObjectSurface();
  o->shown = 1;
  o->spare = 0;
  o->keys = nullptr;
  o->objectMesh = o->displayMesh = o->boxMesh = nullptr;
  o->spareMesh1 = o->spareMesh2 = nullptr;
  o->linkedKeys = 0;
  o->afterEvaluation = nullptr;
}

// The set-up a new object of the type runs, and whether its answer counts.
static int32_t CreationSetUp(SceneObject* o) {
  // Where the answer is dropped, creation succeeds whatever the set-up reports. For a skinned
  // object this is necessary, since EngInitSkinObject returns 0 even after doing its work. The
  // meshes of outline types are built later, once there is an outline to build from.
  switch (o->type) {
    case kObjSphere: return RunSetUp(o, kSetupSphere);
    case kObjPlane: return RunSetUp(o, kSetupPlane);
    case kObjExtrude: RunSetUp(o, kSetupExtrude); return 1;
    case kObjLathe: RunSetUp(o, kSetupLathe); return 1;
    case kObjLight: return EngInitLightObject(o);
    case kObjCamera: return EngInitCameraObject(o);
    case kObjSkin: EngInitSkinObject(o); return 1;
    case kObjMesh: RunSetUp(o, kSetupMesh); return 1;
    case kObjText: RunSetUp(o, kSetupText); return 1;
    default: return RunSetUp(o, kSetupSquare);  // also cube, cylinder, cone until re-set-up
  }
}

SceneObject* EngNewObject(int16_t type) {
  Ptr p = nullptr;
  if (NewPtrClear((int32_t)sizeof(SceneObject), &p) != noErr) return nullptr;
  SceneObject* o = (SceneObject*)p;
  o->attachment = nullptr;
  // The type must be in place before the defaults, which choose the surface by it, and before the
  // set-up, which switches on it.
  o->type = type;
  EngInitObjectDefaults(o);
  if (!Succeeded(CreationSetUp(o))) {
    DisposePtr(p);
    return nullptr;
  }
  return o;
}

int32_t EngReinitPrimitive(SceneObject* o) {
  if (!o) return 0;
  // The low word of -0x10000 is 0, so callers that test only the low word see a failure.
  if (o->type < 0) return -0x10000;
  if (o->type > kObjCone) return 0;
  // Indexed directly by type, 0 to 5. The two range tests above guard the access, so the order
  // here must follow the type values.
  static const int32_t kRoutine[] = {kSetupSphere, kSetupSquare,   kSetupPlane,
                                     kSetupCube,   kSetupCylinder, kSetupCone};
  // The set-up runs on a copy, so a failure leaves the object as it was.
  Ptr p = nullptr;
  if (NewPtr((int32_t)sizeof(SceneObject), &p) != noErr) return kEngOutOfMemory;
  SceneObject* copy = (SceneObject*)p;
  *copy = *o;
  int32_t r = RunSetUp(copy, kRoutine[o->type]);
  // The record is written back only when the low word is 1; the raw status is returned either way.
  if ((r & 0xFFFF) == 1) *o = *copy;
  DisposePtr(p);
  return r;
}

int32_t EngReinitObject(SceneObject* o) {
  if (!o) return 0;
  // Repeats the type's set-up and then rebuilds the geometry that depends on the attachment.
  // EngDuplicateObject calls this last, when the copy's attachment is in place.
  switch (o->type) {
    case kObjSphere: case kObjSquare: case kObjPlane:
    case kObjCube: case kObjCylinder: case kObjCone:
      return EngReinitPrimitive(o);
    case kObjExtrude:
      RunSetUp(o, kSetupExtrude);
      return RunMeshBuild(o, kSetupExtrude);
    case kObjLathe:
      RunSetUp(o, kSetupLathe);
      return RunMeshBuild(o, kSetupLathe);
    case kObjLight: {
      int32_t r = EngInitLightObject(o);
      if (!Succeeded(r)) return r;
      LightBlock* light = (LightBlock*)EngGetAttachment(o, kAttachLight);
      if (!light) return r;  // nothing attached yet: nothing to place
      // A freshly duplicated light block has a null owner, and EngSetLightMesh refuses a block
      // without one, so the link is made first.
      light->owner = o;
      // The set-up above installed the point-light mesh; this call exchanges it for the spot mesh
      // if the block's kind asks for it, and renews the box.
      return EngSetLightMesh(light);
    }
    case kObjCamera: {
      int32_t r = EngInitCameraObject(o);
      if (!Succeeded(r)) return r;
      View3D* view = (View3D*)EngGetAttachment(o, kAttachCamera);
      if (!view) return r;
      return EngAttachCameraBlock(o, view);
    }
    case kObjSkin:
      EngInitSkinObject(o);
      return EngBuildSkinMesh(o);
    case kObjMesh:
      RunSetUp(o, kSetupMesh);
      // Forces the low word to 1 and keeps the high word, so a failed box build does not count as
      // a failed set-up: 0x30000 becomes 0x30001.
      return (RunMeshBuild(o, kSetupMesh) & ~0xFFFF) | 1;
    case kObjText:
      RunSetUp(o, kSetupText);
      return RunMeshBuild(o, kSetupText);
    default:
      return RunSetUp(o, kSetupSquare);
  }
}

EngStatus EngReleaseTypeBlock(SceneObject* o) {
  if (!o) return kEngBadArgument;
  void* data = EngGetAttachment(o, 0);
  if (data) {
    // The type alone decides how the untyped pointer is released, so an object's type must not
    // change while something is attached. A mesh attachment is left alone here, because FreeObject
    // disposes of that mesh through objectMesh.
    if (EngIsOutlineType(o->type)) {
      EngReleaseOutline((Outline)data);
    } else if (o->type == kObjLight) {
      // A block still on the light list would be left dangling there.
      EngDetachLight((LightBlock*)data);
      EngDisposeLight((LightBlock*)data);
    } else if (o->type == kObjCamera) {
      if (gEngSceneHooks.disposeView) gEngSceneHooks.disposeView((View3D*)data);
    }
  }
  return EngFreeAttachment(o);
}

// --- Deletion -------------------------------------------------------------------------

static bool OwnsBoxMesh(int16_t t) {
  // True for types 7 to 9 and 12 to 16; the primitives, booleans and types 10 and 11 fall outside.
  return (t >= kObjExtrude && t <= kObjUnsupported9) || (t >= kObjLight && t <= kObjText);
}

// Frees one object and what it owns; its links are not followed.
static void FreeObject(SceneObject* o) {
  // Only these types dispose of their object mesh. Lights and cameras point at meshes handed out
  // by the EngGet...Mesh calls, and a skinned object's mesh is kept with its outline.
  if (o->type == kObjUnsupported9 || o->type == kObjMesh) {
    // Both fields usually name the same mesh, so the second is cleared before the mesh goes and is
    // not left dangling.
    if (o->displayMesh == o->objectMesh) o->displayMesh = nullptr;
    EngDisposeMesh(&o->objectMesh);
  }
  if (OwnsBoxMesh(o->type)) EngDisposeMesh(&o->boxMesh);
  // A light's own surface, and a mix or temporary blend made for this object
  // alone by the evaluation, go with the object.
  if (o->surface && o->surface != kEngInheritSurface &&
      (o->type == kObjLight || EngIsObjectOwnedSurface(o->surface))) {
    EngDisposeSurface(o->surface);
    o->surface = nullptr;
  }
  // Must come before the record is disposed of, since it reads the type and the attachment from
  // it.
  EngReleaseTypeBlock(o);
  EngFreeKeyList(&o->keys);
  DisposePtr((Ptr)o);
}

void EngDeleteObjectChain(SceneObject* o) {
  // Chains waiting to be freed are kept on a list of their own, so that
  // neither a long chain of siblings nor a deep tree can exhaust the stack.
  std::vector<SceneObject*> pending;
  if (o) pending.push_back(o);
  while (!pending.empty()) {
    SceneObject* x = pending.back();
    pending.pop_back();
    while (x) {
      // The link is read before FreeObject destroys the record that holds it.
      SceneObject* next = x->next;
      // Children wait while the current chain is finished. For A with child B and sibling C, the
      // order is A, C, then B.
      if (x->firstChild) pending.push_back(x->firstChild);
      if (x->type == kObjBoolean) {
        if (x->operand[0]) pending.push_back(x->operand[0]);
        if (x->operand[1]) pending.push_back(x->operand[1]);
      }
      FreeObject(x);
      x = next;
    }
  }
}

EngStatus EngDeleteScene() {
  SceneObject* root = EngGetSceneRoot();
  if (!root) return kEngOK;
  EngDeleteObjectChain(root);
  // The root pointer is cleared so that nothing can reach the freed objects through it.
  EngSetSceneRoot(nullptr);
  return kEngOK;
}

// --- Duplication --------------------------------------------------------------------------

void EngCopyObjectFields(const SceneObject* s, SceneObject* t) {
  // Copies the descriptive fields only. Tree links, keys, attachment, matrices, callbacks and
  // meshes are left to the caller.
  if (!s || !t) return;
  t->type = s->type;
  memcpy(t->name, s->name, sizeof t->name);
  t->rotationLimits = s->rotationLimits;
  t->positionLimits = s->positionLimits;
  t->scaleLimits = s->scaleLimits;
  t->flagsA = s->flagsA;
  t->flagsB = s->flagsB;
  t->clearedWord = s->clearedWord;
  t->copiedWord = s->copiedWord;
  t->transform = s->transform;
  t->shown = s->shown;
  // Copies the pointer, so both objects now refer to one surface. EngDuplicateObject replaces it
  // where the surface belongs to a single object.
  t->surface = s->surface;
  t->spare = s->spare;
  t->linkedKeys = s->linkedKeys;
}

// Gives the target its own hold on the source's type data: an outline is shared with one more
// reference, a light block is copied, and a view is duplicated through the hook. Having nothing
// attached is a success, and so is a type without such data.
int32_t EngDuplicateTypeBlock(SceneObject* s, SceneObject* t) {
  if (!s || !t) return 0;
  if (EngIsOutlineType(s->type)) {
    Outline outline = (Outline)EngGetAttachment(s, kAttachOutline);
    if (!outline) return 1;
    // The reference is taken before attaching, so the failure path can give back exactly that one.
    EngRetainOutline(outline);
    if (EngSetAttachment(t, kAttachOutline, outline) != kEngOK) {
      EngReleaseOutline(outline);
      return 0;
    }
    return 1;
  }
  if (s->type == kObjLight) {
    LightBlock* src = (LightBlock*)EngGetAttachment(s, kAttachLight);
    if (!src) return 1;
    LightBlock* copy = EngNewLight(src->kind);
    if (!copy) return 0;
    *copy = *src;
    // The record copy brought the source's list link and owner along. Both are cleared, because
    // the copy is not on the light list and belongs to no object until EngReinitObject sets its
    // owner.
    copy->next = nullptr;
    copy->owner = nullptr;
    if (EngSetAttachment(t, kAttachLight, copy) != kEngOK) {
      EngFreeLight(copy);
      return 0;
    }
    return 1;
  }
  if (s->type == kObjCamera) {
    View3D* src = (View3D*)EngGetAttachment(s, kAttachCamera);
    if (!src) return 1;
    View3D* copy = gEngSceneHooks.duplicateView ? gEngSceneHooks.duplicateView(src) : nullptr;
    // With no duplicating hook this also fails, so a camera that has a view cannot be duplicated
    // without the renderer.
    if (!copy) return 0;
    if (gEngSceneHooks.nameViewFromBookmark) gEngSceneHooks.nameViewFromBookmark(copy, 7);
    if (EngSetAttachment(t, kAttachCamera, copy) != kEngOK) {
      if (gEngSceneHooks.disposeView) gEngSceneHooks.disposeView(copy);
      return 0;
    }
    return 1;
  }
  return 1;
}

// Makes one copy with its links null; children are handled by DuplicateTrees. Each owned part is
// attached to the copy as soon as it exists, so the failure path can release everything through
// FreeObject.
SceneObject* EngDuplicateObject(SceneObject* s) {
  if (!s) return nullptr;
  SceneObject* c = EngNewObject(s->type);
  if (!c) return nullptr;
  // Kept because EngCopyObjectFields is about to overwrite it with the source's pointer.
  Surface ownSurface = c->surface;
  EngCopyObjectFields(s, c);
  c->world = s->world;
  c->inverse = s->inverse;
  c->spareMesh2 = nullptr;
  if (s->type == kObjLight) {
    // The copy must never hold the source's private surface, not even for
    // the time of a failure.
    c->surface = ownSurface;
    if (s->surface && s->surface != kEngInheritSurface) {
      c->surface = EngCopySurface(s->surface);
      if (!c->surface) goto fail;
    }
  } else if (s->surface && s->surface != kEngInheritSurface && EngIsObjectOwnedSurface(s->surface)) {
    // A mix or temporary blend belongs to its object alone: sharing it would
    // let the next evaluation of one object free the other's surface.  A
    // mix's components stay shared.
    c->surface = EngCopySurface(s->surface);
    if (!c->surface) goto fail;
  }
  if (s->keys) {
    c->keys = EngDuplicateKeyList(s->keys);
    if (!c->keys) goto fail;
  }
  if (!Succeeded(EngDuplicateTypeBlock(s, c))) goto fail;
  if (s->type == kObjMesh && s->objectMesh) {
    Mesh* m = gEngSceneHooks.copyMesh ? gEngSceneHooks.copyMesh(s->objectMesh) : nullptr;
    if (!m) goto fail;
    // The copy is stored in the object before the next step that can fail, so FreeObject will
    // dispose of it.
    c->objectMesh = c->displayMesh = m;
    if (EngSetAttachment(c, kAttachMesh, m) != kEngOK) goto fail;
  }
  // Looser than Succeeded: only a low word of 0 fails, and any other value passes. A skinned
  // object without an outline fails here, because its mesh cannot be built.
  if ((EngReinitObject(c) & 0xFFFF) == 0) goto fail;
  return c;
fail:
  FreeObject(c);
  return nullptr;
}

// Copies an object (or a chain) with everything below it.  The chains still
// to copy wait on a list, so that neither long chains nor deep trees can
// exhaust the stack; each copy is linked in as soon as it is made, so a
// failure frees everything made so far with the result.
static SceneObject* DuplicateTrees(SceneObject* o, bool wholeChain) {
  struct Job {
    SceneObject* source;  // the first object of the chain to copy
    SceneObject* parent;  // the copy that receives it as its children
    bool chain;           // the source's following siblings too
  };
  SceneObject* result = nullptr;
  std::vector<Job> jobs;
  if (o) jobs.push_back({o, nullptr, wholeChain});
  while (!jobs.empty()) {
    // Copied out by value, since the pushes below may reallocate the vector and would invalidate a
    // reference.
    Job job = jobs.back();
    jobs.pop_back();
    SceneObject* last = nullptr;
    // Without the chain flag the loop runs once, so the siblings of the starting object are left
    // out.
    for (SceneObject* src = job.source; src; src = job.chain ? src->next : nullptr) {
      SceneObject* c = EngDuplicateObject(src);
      if (!c) {
        // Everything copied so far hangs from the result, which is still null if the very first
        // copy failed.
        EngDeleteObjectChain(result);
        return nullptr;
      }
      if (last) {
        last->next = c;
        c->back = last;
      } else if (job.parent) {
        // A first child's back link names its parent, later ones their previous sibling. Copying A
        // with children B and C gives B' as first child of A', and C' linked after B'.
        job.parent->firstChild = c;
        c->back = job.parent;
      } else {
        result = c;
      }
      last = c;
      // Children are always copied as a whole chain, even when only one top object was asked for.
      if (src->firstChild) jobs.push_back({src->firstChild, c, true});
    }
  }
  return result;
}

SceneObject* EngDuplicateObjectTree(SceneObject* o) { return DuplicateTrees(o, false); }

SceneObject* EngDuplicateChain(SceneObject* o) { return DuplicateTrees(o, true); }

// --- Surfaces of objects -------------------------------------------------------------

Surface EngObjectSurface(SceneObject* o) {
  if (!o) return EngGetCurrentSurface();
  SceneObject* cur = o;
  // Only the inherit value climbs. A null surface ends the loop and is returned as null, which
  // callers must expect.
  while (cur->surface == kEngInheritSurface) {
    SceneObject* p = EngGetParent(cur);
    if (!p || p->type == kObjLight || p->type == kObjCamera) return EngGetCurrentSurface();
    cur = p;
  }
  return cur->surface;
}

void EngSurfaceDisplayColour(Surface s, FloatColor* out) {
  *out = {1.0f, 1.0f, 1.0f};
  // The inherit value is not a real handle, so it has to be turned away before the dereference
  // below; the white already stored stands.
  if (!s || s == kEngInheritSurface) return;
  if (gEngSceneHooks.surfaceBaseColor) {
    gEngSceneHooks.surfaceBaseColor(s, out);
    return;
  }
  if ((*s)->type == kSurfaceSingle && (*s)->channel[0].kind == kMapConstant) EngGetSurfaceColor(s, out);
}

void EngObjectBaseColor(SceneObject* o, FloatColor* out) {
  if (out) EngSurfaceDisplayColour(EngObjectSurface(o), out);
}

// --- Shared ---------------------------------------------------------------------------

int32_t EngGetVerticesCallback(SceneObject* o, Vec3** positions, int32_t* count, int32_t* owned) {
  // The positions handed out are the object mesh's own array, so the caller must not free them and
  // may use them only while that mesh exists.
  if (owned) *owned = 0;
  if (!o || !o->objectMesh) {
    if (positions) *positions = nullptr;
    if (count) *count = 0;
    return 0;
  }
  if (positions) *positions = o->objectMesh->positions;
  if (count) *count = o->objectMesh->vertexCount;
  return o->objectMesh->vertexCount;
}

void EngObjectMeshBox(Box3* out, const SceneObject* o) {
  // A null object leaves the box untouched, which is why RebuildBoxMesh empties its box
  // beforehand.
  if (!o || !out) return;
  EngMeshBounds(o->objectMesh, out);
}

// A new box mesh of the object mesh's bounds replaces the old one; a build
// that fails leaves the old one.
static int32_t RebuildBoxMesh(SceneObject* o) {
  Box3 b;
  Box3SetEmpty(&b);
  EngObjectMeshBox(&b, o);
  // Refilling the present mesh keeps its address; a new one is built only when the refill reports
  // failure.
  if (EngRefillBoxMesh(o->boxMesh, b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax)) return 1;
  Mesh* m = EngBuildBoxMesh(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
  if (!m) return 0;
  EngDisposeMesh(&o->boxMesh);
  o->boxMesh = m;
  return 1;
}

static void MeshObjectCallbacks(SceneObject* o, EngRayHitProc rayHit) {
  // The hooks are copied into the object now. If the renderer changes them later, the object keeps
  // the old ones until it is set up again.
  o->rayHit = rayHit;
  o->hitNormal = gEngSceneHooks.meshHitNormal;
  o->vertexList = EngGetVerticesCallback;
  o->projection = gEngSceneHooks.noProjection;
}

// --- Lights ------------------------------------------------------------------------

int32_t EngInitLightObject(SceneObject* o) {
  if (!o) return 0;
  // Every light starts with the point mesh, as no light block need be attached yet;
  // EngSetLightMesh chooses by kind afterwards.
  Mesh* m = EngGetPointLightMesh();
  if (!m) return 0;
  MeshObjectCallbacks(o, gEngSceneHooks.rayHitMeshFaces);
  o->objectMesh = o->displayMesh = m;
  EngDisposeMesh(&o->boxMesh);  // "none", without leaking a box of an earlier set-up
  return 1;
}

int32_t EngAttachLightBlock(SceneObject* o, LightBlock* light) {
  if (!o || !light) return 0;
  if (EngSetAttachment(o, kAttachLight, light) != kEngOK) return 0;
  light->owner = o;
  // The box is taken from the object mesh, so that mesh must be chosen before this is called.
  return RebuildBoxMesh(o);
}

int32_t EngSetLightMesh(LightBlock* light) {
  if (!light || !light->owner) return 0;
  Mesh* m = light->kind == kLightSpot ? EngGetSpotLightMesh() : EngGetPointLightMesh();
  if (!m) return 0;
  light->owner->objectMesh = light->owner->displayMesh = m;
  return EngAttachLightBlock(light->owner, light);
}

int32_t EngNewLightSurface(LightBlock* light) {
  if (!light || !light->owner) return 0;
  Surface s = EngNewSurface();
  if (!s) return 0;
  EngInitSurface(s, kSurfaceSingle);
  EngSetSurfaceColor(s, light->colour.red, light->colour.green, light->colour.blue);
  (*s)->params.glow = 0.56f;
  EngSetSurfaceName(s, light->owner->name);
  SceneObject* o = light->owner;
  // The new surface is complete before the old one goes, so the early return on failure leaves the
  // light with its old surface.
  if (o->surface && o->surface != kEngInheritSurface) EngDisposeSurface(o->surface);
  o->surface = s;
  return 1;
}

void EngLightFromObject(const SceneObject* o, LightBlock* light) {
  if (!o || !light) return;
  Vec3 origin = {0, 0, 0};
  Point4 p;
  Vec3TransformPoint(&origin, &o->world, &p);
  light->position = {p.x, p.y, p.z};
  // An unrotated light shines along negative z: with an identity world matrix the position is the
  // origin and the direction (0, 0, -1).
  Vec3 axis = {0, 0, -1};
  Vec3TransformVector(&axis, &o->world, &p);
  light->direction = {p.x, p.y, p.z};
  // The world matrix includes the object's size, so the axis can change length. A z scale of 2
  // gives (0, 0, -2), which becomes (0, 0, -1).
  Vec3Normalize(&light->direction);
}

// --- Cameras -------------------------------------------------------------------------

int32_t EngInitCameraObject(SceneObject* o) {
  if (!o) return 0;
  Mesh* m = EngGetCameraMesh();
  if (!m) return 0;
  MeshObjectCallbacks(o, gEngSceneHooks.rayHitMeshFaces);
  o->objectMesh = o->displayMesh = m;
  EngDisposeMesh(&o->boxMesh);
  return 1;
}

int32_t EngAttachCameraBlock(SceneObject* o, View3D* view) {
  if (!o || !view) return 0;
  if (EngSetAttachment(o, kAttachCamera, view) != kEngOK) return 0;
  // Lets the view know its camera object, the counterpart of the attachment just made.
  if (gEngSceneHooks.setViewCamera) gEngSceneHooks.setViewCamera(view, o);
  return RebuildBoxMesh(o);
}

EngStatus EngPlaceCameraObject(SceneObject* o, View3D* view) {
  if (!o || !view) return kEngBadArgument;
  Vec3 eye = {0, 0, 0}, angles = {0, 0, 0};
  if (gEngSceneHooks.getViewPlacement) gEngSceneHooks.getViewPlacement(view, &eye, &angles);
  Mat4 r;
  Mat4Rotation(&r, angles.x, angles.y, angles.z);
  ObjectTransform* t = &o->transform;
  // The centre offset is scaled and then turned by the view's angles, giving the vector from the
  // object's position to the eye.
  Vec3 v = {t->centreOffset.x * t->scale.x, t->centreOffset.y * t->scale.y,
            t->centreOffset.z * t->scale.z};
  Point4 turned;
  Vec3TransformVector(&v, &r, &turned);
  // Subtracting that vector makes the offset centre land on the eye. With eye (10, 0, 0), offset
  // (0, 0, 2), unit scale and zero angles, the position is (10, 0, -2).
  t->position = {eye.x - turned.x, eye.y - turned.y, eye.z - turned.z};
  t->rotation = angles;
  EngTransformMatrices(t, &o->world, &o->inverse);
  // Saved and put back around the next call, so that placing the camera under its parent cannot
  // alter its scale.
  Vec3 scale = t->scale;
  EngPlaceRelativeToParent(o);
  t->scale = scale;
  // The walk hands the new placement back to the view of each camera it visits, through
  // EngRefreshCameraCallback.
  return EngWalkTree(o, EngRefreshCameraCallback, nullptr);
}

void EngCameraFromObject(const SceneObject* o, View3D* view) {
  if (!o || !view) return;
  Vec3 origin = {0, 0, 0};
  Point4 p;
  Vec3TransformPoint(&origin, &o->world, &p);
  Vec3 eye = {p.x, p.y, p.z};
  // A local copy, because EngMatrixToAngles takes a pointer it could write through and the object
  // is const here.
  Mat4 m = o->world;
  Vec3 angles;
  EngMatrixToAngles(&m, &angles);
  if (gEngSceneHooks.setViewPlacement) gEngSceneHooks.setViewPlacement(view, &eye, &angles);
}

EngStatus EngRefreshCameraCallback(SceneObject* o, int32_t* control, void*) {
  if (!o) return kEngBadArgument;
  if (control) *control = 0;
  // The type test makes the cast valid. A camera with no view yet passes null, which
  // EngCameraFromObject ignores.
  if (o->type == kObjCamera) EngCameraFromObject(o, (View3D*)EngGetAttachment(o, kAttachCamera));
  return kEngOK;
}

// --- Skinned objects -------------------------------------------------------------

int32_t EngInitSkinObject(SceneObject* o) {
  if (!o) return 0;
  MeshObjectCallbacks(o, gEngSceneHooks.rayHitMesh);
  // Cleared without disposal, since the mesh is held by the outline. EngBuildSkinMesh sets both
  // fields again.
  o->objectMesh = o->displayMesh = nullptr;
  o->screenValid = 1;
  EngDisposeMesh(&o->boxMesh);
  // Returned after a normal set-up as well, so callers must not read it as a failure.
  return 0;
}

int32_t EngNewObjectOutline(SceneObject* o, const Contour* l1, const Contour* l2,
                            const Contour* l3, const Contour* l4, const Contour* l5) {
  // Answers differ from the neighbouring calls: 0 is success, -1 means the outline is attached but
  // its mesh could not be built, and -2 means no new outline was attached.
  if (!o) return -2;
  int16_t kind;
  switch (o->type) {
    case kObjExtrude: kind = kOutlineExtruded; break;
    case kObjLathe: kind = kOutlineLathe; break;
    case kObjSkin: kind = kOutlineSkinned; break;
    case kObjText: kind = kOutlineText; break;
    default: return -2;
  }
  Outline outline = nullptr;
  if (EngNewOutline(&outline) != kEngOK || !outline) return -2;
  (*outline)->kind = kind;
  // Fetched before the attachment is replaced, which would otherwise lose the only pointer this
  // object has to it.
  Outline old = (Outline)EngGetAttachment(o, kAttachOutline);
  if (EngSetAttachment(o, kAttachOutline, outline) != kEngOK) {
    EngDisposeOutline(outline);
    return -2;
  }
  EngAddOutline(outline);
  EngRetainOutline(outline);
  // Released only once the new outline is attached, so a failure above leaves the object with its
  // old one.
  if (old && old != outline) EngReleaseOutline(old);
  const Contour* lists[kOutlineChains] = {l1, l2, l3, l4, l5};
  for (int i = 0; i < kOutlineChains; ++i) {
    // A null list leaves that chain as the new outline had it.
    if (lists[i]) *EngOutlineChain(outline, i) = *lists[i];
  }
  EngDisposeMesh(&o->boxMesh);
  return (EngBuildSkinMesh(o) & 0xFFFF) == 1 ? 0 : -1;
}

int32_t EngBuildSkinMesh(SceneObject* o) {
  if (!o) return 0;
  Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
  if (!outline) return 0;
  Contour* c = (*outline)->chains;
  Mesh* m = EngBuildSweptMesh(&c[0], &c[1], &c[2], &c[3], &c[4], 0, 0);
  if (!m) return 0;
  // The old mesh is freed only after the new one was built, so a failed build keeps the previous
  // shape. The comparison avoids freeing the mesh about to be stored.
  if (EngGetOutlineMesh(outline) != m) EngFreeOutlineMesh(outline);
  EngSetOutlineMesh(outline, m);
  o->objectMesh = o->displayMesh = m;
  return RebuildBoxMesh(o);
}
