// The notification hub: one table of 30 events, each with up to four
// listeners called in the order they were added.  A sender broadcasts an
// event number with one data pointer that stays the sender's.
#pragma once

#include <cstdint>

enum : int32_t {
  kNtfEventCount = 30,
  kNtfListenersPerEvent = 4,
  kNtfOutOfRange = 0x10000,  // a fifth listener, or an event outside 0..29
  kNtfNoTable = 0x30000,
};

typedef int32_t (*NtfListener)(int16_t event, void* data);

// Allocates the cleared table; 0 or the handle call's status.
int32_t NtfInit();
// Frees the table; 0 when there is none.
int32_t NtfExit();
// Appends the listener to the event's slot.  0; 0x10000 for an event
// outside 0..29 or a slot already holding four (the table unchanged);
// 0x30000 without the table.
int32_t NtfAddListener(int32_t event, NtfListener listener);
// Calls the event's listeners (from a copy of its slot, so a listener added
// meanwhile is not called) until one answers non-zero, and returns that
// answer; 0 when all answer 0.  0x10000 for an event outside 0..29, 0x30000
// without the table.
int32_t NtfBroadcast(int32_t event, void* data);
