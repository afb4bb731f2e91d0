/*
 * Builds the platform's locks, atomic operations, semaphores and events on pthreads, compiler
 * atomics, condition variables and file locks. Create and open calls register an object and return
 * its handle; the later calls look the handle up by kind, and WaitForSingleObject passes the wait
 * to the object's own Wait. Semaphores without a name and events live in memory under a mutex.
 * Named semaphores keep their count in a file shared between processes, where a second file serves
 * as the lock, and they are waited for by polling.
 */
#include "platform/kernel/sync.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/base/byteorder.h"
#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/tempfile.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/waitable.h"

// ---------------------------------------------------------------------------
// Critical sections

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  // The recursive type lets the owning thread enter again without blocking itself; each entry
  // needs its own leave.
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&cs->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  cs->RecursionCount = 0;
  cs->OwningThread = 0;
}

// The spin count is ignored, as the mutex does its own waiting.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
  InitializeCriticalSection(cs);
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_lock(&cs->mutex);
  // Owner and count are set after the lock is had, so two threads never write them here at once.
  cs->OwningThread = GetCurrentThreadId();
  ++cs->RecursionCount;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (pthread_mutex_trylock(&cs->mutex) != 0) return FALSE;
  cs->OwningThread = GetCurrentThreadId();
  ++cs->RecursionCount;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // Only the owner may leave; a stray leave would unlock another's lock.
  if (cs->RecursionCount <= 0 || cs->OwningThread != GetCurrentThreadId()) return;
  // Cleared while the mutex is still held; after the unlock another thread may already have stored
  // its own id.
  if (--cs->RecursionCount == 0) cs->OwningThread = 0;
  pthread_mutex_unlock(&cs->mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_destroy(&cs->mutex);
  cs->RecursionCount = 0;
  cs->OwningThread = 0;
}

// ---------------------------------------------------------------------------
// Interlocked arithmetic

LONG InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
// Increment and decrement return the new value, while the exchange calls below return the one
// before the change.
LONG InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  // On a mismatch the builtin stores the current value in comparand; on a match the two were
  // equal. Either way comparand ends as the old value: with 5 in the target, comparand 5 swaps and
  // returns 5, and comparand 4 leaves it and returns 5.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// ---------------------------------------------------------------------------
// Semaphores and events

namespace kernel {

namespace {

using Clock = std::chrono::steady_clock;

// A semaphore of this process only.
struct LocalSemaphore : WaitableObject {
  LocalSemaphore() : WaitableObject(ObjectKind::Semaphore) {}
  DWORD Wait(DWORD ms) override {
    std::unique_lock<std::mutex> guard(lock);
    // The condition is tested under the lock before sleeping and after every wake, so a spurious
    // wake takes nothing and a wait of 0 ms is a plain try.
    auto ready = [&] { return count > 0; };
    if (ms == INFINITE) {
      changed.wait(guard, ready);
    } else if (!changed.wait_for(guard, std::chrono::milliseconds(ms), ready)) {
      return WAIT_TIMEOUT;
    }
    --count;
    return WAIT_OBJECT_0;
  }
  std::mutex lock;
  std::condition_variable changed;
  LONG count = 0;
  LONG maximum = 0;
  // Kept in the base so that ReleaseSemaphore can tell the two kinds apart before it casts; -1
  // means the semaphore lives in memory.
  int dataFd = -1;  // only for the named kind below
};

// A named semaphore lives in two files of the private temporary folder.  The
// data file holds the count and the maximum; every open handle holds a shared
// lock on it, so "some process has it open" is "an exclusive lock cannot be
// had", and a process that dies lets go by itself.  The lock file serialises
// the changes of the count and the creation test.
struct NamedSemaphore : LocalSemaphore {
  ~NamedSemaphore() override {
    // Closing the data file also gives up this handle's shared lock, which is how others learn
    // that it is gone.
    if (dataFd >= 0) ::close(dataFd);
    if (lockFd >= 0) ::close(lockFd);
  }
  // Eight bytes, the count first and then the maximum, both little-endian. The caller holds the
  // lock file, or it could read a count that is just being changed.
  bool ReadState(LONG* c, LONG* m) {
    unsigned char b[8];
    if (::pread(dataFd, b, 8, 0) != 8) return false;
    *c = (LONG)LoadLE32(b);
    *m = (LONG)LoadLE32(b + 4);
    return true;
  }
  bool WriteState(LONG c, LONG m) {
    unsigned char b[8];
    StoreLE32(b, (uint32_t)c);
    StoreLE32(b + 4, (uint32_t)m);
    return ::pwrite(dataFd, b, 8, 0) == 8;
  }
  void Lock() {
    // A signal can interrupt the wait for the lock, so the call is repeated.
    while (::flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  void Unlock() { ::flock(lockFd, LOCK_UN); }
  bool TryTake() {
    Lock();
    LONG c, m;
    // Reading, testing and writing happen under one lock; otherwise two processes could both see a
    // count of 1 and both take it.
    bool taken = ReadState(&c, &m) && c > 0 && WriteState(c - 1, m);
    Unlock();
    return taken;
  }
  DWORD Wait(DWORD ms) override {
    // Another process cannot signal us, so the count is polled, more slowly
    // as the wait goes on.
    auto start = Clock::now();
    long pause = 1;
    for (;;) {
      // Tried before the time is checked, so a wait of 0 ms still makes one attempt.
      if (TryTake()) return WAIT_OBJECT_0;
      auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      if (ms != INFINITE && waited >= (long long)ms) return WAIT_TIMEOUT;
      long step = pause;
      // The last pause is cut to the time left. If the pauses were exact, a 25 ms wait would sleep
      // 1 to 6 ms in turn, 21 in all, and then 4 instead of 7.
      if (ms != INFINITE && (long long)ms - waited < step) step = (long)((long long)ms - waited);
      struct timespec ts = {0, step * 1000000L};
      nanosleep(&ts, nullptr);
      // The pause grows from 1 to 10 ms, so short waits end quickly and long ones cost little; it
      // also stays far below the second that tv_nsec must not reach.
      if (pause < 10) ++pause;
    }
  }
  int lockFd = -1;
};

struct EventObject : WaitableObject {
  EventObject() : WaitableObject(ObjectKind::Event) {}
  DWORD Wait(DWORD ms) override {
    std::unique_lock<std::mutex> guard(lock);
    auto ready = [&] { return signalled; };
    if (ms == INFINITE) {
      changed.wait(guard, ready);
    } else if (!changed.wait_for(guard, std::chrono::milliseconds(ms), ready)) {
      return WAIT_TIMEOUT;
    }
    // An event without manual reset lets one waiter through for each signal: the flag is cleared
    // under the same lock, so others that were woken find it false and sleep on.
    if (!manual) signalled = false;
    return WAIT_OBJECT_0;
  }
  std::mutex lock;
  std::condition_variable changed;
  bool manual = false;
  bool signalled = false;
};

// File names of a named object: characters other than letters, digits, '.',
// '_' and '-' are written as %XX.  The platform's "Global\" and "Local\"
// prefixes name the same object here.
bool NamedObjectPaths(const char* name, std::string* data, std::string* lock) {
  std::string n = name;
  for (const char* prefix : {"Global\\", "Local\\"})
    if (n.compare(0, strlen(prefix), prefix) == 0) n.erase(0, strlen(prefix));
  // Tested after the prefix is gone, so "Global\" alone counts as empty.
  if (n.empty() || n.size() > 200) return false;
  char folder[MAX_PATH + 1];
  DWORD len = GetTempPathA(sizeof folder, folder);
  if (len == 0 || len >= sizeof folder) return false;
  std::string file = std::string(folder) + "sem-";
  // Read as unsigned, so a byte above 127 gives two hexadecimal digits, not a sign-extended
  // number. '%' is escaped too, which keeps different names apart: "my sem" becomes
  // "sem-my%20sem".
  for (unsigned char c : n) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-') {
      file += (char)c;
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      file += hex;
    }
  }
  *data = file;
  *lock = file + ".lock";
  return true;
}

// Opens the files of a named semaphore and joins it; creates it when create
// is set.  *existed tells whether another handle had it open.
NamedSemaphore* JoinNamed(const char* name, bool create, LONG initial, LONG maximum, bool* existed) {
  std::string dataPath, lockPath;
  if (!NamedObjectPaths(name, &dataPath, &lockPath)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  auto* s = new NamedSemaphore();
  // Created even when only opening, because the test for other holders must itself run under this
  // lock.
  s->lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (s->lockFd < 0) {
    SetLastError(ErrnoToError(errno));
    delete s;
    return nullptr;
  }
  // Held until the shared lock is taken and the state read, so no other process sees a semaphore
  // that is half made or takes this one for abandoned.
  s->Lock();
  s->dataFd = ::open(dataPath.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  bool ok = s->dataFd >= 0;
  DWORD error = ok ? ERROR_SUCCESS : (errno == ENOENT ? (DWORD)ERROR_FILE_NOT_FOUND : ErrnoToError(errno));
  if (ok) {
    // Succeeds only when no other handle holds the shared lock. flock belongs to the opened file
    // and not to the process, so a second handle in this same process counts as another holder.
    bool alone = ::flock(s->dataFd, LOCK_EX | LOCK_NB) == 0;
    *existed = !alone;
    if (alone && !create) {
      ok = false;  // a file left behind, but nobody has the semaphore open
      error = ERROR_FILE_NOT_FOUND;
    } else if (alone) {
      // With nobody else holding it, a count left from an earlier use means nothing and is
      // overwritten; the file is cut to the 8 bytes of the state.
      ok = s->WriteState(initial, maximum) && ::ftruncate(s->dataFd, 8) == 0;
      if (!ok) error = ErrnoToError(errno);
    }
    // Join (or keep) it with a shared lock; only a holder of the lock file
    // ever takes the exclusive one, so this cannot wait long.
    if (ok) ok = ::flock(s->dataFd, LOCK_SH) == 0;
  }
  LONG c, m;
  // When joining, this also checks that the file holds a full state.
  if (ok && !s->ReadState(&c, &m)) {
    ok = false;
    error = ERROR_INVALID_HANDLE;
  }
  s->Unlock();
  if (!ok) {
    // The destructor closes whichever files were opened, and with them go their locks.
    delete s;
    SetLastError(error);
    return nullptr;
  }
  return s;
}

// Finds both kinds, since a named semaphore registers as Semaphore too and derives from
// LocalSemaphore.
LocalSemaphore* AsSemaphore(HANDLE h) { return static_cast<LocalSemaphore*>(LookupObject(h, ObjectKind::Semaphore)); }

EventObject* AsEvent(HANDLE h) { return static_cast<EventObject*>(LookupObject(h, ObjectKind::Event)); }

}  // namespace

// The cast holds only while the object classes of these three kinds derive from WaitableObject; a
// new kind added here must do so too.
WaitableObject* LookupWaitable(HANDLE h) {
  for (ObjectKind k : {ObjectKind::Semaphore, ObjectKind::Event, ObjectKind::Thread})
    if (KernelObject* o = LookupObject(h, k)) return static_cast<WaitableObject*>(o);
  return nullptr;
}

}  // namespace kernel

HANDLE CreateSemaphoreA(SECURITY_ATTRIBUTES*, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (name == nullptr || *name == 0) {
    auto* s = new kernel::LocalSemaphore();
    // Set without the lock, as no other thread can reach the object before it is registered.
    s->count = initialCount;
    s->maximum = maximumCount;
    SetLastError(ERROR_SUCCESS);
    return kernel::RegisterObject(s);
  }
  bool existed = false;
  kernel::NamedSemaphore* s = kernel::JoinNamed(name, true, initialCount, maximumCount, &existed);
  if (!s) return nullptr;
  // When it was already open, the counts passed in are not used: the semaphore keeps its own, and
  // the caller learns of it from the last error.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return kernel::RegisterObject(s);
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool existed = false;
  // The zero counts are never written, because JoinNamed stores a state only when it may create.
  kernel::NamedSemaphore* s = kernel::JoinNamed(name, false, 0, 0, &existed);
  if (!s) return nullptr;
  SetLastError(ERROR_SUCCESS);
  return kernel::RegisterObject(s);
}

BOOL ReleaseSemaphore(HANDLE h, LONG count, LPLONG previous) {
  kernel::LocalSemaphore* s = kernel::AsSemaphore(h);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (s->dataFd >= 0) {
    auto* n = static_cast<kernel::NamedSemaphore*>(s);
    n->Lock();
    LONG c, m;
    bool read = n->ReadState(&c, &m);
    // Compared by subtraction so that a large count cannot overflow c + count: with 3 of 5 in use
    // as the count, releasing 3 fails because 3 > 2, and nothing is changed.
    bool fits = read && count <= m - c;
    bool ok = fits && n->WriteState(c + count, m);
    n->Unlock();
    if (!ok) {
      SetLastError(read ? ERROR_TOO_MANY_POSTS : ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Stored only on success; after a failure the caller's variable is untouched.
    if (previous) *previous = c;
    return TRUE;
  }
  std::lock_guard<std::mutex> guard(s->lock);
  if (count > s->maximum - s->count) {
    SetLastError(ERROR_TOO_MANY_POSTS);
    return FALSE;
  }
  if (previous) *previous = s->count;
  s->count += count;
  // One release may free several waiters, so all are woken; each takes one count, and those that
  // find none left sleep again.
  s->changed.notify_all();
  return TRUE;
}

HANDLE CreateEventA(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCSTR) {
  auto* e = new kernel::EventObject();
  // A BOOL may hold values other than 0 and 1, so it is compared with FALSE.
  e->manual = manualReset != FALSE;
  e->signalled = initialState != FALSE;
  SetLastError(ERROR_SUCCESS);
  return kernel::RegisterObject(e);
}

BOOL SetEvent(HANDLE h) {
  kernel::EventObject* e = kernel::AsEvent(h);
  if (!e) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  std::lock_guard<std::mutex> guard(e->lock);
  e->signalled = true;
  // Wakes all waiters in both modes; with automatic reset the first to get the lock clears the
  // flag. With nobody waiting the signal stays set, and setting it twice before a wait still lets
  // only one through.
  e->changed.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE h) {
  kernel::EventObject* e = kernel::AsEvent(h);
  if (!e) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  std::lock_guard<std::mutex> guard(e->lock);
  // Nobody is woken, as waiters sleep only until the flag becomes true.
  e->signalled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
  kernel::WaitableObject* w = kernel::LookupWaitable(h);
  if (!w) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  // The object's class decides how to wait: on a condition variable for those in memory, by
  // polling for a named semaphore.
  return w->Wait(milliseconds);
}
