// The selection list: a handle holding the flag word, the count, the
// capacity and the selected objects in the order of selection.

#include "engine/selection.h"

#include "mac/memory.h"

namespace {
struct SelectionRecord {
  int32_t flags;
  int32_t count;
  int32_t capacity;
  SceneObject* objects[1];  // capacity entries
};
typedef SelectionRecord** Selection;

// Null while nothing is selected: the two select calls make the handle on demand and
// EngClearSelection drops it.
Selection gSelection = nullptr;

// The record declares one entry but is allocated for capacity entries. With 8-byte pointers the
// array starts at 16, so 20 entries take 16 + 160 = 176 bytes.
int32_t HandleBytes(int32_t capacity) {
  return (int32_t)(offsetof(SelectionRecord, objects) + (size_t)capacity * sizeof(SceneObject*));
}

EngStatus MakeSelection() {
  if (gSelection) return kEngOK;
  Handle h = nullptr;
  OSErr err = NewHandleClear(HandleBytes(kSelectionGrowth), &h);
  if (err != noErr) return err;
  // The block comes back cleared, so flags and count are already 0.
  gSelection = (Selection)h;
  (*gSelection)->capacity = kSelectionGrowth;
  return kEngOK;
}
}  // namespace

EngStatus EngSelectObject(SceneObject* o) {
  EngStatus st = MakeSelection();
  if (st != kEngOK) return st;
  SelectionRecord* r = *gSelection;
  if (r->count >= r->capacity) {
    // Keeps the byte size computed by HandleBytes within a signed 32-bit number.
    if (r->capacity > 0x7FFFFFF) return kEngOutOfMemory;
    OSErr err = SetHandleSize((Handle)gSelection, HandleBytes(r->capacity + kSelectionGrowth));
    if (err != noErr) return err;
    // Resizing may move the block, so the old pointer is stale. The capacity is raised only once
    // the resize has succeeded.
    r = *gSelection;
    r->capacity += kSelectionGrowth;
  }
  r->objects[r->count++] = o;
  EngBroadcast(kNtfSelectObject, o);
  return kEngOK;
}

int32_t EngSelectWholeScene() {
  EngStatus st = MakeSelection();
  if (st != kEngOK) return st;
  (*gSelection)->flags |= kSelectionWholeScene;
  (*gSelection)->count = 0;
  // The object list is emptied first, so listeners find the flag set and a count of 0.
  return EngBroadcast(kNtfSelectScene, nullptr);
}

int32_t EngSelectionFlags() { return gSelection ? (*gSelection)->flags : 0; }

void EngNotifySelection(void* data) {
  if (gSelection) EngBroadcast(kNtfSelectionChanged, data);
}

void EngClearSelection() {
  if (!gSelection) return;
  DisposeHandle((Handle)gSelection);
  // Cleared before the broadcast, so that listeners already see an empty selection.
  gSelection = nullptr;
  EngBroadcast(kNtfSelectionCleared, nullptr);
}

SceneObject* EngGetSelected(int32_t index) {
  // Indices count from 1: with three objects, 1 to 3 are valid and 0 or 4 gives null.
  if (!gSelection || index < 1 || index > (*gSelection)->count) return nullptr;
  return (*gSelection)->objects[index - 1];
}

int32_t EngForEachSelected(EngSelectionProc callback, void* user) {
  if (!gSelection || !callback) return 0;
  int16_t control = 0;
  // The handle and the count are read afresh on each pass because the callback may change or clear
  // the selection.
  for (int32_t i = 0; gSelection && i < (*gSelection)->count; ++i) {
    int32_t r = callback((*gSelection)->objects[i], user, &control);
    if (r) return r;
    if (control == 2) break;
  }
  return 0;
}

int32_t EngIsSelected(const SceneObject* o) {
  if (!gSelection) return 0;
  for (int32_t i = 0; i < (*gSelection)->count; ++i) {
    if ((*gSelection)->objects[i] == o) return 1;
  }
  return 0;
}

int32_t EngSelectionCount() { return gSelection ? (*gSelection)->count : 0; }
int32_t EngSelectionCapacity() { return gSelection ? (*gSelection)->capacity : 0; }
