// The temporary-file manager's state, shared by its table code
// (tmpfile.cpp) and its I/O procedures (tmpio.cpp).  Not for use outside
// those two files.
#pragma once

#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "platform/kernel/sync.h"
#include "platform/mmio/mmio.h"
#include "suite/runtime/tmpfile.h"

namespace tmp {

// One entry of the table.  The table is one movable global memory block of
// exactly `count` of these (room for one at least), sorted by id.
struct Entry {
  TmpId id;
  DWORD refs;
  BYTE kind;
  BYTE view;
  // Set once the file of a temporary file has become someone else's (saved
  // under another name): releasing the entry then deletes nothing.
  BYTE detached;
  // Kind 1: the four name digits as a 16-bit number; kind 2: a movable
  // global block holding the path; kind 3: the caller's HMMIO; kind 4: the
  // caller's block.
  DWORD_PTR data;
  DWORD folder;  // kind 1: index in the folder list
  DWORD user;
  DWORD base;    // views: offset in the data; kind 4: the caller's tag
  DWORD length;  // views: length; kind 4: the block's size
};

struct Folder {
  std::string path;  // with its final '/'; empty once blanked
  bool configured;   // came from [TempPaths]
};

struct State {
  int users = 0;
  HGLOBAL table = nullptr;
  DWORD count = 0;
  DWORD lastProbe = 0;
  std::vector<Folder> folders;
  int instance = 0;
  HANDLE semaphore = nullptr;
  bool procInstalled = false;
  TmpTestHooks hooks{};
  int forcedInstance = -1;
};

State& S();
// The manager's lock: a recursive critical section made once per process.
LPCRITICAL_SECTION Lock();

struct Guard {
  Guard() { EnterCriticalSection(Lock()); }
  ~Guard() { LeaveCriticalSection(Lock()); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

// The locked table, unlocked again when the object goes.  Null entries when
// there is no table.
struct TableLock {
  Entry* e;
  TableLock();
  ~TableLock();
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;
};

// The index of an entry, or -1.
int Find(TmpId id);
// The path of a kind-1 entry's file with the given digits in folder `folder`.
std::string FilePath(DWORD folder, DWORD digits);
// Free bytes of a folder's disk (or what the test hook says).
DWORD FreeBytes(const std::string& folder);

// Where the manager's stream information keeps what: the first info word
// holds (view << 24) | (kind << 16) | (id & 0xFFFF), the second the inner
// stream, the third a view's base, dwReserved1 a view's length.
inline DWORD_PTR StreamWord(BYTE kind, BYTE view, TmpId id) {
  return ((DWORD_PTR)view << 24) | ((DWORD_PTR)kind << 16) | (id & 0xFFFF);
}

// The procedure "HTMP" of the outer, buffered streams.
LRESULT HtmpProc(LPSTR info, UINT msg, LPARAM a, LPARAM b);

// Opens the file procedure's unbuffered stream on a path.  With
// MMIO_CREATE the file is made exclusively (mode 0600, never through a
// link); `nofollow` refuses a link for an existing file too.  Null on
// failure, *exists set when the name was taken.
HMMIO OpenInner(LPCSTR path, DWORD flags, bool nofollow, bool* exists);
// The result a procedure gives when an exclusive create finds the name taken.
constexpr UINT kErrExists = MMIOERR_BASE + 64;

}  // namespace tmp
