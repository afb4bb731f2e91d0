/*
 * Keeps every live block in one table, so that a handle is looked up and never followed blindly.
 * All blocks are in byHandle; a movable block that has memory is also in handleOfData, and both
 * maps must change together whenever memory is given, moved, discarded or freed. One mutex guards
 * the table and the blocks in it. The Local calls forward to the Global ones and translate only
 * the discardable flag.
 */
#include "platform/kernel/globalmem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/base/winbase.h"

#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157L
#endif

namespace {

struct Block {
  void* data = nullptr;  // null once discarded
  SIZE_T size = 0;       // the size asked for
  // Stays at the larger value after a shrink, which lets a later growth within it keep the
  // address.
  SIZE_T room = 0;       // bytes allocated at data
  bool movable = false;
  bool discardable = false;
  UINT locks = 0;
};

// Blocks by handle, and movable blocks by address for GlobalHandle.  A fixed
// block's handle is its address; a movable block's handle is a number that is
// never given out twice (even, below any heap address, never null).
struct Table {
  std::mutex lock;
  std::unordered_map<void*, Block> byHandle;
  std::unordered_map<void*, void*> handleOfData;
  uintptr_t nextMovable = 0x10000;
};

// Allocated once and never destroyed, so blocks can still be used by destructors that run at exit.
Table& Blocks() {
  static auto* table = new Table();
  return *table;
}

// The caller must hold the lock. The pointer survives inserts into the map but not the erasing of
// its own entry.
Block* Find(Table& t, HGLOBAL h) {
  if (h == nullptr) return nullptr;
  auto it = t.byHandle.find(h);
  return it == t.byHandle.end() ? nullptr : &it->second;
}

void* Allocate(SIZE_T size, bool zero) {
  // malloc(0) may return null, so one byte is asked for: a fixed block of size 0 still needs an
  // address to be its handle.
  size_t room = size ? size : 1;
  return zero ? std::calloc(1, room) : std::malloc(room);
}

HGLOBAL NewMovableHandle(Table& t) {
  // The first handle is 0x10010. The counter only goes up, so a freed handle is not met again
  // under another block.
  t.nextMovable += 16;
  return reinterpret_cast<HGLOBAL>(t.nextMovable);
}

HGLOBAL Refuse(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T size) {
  Table& t = Blocks();
  bool movable = (flags & GMEM_MOVEABLE) != 0;
  Block b;
  b.movable = movable;
  b.discardable = (flags & GMEM_DISCARDABLE) != 0;
  // A movable block of size 0 keeps a null address, which is what marks it discarded.
  if (!(movable && size == 0)) {
    b.data = Allocate(size, (flags & GMEM_ZEROINIT) != 0);
    if (!b.data) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
    b.size = size;
    b.room = size;
  }
  std::lock_guard<std::mutex> guard(t.lock);
  HGLOBAL h = movable ? NewMovableHandle(t) : b.data;
  if (movable && b.data) t.handleOfData[b.data] = h;
  t.byHandle[h] = b;
  return h;
}

LPVOID GlobalLock(HGLOBAL h) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, h);
  if (!b) return Refuse(ERROR_INVALID_HANDLE);
  if (!b->data) return Refuse(ERROR_DISCARDED);
  // The count stops at 255 because GlobalFlags reports it in the low byte.
  if (b->movable && b->locks < GMEM_LOCKCOUNT) ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL h) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->movable) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  // After two locks the first unlock gives TRUE and the second FALSE with last error 0; only the
  // last error tells that FALSE from a failure.
  if (--b->locks > 0) return TRUE;
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, SIZE_T size, UINT flags) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, h);
  if (!b) return Refuse(ERROR_INVALID_HANDLE);

  if (flags & GMEM_MODIFY) {
    b->discardable = (flags & GMEM_DISCARDABLE) != 0;
    if ((flags & GMEM_MOVEABLE) && !b->movable) {
      // Copied before the erase, which destroys the block b points to. The memory itself stays
      // put, so addresses already held remain good while the old handle stops working.
      Block moved = *b;
      moved.movable = true;
      moved.locks = 0;
      t.byHandle.erase(h);
      HGLOBAL nh = NewMovableHandle(t);
      t.byHandle[nh] = moved;
      t.handleOfData[moved.data] = nh;
      return nh;
    }
    return h;
  }

  bool zero = (flags & GMEM_ZEROINIT) != 0;
  if (size == 0 && b->movable) {
    // Discarding: only an unlocked block.
    if (b->locks > 0) return Refuse(ERROR_INVALID_PARAMETER);
    if (b->data) {
      // The address entry must go with the memory: malloc may hand the address out again, and
      // GlobalHandle would then name the wrong block.
      t.handleOfData.erase(b->data);
      std::free(b->data);
    }
    b->data = nullptr;
    b->size = b->room = 0;
    return h;
  }

  // Only a movable block gets here, as a fixed one always has memory.
  if (!b->data) {
    // A discarded block gets fresh memory.
    void* p = Allocate(size, zero);
    if (!p) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
    b->data = p;
    b->size = b->room = size;
    t.handleOfData[p] = h;
    return h;
  }

  // A block of 100 bytes cut to 40 and grown to 80 stays in place. With GMEM_ZEROINIT bytes 40 to
  // 79 are cleared, since they still hold old data. A fixed block resized to 0 also ends here and
  // keeps its address.
  if (size <= b->room) {
    // Fits where it is.
    if (zero && size > b->size) memset(static_cast<char*>(b->data) + b->size, 0, size - b->size);
    b->size = size;
    return h;
  }
  bool mayMove = b->movable ? (b->locks == 0 || (flags & GMEM_MOVEABLE)) : (flags & GMEM_MOVEABLE) != 0;
  if (!mayMove) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
  // When realloc fails the old memory is untouched and the table has not changed yet, so the
  // handle stays valid.
  void* p = std::realloc(b->data, size);
  if (!p) return Refuse(ERROR_NOT_ENOUGH_MEMORY);
  // Clears from the old size, not the old room, because the bytes between them may be left over
  // from before a shrink.
  if (zero) memset(static_cast<char*>(p) + b->size, 0, size - b->size);
  if (b->movable) {
    // Erase comes before insert: realloc may return the same address, and the other order would
    // remove the new entry.
    t.handleOfData.erase(b->data);
    t.handleOfData[p] = h;
    b->data = p;
    b->size = b->room = size;
    return h;
  }
  // A fixed block that moved changes its handle with its address.
  Block moved = *b;
  moved.data = p;
  moved.size = moved.room = size;
  // The handle may equal p when realloc did not move the block, so the old entry is erased before
  // the new one is stored.
  t.byHandle.erase(h);
  t.byHandle[p] = moved;
  return p;
}

SIZE_T GlobalSize(HGLOBAL h) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->data ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  if (b->data) {
    if (b->movable) t.handleOfData.erase(b->data);
    std::free(b->data);
  }
  t.byHandle.erase(h);
  return nullptr;
}

UINT GlobalFlags(HGLOBAL h) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  Block* b = Find(t, h);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  UINT f = b->locks & GMEM_LOCKCOUNT;
  if (b->discardable) f |= GMEM_DISCARDABLE;
  if (!b->data) f |= GMEM_DISCARDED;
  return f;
}

HGLOBAL GlobalHandle(LPCVOID address) {
  Table& t = Blocks();
  std::lock_guard<std::mutex> guard(t.lock);
  void* p = const_cast<void*>(address);
  auto it = t.handleOfData.find(p);
  if (it != t.handleOfData.end()) return it->second;
  Block* b = Find(t, p);
  // A movable handle is a number that Find would also accept; the test keeps it from passing as an
  // address.
  if (b && !b->movable) return p;
  return Refuse(ERROR_INVALID_HANDLE);
}

HLOCAL LocalAlloc(UINT flags, SIZE_T size) {
  // LMEM_DISCARDABLE covers four bits and GMEM_DISCARDABLE one of them, so any of the four sets
  // that one: 0x0F42 becomes 0x0142. The other flags have equal values in both sets.
  return GlobalAlloc((flags & ~LMEM_DISCARDABLE) | ((flags & LMEM_DISCARDABLE) ? GMEM_DISCARDABLE : 0u), size);
}
LPVOID LocalLock(HLOCAL h) { return GlobalLock(h); }
BOOL LocalUnlock(HLOCAL h) { return GlobalUnlock(h); }
HLOCAL LocalReAlloc(HLOCAL h, SIZE_T size, UINT flags) {
  return GlobalReAlloc(h, size, (flags & ~LMEM_DISCARDABLE) | ((flags & LMEM_DISCARDABLE) ? GMEM_DISCARDABLE : 0u));
}
SIZE_T LocalSize(HLOCAL h) { return GlobalSize(h); }
HLOCAL LocalFree(HLOCAL h) { return GlobalFree(h); }
UINT LocalFlags(HLOCAL h) {
  UINT f = GlobalFlags(h);
  // The reverse step: the single bit 0x0100 widens to 0x0F00, and the lock count below it is
  // unaffected.
  if (f & GMEM_DISCARDABLE) f = (f & ~GMEM_DISCARDABLE) | LMEM_DISCARDABLE;
  return f;
}
HLOCAL LocalHandle(LPCVOID address) { return GlobalHandle(address); }
