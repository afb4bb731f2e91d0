// Loading of filter libraries and the import and export operations.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "filters/fltdetect.h"
#include "filters/fltinternal.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/filemap.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/tempfile.h"
#include "platform/resource/codemodule.h"
#include "platform/resource/libloader.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxhandle.h"

using namespace flt;

namespace {

// Filled by CreateRasterDevice and handed to UdxCreateDevice by address. There is one block for
// the whole process, so each new raster device overwrites the values of the one before;
// FltRasterParams shows the latest.
UdxRasterParams gRasterParams;
// The parameter block holds a pointer to this value, so it must outlive CreateRasterDevice and
// cannot be a local there.
int32_t gRasterSmoothing = 0;

// The kind decides who owns r->source. A file opened by name is closed here, a caller's file stays
// open, and a memory block is only unlocked. Zero means that nothing is open.
enum : uint32_t { kSourceByName = 1, kSourceCallerFile = 2, kSourceBlock = 3 };

// Builds the name of the export to look up: 0 gives "FilterEntry", 7 gives "FilterEntry07". The
// limit of 99 keeps the name to 13 characters, which fits the 16-byte buffer in LoadFilter.
bool HasEntryName(int32_t n, char* out, size_t size) {
  if (n < 0 || n > 99) return false;
  if (n == 0) std::snprintf(out, size, "FilterEntry");
  else std::snprintf(out, size, "FilterEntry%02d", n);
  return true;
}

// Releases the view in the way it was obtained, so sourceKind must still be set when this runs and
// is cleared last. A second call does nothing, since by then the view is null and the kind is 0.
void CloseSource(FltRequest* r) {
  if (r->view) {
    if (r->sourceKind == kSourceBlock) GlobalUnlock((HGLOBAL)r->source);
    else UnmapViewOfFile(r->view);
  }
  r->view = nullptr;
  if (r->sourceKind == kSourceByName && r->source && r->source != INVALID_HANDLE_VALUE) {
    CloseHandle((HANDLE)r->source);
    r->source = nullptr;
  }
  r->sourceKind = 0;
}

// Maps an open file into the request; 0 or an error code.
int32_t MapFile(FltRequest* r, HANDLE file, int32_t viewError) {
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  // sourceSize has 32 bits, so a file with a non-zero high size word (4 GB or more) is refused.
  if (low == INVALID_FILE_SIZE || high) return FLT_ERR_FILE;
  // Windows cannot create a mapping over an empty file, so this case is turned away before trying.
  if (low == 0) return FLT_ERR_FILE;
  r->sourceSize = low;
  HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) return FLT_ERR_FILE;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  // The view keeps the mapping alive by itself, so the handle can go at once and only the view has
  // to be released later.
  CloseHandle(mapping);
  // The caller picks this code because PrepareImportBuffers tells FLT_ERR_MEMORY apart from the
  // other failures.
  if (!view) return viewError;
  r->view = view;
  return 0;
}

// Steps 3 and 4 of opening a source: the file by name, the caller's file or
// block.  0 or an error code.
int32_t MapSource(FltRequest* r) {
  if (r->fileName) {
    HANDLE f = CreateFileA(r->fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return FLT_ERR_OPEN;
    // Handle and kind are stored before the mapping is tried, so that CloseSource can still close
    // the file if MapFile fails.
    r->source = f;
    r->sourceKind = kSourceByName;
    int32_t e = MapFile(r, f, FLT_ERR_FILE);
    if (e) return e;
    // The name only supplies an id when the request has none. OpenSourceMethod still checks it
    // against the content.
    if (r->formatId == 0) r->formatId = FltFindFormatByPattern(r->fileName);
    return 0;
  }
  // Unless the flag says that the source is a file, it is first tried as a global memory block. If
  // it does not lock, the same value is taken as a file handle.
  void* locked = (r->flags & FLT_REQ_OPEN_FILE) ? nullptr : GlobalLock((HGLOBAL)r->source);
  if (!locked) {
    if (!r->source) return FLT_ERR_FILE;
    r->sourceKind = kSourceCallerFile;
    return MapFile(r, (HANDLE)r->source, FLT_ERR_MEMORY);
  }
  r->sourceKind = kSourceBlock;
  r->view = locked;
  // GlobalSize gives the allocated size, which can be larger than the size asked for, so some
  // bytes after the real data may be counted too.
  r->sourceSize = (uint32_t)GlobalSize((HGLOBAL)r->source);
  return 0;
}

// Gives the byte count for FltDetectFormat: 0 without a view, never more than a signed 32-bit
// value holds, and on the first pass cut to kFltFirstPassLimit.
int32_t DetectLength(const FltRequest* r, bool firstPass) {
  uint32_t n = r->view ? r->sourceSize : 0;
  if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  if (firstPass && n > (uint32_t)kFltFirstPassLimit) n = kFltFirstPassLimit;
  return (int32_t)n;
}

// Returns 0 so that a method can record the code and leave in one statement.
int32_t Fail(FltRequest* r, int32_t code) {
  r->error = code;
  return 0;
}

// Looks the format up and makes sure its library is loaded. An unknown id returns 0 without
// setting r->error, so callers either check with FindRecord first or fill in a code afterwards.
// The out pointer is written only on success.
int32_t FindAndLoad(FltRequest* r, int32_t formatId, FltFilterRecord** out) {
  int32_t list = 0, index = 0;
  if (!FltFindFormat(formatId, &list, &index)) return 0;
  FltFilterRecord* rec = FltRecordAt(list, index);
  if (!LoadFilter(formatId, list, index)) {
    r->error = M().lastError;
    return 0;
  }
  *out = rec;
  return 1;
}

int32_t CreateRasterDevice(FltRequest* r, int32_t grey, int32_t a, int32_t b) {
  // The block is shared, so it is reset first to keep values of an earlier device out of this one.
  gRasterParams = UdxRasterParams{};
  UdxRasterParams* p = &gRasterParams;
  int32_t type = 1;
  // Depth and grey flag together choose the type: 8 bits gives 2 when grey and 3 when not. A depth
  // not listed falls back to the 1-bit type.
  switch (r->bitsPerPixel) {
    case 1: type = 1; break;
    case 4: type = grey ? 9 : 10; break;
    case 8: type = grey ? 2 : 3; break;
    case 24: type = 4; break;
    case 32: type = 6; break;
    default: type = 1;
  }
  // A new bitmap of the request's size over its rectangle.
  p->isDib = 0;
  p->create = 1;
  p->kind = type;
  p->width = r->width;
  p->height = r->height;
  p->xResolution = r->xResolution;
  p->left = r->rect[0];
  p->top = r->rect[1];
  p->right = r->rect[2];
  p->bottom = r->rect[3];
  p->fountainSteps = 40;
  p->limitWord = 300;
  p->word14 = 1;
  p->word20 = 2;
  p->ditherSelector = a ? 3 : 0;
  p->yResolution = r->yResolution;
  gRasterSmoothing = b;
  p->smoothing = &gRasterSmoothing;
  UdxDeviceHandle* device = UdxCreateDevice(11, &gRasterParams);
  r->device = device;
  return device ? 1 : 0;
}

// Makes sure the source is mapped, then finds a place for the pixels: none, the caller's block,
// zeroed memory or a data file. ImportMethod calls it before the filter runs, so r->bits or
// r->data is ready for the row callbacks.
int32_t PrepareImportBuffers(FltRequest* r, FltFilterRecord* rec) {
  // Gives back the source view and a data file opened here. A container that belongs to the caller
  // is left alone.
  auto failed = [&](int32_t code) {
    r->error = code;
    if (r->view) CloseSource(r);
    if (r->data && !(r->flags & FLT_REQ_CALLER_CONTAINER) && (r->flags & FLT_REQ_DATA_FILE)) {
      CloseHandle((HANDLE)r->data);
      r->data = nullptr;
    }
    return 0;
  };
  if (!r->state && !r->view) {
    int32_t e = MapSource(r);
    // Only a failed view of the caller's own file ends the import here. After other codes r->view
    // stays null and the preparation goes on.
    if (e == FLT_ERR_MEMORY) return failed(e);
  }
  // Bitmaps and frames need a buffer unless their rows go straight to an image;
  // FLT_REQ_NO_RASTERISE asks for one whatever the kind.
  bool needed = ((rec->kind == FLT_KIND_BITMAP || rec->kind == FLT_KIND_FRAMES) &&
                 !(r->flags & FLT_REQ_ROWS_TO_IMAGE)) ||
                (r->flags & FLT_REQ_NO_RASTERISE);
  if (!needed) return 1;
  uint64_t size = ResultSize(r);
  if (r->flags & FLT_REQ_CALLER_CONTAINER) {
    // The caller's container: a data file or a memory block.
    if (r->flags & FLT_REQ_DATA_FILE) return 1;
    void* bits = GlobalLock((HGLOBAL)r->data);
    if (!bits) return failed(FLT_ERR_MEMORY);
    // The block must hold the whole result before the filter may write into it. On success it
    // stays locked, because r->bits points into it.
    if (GlobalSize((HGLOBAL)r->data) < size) {
      GlobalUnlock((HGLOBAL)r->data);
      return failed(FLT_ERR_MEMORY);
    }
    r->bits = bits;
    return 1;
  }
  if (rec->kind == FLT_KIND_10000) return 1;
  if (size == 0) return failed(FLT_ERR_NO_FORMAT);
  // Compared in 64 bits, before the size is narrowed to size_t for the allocation.
  if (size > kResultLimit) return failed(FLT_ERR_MEMORY);
  if (!(r->flags & FLT_REQ_DATA_FILE)) {
    // Zeroed memory, so rows that the filter does not deliver read as zeros.
    r->bits = std::calloc(1, (size_t)size);
    if (!r->bits) return failed(FLT_ERR_MEMORY);
  } else {
    if (!r->dataFileName) {
      char folder[1024], name[1024];
      GetTempPathA(sizeof folder, folder);
      // With 0 as its number, GetTempFileNameA also creates the file, which reserves the name.
      // CREATE_ALWAYS below then opens that same file. The name is copied because the buffer is
      // local.
      if (!GetTempFileNameA(folder, "HFLT", 0, name)) return failed(FLT_ERR_MEMORY);
      r->dataFileName = CopyText(name);
      if (!r->dataFileName) return failed(FLT_ERR_MEMORY);
    }
    HANDLE f = CreateFileA(r->dataFileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return failed(FLT_ERR_OPEN);
    r->data = f;
  }
  if (r->flags & FLT_REQ_MASK_FILE) {
    HANDLE f = r->maskFileName ? CreateFileA(r->maskFileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                             CREATE_ALWAYS, 0, nullptr)
                               : INVALID_HANDLE_VALUE;
    if (f == INVALID_HANDLE_VALUE) return failed(FLT_ERR_FILE);
    r->mask = f;
  }
  // There may be no state yet; ImportMethod then works out the size itself once it has made one.
  if (FltRequestState* s = (FltRequestState*)r->state) s->resultSize = size;
  return 1;
}

// --- Export callbacks -------------------------------------------------------------

int32_t Progress(FltRequest* r, int32_t value, const FltRequestState* state) {
  // The callback returns non-zero to go on and 0 to cancel. The value stored in the state takes
  // precedence over the one in the request, and without a callback the work simply continues.
  if (!r->progress) return 1;
  if (r->progress(value, state ? state->userValue : r->userValue)) return 1;
  r->error = FLT_ERR_CANCELLED;
  return 0;
}

// Write callback for a file handle. A 0 tells the filter to stop, either because the bytes were
// not all written or because the user cancelled; r->error tells the two apart. A count of 0 may
// come with null data and then only reports progress.
int32_t WriteFile_(const void* data, FltRequest* r, uint32_t count, int32_t progress, FltRequestState* state) {
  if (!r || (count && !data)) return 0;
  DWORD written = 0;
  if (!WriteFile((HANDLE)r->source, data, count, &written, nullptr) || written != count) {
    // The disk refused the bytes (full, or over the file size allowed): the
    // export ends and says why, unless the filter already named a cause.
    if (!r->error) r->error = FLT_ERR_WRITE;
    return 0;
  }
  return Progress(r, progress, state);
}

// Write callback for FLT_REQ_OPEN_FILE exports. In that mode r->view carries a file object with
// its own write and seek functions, not a mapped view.
int32_t WriteObject(const void* data, FltRequest* r, uint32_t count, int32_t progress, FltRequestState* state) {
  FltFileObject* o = r ? (FltFileObject*)r->view : nullptr;
  if (!o || !o->write || !o->write(o, data, count)) return 0;
  return Progress(r, progress, state);
}

// Origins 0, 1 and 2 go to SetFilePointer unchanged, as start, current position and end of the
// file.
int32_t SeekFile(int32_t distance, int32_t origin, FltRequest* r) {
  if (!r || origin < 0 || origin > 2) return 0;
  return SetFilePointer((HANDLE)r->source, distance, nullptr, (DWORD)origin) == INVALID_SET_FILE_POINTER ? 0 : 1;
}

int32_t SeekObject(int32_t distance, int32_t origin, FltRequest* r) {
  FltFileObject* o = r ? (FltFileObject*)r->view : nullptr;
  return (o && o->seek && o->seek(o, distance, origin)) ? 1 : 0;
}

// Opens the export target; 1, or 0 with the code set.
int32_t OpenExportTarget(FltRequest* r) {
  bool created = false;
  // A source that the request already carries is used as it is, and its kind stays unset, so
  // CloseExportTarget will not close it.
  if (r->fileName && !r->source) {
    HANDLE f = CreateFileA(r->fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return Fail(r, FLT_ERR_OPEN);
    r->source = f;
    r->sourceKind = kSourceByName;
    created = true;
  }
  HANDLE mapping = nullptr;
  void* dataView = nullptr;
  if ((r->flags & FLT_REQ_DATA_FILE) && r->dataFileName) {
    HANDLE f = CreateFileA(r->dataFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A data file that cannot be opened is passed over, and r->bits keeps the value it had.
    if (f != INVALID_HANDLE_VALUE) {
      r->data = f;
      mapping = CreateFileMappingA(f, nullptr, PAGE_READONLY, 0, 0, nullptr);
      if (!mapping) return Fail(r, FLT_ERR_FILE);
      dataView = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
      CloseHandle(mapping);
      if (!dataView) return Fail(r, FLT_ERR_MEMORY);
      // Kept in the state so that FreeState can unmap it. From then on r->bits, which points into
      // this view, is no longer valid.
      if (FltRequestState* s = (FltRequestState*)r->state) s->dataMapping = dataView;
      // The bits start 68 bytes into the file; ResultSize adds the same 68 bytes to each non-empty
      // result.
      r->bits = (uint8_t*)dataView + 68;
    }
  }
  if (r->flags & FLT_REQ_MASK_FILE) {
    HANDLE f = r->maskFileName
                   ? CreateFileA(r->maskFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                   : INVALID_HANDLE_VALUE;
    if (f == INVALID_HANDLE_VALUE) {
      r->error = FLT_ERR_FILE;
      // Only a file opened by this very call is closed; a source that was there before stays with
      // its owner.
      if (created) {
        CloseHandle((HANDLE)r->source);
        r->source = nullptr;
        r->sourceKind = 0;
      }
      if (dataView) UnmapViewOfFile(dataView);
      // Cleared because the view has just been unmapped; otherwise FreeState would unmap it a
      // second time.
      if (FltRequestState* s = (FltRequestState*)r->state) s->dataMapping = nullptr;
      if (r->data) CloseHandle((HANDLE)r->data);
      r->data = nullptr;
      r->bits = nullptr;
      return 0;
    }
    r->mask = f;
  }
  return 1;
}

// Closes the target only if it was opened by name. Calling it again is harmless, since the kind is
// 0 after the first time.
void CloseExportTarget(FltRequest* r) {
  if (r->sourceKind == kSourceByName && r->source) CloseHandle((HANDLE)r->source);
  if (r->sourceKind == kSourceByName) r->source = nullptr;
  r->sourceKind = 0;
}

// For vector, frames and 40000 kinds the target is opened first, then the filter begins, and only
// then is a device made. A bitmap without a device gets a raster device instead. Other cases need
// no preparation and return 1.
int32_t BeginDeviceExport(FltRequest* r, FltFilterRecord* rec) {
  FltRequestState* s = EnsureState(r);
  if (!s) return Fail(r, FLT_ERR_MEMORY);
  s->exportDevice = 0;
  if (rec->kind == FLT_KIND_VECTOR || rec->kind == FLT_KIND_FRAMES || rec->kind == FLT_KIND_40000) {
    if (!OpenExportTarget(r)) return 0;
    FltFilterRecord* loaded = nullptr;
    if (!FindAndLoad(r, r->formatId, &loaded)) return 0;
    int32_t result = CallFilter(loaded, FLT_OP_BEGIN_DEVICE_EXPORT, r);
    if (!result) return 0;
    // A device that came with the request is kept. Otherwise one is made around the request's call
    // table, and exportDevice records that it was made here.
    if (r->device) {
      SetClientTable(nullptr);
    } else {
      const void* client = r->callTable;
      r->device = client ? UdxCreateDevice(12, const_cast<void*>(client)) : nullptr;
      result = r->device ? 1 : 0;
      s->exportDevice = result ? 1 : 0;
      SetClientTable(client);
    }
    PutDeviceTable(r);
    return result;
  }
  if (rec->kind == FLT_KIND_BITMAP && !r->device) {
    int32_t result = CreateRasterDevice(r, s->grey, s->optionA, s->optionB);
    SetClientTable(nullptr);
    PutDeviceTable(r);
    return result;
  }
  return 1;
}

}  // namespace

namespace flt {

const UdxRasterParams* RasterParamsBlock() { return &gRasterParams; }

// Entry points lie inside the libraries, so they are cleared together with the slots. LoadFilter
// tests them and loads a filter again at its next use.
void FreeSlots() {
  std::lock_guard<std::mutex> hold(LoaderLock());
  Manager& m = M();
  for (LibrarySlot& slot : m.slots) {
    if (slot.loaded && slot.library) FreeLibrary((HMODULE)slot.library);
    slot.loaded = 0;
    slot.library = nullptr;
  }
  for (auto& list : m.lists)
    for (FltFilterRecord* r : list) r->entryPoint = nullptr;
}

// Makes the filter's entry point callable, under the loader lock throughout. It uses the first
// free slot, or empties slot 0 if all are taken. Failures go to the manager's lastError, which
// FindAndLoad copies into the request.
int32_t LoadFilter(int32_t formatId, int32_t list, int32_t index) {
  std::lock_guard<std::mutex> hold(LoaderLock());
  Manager& m = M();
  FltFilterRecord* rec = FltRecordAt(list, index);
  if (!rec) {
    m.lastError = FLT_ERR_UNAVAILABLE;
    return 0;
  }
  for (LibrarySlot& slot : m.slots)
    if (slot.loaded && slot.formatId == formatId && rec->entryPoint) return 1;
  LibrarySlot* chosen = nullptr;
  for (LibrarySlot& slot : m.slots)
    if (!slot.loaded) {
      chosen = &slot;
      break;
    }
  if (!chosen) {
    // The first slot is the one reused. Records of its old format lose their entry points, since
    // those would point into a freed library; that format is loaded again when next wanted.
    chosen = &m.slots[0];
    if (chosen->library) FreeLibrary((HMODULE)chosen->library);
    for (auto& l : m.lists)
      for (FltFilterRecord* r : l)
        if (r->formatId == chosen->formatId) r->entryPoint = nullptr;
    *chosen = LibrarySlot{};
  }
  char name[16];
  if (!HasEntryName(rec->entry, name, sizeof name)) {
    m.lastError = FLT_ERR_UNAVAILABLE;
    return 0;
  }
  HMODULE lib = LoadLibraryA(rec->library);
  if (!lib) {
    m.lastError = FLT_ERR_UNAVAILABLE;
    return 0;
  }
  // Counts each library that loads, even if its entry point then turns out to be absent.
  ++m.loadCount;
  FltEntryProc entry = (FltEntryProc)GetProcAddress(lib, name);
  if (!entry) {
    FreeLibrary(lib);
    m.lastError = FLT_ERR_UNAVAILABLE;
    return 0;
  }
  // Record and slot are filled only after both library and entry were found, so a slot marked as
  // loaded has a library behind it.
  rec->entryPoint = entry;
  chosen->library = lib;
  chosen->loaded = 1;
  chosen->formatId = formatId;
  return 1;
}

// Finds the record without loading anything, which makes it a cheap test for whether a format has
// a filter.
FltFilterRecord* FindRecord(int32_t formatId) {
  int32_t list = 0, index = 0;
  return FltFindFormat(formatId, &list, &index) ? FltRecordAt(list, index) : nullptr;
}

// Does not load by itself: FindAndLoad has to come first, or the call ends in FLT_ERR_UNAVAILABLE.
// Otherwise the filter's own result is passed back.
int32_t CallFilter(FltFilterRecord* rec, int32_t operation, FltRequest* r) {
  if (!rec || !rec->entryPoint) return Fail(r, FLT_ERR_UNAVAILABLE);
  return rec->entryPoint(operation, r);
}

// A settings file chosen by the caller stands, while host and display are overwritten each time.
void SetDefaults(FltRequest* r) {
  Manager& m = M();
  if (!r->settingsFile) r->settingsFile = m.settingsFile;
  r->host = m.host;
  r->display = m.display;
}

// Returns the existing state or makes a zeroed one, so sizes, flags and the data view start out as
// unset. A non-null r->state also tells OpenSourceMethod and ImportMethod that the source was
// already opened.
FltRequestState* EnsureState(FltRequest* r) {
  FltRequestState* s = (FltRequestState*)r->state;
  if (s) return s;
  s = (FltRequestState*)std::calloc(1, sizeof(FltRequestState));
  if (!s) return nullptr;
  s->owner = r;
  s->userValue = r->userValue;
  r->state = s;
  return s;
}

void FreeState(FltRequest* r) {
  FltRequestState* s = (FltRequestState*)r->state;
  if (s && s->dataMapping) UnmapViewOfFile(s->dataMapping);
  std::free(s);
  r->state = nullptr;
}

// The rectangle's edges are inclusive: 0, 0, 99, 49 gives 100 by 50. Four zeros stand for the
// whole picture, not for the single pixel at the origin.
void ResultExtent(const FltRequest* r, int64_t* w, int64_t* h) {
  const int32_t* q = r->rect;
  bool empty = q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0;
  if (empty) {
    *w = r->width;
    *h = r->height;
  } else if (r->flags & (FLT_REQ_NO_RASTERISE | FLT_REQ_KEEP_RECT)) {
    *w = (int64_t)q[2] - q[0] + 1;
    *h = (int64_t)q[3] - q[1] + 1;
  } else {
    // Clips to the picture: with a width of 100, a left of -10 and a right of 150 become 0 and 99,
    // so 100 columns remain.
    int64_t l = q[0] > 0 ? q[0] : 0, t = q[1] > 0 ? q[1] : 0;
    int64_t rr = q[2] < (int64_t)r->width - 1 ? q[2] : (int64_t)r->width - 1;
    int64_t b = q[3] < (int64_t)r->height - 1 ? q[3] : (int64_t)r->height - 1;
    *w = rr - l + 1;
    *h = b - t + 1;
  }
  // A rectangle wholly outside gives a negative count and ends as 0: left 200 and right 250 at
  // width 100 give 99 - 200 + 1 = -100.
  if (*w < 0) *w = 0;
  if (*h < 0) *h = 0;
}

// Rows are rounded up to a multiple of four bytes. For 10 by 5 pixels at 8 bits a row takes 12
// bytes, so 60 in all and 128 with the fixed 68. A data file with 256 palette entries adds 14 and
// 772, which makes 914.
uint64_t ResultSize(const FltRequest* r) {
  int64_t w = 0, h = 0;
  ResultExtent(r, &w, &h);
  uint64_t row;
  switch (r->bitsPerPixel) {
    case 1: row = ((uint64_t)w + 7) / 8; break;
    case 4: row = ((uint64_t)w + 1) / 2; break;
    case 8: row = (uint64_t)w; break;
    // A 16-bit request gets the room of a 24-bit one, three bytes for each pixel.
    case 16:
    case 24: row = 3 * (uint64_t)w; break;
    case 32: row = 4 * (uint64_t)w; break;
    default: return 0;
  }
  uint64_t size = ((row + 3) & ~(uint64_t)3) * (uint64_t)h;
  // Tested before the fixed parts are added, so that 0 keeps meaning "no result";
  // PrepareImportBuffers turns it into FLT_ERR_NO_FORMAT.
  if (size == 0) return 0;
  if (r->flags & FLT_REQ_DATA_FILE) {
    size += 14;
    if (r->paletteCount > 0) size += 3 * (uint64_t)r->paletteCount + 4;
  }
  return size + 68;
}

// The raster options applied to the request: size, resolution (dots per
// inch x 1,000,000 / 25.4, truncated), depth, and the state's grey flag
// and option values.  0 when the user cancelled (24862).
int32_t ApplyRasterOptions(FltRequest* r, int32_t mode) {
  // Without a hook the request passes through unchanged and counts as accepted.
  if (!gFltDialogHooks.rasterOptions) return 1;
  FltRasterChoice c = {};
  if (!gFltDialogHooks.rasterOptions(r, mode, (r->flags & FLT_REQ_NO_DIALOG) ? 0 : 1, &c))
    return Fail(r, FLT_ERR_CANCELLED);
  static const int32_t kBits[6] = {1, 4, 8, 8, 24, 32};
  // An index out of range becomes 4, which is 24 bits. Indexes 2 and 3 both mean 8 bits; the grey
  // flag, set for 2 alone, keeps them apart.
  const int32_t depth = c.depth >= 0 && c.depth < 6 ? c.depth : 4;
  r->width = c.width;
  r->height = c.height;
  // For example, 300 dots per inch becomes 11811023.
  r->xResolution = (int32_t)(c.xResolution * 1000000.0 / 25.4);
  r->yResolution = (int32_t)(c.yResolution * 1000000.0 / 25.4);
  r->bitsPerPixel = kBits[depth];
  if (FltRequestState* s = EnsureState(r)) {
    s->grey = depth == 2 ? 1 : 0;
    s->optionA = c.optionA;
    s->optionB = c.optionB;
  }
  r->pageCount = r->page = 1;
  r->pageKind = 1;
  r->optionsWord = 0;
  // Mode 1 comes from OpenSourceMethod, mode 2 from ExportOptionsMethod.
  if (mode == 1) {
    r->targetBitsPerPixel = r->bitsPerPixel;
    r->pageInfo = nullptr;
  }
  return 1;
}

// Maps the source, settles the format, loads its filter and sends it FLT_OP_OPEN. A request that
// already has a state skips mapping and detection and goes straight to the filter.
int32_t OpenSourceMethod(FltRequest* r) {
  Manager& m = M();
  m.lastError = 0;
  SetDefaults(r);
  FltFilterRecord* rec = nullptr;
  if (r->state) {
    if (!FindRecord(r->formatId)) return Fail(r, FLT_ERR_NO_FILTER);
    if (!FindAndLoad(r, r->formatId, &rec)) return 0;
    return CallFilter(rec, FLT_OP_OPEN, r);
  }
  if (!r->view) {
    int32_t e = MapSource(r);
    if (e) return Fail(r, e);
  }
  // The first pass looks at a limited part of the data, and only when neither the caller nor the
  // file name gave an id.
  if (r->formatId == 0) FltDetectFormat(&r->formatId, (const uint8_t*)r->view, DetectLength(r, true));
  if (!FindRecord(r->formatId)) {
    r->error = FLT_ERR_NO_FILTER;
  } else if (!EnsureState(r)) {
    return Fail(r, FLT_ERR_MEMORY);
  }
  int32_t id = r->formatId;
  // The second pass sees the whole view, starts from the id found so far and may replace it. An
  // error noted by the first check is cleared once this pass succeeds.
  if (!FltDetectFormat(&id, (const uint8_t*)r->view, DetectLength(r, false)) || !FindRecord(id))
    return Fail(r, FLT_ERR_NO_FILTER);
  r->formatId = id;
  if (!EnsureState(r)) return Fail(r, FLT_ERR_MEMORY);
  r->error = 0;
  if (!FindAndLoad(r, id, &rec)) return 0;
  int32_t result = CallFilter(rec, FLT_OP_OPEN, r);
  // A vector source delivered as a bitmap takes its size and depth from the
  // rasterise options (the dialogs' hook; unset, the initial values stand).
  if (result && rec->kind == FLT_KIND_VECTOR && (r->flags & FLT_REQ_RASTERISE) && !(r->status & FLT_STATUS_NO_OPTIONS))
    result = ApplyRasterOptions(r, 1);
  return result;
}

// Runs in a fixed order: choose the row callback, open or accept the format, make a raster device
// if a vector is wanted as a bitmap, prepare the buffers, call the filter, then close the files it
// wrote.
int32_t ImportMethod(FltRequest* r) {
  Manager& m = M();
  m.lastError = 0;
  r->error = 0;
  SetDefaults(r);
  if (r->flags & FLT_REQ_ROWS_TO_IMAGE) r->write.rows = RowsToImage;
  else if (r->flags & FLT_REQ_DATA_FILE) r->write.rows = RowsToFile;
  else r->write.rows = RowsToMemory;
  bool open = r->state != nullptr;
  if (!open) {
    if (r->formatId == 0) {
      open = r->fileName && OpenSourceMethod(r);
      if (!open && r->view) CloseSource(r);
    } else {
      // With a given format id the source is not opened here; PrepareImportBuffers maps it later.
      open = FltIsKnownFormat(r->formatId) != 0;
    }
  }
  // A filter that took the source for its format and then could not read
  // it said so (24851): that is the clearer answer for a damaged file.
  if (!open) return Fail(r, r->error == FLT_ERR_FILE ? FLT_ERR_FILE : FLT_ERR_NO_FORMAT);
  FltFilterRecord* rec = FindRecord(r->formatId);
  if (!rec) return Fail(r, FLT_ERR_UNAVAILABLE);
  bool rasterise = rec->kind == FLT_KIND_VECTOR && (r->flags & FLT_REQ_RASTERISE) && !(r->flags & FLT_REQ_NO_RASTERISE);
  if (rasterise) {
    // Equal top and bottom count as no rectangle. The default is centred on the origin, 2032000
    // wide and 2794000 high, with the top above the bottom.
    if (r->rect[1] == r->rect[3]) {
      r->rect[0] = -1016000;
      r->rect[1] = 1397000;
      r->rect[2] = 1016000;
      r->rect[3] = -1397000;
    }
    FltRequestState* s = (FltRequestState*)r->state;
    if (!CreateRasterDevice(r, s ? s->grey : 0, s ? s->optionA : 0, s ? s->optionB : 0)) return 0;
    r->write.rows = RowsToImage;
    r->flags |= FLT_REQ_PLACE;
    // Cleared so that the block below runs and PutDeviceTable is called for the new raster device,
    // even if the caller had supplied a table.
    r->callTable = nullptr;
  }
  if (!r->callTable) {
    SetClientTable(nullptr);
    PutDeviceTable(r);
  }
  if (!PrepareImportBuffers(r, rec)) return 0;
  FltRequestState* s = EnsureState(r);
  if (!s) return Fail(r, FLT_ERR_MEMORY);
  // The state may date from the open call, before the caller had set its value.
  if (!s->userValue) s->userValue = r->userValue;
  if (!s->resultSize) s->resultSize = ResultSize(r);
  s->importStarted = 1;
  FltFilterRecord* loaded = nullptr;
  M().noPlayer = false;
  int32_t result = FindAndLoad(r, r->formatId, &loaded) ? CallFilter(loaded, FLT_OP_IMPORT, r) : 0;
  // A plug-in whose player is not there says it could not read the file;
  // what the user lacks is the filter.
  if (!result && M().noPlayer && r->error == FLT_ERR_FILE) r->error = FLT_ERR_UNAVAILABLE;
  // Reset before and after the call, so that one import's flag cannot change the error of another.
  M().noPlayer = false;
  // The data file was opened without sharing, so it must be closed before anyone can open it by
  // name.
  if ((r->flags & FLT_REQ_DATA_FILE) && r->data && !(r->flags & FLT_REQ_CALLER_CONTAINER)) {
    FlushFileBuffers((HANDLE)r->data);
    CloseHandle((HANDLE)r->data);
    r->data = nullptr;
  }
  if (r->mask && !(r->flags & FLT_REQ_CALLER_CONTAINER)) {
    CloseHandle((HANDLE)r->mask);
    r->mask = nullptr;
  }
  // Rasterised vectors also carry FLT_REQ_PLACE, but the test on the kind keeps them out.
  if (result && !(r->status & FLT_STATUS_NO_PLACE) && (r->flags & FLT_REQ_PLACE) && rec->kind == FLT_KIND_BITMAP)
    result = PlaceImportedBitmap(r);
  if (rasterise) {
    UdxDestroyDevice((UdxDeviceHandle*)r->device);
    r->device = nullptr;
  }
  return result;
}

// The state is freed before the filter is told, so the filter sees a null r->state. The source
// view is still there during that call and is closed after it.
int32_t EndImportMethod(FltRequest* r) {
  M().lastError = 0;
  r->error = 0;
  SetDefaults(r);
  FreeState(r);
  FltFilterRecord* rec = nullptr;
  int32_t result = FindAndLoad(r, r->formatId, &rec) ? CallFilter(rec, FLT_OP_END_IMPORT, r) : 0;
  // Covers an unknown format, for which FindAndLoad leaves no code.
  if (!rec && !r->error) r->error = FLT_ERR_UNAVAILABLE;
  CloseSource(r);
  return result;
}

int32_t PrepareImportMethod(FltRequest* r) {
  M().lastError = 0;
  r->error = 0;
  SetDefaults(r);
  FltFilterRecord* rec = nullptr;
  // Checked first because FindAndLoad alone would return 0 for an unknown format without a code.
  if (!FindRecord(r->formatId)) return Fail(r, FLT_ERR_UNAVAILABLE);
  return FindAndLoad(r, r->formatId, &rec) ? CallFilter(rec, FLT_OP_PREPARE_IMPORT, r) : 0;
}

int32_t QueryPagesMethod(FltRequest* r) {
  M().lastError = 0;
  r->error = 0;
  SetDefaults(r);
  if (!r->formatId || !FltIsKnownFormat(r->formatId)) return Fail(r, FLT_ERR_NO_FORMAT);
  FltFilterRecord* rec = nullptr;
  if (!FindRecord(r->formatId)) return Fail(r, FLT_ERR_UNAVAILABLE);
  return FindAndLoad(r, r->formatId, &rec) ? CallFilter(rec, FLT_OP_QUERY_PAGES, r) : 0;
}

// Installs the write and seek callbacks that the filter uses, settles the format and takes one of
// three ways: device export, rendered export or the plain form. Format 0x509 takes the plain form
// whatever the flags say.
int32_t ExportMethod(FltRequest* r) {
  M().lastError = 0;
  r->error = 0;
  SetDefaults(r);
  if (r->flags & FLT_REQ_OPEN_FILE) {
    r->write.bytes = WriteObject;
    r->seek = SeekObject;
  } else {
    r->write.bytes = WriteFile_;
    r->seek = SeekFile;
  }
  if (r->formatId) {
    FltFilterRecord* rec = FindRecord(r->formatId);
    if (!FltIsKnownFormat(r->formatId) || !rec || !(rec->flags & FLT_EXPORT)) return Fail(r, FLT_ERR_UNAVAILABLE);
  } else {
    r->formatId = r->fileName ? FltFindFormatByPattern(r->fileName) : 0;
    if (!r->formatId) return Fail(r, FLT_ERR_NO_FORMAT);
  }
  FltFilterRecord* rec = FindRecord(r->formatId);
  if (!rec) return Fail(r, FLT_ERR_UNAVAILABLE);
  if ((r->flags & (FLT_REQ_DEVICE_EXPORT | FLT_REQ_RENDERED_EXPORT)) && r->formatId != 0x509) {
    if (r->flags & FLT_REQ_DEVICE_EXPORT) return BeginDeviceExport(r, rec);
    // The rendered form needs the raster device's bitmap; this build has no
    // raster device, so there is nothing rendered to hand over.
    if (r->device) {
      UdxDestroyDevice((UdxDeviceHandle*)r->device);
      r->device = nullptr;
    }
    return 1;
  }
  // The plain form.  A target that cannot be opened stops the export here:
  // the filter's writes could only fail.
  const bool opened = r->sourceKind != kSourceByName && !(r->flags & FLT_REQ_OPEN_FILE);
  // Nothing is opened again if the target was already opened by name, and a file made by an
  // earlier call is therefore not deleted on failure.
  if (opened && !OpenExportTarget(r)) return 0;
  if (!EnsureState(r)) return Fail(r, FLT_ERR_MEMORY);
  FltFilterRecord* loaded = nullptr;
  int32_t result = FindAndLoad(r, r->formatId, &loaded) ? CallFilter(loaded, FLT_OP_EXPORT, r) : 0;
  // A file this call made for a picture that was not written whole holds
  // no picture: it goes, so that no cut-off file stands under the name.
  if (!result && opened && r->sourceKind == kSourceByName) {
    // Closing must come first: the file was opened without sharing, so it could not be deleted
    // while the handle is open.
    CloseExportTarget(r);
    DeleteFileA(r->fileName);
  }
  return result;
}

// The raster options are applied before the filter is called, so that it already sees the chosen
// size and depth. A cancel there ends the call before any library is loaded.
int32_t ExportOptionsMethod(FltRequest* r) {
  M().lastError = 0;
  r->error = 0;
  SetDefaults(r);
  FltFilterRecord* rec = FindRecord(r->formatId);
  if (!rec) return Fail(r, FLT_ERR_UNAVAILABLE);
  // A bitmap export takes its size and depth from the raster options (the
  // dialogs' hook; unset, the initial values stand).
  if (!(r->flags & FLT_REQ_RASTERISE) && rec->kind == FLT_KIND_BITMAP && r->formatId != 0x509 &&
      !(r->status & FLT_STATUS_NO_OPTIONS) && !ApplyRasterOptions(r, 2))
    return 0;
  FltFilterRecord* loaded = nullptr;
  if (!FindAndLoad(r, r->formatId, &loaded)) return 0;
  return CallFilter(loaded, FLT_OP_EXPORT_OPTIONS, r);
}

// The state and its data view go first, then the filter is told, and the target is closed only
// after that, so the filter still has an open file during FLT_OP_END_EXPORT.
int32_t EndExportMethod(FltRequest* r) {
  M().lastError = 0;
  r->error = 0;
  SetDefaults(r);
  FreeState(r);
  if (!r->formatId || !FltIsKnownFormat(r->formatId)) {
    // The target is closed even when the format is unknown and no filter can be called.
    CloseExportTarget(r);
    return Fail(r, FLT_ERR_NO_FORMAT);
  }
  FltFilterRecord* rec = nullptr;
  int32_t result = FindAndLoad(r, r->formatId, &rec) ? CallFilter(rec, FLT_OP_END_EXPORT, r) : 0;
  if (!rec && !r->error) r->error = FLT_ERR_UNAVAILABLE;
  CloseExportTarget(r);
  if (r->mask) {
    CloseHandle((HANDLE)r->mask);
    r->mask = nullptr;
  }
  if ((r->flags & FLT_REQ_DATA_FILE) && r->data) {
    CloseHandle((HANDLE)r->data);
    r->data = nullptr;
  }
  return result;
}

}  // namespace flt

const UdxRasterParams* FltRasterParams() { return flt::RasterParamsBlock(); }

uint64_t FltResultSize(const FltRequest* r) { return r ? flt::ResultSize(r) : 0; }

int32_t FltLoadedSlotCount() {
  std::lock_guard<std::mutex> hold(LoaderLock());
  int32_t n = 0;
  // loaded is 0 or 1, so the sum is the number of slots in use.
  for (const LibrarySlot& slot : M().slots) n += slot.loaded;
  return n;
}

int32_t FltIsFormatLoaded(int32_t formatId) {
  std::lock_guard<std::mutex> hold(LoaderLock());
  // The loaded flag has to be tested too, because FreeSlots leaves the old format id in the slot.
  for (const LibrarySlot& slot : M().slots)
    if (slot.loaded && slot.formatId == formatId) return 1;
  return 0;
}
