// Pointer blocks and handles on top of the C heap.
//
// Requests of up to 16,368 bytes are cut from 16 KB pools with a first-fit
// search; larger ones go straight to the C heap.  Every block carries an
// 8-byte header right in front of the address handed out (the payload):
// flags (16 bits), offset of the header inside its pool (16 bits) and the
// payload size (32 bits).  Payloads are rounded up to 8 bytes, so every
// payload is 8-byte aligned.
//
// A Handle is the address of a small master block holding the native address
// of the data block.  Nothing is ever compacted: locking does nothing and the
// data block moves only when the handle's size is set.
//
// Status results: 0 success, -1 failure (memFailErr).  Single-threaded: only
// the user-interface thread allocates.
#pragma once

#include "mac/mactypes.h"

// A pool: the address of its 16,384-byte area.  Pools are cut from arenas of
// 2 MB (many pools each, marked for transparent huge pages), so that a program
// filling thousands of pools takes its memory in large pages; an arena goes
// back to the C heap when its last pool is released, except one empty arena
// kept for the next pools.  The area starts with an
// 8-byte pool header (free bytes, first-free hint, 4 spare bytes) followed by
// the blocks packed end to end.  The links to the neighbouring pools are kept
// outside the area.  Finding the pool for a request costs O(log pools) per
// pool whose first-fit search is tried, not a visit of every pool before it.
typedef struct MemPool MemPool;

enum : int32_t {
  kMemPoolSize = 16384,        // bytes of a pool's area
  kMemPoolMaxRequest = 16368,  // largest request served from a pool
  kMemPoolHintEnd = 16376,     // hint value meaning "no free block left"
};

// Allocates `size` bytes (not cleared).  *out gets the payload or null.
// -1 for a null out, a negative size or exhausted memory.
OSErr NewPtr(int32_t size, Ptr* out);
// NewPtr, then the requested bytes are zero-filled.
OSErr NewPtrClear(int32_t size, Ptr* out);
// Frees a block.  -1 for null or a block already marked free (nothing changes).
OSErr DisposePtr(Ptr p);
// The requested size of a block.  -1 when either argument is null.
OSErr GetPtrSize(Ptr p, int32_t* out);
// Resizes a pool block in place.  -1 for null, a size of 0 or less, a heap
// block whose size would change, or a pool block that cannot grow in place.
OSErr SetPtrSize(Ptr p, int32_t size);

// Installs the callback run once when the C heap refuses a request, before the
// request is tried again; returns the callback installed.
GrowZoneProcPtr SetGrowZone(GrowZoneProcPtr proc);
// The callback installed now (null when none), so that a caller can put it back.
GrowZoneProcPtr TbGetGrowZone();

// Head of the pool list.
void TbSetFirstPool(MemPool* pool);
MemPool* TbGetFirstPool();

// Handles.  The out handle is null on failure.
OSErr NewHandle(int32_t size, Handle* out);
OSErr NewHandleClear(int32_t size, Handle* out);
// Frees the data block, then the master block; a null handle is ignored.
OSErr DisposeHandle(Handle h);
OSErr GetHandleSize(Handle h, int32_t* out);
// Moves the data to a new block of the new size (also when shrinking),
// keeping min(old, new) bytes.  On failure the handle is unchanged.
OSErr SetHandleSize(Handle h, int32_t size);
// Locking has no meaning without compaction: these do nothing and return 0.
OSErr HLock(Handle h);
OSErr HSetLock(Handle h, int16_t locked);
OSErr HSetState(Handle h, int16_t state);
// Stores 1 (locked) into *state; returns 0.
OSErr HGetState(Handle h, int16_t* state);

// The new handle, or null when it cannot be had.
Handle TbNewHandleOrNull(int32_t size);
// The handle's size, 0 when it cannot be had.
int32_t TbHandleSize(Handle h);
// Callers bracket reads of a handle's data with these; they do nothing.
void TbHandleLock(Handle h);
void TbHandleUnlock(Handle h);
void TbHandleMoveHigh(Handle h);
// Replaces *h with a copy of the handle (same size and data) and returns 0.
// When the copy cannot be made, *h becomes null and 1 is returned.  The old
// handle is not freed; it stays the caller's.
int16_t HandToHand(Handle* h);
// Copies `count` bytes; overlapping areas are copied correctly.
void BlockMove(const void* src, void* dst, int32_t count);

// Inspection of pools, for diagnostics and tests.
MemPool* TbPoolNext(const MemPool* pool);
// Sum of the payload sizes of the pool's free blocks.
int32_t TbPoolFreeBytes(const MemPool* pool);
// Offset, counted from the first block, where the next search starts;
// kMemPoolHintEnd when no free block is left after it.
int32_t TbPoolHint(const MemPool* pool);
// 0 when the pool is sound: its blocks tile the area exactly, sizes are
// multiples of 8, every header knows its offset, no two free blocks touch,
// the free-bytes count matches and no free block lies before the hint.
// -1 otherwise.
OSErr TbPoolCheck(const MemPool* pool);

// Failure injection for tests: after `count` further block requests (NewPtr
// calls, including those made by the handle calls) every request is refused
// as exhausted memory, the grow-zone callback being called once per refusal
// as the C heap's refusal would; a callback that lifts the limit lets the
// retried request through.  A negative count lifts the limit (the default).
void TbLimitAllocations(int32_t count);

// For tests: true makes requests find their pool by walking the pool list
// from its head, pool by pool (the reference the pool index must agree with);
// false (the default) goes through the index.  Placement is the same either way.
void TbPoolSearchByWalk(bool walk);

// For tests and diagnostics: the arenas held (the empty spare included) and
// the number of pools one arena holds.
int32_t TbPoolArenaCount();
int32_t TbPoolsPerArena();
