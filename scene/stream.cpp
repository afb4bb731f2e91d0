// The scene stream: framing, the size table and header, the sections other
// than the object tree, whole-scene reading and writing, and the temporary
// file a save goes through.
#include "scene/stream.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/keys.h"
#include "engine/light.h"
#include "engine/outline.h"
#include "engine/tree.h"
#include "mac/alerts.h"
#include "mac/appstate.h"
#include "mac/memory.h"
#include "mac/progress.h"
#include "mac/resources.h"
#include "platform/base/byteorder.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "render/env.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/movsettings.h"
#include "scene/rendersetup.h"
#include "scene/shoplink.h"
#include "scene/streamobj.h"
#include "scene/surfsection.h"
#include "scene/tlsection.h"

namespace {

// Moves a whole scene between a SceneDocRecord and a byte stream. A save counts the document into
// a size table, writes the header and then each section in a fixed order; a load takes the table
// from the header and uses its version and record sizes to read older layouts in that same order.
// The section code here does its file work through ScnWriteBlock and ScnReadBlock, which share the
// one block in gCache while a buffered bracket is open. A save without a caller's stream goes to a
// temporary file, which replaces the target only after everything was written.
enum : int32_t {
  kTxtTempName = 107,
  kAlertNewerVersion = 170,
  kTxtSaving = 10004,
  kTxtLoading = 10005,
  kTxtProgressTail = 10043,
  kMaxStoredSize = 1 << 20,  // no record of this stream comes near it
  kNuthinLength = 6,
};

const char kNuthin[] = "Nuthin";

// ScnReadHeader fills this directly, and ReadSections then takes its sizes, counts and version
// from it. A save copies its own table here only once the header has been written.
ScnSizeTable gTable;
// Affects writing only: the reader finds out from the first word of the stream which kind of
// header it has.
bool gExtended = true;
// A depth rather than a flag, raised and lowered once by each whole-scene read or write, so a
// nested call does not clear it early.
int32_t gBusy = 0;
OSErr gTempError = 0;
float gProgress = 0.0f;
std::string gBackdropPath, gEnvPath;
// Kept apart from the strings so that no path (null) and an empty path stay different.
bool gHaveBackdropPath = false, gHaveEnvPath = false;

// The open temporary file of a save and the target it replaces.
FileRec* gTempFile = nullptr;
std::string gTempPath, gTargetPath;

}  // namespace

void ScnFreeBookmarks(void* list);
// --- Framing ---------------------------------------------------------------------

// The buffer of a whole-scene read or write.  The stream is read and
// written in records of a few bytes; going to the file for each of them
// cost two or three system calls a record.  While a scene is read, its file
// is read ahead in blocks and the records are taken from the block; while
// one is written, the records gather in a block that goes to the file when
// it is full and when the write ends.  The file's own position is only
// right again after the bracket ends, so nothing else may use the file in
// between (the stream's own calls are the only ones that do).
namespace {

constexpr size_t kCacheBlock = 1 << 16;

// One state serves both directions, and a null `file` means no bracket is open. While reading, the
// stream position is base + at and the file itself stands at base + end. With base 1000, at 40 and
// end 65536, the next byte is 1040 and the file stands at 66536. Every change to base, at or end
// has to keep this true.
struct StreamCache {
  FileRec* file = nullptr;
  bool writing = false;
  std::vector<uint8_t> bytes;
  size_t at = 0;       // reading: the next byte in `bytes`
  size_t end = 0;      // reading: the bytes held
  int64_t base = 0;    // reading: the file offset of bytes[0]
  int64_t length = 0;  // reading: the file's length
  OSErr failed = 0;    // writing: the status of a block that did not go out
};
StreamCache gCache;

bool Reading(FileRec* file) { return file && gCache.file == file && !gCache.writing; }
bool Writing(FileRec* file) { return file && gCache.file == file && gCache.writing; }

// Writes the gathered bytes: 0, the shim's status, or 1 when fewer went out.
OSErr FlushWrites() {
  // A failed block stays failed: later bytes are dropped and the same status comes back, so
  // nothing is written after the gap.
  if (gCache.failed || gCache.bytes.empty()) {
    gCache.bytes.clear();
    return gCache.failed;
  }
  int32_t want = (int32_t)gCache.bytes.size(), n = want;
  OSErr e = FSWrite(gCache.file, &n, gCache.bytes.data());
  gCache.bytes.clear();
  if (!e && n != want) e = 1;
  gCache.failed = e;
  return e;
}

// Copies up to `count` bytes at the read position; refills the block from
// the file as needed.  The count copied; *status the shim's failure.
int32_t CachedRead(void* buffer, int32_t count, OSErr* status) {
  uint8_t* out = (uint8_t*)buffer;
  int32_t done = 0;
  *status = 0;
  // Takes what the block holds, refills it and goes on, so a record may straddle two blocks. With
  // 6 bytes left and 10 asked for, the first pass copies 6, the second refills and the third
  // copies 4.
  while (done < count) {
    size_t have = gCache.end - gCache.at;
    if (have == 0) {
      // The block is used up here (at equals end), so adding end moves base to the file's own
      // position before the marks go back to 0.
      gCache.base += (int64_t)gCache.end;
      gCache.at = gCache.end = 0;
      int32_t want = count - done;
      if ((size_t)want >= kCacheBlock) {
        // A large record goes straight into the caller's memory.
        int32_t n = want;
        *status = FSRead(gCache.file, &n, out + done);
        gCache.base += n;
        return done + n;
      }
      // Sized at the first refill and kept until the bracket ends, so later refills do not
      // allocate.
      if (gCache.bytes.size() < kCacheBlock) gCache.bytes.resize(kCacheBlock);
      int32_t n = (int32_t)kCacheBlock;
      *status = FSRead(gCache.file, &n, gCache.bytes.data());
      gCache.end = (size_t)(n > 0 ? n : 0);
      // A partly filled block with status 0 is used as it stands. When nothing comes, the caller
      // gets a short count, which ScnReadBlock turns into kScnEndOfStream.
      if (*status || n <= 0) return done;
      continue;
    }
    size_t take = have < (size_t)(count - done) ? have : (size_t)(count - done);
    std::memcpy(out + done, gCache.bytes.data() + gCache.at, take);
    gCache.at += take;
    done += (int32_t)take;
  }
  return done;
}

}  // namespace

bool ScnBeginBufferedRead(FileRec* file) {
  // Only one bracket can be open, for either direction. The caller must keep the result and end
  // the bracket only if this returned true, or it would close one that an outer call opened.
  if (!file || gCache.file) return false;
  int32_t at = TbFileTell(file), length = 0;
  // Position and length are fetched once; from here on ScnRemaining works them out from the cache
  // without asking the file.
  if (at < 0 || GetEOF(file, &length) != noErr) return false;
  gCache = StreamCache();
  gCache.file = file;
  gCache.base = at;
  gCache.length = length;
  return true;
}

void ScnEndBufferedRead(FileRec* file) {
  if (!Reading(file)) return;
  // The file stands after the block read ahead: put it where the stream
  // has read to.
  if (gCache.at != gCache.end) SetFPos(file, kPBFromStart, (int32_t)(gCache.base + (int64_t)gCache.at));
  gCache = StreamCache();
}

bool ScnBeginBufferedWrite(FileRec* file) {
  if (!file || gCache.file) return false;
  gCache = StreamCache();
  gCache.file = file;
  gCache.writing = true;
  gCache.bytes.reserve(kCacheBlock);
  return true;
}

// The last, partly filled block goes out here, so this status has to be checked even when each
// ScnWriteBlock returned 0.
OSErr ScnEndBufferedWrite(FileRec* file) {
  if (!Writing(file)) return 0;
  OSErr e = FlushWrites();
  gCache = StreamCache();
  return e;
}

// The bytes left after the stream position, or -1 when the file cannot tell. While buffered the
// file stands ahead of the stream, so the position comes from the cache: length 5000, base 1000
// and at 40 leave 3960.
int64_t ScnRemaining(FileRec* file) {
  if (Reading(file)) return gCache.length - (gCache.base + (int64_t)gCache.at);
  int32_t length = 0;
  int32_t at = TbFileTell(file);
  if (at < 0 || GetEOF(file, &length) != noErr) return -1;
  return (int64_t)length - at;
}

OSErr ScnWriteBlock(FileRec* file, int32_t count, const void* data) {
  if (count <= 0) return 0;
  // Counted when the bytes are handed over, before they reach the file and whether or not the
  // write works.
  ScnAddProgress(count);
  if (Writing(file)) {
    if (gCache.failed) return gCache.failed;
    const uint8_t* b = (const uint8_t*)data;
    gCache.bytes.insert(gCache.bytes.end(), b, b + count);
    // The record is added whole before the size is tested, so a block can go out larger than
    // kCacheBlock: 65530 bytes held and 10 added go out as one write of 65540.
    return gCache.bytes.size() >= kCacheBlock ? FlushWrites() : 0;
  }
  int32_t n = count;
  OSErr e = FSWrite(file, &n, data);
  if (e) return e;
  return n == count ? 0 : 1;
}

OSErr ScnSkip(FileRec* file, int32_t count) {
  // Zero or a negative count succeeds without moving, so ScnReadBlock can pass its difference
  // without a test.
  if (count <= 0) return 0;
  int64_t left = ScnRemaining(file);
  if (left < 0) return 1;
  // Checked before anything moves, so a length taken from a damaged stream gives an error and not
  // a position beyond the end.
  if (count > left) return kScnEndOfStream;
  if (Reading(file)) {
    if (gCache.end - gCache.at >= (size_t)count) {
      gCache.at += (size_t)count;
      return 0;
    }
    // The target lies beyond the block, so the block is dropped and the file is moved too. With
    // base 1000, at 40, end 100 and a skip of 200, both base and the file go to 1240, and the next
    // read refills from there.
    const int64_t to = gCache.base + (int64_t)gCache.at + count;
    gCache.base = to;
    gCache.at = gCache.end = 0;
    return SetFPos(file, kPBFromStart, (int32_t)to);
  }
  return SetFPos(file, kPBFromMark, count);
}

// Reads a record whose size in the file may differ from the size this code knows. Stored 12 and
// wanted 16 gives 12 bytes and 4 zeros; stored 20 and wanted 16 gives 16 bytes and passes over 4.
// On success the stream ends up after the whole stored record, and that is how records of other
// revisions keep the following sections in step.
OSErr ScnReadBlock(FileRec* file, int32_t stored, int32_t wanted, void* buffer) {
  if (stored < 0 || wanted < 0) return kScnOutOfRange;
  if (stored < wanted) std::memset(buffer, 0, (size_t)wanted);
  ScnAddProgress(stored);
  int32_t take = stored < wanted ? stored : wanted;
  if (take > 0) {
    int32_t n = take;
    OSErr e = 0;
    if (Reading(file)) n = CachedRead(buffer, take, &e);
    else e = FSRead(file, &n, buffer);
    if (e) return e;
    if (n != take) return kScnEndOfStream;
  }
  return ScnSkip(file, stored - take);
}

OSErr ScnWriteNoExtension(FileRec* file) { return ScnWriteLong(file, 0); }

// An extension is a length word followed by that many bytes. The writers here store length 0, but
// the reader passes over any length that fits, so records with added bytes can still be read.
OSErr ScnSkipExtension(FileRec* file) {
  int32_t n = 0;
  OSErr e = ScnReadLong(file, &n);
  if (e) return e;
  if (n < 0) return kScnOutOfRange;
  return ScnSkip(file, n);
}

OSErr ScnWriteLong(FileRec* file, int32_t value) {
  uint8_t b[4];
  StoreLE32(b, (uint32_t)value);
  return ScnWriteBlock(file, 4, b);
}

// `*value` is left as it was when the read fails, so callers start it at a known value.
OSErr ScnReadLong(FileRec* file, int32_t* value) {
  uint8_t b[4];
  OSErr e = ScnReadBlock(file, 4, 4, b);
  if (!e) *value = (int32_t)LoadLE32(b);
  return e;
}

// --- Module state ------------------------------------------------------------------

const ScnSizeTable* ScnGetSizeTable() { return &gTable; }
// The table is copied, so the caller keeps its own; null changes nothing.
void ScnSetSizeTable(const ScnSizeTable* t) {
  if (t) gTable = *t;
}
int32_t ScnStreamVersion() { return gTable.entry[kSzVersion]; }
void ScnSetExtendedHeader(int32_t on) { gExtended = on != 0; }
int32_t ScnGetExtendedHeader() { return gExtended ? 1 : 0; }
// The pointer leads into gBackdropPath and is good only until the next path is set.
const char* ScnGetBackdropPath() { return gHaveBackdropPath ? gBackdropPath.c_str() : nullptr; }
const char* ScnGetEnvironmentPath() { return gHaveEnvPath ? gEnvPath.c_str() : nullptr; }
void ScnSetBackdropPath(const char* p) {
  gHaveBackdropPath = p != nullptr;
  gBackdropPath = p ? p : "";
}
void ScnSetEnvironmentPath(const char* p) {
  gHaveEnvPath = p != nullptr;
  gEnvPath = p ? p : "";
}
int32_t ScnIsBusy() { return gBusy; }

// --- Progress ----------------------------------------------------------------------

static void Caption(int32_t first, const char* middle, StringPtr out) {
  Str255 a, b;
  TbGetString(first, a);
  TbGetString(kTxtProgressTail, b);
  std::string s((const char*)a + 1, a[0]);
  if (middle) s += middle;
  s.append((const char*)b + 1, b[0]);
  if (s.size() > 255) s.resize(255);
  out[0] = (unsigned char)s.size();
  std::memcpy(out + 1, s.data(), s.size());
}

void ScnBeginSaveProgress(ConstStr255Param caption, const ScnSizeTable* t) {
  gProgress = 0.0f;
  // An estimate from the counts, made before anything is measured; surfaces have no term of their
  // own. One view and two objects give 1.5 * (364 + 228 + 504) = 1644.
  float total = 1.5f * (364.0f + 100.0f * t->entry[kSzBookmarkCount] + 228.0f * t->entry[kSzViewCount] +
                        172.0f * t->entry[kSzOutlineCount] + 252.0f * t->entry[kSzObjectCount]);
  TbProgressBegin(caption, total);
}

void ScnBeginLoadProgress(ConstStr255Param caption, FileRec* file) {
  gProgress = 0.0f;
  int32_t length = 0;
  GetEOF(file, &length);
  // A load knows its true total, the file length. The header has been read by then and the running
  // count restarts at 0, so the header's bytes are not in it.
  TbProgressBegin(caption, (float)length);
}

void ScnAddProgress(int32_t count) {
  gProgress += (float)count;
  // The bar is given the running total, not the step, and bytes are counted even while no bar is
  // up.
  if (TbProgressActive()) TbProgressStep(gProgress);
}

void ScnEndProgress() { TbProgressEnd(); }

// --- Size table and header -------------------------------------------------------

static int32_t CountViews(View3D* v) {
  int32_t n = 0;
  for (; v; v = v->next) ++n;
  return n;
}

static int32_t CountBookmarks(void* list) {
  int32_t n = 0;
  for (ScnBookmark* b = (ScnBookmark*)list; b; b = b->next) ++n;
  return n;
}

EngStatus ScnFillSizeTable(SceneDocRecord* doc, ScnSizeTable* t) {
  if (!doc || !t) return kEngBadArgument;
  // The order must follow the kSz indices, because writer and reader pick entries by index. The
  // four counts are put in below.
  static const int32_t kSizes[kScnSizeEntries] = {
      kScnVersion, 16, 56, 100, 0, 228, 0, 0, 252, 0, 236, 188, 0, 12, 188, 44, 12, 4, 20, 4, 12, 4, 4};
  std::memcpy(t->entry, kSizes, sizeof kSizes);
  t->entry[kSzBookmarkCount] = CountBookmarks(doc->bookmarks);
  t->entry[kSzViewCount] = CountViews(doc->views);
  t->entry[kSzOutlineCount] = EngCountOutlines(doc->outlines);
  int32_t objects = 0;
  // Without a root the count stays 0. ScnWriteScene then writes no tree, and the reader expects
  // none in streams after version 108.
  EngStatus e = doc->sceneRoot ? EngCountObjects(doc->sceneRoot, &objects) : kEngOK;
  t->entry[kSzObjectCount] = objects;
  return e;
}

// Fills a fixed field padded with zeros. A long path is cut to one byte less than the field, so a
// terminator always remains, and a missing path is stored as the kNuthin word.
static void PutPath(uint8_t out[kScnPathField], const char* path) {
  std::memset(out, 0, kScnPathField);
  const char* p = path ? path : kNuthin;
  size_t n = std::strlen(p);
  if (n > kScnPathField - 1) n = kScnPathField - 1;
  std::memcpy(out, p, n);
}

EngStatus ScnWriteHeader(FileRec* file, const ScnSizeTable* t) {
  OSErr e = 0;
  if (gExtended) {
    e = ScnWriteLong(file, kScnHeaderMagic);
    uint8_t block[kRenderBlockStoredSize];
    ViewRenderBlock b;
    RsGetCurrentBlock(&b);
    RsWriteRenderBlock(&b, block);
    if (!e) e = ScnWriteBlock(file, kRenderBlockStoredSize, block);
    uint8_t path[kScnPathField];
    PutPath(path, ScnGetBackdropPath());
    if (!e) e = ScnWriteBlock(file, kScnPathField, path);
    PutPath(path, ScnGetEnvironmentPath());
    if (!e) e = ScnWriteBlock(file, kScnPathField, path);
  }
  // In the plain header this length is the first word of the stream. The reader tells the two
  // kinds apart by comparing that word with kScnHeaderMagic.
  if (!e) e = ScnWriteLong(file, kScnSizeTableBytes);
  for (int i = 0; !e && i < kScnSizeEntries; ++i) e = ScnWriteLong(file, t->entry[i]);
  if (!e) e = ScnWriteNoExtension(file);
  return e;
}

static void TakePath(const uint8_t in[kScnPathField], void (*set)(const char*)) {
  size_t n = 0;
  while (n < kScnPathField && in[n]) ++n;  // a path without its terminator ends at the field
  std::string p((const char*)in, n);
  if (p == kNuthin) set(nullptr);
  else set(p.c_str());
}

// The first word is either the magic or the length of the size table. After the magic come the
// render block, two path fields and then the length, so both kinds meet again at the table.
EngStatus ScnReadHeader(FileRec* file, ScnSizeTable* t) {
  int32_t first = 0;
  OSErr e = ScnReadLong(file, &first);
  if (e) return e;
  int32_t length = first;
  if (first == kScnHeaderMagic) {
    uint8_t block[kRenderBlockStoredSize];
    uint8_t back[kScnPathField], env[kScnPathField];
    e = ScnReadBlock(file, kRenderBlockStoredSize, kRenderBlockStoredSize, block);
    if (!e) e = ScnReadBlock(file, kScnPathField, kScnPathField, back);
    if (!e) e = ScnReadBlock(file, kScnPathField, kScnPathField, env);
    if (!e) e = ScnReadLong(file, &length);
    if (e) return e;
    ViewRenderBlock b;
    // Starts from the current block, so a field that RsReadRenderBlock does not set keeps its
    // present value.
    RsGetCurrentBlock(&b);
    RsReadRenderBlock(block, &b);
    RsSetCurrentBlock(&b);
    TakePath(back, ScnSetBackdropPath);
    TakePath(env, ScnSetEnvironmentPath);
  }
  if (length < 0 || length > kMaxStoredSize) return kScnOutOfRange;
  std::memset(t->entry, 0, sizeof t->entry);
  uint8_t raw[kScnSizeTableBytes];
  // A shorter table leaves its missing entries at 0: a stored length of 80 fills 20 entries. A
  // longer one has its tail passed over. Tests such as `>= 4` in ReadSections rely on those zeros.
  e = ScnReadBlock(file, length, kScnSizeTableBytes, raw);
  if (e) return e;
  for (int i = 0; i < kScnSizeEntries; ++i) t->entry[i] = (int32_t)LoadLE32(raw + 4 * i);
  // Sizes and counts must be usable before anything is allocated by them.
  for (int i = 0; i < kScnSizeEntries; ++i) {
    // The version is only compared, never used as a size, and the reserved entries are let through
    // as they are.
    if (i == kSzVersion || i == kSzReserved12 || (i >= kSzReserved15 && i <= kSzReserved18)) continue;
    if (t->entry[i] < 0 || t->entry[i] > kMaxStoredSize) return kScnOutOfRange;
  }
  return ScnSkipExtension(file);
}

// --- Simple sections ----------------------------------------------------------------

static EngStatus WriteFloats(FileRec* f, const float* v, int n) {
  // Room for 16 floats, so n must not go above 16; the calls here pass 3.
  uint8_t b[64];
  for (int i = 0; i < n; ++i) StoreLEFloat(b + 4 * i, v[i]);
  return ScnWriteBlock(f, 4 * n, b);
}

// Surfaces are stored as list indices, with -1 for none. The inherit marker is not a real surface
// and is stored as -1 too, and ResolveSurfaceRef turns a negative index back into null.
static EngStatus WriteSurfaceRef(FileRec* f, Surface s) {
  int32_t ref = (s && s != kEngInheritSurface) ? SrfIndexOf(s) : -1;
  OSErr e = ScnWriteLong(f, ref);
  return e;
}

static Surface ResolveSurfaceRef(int32_t ref) {
  if (ref < 0) return nullptr;
  Surface s = SrfAt(ref);
  return s == kEngInheritSurface ? nullptr : s;
}

static EngStatus WriteBookmarks(FileRec* f, void* list) {
  EngStatus e = 0;
  for (ScnBookmark* b = (ScnBookmark*)list; !e && b; b = b->next) {
    uint8_t rec[kScnBookmarkSize];
    std::memcpy(rec, b->bytes, sizeof rec);
    // Written into the copy, so the live record keeps its pointer.
    StoreLE32(rec, b->next ? 1 : 0);  // the link as a mark
    e = ScnWriteBlock(f, kScnBookmarkSize, rec);
    if (!e) e = ScnWriteNoExtension(f);
  }
  return e;
}

void ScnFreeBookmarks(void* list) {
  ScnBookmark* b = (ScnBookmark*)list;
  while (b) {
    ScnBookmark* next = b->next;
    DisposePtr((Ptr)b);
    b = next;
  }
}

// Keeps the stream's order by appending through `tail`, which points at the link to fill next.
// After a failure the partial list is freed and `*out` stays null.
static EngStatus ReadBookmarks(FileRec* f, int32_t count, int32_t stored, void** out) {
  *out = nullptr;
  ScnBookmark* head = nullptr;
  ScnBookmark** tail = &head;
  EngStatus e = 0;
  uint8_t rec[kScnBookmarkSize];
  for (int32_t i = 0; i < count && !e; ++i) {
    // Read before allocating: the count cannot make records the stream
    // does not hold.
    e = ScnReadBlock(f, stored, kScnBookmarkSize, rec);
    if (!e) e = ScnSkipExtension(f);
    if (e) break;
    Ptr p = nullptr;
    if (NewPtrClear((int32_t)sizeof(ScnBookmark), &p) != noErr) {
      e = kEngOutOfMemory;
      break;
    }
    ScnBookmark* b = (ScnBookmark*)p;
    std::memcpy(b->bytes, rec, sizeof rec);
    *tail = b;
    tail = &b->next;
  }
  if (e) {
    ScnFreeBookmarks(head);
    return e;
  }
  *out = head;
  return 0;
}

static EngStatus WriteViews(FileRec* f, View3D* views) {
  EngStatus e = 0;
  int32_t index = 0;
  for (View3D* v = views; !e && v; v = v->next) {
    // Cameras refer to views by their position in the list.
    v->listIndex = index++;
    v->windowState = 1;
    uint8_t rec[kViewStoredSize];
    EngWriteViewRecord(v, rec);
    e = ScnWriteBlock(f, kViewStoredSize, rec);
    if (!e) e = ScnWriteNoExtension(f);
  }
  return e;
}

static void FreeViews(View3D* v) {
  while (v) {
    // Taken first, because the view is gone after EngDisposeView.
    View3D* next = v->next;
    EngDisposeView(&v);
    v = next;
  }
}

static EngStatus ReadViews(FileRec* f, int32_t count, int32_t stored, int32_t version, View3D** out) {
  *out = nullptr;
  View3D* head = nullptr;
  View3D* tail = nullptr;
  EngStatus e = 0;
  uint8_t rec[kViewStoredSize];
  for (int32_t i = 0; i < count && !e; ++i) {
    e = ScnReadBlock(f, stored, kViewStoredSize, rec);
    if (!e) e = ScnSkipExtension(f);
    if (e) break;
    View3D* v = EngAllocView();
    if (!v) {
      e = kEngOutOfMemory;
      break;
    }
    EngInitView(v, 1);
    EngReadViewRecord(v, rec, kViewStoredSize);
    if (version < 112) {
      // Streams before version 112 get bits 20 to 27 cleared and then rebuilt from bit 13. Flags
      // of 0x0FF02000 become 0x00002000 and then 0x01102000; without bit 13 the whole range stays
      // 0.
      uint32_t fl = v->flags & ~0x0FF00000u;
      if (fl & (1u << 13)) fl |= (1u << 24) | (1u << 20);
      v->flags = fl;
    }
    // The list is linked here, in stream order, so each new view must end it until another
    // follows; FreeViews walks it the same way after a failure.
    v->next = nullptr;
    if (!head) head = v;
    else tail->next = v;
    tail = v;
  }
  if (e) {
    FreeViews(head);
    return e;
  }
  *out = head;
  return 0;
}

// Old movie settings records are brought to the current revision.
static void AdaptMovieSettings(MovieSettings* m) {
  uint32_t o = m->options;
  const uint32_t revision = o & 0xFF;
  if (revision == 0) {
    // Sets the three bits from 16 to 4 and the three from 19 to 3, leaving their neighbours alone.
    o = (o & ~(7u << 16)) | (4u << 16);
    o = (o & ~(7u << 19)) | (3u << 19);
    o &= ~kMovFlagA;
    o |= kMovFlagB;
  }
  if (revision < 2) o = (o & 0x00FFFFFFu) | (2u << 24);
  if (revision < 3) {
    m->codecType = 0x726C6520;  // 'rle '
    m->codecWord = 0;
    m->spatialQuality = 512;
    m->depth = 32;
  }
  // Applies to every revision: 0 and 7 in this three-bit field become 6. Revision 0 records were
  // given 4 above and pass unchanged.
  uint32_t q = (o >> 16) & 7;
  if (q == 0 || q == 7) o = (o & ~(7u << 16)) | (6u << 16);
  m->options = o;
}

namespace {

// Stores a length and that many bytes. The block from the hook belongs to this function and is
// disposed of on each path, also after a failed write.
EngStatus WriteSourceItem(FileRec* f, void* item) {
  Ptr bytes = nullptr;
  int32_t size = 0;
  // An item that cannot be stored leaves the outline without one in the
  // file; the outline itself is whole either way.
  if (!item || !gEngOutlineHooks.storeSourceItem || !gEngOutlineHooks.storeSourceItem(item, &bytes, &size) ||
      size < 0 || (size > 0 && !bytes)) {
    if (bytes) DisposePtr(bytes);
    return ScnWriteLong(f, 0);
  }
  EngStatus e = ScnWriteLong(f, size);
  if (!e && size > 0) e = ScnWriteBlock(f, size, bytes);
  if (bytes) DisposePtr(bytes);
  return e;
}

// The stored item after an outline (`size` bytes) becomes the outline's
// source item.  Bytes that hold no item are passed over: the outline keeps
// its curves and only loses the way back to the object they came from.
EngStatus ReadSourceItem(FileRec* f, int32_t size, Outline o) {
  if (size < 0) return kScnOutOfRange;
  if (size == 0) return 0;
  // Without a reader the item is passed over, so the stream still stands at the outline's
  // extension.
  if (!gEngOutlineHooks.readSourceItem) return ScnSkip(f, size);
  const int64_t left = ScnRemaining(f);
  // The size comes from the stream, so it is held against the bytes left before memory is taken
  // for it.
  if (left < 0 || size > left) return kScnEndOfStream;
  std::vector<uint8_t> bytes;
  // A failed resize throws; it is turned into a status here so that the callers' usual clean-up
  // runs.
  try {
    bytes.resize((size_t)size);
  } catch (...) {
    return kEngOutOfMemory;
  }
  EngStatus e = ScnReadBlock(f, size, size, bytes.data());
  if (e) return e;
  (*o)->sourceItem = gEngOutlineHooks.readSourceItem(bytes.data(), size);
  return 0;
}

}  // namespace

// Each entry is a length, the outline's block, the source item with its own length, and an
// extension. ScnReadOutlineEntries takes them in the same order.
EngStatus ScnWriteOutlineEntries(FileRec* f, Outline first) {
  ScnNumberOutlines(first);
  EngStatus e = 0;
  for (Outline o = first; !e && o; o = (*o)->next) {
    int32_t size = 0;
    Handle block = nullptr;
    e = EngOutlineToBlock(o, &size, &block);
    if (e) break;
    e = ScnWriteLong(f, size);
    if (!e) e = ScnWriteBlock(f, size, *block);
    // Outside the chain of status tests, so the block is freed when a write failed as well.
    DisposeHandle(block);
    // The workshop item the outline was made from, in its stored form, or
    // length 0 without one.
    if (!e) e = WriteSourceItem(f, (*o)->sourceItem);
    if (!e) e = ScnWriteNoExtension(f);
  }
  return e;
}

// Frees a whole list. The next link is taken first, then each outline is cut loose, so
// EngDisposeOutline finds no neighbours to follow.
void ScnFreeOutlineList(Outline o) {
  while (o) {
    Outline next = (*o)->next;
    (*o)->next = (*o)->prev = nullptr;
    EngDisposeOutline(o);
    o = next;
  }
}

EngStatus ScnReadOutlineEntries(FileRec* f, int32_t count, int32_t version, Outline* out) {
  *out = nullptr;
  Outline head = nullptr;
  EngStatus e = 0;
  for (int32_t i = 0; i < count && !e; ++i) {
    int32_t size = 0;
    e = ScnReadLong(f, &size);
    if (e) break;
    int64_t left = ScnRemaining(f);
    // Checked before the handle is made, so a bad length cannot ask for more memory than the
    // stream has bytes.
    if (size < 0 || left < 0 || size > left) {
      e = size < 0 ? kScnOutOfRange : kScnEndOfStream;
      break;
    }
    Handle h = nullptr;
    if (NewHandleClear(size > 0 ? size : 1, &h) != noErr) {
      e = kEngOutOfMemory;
      break;
    }
    e = ScnReadBlock(f, size, size, *h);
    // The block is turned into an outline in place, so on success the handle itself is the
    // outline. Streams up to version 250 are converted with the flag set to 1.
    if (!e) e = EngOutlineFromBlock(h, version <= 250 ? 1 : 0);
    // Up to here the handle belongs to this loop. Once it is linked into the list, a later failure
    // frees it together with `head`.
    if (e) {
      DisposeHandle(h);
      break;
    }
    Outline o = (Outline)h;
    // Pushed onto the front, as the list is rebuilt.
    (*o)->prev = nullptr;
    (*o)->next = head;
    if (head) (*head)->prev = o;
    head = o;
    int32_t item = 0;
    e = ScnReadLong(f, &item);
    if (!e) e = ReadSourceItem(f, item, o);
    if (!e) e = ScnSkipExtension(f);
  }
  // Built once the list is complete. The list runs against the stream's order: entries A, B, C end
  // up as C, B, A.
  if (!e && head) e = ScnBuildOutlineTable(head);
  if (e) {
    ScnFreeOutlineTable();
    ScnFreeOutlineList(head);
    return e;
  }
  *out = head;
  return 0;
}

// --- Disposal ---------------------------------------------------------------------------

void ScnDisposeDocContent(SceneDocRecord* doc) {
  ScnFreeOutlineTable();
  SrfFreeIndexTable();
  if (!doc) return;
  // The light blocks go with their objects; the list only chains them.
  doc->lights = nullptr;
  // The list holds its outlines while the tree lets go of them, so that
  // each is freed once, below.
  for (Outline o = doc->outlines; o; o = (*o)->next) ++(*o)->refCount;
  ScnDisposeObjectTree(doc->sceneRoot);
  doc->sceneRoot = nullptr;
  doc->selected = nullptr;
  FreeViews(doc->views);
  doc->views = nullptr;
  if (doc->environment.ambientKeys) {
    AnimKey k = (AnimKey)doc->environment.ambientKeys;
    EngFreeKeyList(&k);
    doc->environment.ambientKeys = nullptr;
  }
  // These point at surfaces of the document's list, so they are cleared before that list is
  // disposed of.
  doc->environment.reflection = nullptr;
  doc->environment.backdrop = nullptr;
  SrfDisposeList(doc->surfaces);
  doc->surfaces = nullptr;
  doc->newObjectSurface = nullptr;
  ScnFreeOutlineList(doc->outlines);
  doc->outlines = nullptr;
  ScnFreeBookmarks(doc->bookmarks);
  doc->bookmarks = nullptr;
  EngPurgePointPool();
  LinkDisposeAll(doc);
  TlFreeEntries(doc->timelineEntries);
  doc->timelineEntries = nullptr;
  doc->timelineCount = 0;
}

// --- Whole scenes -------------------------------------------------------------------------

EngStatus ScnWriteScene(SceneDocRecord* doc, FileRec* stream) {
  if (!doc) return kEngBadArgument;
  ++gBusy;
  // Outlines no longer held by anything are dropped before writing.
  // (When the document's list is the engine's, the purged list stays the
  // engine's: its old head may be gone.)
  Outline saved = EngGetOutlineList();
  const bool same = saved == doc->outlines;
  // EngPurgeOutlines is given no list and works on the engine's, so the document's is put there
  // for the call. The head is then read back, because the first outline may have been dropped.
  EngSetOutlineList(doc->outlines);
  EngPurgeOutlines();
  doc->outlines = EngGetOutlineList();
  if (!same) EngSetOutlineList(saved);

  FileRec* out = stream;
  EngStatus e = 0;
  if (!out) e = ScnCreateTempFile(&doc->file, &out);
  // Remembers whether this call opened the bracket, so an outer one is not ended below.
  const bool buffered = !e && ScnBeginBufferedWrite(out);
  if (!e && doc->sceneRoot) e = EngNumberObjects(doc->sceneRoot);
  ScnSizeTable table;
  if (!e) e = ScnFillSizeTable(doc, &table);
  if (!e) e = ScnWriteHeader(out, &table);
  bool progress = false;
  if (!e) {
    gTable = table;
    Str255 caption;
    Caption(kTxtSaving, nullptr, caption);
    ScnBeginSaveProgress(caption, &table);
    progress = true;
  }
  if (!e) e = SrfWriteSection(out, doc->surfaces);
  if (!e) {
    // Ambient: the colour and a key-list word stored as 0.
    const float amb[3] = {doc->environment.ambient.red, doc->environment.ambient.green,
                          doc->environment.ambient.blue};
    e = WriteFloats(out, amb, 3);
    // With this word 0, ReadSections looks for no ambient key list.
    if (!e) e = ScnWriteLong(out, 0);
    if (!e) e = ScnWriteNoExtension(out);
  }
  if (!e) {
    uint8_t m[kMovieSettingsStoredSize];
    MovWriteSettings(&doc->movie, m);
    e = ScnWriteBlock(out, kMovieSettingsStoredSize, m);
    if (!e) e = ScnWriteNoExtension(out);
  }
  if (!e) e = WriteBookmarks(out, doc->bookmarks);
  if (!e) e = WriteViews(out, doc->views);
  if (!e) e = ScnWriteOutlineEntries(out, doc->outlines);
  if (!e && doc->sceneRoot) e = ScnWriteObjectTree(out, doc->sceneRoot);
  if (!e) {
    const float fc[3] = {doc->environment.background.red, doc->environment.background.green,
                         doc->environment.background.blue};
    e = WriteFloats(out, fc, 3);
    if (!e) e = ScnWriteNoExtension(out);
  }
  if (!e) {
    // The workshop's block, stored as it is.
    e = ScnWriteBlock(out, kShopBlockSize, doc->shopBlock);
    if (!e) e = ScnWriteNoExtension(out);
  }
  if (!e) e = WriteSurfaceRef(out, doc->environment.reflection);
  if (!e) e = ScnWriteNoExtension(out);
  if (!e) {
    FogRecord fog;
    EnvGetFogRecord(&doc->environment, &fog);
    uint8_t b[kFogRecordSize];
    EnvWriteFogRecord(&fog, b);
    e = ScnWriteBlock(out, kFogRecordSize, b);
    if (!e) e = ScnWriteNoExtension(out);
  }
  if (!e) e = WriteSurfaceRef(out, doc->environment.backdrop);
  // Widened with its sign to four bytes, though the reader uses only the low two: -1 is stored as
  // FF FF FF FF and comes back from FF FF as -1.
  if (!e) e = ScnWriteLong(out, (int32_t)(int16_t)doc->environment.placement);
  if (!e) e = ScnWriteNoExtension(out);
  if (!e) e = TlWriteSection(out, doc->timelineEntries, doc->timelineCount);
  if (buffered) {
    // What is gathered goes out also after a failure, as it would have
    // unbuffered; the status of a failed write wins.
    OSErr w = ScnEndBufferedWrite(out);
    if (!e) e = w;
  }
  // Comes after the buffer is flushed, since both calls close the file, and a failed flush must
  // lead to abandoning and not to committing. A caller's stream is left open.
  if (!stream && out) {
    if (e) ScnAbandonTempFile(out);
    else e = ScnCommitTempFile(out, &doc->file);
  }
  if (progress) ScnEndProgress();
  --gBusy;
  return e;
}

// Reads the sections in ScnWriteScene's order, leaving out those that a stream's version did not
// have. A version 110 stream holds the background and the shop block, but no reflection, fog,
// backdrop or timeline. Results go into the document as soon as they exist, so that
// ScnDisposeDocContent can free them if a later section fails.
static EngStatus ReadSections(SceneDocRecord* doc, FileRec* f) {
  const int32_t* t = gTable.entry;
  const int32_t version = t[kSzVersion];
  Surface surfaces = nullptr;
  // Asks for the index table to be kept past the surface section, because later sections store
  // surfaces as indices that ResolveSurfaceRef looks up.
  SrfKeepIndexTable(1);
  EngStatus e = SrfReadSection(f, &surfaces);
  SrfKeepIndexTable(0);
  if (e) return e;
  doc->surfaces = surfaces;
  doc->newObjectSurface = surfaces;

  uint8_t amb[16];
  e = ScnReadBlock(f, t[kSzAmbient], 16, amb);
  if (e) return e;
  doc->environment.ambient = {LoadLEFloat(amb), LoadLEFloat(amb + 4), LoadLEFloat(amb + 8)};
  // A word other than 0 means a key list follows at once, ahead of the extension. The keys are
  // stored in the document before the status is tested, so a partial list is freed with it.
  if (LoadLE32(amb + 12) != 0) {
    AnimKey keys = nullptr;
    e = ScnReadKeyList(f, &keys);
    doc->environment.ambientKeys = keys;
    if (e) return e;
  }
  e = ScnSkipExtension(f);
  if (e) return e;

  uint8_t m[kMovieSettingsStoredSize];
  e = ScnReadBlock(f, t[kSzMovie], kMovieSettingsStoredSize, m);
  if (!e) e = ScnSkipExtension(f);
  if (e) return e;
  MovReadSettings(&doc->movie, m, sizeof m);
  AdaptMovieSettings(&doc->movie);

  e = ReadBookmarks(f, t[kSzBookmarkCount], t[kSzBookmark], &doc->bookmarks);
  if (!e) e = ReadViews(f, t[kSzViewCount], t[kSzView], version, &doc->views);
  if (!e) e = ScnReadOutlineEntries(f, t[kSzOutlineCount], version, &doc->outlines);
  if (e) return e;
  // Streams up to version 108 are read as having a tree whatever the count says; in later ones a
  // count of 0 means no tree was written.
  if (version <= 108 || t[kSzObjectCount] != 0) {
    e = ScnReadObjectTree(f, &doc->sceneRoot);
    if (e) return e;
  }
  if (version > 105) {
    uint8_t fc[12];
    e = ScnReadBlock(f, t[kSzFogColour], 12, fc);
    if (!e) e = ScnSkipExtension(f);
    if (e) return e;
    doc->environment.background = {LoadLEFloat(fc), LoadLEFloat(fc + 4), LoadLEFloat(fc + 8)};
  } else {
    doc->environment.background = {0, 0, 0};
  }
  if (version >= 108) {
    e = ScnReadBlock(f, t[kSzDefaultLight], kShopBlockSize, doc->shopBlock);
    if (!e) e = ScnSkipExtension(f);
    if (e) return e;
  } else {
    ShopInitOptionsBlock(doc->shopBlock);
  }
  if (version > 110) {
    uint8_t r[4];
    e = ScnReadBlock(f, t[kSzReflectionRef], 4, r);
    if (!e) e = ScnSkipExtension(f);
    if (e) return e;
    // A stored size below 4 leaves zeros in the buffer, which would read as index 0, the first
    // surface. The size test makes that case no surface.
    doc->environment.reflection = t[kSzReflectionRef] >= 4 ? ResolveSurfaceRef((int32_t)LoadLE32(r)) : nullptr;
  }
  FogRecord fog;
  // Defaults come first, so streams up to version 112, which hold no fog record, still set a full
  // one.
  EnvFogRecordDefaults(&fog);
  if (version > 112) {
    uint8_t b[kFogRecordSize];
    e = ScnReadBlock(f, t[kSzFog], kFogRecordSize, b);
    if (!e) e = ScnSkipExtension(f);
    if (e) return e;
    EnvReadFogRecord(b, kFogRecordSize, &fog);
  }
  EnvSetFogRecord(&doc->environment, &fog);
  doc->environment.backdrop = nullptr;
  doc->environment.placement = 0;
  if (version >= 250) {
    uint8_t r[4], p[4];
    // The index and the placement are two records with a single extension after both, just as they
    // were written.
    e = ScnReadBlock(f, t[kSzBackdropRef], 4, r);
    if (!e) e = ScnReadBlock(f, t[kSzBackdropPlace], 4, p);
    if (!e) e = ScnSkipExtension(f);
    if (e) return e;
    doc->environment.backdrop = t[kSzBackdropRef] >= 4 ? ResolveSurfaceRef((int32_t)LoadLE32(r)) : nullptr;
    doc->environment.placement = (int16_t)LoadLE16(p);
  }
  doc->linkTable = nullptr;
  if (version >= 252) {
    // Lets the timeline section find objects by number. It lives only for this block.
    std::vector<SceneObject*> byNumber;
    ScnObjectsByNumber(doc->sceneRoot, t[kSzObjectCount], &byNumber);
    TlObjectEntry* entries = nullptr;
    int32_t count = 0;
    e = TlReadSection(f, doc->sceneRoot, byNumber.empty() ? nullptr : byNumber.data(),
                      (int32_t)byNumber.size(), &entries, &count);
    if (e) return e;
    doc->timelineEntries = entries;
    doc->timelineCount = count;
  }
  return 0;
}

// Reads from the file already open in doc->file.volume and does not close it. The loading mode,
// the busy count, the progress bar and the read bracket are undone on success and failure alike.
EngStatus ScnReadScene(SceneDocRecord* doc) {
  if (!doc) return kEngBadArgument;
  FileRec* f = (FileRec*)doc->file.volume;
  if (!f) return kEngBadArgument;
  ++gBusy;
  TbSetModeFlags(MODE_LOADING, 1);
  const bool buffered = ScnBeginBufferedRead(f);
  EngStatus e = ScnReadHeader(f, &gTable);
  // A stream newer than this code is read only if the user agrees. Refusing gives kEngUserStopped
  // and takes the same clean-up path as a read error.
  if (!e && gTable.entry[kSzVersion] > kScnVersion) {
    if (OkCancelAlert(kAlertNewerVersion, kAlertOkCancel, 0) == 0) e = kEngUserStopped;
  }
  bool progress = false;
  if (!e) {
    Str255 caption;
    Caption(kTxtLoading, TbFileSpecPath(&doc->file), caption);
    ScnBeginLoadProgress(caption, f);
    progress = true;
    e = ReadSections(doc, f);
  }
  if (progress) ScnEndProgress();
  if (buffered) ScnEndBufferedRead(f);
  if (e) ScnDisposeDocContent(doc);
  TbSetModeFlags(MODE_LOADING, 0);
  --gBusy;
  return e;
}

// --- Temporary files ------------------------------------------------------------------------

static std::string FolderOf(const std::string& path) {
  // Accepts both separators and keeps the last one, so a name can be added directly: "dir/scene"
  // gives "dir/", and "scene" gives an empty string.
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Returns 0 when the name is free and 1 when it is not usable. `*status` is set only when the
// lookup itself failed, which is how ScnMakeTempName tells an error from a name already taken.
int32_t ScnTempNameCallback(const char* path, OSErr* status) {
  Str255 name;
  size_t n = std::strlen(path);
  if (n > 255) n = 255;
  name[0] = (unsigned char)n;
  std::memcpy(name + 1, path, n);
  Boolean locked = false;
  OSErr e = TbFileGetCatInfo(name, &locked);
  if (e == kScnFileNotFound) return 0;
  if (e == 0) return 1;
  if (status) *status = e;
  return 1;
}

void ScnClearTempError() { gTempError = 0; }
OSErr ScnGetTempError() { return gTempError; }

EngStatus ScnMakeTempName(const FileSpec* location, char mark, FileSpec* out) {
  if (!location || !out) return kEngBadArgument;
  std::string folder = FolderOf(TbFileSpecPath(location));
  Str255 base;
  TbGetString(kTxtTempName, base);
  std::string stem((const char*)base + 1, base[0]);
  if (mark) stem.insert(stem.begin(), mark);
  // Takes the first free number. With mark 'a' and stem "T", a folder that holds aT1 gives aT2.
  // The name is only chosen here and not created, so the caller should create the file straight
  // away.
  for (int32_t i = 1; i < 100000; ++i) {
    char num[16];
    std::snprintf(num, sizeof num, "%d", i);
    std::string path = folder + stem + num;
    OSErr status = 0;
    if (!ScnTempNameCallback(path.c_str(), &status)) {
      TbFileSpecSetPath(out, path.c_str());
      return 0;
    }
    if (status) {
      gTempError = status;
      return status;
    }
  }
  return kScnFileLocked;
}

EngStatus ScnCreateTempFile(const FileSpec* location, FileRec** out) {
  if (!location || !out) return kEngBadArgument;
  *out = nullptr;
  // The file and its two paths are kept in single globals, so a second save must wait until the
  // first is committed or abandoned.
  if (gTempFile) return kEngBusy;
  std::string target = TbFileSpecPath(location);
  Str255 name;
  size_t n = target.size() > 255 ? 255 : target.size();
  name[0] = (unsigned char)n;
  std::memcpy(name + 1, target.data(), n);
  Boolean locked = false;
  OSErr e = TbFileGetCatInfo(name, &locked);
  if (e == 0 && locked) return kScnFileLocked;
  // A missing target is fine, as in a first save; any other lookup failure stops before a file is
  // made.
  if (e != 0 && e != kScnFileNotFound) return e;
  // Only write protection stops the save here. Other refusals are left to the steps below, which
  // return their own status.
  if (!CheckReplaceableA(target.c_str()) && GetLastError() == ERROR_WRITE_PROTECT) return kScnFileLocked;
  FileSpec temp;
  e = ScnMakeTempName(location, 0, &temp);
  if (e) return e;
  const char* tp = TbFileSpecPath(&temp);
  Str255 tname;
  n = std::strlen(tp) > 255 ? 255 : std::strlen(tp);
  tname[0] = (unsigned char)n;
  std::memcpy(tname + 1, tp, n);
  // Private to the user while it is written; the commit gives it the old
  // file's permissions.
  if (!BeginReplaceA(target.c_str(), tp)) return GetLastError() == ERROR_WRITE_PROTECT ? kScnFileLocked : 1;
  e = HCreate(tname, 0, FourCC("ZVLK"), kDocFileType);
  if (!e) e = HOpen(tname, 0, out, kHOpenReadWrite);
  if (e || !*out) {
    *out = nullptr;
    // BeginReplaceA has already succeeded, so its work is undone before the error goes back. The
    // globals are not set yet, so the next save can start.
    AbandonReplaceA(tp);
    return e ? e : 1;
  }
  // The stream starts at the first byte, over the creator and type words
  // that the creation wrote (HOpen leaves the position there).
  gTempFile = *out;
  // Copied, because `tp` points into `temp`, which ends with this function.
  gTempPath = tp;
  gTargetPath = target;
  return 0;
}

EngStatus ScnCommitTempFile(FileRec* file, const FileSpec*) {
  if (!file || file != gTempFile) return 0;  // a caller's stream: the caller closes it
  // Cleared before anything can fail, so a failed commit does not block the next save.
  gTempFile = nullptr;
  OSErr e = FSClose(file);
  // The replacement waits for a clean close. If closing fails, the target is not touched and the
  // temporary file is given up.
  if (!e && !FinishReplaceA(gTempPath.c_str(), gTargetPath.c_str()))
    e = GetLastError() == ERROR_WRITE_PROTECT ? kScnFileLocked : 1;
  if (e) AbandonReplaceA(gTempPath.c_str());
  // Written on success too, so a commit that works clears an earlier error.
  gTempError = e;
  return e;
}

void ScnAbandonTempFile(FileRec* file) {
  // A file that is not the current temporary one belongs to its caller and is left open.
  if (!file || file != gTempFile) return;
  gTempFile = nullptr;
  FSClose(file);
  AbandonReplaceA(gTempPath.c_str());
}

EngStatus ScnCreateTempDataFile(const FileSpec* location, ConstStr255Param text, FileSpec* out) {
  // The first character of the Pascal string `text` goes in front of the temporary name; an empty
  // or null text adds none.
  char mark = (text && text[0]) ? (char)text[1] : 0;
  EngStatus e = ScnMakeTempName(location, mark, out);
  if (e) return e;
  const char* p = TbFileSpecPath(out);
  Str255 name;
  size_t n = std::strlen(p) > 255 ? 255 : std::strlen(p);
  name[0] = (unsigned char)n;
  std::memcpy(name + 1, p, n);
  // The file is created but not opened, and gTempFile is not involved, so this works while a save
  // is under way. The caller gets only the location in `out`.
  return HCreate(name, 0, FourCC("ZVLK"), 0xB0546D70u);
}

EngStatus ScnGetFileLocation(FileRec* file, FileSpec* out) { return TbFileGetLocation(file, out); }
