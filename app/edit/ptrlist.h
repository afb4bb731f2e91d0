// PtrList: a growable array of slots in one handle, each free or holding a
// pointer.  A slot keeps its index while others are freed, so an index can
// serve as a stable identifier; a count of holes and a hint to the next free
// slot keep appends cheap.  The list never owns what it points to.
//
// Invariant: when holes is 0, the used slots are exactly 0..count-1.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"

enum : int32_t {
  kPtrListRange = 0x10000,  // index out of range or slot free
  kPtrListUsed = 0x20000,   // slot already used
  kPtrListNone = 0x30000,   // no list
};

struct PtrListSlot {
  int32_t used;
  void* pointer;
};

struct PtrListRecord {
  int32_t tag;
  int32_t holes;     // free slots below the highest used slot
  int32_t count;     // used slots
  int32_t capacity;
  int32_t hint;      // where the next append stores
  Handle data;       // capacity slots; null while the capacity is 0
};
typedef PtrListRecord* PtrList;

// The element function of walks and frees: (pointer, slot index, context,
// out stop flag) -> status.
typedef int32_t (*PtrListElementProc)(void* pointer, int32_t index, void* context,
                                      int32_t* stop);
// Non-zero on a match of (key, pointer).
typedef int32_t (*PtrListCompareProc)(void* key, void* pointer);

int32_t PtrListNew(PtrList* out, int32_t tag, int16_t capacity);
int32_t PtrListFree(PtrList* list, PtrListElementProc proc);
int32_t PtrListClear(PtrList list, PtrListElementProc proc);
int32_t PtrListAppend(PtrList list, void* pointer);
int32_t PtrListAppendIndex(PtrList list, void* pointer, int32_t* index);
// Stores into a free slot; an index equal to the capacity grows the list.
// A set above the count counts the free slots left below it as holes.
int32_t PtrListSet(PtrList list, int32_t index, void* pointer);
int32_t PtrListReplace(PtrList list, int32_t index, void* pointer);
// 0x10000 and null for an index outside the capacity or a free slot.
int32_t PtrListGet(PtrList list, int32_t index, void** out);
int32_t PtrListCount(PtrList list, int32_t* out);
int32_t PtrListFind(PtrList list, void* key, PtrListCompareProc compare, int32_t remove,
                    void** out, int32_t* index);
int32_t PtrListWalk(PtrList list, PtrListElementProc proc, void* context);
int32_t PtrListWalkFrom(PtrList list, int32_t start, PtrListElementProc proc, void* context);
int32_t PtrListDeleteRange(PtrList list, int32_t index, int32_t n);
int32_t PtrListInsertFree(PtrList list, int32_t index, int32_t n);
int32_t PtrListMove(PtrList list, int32_t from, int32_t to, int32_t n);
// Grows to hold at least `slots` (twice the capacity, 4 from none, or the
// request plus 2 when that is still short).  0 or the handle status.
int32_t PtrListGrow(PtrList list, int32_t slots);
