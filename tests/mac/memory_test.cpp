#include "mac/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Every test runs on a pool list of its own and must give back all it takes:
// the list is then empty again, because empty pools are released.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = TbGetFirstPool();
    TbSetFirstPool(nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(TbGetFirstPool(), nullptr) << "a pool block was not freed";
    TbLimitAllocations(-1);
    SetGrowZone(nullptr);
    TbSetFirstPool(saved_);
  }

  static Ptr Alloc(int32_t size) {
    Ptr p = nullptr;
    EXPECT_EQ(NewPtr(size, &p), noErr) << size;
    return p;
  }
  static int32_t PoolCount() {
    int32_t n = 0;
    for (MemPool* p = TbGetFirstPool(); p; p = TbPoolNext(p)) ++n;
    return n;
  }
  static void ExpectPoolsSound() {
    for (MemPool* p = TbGetFirstPool(); p; p = TbPoolNext(p)) EXPECT_EQ(TbPoolCheck(p), noErr);
  }

  MemPool* saved_ = nullptr;
};

TEST_F(MemoryTest, LargestPoolRequestFillsAFreshPoolAndOneMoreByteGoesToTheHeap) {
  Ptr full = Alloc(kMemPoolMaxRequest);
  ASSERT_NE(full, nullptr);
  MemPool* pool = TbGetFirstPool();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(TbPoolFreeBytes(pool), 0);
  EXPECT_EQ(TbPoolCheck(pool), noErr);
  std::memset(full, 0xAB, kMemPoolMaxRequest);

  Ptr big = Alloc(kMemPoolMaxRequest + 1);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(PoolCount(), 1) << "the larger request must not make a pool";
  std::memset(big, 0xCD, kMemPoolMaxRequest + 1);
  int32_t size = 0;
  EXPECT_EQ(GetPtrSize(big, &size), noErr);
  EXPECT_EQ(size, kMemPoolMaxRequest + 1);

  EXPECT_EQ(DisposePtr(big), noErr);
  EXPECT_EQ(DisposePtr(full), noErr);
}

TEST_F(MemoryTest, PayloadsAreRoundedToEightBytesAndKeepTheRequestedSize) {
  struct Case {
    int32_t request;
    int32_t taken;  // free bytes consumed in a fresh pool: payload + split header
  } cases[] = {{0, 8}, {1, 16}, {2, 16}, {3, 16}, {4, 16}, {8, 16}, {9, 24}, {100, 112}};
  for (const Case& c : cases) {
    Ptr p = Alloc(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((uintptr_t)p % 8, 0u) << c.request;
    EXPECT_EQ(TbPoolFreeBytes(TbGetFirstPool()), kMemPoolMaxRequest - c.taken) << c.request;
    int32_t size = -1;
    EXPECT_EQ(GetPtrSize(p, &size), noErr);
    EXPECT_EQ(size, c.request);
    EXPECT_EQ(DisposePtr(p), noErr);
    EXPECT_EQ(TbGetFirstPool(), nullptr) << "the empty pool is released";
  }
}

TEST_F(MemoryTest, FreeBlockIsTakenWholeWithEightSpareBytesAndSplitWithSixteen) {
  struct Case {
    int32_t request;
    bool split;
  } cases[] = {{64, false}, {57, false}, {56, false}, {49, false}, {48, true}, {41, true}};
  for (const Case& c : cases) {
    Ptr a = Alloc(64);
    Ptr guard = Alloc(8);
    ASSERT_EQ(DisposePtr(a), noErr);
    MemPool* pool = TbGetFirstPool();
    int32_t before = TbPoolFreeBytes(pool);

    Ptr p = Alloc(c.request);
    EXPECT_EQ(p, a) << "first fit reuses the freed block, request " << c.request;
    EXPECT_EQ(before - TbPoolFreeBytes(pool), c.split ? 48 + 8 : 64) << c.request;
    int32_t size = 0;
    GetPtrSize(p, &size);
    EXPECT_EQ(size, c.request);
    Ptr next = Alloc(8);
    if (c.split)
      EXPECT_EQ(next, a + 56) << "the split-off block is used next, request " << c.request;
    else
      EXPECT_GT(next, guard) << c.request;
    EXPECT_EQ(TbPoolCheck(pool), noErr);
    DisposePtr(next);
    DisposePtr(p);
    DisposePtr(guard);
  }
}

TEST_F(MemoryTest, FreeingTheBlockBetweenTwoFreeNeighboursLeavesOneFreeBlock) {
  Ptr a = Alloc(32), b = Alloc(32), c = Alloc(32), guard = Alloc(32);
  MemPool* pool = TbGetFirstPool();
  DisposePtr(a);
  DisposePtr(c);
  int32_t before = TbPoolFreeBytes(pool);
  EXPECT_EQ(DisposePtr(b), noErr);
  EXPECT_EQ(TbPoolFreeBytes(pool), before + 32 + 2 * 8) << "two headers join the free space";
  EXPECT_EQ(TbPoolCheck(pool), noErr);
  EXPECT_EQ(TbPoolHint(pool), 0);

  Ptr whole = Alloc(3 * 32 + 2 * 8);
  EXPECT_EQ(whole, a) << "the merged block covers all three";
  DisposePtr(whole);
  DisposePtr(guard);
}

TEST_F(MemoryTest, FreeingTheLastBlockOfAPoolReleasesAndUnlinksIt) {
  Ptr first = Alloc(kMemPoolMaxRequest);
  Ptr second = Alloc(100);
  ASSERT_EQ(PoolCount(), 2);
  MemPool* secondPool = TbPoolNext(TbGetFirstPool());

  EXPECT_EQ(DisposePtr(first), noErr);
  EXPECT_EQ(TbGetFirstPool(), secondPool) << "the emptied head pool is unlinked";
  EXPECT_EQ(PoolCount(), 1);

  Ptr again = Alloc(kMemPoolMaxRequest);
  EXPECT_EQ(PoolCount(), 2) << "a new pool is made and appended";
  EXPECT_EQ(TbGetFirstPool(), secondPool);

  EXPECT_EQ(DisposePtr(second), noErr);
  EXPECT_EQ(DisposePtr(again), noErr);
}

TEST_F(MemoryTest, SecondDisposeOfAPoolBlockIsRefusedAndLeavesThePoolIntact) {
  // Case 0: the block stands alone; case 1: it was merged into a free
  // predecessor on the first dispose.
  for (int merged = 0; merged < 2; ++merged) {
    Ptr lead = Alloc(24);
    Ptr victim = Alloc(40);
    Ptr keeper = Alloc(16);
    std::memset(keeper, 0x5A, 16);
    if (merged) DisposePtr(lead);
    ASSERT_EQ(DisposePtr(victim), noErr);
    MemPool* pool = TbGetFirstPool();
    int32_t freeBytes = TbPoolFreeBytes(pool);
    int32_t hint = TbPoolHint(pool);

    EXPECT_EQ(DisposePtr(victim), memFailErr) << merged;
    EXPECT_EQ(TbGetFirstPool(), pool);
    EXPECT_EQ(TbPoolFreeBytes(pool), freeBytes);
    EXPECT_EQ(TbPoolHint(pool), hint);
    EXPECT_EQ(TbPoolCheck(pool), noErr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ((uint8_t)keeper[i], 0x5A);

    if (!merged) DisposePtr(lead);
    EXPECT_EQ(DisposePtr(keeper), noErr);
  }
}

TEST_F(MemoryTest, SearchStartsAtTheHintAndASmallerFreeBlockHoldsTheHintBack) {
  Ptr a = Alloc(16), b = Alloc(64), c = Alloc(16);
  MemPool* pool = TbGetFirstPool();
  DisposePtr(a);
  EXPECT_EQ(TbPoolHint(pool), 0);

  Ptr d = Alloc(32);  // a is too small: taken from the tail at offset 120
  EXPECT_EQ(d, a + 120);
  EXPECT_EQ(TbPoolHint(pool), 0) << "the passed small block keeps the hint";

  Ptr e = Alloc(16);
  EXPECT_EQ(e, a);
  EXPECT_EQ(TbPoolHint(pool), 160) << "the hint moves to the next free block";
  EXPECT_EQ(TbPoolCheck(pool), noErr);
  for (Ptr p : {b, c, d, e}) DisposePtr(p);
}

TEST_F(MemoryTest, SetPtrSizeGrowsIntoAFreeNeighbourAndShrinksBySplittingOrMerging) {
  Ptr a = Alloc(37), b = Alloc(40), c = Alloc(8);
  MemPool* pool = TbGetFirstPool();
  std::memset(a, 0x11, 37);
  int32_t size = 0;

  EXPECT_EQ(SetPtrSize(a, 40), noErr) << "within the rounded payload";
  GetPtrSize(a, &size);
  EXPECT_EQ(size, 40);
  EXPECT_EQ(SetPtrSize(a, 41), memFailErr) << "the neighbour is in use";

  DisposePtr(b);
  int32_t freeBytes = TbPoolFreeBytes(pool);
  EXPECT_EQ(SetPtrSize(a, 80), noErr);
  EXPECT_EQ(TbPoolFreeBytes(pool), freeBytes - 40) << "the 8 spare bytes stay with the block";
  GetPtrSize(a, &size);
  EXPECT_EQ(size, 80);
  std::memset(a, 0x22, 80);
  EXPECT_EQ(TbPoolCheck(pool), noErr);

  EXPECT_EQ(SetPtrSize(a, 64), noErr);
  EXPECT_EQ(TbPoolFreeBytes(pool), freeBytes - 40 + 16) << "a 24-byte tail splits off 16";
  EXPECT_EQ(TbPoolCheck(pool), noErr);

  EXPECT_EQ(SetPtrSize(a, 16), noErr);
  EXPECT_EQ(TbPoolFreeBytes(pool), freeBytes - 40 + 16 + 48) << "the tail joins the free neighbour";
  EXPECT_EQ(TbPoolCheck(pool), noErr);
  GetPtrSize(a, &size);
  EXPECT_EQ(size, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], 0x22);

  Ptr d = Alloc(64);
  EXPECT_EQ(d, a + 24) << "the freed tail is reused";

  EXPECT_EQ(SetPtrSize(a, 0), memFailErr);
  EXPECT_EQ(SetPtrSize(nullptr, 8), memFailErr);
  for (Ptr p : {a, c, d}) DisposePtr(p);
}

TEST_F(MemoryTest, HeapBlocksKeepTheirSize) {
  Ptr p = Alloc(20000);
  EXPECT_EQ(SetPtrSize(p, 20000), noErr);
  EXPECT_EQ(SetPtrSize(p, 20001), memFailErr);
  EXPECT_EQ(SetPtrSize(p, 100), memFailErr);
  int32_t size = 0;
  GetPtrSize(p, &size);
  EXPECT_EQ(size, 20000);
  EXPECT_EQ(TbGetFirstPool(), nullptr);
  DisposePtr(p);
}

TEST_F(MemoryTest, RefusedArguments) {
  Ptr p = (Ptr)1;
  EXPECT_EQ(NewPtr(-1, &p), memFailErr);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(NewPtr(8, nullptr), memFailErr);
  EXPECT_EQ(DisposePtr(nullptr), memFailErr);
  int32_t size = 0;
  EXPECT_EQ(GetPtrSize(nullptr, &size), memFailErr);
  Ptr q = Alloc(8);
  EXPECT_EQ(GetPtrSize(q, nullptr), memFailErr);
  DisposePtr(q);
}

TEST_F(MemoryTest, NewPtrClearZeroesAReusedBlock) {
  Ptr p = Alloc(200);
  Ptr guard = Alloc(8);
  std::memset(p, 0xEE, 200);
  DisposePtr(p);
  Ptr q = nullptr;
  ASSERT_EQ(NewPtrClear(200, &q), noErr);
  ASSERT_EQ(q, p);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(q[i], 0) << i;
  DisposePtr(q);
  DisposePtr(guard);
}

int gGrowZoneCalls = 0;
void CountingGrowZone() { ++gGrowZoneCalls; }
void RelievingGrowZone() {
  ++gGrowZoneCalls;
  TbLimitAllocations(-1);
}

TEST_F(MemoryTest, ExhaustedMemoryCallsTheGrowZoneOnceThenRetries) {
  struct Case {
    GrowZoneProcPtr proc;
    int32_t size;
    bool served;
  } cases[] = {{CountingGrowZone, 16, false},
               {CountingGrowZone, 30000, false},
               {RelievingGrowZone, 16, true},
               {RelievingGrowZone, 30000, true},
               {nullptr, 16, false}};
  for (const Case& c : cases) {
    gGrowZoneCalls = 0;
    SetGrowZone(c.proc);
    TbLimitAllocations(0);
    Ptr p = (Ptr)1;
    EXPECT_EQ(NewPtr(c.size, &p), c.served ? noErr : memFailErr);
    EXPECT_EQ(p != nullptr, c.served);
    EXPECT_EQ(gGrowZoneCalls, c.proc ? 1 : 0);
    TbLimitAllocations(-1);
    if (p) DisposePtr(p);
  }
}

TEST_F(MemoryTest, HandleSizeChangesMoveTheDataAndKeepTheFirstBytes) {
  Handle h = nullptr;
  ASSERT_EQ(NewHandle(100, &h), noErr);
  for (int i = 0; i < 100; ++i) (*h)[i] = (char)i;
  EXPECT_EQ(TbHandleSize(h), 100);

  Ptr old = *h;
  ASSERT_EQ(SetHandleSize(h, 40), noErr);
  EXPECT_NE(*h, old) << "the data moves also when the handle shrinks";
  EXPECT_EQ(TbHandleSize(h), 40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ((*h)[i], (char)i);

  ASSERT_EQ(SetHandleSize(h, 30000), noErr);
  EXPECT_EQ(TbHandleSize(h), 30000);
  for (int i = 0; i < 40; ++i) EXPECT_EQ((*h)[i], (char)i);
  std::memset(*h + 40, 1, 30000 - 40);

  Ptr kept = *h;
  TbLimitAllocations(0);
  EXPECT_EQ(SetHandleSize(h, 50), memFailErr);
  TbLimitAllocations(-1);
  EXPECT_EQ(*h, kept);
  EXPECT_EQ(TbHandleSize(h), 30000);

  int16_t state = 0;
  EXPECT_EQ(HLock(h), noErr);
  EXPECT_EQ(HSetState(h, 0), noErr);
  EXPECT_EQ(HGetState(h, &state), noErr);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(*h, kept) << "locking does nothing";
  EXPECT_EQ(DisposeHandle(h), noErr);
  EXPECT_EQ(DisposeHandle(nullptr), noErr);
}

TEST_F(MemoryTest, HandleWhoseDataCannotBeAllocatedIsNotMade) {
  // The master block is served, the data block refused; the master goes again.
  for (int32_t size : {64, 40000}) {
    Handle h = (Handle)1;
    TbLimitAllocations(1);
    EXPECT_EQ(NewHandle(size, &h), memFailErr) << size;
    EXPECT_EQ(h, nullptr);
    TbLimitAllocations(1);
    EXPECT_EQ(TbNewHandleOrNull(size), nullptr);
    TbLimitAllocations(-1);
  }
  EXPECT_EQ(TbHandleSize(nullptr), 0);
}

TEST_F(MemoryTest, HandToHandCopiesAndLeavesTheOriginalToTheCaller) {
  Handle original = nullptr;
  ASSERT_EQ(NewHandleClear(24, &original), noErr);
  for (int i = 0; i < 24; ++i) EXPECT_EQ((*original)[i], 0);
  std::memcpy(*original, "twenty-four bytes here!", 24);

  Handle copy = original;
  EXPECT_EQ(HandToHand(&copy), 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, original);
  EXPECT_EQ(TbHandleSize(copy), 24);
  EXPECT_EQ(std::memcmp(*copy, *original, 24), 0);
  (*copy)[0] = 'T';
  EXPECT_EQ((*original)[0], 't');

  Handle failed = original;
  TbLimitAllocations(0);
  EXPECT_EQ(HandToHand(&failed), 1);
  TbLimitAllocations(-1);
  EXPECT_EQ(failed, nullptr);

  DisposeHandle(copy);
  DisposeHandle(original);
}

TEST_F(MemoryTest, BlockMoveCopiesOverlappingAreas) {
  struct Case {
    int src, dst, count;
  } cases[] = {{0, 4, 10}, {4, 0, 10}, {0, 0, 16}, {2, 12, 4}, {0, 1, 0}};
  for (const Case& c : cases) {
    char buf[32], want[32];
    for (int i = 0; i < 32; ++i) buf[i] = want[i] = (char)('a' + i % 26);
    for (int i = c.count - 1; i >= 0 && c.dst > c.src; --i) want[c.dst + i] = want[c.src + i];
    for (int i = 0; i < c.count && c.dst <= c.src; ++i) want[c.dst + i] = want[c.src + i];
    BlockMove(buf + c.src, buf + c.dst, c.count);
    EXPECT_EQ(std::memcmp(buf, want, 32), 0) << c.src << "->" << c.dst;
  }
}

// Seeded random traffic: every pool stays sound and every block keeps its
// contents until it is freed.
TEST_F(MemoryTest, RandomTrafficKeepsPoolsSoundAndContentsIntact) {
  std::mt19937 rng(1234);
  struct Block {
    Ptr p;
    int32_t size;
    uint8_t fill;
  };
  std::vector<Block> live;
  auto verify = [](const Block& b) {
    for (int32_t i = 0; i < b.size; ++i)
      if ((uint8_t)b.p[i] != b.fill) return false;
    return true;
  };
  for (int step = 0; step < 4000; ++step) {
    int op = (int)(rng() % 10);
    if (op < 5 || live.empty()) {
      int32_t size = (rng() % 20 == 0) ? 16000 + (int32_t)(rng() % 2000) : (int32_t)(rng() % 700);
      Block b{nullptr, size, (uint8_t)(rng() & 0xFF)};
      ASSERT_EQ(NewPtr(size, &b.p), noErr);
      std::memset(b.p, b.fill, (size_t)size);
      live.push_back(b);
    } else if (op < 8) {
      size_t i = rng() % live.size();
      ASSERT_TRUE(verify(live[i])) << "step " << step;
      ASSERT_EQ(DisposePtr(live[i].p), noErr);
      live[i] = live.back();
      live.pop_back();
    } else {
      Block& b = live[rng() % live.size()];
      int32_t size = 1 + (int32_t)(rng() % 700);
      if (SetPtrSize(b.p, size) == noErr) {
        int32_t got = 0;
        GetPtrSize(b.p, &got);
        ASSERT_EQ(got, size);
        if (size > b.size) std::memset(b.p + b.size, b.fill, (size_t)(size - b.size));
        b.size = size;
      }
      ASSERT_TRUE(verify(b)) << "step " << step;
    }
    if (step % 16 == 0) ExpectPoolsSound();
  }
  ExpectPoolsSound();
  for (const Block& b : live) {
    EXPECT_TRUE(verify(b));
    DisposePtr(b.p);
  }
}

}  // namespace

namespace {

// Where a block lies: the pool (numbered in the order pools first served a
// block, a number dropped when its pool is released) and the header's offset.
struct Placement {
  int32_t pool;
  int32_t offset;
  bool operator==(const Placement&) const = default;
};

// Runs a seeded mix of pointer requests, frees, handle requests and handle
// resizes and returns the placement of every block served, in order.  Pools
// are recognised through the documented block header (offset of the header
// inside its pool at payload - 6), so the trace does not depend on where the
// C heap put the pools.
std::vector<Placement> RunPlacementMix(uint32_t seed, int ops) {
  std::mt19937 rng(seed);
  struct Pool {
    int32_t id;
    int32_t blocks;
  };
  std::unordered_map<uintptr_t, Pool> pools;
  int32_t nextId = 0;
  std::vector<Placement> trace;
  trace.reserve((size_t)ops * 2);
  auto poolOf = [](Ptr p, int32_t* offset) -> uintptr_t {
    uint16_t flags, off;
    std::memcpy(&flags, p - 8, 2);
    std::memcpy(&off, p - 6, 2);
    *offset = off;
    return (flags & 0x0100) ? 0 : (uintptr_t)(p - 8 - off);
  };
  auto placed = [&](Ptr p) {
    int32_t offset = 0;
    uintptr_t key = poolOf(p, &offset);
    if (!key) {
      trace.push_back({-1, 0});
      return;
    }
    auto it = pools.find(key);
    if (it == pools.end()) it = pools.emplace(key, Pool{nextId++, 0}).first;
    it->second.blocks++;
    trace.push_back({it->second.id, offset});
  };
  auto releasedFrom = [&](uintptr_t key) {
    if (!key) return;
    auto it = pools.find(key);
    if (it != pools.end() && --it->second.blocks == 0) pools.erase(it);
  };
  // Called while the block is still live: its header is read.
  auto released = [&](Ptr p) {
    int32_t offset = 0;
    releasedFrom(poolOf(p, &offset));
  };
  // Mostly small records, some medium blocks that cut pools up, a few that
  // go to the C heap; the live set swells and shrinks in waves so that pools
  // fill, fragment, empty and are released.
  auto size = [&]() -> int32_t {
    uint32_t r = rng() % 100;
    if (r < 70) return (int32_t)(rng() % 200);
    if (r < 97) return 200 + (int32_t)(rng() % 6000);
    if (r < 99) return 6000 + (int32_t)(rng() % (kMemPoolMaxRequest - 6000 + 1));
    return kMemPoolMaxRequest + 1 + (int32_t)(rng() % 1000);
  };
  std::vector<Ptr> ptrs;
  std::vector<Handle> handles;
  auto take = [&](auto& v) {
    size_t i = rng() % v.size();
    auto x = v[i];
    v[i] = v.back();
    v.pop_back();
    return x;
  };
  for (int step = 0; step < ops; ++step) {
    // Waves of 10,000 steps: the live set grows by about 2,000 blocks, then
    // falls back by as many.
    bool growing = (step / 10000) % 2 == 0;
    uint32_t op = rng() % 100;
    uint32_t allocShare = growing ? 55 : 35;
    if (op < allocShare / 2 || (ptrs.empty() && handles.empty())) {
      Ptr p = nullptr;
      EXPECT_EQ(NewPtr(size(), &p), noErr);
      placed(p);
      ptrs.push_back(p);
    } else if (op < allocShare) {
      Handle h = nullptr;
      EXPECT_EQ(NewHandle(size(), &h), noErr);
      placed((Ptr)h);
      placed(*h);
      handles.push_back(h);
    } else if (op < allocShare + 10 && !handles.empty()) {
      Handle h = handles[rng() % handles.size()];
      int32_t offset = 0;
      uintptr_t old = poolOf(*h, &offset);
      EXPECT_EQ(SetHandleSize(h, size()), noErr);
      placed(*h);  // the new block is placed while the old one is still held
      releasedFrom(old);
    } else if (!ptrs.empty() && (handles.empty() || op % 2 == 0)) {
      Ptr p = take(ptrs);
      released(p);
      EXPECT_EQ(DisposePtr(p), noErr);
    } else if (!handles.empty()) {
      Handle h = take(handles);
      released(*h);
      released((Ptr)h);
      EXPECT_EQ(DisposeHandle(h), noErr);
    }
  }
  for (MemPool* p = TbGetFirstPool(); p; p = TbPoolNext(p)) EXPECT_EQ(TbPoolCheck(p), noErr);
  for (Ptr p : ptrs) DisposePtr(p);
  for (Handle h : handles) DisposeHandle(h);
  return trace;
}

// The pool index places every block where a walk of the pool list from its
// head places it: the same pool and the same offset, request after request.
TEST_F(MemoryTest, IndexedSearchPlacesEveryBlockWhereTheListWalkDoes) {
  const int kOps = 200000;
  TbPoolSearchByWalk(true);
  std::vector<Placement> walked = RunPlacementMix(2024, kOps);
  TbPoolSearchByWalk(false);
  ASSERT_EQ(TbGetFirstPool(), nullptr);
  std::vector<Placement> indexed = RunPlacementMix(2024, kOps);
  ASSERT_EQ(indexed.size(), walked.size());
  int32_t maxPool = 0;
  for (const Placement& p : walked) maxPool = std::max(maxPool, p.pool);
  EXPECT_GT(maxPool, 200) << "the mix must make and release many pools";
  for (size_t i = 0; i < walked.size(); ++i)
    ASSERT_EQ(indexed[i], walked[i]) << "block " << i << ": pool " << indexed[i].pool << " offset "
                                     << indexed[i].offset << ", the walk gives pool " << walked[i].pool
                                     << " offset " << walked[i].offset;
}

// A new list head replaces the index: blocks of the old list's pools stay
// where they are, the new list is searched from its own head, and the old
// list is searched again once it is back.
TEST_F(MemoryTest, ANewListHeadIsSearchedFromItsOwnHead) {
  Ptr a = Alloc(kMemPoolMaxRequest - 64);  // pool 1: 56 bytes left
  Ptr b = Alloc(kMemPoolMaxRequest);       // pool 2: full
  MemPool* first = TbGetFirstPool();
  ASSERT_EQ(PoolCount(), 2);

  TbSetFirstPool(nullptr);
  Ptr c = Alloc(16);
  EXPECT_NE(TbGetFirstPool(), first) << "a fresh pool, not the hidden list's room";
  EXPECT_EQ(PoolCount(), 1);
  DisposePtr(c);
  EXPECT_EQ(TbGetFirstPool(), nullptr);

  TbSetFirstPool(first);
  EXPECT_EQ(PoolCount(), 2);
  Ptr d = Alloc(16);
  EXPECT_EQ(d, a + kMemPoolMaxRequest - 64 + 8) << "the room left in the first pool is found again";
  DisposePtr(a);
  EXPECT_EQ(TbPoolFreeBytes(TbGetFirstPool()), kMemPoolMaxRequest - 16 - 2 * 8) << "d and the tail after it";
  DisposePtr(b);
  EXPECT_EQ(PoolCount(), 1);
  DisposePtr(d);
}

}  // namespace

namespace {

// Pools are cut from arenas: thousands of pools keep their contents apart
// whether they share an arena or not, and once they are released the arenas
// go back to the C heap but one.
TEST_F(MemoryTest, PoolsOfManyArenasKeepTheirBlocksAndEmptyArenasAreGivenBack) {
  const int32_t before = TbPoolArenaCount();
  const int32_t perArena = TbPoolsPerArena();
  ASSERT_GT(perArena, 64);
  const int32_t count = 3 * perArena + 5;
  std::vector<Ptr> blocks;
  for (int32_t i = 0; i < count; ++i) {
    Ptr p = Alloc(kMemPoolMaxRequest);  // a pool of its own
    ASSERT_NE(p, nullptr);
    std::memset(p, (int)(i & 0xFF), kMemPoolMaxRequest);
    blocks.push_back(p);
  }
  EXPECT_EQ(PoolCount(), count);
  EXPECT_GE(TbPoolArenaCount(), before + 2) << "more pools than two arenas hold";
  ExpectPoolsSound();
  for (int32_t i = 0; i < count; ++i) {
    const Ptr p = blocks[(size_t)i];
    EXPECT_EQ((unsigned char)p[0], (unsigned char)(i & 0xFF)) << i;
    EXPECT_EQ((unsigned char)p[kMemPoolMaxRequest - 1], (unsigned char)(i & 0xFF)) << i;
  }
  // Released out of order: every other pool first, then the rest.
  for (size_t i = 0; i < blocks.size(); i += 2) EXPECT_EQ(DisposePtr(blocks[i]), noErr);
  ExpectPoolsSound();
  for (size_t i = 1; i < blocks.size(); i += 2) EXPECT_EQ(DisposePtr(blocks[i]), noErr);
  EXPECT_LE(TbPoolArenaCount(), before + 1) << "only one empty arena is kept";
}

// Heap blocks from a few bytes over a pool's largest request to several huge
// pages keep their size, their contents and their alignment, also when a
// handle of that size grows.
TEST_F(MemoryTest, LargeHeapBlocksKeepTheirSizeAndContents) {
  const int32_t sizes[] = {kMemPoolMaxRequest + 1, 1 << 20, (2 << 20) - 8, 2 << 20, (5 << 20) + 3};
  for (int32_t size : sizes) {
    Ptr p = Alloc(size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ((uintptr_t)p % 8, 0u) << size;
    int32_t got = 0;
    EXPECT_EQ(GetPtrSize(p, &got), noErr);
    EXPECT_EQ(got, size);
    for (int32_t i = 0; i < size; i += 4093) p[i] = (char)(i * 7);
    p[size - 1] = 0x5A;
    for (int32_t i = 0; i < size; i += 4093) ASSERT_EQ(p[i], (char)(i * 7)) << size << " at " << i;
    EXPECT_EQ(p[size - 1], 0x5A);
    EXPECT_EQ(DisposePtr(p), noErr);
  }
  Handle h = nullptr;
  ASSERT_EQ(NewHandle(1 << 20, &h), noErr);
  std::memset(*h, 0x33, 1 << 20);
  ASSERT_EQ(SetHandleSize(h, 3 << 20), noErr);
  EXPECT_EQ(TbHandleSize(h), 3 << 20);
  EXPECT_EQ((*h)[0], 0x33);
  EXPECT_EQ((*h)[(1 << 20) - 1], 0x33);
  DisposeHandle(h);
}

// A handle grown step by step from a pool block into heap blocks of many
// megabytes (the way a big drawing's record lists grow) keeps every byte it
// had; a growth refused by the allocation limit leaves it as it was.
TEST_F(MemoryTest, AHandleGrowingThroughHeapSizesKeepsItsBytes) {
  Handle h = nullptr;
  ASSERT_EQ(NewHandle(1000, &h), noErr);
  auto pattern = [](int32_t i) { return (char)((i * 131) ^ (i >> 13)); };
  int32_t size = 1000;
  for (int32_t i = 0; i < size; ++i) (*h)[i] = pattern(i);
  const int32_t steps[] = {16000, 40000, 300000, (2 << 20) + 8, 5 << 20, 9 << 20, 9 << 20};
  for (int32_t next : steps) {
    ASSERT_EQ(SetHandleSize(h, next), noErr) << next;
    ASSERT_EQ(TbHandleSize(h), next);
    EXPECT_EQ((uintptr_t)*h % 8, 0u) << next;
    for (int32_t i = 0; i < size; i += 997) ASSERT_EQ((*h)[i], pattern(i)) << next << " at " << i;
    ASSERT_EQ((*h)[size - 1], pattern(size - 1)) << next;
    for (int32_t i = size; i < next; ++i) (*h)[i] = pattern(i);
    size = next;
  }
  Ptr kept = *h;
  TbLimitAllocations(0);
  EXPECT_EQ(SetHandleSize(h, 12 << 20), memFailErr);
  TbLimitAllocations(-1);
  EXPECT_EQ(*h, kept);
  EXPECT_EQ(TbHandleSize(h), size);
  EXPECT_EQ((*h)[size - 1], pattern(size - 1));
  ASSERT_EQ(SetHandleSize(h, 20000), noErr);
  for (int32_t i = 0; i < 20000; i += 499) ASSERT_EQ((*h)[i], pattern(i)) << i;
  EXPECT_EQ(DisposeHandle(h), noErr);
}

// A pool emptied and filled again takes the memory it had: neither the pool
// nor its arena is made anew.
TEST_F(MemoryTest, APoolReleasedAndMadeAgainReusesItsMemory) {
  Ptr first = Alloc(64);
  const int32_t arenas = TbPoolArenaCount();
  EXPECT_EQ(DisposePtr(first), noErr);
  EXPECT_EQ(TbGetFirstPool(), nullptr);
  for (int round = 0; round < 1000; ++round) {
    Ptr p = Alloc(64);
    ASSERT_EQ(p, first) << "round " << round;
    ASSERT_EQ(TbPoolArenaCount(), arenas) << "round " << round;
    ASSERT_EQ(DisposePtr(p), noErr);
  }
}

}  // namespace
