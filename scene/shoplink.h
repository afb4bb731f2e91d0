// Shop links of a document: entries of the document's link table by which
// a key of an object would follow an outline edited in the Shop.  Each entry
// names its place (the document's registry index, the slot, a third word),
// its target object and key, the link's 2D centre and the section record of
// the publish-and-subscribe calls, whose value is the document's registry
// index.  The platform offers no editions, so no link is ever refreshed;
// the table itself is kept exactly.
#pragma once

#include <cstdint>

#include "engine/keys.h"
#include "engine/object.h"
#include "mac/linktable.h"
#include "mac/mactypes.h"
#include "scene/document.h"

enum : int16_t {
  kLinkKindShop = 1,     // refreshed by the Shop
  kLinkKindEdition = 3,  // refreshed from an edition file
};

enum : int32_t {
  kLinkErrNone = 0x10000,    // no such entry, or an argument missing
  kLinkErrMemory = 0x50000,
};

// What a caller hands to LinkAdd; the link keeps its own copy of the
// section record, the caller's stays the caller's.
struct ShopLinkData {
  int32_t third;
  float centre[2];
  Handle section;  // may be null: the platform makes none
};

// The record an entry of the table refers to.
struct ShopLink {
  int16_t kind;
  int16_t registryIndex;
  int32_t slot;
  int32_t third;
  SceneObject* target;
  AnimKey key;
  float centre[2];
  Handle section;         // the link's own section record (named by data), or null
  int32_t sectionValue;  // the registry index the section is registered under
  Handle data;           // the link data block: the section record's Handle, then slot + 1
};

// Makes a link of kind 1 for the key of the target in the first free slot
// of the document's table (made when the document has none): the link data
// is copied (TbLinkCopyData: the link's own data block and section record),
// the key's link count grows, and the object's count of linked keys when
// the key's count becomes 1.  0 with *slot, 0x10000 for a missing argument,
// 0x50000 when the table cannot grow or the data cannot be copied (nothing
// changed).
int32_t LinkAdd(SceneDoc doc, SceneObject* target, AnimKey key, const ShopLinkData* data,
                int32_t* slot);
// The link in a slot, or null.
ShopLink* LinkAt(SceneDoc doc, int32_t slot);
// The link code's side of the link table (TbLinkHooks): the table of a
// document as the object registry holds it (a SceneDoc), and the copy of
// the data of the document's entry named by the handle's slot word: the
// entry is read through the registry index (TbLinkFetchEntry) and its data
// block and section record duplicated.  Nothing copied (*copy null, 0) when
// no entry is in use there.
LinkTable* LinkDocumentTable(void* registered);
OSErr LinkCopyEntryData(void* document, Handle handle, int16_t index, Handle* copy);
// The slot whose link holds the section, or -1.
int32_t LinkFindSection(SceneDoc doc, Handle section);
// Would put contours from the Shop into the link's key; no contours ever
// come on this platform: 0x50000 (the outline source's import error).
int32_t LinkApplyOutline(SceneDoc doc, int32_t slot);
// Refreshes the link holding the section: kind 1 by the Shop, kind 3 from
// its edition.  0x10000 when no link holds it; otherwise the refresh's
// status (the platform's edition calls fail, the Shop answers nothing).
int32_t LinkUpdateFromSection(SceneDoc doc, Handle section);
int32_t LinkUpdateFromEdition(SceneDoc doc, int32_t slot);
// Takes the link's section down, lowers the key's link count (and the
// object's count when it reaches 0) and frees the entry.  0, or 0x10000
// for a free slot.
int32_t LinkRemove(SceneDoc doc, int32_t slot);
// As LinkRemove; with keepSlot the entry stays in use with its section
// gone (its slot is not given to a new link).
int32_t LinkRemoveWithSection(SceneDoc doc, int32_t slot, int32_t keepSlot);
// Takes down the section of every entry in use.
void LinkRefreshAll(SceneDoc doc);
// Gives every entry's section the document's registry index.
void LinkSetDocumentIndex(SceneDoc doc);
// Disposes every entry and the table itself (the keys' counts are left as
// they are: the objects go with the document).
void LinkDisposeAll(SceneDocRecord* doc);
