// What the ray tracer needs of the interaction, the views, the tool palette
// and the editing layer, which sit above the renderer.  The interaction
// fills the table when it starts (EditInstallRayHooks); every hook left
// unset gives the "nothing done" answer written beside it, so the renderer
// and its tests run without the application.
#pragma once

#include <cstdint>

struct HitRecord;
struct View3D;

struct RndRayHooks {
  // --- pick-ray state of the interaction ------------------------------------
  // Records the pixel size (columns, rows) of the view for which rays are
  // made.  Unset: nothing.
  void (*setDragOrigin)(int16_t columns, int16_t rows);
  // Prepares the ray camera for the recorded size and carries it into every
  // object (RndSetupRayCamera and RndTransformCameraToObjects).  Unset:
  // the renderer does both itself with the last size it was given.
  void (*computeDragStep)();
  // Sets the pick-ray mode (and the renderer's box-picking switch with it).
  // Unset: only the box-picking switch is set.
  void (*setPickRays)(int32_t on);
  // 1 while the pick-ray mode is on.  Unset: 0.
  int32_t (*getPickRays)();
  // Sets the pick point (row v, column h) the culling rectangles are tested
  // against.  Unset: the renderer keeps the point itself.
  void (*setDragMode)(int16_t v, int16_t h);
  // The pick point, packed h high and v low.  Unset: the renderer's own.
  int32_t (*getPickPoint)();
  // Sets the record-all-hits switch.  Unset: nothing.
  void (*setConstraint)(int32_t on);
  // 1 while every hit of a pick is recorded.  Unset: 0.
  int32_t (*recordAllHits)();

  // --- tool palette, views, frames, cursors -----------------------------------
  // Takes a hit found by a pick while all hits are recorded.  Unset: nothing.
  void (*recordRayHit)(const HitRecord* hit);
  // The status-line progress of a view's drawing.  Unset: nothing.
  void (*progressBegin)();
  void (*renderProgress)(float fraction);
  // The view record of the main frame's first scene view.  Unset: null.
  View3D* (*viewPane1)();
  // Unset: the cursor stays.
  void (*setBusyCursor)();
  void (*setArrowCursor)();
  // 1 when a message is waiting in the queue (not removed).  Unset: 0.
  int32_t (*messageWaiting)();
};
extern RndRayHooks gRndRayHooks;

// The calls through the table, with the unset answers.
void RndHookSetDragOrigin(int16_t columns, int16_t rows);
void RndHookComputeDragStep();
void RndHookSetPickRays(int32_t on);
int32_t RndHookGetPickRays();
void RndHookSetDragMode(int16_t v, int16_t h);
int32_t RndHookGetPickPoint();
int32_t RndHookRecordAllHits();
void RndHookRecordRayHit(const HitRecord* hit);
void RndHookProgressBegin();
void RndHookRenderProgress(float fraction);
View3D* RndHookViewPane1();
void RndHookBusyCursor();
void RndHookArrowCursor();
int32_t RndHookMessageWaiting();
