// The scene tree: links, the walk, queries, numbering and world matrices.

#include "engine/tree.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "mac/lists.h"
#include "mac/memory.h"
#include "mac/strings.h"

static SceneObject* gSceneRoot = nullptr;
static const SceneObject* gHintObject = nullptr;  // EngSetParentHint
static SceneObject* gHintParent = nullptr;

static void DropHint(const SceneObject* o) {
  if (o == gHintObject) gHintObject = nullptr;
}

SceneObject* EngGetSceneRoot() { return gSceneRoot; }
void EngSetSceneRoot(SceneObject* o) { gSceneRoot = o; }

// --- Links -----------------------------------------------------------------------

void EngAppendSibling(SceneObject* chain, SceneObject* o) {
  if (!chain || !o) return;
  DropHint(o);
  SceneObject* last = chain;
  while (last->next) last = last->next;
  last->next = o;
  o->back = last;
  o->operandFlag = chain->operandFlag;
}

void EngAppendTopLevel(SceneObject* o) {
  if (!o) return;
  DropHint(o);
  if (!gSceneRoot) {
    gSceneRoot = o;
    o->back = nullptr;
  } else {
    EngAppendSibling(gSceneRoot, o);
  }
}

void EngAppendTopLevelChain(SceneObject* chain) {
  SceneObject* last = gSceneRoot;
  while (last && last->next) last = last->next;
  for (SceneObject* o = chain; o;) {
    SceneObject* next = o->next;
    DropHint(o);
    o->next = nullptr;
    if (!gSceneRoot) {
      gSceneRoot = o;
      o->back = nullptr;
    } else {
      last->next = o;
      o->back = last;
      o->operandFlag = gSceneRoot->operandFlag;
    }
    last = o;
    o = next;
  }
}

void EngAddChild(SceneObject* parent, SceneObject* o) {
  if (!parent || !o) return;
  DropHint(o);
  if (!parent->firstChild) {
    parent->firstChild = o;
    o->back = parent;
  } else {
    EngAppendSibling(parent->firstChild, o);
  }
  o->operandFlag = parent->operandFlag;
}

SceneObject* EngUnlinkObject(SceneObject* o) {
  if (!o) return nullptr;
  DropHint(o);
  DropHint(o->next);
  SceneObject* next = o->next;
  if (o == gSceneRoot) {
    gSceneRoot = next;
    if (next) next->back = nullptr;
  } else {
    SceneObject* b = o->back;
    if (b) {
      if (b->firstChild == o) b->firstChild = next;
      else if (b->next == o) b->next = next;
    }
    if (next) next->back = b;
  }
  o->back = nullptr;
  o->next = nullptr;
  return next;
}

// 1 when `b` holds `o` as its first child or as one of its operands.
static bool HoldsAsChild(const SceneObject* b, const SceneObject* o) {
  if (b->firstChild == o) return true;
  return b->type == kObjBoolean && (b->operand[0] == o || b->operand[1] == o);
}

void EngSetParentHint(const SceneObject* o, SceneObject* parent) {
  gHintObject = o;
  gHintParent = parent;
}

SceneObject* EngGetParent(const SceneObject* o) {
  if (!o) return nullptr;
  if (o == gHintObject) return gHintParent;
  // Back links lead through the previous siblings to the object that holds
  // the chain; a boolean object's next sibling also links back to it, so the
  // operand words decide, not the type alone.
  const SceneObject* cur = o;
  for (;;) {
    SceneObject* b = cur->back;
    if (!b) return nullptr;
    if (HoldsAsChild(b, cur)) return b;
    cur = b;
  }
}

SceneObject* EngBooleanOwner(SceneObject* o) {
  SceneObject* cur = o;
  while (cur && cur->operandFlag == 1) {
    SceneObject* p = EngGetParent(cur);
    if (!p) break;
    cur = p;
  }
  return cur;
}

int32_t EngHasRefreshAncestor(const SceneObject* o) {
  for (SceneObject* p = EngGetParent(o); p; p = EngGetParent(p)) {
    if (p->flagsA & kObjGroup) return 1;
  }
  return 0;
}

SceneObject* EngNextLinkedObject(const SceneObject* o) {
  if (!o) return nullptr;
  SceneObject* n = (o->flagsB & kObjLinked) ? o->next : o->firstChild;
  return (n && (n->flagsB & kObjLinked)) ? n : nullptr;
}

// --- The walk ----------------------------------------------------------------------

EngStatus EngWalkTree(SceneObject* start, EngWalkProc callback, void* user) {
  if (!start) return kEngOK;
  if (!callback) return kEngBadArgument;
  PtrStack stack;
  TbStackInit(&stack);
  int32_t control = kWalkStop;  // set once: each callback sets it for its object
  EngStatus status = kEngOK;
  SceneObject* cur = start;
  while (cur) {
    status = callback(cur, &control, user);
    if (status != kEngOK || control == kWalkStop) break;
    SceneObject* pending = nullptr;
    if (cur->type == kObjBoolean && control != kWalkSkipChildren) {
      // A missing operand is passed over: popping it would end the walk with
      // objects still pending.
      if (cur->operand[1]) {
        status = TbStackPush(&stack, cur->operand[1]);
        if (status != kEngOK) break;
      }
      pending = cur->operand[0];
    }
    if (cur->firstChild && control != kWalkSkipChildren) {
      if (pending) {
        status = TbStackPush(&stack, pending);
        if (status != kEngOK) break;
      }
      pending = cur->firstChild;
    }
    if (cur->next) {
      if (pending) {
        status = TbStackPush(&stack, pending);
        if (status != kEngOK) break;
      }
      cur = cur->next;
    } else {
      cur = pending ? pending : (SceneObject*)TbStackPop(&stack);
    }
  }
  TbStackFree(&stack);
  return status;
}

// --- Queries -------------------------------------------------------------------------

namespace {

struct NameSearch {
  const unsigned char* name;
  const SceneObject* skip;
  SceneObject* found;
};

EngStatus FindNameProc(SceneObject* o, int32_t* control, void* user) {
  NameSearch* s = (NameSearch*)user;
  if (o != s->skip && EqualString(o->name, s->name)) {
    s->found = o;
    *control = kWalkStop;
  } else {
    *control = kWalkGoOn;
  }
  return kEngOK;
}

struct Position {
  const SceneObject* object;
  int32_t index;  // wanted or counted
  int32_t counter;
  SceneObject* found;
};

EngStatus IndexProc(SceneObject* o, int32_t* control, void* user) {
  Position* p = (Position*)user;
  ++p->counter;
  if (o == p->object) {
    p->index = p->counter;
    *control = kWalkStop;
  } else {
    *control = kWalkGoOn;
  }
  return kEngOK;
}

EngStatus AtIndexProc(SceneObject* o, int32_t* control, void* user) {
  Position* p = (Position*)user;
  if (++p->counter == p->index) {
    p->found = o;
    *control = kWalkStop;
  } else {
    *control = kWalkGoOn;
  }
  return kEngOK;
}

struct TypeSearch {
  int16_t type;
  int32_t found;
};

EngStatus TypeProc(SceneObject* o, int32_t* control, void* user) {
  TypeSearch* s = (TypeSearch*)user;
  if (o->type == s->type) {
    s->found = 1;
    *control = kWalkStop;
  } else {
    *control = kWalkGoOn;
  }
  return kEngOK;
}

struct Collect {
  int32_t all;
  int32_t count;
  SceneObject** array;  // null while counting
};

EngStatus CollectProc(SceneObject* o, int32_t* control, void* user) {
  Collect* c = (Collect*)user;
  *control = kWalkGoOn;
  if (c->all || !(o->flagsB & kObjLinked)) {
    if (c->array) c->array[c->count] = o;
    ++c->count;
  }
  return kEngOK;
}

}  // namespace

EngStatus EngFindObjectByName(ConstStr255Param name, SceneObject** out) {
  if (out) *out = nullptr;
  if (!name) return kEngBadArgument;
  NameSearch s = {name, nullptr, nullptr};
  EngStatus st = EngWalkTree(gSceneRoot, FindNameProc, &s);
  if (out) *out = s.found;
  return st;
}

EngStatus EngFindOtherObjectByName(ConstStr255Param name, const SceneObject* o, SceneObject** out) {
  if (out) *out = nullptr;
  if (!name) return kEngBadArgument;
  Str255 copy;
  TbPStrCopy(name, copy);  // the name may live in the object being renamed
  NameSearch s = {copy, o, nullptr};
  EngStatus st = EngWalkTree(gSceneRoot, FindNameProc, &s);
  if (out) *out = s.found;
  return st;
}

// The names of the scene's objects while a naming pass runs: how many objects
// carry each name, and the name each object was counted under.  A test of a
// name is then one look-up instead of a walk of the whole scene, which made
// naming the n objects of a chain cost n * n name comparisons.
//
// Each distinct name is held once (its bytes in one buffer, the count of the
// objects carrying it), and each object holds the number of the name it was
// counted under.  Both look-ups are open-addressed arrays: a scene of n
// objects costs a few array allocations instead of 2 n hash nodes and name
// strings.  A name whose count falls to 0 keeps its entry; it counts as
// free, as a name never seen does.
namespace {
struct NameEntry {
  uint32_t at;  // its bytes in `text`
  uint32_t hash;
  int32_t count;
  uint8_t length;
};
struct NameOwner {
  const SceneObject* object;  // null: an empty slot
  uint32_t entry;
};
struct NameIndex {
  int32_t depth = 0;
  bool valid = false;  // every name of the scene is in it
  std::vector<unsigned char> text;
  std::vector<NameEntry> entries;
  std::vector<uint32_t> nameSlots;  // entry + 1, 0 empty; a power of two long
  std::vector<NameOwner> owners;    // a power of two long
  size_t ownerCount = 0;
};
NameIndex gNames;

constexpr uint32_t kNoName = 0xFFFFFFFFu;

// The bytes that EqualString compares, hashed (FNV-1a).
uint32_t NameHash(const unsigned char* bytes, uint32_t length) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < length; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

size_t ObjectSlot(const SceneObject* o, size_t mask) {
  return (size_t)(((uint64_t)(uintptr_t)o * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

// The entry of the name, or kNoName.
uint32_t FindName(const unsigned char* bytes, uint32_t length, uint32_t hash) {
  if (gNames.nameSlots.empty()) return kNoName;
  const size_t mask = gNames.nameSlots.size() - 1;
  for (size_t s = hash & mask;; s = (s + 1) & mask) {
    const uint32_t slot = gNames.nameSlots[s];
    if (slot == 0) return kNoName;
    const NameEntry& e = gNames.entries[slot - 1];
    if (e.hash == hash && e.length == length && (length == 0 || std::memcmp(gNames.text.data() + e.at, bytes, length) == 0))
      return slot - 1;
  }
}

void PlaceName(uint32_t entry) {
  const size_t mask = gNames.nameSlots.size() - 1;
  size_t s = gNames.entries[entry].hash & mask;
  while (gNames.nameSlots[s] != 0) s = (s + 1) & mask;
  gNames.nameSlots[s] = entry + 1;
}

// The entry of the name, made (with a count of 0) when it is new.
uint32_t AddName(const unsigned char* bytes, uint32_t length) {
  const uint32_t hash = NameHash(bytes, length);
  uint32_t found = FindName(bytes, length, hash);
  if (found != kNoName) return found;
  if ((gNames.entries.size() + 1) * 2 > gNames.nameSlots.size()) {
    size_t size = gNames.nameSlots.empty() ? 64 : gNames.nameSlots.size() * 2;
    gNames.nameSlots.assign(size, 0);
    for (uint32_t i = 0; i < (uint32_t)gNames.entries.size(); ++i) PlaceName(i);
  }
  const uint32_t entry = (uint32_t)gNames.entries.size();
  gNames.entries.push_back({(uint32_t)gNames.text.size(), hash, 0, (uint8_t)length});
  gNames.text.insert(gNames.text.end(), bytes, bytes + length);
  PlaceName(entry);
  return entry;
}

NameOwner* FindOwner(const SceneObject* o) {
  if (!o || gNames.owners.empty()) return nullptr;  // a null object owns no name
  const size_t mask = gNames.owners.size() - 1;
  for (size_t s = ObjectSlot(o, mask);; s = (s + 1) & mask) {
    NameOwner& slot = gNames.owners[s];
    if (slot.object == o) return &slot;
    if (!slot.object) return nullptr;
  }
}

void PlaceOwner(const NameOwner& owner) {
  const size_t mask = gNames.owners.size() - 1;
  size_t s = ObjectSlot(owner.object, mask);
  while (gNames.owners[s].object) s = (s + 1) & mask;
  gNames.owners[s] = owner;
}

EngStatus CountNameProc(SceneObject* o, int32_t* control, void*) {
  *control = kWalkGoOn;
  if (FindOwner(o)) return kEngOK;  // an object reached twice is counted once
  if ((gNames.ownerCount + 1) * 2 > gNames.owners.size()) {
    std::vector<NameOwner> old;
    old.swap(gNames.owners);
    gNames.owners.assign(old.empty() ? 64 : old.size() * 2, NameOwner{nullptr, 0});
    for (const NameOwner& w : old)
      if (w.object) PlaceOwner(w);
  }
  const uint32_t entry = AddName(o->name + 1, o->name[0]);
  PlaceOwner({o, entry});
  ++gNames.ownerCount;
  ++gNames.entries[entry].count;
  return kEngOK;
}
}  // namespace

void EngNameIndexBegin() {
  if (gNames.depth++ > 0) return;
  // Without every name in it the index is not used: tests walk the scene.
  gNames.valid = EngWalkTree(gSceneRoot, CountNameProc, nullptr) == kEngOK;
}

void EngNameIndexEnd() {
  if (gNames.depth <= 0 || --gNames.depth > 0) return;
  gNames = NameIndex{};
}

void EngNameIndexRenamed(const SceneObject* o) {
  if (!gNames.valid || !o) return;
  NameOwner* owner = FindOwner(o);
  if (!owner) return;
  NameEntry& was = gNames.entries[owner->entry];
  if (was.count > 0) --was.count;
  const uint32_t entry = AddName(o->name + 1, o->name[0]);
  owner->entry = entry;  // the owners do not move while names are added
  ++gNames.entries[entry].count;
}

int32_t EngObjectNameUnique(ConstStr255Param name, const SceneObject* o) {
  if (gNames.valid && name) {
    const uint32_t entry = FindName(name + 1, name[0], NameHash(name + 1, name[0]));
    int32_t n = entry == kNoName ? 0 : gNames.entries[entry].count;
    if (n > 0) {
      const NameOwner* own = FindOwner(o);
      if (own && own->entry == entry) --n;
    }
    return n > 0 ? 0 : 1;
  }
  SceneObject* found = nullptr;
  EngFindOtherObjectByName(name, o, &found);
  return found ? 0 : 1;
}

EngStatus EngObjectIndex(const SceneObject* o, SceneObject* tree, int32_t* index) {
  Position p = {o, -1, 0, nullptr};
  EngStatus st = EngWalkTree(tree, IndexProc, &p);
  if (index) *index = p.index;
  return st;
}

EngStatus EngObjectAtIndex(int32_t index, SceneObject* tree, SceneObject** out) {
  Position p = {nullptr, index, 0, nullptr};
  EngStatus st = index >= 1 ? EngWalkTree(tree, AtIndexProc, &p) : kEngOK;
  if (out) *out = p.found;
  return st;
}

EngStatus EngIsInSubtree(const SceneObject* o, SceneObject* root, int32_t* flag) {
  if (flag) *flag = 0;
  if (!o || !root) return kEngOK;
  if (o == root) {
    if (flag) *flag = 1;
    return kEngOK;
  }
  Position p = {o, -1, 0, nullptr};
  EngStatus st = EngWalkTree(root->firstChild, IndexProc, &p);
  if (flag) *flag = p.index > 0 ? 1 : 0;
  return st;
}

EngStatus EngTreeHasType(SceneObject* tree, int16_t type, int32_t* flag) {
  TypeSearch s = {type, 0};
  EngStatus st = EngWalkTree(tree, TypeProc, &s);
  if (flag) *flag = s.found;
  return st;
}

EngStatus EngCountObjects(SceneObject* tree, int32_t* count) {
  Collect c = {1, 0, nullptr};
  EngStatus st = EngWalkTree(tree, CollectProc, &c);
  if (count) *count = c.count;
  return st;
}

EngStatus EngCountUnlinkedObjects(SceneObject* tree, int32_t* count) {
  Collect c = {0, 0, nullptr};
  EngStatus st = EngWalkTree(tree, CollectProc, &c);
  if (count) *count = c.count;
  return st;
}

EngStatus EngFillObjectArray(SceneObject* tree, SceneObject** array, int32_t all) {
  if (!array) return kEngBadArgument;
  Collect c = {all, 0, array};
  return EngWalkTree(tree, CollectProc, &c);
}

int16_t EngCompareObjectNames(void* a, void* b) {
  return RelString(((SceneObject*)a)->name, ((SceneObject*)b)->name);
}

static int CompareEntries(const void* a, const void* b) {
  return EngCompareObjectNames(*(SceneObject* const*)a, *(SceneObject* const*)b);
}

EngStatus EngObjectArray(SceneObject* tree, SceneObject*** array, int32_t* count, int32_t sort,
                         int32_t all) {
  if (array) *array = nullptr;
  if (count) *count = 0;
  if (!array || !count) return kEngBadArgument;
  Collect c = {all, 0, nullptr};
  EngStatus st = EngWalkTree(tree, CollectProc, &c);
  if (st != kEngOK || c.count == 0) return st;
  if ((size_t)c.count > 0x7FFFFFFF / sizeof(SceneObject*)) return kEngOutOfMemory;
  Ptr p = nullptr;
  OSErr err = NewPtr((int32_t)(c.count * sizeof(SceneObject*)), &p);
  if (err != noErr) return err;
  SceneObject** a = (SceneObject**)p;
  Collect fill = {all, 0, a};
  st = EngWalkTree(tree, CollectProc, &fill);
  if (st != kEngOK) {
    DisposePtr(p);
    return st;
  }
  if (sort) qsort(a, (size_t)c.count, sizeof(SceneObject*), CompareEntries);
  *array = a;
  *count = c.count;
  return kEngOK;
}

void EngFreeObjectArray(SceneObject** array) {
  if (array) DisposePtr((Ptr)array);
}

// --- Numbering ------------------------------------------------------------------------

namespace {

struct Numbering {
  int32_t counter;
  int32_t wanted;
  SceneObject* found;
  void* list;
};

EngStatus NumberProc(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  o->number = ++((Numbering*)user)->counter;
  return kEngOK;
}

EngStatus ByNumberProc(SceneObject* o, int32_t* control, void* user) {
  Numbering* n = (Numbering*)user;
  if (o->number == n->wanted) {
    n->found = o;
    *control = kWalkStop;
  } else {
    *control = kWalkGoOn;
  }
  return kEngOK;
}

EngStatus ListProc(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  Numbering* n = (Numbering*)user;
  if (gEngSceneHooks.ptrListSet) gEngSceneHooks.ptrListSet(n->list, o, o->number - 1);
  return kEngOK;
}

}  // namespace

EngStatus EngNumberObjects(SceneObject* tree) {
  Numbering n = {0, 0, nullptr, nullptr};
  return EngWalkTree(tree, NumberProc, &n);
}

int32_t EngObjectNumber(const SceneObject* o) { return o ? o->number : 0; }

SceneObject* EngObjectByNumber(int32_t number, SceneObject* tree) {
  Numbering n = {0, number, nullptr, nullptr};
  EngWalkTree(tree, ByNumberProc, &n);
  return n.found;
}

EngStatus EngListObjects(SceneObject* tree, void* list) {
  Numbering n = {0, 0, nullptr, list};
  return EngWalkTree(tree, ListProc, &n);
}

SceneObject* EngListObjectAt(int32_t number, void* list) {
  if (!gEngSceneHooks.ptrListGet) return nullptr;
  int32_t status = 0;
  void* p = gEngSceneHooks.ptrListGet(list, number - 1, &status);
  return status == 0 ? (SceneObject*)p : nullptr;
}

// --- Matrices ----------------------------------------------------------------------------

// Hands the frame to every object of a chain.
static void HandFrame(SceneObject* chain, const Mat4* f, const Mat4* i) {
  for (SceneObject* c = chain; c; c = c->next) {
    c->world = *f;
    c->inverse = *i;
  }
}

// The walk goes along a chain before it goes down, so an object whose back
// link is the object visited last and which that object does not hold as a
// child shares its parent: no walk back through the chain is needed, which
// made a chain of n objects cost n * n steps.
SceneObject* EngParentInWalk(SceneObject* o, EngParentMemo* memo) {
  SceneObject* p;
  if (memo && memo->last && o->back == memo->last && !HoldsAsChild(memo->last, o))
    p = memo->parent;
  else
    p = EngGetParent(o);
  if (memo) {
    memo->last = o;
    memo->parent = p;
  }
  return p;
}
typedef EngParentMemo ParentMemo;
static SceneObject* ParentOf(SceneObject* o, ParentMemo* memo) { return EngParentInWalk(o, memo); }

static void ObjectMatrices(SceneObject* o, SceneObject* parent) {
  Mat4 f, i;
  EngTransformMatrices(&o->transform, &f, &i);
  if (parent) {
    Mat4Multiply(&f, &o->world, &o->world);
    Mat4Multiply(&o->inverse, &i, &o->inverse);
  } else {
    o->world = f;
    o->inverse = i;
  }
  Mat4 cf, ci;
  EngSizeOffsetMatrices(&o->transform, &o->world, &o->inverse, &cf, &ci);
  HandFrame(o->firstChild, &cf, &ci);
  if (o->type == kObjBoolean) {
    // Every object of an operand chain is placed by the boolean object.
    HandFrame(o->operand[0], &cf, &ci);
    HandFrame(o->operand[1], &cf, &ci);
  }
}

EngStatus EngObjectMatricesCallback(SceneObject* o, int32_t* control, void*) {
  if (control) *control = kWalkGoOn;
  if (!o) return kEngBadArgument;
  ObjectMatrices(o, EngGetParent(o));
  return kEngOK;
}

// The same, in a walk of its own: `user` is the walk's parent memo.
static EngStatus MatricesProc(SceneObject* o, int32_t* control, void* user) {
  *control = kWalkGoOn;
  ObjectMatrices(o, ParentOf(o, (ParentMemo*)user));
  return kEngOK;
}

static EngStatus WalkMatrices(SceneObject* start) {
  ParentMemo memo;
  return EngWalkTree(start, MatricesProc, &memo);
}

EngStatus EngUpdateAllMatrices() { return WalkMatrices(gSceneRoot); }

EngStatus EngUpdateSubtreeMatrices(SceneObject* o) { return WalkMatrices(o); }

static void UpdateWorldMatrices(SceneObject* o, SceneObject* p) {
  if (p) {
    EngSizeOffsetMatrices(&p->transform, &p->world, &p->inverse, &o->world, &o->inverse);
  } else {
    Mat4Identity(&o->world);
    Mat4Identity(&o->inverse);
  }
  ObjectMatrices(o, p);
  if (o->type == kObjBoolean) {
    WalkMatrices(o->operand[0]);
    WalkMatrices(o->operand[1]);
  }
  WalkMatrices(o->firstChild);
  if (gEngSceneHooks.updateTreeBounds) gEngSceneHooks.updateTreeBounds(o, 0);
  for (; p; p = EngGetParent(p)) {
    if (gEngSceneHooks.objectLocalBox) gEngSceneHooks.objectLocalBox(p);
    p->hierarchyBox = p->worldBox;
    for (SceneObject* c = p->firstChild; c; c = c->next) {
      Box3Union(&p->hierarchyBox, &p->hierarchyBox, &c->hierarchyBox);
    }
  }
}

void EngUpdateWorldMatrices(SceneObject* o) {
  if (!o) return;
  UpdateWorldMatrices(o, EngGetParent(o));
}

void EngUpdateWorldMatricesUnder(SceneObject* o, SceneObject* parent) {
  if (!o) return;
  UpdateWorldMatrices(o, parent);
}

void EngUpdateChainWorldMatrices(SceneObject* first, void (*after)()) {
  ParentMemo memo;
  for (SceneObject* o = first; o; o = o->next) {
    UpdateWorldMatrices(o, ParentOf(o, &memo));
    if (after) after();
  }
}

void EngMatrixToTransform(Mat4* m, ObjectTransform* t) {
  if (!m || !t) return;
  Mat4 m0 = *m;
  const float size[3] = {t->size.x, t->size.y, t->size.z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m->m[4 * r + c] /= size[r];
  }
  EngMatrixToAngles(m, &t->rotation);
  t->scale = {m->m[0], m->m[5], m->m[10]};
  ObjectTransform noPosition = *t;
  noPosition.position = {0, 0, 0};
  Mat4 r;
  EngTransformToMatrix(&noPosition, &r);
  t->position = {m0.m[12] - r.m[12], m0.m[13] - r.m[13], m0.m[14] - r.m[14]};
}

void EngPlaceRelativeToParent(SceneObject* o) {
  if (!o) return;
  Mat4 m = o->world;
  SceneObject* p = EngGetParent(o);
  if (p) {
    Mat4 frameInverse;
    EngApplySizeOffset(&p->transform, &p->inverse, &frameInverse);
    Mat4Multiply(&m, &frameInverse, &m);
  }
  EngMatrixToTransform(&m, &o->transform);
}
