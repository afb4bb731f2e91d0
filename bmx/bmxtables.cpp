/*
 * Hands out 1-based numbers for pages, resources, blocks, fonts, images and small fixed-size
 * records, so that repeated values can share a number. BmxTableSet is the front: it routes a table
 * id to the table behind it and breaks an outline into parts, whose numbers then form a record
 * that is itself stored. In tables that track written entries, offset -1 means not written yet;
 * the search for unwritten entries returns the same entry until an offset is stored for it.
 * BmxPagedTable finds repeats by hash in its full pages and by a linear scan in the page still
 * growing.
 */
#include "bmx/bmxtables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gdiutils/gdufill.h"
#include "raster/rbimgobj.h"
#include "udxutils/udxdevice.h"

// ---------------------------------------------------------------------------
// BmxPagedTable

BmxPagedTable::BmxPagedTable(int32_t recordSize, Compare compare, Hash hash)
    : size_(recordSize), compare_(compare), hash_(hash) {
  // A page starts at 32 records and shrinks until it fits in 65536 bytes, but holds at least one.
  // Records of 4096 bytes give 16 per page (16 * 4096 = 65536). The capacity must not change once
  // records exist, because Slot and the index derive page positions from it.
  pageCapacity_ = 32;
  while (pageCapacity_ > 1 && (int64_t)pageCapacity_ * size_ > 65536) --pageCapacity_;
}

// The table owns the page buffers, which come from calloc and so go back through free.
BmxPagedTable::~BmxPagedTable() {
  for (Page& p : pages_) std::free(p.data);
}

// Page numbers count from 0 here, unlike record numbers, which count from 1.
bool BmxPagedTable::PageIndexed(int32_t page) const {
  return page >= 0 && page < (int32_t)pages_.size() && pages_[(size_t)page].indexed;
}

// Takes a 0-based index and does no range check, so callers must know the record exists. With 32
// records per page, index 70 is record 6 of page 2. Growing pages_ moves the Page structs but not
// the buffers, so a record's address stays the same.
uint8_t* BmxPagedTable::Slot(int32_t index) const {
  const Page& p = pages_[(size_t)(index / pageCapacity_)];
  return p.data + (size_t)(index % pageCapacity_) * size_;
}

// Number 0 is never a record, which lets Find return 0 for "not found" and lets other records
// store 0 for "none".
const void* BmxPagedTable::Get(int32_t n) const {
  if (n < 1 || n > count_) return nullptr;
  return Slot(n - 1);
}

// Reduces memcmp's result to -1, 0 or 1. All bytes count, padding included, so records compared
// this way must have their unused bytes set to a fixed value before they are looked up.
static int CompareBytes(const void* a, const void* b, int32_t size) {
  int c = std::memcmp(a, b, (size_t)size);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// FNV-1a over the record's bytes, its high bits folded into the low ones
// (the index takes the low bits).
static uint64_t HashBytes(const void* record, int32_t size) {
  const uint8_t* b = static_cast<const uint8_t*>(record);
  uint64_t h = 1469598103934665603ull;
  for (int32_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h ^ (h >> 29) ^ (h >> 47);
}

// A custom hash must give equal values for any two records the custom compare calls equal. Find
// checks the hash first and would otherwise skip a match.
uint64_t BmxPagedTable::HashOf(const void* record) const {
  return hash_ ? hash_(record, size_) : HashBytes(record, size_);
}

// Forgets the lookup data but keeps the records. Pages are indexed from the front without gaps, so
// clearing the first indexedPages_ flags clears them all. The slots refer to hashes_ by position,
// so both vectors must go together.
void BmxPagedTable::DropIndex() {
  for (int32_t pi = 0; pi < indexedPages_; ++pi) pages_[(size_t)pi].indexed = false;
  indexedPages_ = 0;
  slots_.clear();
  hashes_.clear();
}

// Places an entry by linear probing from the low bits of its hash. hashes_[index] must be set
// beforehand, slots_ must have a power-of-two size for the mask to work, and a free slot must
// exist or the loop would not end.
bool BmxPagedTable::InsertIndex(int32_t index) {
  const size_t mask = slots_.size() - 1;
  for (size_t s = (size_t)hashes_[(size_t)index] & mask;; s = (s + 1) & mask)
    if (slots_[s] < 0) {
      slots_[s] = index;
      return true;
    }
}

// Brings the index up to date with the pages that have filled since the last lookup. It returns
// false when memory runs out, after dropping the whole index so that no half-built one remains;
// the next lookup starts again from page 0.
bool BmxPagedTable::IndexFullPages() {
  // The last page is left out while it still has room. With 70 records at 32 per page, the pages
  // hold 32, 32 and 6, so full is 2 and 64 entries are indexed.
  const int32_t full = pages_.empty() ? 0 : (int32_t)pages_.size() - (pages_.back().count < pageCapacity_ ? 1 : 0);
  if (indexedPages_ >= full) return true;
  const int32_t entries = full * pageCapacity_;
  try {
    hashes_.resize((size_t)entries);
    // Keeps at least half of the slots free, which bounds the probing and guarantees that it ends.
    // With 32 records per page, one full page gives 128 slots, two pages (64 entries) still fit,
    // and the third (96 entries, 192 > 128) makes it grow to 512.
    if ((size_t)entries * 2 > slots_.size()) {
      // Grown to four times the entries and filled again.
      size_t cap = 64;
      while (cap < (size_t)entries * 4) cap *= 2;
      slots_.assign(cap, -1);
      // Pages indexed earlier already have their hashes, so they are just placed again in the
      // larger slot array. The loop below adds the new pages.
      for (int32_t i = 0; i < indexedPages_ * pageCapacity_; ++i) InsertIndex(i);
    }
  } catch (...) {
    // The hash vector may already have been enlarged while the slots were not, so everything is
    // cleared rather than left out of step.
    DropIndex();
    return false;
  }
  // Nothing in this loop allocates index memory: both vectors have their final size by now. The
  // hash must be stored before InsertIndex, which reads it to choose the slot.
  for (; indexedPages_ < full; ++indexedPages_) {
    for (int32_t i = indexedPages_ * pageCapacity_; i < (indexedPages_ + 1) * pageCapacity_; ++i) {
      hashes_[(size_t)i] = HashOf(Slot(i));
      InsertIndex(i);
    }
    pages_[(size_t)indexedPages_].indexed = true;
  }
  return true;
}

// Returns the 1-based number of an equal record, or 0. The growing page is searched first, so a
// match there wins over one in the full pages. That search compares raw bytes even if the table
// has its own compare function; the custom one applies to full pages.
int32_t BmxPagedTable::Find(const void* record) {
  Compare cmp = compare_ ? compare_ : CompareBytes;
  if (!pages_.empty() && pages_.back().count < pageCapacity_) {
    // The growing page: a linear search over whole records.
    const Page& p = pages_.back();
    const int32_t first = ((int32_t)pages_.size() - 1) * pageCapacity_;
    for (int32_t i = 0; i < p.count; ++i)
      if (std::memcmp(p.data + (size_t)i * size_, record, (size_t)size_) == 0) return first + i + 1;
  }
  // slots_ stays empty until a page has filled, and the mask below needs a non-empty array. A
  // failed index build also reads as "not found", in which case FindOrAdd appends the record.
  if (!IndexFullPages() || slots_.empty()) return 0;
  // Every equal entry: the latest page wins, then the first of that page.
  const uint64_t h = HashOf(record);
  const size_t mask = slots_.size() - 1;
  int32_t best = -1;
  // The first free slot ends the search. This holds because entries are never taken out singly: a
  // change to an indexed record drops the whole index instead.
  for (size_t s = (size_t)h & mask; slots_[s] >= 0; s = (s + 1) & mask) {
    const int32_t i = slots_[s];
    // The stored hash is compared first, so the full record compare runs for few entries. Example
    // of the choice below, with 32 records per page: equal entries at indexes 3, 40 and 45 give
    // 40, the first one in the later page, and the result is 41.
    if (hashes_[(size_t)i] != h || cmp(Slot(i), record, size_) != 0) continue;
    if (best < 0 || i / pageCapacity_ > best / pageCapacity_ ||
        (i / pageCapacity_ == best / pageCapacity_ && i < best))
      best = i;
  }
  return best + 1;
}

// Adds the record without looking for an equal one and returns its number, or -1 when the table is
// full or memory runs out. After a failure the table is as it was before.
int32_t BmxPagedTable::Append(const void* record) {
  if (count_ >= kBmxMaxEntries) return -1;
  if (pages_.empty() || pages_.back().count == pageCapacity_) {
    // A whole page is allocated at once, so further appends to it need no memory.
    Page p{static_cast<uint8_t*>(std::calloc((size_t)pageCapacity_, (size_t)size_)), 0, false};
    if (!p.data) return -1;
    try {
      pages_.push_back(p);
    } catch (...) {
      // The buffer is not yet owned by pages_, so the destructor would not free it.
      std::free(p.data);
      return -1;
    }
  }
  Page& last = pages_.back();
  std::memcpy(last.data + (size_t)last.count * size_, record, (size_t)size_);
  ++last.count;
  return ++count_;
}

int32_t BmxPagedTable::FindOrAdd(const void* record) {
  int32_t n = Find(record);
  return n > 0 ? n : Append(record);
}

// Overwrites record n, first growing the table with zero-filled records if needed. With 2 records
// present, n = 5 appends three zero records and then overwrites the fifth. If an append fails, the
// records added up to that point stay.
int32_t BmxPagedTable::Set(int32_t n, const void* record) {
  if (n < 1 || n > kBmxMaxEntries) return UDX_E_NO_MEMORY;
  std::vector<uint8_t> zero((size_t)size_, 0);
  while (count_ < n)
    if (Append(zero.data()) < 0) return UDX_E_NO_MEMORY;
  std::memcpy(Slot(n - 1), record, (size_t)size_);
  // A changed indexed entry: the index is made again on the next lookup.
  if (pages_[(size_t)((n - 1) / pageCapacity_)].indexed) DropIndex();
  return UDX_OK;
}

// ---------------------------------------------------------------------------
// BmxProcTable

BmxProcTable::~BmxProcTable() {
  // Item lists and both kinds of reference list are held by plain pointers in the entries, so they
  // are freed by hand. The references inside the items must go before the list that holds them.
  for (BmxPageEntry& e : entries_) {
    if (e.items)
      for (BmxItemEntry& i : *e.items) delete i.refs;
    delete e.items;
    delete e.refs;
  }
}

BmxPageEntry* BmxProcTable::Entry(int32_t n) {
  if (n < 1 || n > Count()) return nullptr;
  return &entries_[(size_t)(n - 1)];
}

// Sets the offset of entry n and puts its other offsets and its link back to -1; items and
// references are kept. Passing -1 appends. With 2 entries, n = 5 creates 3 and 4 as zero-filled
// gaps and 5 as a normal entry.
int32_t BmxProcTable::SetAt(int32_t n, int32_t offset) {
  if (n == -1) n = Count() + 1;
  if (n < 1 || n > kBmxMaxEntries) return -1;
  try {
    // Entries made in between are zero-filled: offset 0, not -1.
    while (Count() < n - 1) {
      BmxPageEntry z;
      z.offset = 0;
      z.secondOffset = 0;
      z.link = 0;
      z.endOffset = 0;
      entries_.push_back(z);
    }
    if (Count() < n) entries_.emplace_back();
  } catch (...) {
    return -1;
  }
  BmxPageEntry& e = entries_[(size_t)(n - 1)];
  e.offset = offset;
  e.secondOffset = -1;
  e.link = -1;
  e.endOffset = -1;
  return n;
}

int32_t BmxProcTable::GetOffset(int32_t n) {
  BmxPageEntry* e = Entry(n);
  return e ? e->offset : -1;
}

// Stores the second offset if it is still -1 and refuses to replace one already set. Gap entries
// made by SetAt hold 0 there, so they are refused too until SetAt is called for them.
bool BmxProcTable::SetOffsetOnce(int32_t n, int32_t value) {
  BmxPageEntry* e = Entry(n);
  if (!e || e->secondOffset != -1) return false;
  e->secondOffset = value;
  return true;
}

// -1 stands both for a missing entry and for a second offset not yet set.
int32_t BmxProcTable::GetSecondOffset(int32_t n) {
  BmxPageEntry* e = Entry(n);
  return e ? e->secondOffset : -1;
}

// An entry counts as open while its second offset is unset or while it has items, even if the
// second offset is known.
bool BmxProcTable::IsOpen(int32_t n) {
  BmxPageEntry* e = Entry(n);
  return e && (e->secondOffset == -1 || (e->items && !e->items->empty()));
}

// Returns the item's 1-based number within entry n. Names must be unique inside the entry: a
// repeated name gives -1, and a null name is treated as the empty one, so it can occur once.
int32_t BmxProcTable::AddItem(int32_t n, const char* name, int32_t value, int32_t itemOffset) {
  BmxPageEntry* e = Entry(n);
  if (!e) return -1;
  const char* text = name ? name : "";
  if (e->items) {
    for (const BmxItemEntry& i : *e->items)
      if (i.name == text) return -1;
    if ((int32_t)e->items->size() >= kBmxMaxEntries) return -1;
  }
  bool made = false;
  try {
    if (!e->items) {
      e->items = new std::vector<BmxItemEntry>();
      made = true;
    }
    BmxItemEntry item;
    item.value = value;
    item.itemOffset = itemOffset;
    item.name = text;
    e->items->push_back(item);
  } catch (...) {
    // A list created by this call is removed again on failure; one that existed before keeps its
    // items.
    if (made) {
      delete e->items;
      e->items = nullptr;
    }
    return -1;
  }
  return (int32_t)e->items->size();
}

// The pointer leads into the item vector and may dangle after the next AddItem for the same entry.
BmxItemEntry* BmxProcTable::Item(int32_t n, int32_t b) {
  BmxPageEntry* e = Entry(n);
  if (!e || !e->items || b < 1 || b > (int32_t)e->items->size()) return nullptr;
  return &(*e->items)[(size_t)(b - 1)];
}

int32_t BmxProcTable::GetItem(int32_t n, int32_t b, const char** name) {
  BmxItemEntry* i = Item(n, b);
  if (!i) return -1;
  // The text belongs to the item, so the caller must copy it if it is needed after further items
  // are added. For a missing item *name is left untouched.
  if (name) *name = i->name.c_str();
  return i->itemOffset;
}

int32_t BmxProcTable::GetSubCount(int32_t n) {
  BmxPageEntry* e = Entry(n);
  return e && e->items ? (int32_t)e->items->size() : 0;
}

int32_t BmxProcTable::GetEndOffset(int32_t n) {
  BmxPageEntry* e = Entry(n);
  return e ? e->endOffset : -1;
}

int32_t BmxProcTable::SetEndOffset(int32_t n, int32_t offset) {
  BmxPageEntry* e = Entry(n);
  if (!e) return UDX_E_NO_ENTRY;
  e->endOffset = offset;
  return UDX_OK;
}

// ---------------------------------------------------------------------------
// BmxResourceTable

BmxResourceTable::~BmxResourceTable() {
  for (BmxResourceEntry& e : entries_) {
    if (e.block) HmFree(e.block);
    delete e.refs;
  }
}

// Shares an entry when block2, value and key all match, searching from the newest; block itself is
// not compared. On a match the passed block is neither stored nor freed, so it remains the
// caller's. A new entry takes it over, and the destructor frees it.
int32_t BmxResourceTable::Add(int32_t key, HmHandle block, uintptr_t block2, int32_t value) {
  // Lens entries are never shared: each call makes a new one.
  if (key != BMX_TBL_LENSES) {
    for (int32_t i = Count(); i >= 1; --i) {
      BmxResourceEntry& e = entries_[(size_t)(i - 1)];
      if (e.block2 == block2 && e.value == value && e.key == key) {
        ++e.useCount;
        return i;
      }
    }
  }
  if (Count() >= kBmxMaxEntries) return -1;
  try {
    entries_.push_back(BmxResourceEntry{value, block, block2, key, 1, -1, -1, nullptr});
  } catch (...) {
    return -1;
  }
  return Count();
}

BmxResourceEntry* BmxResourceTable::Entry(int32_t n) {
  if (n < 1 || n > Count()) return nullptr;
  return &entries_[(size_t)(n - 1)];
}

int32_t BmxResourceTable::SetEntryOffset(int32_t n, int32_t offset) {
  BmxResourceEntry* e = Entry(n);
  if (!e) return UDX_E_NO_ENTRY;
  e->offset = offset;
  return UDX_OK;
}

int32_t BmxResourceTable::GetOffset(int32_t n) {
  BmxResourceEntry* e = Entry(n);
  return e ? e->offset : -1;
}

// Returns the lowest-numbered entry of that key with offset -1. The block is lent, not handed
// over, and SetEntryOffset must be called before the search can move on.
bool BmxResourceTable::FindUnwrittenByKey(int32_t key, int32_t* n, HmHandle* block) {
  for (int32_t i = 1; i <= Count(); ++i) {
    BmxResourceEntry& e = entries_[(size_t)(i - 1)];
    if (e.key == key && e.offset == -1) {
      if (n) *n = i;
      if (block) *block = e.block;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// BmxBlockTable

BmxBlockTable::~BmxBlockTable() {
  for (BmxBlockEntry& e : entries_)
    if (e.block) HmFree(e.block);
}

// A new entry stores a duplicate of the block, so the caller keeps its own handle. A null or empty
// block is stored as handle 0, which is a valid entry.
int32_t BmxBlockTable::Add(HmHandle block, int32_t value) {
  for (int32_t i = Count(); i >= 1; --i) {
    BmxBlockEntry& e = entries_[(size_t)(i - 1)];
    if (e.block == block && e.value == value && block) {
      ++e.useCount;
      return i;
    }
  }
  if (Count() >= kBmxMaxEntries) return -1;
  HmHandle copy = 0;
  if (block && HmGetSize(block) > 0) {
    copy = HmDuplicate(0, block);
    if (!copy) return -1;
  }
  try {
    entries_.push_back(BmxBlockEntry{value, copy, 1, -1});
  } catch (...) {
    // The duplicate has no owner yet when push_back fails.
    if (copy) HmFree(copy);
    return -1;
  }
  return Count();
}

// Grows the table to at least n entries. The new ones have no block and a use count of 0, and
// their offset of -1 makes NextUnwritten report them.
int32_t BmxBlockTable::Ensure(int32_t n) {
  if (n < 1 || n > kBmxMaxEntries) return UDX_E_NO_MEMORY;
  try {
    while (Count() < n) entries_.push_back(BmxBlockEntry{0, 0, 0, -1});
  } catch (...) {
    return UDX_E_NO_MEMORY;
  }
  return UDX_OK;
}

// Takes over the handle itself, unlike Add, which duplicates it. The old block is freed unless it
// is the same handle, which would otherwise be stored after being freed.
int32_t BmxBlockTable::SetBlock(int32_t n, HmHandle block) {
  if (n < 1 || n > Count()) return UDX_E_NO_ENTRY;
  BmxBlockEntry& e = entries_[(size_t)(n - 1)];
  if (e.block && e.block != block) HmFree(e.block);
  e.block = block;
  return UDX_OK;
}

HmHandle BmxBlockTable::GetBlock(int32_t n) {
  if (n < 1 || n > Count()) return 0;
  return entries_[(size_t)(n - 1)].block;
}

int32_t BmxBlockTable::SetEntryOffset(int32_t n, int32_t offset) {
  if (n < 1 || n > Count()) return UDX_E_NO_ENTRY;
  entries_[(size_t)(n - 1)].offset = offset;
  return UDX_OK;
}

int32_t BmxBlockTable::GetOffset(int32_t n) {
  if (n < 1 || n > Count()) return -1;
  return entries_[(size_t)(n - 1)].offset;
}

bool BmxBlockTable::NextUnwritten(int32_t* n, HmHandle* block) {
  for (int32_t i = 1; i <= Count(); ++i) {
    if (entries_[(size_t)(i - 1)].offset == -1) {
      if (n) *n = i;
      if (block) *block = entries_[(size_t)(i - 1)].block;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// BmxFontTable

int32_t BmxFontTable::Add(int32_t key, int32_t value) {
  for (int32_t i = Count(); i >= 1; --i) {
    BmxFontEntry& e = entries_[(size_t)(i - 1)];
    if (e.key == key && e.value == value) {
      ++e.useCount;
      return i;
    }
  }
  if (Count() >= kBmxMaxEntries) return -1;
  try {
    entries_.push_back(BmxFontEntry{value, key, 1, -1, -1});
  } catch (...) {
    return -1;
  }
  return Count();
}

// Writes entry n and creates missing ones before it. The use count, name index and offset of an
// existing entry are left alone, so one already written still counts as written.
int32_t BmxFontTable::Set(int32_t n, int32_t value, int32_t key) {
  if (n < 1 || n > kBmxMaxEntries) return UDX_E_NO_MEMORY;
  try {
    while (Count() < n) entries_.push_back(BmxFontEntry{0, 0, 0, -1, -1});
  } catch (...) {
    return UDX_E_NO_MEMORY;
  }
  entries_[(size_t)(n - 1)].value = value;
  entries_[(size_t)(n - 1)].key = key;
  return UDX_OK;
}

bool BmxFontTable::Get(int32_t n, int32_t* key, int32_t* value) {
  if (n < 1 || n > Count()) return false;
  if (key) *key = entries_[(size_t)(n - 1)].key;
  if (value) *value = entries_[(size_t)(n - 1)].value;
  return true;
}

int32_t BmxFontTable::SetNameIndex(int32_t n, int32_t index) {
  if (n < 1 || n > Count()) return UDX_E_NO_ENTRY;
  entries_[(size_t)(n - 1)].nameIndex = index;
  return UDX_OK;
}

int32_t BmxFontTable::GetNameIndex(int32_t n) {
  if (n < 1 || n > Count()) return -1;
  return entries_[(size_t)(n - 1)].nameIndex;
}

int32_t BmxFontTable::SetEntryOffset(int32_t n, int32_t offset) {
  if (n < 1 || n > Count()) return UDX_E_NO_ENTRY;
  entries_[(size_t)(n - 1)].offset = offset;
  return UDX_OK;
}

int32_t BmxFontTable::GetOffset(int32_t n) {
  if (n < 1 || n > Count()) return -1;
  return entries_[(size_t)(n - 1)].offset;
}

// Reports the first font whose offset is -1. Each output is optional, and none is written when
// nothing is left.
bool BmxFontTable::NextUnwritten(int32_t* n, int32_t* key, int32_t* value) {
  for (int32_t i = 1; i <= Count(); ++i) {
    BmxFontEntry& e = entries_[(size_t)(i - 1)];
    if (e.offset == -1) {
      if (n) *n = i;
      if (key) *key = e.key;
      if (value) *value = e.value;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// BmxImageTable

BmxImageTable::~BmxImageTable() {
  // An entry can hold an image reference, a temporary reference or neither. Both kinds belong to
  // the table.
  for (BmxImageEntry& e : entries_) {
    if (e.image) ImgRelease(e.image);
    if (e.tmpRef) TmpFree(e.tmpRef);
  }
}

// On success the table takes over the caller's image reference. On -1 nothing is taken, and the
// caller still has to release it.
int32_t BmxImageTable::AddImage(ImageObject* image, int32_t value) {
  for (int32_t i = Count(); i >= 1; --i) {
    BmxImageEntry& e = entries_[(size_t)(i - 1)];
    if (e.kind == BMX_KIND_RI && e.image == image && e.value == value) {
      ++e.useCount;
      // The entry already holds its reference.
      if (image) ImgRelease(image);
      return i;
    }
  }
  if (Count() >= kBmxMaxEntries) return -1;
  try {
    entries_.push_back(BmxImageEntry{value, BMX_KIND_RI, 1, -1, image, 0, 0, 0, 0});
  } catch (...) {
    return -1;
  }
  return Count();
}

// The caller keeps its own reference; the table adds one of its own. The original id is kept as
// key because later calls are matched against it, while tmpRef is the reference to be freed. The
// kind is not part of the match beyond not being BMX_KIND_RI.
int32_t BmxImageTable::AddTemporary(TmpId entry, int32_t kind, int32_t value) {
  for (int32_t i = Count(); i >= 1; --i) {
    BmxImageEntry& e = entries_[(size_t)(i - 1)];
    if (e.kind != BMX_KIND_RI && e.key == entry && e.value == value) {
      ++e.useCount;
      return i;
    }
  }
  if (Count() >= kBmxMaxEntries) return -1;
  DWORD user = 0;
  // An entry without user value is refused; nothing is appended (the old
  // form left a zero-filled entry behind).
  if (!entry || !TmpGetUserValue(entry, &user)) return -1;
  // The reference is taken after the user value has been read, so a refused entry leaves nothing
  // to undo.
  TmpId ref = TmpAddRef(entry);
  if (!ref) return -1;
  try {
    entries_.push_back(BmxImageEntry{value, kind, 1, -1, nullptr, user, ref, entry, 0});
  } catch (...) {
    TmpFree(ref);
    return -1;
  }
  return Count();
}

int32_t BmxImageTable::Ensure(int32_t n) {
  if (n < 1 || n > kBmxMaxEntries) return UDX_E_NO_MEMORY;
  try {
    while (Count() < n) entries_.push_back(BmxImageEntry{0, 0, 0, -1, nullptr, 0, 0, 0, 0});
  } catch (...) {
    return UDX_E_NO_MEMORY;
  }
  return UDX_OK;
}

const BmxImageEntry* BmxImageTable::Entry(int32_t n) const {
  if (n < 1 || n > Count()) return nullptr;
  return &entries_[(size_t)(n - 1)];
}

// Takes over the passed id without adding a reference, and frees the one held before. The same id
// also becomes the key that AddTemporary matches on.
int32_t BmxImageTable::SetTemporary(int32_t n, TmpId entry, int32_t value2) {
  if (n < 1 || n > Count()) return UDX_E_NO_ENTRY;
  BmxImageEntry& e = entries_[(size_t)(n - 1)];
  if (e.tmpRef) TmpFree(e.tmpRef);
  e.tmpRef = entry;
  e.key = entry;
  e.value2 = value2;
  return UDX_OK;
}

TmpId BmxImageTable::GetTemporary(int32_t n, int32_t* kind) {
  if (n < 1 || n > Count()) return 0;
  BmxImageEntry& e = entries_[(size_t)(n - 1)];
  if (kind) *kind = e.kind;
  if (!e.tmpRef) return 0;
  // With handOut_ set, the caller gets a new reference and must free it. Otherwise the id is
  // borrowed and still belongs to the table.
  return handOut_ ? TmpAddRef(e.tmpRef) : e.tmpRef;
}

int32_t BmxImageTable::SetImage(int32_t n, ImageObject* image) {
  if (n < 1 || n > Count()) return UDX_E_NO_ENTRY;
  BmxImageEntry& e = entries_[(size_t)(n - 1)];
  // Setting the same image again must not release it, since the entry goes on using that
  // reference.
  if (e.image && e.image != image) ImgRelease(e.image);
  e.image = image;
  return UDX_OK;
}

// The image is borrowed: no reference is added for the caller.
ImageObject* BmxImageTable::GetImage(int32_t n, int32_t* kind) {
  if (n < 1 || n > Count()) return nullptr;
  if (kind) *kind = entries_[(size_t)(n - 1)].kind;
  return entries_[(size_t)(n - 1)].image;
}

int32_t BmxImageTable::SetEntryKind(int32_t n, int32_t kind) {
  if (n < 1 || n > Count()) return UDX_E_NO_ENTRY;
  entries_[(size_t)(n - 1)].kind = kind;
  return UDX_OK;
}

int32_t BmxImageTable::GetEntryKind(int32_t n) {
  if (n < 1 || n > Count()) return 0;
  return entries_[(size_t)(n - 1)].kind;
}

int32_t BmxImageTable::SetEntryOffset(int32_t n, int32_t offset) {
  if (n < 1 || n > Count()) return UDX_E_NO_ENTRY;
  entries_[(size_t)(n - 1)].offset = offset;
  return UDX_OK;
}

int32_t BmxImageTable::GetOffset(int32_t n) {
  if (n < 1 || n > Count()) return -1;
  return entries_[(size_t)(n - 1)].offset;
}

bool BmxImageTable::NextUnwritten(int32_t* n, DWORD* tmpValue, ImageObject** image, int32_t* kind) {
  for (int32_t i = 1; i <= Count(); ++i) {
    BmxImageEntry& e = entries_[(size_t)(i - 1)];
    if (e.offset == -1) {
      if (n) *n = i;
      if (tmpValue) *tmpValue = e.tmpValue;
      if (image) *image = e.image;
      if (kind) *kind = e.kind;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// BmxOsTagTable

namespace {
struct OsTag {
  const char* text;
  int32_t code;
};
// One text stands under two codes, so the search direction matters. CodeOf runs from the end and
// gives 2 for "Windows 3.1", while NameOf gives that text for both 0 and 2. CodeOf's start index
// of 3 must follow the length of this array.
constexpr OsTag kOsTags[] = {{"Windows 3.1", 0}, {"Unknown", 1}, {"Windows 3.1", 2}, {"Macintosh", 4}};
}  // namespace

int32_t BmxOsTagTable::CodeOf(const char* text, bool* isNative) {
  if (isNative) *isNative = text && std::strcmp(text, "Windows 3.1") == 0;
  if (!text) return BMX_OS_UNKNOWN;
  for (int i = 3; i >= 0; --i)
    if (std::strcmp(text, kOsTags[i].text) == 0) return kOsTags[i].code;
  return BMX_OS_UNKNOWN;
}

const char* BmxOsTagTable::NameOf(int32_t code) {
  if (code == BMX_OS_UNKNOWN) return nullptr;
  for (const OsTag& t : kOsTags)
    if (t.code == code) return t.text;
  return nullptr;
}

// ---------------------------------------------------------------------------
// The arrowhead path block

int32_t BmxPathBufferSize(int32_t count) { return 9 * count + 12; }

HmHandle BmxPathBufferCreate(int32_t count) {
  if (count < 0 || count > 0x7FFF) return 0;
  HmHandle h = HmAlloc(1, 0, (DWORD)BmxPathBufferSize(count));
  if (!h) return 0;
  uint8_t* p = static_cast<uint8_t*>(HmLock(h, 0));
  // The second word, counted from byte 4, leads to the coordinates: for three points it is 11, and
  // 4 + 11 = 15. The types and coordinates are left for the caller to fill.
  int16_t n = (int16_t)count, at = (int16_t)(count + 8);
  std::memcpy(p + 4, &n, 2);
  std::memcpy(p + 6, &at, 2);
  return h;
}

// Checks the block before giving out pointers: at least the 12 header bytes, a count that is not
// negative, and room for that many points. The pointers lead into the locked block and are null
// when the count is 0. On failure no output is written.
int32_t BmxPathBufferGet(HmHandle block, int32_t* extra, int32_t* count, const uint8_t** types,
                         const int32_t** points) {
  if (!block) return UDX_E_FAILED;
  const uint8_t* p = static_cast<const uint8_t*>(HmLock(block, 0));
  if (!p) return UDX_E_FAILED;
  DWORD size = HmGetSize(block);
  if (size < 12) return UDX_E_FAILED;
  int32_t e;
  int16_t n;
  std::memcpy(&e, p, 4);
  std::memcpy(&n, p + 4, 2);
  if (n < 0 || (DWORD)BmxPathBufferSize(n) > size) return UDX_E_FAILED;
  if (extra) *extra = e;
  if (count) *count = n;
  if (types) *types = n ? p + 10 : nullptr;
  if (points) *points = n ? reinterpret_cast<const int32_t*>(p + 12 + n) : nullptr;
  return UDX_OK;
}

// ---------------------------------------------------------------------------
// The PostScript procedure library hooks

namespace {
BmxPsProcLibHooks g_psHooks{};
}  // namespace

// The struct is copied, so the caller's need not outlive the call; null puts all hooks back to
// empty. BmxPsProcLib returns a reference to the global copy, so a later change shows through it.
void BmxSetPsProcLibHooks(const BmxPsProcLibHooks* hooks) { g_psHooks = hooks ? *hooks : BmxPsProcLibHooks{}; }
const BmxPsProcLibHooks& BmxPsProcLib() { return g_psHooks; }

// ---------------------------------------------------------------------------
// BmxTableSet

static int CompareDash(const void* a, const void* b, int32_t) {
  // Orders by count first, then by the lengths in use. Lengths past the count are ignored, so two
  // records can be equal here while their bytes differ; that is why the dash table also needs its
  // own hash.
  const BmxDashRecord* x = static_cast<const BmxDashRecord*>(a);
  const BmxDashRecord* y = static_cast<const BmxDashRecord*>(b);
  if (x->count != y->count) return x->count < y->count ? -1 : 1;
  for (int i = 0; i < x->count && i < kBmxMaxDashes; ++i)
    if (x->dashes[i] != y->dashes[i]) return x->dashes[i] < y->dashes[i] ? -1 : 1;
  return 0;
}

// The count and the lengths it uses: what CompareDash compares.
static uint64_t HashDash(const void* record, int32_t) {
  const BmxDashRecord* d = static_cast<const BmxDashRecord*>(record);
  uint64_t h = 1469598103934665603ull ^ d->count;
  for (int i = 0; i < d->count && i < kBmxMaxDashes; ++i) h = (h ^ (uint16_t)d->dashes[i]) * 1099511628211ull;
  h *= 1099511628211ull;
  return h ^ (h >> 29) ^ (h >> 47);
}

// CompareDash and HashDash belong together. The other paged tables compare raw bytes and depend on
// the Add methods below to clear what does not matter.
BmxTableSet::BmxTableSet(int32_t, int32_t handOut)
    : images(handOut),
      outlines(sizeof(BmxOutlineEntry), nullptr),
      outlineAttrs(sizeof(BmxOutlineAttrRecord), nullptr),
      arrowPairs(sizeof(BmxArrowPairRecord), nullptr),
      screens(sizeof(BmxScreenRecord), nullptr),
      pens(sizeof(BmxPenRecord), nullptr),
      dashes(sizeof(BmxDashRecord), CompareDash, HashDash),
      colours(sizeof(ColourRecord), nullptr) {}

BmxTableSet::~BmxTableSet() = default;

BmxPagedTable* BmxTableSet::Content(int32_t table) {
  switch (table) {
    case BMX_TBL_OUTLINES: return &outlines;
    case BMX_TBL_OUTLINE_ATTRS: return &outlineAttrs;
    case BMX_TBL_ARROW_PAIRS: return &arrowPairs;
    case BMX_TBL_SCREENS: return &screens;
    case BMX_TBL_PENS: return &pens;
    case BMX_TBL_DASHES: return &dashes;
    case BMX_TBL_COLOURS: return &colours;
    default: return nullptr;
  }
}

// Three procedure ids share the one procs table, so they give the same count. An unknown id counts
// as 0.
int32_t BmxTableSet::GetCount(int32_t table) {
  switch (table) {
    case BMX_TBL_PAGES: return pages.Count();
    case BMX_TBL_PROCS:
    case BMX_TBL_CONTENTS_PROCS:
    case BMX_TBL_PATTERN_PROCS: return procs.Count();
    case BMX_TBL_BITMAPS: return bitmaps.Count();
    case BMX_TBL_ARROWS: return arrows.Count();
    case BMX_TBL_FONTS: return fonts.Count();
    case BMX_TBL_EMBEDDED: return images.Count();
    default: {
      BmxPagedTable* t = Content(table);
      return t ? t->Count() : 0;
    }
  }
}

// The paged tables give -1 here: their offset belongs to the whole table, not to a record.
int32_t BmxTableSet::GetOffset(int32_t table, int32_t n) {
  switch (table) {
    case BMX_TBL_PAGES: return pages.GetOffset(n);
    case BMX_TBL_PROCS:
    case BMX_TBL_CONTENTS_PROCS:
    case BMX_TBL_PATTERN_PROCS: return procs.GetOffset(n);
    case BMX_TBL_BITMAPS: return bitmaps.GetOffset(n);
    case BMX_TBL_ARROWS: return arrows.GetOffset(n);
    case BMX_TBL_FONTS: return fonts.GetOffset(n);
    case BMX_TBL_EMBEDDED: return images.GetOffset(n);
    case BMX_TBL_PAGE_END: return pages.GetEndOffset(n);
    default: return -1;
  }
}

int32_t BmxTableSet::SetOffset(int32_t table, int32_t n, int32_t offset) {
  switch (table) {
    // SetAt also resets the page's second offset, end offset and link, so those must be set after
    // this call.
    case BMX_TBL_PAGES: return pages.SetAt(n, offset) == n ? UDX_OK : UDX_E_NO_ENTRY;
    case BMX_TBL_PROCS:
    case BMX_TBL_CONTENTS_PROCS:
    case BMX_TBL_PATTERN_PROCS: return procs.SetEntryOffset(n, offset);
    case BMX_TBL_BITMAPS: return bitmaps.SetEntryOffset(n, offset);
    case BMX_TBL_ARROWS: return arrows.SetEntryOffset(n, offset);
    case BMX_TBL_FONTS: return fonts.SetEntryOffset(n, offset);
    case BMX_TBL_EMBEDDED: return images.SetEntryOffset(n, offset);
    case BMX_TBL_PAGE_END: return pages.SetEndOffset(n, offset);
    case BMX_TBL_OUTLINES:
    case BMX_TBL_SCREENS:
    case BMX_TBL_PENS:
    case BMX_TBL_DASHES:
    case BMX_TBL_COLOURS:
    case BMX_TBL_OUTLINE_ATTRS:
    // One offset serves the whole table, so n is ignored.
    case BMX_TBL_ARROW_PAIRS: Content(table)->offset = offset; return UDX_OK;
    default: return UDX_E_NO_ENTRY;
  }
}

// Returns the address of the list pointer so that callers can create or delete the list in place.
// For items, b is the page number and n the item number; for the other tables b is ignored.
BmxRefList** BmxTableSet::RefSlot(int32_t table, int32_t b, int32_t n) {
  switch (table) {
    case BMX_TBL_PAGES: {
      BmxPageEntry* e = pages.Entry(n);
      return e ? &e->refs : nullptr;
    }
    case BMX_TBL_ITEMS: {
      BmxItemEntry* i = pages.Item(b, n);
      return i ? &i->refs : nullptr;
    }
    case BMX_TBL_PROCS:
    case BMX_TBL_CONTENTS_PROCS:
    case BMX_TBL_PATTERN_PROCS:
    case BMX_TBL_LENSES: {
      BmxResourceEntry* e = procs.Entry(n);
      return e ? &e->refs : nullptr;
    }
    default: return nullptr;
  }
}

int32_t* BmxTableSet::LinkSlot(int32_t table, int32_t b, int32_t n) {
  switch (table) {
    case BMX_TBL_PAGES: {
      BmxPageEntry* e = pages.Entry(n);
      return e ? &e->link : nullptr;
    }
    case BMX_TBL_ITEMS: {
      BmxItemEntry* i = pages.Item(b, n);
      return i ? &i->link : nullptr;
    }
    case BMX_TBL_PROCS:
    case BMX_TBL_CONTENTS_PROCS:
    case BMX_TBL_PATTERN_PROCS:
    case BMX_TBL_LENSES: {
      BmxResourceEntry* e = procs.Entry(n);
      return e ? &e->link : nullptr;
    }
    default: return nullptr;
  }
}

// Must name the same tables as RefSlot and LinkSlot. It lets SetLink tell a table without links
// (UDX_E_NOT_FOUND) from a missing entry (UDX_E_NO_ENTRY).
static bool AcceptsLists(int32_t table) {
  return table == BMX_TBL_PAGES || table == BMX_TBL_ITEMS || table == BMX_TBL_PROCS ||
         table == BMX_TBL_CONTENTS_PROCS || table == BMX_TBL_PATTERN_PROCS || table == BMX_TBL_LENSES;
}

int32_t BmxTableSet::GetLink(int32_t table, int32_t b, int32_t n) {
  int32_t* l = LinkSlot(table, b, n);
  return l ? *l : -1;
}

int32_t BmxTableSet::SetLink(int32_t table, int32_t b, int32_t n, int32_t link) {
  if (!AcceptsLists(table)) return UDX_E_NOT_FOUND;
  int32_t* l = LinkSlot(table, b, n);
  if (!l) return UDX_E_NO_ENTRY;
  *l = link;
  return UDX_OK;
}

BmxRefList* BmxTableSet::GetReferenceList(int32_t table, int32_t b, int32_t n) {
  BmxRefList** s = RefSlot(table, b, n);
  return s ? *s : nullptr;
}

// Adds a reference once: a repeat with the same kind, table and value succeeds without a second
// copy. The list is created on first use.
int32_t BmxTableSet::AddReference(int32_t table, int32_t b, int32_t n, const BmxReference& r) {
  BmxRefList** s = RefSlot(table, b, n);
  if (!s) return UDX_E_NOT_FOUND;
  bool made = false;
  try {
    if (!*s) {
      *s = new BmxRefList();
      made = true;
    }
    for (const BmxReference& e : **s)
      if (e.kind == r.kind && e.table == r.table && e.value == r.value) return UDX_OK;
    // Thrown so that the size limit takes the same way out as a failed allocation.
    if ((int32_t)(*s)->size() >= 0xFFFF) throw std::bad_alloc();
    (*s)->push_back(r);
  } catch (...) {
    if (made) {
      delete *s;
      *s = nullptr;
    }
    return UDX_E_NOT_FOUND;
  }
  return UDX_OK;
}

// Clearing what is not there is a success: a number of 0 or less and a missing entry both return
// UDX_OK.
int32_t BmxTableSet::ClearReferences(int32_t table, int32_t b, int32_t n) {
  if (!AcceptsLists(table)) return UDX_E_NOT_FOUND;
  if (n <= 0) return UDX_OK;
  BmxRefList** s = RefSlot(table, b, n);
  if (s) {
    delete *s;
    *s = nullptr;
  }
  return UDX_OK;
}

bool BmxTableSet::GetProcOffset(int32_t n, int32_t* offset) {
  int32_t v = pages.GetSecondOffset(n);
  if (v == -1 || !pages.Entry(n)) return false;
  if (offset) *offset = v;
  return true;
}

// Works because SetAt puts the second offset back to -1, which SetOffsetOnce requires. Defining a
// number again therefore replaces both offsets. n must be an actual entry number, not -1.
int32_t BmxTableSet::DefineProc(int32_t n, int32_t offset, int32_t second) {
  if (pages.SetAt(n, offset) != n) return -1;
  if (!pages.SetOffsetOnce(n, second)) return -1;
  return n;
}

// Copies the components the model uses and leaves the rest 0, so that equal colours are equal byte
// for byte. Model 5 with 10, 20, 30, 99 becomes 10, 20, 30, 0; model 9 keeps just the first. An
// unlisted model keeps none.
ColourRecord BmxTableSet::NormaliseColour(const ColourRecord* colour) {
  ColourRecord c{};
  c.model = colour->model;
  c.paletteType = colour->paletteType;
  c.reserved = 0;
  switch (colour->model) {
    case 1: case 2: case 3: case 6: case 7: case 8:
      std::memcpy(c.c, colour->c, 4);
      break;
    case 4: case 5:
      c.c[0] = colour->c[0];
      c.c[1] = colour->c[1];
      c.c[2] = colour->c[2];
      break;
    case 9:
      c.c[0] = colour->c[0];
      break;
    default:
      break;
  }
  return c;
}

int32_t BmxTableSet::AddColour(const ColourRecord* colour) {
  if (!colour) return -1;
  ColourRecord c = NormaliseColour(colour);
  return colours.FindOrAdd(&c);
}

int32_t BmxTableSet::AddScreen(const BmxScreenRecord* screen) {
  if (!screen) return -1;
  BmxScreenRecord s = *screen;
  // This field is cleared so that it cannot keep two otherwise equal screens apart.
  s.zero = 0;
  return screens.FindOrAdd(&s);
}

int32_t BmxTableSet::AddPen(const OutlineRecord* outline) {
  BmxPenRecord p;
  // Clears padding as well as fields, since pens are compared as raw bytes.
  std::memset(&p, 0, sizeof p);
  p.width = outline->width;
  p.second = outline->nibStretch;
  p.angle = outline->nibAngle;
  p.kind = XfIsIdentity(&outline->penMatrix) ? BMX_XF_IDENTITY : BMX_XF_FULL;
  p.matrix = outline->penMatrix;
  return pens.FindOrAdd(&p);
}

// A null pattern is stored as a record with count 0, so undashed outlines also get a valid number.
// Lengths past the count stay 0, which keeps the byte compare in the growing page in line with
// CompareDash.
int32_t BmxTableSet::AddDash(const BmxDashRecord* pattern) {
  BmxDashRecord d;
  std::memset(&d, 0, sizeof d);
  if (pattern) {
    // A longer pattern is cut to the ten lengths the record holds.
    d.count = pattern->count > kBmxMaxDashes ? kBmxMaxDashes : pattern->count;
    for (int i = 0; i < d.count; ++i) d.dashes[i] = pattern->dashes[i];
  }
  return dashes.FindOrAdd(&d);
}

// A side without an arrow keeps 0, which is never an arrow number. An outline with no arrows still
// yields a pair record, so the result is positive unless something fails.
int32_t BmxTableSet::AddArrowPair(const OutlineRecord* outline, int32_t value) {
  BmxArrowPairRecord a{0, 0};
  if (outline->startArrow) {
    int32_t n = arrows.Add((HmHandle)outline->startArrow, value);
    if (n <= 0) return -1;
    a.start = (int16_t)n;
  }
  if (outline->endArrow) {
    int32_t n = arrows.Add((HmHandle)outline->endArrow, value);
    if (n <= 0) return -1;
    a.end = (int16_t)n;
  }
  return arrowPairs.FindOrAdd(&a);
}

int32_t BmxTableSet::AddOutlineAttr(const OutlineRecord* outline) {
  BmxOutlineAttrRecord a;
  a.flags = (uint8_t)(outline->flags & 0xFF);
  // Join goes into the high four bits and cap into the low four: join 2 and cap 1 give 33. An
  // outline marked as none gets 0, so its unused styles do not create extra records.
  a.style = (outline->flags & OUTLINE_NONE) ? 0 : (uint8_t)(outline->joinStyle * 16 + outline->capStyle);
  return outlineAttrs.FindOrAdd(&a);
}

// The parts are added first because their numbers are the outline record; equal parts give equal
// numbers, which lets the last lookup find the repeated outline. An outline with no flags or with
// OUTLINE_NONE is stored with all references 0. Parts added before a failure stay in their tables.
int32_t BmxTableSet::AddOutline(const OutlineRecord* outline, int32_t value) {
  if (!outline) return -1;
  BmxOutlineEntry e{};
  if (outline->flags != 0 && !(outline->flags & OUTLINE_NONE)) {
    int32_t attr = AddOutlineAttr(outline);
    // The outline record carries no halftone screen: the screen reference
    // stays 0 (none).
    int32_t colour = AddColour(&outline->colour);
    // Inside this block the name hides the arrows table; AddArrowPair still uses the member.
    int32_t arrows = AddArrowPair(outline, value);
    int32_t pen = AddPen(outline);
    BmxDashRecord dash{};
    const BmxDashRecord* pattern = nullptr;
    if (outline->flags & OUTLINE_DASHED) {
      dash.count = outline->dashCount;
      // All ten lengths are copied whatever the count; AddDash drops those past it.
      for (int i = 0; i < kBmxMaxDashes; ++i) dash.dashes[i] = outline->dashes[i];
      pattern = &dash;
    }
    int32_t d = AddDash(pattern);
    // A part that cannot be added fails the outline: no entry may name a
    // missing part.
    if (attr <= 0 || colour <= 0 || arrows <= 0 || pen <= 0 || d <= 0) return -1;
    e.ref[BMX_OTL_ATTR] = (int16_t)attr;
    e.ref[BMX_OTL_SCREEN] = 0;
    e.ref[BMX_OTL_COLOUR] = (int16_t)colour;
    e.ref[BMX_OTL_ARROWS] = (int16_t)arrows;
    e.ref[BMX_OTL_PEN] = (int16_t)pen;
    e.ref[BMX_OTL_DASH] = (int16_t)d;
  }
  return outlines.FindOrAdd(&e);
}
