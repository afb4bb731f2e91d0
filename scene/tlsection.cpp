// The time-line section of the scene stream.
#include "scene/tlsection.h"

#include <cstring>

#include "engine/tree.h"
#include "mac/memory.h"
#include "platform/base/byteorder.h"
#include "scene/stream.h"

EngStatus TlWriteSection(FileRec* file, const TlObjectEntry* entries, int32_t count) {
  // Bad arguments become an empty list, so the count word is still written and TlReadSection finds
  // a section to read.
  if (count < 0 || (count > 0 && !entries)) count = 0;
  OSErr e = ScnWriteLong(file, count);
  uint8_t b[kTlEntryStoredSize];
  for (int32_t i = 0; !e && i < count; ++i) {
    const TlObjectEntry& t = entries[i];
    std::memset(b, 0, sizeof b);
    StoreLE32(b + 0, (uint32_t)EngObjectNumber(t.object));
    StoreLE32(b + 4, t.collapsed);
    StoreLE32(b + 8, t.hidden);
    // The span byte. What the stores around it leave out stays zero from the memset: bytes 12 to
    // 15, 17 to 19 and 24 to 35.
    b[16] = 1;
    StoreLE32(b + 20, t.depth);
    e = ScnWriteBlock(file, kTlEntryStoredSize, b);
  }
  return e;
}

EngStatus TlReadSection(FileRec* file, SceneObject* root, SceneObject* const* objects,
                        int32_t objectCount, TlObjectEntry** out, int32_t* outCount) {
  *out = nullptr;
  *outCount = 0;
  uint8_t cb[4];
  OSErr e = ScnReadBlock(file, 4, 4, cb);
  if (e) return e;
  const uint32_t n = LoadLE32(cb);
  // Each entry takes 36 bytes of the stream: a count beyond what is left
  // cannot be real and must not size an allocation.
  const int64_t left = ScnRemaining(file);
  if (left < 0) return kScnEndOfStream;
  // With 100 bytes left, 100 / 36 allows 2 entries, so a count of 3 is refused before anything is
  // allocated.
  if (n > (uint64_t)left / kTlEntryStoredSize) return n ? kScnEndOfStream : 0;
  if (n == 0) return kEngOK;
  Ptr p = nullptr;
  // The clearing leaves the reserved fields at zero, since the loop below sets none of them.
  if (NewPtrClear((int32_t)(n * sizeof(TlObjectEntry)), &p) != noErr) return kEngOutOfMemory;
  TlObjectEntry* list = (TlObjectEntry*)p;
  int32_t kept = 0;
  uint8_t b[kTlEntryStoredSize];
  for (uint32_t i = 0; i < n; ++i) {
    e = ScnReadBlock(file, kTlEntryStoredSize, kTlEntryStoredSize, b);
    if (e) {
      DisposePtr(p);
      return e;
    }
    const int32_t number = (int32_t)LoadLE32(b + 0);
    SceneObject* o = nullptr;
    if (objects) {
      if (number >= 1 && number <= objectCount) o = objects[number - 1];
    } else if (number >= 1 && root) {
      o = EngObjectByNumber(number, root);
    }
    if (!o) continue;  // names nothing: dropped
    // kept moves only for an entry that names an object, so the list has no gaps: if the second of
    // three is dropped, the third lands in list[1].
    TlObjectEntry& t = list[kept++];
    t.object = o;
    t.collapsed = LoadLE32(b + 4);
    t.hidden = LoadLE32(b + 8);
    t.span = 1;  // the reserved fields as on creation
    t.depth = LoadLE32(b + 20);
  }
  // The caller sees null and 0, the same as for a stored count of 0.
  if (kept == 0) {
    DisposePtr(p);
    return kEngOK;
  }
  *out = list;
  *outCount = kept;
  return kEngOK;
}

void TlFreeEntries(TlObjectEntry* entries) {
  if (entries) DisposePtr((Ptr)entries);
}
