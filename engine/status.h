// Status codes of the engine.  Operations return one of these, or a yes/no
// in the low 16 bits where the operation says so.
#pragma once

#include <cstdint>

typedef int32_t EngStatus;

enum : EngStatus {
  kEngOK = 0,
  kEngBadArgument = 0x30000,
  kEngUnknownKind = 0x40000,
  kEngOutOfMemory = 0x50000,  // also: a walk was aborted
  kEngUserStopped = 0x60000,  // never reported as an error
  kEngBusy = 0x1910000,       // command refused while busy
};
