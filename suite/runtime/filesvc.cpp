// File services for filter plug-ins: the id table, the scratch folders and
// the reads, writes and seeks of each kind.  Mappings are in fsvmap.cpp.
#include "suite/runtime/filesvc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/base/byteorder.h"
#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/savefile.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/tempfile.h"
#include "suite/runtime/config.h"
#include "suite/runtime/fsvstate.h"
#include "suite/runtime/sysutil.h"

namespace fsv {

namespace {

// Processes that use these services meet at this semaphore; its count tells Stop whether others
// are still running.
constexpr char kSemaphoreName[] = "HALVO TEMP FILE , TOVAN MERILDO";
// The keys of this section are "0", "1", "2" and so on, each naming one root folder.
constexpr char kRootsSection[] = "FilterTempRoots";
constexpr char kTempPrefix[] = "~S6";
constexpr DWORD kLastId = 0xFFFFFFFDu;  // ids from 0xFFFFFFFE up are never given

struct Folder {
  std::string path;  // without a final '/'
  bool scratch;      // one of our "~SKTTEMP" folders (removed at the end)
};

// All of this is shared by the threads of the process and is to be touched with a Guard held.
struct State {
  int users = 0;
  // FreeId depends on the ascending key order, and pointers from Find stay good while other
  // records are added or erased.
  std::map<DWORD, Record> files;
  std::vector<Folder> folders;
  HANDLE semaphore = nullptr;
  FsvTestHooks hooks{};
};

State& S() {
  static State state;
  return state;
}

// Set up on first use and exactly once, even when several threads arrive together. A critical
// section may be entered again by the thread that owns it, which FsvOpen and FsvResetForTests need
// when they call helpers that lock too.
CRITICAL_SECTION* Lock() {
  static CRITICAL_SECTION section;
  static std::once_flag once;
  std::call_once(once, [] { InitializeCriticalSection(&section); });
  return &section;
}

// Holds the lock for a scope, so that early returns and exceptions release it as well.
struct Guard {
  Guard() { EnterCriticalSection(Lock()); }
  ~Guard() { LeaveCriticalSection(Lock()); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

// Returns FALSE so that a caller can set the error and leave in one statement; callers with
// another result type write "Fail(error), value".
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Little-endian fields of the descriptor.
ULONGLONG Get64(const BYTE* p) { return (ULONGLONG)LoadLE32(p) | (ULONGLONG)LoadLE32(p + 4) << 32; }
void Put64(BYTE* p, ULONGLONG v) {
  StoreLE32(p, (DWORD)v);
  StoreLE32(p + 4, (DWORD)(v >> 32));
}

// The label fills bytes 2 to 23. From byte 24 the meaning depends on the kind: a path takes 24 to
// 283, while the other kinds keep a number at 24 and their sizes from 28 on. The fields overlap,
// so a descriptor is good for one kind only. The pointer at 288 lies behind the longest path.
constexpr size_t kOffLabel = 2, kLabelField = 22, kOffWord = 24, kOffPath = 24, kPathField = 260, kOffSize = 28,
                 kOffBaseHigh = 32, kOffLength = 36, kOffLengthHigh = 40, kOffPointer = 288;

// Clears the whole descriptor, so it has to run before the other fields are stored, and the
// caller's buffer must have the full size. A label is cut to 21 characters, which leaves a zero
// byte at its end.
void Describe(BYTE* d, WORD kind, LPCSTR label) {
  std::memset(d, 0, FSV_DESCRIPTOR_SIZE);
  d[0] = (BYTE)kind;
  d[1] = (BYTE)(kind >> 8);
  if (label) std::strncpy(reinterpret_cast<char*>(d + kOffLabel), label, kLabelField - 1);
}

// ---------------------------------------------------------------------------
// Folders

DWORD FreeBytes(const std::string& folder) {
  if (S().hooks.freeBytes) return S().hooks.freeBytes(folder.c_str());
  return GetDiskFreeBytes(folder.c_str(), nullptr);
}

bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Our scratch folder in a root: made with mode 0700 when missing and used
// only when it is a real folder of this user (one open to others is closed).
bool MakeScratch(const std::string& path) {
  // A folder left by an earlier run is accepted here; the checks below decide whether it may be
  // used.
  if (::mkdir(kernel::HostPath(path.c_str()).c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link fails the folder test even when it leads
  // to a folder.
  if (::lstat(kernel::HostPath(path.c_str()).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // The mask covers the group and other bits: mode 0755 leaves 055, so the folder is set to 0700,
  // and refused if that fails.
  return (st.st_mode & 077) == 0 || ::chmod(kernel::HostPath(path.c_str()).c_str(), 0700) == 0;
}

// The user id keeps users of one root apart: id 1000 gives "~SKTTEMP-1000".
std::string ScratchName() { return "~SKTTEMP-" + std::to_string((unsigned)::geteuid()); }

// Deletes our temporary files in every folder, and with removeFolders our
// scratch folders too (each stays when something else is in it).
void CleanFolders(bool removeFolders) {
  // The list includes the private temporary folder, where only the name pattern tells these files
  // from others.
  for (const Folder& f : S().folders) {
    std::string pattern = f.path + "/" + kTempPrefix + "*.TMP";
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((f.path + "/" + data.cFileName).c_str());
      } while (FindNextFileA(search, &data));
      FindClose(search);
    }
    if (removeFolders && f.scratch) RemoveDirectoryA(f.path.c_str());
  }
}

// The private temporary folder first, then a scratch folder on each root the
// configuration names.  True when the list is not empty.
bool BuildFolders(bool cleanup) {
  // Rebuilds the list from nothing, so the caller must hold the lock and must not keep references
  // into it.
  State& s = S();
  s.folders.clear();
  char buffer[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof buffer, buffer);
  // On success the result is the length without the terminator; when the buffer is too small it is
  // the size needed, which the second test refuses.
  if (n > 0 && n < sizeof buffer) {
    std::string path = buffer;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    s.folders.push_back({path, false});
  }
  char ini[MAX_PATH + 1];
  if (CfgGetAppIniPath(ini, sizeof ini) > 0) {
    // The first absent or empty key ends the list: with "0", "1" and "3" set, only two roots are
    // read.
    for (int i = 0;; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "%d", i);
      if (GetPrivateProfileStringA(kRootsSection, key, "", buffer, sizeof buffer, ini) == 0) break;
      std::string root = buffer;
      for (char& c : root)
        if (c == '\\') c = '/';
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      // A root of "/" already ends in the separator, so none is added.
      std::string path = (root == "/" ? root : root + "/") + ScratchName();
      // Leaves room for a file name behind the folder: with MAX_PATH 260 a path of 243 characters
      // passes and one of 244 does not. An unusable root is skipped and the numbering goes on.
      if (path.size() + 16 >= MAX_PATH || !MakeScratch(path)) continue;
      // Two keys may name the same root; the folder is listed once.
      bool seen = false;
      for (const Folder& f : s.folders) seen = seen || f.path == path;
      if (!seen) s.folders.push_back({path, true});
    }
  }
  if (!s.folders.empty() && cleanup) CleanFolders(false);
  return !s.folders.empty();
}

// The first folder (other than `exclude`) that exists and whose disk has
// `bytes` free.  A scratch folder that vanished makes the list be built
// again, once per search.
bool FindFolder(ULONGLONG bytes, std::string* out, const std::string& exclude = std::string()) {
  // The caller must hold the lock. The order of the list is the order of preference, and the room
  // found is not reserved.
  State& s = S();
  bool rebuilt = false;
  for (size_t i = 0; i < s.folders.size(); ++i) {
    // A copy, because BuildFolders clears the vector that a reference would point into.
    Folder f = s.folders[i];
    if (IsFolder(f.path)) {
      if (f.path == exclude) continue;
      DWORD room = FreeBytes(f.path);
      // No free room at all is refused even when 0 bytes are asked for.
      if (room != 0 && room >= bytes) {
        *out = f.path;
        return true;
      }
    } else if (f.scratch && !rebuilt) {
      // Without this flag, a folder that vanishes again after each rebuild could keep the search
      // going without end.
      rebuilt = true;
      // No cleaning here: temporary files of open records may lie in these folders.
      if (!BuildFolders(false)) return false;
      // The loop's increment wraps this to 0, so the new list is searched from its first folder.
      i = (size_t)-1;  // start over
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Records

Record* Find(DWORD id) {
  // The pointer is good until the record is erased, so it must not be kept beyond the lock.
  auto it = S().files.find(id);
  return it == S().files.end() ? nullptr : &it->second;
}

// Gives the lowest unused id: with 1, 2 and 4 taken the answer is 3. A closed id can therefore
// come back for another file. 0 means that none is left.
DWORD FreeId() {
  DWORD id = 1;
  for (const auto& kv : S().files) {
    if (kv.first != id) break;
    if (id == kLastId) return 0;
    ++id;
  }
  return id;
}

// Declared ahead because Release and DropReference call each other for windows.
void DropReference(DWORD id);

// Closes a record as at its last reference and frees its id.  A window lets
// go of the file that holds it.
void Release(DWORD id) {
  // Ignores the reference count; DropReference is the call that honours it.
  Record* r = Find(id);
  if (r == nullptr) return;
  // Copied before the erase, which destroys the record; the handle, path and holder are still
  // needed below.
  Record rec = *r;
  S().files.erase(id);
  switch (rec.kind) {
    case FSV_KIND_TEMP:
      if (rec.file != INVALID_HANDLE_VALUE) CloseHandle(rec.file);
      // The file was opened without sharing, so its handle is closed before the deletion.
      DeleteFileA(rec.path.c_str());
      break;
    case FSV_KIND_PATH:
      if (rec.file != INVALID_HANDLE_VALUE) CloseHandle(rec.file);
      break;
    case FSV_KIND_WINDOW:
      DropReference(rec.holder);
      break;
    // Handles, streams and memory blocks belong to the caller and stay open.
    default:
      break;
  }
}

void DropReference(DWORD id) {
  Record* r = Find(id);
  if (r == nullptr) return;
  // Other users or windows remain, so the file stays open under its id.
  if (r->refs > 1) {
    --r->refs;
    return;
  }
  Release(id);
}

// ---------------------------------------------------------------------------
// Seeks, reads and writes by kind

// Bounds of a block or window seek; the new position into *pos.
BOOL SeekBounded(ULONGLONG* pos, DWORD size, LONG d, DWORD method) {
  // With a size of 100, FILE_BEGIN takes 0 to 99 and FILE_END takes -100 to 0, the latter reaching
  // position 100. On failure *pos keeps its value.
  int64_t target;
  switch (method) {
    case FILE_BEGIN:
      if (d < 0 || (DWORD)d >= size) return Fail(ERROR_SEEK);
      target = d;
      break;
    case FILE_CURRENT:
      target = (int64_t)*pos + d;
      // A distance of 0 passes both tests, so asking for the position works even at the end: after
      // reading all of 100 bytes it yields 100.
      if (d < 0 && target < 0) return Fail(ERROR_SEEK);
      if (d > 0 && target >= (int64_t)size) return Fail(ERROR_SEEK);
      break;
    case FILE_END:
      // The end is the position after the last byte, as for a file.
      if (d > 0 || (int64_t)size + d < 0) return Fail(ERROR_SEEK);
      target = (int64_t)size + d;
      break;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
  *pos = (ULONGLONG)target;
  return TRUE;
}

// Seeks a record; the new 64-bit position into *pos.  Blocks, windows and
// streams take the low 32 bits of the distance as a signed number.
BOOL SeekRecord(Record& r, LONGLONG distance, DWORD method, ULONGLONG* pos) {
  switch (r.kind) {
    case FSV_KIND_TEMP:
    case FSV_KIND_PATH:
    case FSV_KIND_HANDLE: {
      LONG high = (LONG)(distance >> 32);
      // The low half of a valid position can be 0xFFFFFFFF, the same value that reports failure.
      // Only the error code tells them apart, so it is cleared first.
      SetLastError(ERROR_SUCCESS);
      DWORD low = SetFilePointer(r.file, (LONG)(DWORD)distance, &high, method);
      if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return FALSE;
      *pos = (ULONGLONG)(DWORD)high << 32 | low;
      return TRUE;
    }
    case FSV_KIND_STREAM: {
      // A method above FILE_END also becomes SEEK_END here, but the next line refuses it before
      // the value is used.
      int origin = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
      if (method > FILE_END) return Fail(ERROR_SEEK);
      LONG p = mmioSeek(r.stream, (LONG)distance, origin);
      if (p == -1) return Fail(ERROR_SEEK);
      *pos = (ULONGLONG)(DWORD)p;
      return TRUE;
    }
    case FSV_KIND_MEMORY:
      if (!SeekBounded(&r.pos, r.blockSize, (LONG)distance, method)) return FALSE;
      *pos = r.pos;
      return TRUE;
    case FSV_KIND_WINDOW:
      if (!SeekBounded(&r.pos, (DWORD)r.length, (LONG)distance, method)) return FALSE;
      *pos = r.pos;
      return TRUE;
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
}

// A write to a temporary file, capped by the test hook: fewer bytes taken
// fail as on a full disk.
BOOL WriteTemp(Record& r, const void* buffer, DWORD count, DWORD* done) {
  DWORD allow = count;
  if (S().hooks.writeLimit) allow = std::min(count, S().hooks.writeLimit(r.path.c_str(), count));
  BOOL ok = WriteFile(r.file, buffer, allow, done, nullptr);
  // The platform call succeeded with fewer bytes, so the error is set here; *done keeps the bytes
  // that went in, which MoveFull needs.
  if (ok && allow < count) return Fail(ERROR_DISK_FULL);
  return ok;
}

// The temporary file filled its disk during a write of which `done` bytes
// went in: moves it to a folder with room (keeping its name) and writes the
// rest there.  *done gets the total of both writes.
BOOL MoveFull(Record& r, const char* buffer, DWORD count, DWORD* done) {
  DWORD first = *done;
  DWORD high = 0;
  DWORD low = GetFileSize(r.file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return FALSE;
  ULONGLONG size = (ULONGLONG)high << 32 | low;
  ULONGLONG pos = 0;
  if (!SeekRecord(r, 0, FILE_CURRENT, &pos)) return FALSE;
  // The position already stands behind the first part. With 200 of 500 bytes written at 1000, size
  // and position are 1200, and 300 more make 1500.
  ULONGLONG needed = std::max(size, pos) + (count - first);

  // The present folder is excluded, since its disk has just refused the write.
  std::string folder, oldFolder = r.path.substr(0, r.path.rfind('/'));
  if (!FindFolder(needed, &folder, oldFolder)) return Fail(ERROR_DISK_FULL);
  std::string newPath = folder + r.path.substr(r.path.rfind('/'));

  // The file was opened without sharing, so it must be closed before the copy can read it.
  if (!CloseHandle(r.file)) return FALSE;
  // Marks the handle as gone, so that a later close of the record does not close it twice if a
  // step below fails.
  r.file = INVALID_HANDLE_VALUE;
  // TRUE makes the copy fail when the name is already taken in the new folder, so another file is
  // not overwritten.
  if (!CopyFileA(r.path.c_str(), newPath.c_str(), TRUE)) {
    DWORD error = GetLastError();
    // The old file is still whole: it is opened again at its former position so that the id stays
    // usable, and the caller gets the error of the copy, not of this step.
    r.file = CreateFileA(r.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ULONGLONG ignored;
    if (r.file != INVALID_HANDLE_VALUE) SeekRecord(r, (LONGLONG)pos, FILE_BEGIN, &ignored);
    return Fail(error);
  }
  // The old file goes only once the copy is complete. The record takes the new path before the
  // reopening, so that a later Release deletes the right file even if that fails.
  DeleteFileA(r.path.c_str());
  r.path = newPath;
  r.file = CreateFileA(newPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (r.file == INVALID_HANDLE_VALUE) return FALSE;
  ULONGLONG at;
  if (!SeekRecord(r, (LONGLONG)pos, FILE_BEGIN, &at)) return FALSE;
  DWORD second = 0;
  // Calls WriteTemp and not Transfer, so a second full disk ends in an error and not in another
  // move. In the example of 500 bytes, 200 and 300 add up in *done.
  BOOL ok = WriteTemp(r, buffer + first, count - first, &second);
  *done = first + second;
  return ok;
}

// Declared ahead because a window's transfer runs Transfer on its holder. This goes one level
// deep, since MakeRecord ties windows to a holder that is not a window.
BOOL Transfer(Record& r, void* buffer, DWORD count, DWORD* done, bool write);

// A window reads and writes through the file that holds it at base + its
// position, cut at its end; the holder's position is put back afterwards.
BOOL TransferWindow(Record& w, void* buffer, DWORD count, DWORD* done, bool write) {
  // A window of 100 bytes at position 90 cuts a request for 20 down to 10. A write is cut in the
  // same way, so it cannot reach past the window.
  if (w.pos >= w.length) count = 0;
  else if (w.pos + count >= w.length) count = (DWORD)(w.length - w.pos);
  // At the end of the window this succeeds with *done at 0, as a read at the end of a file does.
  if (count == 0) return TRUE;
  Record* hold = Find(w.holder);
  if (hold == nullptr) return Fail(ERROR_INVALID_HANDLE);
  ULONGLONG saved = 0, at = 0;
  bool direct = hold->kind == FSV_KIND_MEMORY;  // a block's position is ours to set
  if (direct) {
    saved = hold->pos;
    // A window may be described as reaching past its block; a start beyond the block is refused
    // here, and Transfer cuts the rest.
    if (w.base + w.pos > hold->blockSize) return Fail(ERROR_SEEK);
    hold->pos = w.base + w.pos;
  } else {
    if (!SeekRecord(*hold, 0, FILE_CURRENT, &saved)) return FALSE;
    if (!SeekRecord(*hold, (LONGLONG)(w.base + w.pos), FILE_BEGIN, &at)) {
      DWORD error = GetLastError();
      SeekRecord(*hold, (LONGLONG)saved, FILE_BEGIN, &at);
      return Fail(error);
    }
  }
  // The holder may move to another folder during this write; the window is not affected, because
  // it names its holder by id.
  BOOL ok = Transfer(*hold, buffer, count, done, write);
  // Putting the position back can change the last error, so the one of the transfer is saved and
  // set again.
  DWORD error = GetLastError();
  // A failed transfer leaves the window's position where it was, even if some bytes went through.
  if (ok) w.pos += *done;
  if (direct) hold->pos = saved;
  else SeekRecord(*hold, (LONGLONG)saved, FILE_BEGIN, &at);
  SetLastError(error);
  return ok;
}

BOOL Transfer(Record& r, void* buffer, DWORD count, DWORD* done, bool write) {
  *done = 0;
  switch (r.kind) {
    case FSV_KIND_TEMP:
      if (write) {
        if (WriteTemp(r, buffer, count, done)) return TRUE;
        // Only a full disk leads to a move; other errors go to the caller as they are.
        if (GetLastError() != ERROR_DISK_FULL) return FALSE;
        return MoveFull(r, static_cast<const char*>(buffer), count, done);
      }
      return ReadFile(r.file, buffer, count, done, nullptr);
    case FSV_KIND_PATH:
    case FSV_KIND_HANDLE:
      return write ? WriteFile(r.file, buffer, count, done, nullptr) : ReadFile(r.file, buffer, count, done, nullptr);
    case FSV_KIND_STREAM: {
      // The stream calls take a signed length, so a larger request is shortened and the caller
      // learns the real count from *done.
      if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
      LONG n = write ? mmioWrite(r.stream, static_cast<const char*>(buffer), (LONG)count)
                     : mmioRead(r.stream, static_cast<HPSTR>(buffer), (LONG)count);
      if (n == -1) return Fail(write ? ERROR_WRITE_FAULT : ERROR_READ_FAULT);
      *done = (DWORD)n;
      return TRUE;
    }
    case FSV_KIND_MEMORY: {
      // A block does not grow: at position 95 of 100, a request for 10 moves 5 bytes and still
      // returns TRUE, so callers must look at *done.
      if (r.pos >= r.blockSize) count = 0;
      else if (r.pos + count >= r.blockSize) count = (DWORD)(r.blockSize - r.pos);
      // An empty block may have a null pointer, which must not reach memcpy.
      if (count > 0) {
        if (write) std::memcpy(r.block + r.pos, buffer, count);
        else std::memcpy(buffer, r.block + r.pos, count);
      }
      r.pos += count;
      *done = count;
      return TRUE;
    }
    case FSV_KIND_WINDOW:
      return TransferWindow(r, buffer, count, done, write);
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
}

// Makes the record of a descriptor and opens its file.  Kind 6 takes a
// reference on the file that holds the window.
BOOL MakeRecord(const BYTE* d, DWORD access, DWORD disposition, Record* r) {
  // Set before anything can fail, because FsvOpen looks at the kind to decide what has to be
  // undone.
  r->kind = (WORD)(d[0] | d[1] << 8);
  std::memcpy(r->label, d + kOffLabel, sizeof r->label - 1);
  r->label[sizeof r->label - 1] = '\0';
  switch (r->kind) {
    case FSV_KIND_TEMP: {
      std::string folder;
      {
        // Covers the shared folder list during the search only; the file itself is made after the
        // lock is released.
        Guard guard;
        if (!FindFolder(LoadLE32(d + kOffWord), &folder)) return Fail(ERROR_DISK_FULL);
      }
      char path[MAX_PATH + 1] = {};
      if (GetTempFileNameA(folder.c_str(), kTempPrefix, 0, path) == 0) return FALSE;
      // The name was made exclusively (and empty) in one of our private
      // folders; it is opened as it stands.
      r->file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
      if (r->file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // The record does not hold the path yet, so DropRecord could not remove the empty file.
        DeleteFileA(path);
        return Fail(error);
      }
      r->path = path;
      return TRUE;
    }
    case FSV_KIND_PATH: {
      char path[kPathField];
      std::memcpy(path, d + kOffPath, sizeof path - 1);
      // A descriptor whose path field is full has no terminator of its own; the path then ends
      // after 259 characters.
      path[sizeof path - 1] = '\0';
      // Access and disposition of the caller count for this kind only; the share mode 0 keeps the
      // file from being opened a second time.
      r->file = CreateFileA(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (r->file == INVALID_HANDLE_VALUE) return FALSE;
      r->path = path;
      return TRUE;
    }
    case FSV_KIND_HANDLE:
      r->file = reinterpret_cast<HANDLE>(Get64(d + kOffPointer));
      return TRUE;
    case FSV_KIND_STREAM:
      r->stream = reinterpret_cast<HMMIO>(Get64(d + kOffPointer));
      return TRUE;
    case FSV_KIND_MEMORY:
      r->block = reinterpret_cast<BYTE*>(Get64(d + kOffPointer));
      r->blockSize = LoadLE32(d + kOffSize);
      // A null block is accepted only together with size 0.
      if (r->block == nullptr && r->blockSize > 0) return Fail(ERROR_INVALID_PARAMETER);
      return TRUE;
    case FSV_KIND_WINDOW: {
      Guard guard;
      Record* hold = Find(LoadLE32(d + kOffWord));
      if (hold == nullptr) return Fail(ERROR_INVALID_HANDLE);
      r->holder = LoadLE32(d + kOffWord);
      r->base = (ULONGLONG)LoadLE32(d + kOffSize) | (ULONGLONG)LoadLE32(d + kOffBaseHigh) << 32;
      r->length = (ULONGLONG)LoadLE32(d + kOffLength) | (ULONGLONG)LoadLE32(d + kOffLengthHigh) << 32;
      // A window at base 100 of a window at base 1000 gets base 1100 on the file itself.
      if (hold->kind == FSV_KIND_WINDOW) {
        // A window of a window is kept against the outermost file.
        r->base += hold->base;
        r->holder = hold->holder;
        hold = Find(r->holder);
        if (hold == nullptr) return Fail(ERROR_INVALID_HANDLE);
      }
      // Counted under the same lock as the lookup, so the holder cannot be closed in between; the
      // reference keeps it open as long as the window.
      ++hold->refs;
      return TRUE;
    }
    default:
      return Fail(ERROR_INVALID_PARAMETER);
  }
}

// Undoes MakeRecord for a record that never got an id.
void DropRecord(const Record& r) {
  // Temporary files are deleted as well, files opened by path are only closed, and a window gives
  // back its reference.
  if (r.kind == FSV_KIND_TEMP && r.file != INVALID_HANDLE_VALUE) {
    CloseHandle(r.file);
    DeleteFileA(r.path.c_str());
  } else if (r.kind == FSV_KIND_PATH && r.file != INVALID_HANDLE_VALUE) {
    CloseHandle(r.file);
  } else if (r.kind == FSV_KIND_WINDOW) {
    Guard guard;
    DropReference(r.holder);
  }
}

// Stops the services: gives back the semaphore count, forgets the folders
// and the records.  The handles of files still open are closed; their files
// stay.
void Stop(bool lastCleanup) {
  // The caller must hold the lock.
  State& s = S();
  if (s.semaphore) {
    // The creator leaves the count at 0 and each later process adds one, so a wait that times out
    // means no other is left. With three processes the count is 2: the first two to stop take one
    // each, and the third times out and cleans. This has to come before the folder list is
    // cleared.
    if (WaitForSingleObject(s.semaphore, 1) == WAIT_TIMEOUT && lastCleanup) CleanFolders(true);
    CloseHandle(s.semaphore);
  }
  s.semaphore = nullptr;
  s.folders.clear();
  for (auto& kv : s.files)
    if ((kv.second.kind == FSV_KIND_TEMP || kv.second.kind == FSV_KIND_PATH) &&
        kv.second.file != INVALID_HANDLE_VALUE)
      CloseHandle(kv.second.file);
  s.files.clear();
  s.users = 0;
}

}  // namespace

}  // namespace fsv

using fsv::Fail;
using fsv::Guard;
using fsv::Record;
using fsv::S;

// The free room asked for shares its offset with the file id of a window; MakeRecord reads it
// according to the kind.
void FsvDescribeTemp(BYTE* d, LPCSTR label, DWORD minFree) {
  fsv::Describe(d, FSV_KIND_TEMP, label);
  StoreLE32(d + fsv::kOffWord, minFree);
}

// A path longer than 259 characters is cut; the cleared last byte ends it.
void FsvDescribePath(BYTE* d, LPCSTR label, LPCSTR path) {
  fsv::Describe(d, FSV_KIND_PATH, label);
  if (path) std::strncpy(reinterpret_cast<char*>(d + fsv::kOffPath), path, fsv::kPathField - 1);
}

void FsvDescribeHandle(BYTE* d, LPCSTR label, HANDLE file) {
  fsv::Describe(d, FSV_KIND_HANDLE, label);
  fsv::Put64(d + fsv::kOffPointer, reinterpret_cast<ULONGLONG>(file));
}

void FsvDescribeStream(BYTE* d, LPCSTR label, HMMIO stream) {
  fsv::Describe(d, FSV_KIND_STREAM, label);
  fsv::Put64(d + fsv::kOffPointer, reinterpret_cast<ULONGLONG>(stream));
}

// The block is used in place and not copied, so it must live until the id is closed.
void FsvDescribeMemory(BYTE* d, LPCSTR label, void* block, DWORD size) {
  fsv::Describe(d, FSV_KIND_MEMORY, label);
  fsv::Put64(d + fsv::kOffPointer, reinterpret_cast<ULONGLONG>(block));
  StoreLE32(d + fsv::kOffSize, size);
}

void FsvDescribeWindow(BYTE* d, LPCSTR label, DWORD fileId, ULONGLONG base, ULONGLONG length) {
  fsv::Describe(d, FSV_KIND_WINDOW, label);
  StoreLE32(d + fsv::kOffWord, fileId);
  // Both values are stored as 64 bits, which fill exactly the low and high halves that MakeRecord
  // reads at 28, 32, 36 and 40.
  fsv::Put64(d + fsv::kOffSize, base);
  fsv::Put64(d + fsv::kOffLength, length);
}

// Starts are counted: the first does the work and the later ones add a user, each of which needs
// its own FsvExit.
BOOL FsvInit() {
  try {
    Guard guard;
    fsv::State& s = S();
    if (s.users > 0) {
      ++s.users;
      return TRUE;
    }
    s.semaphore = CreateSemaphoreA(nullptr, 0, 50000, fsv::kSemaphoreName);
    if (s.semaphore == nullptr) return FALSE;
    // Must be read directly after the creation, which succeeds in both cases; this error alone
    // tells that another process made the semaphore first.
    bool shared = GetLastError() == ERROR_ALREADY_EXISTS;
    if (shared) ReleaseSemaphore(s.semaphore, 1, nullptr);
    // Leftover files are deleted only when no other process shares the semaphore, as they could be
    // its open files.
    if (!fsv::BuildFolders(!shared)) {
      // Give back what this start took.
      fsv::Stop(false);
      return FALSE;
    }
    s.users = 1;
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL FsvExit() {
  try {
    Guard guard;
    fsv::State& s = S();
    // An exit without a matching start changes nothing.
    if (s.users <= 0) return TRUE;
    if (--s.users > 0) return TRUE;
    fsv::Stop(true);
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

DWORD FsvOpen(const void* descriptor, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD,
              HANDLE) {
  if (descriptor == nullptr) return Fail(ERROR_INVALID_PARAMETER), 0;
  Record r;
  try {
    if (!fsv::MakeRecord(static_cast<const BYTE*>(descriptor), access, disposition, &r)) {
      DWORD error = GetLastError();
      // A window that failed here took no reference, so dropping one would take it from another
      // user of the file.
      if (r.kind != FSV_KIND_WINDOW) fsv::DropRecord(r);
      SetLastError(error);
      return 0;
    }
    Guard guard;
    DWORD id = fsv::FreeId();
    if (id == 0) {
      // DropRecord can change the last error, so the error is set after it.
      fsv::DropRecord(r);
      return Fail(ERROR_TOO_MANY_OPEN_FILES), 0;
    }
    // The table gets a copy; if inserting it throws, the local record still holds what the handler
    // below must undo.
    S().files.emplace(id, r);
    return id;
  } catch (...) {
    fsv::DropRecord(r);
    return Fail(ERROR_NOT_ENOUGH_MEMORY), 0;
  }
}

// Gives up one reference. A file with open windows keeps its id and stays open until they have let
// go too.
BOOL FsvClose(DWORD id) {
  Guard guard;
  if (fsv::Find(id) == nullptr) return Fail(ERROR_INVALID_HANDLE);
  fsv::DropReference(id);
  return TRUE;
}

DWORD FsvAddRef(DWORD id) {
  Guard guard;
  Record* r = fsv::Find(id);
  if (r == nullptr) return Fail(ERROR_INVALID_HANDLE), 0;
  // Refused at the highest count, since wrapping to 0 would let the file close while it is in use.
  if (r->refs == 0xFFFFFFFFu) return Fail(ERROR_INVALID_PARAMETER), 0;
  ++r->refs;
  return id;
}

BOOL FsvRead(DWORD id, void* buffer, DWORD count, DWORD* done) {
  try {
    // The lock is held for the whole transfer, because a window moves its holder's position and
    // puts it back, and no other call may come in between.
    Guard guard;
    DWORD n = 0;
    if (done) *done = 0;
    Record* r = fsv::Find(id);
    if (r == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (buffer == nullptr && count > 0) return Fail(ERROR_INVALID_PARAMETER);
    BOOL ok = fsv::Transfer(*r, buffer, count, &n, false);
    // Stored on failure too, so the caller sees how many bytes a broken transfer moved.
    if (done) *done = n;
    return ok;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL FsvWrite(DWORD id, const void* buffer, DWORD count, DWORD* done) {
  try {
    Guard guard;
    DWORD n = 0;
    if (done) *done = 0;
    Record* r = fsv::Find(id);
    if (r == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (buffer == nullptr && count > 0) return Fail(ERROR_INVALID_PARAMETER);
    // The shared routine takes one buffer type for both directions; when writing it only reads
    // from it.
    BOOL ok = fsv::Transfer(*r, const_cast<void*>(buffer), count, &n, true);
    if (done) *done = n;
    return ok;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

DWORD FsvSeek(DWORD id, LONG distance, LONG* distanceHigh, DWORD method) {
  try {
    Guard guard;
    Record* r = fsv::Find(id);
    if (r == nullptr) return Fail(ERROR_INVALID_HANDLE), INVALID_SET_FILE_POINTER;
    bool wide = r->kind == FSV_KIND_TEMP || r->kind == FSV_KIND_PATH || r->kind == FSV_KIND_HANDLE;
    // With a high half the low one is taken as unsigned, so high 1 and low 0 give 4294967296.
    // Without it the distance is signed, and -1 means one byte back.
    LONGLONG d = (wide && distanceHigh) ? (LONGLONG)((ULONGLONG)(DWORD)*distanceHigh << 32 | (DWORD)distance)
                                        : (LONGLONG)distance;
    ULONGLONG pos = 0;
    if (!fsv::SeekRecord(*r, d, method, &pos)) return INVALID_SET_FILE_POINTER;
    if (wide && distanceHigh) *distanceHigh = (LONG)(pos >> 32);
    // Lets the caller tell a position whose low half is 0xFFFFFFFF from a failure.
    SetLastError(ERROR_SUCCESS);
    return (DWORD)pos;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY), INVALID_SET_FILE_POINTER;
  }
}

BOOL FsvGetFileName(DWORD id, LPSTR buffer, int size) {
  try {
    Guard guard;
    Record* r = fsv::Find(id);
    if (r == nullptr) return Fail(ERROR_INVALID_HANDLE);
    // A window has no path of its own and answers with that of its holder.
    if (r->kind == FSV_KIND_WINDOW) r = fsv::Find(r->holder);
    if (r == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (r->kind != FSV_KIND_TEMP && r->kind != FSV_KIND_PATH) return Fail(ERROR_INVALID_PARAMETER);
    if (buffer == nullptr || size <= 0) return Fail(ERROR_INVALID_PARAMETER);
    std::snprintf(buffer, (size_t)size, "%s", r->path.c_str());
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL FsvRename(LPCSTR newPath, DWORD id) {
  try {
    Guard guard;
    Record* r = fsv::Find(id);
    if (r == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (r->kind != FSV_KIND_TEMP || newPath == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    // Other users or windows would lose the file, because a successful rename ends the id.
    if (r->refs != 1) return Fail(FSV_ERROR_SHARED_RENAME);
    ULONGLONG pos = 0;
    fsv::SeekRecord(*r, 0, FILE_CURRENT, &pos);
    if (!CloseHandle(r->file)) return FALSE;
    r->file = INVALID_HANDLE_VALUE;
    if (MoveFileA(r->path.c_str(), newPath)) {
      // Erased without Release, which would close the handle again and delete a file at the old
      // path. From here on the file belongs to the caller.
      S().files.erase(id);
      return TRUE;
    }
    DWORD error = GetLastError();
    // The move failed, so the file is opened again at its old position and the id stays usable.
    r->file = CreateFileA(r->path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    ULONGLONG at;
    if (r->file != INVALID_HANDLE_VALUE) fsv::SeekRecord(*r, (LONGLONG)pos, FILE_BEGIN, &at);
    return Fail(error);
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

// Yields the path of a folder, not of a file; nothing is created in it.
BOOL FsvGetTempName(LPSTR buffer, int size, DWORD minFree) {
  try {
    Guard guard;
    std::string folder;
    if (!fsv::FindFolder(minFree, &folder)) return Fail(ERROR_DISK_FULL);
    if (buffer == nullptr || size <= 0) return Fail(ERROR_INVALID_PARAMETER);
    std::snprintf(buffer, (size_t)size, "%s", folder.c_str());
    return TRUE;
  } catch (...) {
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL FsvSetUserValue(DWORD id, DWORD value) {
  Guard guard;
  Record* r = fsv::Find(id);
  if (r == nullptr) return Fail(ERROR_INVALID_HANDLE);
  r->user = value;
  return TRUE;
}

BOOL FsvGetUserValue(DWORD id, DWORD* value) {
  Guard guard;
  Record* r = fsv::Find(id);
  if (r == nullptr) return Fail(ERROR_INVALID_HANDLE);
  if (value) *value = r->user;
  return TRUE;
}

void FsvCloseAll() {
  Guard guard;
  // Windows first, so that each lets go of its file before that file is
  // closed in turn.
  for (int pass = 0; pass < 2; ++pass) {
    // The ids are collected first, because Release erases from the table and would break a loop
    // running over it.
    std::vector<DWORD> ids;
    for (const auto& kv : S().files)
      if ((kv.second.kind == FSV_KIND_WINDOW) == (pass == 0)) ids.push_back(kv.first);
    for (DWORD id : ids) fsv::Release(id);
  }
}

namespace fsv {

// The handle of a kind 1, 2 or 3 id for a mapping; false with error 6 or 87.
bool MappableHandle(DWORD id, HANDLE* file) {
  // The lock ends with the return, so the caller must keep the id open while it uses the handle; a
  // move to another disk replaces the one in the record.
  Guard guard;
  Record* r = Find(id);
  if (r == nullptr) return Fail(ERROR_INVALID_HANDLE), false;
  if (r->kind != FSV_KIND_TEMP && r->kind != FSV_KIND_PATH && r->kind != FSV_KIND_HANDLE)
    return Fail(ERROR_INVALID_PARAMETER), false;
  *file = r->file;
  return true;
}

}  // namespace fsv

void FsvSetTestHooks(const FsvTestHooks* hooks) {
  Guard guard;
  S().hooks = hooks ? *hooks : FsvTestHooks{};
}

void FsvResetForTests() {
  Guard guard;
  // Enters the lock a second time on the same thread. Closing first deletes the temporary files,
  // which Stop would leave behind.
  FsvCloseAll();
  if (S().users > 0 || S().semaphore) fsv::Stop(false);
  S().hooks = FsvTestHooks{};
}
