// The GDI object table.
#include "platform/gdi/gdiobj.h"

#include <mutex>
#include <vector>

namespace gdi {
namespace {

// Maps opaque handles to heap objects through a table of reusable slots guarded by one mutex.
// Register stores an object and returns a handle built from its slot and generation; Lookup, and
// through it Hold and Release, accepts a handle only while both still match. Unregister empties
// the slot, moves its generation on and queues it for reuse, so an old handle stops resolving even
// after the slot is refilled.
struct Slot {
  Object* object = nullptr;
  uint16_t generation = 1;
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// The table lives for the whole process (stock objects stay in it), so it
// is never destroyed at exit.
std::vector<Slot>& Slots() {
  static std::vector<Slot>* slots = new std::vector<Slot>;
  return *slots;
}

std::vector<uint32_t>& FreeSlots() {
  static std::vector<uint32_t>* free = new std::vector<uint32_t>;
  return *free;
}

// A handle packs slot + 1 in its high bits and the generation in its low 16
// bits, so that 0 and small integers never name a slot.
const void* MakeHandle(uint32_t index, uint16_t generation) {
  // Index 2 with generation 5 gives 0x30005.
  return reinterpret_cast<const void*>((static_cast<uintptr_t>(index) + 1) << 16 | generation);
}

// Reads the table's size, so the caller must hold TableLock. It checks only the slot's range;
// callers compare the generation themselves.
bool Decode(const void* handle, uint32_t* index, uint16_t* generation) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  uintptr_t slot = value >> 16;
  if (slot == 0 || slot > Slots().size()) return false;
  *index = static_cast<uint32_t>(slot - 1);
  *generation = static_cast<uint16_t>(value & 0xFFFF);
  return true;
}

}  // namespace

HGDIOBJ Register(Object* object) {
  std::lock_guard<std::mutex> guard(TableLock());
  std::vector<Slot>& slots = Slots();
  uint32_t index;
  if (!FreeSlots().empty()) {
    index = FreeSlots().back();
    FreeSlots().pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.push_back(Slot{});
  }
  slots[index].object = object;
  return const_cast<void*>(MakeHandle(index, slots[index].generation));
}

Object* Lookup(const void* handle, DWORD type) {
  if (!handle) return nullptr;
  std::lock_guard<std::mutex> guard(TableLock());
  uint32_t index;
  uint16_t generation;
  if (!Decode(handle, &index, &generation)) return nullptr;
  const Slot& slot = Slots()[index];
  if (!slot.object || slot.generation != generation) return nullptr;
  // Type 0, as Hold and Release rely on, matches an object of any type.
  if (type && slot.object->type != type) return nullptr;
  return slot.object;
}

void Unregister(const void* handle) {
  Object* object = nullptr;
  {
    std::lock_guard<std::mutex> guard(TableLock());
    uint32_t index;
    uint16_t generation;
    if (!Decode(handle, &index, &generation)) return;
    Slot& slot = Slots()[index];
    if (!slot.object || slot.generation != generation) return;
    object = slot.object;
    slot.object = nullptr;
    // Wraps from 0xFFFF to 1, so generation 0 is never issued.
    slot.generation = static_cast<uint16_t>(slot.generation == 0xFFFF ? 1 : slot.generation + 1);
    FreeSlots().push_back(index);
  }
  // Deleted after the lock is dropped: the mutex is not recursive, so a destructor that used the
  // table would deadlock.
  delete object;
}

void Hold(const void* handle) {
  if (Object* object = Lookup(handle)) ++object->selections;
}

void Release(const void* handle) {
  if (Object* object = Lookup(handle))
    if (object->selections > 0) --object->selections;
}

}  // namespace gdi
