// The link table: a growable array of 28-byte link entries that the
// document links and the Shop keep, and the link place that names where an
// entry's data lives.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"

// One entry: the in-use word, then 24 bytes that belong to the link code.
struct LinkEntry {
  int32_t inUse;
  uint8_t data[24];
};
enum : int32_t { kLinkEntrySize = 28 };

struct LinkTable {
  int32_t holes;     // free entries counted below the used count
  int32_t used;      // entries in use
  int32_t capacity;  // entries the handle holds
  Handle entries;    // capacity x 28 bytes
};

// Where a link entry's data lives.  `second` holds the slot number + 1 when
// the object is set, else the address of a Handle whose block holds the slot
// number + 1 as its third 32-bit word (byte kLinkDataSlotOffset).
struct LinkPlace {
  void* object;  // a scene document record, or null
  intptr_t second;
  int16_t registryIndex;  // an index of the object registry
};
enum : int32_t { kLinkDataSlotOffset = 8 };
// A link data block begins with the Handle of its section record (the
// publish-and-subscribe record of the link, 116 bytes), null when the link
// has none; the slot word follows it.
enum : int32_t { kLinkDataSectionOffset = 0, kLinkSectionRecordSize = 116, kLinkDataMinSize = 12 };

// A store at an index beyond capacity + 1 (the table grows by two entries
// at a time) or below 0.
enum : OSErr { kLinkBadIndex = -50 };

// --- Link places --------------------------------------------------------------
void TbLinkPlaceInit(LinkPlace* place);
// Stores the slot by the rule above; nothing when the place has neither an
// object nor a handle large enough.
void TbLinkPlaceSetSlot(LinkPlace* place, int32_t slot);
// The slot named by an object pointer and a second word; -1 when they name
// none.
int32_t TbLinkPlaceSlot(void* object, intptr_t second);
// Read and write the registry index; 0.
OSErr TbLinkPlaceGetRegistryIndex(const LinkPlace* place, int16_t* out);
OSErr TbLinkPlaceSetRegistryIndex(LinkPlace* place, int16_t index);
// Clears the object and the second word.
void TbLinkPairClear(LinkPlace* place);

// Reads the entry at the place's slot: index 1 from the Shop's link table,
// an index above 2 from the link table of the document registered under it
// (mac/appstate.h); 0 and 2 read nothing.  The entry's in-use word, 0 when
// nothing was read.
int32_t TbLinkFetchEntry(void* document, const LinkPlace* place, int16_t index, LinkEntry* out);
// Makes an independent copy of a link's data: out's registry index becomes
// `index`, its object is cleared and its second word receives the copy's
// handle (0 when nothing was copied).  With a document the link code copies
// the data of the document's entry named by the handle's slot word (the
// copyLinkData hook); without one the handle is duplicated here, with a
// copy of the section record it names.  The status of the duplication and
// the allocations (memFullErr), 0 for a null handle.
OSErr TbLinkCopyData(void* document, Handle handle, int16_t index, LinkPlace* out);
// The duplication itself: *copy becomes a copy of the data block whose
// section word names a new copy of `section` (the first 116 bytes, the rest
// zero when the record is shorter), or null when `section` is null.  A data
// block shorter than kLinkDataMinSize is copied into one of that size.  0 or
// memFullErr (*copy null, nothing left allocated).
OSErr TbLinkDuplicateData(Handle data, Handle section, Handle* copy);
// The section record a link data block names, or null.
Handle TbLinkDataSection(Handle data);

// Calls into the link code of the documents and the Shop.
struct TbLinkHooks {
  // The Shop's link table.  Unset: null, nothing is read.
  LinkTable* (*shopLinkTable)();
  // The link table of a scene document record.  Unset: null.
  LinkTable* (*documentLinkTable)(void* document);
  // Copies the data of the document's link entry that the handle's slot
  // word names (duplicating the handle and the entry's section record) into
  // *copy.  Unset: *copy null, 0.
  OSErr (*copyLinkData)(void* document, Handle handle, int16_t index, Handle* copy);
};
void TbSetLinkHooks(const TbLinkHooks* hooks);

// --- Link table -----------------------------------------------------------------
// A table of count free entries.  On failure *out is null and the memory
// status is returned (-1 also for a negative count).
OSErr TbNewLinkTable(LinkTable** out, int32_t count);
// Frees the entries and the table; *table becomes null.
void TbDisposeLinkTable(LinkTable** table);
// Always 0.
int32_t TbLinkTableReady(const LinkTable* table);
int32_t TbLinkTableCapacity(const LinkTable* table);
// The entry's in-use word; 0 outside the table.
int32_t TbLinkTableInUse(const LinkTable* table, int32_t index);
// The lowest free entry, or the capacity when every entry is in use.
int32_t TbLinkTableFirstFree(LinkTable* table);
// Stores the entry at the index, growing the table by two entries when the
// index is at or beyond the capacity.  The entry's in-use word is set to 1
// (in the caller's record too) before it is copied.  0, the memory status
// when the table cannot grow, kLinkBadIndex beyond capacity + 1.
OSErr TbLinkTableStore(LinkTable* table, LinkEntry* entry, int32_t index);
// Copies the entry and returns its in-use word; 0 and nothing copied
// outside the table.
int32_t TbLinkTableGet(const LinkTable* table, int32_t index, LinkEntry* out);
// Frees an entry in use; the new used count (the old one for a free entry).
int32_t TbLinkTableFree(LinkTable* table, int32_t index);
// The link hooks as set (so that one caller can fill its own entry).
const TbLinkHooks& TbGetLinkHooks();
