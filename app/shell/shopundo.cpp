// The workshop's undo stack of whole shape copies and the edit bracket.
#include "app/shell/shopundo.h"

#include <cstdlib>
#include <new>

#include "app/shell/shophooks.h"
#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "app/shell/shoptools.h"
#include "app/shell/shopwin.h"
#include "mac/memory.h"

// Keeps the undo history as whole copies of the five working shapes, so any edit is reverted by
// copying shapes back. ShopUndoBegin copies the working shapes into gSnapshot before an edit
// changes them, and ShopUndoCommit then copies that snapshot into a stack slot. Undo moves current
// down towards -1 while last stays, which leaves the steps above current for Redo. The snapshot
// and the top state are shared by all stacks, so one bracket must end before another stack's
// begins.
int16_t ShopUndoDirection = 1;

namespace {

ShopShape* gSnapshot[5] = {};
ShopShape* gTopState[5] = {};
int32_t gLastLabel = 0;
bool gPending = false;

void CopyWorkingInto(ShopShape* const dst[5]) {
  ShopShape* w[5];
  ShopWorkingShapes(w);
  for (int i = 0; i < 5; ++i)
    if (dst[i] && w[i]) ShopShapeCopy(dst[i], w[i]);
}

// The indexes follow the order ShopWorkingShapes fills; a change there must be matched here, or
// shapes land in the wrong role.
void RestoreFrom(ShopShape* const src[5]) {
  ShopSetProfilePair(src[0], src[1]);
  ShopSetSecondPair(src[2], src[3]);
  ShopSetSectionShape(src[4]);
}

// The loop goes on after a failure so that each slot holds a shape or null, which lets the caller
// pass a partly made set to FreeFive.
bool MakeFive(ShopShape* out[5]) {
  bool ok = true;
  for (int i = 0; i < 5; ++i) {
    out[i] = ShopShapeNew();
    if (!out[i]) ok = false;
  }
  return ok;
}

void FreeFive(ShopShape* s[5]) {
  for (int i = 0; i < 5; ++i) {
    ShopShapeFree(s[i]);
    s[i] = nullptr;
  }
}

}  // namespace

ShopUndoEntry* ShopUndoEntryNew() {
  Ptr p = nullptr;
  if (NewPtrClear((int32_t)sizeof(ShopUndoEntry), &p) != 0 || !p) return nullptr;
  ShopUndoEntry* e = reinterpret_cast<ShopUndoEntry*>(p);
  if (!MakeFive(e->shapes)) {
    ShopUndoEntryFree(e);
    return nullptr;
  }
  return e;
}

void ShopUndoEntryFree(ShopUndoEntry* entry) {
  if (!entry) return;
  FreeFive(entry->shapes);
  DisposePtr(reinterpret_cast<Ptr>(entry));
}

ShopUndoStack* ShopUndoStackNew(int32_t levels) {
  if (levels < 1) levels = 1;
  ShopUndoStack* s = new (std::nothrow) ShopUndoStack{};
  if (!s) return nullptr;
  s->steps = static_cast<ShopUndoEntry**>(std::calloc((size_t)levels, sizeof(ShopUndoEntry*)));
  if (!s->steps) {
    delete s;
    return nullptr;
  }
  // Entries that cannot be made are left out: the levels are the entries
  // made, packed from slot 0, so that no push ever lands in a missing one.
  int32_t made = 0;
  for (int32_t i = 0; i < levels; ++i) {
    ShopUndoEntry* e = ShopUndoEntryNew();
    if (e) s->steps[made++] = e;
  }
  s->levels = made;
  s->current = -1;
  s->last = -1;
  return s;
}

void ShopUndoStackFree(ShopUndoStack* stack) {
  if (!stack) return;
  for (int32_t i = 0; i < stack->levels; ++i) ShopUndoEntryFree(stack->steps[i]);
  std::free(stack->steps);
  delete stack;
}

void ShopUndoSaveState(ShopUndoStack* stack) {
  if (!stack) return;
  CopyWorkingInto(gSnapshot);
  stack->pending = 1;
}

void ShopUndoStep(ShopUndoStack* stack, int32_t label) {
  if (!stack) return;
  stack->pending = 0;
  if (stack->levels <= 0) return;  // no entry could be made: nothing recorded
  // A new step after an Undo gives up the steps above current. With last 4 and current 2, last
  // becomes 2 and the new step goes into slot 3, whose old content is overwritten.
  if (stack->current != stack->last) stack->last = stack->current;
  if (stack->last == stack->levels - 1) {
    // Every slot is in use: the oldest entry's shapes are reused for the
    // newest step, which is the same as freeing it and making a new one
    // but cannot fail.
    ShopUndoEntry* oldest = stack->steps[0];
    // With 3 levels and last 2, slots 1 and 2 move to 0 and 1, the oldest entry goes to slot 2,
    // and last drops to 1 so that the increment below returns it to 2.
    for (int32_t i = 0; i < stack->last; ++i) stack->steps[i] = stack->steps[i + 1];
    stack->steps[stack->last] = oldest;
    for (ShopShape* s : oldest->shapes) ShopShapeFreeNodes(s);
    oldest->label = 0;
    stack->dropped = 1;
    stack->last--;
  }
  stack->last++;
  stack->current = stack->last;
  ShopUndoEntry* e = stack->steps[stack->current];
  for (int i = 0; i < 5; ++i)
    if (e->shapes[i] && gSnapshot[i]) ShopShapeCopy(e->shapes[i], gSnapshot[i]);
  e->label = label;
}

void ShopUndoRestore(ShopUndoStack* stack, bool undo) {
  if (!stack) return;
  if (undo) {
    if (!ShopUndoCanUndo(stack)) return;
    // Only at the top do the working shapes hold the state after the newest edit. Saving again on
    // a later Undo would replace it with an older state.
    if (stack->current == stack->last) CopyWorkingInto(gTopState);
    RestoreFrom(stack->steps[stack->current]->shapes);
    stack->current--;
  } else {
    if (!ShopUndoCanRedo(stack)) return;
    // The state after edit k is entry k + 1, and the newest edit has no such entry. With last 2
    // and current 0, the first Redo sets current to 1 and restores entry 2; the second takes the
    // top state and sets current to 2.
    if (stack->last - stack->current == 1) {
      RestoreFrom(gTopState);
      stack->current++;
    } else {
      stack->current++;
      RestoreFrom(stack->steps[stack->current + 1]->shapes);
    }
  }
}

int32_t ShopUndoLabel(const ShopUndoStack* stack, bool undo) {
  if (!stack) return 0;
  const int32_t i = undo ? stack->current : stack->current + 1;
  if (i < 0 || i > stack->last || i >= stack->levels) return 0;
  return stack->steps[i]->label;
}

void ShopUndoRebase(ShopUndoStack* stack) {
  if (!stack) return;
  // Only the indexes are reset: the entries keep their nodes until later steps overwrite them.
  stack->current = -1;
  stack->last = -1;
  stack->dropped = 0;
}

bool ShopUndoCanUndo(const ShopUndoStack* stack) {
  return stack && stack->last != -1 && stack->current != -1;
}
bool ShopUndoCanRedo(const ShopUndoStack* stack) {
  // When every step has been undone, current is -1 and last is still 0 or more, so Redo stays
  // possible.
  return stack && stack->last != -1 && stack->last != stack->current;
}

bool ShopUndoInit() {
  // Freeing first lets a repeated start-up replace the ten shapes without leaking the former ones.
  ShopUndoShutdown();
  bool a = MakeFive(gSnapshot);
  bool b = MakeFive(gTopState);
  return a && b;
}

void ShopUndoShutdown() {
  FreeFive(gSnapshot);
  FreeFive(gTopState);
}

void ShopUndoEmptyShapes() {
  for (int i = 0; i < 5; ++i) {
    ShopShapeFreeNodes(gSnapshot[i]);
    ShopShapeFreeNodes(gTopState[i]);
  }
}

// --- The edit bracket --------------------------------------------------------------

void ShopUndoBegin() {
  gPending = true;
  ShopUndoSaveState(ShopHookUndoStack());
}

void ShopUndoCommit(int32_t label) {
  ShopUndoStep(ShopHookUndoStack(), label);
  gPending = false;
  gLastLabel = label;
  ShopSetModified(true);
}

void ShopUndoSetPending() {
  gPending = true;
  if (ShopUndoStack* s = ShopHookUndoStack()) s->pending = 1;
}

bool ShopUndoPending() { return gPending; }

int32_t ShopUndoLastLabel() { return gLastLabel; }
void BrgClearPending() { gLastLabel = 0; }

void ShopUndoApply() {
  ShopShape* current = ShopGetCurrentShape();
  // The setters copy the point-mode flag along with the nodes, so without this an Undo could
  // switch the editing mode back to that of the saved state.
  const uint32_t pointMode = current ? (current->flags & kShopShapePointMode) : 0u;
  ShopUndoRestore(ShopHookUndoStack(), ShopUndoDirection != 0);
  if (current) current->flags = (current->flags & ~kShopShapePointMode) | pointMode;
  ShopUpdateWindow();
}

void ShopRefreshAll() {
  // The restore comes first because the preview is rebuilt from the restored shapes.
  ShopUndoApply();
  ShopInvalidateWindows();
  ShopRebuildPreview();
  ShopInvalidate3DView();
}
