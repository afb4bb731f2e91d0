// The temporary-file manager: one shared place in the process for scratch
// data.  A piece of scratch data is an entry named by a TmpId.  An entry is a
// temporary file that the manager creates and deletes (kind 1), or
// something the caller already has and hands around by id: a file registered
// by name (2), an open mmio stream (3) or a memory block (4).  Entries other
// than memory blocks open as buffered mmio streams through the manager's I/O
// procedure "HTMP", which also serves views (a window of bytes inside
// another entry) and moves a temporary file to another folder when a write
// comes up short because its disk is full.
//
// Temporary files are named "~SK6xxxx.TMP" (four hexadecimal digits) and
// live in a list of folders built at start: first the program's private
// temporary folder (GetTempPathA: a folder of this user only, mode 0700),
// then the folders of [TempPaths] "0", "1", ... of ridozira.ini.  Every file
// is created exclusively (never over an existing file or link, mode 0600);
// a name that is taken is skipped for the next one.
//
// Every operation holds the manager's critical section for its whole run.
// All but TmpInit, TmpExit, TmpRead, TmpWrite, TmpSeek and TmpClose return
// 0 or null at once while the manager is not running.
#pragma once

#include "platform/base/windef.h"
#include "platform/mmio/mmio.h"

// 0 is no entry; valid ids run from 1 to 65534, the smallest free first.
typedef DWORD TmpId;

// Entry kinds.
#define TMP_KIND_FILE 1
#define TMP_KIND_NAMED 2
#define TMP_KIND_STREAM 3
#define TMP_KIND_MEMORY 4

// The code of the manager's I/O procedure.
constexpr FOURCC FOURCC_HTMP = mmioFOURCC('H', 'T', 'M', 'P');

// Starts the manager (the first call) or counts one more user.  Non-zero
// when the manager runs afterwards; a start that finds no usable folder, or
// cannot install its I/O procedure or join its semaphore, returns 0.
BOOL TmpInit();
// Counts one user less; the last one stops the manager and writes
// [TempPaths] "Cleanup" = 1.  Entries still alive are dropped; their files
// stay on disk.
void TmpExit();
// The count of users (non-zero while running).
int TmpIsReady();

// A new, empty temporary file in the first folder whose disk has at least
// minFree bytes free (and more than 0), opened read-write and buffered.
// Returns the stream and stores the new id; null and 0 on failure.
HMMIO TmpCreate(TmpId* id, DWORD minFree);
// A temporary file holding the bytes; its id, or 0 when fewer were written.
TmpId TmpCreateFromBuffer(const void* data, LONG count);
// A new temporary file holding a copy of the entry's whole content; its id
// or 0.
TmpId TmpDuplicate(TmpId id);
// An entry that refers to an existing file by name (the path is copied).
TmpId TmpRegisterFileName(LPCSTR path);
// An entry over the caller's open stream, which stays the caller's.
TmpId TmpRegisterObject(HMMIO stream);
// An entry over the caller's memory block with a tag; a null block is
// refused.
TmpId TmpRegisterMemory(DWORD tag, void* block, DWORD size);
// A new entry of the same kind showing `length` bytes from `offset` of the
// entry's data (a view of a view adds the offsets).  Memory blocks have no
// views.  A view holds no reference on the entry it shows.
TmpId TmpCreateView(TmpId id, DWORD offset, DWORD length);
// Adds a reference when the count is 1 to 65533 and returns the id; else 0.
TmpId TmpAddRef(TmpId id);
// Drops a reference; the last one releases the entry, deleting the file of
// a temporary file (not of a view).
void TmpFree(TmpId id);

// A stream on the entry: mode 0 read-only, any other read-write.  Named
// files and streams open read-only only (another mode gives null); memory
// blocks give null.  A view is positioned at its start.
HMMIO TmpOpen(TmpId id, int mode);
// For a memory block: the block, the tag into *tag and 0 into *isStream;
// for other kinds TmpOpen's stream and 1 into *isStream.  Null for an id
// without an entry (*isStream untouched).
void* TmpOpenOrGetMemory(TmpId id, int mode, DWORD* tag, BOOL* isStream);
// Reads up to count bytes from the start of the entry; the count read, -1
// when the read fails, 0 when the entry cannot be opened.
LONG TmpReadHead(TmpId id, void* buffer, LONG count);
// Kinds 1 and 2: the size of the whole file, also for a view (-1 when it
// cannot be opened); kind 3: a view's length, else the stream's size; kind
// 4: the block's size; 0 for an id without an entry.
LONG TmpGetSize(TmpId id);
// Kinds 1 and 2: the file's full path cut to size - 1 characters; non-zero.
// Other kinds and unknown ids: 0.
BOOL TmpGetFileName(TmpId id, LPSTR buffer, int size);
// Turns a temporary file into the file `target`: renamed when possible,
// else copied beside the target and moved over it in one step.  On success
// frees the entry, sets *id to 0 and returns non-zero.
BOOL TmpSaveAs(LPCSTR target, TmpId* id);
// Exchanges the data of two entries of the same kind with equal reference
// counts.  Always 0.
BOOL TmpSwapData(TmpId a, TmpId b);
BOOL TmpSetUserValue(TmpId id, DWORD value);
BOOL TmpGetUserValue(TmpId id, DWORD* value);
// The first folder whose disk has at least `bytes` free, without its final
// separator, cut to the buffer; non-zero when one was found.
BOOL TmpHasFreeSpace(LPSTR buffer, int size, DWORD bytes);

// mmioRead / mmioWrite under the manager's lock; their result.
LONG TmpRead(HMMIO stream, void* buffer, LONG count);
LONG TmpWrite(HMMIO stream, const void* buffer, LONG count);
// Flushes the stream's buffer, then seeks; the new position or -1.
LONG TmpSeek(HMMIO stream, LONG offset, int origin);
// Closes the stream; non-zero when that succeeded.
BOOL TmpClose(HMMIO stream);

// Test hooks.  freeBytes replaces the disk query of a folder (the path ends
// in its separator); writeLimit, when set, caps each write to a temporary
// file: it gets the file's path and the count asked for and returns how many
// bytes the disk takes, a smaller number making the write come up short as
// on a full disk.  Either may be null.
struct TmpTestHooks {
  DWORD (*freeBytes)(LPCSTR folder);
  LONG (*writeLimit)(LPCSTR path, LONG count);
};
void TmpSetTestHooks(const TmpTestHooks* hooks);  // copied; null clears
// Makes the next start take this instance number instead of the one the
// semaphore gives (-1: the semaphore's again).
void TmpSetInstanceForTests(int instance);
// The instance number of the running manager.
int TmpGetInstanceForTests();
// The state of a fresh process: stops the manager whatever its user count
// (without writing "Cleanup"), drops every entry without deleting files, and
// clears the test hooks and the forced instance number.
void TmpResetForTests();
