// List manager: lists and property lists in one handle block each.
//
// Every operation locks the block, checks the few header fields it relies on
// (so that a block scribbled over through a locked pointer is refused rather
// than followed), works in place and resizes the block to its exact used size.
// A block grows before bytes move up and shrinks after they moved down; a
// shrink never moves the block, so it cannot fail.
#include "suite/runtime/listman.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/byteorder.h"
#include "suite/runtime/errbox.h"

namespace {

constexpr char kModule[] = "listman.cpp";
// Blocks stay below 2 GB so that every size and offset fits a LONG result.
constexpr uint64_t kMaxBlock = 0x7FFFFFFFu;

#define LM_REPORT(error) RtErrorBox(error, kModule, __LINE__, nullptr, FALSE)

uint32_t Rd(const uint8_t* p) { return LoadLE32(p); }

void Wr(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// A locked list or property list and its header fields.
struct Block {
  HmHandle h = 0;
  uint8_t* p = nullptr;
  bool prop = false;
  uint32_t used = 0, count = 0, table = 0, ids = 0;

  uint32_t E(uint32_t i) const { return Rd(p + table + 4 * i); }
  void SetE(uint32_t i, uint32_t v) { Wr(p + table + 4 * i, v); }
  uint32_t TableEnd() const { return table + 4 * (count + 1); }
  // The spare word between the offset table and the data of a list (0 or 4).
  uint32_t Spare() const { return E(0) - TableEnd(); }
  uint32_t Id(uint32_t i) const { return Rd(p + ids + 4 * (count - 1 - i)); }
  void Store() {
    Wr(p, used);
    Wr(p + 4, count);
    Wr(p + 8, table);
    if (prop) Wr(p + 12, ids);
  }
};

// Reads and checks the header of a block of known (or, for a block passed in
// locked, assumed) size.
bool ReadHeader(uint8_t* p, uint64_t size, bool prop, Block* b) {
  if (size < (prop ? 20u : 16u)) return false;
  b->p = p;
  b->prop = prop;
  b->used = Rd(p);
  b->count = Rd(p + 4);
  b->table = Rd(p + 8);
  if (b->used != size || b->count >= kMaxBlock / 4) return false;
  uint64_t tableEnd = uint64_t(b->table) + 4 * (uint64_t(b->count) + 1);
  if (b->table < (prop ? 16u : 12u) || tableEnd > b->used) return false;
  uint32_t e0 = b->E(0);
  if (prop) {
    b->ids = Rd(p + 12);
    if (b->ids != tableEnd || tableEnd + 4 * uint64_t(b->count) != e0) return false;
  } else if (e0 < tableEnd || e0 > tableEnd + 4) {
    return false;
  }
  return e0 <= b->used && b->E(b->count) == b->used;
}

// Locks a list; reports 1001 when it cannot, 5001 when its header is broken.
bool Open(HmHandle h, bool prop, Block* b, int line) {
  uint8_t* p = static_cast<uint8_t*>(HmLock(h, 2));
  if (!p) {
    RtErrorBox(1001, kModule, line, nullptr, FALSE);
    return false;
  }
  if (!ReadHeader(p, HmGetSize(h), prop, b)) {
    RtErrorBox(5001, kModule, line, nullptr, FALSE);
    return false;
  }
  b->h = h;
  return true;
}

#define LM_OPEN(h, b) Open(h, false, b, __LINE__)
#define LM_OPEN_PROPS(h, b) Open(h, true, b, __LINE__)

// Start and length of element i, checked against its neighbours.
bool Span(const Block& b, uint32_t i, uint32_t* start, uint32_t* length) {
  uint32_t s = b.E(i), e = b.E(i + 1);
  if (s < b.E(0) || s > e || e > b.used) return false;
  *start = s;
  *length = e - s;
  return true;
}

// Resizes the block to newSize bytes; 1002 when that fails.
bool Resize(Block* b, uint64_t newSize, int line) {
  if (newSize == HmGetSize(b->h)) return true;
  if (newSize > kMaxBlock || !HmReAlloc(b->h, DWORD(newSize), 0)) {
    RtErrorBox(1002, kModule, line, nullptr, FALSE);
    return false;
  }
  b->p = static_cast<uint8_t*>(HmLock(b->h, 2));
  return true;
}

void Fill(uint8_t* to, const void* data, uint32_t n) {
  if (data) std::memcpy(to, data, n);
  else std::memset(to, 0, n);
}

// --- List changes -----------------------------------------------------------

// Inserts n bytes as element i (0 <= i <= count).  The spare word, when
// there is one, takes the new table entry; otherwise the table grows by one
// word and all data move up by 4.
bool InsertCore(Block* b, uint32_t i, const void* data, uint32_t n, int line) {
  uint32_t c = b->count, g = b->Spare() ? 0 : 4;
  uint32_t e0 = b->E(0), ei = b->E(i), used = b->used;
  if (ei < e0 || ei > used) return RtErrorBox(5001, kModule, line, nullptr, FALSE), false;
  if (!Resize(b, uint64_t(used) + n + g, line)) return false;
  uint8_t* p = b->p;
  std::memmove(p + ei + g + n, p + ei, used - ei);
  if (g && ei > e0) std::memmove(p + e0 + g, p + e0, ei - e0);
  for (uint32_t j = c + 1; j-- > i;) b->SetE(j + 1, b->E(j) + g + n);
  if (g)
    for (uint32_t j = 0; j < i; ++j) b->SetE(j, b->E(j) + g);
  b->SetE(i, ei + g);
  Fill(p + ei + g, data, n);
  b->count = c + 1;
  b->used = used + n + g;
  b->Store();
  return true;
}

// Takes element i out.  Its table entry leaves a spare word when there was
// none; with one already there, the data move down by 4 as well.
void RemoveCore(Block* b, uint32_t i, void* out, LONG outSize) {
  uint32_t c = b->count, sp = b->Spare();
  uint32_t e0 = b->E(0), ei = b->E(i), ei1 = b->E(i + 1), used = b->used, len = ei1 - ei;
  if (out && outSize > 0) std::memcpy(out, b->p + ei, std::min<uint32_t>(len, uint32_t(outSize)));
  for (uint32_t j = 0; j < i; ++j) b->SetE(j, b->E(j) - sp);
  for (uint32_t j = i; j < c; ++j) b->SetE(j, b->E(j + 1) - len - sp);
  if (sp && ei > e0) std::memmove(b->p + e0 - sp, b->p + e0, ei - e0);
  std::memmove(b->p + ei - sp, b->p + ei1, used - ei1);
  b->count = c - 1;
  b->used = used - len - sp;
  b->Store();
  Resize(b, b->used, __LINE__);
}

// Gives element i (start s, length len) n bytes in place; the table keeps
// its size.  Null data leave the kept bytes as they are.
bool ResizeElementCore(Block* b, uint32_t i, uint32_t s, uint32_t len, const void* data, uint32_t n, int line) {
  uint32_t c = b->count, used = b->used, end = s + len;
  int64_t delta = int64_t(n) - int64_t(len);
  if (delta > 0 && !Resize(b, used + uint64_t(delta), line)) return false;
  uint8_t* p = b->p;
  std::memmove(p + int64_t(end) + delta, p + end, used - end);
  for (uint32_t j = i + 1; j <= c; ++j) b->SetE(j, uint32_t(int64_t(b->E(j)) + delta));
  if (data) std::memcpy(p + s, data, n);
  else if (n > len) std::memset(p + end, 0, n - len);
  b->used = uint32_t(int64_t(used) + delta);
  b->Store();
  if (delta < 0) Resize(b, b->used, line);
  return true;
}

// Takes the spare word out: the data move down by 4.
void DropSpare(Block* b) {
  if (!b->Spare()) return;
  uint32_t e0 = b->E(0);
  for (uint32_t j = 0; j <= b->count; ++j) b->SetE(j, b->E(j) - 4);
  std::memmove(b->p + e0 - 4, b->p + e0, b->used - e0);
  b->used -= 4;
  b->Store();
  Resize(b, b->used, __LINE__);
}

// Sets element k at or past the end: elements count to k - 1 are added empty.
bool SetPastEndCore(Block* b, uint32_t k, const void* data, uint32_t n, int line) {
  uint32_t c = b->count, e0 = b->E(0), end = b->used;
  uint64_t g = 4 * (uint64_t(k) - c + 1) - b->Spare();
  if (!Resize(b, uint64_t(end) + g + n, line)) return false;
  uint8_t* p = b->p;
  std::memmove(p + e0 + g, p + e0, end - e0);
  for (uint32_t j = 0; j <= c; ++j) b->SetE(j, b->E(j) + uint32_t(g));
  for (uint32_t j = c + 1; j <= k; ++j) b->SetE(j, end + uint32_t(g));
  b->SetE(k + 1, end + uint32_t(g) + n);
  Fill(p + end + g, data, n);
  b->count = k + 1;
  b->used = end + uint32_t(g) + n;
  b->Store();
  return true;
}

// --- Property changes -------------------------------------------------------

// Inserts a property of n bytes before property i: one offset entry and one
// id more (8 bytes) plus the data.
bool PropInsertCore(Block* b, uint32_t i, DWORD id, const void* data, uint32_t n, int line) {
  uint32_t c = b->count, e0 = b->E(0), ei = b->E(i), used = b->used, ids = b->ids;
  if (ei < e0 || ei > used) return RtErrorBox(5001, kModule, line, nullptr, FALSE), false;
  if (!Resize(b, uint64_t(used) + n + 8, line)) return false;
  uint8_t* p = b->p;
  std::memmove(p + ei + 8 + n, p + ei, used - ei);
  std::memmove(p + e0 + 8, p + e0, ei - e0);
  // Ids of properties 0 to i - 1 (the top i words) move up by 8, the others
  // by 4; the new id goes between them.
  std::memmove(p + ids + 4 * (c - i) + 8, p + ids + 4 * (c - i), 4 * i);
  std::memmove(p + ids + 4, p + ids, 4 * (c - i));
  Wr(p + ids + 4 + 4 * (c - i), id);
  for (uint32_t j = c + 1; j-- > i;) b->SetE(j + 1, b->E(j) + 8 + n);
  for (uint32_t j = 0; j < i; ++j) b->SetE(j, b->E(j) + 8);
  b->SetE(i, ei + 8);
  Fill(p + ei + 8, data, n);
  b->count = c + 1;
  b->ids = ids + 4;
  b->used = used + n + 8;
  b->Store();
  return true;
}

void PropDeleteCore(Block* b, uint32_t i) {
  uint32_t c = b->count, e0 = b->E(0), ei = b->E(i), ei1 = b->E(i + 1), used = b->used, ids = b->ids;
  uint32_t len = ei1 - ei;
  uint8_t* p = b->p;
  for (uint32_t j = 0; j < i; ++j) b->SetE(j, b->E(j) - 8);
  for (uint32_t j = i; j < c; ++j) b->SetE(j, b->E(j + 1) - len - 8);
  // The new offset table ends where the old last entry stood; the ids below
  // property i's move down by 4, those above it by 8.
  std::memmove(p + ids - 4, p + ids, 4 * (c - 1 - i));
  std::memmove(p + ids - 4 + 4 * (c - 1 - i), p + ids + 4 * (c - i), 4 * i);
  std::memmove(p + e0 - 8, p + e0, ei - e0);
  std::memmove(p + ei - 8, p + ei1, used - ei1);
  b->count = c - 1;
  b->ids = ids - 4;
  b->used = used - len - 8;
  b->Store();
  Resize(b, b->used, __LINE__);
}

// Finds id: true with its index, or false with the index it would take.
bool PropFind(const Block& b, DWORD id, uint32_t* index) {
  uint32_t i = 0;
  for (; i < b.count; ++i) {
    DWORD cur = b.Id(i);
    if (cur == id) {
      *index = i;
      return true;
    }
    if (cur < id) break;
  }
  *index = i;
  return false;
}

// The kept copy of LmSubGetCopy and the handle-memory generation it belongs to.
HmHandle g_subCopy = 0;
DWORD g_subCopyGeneration = 0;

}  // namespace

// --- Lists ------------------------------------------------------------------

LmList LmCreateList() { return LmCreateListWithHeader(12); }

LmList LmCreateListWithHeader(LONG tableOffset) {
  if (tableOffset < 12 || uint64_t(tableOffset) + 4 > kMaxBlock) return LM_REPORT(5002), 0;
  HmHandle h = HmAlloc(1, 0, DWORD(tableOffset) + 4);
  if (!h) return LM_REPORT(1000), 0;
  uint8_t* p = static_cast<uint8_t*>(HmLock(h, 2));
  if (!p) {
    LM_REPORT(1001);
    HmFree(h);
    return 0;
  }
  Block b;
  b.p = p;
  b.used = DWORD(tableOffset) + 4;
  b.table = DWORD(tableOffset);
  b.Store();
  b.SetE(0, b.used);
  HmUnlock(h);
  return h;
}

void LmDestroyList(LmList list) {
  if (list) HmFree(list);
}

HmHandle LmDuplicate(HmHandle list) {
  if (!HmLock(list, 2)) return LM_REPORT(1001), 0;
  HmHandle copy = HmDuplicate(1, list);
  if (!copy) LM_REPORT(1000);
  HmUnlock(list);
  return copy;
}

LONG LmGetCount(LmList list) {
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  return LONG(b.count);
}

LONG LmAppend(LmList list, const void* data, LONG length) {
  if (length == 0) return -1;
  if (length < 0 || !data) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN(list, &b) || !InsertCore(&b, b.count, data, uint32_t(length), __LINE__)) return -1;
  return LONG(b.count);
}

LONG LmInsertFirst(LmList list, const void* data, LONG length) { return LmInsertAt(list, 0, data, length); }

LONG LmInsertAt(LmList list, LONG index, const void* data, LONG length) {
  if (length == 0 || index < 0) return -1;
  if (length < 0 || !data) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  uint32_t i = std::min<uint32_t>(uint32_t(index), b.count);
  if (!InsertCore(&b, i, data, uint32_t(length), __LINE__)) return -1;
  return LONG(b.count);
}

LONG LmInsertAtOrEmpty(LmList list, LONG index, const void* data, LONG length) {
  if (index < 0 || length < 0) return -1;
  if (length > 0 && !data) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  uint32_t i = std::min<uint32_t>(uint32_t(index), b.count);
  return InsertCore(&b, i, data, uint32_t(length), __LINE__) ? 0 : -1;
}

LONG LmSetItem(LmList list, LONG index, const void* data, LONG length) {
  if (length == 0 || index < 0) return -1;
  if (length < 0 || !data) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  if (uint32_t(index) >= b.count) return SetPastEndCore(&b, uint32_t(index), data, uint32_t(length), __LINE__) ? 0 : -1;
  uint32_t s, len;
  if (!Span(b, uint32_t(index), &s, &len)) return LM_REPORT(5001), -1;
  return ResizeElementCore(&b, uint32_t(index), s, len, data, uint32_t(length), __LINE__) ? 0 : -1;
}

LONG LmReplaceAt(LmList list, LONG index, const void* data, LONG length) {
  if (length < 0 || (length > 0 && !data)) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  if (index < 0 || uint32_t(index) >= b.count) return LM_REPORT(5002), -1;
  uint32_t s, len;
  if (!Span(b, uint32_t(index), &s, &len)) return LM_REPORT(5001), -1;
  if (len == uint32_t(length)) {
    if (length) std::memmove(b.p + s, data, len);
    return LONG(b.count);
  }
  // The same layout as taking the element out and putting the new one in:
  // the element changes size and no spare word is left.
  if (!ResizeElementCore(&b, uint32_t(index), s, len, data, uint32_t(length), __LINE__)) return -1;
  DropSpare(&b);
  return LONG(b.count);
}

LONG LmAddToFirstEmpty(LmList list, const void* data, LONG length) {
  if (!list) return LM_REPORT(5002), -1;
  if (length == 0) return 0;
  if (length < 0 || !data) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  for (uint32_t i = 0; i < b.count; ++i) {
    uint32_t s, len;
    if (!Span(b, i, &s, &len)) return LM_REPORT(5001), -1;
    if (len == 0) return ResizeElementCore(&b, i, s, 0, data, uint32_t(length), __LINE__) ? LONG(i) : -1;
  }
  uint32_t at = b.count;
  return InsertCore(&b, at, data, uint32_t(length), __LINE__) ? LONG(at) : -1;
}

LONG LmGetItem(LmList list, LONG index, void* buffer, LONG size) {
  if (!list) return LM_REPORT(5002), -1;
  if (size == 0) return 0;
  if (!buffer || size < 0) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  uint32_t s, len;
  if (index < 0 || uint32_t(index) >= b.count || !Span(b, uint32_t(index), &s, &len) || len == 0) return -1;
  uint32_t n = std::min<uint32_t>(len, uint32_t(size));
  std::memcpy(buffer, b.p + s, n);
  return LONG(n);
}

LONG LmGetLast(LmList list, void* buffer, LONG size) {
  if (!list || size < 0 || (!buffer && size > 0)) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  uint32_t s, len;
  if (b.count == 0 || !Span(b, b.count - 1, &s, &len) || len == 0) return LM_REPORT(5003), -1;
  uint32_t n = std::min<uint32_t>(len, uint32_t(size));
  if (n) std::memcpy(buffer, b.p + s, n);
  return LONG(n);
}

LONG LmGetItemSize(LmList list, LONG index) {
  if (!list) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  uint32_t s, len;
  if (index < 0 || uint32_t(index) >= b.count || !Span(b, uint32_t(index), &s, &len)) return -1;
  return LONG(len);
}

BOOL LmItemHasData(LmList list, LONG index) {
  if (!list) return LM_REPORT(5002), 0;
  Block b;
  if (!LM_OPEN(list, &b)) return 0;
  uint32_t s, len;
  if (index < 0 || uint32_t(index) >= b.count || !Span(b, uint32_t(index), &s, &len)) return 0;
  return len != 0;
}

LONG LmRemoveFirst(LmList list, void* buffer, LONG size) {
  Block b;
  if (!LM_OPEN(list, &b) || b.count == 0) return -1;
  return LmRemoveAt(list, 0, buffer, size);
}

LONG LmRemoveLast(LmList list, void* buffer, LONG size) {
  Block b;
  if (!LM_OPEN(list, &b) || b.count == 0) return -1;
  return LmRemoveAt(list, LONG(b.count - 1), buffer, size);
}

LONG LmRemoveAt(LmList list, LONG index, void* buffer, LONG size) {
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  uint32_t s, len;
  if (index < 0 || uint32_t(index) >= b.count) return LM_REPORT(5002), -1;
  if (!Span(b, uint32_t(index), &s, &len)) return LM_REPORT(5001), -1;
  RemoveCore(&b, uint32_t(index), buffer, size);
  return LONG(b.count);
}

LONG LmDeleteAt(LmList list, LONG index) { return LmRemoveAt(list, index, nullptr, 0); }

LONG LmClearItem(LmList list, LONG index, void* buffer, LONG size) {
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  uint32_t s, len;
  if (index < 0 || uint32_t(index) >= b.count) return LM_REPORT(5002), -1;
  if (!Span(b, uint32_t(index), &s, &len)) return LM_REPORT(5001), -1;
  if (buffer && size > 0) std::memcpy(buffer, b.p + s, std::min<uint32_t>(len, uint32_t(size)));
  ResizeElementCore(&b, uint32_t(index), s, len, nullptr, 0, __LINE__);
  return LONG(b.count);
}

LONG LmFindBytes(LmList list, LONG first, const void* record, LONG recordSize, LONG offset, LONG length) {
  if (!record || recordSize <= 0 || offset < 0 || length < 0 || first < 0) return -1;
  if (int64_t(recordSize) < int64_t(offset) + length) return -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  const uint8_t* rec = static_cast<const uint8_t*>(record);
  for (uint32_t i = uint32_t(first); i < b.count; ++i) {
    uint32_t s, len;
    if (!Span(b, i, &s, &len)) return LM_REPORT(5001), -1;
    if (int64_t(len) >= int64_t(offset) + length && std::memcmp(b.p + s + offset, rec + offset, size_t(length)) == 0)
      return LONG(i);
  }
  return -1;
}

LONG LmFindExact(LmList list, LONG first, const void* data, LONG size) {
  if (!data || size <= 0 || first < 0) return -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  for (uint32_t i = uint32_t(first); i < b.count; ++i) {
    uint32_t s, len;
    if (!Span(b, i, &s, &len)) return LM_REPORT(5001), -1;
    if (len == uint32_t(size) && std::memcmp(b.p + s, data, len) == 0) return LONG(i);
  }
  return -1;
}

LONG LmClearUnlisted(LmList list, LmList indexList) {
  std::vector<uint32_t> keep;
  {
    Block x;
    if (!LM_OPEN(indexList, &x)) return -1;
    for (uint32_t i = 0; i < x.count; ++i) {
      uint32_t s, len;
      if (!Span(x, i, &s, &len)) return LM_REPORT(5001), -1;
      if (len >= 4) keep.push_back(Rd(x.p + s));
    }
  }
  std::sort(keep.begin(), keep.end());
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  for (uint32_t i = 0; i < b.count; ++i) {
    uint32_t s, len;
    if (!Span(b, i, &s, &len)) return LM_REPORT(5001), -1;
    if (len && !std::binary_search(keep.begin(), keep.end(), i))
      ResizeElementCore(&b, i, s, len, nullptr, 0, __LINE__);
  }
  return LONG(b.count);
}

LONG LmEnumerate(LmList list, LmEnumProc callback, LPARAM user) {
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  for (uint32_t i = 0; callback && i < b.count; ++i) {
    uint32_t s, len;
    if (!Span(b, i, &s, &len)) return LM_REPORT(5001), -1;
    if (len && !callback(b.p + s, LONG(len), LONG(i), user)) return LONG(i);
  }
  return LONG(b.count);
}

void* LmItemAddress(void* lockedList, LONG index, LONG* length) {
  if (length) *length = 0;
  Block b;
  uint32_t s, len;
  if (!lockedList || !ReadHeader(static_cast<uint8_t*>(lockedList), Rd(static_cast<uint8_t*>(lockedList)), false, &b) ||
      index < 0 || uint32_t(index) >= b.count || !Span(b, uint32_t(index), &s, &len))
    return LM_REPORT(5002), nullptr;
  if (length) *length = LONG(len);
  return b.p + s;
}

LONG LmLockedCount(const void* lockedList) { return lockedList ? LONG(Rd(static_cast<const uint8_t*>(lockedList) + 4)) : -1; }

LONG LmLockedUsed(const void* lockedList) { return lockedList ? LONG(Rd(static_cast<const uint8_t*>(lockedList))) : -1; }

// --- Record arrays inside one element ---------------------------------------

namespace {

// The element's span and record count; false (count -1) for a bad index or
// record size, 5001 for an element shorter than its header.
bool SubOpen(LmList list, LONG index, LONG headerSize, LONG recordSize, Block* b, uint32_t* s, uint32_t* len,
             uint32_t* count, int line) {
  if (recordSize <= 0 || headerSize < 0 || index < 0) return false;
  if (!Open(list, false, b, line)) return false;
  if (uint32_t(index) >= b->count || !Span(*b, uint32_t(index), s, len)) return false;
  if (*len < uint32_t(headerSize)) {
    RtErrorBox(5001, kModule, line, nullptr, FALSE);
    return false;
  }
  *count = (*len - uint32_t(headerSize)) / uint32_t(recordSize);
  return true;
}

}  // namespace

LONG LmSubCount(LmList list, LONG index, LONG headerSize, LONG recordSize) {
  Block b;
  uint32_t s, len, count;
  if (!SubOpen(list, index, headerSize, recordSize, &b, &s, &len, &count, __LINE__) || len == 0) return -1;
  return LONG(count);
}

LONG LmSubInsert(LmList list, LONG index, LONG position, const void* record, LONG recordSize, LONG headerSize) {
  if (!record) return LM_REPORT(5002), -1;
  Block b;
  uint32_t s, len, count;
  if (position < -1 || !SubOpen(list, index, headerSize, recordSize, &b, &s, &len, &count, __LINE__)) return -1;
  uint64_t H = uint64_t(headerSize), R = uint64_t(recordSize);
  uint64_t pos = position == -1 ? count : uint64_t(position);
  uint64_t size = H + R * (std::max<uint64_t>(count, pos) + 1);
  if (size > kMaxBlock) return LM_REPORT(1000), -1;
  HmHandle tmp = HmAlloc(1, 0, DWORD(size));
  if (!tmp) return LM_REPORT(1000), -1;
  uint8_t* t = static_cast<uint8_t*>(HmLock(tmp, 2));
  // Bytes after the last whole record are dropped; the rest stays zero.
  std::memcpy(t, b.p + s, H + R * count);
  if (pos < count) std::memmove(t + H + R * (pos + 1), t + H + R * pos, R * (count - pos));
  std::memcpy(t + H + R * pos, record, R);
  LONG r = LmReplaceAt(list, index, t, LONG(size));
  HmFree(tmp);
  return r < 0 ? -1 : 0;
}

LONG LmSubRemove(LmList list, LONG index, LONG position, LONG recordSize, LONG headerSize) {
  Block b;
  uint32_t s, len, count;
  if (position < -1 || !SubOpen(list, index, headerSize, recordSize, &b, &s, &len, &count, __LINE__)) return -1;
  if (count == 0) return -1;
  uint32_t pos = position == -1 ? count - 1 : uint32_t(position);
  if (pos >= count) return -1;
  if (count == 1 && headerSize == 0) return LmClearItem(list, index, nullptr, 0) < 0 ? -1 : 0;
  uint64_t H = uint64_t(headerSize), R = uint64_t(recordSize);
  HmHandle tmp = HmAlloc(1, 0, len);
  if (!tmp) return LM_REPORT(1000), -1;
  uint8_t* t = static_cast<uint8_t*>(HmLock(tmp, 2));
  std::memcpy(t, b.p + s, len);
  std::memmove(t + H + R * pos, t + H + R * (pos + 1), R * (count - pos - 1));
  LONG r = LmReplaceAt(list, index, t, LONG(H + R * (count - 1)));
  HmFree(tmp);
  return r < 0 ? -1 : 0;
}

void* LmSubGetCopy(LmList list, LONG index, LONG* count, LONG recordSize, LONG headerSize) {
  // The previous copy goes first, unless a shut-down of the handle memory
  // already took it (its handle may name someone else's block by now).
  if (g_subCopy && g_subCopyGeneration == HmGeneration()) HmFree(g_subCopy);
  g_subCopy = 0;
  if (count) *count = -1;
  Block b;
  uint32_t s, len, n;
  if (!SubOpen(list, index, headerSize, recordSize, &b, &s, &len, &n, __LINE__)) return nullptr;
  if (count) *count = LONG(n);
  if (n == 0) return nullptr;
  uint32_t bytes = n * uint32_t(recordSize);
  HmHandle copy = HmAlloc(1, 0, bytes);
  if (!copy) {
    if (count) *count = -1;
    return LM_REPORT(1000), nullptr;
  }
  void* p = HmLock(copy, 2);
  std::memcpy(p, b.p + s + headerSize, bytes);
  g_subCopy = copy;
  g_subCopyGeneration = HmGeneration();
  return p;
}

// --- Property lists ---------------------------------------------------------

LmPropList LmCreatePropList(LONG headerSize) {
  if (headerSize < 0 || uint64_t(headerSize) + 20 > kMaxBlock) return LM_REPORT(5002), 0;
  HmHandle h = HmAlloc(1, 0, DWORD(headerSize) + 20);
  if (!h) return LM_REPORT(1000), 0;
  uint8_t* p = static_cast<uint8_t*>(HmLock(h, 2));
  if (!p) {
    LM_REPORT(1001);
    HmFree(h);
    return 0;
  }
  Block b;
  b.p = p;
  b.prop = true;
  b.used = DWORD(headerSize) + 20;
  b.table = DWORD(headerSize) + 16;
  b.ids = b.used;
  b.Store();
  b.SetE(0, b.used);
  HmUnlock(h);
  return h;
}

void LmDestroyPropList(LmPropList list) {
  if (list) HmFree(list);
}

LONG LmSetProp(LmPropList list, DWORD id, const void* data, LONG size) {
  if (size < 0) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN_PROPS(list, &b)) return -1;
  uint32_t i;
  bool found = PropFind(b, id, &i);
  if (size == 0) {
    if (found) PropDeleteCore(&b, i);
    return 0;
  }
  if (!found) return PropInsertCore(&b, i, id, data, uint32_t(size), __LINE__) ? 0 : -1;
  uint32_t s, len;
  if (!Span(b, i, &s, &len)) return LM_REPORT(5001), -1;
  return ResizeElementCore(&b, i, s, len, data, uint32_t(size), __LINE__) ? 0 : -1;
}

LONG LmGetProp(LmPropList list, DWORD id, void* buffer, LONG size) {
  Block b;
  if (!LM_OPEN_PROPS(list, &b)) return -1;
  uint32_t i, s, len;
  if (!PropFind(b, id, &i) || !Span(b, i, &s, &len)) return 0;
  uint32_t n = size > 0 ? std::min<uint32_t>(len, uint32_t(size)) : 0;
  if (buffer && n) std::memcpy(buffer, b.p + s, n);
  return LONG(n);
}

LONG LmGetPropSize(LmPropList list, DWORD id) {
  Block b;
  if (!LM_OPEN_PROPS(list, &b)) return 0;
  uint32_t i, s, len;
  if (!PropFind(b, id, &i) || !Span(b, i, &s, &len)) return 0;
  return LONG(len);
}

BOOL LmHasProp(LmPropList list, DWORD id) { return LmGetPropSize(list, id) > 0; }

DWORD LmGetPropDword(LmPropList list, DWORD id) {
  Block b;
  if (!LM_OPEN_PROPS(list, &b)) return 0;
  uint32_t i, s, len;
  if (!PropFind(b, id, &i) || !Span(b, i, &s, &len) || len != 4) return 0;
  return Rd(b.p + s);
}

LONG LmEnumProps(LmPropList list, LmPropEnumProc callback, LPARAM user) {
  Block b;
  if (!LM_OPEN_PROPS(list, &b)) return -1;
  for (uint32_t i = 0; callback && i < b.count; ++i) {
    uint32_t s, len;
    if (!Span(b, i, &s, &len)) return LM_REPORT(5001), -1;
    if (!callback(b.p + s, b.Id(i), LONG(len), user)) break;
  }
  return LONG(b.count);
}

void* LmFindProp(void* lockedList, DWORD id, LONG* size) {
  if (size) *size = 0;
  Block b;
  uint32_t i, s, len;
  if (!lockedList || !ReadHeader(static_cast<uint8_t*>(lockedList), Rd(static_cast<uint8_t*>(lockedList)), true, &b))
    return nullptr;
  if (!PropFind(b, id, &i) || !Span(b, i, &s, &len)) return nullptr;
  if (size) *size = LONG(len);
  return b.p + s;
}

void* LmPropAt(void* lockedList, LONG index, DWORD* id, LONG* size) {
  if (size) *size = 0;
  if (id) *id = 0;
  Block b;
  uint32_t s, len;
  if (!lockedList || !ReadHeader(static_cast<uint8_t*>(lockedList), Rd(static_cast<uint8_t*>(lockedList)), true, &b))
    return nullptr;
  if (index < 0 || uint32_t(index) >= b.count || !Span(b, uint32_t(index), &s, &len)) return nullptr;
  if (id) *id = b.Id(uint32_t(index));
  if (size) *size = LONG(len);
  return b.p + s;
}

LONG LmLockedPropCount(const void* lockedList) { return LmLockedCount(lockedList); }

LONG LmLockedPropUsed(const void* lockedList) { return LmLockedUsed(lockedList); }

// Appends `count` elements of `size` bytes each with one resize and one
// move of the data, so that building a long list costs what its bytes do.
// The table grows by count words (a spare word is used up first).
LONG LmAppendMany(LmList list, const void* data, LONG size, LONG count) {
  if (count == 0) return LmGetCount(list);
  if (size <= 0 || count < 0 || !data) return LM_REPORT(5002), -1;
  Block b;
  if (!LM_OPEN(list, &b)) return -1;
  const uint64_t bytes = uint64_t(size) * uint64_t(count);
  const uint32_t c = b.count, sp = b.Spare(), e0 = b.E(0), used = b.used;
  const uint64_t grow = 4 * uint64_t(count) - sp;  // table bytes added
  if (bytes + grow + used > kMaxBlock) return RtErrorBox(1002, kModule, __LINE__, nullptr, FALSE), -1;
  if (!Resize(&b, used + grow + bytes, __LINE__)) return -1;
  uint8_t* p = b.p;
  std::memmove(p + e0 + grow, p + e0, used - e0);
  for (uint32_t j = 0; j <= c; ++j) b.SetE(j, b.E(j) + uint32_t(grow));
  const uint32_t start = uint32_t(used + grow);
  std::memcpy(p + start, data, size_t(bytes));
  for (LONG k = 1; k <= count; ++k) b.SetE(c + uint32_t(k), start + uint32_t(k) * uint32_t(size));
  b.count = c + uint32_t(count);
  b.used = uint32_t(used + grow + bytes);
  b.Store();
  return LONG(b.count);
}
