// Handle memory over the C heap.
//
// A directory and every slot table are arrays of 8000 words: word 0 holds
// the capacity (8000), word 1 the used count with the three header words
// included, word 2 the head of the free chain, words 3 on the entries (in the
// directory, slot tables; in a slot table, block addresses).  A free slot holds
// the index of the next free slot, or 0 for "the slot right after me", so the
// never-used tail of a zero-filled table needs no set-up.  Free-chain links are
// below 8000 and addresses never are, which is how a free slot is told from a
// used one.  Words are pointer-sized here, as the entries hold addresses.
//
// A block is a 4-byte header holding the block's total size (payload + 4)
// directly in front of the payload.  In front of the header sit the capacity
// of the allocation and padding, so that the payload keeps the C heap's
// 16-byte alignment for records that hold pointers and doubles; the capacity
// lets a block shrink and grow back where it lies.
#include "suite/runtime/hmem.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KINRA_HM_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KINRA_HM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KINRA_HM_POISON(p, n) ((void)(p), (void)(n))
#define KINRA_HM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "suite/runtime/errbox.h"

namespace {

constexpr uintptr_t kCapacity = 8000;
constexpr uintptr_t kFirstIndex = 3;
constexpr size_t kPrefix = 16;       // capacity, padding, total-size header
constexpr DWORD kHeader = 4;         // the total-size header that callers count
constexpr DWORD kMaxPayload = 0xFFFFFFFFu - kHeader;

typedef uintptr_t* SlotTable;

SlotTable g_directory = nullptr;
LONG g_users = 0;
DWORD g_generation = 0;
BOOL (*g_mayAllocate)(size_t) = nullptr;

void* HeapAllocZeroed(size_t bytes) {
  if (g_mayAllocate && !g_mayAllocate(bytes)) return nullptr;
  return std::calloc(1, bytes);
}

// Zero-filled memory, with one heap compaction and one retry.
void* HeapAllocRetry(size_t bytes) {
  void* p = HeapAllocZeroed(bytes);
  if (!p) {
    HmCompact();
    p = HeapAllocZeroed(bytes);
  }
  return p;
}

uint8_t* BlockBase(uintptr_t payload) { return reinterpret_cast<uint8_t*>(payload) - kPrefix; }

size_t BlockCapacity(uintptr_t payload) {
  size_t cap;
  std::memcpy(&cap, BlockBase(payload), sizeof cap);
  return cap;
}

DWORD BlockTotal(uintptr_t payload) {
  DWORD total;
  std::memcpy(&total, reinterpret_cast<uint8_t*>(payload) - kHeader, sizeof total);
  return total;
}

void SetBlockTotal(uintptr_t payload, DWORD total) {
  std::memcpy(reinterpret_cast<uint8_t*>(payload) - kHeader, &total, sizeof total);
}

// A zero-filled block of size payload bytes; its payload address, or 0.
uintptr_t NewBlock(DWORD size) {
  uint8_t* base = static_cast<uint8_t*>(HeapAllocRetry(kPrefix + size_t(size)));
  if (!base) return 0;
  size_t cap = size;
  std::memcpy(base, &cap, sizeof cap);
  uintptr_t payload = reinterpret_cast<uintptr_t>(base + kPrefix);
  SetBlockTotal(payload, size + kHeader);
  return payload;
}

void FreeBlock(uintptr_t payload) {
  KINRA_HM_UNPOISON(reinterpret_cast<void*>(payload), BlockCapacity(payload));
  std::free(BlockBase(payload));
}

SlotTable NewTable(uintptr_t first) {
  SlotTable t = static_cast<SlotTable>(HeapAllocZeroed(kCapacity * sizeof(uintptr_t)));
  if (!t) return nullptr;
  t[0] = kCapacity;
  t[1] = kFirstIndex + 1;
  t[2] = kFirstIndex + 1;
  t[kFirstIndex] = first;
  return t;
}

// Takes the slot at the head of the table's free chain and stores the value.
uintptr_t TakeSlot(SlotTable t, uintptr_t value) {
  uintptr_t slot = t[2];
  uintptr_t link = t[slot];
  t[2] = link ? link : slot + 1;
  t[slot] = value;
  t[1] += 1;
  return slot;
}

// A table can hand out a slot when it is below capacity and its chain head
// points inside it.
bool HasRoom(SlotTable t) { return t[1] < t[0] && t[2] >= kFirstIndex && t[2] < t[0]; }

void ReleaseSlot(SlotTable t, uintptr_t slot) {
  if (t[slot] == 0) return;
  t[slot] = t[2];
  t[2] = slot;
  t[1] -= 1;
}

// Enters a payload address; its handle, or 0.
HmHandle Register(uintptr_t payload) {
  if (!g_directory) {
    SlotTable table = NewTable(payload);
    if (!table) return 0;
    g_directory = NewTable(reinterpret_cast<uintptr_t>(table));
    if (!g_directory) {
      std::free(table);
      return 0;
    }
    return (kFirstIndex << 16) | kFirstIndex;
  }
  for (uintptr_t i = kFirstIndex; i < g_directory[0]; ++i) {
    uintptr_t entry = g_directory[i];
    if (entry < kCapacity) break;  // the first empty directory slot
    SlotTable t = reinterpret_cast<SlotTable>(entry);
    if (HasRoom(t)) return HmHandle((i << 16) | TakeSlot(t, payload));
  }
  if (!HasRoom(g_directory)) return 0;
  SlotTable table = NewTable(payload);
  if (!table) return 0;
  uintptr_t dirSlot = TakeSlot(g_directory, reinterpret_cast<uintptr_t>(table));
  return HmHandle((dirSlot << 16) | kFirstIndex);
}

// The table and slot of a valid handle, or false.
bool Translate(HmHandle h, SlotTable* table, uintptr_t* slot) {
  if (!g_directory) return false;
  uintptr_t ti = h >> 16, si = h & 0xFFFF;
  if (ti < kFirstIndex || si < kFirstIndex) return false;
  if (ti >= g_directory[0]) return false;
  uintptr_t entry = g_directory[ti];
  if (entry < kCapacity) return false;
  SlotTable t = reinterpret_cast<SlotTable>(entry);
  if (si >= t[0] || t[si] < kCapacity) return false;
  *table = t;
  *slot = si;
  return true;
}

void FreeEverything() {
  // Free-chain links are below 8000, so only the entries at or above it are
  // tables and block addresses; the chains need no walking.
  for (uintptr_t i = kFirstIndex; i < kCapacity; ++i) {
    uintptr_t entry = g_directory[i];
    if (entry < kCapacity) continue;
    SlotTable t = reinterpret_cast<SlotTable>(entry);
    for (uintptr_t s = kFirstIndex; s < kCapacity; ++s)
      if (t[s] >= kCapacity) FreeBlock(t[s]);
    std::free(t);
  }
  std::free(g_directory);
  g_directory = nullptr;
  ++g_generation;
}

}  // namespace

BOOL HmInit() {
  ++g_users;
  HmCompact();
  return 1;
}

BOOL HmIsInitialised() { return g_users > 0; }

BOOL HmExit() {
  --g_users;
  if (g_users == 0 && g_directory) FreeEverything();
  HmCompact();
  return 1;
}

void HmCompact() { malloc_trim(0); }

HmHandle HmAlloc(UINT, UINT, DWORD size) {
  if (size > kMaxPayload) return 0;
  uintptr_t payload = NewBlock(size);
  if (!payload) return 0;
  HmHandle h = Register(payload);
  if (!h) FreeBlock(payload);
  return h;
}

HmHandle HmReAlloc(HmHandle handle, DWORD newSize, UINT) {
  SlotTable t;
  uintptr_t s;
  if (!Translate(handle, &t, &s) || newSize > kMaxPayload) return 0;
  uintptr_t payload = t[s];
  DWORD oldSize = BlockTotal(payload) - kHeader;
  size_t cap = BlockCapacity(payload);
  if (newSize <= cap) {
    // Resized where it lies.  The part beyond the size is kept out of reach
    // of the address checker, and what a shrink left behind reads 0 again.
    uint8_t* p = reinterpret_cast<uint8_t*>(payload);
    if (newSize > oldSize) {
      KINRA_HM_UNPOISON(p + oldSize, newSize - oldSize);
      std::memset(p + oldSize, 0, newSize - oldSize);
    } else {
      KINRA_HM_POISON(p + newSize, cap - newSize);
    }
    SetBlockTotal(payload, newSize + kHeader);
    return handle;
  }
  uintptr_t moved = NewBlock(newSize);
  if (!moved) return 0;
  std::memcpy(reinterpret_cast<void*>(moved), reinterpret_cast<void*>(payload), oldSize < newSize ? oldSize : newSize);
  FreeBlock(payload);
  t[s] = moved;
  return handle;
}

HmHandle HmDuplicate(UINT, HmHandle handle) {
  SlotTable t;
  uintptr_t s;
  if (!Translate(handle, &t, &s)) return 0;
  DWORD size = BlockTotal(t[s]) - kHeader;
  HmHandle copy = HmAlloc(1, 0, size);
  if (!copy) return 0;
  // Registration may not move the source: blocks move only when resized.
  std::memcpy(HmLock(copy, 2), reinterpret_cast<void*>(t[s]), size);
  return copy;
}

void* HmLock(HmHandle handle, UINT) {
  SlotTable t;
  uintptr_t s;
  if (!Translate(handle, &t, &s)) return nullptr;
  return reinterpret_cast<void*>(t[s]);
}

BOOL HmUnlock(HmHandle) { return 1; }

DWORD HmGetLockCount(HmHandle) { return 0; }

BOOL HmFree(HmHandle handle) {
  SlotTable t;
  uintptr_t s;
  if (!Translate(handle, &t, &s)) return 0;
  FreeBlock(t[s]);
  ReleaseSlot(t, s);
  return 1;
}

DWORD HmGetSize(HmHandle handle) {
  SlotTable t;
  uintptr_t s;
  if (!Translate(handle, &t, &s)) return 0;
  return BlockTotal(t[s]) - kHeader;
}

BOOL HmAllocLock(HmHandle* handle, void** address, DWORD size) {
  *handle = HmAlloc(1, 0, size);
  if (!*handle) return 0;
  void* p = HmLock(*handle, 2);
  if (!p) {
    HmFree(*handle);
    *handle = 0;
    *address = nullptr;
    return 0;
  }
  *address = p;
  return 1;
}

BOOL HmReAllocLock(HmHandle* handle, void** address, DWORD size) {
  if (!HmReAlloc(*handle, size, 0)) return 0;
  *address = HmLock(*handle, 2);
  return 1;
}

BOOL HmAllocLockChecked(HmHandle* handle, void** address, DWORD size, LPCSTR module, int line) {
  if (HmAllocLock(handle, address, size)) return 1;
  RtErrorBox(1000, module, line, nullptr, TRUE);
  return 0;
}

BOOL HmReAllocLockChecked(HmHandle* handle, void** address, DWORD size, LPCSTR module, int line) {
  if (HmReAllocLock(handle, address, size)) return 1;
  RtErrorBox(1002, module, line, nullptr, TRUE);
  return 0;
}

BOOL HmUnlockFree(HmHandle* handle) {
  HmUnlock(*handle);
  BOOL r = HmFree(*handle);
  *handle = 0;
  return r;
}

BOOL HmCopy(void* destination, const void* source, DWORD count) {
  if (count) std::memmove(destination, source, count);
  return 1;
}

DWORD HmGeneration() { return g_generation; }

void HmSetAllocHook(BOOL (*mayAllocate)(size_t bytes)) { g_mayAllocate = mayAllocate; }
