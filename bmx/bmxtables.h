// The BMX table set: every shared resource of a file (colours, screens,
// pens, dash patterns, arrowheads and their pairs, outline styles, fonts,
// bitmaps, embedded images, pages with their layers, procedures) is stored
// once and named by a 1-based entry number (0 none).  The writer finds or
// appends entries while recording and notes their file offsets when it
// writes them; the reader fills the same set from the file's index and
// table chunks.
//
// Counts are kept in 32 bits; since entry numbers travel in 16-bit fields,
// an add past 32,767 entries of a table is refused (-1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bmx/bmxformat.h"
#include "color/clrmodel.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/tmpfile.h"
#include "suite/runtime/xform.h"

struct ImageObject;
struct OutlineRecord;

// The largest entry number a 16-bit field holds.
constexpr int32_t kBmxMaxEntries = 32767;

// One entry of a reference list (table 14).
struct BmxReference {
  int16_t kind;   // BMX_REF_KIND
  int16_t table;  // table of a kind-2 entry number
  int32_t value;  // entry number (kind 2) or file offset (kinds 1, 3)
};
using BmxRefList = std::vector<BmxReference>;

// ---------------------------------------------------------------------------
// Content-table records (tables 15 to 21).  Plain bytes without padding
// holes, compared byte for byte.

struct BmxScreenRecord {
  int16_t type;    // 0 to 3; 3 a named spot function
  int16_t zero;    // always 0
  int32_t flag;    // boolean
  int32_t angle;   // millionths of a degree
  int16_t value1;
  int16_t value2;  // type 3: the spot function's atom
};

struct BmxOutlineAttrRecord {
  uint8_t flags;  // low byte of the outline's flags
  uint8_t style;  // 0 with flag bit 0, else join x 16 + cap
};

struct BmxArrowPairRecord {
  int16_t start;  // entry of table 6 or 0
  int16_t end;
};

struct BmxPenRecord {
  int32_t width;
  int32_t second;  // stored in 16 bits in the file
  int32_t angle;
  int16_t kind;    // 1 identity, 2 full
  int16_t zero;
  XfMatrix matrix;
};

struct BmxDashRecord {
  uint16_t count;  // 0 to 10; 0 solid
  int16_t dashes[kBmxMaxDashes];
};

// Six entry numbers, in this order: attributes (16), screen (18), colour
// (21), arrowhead pair (17), pen (19), dash pattern (20).
struct BmxOutlineEntry {
  int16_t ref[6];
};
enum { BMX_OTL_ATTR, BMX_OTL_SCREEN, BMX_OTL_COLOUR, BMX_OTL_ARROWS, BMX_OTL_PEN, BMX_OTL_DASH };

// ---------------------------------------------------------------------------
// A table of fixed-size records kept in pages of at most 32 entries (and
// 64 KB).  Appending never moves an entry.  Lookup: the last page, still
// growing, is searched linearly byte for byte; the entries of full pages go,
// on the first lookup after their page fills, into a hash index (open
// addressing over entry numbers), and a lookup compares only the entries
// whose hash is the record's.  Among equal entries the one of the latest
// page is found, and within that page the first.

class BmxPagedTable {
 public:
  // comparator orders two records; null compares them byte for byte.
  typedef int (*Compare)(const void* a, const void* b, int32_t size);
  // hash gives records the comparator calls equal the same value; null
  // hashes every byte (the comparator must then be null too).
  typedef uint64_t (*Hash)(const void* record, int32_t size);
  BmxPagedTable(int32_t recordSize, Compare compare, Hash hash = nullptr);
  ~BmxPagedTable();
  BmxPagedTable(const BmxPagedTable&) = delete;
  BmxPagedTable& operator=(const BmxPagedTable&) = delete;

  int32_t Count() const { return count_; }
  int32_t PageCapacity() const { return pageCapacity_; }
  int32_t PageCount() const { return (int32_t)pages_.size(); }
  // True when the page's entries are in the hash index.
  bool PageIndexed(int32_t page) const;
  // Record n (1-based), or null.
  const void* Get(int32_t n) const;
  // Entry number of an equal record, or 0.
  int32_t Find(const void* record);
  // Finds the record or appends a copy: its number, or -1.
  int32_t FindOrAdd(const void* record);
  // Makes entry n (creating any missing ones before it, zero-filled) and
  // copies the record in; 0, or 201.
  int32_t Set(int32_t n, const void* record);
  int32_t Append(const void* record);
  // The chunk offset of the written table (-1 until set).
  int32_t offset = -1;

 private:
  struct Page {
    uint8_t* data;
    int32_t count;
    bool indexed;  // its entries are in the hash index
  };
  uint8_t* Slot(int32_t index) const;
  uint64_t HashOf(const void* record) const;
  // Puts the entries of every full page not yet indexed into the index;
  // false when memory runs out (the index is then dropped).
  bool IndexFullPages();
  bool InsertIndex(int32_t index);
  void DropIndex();
  int32_t size_;
  Compare compare_;
  Hash hash_;
  int32_t pageCapacity_;
  int32_t count_ = 0;
  std::vector<Page> pages_;
  // The hash index: slots hold entry indexes (-1 empty), a power of two of
  // them; hashes_ holds each indexed entry's hash, by entry index.
  std::vector<int32_t> slots_;
  std::vector<uint64_t> hashes_;
  int32_t indexedPages_ = 0;  // pages [0, indexedPages_) are indexed
};

// ---------------------------------------------------------------------------
// Pages (table 2) with their layers (table 9) and end offsets (table 10).

struct BmxItemEntry {
  int32_t value;
  int32_t itemOffset;  // offset of the layer's BeginLayer instruction
  std::string name;
  BmxRefList* refs = nullptr;
  int32_t link = -1;
};

struct BmxPageEntry {
  int32_t offset = 0;          // the "page" chunk
  int32_t secondOffset = -1;   // the page's "ixlr"
  std::vector<BmxItemEntry>* items = nullptr;
  BmxRefList* refs = nullptr;
  int32_t link = -1;
  int32_t endOffset = -1;      // table 10 (a reader: a "DISP" of the page)
};

class BmxProcTable {
 public:
  ~BmxProcTable();
  int32_t Count() const { return (int32_t)entries_.size(); }
  // Sets entry n (or appends, n = -1) with that offset and the other fields
  // unset; entries made in between are zero-filled (offset 0).  The entry
  // number, or -1.
  int32_t SetAt(int32_t n, int32_t offset);
  BmxPageEntry* Entry(int32_t n);
  int32_t GetOffset(int32_t n);
  // Stores the second offset only while it is -1; true when stored.
  bool SetOffsetOnce(int32_t n, int32_t value);
  int32_t GetSecondOffset(int32_t n);
  // True when the second offset is unset or the entry has items.
  bool IsOpen(int32_t n);
  // Appends a named item: its number; -1 when the name is already there,
  // there is no entry n, or memory runs out.
  int32_t AddItem(int32_t n, const char* name, int32_t value, int32_t itemOffset);
  BmxItemEntry* Item(int32_t n, int32_t b);
  // The item offset of item b and its name (may be null); -1 when none.
  int32_t GetItem(int32_t n, int32_t b, const char** name);
  int32_t GetSubCount(int32_t n);
  int32_t GetEndOffset(int32_t n);
  int32_t SetEndOffset(int32_t n, int32_t offset);

 private:
  std::vector<BmxPageEntry> entries_;
};

// ---------------------------------------------------------------------------
// Procedures (tables 11, 12 and 13, seen together as table 4).

struct BmxResourceEntry {
  int32_t value;
  HmHandle block;     // the entry's data (table 13: the lens record), owned
  uintptr_t block2;   // the caller's key (procedure key)
  int32_t key;        // 11, 12 or 13
  int16_t useCount;
  int32_t offset;
  int32_t link;
  BmxRefList* refs;
};

class BmxResourceTable {
 public:
  ~BmxResourceTable();
  int32_t Count() const { return (int32_t)entries_.size(); }
  // Finds the entry of (block 2, value, key) from the newest, raising its
  // use count, or appends one (it then owns block): its number, or -1.
  // Table 13 entries (lenses) are never shared: each add appends.
  int32_t Add(int32_t key, HmHandle block, uintptr_t block2, int32_t value);
  BmxResourceEntry* Entry(int32_t n);
  int32_t SetEntryOffset(int32_t n, int32_t offset);
  int32_t GetOffset(int32_t n);
  // The first entry of that key whose offset is -1: true with its number.
  bool FindUnwrittenByKey(int32_t key, int32_t* n, HmHandle* block);

 private:
  std::vector<BmxResourceEntry> entries_;
};

// ---------------------------------------------------------------------------
// Bitmaps (table 5) and arrowheads (table 6): copies of the caller's blocks.

struct BmxBlockEntry {
  int32_t value;
  HmHandle block;  // the table's copy, owned
  int16_t useCount;
  int32_t offset;
};

class BmxBlockTable {
 public:
  ~BmxBlockTable();
  int32_t Count() const { return (int32_t)entries_.size(); }
  // Finds (block, value) from the newest, or appends a copy of the block
  // (a null or empty block stored as none): its number, or -1.  Only a
  // caller that passes back a stored handle finds an existing entry.
  int32_t Add(HmHandle block, int32_t value);
  // Replaces entry n's block with one the table takes over (reader).
  int32_t SetBlock(int32_t n, HmHandle block);
  HmHandle GetBlock(int32_t n);
  int32_t SetEntryOffset(int32_t n, int32_t offset);
  int32_t GetOffset(int32_t n);
  bool NextUnwritten(int32_t* n, HmHandle* block);
  // Makes entry n (and any missing ones before it) with offset -1; 0 or 201.
  int32_t Ensure(int32_t n);

 private:
  std::vector<BmxBlockEntry> entries_;
};

// ---------------------------------------------------------------------------
// Fonts (table 7).

struct BmxFontEntry {
  int32_t value;  // face index
  int32_t key;    // style word
  int16_t useCount;
  int32_t offset;
  int32_t nameIndex;  // the resolved face (reader)
};

class BmxFontTable {
 public:
  int32_t Count() const { return (int32_t)entries_.size(); }
  int32_t Add(int32_t key, int32_t value);
  int32_t Set(int32_t n, int32_t value, int32_t key);
  bool Get(int32_t n, int32_t* key, int32_t* value);
  int32_t SetNameIndex(int32_t n, int32_t index);
  int32_t GetNameIndex(int32_t n);
  int32_t SetEntryOffset(int32_t n, int32_t offset);
  int32_t GetOffset(int32_t n);
  bool NextUnwritten(int32_t* n, int32_t* key, int32_t* value);

 private:
  std::vector<BmxFontEntry> entries_;
};

// ---------------------------------------------------------------------------
// Embedded images and files (table 8).

struct BmxImageEntry {
  int32_t value;
  int32_t kind;  // BMX_ITEM_KIND: 17 an ImageObject, else a temporary file
  int16_t useCount;
  int32_t offset;
  ImageObject* image;  // kind 17 (one reference held)
  DWORD tmpValue;      // other kinds: the entry's user value (a reader: the loaded item)
  TmpId tmpRef;        // the reference this table holds
  TmpId key;           // the caller's entry
  int32_t value2;
};

class BmxImageTable {
 public:
  explicit BmxImageTable(int32_t handOut) : handOut_(handOut) {}
  ~BmxImageTable();
  int32_t Count() const { return (int32_t)entries_.size(); }
  // Kind 17: (image, value) among kind-17 entries; the caller has added the
  // reference the new entry keeps (a found entry releases it again).
  int32_t AddImage(ImageObject* image, int32_t value);
  // Other kinds: (entry, value) among non-17 entries; the new entry reads
  // the entry's user value (-1 when there is none) and holds a reference.
  int32_t AddTemporary(TmpId entry, int32_t kind, int32_t value);
  int32_t SetTemporary(int32_t n, TmpId entry, int32_t value2);
  // The entry's temporary file (with one more reference when the table
  // hands out references) and kind; 0 when none.
  TmpId GetTemporary(int32_t n, int32_t* kind);
  int32_t SetImage(int32_t n, ImageObject* image);
  ImageObject* GetImage(int32_t n, int32_t* kind);
  int32_t SetEntryKind(int32_t n, int32_t kind);
  int32_t GetEntryKind(int32_t n);
  int32_t SetEntryOffset(int32_t n, int32_t offset);
  int32_t GetOffset(int32_t n);
  const BmxImageEntry* Entry(int32_t n) const;
  bool NextUnwritten(int32_t* n, DWORD* tmpValue, ImageObject** image, int32_t* kind);
  int32_t Ensure(int32_t n);

 private:
  int32_t handOut_;
  std::vector<BmxImageEntry> entries_;
};

// ---------------------------------------------------------------------------
// The OS tag table of the content header.

struct BmxOsTagTable {
  // The code of the text, searched from the last entry ("Windows 3.1" gives
  // 2); 1 when no text matches.  isNative: the text is "Windows 3.1".
  static int32_t CodeOf(const char* text, bool* isNative);
  // The text of the code (0 gives "Windows 3.1"); null for 1 and unknown codes.
  static const char* NameOf(int32_t code);
  static bool IsNative(int32_t code) { return code == BMX_OS_WINDOWS; }
};
constexpr int32_t BmxDefaultOsTag(int32_t code) { return code == 0 ? BMX_OS_WINDOWS : code; }

// ---------------------------------------------------------------------------
// The arrowhead path block: extra value (i32), count n (i16), points offset
// (i16, n + 8), two spare bytes, n node-type bytes, two spare bytes, n points
// of two i32.  9n + 12 bytes.

HmHandle BmxPathBufferCreate(int32_t count);
int32_t BmxPathBufferSize(int32_t count);
// 0, or 100 for a null handle or block; the pointers are null for count 0.
int32_t BmxPathBufferGet(HmHandle block, int32_t* extra, int32_t* count, const uint8_t** types,
                         const int32_t** points);

// ---------------------------------------------------------------------------
// The PostScript procedure library, reached through hooks until it exists
// here (texture fills and named spot functions).  Unset, names are empty
// and atoms 0 (no such procedure).
struct BmxPsProcLibHooks {
  // The name of a numbered procedure into buffer (size bytes); 0 when none.
  int32_t (*getName)(int32_t procedure, char* buffer, int32_t size);
  // The atom of a procedure name, 0 when the library has none.
  int32_t (*findAtom)(const char* name);
};
void BmxSetPsProcLibHooks(const BmxPsProcLibHooks* hooks);  // null clears them
const BmxPsProcLibHooks& BmxPsProcLib();

// ---------------------------------------------------------------------------
// The set.

class BmxTableSet {
 public:
  BmxTableSet(int32_t flag1 = 0, int32_t handOut = 0);
  ~BmxTableSet();
  BmxTableSet(const BmxTableSet&) = delete;
  BmxTableSet& operator=(const BmxTableSet&) = delete;

  // Operations by table number (BMX_TABLE).
  int32_t GetCount(int32_t table);
  int32_t GetOffset(int32_t table, int32_t n);
  int32_t SetOffset(int32_t table, int32_t n, int32_t offset);
  int32_t GetLink(int32_t table, int32_t b, int32_t n);
  int32_t SetLink(int32_t table, int32_t b, int32_t n, int32_t link);
  BmxRefList* GetReferenceList(int32_t table, int32_t b, int32_t n);
  int32_t AddReference(int32_t table, int32_t b, int32_t n, const BmxReference& reference);
  int32_t ClearReferences(int32_t table, int32_t b, int32_t n);
  int32_t GetLinkDefault(int32_t table, int32_t n) { return GetLink(table, 0, n); }
  int32_t SetLinkDefault(int32_t table, int32_t n, int32_t link) { return SetLink(table, 0, n, link); }
  BmxRefList* GetReferenceListDefault(int32_t table, int32_t n) { return GetReferenceList(table, 0, n); }
  int32_t AddReferenceDefault(int32_t table, int32_t n, const BmxReference& r) { return AddReference(table, 0, n, r); }
  // The table-2 entry's second offset: false when unset or no entry.
  bool GetProcOffset(int32_t n, int32_t* offset);
  // SetAt(n, offset) on table 2, then SetOffsetOnce(n, second): n or -1.
  int32_t DefineProc(int32_t n, int32_t offset, int32_t second);

  // Content tables.
  int32_t AddColour(const ColourRecord* colour);
  int32_t AddScreen(const BmxScreenRecord* screen);
  // The six sub-entries of an outline, then the outline itself; -1 when any
  // part cannot be added (nothing is appended to table 15 then).
  int32_t AddOutline(const OutlineRecord* outline, int32_t value);
  int32_t AddPen(const OutlineRecord* outline);
  int32_t AddDash(const BmxDashRecord* pattern);  // null: the empty pattern
  int32_t AddArrowPair(const OutlineRecord* outline, int32_t value);
  int32_t AddOutlineAttr(const OutlineRecord* outline);
  // The normalised form a colour is stored in.
  static ColourRecord NormaliseColour(const ColourRecord* colour);

  BmxProcTable pages;          // 2 (with 9 and 10)
  BmxResourceTable procs;      // 4 / 11 / 12 / 13
  BmxBlockTable bitmaps;       // 5
  BmxBlockTable arrows;        // 6
  BmxFontTable fonts;          // 7
  BmxImageTable images;        // 8
  BmxPagedTable outlines;      // 15
  BmxPagedTable outlineAttrs;  // 16 (small: one page grows)
  BmxPagedTable arrowPairs;    // 17
  BmxPagedTable screens;       // 18
  BmxPagedTable pens;          // 19
  BmxPagedTable dashes;        // 20
  BmxPagedTable colours;       // 21

  // The table object of a content table number (15-21), or null.
  BmxPagedTable* Content(int32_t table);

 private:
  BmxRefList** RefSlot(int32_t table, int32_t b, int32_t n);
  int32_t* LinkSlot(int32_t table, int32_t b, int32_t n);
};
