// Intrusive lists in five shapes, and a growable stack of pointers.
//
// The links live at the start of each node; the rest of the node is the
// caller's.  Heads are passed by address as void* so that a head variable of
// any record type can be given without a cast.
//
//   pointer chain        node: next                       head: first node or null
//   pointer ring         node: next, previous             head: first node; its previous is the last
//   handle chain         data block: next handle          head: first handle or null
//   double handle chain  data block: next, previous       head: first handle; its previous is null
//   handle ring          data block: next, previous       head: first handle
//
// Handle chains searched or sorted by name keep a Str255 name right after the
// next link, at byte kTbHListNameOffset of the data block.
//
// Every list call does nothing for a null head address or a null node.
#pragma once

#include "mac/mactypes.h"

enum : int32_t { kTbHListNameOffset = (int32_t)sizeof(Handle) };

typedef int16_t (*TbListCompareProc)(void* a, void* b);
typedef int16_t (*TbHListCompareProc)(Handle a, Handle b);
typedef int32_t (*TbHListForEachProc)(Handle h, void* value);

// Pointer chain.
void TbListPush(void* head, void* node);
// The node's own next is left as it is; pass a node whose next is null.
void TbListAppend(void* head, void* node);
// Unlinks the node when it is in the chain and clears its next.
void TbListRemove(void* head, void* node);
// Insertion sort; compare is negative when a sorts before b.  Not stable: a
// node moves in front of earlier nodes that compare equal, except the head.
void TbListSort(void* head, TbListCompareProc compare);

// Pointer ring.
void TbRingPushFront(void* head, void* node);
void TbRingAppend(void* head, void* node);
// Unlinks the node and clears its links; nothing when a link is null.
void TbRingRemove(void* head, void* node);
// Sets the node's links and points the neighbours back at it.
void TbRingLink(void* node, void* previous, void* next);
void TbRingFixNeighbours(void* node);

// Handle chain.
void TbHListPush(void* head, Handle h);
void TbHListAppend(void* head, Handle h);
// Unlinks h when present, clears its next in any case; returns its data block.
Ptr TbHListRemove(void* head, Handle h);
// Inserts in front of the first handle whose name sorts after the new name
// (RelString), else at the end: equal names keep their arrival order.
void TbHListInsertSorted(void* head, Handle h);
// The handle meaning "at the front" for TbHListInsertAfter.
#define kTbHListFront ((Handle)(intptr_t)-1)
// after null appends, kTbHListFront pushes, otherwise inserts right behind
// after; nothing when after is not in the chain.
void TbHListInsertAfter(void* head, Handle h, Handle after);
// Copies the first `blockSize` bytes of every block into new handles of that
// size (zero-filled past a shorter source), linked in the same order; returns
// the first copy.  On a failed allocation every copy is disposed and null is
// returned.  Null as well for a block size too small to hold the link.
Handle TbHListDuplicate(Handle first, uint16_t blockSize);
// Disposes every handle of the chain; returns null.
Handle TbHListDisposeAll(Handle first);
Handle TbHListFindByName(Handle first, ConstStr255Param name);
int32_t TbHListCount(Handle first);
// Calls proc(handle, value) per handle while it returns non-zero; returns the
// last result, 1 for an empty chain.
int32_t TbHListForEach(Handle first, TbHListForEachProc proc, void* value);
void TbHListSort(void* head, TbHListCompareProc compare);

// Double handle chain.
void TbDHListPush(void* head, Handle h);
// Joins the neighbours, moves the head when h was first, clears both links
// and returns the data block (null for a null head).
Ptr TbDHListRemove(void* head, Handle h);
void TbDHListLink(Handle h, Handle previous, Handle next);
void TbDHListFixNeighbours(Handle h);

// Handle ring.
void TbHRingPushFront(void* head, Handle h);
void TbHRingAppend(void* head, Handle h);
void TbHRingRemove(void* head, Handle h);
void TbHRingLink(Handle h, Handle previous, Handle next);
void TbHRingFixNeighbours(Handle h);

// A growable stack of pointers with nested marks, used by tree walks in
// place of recursion.
struct PtrStack {
  int32_t count;
  int32_t capacity;   // 0 before the first push, then 20, doubled when full
  PtrStack* marks;    // pointer block holding the counts saved by TbStackMark
  Handle items;       // pointer-size entries
};

typedef int32_t (*TbStackReleaseProc)(void* item, void* value);

OSErr TbStackInit(PtrStack* stack);
void TbStackFree(PtrStack* stack);
int32_t TbStackIsEmpty(const PtrStack* stack);
// 0, or the memory status of a failed allocation with the stack unchanged.
OSErr TbStackPush(PtrStack* stack, void* item);
// The top pointer, or null when empty.
void* TbStackPop(PtrStack* stack);
// Saves the current count on the mark stack; 0 or a memory status.
OSErr TbStackMark(PtrStack* stack);
// Pops the last mark.  Without proc the count drops back to it; with proc
// the items above it are popped newest first and handed to proc(item, value);
// a non-zero result stops at once and is returned (that item is gone, the
// ones below stay).  0x10000 when there is no mark.
OSErr TbStackReleaseToMark(PtrStack* stack, void* value, TbStackReleaseProc proc);
// Items pushed since the last mark (the whole count without marks); 0.
OSErr TbStackCountSinceMark(const PtrStack* stack, int32_t* out);

// The progress callback global that scene preparation takes over:
// (first argument, code, data).
typedef void (*TbStackCallbackProc)(int32_t arg, int32_t code, void* data);
void TbSetStackCallback(TbStackCallbackProc proc);
TbStackCallbackProc TbGetStackCallback();
