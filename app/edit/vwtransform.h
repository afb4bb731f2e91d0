// The numeric transform editor: the pending position, rotation, size,
// overall scale and centre offset of the one selected object, read from the
// settings dialog's pages (whole degrees and percent there, radians and
// factors here), the range check of the rotation, the per-axis limit
// switches and the one undoable edit that writes it all to the object at
// the current time.
//
// The dialog and its pages come later; their members live in gTrfPages,
// which the pages (and tests) fill, and the data exchange between the
// members and the controls goes through gTrfHooks.
//
// Rounding of the shown values: a field whose member still equals the
// value last shown (the value it held when the pages loaded themselves and
// called TrfCommitValues with validate 0) is not written back: the object
// keeps its exact value, so an Apply without edits moves nothing.
#pragma once

#include <cstdint>

#include "engine/matrix.h"
#include "engine/object.h"

// The pages' members.
struct TrfPageValues {
  float position[3];    // position page: world units
  int32_t rotation[3];  // rotation page: whole degrees, -360..360
  double size[3];       // size page: percent per axis
  double overall;       // size page: overall scale, percent
  float centre[3];      // centre page: world units
};
extern TrfPageValues gTrfPages;

// The editor's pages.
enum : int32_t { kTrfPagePosition = 0, kTrfPageRotation = 1, kTrfPageSize = 2, kTrfPageCentre = 3 };

// The controls TrfOnControl acts on.
enum : int32_t {
  kTrfControlApply = 3,
  kTrfControlPositionLimitX = 19,  // 19..21
  kTrfControlRotationLimitX = 22,  // 22..24
  kTrfControlScaleLimitX = 27,     // 27..29
};

// The undo kind and key state of the editor's edit.
enum : int16_t { kUndoTransformEdit = 9 };
enum : int32_t { kTrfEditKeyState = 0x200 };

struct TrfHooks {
  // The page's data exchange: toControls 1 shows the members in the
  // controls, 0 takes the members from them.  Unset: nothing (the members
  // are what they are).
  void (*exchange)(int32_t page, int32_t toControls);
  // Runs the settings dialog modally for the object (may be null) with the
  // main frame as parent; returns when it closed.  Unset: nothing runs.
  void (*runDialog)(SceneObject* object);
};
extern TrfHooks gTrfHooks;

// The pending state (tests, the dialog's pages).
struct TrfPending {
  Vec3 position;
  Vec3 rotation;  // radians
  Vec3 size;
  Vec3 scale;
  Vec3 centre;
  ObjectLimits limits[3];  // rotation, position, scale
};
const TrfPending* TrfGetPending();
// Back to the start state (tests).
void TrfReset();

// Opens the editor: runs the settings dialog modally for the first selected
// object, then registers TrfOnNotify with the hub (events 2, 4, 7, 11, 12,
// 14, 15, 16, 18, 8, 9, 3).
void TrfOpenRollup();
// The pending limits follow the single selected object; nothing while a
// scene is being read or without exactly one selected object.
void TrfShowSelection();
// Reads the four pages into the pending values; 1, or 0 when validate is 1
// and a rotation lies outside -360..360 (beep, the member set to the bound
// and shown, the components before it kept).
int32_t TrfCommitValues(int32_t validate);
// A control of the editor: 3 applies, 19-24 and 27-29 toggle a limit
// switch.  Nothing without a selected object.  1 when something was done.
int32_t TrfOnControl(int32_t control, int32_t kind, int32_t data, int32_t modifiers);
// Validates, commits and applies the pending values to the selected object
// as one edit of undo kind 9.  1 when applied, else 0.
int32_t TrfApply();
// Called by the Edit commands after they changed objects; nothing to do.
void TrfRequestRefresh();
// The open state the preferences keep for the editor: always 0.
int32_t TrfIsRollupOpen();
// The editor's listener on the hub: shows the selection; answers 0.
int32_t TrfOnNotify(int16_t event, void* data);
