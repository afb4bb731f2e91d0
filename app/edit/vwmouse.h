// A mouse press in a scene view: double clicks open an object's dialog, the
// creation tools make objects at the clicked place, the camera tools go to
// the camera controls, and the other tools pick the object under the point
// and manipulate it.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

struct GrafPort;
struct SceneObject;

// Undo kind of an object made by a creation tool.
enum : int16_t { kUndoCreateByTool = 12 };

// Tool numbers of the tool palette.
enum : int16_t {
  kToolText = 7,
  kToolExtrude = 8,
  kToolLathe = 9,
  kToolCameraFirst = 10,
  kToolCameraLast = 13,
  kToolLight = 14,
};

// The press: kind 0 (a press), its point in the view window and the
// modifiers held (1 Shift, 4 Alt, 8 Ctrl).
struct VwMouseEvent {
  int16_t kind;
  int16_t h;
  int16_t v;
  int32_t modifiers;
};

// The calls a press makes into the shell and the dialogs.  Unset answers in
// brackets.
struct VwMouseHooks {
  // The object under the point (null); the faces of the object's handle box
  // the point meets (0, faces untouched).
  SceneObject* (*pickObjectAt)(int16_t h, int16_t v, uint8_t option);
  int32_t (*pickObjectHandle)(int16_t h, int16_t v, SceneObject* object, int16_t* faces);
  // The light dialog on the object (0, nothing).
  int32_t (*lightDialog)(SceneObject* object);
  // The object information dialog (0, nothing).
  int32_t (*objectInfoDialog)(SceneObject* object);
  // The text object dialog: a new text object, or null (null).
  SceneObject* (*createTextObject)();
  // The camera view's controls (nothing) and the camera drag of tools
  // 10..13 (nothing).
  void (*cameraControl)(GrafPort* window, int32_t first, int32_t second, int32_t kind, int32_t third);
  void (*cameraDrag)(const VwMouseEvent* event, int16_t tool, int16_t axes);
  // The tool palette's current tool (TbGetCurrentTool) and its reset after
  // use (TbResetToolAfterUse).
  int16_t (*currentTool)();
  void (*resetTool)();
  // Marks the current document modified (DocMarkModified).
  void (*markModified)();
};
extern VwMouseHooks gVwMouseHooks;

// The press (second flag 1 for a double click; a control part goes to the
// camera controls).
void VwMouseDown(const VwMouseEvent* event, int32_t secondFlag, int32_t controlPart);
// The point in the square of the view's larger side centred on the view: x
// 0..1 left to right, y 0..1 bottom to top.
void VwPointToUnitSquare(int32_t h, int32_t v, const RECT* view, float* x, float* y);
// A new object of the type at depth 9 under the unit-square point, size 1;
// null on failure.
SceneObject* ObjCreateAtPoint(int16_t type, float x, float y);
// Moves the object under the point and announces it.
void ObjPlaceAtPoint(SceneObject* object, float x, float y);
// Creates, names, selects and (while the button is down) sizes a new object
// of a creation tool; null on failure (nothing left behind).
SceneObject* ObjCreateByTool(int16_t tool, float x, float y, const VwMouseEvent* event);
void ObjSetPosition(SceneObject* object, float x, float y, float z);
void ObjSetSize(SceneObject* object, float x, float y, float z);
void ObjSetUniformScale(SceneObject* object, float s);
// The pick-selection switch: set after a lathe object was made, so that the
// next double click takes the first selected object.
int32_t VwPickSelectionSwitch();
