// Mode word, environment word, object registry and default folder.
#include "mac/appstate.h"

#include <cstring>

#include "mac/memory.h"

namespace {

uint32_t gModeFlags = 0;
uint32_t gEnvFlags = 0;

// A registry slot: the in-use word, a spare word and the object's address.
struct RegistrySlot {
  int32_t inUse;
  int32_t spare;
  void* object;
};

constexpr int32_t kFirstSlots = 2;
// Indices are 16-bit: the last usable slot has index 32767.
constexpr int32_t kMaxSlots = 32767 - kRegistryFirstSlot + 1;

Handle gRegistry = nullptr;
int16_t gCurrentIndex = 0;
FileSpec gDefaultFolder = {};

// The count is derived from the block's size, so resizing the handle is all it takes to change it.
// The registry must exist.
int32_t SlotCount() { return TbHandleSize(gRegistry) / (int32_t)sizeof(RegistrySlot); }
// The address is fetched anew on each call because resizing the handle may move the block. Do not
// keep the pointer across SetHandleSize.
RegistrySlot* Slots() { return (RegistrySlot*)*gRegistry; }

}  // namespace

void TbInitModeFlags() { gModeFlags = MODE_START; }

uint32_t TbSetModeFlags(uint32_t bits, int32_t on) {
  if (on)
    gModeFlags |= bits;
  else
    gModeFlags &= ~bits;
  return gModeFlags;
}

// Several bits are tested together and one missing bit gives 0. An empty mask gives 1.
int32_t TbTestModeFlags(uint32_t bits) { return (gModeFlags & bits) == bits ? 1 : 0; }

uint32_t TbSetEnvFlags(uint32_t bits, int32_t on) {
  if (on)
    gEnvFlags |= bits;
  else
    gEnvFlags &= ~bits;
  return gEnvFlags;
}

int32_t TbTestEnvFlags(uint32_t bits) { return (gEnvFlags & bits) == bits ? 1 : 0; }

OSErr TbInitObjectRegistry() {
  TbFreeObjectRegistry();
  // The current index referred to a slot of the dropped registry, and the new one hands out the
  // same numbers again from 3.
  gCurrentIndex = 0;
  return NewHandleClear(kFirstSlots * (int32_t)sizeof(RegistrySlot), &gRegistry);
}

void TbFreeObjectRegistry() {
  if (gRegistry) DisposeHandle(gRegistry);
  gRegistry = nullptr;
}

int16_t TbRegisterObject(void* object) {
  if (!object) return kRegistryNone;
  // The registry is made on first use, so an explicit TbInitObjectRegistry beforehand is not
  // required.
  if (!gRegistry && TbInitObjectRegistry() != noErr) return kRegistryNone;
  int32_t count = SlotCount();
  int32_t chosen = -1;
  // The scan goes on past the first free slot, since the object may sit in a later one. Stopping
  // early would register it twice, under two indices.
  for (int32_t s = 0; s < count; ++s) {
    RegistrySlot& slot = Slots()[s];
    if (slot.inUse) {
      if (slot.object == object) return (int16_t)(s + kRegistryFirstSlot);
    } else if (chosen < 0) {
      chosen = s;
    }
  }
  if (chosen < 0) {
    // The count doubles from 2 to 4 and so on up to 16384. Doubling that would give 32768, so it
    // is held at 32765, the last slot count whose index fits in 16 bits.
    int32_t grown = count * 2 > kMaxSlots ? kMaxSlots : count * 2;
    if (grown <= count) return kRegistryNone;
    if (SetHandleSize(gRegistry, grown * (int32_t)sizeof(RegistrySlot)) != noErr) return kRegistryNone;
    // Added memory must read as free slots; leftover bytes in inUse would make them look taken.
    // Slots() is called after the resize, so it gives the block's present address.
    std::memset(Slots() + count, 0, (size_t)(grown - count) * sizeof(RegistrySlot));
    chosen = count;
  }
  Slots()[chosen].inUse = 1;
  Slots()[chosen].object = object;
  // Slot 0 becomes index 3 and slot 32764 becomes 32767.
  return (int16_t)(chosen + kRegistryFirstSlot);
}

// Gives the slot whether or not it is in use, so a caller that wants the object must test inUse.
// The pointer holds only until the registry is resized or freed.
static RegistrySlot* SlotOf(int16_t index) {
  if (!gRegistry || index < kRegistryFirstSlot) return nullptr;
  int32_t s = index - kRegistryFirstSlot;
  if (s >= SlotCount()) return nullptr;
  return &Slots()[s];
}

void TbUnregisterObject(int16_t index) {
  RegistrySlot* slot = SlotOf(index);
  if (slot) {
    slot->inUse = 0;
    slot->object = nullptr;
  }
  // Done even when the index has no slot, so unregistering the Shop's index 1 while it is current
  // also clears the current index.
  if (index == gCurrentIndex) gCurrentIndex = 0;
}

void* TbLookupObject(int16_t index) {
  RegistrySlot* slot = SlotOf(index);
  return slot && slot->inUse ? slot->object : nullptr;
}

int16_t TbGetCurrentRegistryIndex() { return gCurrentIndex; }
void TbSetCurrentRegistryIndex(int16_t index) { gCurrentIndex = index; }
int16_t TbShopRegistryIndex() { return kRegistryShop; }

int32_t TbClampKind3(int32_t kind) { return kind >= 0 && kind <= 2 ? kind : 3; }

void TbSetDefaultFolder(const FileSpec* location) {
  if (location) gDefaultFolder = *location;
}

void TbGetDefaultFolder(FileSpec* out) {
  if (out) *out = gDefaultFolder;
}
