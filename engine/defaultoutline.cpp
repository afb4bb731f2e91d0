/*
 * Builds the starting outlines of extruded and lathe objects, turns outlines into meshes with a
 * bounding box mesh, and fits both to scene objects. An outline is made from a cross-section and
 * one profile, from which the other three profiles are copied. On first use, each kind's default
 * outline and meshes are built once and kept in a static record. Objects then receive their own
 * copy of the outline but point at the shared meshes.
 */
#include "engine/defaultoutline.h"

#include <cmath>

#include "engine/extrude.h"
#include "engine/object.h"
#include "engine/primmesh.h"
#include "engine/surface.h"
#include "engine/sweep.h"
#include "mac/resources.h"

namespace {

// The -x and -y profiles mirror the +x profile in x; the +y profile is a
// copy of it.
bool CopyProfiles(OutlineRecord* r) {
  // The +x profile must be complete before this call, since the others are taken from it as it
  // stands.
  Contour* c = r->chains;
  if (!EngCopyContour(&c[kChainPlusX], &c[kChainMinusX]) || !EngCopyContour(&c[kChainPlusX], &c[kChainPlusY]) ||
      !EngCopyContour(&c[kChainPlusX], &c[kChainMinusY]))
    return false;
  EngMirrorPointsX(c[kChainMinusX].pointCount, c[kChainMinusX].first);
  EngMirrorPointsX(c[kChainMinusY].pointCount, c[kChainMinusY].first);
  return true;
}

// Takes over the outline: it is either handed to the caller or disposed of. On failure *out keeps
// the null the builders stored at their start.
EngStatus Finish(Outline o, bool ok, Outline* out) {
  if (!ok) {
    EngDisposeOutline(o);
    return kEngOutOfMemory;
  }
  *out = o;
  return kEngOK;
}

// Hands the mesh to the outline, so the caller must have disposed of the previous cached mesh. The
// new box mesh belongs to the caller.
EngStatus BoxOf(Outline o, Mesh* m, Mesh** boxMesh) {
  if (!m) {
    (*o)->cachedMesh = nullptr;
    return kEngOutOfMemory;
  }
  (*o)->cachedMesh = m;
  Box3 b;
  EngMeshBounds(m, &b);
  Mesh* box = EngBuildBoxMesh(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
  if (!box) {
    EngDisposeMesh(&(*o)->cachedMesh);
    return kEngOutOfMemory;
  }
  *boxMesh = box;
  return kEngOK;
}

}  // namespace

EngStatus EngBuildDefaultExtrudeOutline(Outline* out) {
  if (!out) return kEngBadArgument;
  *out = nullptr;
  Outline o = nullptr;
  if (EngNewOutline(&o) != kEngOK) return kEngOutOfMemory;
  OutlineRecord* r = *o;
  r->kind = kOutlineExtruded;
  Contour* cross = &r->chains[kChainCross];
  const float square[5][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
  bool ok = true;
  // Once a step fails, `ok` short-circuits the remaining ones, and Finish cleans up whatever was
  // built. The fifth point repeats the first, which closes the square.
  for (const auto& p : square) ok = ok && EngAddCornerPoint(cross, p[0], p[1]);
  ok = ok && EngContourNormals(cross) == kEngOK;
  ok = ok && EngAddCornerPoint(&r->chains[kChainPlusX], 0, 1) && EngAddCornerPoint(&r->chains[kChainPlusX], 0, -1);
  ok = ok && CopyProfiles(r);
  return Finish(o, ok, out);
}

EngStatus EngBuildDefaultLatheOutline(Outline* out) {
  if (!out) return kEngBadArgument;
  *out = nullptr;
  Outline o = nullptr;
  if (EngNewOutline(&o) != kEngOK) return kEngOutOfMemory;
  OutlineRecord* r = *o;
  r->kind = kOutlineLathe;
  bool ok = true;
  // The circle it is revolved along: 24 segments of 15 degrees, the last
  // point back at angle 0.
  const float step = 0.2617994f;
  for (int k = 0; k <= 24 && ok; ++k) {
    // The 25th point uses angle 0 itself rather than 24 * step, whose rounding could miss the
    // exact comparison that detects a closed curve.
    const float a = k < 24 ? (float)k * step : 0.0f;
    // Angle of the following point: k = 22 gives 23 * step, k = 23 gives 0, and k = 24 wraps to
    // step.
    const float b = k + 1 < 24 ? (float)(k + 1) * step : (k + 1 == 24 ? 0.0f : step);
    Vec2 own = {std::cos(a), std::sin(a)}, next = {std::cos(b), std::sin(b)};
    ok = EngAddCurvePoint(&r->chains[kChainCross], own.x, own.y, &own, &next) != nullptr;
  }
  // Replaces the normals given above for all but the last point, which keeps its own.
  ok = ok && EngContourNormals(&r->chains[kChainCross]) == kEngOK;
  for (int k = 0; k < 24 && ok; ++k) {
    const float a = (float)k * 0.13659099f;
    // 24 points leave 23 gaps, and 23 * 0.13659099 is about pi. The last point is set outright so
    // that it lies exactly on the axis.
    const float x = k < 23 ? std::sin(a) : 0.0f, y = k < 23 ? std::cos(a) : -1.0f;
    ok = EngAddSmoothPoint(&r->chains[kChainPlusX], x, y) != nullptr;
  }
  ok = ok && CopyProfiles(r);
  return Finish(o, ok, out);
}

EngStatus EngBuildExtrudeMesh(Outline o, Mesh** boxMesh) {
  if (!o || !boxMesh) return kEngBadArgument;
  *boxMesh = nullptr;
  // Must come before BoxOf, which overwrites the cached pointer.
  EngDisposeMesh(&(*o)->cachedMesh);
  Contour* c = (*o)->chains;
  EngContourNormals(&c[kChainCross]);
  return BoxOf(o, EngExtrudeBevelMesh(&c[kChainCross], &c[kChainPlusX]), boxMesh);
}

EngStatus EngBuildLatheMesh(Outline o, Mesh** boxMesh) {
  if (!o || !boxMesh) return kEngBadArgument;
  *boxMesh = nullptr;
  EngDisposeMesh(&(*o)->cachedMesh);
  Contour* c = (*o)->chains;
  EngContourNormals(&c[kChainPlusX]);
  // Only the cross-section's point count matters here, not its shape: 25 points give 24 steps.
  return BoxOf(o, EngRevolveContour(&c[kChainPlusX], c[kChainCross].pointCount - 1), boxMesh);
}

// --- New extruded and lathe objects ----------------------------------------------------

namespace {

// The shared default of one kind: the outline (retained once, never listed)
// and its box mesh; its mesh is the outline's cached mesh.
struct SharedDefault {
  Outline outline;
  Mesh* box;
  int meshSlot;
  int boxSlot;
};

// Each kind has its own pair of shared mesh slots, 0 and 1 or 2 and 3.
SharedDefault gLatheDefault = {nullptr, nullptr, 0, 1};
SharedDefault gExtrudeDefault = {nullptr, nullptr, 2, 3};

enum : int16_t { kFileNameList = 6000, kLatheSurfaceItem = 16, kExtrudeSurfaceItem = 17 };

EngStatus EnsureShared(SharedDefault* d, bool lathe) {
  // The outline doubles as the "already built" mark. It is set only after every step has
  // succeeded, so a failed attempt is repeated by the next call.
  if (d->outline) return kEngOK;
  Outline o = nullptr;
  EngStatus st = lathe ? EngBuildDefaultLatheOutline(&o) : EngBuildDefaultExtrudeOutline(&o);
  if (st != kEngOK) return st;
  Mesh* box = nullptr;
  st = lathe ? EngBuildLatheMesh(o, &box) : EngBuildExtrudeMesh(o, &box);
  if (st != kEngOK) {
    EngDisposeOutline(o);
    return st;
  }
  EngSetSharedMesh(d->meshSlot, (*o)->cachedMesh);
  EngSetSharedMesh(d->boxSlot, box);
  EngRetainOutline(o);
  d->outline = o;
  d->box = box;
  return kEngOK;
}

EngStatus DefaultSurface(int16_t item, Surface* out) {
  if (!out) return kEngBadArgument;
  Str255 name;
  GetIndString(name, kFileNameList, item);
  Surface s = EngFindSurface(name);
  *out = s ? s : EngGetCurrentSurface();
  return kEngOK;
}

EngStatus MakeDefault(SceneObject* o, bool lathe) {
  if (!o) return kEngBadArgument;
  SharedDefault* d = lathe ? &gLatheDefault : &gExtrudeDefault;
  EngStatus st = EnsureShared(d, lathe);
  if (st != kEngOK) return st;
  // The copy is made before the old outline is let go, so that a failure
  // leaves the object with the outline it had.
  Outline copy = nullptr;
  st = EngCopyOutline(d->outline, &copy);
  if (st != kEngOK) return st;
  Outline old = (Outline)EngGetAttachment(o, kAttachOutline);
  st = EngSetAttachment(o, kAttachOutline, copy);
  if (st != kEngOK) {
    // The copy was neither attached nor listed, so nothing else would free it.
    EngDisposeOutline(copy);
    return st;
  }
  EngRetainOutline(copy);
  EngAddOutline(copy);
  Mesh* shared = EngGetOutlineMesh(d->outline);
  EngSetOutlineMesh(copy, shared);
  // Released only now that the object holds the copy.
  if (old && old != copy) EngReleaseOutline(old);
  o->objectMesh = o->displayMesh = shared;
  // The test keeps a repeated call for the same kind from disposing of the very box it is about to
  // assign.
  if (o->boxMesh != d->box) EngDisposeMesh(&o->boxMesh);
  o->boxMesh = d->box;
  // A blend or mix belongs to the object alone: it goes with the surface it
  // is replaced by.
  if (EngIsObjectOwnedSurface(o->surface)) EngDisposeSurface(o->surface);
  Surface s = nullptr;
  // The status can be ignored: the call fails only for a null result pointer.
  DefaultSurface(lathe ? kLatheSurfaceItem : kExtrudeSurfaceItem, &s);
  o->surface = s;
  return kEngOK;
}

}  // namespace

EngStatus EngMakeDefaultExtrusion(SceneObject* o) { return MakeDefault(o, false); }

EngStatus EngMakeDefaultLathe(SceneObject* o) { return MakeDefault(o, true); }

// @text 131
EngStatus EngDefaultExtrudeSurface(Surface* out) { return DefaultSurface(kExtrudeSurfaceItem, out); }

// @text 10061
EngStatus EngDefaultLatheSurface(Surface* out) { return DefaultSurface(kLatheSurfaceItem, out); }
