/*
 * Checks the emulated GlobalAlloc family and its Local twin. A movable block has a handle apart
 * from its address and counts its locks, while a fixed block's handle is its address and no locks
 * are counted. The tests follow blocks through locking, resizing, discarding and freeing, and use
 * GlobalHandle to check that the address and the handle still lead to each other.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/winbase.h"
#include "platform/kernel/globalmem.h"

namespace {
bool AllZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}
}  // namespace

TEST(GlobalMemory, MovableBlocksCountTheirLocks) {
  HGLOBAL h = GlobalAlloc(GHND | GMEM_DDESHARE, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 16u);
  // The flags given at allocation are not reported back; 0 means no locks and not discarded.
  EXPECT_EQ(GlobalFlags(h), 0u);
  char* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE((void*)p, h);
  EXPECT_TRUE(AllZero(p, 16));
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalHandle(p), h);
  // True means that locks remain: the count goes from 2 to 1.
  EXPECT_TRUE(GlobalUnlock(h));
  // A nonzero code is planted so that the 0 below proves the call cleared it. Releasing the last
  // lock returns false, just as a failure does, and only the error code tells them apart.
  SetLastError(99);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, FixedBlocksAreTheirAddress) {
  HGLOBAL h = GlobalAlloc(GPTR, 8);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(AllZero(h, 8));
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalFlags(h), 0u);
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ReallocationMovesOnlyWhereAllowed) {
  // An unlocked movable block grows, keeps its bytes and clears the new ones.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  // The fresh block is unlocked again after the copy, because a locked one could not move in the
  // next step.
  memcpy(GlobalLock(h), "abcd", 4);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  char* p = static_cast<char*>(GlobalLock(h));
  EXPECT_EQ(memcmp(p, "abcd", 4), 0);
  EXPECT_TRUE(AllZero(p + 4, 4092));
  // Locked, it may not move unless told so.
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
  // A refused resize leaves the size, address and contents as they were.
  EXPECT_EQ(GlobalSize(h), 4096u);
  EXPECT_EQ(GlobalHandle(p), h);
  ASSERT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_MOVEABLE), h);
  char* q = static_cast<char*>(GlobalLock(h));
  EXPECT_EQ(memcmp(q, "abcd", 4), 0);
  EXPECT_EQ(GlobalHandle(q), h);
  // The block may have grown in place; only if it moved must the old address stop leading to the
  // handle.
  if (q != p) {
    EXPECT_EQ(GlobalHandle(p), nullptr);
  }
  // The lock taken before the move still counts, and the one just taken makes two.
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  // Shrinking stays in place.
  EXPECT_EQ(GlobalReAlloc(h, 10, 0), h);
  EXPECT_EQ(GlobalLock(h), q);
  EXPECT_EQ(GlobalSize(h), 10u);
  GlobalFree(h);

  // A fixed block keeps its address, or changes handle when allowed to move.
  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 8);
  memcpy(f, "12345678", 8);
  EXPECT_EQ(GlobalReAlloc(f, 4, 0), f);
  EXPECT_EQ(GlobalReAlloc(f, 1 << 20, 0), nullptr);
  EXPECT_EQ(GlobalSize(f), 4u);
  HGLOBAL g = GlobalReAlloc(f, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(g, nullptr);
  // Only 4 bytes are compared, since the earlier shrink gave up "5678".
  EXPECT_EQ(memcmp(g, "1234", 4), 0);
  EXPECT_EQ(GlobalLock(g), g);
  if (g != f) {
    EXPECT_EQ(GlobalSize(f), 0u);
  }
  EXPECT_EQ(GlobalFree(g), nullptr);
}

TEST(GlobalMemory, DiscardedAndModifiedBlocks) {
  // Size 0 gives a valid handle with no memory behind it, which counts as discarded and cannot be
  // locked until it is resized.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, GMEM_DISCARDED);
  EXPECT_EQ(GlobalSize(h), 0u);
  ASSERT_EQ(GlobalReAlloc(h, 32, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  void* p = GlobalLock(h);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(p, 32));
  // A locked block cannot be discarded; an unlocked one can.
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), nullptr);
  // One unlock is enough, so the earlier lock that returned null was not counted.
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_DISCARDED, GMEM_DISCARDED);
  // With GMEM_MODIFY the size is ignored and only the flags change; the block stays discarded.
  EXPECT_EQ(GlobalReAlloc(h, 0, GMEM_MODIFY | GMEM_DISCARDABLE), h);
  EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDABLE | GMEM_DISCARDED);
  GlobalFree(h);

  // GMEM_MODIFY | GMEM_MOVEABLE makes a fixed block movable under a new handle.
  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 4);
  memcpy(f, "wxyz", 4);
  HGLOBAL m = GlobalReAlloc(f, 0, GMEM_MODIFY | GMEM_MOVEABLE);
  ASSERT_NE(m, nullptr);
  EXPECT_NE(m, f);
  // The old handle stops working, yet the bytes stay put: locking the new handle gives the address
  // that f held.
  EXPECT_EQ(GlobalLock(f), nullptr);
  EXPECT_EQ(GlobalLock(m), f);
  EXPECT_EQ(GlobalHandle(f), m);
  EXPECT_EQ(GlobalSize(m), 4u);
  EXPECT_EQ(GlobalFree(m), nullptr);
}

TEST(GlobalMemory, FreedAndMadeUpHandlesAreRefused) {
  int local = 0;
  HGLOBAL bogus[] = {&local, (HGLOBAL)(uintptr_t)0x10013, nullptr};
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  GlobalFree(h);
  // Asking for the same size right after the free is where a reused handle would be likely to
  // show.
  HGLOBAL again = GlobalAlloc(GMEM_MOVEABLE, 8);
  EXPECT_NE(again, h);  // a movable handle is never given out twice
  for (HGLOBAL b : {h, bogus[0], bogus[1]}) {
    SetLastError(0);
    EXPECT_EQ(GlobalLock(b), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(b));
    EXPECT_EQ(GlobalSize(b), 0u);
    EXPECT_EQ(GlobalFlags(b), GMEM_INVALID_HANDLE);
    EXPECT_EQ(GlobalReAlloc(b, 16, GMEM_MOVEABLE), nullptr);
    // GlobalFree hands the handle back on failure and returns null on success.
    EXPECT_EQ(GlobalFree(b), b);
    EXPECT_EQ(GlobalHandle(b), nullptr);
  }
  EXPECT_EQ(GlobalFree(again), nullptr);
}

TEST(LocalMemory, IsTheSameBlocks) {
  HLOCAL h = LocalAlloc(LHND, 12);
  ASSERT_NE(h, nullptr);
  void* p = LocalLock(h);
  EXPECT_TRUE(AllZero(p, 12));
  EXPECT_EQ(LocalHandle(p), h);
  EXPECT_EQ(LocalFlags(h) & LMEM_LOCKCOUNT, 1u);
  // This was the only lock, so false here means fully unlocked, and the block may then be resized.
  EXPECT_FALSE(LocalUnlock(h));
  EXPECT_EQ(LocalReAlloc(h, 24, LMEM_MOVEABLE), h);
  EXPECT_EQ(LocalSize(h), 24u);
  EXPECT_EQ(LocalFree(h), nullptr);
  EXPECT_EQ(LocalFree(h), h);
}
