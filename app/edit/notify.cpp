// The notification table lives in one handle of 30 slots.
#include "app/edit/notify.h"

#include "mac/memory.h"

namespace {

// A count of 0 means an empty slot, so the cleared handle is a valid table at once.
struct NtfSlot {
  int32_t count;
  NtfListener listeners[kNtfListenersPerEvent];
};

Handle gTable = nullptr;

// Fetched anew for each use, since the block of an unlocked handle may move when memory is
// allocated.
NtfSlot* Slots() { return (NtfSlot*)*gTable; }

bool InRange(int32_t event) { return event >= 0 && event < kNtfEventCount; }

}  // namespace

int32_t NtfInit() {
  // A second call keeps the table with its listeners.
  if (gTable) return 0;
  Handle h = nullptr;
  OSErr err = NewHandleClear((int32_t)(sizeof(NtfSlot) * kNtfEventCount), &h);
  if (err != noErr) return err;
  gTable = h;
  return 0;
}

int32_t NtfExit() {
  if (!gTable) return 0;
  OSErr err = DisposeHandle(gTable);
  // The handle is forgotten only once it is freed, so a failed call can be repeated.
  if (err == noErr) gTable = nullptr;
  return err;
}

int32_t NtfAddListener(int32_t event, NtfListener listener) {
  if (!gTable) return kNtfNoTable;
  if (!InRange(event)) return kNtfOutOfRange;
  NtfSlot& slot = Slots()[event];
  if (slot.count < 0 || slot.count >= kNtfListenersPerEvent) return kNtfOutOfRange;
  // A null listener is stored too and uses up a place; NtfBroadcast steps over it.
  slot.listeners[slot.count++] = listener;
  return 0;
}

int32_t NtfBroadcast(int32_t event, void* data) {
  if (!gTable) return kNtfNoTable;
  if (!InRange(event)) return kNtfOutOfRange;
  // The copy also stays valid if a listener moves or frees the table.
  const NtfSlot copy = Slots()[event];
  for (int32_t i = 0; i < copy.count && i < kNtfListenersPerEvent; ++i) {
    if (!copy.listeners[i]) continue;
    int32_t r = copy.listeners[i]((int16_t)event, data);
    if (r != 0) return r;
  }
  return 0;
}
