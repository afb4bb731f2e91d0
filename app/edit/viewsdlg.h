// What lies behind the views dialog: loading a view's eye position and
// (for a camera view) its angles into the page's fields, writing them back
// as one undoable camera edit, and the pending state of the two view
// options (bit 16 of the view's flags on check box 1012, bit 17 on 1011).
//
// The dialog comes later; its page's members live in gViewsDlgPage, which
// the page (and tests) fill.
//
// Shown values are whole numbers rounded to nearest (halves away from
// zero).  A field whose member still equals the value last shown (at load,
// or as filled from a chosen bookmark) is not written back: the view keeps
// its exact value.
#pragma once

#include <cstdint>

struct View3D;
struct BkmEditRecord;

struct ViewsDlgPageValues {
  float eye[3];
  int32_t angles[3];      // whole degrees, camera views only
  int32_t anglesEnabled;  // 0: the page hides its angle controls
  int32_t checkA;         // check box 1012 (bit 16)
  int32_t checkB;         // check box 1011 (bit 17)
};
extern ViewsDlgPageValues gViewsDlgPage;

enum : int16_t { kUndoViewsDialog = 34 };
enum : int32_t {
  kViewsDlgCheckA = 1012,
  kViewsDlgCheckB = 1011,
  kViewsDlgToggleA = 7,
  kViewsDlgToggleB = 8,
  kViewsDlgWrite = 1,
  kViewsDlgQuery = 2,
};

struct ViewsDlgHooks {
  // Runs the views dialog modally for the view.  Unset: nothing.
  void (*runDialog)(View3D* view);
};
extern ViewsDlgHooks gViewsDlgHooks;

// Opens the views dialog (the selection is put aside meanwhile); 0.
int32_t ViewsDlgOpen(View3D* view);
// The edit record of the open dialog: the view, its camera as the old
// block, invalidate 1, key state 0x2200, the current time.  Nothing for no
// view.
void BkmBeginViewEdit(View3D* view);
void BkmEndViewEdit();
BkmEditRecord* ViewsDlgEditRecord();
void ViewsDlgLoadFields(View3D* view);
// The page's fields as they stand are what it shows (the dialog filled
// them from a chosen bookmark).
void ViewsDlgMarkShown();
// Writes the fields back with undo kind 34 when item is 1; 1 when item was 1.
int32_t ViewsDlgCommit(int32_t item, View3D* view);
void ViewsDlgSyncChecks(View3D* view);
// 7, 8 invert option A, B; 1 writes both into the view; 2 answers 128;
// others 0.
int32_t ViewsDlgToggleOption(View3D* view, int32_t code);
// The pending options (tests).
int32_t ViewsDlgOptionA();
int32_t ViewsDlgOptionB();
// The view takes the standard bookmark of the kind (1 top, 2 front, 3
// right, ...) as choosing it in the dialog's bookmark list and applying
// does: one undoable change of kind 34.  1 when done, 0 without a camera
// view (an axis view's kind names its orientation, and the dialog offers
// bookmarks to camera views only) or without a standard bookmark of the kind.
int32_t ViewsDlgApplyStandard(View3D* view, int16_t kind);
