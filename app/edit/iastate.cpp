// The pick-ray settings of the interaction.
#include "app/edit/iastate.h"

#include "engine/tree.h"
#include "render/raycam.h"
#include "render/raycast.h"
#include "render/rayhooks.h"

namespace {
// The size and the pick point start at zero and both switches off; IaResetRayState puts back the
// same values.
int16_t gWidth = 0, gHeight = 0;
int16_t gPickV = 0, gPickH = 0;
int32_t gPickRays = 0;
int32_t gRecordHits = 0;
}  // namespace

void IaSetDragOrigin(int16_t width, int16_t height) {
  gWidth = width;
  gHeight = height;
}

void IaGetDragOrigin(int16_t* width, int16_t* height) {
  if (width) *width = gWidth;
  if (height) *height = gHeight;
}

void IaComputeDragStep() {
  // The height goes first here, the reverse of IaSetDragOrigin. The camera must be set up before
  // the next call copies it to the objects, or they would get the previous one.
  RndSetupRayCamera(gHeight, gWidth);
  RndTransformCameraToObjects(EngGetSceneRoot());
}

void IaSetPickRays(int32_t on) {
  gPickRays = on;
  // The comparison comes before the narrowing: a bare cast would turn 256 into 0, switching the
  // renderer off while gPickRays still reads as on.
  RndSetPickingRays((uint8_t)(on != 0));
}

int32_t IaGetPickRays() { return gPickRays; }

void IaSetDragMode(int16_t v, int16_t h) {
  gPickV = v;
  gPickH = h;
}

// Both halves pass through uint16_t so that a negative row cannot spread its sign into the column:
// v = -1, h = 2 gives 0x0002FFFF.
int32_t IaGetPickPoint() { return (int32_t)(((uint32_t)(uint16_t)gPickH << 16) | (uint16_t)gPickV); }

void IaSetConstraint(int32_t on) { gRecordHits = on; }
int32_t IaGetConstraint() { return gRecordHits; }

void IaResetRayState() {
  gWidth = gHeight = 0;
  gPickV = gPickH = 0;
  gPickRays = 0;
  gRecordHits = 0;
}

void EditInstallRayHooks() {
  gRndRayHooks.setDragOrigin = IaSetDragOrigin;
  gRndRayHooks.computeDragStep = IaComputeDragStep;
  gRndRayHooks.setPickRays = IaSetPickRays;
  gRndRayHooks.getPickRays = IaGetPickRays;
  gRndRayHooks.setDragMode = IaSetDragMode;
  gRndRayHooks.getPickPoint = IaGetPickPoint;
  gRndRayHooks.setConstraint = IaSetConstraint;
  gRndRayHooks.recordAllHits = IaGetConstraint;
}
