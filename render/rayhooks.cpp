// The calls up into the interaction and the views, with their unset answers.
#include "render/rayhooks.h"

#include "engine/tree.h"
#include "render/raycam.h"
#include "render/raycast.h"

// Static storage starts every pointer in the table at null, and each wrapper below tests its
// pointer at the time of the call, so a hook may be filled in late or cleared again.
RndRayHooks gRndRayHooks;

namespace {
// What the renderer keeps while no interaction is installed.
int16_t gColumns = 1, gRows = 1;
int32_t gPickPoint = 0;
}  // namespace

void RndHookSetDragOrigin(int16_t columns, int16_t rows) {
  // Kept even when a hook takes the size, since RndHookComputeDragStep falls back on these values
  // whenever its own hook is unset.
  gColumns = columns;
  gRows = rows;
  if (gRndRayHooks.setDragOrigin) gRndRayHooks.setDragOrigin(columns, rows);
}

void RndHookComputeDragStep() {
  if (gRndRayHooks.computeDragStep) {
    gRndRayHooks.computeDragStep();
    return;
  }
  // Rows go first here, the reverse of RndHookSetDragOrigin. The camera must be set up before the
  // next call carries it into the objects.
  RndSetupRayCamera(gRows, gColumns);
  RndTransformCameraToObjects(EngGetSceneRoot());
}

void RndHookSetPickRays(int32_t on) {
  if (gRndRayHooks.setPickRays) gRndRayHooks.setPickRays(on);
  else RndSetPickingRays((uint8_t)(on != 0));
}

int32_t RndHookGetPickRays() { return gRndRayHooks.getPickRays ? gRndRayHooks.getPickRays() : 0; }

void RndHookSetDragMode(int16_t v, int16_t h) {
  // Going through uint16_t stops a negative v from sign-extending over h: v = -1, h = 2 packs to
  // 0x0002FFFF.
  gPickPoint = (int32_t)(((uint32_t)(uint16_t)h << 16) | (uint16_t)v);
  if (gRndRayHooks.setDragMode) gRndRayHooks.setDragMode(v, h);
}

int32_t RndHookGetPickPoint() {
  // An installed getPickPoint takes precedence over the point stored by RndHookSetDragMode.
  return gRndRayHooks.getPickPoint ? gRndRayHooks.getPickPoint() : gPickPoint;
}

int32_t RndHookRecordAllHits() {
  return gRndRayHooks.recordAllHits ? gRndRayHooks.recordAllHits() : 0;
}

void RndHookRecordRayHit(const HitRecord* hit) {
  if (gRndRayHooks.recordRayHit) gRndRayHooks.recordRayHit(hit);
}

void RndHookProgressBegin() {
  if (gRndRayHooks.progressBegin) gRndRayHooks.progressBegin();
}

void RndHookRenderProgress(float fraction) {
  if (gRndRayHooks.renderProgress) gRndRayHooks.renderProgress(fraction);
}

View3D* RndHookViewPane1() { return gRndRayHooks.viewPane1 ? gRndRayHooks.viewPane1() : nullptr; }

void RndHookBusyCursor() {
  if (gRndRayHooks.setBusyCursor) gRndRayHooks.setBusyCursor();
}

void RndHookArrowCursor() {
  if (gRndRayHooks.setArrowCursor) gRndRayHooks.setArrowCursor();
}

int32_t RndHookMessageWaiting() {
  return gRndRayHooks.messageWaiting ? gRndRayHooks.messageWaiting() : 0;
}
