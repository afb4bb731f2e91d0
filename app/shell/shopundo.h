// The outline workshop's undo stack: whole copies of the five working
// shapes, one copy for the state before each edit.  Each Shop document owns
// one stack while the workshop is open on an object.  Every edit is
// bracketed by ShopUndoBegin and ShopUndoCommit; Undo and Redo go through
// ShopUndoApply.
//
// Entry k holds the state before edit k; the state after the newest edit is
// kept in the top state from the first Undo at the top onwards.  A slot
// whose entry could not be made is not a level: the stack keeps only the
// entries it made, and with none it records nothing.
#pragma once

#include <cstdint>

struct ShopShape;

struct ShopUndoEntry {
  int32_t label;         // string id of the edit's name
  ShopShape* shapes[5];  // the working shapes before the edit, in undo order
};

struct ShopUndoStack {
  ShopUndoEntry** steps;  // `levels` entries, made at construction
  int32_t current;        // the step Undo reverts next; -1 for none
  int32_t last;           // the newest step; -1 when empty
  int32_t levels;         // usable slots (the entries that could be made)
  int32_t pending;        // a state was saved and not yet pushed
  int32_t dropped;        // the oldest step was discarded to make room
};

// A stack of `levels` slots (1 for 0 or less); null when the record or the
// slot array cannot be had.  Entries that cannot be made are left out.
ShopUndoStack* ShopUndoStackNew(int32_t levels);
// Frees the entries, the slot array and the record.
void ShopUndoStackFree(ShopUndoStack* stack);
ShopUndoEntry* ShopUndoEntryNew();
void ShopUndoEntryFree(ShopUndoEntry* entry);

// Copies the working shapes into the snapshot; pending = 1.
void ShopUndoSaveState(ShopUndoStack* stack);
// Pushes the snapshot as a new step labelled `label`; pending = 0.
void ShopUndoStep(ShopUndoStack* stack, int32_t label);
// Undo (true) or redo (false) through the working shape setters.
void ShopUndoRestore(ShopUndoStack* stack, bool undo);
// The label Undo (Redo) would name; 0 when there is none.
int32_t ShopUndoLabel(const ShopUndoStack* stack, bool undo);
// Empties the history; the working shapes stay.
void ShopUndoRebase(ShopUndoStack* stack);
bool ShopUndoCanUndo(const ShopUndoStack* stack);
bool ShopUndoCanRedo(const ShopUndoStack* stack);

// The module's snapshot and top state (five shapes each), made at the
// workshop's start-up.  False when a shape cannot be made.
bool ShopUndoInit();
void ShopUndoShutdown();
// Empties the ten shapes (the workshop closes).
void ShopUndoEmptyShapes();

// --- The edit bracket --------------------------------------------------------------
// ShopUndoSaveState on the current document's stack (nothing without one);
// the pending switch is set.
void ShopUndoBegin();
// Pushes the step with its label (when a stack exists), records the label,
// clears the pending switch and marks the workshop modified.
void ShopUndoCommit(int32_t label);
// The pending switch: set before an edit is tried (ShopUndoSetPending) and
// cleared by a commit.  Kept also without a stack.
void ShopUndoSetPending();
bool ShopUndoPending();
// The label recorded by the last commit; BrgClearPending makes it 0.
int32_t ShopUndoLastLabel();
void BrgClearPending();
// The direction of the next apply: 1 undo, 0 redo (the view's commands set
// it).
extern int16_t ShopUndoDirection;
// Restores by ShopUndoDirection keeping the current shape's point-mode flag,
// then updates the toolbox.
void ShopUndoApply();
// ShopUndoApply, then every workshop window invalidated, the preview
// rebuilt and the 3D window invalidated.
void ShopRefreshAll();
