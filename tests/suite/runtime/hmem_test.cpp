/*
 * Pins down the behaviour of the handle-based memory calls: which numbers handles get, zero
 * filling, resizing, refusal of bad handles and what is reported when memory is refused. Every
 * test runs on one shared fixture, and several expect literal handles such as 0x30003, so each has
 * to start with empty handle memory. Failures are provoked through an allocation hook that refuses
 * a set number of requests, and the reports of the checked calls are read back from the fixture's
 * recorder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "suite/runtime/hmem.h"
#include "tests/suite/runtime/recorder.h"

namespace {

using HandleMemory = FreshHandleMemory;

// Refuses every request while it is above 0, counting down.
int g_refusals = 0;
// Ignores the size, so a test controls only how many requests fail. The counter outlives a test:
// left above 0, it would fail requests in a later test that installs this hook.
BOOL RefuseSome(size_t) {
  if (g_refusals > 0) {
    --g_refusals;
    return FALSE;
  }
  return TRUE;
}

// The upper 16 bits of a handle pick the table and the lower 16 the slot, and both start at 3.
// Reuse is last in, first out, and slot 7 is opened only once the freed slots 6 and 4 are taken.
TEST_F(HandleMemory, HandlesOfAFreshStartAndSlotReuse) {
  EXPECT_EQ(HmAlloc(1, 0, 8), 0x30003u);
  EXPECT_EQ(HmAlloc(1, 0, 8), 0x30004u);
  EXPECT_EQ(HmAlloc(1, 0, 8), 0x30005u);
  EXPECT_EQ(HmAlloc(1, 0, 8), 0x30006u);
  EXPECT_TRUE(HmFree(0x30004));
  EXPECT_TRUE(HmFree(0x30006));
  // The most recently freed slot is handed out first.
  EXPECT_EQ(HmAlloc(1, 0, 8), 0x30006u);
  EXPECT_EQ(HmAlloc(1, 0, 8), 0x30004u);
  EXPECT_EQ(HmAlloc(1, 0, 8), 0x30007u);
}

TEST_F(HandleMemory, SecondTableOpensWhenTheFirstIsFull) {
  std::vector<HmHandle> handles;
  // Slots 3 to 7999 make 7997 handles, and 7999 is 0x1F3F, hence the last handle 0x31F3F.
  for (int i = 0; i < 7997; ++i) handles.push_back(HmAlloc(1, 0, 0));
  EXPECT_EQ(handles.front(), 0x30003u);
  EXPECT_EQ(handles.back(), 0x31F3Fu);  // slot 7999, the table's last
  EXPECT_EQ(HmAlloc(1, 0, 0), 0x40003u);
  EXPECT_EQ(HmAlloc(1, 0, 0), 0x40004u);
  // A slot freed in the first table is found again before the second's.
  EXPECT_TRUE(HmFree(0x30100));
  EXPECT_EQ(HmAlloc(1, 0, 0), 0x30100u);
  EXPECT_EQ(HmAlloc(1, 0, 0), 0x40005u);
}

TEST_F(HandleMemory, LastExitFreesEverythingAndStartsAfresh) {
  HmHandle a = HmAlloc(1, 0, 32), b = HmAlloc(1, 0, 4000);
  ASSERT_EQ(a, 0x30003u);
  // Users are counted: with this second one, the first HmExit leaves the blocks alone and only the
  // next one releases them.
  HmInit();  // a second library
  HmExit();
  EXPECT_TRUE(HmIsInitialised());
  EXPECT_NE(HmLock(a, 2), nullptr);
  HmExit();  // the last user leaves
  EXPECT_FALSE(HmIsInitialised());
  EXPECT_EQ(HmLock(a, 2), nullptr);
  EXPECT_EQ(HmLock(b, 2), nullptr);
  EXPECT_EQ(HmGetSize(a), 0u);
  HmInit();
  EXPECT_EQ(HmAlloc(1, 0, 1), 0x30003u);
}

TEST_F(HandleMemory, BlocksAreZeroFilledAndSized) {
  // An empty block still has a handle and an address, so a size of 0 alone does not tell it from
  // an invalid handle.
  HmHandle empty = HmAlloc(1, 0, 0);
  ASSERT_NE(empty, 0u);
  EXPECT_NE(HmLock(empty, 2), nullptr);
  EXPECT_EQ(HmGetSize(empty), 0u);

  HmHandle h = HmAlloc(1, 0, 10);
  unsigned char* p = static_cast<unsigned char*>(HmLock(h, 2));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(HmGetSize(h), 10u);
  // Suite records hold pointers and doubles: the address is aligned for them.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
}

TEST_F(HandleMemory, ReallocationKeepsTheHandleAndTheBytes) {
  HmHandle h = HmAlloc(1, 0, 10);
  std::memcpy(HmLock(h, 2), "0123456789", 10);
  EXPECT_EQ(HmReAlloc(h, 3, 0), h);
  EXPECT_EQ(HmGetSize(h), 3u);
  EXPECT_EQ(std::memcmp(HmLock(h, 2), "012", 3), 0);
  // Growing back does not bring the cut bytes back.
  EXPECT_EQ(HmReAlloc(h, 10, 0), h);
  const char* p = static_cast<const char*>(HmLock(h, 2));
  EXPECT_EQ(std::memcmp(p, "012\0\0\0\0\0\0\0", 10), 0);
  // A block that must move keeps its handle and its content.
  EXPECT_EQ(HmReAlloc(h, 100000, 0), h);
  EXPECT_EQ(HmGetSize(h), 100000u);
  p = static_cast<const char*>(HmLock(h, 2));
  EXPECT_EQ(std::memcmp(p, "012", 3), 0);
  EXPECT_EQ(p[99999], 0);
}

TEST_F(HandleMemory, InvalidHandlesAreRefused) {
  HmHandle live = HmAlloc(1, 0, 4);
  HmHandle freed = HmAlloc(1, 0, 4);
  ASSERT_TRUE(HmFree(freed));
  // In order: null, a table number below the first, a slot below the first, a table not opened
  // yet, slot 8000 just past the last, a table number far out of range, and a slot already given
  // back.
  const HmHandle bad[] = {0, 0x20005, 0x30002, 0x50003, 0x31F40, 0xFFFF0003, freed};
  for (HmHandle h : bad) {
    SCOPED_TRACE(h);
    EXPECT_EQ(HmLock(h, 2), nullptr);
    EXPECT_FALSE(HmFree(h));
    EXPECT_EQ(HmGetSize(h), 0u);
    EXPECT_EQ(HmReAlloc(h, 8, 0), 0u);
    EXPECT_EQ(HmDuplicate(1, h), 0u);
  }
  EXPECT_NE(HmLock(live, 2), nullptr);
  // With no directory at all every handle is invalid.
  HmExit();
  EXPECT_EQ(HmLock(0x30003, 2), nullptr);
  HmInit();
}

TEST_F(HandleMemory, LocksAreNotCounted) {
  HmHandle h = HmAlloc(1, 0, 4);
  const HmHandle any[] = {h, 0, 0x12345678};
  for (HmHandle x : any) {
    EXPECT_EQ(HmUnlock(x), 1);
    EXPECT_EQ(HmGetLockCount(x), 0u);
  }
  void* first = HmLock(h, 2);
  HmAlloc(1, 0, 4096);
  EXPECT_EQ(HmLock(h, 2), first);
}

TEST_F(HandleMemory, DuplicateIsAnIndependentCopy) {
  HmHandle h = HmAlloc(1, 0, 5);
  std::memcpy(HmLock(h, 2), "hello", 5);
  HmHandle d = HmDuplicate(1, h);
  ASSERT_NE(d, 0u);
  EXPECT_NE(d, h);
  EXPECT_EQ(HmGetSize(d), 5u);
  EXPECT_EQ(std::memcmp(HmLock(d, 2), "hello", 5), 0);
  static_cast<char*>(HmLock(h, 2))[0] = 'j';
  EXPECT_EQ(static_cast<char*>(HmLock(d, 2))[0], 'h');
}

TEST_F(HandleMemory, AllocationRetriesOnceAfterCompacting) {
  HmSetAllocHook(RefuseSome);
  // One refusal is absorbed by the second attempt; two use up both attempts and the call fails.
  g_refusals = 1;
  EXPECT_NE(HmAlloc(1, 0, 16), 0u);
  g_refusals = 2;
  EXPECT_EQ(HmAlloc(1, 0, 16), 0u);
  // A size whose header would not fit in 32 bits is refused outright.
  g_refusals = 0;
  EXPECT_EQ(HmAlloc(1, 0, 0xFFFFFFFF), 0u);
}

TEST_F(HandleMemory, AllocLockForms) {
  HmHandle h = 77;
  void* p = reinterpret_cast<void*>(0x1234);
  ASSERT_TRUE(HmAllocLock(&h, &p, 8));
  EXPECT_EQ(p, HmLock(h, 2));

  HmSetAllocHook(RefuseSome);
  g_refusals = 2;
  HmHandle failed = 77;
  void* kept = reinterpret_cast<void*>(0x1234);
  // On failure the handle is set to 0 but the pointer keeps its old value, so callers must test
  // the result or the handle, not the pointer.
  EXPECT_FALSE(HmAllocLock(&failed, &kept, 8));
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(kept, reinterpret_cast<void*>(0x1234));
  EXPECT_TRUE(recorder.reports.empty());

  g_refusals = 2;
  EXPECT_FALSE(HmAllocLockChecked(&failed, &kept, 8, "caller.cpp", 42));
  ASSERT_EQ(recorder.reports.size(), 1u);
  const RecordedReport& r = recorder.reports[0];
  EXPECT_EQ(r.error, 1000);
  EXPECT_EQ(r.module, "caller.cpp");
  EXPECT_EQ(r.line, 42);
  EXPECT_FALSE(r.hadMessage);
  EXPECT_TRUE(r.flag);
}

TEST_F(HandleMemory, FailedReallocationLeavesEverythingAsItWas) {
  HmHandle h;
  void* p;
  ASSERT_TRUE(HmAllocLock(&h, &p, 4));
  std::memcpy(p, "abcd", 4);
  // Growing from 4 to 5000 bytes needs new memory, and two refusals defeat the retry as well. The
  // old block must survive, because the caller still holds its handle and pointer.
  HmSetAllocHook(RefuseSome);
  g_refusals = 2;
  HmHandle before = h;
  void* pointer = p;
  EXPECT_FALSE(HmReAllocLockChecked(&h, &p, 5000, "caller.cpp", 7));
  EXPECT_EQ(h, before);
  EXPECT_EQ(p, pointer);
  EXPECT_EQ(HmGetSize(h), 4u);
  EXPECT_EQ(std::memcmp(HmLock(h, 2), "abcd", 4), 0);
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(recorder.reports[0].error, 1002);
  EXPECT_EQ(recorder.reports[0].line, 7);
  EXPECT_TRUE(recorder.reports[0].flag);

  // Without an error box installed the failure still comes back as 0.
  RtSetHooks(nullptr);
  g_refusals = 2;
  EXPECT_FALSE(HmReAllocLockChecked(&h, &p, 5000, "caller.cpp", 8));
  g_refusals = 0;
  EXPECT_TRUE(HmReAllocLock(&h, &p, 5000));
  EXPECT_EQ(p, HmLock(h, 2));
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
}

TEST_F(HandleMemory, UnlockFreeClearsTheHandle) {
  HmHandle h = HmAlloc(1, 0, 4);
  EXPECT_TRUE(HmUnlockFree(&h));
  EXPECT_EQ(h, 0u);
  EXPECT_FALSE(HmUnlockFree(&h));
}

TEST_F(HandleMemory, CopyAllowsOverlap) {
  char text[] = "abcdefgh";
  // Source and target share bytes 2 to 4; a plain forward byte copy would reread what it had just
  // written and give "abababah".
  EXPECT_TRUE(HmCopy(text + 2, text, 5));
  EXPECT_STREQ(text, "ababcdeh");
  EXPECT_TRUE(HmCopy(text, text + 1, 4));
  EXPECT_STREQ(text, "babccdeh");
}

}  // namespace
