// The document's Shop link table.
#include "scene/shoplink.h"

#include <cstring>

#include "mac/inert.h"
#include "mac/memory.h"
#include "platform/base/byteorder.h"

namespace {

// An entry's 24 bytes: kind (16-bit), registry index (16-bit), slot
// (32-bit), then the address of its ShopLink record.
enum : int32_t { kDataKind = 0, kDataIndex = 2, kDataSlot = 4, kDataRecord = 8 };

// The address is copied out bytewise because the entry's data need not be aligned for a pointer.
// It holds only while the ShopLink allocated by LinkAdd lives.
ShopLink* RecordOf(const LinkEntry& e) {
  uintptr_t p = 0;
  std::memcpy(&p, e.data + kDataRecord, sizeof p);
  return (ShopLink*)p;
}

// Kind, index and slot are duplicated from the link, so changing them there requires filling and
// storing the entry again, as LinkSetDocumentIndex does.
void FillEntry(LinkEntry* e, const ShopLink* link) {
  std::memset(e, 0, sizeof *e);
  StoreLE16(e->data + kDataKind, (uint16_t)link->kind);
  StoreLE16(e->data + kDataIndex, (uint16_t)link->registryIndex);
  StoreLE32(e->data + kDataSlot, (uint32_t)link->slot);
  const uintptr_t p = (uintptr_t)link;
  std::memcpy(e->data + kDataRecord, &p, sizeof p);
}

LinkTable* TableOf(SceneDoc doc) { return doc && *doc ? (*doc)->linkTable : nullptr; }

// Unregisters the section before its memory goes, then clears both references to it, in the link
// and in the data block. A second call returns at once, so a link kept without its section can
// still be removed later.
void TakeSectionDown(ShopLink* link) {
  if (!link->section) return;
  TbSectionUnregister(link->section);
  TbSectionDispose(link->section);
  DisposeHandle(link->section);
  link->section = nullptr;
  if (link->data && *link->data) std::memset(*link->data + kLinkDataSectionOffset, 0, sizeof(Handle));
}

// The section goes first because taking it down still writes into the data block and the record.
void FreeLink(ShopLink* link) {
  TakeSectionDown(link);
  DisposeHandle(link->data);
  DisposePtr((Ptr)link);
}

// Undoes LinkAdd's counting. With two links on one key, linkCount is 2 and linkedKeys counts that
// key once; the first removal leaves linkCount 1 and linkedKeys alone, the second brings linkCount
// to 0 and lowers linkedKeys.
void ReleaseKey(ShopLink* link) {
  if (!link->key) return;
  AnimKeyRecord* k = *link->key;
  if (k->typeData.linkCount > 0 && --k->typeData.linkCount == 0 && link->target &&
      link->target->linkedKeys > 0)
    --link->target->linkedKeys;
}

}  // namespace

int32_t LinkAdd(SceneDoc doc, SceneObject* target, AnimKey key, const ShopLinkData* data,
                int32_t* slot) {
  if (!doc || !*doc || !target || !key || !data) return kLinkErrNone;
  SceneDocRecord* r = *doc;
  if (!r->linkTable && TbNewLinkTable(&r->linkTable, 0) != 0) return kLinkErrMemory;
  Ptr p = nullptr;
  if (NewPtrClear((int32_t)sizeof(ShopLink), &p) != noErr) return kLinkErrMemory;
  ShopLink* link = (ShopLink*)p;
  link->kind = kLinkKindShop;
  link->target = target;
  link->key = key;
  link->third = data->third;
  link->centre[0] = data->centre[0];
  link->centre[1] = data->centre[1];
  // The slot is only chosen here; it becomes occupied at TbLinkTableStore below.
  link->slot = TbLinkTableFirstFree(r->linkTable);
  link->registryIndex = r->registryIndex;
  link->sectionValue = r->registryIndex;
  // The caller's data as a link data block, copied into the link's own.
  Handle given = nullptr;
  // This temporary block carries the caller's section handle into the copy and is disposed whether
  // or not the copy succeeds.
  if (NewHandleClear(kLinkDataMinSize, &given) != noErr) {
    DisposePtr(p);
    return kLinkErrMemory;
  }
  std::memcpy(*given + kLinkDataSectionOffset, &data->section, sizeof(Handle));
  LinkPlace place;
  TbLinkPlaceInit(&place);
  const OSErr copied = TbLinkCopyData(nullptr, given, r->registryIndex, &place);
  DisposeHandle(given);
  // The copy's handle comes back as an integer in the place's second word.
  link->data = reinterpret_cast<Handle>(place.second);
  if (copied != noErr || !link->data) {
    DisposeHandle(link->data);
    DisposePtr(p);
    return kLinkErrMemory;
  }
  TbLinkPlaceSetSlot(&place, link->slot);
  link->section = TbLinkDataSection(link->data);
  LinkEntry entry;
  FillEntry(&entry, link);
  if (TbLinkTableStore(r->linkTable, &entry, link->slot) != 0) {
    // The link owns its data block and section by now, so FreeLink is needed rather than
    // DisposePtr alone.
    FreeLink(link);
    return kLinkErrMemory;
  }
  // Counted only after the entry is stored, so the failure paths above have no counts to roll
  // back.
  if (++(*key)->typeData.linkCount == 1) ++target->linkedKeys;
  if (slot) *slot = link->slot;
  return 0;
}

ShopLink* LinkAt(SceneDoc doc, int32_t slot) {
  LinkEntry e;
  if (!TbLinkTableGet(TableOf(doc), slot, &e)) return nullptr;
  return RecordOf(e);
}

LinkTable* LinkDocumentTable(void* registered) { return TableOf(static_cast<SceneDoc>(registered)); }

OSErr LinkCopyEntryData(void* document, Handle handle, int16_t index, Handle* copy) {
  if (!copy) return memFailErr;
  *copy = nullptr;
  LinkPlace place;
  TbLinkPlaceInit(&place);
  place.second = reinterpret_cast<intptr_t>(handle);
  place.registryIndex = index;
  LinkEntry e;
  if (!document || !TbLinkFetchEntry(document, &place, index, &e)) return noErr;
  const ShopLink* link = RecordOf(e);
  if (!link) return noErr;
  // The link's own data block is preferred; the handle passed in serves only when the link has
  // none.
  return TbLinkDuplicateData(link->data ? link->data : handle, link->section, copy);
}

int32_t LinkFindSection(SceneDoc doc, Handle section) {
  LinkTable* t = TableOf(doc);
  // Without this test a null section would match the first link that has no section.
  if (!section) return -1;
  for (int32_t i = 0; i < TbLinkTableCapacity(t); ++i) {
    ShopLink* l = LinkAt(doc, i);
    if (l && l->section == section) return i;
  }
  return -1;
}

// Neither answer is 0: an occupied slot gives 0x50000 and a free one 0x10000.
int32_t LinkApplyOutline(SceneDoc doc, int32_t slot) {
  return LinkAt(doc, slot) ? kLinkErrMemory : kLinkErrNone;
}

int32_t LinkUpdateFromEdition(SceneDoc doc, int32_t slot) {
  ShopLink* l = LinkAt(doc, slot);
  if (!l) return kLinkErrNone;
  void* edition = nullptr;
  const OSErr e = TbEditionOpen(l->section, &edition);
  if (e != noErr) return e;
  // An edition that opened would be read as 'EPSF' or 'PICT' and turned
  // into contours; none come out here.
  TbEditionFinish(edition);
  return LinkApplyOutline(doc, slot);
}

int32_t LinkUpdateFromSection(SceneDoc doc, Handle section) {
  const int32_t slot = LinkFindSection(doc, section);
  // A failed search passes slot -1 on, so this relies on TbLinkTableGet refusing it.
  ShopLink* l = LinkAt(doc, slot);
  if (!l) return kLinkErrNone;
  if (l->kind == kLinkKindEdition) return LinkUpdateFromEdition(doc, slot);
  return 0;  // the Shop refreshes its own links; it answers nothing here
}

int32_t LinkRemoveWithSection(SceneDoc doc, int32_t slot, int32_t keepSlot) {
  ShopLink* l = LinkAt(doc, slot);
  if (!l) return kLinkErrNone;
  TakeSectionDown(l);
  // With keepSlot the record, its table entry and the key's counts all stay, so a later LinkRemove
  // still lowers the counts.
  if (keepSlot) return 0;
  ReleaseKey(l);
  // The entry is freed before the record, so the table never refers to freed memory.
  TbLinkTableFree(TableOf(doc), slot);
  FreeLink(l);
  return 0;
}

int32_t LinkRemove(SceneDoc doc, int32_t slot) { return LinkRemoveWithSection(doc, slot, 0); }

void LinkRefreshAll(SceneDoc doc) {
  LinkTable* t = TableOf(doc);
  for (int32_t i = 0; i < TbLinkTableCapacity(t); ++i)
    if (ShopLink* l = LinkAt(doc, i)) TakeSectionDown(l);
}

void LinkSetDocumentIndex(SceneDoc doc) {
  LinkTable* t = TableOf(doc);
  for (int32_t i = 0; i < TbLinkTableCapacity(t); ++i)
    if (ShopLink* l = LinkAt(doc, i)) {
      l->sectionValue = (*doc)->registryIndex;
      l->registryIndex = (*doc)->registryIndex;
      LinkEntry e;
      FillEntry(&e, l);
      // The entry carries its own copy of the index, so it is stored again in the same slot with
      // the same record address.
      TbLinkTableStore(t, &e, i);
    }
}

void LinkDisposeAll(SceneDocRecord* doc) {
  if (!doc || !doc->linkTable) return;
  LinkTable* t = doc->linkTable;
  for (int32_t i = 0; i < TbLinkTableCapacity(t); ++i) {
    LinkEntry e;
    if (!TbLinkTableGet(t, i, &e)) continue;
    // Frees the records only; their entries go with the table below, which must therefore outlive
    // this loop.
    if (ShopLink* l = RecordOf(e)) FreeLink(l);
  }
  TbDisposeLinkTable(&doc->linkTable);
}
