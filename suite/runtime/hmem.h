// Handle memory: the suite libraries' own allocator.  A block is named by a
// 32-bit HmHandle (slot-table index << 16 | slot index) instead of a pointer.
// Blocks never move while they exist except when resized, so the address that
// HmLock gives stays valid until the handle is reallocated or freed.  Locks are
// not counted.  Meant for the user-interface thread only: no lock is taken.
#pragma once

#include "platform/base/windef.h"

typedef DWORD HmHandle;

// Counts one more user and compacts the C heap; returns 1.
BOOL HmInit();
// Non-zero while the user count is above 0.
BOOL HmIsInitialised();
// Counts one user less; when the count becomes exactly 0, frees every block
// still allocated and all tables, so every handle held anywhere turns invalid.
// Returns 1.
BOOL HmExit();
// Gives free memory of the C heap back to the system.
void HmCompact();

// A handle for a new zero-filled block of size bytes, or 0.  The first two
// arguments are ignored (callers pass 1 and 0).  Works without HmInit.
HmHandle HmAlloc(UINT flags, UINT reserved, DWORD size);
// Resizes the block and keeps the handle (the block may move); 0 with the old
// block untouched when that fails or the handle is invalid.  Bytes beyond the
// old size read 0.
HmHandle HmReAlloc(HmHandle handle, DWORD newSize, UINT reserved);
// A new handle holding a copy of the block, or 0.  The flags are ignored.
HmHandle HmDuplicate(UINT flags, HmHandle handle);
// The block's address, or null for an invalid handle.  The mode is ignored.
void* HmLock(HmHandle handle, UINT mode);
// Does nothing; returns 1.
BOOL HmUnlock(HmHandle handle);
// Always 0: locks are not counted.
DWORD HmGetLockCount(HmHandle handle);
// Frees the block and returns its slot; 1, or 0 for an invalid handle.
BOOL HmFree(HmHandle handle);
// The block's size in bytes, or 0 for an invalid handle.
DWORD HmGetSize(HmHandle handle);

// Allocates and locks: 1 on success.  When the allocation fails *handle is 0,
// *address is left alone and the result is 0.
BOOL HmAllocLock(HmHandle* handle, void** address, DWORD size);
// Resizes *handle's block and stores its new address; 0 with handle, address
// and block unchanged when that fails.
BOOL HmReAllocLock(HmHandle* handle, void** address, DWORD size);
// HmAllocLock that reports a failure as error 1000 with the caller's module
// name and line (flag set).
BOOL HmAllocLockChecked(HmHandle* handle, void** address, DWORD size, LPCSTR module, int line);
// HmReAllocLock that reports a failure as error 1002 the same way.
BOOL HmReAllocLockChecked(HmHandle* handle, void** address, DWORD size, LPCSTR module, int line);
// Unlocks and frees *handle, sets it to 0; the result of HmFree.
BOOL HmUnlockFree(HmHandle* handle);
// Copies count bytes; the areas may overlap.  Returns 1.
BOOL HmCopy(void* destination, const void* source, DWORD count);

// Changes each time the last HmExit frees everything, so that a module that
// keeps a handle across calls can tell that it no longer owns it.
DWORD HmGeneration();

// Lets tests make allocations fail: when set, every request to the heap (in
// bytes) is first put to the hook, and a 0 answer fails it as an exhausted
// heap would.  Null removes the hook.
void HmSetAllocHook(BOOL (*mayAllocate)(size_t bytes));
