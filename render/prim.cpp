// Set-up of the primitive and outline object types, the meshes and bounds
// of the outline types, and the install call that hands them to the engine.

#include "render/prim.h"

#include "engine/contour.h"
#include "engine/extrude.h"
#include "engine/outline.h"
#include "engine/primmesh.h"
#include "engine/sweep.h"
#include "mac/memory.h"
#include "render/polyclip.h"
#include "render/surfeval.h"

namespace {

// Gives a scene object its callbacks and its object, display and box meshes, chosen by a routine
// number through the engine's hook table. Analytic types receive their meshes during set-up, while
// outline types start with empty object and display slots and are filled by a later build. A build
// makes contour normals, sweeps or revolves the chains into a mesh, stores that mesh in both the
// outline and the object, and then fits the box mesh. Set-up has to come first, because it would
// clear the slots a build had filled. The outline's reference count decides whether a replaced
// mesh may be freed.
void Callbacks(SceneObject* o, EngRayHitProc hit, EngVertexListProc vertices,
               EngProjectionProc projection) {
  o->rayHit = hit;
  o->hitNormal = nullptr;
  o->vertexList = vertices;
  o->projection = projection;
}

typedef Mesh* (*MeshGetter)();

// Fetches the three meshes in order; the first missing one fails the set-up.
int32_t FetchMeshes(SceneObject* o, MeshGetter object, MeshGetter display, MeshGetter box) {
  // Each slot is written only after its getter succeeds, so a failure leaves the earlier slots
  // filled and the later ones as they were.
  Mesh* m = object();
  if (!m) return 0;
  o->objectMesh = m;
  m = display();
  if (!m) return 0;
  o->displayMesh = m;
  m = box();
  if (!m) return 0;
  o->boxMesh = m;
  return 1;
}

Outline ObjectOutline(const SceneObject* o) {
  // A null object gives null too, so the build calls need only test the outline before using the
  // object.
  return o ? (Outline)EngGetAttachment(o, kAttachOutline) : nullptr;
}

// A new box mesh of the bounds replaces the object's; 0 when it cannot be
// built (the old one stays).
int32_t ReplaceBoxMesh(SceneObject* o, const Box3& b) {
  // Refilling in place keeps the mesh pointer and needs no new mesh; building one is the fallback.
  if (EngRefillBoxMesh(o->boxMesh, b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax)) return 1;
  Mesh* m = EngBuildBoxMesh(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
  if (!m) return 0;
  EngDisposeMesh(&o->boxMesh);
  o->boxMesh = m;
  return 1;
}

// Makes the new mesh the outline's cached mesh and the object's object and
// display mesh.  The mesh it replaces is freed only when no other holder
// of the outline can be showing it (shared default meshes are never freed).
void InstallOutlineMesh(SceneObject* o, Outline outline, Mesh* m) {
  Mesh* old = EngGetOutlineMesh(outline);
  // The old != m test keeps a mesh that is being installed again from being freed just before use.
  if (old && old != m && (*outline)->refCount <= 1) {
    // The slots are cleared by hand because the dispose call is given the local pointer and cannot
    // reach them.
    if (o->objectMesh == old) o->objectMesh = nullptr;
    if (o->displayMesh == old) o->displayMesh = nullptr;
    EngDisposeMesh(&old);
  }
  EngSetOutlineMesh(outline, m);
  o->objectMesh = o->displayMesh = m;
}

}  // namespace

// --- Analytic types -------------------------------------------------------------------

int32_t EngInitSphereObject(SceneObject* o) {
  if (!o) return 0;
  Callbacks(o, RndRayHitSphere, EngGetVerticesCallback, RndProjectCylinder);
  // The cube -1..1 encloses the unit sphere exactly, so it serves as the box mesh.
  return FetchMeshes(o, EngGetSphereMesh, EngGetCoarseSphereMesh, EngGetCubeMesh);
}

int32_t EngInitSquareObject(SceneObject* o) {
  if (!o) return 0;
  Callbacks(o, RndRayHitSquare, EngSquareVertices, RndNoProjection);
  return FetchMeshes(o, EngBuildSquareMesh, EngBuildSquareMesh, EngBuildSquareMesh);
}

int32_t EngInitPlaneObject(SceneObject* o) {
  if (!o) return 0;
  // An infinite plane has no corners, hence no vertex callback.
  Callbacks(o, RndRayHitPlane, nullptr, RndNoProjection);
  o->screenValid = 0;  // infinite: never culled by its boxes
  return FetchMeshes(o, EngBuildPlaneMesh, EngBuildPlaneMesh, EngBuildPlaneMesh);
}

int32_t EngInitCubeObject(SceneObject* o) {
  if (!o) return 0;
  Callbacks(o, RndRayHitCube, EngGetVerticesCallback, RndProjectBox);
  // The cube is its own bounding box, so one getter fills all three slots.
  return FetchMeshes(o, EngGetCubeMesh, EngGetCubeMesh, EngGetCubeMesh);
}

int32_t EngInitCylinderObject(SceneObject* o) {
  if (!o) return 0;
  Callbacks(o, RndRayHitCylinder, EngGetVerticesCallback, RndProjectCylinderCaps);
  return FetchMeshes(o, EngGetCylinderMesh, EngGetCoarseCylinderMesh, EngGetCubeMesh);
}

int32_t EngInitConeObject(SceneObject* o) {
  if (!o) return 0;
  Callbacks(o, RndRayHitCone, EngGetVerticesCallback, RndProjectCylinderCaps);
  return FetchMeshes(o, EngGetConeMesh, EngGetCoarseConeMesh, EngGetCubeMesh);
}

int32_t EngSquareVertices(SceneObject*, Vec3** positions, int32_t* count, int32_t* owned) {
  // The thickness of 0.02 in z gives eight distinct corners instead of four coincident pairs.
  const Box3 thin = {-1.0f, 1.0f, -1.0f, 1.0f, -0.01f, 0.01f};
  Vec3* corners = Box3Corners(&thin);
  if (positions) *positions = corners;
  if (owned) *owned = corners ? 1 : 0;
  // A caller that wants only the count passes null positions; the corners are then freed here and
  // the count is still 8.
  if (!positions && corners) DisposePtr((Ptr)corners);
  const int32_t n = corners ? 8 : 0;
  if (count) *count = n;
  return n;
}

// --- Outline and mesh types --------------------------------------------------------------

static void InitOutlineType(SceneObject* o, EngRayHitProc hit) {
  Callbacks(o, hit, EngGetVerticesCallback, RndNoProjection);
  // The pointers are dropped, not freed: InstallOutlineMesh also leaves the mesh with the outline,
  // which other objects may share.
  o->objectMesh = o->displayMesh = nullptr;
  EngDisposeMesh(&o->boxMesh);
}

void EngInitExtrudeObject(SceneObject* o) {
  if (!o) return;
  InitOutlineType(o, RndRayHitOutline);
  o->screenValid = 1;
}

void EngInitTextObject(SceneObject* o) {
  if (!o) return;
  InitOutlineType(o, RndRayHitOutline);
  o->screenValid = 1;
}

void EngInitLatheObject(SceneObject* o) {
  if (!o) return;
  // Unlike the extrude and text set-ups, this one leaves screenValid as it finds it.
  InitOutlineType(o, RndRayHitLathe);
}

void EngInitMeshObject(SceneObject* o) {
  if (!o) return;
  o->screenValid = 1;
  // The hooks are read now, so they must be filled before a mesh object is set up. The mesh slots
  // stay untouched, since the object brings its own geometry.
  o->rayHit = gEngSceneHooks.rayHitMesh;
  o->hitNormal = gEngSceneHooks.meshHitNormal;
  o->vertexList = EngGetVerticesCallback;
  o->projection = RndNoProjection;
}

int32_t EngBuildExtrudeObjectMesh(SceneObject* o) {
  Outline outline = ObjectOutline(o);
  if (!outline) return 0;
  Contour* c = (*outline)->chains;
  EngStatus st = EngContourNormals(&c[kChainCross]);
  // Leaving here or after a failed sweep keeps the meshes the object and outline already had.
  if (st != kEngOK) return st;
  Mesh* m = EngExtrudeBevelMesh(&c[kChainCross], &c[kChainPlusX]);
  if (!m) return 0;
  InstallOutlineMesh(o, outline, m);
  Box3 b;
  Box3SetEmpty(&b);
  // The box is measured through the object, so the new mesh has to be installed first.
  EngObjectMeshBox(&b, o);
  return ReplaceBoxMesh(o, b);
}

int32_t EngBuildTextObjectMesh(SceneObject* o) {
  Outline outline = ObjectOutline(o);
  if (!outline) return 0;
  Mesh* old = EngGetOutlineMesh(outline);
  // With a single holder the old mesh goes before the new one is built, so both need not fit in
  // memory together. A later failure then leaves the object without a mesh.
  if (old && (*outline)->refCount == 1) {
    if (o->objectMesh == old) o->objectMesh = nullptr;
    if (o->displayMesh == old) o->displayMesh = nullptr;
    o->objectMesh = o->displayMesh = nullptr;
    EngFreeOutlineMesh(outline);
  }
  Contour* c = (*outline)->chains;
  Mesh* m = nullptr;
  // A profile of fewer than two points sweeps nothing (a text written
  // without its bevel, as a stream may hold it): the text is swept along
  // the straight profile a new extrusion has, its outline left as it is.
  Contour straight = {};
  const bool noProfile = c[kChainPlusX].pointCount < 2;
  // Two points at offset 0, heights 1 and -1, keep the outline's shape along the whole depth. If
  // the second cannot be added, the first is freed with the list.
  if (noProfile && !(EngAddCornerPoint(&straight, 0.0f, 1.0f) && EngAddCornerPoint(&straight, 0.0f, -1.0f))) {
    EngFreeContourList(&straight);
    return 0;
  }
  if (EngContourNormals(&c[kChainCross]) == kEngOK)
    m = EngExtrudeBevelMesh(&c[kChainCross], noProfile ? &straight : &c[kChainPlusX]);
  if (noProfile) EngFreeContourList(&straight);
  if (!m) {
    EngSetOutlineMesh(outline, nullptr);
    return 0;
  }
  InstallOutlineMesh(o, outline, m);
  Box3 b;
  Box3SetEmpty(&b);
  EngObjectMeshBox(&b, o);
  return ReplaceBoxMesh(o, b);
}

void EngLatheBounds(Box3* out, const SceneObject* o) {
  if (!out) return;
  // Starting values are inverted so that the first point replaces all of them. Points (1, 0) and
  // (-2, 3) give r = 2, zMin = 0 and zMax = 3, hence the box (-2, 2, -2, 2, 0, 3).
  float r = -3.4028235e38f, zMin = 3.4028235e38f, zMax = -3.4028235e38f;
  Outline outline = ObjectOutline(o);
  if (outline) {
    const Contour* profile = EngOutlineChain(outline, kChainPlusX);
    const ContourPoint* p = profile->first;
    for (int i = 0; p && i < profile->pointCount; ++i, p = p->next) {
      // A point at x = -2 sweeps the same circle as one at x = 2, so only the magnitude counts.
      const float ax = p->x < 0 ? -p->x : p->x;
      if (ax > r) r = ax;
      if (p->y < zMin) zMin = p->y;
      if (p->y > zMax) zMax = p->y;
    }
  }
  *out = {-r, r, -r, r, zMin, zMax};
}

int32_t EngBuildLatheObjectMesh(SceneObject* o) {
  Outline outline = ObjectOutline(o);
  if (!outline) return 0;
  Contour* c = (*outline)->chains;
  EngStatus st = EngContourNormals(&c[kChainPlusX]);
  if (st != kEngOK) return st;
  // Only the cross chain's point count matters for a lathe: 13 points pass 12 to the revolve call.
  Mesh* m = EngRevolveContour(&c[kChainPlusX], c[kChainCross].pointCount - 1);
  if (!m) return 0;
  InstallOutlineMesh(o, outline, m);
  Box3 b;
  // The bounds come from the profile and not from the mesh, so they cover the full circle that the
  // analytic ray test hits.
  EngLatheBounds(&b, o);
  return ReplaceBoxMesh(o, b);
}

int32_t EngSetMeshObjectBox(SceneObject* o) {
  if (!o) return 0;
  Box3 b;
  Box3SetEmpty(&b);
  EngObjectMeshBox(&b, o);
  return ReplaceBoxMesh(o, b);
}

// --- Engine hooks ------------------------------------------------------------------------

static int32_t SetUpType(SceneObject* o, int32_t routine) {
  switch (routine) {
    case kSetupSphere: return EngInitSphereObject(o);
    case kSetupSquare: return EngInitSquareObject(o);
    case kSetupPlane: return EngInitPlaneObject(o);
    case kSetupCube: return EngInitCubeObject(o);
    case kSetupCylinder: return EngInitCylinderObject(o);
    case kSetupCone: return EngInitConeObject(o);
    case kSetupExtrude: EngInitExtrudeObject(o); return 1;
    case kSetupLathe: EngInitLatheObject(o); return 1;
    case kSetupMesh: EngInitMeshObject(o); return 1;
    case kSetupText: EngInitTextObject(o); return 1;
    default: return 0;
  }
}

static int32_t BuildTypeMesh(SceneObject* o, int32_t routine) {
  switch (routine) {
    case kSetupExtrude: return EngBuildExtrudeObjectMesh(o);
    case kSetupLathe: return EngBuildLatheObjectMesh(o);
    case kSetupText: return EngBuildTextObjectMesh(o);
    case kSetupMesh: return EngSetMeshObjectBox(o);
    // Analytic types got their meshes in set-up, so having nothing to build counts as success.
    default: return 1;
  }
}

void RndInstallTypeHooks() {
  // The rayHitMesh and meshHitNormal hooks are read by the mesh set-up and the outline ray test
  // but are not filled here; they have to be set separately.
  gEngSceneHooks.setUpType = SetUpType;
  gEngSceneHooks.buildTypeMesh = BuildTypeMesh;
  gEngSceneHooks.noProjection = RndNoProjection;
  gEngSceneHooks.copyMesh = EngCopyMesh;
  // The cast to void pointer drops the signature, so whoever calls through it must cast back to
  // the exact function type.
  gEngSceneHooks.shadeConstant = (void*)&RndShadeConstant;
  gEngSceneHooks.shadeBlack = (void*)&EngShadeBlack;
  gEngSceneHooks.surfaceBaseColor = EngSurfaceBaseColor;
}
