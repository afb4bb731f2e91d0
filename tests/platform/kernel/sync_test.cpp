/*
 * Exercises the Win32-style critical sections, interlocked calls, semaphores, events and threads
 * through their public calls. Small thread routines get a pointer to a struct on their creator's
 * stack and answer through it or through their exit code, so the creator waits for the thread
 * before it reads the struct or lets it go out of scope. The named semaphore tests run in a
 * fixture that points TMPDIR at a fresh folder, and one of them forks a second process that shares
 * a name. Last errors are read right after the call that set them, before another call can replace
 * them.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "tests/platform/kernel/envguard.h"
#include "tests/support/testsupport.h"

using testsupport::ScratchDir;

namespace {

// Lives on TryElsewhere's stack: the thread writes entered, and the creator reads it only after
// the wait.
struct TryArgs {
  CRITICAL_SECTION* cs;
  BOOL entered;
};

// Tries the section from another thread and leaves it again at once.
DWORD TryFromOtherThread(LPVOID p) {
  auto* a = static_cast<TryArgs*>(p);
  a->entered = TryEnterCriticalSection(a->cs);
  // Only the thread that entered may leave. Left held, the section would belong to a thread that
  // has ended, and later tries would fail.
  if (a->entered) LeaveCriticalSection(a->cs);
  return 0;
}

// Tells whether a thread other than the caller could enter the section now. The caller may own it,
// and a try of its own would then succeed by recursion, so the attempt runs on a new thread.
BOOL TryElsewhere(CRITICAL_SECTION* cs) {
  TryArgs a{cs, FALSE};
  HANDLE t = CreateThread(nullptr, 0, TryFromOtherThread, &a, 0, nullptr);
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  CloseHandle(t);
  return a.entered;
}

// Two tallies of the same loop: plain is an ordinary long that only the section protects, atomic
// is raised outside the section by the interlocked call alone.
struct Counter {
  CRITICAL_SECTION cs;
  long plain = 0;
  LONG atomic = 0;
};

// The exit code 7 lets the creator check that a routine's return value reaches GetExitCodeThread.
DWORD Count(LPVOID p) {
  auto* c = static_cast<Counter*>(p);
  for (int i = 0; i < 20000; ++i) {
    EnterCriticalSection(&c->cs);
    EnterCriticalSection(&c->cs);  // re-entered by the same thread
    ++c->plain;
    // Two enters need two leaves; after a single one the section would still be owned and the
    // other threads would block.
    LeaveCriticalSection(&c->cs);
    LeaveCriticalSection(&c->cs);
    InterlockedIncrement(&c->atomic);
  }
  return 7;
}

}  // namespace

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_EQ(cs.RecursionCount, 2);
  EXPECT_EQ(cs.OwningThread, GetCurrentThreadId());
  EXPECT_FALSE(TryElsewhere(&cs));
  // Takes the recursion count from 2 to 1: the section is still owned, so the other thread is
  // still kept out.
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(TryElsewhere(&cs));
  LeaveCriticalSection(&cs);
  // The last leave clears the owner, and only then does the try from another thread succeed.
  EXPECT_EQ(cs.OwningThread, 0u);
  EXPECT_TRUE(TryElsewhere(&cs));
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, GuardsSharedState) {
  Counter c;
  InitializeCriticalSection(&c.cs);
  HANDLE threads[4];
  DWORD ids[4];
  for (int i = 0; i < 4; ++i) threads[i] = CreateThread(nullptr, 0, Count, &c, 0, &ids[i]);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(threads[i], nullptr);
    EXPECT_EQ(WaitForSingleObject(threads[i], INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(threads[i], &code));
    EXPECT_EQ(code, 7u);
    EXPECT_NE(ids[i], GetCurrentThreadId());
    for (int j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
    CloseHandle(threads[i]);
  }
  // 4 threads times 20000 rounds. A lost update would leave the tally below 80000.
  EXPECT_EQ(c.plain, 80000);
  EXPECT_EQ(c.atomic, 80000);
  DeleteCriticalSection(&c.cs);

  // v goes 5, 9, stays 9 because 8 does not match, then 1, 4 and 3. The exchanges and the add
  // answer the value from before the call, the decrement the value after it.
  LONG v = 5;
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 1);
  EXPECT_EQ(InterlockedDecrement(&v), 3);
}

TEST(Semaphore, CountsWithinItsMaximum) {
  // Starts at 2 of at most 3, so two waits pass and the third, with no time to wait, times out at
  // once.
  HANDLE s = CreateSemaphoreA(nullptr, 2, 3, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  // The count is 2, and 2 more would make 4, above the maximum of 3. The release is refused whole:
  // the next one still finds a previous count of 2.
  EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
  EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(previous, 2);
  EXPECT_TRUE(CloseHandle(s));
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_FAILED);
  // An initial count above the maximum makes no semaphore, nor does a maximum of zero.
  EXPECT_EQ(CreateSemaphoreA(nullptr, 4, 3, nullptr), nullptr);
  EXPECT_EQ(CreateSemaphoreA(nullptr, 0, 0, nullptr), nullptr);
}

namespace {
// The thread passes two stops in turn: the event go, then a count of sem.
struct Gate {
  HANDLE go;
  HANDLE sem;
};
// 42 says that the wait for the semaphore succeeded, 1 that it did not.
DWORD WaitForGo(LPVOID p) {
  auto* g = static_cast<Gate*>(p);
  WaitForSingleObject(g->go, INFINITE);
  return WaitForSingleObject(g->sem, INFINITE) == WAIT_OBJECT_0 ? 42 : 1;
}
}  // namespace

TEST(Thread, RunsSuspendsAndReportsItsExit) {
  Gate g{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateSemaphoreA(nullptr, 0, 1, nullptr)};
  HANDLE t = CreateThread(nullptr, 0, WaitForGo, &g, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(t, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  // A suspended thread has not ended, so its code reads STILL_ACTIVE and its handle is not
  // signalled.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  // The answer is the suspend count from before the call: 1 for a thread created suspended, then 0
  // for one that runs. The thread cannot end in between, as it waits for go.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(ResumeThread(t), 0u);
  SetEvent(g.go);
  EXPECT_TRUE(ReleaseSemaphore(g.sem, 1, nullptr));
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  // A manual-reset event stays signalled; an automatic one lets one through.
  EXPECT_EQ(WaitForSingleObject(g.go, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(g.go, 0), WAIT_OBJECT_0);
  // Automatic and signalled from the start: the first wait uses up the signal, so the second times
  // out.
  HANDLE once = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(once, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(once, 0), WAIT_TIMEOUT);
  SetEvent(once);
  ResetEvent(once);
  // The reset took back the signal before any wait could use it.
  EXPECT_EQ(WaitForSingleObject(once, 0), WAIT_TIMEOUT);
  for (HANDLE h : {t, g.go, g.sem, once}) EXPECT_TRUE(CloseHandle(h));
}

namespace {
// Takes no argument, so the thread depends on nothing in the test's stack frame and need not be
// waited for.
DWORD Quick(LPVOID) { return 3; }
}  // namespace

TEST(Thread, HandleMayBeClosedWhileRunning) {
  HANDLE t = CreateThread(nullptr, 0, Quick, nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(t, nullptr);
  HANDLE copy = t;
  ResumeThread(t);
  EXPECT_TRUE(CloseHandle(t));
  DWORD code;
  // The closed handle is refused whether or not its thread has ended by now.
  EXPECT_FALSE(GetExitCodeThread(copy, &code));
  // Without a start routine no thread is made.
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

// Named semaphores live in the private temporary folder under $TMPDIR, so
// each test gets its own.
class NamedSemaphore : public ::testing::Test {
 protected:
  // Must stay declared before tmp_, whose initializer takes this folder's path. Members are
  // destroyed in reverse order, so the guard goes before the folder.
  ScratchDir dir_;
  EnvGuard tmp_{"TMPDIR", dir_.path().c_str()};
};

TEST_F(NamedSemaphore, SharedByNameAndGoneWithItsLastHandle) {
  const char* name = "OLD HALVO TEMP FILE, TOVAN MERILDO";
  EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  HANDLE a = CreateSemaphoreA(nullptr, 1, 100000, name);
  ASSERT_NE(a, nullptr);
  // A last error of 0 is how a caller tells a new semaphore from one that was there already.
  EXPECT_EQ(GetLastError(), 0u);
  // The name exists, so the initial count of 7 is not applied: the release below finds a previous
  // count of 1, set by the first create.
  HANDLE b = CreateSemaphoreA(nullptr, 7, 9, name);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // One count, seen through either handle.
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(b, 1, &previous));
  EXPECT_EQ(previous, 1);
  // The count is 1 + 1 = 2. One is taken through each handle, and the third wait finds none.
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 5), WAIT_TIMEOUT);
  HANDLE c = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name);
  ASSERT_NE(c, nullptr);
  // The count is 0 here, yet 100001 alone is above the maximum of 100000.
  EXPECT_FALSE(ReleaseSemaphore(c, 100001, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
  for (HANDLE h : {a, b, c}) EXPECT_TRUE(CloseHandle(h));
  // With every handle closed it is gone: opening fails, creating starts anew.
  EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name), nullptr);
  HANDLE d = CreateSemaphoreA(nullptr, 0, 50000, name);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_TIMEOUT);
  CloseHandle(d);
}

TEST_F(NamedSemaphore, SharedWithAnotherProcess) {
  const char* name = "HALVO TEMP FILE , TOVAN MERILDO";
  HANDLE s = CreateSemaphoreA(nullptr, 0, 50000, name);
  ASSERT_NE(s, nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other instance: it finds the semaphore, adds a count, and dies
    // without closing its handle.
    HANDLE mine = CreateSemaphoreA(nullptr, 0, 50000, name);
    // Read before the release below, which could change the last error.
    bool existed = mine && GetLastError() == ERROR_ALREADY_EXISTS;
    bool released = mine && ReleaseSemaphore(mine, 1, nullptr);
    // _exit skips the destructors and exit handlers the child inherited, so it does not tear down
    // the fixture the parent still uses.
    _exit(existed && released ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent made the semaphore with a count of 0, so this wait can pass only through the count
  // the child added.
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  CloseHandle(s);
  // The dead process let go of its handle, so the name is free again.
  HANDLE again = CreateSemaphoreA(nullptr, 0, 50000, name);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(again);
}
