// Working memory of the modelling kernel's builders: a local buffer when
// the request fits, a pointer block otherwise, freed when the holder goes
// out of scope.  get() is null when the block cannot be had.
#pragma once

#include <cstddef>

#include "mac/memory.h"

class EngScratch {
 public:
  EngScratch(void* local, size_t localBytes, size_t bytes) {
    if (bytes <= localBytes) {
      data_ = local;
    } else {
      Ptr p = nullptr;
      if (bytes <= 0x7FFFFFFF && NewPtr((int32_t)bytes, &p) == noErr) owned_ = data_ = p;
    }
  }
  ~EngScratch() {
    if (owned_) DisposePtr((Ptr)owned_);
  }
  EngScratch(const EngScratch&) = delete;
  EngScratch& operator=(const EngScratch&) = delete;
  void* get() const { return data_; }

 private:
  void* data_ = nullptr;
  void* owned_ = nullptr;
};
