// Intrusive chains and rings over plain records and handles, and PtrStack.
#include "mac/lists.h"

#include <cstring>

#include "mac/memory.h"
#include "mac/strings.h"

namespace {

// Chains and rings keep their links in the first bytes of the caller's own records or data blocks,
// so linking and unlinking allocate nothing. Searching chain calls walk the address of a link
// instead of a node, so the head variable and a next field are changed by the same code. Each ring
// kind has one insertion routine behind its two insert calls, and both sorts share one template. A
// PtrStack must go through TbStackInit first; it allocates on push, and its marks are counts kept
// in a second PtrStack.
struct Link {
  Link* next;
  // Touched by the ring calls only, so a chain record may hold its own data from here on.
  Link* previous;
};

Link* L(void* node) { return (Link*)node; }
Link** HeadOf(void* head) { return (Link**)head; }

// Links of a handle's data block.
Handle& HNext(Handle h) { return ((Handle*)*h)[0]; }
Handle& HPrev(Handle h) { return ((Handle*)*h)[1]; }
Handle* HHeadOf(void* head) { return (Handle*)head; }
// The name starts at the same byte as the link HPrev returns, so one block cannot serve the name
// calls and a double chain or handle ring at once.
ConstStr255Param HName(Handle h) { return (ConstStr255Param)(*h + kTbHListNameOffset); }

// The insertion sort shared by both chain kinds, over next accessors.
template <typename Node, typename Next, typename Compare>
void InsertionSort(Node* head, Next next, Compare compare) {
  if (!*head) return;
  Node before = *head;  // the node in front of the one taken
  Node node = next(before);
  while (node) {
    Node following = next(node);
    if (compare(node, *head) < 0) {
      next(before) = following;
      next(node) = *head;
      *head = node;
    } else {
      Node p = *head;
      Node e = next(p);
      // The sorted part ends where node begins, so reaching node means it is already in place.
      while (e != node && compare(node, e) > 0) {
        p = e;
        e = next(e);
      }
      if (e == node) {
        before = node;
      } else {
        // Node is cut out before it is linked in again; before stays the last sorted node.
        next(before) = following;
        next(node) = e;
        next(p) = node;
      }
    }
    node = following;
  }
}

}  // namespace

// --- pointer chain ---------------------------------------------------------

void TbListPush(void* head, void* node) {
  if (!head || !node) return;
  L(node)->next = *HeadOf(head);
  *HeadOf(head) = L(node);
}

void TbListAppend(void* head, void* node) {
  if (!head || !node) return;
  Link** link = HeadOf(head);
  while (*link) link = &(*link)->next;
  *link = L(node);
}

void TbListRemove(void* head, void* node) {
  if (!head || !node) return;
  // Stops on the link that holds the node, so removing the first node needs no separate case.
  Link** link = HeadOf(head);
  while (*link && *link != L(node)) link = &(*link)->next;
  if (!*link) return;
  *link = L(node)->next;
  L(node)->next = nullptr;
}

void TbListSort(void* head, TbListCompareProc compare) {
  if (!head || !compare) return;
  InsertionSort(
      HeadOf(head), [](Link* n) -> Link*& { return n->next; },
      [compare](Link* a, Link* b) { return compare(a, b); });
}

// --- pointer ring ----------------------------------------------------------

void TbRingFixNeighbours(void* node) {
  if (!node) return;
  // Both links must be set already; a ring has no null ends.
  L(node)->previous->next = L(node);
  L(node)->next->previous = L(node);
}

void TbRingLink(void* node, void* previous, void* next) {
  if (!node || !previous || !next) return;
  L(node)->previous = L(previous);
  L(node)->next = L(next);
  TbRingFixNeighbours(node);
}

static void RingInsert(void* head, void* node, bool becomeHead) {
  if (!head || !node) return;
  Link* first = *HeadOf(head);
  if (!first) {
    L(node)->next = L(node)->previous = L(node);
    *HeadOf(head) = L(node);
    return;
  }
  // Between the last and the first node is both the front and the end of a ring. Adding C to A, B
  // gives A, B, C with the head kept, or C, A, B with the head moved to C.
  TbRingLink(node, first->previous, first);
  if (becomeHead) *HeadOf(head) = L(node);
}

void TbRingPushFront(void* head, void* node) { RingInsert(head, node, true); }
void TbRingAppend(void* head, void* node) { RingInsert(head, node, false); }

void TbRingRemove(void* head, void* node) {
  if (!head || !node) return;
  Link* n = L(node);
  // Removal clears both links, so removing the same node twice stops here.
  if (!n->next || !n->previous) return;
  if (n->next == n) {
    if (*HeadOf(head) == n) *HeadOf(head) = nullptr;
  } else {
    n->previous->next = n->next;
    n->next->previous = n->previous;
    if (*HeadOf(head) == n) *HeadOf(head) = n->next;
  }
  n->next = n->previous = nullptr;
}

// --- handle chain ----------------------------------------------------------

void TbHListPush(void* head, Handle h) {
  if (!head || !h) return;
  HNext(h) = *HHeadOf(head);
  *HHeadOf(head) = h;
}

void TbHListAppend(void* head, Handle h) {
  if (!head || !h) return;
  Handle* link = HHeadOf(head);
  while (*link) link = &HNext(*link);
  *link = h;
}

Ptr TbHListRemove(void* head, Handle h) {
  if (!head || !h) return nullptr;
  Handle* link = HHeadOf(head);
  while (*link && *link != h) link = &HNext(*link);
  if (*link) *link = HNext(h);
  HNext(h) = nullptr;
  return *h;
}

// The chain must already be in RelString order, since the walk stops at the first name that sorts
// later.
void TbHListInsertSorted(void* head, Handle h) {
  if (!head || !h) return;
  Handle* link = HHeadOf(head);
  while (*link && RelString(HName(h), HName(*link)) != -1) link = &HNext(*link);
  HNext(h) = *link;
  *link = h;
}

void TbHListInsertAfter(void* head, Handle h, Handle after) {
  if (!head || !h) return;
  if (!after) {
    TbHListAppend(head, h);
    return;
  }
  // The marker is no real handle, so it is handled before anything could follow it.
  if (after == kTbHListFront) {
    TbHListPush(head, h);
    return;
  }
  for (Handle e = *HHeadOf(head); e; e = HNext(e)) {
    if (e == after) {
      HNext(h) = HNext(after);
      HNext(after) = h;
      return;
    }
  }
}

Handle TbHListDuplicate(Handle first, uint16_t blockSize) {
  if (!first || blockSize < sizeof(Handle)) return nullptr;
  Handle copies = nullptr;
  Handle* link = &copies;
  for (Handle h = first; h; h = HNext(h)) {
    Handle copy = nullptr;
    if (NewHandleClear(blockSize, &copy) != noErr) {
      TbHListDisposeAll(copies);
      return nullptr;
    }
    int32_t size = TbHandleSize(h);
    std::memcpy(*copy, *h, (size_t)(size < blockSize ? size : blockSize));
    // The copied bytes include the source's next link. Clearing it ends the new chain here, so
    // disposal after a later failure cannot run on into the source chain.
    HNext(copy) = nullptr;
    *link = copy;
    link = &HNext(copy);
  }
  return copies;
}

Handle TbHListDisposeAll(Handle first) {
  while (first) {
    // The link lies in the block about to be disposed, so it is read first.
    Handle next = HNext(first);
    DisposeHandle(first);
    first = next;
  }
  return nullptr;
}

Handle TbHListFindByName(Handle first, ConstStr255Param name) {
  if (!name) return nullptr;
  for (Handle h = first; h; h = HNext(h))
    if (EqualString(HName(h), name)) return h;
  return nullptr;
}

int32_t TbHListCount(Handle first) {
  int32_t count = 0;
  for (Handle h = first; h; h = HNext(h)) ++count;
  return count;
}

int32_t TbHListForEach(Handle first, TbHListForEachProc proc, void* value) {
  int32_t result = 1;
  if (!proc) return result;
  // The next link is read after proc returns, even when the result is zero, so proc must leave h
  // and its link intact.
  for (Handle h = first; h && result; h = HNext(h)) result = proc(h, value);
  return result;
}

void TbHListSort(void* head, TbHListCompareProc compare) {
  if (!head || !compare) return;
  InsertionSort(
      HHeadOf(head), [](Handle h) -> Handle& { return HNext(h); },
      [compare](Handle a, Handle b) { return compare(a, b); });
}

// --- double handle chain ---------------------------------------------------

void TbDHListPush(void* head, Handle h) {
  if (!head || !h) return;
  Handle first = *HHeadOf(head);
  HNext(h) = first;
  HPrev(h) = nullptr;
  if (first) HPrev(first) = h;
  *HHeadOf(head) = h;
}

// Works from h's own links without searching, so they must be current and head must belong to the
// same chain.
Ptr TbDHListRemove(void* head, Handle h) {
  if (!head || !h) return nullptr;
  Handle next = HNext(h);
  Handle previous = HPrev(h);
  if (previous) HNext(previous) = next;
  if (next) HPrev(next) = previous;
  if (*HHeadOf(head) == h) *HHeadOf(head) = next;
  HNext(h) = HPrev(h) = nullptr;
  return *h;
}

void TbDHListFixNeighbours(Handle h) {
  if (!h) return;
  if (HPrev(h)) HNext(HPrev(h)) = h;
  if (HNext(h)) HPrev(HNext(h)) = h;
}

// There is no head parameter: a caller that links h in with a null previous must set the head
// itself.
void TbDHListLink(Handle h, Handle previous, Handle next) {
  if (!h) return;
  HPrev(h) = previous;
  HNext(h) = next;
  TbDHListFixNeighbours(h);
}

// --- handle ring -----------------------------------------------------------

void TbHRingFixNeighbours(Handle h) {
  if (!h) return;
  HNext(HPrev(h)) = h;
  HPrev(HNext(h)) = h;
}

void TbHRingLink(Handle h, Handle previous, Handle next) {
  if (!h || !previous || !next) return;
  HPrev(h) = previous;
  HNext(h) = next;
  TbHRingFixNeighbours(h);
}

static void HRingInsert(void* head, Handle h, bool becomeHead) {
  if (!head || !h) return;
  Handle first = *HHeadOf(head);
  if (!first) {
    HNext(h) = HPrev(h) = h;
    *HHeadOf(head) = h;
    return;
  }
  TbHRingLink(h, HPrev(first), first);
  if (becomeHead) *HHeadOf(head) = h;
}

void TbHRingPushFront(void* head, Handle h) { HRingInsert(head, h, true); }
void TbHRingAppend(void* head, Handle h) { HRingInsert(head, h, false); }

void TbHRingRemove(void* head, Handle h) {
  if (!head || !h) return;
  Handle next = HNext(h);
  Handle previous = HPrev(h);
  if (!next || !previous) return;
  if (next == h) {
    if (*HHeadOf(head) == h) *HHeadOf(head) = nullptr;
  } else {
    HNext(previous) = next;
    HPrev(next) = previous;
    if (*HHeadOf(head) == h) *HHeadOf(head) = next;
  }
  HNext(h) = HPrev(h) = nullptr;
}

// --- PtrStack --------------------------------------------------------------

namespace {
constexpr int32_t kStackFirstCapacity = 20;
constexpr OSErr kNoMark = 0x10000;
TbStackCallbackProc gStackCallback = nullptr;

// Fetched anew for each access, because growing the stack can replace the data block.
void** Items(const PtrStack* stack) { return (void**)*stack->items; }
}  // namespace

OSErr TbStackInit(PtrStack* stack) {
  if (!stack) return memFailErr;
  stack->count = 0;
  stack->capacity = 0;
  stack->marks = nullptr;
  stack->items = nullptr;
  return noErr;
}

// Frees the entry storage and the mark stack, not what the entries point to. The final TbStackInit
// leaves the stack empty and ready for use.
void TbStackFree(PtrStack* stack) {
  if (!stack) return;
  if (stack->items) DisposeHandle(stack->items);
  if (stack->marks) {
    TbStackFree(stack->marks);
    DisposePtr((Ptr)stack->marks);
  }
  TbStackInit(stack);
}

int32_t TbStackIsEmpty(const PtrStack* stack) { return !stack || stack->count == 0 ? 1 : 0; }

OSErr TbStackPush(PtrStack* stack, void* item) {
  if (!stack) return memFailErr;
  if (stack->count >= stack->capacity) {
    if (!stack->items) {
      Handle items = nullptr;
      OSErr err = NewHandle(kStackFirstCapacity * (int32_t)sizeof(void*), &items);
      if (err != noErr) return err;
      stack->items = items;
      stack->capacity = kStackFirstCapacity;
    } else {
      // Keeps the doubled byte size within 32 bits: with 8-byte pointers the largest capacity let
      // through is 134,217,727, which gives 2,147,483,632 bytes.
      if (stack->capacity > INT32_MAX / 2 / (int32_t)sizeof(void*)) return memFailErr;
      int32_t grown = stack->capacity * 2;
      OSErr err = SetHandleSize(stack->items, grown * (int32_t)sizeof(void*));
      if (err != noErr) return err;
      // Raised only after the resize succeeded, so a failure leaves capacity matching the block.
      stack->capacity = grown;
    }
  }
  Items(stack)[stack->count++] = item;
  return noErr;
}

void* TbStackPop(PtrStack* stack) {
  // A stored null looks the same as an empty stack; TbStackIsEmpty tells them apart.
  if (!stack || stack->count <= 0) return nullptr;
  return Items(stack)[--stack->count];
}

OSErr TbStackMark(PtrStack* stack) {
  if (!stack) return memFailErr;
  if (!stack->marks) {
    Ptr block = nullptr;
    OSErr err = NewPtr((int32_t)sizeof(PtrStack), &block);
    if (err != noErr) return err;
    stack->marks = (PtrStack*)block;
    // NewPtr does not clear the block, and the push below relies on zero counts and a null items
    // handle.
    TbStackInit(stack->marks);
  }
  return TbStackPush(stack->marks, (void*)(intptr_t)stack->count);
}

OSErr TbStackReleaseToMark(PtrStack* stack, void* value, TbStackReleaseProc proc) {
  if (!stack || !stack->marks || stack->marks->count == 0) return kNoMark;
  // The mark is used up before proc runs. With marks 2 and 5 and a count of 8, a proc that stops
  // at the first item leaves 7, and the next release goes down to 2.
  int32_t mark = (int32_t)(intptr_t)TbStackPop(stack->marks);
  if (!proc) {
    if (stack->count > mark) stack->count = mark;
    return noErr;
  }
  // The count is read again each round, so items that proc pushes are released too.
  while (stack->count > mark) {
    int32_t result = proc(TbStackPop(stack), value);
    if (result != 0) return result;
  }
  return noErr;
}

OSErr TbStackCountSinceMark(const PtrStack* stack, int32_t* out) {
  if (!stack || !out) return memFailErr;
  int32_t since = stack->count;
  if (stack->marks && stack->marks->count > 0) {
    since -= (int32_t)(intptr_t)Items(stack->marks)[stack->marks->count - 1];
    // Pops may have gone below the mark: with a mark of 5, a count of 8 gives 3 and a count of 4
    // gives 0.
    if (since < 0) since = 0;
  }
  *out = since;
  return noErr;
}

// One setting serves the whole process, so a caller that means to restore the earlier proc must
// read it first.
void TbSetStackCallback(TbStackCallbackProc proc) { gStackCallback = proc; }
TbStackCallbackProc TbGetStackCallback() { return gStackCallback; }
