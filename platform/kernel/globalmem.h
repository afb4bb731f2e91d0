// Global and local memory blocks: fixed blocks (the handle is the address)
// and movable ones (the handle names the block; GlobalLock gives its address
// and counts the locks).  Every handle is checked against the live blocks, so
// a freed or made-up handle is refused with ERROR_INVALID_HANDLE instead of
// being followed.  Movable handles are never reused.
#pragma once

#include "platform/base/windef.h"

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_NOCOMPACT 0x0010u
#define GMEM_NODISCARD 0x0020u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u
#define GMEM_DISCARDABLE 0x0100u
#define GMEM_NOT_BANKED 0x1000u
#define GMEM_SHARE 0x2000u
#define GMEM_DDESHARE 0x2000u
#define GMEM_NOTIFY 0x4000u
#define GMEM_LOWER GMEM_NOT_BANKED
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
// Results of GlobalFlags.
#define GMEM_DISCARDED 0x4000u
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_INVALID_HANDLE 0x8000u

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_NOCOMPACT 0x0010u
#define LMEM_NODISCARD 0x0020u
#define LMEM_ZEROINIT 0x0040u
#define LMEM_MODIFY 0x0080u
#define LMEM_DISCARDABLE 0x0F00u
#define LMEM_DISCARDED 0x4000u
#define LMEM_LOCKCOUNT 0x00FFu
#define LMEM_INVALID_HANDLE 0x8000u
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

// A new block of size bytes (cleared with GMEM_ZEROINIT; other flags but
// GMEM_MOVEABLE are accepted and ignored).  A movable block of size 0 is made
// discarded.  Null with ERROR_NOT_ENOUGH_MEMORY when no memory is left.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T size);
// The block's address; a movable block's lock count goes up by one.  Null for
// a discarded block or a bad handle.
LPVOID GlobalLock(HGLOBAL block);
// Lowers a movable block's lock count: TRUE while still locked, else FALSE
// with the last error 0 (ERROR_NOT_LOCKED when it was not locked).  A fixed
// block has no lock count: FALSE with the last error 0.
BOOL GlobalUnlock(HGLOBAL block);
// Resizes a block (new bytes cleared with GMEM_ZEROINIT).  A movable block may
// move when unlocked, or when locked and GMEM_MOVEABLE is passed; a fixed one
// keeps its address unless GMEM_MOVEABLE is passed, and then the handle
// changes with it.  A block that cannot stay where it must fails (null, the
// block kept).  Size 0 discards an unlocked movable block.  With GMEM_MODIFY
// only the flags change: GMEM_DISCARDABLE is set or cleared, and GMEM_MOVEABLE
// turns a fixed block into a movable one under a new handle.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T size, UINT flags);
// The size asked for; 0 for a discarded block or a bad handle.
SIZE_T GlobalSize(HGLOBAL block);
// Frees a block, locked or not: null on success, the handle when it is bad.
HGLOBAL GlobalFree(HGLOBAL block);
// Lock count in the low byte, with GMEM_DISCARDABLE and GMEM_DISCARDED;
// GMEM_INVALID_HANDLE for a bad handle.
UINT GlobalFlags(HGLOBAL block);
// The handle of the block whose address is given; null when there is none.
HGLOBAL GlobalHandle(LPCVOID address);

// The local calls are the same blocks under the other names.
HLOCAL LocalAlloc(UINT flags, SIZE_T size);
LPVOID LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
HLOCAL LocalReAlloc(HLOCAL block, SIZE_T size, UINT flags);
SIZE_T LocalSize(HLOCAL block);
HLOCAL LocalFree(HLOCAL block);
UINT LocalFlags(HLOCAL block);
HLOCAL LocalHandle(LPCVOID address);
