// The metafile front ends: MetaPlayFile telling enhanced, placeable and
// plain Windows metafiles apart, the handle players over the GDI's
// enumerators, the memory players over global blocks, percent-done
// progress with cancel, and the three callbacks of each family that draw on
// the device.
#include <cstring>

#include "players/metaplay.h"
#include "players/metaplayint.h"
#include "platform/base/byteorder.h"
#include "platform/kernel/fileapi.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/progress.h"
#include "suite/runtime/tmpfile.h"
#include "udxutils/udxentry.h"

// Takes a metafile from a file, a GDI handle or a global memory block and plays it record by
// record onto a drawing device. Each entry point checks its input, sets up a Player holding the
// state and the family's callbacks, then lets a GDI enumerator or a walk over the bytes hand
// records to Step. Step counts the record, plays it and reports progress; a nonzero result or a
// cancel ends the walk. The counters are process-wide, so the file and memory forms set total and
// done before the first record, while the handle forms use whatever values they find there.
MetaProgress gWmfProgress = {0, 0};
MetaProgress gEmfProgress = {0, 0};
MetaProgressHooks gMetaProgressHooks = {nullptr};

namespace {

// Compared with the first four bytes read as a little-endian number, so in the file the key starts
// with the byte 0xD7, the one WmfPlayMemory tests for.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr DWORD kTransferBytes = 8192;

// Reports done x 100 / total (64-bit, so large files do not overflow);
// false when the user cancelled.  A total of 0 reports nothing.
bool Report(const MetaProgress& p) {
  // Leaves before the division below and counts as not cancelled.
  if (p.total == 0) return true;
  // Both counters go through uint32_t so that a count past 2^31, negative as int32_t, is still
  // taken as a large positive number. Done 50 of total 200 gives 25.
  const int64_t percent = static_cast<int64_t>(static_cast<uint32_t>(p.done)) * 100 /
                          static_cast<int64_t>(static_cast<uint32_t>(p.total));
  // A wrong total in the file can push the percentage far past 100; the clamp keeps it within
  // LONG.
  const LONG position = static_cast<LONG>(percent > 0x7FFFFFFF ? 0x7FFFFFFF : percent);
  BOOL (*setPos)(LONG) = gMetaProgressHooks.setPos ? gMetaProgressHooks.setPos : PrgSetPos;
  return setPos(position) != 0;
}

// The sum is made in unsigned arithmetic, where passing 2^32 wraps; the same addition on int32_t
// would be undefined on overflow.
void AddDone(MetaProgress* p, uint64_t amount) {
  p->done = static_cast<int32_t>(static_cast<uint32_t>(p->done) + static_cast<uint32_t>(amount));
}

// The style takes non-const pointers, hence the casts. It refers to the caller's fill and outline,
// so it must not outlive them.
UdxStyle Paint(const FillRecord* fill, const OutlineRecord* outline) {
  return UdxStyle{const_cast<FillRecord*>(fill), const_cast<OutlineRecord*>(outline), nullptr, 0, 0};
}

// A state with the device, the family's callbacks and a screen context.
class Player {
 public:
  // MetaPlayerInit runs first, so the device, callbacks and screen context set here are not
  // overwritten by it. The wmf flag chooses the callbacks here and the record player in Step, so
  // it must match the kind of records that will be walked.
  Player(UdxDeviceHandle* device, const RECT* target, int32_t keepAspect, bool wmf) {
    MetaPlayerInit(&s_, target, keepAspect, wmf);
    s_.device = device;
    s_.callbacks.path = wmf ? WmfPathCallback : EmfPathCallback;
    s_.callbacks.text = wmf ? WmfTextCallback : EmfTextCallback;
    s_.callbacks.bitmap = wmf ? WmfBitmapCallback : EmfBitmapCallback;
    for (void*& h : s_.callbacks.hooks) h = nullptr;
    s_.screen = CreateCompatibleDC(nullptr);
  }
  ~Player() {
    if (s_.screen) DeleteDC(s_.screen);
    MetaPlayerFinish(&s_);
  }
  // A copy would own the same screen context and delete it a second time.
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  MetaPlayerState* State() { return &s_; }

 private:
  MetaPlayerState s_;
};

// Travels to the enumeration procedures as their LPARAM, so it lives on the stack of the handle
// player until the enumerator returns. The stopped flag lets that player tell a deliberate stop
// from a failure of the enumerator, which returns FALSE for both.
struct Walk {
  MetaPlayerState* s;
  MetaProgress* progress;
  bool stopped = false;
};

// One record: count it, play it, report.  False stops the walk.
bool Step(Walk* w, const uint8_t* record, size_t size, uint64_t counted) {
  // Counted before playing, so the report below includes this record. The amount is separate from
  // the byte size because WMF totals are in 16-bit words and EMF totals in bytes.
  AddDone(w->progress, counted);
  const int32_t r = w->s->wmf ? WmfPlayRecord(record, size, w->s) : EmfPlayRecord(record, size, w->s);
  // When the record itself stops the playback, no progress is reported for it.
  if (r != 0 || !Report(*w->progress)) {
    w->stopped = true;
    return false;
  }
  return true;
}

// A WMF record starts with its size in 16-bit words: a value of 5 is played as 10 bytes and
// counted as 5. Returning 0 makes EnumMetaFile stop and return FALSE.
int WmfEnumProc(HDC, HANDLETABLE*, METARECORD* record, int, LPARAM data) {
  Walk* w = reinterpret_cast<Walk*>(data);
  DWORD words;
  std::memcpy(&words, record, 4);
  return Step(w, reinterpret_cast<const uint8_t*>(record), static_cast<size_t>(words) * 2, words) ? 1 : 0;
}

// The size of an EMF record is already in bytes, so it serves both as length and as progress
// amount.
int EmfEnumProc(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
  Walk* w = reinterpret_cast<Walk*>(data);
  return Step(w, reinterpret_cast<const uint8_t*>(record), record->nSize, record->nSize) ? 1 : 0;
}

uint32_t Load32(const uint8_t* p) { return LoadLE32(p); }
uint16_t Load16(const uint8_t* p) { return LoadLE16(p); }

// The open file of MetaPlayFile, closed on every way out.
class File {
 public:
  // A null name gives the same invalid handle as a failed open, so Open() covers both cases.
  explicit File(const char* name)
      : h_(name ? CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                : INVALID_HANDLE_VALUE) {}
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool Open() const { return h_ != INVALID_HANDLE_VALUE; }
  // A read error and the end of the file both give 0, and a short read gives the smaller count;
  // callers compare the result with the length they need.
  DWORD Read(void* buffer, DWORD count) {
    DWORD got = 0;
    if (!ReadFile(h_, buffer, count, &got, nullptr)) return 0;
    return got;
  }
  bool Seek(LONG at) { return SetFilePointer(h_, at, nullptr, FILE_BEGIN) != 0xFFFFFFFFu; }
  // Resetting the handle makes a second call harmless, so the destructor can follow an explicit
  // Close.
  void Close() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_;
};

// Copies the file from its position to its end into a new temporary file;
// its id, or 0.
TmpId CopyToTemporary(File* source) {
  HmHandle buffer = HmAlloc(1, 0, kTransferBytes);
  void* bytes = buffer ? HmLock(buffer, 0) : nullptr;
  // Reached when either the allocation or the lock failed; only in the second case is there a
  // block to free.
  if (!bytes) {
    if (buffer) HmFree(buffer);
    return 0;
  }
  TmpId id = 0;
  HMMIO out = TmpCreate(&id, 0);
  bool ok = out != nullptr;
  // Ends at the first read of 0 bytes, or with ok false when a write comes up short, as on a full
  // disk.
  while (ok) {
    const DWORD got = source->Read(bytes, kTransferBytes);
    if (got == 0) break;
    ok = TmpWrite(out, bytes, static_cast<LONG>(got)) == static_cast<LONG>(got);
  }
  // A failed close also counts as a failed copy, since buffered data may not have been written.
  if (out && !TmpClose(out)) ok = false;
  HmUnlock(buffer);
  HmFree(buffer);
  // A partial copy is removed here. On success the id passes to the caller, who must release it
  // with TmpFree.
  if (!ok && id) {
    TmpFree(id);
    id = 0;
  }
  return id;
}

}  // namespace

// ---------------------------------------------------------------------------
// Callbacks

namespace {

// Answers 0 whatever UdxDrawPath does, so a path that fails to draw does not stop the playback.
// The scratch rectangle is discarded.
int32_t PathCallback(UdxDeviceHandle* device, int32_t count, const POINT* points, const BYTE* types,
                     const FillRecord* fill, const OutlineRecord* outline, const RECT* bounds) {
  if (count == 0) return 0;
  UdxStyle paint = Paint(fill, outline);
  RECT scratch{0, 0, 0, 0};
  UdxDrawPath(device, &paint, count, points, types, bounds, &scratch);
  return 0;
}

// Turns a refusal by the device into result 4, which MetaDrawBitmap hands on after releasing its
// image and bitmap.
int32_t BitmapCallback(UdxDeviceHandle* device, ImageObject* image, const RECT* bitmapRect, const RECT* sourceRect,
                       const XfMatrix* transform, const FillRecord* fill, const OutlineRecord* outline,
                       int32_t oneBit) {
  UdxStyle paint = Paint(fill, outline);
  return UdxDrawBitmap(device, &paint, image, oneBit ? 2 : 5, bitmapRect, transform, sourceRect, 0, 0) ? 4 : 0;
}

int32_t TextCallback(bool wmf, UdxDeviceHandle* device, FontHandle font, int32_t size, const FillRecord* fill,
                     const OutlineRecord* outline, const RECT* bounds, XfMatrix* matrix, int32_t count,
                     const uint16_t* codes, POINT* positions, int32_t angle) {
  if (count == 0) return 0;
  int face = 0;
  FM_STYLE style = 0;
  FmGetFontFace(font, &face, &style);
  // For WMF text on a device that is not a callback device, the matrix is applied here instead of
  // being passed on: positions first, then the size by m[4], so 100 with a factor of 2 becomes
  // 200. Resetting the matrix last keeps the draw call from applying it again. Positions and
  // matrix are changed in the caller's own storage.
  if (wmf && UdxGetDeviceType(device) != UDX_DEVICE_CALLBACK) {
    XfTransformPoints(positions, matrix, count);
    size = MetaClamp32(static_cast<int64_t>(size * matrix->m[4]));
    XfSetIdentity(matrix);
  }
  UdxStyle paint = Paint(fill, outline);
  return UdxDrawWideText(device, &paint, face, style, size, angle, matrix, positions, codes, count, bounds) ? 1 : 0;
}

}  // namespace

// Same behaviour as the EMF form; the unnamed integer is accepted to fit the callback signature
// and ignored.
int32_t WmfPathCallback(UdxDeviceHandle* device, int32_t count, const POINT* points, const BYTE* types,
                        const FillRecord* fill, const OutlineRecord* outline, int32_t, const RECT* bounds) {
  return PathCallback(device, count, points, types, fill, outline, bounds);
}
int32_t EmfPathCallback(UdxDeviceHandle* device, int32_t count, const POINT* points, const BYTE* types,
                        const FillRecord* fill, const OutlineRecord* outline, int32_t, const RECT* bounds) {
  return PathCallback(device, count, points, types, fill, outline, bounds);
}
// The true passed here is what enables the early transform in TextCallback; the EMF form passes
// false and leaves its matrix to the device.
int32_t WmfTextCallback(UdxDeviceHandle* device, FontHandle font, int32_t, int32_t size, const FillRecord* fill,
                        const OutlineRecord* outline, const RECT* bounds, XfMatrix* matrix, int32_t count,
                        const uint16_t* codes, POINT* positions, int32_t angle) {
  return TextCallback(true, device, font, size, fill, outline, bounds, matrix, count, codes, positions, angle);
}
int32_t EmfTextCallback(UdxDeviceHandle* device, FontHandle font, int32_t, int32_t size, const FillRecord* fill,
                        const OutlineRecord* outline, const RECT* bounds, XfMatrix* matrix, int32_t count,
                        const uint16_t* codes, POINT* positions, int32_t angle) {
  return TextCallback(false, device, font, size, fill, outline, bounds, matrix, count, codes, positions, angle);
}
// Width and negated height are ignored, since the drawing call takes its geometry from the two
// rectangles and the transform.
int32_t WmfBitmapCallback(UdxDeviceHandle* device, ImageObject* image, int32_t, int32_t, const RECT* bitmapRect,
                          const RECT* sourceRect, const XfMatrix* transform, const FillRecord* fill,
                          const OutlineRecord* outline, int32_t oneBit) {
  return BitmapCallback(device, image, bitmapRect, sourceRect, transform, fill, outline, oneBit);
}
int32_t EmfBitmapCallback(UdxDeviceHandle* device, ImageObject* image, int32_t, int32_t, const RECT* bitmapRect,
                          const RECT* sourceRect, const XfMatrix* transform, const FillRecord* fill,
                          const OutlineRecord* outline, int32_t oneBit) {
  return BitmapCallback(device, image, bitmapRect, sourceRect, transform, fill, outline, oneBit);
}

// ---------------------------------------------------------------------------
// Handle players

namespace {

int32_t PlayWmfHandle(UdxDeviceHandle* device, HMETAFILE metafile, const RECT* target, int32_t keepAspect,
                      bool fromFile) {
  if (!target) return 2;
  Player player(device, target, keepAspect, true);
  // Read by MetaDrawBitmap, which rewrites uncompressed 32-bit pictures as 24-bit when the
  // metafile came from a file. Must be set before the enumeration starts.
  player.State()->fromFile = fromFile;
  Walk w{player.State(), &gWmfProgress};
  const BOOL ran = EnumMetaFile(player.State()->screen, metafile, WmfEnumProc, reinterpret_cast<LPARAM>(&w));
  if (ran) return 0;
  // Stopped by a record or a cancel: 1; refused by the enumerator (a record
  // size that does not fit): 2.
  return w.stopped ? 1 : 2;
}

int32_t PlayEmfHandle(UdxDeviceHandle* device, HENHMETAFILE metafile, const RECT* target, int32_t keepAspect,
                      bool fromFile) {
  if (!target) return 2;
  ENHMETAHEADER header;
  // The header supplies the frame for the enumeration; without it the call ends before a Player is
  // built.
  if (!GetEnhMetaFileHeader(metafile, sizeof header, &header)) return 2;
  Player player(device, target, keepAspect, false);
  player.State()->fromFile = fromFile;
  Walk w{player.State(), &gEmfProgress};
  // The enumerator gets the picture's own frame, not the target; the target went to the player
  // state, whose mapping places the output.
  const RECT frame = header.rclFrame;
  const BOOL ran = EnumEnhMetaFile(player.State()->screen, metafile, EmfEnumProc, &w, &frame);
  if (ran) return 0;
  return w.stopped ? 1 : 2;
}

}  // namespace

// Passing false for fromFile means 32-bit bitmaps are taken as they stand. Progress totals are not
// set here.
int32_t WmfPlayHandle(UdxDeviceHandle* device, HMETAFILE metafile, const RECT* target, int32_t keepAspect) {
  return PlayWmfHandle(device, metafile, target, keepAspect, false);
}

int32_t EmfPlayHandle(UdxDeviceHandle* device, HENHMETAFILE metafile, const RECT* target, int32_t keepAspect) {
  return PlayEmfHandle(device, metafile, target, keepAspect, false);
}

// ---------------------------------------------------------------------------
// Files

int32_t EmfPlayFile(UdxDeviceHandle* device, const char* fileName, const RECT* target, int32_t keepAspect) {
  HENHMETAFILE h = GetEnhMetaFileA(fileName);
  if (!h) return 2;
  ENHMETAHEADER header;
  GetEnhMetaFileHeader(h, sizeof header, &header);
  // The total must be in place before playing, because Step adds each record's bytes to done and
  // reports against it.
  gEmfProgress.total = static_cast<int32_t>(header.nBytes);
  gEmfProgress.done = 0;
  const int32_t r = PlayEmfHandle(device, h, target, keepAspect, true);
  DeleteEnhMetaFile(h);
  return r;
}

int32_t MetaPlayFile(UdxDeviceHandle* device, const char* fileName, const RECT* target, int32_t keepAspect) {
  // The GDI decides by content whether this is an enhanced metafile, so the file's extension plays
  // no part. Files it does not accept go on to the WMF checks below.
  if (HENHMETAFILE h = GetEnhMetaFileA(fileName)) {
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(h, sizeof header, &header);
    gEmfProgress.total = static_cast<int32_t>(header.nBytes);
    gEmfProgress.done = 0;
    const int32_t r = PlayEmfHandle(device, h, target, keepAspect, true);
    DeleteEnhMetaFile(h);
    return r;
  }
  File file(fileName);
  if (!file.Open()) return 2;
  uint8_t key[4];
  if (file.Read(key, 4) < 4) return 2;
  // The key test consumed four bytes; a plain metafile's header must be read from the start.
  file.Seek(0);
  // Filled by both branches with the 18-byte metafile header, whose size field at offset 6 becomes
  // the progress total.
  uint8_t header[18];
  TmpId temporary = 0;
  char name[145];
  const char* load = fileName;
  if (Load32(key) == kPlaceableKey) {
    file.Seek(22);
    if (file.Read(header, 18) < 18) return 2;
    // Reading the header moved the position to 40. The copy runs from the current position, so
    // without this second seek it would lack the metafile header.
    file.Seek(22);
    temporary = CopyToTemporary(&file);
    if (!temporary) return 2;
    file.Close();
    if (!TmpGetFileName(temporary, name, sizeof name)) {
      TmpFree(temporary);
      return 2;
    }
    load = name;
  } else {
    if (file.Read(header, 18) < 18) return 2;
    file.Close();
  }
  HMETAFILE h = GetMetaFileA(load);
  // The header gives the size in 16-bit words, the unit in which WmfEnumProc counts.
  gWmfProgress.total = static_cast<int32_t>(Load32(header + 6));
  gWmfProgress.done = 0;
  // A metafile the GDI cannot load is a failure, not an empty picture.
  int32_t r = 2;
  if (h) {
    r = PlayWmfHandle(device, h, target, keepAspect, true);
    DeleteMetaFile(h);
  }
  // Removed after the metafile handle is deleted, so the handle is gone before the file behind it.
  if (temporary) TmpFree(temporary);
  // A later WmfPlayHandle would otherwise report against this file's size.
  gWmfProgress.total = 0;
  return r;
}

// ---------------------------------------------------------------------------
// Memory blocks

namespace {

// Holds a global block locked for the length of a scope. A null block or a failed lock gives null
// data and size 0, and then nothing is unlocked. The size is initialised from p_, so p_ must stay
// declared before size_.
class Locked {
 public:
  explicit Locked(HGLOBAL block)
      : block_(block), p_(block ? static_cast<const uint8_t*>(GlobalLock(block)) : nullptr),
        size_(p_ ? GlobalSize(block) : 0) {}
  ~Locked() {
    if (p_) GlobalUnlock(block_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  const uint8_t* Data() const { return p_; }
  size_t Size() const { return size_; }

 private:
  HGLOBAL block_;
  const uint8_t* p_;
  size_t size_;
};

// The record walks of the memory forms.  Records are copied into a work
// block with 4-byte alignment before they are played, as the enumerators
// hand them.
int32_t WalkWmf(MetaPlayerState* s, const uint8_t* image, size_t length) {
  Walk w{s, &gWmfProgress};
  std::vector<uint32_t> work;
  // Records start behind the 18-byte header. The caller guarantees a length of at least 18, so the
  // subtraction in the loop condition cannot wrap.
  size_t at = 18;
  // Six bytes, the size field and the function word, are the smallest record; a shorter tail ends
  // the walk without an error.
  while (length - at >= 6) {
    const uint64_t words = Load32(image + at);
    const uint64_t bytes = words * 2;
    // A size below 6 bytes, zero included, would keep the walk from advancing properly, and one
    // past the end would read outside the image. The doubling is done in 64 bits, so a huge word
    // count cannot wrap to a small one.
    if (bytes < 6 || bytes > length - at) return 2;
    // Rounded up to whole 32-bit units: a 10-byte record gets three, or 12 bytes.
    work.resize(static_cast<size_t>((bytes + 3) / 4));
    std::memcpy(work.data(), image + at, static_cast<size_t>(bytes));
    const bool end = Load16(image + at + 4) == META_EOF;
    // The end record is played too, since Step runs before the end test. A stop and a normal end
    // both leave the loop and give 0.
    if (!Step(&w, reinterpret_cast<const uint8_t*>(work.data()), static_cast<size_t>(bytes), words) || end) break;
    at += static_cast<size_t>(bytes);
  }
  return 0;
}

int32_t WalkEmf(MetaPlayerState* s, const uint8_t* image, size_t length) {
  Walk w{s, &gEmfProgress};
  std::vector<uint32_t> work;
  size_t at = 0;
  while (at < length) {
    // Stricter than the WMF walk: one to seven left-over bytes are an error here. Reaching the end
    // exactly without an end record still gives 0.
    if (length - at < 8) return 2;
    const uint32_t type = Load32(image + at), size = Load32(image + at + 4);
    // EMF records are a multiple of 4 bytes long, so the work block needs no rounding. The last
    // test keeps at from passing length.
    if (size < 8 || size % 4 != 0 || size > length - at) return 2;
    work.resize(size / 4);
    std::memcpy(work.data(), image + at, size);
    if (!Step(&w, reinterpret_cast<const uint8_t*>(work.data()), size, size) || type == EMR_EOF) break;
    at += size;
  }
  return 0;
}

}  // namespace

int32_t WmfPlayMemory(UdxDeviceHandle* device, HGLOBAL block, const RECT* target, int32_t keepAspect) {
  Locked lock(block);
  if (!lock.Data() || !target) return 2;
  const uint8_t* image = lock.Data();
  size_t size = lock.Size();
  // A plain header starts with type 1 or 2, so this first byte cannot belong to one. The 22-byte
  // placeable header is then skipped.
  if (size >= 1 && image[0] == 0xD7) {
    if (size < 22) return 2;
    image += 22;
    size -= 22;
  }
  // Tested again after the skip: a placeable block of 30 bytes has only 8 left.
  if (size < 18) return 2;
  const uint16_t type = Load16(image), headerWords = Load16(image + 2);
  // Nine words are the 18 bytes that WalkWmf skips; another header size would put the first record
  // elsewhere.
  if ((type != 1 && type != 2) || headerWords != 9) return 2;
  // Held in 64 bits so that doubling cannot overflow. In a block of 100 bytes, a total of 40 words
  // limits the walk to 80 bytes, while 60 words would need 120 and the whole block is used.
  const uint64_t total = Load32(image + 6);
  // The image is mtSize words long unless that reaches past the block, as
  // the GDI takes it.
  const size_t length = total * 2 >= 18 && total * 2 <= size ? static_cast<size_t>(total * 2) : size;
  // The declared total is used even when the walk is cut to the block, so the percentage may end
  // below 100.
  gWmfProgress.total = static_cast<int32_t>(total);
  gWmfProgress.done = 0;
  Player player(device, target, keepAspect, true);
  const int32_t r = WalkWmf(player.State(), image, length);
  gWmfProgress.total = 0;
  return r;
}

int32_t EmfPlayMemory(UdxDeviceHandle* device, HGLOBAL block, const RECT* target, int32_t keepAspect) {
  Locked lock(block);
  if (!lock.Data() || !target) return 2;
  const uint8_t* image = lock.Data();
  const size_t size = lock.Size();
  // The size test comes first because the signature at offset 40 and the byte count at 48 are read
  // from the block.
  if (size < 88 || Load32(image) != EMR_HEADER || Load32(image + 40) != ENHMETA_SIGNATURE) return 2;
  const uint32_t headerSize = Load32(image + 4), nBytes = Load32(image + 48);
  if (headerSize < 88 || headerSize % 4 != 0 || headerSize > size || nBytes < headerSize) return 2;
  // Bytes behind the declared end are ignored. If the block is shorter than declared, a record
  // crossing its end makes WalkEmf return 2.
  const size_t length = nBytes < size ? nBytes : size;
  gEmfProgress.total = static_cast<int32_t>(nBytes);
  gEmfProgress.done = 0;
  Player player(device, target, keepAspect, false);
  const int32_t r = WalkEmf(player.State(), image, length);
  gEmfProgress.total = 0;
  return r;
}

int32_t WmfPlayMemoryBlock(UdxDeviceHandle* device, HGLOBAL block, int32_t left, int32_t top, int32_t right,
                           int32_t bottom) {
  const RECT target{left, top, right, bottom};
  // The result is dropped, so the caller cannot tell from the 1 whether anything was drawn.
  WmfPlayMemory(device, block, &target, 0);
  return 1;
}

int32_t EmfPlayMemoryBlock(UdxDeviceHandle* device, HGLOBAL block, int32_t left, int32_t top, int32_t right,
                           int32_t bottom) {
  const RECT target{left, top, right, bottom};
  EmfPlayMemory(device, block, &target, 0);
  return 1;
}

// ---------------------------------------------------------------------------
// The filter host's slot

namespace {

// The picture's own size in design units, y up, from the origin.
RECT NaturalTarget(const char* fileName) {
  // One inch: 0.01 mm is 100 design units, so 25.4 mm is 254000. Kept for plain WMF files, which
  // carry no size of their own, and for files that cannot be read.
  int64_t width = 254000, height = 254000;
  if (HENHMETAFILE h = GetEnhMetaFileA(fileName)) {
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(h, sizeof header, &header);
    DeleteEnhMetaFile(h);
    // The frame is in 0.01 mm: 100 design units each.
    width = (static_cast<int64_t>(header.rclFrame.right) - header.rclFrame.left) * 100;
    height = (static_cast<int64_t>(header.rclFrame.bottom) - header.rclFrame.top) * 100;
  } else {
    File file(fileName);
    uint8_t head[22];
    if (file.Open() && file.Read(head, 22) == 22 && Load32(head) == kPlaceableKey) {
      const int64_t inch = Load16(head + 14);
      // The box corners are signed 16-bit values; without the cast a left edge of -10 would be
      // read as 65526.
      const int64_t l = static_cast<int16_t>(Load16(head + 6)), t = static_cast<int16_t>(Load16(head + 8));
      const int64_t r = static_cast<int16_t>(Load16(head + 10)), b = static_cast<int16_t>(Load16(head + 12));
      if (inch > 0) {
        // Box units are converted through the units per inch: a box 2880 wide at 1440 per inch
        // gives 508000, two inches. Multiplying first, in 64 bits, keeps the fraction until the
        // division.
        width = (r - l) * 254000 / inch;
        height = (b - t) * 254000 / inch;
      }
    }
  }
  // Each side falls back on its own, so an empty or reversed box still gives a usable target and
  // the result fits LONG.
  if (width <= 0 || width > 0x7FFFFFFF) width = 254000;
  if (height <= 0 || height > 0x7FFFFFFF) height = 254000;
  // With y up, the height goes into top and 0 into bottom.
  return RECT{0, static_cast<LONG>(height), static_cast<LONG>(width), 0};
}

}  // namespace

int32_t MetaPlayFileForFilter(void* device, const char* fileName, const void* options) {
  if (!device || !fileName) return 0;
  MetaPlayOptions o;
  if (options) {
    // Copied bytewise, so the host's pointer need not be aligned; it must point to a full
    // MetaPlayOptions.
    std::memcpy(&o, options, sizeof o);
  } else {
    o.target = NaturalTarget(fileName);
    o.keepAspect = 1;
  }
  // The sense is reversed for the host: result 0 becomes 1, and a stop, a failure or a refused
  // bitmap becomes 0.
  return MetaPlayFile(static_cast<UdxDeviceHandle*>(device), fileName, &o.target, o.keepAspect) == 0 ? 1 : 0;
}
