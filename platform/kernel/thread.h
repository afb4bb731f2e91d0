// Threads of this process.
#pragma once

#include "platform/base/windef.h"

struct SECURITY_ATTRIBUTES;

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u

// Starts a thread running routine(parameter); its id goes to *threadId when
// given.  With CREATE_SUSPENDED it waits for ResumeThread.  The handle may be
// closed while the thread runs.  The stack size is left to the system.
HANDLE CreateThread(SECURITY_ATTRIBUTES* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD flags, LPDWORD threadId);
// Lets a suspended thread start; the suspend count before (1, then 0).
DWORD ResumeThread(HANDLE thread);
// The routine's result once the thread has ended, STILL_ACTIVE before.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// A number for the calling thread, unique within the process and never 0.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Waits the given milliseconds.  While the tick clock is stepped by hand
// (KernelClockSetManual), it advances that clock instead of waiting.
void Sleep(DWORD milliseconds);
