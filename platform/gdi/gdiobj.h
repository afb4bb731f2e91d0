// The table of GDI objects.  Every handle names a slot and the slot's
// generation, so a deleted or made-up handle is refused rather than read.
#pragma once

#include <cstdint>

#include "platform/gdi/wingdi.h"

namespace gdi {

struct Object {
  explicit Object(DWORD kind) : type(kind) {}
  virtual ~Object() = default;
  DWORD type;          // one of the OBJ_ values
  bool stock = false;  // stock objects are never deleted
  int selections = 0;  // states of device contexts holding the object
};

// Enters an object into the table and returns its handle (the table owns it).
HGDIOBJ Register(Object* object);
// The object of a live handle, or null; `type` 0 accepts any kind.
Object* Lookup(const void* handle, DWORD type = 0);
// Takes the object out of the table and deletes it.
void Unregister(const void* handle);

template <class T>
T* As(const void* handle, DWORD type) {
  return static_cast<T*>(Lookup(handle, type));
}

// Marks an object as held by one more (or one fewer) device-context state.
void Hold(const void* handle);
void Release(const void* handle);

}  // namespace gdi
