// Kernel objects that WaitForSingleObject can wait on.
#pragma once

#include "platform/kernel/kobject.h"

namespace kernel {

struct WaitableObject : KernelObject {
  explicit WaitableObject(ObjectKind k) : KernelObject(k) {}
  // WAIT_OBJECT_0 or WAIT_TIMEOUT after at most the given milliseconds.
  virtual DWORD Wait(DWORD milliseconds) = 0;
};

// The waitable object behind a handle, or null.
WaitableObject* LookupWaitable(HANDLE h);

}  // namespace kernel
