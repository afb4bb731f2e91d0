// Kernel objects behind HANDLE values.  Every handle the kernel layer hands
// out points at one of these; CloseHandle deletes it through the base class.
#pragma once

#include "platform/base/windef.h"

namespace kernel {

enum class ObjectKind : uint32_t {
  File = 0x46494c45,       // 'FILE'
  Semaphore = 0x53454d41,  // 'SEMA'
  Thread = 0x54485244,     // 'THRD'
  Event = 0x45564e54,      // 'EVNT'
  Find = 0x46494e44,       // 'FIND'
  Mapping = 0x4d415050,    // 'MAPP'
};

struct KernelObject {
  explicit KernelObject(ObjectKind k) : kind(k) {}
  virtual ~KernelObject() = default;
  ObjectKind kind;
};

// The object behind a handle when it is live and of the given kind, else null.
KernelObject* LookupObject(HANDLE h, ObjectKind kind);

// Registers a new object and returns its handle.
HANDLE RegisterObject(KernelObject* object);

// Removes a handle from the live set; false when it was not live.  The
// caller then deletes the object.
bool UnregisterObject(HANDLE h);

}  // namespace kernel
