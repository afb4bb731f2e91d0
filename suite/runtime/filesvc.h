// File services for filter plug-ins: one way to create, write and hand
// around files by a small integer id without knowing where scratch space
// is.  Behind an id lies a temporary file of the services (kind 1), a file
// opened by path (2), a caller's file handle (3), a caller's mmio stream
// (4), a caller's memory block (5) or a window of bytes inside another open
// file (6).  Reads, writes and seeks follow the platform's file calls: a
// Boolean result, counts through an out-parameter, the reason of a failure
// in the thread's last error: 6 for an id that names no open file, 87 for a
// kind or method an operation does not support, 25 for a position outside
// a block or window, 112 when no folder has room, 1316 for a rename of a
// file that has more than one reference.
//
// Scratch folders: the program's private temporary folder (GetTempPathA),
// then a private folder "~SKTTEMP-<uid>" (mode 0700, ours, not a link) on
// each file system named in [FilterTempRoots] "0", "1", ... of
// ridozira.ini.  Temporary files are named "~S6<hex>.TMP" there.  A
// temporary file whose disk fills up during a write moves to another of
// these folders that has room, and the write completes there.
#pragma once

#include "platform/base/windef.h"
#include "platform/mmio/mmio.h"

struct SECURITY_ATTRIBUTES;

#define FSV_KIND_TEMP 1
#define FSV_KIND_PATH 2
#define FSV_KIND_HANDLE 3
#define FSV_KIND_STREAM 4
#define FSV_KIND_MEMORY 5
#define FSV_KIND_WINDOW 6

#define FSV_ERROR_SHARED_RENAME 1316L
#ifndef ERROR_SEEK
#define ERROR_SEEK 25L
#endif

// The descriptor of a file to open: a little-endian byte record shared with
// filter plug-ins.
//   0   2  kind (1 to 6)
//   2  22  label, zero-terminated (19 characters are kept); not used here
//  24   4  kind 1: free bytes the chosen folder's disk must have;
//          kind 6: the id of the file the window is in
//  24 260  kind 2: the zero-terminated path (overlaps what follows)
//  28   4  kind 5: the block's size; kind 6: base offset, low 32 bits
//  32   4  kind 6: base offset, high 32 bits
//  36   4  kind 6: length, low 32 bits
//  40   4  kind 6: length, high 32 bits
// 288   8  kinds 3, 4, 5: the handle, stream or block address (a 64-bit
//          word: the 32-bit field at 24 cannot hold a pointer of this build)
#define FSV_DESCRIPTOR_SIZE 296

// Fill a descriptor of FSV_DESCRIPTOR_SIZE bytes (cleared first); the label
// may be null.
void FsvDescribeTemp(BYTE* descriptor, LPCSTR label, DWORD minFree);
void FsvDescribePath(BYTE* descriptor, LPCSTR label, LPCSTR path);
void FsvDescribeHandle(BYTE* descriptor, LPCSTR label, HANDLE file);
void FsvDescribeStream(BYTE* descriptor, LPCSTR label, HMMIO stream);
void FsvDescribeMemory(BYTE* descriptor, LPCSTR label, void* block, DWORD size);
void FsvDescribeWindow(BYTE* descriptor, LPCSTR label, DWORD fileId, ULONGLONG base, ULONGLONG length);

// Starts the services or counts one more user; non-zero when they run.  An
// instance that is alone (the first to join the semaphore "HALVO TEMP FILE ,
// TOVAN MERILDO") deletes leftover temporary files of earlier runs.
BOOL FsvInit();
// Counts one user less; the last user of the last instance deletes the
// temporary files and removes the empty "~SKTTEMP" folders.  Non-zero.
BOOL FsvExit();

// Opens a file of the descriptor's kind; its new id (the smallest free from
// 1), or 0.  Kind 1: a new temporary file; the other arguments are ignored.
// Kind 2: the path with the caller's access and creation disposition, no
// sharing.  Kinds 3 to 5 keep the caller's values.  Kind 6: the containing
// file must be open (else error 6); the window holds a reference on it, so
// that file stays open (and a temporary one undeleted) while the window is.
DWORD FsvOpen(const void* descriptor, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
              DWORD flagsAndAttributes, HANDLE templateFile);
// Drops a reference; the last one closes the file (and deletes a temporary
// file), and the id is free again.
BOOL FsvClose(DWORD id);
// Adds a reference; the id, or 0.
DWORD FsvAddRef(DWORD id);
// Read or write at the position and advance it.  Blocks and windows cut a
// transfer at their end; a block never grows.
BOOL FsvRead(DWORD id, void* buffer, DWORD count, DWORD* done);
BOOL FsvWrite(DWORD id, const void* buffer, DWORD count, DWORD* done);
// Moves the position like SetFilePointer (methods 0 start, 1 current, 2
// end); the low 32 bits of the new position, or 0xFFFFFFFF with the error
// set.  Blocks and windows use the low 32-bit distance: method 0 needs
// 0 <= distance < size, method 1 keeps the position in 0 .. size - 1 (a
// move by 0 always works), method 2 needs distance <= 0 and lands at
// size + distance (0 ends at the end, where a write appends nothing).
DWORD FsvSeek(DWORD id, LONG distance, LONG* distanceHigh, DWORD method);
// The path of a temporary file, a file opened by path, or the file that
// holds a window, cut to size - 1 characters.  Other kinds: error 87.
BOOL FsvGetFileName(DWORD id, LPSTR buffer, int size);
// Moves a temporary file with one reference to newPath; it is no longer
// temporary and the id is closed.  When the move fails the file is
// reopened and the id stays valid (result 0).
BOOL FsvRename(LPCSTR newPath, DWORD id);
// The path of the first scratch folder whose disk has at least minFree
// bytes free (a folder, not a file name).
BOOL FsvGetTempName(LPSTR buffer, int size, DWORD minFree);
BOOL FsvSetUserValue(DWORD id, DWORD value);
BOOL FsvGetUserValue(DWORD id, DWORD* value);
// Closes every open id as at its last reference.
void FsvCloseAll();

// File mappings over the file of a kind 1, 2 or 3 id.
#ifndef PAGE_READONLY
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#endif
#ifndef FILE_MAP_READ
#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F
#endif
// A mapping of the file (maximum size 0: the file's size; a larger one
// grows a file mapped read-write).  Null on failure.  The name is ignored.
HANDLE FsvCreateMapping(DWORD id, SECURITY_ATTRIBUTES* security, DWORD protection, DWORD maxSizeHigh,
                        DWORD maxSizeLow, LPCSTR name);
// A view of `bytes` bytes (0: to the end) from a page-aligned offset; null
// on failure.
LPVOID FsvMapView(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL FsvUnmapView(LPCVOID address);
// Writes the changed pages of a view's range back (0 bytes: to its end).
BOOL FsvFlushView(LPCVOID address, SIZE_T bytes);
// Ends a mapping; its views stay valid until unmapped.
BOOL FsvCloseMapping(HANDLE mapping);

// Test hooks.  freeBytes replaces the disk query of a folder; writeLimit,
// when set, caps each write to a temporary file (it gets the file's path
// and the count asked for and returns how many bytes the disk takes; fewer
// make the write fail with ERROR_DISK_FULL after writing them).
struct FsvTestHooks {
  DWORD (*freeBytes)(LPCSTR folder);
  DWORD (*writeLimit)(LPCSTR path, DWORD count);
};
void FsvSetTestHooks(const FsvTestHooks* hooks);  // copied; null clears
// The state of a fresh process: closes every id, stops the services whatever
// their user count (without the clean-up of a last stop), and clears the
// test hooks.
void FsvResetForTests();
