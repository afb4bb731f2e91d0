/*
 * Picks a builder by object type and turns its outcome into one kind of answer, with success in
 * the low 16 bits and the error above them. Meshes come from the engine's default makers, whose
 * status Done converts. Lights and cameras get a new block, which is attached to the object before
 * the remaining setup, so later failures leave it with the object.
 */
#include "app/edit/objrebuild.h"

#include "engine/defaultoutline.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "render/view.h"

namespace {

constexpr int32_t kNoObject = 0x30000;
constexpr int32_t kNoMemory = 0x50000;
constexpr int16_t kCameraViewKind = 7;

// An engine status as this call answers: 1, or the error in the high bits.
int32_t Done(EngStatus s) {
  if (s == 0) return 1;
  // The low half is cleared because a caller would read it as success: 0x50003 becomes 0x50000. A
  // status with nothing above it, such as 5, becomes kNoMemory.
  int32_t high = (int32_t)(s & ~0xFFFF);
  return high ? high : kNoMemory;
}

int32_t BuildLight(SceneObject* o) {
  LightBlock* light = EngNewLight(kLightPoint);
  if (!light) return kNoMemory;
  // These calls report success in their low 16 bits, unlike the statuses Done takes, where 0 is
  // success.
  if (!(EngInitLightObject(o) & 0xFFFF) || !(EngAttachLightBlock(o, light) & 0xFFFF)) {
    // Not attached: the block is still ours to free.
    if (EngGetAttachment(o, kAttachLight) != light) EngDisposeLight(light);
    return kNoMemory;
  }
  if (!(EngNewLightSurface(light) & 0xFFFF)) return kNoMemory;
  o->flagsA |= kObjMarkerBuilt;
  o->transform.size = {0.6f, 0.6f, 0.6f};
  return 1;
}

int32_t BuildCamera(SceneObject* o) {
  View3D* view = EngAllocView();
  if (!view) return kNoMemory;
  EngInitView(view, kCameraViewKind);
  if (!(EngInitCameraObject(o) & 0xFFFF) || !(EngAttachCameraBlock(o, view) & 0xFFFF)) {
    // After a failed attach the view is freed unless the object already holds it, which would
    // leave the object with a dangling block.
    if (EngGetAttachment(o, kAttachCamera) != view) EngDisposeView(&view);
    return kNoMemory;
  }
  Surface scratch = EngScratchSurface();
  if (!scratch) return kNoMemory;
  o->surface = scratch;
  EngCameraFromObject(o, view);
  o->transform.scale = {1.5f, 1.5f, 1.5f};
  o->flagsA |= kObjMarkerBuilt;
  return 1;
}

}  // namespace

int32_t ObjRebuildMesh(SceneObject* o) {
  if (!o) return kNoObject;
  switch (o->type) {
    case kObjExtrude:
    case kObjText:
      return Done(EngMakeDefaultExtrusion(o));
    case kObjLathe:
      return Done(EngMakeDefaultLathe(o));
    case kObjLight:
      return BuildLight(o);
    case kObjCamera:
      return BuildCamera(o);
    default:
      return 1;
  }
}
