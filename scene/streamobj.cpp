// Object entries, keys and mesh blocks of the scene stream, and the linking
// pass that turns their stored numbers back into references.
#include "scene/streamobj.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/contour.h"
#include "engine/light.h"
#include "engine/mesh.h"
#include "engine/outline.h"
#include "engine/primmesh.h"
#include "engine/surface.h"
#include "mac/memory.h"
#include "platform/base/byteorder.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/stream.h"
#include "scene/surfsection.h"

namespace {

enum : int32_t {
  kMaxStoredSize = 1 << 20,
  kOldTransformGrowth = 24,  // 72 - 48 bytes
  kMeshHeaderSize = 40,
  kFaceStoredSize = 20,
};

// Stored numbers of read objects and keys, kept until linking.
struct ObjectRefs {
  int32_t surface;
  int32_t attachment;
  uint32_t firstKey;  // the place of the object's first key in gKeyRefs
};
struct KeyRefs {
  int32_t surface;
  int32_t outline;
};

// The pending numbers of read records (objects or keys) in reading order.
// The link and the clean-up go through a tree in the order it was read
// (CollectTree's order is the reader's), so they look for a record's entry
// at its place first; a record found elsewhere (a tree changed in between,
// keys read on their own) is found through an index by address, made the
// first time a place does not hold the record and kept up to date after.
// As in a table by address, the latest entry of an address is the one that
// counts, and an entry taken out leaves its address without one.
template <typename Item, typename Refs>
class PendingRefs {
 public:
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void reserve(size_t n) { entries_.reserve(n); }
  void clear() {
    entries_.clear();
    index_.clear();
    indexed_ = 0;
  }
  // Places from entries_.size() on are the next records read.
  void Add(Item item, const Refs& refs) { entries_.push_back({item, refs, false}); }
  // The refs of the record's entry, looked for at `place` first; null when
  // it has none.
  const Refs* Find(Item item, size_t place) {
    const size_t at = Locate(item, place);
    return at < entries_.size() ? &entries_[at].refs : nullptr;
  }
  // Takes the record's entry out.
  void Remove(Item item, size_t place) {
    const size_t at = Locate(item, place);
    if (at >= entries_.size()) return;
    entries_[at].gone = true;
    if (at < indexed_) index_.erase(item);
  }
  // The place of the entry of `first`, the first of `count` records read
  // one after the other (a tree in reading order): the first of the last
  // `count` entries when it holds the record, else wherever the record's
  // entry is; 0 when it has none.
  size_t Base(Item first, size_t count) {
    if (count <= entries_.size()) {
      const size_t tail = entries_.size() - count;
      if (Holds(tail, first)) return tail;
    }
    const size_t at = Locate(first, entries_.size());
    return at < entries_.size() ? at : 0;
  }

 private:
  struct Entry {
    Item item;
    Refs refs;
    bool gone;
  };
  bool Holds(size_t at, Item item) const {
    return at < entries_.size() && entries_[at].item == item && !entries_[at].gone;
  }
  // The place of the record's live entry, entries_.size() when none: the
  // given place when it holds the record (the places come from the tree
  // read last, whose entries are the latest of their addresses), else the
  // latest entry of the address.
  size_t Locate(Item item, size_t place) {
    if (Holds(place, item)) return place;
    for (; indexed_ < entries_.size(); ++indexed_) {
      const Entry& e = entries_[indexed_];
      if (e.gone) index_.erase(e.item);
      else index_[e.item] = indexed_;
    }
    auto it = index_.find(item);
    return it == index_.end() ? entries_.size() : it->second;
  }

  std::vector<Entry> entries_;
  std::unordered_map<Item, size_t> index_;
  size_t indexed_ = 0;  // entries_ below this are in index_
};

PendingRefs<SceneObject*, ObjectRefs> gObjectRefs;
PendingRefs<AnimKey, KeyRefs> gKeyRefs;

std::vector<Outline> gOutlineTable;
Outline gFirstOutline = nullptr;
bool gHaveOutlineTable = false;

// The merge table of a library item being linked (null for a scene).
const Surface* gMerge = nullptr;
int32_t gMergeCount = 0;
bool gItemLink = false;

// A stored surface number: through the merge table while an item is
// linked, else through the read's index table.
EngStatus ResolveSurface(int32_t number, Surface* out) {
  if (!gItemLink) {
    *out = SrfAt(number);
    return 0;
  }
  if (number == -1) {
    *out = kEngInheritSurface;
    return 0;
  }
  if (number < 0 || number >= gMergeCount || !gMerge) return kScnOutOfRange;
  *out = gMerge[number];
  return 0;
}

uint32_t Mark(const void* p) { return p ? 1u : 0u; }

void PutTransform(uint8_t* p, const ObjectTransform& t) {
  const Vec3* v[6] = {&t.size, &t.centreOffset, &t.scale, &t.rotation, &t.reserved, &t.position};
  for (int i = 0; i < 6; ++i) {
    StoreLEFloat(p + 12 * i, v[i]->x);
    StoreLEFloat(p + 12 * i + 4, v[i]->y);
    StoreLEFloat(p + 12 * i + 8, v[i]->z);
  }
}

void GetTransform(const uint8_t* p, ObjectTransform* t) {
  Vec3* v[6] = {&t->size, &t->centreOffset, &t->scale, &t->rotation, &t->reserved, &t->position};
  for (int i = 0; i < 6; ++i)
    *v[i] = {LoadLEFloat(p + 12 * i), LoadLEFloat(p + 12 * i + 4), LoadLEFloat(p + 12 * i + 8)};
}

void PutLimits(uint8_t* p, const ObjectLimits& l) {
  const float f[6] = {l.minimum.x, l.minimum.y, l.minimum.z, l.maximum.x, l.maximum.y, l.maximum.z};
  for (int i = 0; i < 6; ++i) StoreLEFloat(p + 4 * i, f[i]);
  StoreLE32(p + 24, (uint32_t)l.on);
}

void GetLimits(const uint8_t* p, ObjectLimits* l) {
  l->minimum = {LoadLEFloat(p), LoadLEFloat(p + 4), LoadLEFloat(p + 8)};
  l->maximum = {LoadLEFloat(p + 12), LoadLEFloat(p + 16), LoadLEFloat(p + 20)};
  l->on = (int32_t)LoadLE32(p + 24);
}

// Reads a record of the stored size into `wanted` bytes, widening the
// transform at `offset` of records older than 104.
EngStatus ReadRecord(FileRec* f, int32_t stored, int32_t wanted, int32_t offset, uint8_t* out) {
  if (stored < 0 || stored > kMaxStoredSize) return kScnOutOfRange;
  if (ScnStreamVersion() >= 104) return ScnReadBlock(f, stored, wanted, out);
  std::vector<uint8_t> old((size_t)stored);
  EngStatus e = ScnReadBlock(f, stored, stored, old.data());
  if (e) return e;
  std::vector<uint8_t> wide((size_t)stored + kOldTransformGrowth);
  ScnWidenTransform(old.data(), stored, wide.data(), offset);
  std::memset(out, 0, (size_t)wanted);
  size_t n = wide.size() < (size_t)wanted ? wide.size() : (size_t)wanted;
  std::memcpy(out, wide.data(), n);
  return 0;
}

int64_t Remaining(FileRec* f) { return ScnRemaining(f); }

// --- Keys ---------------------------------------------------------------------

EngStatus WriteKeys(FileRec* f, AnimKey first) {
  EngStatus e = 0;
  uint8_t rec[kKeyStoredSize];
  for (AnimKey k = first; !e && k; k = (*k)->next) {
    AnimKeyRecord* r = *k;
    int32_t surfaceRef = 0;
    if (r->objectType != kObjLight && r->objectType != kObjCamera && r->surface)
      surfaceRef = SrfIndexOf(r->surface);
    int32_t outlineRef = EngIsOutlineType(r->objectType) ? ScnOutlineIndex(r->typeData.outline) : 0;
    EngWriteKeyRecord(r, surfaceRef, outlineRef, rec);
    e = ScnWriteBlock(f, kKeyStoredSize, rec);
    if (!e) e = ScnWriteNoExtension(f);
    if (!e && r->objectType == kObjText && r->typeData.text) {
      int32_t n = (int32_t)std::strlen(r->typeData.text) + 1;
      e = ScnWriteBlock(f, n, r->typeData.text);
      if (!e) e = ScnWriteNoExtension(f);
    }
  }
  return e;
}

EngStatus ReadKeys(FileRec* f, AnimKey* head, int32_t objectSurface, bool useObjectSurface) {
  const int32_t* t = ScnGetSizeTable()->entry;
  const int32_t version = t[kSzVersion];
  AnimKey last = nullptr;
  uint8_t rec[kKeyStoredSize];
  for (;;) {
    AnimKey k = EngNewKey();
    if (!k) return kEngOutOfMemory;
    EngStatus e = ReadRecord(f, t[kSzKey], kKeyStoredSize, 32, rec);
    if (e) {
      EngDisposeKey(k);
      return e;
    }
    const int16_t type = (int16_t)LoadLE16(rec + 8);
    if (version < 105) StoreLE32(rec + 28, LoadLE32(rec + 28) & ~(uint32_t)kKeyNoSurface);
    if (version < 112 && (type == kObjExtrude || type == kObjLathe)) StoreLE16(rec + 152, 0);
    RGBColor** colour = (*k)->colour;  // the fresh key's block is kept
    KeyStoredWords w;
    EngReadKeyRecord(rec, *k, &w);
    (*k)->colour = colour;
    (*k)->next = nullptr;
    (*k)->prev = last;
    if (last) (*last)->next = k;
    else *head = k;
    last = k;
    gKeyRefs.Add(k, {useObjectSurface ? objectSurface : (int32_t)w.surface, (int32_t)w.outline});
    e = ScnSkipExtension(f);
    if (e) return e;
    if (type == kObjText && version >= 253) {
      const int32_t n = (int32_t)(w.text & 0xFFFF);
      if (n > 0) {
        int64_t left = Remaining(f);
        if (left < n) return kScnEndOfStream;
        Ptr p = nullptr;
        if (NewPtrClear(n + 1, &p) != noErr) return kEngOutOfMemory;
        e = ScnReadBlock(f, n, n, p);
        p[n] = 0;  // a text without its terminator ends here
        (*k)->typeData.text = p;
        if (!e) e = ScnSkipExtension(f);
        if (e) return e;
      }
    }
    if (w.next == 0) return 0;
  }
}

// --- Mesh blocks ------------------------------------------------------------------

EngStatus WriteMeshBlock(FileRec* f, const Mesh* m) {
  Mesh empty = {};
  if (!m) m = &empty;
  uint8_t h[kMeshHeaderSize] = {};
  StoreLE16(h + 0, (uint16_t)m->twoSided);
  StoreLE16(h + 2, (uint16_t)m->keepFirstFace);
  StoreLE16(h + 4, (uint16_t)m->startCap);
  StoreLE16(h + 6, (uint16_t)m->endCap);
  StoreLE16(h + 8, m->vertexCount);
  StoreLE32(h + 12, Mark(m->positions));
  StoreLE32(h + 16, Mark(m->normals));
  StoreLE32(h + 20, Mark(m->vertexFlags));
  StoreLE16(h + 24, m->edgeCount);
  StoreLE32(h + 28, Mark(m->edges));
  StoreLE16(h + 32, m->faceCount);
  StoreLE32(h + 36, Mark(m->faces));
  EngStatus e = ScnWriteBlock(f, kMeshHeaderSize, h);
  std::vector<uint8_t> b;
  b.resize((size_t)m->vertexCount * 12);
  for (uint16_t i = 0; i < m->vertexCount; ++i) {
    StoreLEFloat(&b[12 * i], m->positions[i].x);
    StoreLEFloat(&b[12 * i + 4], m->positions[i].y);
    StoreLEFloat(&b[12 * i + 8], m->positions[i].z);
  }
  if (!e) e = ScnWriteBlock(f, (int32_t)b.size(), b.data());
  b.assign((size_t)m->edgeCount * 4, 0);
  for (uint16_t i = 0; i < m->edgeCount; ++i) {
    StoreLE16(&b[4 * i], m->edges[i].v0);
    StoreLE16(&b[4 * i + 2], m->edges[i].v1);
  }
  if (!e) e = ScnWriteBlock(f, (int32_t)b.size(), b.data());
  b.clear();
  for (uint16_t i = 0; i < m->faceCount; ++i) {
    const MeshFace& face = m->faces[i];
    const uint16_t n = face.edgeCount;
    uint8_t r[kFaceStoredSize] = {};
    StoreLE16(r, (uint16_t)face.flags);
    StoreLE16(r + 2, n);
    if (n <= 4) {
      for (int j = 0; j < 4; ++j) {
        StoreLE16(r + 4 + 2 * j, face.edgeList.local[j]);
        StoreLE16(r + 12 + 2 * j, face.neighbours.local[j]);
      }
    } else {
      StoreLE32(r + 4, 1);  // the lists follow the record
      StoreLE32(r + 12, 1);
    }
    b.insert(b.end(), r, r + kFaceStoredSize);
    if (n > 4) {
      const uint16_t* el = EngFaceEdges(&face);
      const uint16_t* nb = EngFaceNeighbours(&face);
      size_t at = b.size();
      b.resize(at + 4 * (size_t)n);
      for (uint16_t j = 0; j < n; ++j) {
        StoreLE16(&b[at + 2 * j], el[j]);
        StoreLE16(&b[at + 2 * (size_t)n + 2 * j], nb[j]);
      }
    }
  }
  if (!e) e = ScnWriteLong(f, (int32_t)b.size());
  if (!e) e = ScnWriteBlock(f, (int32_t)b.size(), b.data());
  return e;
}

EngStatus ReadMeshBlock(FileRec* f, Mesh** out) {
  *out = nullptr;
  uint8_t h[kMeshHeaderSize];
  EngStatus e = ScnReadBlock(f, kMeshHeaderSize, kMeshHeaderSize, h);
  if (e) return e;
  const uint16_t nv = LoadLE16(h + 8), ne = LoadLE16(h + 24), nf = LoadLE16(h + 32);
  // The counts must fit in what is left of the stream before anything is
  // allocated for them.
  int64_t left = Remaining(f);
  if (left < 0 || (int64_t)nv * 12 + (int64_t)ne * 4 + 4 + (int64_t)nf * kFaceStoredSize > left)
    return kScnEndOfStream;
  Mesh* m = EngNewMesh(nv, ne, nf);
  if (!m) return kEngOutOfMemory;
  m->startCap = (int16_t)LoadLE16(h + 4);
  m->endCap = (int16_t)LoadLE16(h + 6);
  std::vector<uint8_t> b((size_t)nv * 12);
  e = ScnReadBlock(f, (int32_t)b.size(), (int32_t)b.size(), b.data());
  for (uint16_t i = 0; !e && i < nv; ++i)
    m->positions[i] = {LoadLEFloat(&b[12 * i]), LoadLEFloat(&b[12 * i + 4]), LoadLEFloat(&b[12 * i + 8])};
  b.assign((size_t)ne * 4, 0);
  if (!e) e = ScnReadBlock(f, (int32_t)b.size(), (int32_t)b.size(), b.data());
  for (uint16_t i = 0; !e && i < ne; ++i) {
    m->edges[i].v0 = LoadLE16(&b[4 * i]);
    m->edges[i].v1 = LoadLE16(&b[4 * i + 2]);
    m->edges[i].drawn = 0;
  }
  int32_t size = 0;
  if (!e) e = ScnReadLong(f, &size);
  if (!e) {
    left = Remaining(f);
    if (size < (int32_t)nf * kFaceStoredSize) e = kScnOutOfRange;
    else if (left < 0 || size > left) e = kScnEndOfStream;
  }
  if (!e) {
    b.assign((size_t)size, 0);
    e = ScnReadBlock(f, size, size, b.data());
  }
  size_t at = 0;
  for (uint16_t i = 0; !e && i < nf; ++i) {
    if (at + kFaceStoredSize > b.size()) {
      e = kScnOutOfRange;
      break;
    }
    const uint8_t* r = &b[at];
    const uint16_t n = LoadLE16(r + 2);
    MeshFace& face = m->faces[i];
    face.flags = (int16_t)LoadLE16(r);
    at += kFaceStoredSize;
    if (n > 4 && at + 4 * (size_t)n > b.size()) {
      e = kScnOutOfRange;
      break;
    }
    if (EngSetFaceEdgeCount(&face, n) != kEngOK) {
      e = kEngOutOfMemory;
      break;
    }
    face.edgeCount = n;
    uint16_t* el = EngFaceEdges(&face);
    uint16_t* nb = EngFaceNeighbours(&face);
    if (n <= 4) {
      for (uint16_t j = 0; j < n; ++j) {
        el[j] = LoadLE16(r + 4 + 2 * j);
        nb[j] = LoadLE16(r + 12 + 2 * j);
      }
      // Unused slots as stored, so the record writes back the same.
      for (uint16_t j = n; j < 4; ++j) {
        face.edgeList.local[j] = LoadLE16(r + 4 + 2 * j);
        face.neighbours.local[j] = LoadLE16(r + 12 + 2 * j);
      }
    } else {
      for (uint16_t j = 0; j < n; ++j) {
        el[j] = LoadLE16(&b[at + 2 * j]);
        nb[j] = LoadLE16(&b[at + 2 * (size_t)n + 2 * j]);
      }
      at += 4 * (size_t)n;
    }
  }
  // The block must hold exactly its faces and their long lists.
  if (!e && at != b.size()) e = kScnOutOfRange;
  if (!e && EngMeshCheck(m) != kEngOK) e = kScnOutOfRange;
  if (e) {
    EngDisposeMesh(&m);
    return e;
  }
  *out = m;
  return 0;
}

// --- Object records ---------------------------------------------------------------

int32_t AttachmentWord(const SceneObject* o) {
  if (EngIsOutlineType(o->type)) return ScnOutlineIndex((Outline)EngGetAttachment(o, kAttachOutline));
  if (o->type == kObjLight) return kLightStoredSize;
  if (o->type == kObjCamera) {
    const View3D* v = (const View3D*)EngGetAttachment(o, kAttachCamera);
    return v ? v->listIndex : -1;
  }
  return 0;
}

void PutObjectHead(const SceneObject* o, uint8_t out[kObjHeadStoredSize]) {
  std::memset(out, 0, kObjHeadStoredSize);
  StoreLE16(out + 0, (uint16_t)o->type);
  StoreLE32(out + 4, Mark(o->back));
  StoreLE32(out + 8, Mark(o->next));
  StoreLE32(out + 12, Mark(o->firstChild));
  StoreLE16(out + 16, (uint16_t)o->operandFlag);
  StoreLE16(out + 20, (uint16_t)o->booleanOp);
  StoreLE32(out + 24, Mark(o->operand[0]));
  StoreLE32(out + 28, Mark(o->operand[1]));
  const int n = o->name[0] > 31 ? 31 : o->name[0];
  out[32] = (uint8_t)n;
  std::memcpy(out + 33, o->name + 1, (size_t)n);
  PutLimits(out + 64, o->rotationLimits);
  PutLimits(out + 92, o->positionLimits);
  PutLimits(out + 120, o->scaleLimits);
  out[148] = o->flagsA;
  out[149] = o->flagsB;
  StoreLE16(out + 150, (uint16_t)o->clearedWord);
  StoreLE16(out + 152, (uint16_t)o->copiedWord);
  PutTransform(out + 156, o->transform);
  StoreLE16(out + 228, (uint16_t)o->shown);
  int32_t surface = 0;
  if (o->type != kObjLight && o->type != kObjCamera) surface = SrfIndexOf(o->surface);
  StoreLE32(out + 232, (uint32_t)surface);
  StoreLE32(out + 236, (uint32_t)o->number);
  StoreLE32(out + 240, Mark(o->keys));
  StoreLE32(out + 244, (uint32_t)o->spare);
  StoreLE32(out + 248, (uint32_t)AttachmentWord(o));
}

EngStatus WriteObjectEntry(FileRec* f, SceneObject* o) {
  uint8_t head[kObjHeadStoredSize];
  PutObjectHead(o, head);
  EngStatus e = ScnWriteBlock(f, kObjHeadStoredSize, head);
  if (!e && o->type == kObjLight) {
    LightBlock empty = {};
    const LightBlock* l = (const LightBlock*)EngGetAttachment(o, kAttachLight);
    uint8_t b[kLightStoredSize];
    EngWriteLightRecord(l ? l : &empty, b);
    StoreLE32(b + 0, 0);  // list and owner: rebuilt by linking
    StoreLE32(b + 8, 0);
    e = ScnWriteBlock(f, kLightStoredSize, b);
  } else if (!e && o->type == kObjMesh) {
    e = WriteMeshBlock(f, o->objectMesh);
  }
  if (!e) e = ScnWriteNoExtension(f);
  if (!e && o->keys) e = WriteKeys(f, o->keys);
  return e;
}

struct StoredLinks {
  bool next, child, operand[2];
};

// Reads one entry into a new object; *links says which relatives follow.
EngStatus ReadObjectEntry(FileRec* f, SceneObject** out, StoredLinks* links) {
  *out = nullptr;
  const int32_t* t = ScnGetSizeTable()->entry;
  const int32_t version = t[kSzVersion];
  uint8_t r[kObjHeadStoredSize];
  EngStatus e = ReadRecord(f, t[kSzObject], kObjHeadStoredSize, 156, r);
  if (e) return e;
  Ptr p = nullptr;
  if (NewPtrClear((int32_t)sizeof(SceneObject), &p) != noErr) return kEngOutOfMemory;
  SceneObject* o = (SceneObject*)p;
  o->type = kObjLight;  // no default surface is taken for the record
  EngInitObjectDefaults(o);
  o->type = (int16_t)LoadLE16(r + 0);
  links->next = LoadLE32(r + 8) != 0;
  links->child = LoadLE32(r + 12) != 0;
  o->operandFlag = (int16_t)LoadLE16(r + 16);
  o->booleanOp = (int16_t)LoadLE16(r + 20);
  links->operand[0] = LoadLE32(r + 24) != 0;
  links->operand[1] = LoadLE32(r + 28) != 0;
  const int n = r[32] > 31 ? 31 : r[32];
  o->name[0] = (unsigned char)n;
  std::memcpy(o->name + 1, r + 33, (size_t)n);
  GetLimits(r + 64, &o->rotationLimits);
  GetLimits(r + 92, &o->positionLimits);
  GetLimits(r + 120, &o->scaleLimits);
  o->flagsA = r[148];
  o->flagsB = r[149];
  if (version < 110) o->flagsB &= (uint8_t)~0x03;
  o->clearedWord = (int16_t)LoadLE16(r + 150);
  o->copiedWord = (int16_t)LoadLE16(r + 152);
  GetTransform(r + 156, &o->transform);
  o->shown = (int16_t)LoadLE16(r + 228);
  o->surface = nullptr;
  o->number = (int32_t)LoadLE32(r + 236);
  const bool hasKeys = LoadLE32(r + 240) != 0;
  o->spare = (int32_t)LoadLE32(r + 244);
  o->linkedKeys = 0;
  ObjectRefs refs = {(int32_t)LoadLE32(r + 232), (int32_t)LoadLE32(r + 248), (uint32_t)gKeyRefs.size()};
  float lightIntensity = 0.0f;
  if (o->type == kObjLight) {
    refs.attachment = 0;
    uint8_t b[kLightStoredSize];
    e = ScnReadBlock(f, t[kSzLight], kLightStoredSize, b);
    if (!e && version < 112) {
      StoreLE16(b + 64, 1);
      StoreLEFloat(b + 60, 1.0f);
    }
    LightBlock* l = e ? nullptr : EngNewLight(kLightPoint);
    if (!e && !l) e = kEngOutOfMemory;
    if (!e) {
      EngReadLightRecord(b, l);
      l->next = nullptr;
      l->owner = nullptr;
      lightIntensity = l->intensity;
      e = EngSetAttachment(o, kAttachLight, l);
      if (e) EngFreeLight(l);
    }
  } else if (o->type == kObjMesh) {
    refs.attachment = 0;
    Mesh* m = nullptr;
    e = ReadMeshBlock(f, &m);
    if (!e) {
      e = EngSetAttachment(o, kAttachMesh, m);
      if (e) EngDisposeMesh(&m);
    }
  } else if (o->type < kObjExtrude || o->type > kObjText ||
             (o->type >= kObjUnsupported9 && o->type <= kObjUnsupported11)) {
    refs.attachment = 0;  // a type this program does not support
  }
  gObjectRefs.Add(o, refs);
  if (!e) e = ScnSkipExtension(f);
  if (!e && hasKeys) e = ReadKeys(f, &o->keys, refs.surface, version < 103);
  if (!e && o->type == kObjLight && version < 260) {
    for (AnimKey k = o->keys; k; k = (*k)->next) (*k)->typeData.lightValues[3] = lightIntensity;
  }
  if (e) {
    ScnDisposeObjectTree(o);
    return e;
  }
  *out = o;
  return 0;
}

// Every object below and after `root`, owners before their relatives.
void CollectTree(SceneObject* root, std::vector<SceneObject*>* out) {
  std::vector<SceneObject*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    out->push_back(o);
    if (o->operand[1]) stack.push_back(o->operand[1]);
    if (o->operand[0]) stack.push_back(o->operand[0]);
    if (o->firstChild) stack.push_back(o->firstChild);
    if (o->next) stack.push_back(o->next);
  }
}

bool Ok(int32_t r) { return (r & 0xFFFF) == 1 && (r & ~0xFFFF) == 0; }

// Links one object; `place` is where its pending entry should be.
EngStatus LinkObject(SceneObject* o, size_t place, View3D* views, LightBlock** lights) {
  ObjectRefs refs = {-1, 0, 0};
  size_t keyPlace = SIZE_MAX;  // no entry: the keys' entries are looked up by address
  if (const ObjectRefs* found = gObjectRefs.Find(o, place)) {
    refs = *found;
    keyPlace = refs.firstKey;
  }
  const int16_t type = o->type;
  EngStatus e = 0;
  LightBlock* light = nullptr;
  if (type == kObjLight) {
    light = (LightBlock*)EngGetAttachment(o, kAttachLight);
    if (light) {
      light->owner = o;
      EngAppendLight(lights, light);
    }
  } else if (type == kObjCamera) {
    View3D* v = ScnFindViewByIndex(views, refs.attachment);
    if (!v) return kScnOutOfRange;
    v->camera = o;
    e = EngSetAttachment(o, kAttachCamera, v);
    if (e) return e;
  } else if (type == kObjMesh) {
    Mesh* m = (Mesh*)EngGetAttachment(o, kAttachMesh);
    if (m) {
      EngFreeAttachment(o);
      o->objectMesh = o->displayMesh = m;
      EngMeshFaceNormals(m);
      EngMeshSmoothFlags(m);
    }
  } else if (EngIsOutlineType(type)) {
    Outline ol = ScnOutlineAt(refs.attachment);
    if (!ol) return kScnOutOfRange;
    EngRetainOutline(ol);
    e = EngSetAttachment(o, kAttachOutline, ol);
    if (e) {
      EngReleaseOutline(ol);
      return e;
    }
    e = ScnAdaptOutlineProfile(type, ol);
    if (e) return e;
  }
  int32_t r = EngReinitObject(o);
  if (!Ok(r)) return (r & ~0xFFFF) ? r : kEngOutOfMemory;
  if (type == kObjMesh && o->objectMesh && !o->boxMesh) {
    // The mesh type's build (part of the re-set-up) gives the object the
    // box mesh of its mesh's bounds; a set-up that builds none leaves it to
    // be made here.  Making it before the re-set-up as well would make
    // every box twice.
    Box3 box;
    EngMeshBounds(o->objectMesh, &box);
    o->boxMesh = EngBuildBoxMesh(box.xMin, box.xMax, box.yMin, box.yMax, box.zMin, box.zMax);
  }
  if (type == kObjLight) {
    if (light && !EngNewLightSurface(light)) return kEngOutOfMemory;
    if (light && gItemLink) light->editorSwitch = 0;
  } else if (type == kObjCamera) {
    o->surface = EngScratchSurface();
  } else {
    e = ResolveSurface(refs.surface, &o->surface);
    if (e) return e;
  }
  for (AnimKey k = o->keys; k; k = (*k)->next, keyPlace += keyPlace != SIZE_MAX) {
    KeyRefs kr = {-1, 0};
    if (const KeyRefs* found = gKeyRefs.Find(k, keyPlace)) kr = *found;
    AnimKeyRecord* key = *k;
    if (type == kObjLight) key->surface = o->surface;
    else if (type == kObjCamera) key->surface = EngScratchSurface();
    else if (key->channels & kKeyNoSurface) key->surface = nullptr;
    else {
      e = ResolveSurface(kr.surface, &key->surface);
      if (e) return e;
    }
    if (EngIsOutlineType(key->objectType) && !key->typeData.outline) {
      Outline ol = ScnOutlineAt(kr.outline);
      if (!ol) return kScnOutOfRange;
      EngRetainOutline(ol);
      key->typeData.outline = ol;
      e = ScnAdaptOutlineProfile(key->objectType, ol);
      if (e) return e;
    }
    if (key->typeData.linkCount > 0 && !gItemLink) ++o->linkedKeys;
  }
  return 0;
}

}  // namespace

// --- Tree -----------------------------------------------------------------------

EngStatus ScnWriteObjectTree(FileRec* f, SceneObject* root) {
  std::vector<SceneObject*> order;
  CollectTree(root, &order);
  EngStatus e = 0;
  for (size_t i = 0; !e && i < order.size(); ++i) e = WriteObjectEntry(f, order[i]);
  return e;
}

EngStatus ScnReadObjectTree(FileRec* f, SceneObject** root) {
  const int32_t* t = ScnGetSizeTable()->entry;
  const bool counted = t[kSzVersion] > 108;
  int32_t read = 0;
  struct Slot {
    SceneObject** field;
    SceneObject* owner;
  };
  std::vector<Slot> stack;
  *root = nullptr;
  if (counted && t[kSzObject] > 0) {
    // Room for the stored numbers of every entry the stream can hold, so
    // that the tables do not grow entry after entry.
    int64_t entries = t[kSzObjectCount];
    const int64_t fit = Remaining(f) / t[kSzObject];
    if (entries > fit) entries = fit;
    if (entries > 0) {
      gObjectRefs.reserve(gObjectRefs.size() + (size_t)entries);
      gKeyRefs.reserve(gKeyRefs.size() + (size_t)entries);
    }
  }
  stack.push_back({root, nullptr});
  while (!stack.empty()) {
    Slot s = stack.back();
    stack.pop_back();
    // A stream that announces more entries than it counted is refused.
    if (counted && read >= t[kSzObjectCount]) return kScnOutOfRange;
    SceneObject* o = nullptr;
    StoredLinks links;
    EngStatus e = ReadObjectEntry(f, &o, &links);
    if (e) return e;
    ++read;
    *s.field = o;
    o->back = s.owner;
    if (links.operand[1]) stack.push_back({&o->operand[1], o});
    if (links.operand[0]) stack.push_back({&o->operand[0], o});
    if (links.child) stack.push_back({&o->firstChild, o});
    if (links.next) stack.push_back({&o->next, o});
  }
  return 0;
}

EngStatus ScnReadKeyList(FileRec* f, AnimKey* out) {
  *out = nullptr;
  return ReadKeys(f, out, 0, false);
}

void ScnObjectsByNumber(SceneObject* root, int32_t count, std::vector<SceneObject*>* out) {
  std::vector<SceneObject*> all;
  CollectTree(root, &all);
  if (count > (int32_t)all.size()) count = (int32_t)all.size();
  out->assign((size_t)(count > 0 ? count : 0), nullptr);
  for (SceneObject* o : all)
    if (o->number >= 1 && o->number <= count && !(*out)[(size_t)o->number - 1]) (*out)[(size_t)o->number - 1] = o;
}

void ScnClearPendingRefs() {
  gObjectRefs.clear();
  gKeyRefs.clear();
}

void ScnDisposeObjectTree(SceneObject* root) {
  std::vector<SceneObject*> all;
  CollectTree(root, &all);
  const bool pending = !gObjectRefs.empty() || !gKeyRefs.empty();
  const size_t base = pending && !all.empty() ? gObjectRefs.Base(all[0], all.size()) : 0;
  for (size_t i = 0; i < all.size(); ++i) {
    SceneObject* o = all[i];
    if (pending) {
      const ObjectRefs* refs = gObjectRefs.Find(o, base + i);
      size_t keyPlace = refs ? refs->firstKey : SIZE_MAX;
      for (AnimKey k = o->keys; k; k = (*k)->next, keyPlace += keyPlace != SIZE_MAX) gKeyRefs.Remove(k, keyPlace);
      gObjectRefs.Remove(o, base + i);
    }
    if (o->type == kObjMesh && o->attachment && o->attachment->data) {
      // A mesh not linked yet is still the attachment.
      Mesh* m = (Mesh*)o->attachment->data;
      if (m != o->objectMesh) EngDisposeMesh(&m);
      EngFreeAttachment(o);
    } else if (o->type == kObjCamera) {
      // The view belongs to the document's view list.
      if (o->attachment && o->attachment->data) ((View3D*)o->attachment->data)->camera = nullptr;
      EngFreeAttachment(o);
    } else if (o->type != kObjLight && !EngIsOutlineType(o->type)) {
      EngFreeAttachment(o);
    }
    o->next = o->firstChild = nullptr;
    o->operand[0] = o->operand[1] = nullptr;
  }
  for (SceneObject* o : all) EngDeleteObjectChain(o);
}

// --- Linking ---------------------------------------------------------------------

View3D* ScnFindViewByIndex(View3D* v, int32_t index) {
  for (; v; v = v->next)
    if (v->listIndex == index) return v;
  return nullptr;
}

EngStatus ScnLinkObjectTree(SceneObject* root, View3D* views, LightBlock** lights) {
  std::vector<SceneObject*> all;
  CollectTree(root, &all);
  const size_t base = all.empty() ? 0 : gObjectRefs.Base(all[0], all.size());
  // Relatives come after their owner in the list: linking it backwards
  // links every object after its relatives.
  for (size_t i = all.size(); i-- > 0;) {
    EngStatus e = LinkObject(all[i], base + i, views, lights);
    if (e) return e;
  }
  return 0;
}

EngStatus ScnLinkItemTree(SceneObject* root, View3D* views, LightBlock** lights, const Surface* merge,
                          int32_t mergeCount) {
  gMerge = merge;
  gMergeCount = mergeCount;
  gItemLink = true;
  EngStatus e = ScnLinkObjectTree(root, views, lights);
  gItemLink = false;
  gMerge = nullptr;
  gMergeCount = 0;
  return e;
}

EngStatus ScnLinkDocument(SceneDocRecord* doc) {
  EngStatus e = kEngBadArgument;
  if (doc) {
    doc->lights = nullptr;
    e = ScnLinkObjectTree(doc->sceneRoot, doc->views, &doc->lights);
  }
  ScnClearPendingRefs();
  ScnFreeOutlineTable();
  SrfFreeIndexTable();
  return e;
}

EngStatus ScnAdaptOutlineProfile(int16_t type, Outline o) {
  if (!o) return kEngBadArgument;
  int16_t kind = type == kObjExtrude ? kOutlineExtruded
               : type == kObjLathe   ? kOutlineLathe
               : type == kObjText    ? kOutlineText
                                     : kOutlineSkinned;
  (*o)->kind = kind;
  if ((kind == kOutlineExtruded || kind == kOutlineText) && ScnStreamVersion() < 250 &&
      (*o)->chains[kChainPlusX].pointCount == 4) {
    Contour straight[4] = {};
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i)
      ok = EngAddCornerPoint(&straight[i], 0.0f, 1.0f) && EngAddCornerPoint(&straight[i], 0.0f, -1.0f);
    if (!ok) {
      for (int i = 0; i < 4; ++i) EngFreeContourList(&straight[i]);
      return kEngOutOfMemory;
    }
    for (int i = 0; i < 4; ++i) {
      EngFreeContourList(&(*o)->chains[i]);
      (*o)->chains[i] = straight[i];
    }
  }
  return 0;
}

// --- Outline numbers ----------------------------------------------------------------

void ScnNumberOutlines(Outline o) {
  for (int32_t n = 0; o; o = (*o)->next) (*o)->index = n++;
}

int32_t ScnOutlineIndex(Outline o) { return o ? (*o)->index : 0; }

EngStatus ScnBuildOutlineTable(Outline first) {
  ScnFreeOutlineTable();
  int32_t count = EngCountOutlines(first);
  std::vector<Outline> table((size_t)count, nullptr);
  for (Outline o = first; o; o = (*o)->next) {
    const int32_t n = (*o)->index;
    if (n < 0 || n >= count) return kScnOutOfRange;
    table[(size_t)n] = o;
  }
  gOutlineTable.swap(table);
  gFirstOutline = gOutlineTable.empty() ? nullptr : gOutlineTable[0];
  if (!gFirstOutline) gFirstOutline = first;
  gHaveOutlineTable = true;
  return 0;
}

Outline ScnOutlineAt(int32_t number) {
  if (!gHaveOutlineTable) return nullptr;
  if (number < 0 || number >= (int32_t)gOutlineTable.size() || !gOutlineTable[(size_t)number])
    return gFirstOutline;
  return gOutlineTable[(size_t)number];
}

void ScnFreeOutlineTable() {
  gOutlineTable.clear();
  gFirstOutline = nullptr;
  gHaveOutlineTable = false;
}

void ScnWidenTransform(const uint8_t* old, int32_t stored, uint8_t* out, int32_t offset) {
  std::memset(out, 0, (size_t)stored + kOldTransformGrowth);
  if (stored <= offset) {
    if (stored > 0 && old) std::memcpy(out, old, (size_t)stored);
    return;
  }
  std::memcpy(out, old, (size_t)offset);
  float f[12] = {};
  for (int i = 0; i < 12; ++i)
    if (offset + 4 * i + 4 <= stored) f[i] = LoadLEFloat(old + offset + 4 * i);
  // Old order: size, centre offset, rotation, position.
  const float wide[18] = {f[0], f[1], f[2], f[3], f[4],  f[5],  1, 1, 1,
                          f[6], f[7], f[8], 1,    1,    1,     f[9], f[10], f[11]};
  // A record that ends inside its transform widens only as far as the
  // output reaches (stored + 24 bytes).
  for (int i = 0; i < 18; ++i)
    if (offset + 4 * i + 4 <= stored + kOldTransformGrowth) StoreLEFloat(out + offset + 4 * i, wide[i]);
  if (stored > offset + 48)
    std::memcpy(out + offset + 72, old + offset + 48, (size_t)(stored - offset - 48));
}
