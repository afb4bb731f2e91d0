// The growable slot list.
#include "app/edit/ptrlist.h"

#include <cstdint>
#include <cstring>

#include "mac/memory.h"

namespace {

// The pointer is good until the handle is resized, so callers fetch it again after PtrListGrow.
PtrListSlot* Slots(PtrList l) { return l->data ? (PtrListSlot*)*l->data : nullptr; }

// A full or empty-capacity list answers its capacity, which PtrListAppendIndex takes as the sign
// to grow.
int32_t LowestFree(PtrList l) {
  PtrListSlot* s = Slots(l);
  for (int32_t i = 0; i < l->capacity; ++i)
    if (!s[i].used) return i;
  return l->capacity;
}

// The free slots below the highest used slot.
int32_t CountHoles(PtrList l) {
  PtrListSlot* s = Slots(l);
  // With slots 0, 1 and 4 used, top is 4 and the holes are 2 and 3. An empty list leaves top at -1
  // and counts none.
  int32_t top = -1;
  for (int32_t i = l->capacity - 1; i >= 0; --i)
    if (s[i].used) {
      top = i;
      break;
    }
  int32_t holes = 0;
  for (int32_t i = 0; i < top; ++i)
    if (!s[i].used) ++holes;
  return holes;
}

void FreeSlot(PtrList l, int32_t i) {
  PtrListSlot* s = Slots(l);
  s[i].used = 0;
  --l->count;
  // Freeing the top slot counts as a hole too. That is harmless to the walks: a non-zero count
  // just makes them scan the whole capacity instead of stopping early.
  ++l->holes;
  if (l->hint > i) l->hint = i;
}

int32_t Walk(PtrList l, int32_t start, PtrListElementProc proc, void* context) {
  if (!l || !proc || !l->data) return 0;
  int32_t result = 0, stop = 0;
  // The lock keeps the slots in place while the element function runs.
  TbHandleLock(l->data);
  for (int32_t i = start < 0 ? 0 : start; i < l->capacity; ++i) {
    PtrListSlot* s = Slots(l);
    if (!s[i].used) {
      // Without holes the used slots end at count, so the first free slot there ends the walk.
      // Both fields are read afresh each round, so a slot freed by the element function raises
      // holes and the walk goes on.
      if (l->holes == 0 && i == l->count) break;
      continue;
    }
    result = proc(s[i].pointer, i, context, &stop);
    if (result != 0 || stop) break;
  }
  TbHandleUnlock(l->data);
  return result;
}

}  // namespace

int32_t PtrListGrow(PtrList l, int32_t slots) {
  if (!l) return kPtrListNone;
  if (slots <= l->capacity) return 0;
  // Computed in 64 bits so that doubling cannot overflow before the size check. From capacity 4, a
  // request for 5 gives 8 and one for 20 gives 22.
  int64_t want = l->capacity > 0 ? (int64_t)l->capacity * 2 : 4;
  if (want < slots) want = (int64_t)slots + 2;
  if (want * (int64_t)sizeof(PtrListSlot) > INT32_MAX) return memFailErr;
  const int32_t bytes = (int32_t)(want * (int64_t)sizeof(PtrListSlot));
  if (!l->data) {
    Handle h = nullptr;
    OSErr err = NewHandleClear(bytes, &h);
    if (err != noErr) return err;
    l->data = h;
  } else {
    OSErr err = SetHandleSize(l->data, bytes);
    if (err != noErr) return err;
    // Resizing does not clear the added bytes, and leftover data there could read as used slots.
    // The old capacity marks where they begin, so it is updated afterwards.
    std::memset(Slots(l) + l->capacity, 0, sizeof(PtrListSlot) * (size_t)(want - l->capacity));
  }
  l->capacity = (int32_t)want;
  return 0;
}

int32_t PtrListNew(PtrList* out, int32_t tag, int16_t capacity) {
  if (!out) return kPtrListNone;
  *out = nullptr;
  Ptr p = nullptr;
  OSErr err = NewPtrClear((int32_t)sizeof(PtrListRecord), &p);
  if (err != noErr) return err;
  PtrList l = (PtrList)p;
  l->tag = tag;
  // With no capacity asked for, data stays null and the first append allocates four slots.
  if (capacity > 0) {
    Handle h = nullptr;
    err = NewHandleClear((int32_t)(sizeof(PtrListSlot) * capacity), &h);
    if (err != noErr) {
      DisposePtr(p);
      return err;
    }
    l->data = h;
    l->capacity = capacity;
  }
  *out = l;
  return 0;
}

int32_t PtrListFree(PtrList* list, PtrListElementProc proc) {
  if (!list || !*list) return 0;
  PtrList l = *list;
  if (l->capacity > 0) {
    int32_t r = Walk(l, 0, proc, nullptr);
    // A non-zero answer from the element function cancels the free and leaves the list in place; a
    // null function skips the walk.
    if (r != 0) return r;
    DisposeHandle(l->data);
  }
  DisposePtr((Ptr)l);
  *list = nullptr;
  return 0;
}

int32_t PtrListClear(PtrList l, PtrListElementProc proc) {
  if (!l) return kPtrListNone;
  // The walk's answer is ignored: the slots are cleared even if it ended early. The capacity stays
  // for reuse.
  Walk(l, 0, proc, nullptr);
  if (l->data) std::memset(Slots(l), 0, sizeof(PtrListSlot) * (size_t)l->capacity);
  l->hint = l->count = l->holes = 0;
  return 0;
}

int32_t PtrListAppendIndex(PtrList l, void* pointer, int32_t* index) {
  if (index) *index = -1;
  if (!l) return kPtrListNone;
  int32_t i = l->hint;
  // The hint is taken only when it names a free slot.
  if (i < 0 || i > l->capacity || (i < l->capacity && Slots(l)[i].used)) i = LowestFree(l);
  if (i >= l->capacity) {
    int32_t err = PtrListGrow(l, i + 1);
    if (err != 0) return err;
  }
  PtrListSlot* s = Slots(l);
  s[i].used = 1;
  s[i].pointer = pointer;
  ++l->count;
  if (l->holes > 0) --l->holes;
  // With slots 0 to 3 of 4 used, freeing 1 sets the hint to 1. The next append fills it, holes
  // drops to 0 and the hint becomes 4, the capacity, so the append after that grows the list.
  l->hint = l->holes > 0 ? LowestFree(l) : l->count;
  if (index) *index = i;
  return 0;
}

int32_t PtrListAppend(PtrList l, void* pointer) { return PtrListAppendIndex(l, pointer, nullptr); }

int32_t PtrListSet(PtrList l, int32_t index, void* pointer) {
  if (!l) return kPtrListNone;
  if (index < 0 || index > l->capacity) return kPtrListRange;
  // One past the end is the furthest index that grows the list; beyond it the call answers
  // kPtrListRange.
  if (index == l->capacity) {
    int32_t err = PtrListGrow(l, index + 1);
    if (err != 0) return err;
  }
  PtrListSlot* s = Slots(l);
  if (s[index].used) return kPtrListUsed;
  // Compared before count goes up. With 0 and 1 used, setting 5 is above 2, so count becomes 3 and
  // slots 2, 3 and 4 become holes.
  const bool above = index > l->count;
  s[index].used = 1;
  s[index].pointer = pointer;
  ++l->count;
  // This may name a used slot when there are holes; PtrListAppendIndex checks it before use.
  l->hint = l->count;
  // Slots left free below a set above the count are holes now, or the
  // walks would stop at them and miss the new slot.
  if (above) l->holes = CountHoles(l);
  return 0;
}

int32_t PtrListReplace(PtrList l, int32_t index, void* pointer) {
  if (!l) return kPtrListNone;
  if (index < 0 || index >= l->capacity || !Slots(l)[index].used) return kPtrListRange;
  Slots(l)[index].pointer = pointer;
  return 0;
}

int32_t PtrListGet(PtrList l, int32_t index, void** out) {
  if (out) *out = nullptr;
  if (!l) return kPtrListNone;
  // Stored numbers reach this call: check them.
  if (index < 0 || index >= l->capacity || !Slots(l)[index].used) return kPtrListRange;
  if (out) *out = Slots(l)[index].pointer;
  return 0;
}

int32_t PtrListCount(PtrList l, int32_t* out) {
  if (out) *out = l ? l->count : 0;
  return 0;
}

// Finds the lowest matching slot, by pointer identity when compare is null. The status is 0 with
// or without a match, so index tells them apart: it stays -1 when nothing matched, while out can
// also be null for a stored null pointer.
int32_t PtrListFind(PtrList l, void* key, PtrListCompareProc compare, int32_t remove,
                    void** out, int32_t* index) {
  if (out) *out = nullptr;
  if (index) *index = -1;
  if (!l || l->count == 0 || !l->data) return 0;
  PtrListSlot* s = Slots(l);
  for (int32_t i = 0; i < l->capacity; ++i) {
    if (!s[i].used) {
      if (l->holes == 0 && i == l->count) return 0;
      continue;
    }
    bool match = compare ? compare(key, s[i].pointer) != 0 : s[i].pointer == key;
    if (!match) continue;
    if (out) *out = s[i].pointer;
    if (index) *index = i;
    if (remove) FreeSlot(l, i);
    return 0;
  }
  return 0;
}

int32_t PtrListWalk(PtrList l, PtrListElementProc proc, void* context) {
  return Walk(l, 0, proc, context);
}

int32_t PtrListWalkFrom(PtrList l, int32_t start, PtrListElementProc proc, void* context) {
  return Walk(l, start, proc, context);
}

int32_t PtrListDeleteRange(PtrList l, int32_t index, int32_t n) {
  if (!l) return kPtrListNone;
  if (index < 0 || index >= l->count || n <= 0) return 0;
  // Written as a subtraction so that a huge n cannot overflow index + n.
  if (n > l->count - index) n = l->count - index;
  PtrListSlot* s = Slots(l);
  // Works on slots 0..count-1, so it expects a list without holes. With count 6, index 1 and n 2,
  // slots 3 to 5 move to 1 to 3, count becomes 4 and slots 4 and 5 are cleared.
  std::memmove(s + index, s + index + n, sizeof(PtrListSlot) * (size_t)(l->count - index - n));
  l->count -= n;
  std::memset(s + l->count, 0, sizeof(PtrListSlot) * (size_t)n);
  l->hint = l->count;
  return 0;
}

int32_t PtrListInsertFree(PtrList l, int32_t index, int32_t n) {
  if (!l) return kPtrListNone;
  if (n <= 0 || index < 0 || index > l->count) return 0;
  if (l->capacity < l->count + n) {
    int32_t err = PtrListGrow(l, l->count + n);
    if (err != 0) return err;
  }
  PtrListSlot* s = Slots(l);
  std::memmove(s + index + n, s + index, sizeof(PtrListSlot) * (size_t)(l->count - index));
  // The opened slots are free, but count, holes and hint stay as they were. Fill them with
  // PtrListSet before walking the list, as a walk may stop at a free slot whose index equals
  // count.
  std::memset(s + index, 0, sizeof(PtrListSlot) * (size_t)n);
  return 0;
}

int32_t PtrListMove(PtrList l, int32_t from, int32_t to, int32_t n) {
  if (!l) return kPtrListNone;
  if (from == to || n <= 0) return 0;
  // Downwards the block ends up starting at `to`; upwards ending at `to`.
  const bool down = to < from;
  // The range of slots touched, hi excluded: moving 2 slots from 5 to 2 touches 2 to 6, and from 1
  // to 5 touches 1 to 5.
  const int32_t lo = down ? to : from;
  const int32_t hi = down ? from + n : to + 1;
  if (lo < 0 || hi > l->capacity) return kPtrListRange;
  PtrListSlot* s = Slots(l);
  for (int32_t k = 0; k < n; ++k) {
    if (down) {
      PtrListSlot saved = s[from + k];
      std::memmove(s + to + k + 1, s + to + k, sizeof(PtrListSlot) * (size_t)(from - to));
      s[to + k] = saved;
    } else {
      // Each round takes the slot at from, since the shift has brought the next one there. Moving
      // 2 from 1 to 5 in A B C D E F gives A C D E F B, then A D E F B C, so the block keeps its
      // order.
      PtrListSlot saved = s[from];
      std::memmove(s + from, s + from + 1, sizeof(PtrListSlot) * (size_t)(to - from));
      s[to] = saved;
    }
  }
  return 0;
}
