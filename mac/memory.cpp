// Pointer blocks, pools and handles.
//
// Layout of a pool allocation from the C heap:
//
//   [maps, 512 bytes][links, 24 bytes][pool area, 16,384 bytes                        ]
//                                     [pool header 8][hdr 8][payload][hdr 8][payload]...
//
// The maps hold one bit for every 8 bytes of the area: one map marks where
// a block header starts, the other which of those blocks are free.  A
// request visits the free blocks only (the bits give the next one), and a
// freed block finds the block before it from the bit below its own, so
// neither walks the pool's blocks one by one.
//
// The links are the previous pool, the pool's slot in the pool index and the
// next pool (the list's own link, right in front of the area).
//
// The pool header holds the free-bytes count (u16), the first-free hint (u16,
// counted from the first block) and 4 spare bytes.  A block header holds the
// flags (u16: 0x0100 heap block, 0x0200 free, low byte the slack, i.e. stored
// size minus requested size), the header's offset from the start of the area
// (u16) and the stored payload size (i32).  A fresh pool is one free block of
// 16,368 bytes.  Heap blocks are the requested size plus the 8-byte header.
//
// Finding the pool for a request: a pool's first-fit search takes a request
// exactly when one of its free blocks holds the rounded size (no free block
// lies before the hint), and then its free-bytes count holds the request too.
// (A freed block of 0 bytes leaves a free block of 0 bytes.)
// Every pool keeps a bound on its largest free block: raised to the size of
// every block that a free or a shrink leaves, set to the exact largest size
// by a search that fails.  The pool index keeps the pools in list order, one
// slot each, under a tree of maximum keys (sixteen children a node), a
// pool's key being the smaller of its bound and its free-bytes count.  A
// request goes down the tree to the
// first pool in list order whose key holds the rounded size; when that pool's
// search fails after all (its bound was stale), the descent goes on from the
// next slot.  Pools whose key is too small would fail the search, so the pool
// chosen is the one a walk of the list from its head would choose, at
// O(log pools) per pool tried instead of one visit per pool of the list; and
// since a failed search makes the bound exact, a pool fails at most once
// between changes.
#include "mac/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct BlockHeader {
  uint16_t flags;
  uint16_t poolOffset;
  int32_t size;
};
static_assert(sizeof(BlockHeader) == 8, "block header is 8 bytes");

struct PoolHeader {
  uint16_t freeBytes;
  uint16_t hint;
  uint8_t spare[4];
};
static_assert(sizeof(PoolHeader) == 8, "pool header is 8 bytes");

constexpr int32_t kHeader = 8;
constexpr int32_t kFirstBlock = 8;  // offset of the first block in the area
constexpr int32_t kLinkSize = 24;   // the links in front of the area
constexpr int32_t kMapWords = kMemPoolSize / 8 / 64;
constexpr int32_t kSplitMin = 16;   // smallest remainder split off as a block
constexpr uint16_t kHeapFlag = 0x0100;
constexpr uint16_t kFreeFlag = 0x0200;
constexpr uint16_t kSlackMask = 0x00FF;

struct PoolLinks {
  MemPool* prev;
  uint32_t slot;    // kNoSlot while the pool is not in the index
  int32_t largest;  // at least the payload size of the pool's largest free
                    // block; -1 when the pool is known to have none
  MemPool* next;
};
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
static_assert(sizeof(PoolLinks) == kLinkSize, "the links fill the space in front of the area");

struct PoolMaps {
  uint64_t starts[kMapWords];  // bit n: a block header starts at offset 8 n
  uint64_t frees[kMapWords];   // bit n: the block at offset 8 n is free
};
constexpr int32_t kMapSize = (int32_t)sizeof(PoolMaps);
static_assert(kMapSize % 8 == 0, "the area keeps its alignment");

MemPool* gFirstPool = nullptr;
GrowZoneProcPtr gGrowZone = nullptr;
int32_t gRequestsLeft = -1;  // failure injection; negative = no limit
bool gSearchByWalk = false;  // the plain list walk, for tests

char* Area(const MemPool* pool) { return (char*)pool; }
PoolHeader* Head(const MemPool* pool) { return (PoolHeader*)Area(pool); }
PoolLinks* LinksOf(const MemPool* pool) { return (PoolLinks*)(Area(pool) - kLinkSize); }
PoolMaps* MapsOf(const MemPool* pool) { return (PoolMaps*)(Area(pool) - kLinkSize - kMapSize); }
void SetBit(uint64_t* map, int32_t off) { map[off >> 9] |= 1ull << ((off >> 3) & 63); }
void ClearBit(uint64_t* map, int32_t off) { map[off >> 9] &= ~(1ull << ((off >> 3) & 63)); }
bool TestBit(const uint64_t* map, int32_t off) { return (map[off >> 9] >> ((off >> 3) & 63)) & 1; }
void MarkBlock(MemPool* pool, int32_t off, bool isFree) {
  SetBit(MapsOf(pool)->starts, off);
  if (isFree) SetBit(MapsOf(pool)->frees, off);
  else ClearBit(MapsOf(pool)->frees, off);
}
// A block merged into the one before it: its header is gone.
void UnmarkBlock(MemPool* pool, int32_t off) {
  ClearBit(MapsOf(pool)->starts, off);
  ClearBit(MapsOf(pool)->frees, off);
}
// The offset of the first free block at `from` or after it; kMemPoolSize
// when there is none.
int32_t NextFreeBlock(const MemPool* pool, int32_t from) {
  if (from >= kMemPoolSize) return kMemPoolSize;
  const uint64_t* w = MapsOf(pool)->frees;
  int32_t bit = from >> 3, i = bit >> 6;
  uint64_t word = w[i] & (~0ull << (bit & 63));
  while (!word) {
    if (++i == kMapWords) return kMemPoolSize;
    word = w[i];
  }
  return ((i << 6) + __builtin_ctzll(word)) << 3;
}
// The offset of the block before the one at `off`; 0 when there is none.
int32_t PreviousBlock(const MemPool* pool, int32_t off) {
  const uint64_t* w = MapsOf(pool)->starts;
  int32_t bit = (off >> 3) - 1;
  if (bit < 0) return 0;
  int32_t i = bit >> 6;
  uint64_t word = w[i] & ((2ull << (bit & 63)) - 1);
  while (!word) {
    if (i-- == 0) return 0;
    word = w[i];
  }
  return ((i << 6) + 63 - __builtin_clzll(word)) << 3;
}
MemPool** LinkOf(const MemPool* pool) { return &LinksOf(pool)->next; }
BlockHeader* At(const MemPool* pool, int32_t off) { return (BlockHeader*)(Area(pool) + off); }
BlockHeader* HeaderOf(Ptr p) { return (BlockHeader*)(p - kHeader); }
Ptr PayloadOf(BlockHeader* h) { return (Ptr)h + kHeader; }
bool IsFree(const BlockHeader* h) { return (h->flags & kFreeFlag) != 0; }
int32_t NextOffset(const MemPool* pool, int32_t off) { return off + kHeader + At(pool, off)->size; }
int32_t Round8(int32_t size) { return (int32_t)(((uint32_t)size + 7u) & ~7u); }

// A C-heap request with the single grow-zone retry.
void* HeapRequest(size_t bytes) {
  void* p = std::malloc(bytes);
  if (!p && gGrowZone) {
    gGrowZone();
    p = std::malloc(bytes);
  }
  return p;
}

// The failure-injection gate: false when the request is to be refused.
bool TakeRequest() {
  if (gRequestsLeft < 0) return true;
  if (gRequestsLeft == 0) return false;
  gRequestsLeft--;
  return true;
}

// The pool index: the pools of the list in list order, one slot each (null
// once the pool is unlinked), and above them a tree of maximum keys with
// sixteen children a node: level 0 holds the slots' keys (-1 for an empty
// slot), each node of the level above holds the maximum of its sixteen.  A
// node's children lie side by side (64 bytes), so that a change climbing
// from a leaf or a search crossing the tree reads a few lines a level of
// four (for 65,536 pools) instead of a line a level of sixteen.  Every
// level is padded with -1 to a whole number of nodes.  Every change of a
// pool's count or bound, every pool appended and unlinked is carried into
// it; a new list head rebuilds it from the list.
constexpr size_t kFan = 16;

struct PoolIndex {
  std::vector<MemPool*> slots;
  std::vector<std::vector<int32_t>> levels;  // levels[0] the leaves; the last holds the root
  size_t capacity = 0;
  size_t live = 0;
  MemPool* last = nullptr;

  bool Holds(const MemPool* pool) const {
    uint32_t s = LinksOf(pool)->slot;
    return s < slots.size() && slots[s] == pool;
  }

  static int32_t Key(const MemPool* pool) {
    int32_t bytes = Head(pool)->freeBytes, largest = LinksOf(pool)->largest;
    return largest < bytes ? largest : bytes;
  }

  static int32_t MaxOfNode(const int32_t* v) {
    int32_t m = v[0];
    for (size_t k = 1; k < kFan; ++k) m = v[k] > m ? v[k] : m;
    return m;
  }

  // A node's maximum is looked at again only when the key that held it went
  // down: a raised key raises it at once, and a lowered key that did not
  // hold it leaves it.
  void Set(size_t slot, int32_t value) {
    int32_t old = levels[0][slot];
    levels[0][slot] = value;
    for (size_t l = 1, i = slot / kFan; l < levels.size(); ++l, i /= kFan) {
      int32_t& up = levels[l][i];
      int32_t m;
      if (value >= up) m = value;
      else if (old < up) break;
      else m = MaxOfNode(&levels[l - 1][i * kFan]);
      if (up == m) break;
      old = up;
      up = value = m;
    }
  }

  // Rebuilds the index from the list, with room for at least `room` pools.
  void Rebuild(size_t room) {
    slots.clear();
    MemPool* prev = nullptr;
    for (MemPool* p = gFirstPool; p; p = *LinkOf(p)) {
      PoolLinks* links = LinksOf(p);
      links->prev = prev;
      links->slot = (uint32_t)slots.size();
      slots.push_back(p);
      prev = p;
    }
    last = prev;
    live = slots.size();
    if (room < 2 * live) room = 2 * live;
    capacity = 64;
    while (capacity < room) capacity *= 2;
    levels.clear();
    levels.emplace_back(capacity, -1);
    for (size_t s = 0; s < slots.size(); ++s) levels[0][s] = Key(slots[s]);
    while (levels.back().size() > kFan) {
      const std::vector<int32_t>& below = levels.back();
      const size_t nodes = below.size() / kFan;
      std::vector<int32_t> above((nodes + kFan - 1) / kFan * kFan, -1);
      for (size_t i = 0; i < nodes; ++i) above[i] = MaxOfNode(&below[i * kFan]);
      levels.push_back(std::move(above));
    }
  }

  // Carries a change of the pool's free-bytes count or bound into the tree.
  void Update(const MemPool* pool) {
    if (Holds(pool)) Set(LinksOf(pool)->slot, Key(pool));
  }

  // Links a new pool in at the end of the list.
  void Append(MemPool* pool) {
    if (slots.size() == capacity) Rebuild(live + 1);
    PoolLinks* links = LinksOf(pool);
    links->prev = last;
    links->next = nullptr;
    links->slot = (uint32_t)slots.size();
    if (last)
      *LinkOf(last) = pool;
    else
      gFirstPool = pool;
    last = pool;
    slots.push_back(pool);
    ++live;
    Set(links->slot, Key(pool));
  }

  // Takes the pool out of the list; a pool not in the list is left alone.
  // Slots are packed again once three quarters of them are empty.
  void Unlink(MemPool* pool) {
    if (!Holds(pool)) return;
    PoolLinks* links = LinksOf(pool);
    if (links->prev)
      *LinkOf(links->prev) = links->next;
    else
      gFirstPool = links->next;
    if (links->next)
      LinksOf(links->next)->prev = links->prev;
    else
      last = links->prev;
    slots[links->slot] = nullptr;
    Set(links->slot, -1);
    --live;
    if (slots.size() > 64 && live * 4 < slots.size()) Rebuild(0);
  }

  // The first slot from `from` on whose count is at least `need`; -1 when none.
  // Climbs while the rest of the node holds no such key, then goes down to
  // the first such leaf below the entry found.
  int64_t FindFrom(size_t from, int32_t need) const {
    if (from >= slots.size()) return -1;
    // From the first slot on, the root node is where the descent starts.
    size_t l = from == 0 ? levels.size() - 1 : 0, i = from;
    for (;;) {
      const std::vector<int32_t>& v = levels[l];
      const size_t end = (i / kFan + 1) * kFan;
      while (i < end && v[i] < need) ++i;
      if (i < end) break;
      if (++l == levels.size()) return -1;
      i = end / kFan;
      if (i >= levels[l].size()) return -1;
    }
    while (l > 0) {
      const std::vector<int32_t>& v = levels[--l];
      i *= kFan;
      while (v[i] < need) ++i;
    }
    return i < slots.size() ? (int64_t)i : -1;
  }
};

PoolIndex gIndex;

// --- Arenas ---------------------------------------------------------------------------
//
// Pools are cut from arenas of 2 MB, each aligned to its size and marked for
// transparent huge pages.  A scene of many small records fills thousands of
// pools; taken one by one from the C heap every fresh 4 KB page of them costs
// the process a page fault on its first write (on a virtual machine with
// software page tables tens of microseconds each), while an arena's pages
// come in as one large page.  An arena starts with its header; its slots of
// one pool each follow.  A slot given back is linked into the arena's free
// slots through its first bytes; an arena with a free or unused slot is on the
// open list.  An arena left without pools is returned to the C heap, except
// the last one emptied, kept as the spare, so that a pool emptied and filled
// again and again does not cost a fresh arena each time.
constexpr size_t kArenaSize = size_t{2} << 20;
constexpr size_t kPoolStride = (size_t)kMapSize + kLinkSize + kMemPoolSize;

struct Arena {
  Arena* prevOpen;   // the open list: arenas with a slot to give
  Arena* nextOpen;
  uint32_t live;     // pools handed out and not given back
  uint32_t unused;   // slots from here on were never handed out
  int32_t freeSlot;  // first slot given back, -1 when none
  bool open;
};
constexpr size_t kArenaHeader = (sizeof(Arena) + 63) & ~size_t{63};
constexpr uint32_t kArenaSlots = (uint32_t)((kArenaSize - kArenaHeader) / kPoolStride);
static_assert(kArenaSlots >= 64, "an arena holds many pools");

Arena* gOpenArenas = nullptr;
Arena* gSpareArena = nullptr;  // the empty arena kept back, or null
int32_t gArenaCount = 0;

char* SlotAt(Arena* a, uint32_t slot) { return (char*)a + kArenaHeader + slot * kPoolStride; }
Arena* ArenaOf(const char* raw) { return (Arena*)((uintptr_t)raw & ~(uintptr_t)(kArenaSize - 1)); }
uint32_t SlotOf(Arena* a, const char* raw) { return (uint32_t)((size_t)(raw - (char*)a - kArenaHeader) / kPoolStride); }

void OpenArena(Arena* a) {
  if (a->open) return;
  a->open = true;
  a->prevOpen = nullptr;
  a->nextOpen = gOpenArenas;
  if (gOpenArenas) gOpenArenas->prevOpen = a;
  gOpenArenas = a;
}

void CloseArena(Arena* a) {
  if (!a->open) return;
  a->open = false;
  if (a->prevOpen) a->prevOpen->nextOpen = a->nextOpen;
  else gOpenArenas = a->nextOpen;
  if (a->nextOpen) a->nextOpen->prevOpen = a->prevOpen;
  a->prevOpen = a->nextOpen = nullptr;
}

// A new arena from the C heap (with the grow-zone retry), or null.
Arena* NewArena() {
  void* p = nullptr;
  if (posix_memalign(&p, kArenaSize, kArenaSize) != 0) p = nullptr;
  if (!p && gGrowZone) {
    gGrowZone();
    if (posix_memalign(&p, kArenaSize, kArenaSize) != 0) p = nullptr;
  }
  if (!p) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(p, kArenaSize, MADV_HUGEPAGE);  // advice only: plain pages serve as well
#endif
  Arena* a = (Arena*)p;
  a->prevOpen = a->nextOpen = nullptr;
  a->live = 0;
  a->unused = 0;
  a->freeSlot = -1;
  a->open = false;
  ++gArenaCount;
  OpenArena(a);
  return a;
}

// The memory of one pool (maps, links and area), or null.
char* TakePoolSlot() {
  Arena* a = gOpenArenas;
  if (!a) a = NewArena();
  if (!a) return nullptr;
  char* raw;
  if (a->freeSlot >= 0) {
    raw = SlotAt(a, (uint32_t)a->freeSlot);
    std::memcpy(&a->freeSlot, raw, sizeof a->freeSlot);
  } else {
    raw = SlotAt(a, a->unused++);
  }
  if (++a->live == 1 && a == gSpareArena) gSpareArena = nullptr;
  if (a->freeSlot < 0 && a->unused == kArenaSlots) CloseArena(a);
  return raw;
}

// The slot goes to the front of its arena's free slots and the arena to the
// front of the open list: the next pool takes the memory just given back.  An
// arena left empty becomes the spare; the spare it replaces goes back to the
// C heap.
void GiveBackPoolSlot(char* raw) {
  Arena* a = ArenaOf(raw);
  int32_t slot = (int32_t)SlotOf(a, raw);
  std::memcpy(raw, &a->freeSlot, sizeof a->freeSlot);
  a->freeSlot = slot;
  CloseArena(a);
  OpenArena(a);
  if (--a->live > 0) return;
  Arena* old = gSpareArena;
  gSpareArena = a;
  if (!old) return;
  CloseArena(old);
  --gArenaCount;
  std::free(old);
}

// A heap block: from the C heap as it is, or, from the size of an arena on,
// aligned to the arena size with its whole 2 MB pieces marked for huge pages
// (a growing handle of a big drawing's records takes a new block each time
// it grows, and every fresh 4 KB page of it would cost a page fault).
void* LargeHeapRequest(size_t bytes) {
  if (bytes < kArenaSize) return HeapRequest(bytes);
  void* p = nullptr;
  if (posix_memalign(&p, kArenaSize, bytes) != 0) p = nullptr;
  if (!p && gGrowZone) {
    gGrowZone();
    if (posix_memalign(&p, kArenaSize, bytes) != 0) p = nullptr;
  }
#ifdef MADV_HUGEPAGE
  if (p) madvise(p, bytes & ~(kArenaSize - 1), MADV_HUGEPAGE);
#endif
  return p;
}

MemPool* NewPool() {
  char* raw = TakePoolSlot();
  if (!raw) return nullptr;
  MemPool* pool = (MemPool*)(raw + kMapSize + kLinkSize);
  std::memset(MapsOf(pool), 0, sizeof(PoolMaps));
  PoolLinks* links = LinksOf(pool);
  links->prev = nullptr;
  links->slot = kNoSlot;
  links->largest = kMemPoolMaxRequest;
  links->next = nullptr;
  PoolHeader* ph = Head(pool);
  ph->freeBytes = kMemPoolMaxRequest;
  ph->hint = 0;
  std::memset(ph->spare, 0, sizeof(ph->spare));
  BlockHeader* b = At(pool, kFirstBlock);
  b->flags = kFreeFlag;
  b->poolOffset = kFirstBlock;
  b->size = kMemPoolMaxRequest;
  MarkBlock(pool, kFirstBlock, true);
  return pool;
}

// Unlinks the pool from the pool list and gives its slot back to its arena.
void FreePool(MemPool* pool) {
  gIndex.Unlink(pool);
  GiveBackPoolSlot(Area(pool) - kLinkSize - kMapSize);
}

// Raises the pool's bound to a free block's size.
void NoteFreeBlock(MemPool* pool, int32_t size) {
  PoolLinks* links = LinksOf(pool);
  if (size > links->largest) links->largest = size;
}

// First-fit allocation inside one pool; false when the pool cannot serve it,
// and then the pool's bound is its largest free block.
bool PoolAlloc(MemPool* pool, int32_t size, Ptr* out) {
  PoolHeader* ph = Head(pool);
  int32_t rounded = Round8(size);
  bool passedSmaller = false;
  int32_t largest = -1;  // no free block at all
  for (int32_t off = NextFreeBlock(pool, kFirstBlock + ph->hint); off < kMemPoolSize;
       off = NextFreeBlock(pool, off + kHeader)) {
    BlockHeader* b = At(pool, off);
    if (b->size < rounded) {
      passedSmaller = true;
      if (b->size > largest) largest = b->size;
      continue;
    }
    int32_t stored = b->size;
    int32_t remainder = stored - rounded;
    if (remainder >= kSplitMin) {
      BlockHeader* rest = At(pool, off + kHeader + rounded);
      rest->flags = kFreeFlag;
      rest->poolOffset = (uint16_t)(off + kHeader + rounded);
      rest->size = remainder - kHeader;
      ph->freeBytes = (uint16_t)(ph->freeBytes - kHeader);
      MarkBlock(pool, off + kHeader + rounded, true);
      stored = rounded;
    }
    b->size = stored;
    b->poolOffset = (uint16_t)off;
    b->flags = (uint16_t)((stored - size) & kSlackMask);
    MarkBlock(pool, off, false);
    ph->freeBytes = (uint16_t)(ph->freeBytes - stored);
    if (!passedSmaller) {
      int32_t next = NextFreeBlock(pool, off + kHeader);
      ph->hint = (uint16_t)(next < kMemPoolSize ? next - kFirstBlock : kMemPoolHintEnd);
    }
    *out = PayloadOf(b);
    return true;
  }
  LinksOf(pool)->largest = largest;
  return false;
}

// Finds the pool of a pool block and checks that the block really starts at
// a block boundary of that pool.  *prev gets the offset of the block before
// it (0 for the first block).  Null when the header cannot be a live pool
// block's.
MemPool* LocatePoolBlock(BlockHeader* b, int32_t* off, int32_t* prev) {
  int32_t o = b->poolOffset;
  if (o < kFirstBlock || o > kMemPoolSize - kHeader || (o & 7) != 0) return nullptr;
  if (b->size < 0 || (b->size & 7) != 0 || o + kHeader + b->size > kMemPoolSize) return nullptr;
  MemPool* pool = (MemPool*)((char*)b - o);
  if (!TestBit(MapsOf(pool)->starts, o)) return nullptr;
  *off = o;
  *prev = PreviousBlock(pool, o);
  return pool;
}

void LowerHint(MemPool* pool, int32_t off) {
  PoolHeader* ph = Head(pool);
  if (off - kFirstBlock < ph->hint) ph->hint = (uint16_t)(off - kFirstBlock);
}

}  // namespace

OSErr NewPtr(int32_t size, Ptr* out) {
  if (!out) return memFailErr;
  *out = nullptr;
  if (size < 0) return memFailErr;
  if (!TakeRequest()) {
    if (!gGrowZone) return memFailErr;
    gGrowZone();
    if (!TakeRequest()) return memFailErr;
  }
  if (size > kMemPoolMaxRequest) {
    BlockHeader* b = (BlockHeader*)LargeHeapRequest((size_t)size + kHeader);
    if (!b) return memFailErr;
    b->flags = kHeapFlag;
    b->poolOffset = 0;
    b->size = size;
    *out = PayloadOf(b);
    return noErr;
  }
  if (gSearchByWalk) {
    for (MemPool* pool = gFirstPool; pool; pool = *LinkOf(pool)) {
      if (Head(pool)->freeBytes < size) continue;
      bool taken = PoolAlloc(pool, size, out);
      gIndex.Update(pool);
      if (taken) return noErr;
    }
  } else {
    int32_t need = Round8(size);
    for (int64_t s = gIndex.FindFrom(0, need); s >= 0; s = gIndex.FindFrom((size_t)s + 1, need)) {
      MemPool* pool = gIndex.slots[(size_t)s];
      bool taken = PoolAlloc(pool, size, out);
      gIndex.Update(pool);
      if (taken) return noErr;
    }
  }
  MemPool* pool = NewPool();
  if (!pool) return memFailErr;
  gIndex.Append(pool);
  bool taken = PoolAlloc(pool, size, out);
  gIndex.Update(pool);
  return taken ? noErr : memFailErr;
}

OSErr NewPtrClear(int32_t size, Ptr* out) {
  OSErr err = NewPtr(size, out);
  if (err == noErr) std::memset(*out, 0, (size_t)size);
  return err;
}

OSErr DisposePtr(Ptr p) {
  if (!p) return memFailErr;
  BlockHeader* b = HeaderOf(p);
  if (IsFree(b)) return memFailErr;
  if (b->flags & kHeapFlag) {
    std::free(b);
    return noErr;
  }
  int32_t off = 0, prev = 0;
  MemPool* pool = LocatePoolBlock(b, &off, &prev);
  if (!pool) return memFailErr;
  PoolHeader* ph = Head(pool);
  b->flags |= kFreeFlag;
  MarkBlock(pool, off, true);
  ph->freeBytes = (uint16_t)(ph->freeBytes + b->size);
  int32_t next = NextOffset(pool, off);
  if (next < kMemPoolSize && IsFree(At(pool, next))) {
    b->size += kHeader + At(pool, next)->size;
    ph->freeBytes = (uint16_t)(ph->freeBytes + kHeader);
    UnmarkBlock(pool, next);
  }
  if (prev != 0 && IsFree(At(pool, prev))) {
    At(pool, prev)->size += kHeader + b->size;
    ph->freeBytes = (uint16_t)(ph->freeBytes + kHeader);
    UnmarkBlock(pool, off);
    off = prev;
  }
  if (ph->freeBytes == kMemPoolMaxRequest) {
    FreePool(pool);
    return noErr;
  }
  NoteFreeBlock(pool, At(pool, off)->size);
  LowerHint(pool, off);
  gIndex.Update(pool);
  return noErr;
}

OSErr GetPtrSize(Ptr p, int32_t* out) {
  if (!p || !out) return memFailErr;
  BlockHeader* b = HeaderOf(p);
  *out = b->size - (b->flags & kSlackMask);
  return noErr;
}

OSErr SetPtrSize(Ptr p, int32_t size) {
  if (!p || size <= 0) return memFailErr;
  BlockHeader* b = HeaderOf(p);
  if (IsFree(b)) return memFailErr;
  int32_t current = b->size - (b->flags & kSlackMask);
  if (size == current) return noErr;
  if (b->flags & kHeapFlag) return memFailErr;
  int32_t off = 0, prev = 0;
  MemPool* pool = LocatePoolBlock(b, &off, &prev);
  if (!pool) return memFailErr;
  PoolHeader* ph = Head(pool);
  int32_t rounded = Round8(size);
  int32_t next = NextOffset(pool, off);
  bool nextFree = next < kMemPoolSize && IsFree(At(pool, next));
  if (rounded > b->size) {
    if (!nextFree) return memFailErr;
    int32_t neighbour = At(pool, next)->size;
    int32_t total = b->size + kHeader + neighbour;
    if (total < rounded) return memFailErr;
    ph->freeBytes = (uint16_t)(ph->freeBytes - neighbour);
    UnmarkBlock(pool, next);
    int32_t remainder = total - rounded;
    if (remainder >= kSplitMin) {
      BlockHeader* rest = At(pool, off + kHeader + rounded);
      rest->flags = kFreeFlag;
      rest->poolOffset = (uint16_t)(off + kHeader + rounded);
      rest->size = remainder - kHeader;
      MarkBlock(pool, off + kHeader + rounded, true);
      ph->freeBytes = (uint16_t)(ph->freeBytes + remainder - kHeader);
      b->size = rounded;
    } else {
      b->size = total;
    }
  } else if (rounded < b->size) {
    int32_t tail = b->size - rounded;
    if (nextFree) {
      int32_t neighbour = At(pool, next)->size;
      UnmarkBlock(pool, next);
      BlockHeader* rest = At(pool, off + kHeader + rounded);
      rest->flags = kFreeFlag;
      rest->poolOffset = (uint16_t)(off + kHeader + rounded);
      MarkBlock(pool, off + kHeader + rounded, true);
      rest->size = tail + neighbour;
      NoteFreeBlock(pool, rest->size);
      ph->freeBytes = (uint16_t)(ph->freeBytes + tail);
      b->size = rounded;
    } else if (tail >= kSplitMin) {
      BlockHeader* rest = At(pool, off + kHeader + rounded);
      rest->flags = kFreeFlag;
      rest->poolOffset = (uint16_t)(off + kHeader + rounded);
      MarkBlock(pool, off + kHeader + rounded, true);
      rest->size = tail - kHeader;
      NoteFreeBlock(pool, rest->size);
      ph->freeBytes = (uint16_t)(ph->freeBytes + tail - kHeader);
      b->size = rounded;
    }
  }
  b->flags = (uint16_t)((b->size - size) & kSlackMask);
  LowerHint(pool, off);
  gIndex.Update(pool);
  return noErr;
}

GrowZoneProcPtr SetGrowZone(GrowZoneProcPtr proc) {
  gGrowZone = proc;
  return proc;
}

GrowZoneProcPtr TbGetGrowZone() { return gGrowZone; }

void TbSetFirstPool(MemPool* pool) {
  gFirstPool = pool;
  gIndex.Rebuild(0);
}
MemPool* TbGetFirstPool() { return gFirstPool; }

static OSErr NewHandleOf(int32_t size, Handle* out, bool clear) {
  if (!out) return memFailErr;
  *out = nullptr;
  Ptr master = nullptr;
  OSErr err = NewPtr((int32_t)sizeof(Ptr), &master);
  if (err != noErr) return err;
  Ptr data = nullptr;
  err = clear ? NewPtrClear(size, &data) : NewPtr(size, &data);
  if (err != noErr) {
    DisposePtr(master);
    return err;
  }
  *(Ptr*)master = data;
  *out = (Handle)master;
  return noErr;
}

OSErr NewHandle(int32_t size, Handle* out) { return NewHandleOf(size, out, false); }
OSErr NewHandleClear(int32_t size, Handle* out) { return NewHandleOf(size, out, true); }

OSErr DisposeHandle(Handle h) {
  if (!h) return noErr;
  if (*h) DisposePtr(*h);
  DisposePtr((Ptr)h);
  return noErr;
}

OSErr GetHandleSize(Handle h, int32_t* out) {
  if (!h) return memFailErr;
  return GetPtrSize(*h, out);
}

OSErr SetHandleSize(Handle h, int32_t size) {
  int32_t old = 0;
  OSErr err = GetHandleSize(h, &old);
  if (err != noErr) return err;
  if (size > old && size > kMemPoolMaxRequest && (HeaderOf(*h)->flags & kHeapFlag)) {
    // A heap block growing is resized by the C heap: a large
    // block keeps its pages (the kernel moves the mapping) instead of being
    // copied into fresh ones, each of which costs a page fault on its first
    // write.  The request counts as one, as the copy's would.
    if (!TakeRequest()) {
      if (!gGrowZone) return memFailErr;
      gGrowZone();
      if (!TakeRequest()) return memFailErr;
    }
    const size_t bytes = (size_t)size + kHeader;
    void* moved = std::realloc(HeaderOf(*h), bytes);
    if (!moved && gGrowZone) {
      gGrowZone();
      moved = std::realloc(HeaderOf(*h), bytes);
    }
    if (!moved) return memFailErr;
    BlockHeader* b = (BlockHeader*)moved;
    b->flags = kHeapFlag;
    b->poolOffset = 0;
    b->size = size;
    *h = PayloadOf(b);
    return noErr;
  }
  Ptr fresh = nullptr;
  err = NewPtr(size, &fresh);
  if (err != noErr) return err;
  std::memcpy(fresh, *h, (size_t)(old < size ? old : size));
  Ptr previous = *h;
  *h = fresh;
  DisposePtr(previous);
  return noErr;
}

OSErr HLock(Handle) { return noErr; }
OSErr HSetLock(Handle, int16_t) { return noErr; }
OSErr HSetState(Handle, int16_t) { return noErr; }

OSErr HGetState(Handle, int16_t* state) {
  if (state) *state = 1;
  return noErr;
}

Handle TbNewHandleOrNull(int32_t size) {
  Handle h = nullptr;
  NewHandle(size, &h);
  return h;
}

int32_t TbHandleSize(Handle h) {
  int32_t size = 0;
  if (GetHandleSize(h, &size) != noErr) return 0;
  return size;
}

void TbHandleLock(Handle) {}
void TbHandleUnlock(Handle) {}
void TbHandleMoveHigh(Handle) {}

int16_t HandToHand(Handle* h) {
  if (!h) return 1;
  Handle source = *h;
  *h = nullptr;
  int32_t size = 0;
  if (GetHandleSize(source, &size) != noErr) return 1;
  Handle copy = nullptr;
  if (NewHandle(size, &copy) != noErr) return 1;
  std::memcpy(*copy, *source, (size_t)size);
  *h = copy;
  return 0;
}

void BlockMove(const void* src, void* dst, int32_t count) {
  if (count <= 0 || !src || !dst) return;
  std::memmove(dst, src, (size_t)count);
}

MemPool* TbPoolNext(const MemPool* pool) { return pool ? *LinkOf(pool) : nullptr; }
int32_t TbPoolFreeBytes(const MemPool* pool) { return pool ? Head(pool)->freeBytes : 0; }
int32_t TbPoolHint(const MemPool* pool) { return pool ? Head(pool)->hint : 0; }

OSErr TbPoolCheck(const MemPool* pool) {
  if (!pool) return memFailErr;
  const PoolHeader* ph = Head(pool);
  int32_t freeSum = 0;
  int32_t firstFree = -1;
  bool hintOnBoundary = ph->hint == kMemPoolHintEnd;
  bool lastFree = false;
  int32_t off = kFirstBlock;
  int32_t blocks = 0, frees = 0;
  while (off < kMemPoolSize) {
    if (off > kMemPoolSize - kHeader) return memFailErr;
    const BlockHeader* b = At(pool, off);
    if (b->size < 0 || (b->size & 7) != 0 || b->poolOffset != off) return memFailErr;
    // The maps must mark this block, and as free exactly when it is.
    if (!TestBit(MapsOf(pool)->starts, off) || TestBit(MapsOf(pool)->frees, off) != IsFree(b)) return memFailErr;
    ++blocks;
    frees += IsFree(b) ? 1 : 0;
    if (b->flags & kHeapFlag) return memFailErr;
    if (off - kFirstBlock == ph->hint) hintOnBoundary = true;
    bool isFree = IsFree(b);
    if (!isFree && (b->flags & kSlackMask) > b->size) return memFailErr;
    if (isFree) {
      if (lastFree) return memFailErr;
      if (firstFree < 0) firstFree = off - kFirstBlock;
      freeSum += b->size;
    }
    lastFree = isFree;
    off += kHeader + b->size;
  }
  if (off != kMemPoolSize) return memFailErr;
  int32_t marked = 0, markedFree = 0;
  for (int32_t i = 0; i < kMapWords; ++i) {
    marked += __builtin_popcountll(MapsOf(pool)->starts[i]);
    markedFree += __builtin_popcountll(MapsOf(pool)->frees[i]);
  }
  if (marked != blocks || markedFree != frees) return memFailErr;
  if (freeSum != ph->freeBytes || !hintOnBoundary) return memFailErr;
  if (firstFree >= 0 && firstFree < ph->hint) return memFailErr;
  return noErr;
}

void TbLimitAllocations(int32_t count) { gRequestsLeft = count < 0 ? -1 : count; }

void TbPoolSearchByWalk(bool walk) { gSearchByWalk = walk; }

int32_t TbPoolArenaCount() { return gArenaCount; }
int32_t TbPoolsPerArena() { return (int32_t)kArenaSlots; }
