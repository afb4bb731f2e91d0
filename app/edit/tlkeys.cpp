// Key selection and key edits of the time line.
//
// Outline references: a key holds one reference to its outline from the
// moment it is made (EngNewKey, EngDuplicateKey) until it is disposed of
// (EngDisposeKey releases it).  Moving a key between its object's track and
// an undo record never touches the reference, so a key kept by a record
// keeps its outline alive for the undo that brings it back.
#include "app/edit/tlkeys.h"

#include <new>

#include "app/edit/tlkeysheet.h"
#include "app/edit/tlrows.h"
#include "app/edit/tlwin.h"
#include "engine/keys.h"
#include "engine/tree.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "scene/document.h"
#include "scene/playback.h"
#include "scene/undo.h"

namespace {

// Keeps the list of picked time line keys and performs or records edits on it. An edit copies the
// entry list (the copies share the key handles), wraps it in a record, relinks the tracks and
// hands the record to the undo manager through Push. The manager calls TlKeyUndoApply, which
// reverses the change and pushes the inverse record, so undo and redo run the same code. keysOwned
// tells whether a record must dispose of its keys, and has to change whenever keys enter or leave
// a track. Times change only between TlUnlinkKeys and TlLinkKeys, which keeps tracks in time
// order.
enum : int32_t {
  kMissing = 0x30000,
  kNoMemory = 0x50000,
};

// Head of the selection. The list owns its entries but not the keys they point to, which stay in
// their objects' tracks.
TlKeyEntry* gSelection = nullptr;
TlKeyHooks gHooks = {};

// The record being pushed, and whether the undo manager freed it during
// the push (with no undo levels it drops the newest record at once).
void* gPending = nullptr;
bool gPendingFreed = false;

// The high bit means the key is down at this moment; the mask drops the low bit, which reports an
// earlier press.
bool ShiftHeld() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

// Dereferences the handle twice without a check, so callers test the key for null first.
float KeyTime(AnimKey k) { return (*k)->time; }


TlKeyEntry* NewEntry(SceneObject* object, AnimKey key, int32_t row) {
  TlKeyEntry* e = new (std::nothrow) TlKeyEntry{};
  if (!e) return nullptr;
  e->object = object;
  e->key = key;
  e->row = (int16_t)row;
  return e;
}

// Whether the key is linked in its object's track.
bool KeyInTrack(const SceneObject* o, AnimKey key) {
  // Walks the whole track. Linking and unlinking both rely on this test, which makes repeating
  // either of them on the same key harmless.
  if (!o || !key) return false;
  for (AnimKey k = o->keys; k; k = (*k)->next)
    if (k == key) return true;
  return false;
}

void RedrawKeysAndCursor() {
  if (gHooks.redrawKeyArea) gHooks.redrawKeyArea();
  if (gHooks.redrawTimeCursor) gHooks.redrawTimeCursor();
}

void Rebuild() {
  if (gHooks.rebuild) gHooks.rebuild();
  else TlRebuildRows();
}

// Takes an entry out of the selection: bit 1 cleared, entry freed.
void DropFromSelection(TlKeyEntry* prev, TlKeyEntry* e) {
  // prev must be the entry directly before e, or null when e is the head. The entry is deleted
  // here, so a caller that goes on walking has to read e->next beforehand.
  if (prev) prev->next = e->next;
  else gSelection = e->next;
  EngSetKeyPicked(e->key, 0);
  delete e;
}

void AppendToSelection(TlKeyEntry* e) {
  e->next = nullptr;
  if (!gSelection) {
    gSelection = e;
    return;
  }
  TlKeyEntry* last = gSelection;
  while (last->next) last = last->next;
  last->next = e;
}

// Only stores the lists it is given. On failure they still belong to the caller, who must free
// them.
TlKeyUndoRecord* NewRecord(TlKeyEntry* list, TlKeyEntry* second, uint32_t owned, float shift) {
  TlKeyUndoRecord* r = new (std::nothrow) TlKeyUndoRecord{};
  if (!r) return nullptr;
  r->list = list;
  r->second = second;
  r->one = 1;
  r->keysOwned = owned;
  r->shift = shift;
  return r;
}

int32_t RefersOrSelf(void* record, void* item) {
  // The equality test lets a search for the record itself succeed, besides one for a key it lists.
  // Push needs this to learn whether the manager kept the record.
  if (record == item) return 1;
  return TlKeyUndoRefers(record, item);
}

// Hands the record to the undo manager.  When the manager could not take
// it, the record is freed here (the change then stays without undo).
void Push(TlKeyUndoRecord* r, int16_t kind) {
  // Set before the push because TlKeyUndoFree may run inside UndoPush and compares its argument
  // with this pointer. After Push returns the record and its lists may be gone, so callers must
  // not touch them.
  gPending = r;
  gPendingFreed = false;
  UndoPush(TlKeyUndoApply, r, TlKeyUndoFree, RefersOrSelf, kind);
  // By now r may point to freed memory, so it serves only as a value to look up and is not
  // dereferenced until the last line has ruled that out.
  const bool kept = UndoRefersTo(r) || RedoRefersTo(r);
  const bool freed = gPendingFreed;
  gPending = nullptr;
  gPendingFreed = false;
  if (!kept && !freed) TlKeyUndoFree(r);
}

int16_t KindFor(int32_t count, int16_t one, int16_t several) { return count == 1 ? one : several; }

// Links keys back into their objects, leaving out any that are linked
// already (an adopted key).
void LinkMissing(TlKeyEntry* list) {
  for (TlKeyEntry* e = list; e; e = e->next) {
    if (!e->key || !e->object || KeyInTrack(e->object, e->key)) continue;
    // The stack copy with its next pointer cut makes TlLinkKeys handle this one entry rather than
    // the rest of the chain.
    TlKeyEntry one = *e;
    one.next = nullptr;
    TlLinkKeys(&one);
  }
}

// The undo of inserted keys: they leave their objects and a record that
// re-inserts them (owning them) is pushed.
void RemoveKeys(TlKeyUndoRecord* r, int16_t kind) {
  // Adoption comes before the copy so that the inverse record gets the same handles as this one.
  // If the copy fails, the tracks are still as they were.
  TlAdoptExistingKeys(r->list);
  TlKeyEntry* copy = nullptr;
  if (TlCopyEntries(r->list, &copy) != 0) return;
  TlClearSelection();
  TlKeyUndoRecord* back = NewRecord(copy, nullptr, 1, 0.0f);
  if (!back) {
    TlFreeEntries(copy, 0);
    return;
  }
  // The keys leave their tracks before Push: the new record owns them, and if it is dropped at
  // once its keys are disposed of, which must not happen to a key still linked.
  TlUnlinkKeys(r->list);
  for (TlKeyEntry* e = r->list; e; e = e->next) {
    EngSetKeyPicked(e->key, 0);
    // As for a delete: an object is never left without a key.
    EngKeepOneKey(e->object, nullptr);
  }
  Push(back, kind);
  RedrawKeysAndCursor();
  PlayDoCommand(kTlPlayReevaluate, 0);
}

// The undo of removed keys: they come back, selected, and a record that
// removes them again is pushed.  This record gives the keys up.
void InsertKeys(TlKeyUndoRecord* r, int16_t kind) {
  TlAdoptExistingKeys(r->list);
  TlKeyEntry* copy = nullptr;
  if (TlCopyEntries(r->list, &copy) != 0) return;
  TlKeyUndoRecord* back = NewRecord(copy, nullptr, 0, 0.0f);
  if (!back) {
    TlFreeEntries(copy, 0);
    return;
  }
  // The keys go back into their tracks and ownership is given up before Push, so freeing either
  // record later leaves the linked keys alone.
  LinkMissing(r->list);
  r->keysOwned = 0;
  Push(back, kind);
  TlClearSelection();
  // TlSelectKey makes fresh entries, so the selection shares no entry with the record, which frees
  // its own list.
  for (TlKeyEntry* e = r->list; e; e = e->next) TlSelectKey(e->object, e->key, e->row);
  PlayDoCommand(kTlPlayReevaluate, 0);
  TlRedrawSelectionRows(gSelection);
}

void MoveKeys(TlKeyUndoRecord* r) {
  TlAdoptExistingKeys(r->list);
  TlKeyEntry* copy = nullptr;
  if (TlCopyEntries(r->list, &copy) != 0) return;
  // The inverse carries the opposite shift: a drag of +0.5 is recorded as -0.5, its undo applies
  // -0.5 and pushes +0.5 for the redo.
  TlKeyUndoRecord* back = NewRecord(copy, nullptr, 0, -r->shift);
  if (!back) {
    TlFreeEntries(copy, 0);
    return;
  }
  Push(back, KindFor(TlEntryCount(r->list), kUndoTlMoveOne, kUndoTlMoveSeveral));
  TlClearSelection();
  // TlLinkKeys skips keys that are still linked, so they must be out of the track while their
  // times change; otherwise they would keep their old place in the order.
  TlUnlinkKeys(r->list);
  TlShiftKeys(r->list, r->shift);
  TlLinkKeys(r->list);
  Rebuild();
  RedrawKeysAndCursor();
  PlayDoCommand(kTlPlayReevaluate, 0);
}

void ScaleKeys(TlKeyUndoRecord* r) {
  // Only the linked side is adopted. The keys in second were kept outside the tracks and are the
  // ones about to go in.
  TlAdoptExistingKeys(r->list);
  TlKeyEntry* listCopy = nullptr;
  TlKeyEntry* secondCopy = nullptr;
  if (TlCopyEntries(r->list, &listCopy) != 0) return;
  if (TlCopyEntries(r->second, &secondCopy) != 0) {
    TlFreeEntries(listCopy, 0);
    return;
  }
  // The keys now linked go out and become the inverse record's own.
  TlKeyUndoRecord* back = NewRecord(secondCopy, listCopy, 1, 0.0f);
  TlKeyEntry* selection = nullptr;
  // A third copy is needed because TlSetSelection takes over the list it is given, while both
  // records free theirs.
  if (!back || TlCopyEntries(r->second, &selection) != 0) {
    // Plain delete rather than TlKeyUndoFree: the lists are freed separately below without their
    // keys, which either are linked or still belong to r.
    delete back;
    TlFreeEntries(listCopy, 0);
    TlFreeEntries(secondCopy, 0);
    return;
  }
  TlClearSelection();
  TlUnlinkKeys(r->list);
  for (TlKeyEntry* e = r->list; e; e = e->next) EngSetKeyPicked(e->key, 0);
  TlLinkKeys(r->second);
  // The keys of second are linked now, so this record must no longer dispose of them when it is
  // freed.
  r->keysOwned = 0;
  Push(back, kUndoTlScale);
  TlSetSelection(selection);
  RedrawKeysAndCursor();
  PlayDoCommand(kTlPlayReevaluate, 0);
}

}  // namespace

void TlSetKeyHooks(const TlKeyHooks* hooks) { gHooks = hooks ? *hooks : TlKeyHooks{}; }
const TlKeyHooks& TlGetKeyHooks() { return gHooks; }

// --- Selection ----------------------------------------------------------------------------

TlKeyEntry* TlGetSelection() { return gSelection; }
void TlSetSelectionHead(TlKeyEntry* head) { gSelection = head; }

int32_t TlHasKeySelection(int32_t* several) {
  if (several) *several = (gSelection && gSelection->next) ? 1 : 0;
  return gSelection ? 1 : 0;
}

// The list itself becomes the selection and its entries are later deleted by DropFromSelection, so
// the caller must not free it. Old entries are not freed here; clear the selection first unless
// someone else holds them. Clearing bits before setting them leaves a key that is in both lists
// picked.
void TlSetSelection(TlKeyEntry* list) {
  for (TlKeyEntry* e = gSelection; e; e = e->next) EngSetKeyPicked(e->key, 0);
  gSelection = list;
  for (TlKeyEntry* e = gSelection; e; e = e->next) EngSetKeyPicked(e->key, 1);
}

// Selecting a key twice adds no second entry. If memory runs out partway through the linked parts,
// the keys added so far stay selected.
int32_t TlSelectKey(SceneObject* object, AnimKey key, int32_t row) {
  if (!key) return kMissing;
  for (TlKeyEntry* e = gSelection; e; e = e->next)
    if (e->key == key) return 0;
  TlKeyEntry* e = NewEntry(object, key, row);
  if (!e) return kNoMemory;
  EngSetKeyPicked(key, 1);
  AppendToSelection(e);
  // Linked parts follow their object: picking its key at time 2.0 also picks each linked child's
  // key found at 2.0. These entries get kTlRowNone, as the parts have no row of their own.
  if (TlHasLinkedParts(object)) {
    const float t = KeyTime(key);
    for (SceneObject* c = object->firstChild; c; c = c->next) {
      if (!TlIsLinkedPart(c)) continue;
      AnimKey k = EngFindKeyAtTime(c->keys, t);
      if (k) {
        int32_t r = TlSelectKey(c, k, kTlRowNone);
        if (r) return r;
      }
    }
  }
  return 0;
}

int32_t TlDeselectKey(AnimKey key) {
  TlKeyEntry* prev = nullptr;
  for (TlKeyEntry* e = gSelection; e; prev = e, e = e->next) {
    if (e->key == key) {
      DropFromSelection(prev, e);
      return 0;
    }
  }
  return 0;
}

void TlClearSelection() {
  while (gSelection) DropFromSelection(nullptr, gSelection);
}

// Without Shift the selection is emptied even when object is null, so such a call acts as a plain
// deselect.
int32_t TlSelectObjectKeys(int32_t row, SceneObject* object) {
  if (!ShiftHeld()) TlClearSelection();
  if (!object) return 0;
  for (AnimKey k = object->keys; k; k = (*k)->next) {
    int32_t r = TlSelectKey(object, k, row);
    if (r) return r;
  }
  return 0;
}

void TlDeselectObjectKeys(SceneObject* object) {
  if (!object) return;
  // Climbs the parent chain from each entry's object, which finds descendants at any depth but
  // needs the tree to be intact.
  auto inTree = [object](SceneObject* o) {
    for (SceneObject* p = o; p; p = EngGetParent(p))
      if (p == object) return true;
    return false;
  };
  TlKeyEntry* prev = nullptr;
  for (TlKeyEntry* e = gSelection; e;) {
    // next is read before the entry can be deleted, and prev moves on only past entries that stay.
    TlKeyEntry* next = e->next;
    if (inTree(e->object)) DropFromSelection(prev, e);
    else prev = e;
    e = next;
  }
}

int32_t TlKeySelected(AnimKey key) { return EngKeyPicked(key); }

void TlKeyTimeRange(const TlKeyEntry* list, float* earliest, float* latest) {
  // The limits start reversed, so a list without keys yields earliest greater than latest; a
  // caller can test for that.
  float lo = 3.4028235e38f, hi = -3.4028235e38f;
  for (const TlKeyEntry* e = list; e; e = e->next) {
    if (!e->key) continue;
    float t = KeyTime(e->key);
    if (t < lo) lo = t;
    if (t > hi) hi = t;
  }
  if (earliest) *earliest = lo;
  if (latest) *latest = hi;
}

int32_t TlEntryCount(const TlKeyEntry* list) {
  int32_t n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

int32_t TlRefindRows(TlKeyEntry* list) {
  if (list != gSelection) {
    // Only the selection has entries that can leave; another list just
    // gets its rows.
    for (TlKeyEntry* e = list; e; e = e->next) {
      int32_t row = -2;
      TlFindRowOfObject(e->object, &row);
      // A negative row is stored as kTlRowSearching. Should this list become the selection, the
      // loop below drops such an entry without a search.
      e->row = (int16_t)(row >= 0 ? row : kTlRowSearching);
    }
    return 0;
  }
  int32_t rows = 0;
  TlRowCount(&rows);
  TlKeyEntry* prev = nullptr;
  for (TlKeyEntry* e = gSelection; e;) {
    const int32_t old = e->row;
    int32_t found = -1;
    if (old != kTlRowSearching && rows > 0) {
      // Outwards from the old row, alternately below and above it.
      const int32_t start = (old >= 0 && old < rows) ? old : rows - 1;
      // With 5 rows and an old row of 3 the order is 3, 4, 2, 1, 0, so an object that moved only a
      // little is found quickly. The break ends the search once both directions have run off the
      // list.
      for (int32_t step = 0; step < rows && found < 0; ++step) {
        int32_t below = start + step, above = start - step;
        if (below < rows && TlRowObject(below) == e->object) found = below;
        else if (step > 0 && above >= 0 && TlRowObject(above) == e->object) found = above;
        if (below >= rows && above < 0) break;
      }
    }
    if (found < 0) {
      // prev stays where it is, since the entry after the dropped one now follows it.
      TlKeyEntry* next = e->next;
      DropFromSelection(prev, e);
      e = next;
      continue;
    }
    e->row = (int16_t)found;
    prev = e;
    e = e->next;
  }
  return 0;
}

int32_t TlRedrawSelectionRows(TlKeyEntry* list) {
  for (TlKeyEntry* e = list; e; e = e->next) e->mark = 0;
  // Draws a row once however many of its keys are listed: for rows 4, 4, 7 the hook runs for 4 and
  // 7. Marking from e onwards is enough, because an earlier entry of the same row would already
  // have marked e. Entries with a negative row have nothing to draw.
  for (TlKeyEntry* e = list; e; e = e->next) {
    if (e->mark || e->row < 0) continue;
    if (gHooks.redrawKeyRow) gHooks.redrawKeyRow(e->row);
    for (TlKeyEntry* f = e; f; f = f->next)
      if (f->row == e->row) f->mark = 1;
  }
  for (TlKeyEntry* e = list; e; e = e->next) e->mark = 0;
  return 0;
}

// --- Edits ----------------------------------------------------------------------------------

int32_t TlDeleteSelectedKeys() {
  if (!gSelection) return 0;
  TlKeyEntry* copy = nullptr;
  int32_t r = TlCopyEntries(gSelection, &copy);
  if (r) return r;
  // Counted now because Push may free the record together with this list.
  const int32_t n = TlEntryCount(copy);
  TlKeyUndoRecord* rec = NewRecord(copy, nullptr, 1, 0.0f);
  if (!rec) {
    TlFreeEntries(copy, 0);
    return kNoMemory;
  }
  // Every key is unlinked before EngKeepOneKey runs, so an object losing several keys at once is
  // judged by what remains after all of them are gone.
  TlUnlinkKeys(copy);
  while (gSelection) {
    // The object is saved because DropFromSelection deletes the entry that names it. The loop also
    // has to finish before Push, which may dispose of the keys whose bits it clears.
    SceneObject* o = gSelection->object;
    DropFromSelection(nullptr, gSelection);
    // An object left without keys gets one at the current time.
    EngKeepOneKey(o, nullptr);
  }
  Push(rec, KindFor(n, kUndoTlDeleteOne, kUndoTlDeleteSeveral));
  RedrawKeysAndCursor();
  PlayDoCommand(kTlPlayReevaluate, 0);
  DocMarkModified();
  TlRefresh();
  return 0;
}

// Two lists refer to the new keys: copies becomes the selection, recordList belongs to the undo
// record. The record does not own the keys, because they live in the tracks, and its undo takes
// them out again.
int32_t TlDuplicateSelectedKeys() {
  if (!gSelection) return 0;
  TlKeyEntry* copies = nullptr;
  int32_t r = TlCopySelection(gSelection, &copies);
  if (r) return r;
  TlClearSelection();
  TlKeyEntry* recordList = nullptr;
  r = TlCopyEntries(copies, &recordList);
  TlKeyUndoRecord* rec = r ? nullptr : NewRecord(recordList, nullptr, 0, 0.0f);
  if (!rec) {
    TlFreeEntries(recordList, 0);
    // The duplicates are not linked yet, so they are disposed of along with their entries.
    TlFreeEntries(copies, 1);
    return r ? r : kNoMemory;
  }
  TlLinkKeys(copies);
  Push(rec, KindFor(TlEntryCount(copies), kUndoTlInsertOne, kUndoTlInsertSeveral));
  TlSetSelection(copies);
  // The copies were linked at the times of their originals; a duplicate of a key at 1.0 ends up at
  // 1.5. They are taken out and put back so that the track order follows the new times.
  TlUnlinkKeys(copies);
  TlShiftKeys(copies, kTlDuplicateShift);
  TlLinkKeys(copies);
  TlRedrawSelectionRows(gSelection);
  TlRefresh();
  PlayDoCommand(kTlPlayReevaluate, 0);
  DocMarkModified();
  return 0;
}

int32_t TlOpenKeyProperties(TlKeyEntry* list) {
  if (!list || !list->key) return 0;
  // The sheet edits a duplicate of the first key, so Cancel needs no restoring. On OK its eases
  // and smooth option go to every key in the list.
  AnimKey working = EngDuplicateKey(list->key);
  if (!working) return kNoMemory;
  const int32_t result = gHooks.runKeySheet ? gHooks.runKeySheet(list, working) : TlRunKeySheet(list, working);
  if (result == 1) {
    bool optionChanged = false;
    const AnimKeyRecord* w = *working;
    for (TlKeyEntry* e = list; e; e = e->next) {
      if (!e->key) continue;
      AnimKeyRecord* k = *e->key;
      k->easeOut = w->easeOut;
      k->easeIn = w->easeIn;
      if ((k->flags & kKeySmooth) != (w->flags & kKeySmooth)) {
        // Only the smooth bit is carried over. The other flag bits, the picked one among them,
        // stay those of each key.
        k->flags = (int16_t)((k->flags & ~kKeySmooth) | (w->flags & kKeySmooth));
        optionChanged = true;
      }
    }
    if (optionChanged) {
      RedrawKeysAndCursor();
      TlRefresh();
    }
    // The eases and the option change how the keys blend: the views show
    // the scene at the current time with them at once.
    PlayDoCommand(kTlPlayReevaluate, 0);
    DocMarkModified();
  }
  EngDisposeKey(working);
  return 0;
}

// Types without a case of their own, such as 1 and 3, get the text 109.
int32_t TlObjectKindTextId(int32_t type) {
  switch (type) {
    case 0: return 108;
    case 2: return 110;
    // A text shares the plane's default name but is not called a plane.
    case 16: return 112;
    case 4: return 115;
    case 5: return 116;
    case 6: return 117;
    case 7: return 118;
    case 8: return 119;
    case 9: return 120;
    case 10:
    case 14: return 121;
    case 11: return 122;
    case 12: return 104;
    case 13: return 103;
    case 15: return 123;
    default: return 109;
  }
}

// The keys have been moved already, so a failure here leaves the move in place without an undo.
// The caller keeps its list; the record works on a copy.
int32_t TlPushMoveRecord(TlKeyEntry* list, float moved) {
  if (!list || moved == 0.0f) return 0;
  TlKeyEntry* copy = nullptr;
  int32_t r = TlCopyEntries(list, &copy);
  if (r) return r;
  TlKeyUndoRecord* rec = NewRecord(copy, nullptr, 0, -moved);
  if (!rec) {
    TlFreeEntries(copy, 0);
    return kNoMemory;
  }
  Push(rec, KindFor(TlEntryCount(copy), kUndoTlMoveOne, kUndoTlMoveSeveral));
  return 0;
}

// Takes over before on every path: it ends up in the record or is freed with its keys. after stays
// with the caller and is copied.
int32_t TlPushScaleRecord(TlKeyEntry* before, TlKeyEntry* after) {
  if (!before || !after) {
    TlFreeEntries(before, 1);
    return 0;
  }
  TlKeyEntry* copy = nullptr;
  int32_t r = TlCopyEntries(after, &copy);
  TlKeyUndoRecord* rec = r ? nullptr : NewRecord(copy, before, 1, 0.0f);
  if (!rec) {
    TlFreeEntries(copy, 0);
    TlFreeEntries(before, 1);
    return r ? r : kNoMemory;
  }
  Push(rec, kUndoTlScale);
  return 0;
}

// --- Key lists of entry lists -------------------------------------------------------------

int32_t TlUnlinkKeys(TlKeyEntry* list) {
  for (TlKeyEntry* e = list; e; e = e->next) {
    SceneObject* o = e->object;
    AnimKey k = e->key;
    if (!o || !k || !KeyInTrack(o, k)) continue;
    AnimKey p = (*k)->prev, n = (*k)->next;
    if (p) (*p)->next = n;
    else o->keys = n;
    // The following key has a new predecessor, so its sameAsPrevious flag is worked out again; as
    // the first key of the track it gets 0.
    if (n) {
      (*n)->prev = p;
      (*n)->sameAsPrevious = p ? EngKeysEqual((*n)->objectType, p, n) : 0;
    }
    (*k)->next = (*k)->prev = nullptr;
  }
  return 0;
}

int32_t TlLinkKeys(TlKeyEntry* list) {
  for (TlKeyEntry* e = list; e; e = e->next) {
    SceneObject* o = e->object;
    AnimKey k = e->key;
    if (!o || !k || KeyInTrack(o, k)) continue;
    AnimKey p = nullptr, n = nullptr;
    EngFindKeysAround(o->keys, KeyTime(k), &p, &n);
    // With no earlier key the new one goes in front of the whole track, and the object's head
    // pointer is moved to it below.
    if (!p) n = o->keys;
    EngLinkKey(k, p, n);
    if (!p) o->keys = k;
  }
  return 0;
}

// Changes times without reordering, so the keys should be unlinked. Times stop at zero: a key at
// 0.2 shifted by -0.5 lands on 0.
void TlShiftKeys(TlKeyEntry* list, float dt) {
  for (TlKeyEntry* e = list; e; e = e->next) {
    if (!e->key) continue;
    float t = KeyTime(e->key) + dt;
    (*e->key)->time = t < 0.0f ? 0.0f : t;
  }
}

// Copies the entries only; both lists then point to the same keys, and at most one of them may be
// freed with keys. On failure out stays null.
int32_t TlCopyEntries(const TlKeyEntry* list, TlKeyEntry** out) {
  if (!out) return kMissing;
  *out = nullptr;
  TlKeyEntry* head = nullptr;
  TlKeyEntry* last = nullptr;
  for (const TlKeyEntry* e = list; e; e = e->next) {
    TlKeyEntry* c = new (std::nothrow) TlKeyEntry(*e);
    if (!c) {
      TlFreeEntries(head, 0);
      return kNoMemory;
    }
    c->next = nullptr;
    if (last) last->next = c;
    else head = c;
    last = c;
  }
  *out = head;
  return 0;
}

int32_t TlCopySelection(const TlKeyEntry* list, TlKeyEntry** out) {
  if (!out) return kMissing;
  *out = nullptr;
  TlKeyEntry* head = nullptr;
  TlKeyEntry* last = nullptr;
  for (const TlKeyEntry* e = list; e; e = e->next) {
    // Unlike TlCopyEntries this duplicates the keys too. The duplicates are in no track, so the
    // caller must link them or free the list with its keys.
    AnimKey k = EngDuplicateKey(e->key);
    TlKeyEntry* c = k ? new (std::nothrow) TlKeyEntry(*e) : nullptr;
    if (!c) {
      if (k) EngDisposeKey(k);
      TlFreeEntries(head, 1);
      return kNoMemory;
    }
    c->next = nullptr;
    c->key = k;
    // The duplicates are not in the selection yet, so they start with the picked bit clear.
    EngSetKeyPicked(k, 0);
    if (last) last->next = c;
    else head = c;
    last = c;
  }
  *out = head;
  return 0;
}

// Pass withKeys only for keys that are outside every track; a disposed key that was still linked
// would leave its neighbours pointing at it.
void TlFreeEntries(TlKeyEntry* list, int32_t withKeys) {
  while (list) {
    TlKeyEntry* next = list->next;
    if (withKeys && list->key) EngDisposeKey(list->key);
    delete list;
    list = next;
  }
}

int32_t TlAdoptExistingKeys(TlKeyEntry* list) {
  for (TlKeyEntry* e = list; e; e = e->next) {
    if (!e->object || !e->key) continue;
    // A key of the entry that is in its track stays; only a key kept
    // outside gives way to the key now at its time.
    if (KeyInTrack(e->object, e->key)) continue;
    AnimKey now = EngFindKeyAtTime(e->object->keys, KeyTime(e->key));
    if (!now || now == e->key) continue;
    // The entry switches to the track's key before its own is disposed of. LinkMissing then finds
    // the adopted key linked and skips it.
    AnimKey own = e->key;
    e->key = now;
    EngDisposeKey(own);
  }
  return 0;
}

// --- Undo callbacks -------------------------------------------------------------------------

void TlKeyUndoApply(void* data, int16_t kind) {
  TlKeyUndoRecord* r = (TlKeyUndoRecord*)data;
  if (!r) return;
  // keysOwned, not the kind, decides between inserting and removing, so the inverse goes out under
  // the same kind. Undoing a delete pushes a delete record without ownership, and applying that
  // one removes the keys again.
  switch (kind) {
    case kUndoTlInsertOne:
    case kUndoTlInsertSeveral:
    case kUndoTlDeleteOne:
    case kUndoTlDeleteSeveral:
      // A record owning its keys holds removed keys; one without holds
      // inserted ones.
      if (r->keysOwned) InsertKeys(r, kind);
      else RemoveKeys(r, kind);
      break;
    case kUndoTlMoveOne:
    case kUndoTlMoveSeveral:
      MoveKeys(r);
      break;
    case kUndoTlScale:
      ScaleKeys(r);
      break;
    default:
      break;
  }
}

void TlKeyUndoFree(void* data) {
  TlKeyUndoRecord* r = (TlKeyUndoRecord*)data;
  if (!r) return;
  // Tells Push that the manager freed its record during the push, so that it is not freed twice.
  if (data == gPending) gPendingFreed = true;
  // In a scale record only second can hold keys outside the tracks. The keys of list are the
  // linked ones, so only its entries are freed.
  if (r->second) {
    TlFreeEntries(r->second, r->keysOwned ? 1 : 0);
    TlFreeEntries(r->list, 0);
  } else {
    TlFreeEntries(r->list, r->keysOwned ? 1 : 0);
  }
  delete r;
}

// Compares handles only and looks through both lists, so a scale record answers for its linked
// keys as well as its stored ones.
int32_t TlKeyUndoRefers(void* data, void* key) {
  TlKeyUndoRecord* r = (TlKeyUndoRecord*)data;
  if (!r) return 0;
  for (TlKeyEntry* e = r->list; e; e = e->next)
    if ((void*)e->key == key) return 1;
  for (TlKeyEntry* e = r->second; e; e = e->next)
    if ((void*)e->key == key) return 1;
  return 0;
}
