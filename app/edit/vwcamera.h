// Camera steps of a view: moving the camera along its own axes, turning it
// about them and zooming, one step per call; the view commands that run
// them with undo, the projection switch, the drawing-mode choice and the
// antialiasing switch of a camera view, the bookmark commands of the views
// dialog, the view window's keyboard shortcuts and the camera drag of
// tools 10..13.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"

struct DisplaySettings;
struct GrafPort;
struct MacRect;
struct SceneObject;
struct View3D;

// Step codes.
enum : int16_t {
  kVwStepLeft = 3,
  kVwStepRight = 4,
  kVwStepUp = 5,
  kVwStepDown = 6,
  kVwStepForward = 7,  // toward -z
  kVwStepBack = 8,
  kVwStepTurnYPlus = 9,
  kVwStepTurnYMinus = 10,
  kVwStepTurnXPlus = 11,
  kVwStepTurnXMinus = 12,
  kVwStepTurnZPlus = 13,
  kVwStepTurnZMinus = 14,
  kVwStepZoomIn = 15,
  kVwStepZoomOut = 16,
};

// View command codes beyond the steps.
enum : int32_t {
  kVwCmdToggleControls = 0,
  kVwCmdPerspective = 1,
  kVwCmdParallel = 2,
  kVwCmdTrack = 17,
};

// VwCameraControl kinds and VwSetModeChoice sub-kinds.
enum : int32_t {
  kVwControlModeChoice = 2,
  kVwControlViewCommand = 3,
  kVwControlBookmark = 4,
  kVwModeChoiceSet = 3,
  kVwModeChoiceAntialias = 4,
};

// Bookmark commands.
enum : int32_t { kVwBkmApply = 13, kVwBkmStore = 14, kVwBkmDelete = 15, kVwNoteBookmarkStore = 11 };

// Modifier bits of a step.
enum : int32_t { kVwCamAlt = 1, kVwCamCtrl = 2 };

struct VwCameraHooks {
  // Alt and Ctrl held (kVwCamAlt | kVwCamCtrl).  Unset: the keyboard state.
  int32_t (*modifiers)();
  // Tracks the mouse over the rectangle; 1 when released inside.  Unset:
  // TbTrackRect.
  int32_t (*trackRect)(const MacRect* rect);
  // The bookmark chosen in the views dialog goes to *out; 1 when one is
  // chosen.  Unset: 0.
  int32_t (*applySelectedBookmark)(View3D* view, DisplaySettings* out);
  // Stores the view as a bookmark under the dialog's text; 0 or an error.
  // Unset: an error.
  int32_t (*storeBookmarkFromDialog)(View3D* view);
  // Raises a note.  Unset: nothing.
  void (*note)(int32_t number);
  // The transform editor is told the camera object moved.  Unset: nothing.
  void (*transformChanged)(SceneObject* object);
  // Hides the selection marks.  Unset: nothing.
  void (*hideMarks)();
  // The preferences' render settings follow a camera view's drawing-mode
  // choice (quality word, mode, smooth flag) or its antialiasing switch
  // (on, factor).  Unset: nothing.
  void (*renderChoice)(int16_t quality, int16_t mode, int16_t smooth);
  void (*renderAntialias)(int32_t on, float factor);
  // The camera drag's mouse: a button (left or right) held, the mouse
  // position, and putting the cursor at a position.  Unset: the mouse
  // buttons' state, GetCursorPos and SetCursorPos.
  int32_t (*buttonDown)();
  void (*mousePosition)(int32_t* h, int32_t* v);
  void (*setMousePosition)(int32_t h, int32_t v);
};
extern VwCameraHooks gVwCameraHooks;

// The step code the next VwCameraDragStep performs.
void VwSetStepCode(int16_t code);
int16_t VwGetStepCode();

// The step sizes of the view with the given modifiers.
struct VwStepSizes {
  float move;
  float turn;
  float zoom;  // a factor for a perspective camera, an amount for a parallel one
};
VwStepSizes VwComputeStepSizes(const View3D* view, int32_t modifiers);

// One step of the current code on the head of the view list; the redraw's
// answer, or the mode-flag test while a view is being drawn.
int32_t VwCameraDragStep();
// One step on the view: made the head of the list for the step, the
// list's order put back after.  VwCameraDragStep's answer.
int32_t VwStepOnView(View3D* view);
// The camera object's outline in every other view (feedback pictures).
void VwCameraOutline(View3D* cameraView);
// A view command (codes 0..17); 1 when the projection switched.
int32_t VwDoViewCommand(View3D* view, int32_t code, int32_t spare, const MacRect* rect);
// The actions of the first camera view of the list.
void VwCameraControl(GrafPort* window, int32_t first, int32_t second, int32_t kind, int32_t third);
// The drawing-mode choice (3) and antialiasing toggle (4) of a camera view;
// 1 when done, 0 for other views and sub-kinds.
int32_t VwSetModeChoice(View3D* view, int32_t subKind, int32_t value, const MacRect* rect);
// The view's mode-choice word (0 before any choice).
int32_t VwGetModeChoice(const View3D* view);
// The bookmark commands 13, 14, 15; 1 when handled, 0 when applying failed.
int32_t VwBookmarkCommand(View3D* view, int32_t command);
// Sets the view's drawing mode (hides the marks, invalidates); the old mode.
int32_t VwSetDrawMode(View3D* view, int32_t mode);
// The shortcuts of a view's window (`view`; null: the current view): with Alt,
// "W" takes every view's rectangle from its window again and invalidates
// it, and "1" or "P", "2" or "R", "3" or "N", "4" or "B" select control
// state 1 to 4 of a camera view (VwSetControlState); Backspace or Delete
// deletes the selection; the arrow keys without Ctrl move the selected
// object in the view's picture plane (VwNudgeSelection) by
// kVwNudgePixels, kVwNudgeLargePixels with Shift; a run of nudges with
// nothing done between (a held key's repeats, or presses one after the
// other) is one Move to undo.  1 when handled (every key with Alt; an arrow
// only with a selection).
enum : int32_t { kVwKeyShift = 1, kVwKeyCtrl = 2, kVwKeyRepeat = 4 };
constexpr float kVwNudgePixels = 1.0f;
constexpr float kVwNudgeLargePixels = 10.0f;
int32_t VwKeyCommand(int32_t key, int32_t alt, View3D* view = nullptr, int32_t keyFlags = 0);
// The control state (1 to 4) a key selects with Alt; 0 for other keys.
int32_t VwControlStateKey(int32_t key);
// A camera view's control state, kept in its controls word (0 while its
// controls are hidden): a new state marks the document modified and
// invalidates the view; 1 then.  0 for another view kind, a state outside
// 1..4 or the state it already has.
int32_t VwSetControlState(View3D* view, int32_t state);
// The camera drag of tools 10..13 with the cursor hidden: tool 10 pans,
// 11 dollies (after more than 2 pixels of motion; the cursor is put back
// on the start point after each poll, offsets of 5 pixels or less count
// as none), 12 and 13 zoom in and out by one step per poll while a button
// is held.  The press point (h, v) is in the mouse's coordinates.
void VwToolCameraDrag(int32_t h, int32_t v, int32_t tool);
