// Moving, turning and scaling objects with the mouse: the drag loop with its
// inverting feedback in every view, one step of a drag on the transform,
// duplication with Ctrl, the undo of the result, the links mesh of a
// subtree, the axis cross and aiming one object at another.
#pragma once

#include <cstdint>

#include "engine/matrix.h"
#include "engine/vector.h"

struct Mesh;
struct SceneObject;
struct View3D;

// Manipulation modes (the tool numbers 0..6).
enum : int16_t {
  kManipMovePlane = 0,   // in the camera's picture plane
  kManipMoveGround = 1,  // in the camera's ground plane
  kManipTurnX = 2,
  kManipTurnY = 3,
  kManipTurnZ = 4,
  kManipScale = 5,  // uniform scale
  kManipSize = 6,   // size along the chosen axes
};
// Kinds of step.
enum : int16_t {
  kStepPosition = 0,
  kStepRotation = 1,
  kStepSize = 2,
  kStepScale = 3,
  kStepCentre = 4,
};
// Axis flags of a handle face.
enum : int16_t { kManipAxisX = 1, kManipAxisY = 2, kManipAxisZ = 4, kManipAxisAll = 7 };

enum : int32_t {
  kManipStartPixels = 4,        // |dx| + |dy| before a drag starts
  kManipLinksMaxVertices = 100,
  kManipLinksMaxLines = 50,
  kTxtManipNoTarget = 0,
  kTxtDupCamera = 247,
  kTxtDupHoldsCamera = 249,
};
constexpr float kManipRadPerPixel = 0.017453292f;
constexpr float kManipFactorPerPixel = 0.01f;
constexpr float kManipMinScale = 0.1f;
constexpr float kManipCrossReach = 0.1f;
constexpr float kManipAimLength = 100000.0f;

// The press of a drag: its point in the view window and the modifiers held
// (1 Shift, 4 Alt, 8 Ctrl as TbTestModifier).
struct VwDragPress {
  int16_t h;
  int16_t v;
  int32_t modifiers;
};
enum : int32_t { kVwModShift = 1, kVwModAlt = 4, kVwModCtrl = 8 };

// How the drag loop reads the mouse.  Unset: GetMouse and StillDown.  Tests
// script a path of points through these.
struct VwDragHooks {
  void (*getMouse)(int16_t* h, int16_t* v);
  int32_t (*stillDown)();
  // Each step's new position, rotation or size shown by the numeric
  // transform editor (the kind of step says which).  Unset: nothing.
  void (*showStep)(SceneObject* object, int16_t stepKind);
  // The warning of a refused drag or duplicate.  Unset: TbErrorBox.
  void (*warning)(int32_t number);
};
extern VwDragHooks gVwDragHooks;

// The whole manipulation: duplication with Ctrl, the drag, and the undo of
// the result (kinds 16 move, 18 rotate, 19 scale, 17 size; 20, 22, 23, 21
// for a duplicate, whose one undo removes it).  The object changed, or null
// when nothing moved or the duplicate was refused.
SceneObject* VwManipulate(SceneObject* object, const VwDragPress* press, int16_t mode, int16_t axes);
// The object a mode really moves: a child with all three position (modes
// 0, 1) or rotation (2-4) lock bits set gives way to its parent; null when
// none is left.
SceneObject* VwManipTarget(SceneObject* object, int16_t mode);
// The drag loop; the object that was changed, or null when nothing moved.
SceneObject* VwManipDrag(SceneObject* object, const VwDragPress* press, int16_t mode, int16_t axes);
// One step (dx right positive, dy up positive).
void VwManipApply(SceneObject* object, int16_t mode, int16_t stepKind, float dx, float dy, const Vec3* horizontal,
                  const Vec3* vertical, const Vec3* axis, int16_t axes, const Vec3* savedAngles);
// The keyboard's move of the selected object: (dx right, dy up) pixels in
// the picture plane of `view` (null: the current view; another view becomes
// the current one, as a press in it would make it), with the Move tool's
// locks, limits and undo.  The step joins the Move that the undo list's
// head records for the object with `extend` (a held key) and also when the
// last nudge made or joined that head and the undo lists have not changed
// since: a run of nudges is one undo.  0 without a selection (nothing
// done), else 1.
int32_t VwNudgeSelection(View3D* view, float dx, float dy, int32_t extend);
// The undo kind of a mode (the duplicate's with `copy`).
int16_t VwManipUndoKind(int16_t mode, int32_t copy);
// World units per pixel of mouse motion at the object, in the current view.
float VwUnitsPerPixel(SceneObject* object);
void VwMoveAxes(Vec3* horizontal, Vec3* vertical, SceneObject* object, int16_t mode, int16_t axes);
void VwTurnAxis(Vec3* axis, SceneObject* object, int16_t mode, int16_t axes);

// The links mesh of the subtree from the first child (at most 100 vertices,
// 50 lines), in the frame of the child's parent: with `links` a line from
// each object to its parent, with `axisSegments` a line (0,0,1)-(0,0,-1)
// of each object.  Null when memory is short.
Mesh* VwLinksMesh(SceneObject* firstChild, int32_t links, int32_t axisSegments);
void VwFreeLinksMesh(Mesh** mesh);
// The axis cross: 9 points, 5 lines.
Mesh* VwNewCrossMesh();
void VwUpdateCross(Mesh* mesh, const ObjectTransform* transform);
void VwCrossAimLine(Mesh* mesh, int32_t on);
void VwFreeCrossMesh(Mesh** mesh);

// Turns the object so that its local -z axis points at the target's centre
// and its local y leans to the world's up; 1, or 0 when the centres
// coincide (nothing changed).
int32_t ObjAimAt(SceneObject* object, SceneObject* target);
