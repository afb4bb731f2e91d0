#include "app/edit/tlrows.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "app/edit/undorec.h"
#include "app/edit/vwwindows.h"
#include "engine/keys.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "scene/document.h"
#include "scene/objsurf.h"

namespace {

enum : int32_t {
  kMissing = 0x30000,
  kNoPlace = 0x10000,
  kNoMemory = 0x50000,
};

PtrList gObjects = nullptr;
PtrList gRows = nullptr;
int32_t gFirstRow = 0;
int32_t gLastRow = 0;
int32_t gCurrentRow = -1;
int32_t gCurrentCopy = -1;
SceneObject* gCurrentObject = nullptr;
int32_t gNamesHeight = 0;

int32_t Count(PtrList l) { return l ? l->count : 0; }

void* At(PtrList l, int32_t i) {
  void* p = nullptr;
  PtrListGet(l, i, &p);
  return p;
}

TlObjectEntry* Entry(int32_t i) { return (TlObjectEntry*)At(gObjects, i); }
TlRowEntry* Row(int32_t r) { return (TlRowEntry*)At(gRows, r); }

// Opens a slot at i and stores the pointer there.
int32_t InsertAt(PtrList l, int32_t i, void* p) {
  int32_t r = PtrListInsertFree(l, i, 1);
  if (r) return r;
  return PtrListSet(l, i, p);
}

TlObjectEntry* NewEntry() {
  Ptr p = nullptr;
  if (NewPtrClear((int32_t)sizeof(TlObjectEntry), &p) != noErr || !p) return nullptr;
  return (TlObjectEntry*)p;
}
void FreeEntry(TlObjectEntry* e) {
  if (e) DisposePtr((Ptr)e);
}

int32_t FreeEntryProc(void* p, int32_t, void*, int32_t*) {
  DisposePtr((Ptr)p);
  return 0;
}

int32_t EnsureLists(int32_t capacity) {
  if (capacity < 4) capacity = 4;
  if (capacity > 0x7FFF) capacity = 0x7FFF;
  if (!gObjects) {
    int32_t r = PtrListNew(&gObjects, kTlListTag, (int16_t)capacity);
    if (r) return r;
  }
  if (!gRows) {
    int32_t r = PtrListNew(&gRows, kTlListTag, (int16_t)capacity);
    if (r) return r;
  }
  return 0;
}

int32_t AppendRow(int32_t index) {
  Ptr p = nullptr;
  if (NewPtrClear((int32_t)sizeof(TlRowEntry), &p) != noErr || !p) return kNoMemory;
  TlRowEntry* row = (TlRowEntry*)p;
  row->index = index;
  row->kind = 0;
  int32_t r = PtrListAppend(gRows, row);
  if (r) DisposePtr(p);
  return r;
}

// The number of entries in the block of entry i: itself and the deeper
// entries that follow it.
int32_t BlockSize(int32_t i) {
  TlObjectEntry* e = Entry(i);
  if (!e) return 0;
  const int32_t n = Count(gObjects);
  int32_t j = i + 1;
  while (j < n && Entry(j)->depth > e->depth) ++j;
  return j - i;
}

// Takes the block [i, i + n) out of the object list and puts it back so
// that it starts at `dest` (an index of the list without the block).
int32_t MoveBlock(int32_t i, int32_t n, int32_t dest) {
  std::vector<void*> block((size_t)n);
  for (int32_t k = 0; k < n; ++k) block[(size_t)k] = At(gObjects, i + k);
  PtrListDeleteRange(gObjects, i, n);
  for (int32_t k = 0; k < n; ++k) {
    int32_t r = InsertAt(gObjects, dest + k, block[(size_t)k]);
    if (r) return r;
  }
  return 0;
}

// Hidden flags of a block whose parent shows its children: an entry is
// hidden exactly when its object is a linked part; entries inside a
// collapsed entry of the block keep theirs.
void RecomputeBlockHidden(int32_t i, int32_t n) {
  uint32_t collapsedDepth = 0;
  bool inside = false;
  for (int32_t k = i; k < i + n; ++k) {
    TlObjectEntry* e = Entry(k);
    if (inside && e->depth > collapsedDepth) continue;
    inside = false;
    e->hidden = TlIsLinkedPart(e->object) ? 1 : 0;
    if (e->collapsed) {
      inside = true;
      collapsedDepth = e->depth;
    }
  }
}

// The last object of a pre-order walk from the object (through its
// following siblings and all their descendants).
SceneObject* LastInWalk(SceneObject* o) {
  if (!o) return nullptr;
  for (;;) {
    while (o->next) o = o->next;
    if (!o->firstChild) return o;
    o = o->firstChild;
  }
}

// The step of the tree walk: one object's entry at a depth.  parents holds
// the entries the walk made last at each depth, so a child finds its
// parent's entry without a search.
struct WalkContext {
  std::vector<TlObjectEntry*> lastAtDepth;
};

int32_t ParentEntryIndex(SceneObject* o) {
  SceneObject* p = EngGetParent(o);
  return p ? TlFindObjectEntry(p) : -1;
}

int32_t AddStep(SceneObject* o, int32_t depth, WalkContext* c) {
  TlObjectEntry* e = NewEntry();
  if (!e) return kNoMemory;
  e->object = o;
  e->collapsed = o->firstChild ? 1 : 0;
  e->span = 1;
  e->depth = (uint32_t)depth;
  // The parent's entry: the one the walk made, else a search.
  TlObjectEntry* parent = nullptr;
  if (depth > 0) {
    if ((size_t)depth <= c->lastAtDepth.size() && c->lastAtDepth[(size_t)depth - 1])
      parent = c->lastAtDepth[(size_t)depth - 1];
    else {
      int32_t pi = ParentEntryIndex(o);
      parent = pi >= 0 ? Entry(pi) : nullptr;
    }
  }
  // A child shows only under a parent that shows its children; a linked
  // part never has a row of its own.
  e->hidden = (depth > 0 && (!parent || parent->collapsed || parent->hidden || TlIsLinkedPart(o))) ? 1 : 0;

  int32_t status = 0;
  const int32_t n = Count(gObjects);
  bool append = depth == 0 || n == 0;
  if (!append) {
    SceneObject* last = Entry(n - 1)->object;
    SceneObject* back = o->back;
    if (back == last) append = true;
    else if (back && back->firstChild && back->firstChild != o && LastInWalk(back->firstChild) == last)
      append = true;
  }
  if (append) {
    status = PtrListAppend(gObjects, e);
    if (!status && !e->hidden) status = AppendRow(n);
    if (status) {
      // The entry may be in the list already when only its row failed.
      if (Count(gObjects) > n) PtrListDeleteRange(gObjects, n, 1);
      FreeEntry(e);
      return status;
    }
  } else {
    // Out of walk order: after the previous sibling's block, or right after
    // the parent for a first child, so the list stays in tree order.
    int32_t at = -1;
    SceneObject* back = o->back;
    SceneObject* p = EngGetParent(o);
    if (back && back != p) {
      int32_t bi = TlFindObjectEntry(back);
      if (bi >= 0) at = bi + BlockSize(bi);
    }
    if (at < 0) {
      int32_t pi = p ? TlFindObjectEntry(p) : -1;
      if (pi < 0) {
        FreeEntry(e);
        return kNoPlace;
      }
      at = pi + 1;
    }
    status = InsertAt(gObjects, at, e);
    if (status) {
      FreeEntry(e);
      return status;
    }
    status = TlRebuildRows();
    if (status) return status;
  }
  if (c->lastAtDepth.size() < (size_t)depth + 1) c->lastAtDepth.resize((size_t)depth + 1, nullptr);
  c->lastAtDepth[(size_t)depth] = e;
  return 0;
}

// The pre-order walk from an object: its descendants, then its following
// siblings and theirs.  Boolean operands are not rows.
int32_t WalkTree(SceneObject* start, int32_t depth, WalkContext* c) {
  struct Pending {
    SceneObject* object;
    int32_t depth;
  };
  std::vector<Pending> stack;
  SceneObject* o = start;
  int32_t d = depth;
  while (o) {
    int32_t r = AddStep(o, d, c);
    if (r) return r;
    if (o->firstChild) {
      if (o->next) stack.push_back({o->next, d});
      o = o->firstChild;
      ++d;
    } else if (o->next) {
      o = o->next;
    } else if (!stack.empty()) {
      o = stack.back().object;
      d = stack.back().depth;
      stack.pop_back();
    } else {
      o = nullptr;
    }
  }
  return 0;
}

// Whether an entry with linked parts has a following deeper entry that is
// not a linked part.
bool HasNonPartChild(int32_t i) {
  TlObjectEntry* e = Entry(i);
  const int32_t n = Count(gObjects);
  for (int32_t j = i + 1; j < n; ++j) {
    TlObjectEntry* f = Entry(j);
    if (f->depth <= e->depth) break;
    if (!TlIsLinkedPart(f->object)) return true;
  }
  return false;
}

}  // namespace

// --- Lists ------------------------------------------------------------------------------

int32_t TlBuildRows(SceneObject* root) {
  TlFreeLists();
  int32_t count = 0;
  EngCountObjects(root, &count);
  int32_t r = EnsureLists(count);
  if (r) return r;
  if (!root) return 0;
  WalkContext c;
  return WalkTree(root, 0, &c);
}

void TlFreeLists() {
  if (gObjects) PtrListFree(&gObjects, FreeEntryProc);
  if (gRows) PtrListFree(&gRows, FreeEntryProc);
  gObjects = gRows = nullptr;
  gFirstRow = 0;
  gLastRow = 0;
  gCurrentRow = gCurrentCopy = -1;
  gCurrentObject = nullptr;
}

PtrList TlGetObjectList() { return gObjects; }
PtrList TlGetRowList() { return gRows; }
void TlSetLists(PtrList objects, PtrList rows) {
  gObjects = objects;
  gRows = rows;
}

int32_t TlAdoptEntries(const TlObjectEntry* entries, int32_t count) {
  TlFreeLists();
  int32_t r = EnsureLists(count);
  if (r) return r;
  // The entries come from a file: each object is taken once, the flags
  // become 0 or 1, and no entry lies more than one level below the one
  // before it, so blocks and collapsed rows stay well formed.
  uint32_t previousDepth = 0;
  std::unordered_set<const SceneObject*> taken;
  for (int32_t i = 0; i < count && entries; ++i) {
    const TlObjectEntry& in = entries[i];
    if (!in.object || !taken.insert(in.object).second) continue;
    TlObjectEntry* e = NewEntry();
    if (!e) return kNoMemory;
    *e = in;
    e->collapsed = in.collapsed ? 1 : 0;
    e->hidden = in.hidden ? 1 : 0;
    e->span = 1;
    const uint32_t limit = Count(gObjects) == 0 ? 0 : previousDepth + 1;
    if (e->depth > limit) e->depth = limit;
    if (e->depth == 0) e->hidden = TlIsLinkedPart(e->object) ? 1 : 0;
    previousDepth = e->depth;
    r = PtrListAppend(gObjects, e);
    if (r) {
      FreeEntry(e);
      return r;
    }
  }
  return TlRebuildRows();
}

int32_t TlExportEntries(TlObjectEntry** out, int32_t* count) {
  if (!out || !count) return kMissing;
  *out = nullptr;
  *count = 0;
  const int32_t n = Count(gObjects);
  if (n == 0) return 0;
  Ptr p = nullptr;
  OSErr err = NewPtrClear((int32_t)sizeof(TlObjectEntry) * n, &p);
  if (err != noErr || !p) return err ? err : kNoMemory;
  TlObjectEntry* block = (TlObjectEntry*)p;
  for (int32_t i = 0; i < n; ++i) block[i] = *Entry(i);
  *out = block;
  *count = n;
  return 0;
}

// --- Object list ------------------------------------------------------------------------

int32_t TlAddObjects(SceneObject* object, int32_t depth) {
  if (!object) return 0;
  int32_t r = EnsureLists(4);
  if (r) return r;
  WalkContext c;
  return WalkTree(object, depth, &c);
}

int32_t TlFindObjectEntry(const SceneObject* object) {
  const int32_t n = Count(gObjects);
  for (int32_t i = 0; i < n; ++i)
    if (Entry(i)->object == object) return i;
  return -1;
}

int32_t TlRemoveObject(SceneObject* object) {
  const int32_t i = TlFindObjectEntry(object);
  if (i < 0) return kMissing;
  TlObjectEntry* e = Entry(i);
  const uint32_t d = e->depth;
  bool h = e->hidden != 0;
  const int32_t n = BlockSize(i);
  // The parent that may be left without hidden children.  The search goes
  // down to index 0, so the only child of the first entry finds it too.
  TlObjectEntry* parent = nullptr;
  if (h && d > 0) {
    for (int32_t j = i - 1; j >= 0; --j) {
      TlObjectEntry* f = Entry(j);
      if (f->depth == d) {
        h = false;
        break;
      }
      if (f->depth + 1 == d) {
        parent = f;
        break;
      }
    }
  }
  int32_t currentIndex = -1;
  if (gCurrentRow >= 0) TlRowObjectIndex(gCurrentRow, &currentIndex);
  bool currentGone = currentIndex >= i && currentIndex < i + n;
  for (int32_t k = i; k < i + n; ++k) {
    TlObjectEntry* f = Entry(k);
    if (f->object == gCurrentObject) currentGone = true;
    FreeEntry(f);
  }
  PtrListDeleteRange(gObjects, i, n);
  if (currentGone) {
    gCurrentRow = gCurrentCopy = -1;
    gCurrentObject = nullptr;
  }
  if (h && i < Count(gObjects) && Entry(i)->depth == d) h = false;
  if (h && parent) parent->collapsed = 0;
  return TlRebuildRows();
}

int32_t TlOnObjectLinked(SceneObject* object, SceneObject* parent) {
  const int32_t oi = TlFindObjectEntry(object);
  const int32_t pi = TlFindObjectEntry(parent);
  if (oi < 0 || pi < 0 || oi == pi) return 0;
  const int32_t n = BlockSize(oi);
  if (pi > oi && pi < oi + n) return 0;  // a parent inside the block
  TlObjectEntry* o = Entry(oi);
  TlObjectEntry* p = Entry(pi);
  // The object becomes the parent's last child: after the parent's block
  // as it stands before the move (the object's block taken out of it).
  const int32_t pn = BlockSize(pi);
  int32_t dest = pi + pn;
  if (oi < pi + pn) dest -= n;
  const int64_t delta = (int64_t)p->depth - (int64_t)o->depth + 1;
  for (int32_t k = oi; k < oi + n; ++k) Entry(k)->depth = (uint32_t)((int64_t)Entry(k)->depth + delta);
  if (!p->collapsed && !p->hidden) RecomputeBlockHidden(oi, n);
  int32_t r = MoveBlock(oi, n, dest);
  if (r) return r;
  return TlRebuildRows();
}

int32_t TlOnObjectToTop(SceneObject* object) {
  const int32_t oi = TlFindObjectEntry(object);
  if (oi < 0) return 0;
  const int32_t n = BlockSize(oi);
  const uint32_t d = Entry(oi)->depth;
  for (int32_t k = oi; k < oi + n; ++k) Entry(k)->depth -= d;
  RecomputeBlockHidden(oi, n);
  // The object became the last top-level object: the end of the list.
  const int32_t total = Count(gObjects);
  if (oi + n < total) {
    int32_t r = MoveBlock(oi, n, total - n);
    if (r) return r;
  }
  return TlRebuildRows();
}

int32_t TlCollapseRow(int32_t row) {
  TlRowEntry* re = Row(row);
  if (!re) return kMissing;
  TlObjectEntry* e = Entry(re->index);
  if (!e) return kMissing;
  e->collapsed = 1;
  const int32_t rows = Count(gRows);
  int32_t count = 0;
  for (int32_t r = row + 1; r < rows; ++r) {
    TlObjectEntry* f = Entry(Row(r)->index);
    if (!f || f->depth <= e->depth) break;
    f->hidden = 1;
    ++count;
  }
  TlDeleteRows(row + 1, count);
  if (row < gCurrentCopy) {
    if (row + count >= gCurrentCopy) gCurrentRow = gCurrentCopy = -1;
    else {
      gCurrentRow -= count;
      gCurrentCopy -= count;
    }
  }
  return 0;
}

int32_t TlExpandRow(int32_t row) {
  TlRowEntry* re = Row(row);
  if (!re) return kMissing;
  const int32_t i = re->index;
  TlObjectEntry* e = Entry(i);
  if (!e) return kMissing;
  e->collapsed = 0;
  const int32_t n = Count(gObjects);
  for (int32_t j = i + 1; j < n;) {
    TlObjectEntry* f = Entry(j);
    if (f->depth <= e->depth) break;
    f->hidden = TlIsLinkedPart(f->object) ? 1 : 0;
    if (f->collapsed) j += BlockSize(j);  // its descendants stay as they are
    else ++j;
  }
  return TlRebuildRows();
}

int32_t TlCollapseAll() {
  const int32_t n = Count(gObjects);
  for (int32_t i = 0; i < n; ++i) {
    TlObjectEntry* e = Entry(i);
    if (e->depth > 0) e->hidden = 1;
    if (e->object && e->object->firstChild) e->collapsed = 1;
  }
  return TlRebuildRows();
}

int32_t TlExpandAll() {
  const int32_t n = Count(gObjects);
  for (int32_t i = 0; i < n; ++i) {
    TlObjectEntry* e = Entry(i);
    if (!TlIsLinkedPart(e->object)) e->hidden = 0;
    if (TlHasLinkedParts(e->object)) e->collapsed = HasNonPartChild(i) ? 0 : 1;
    else if (e->object && e->object->firstChild) e->collapsed = 0;
  }
  return TlRebuildRows();
}

int32_t TlRowHasChildren(const TlObjectEntry* entry, int32_t row, int32_t* flag) {
  if (!flag) return kMissing;
  *flag = 0;
  if (!entry || !entry->object) return kMissing;
  if (TlHasLinkedParts(entry->object)) {
    int32_t index = -1;
    if (TlRowObjectIndex(row, &index) != 0 || Entry(index) != entry) index = TlFindObjectEntry(entry->object);
    *flag = (index >= 0 && HasNonPartChild(index)) ? 1 : 0;
    return 0;
  }
  *flag = entry->object->firstChild ? 1 : 0;
  return 0;
}

int32_t TlMoveRowBlock(int32_t from, int32_t to) {
  int32_t si = -1, ti = -1;
  if (TlRowObjectIndex(from, &si) != 0 || TlRowObjectIndex(to, &ti) != 0) return kMissing;
  TlObjectEntry* source = Entry(si);
  SceneObject* oldParent = EngGetParent(source->object);
  SceneObject* newParent = nullptr;
  if (to > 0) {
    int32_t look = to < from ? (to - 1 < 0 ? 0 : to - 1) : to;
    int32_t li = -1;
    TlRowObjectIndex(look, &li);
    TlObjectEntry* l = Entry(li);
    if (l) {
      if (l->collapsed) {
        if (to >= from) ti = li + BlockSize(li) - 1;
        newParent = EngGetParent(l->object);
      } else {
        newParent = l->object->firstChild ? l->object : EngGetParent(l->object);
      }
    }
  }
  const int32_t n = BlockSize(si);
  if (ti >= si && ti < si + n) return 0;  // onto its own block
  // The block ends up at the target: before it upwards, after it downwards.
  int32_t dest = ti > si ? ti - n + 1 : ti;
  int32_t r = MoveBlock(si, n, dest);
  if (r) return r;
  if (newParent || !oldParent) r = TlRebuildRows();
  if (oldParent && !newParent) {
    int32_t at = TlFindObjectEntry(source->object);
    r = TlUnlinkRowObject(at >= 0 ? Entry(at) : nullptr);
  }
  return r;
}

namespace {

// The parent change itself through the edit undo records (events 8 and 9
// and the undo entry), then the keys take the object's new transform.
int32_t ChangeParent(SceneObject* o, SceneObject* parent, int16_t kind) {
  if (!o) return kMissing;
  EditParentRecord* rec = EditNewParentRecord(o, parent);
  if (!rec) return kNoMemory;
  rec->select = 0;
  int32_t r = ObjChangeParent(rec, kind);
  EditFreeParentRecord(rec);
  if (r) return r;
  EngApplyToKeys(o, 1, nullptr, kKeyScopeAll);
  EngUpdateTrackSegments(o);
  ObjPropagateSurface(o);
  DocMarkModified();
  return 0;
}

}  // namespace

int32_t TlLinkRowObject(int32_t row, SceneObject* parent, int32_t) {
  SceneObject* o = TlRowObject(row);
  if (!o || !parent) return kMissing;
  return ChangeParent(o, parent, kUndoTlLink);
}

int32_t TlUnlinkRowObject(TlObjectEntry* entry) {
  if (!entry || !entry->object) return kMissing;
  return ChangeParent(entry->object, nullptr, kUndoTlToTop);
}

SceneObject* TlObjectAtIndex(int32_t index) {
  TlObjectEntry* e = Entry(index);
  return e ? e->object : nullptr;
}
TlObjectEntry* TlGetObjectEntry(int32_t index) { return Entry(index); }

int32_t TlCopyRowEntry(int32_t row, TlObjectEntry* out) {
  int32_t index = -1;
  if (!out || TlRowObjectIndex(row, &index) != 0 || !Entry(index)) return kMissing;
  *out = *Entry(index);
  return 0;
}

int32_t TlStoreRowEntry(int32_t row, const TlObjectEntry* entry) {
  int32_t index = -1;
  if (!entry || TlRowObjectIndex(row, &index) != 0 || !Entry(index)) return kMissing;
  TlObjectEntry* copy = NewEntry();
  if (!copy) return kNoMemory;
  *copy = *entry;
  FreeEntry(Entry(index));
  PtrListReplace(gObjects, index, copy);
  return 0;
}

int32_t TlRowBlockSpan(int32_t row, int32_t* out) {
  if (!out) return kMissing;
  *out = 0;
  TlRowEntry* re = Row(row);
  if (!re) return kMissing;
  TlObjectEntry* e = Entry(re->index);
  const int32_t rows = Count(gRows);
  for (int32_t r = row + 1; r < rows; ++r) {
    TlRowEntry* x = Row(r);
    if (x->kind != 0) continue;
    TlObjectEntry* f = Entry(x->index);
    if (!f || f->depth <= e->depth) break;
    *out += f->span;
  }
  return 0;
}

// --- Row list ---------------------------------------------------------------------------

int32_t TlRebuildRows() {
  const int32_t n = Count(gObjects);
  if (n == 0 && Count(gRows) == 0) return 0;
  // The row entries are used again for the new rows (a rebuild follows
  // every added child; allocating each row anew made that quadratic in
  // allocations).
  std::vector<TlRowEntry*> spare;
  if (gRows) {
    const int32_t rows = Count(gRows);
    spare.reserve((size_t)rows);
    for (int32_t r = rows - 1; r >= 0; --r) spare.push_back(Row(r));
    PtrListClear(gRows, nullptr);
  } else {
    int32_t r = PtrListNew(&gRows, kTlListTag, (int16_t)(gObjects && gObjects->capacity < 0x7FFF ? gObjects->capacity : 0x7FFF));
    if (r) return r;
  }
  int32_t status = 0;
  // Row numbers change with the rebuild: the current object's row is found
  // again, and an object without a row has none (-2).
  if (gCurrentObject) gCurrentRow = gCurrentCopy = -2;
  for (int32_t i = 0; i < n && !status;) {
    TlObjectEntry* e = Entry(i);
    if (!e->hidden) {
      if (!spare.empty()) {
        TlRowEntry* row = spare.back();
        spare.pop_back();
        row->index = i;
        row->kind = 0;
        status = PtrListAppend(gRows, row);
        if (status) DisposePtr((Ptr)row);
      } else {
        status = AppendRow(i);
      }
      if (!status && gCurrentObject && e->object == gCurrentObject) gCurrentRow = gCurrentCopy = Count(gRows) - 1;
    }
    if (e->collapsed) i += BlockSize(i);
    else ++i;
  }
  for (TlRowEntry* row : spare) DisposePtr((Ptr)row);
  return status;
}

int32_t TlRowCount(int32_t* out) {
  if (out) *out = Count(gRows);
  return gRows ? 0 : kMissing;
}

int32_t TlRowObjectIndex(int32_t row, int32_t* out) {
  TlRowEntry* re = Row(row);
  if (out) *out = re ? re->index : -1;
  return re ? 0 : 1;
}

int32_t TlRowKind(int32_t row, int32_t* out) {
  TlRowEntry* re = Row(row);
  if (out) *out = re ? re->kind : -1;
  return re ? 0 : 1;
}

SceneObject* TlRowObject(int32_t row) {
  int32_t index = -1;
  if (TlRowObjectIndex(row, &index) != 0) return nullptr;
  return TlObjectAtIndex(index);
}

int32_t TlFindRowOfObject(const SceneObject* object, int32_t* row) {
  if (row) *row = -2;
  const int32_t rows = Count(gRows);
  for (int32_t r = 0; r < rows; ++r) {
    TlObjectEntry* e = Entry(Row(r)->index);
    if (e && e->object == object) {
      if (row) *row = r;
      return 0;
    }
  }
  return 0;
}

int32_t TlWalkVisibleRows(TlRowProc fn, void* context) {
  if (!fn) return 0;
  const int32_t rows = Count(gRows);
  for (int32_t r = gFirstRow < 0 ? 0 : gFirstRow; r <= gLastRow && r < rows; ++r) {
    TlRowEntry* re = Row(r);
    int32_t s = fn(re->index, re->kind, r, context);
    if (s) return s;
  }
  return 0;
}

int32_t TlWalkRowsFrom(int32_t start, TlRowStopProc fn, void* context) {
  if (!fn) return 0;
  const int32_t rows = Count(gRows);
  for (int32_t r = start < 0 ? 0 : start; r < rows; ++r) {
    TlRowEntry* re = Row(r);
    int32_t stop = 0;
    int32_t s = fn(re->index, re->kind, r, context, &stop);
    if (s || stop) return s;
  }
  return 0;
}

int32_t TlDeleteRows(int32_t start, int32_t n) {
  if (!gRows) return kMissing;
  const int32_t rows = Count(gRows);
  if (start < 0 || start >= rows || n <= 0) return 0;
  if (n > rows - start) n = rows - start;
  for (int32_t r = start; r < start + n; ++r) DisposePtr((Ptr)Row(r));
  return PtrListDeleteRange(gRows, start, n);
}

void TlSetFirstRow(int32_t row) { gFirstRow = row; }
int32_t TlGetFirstRow() { return gFirstRow; }
void TlSetLastRow(int32_t row) {
  int32_t max = Count(gRows) - 1;
  gLastRow = row > max ? max : row;
}
int32_t TlGetLastRow() { return gLastRow; }
int32_t TlUpdateLastRow() {
  if (gNamesHeight <= 0) {
    gLastRow = -1;
    return -1;
  }
  TlSetLastRow(gFirstRow + (int16_t)gNamesHeight / 15);
  return gLastRow;
}
void TlSetNamesHeight(int32_t height) { gNamesHeight = height; }
int32_t TlGetNamesHeight() { return gNamesHeight; }

int32_t TlSetCurrentRow(int32_t row, SceneObject* object) {
  if (row == -1 && !object) {
    gCurrentRow = gCurrentCopy = -1;
    gCurrentObject = nullptr;
    return 0;
  }
  if (row == -1) {
    if (object == gCurrentObject && gCurrentRow >= 0 && TlRowObject(gCurrentRow) == object) return 0;
    gCurrentObject = object;
    int32_t found = -2;
    TlFindRowOfObject(object, &found);
    // The copy follows, so a collapse right after shifts the row it shows.
    gCurrentRow = gCurrentCopy = found;
    return 0;
  }
  gCurrentRow = gCurrentCopy = row;
  gCurrentObject = object ? object : TlRowObject(row);
  return 0;
}

int32_t TlGetCurrentRow() { return gCurrentRow; }
SceneObject* TlGetCurrentObject() { return gCurrentObject; }
