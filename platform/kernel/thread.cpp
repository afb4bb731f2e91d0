/*
 * Runs each thread as a detached std::thread and keeps its progress in a ThreadState that the
 * thread and its handle's object both hold. CreateThread sets the state up, ResumeThread opens the
 * start gate, and the thread records its result there for Wait and GetExitCodeThread. The state's
 * lock guards those exchanges once the thread exists.
 */
#include "platform/kernel/thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/waitable.h"

namespace kernel {

namespace {

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// What the thread and its handle share; it outlives whichever ends first.
struct ThreadState {
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;  // false while suspended
  // Waits test this flag and not exitCode, because a routine may itself return 259, the value of
  // STILL_ACTIVE.
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
};

struct ThreadObject : WaitableObject {
  ThreadObject() : WaitableObject(ObjectKind::Thread) {}
  DWORD Wait(DWORD ms) override {
    std::unique_lock<std::mutex> guard(state->lock);
    auto done = [&] { return state->done; };
    // INFINITE is a marker, not a duration, so it takes the untimed wait; 0 milliseconds just
    // tests the flag.
    if (ms == INFINITE) {
      state->changed.wait(guard, done);
      return WAIT_OBJECT_0;
    }
    return state->changed.wait_for(guard, std::chrono::milliseconds(ms), done) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
  std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
};

ThreadObject* AsThread(HANDLE h) { return static_cast<ThreadObject*>(LookupObject(h, ObjectKind::Thread)); }

}  // namespace

}  // namespace kernel

DWORD GetCurrentThreadId() {
  // Threads not started by CreateThread get their number on first asking, from the same counter,
  // so the two kinds never share one.
  if (kernel::t_threadId == 0) kernel::t_threadId = kernel::g_nextThreadId.fetch_add(1);
  return kernel::t_threadId;
}

DWORD GetCurrentProcessId() { return (DWORD)::getpid(); }

HANDLE CreateThread(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  if (routine == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* object = new kernel::ThreadObject();
  // The thread captures this shared pointer, not the object, so deleting the object cannot pull
  // the state from under it.
  std::shared_ptr<kernel::ThreadState> state = object->state;
  state->started = (flags & CREATE_SUSPENDED) == 0;
  DWORD id = kernel::g_nextThreadId.fetch_add(1);
  try {
    std::thread([state, routine, parameter, id] {
      kernel::t_threadId = id;
      {
        std::unique_lock<std::mutex> guard(state->lock);
        // A resume that comes before this wait is not lost: the predicate sees started already
        // set.
        state->changed.wait(guard, [&] { return state->started; });
      }
      // The lock is released here, so timed waits and exit code queries work while the routine
      // runs.
      DWORD code = routine(parameter);
      std::lock_guard<std::mutex> guard(state->lock);
      state->exitCode = code;
      state->done = true;
      state->changed.notify_all();
    }).detach();
  } catch (...) {
    delete object;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (threadId) *threadId = id;
  return kernel::RegisterObject(object);
}

DWORD ResumeThread(HANDLE h) {
  kernel::ThreadObject* t = kernel::AsThread(h);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return (DWORD)-1;
  }
  std::lock_guard<std::mutex> guard(t->state->lock);
  // A thread created suspended gives 1 on the first call and 0 on the next.
  DWORD before = t->state->started ? 0 : 1;
  t->state->started = true;
  t->state->changed.notify_all();
  return before;
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD exitCode) {
  kernel::ThreadObject* t = kernel::AsThread(h);
  if (!t || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(t->state->lock);
  *exitCode = t->state->exitCode;
  return TRUE;
}
