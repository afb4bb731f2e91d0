// Locks and waitable objects: critical sections, semaphores (named ones are
// shared between processes), events, waits and interlocked arithmetic.
#pragma once

#include <pthread.h>

#include "platform/base/windef.h"

struct SECURITY_ATTRIBUTES;

// A recursive lock held by one thread at a time.  The record holds the lock
// itself, so it needs no freeing beyond DeleteCriticalSection.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
  LONG RecursionCount;  // entries of the owning thread
  DWORD OwningThread;   // GetCurrentThreadId of the owner, 0 when free
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
// Blocks until the section is free or already held by this thread.
void EnterCriticalSection(LPCRITICAL_SECTION section);
// Enters without waiting: TRUE when entered.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
// Leaves one entry; the section is free after the last.
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

#define SYNCHRONIZE 0x00100000u
#define SEMAPHORE_MODIFY_STATE 0x0002u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x001F0003u

#ifndef ERROR_TOO_MANY_POSTS
#define ERROR_TOO_MANY_POSTS 298L
#endif

// A semaphore with a count from 0 to maximum.  A named semaphore is shared by
// every process of this user that opens the same name; it lives while any
// handle to it is open (also across a crash: a process that dies lets go of
// its handles).  Creating a name that exists opens it, keeps its count and
// sets ERROR_ALREADY_EXISTS; otherwise the last error is 0.
HANDLE CreateSemaphoreA(SECURITY_ATTRIBUTES* security, LONG initialCount, LONG maximumCount, LPCSTR name);
// Opens an existing named semaphore; null with ERROR_FILE_NOT_FOUND when no
// process has it open.
HANDLE OpenSemaphoreA(DWORD access, BOOL inherit, LPCSTR name);
// Raises the count by count (more than the maximum fails with
// ERROR_TOO_MANY_POSTS and changes nothing); the count before goes to
// *previous when given.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count, LPLONG previous);

// An event, signalled or not.  A manual-reset event stays signalled until
// ResetEvent; an automatic one lets one wait through and clears itself.
// Names are not shared: every event is private to its handle.
HANDLE CreateEventA(SECURITY_ATTRIBUTES* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits for a semaphore (taking one count), an event or the end of a thread,
// at most the given milliseconds of real time (INFINITE waits for ever; 0
// only tests).  WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with
// ERROR_INVALID_HANDLE for a handle that cannot be waited on.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);

// Atomic arithmetic on 32-bit words; each returns the resulting value, or the
// value before for the exchanges.
LONG InterlockedIncrement(LONG volatile* target);
LONG InterlockedDecrement(LONG volatile* target);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedExchangeAdd(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
