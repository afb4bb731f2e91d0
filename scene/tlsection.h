// The time-line section of the scene stream: the time line's object entries
// (collapsed and hidden rows), kept in the document as a plain list of
// entries until the time line itself holds them.
//
// Stored form: a 32-bit entry count, then 36 bytes per entry: object number
// (1-based), collapsed, hidden, a reserved word, the span byte (1) with three
// reserved bytes, the depth, and 12 reserved bytes, all little-endian.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "engine/status.h"
#include "mac/files.h"

enum : int32_t { kTlEntryStoredSize = 36 };

struct TlObjectEntry {
  SceneObject* object;
  uint32_t collapsed;
  uint32_t hidden;
  uint32_t reserved12;
  uint8_t span;  // 1
  uint8_t reserved17[3];
  uint32_t depth;
  uint8_t reserved24[12];
};

// Writes `count` entries; the object references go out as the objects'
// numbers (EngNumberObjects must have run).
EngStatus TlWriteSection(FileRec* file, const TlObjectEntry* entries, int32_t count);
// Reads the section: `objects` holds the tree's objects by number (object
// n at n - 1; may be null: the numbers are then looked up from `root`).
// Entries whose number names no object are dropped.  *out is a new pointer
// block (null for none) and *outCount its entries; 0x10000 for a count the
// stream cannot hold, -39 for a short stream.
EngStatus TlReadSection(FileRec* file, SceneObject* root, SceneObject* const* objects,
                        int32_t objectCount, TlObjectEntry** out, int32_t* outCount);
void TlFreeEntries(TlObjectEntry* entries);
