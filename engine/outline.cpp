/*
 * Keeps outlines in a doubly linked global list, counts their holders, builds and caches their
 * meshes, and converts them to and from flat little-endian blocks. Creation yields an unlisted
 * outline with a count of 0, so listing and retaining are separate steps for the caller. Release,
 * purge and the error paths end in one disposal routine, which unlists before it frees. Storing
 * measures the chains first and then writes them in the same order; loading fills a temporary
 * outline and moves its record into the block's own handle only once everything has succeeded.
 */
#include "engine/outline.h"

#include <cstring>

#include "engine/extrude.h"
#include "engine/sweep.h"
#include "mac/lists.h"
#include "mac/memory.h"

EngOutlineHooks gEngOutlineHooks = {nullptr};

namespace {

Outline gOutlineList = nullptr;

Handle H(Outline o) { return (Handle)o; }

// Compares handles, not contents, by walking the list from its head, so the cost grows with the
// number of listed outlines.
bool Listed(Outline o) {
  for (Outline p = gOutlineList; p; p = (*p)->next)
    if (p == o) return true;
  return false;
}

void FreeChains(OutlineRecord* r) {
  for (int k = 0; k < kOutlineChains; ++k) EngFreeContourList(&r->chains[k]);
}

// Little-endian writing and reading of the stored block, field by field.
class BlockWriter {
 public:
  explicit BlockWriter(uint8_t* at) : at_(at) {}
  // Nothing here checks the space left: EngOutlineToBlock must have sized the block with
  // ChainBytes beforehand.
  void U16(uint32_t v) {
    at_[0] = (uint8_t)v;
    at_[1] = (uint8_t)(v >> 8);
    at_ += 2;
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }

 private:
  uint8_t* at_;
};

class BlockReader {
 public:
  BlockReader(const uint8_t* data, int32_t size) : data_(data), size_(size) {}
  // The read methods do no checking themselves, so a caller must ask here, or compare the block
  // size, before reading. The sum is 64-bit and cannot wrap for the counts used here.
  bool Has(int64_t bytes) const { return bytes >= 0 && pos_ + bytes <= size_; }
  uint16_t U16() {
    uint16_t v = (uint16_t)(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t U32() {
    // The low half is read in its own statement because the order of two calls within one
    // expression is not fixed.
    uint32_t lo = U16();
    return lo | ((uint32_t)U16() << 16);
  }
  float F32() {
    uint32_t v = U32();
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }

 private:
  const uint8_t* data_;
  int64_t size_;
  int64_t pos_ = 0;
};

// Must agree with what WriteChain emits. The head contour counts even when empty, so an outline
// without points takes 60 + 5 * 4 = 80 bytes. A chain of contours with 3 and 4 points takes (4 +
// 36) + (4 + 48) = 92.
int64_t ChainBytes(const Contour* chain) {
  int64_t bytes = 0;
  for (const Contour* c = chain; c; c = c->next)
    bytes += kOutlineEntryHeader + (int64_t)kOutlineStoredPoint * (c->pointCount > 0 ? c->pointCount : 0);
  return bytes;
}

void WriteChain(BlockWriter* w, const Contour* chain) {
  for (const Contour* c = chain; c; c = c->next) {
    const int count = c->pointCount > 0 ? c->pointCount : 0;
    // The low bit says that another contour follows and the bits above it hold the count: 5 points
    // with a successor give 11, and 5 points in the last contour give 10.
    w->U16(((uint32_t)count << 1) | (c->next ? 1u : 0u));
    w->U16(0);
    const ContourPoint* p = c->first;
    for (int i = 0; p && i < count; ++i, p = p->next) {
      w->F32(p->x);
      w->F32(p->y);
      w->U32((uint32_t)p->kind);
    }
  }
}

// Reads one flattened chain into the head; 0, 0x10000 for an entry that
// runs past the block, 0x50000 when memory runs out.  What was read stays
// in the chain for the caller to free.
EngStatus ReadChain(BlockReader* r, Contour* head) {
  // While this is null the entry goes into the head, which is embedded in the record; later
  // entries get allocated contours.
  Contour* tail = nullptr;
  for (;;) {
    if (!r->Has(kOutlineEntryHeader)) return kEngStoredOutOfRange;
    const uint16_t header = r->U16();
    r->U16();  // reserved
    const int count = header >> 1;
    // Checks the whole entry at once, which covers all the point reads below.
    if (!r->Has((int64_t)count * kOutlineStoredPoint)) return kEngStoredOutOfRange;
    Contour* c = head;
    if (tail) {
      c = EngNewContour();
      if (!c) return kEngOutOfMemory;
      // Linked before its points are read, so that a failure further on still leaves it reachable
      // for the caller to free.
      tail->next = c;
    }
    tail = c;
    for (int i = 0; i < count; ++i) {
      float x = r->F32();
      float y = r->F32();
      int32_t kind = (int32_t)r->U32();
      if (!EngAddContourPoint(c, x, y, kind)) return kEngOutOfMemory;
    }
    Contour* saved = c->next;
    c->next = nullptr;  // normals of this contour only
    EngContourNormals(c);
    c->next = saved;
    if (!(header & 1)) return kEngOK;
  }
}

}  // namespace

Outline EngGetOutlineList() { return gOutlineList; }

void EngSetOutlineList(Outline first) { gOutlineList = first; }

int32_t EngCountOutlines(Outline first) {
  int32_t n = 0;
  for (Outline p = first; p; p = (*p)->next) ++n;
  return n;
}

// Does not look whether the outline is already listed; EngEnsureOutlineListed is for callers that
// cannot be sure.
void EngAddOutline(Outline o) {
  if (o) TbDHListPush(&gOutlineList, H(o));
}

int EngEnsureOutlineListed(Outline o) {
  if (!o || Listed(o)) return 0;
  EngAddOutline(o);
  return 1;
}

void EngUnlistOutline(Outline o) {
  // Only an outline of this list is unlinked: one of another document's
  // list keeps its links, which belong to that list.
  if (o && Listed(o)) TbDHListRemove(&gOutlineList, H(o));
}

void EngRetainOutline(Outline o) {
  if (o) ++(*o)->refCount;
}

void EngReleaseOutline(Outline o) {
  // An outline that was never retained stays alive here; it goes through EngDisposeOutline or, if
  // listed, EngPurgeOutlines.
  if (!o || (*o)->refCount <= 0) return;
  if (--(*o)->refCount == 0) {
    EngUnlistOutline(o);
    EngDisposeOutline(o);
  }
}

void EngPurgeOutlines() {
  Outline o = gOutlineList;
  while (o) {
    // Fetched first, because disposal frees the record that holds the link.
    Outline next = (*o)->next;
    if ((*o)->refCount == 0) {
      EngUnlistOutline(o);
      EngDisposeOutline(o);
    }
    o = next;
  }
}

// Overwrites the pointers without freeing what they refer to, so it is meant for a record that
// owns nothing yet.
void EngInitOutline(OutlineRecord* r) {
  if (!r) return;
  r->next = r->prev = nullptr;
  r->index = 0;
  r->refCount = 0;
  r->kind = kOutlineSkinned;
  OlsBevelDefaults(&r->bevel);
  for (int32_t& w : r->reserved) w = 0;
  for (Contour& c : r->chains) EngClearContour(&c);
  r->cachedMesh = nullptr;
  r->chained = nullptr;
  r->sourceItem = nullptr;
}

EngStatus EngNewOutline(Outline* out) {
  if (!out) return kEngBadArgument;
  *out = nullptr;
  Handle h = nullptr;
  OSErr err = NewHandleClear((int32_t)sizeof(OutlineRecord), &h);
  if (err != noErr || !h) return err != noErr ? err : kEngOutOfMemory;
  EngInitOutline((OutlineRecord*)*h);
  *out = (Outline)h;
  return kEngOK;
}

void EngDisposeOutline(Outline o) {
  while (o) {
    OutlineRecord* r = *o;
    // The item is told while the outline is still listed and its record intact.
    if (r->sourceItem && gEngOutlineHooks.releaseSourceItem)
      gEngOutlineHooks.releaseSourceItem(r->sourceItem, o);
    EngUnlistOutline(o);
    // Fetched again through the handle, since the calls above may have moved the record.
    r = *o;
    FreeChains(r);
    EngDisposeMesh(&r->cachedMesh);
    // Saved before the handle goes; the loop then disposes of the chained outline in the same way,
    // whatever its count.
    Outline chained = r->chained;
    r->chained = nullptr;
    DisposeHandle(H(o));
    o = chained;
  }
}

EngStatus EngCopyOutline(Outline source, Outline* out) {
  if (!out) return kEngBadArgument;
  *out = nullptr;
  if (!source) return kEngBadArgument;
  Outline copy = nullptr;
  EngStatus err = EngNewOutline(&copy);
  if (err != kEngOK) return err;
  OutlineRecord* s = *source;
  OutlineRecord* d = *copy;
  d->kind = s->kind;
  d->bevel = s->bevel;
  d->sourceItem = s->sourceItem;
  for (int k = 0; k < kOutlineChains; ++k) {
    if (!EngCopyContourList(&s->chains[k], &d->chains[k])) {
      // With the item cleared, disposing of the partial copy does not call the release hook for
      // it.
      d->sourceItem = nullptr;  // the source keeps its item
      EngDisposeOutline(copy);
      return kEngOutOfMemory;
    }
  }
  *out = copy;
  return kEngOK;
}

void EngNormalizeOutlineOrientation(Outline o) {
  if (!o) return;
  OutlineRecord* r = *o;
  Contour* plusX = &r->chains[kChainPlusX];
  // Fewer than three points enclose no area, so the profiles are then left as they are.
  if (plusX->pointCount > 2) {
    int anyRight = 0;
    const ContourPoint* p = plusX->first;
    for (int i = 0; i < plusX->pointCount; ++i, p = p->next)
      if (p->x > 0.0f) anyRight = 1;
    const int wanted = anyRight ? 0 : 1;
    // The +x profile alone decides, and all four profiles are turned together so that their
    // directions stay in step.
    if (EngContourOrientation(plusX) != wanted)
      for (int k = kChainPlusX; k <= kChainMinusY; ++k) EngReverseContour(&r->chains[k]);
  }
  Contour* cross = &r->chains[kChainCross];
  if (cross->first && EngContourOrientation(cross) != 1) EngReverseContour(cross);
}

Mesh* EngGetOutlineMesh(Outline o) { return o ? (*o)->cachedMesh : nullptr; }

// The mesh held before is not disposed of; EngFreeOutlineMesh does that.
void EngSetOutlineMesh(Outline o, Mesh* mesh) {
  if (o) (*o)->cachedMesh = mesh;
}

void EngFreeOutlineMesh(Outline o) {
  if (o) EngDisposeMesh(&(*o)->cachedMesh);
}

// A cached mesh is returned without looking at the kind or the chains, so after changing either,
// free the mesh first. The outline keeps ownership of the mesh handed out.
EngStatus EngBuildOutlineMesh(Outline o, Mesh** out) {
  if (out) *out = nullptr;
  if (!o) return kEngBadArgument;
  OutlineRecord* r = *o;
  if (!r->cachedMesh) {
    Contour* c = r->chains;
    Mesh* m = nullptr;
    switch (r->kind) {
      case kOutlineExtruded:
      case kOutlineText:
        m = EngExtrudeBevelMesh(&c[kChainCross], &c[kChainPlusX]);
        break;
      case kOutlineSkinned:
      case kOutlineLathe:
        m = EngBuildSweptMesh(&c[kChainPlusX], &c[kChainMinusX], &c[kChainPlusY], &c[kChainMinusY],
                              &c[kChainCross], 0, 0);
        break;
      default:
        return kEngUnknownKind;
    }
    if (!m) return kEngOutOfMemory;
    (*o)->cachedMesh = m;
  }
  if (out) *out = (*o)->cachedMesh;
  return kEngOK;
}

EngStatus EngOutlineToBlock(Outline o, int32_t* size, Handle* out) {
  if (out) *out = nullptr;
  if (size) *size = 0;
  if (!o || !out) return kEngBadArgument;
  const OutlineRecord* r = *o;
  int64_t bytes = kOutlineHeaderSize;
  for (int k = 0; k < kOutlineChains; ++k) bytes += ChainBytes(&r->chains[k]);
  if (bytes > 0x7FFFFFFF) return kEngOutOfMemory;
  Handle h = nullptr;
  OSErr err = NewHandle((int32_t)bytes, &h);
  if (err != noErr || !h) return err != noErr ? err : kEngOutOfMemory;
  // The allocation may have moved the record, so the pointer is taken afresh.
  r = *o;
  BlockWriter w((uint8_t*)*h);
  // The list links are meaningless outside memory: only whether they are
  // set is written (0 for none, 1 otherwise).
  w.U32(r->next ? 1 : 0);
  w.U32(r->prev ? 1 : 0);
  w.U32((uint32_t)r->index);
  w.U16((uint16_t)r->refCount);
  w.U16((uint16_t)r->kind);
  w.U16((uint16_t)r->bevel.kind);
  w.U16((uint16_t)r->bevel.bothSides);
  w.F32(r->bevel.width);
  w.F32(r->bevel.depth);
  for (int32_t word : r->reserved) w.U32((uint32_t)word);
  for (int k = 0; k < kOutlineChains; ++k) WriteChain(&w, &r->chains[k]);
  *out = h;
  if (size) *size = (int32_t)bytes;
  return kEngOK;
}

EngStatus EngOutlineFromBlock(Handle block, int16_t oldForm) {
  if (!block || !*block) return kEngBadArgument;
  const int32_t size = TbHandleSize(block);
  const int32_t headerSize = oldForm ? kOutlineOldHeaderSize : kOutlineHeaderSize;
  // Covers the fixed header reads below: 16 bytes up to the kind, and in the newer form 12 for the
  // bevel and 32 for the reserved words, 60 in all.
  if (size < headerSize) return kEngStoredOutOfRange;
  Outline o = nullptr;
  EngStatus err = EngNewOutline(&o);
  if (err != kEngOK) return kEngOutOfMemory;

  BlockReader rd((const uint8_t*)*block, size);
  OutlineRecord* r = *o;
  rd.U32();  // next and prev: marks only
  rd.U32();
  r->index = (int32_t)rd.U32();
  r->refCount = (int16_t)rd.U16();
  r->kind = (int16_t)rd.U16();
  // The old form has no bevel or reserved words, so the defaults set by EngNewOutline remain.
  if (!oldForm) {
    r->bevel.kind = (int16_t)rd.U16();
    r->bevel.bothSides = (int16_t)rd.U16();
    r->bevel.width = rd.F32();
    r->bevel.depth = rd.F32();
    for (int32_t& word : r->reserved) word = (int32_t)rd.U32();
  }
  for (int k = 0; k < kOutlineChains && err == kEngOK; ++k) err = ReadChain(&rd, &r->chains[k]);
  // Resized only after the last read, since shrinking would cut off stored points and growing may
  // move the bytes the reader points to.
  if (err == kEngOK && SetHandleSize(block, (int32_t)sizeof(OutlineRecord)) != noErr) err = kEngOutOfMemory;
  if (err != kEngOK) {
    EngDisposeOutline(o);
    return err;
  }
  r = *o;
  // The stored count is dropped: holders from the time of saving do not hold this outline.
  r->refCount = 0;
  r->sourceItem = nullptr;
  BlockMove(*o, *block, (int32_t)sizeof(OutlineRecord));
  // Only the handle is freed; EngDisposeOutline would also free the chains that the moved record
  // now points to.
  DisposeHandle(H(o));  // the chains now belong to the record in the block's handle
  return kEngOK;
}
