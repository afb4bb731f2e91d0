// The link table and link places.
#include "mac/linktable.h"

#include <cstdint>
#include <cstring>

#include "mac/appstate.h"
#include "mac/memory.h"

// The table code sizes and clears blocks with the constant but addresses entries through the type,
// so a difference between the two would put entries at the wrong bytes.
static_assert(sizeof(LinkEntry) == kLinkEntrySize, "link entries are 28 bytes");

namespace {

TbLinkHooks gLinkHooks = {};

// The result points into a handle block, which may move when it is resized. Fetch it again after
// any SetHandleSize, as TbLinkTableStore does.
LinkEntry* Entries(const LinkTable* table) {
  return table && table->entries && *table->entries ? reinterpret_cast<LinkEntry*>(*table->entries) : nullptr;
}

bool Inside(const LinkTable* table, int32_t index) {
  return table && index >= 0 && index < table->capacity && Entries(table);
}

// The slot word inside a link data block, or null when the block is too
// small to hold it.
int32_t* SlotWord(Handle h) {
  // The word ends at byte 12, so a block of 11 bytes is refused and one of 12 is accepted.
  if (!h || !*h || TbHandleSize(h) < kLinkDataSlotOffset + 4) return nullptr;
  return reinterpret_cast<int32_t*>(*h + kLinkDataSlotOffset);
}

}  // namespace

void TbLinkPlaceInit(LinkPlace* place) {
  if (!place) return;
  place->object = nullptr;
  place->second = 0;
  place->registryIndex = 0;
}

void TbLinkPlaceSetSlot(LinkPlace* place, int32_t slot) {
  if (!place) return;
  if (place->object) {
    // Storing slot + 1 keeps 0 free to mean no slot: slot 0 is stored as 1, and a cleared word
    // reads back as -1.
    place->second = (intptr_t)slot + 1;
  } else if (int32_t* word = SlotWord(reinterpret_cast<Handle>(place->second))) {
    *word = slot + 1;
  }
}

// The -1 of an empty place may go straight into TbLinkTableGet, whose range check turns it away.
int32_t TbLinkPlaceSlot(void* object, intptr_t second) {
  if (object) return (int32_t)(second - 1);
  int32_t* word = SlotWord(reinterpret_cast<Handle>(second));
  return word ? *word - 1 : -1;
}

OSErr TbLinkPlaceGetRegistryIndex(const LinkPlace* place, int16_t* out) {
  if (place && out) *out = place->registryIndex;
  return noErr;
}

OSErr TbLinkPlaceSetRegistryIndex(LinkPlace* place, int16_t index) {
  if (place) place->registryIndex = index;
  return noErr;
}

void TbLinkPairClear(LinkPlace* place) {
  if (!place) return;
  place->object = nullptr;
  place->second = 0;
}

int32_t TbLinkFetchEntry(void* document, const LinkPlace* place, int16_t index, LinkEntry* out) {
  if (!place || !out) return 0;
  LinkTable* table = nullptr;
  if (index == kRegistryShop) {
    if (gLinkHooks.shopLinkTable) table = gLinkHooks.shopLinkTable();
  } else if (index > 2) {
    void* registered = TbLookupObject(index);
    if (registered && gLinkHooks.documentLinkTable) table = gLinkHooks.documentLinkTable(registered);
  }
  if (!table) return 0;
  return TbLinkTableGet(table, TbLinkPlaceSlot(place->object, place->second), out);
}

Handle TbLinkDataSection(Handle data) {
  if (!data || !*data || TbHandleSize(data) < kLinkDataSectionOffset + (int32_t)sizeof(Handle)) return nullptr;
  Handle section = nullptr;
  std::memcpy(&section, *data + kLinkDataSectionOffset, sizeof section);
  return section;
}

OSErr TbLinkDuplicateData(Handle data, Handle section, Handle* copy) {
  if (!copy) return memFailErr;
  *copy = nullptr;
  if (!data || !*data) return noErr;
  const int32_t size = TbHandleSize(data);
  Handle block = nullptr;
  // The minimum makes room for the section handle and the slot word even when the source is
  // shorter. The added bytes are zero, so a slot word lying wholly in them reads as no slot.
  if (NewHandleClear(size < kLinkDataMinSize ? kLinkDataMinSize : size, &block) != noErr) return memFullErr;
  std::memcpy(*block, *data, (size_t)size);
  Handle record = nullptr;
  if (section && *section) {
    if (NewHandleClear(kLinkSectionRecordSize, &record) != noErr) {
      DisposeHandle(block);
      return memFullErr;
    }
    const int32_t have = TbHandleSize(section);
    std::memcpy(*record, *section, (size_t)(have < kLinkSectionRecordSize ? have : kLinkSectionRecordSize));
  }
  // The bytes copied above still name the source's section record. Replacing that handle, with
  // null if there is no record, keeps the two blocks from sharing one.
  std::memcpy(*block + kLinkDataSectionOffset, &record, sizeof record);
  *copy = block;
  return noErr;
}

OSErr TbLinkCopyData(void* document, Handle handle, int16_t index, LinkPlace* out) {
  if (!out) return memFailErr;
  out->registryIndex = index;
  // With the object null, readers of the place take the second word as a handle, which is what is
  // stored there below.
  out->object = nullptr;
  out->second = 0;
  Handle copy = nullptr;
  OSErr err = noErr;
  if (document) {
    if (gLinkHooks.copyLinkData) err = gLinkHooks.copyLinkData(document, handle, index, &copy);
  } else {
    err = TbLinkDuplicateData(handle, TbLinkDataSection(handle), &copy);
  }
  out->second = reinterpret_cast<intptr_t>(copy);
  return err;
}

// The whole set is replaced, so a hook left null in the argument becomes unset. To change one
// hook, copy the set from TbGetLinkHooks, alter it and pass it back.
void TbSetLinkHooks(const TbLinkHooks* hooks) { gLinkHooks = hooks ? *hooks : TbLinkHooks{}; }

OSErr TbNewLinkTable(LinkTable** out, int32_t count) {
  if (!out) return memFailErr;
  *out = nullptr;
  // The division keeps count * 28 within 32 bits; the largest count let through is 76695844.
  if (count < 0 || count > INT32_MAX / kLinkEntrySize) return memFailErr;
  Ptr block = nullptr;
  OSErr err = NewPtrClear((int32_t)sizeof(LinkTable), &block);
  if (err != noErr) return err;
  LinkTable* table = reinterpret_cast<LinkTable*>(block);
  err = NewHandleClear(count * kLinkEntrySize, &table->entries);
  if (err != noErr) {
    DisposePtr(block);
    return err;
  }
  table->holes = count;
  table->used = 0;
  table->capacity = count;
  *out = table;
  return noErr;
}

void TbDisposeLinkTable(LinkTable** table) {
  if (!table || !*table) return;
  // The entries go first because their handle is stored in the table block freed next.
  DisposeHandle((*table)->entries);
  DisposePtr(reinterpret_cast<Ptr>(*table));
  *table = nullptr;
}

int32_t TbLinkTableReady(const LinkTable*) { return 0; }

int32_t TbLinkTableCapacity(const LinkTable* table) { return table ? table->capacity : 0; }

int32_t TbLinkTableInUse(const LinkTable* table, int32_t index) {
  return Inside(table, index) ? Entries(table)[index].inUse : 0;
}

int32_t TbLinkTableFirstFree(LinkTable* table) {
  if (!table) return 0;
  // A full table answers with its capacity, an index TbLinkTableStore accepts by growing: with 4
  // entries in use out of 4, the answer is 4 and a store there makes the capacity 6.
  if (table->used >= table->capacity) {
    table->holes = 0;
    return table->capacity;
  }
  // The hole count only estimates the holes (frees and stores above the
  // used count leave it behind), so the entries themselves are asked.
  LinkEntry* entries = Entries(table);
  for (int32_t i = 0; entries && i < table->capacity; ++i)
    if (entries[i].inUse == 0) return i;
  return table->capacity;
}

OSErr TbLinkTableStore(LinkTable* table, LinkEntry* entry, int32_t index) {
  if (!table || !entry) return memFailErr;
  // With capacity 4, index 5 is the last one accepted: the table grows to 6 and entry 4 stays
  // free. Index 6 would still lie outside after growing.
  if (index < 0 || index > table->capacity + 1) return kLinkBadIndex;
  if (index >= table->capacity) {
    int32_t grown = table->capacity + 2;
    if (grown > INT32_MAX / kLinkEntrySize) return memFailErr;
    OSErr err = SetHandleSize(table->entries, grown * kLinkEntrySize);
    if (err != noErr) return err;
    // The added entries must read as free, or the in-use test below would see leftover bytes and
    // miscount. The offset needs the old capacity, so that is updated afterwards.
    std::memset(*table->entries + table->capacity * kLinkEntrySize, 0, 2 * kLinkEntrySize);
    table->capacity = grown;
  }
  entry->inUse = 1;
  LinkEntry* slot = Entries(table) + index;
  // This has to be read before the copy, which sets the slot's in-use word to 1. Overwriting an
  // entry in use leaves both counts alone.
  bool wasFree = slot->inUse == 0;
  std::memcpy(slot, entry, sizeof(LinkEntry));
  if (wasFree) {
    // The comparison uses the count before it is raised, mirroring TbLinkTableFree, which lowers
    // it first. With 3 used, freeing entry 1 gives 2 used and one more hole; storing there again
    // takes the hole back and gives 3.
    if (index < table->used && table->holes > 0) --table->holes;
    ++table->used;
  }
  return noErr;
}

int32_t TbLinkTableGet(const LinkTable* table, int32_t index, LinkEntry* out) {
  if (!out || !Inside(table, index)) return 0;
  std::memcpy(out, Entries(table) + index, sizeof(LinkEntry));
  return out->inUse;
}

int32_t TbLinkTableFree(LinkTable* table, int32_t index) {
  if (!table) return 0;
  if (!Inside(table, index) || Entries(table)[index].inUse == 0) return table->used;
  Entries(table)[index].inUse = 0;
  --table->used;
  if (index < table->used) ++table->holes;
  return table->used;
}

const TbLinkHooks& TbGetLinkHooks() { return gLinkHooks; }
