// The temporary-file manager: start and stop, the folder list, the entry
// table and the operations on entries.  The I/O procedures are in tmpio.cpp.
#include "suite/runtime/tmpfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/savefile.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/tempfile.h"
#include "suite/runtime/config.h"
#include "suite/runtime/memfile.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/tmpstate.h"

namespace tmp {

namespace {

constexpr char kSemaphoreName[] = "OLD HALVO TEMP FILE, TOVAN MERILDO";
constexpr DWORD kMaxEntries = 65534;
constexpr DWORD kMaxRefs = 65534;
// A name is "~SK6" + four hexadecimal digits + ".TMP".
constexpr size_t kNameLength = 12;

// Tries of further digits when a name is taken, in one folder.
constexpr int kNameTries = 0x10000;
constexpr int kProbeTries = 16;

bool Running() { return S().users > 0; }

// The first four characters of "%04x" of the number: the name digits.
DWORD DigitsFor(int instance, TmpId id) {
  char text[32];
  std::snprintf(text, sizeof text, "%04x", ((unsigned)instance << 12) | id);
  text[4] = '\0';
  return (DWORD)std::strtoul(text, nullptr, 16);
}

std::string WithSeparator(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// A folder of this user only: a real folder (not a link), ours, closed to
// group and others.  Only such folders are swept of leftovers.
bool PrivateFolder(const std::string& folder) {
  std::string p = folder;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  return ::lstat(kernel::HostPath(p.c_str()).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// ---------------------------------------------------------------------------
// The entry table

// Adds an entry with the smallest free id; its index, or -1 when the table
// is full or cannot grow (the table then is unchanged).
int Insert(BYTE kind, BYTE view, TmpId* id) {
  State& s = S();
  *id = 0;
  if (s.table == nullptr || s.count >= kMaxEntries) return -1;
  if (GlobalReAlloc(s.table, (s.count + 1) * sizeof(Entry), GMEM_MOVEABLE) == nullptr) return -1;
  TableLock t;
  if (t.e == nullptr) return -1;
  DWORD k = 0;
  while (k < s.count && t.e[k].id == k + 1) ++k;
  std::memmove(t.e + k + 1, t.e + k, (s.count - k) * sizeof(Entry));
  Entry& e = t.e[k];
  e = Entry{};
  e.id = k + 1;
  e.refs = 1;
  e.kind = kind;
  e.view = view;
  ++s.count;
  *id = e.id;
  return (int)k;
}

// Removes the entry at index; later entries move down and the table
// shrinks by one entry (never below room for one).
void Remove(int index) {
  State& s = S();
  if (index < 0 || (DWORD)index >= s.count) return;
  {
    TableLock t;
    std::memmove(t.e + index, t.e + index + 1, (s.count - index - 1) * sizeof(Entry));
  }
  --s.count;
  GlobalReAlloc(s.table, (s.count ? s.count : 1) * sizeof(Entry), GMEM_MOVEABLE);
  if (s.lastProbe >= s.count) s.lastProbe = 0;
}

std::string NamedPath(const Entry& e) {
  std::string path;
  if (auto* p = static_cast<const char*>(GlobalLock((HGLOBAL)e.data))) {
    path = p;
    GlobalUnlock((HGLOBAL)e.data);
  }
  return path;
}

HGLOBAL CopyPath(LPCSTR path) {
  size_t n = std::strlen(path) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
  if (block == nullptr) return nullptr;
  std::memcpy(GlobalLock(block), path, n);
  GlobalUnlock(block);
  return block;
}

// The path of a kind-1 or kind-2 entry's file; empty for other kinds.
std::string EntryPath(const Entry& e) {
  if (e.kind == TMP_KIND_FILE) return FilePath(e.folder, (DWORD)e.data);
  if (e.kind == TMP_KIND_NAMED) return NamedPath(e);
  return std::string();
}

// Releases the entry at index: deletes the file of a temporary file (not of
// a view), frees the path of a named file, removes the entry.
void Release(int index) {
  Entry e;
  {
    TableLock t;
    e = t.e[index];
  }
  if (e.kind == TMP_KIND_FILE && !e.view && !e.detached) MmioDeleteFile(EntryPath(e).c_str());
  if (e.kind == TMP_KIND_NAMED) GlobalFree((HGLOBAL)e.data);
  Remove(index);
}

// A copy of the entry of an id; false when there is none.
bool Get(TmpId id, Entry* out, int* index = nullptr) {
  int i = Find(id);
  if (i < 0) return false;
  TableLock t;
  *out = t.e[i];
  if (index) *index = i;
  return true;
}

// ---------------------------------------------------------------------------
// Streams

HMMIO OpenStream(LPCSTR path, const Entry& e, HMMIO inner, DWORD flags, bool* exists) {
  MMIOINFO info{};
  info.fccIOProc = FOURCC_HTMP;
  info.pIOProc = HtmpProc;
  info.adwInfo[0] = StreamWord(e.kind, e.view, e.id);
  info.adwInfo[1] = reinterpret_cast<DWORD_PTR>(inner);
  if (e.view) {
    info.adwInfo[2] = e.base;
    info.lDiskOffset = (LONG)e.base;
    info.dwReserved1 = e.length;
  }
  HMMIO h = mmioOpenA(path, &info, flags);
  if (exists) *exists = h == nullptr && info.wErrorRet == kErrExists;
  return h;
}

// ---------------------------------------------------------------------------
// Folders

void BuildFolders() {
  State& s = S();
  s.folders.clear();
  char buffer[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof buffer, buffer);
  if (n > 0 && n < sizeof buffer) s.folders.push_back({WithSeparator(buffer), false});
  for (int i = 0;; ++i) {
    if (CfgGetTempPath(i, buffer, sizeof buffer) <= 0 || buffer[0] == '\0') break;
    std::string path = WithSeparator(buffer);
    // Paths are compared as written: names differ by case on this system.
    for (const Folder& earlier : s.folders)
      if (earlier.path == path) path.clear();
    if (path.size() + kNameLength >= MAX_PATH) path.clear();
    s.folders.push_back({path, true});
  }
}

// Creates a probe file in the folder exclusively, writes a byte, reads it
// back and deletes the file.  True when every step worked.
bool ProbeFolder(DWORD folder) {
  for (int tries = 0; tries < kProbeTries; ++tries) {
    std::string path = FilePath(folder, (DWORD)tries);
    bool exists = false;
    HMMIO h = OpenInner(path.c_str(), MMIO_CREATE | MMIO_READWRITE, true, &exists);
    if (h == nullptr) {
      if (exists) continue;  // someone else's file: try another name
      return false;
    }
    char out = 'A', in = 0;
    bool ok = mmioWrite(h, &out, 1) == 1 && mmioSeek(h, 0, SEEK_SET) == 0 && mmioRead(h, &in, 1) == 1 && in == out;
    ok = mmioClose(h, 0) == 0 && ok;
    // A start of another instance may have swept the probe away already.
    ok = (::unlink(kernel::HostPath(path.c_str()).c_str()) == 0 || errno == ENOENT) && ok;
    return ok;
  }
  return false;
}

// Drops the folders that fail the probe.  When a configured one went, the
// configured list is written again without it.
void TestFolders() {
  State& s = S();
  int configuredBefore = 0;
  bool droppedConfigured = false;
  std::vector<Folder> kept;
  for (DWORD i = 0; i < s.folders.size(); ++i) {
    const Folder& f = s.folders[i];
    if (f.configured) ++configuredBefore;
    bool usable = !f.path.empty() && ProbeFolder(i);
    if (usable) kept.push_back(f);
    else if (f.configured) droppedConfigured = true;
  }
  s.folders = kept;
  if (!droppedConfigured) return;
  int k = 0;
  for (const Folder& f : s.folders)
    if (f.configured) CfgSetTempPath(k++, f.path.c_str());
  for (int i = k; i < configuredBefore; ++i) CfgSetTempPath(i, nullptr);
}

// Deletes the leftover temporary files ("~SK6????.TMP") of earlier runs in
// the folders that are this user's alone.
void DeleteLeftovers() {
  for (const Folder& f : S().folders) {
    if (f.path.empty() || !PrivateFolder(f.path)) continue;
    std::string pattern = f.path + "~SK6????.TMP";
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      MmioDeleteFile((f.path + data.cFileName).c_str());
    } while (FindNextFileA(search, &data));
    FindClose(search);
  }
}

// Stops the manager: frees the tables, removes the procedure, gives back
// this instance's count of the semaphore.
void Stop(bool writeCleanup) {
  State& s = S();
  if (s.table) {
    if (Entry* e = static_cast<Entry*>(GlobalLock(s.table))) {
      for (DWORD i = 0; i < s.count; ++i)
        if (e[i].kind == TMP_KIND_NAMED) GlobalFree((HGLOBAL)e[i].data);
      GlobalUnlock(s.table);
    }
    GlobalFree(s.table);
  }
  s.table = nullptr;
  s.count = 0;
  s.lastProbe = 0;
  s.folders.clear();
  if (s.procInstalled) mmioInstallIOProcA(FOURCC_HTMP, HtmpProc, MMIO_REMOVEPROC);
  s.procInstalled = false;
  if (writeCleanup) CfgSetTempCleanup(1);
  if (s.semaphore) {
    WaitForSingleObject(s.semaphore, 0);
    CloseHandle(s.semaphore);
  }
  s.semaphore = nullptr;
  s.users = 0;
}

}  // namespace

State& S() {
  static State state;
  return state;
}

LPCRITICAL_SECTION Lock() {
  static CRITICAL_SECTION section;
  static std::once_flag once;
  std::call_once(once, [] { InitializeCriticalSection(&section); });
  return &section;
}

TableLock::TableLock() : e(S().table ? static_cast<Entry*>(GlobalLock(S().table)) : nullptr) {}
TableLock::~TableLock() {
  if (e) GlobalUnlock(S().table);
}

// A binary search that starts at the index the previous search found, so
// that repeated access to one entry costs one probe.
int Find(TmpId id) {
  State& s = S();
  if (id == 0 || s.count == 0) return -1;
  TableLock t;
  if (t.e == nullptr) return -1;
  int low = 0, high = (int)s.count - 1;
  int probe = s.lastProbe < s.count ? (int)s.lastProbe : (low + high) / 2;
  while (low <= high) {
    TmpId at = t.e[probe].id;
    if (at == id) {
      s.lastProbe = (DWORD)probe;
      return probe;
    }
    if (id < at) high = probe - 1;
    else low = probe + 1;
    probe = (low + high) / 2;
  }
  return -1;
}

std::string FilePath(DWORD folder, DWORD digits) {
  const State& s = S();
  if (folder >= s.folders.size()) return std::string();
  char name[16];
  std::snprintf(name, sizeof name, "~SK6%04x.TMP", (unsigned)(digits & 0xFFFF));
  return s.folders[folder].path + name;
}

DWORD FreeBytes(const std::string& folder) {
  const TmpTestHooks& hooks = S().hooks;
  if (hooks.freeBytes) return hooks.freeBytes(folder.c_str());
  return GetDiskFreeBytes(folder.c_str(), nullptr);
}

}  // namespace tmp

using tmp::Entry;
using tmp::Guard;
using tmp::S;
using tmp::State;
using tmp::TableLock;

BOOL TmpInit() {
  Guard guard;
  State& s = S();
  if (s.users > 0) {
    ++s.users;
    return TRUE;
  }
  if (mmioInstallIOProcA(FOURCC_HTMP, tmp::HtmpProc, MMIO_INSTALLPROC | MMIO_GLOBALPROC) == nullptr) return FALSE;
  s.procInstalled = true;
  s.semaphore = CreateSemaphoreA(nullptr, 1, 100000, tmp::kSemaphoreName);
  if (s.semaphore == nullptr) {
    mmioInstallIOProcA(FOURCC_HTMP, tmp::HtmpProc, MMIO_REMOVEPROC);
    s.procInstalled = false;
    return FALSE;
  }
  bool alone = GetLastError() != ERROR_ALREADY_EXISTS;
  s.instance = 0;
  if (!alone) {
    LONG before = 0;
    ReleaseSemaphore(s.semaphore, 1, &before);
    s.instance = (int)before;
  }
  if (s.forcedInstance >= 0) s.instance = s.forcedInstance;
  s.users = 1;
  tmp::BuildFolders();
  if (CfgGetTempCleanup() != 0) CfgSetTempCleanup(0);
  else if (alone) tmp::DeleteLeftovers();
  tmp::TestFolders();
  if (s.folders.empty()) {
    tmp::Stop(true);
    return FALSE;
  }
  s.table = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(Entry));
  if (s.table == nullptr) {
    tmp::Stop(true);
    return FALSE;
  }
  s.count = 0;
  s.lastProbe = 0;
  return TRUE;
}

void TmpExit() {
  Guard guard;
  State& s = S();
  if (s.users <= 0) return;
  if (--s.users > 0) return;
  tmp::Stop(true);
}

int TmpIsReady() {
  Guard guard;
  return S().users;
}

HMMIO TmpCreate(TmpId* id, DWORD minFree) {
  Guard guard;
  if (id) *id = 0;
  State& s = S();
  if (!tmp::Running()) return nullptr;
  TmpId newId = 0;
  int index = tmp::Insert(TMP_KIND_FILE, 0, &newId);
  if (index < 0) return nullptr;
  Entry e;
  {
    TableLock t;
    e = t.e[index];
  }
  DWORD digits = tmp::DigitsFor(s.instance, newId);
  for (DWORD f = 0; f < s.folders.size(); ++f) {
    DWORD room = tmp::FreeBytes(s.folders[f].path);
    if (room == 0 || room < minFree) continue;
    for (int tries = 0; tries < tmp::kNameTries; ++tries) {
      std::string path = tmp::FilePath(f, digits);
      bool exists = false;
      HMMIO h = tmp::OpenStream(path.c_str(), e, nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF, &exists);
      if (h) {
        TableLock t;
        t.e[index].data = digits;
        t.e[index].folder = f;
        if (id) *id = newId;
        return h;
      }
      if (!exists) break;
      // The name belongs to a file of another instance (or a leftover):
      // take the next one.
      digits = (digits + 1) & 0xFFFF;
    }
  }
  tmp::Remove(index);
  return nullptr;
}

TmpId TmpCreateFromBuffer(const void* data, LONG count) {
  Guard guard;
  if (!tmp::Running() || count < 0 || (data == nullptr && count > 0)) return 0;
  TmpId id = 0;
  HMMIO h = TmpCreate(&id, (DWORD)count);
  if (h == nullptr) return 0;
  LONG written = count > 0 ? mmioWrite(h, static_cast<const char*>(data), count) : 0;
  bool closed = mmioClose(h, 0) == 0;
  if (written != count || !closed) {
    TmpFree(id);
    return 0;
  }
  return id;
}

TmpId TmpDuplicate(TmpId id) {
  Guard guard;
  if (!tmp::Running()) return 0;
  Entry e;
  if (!tmp::Get(id, &e)) return 0;
  LONG size = TmpGetSize(id);
  if (size < 0) return 0;
  TmpId copy = 0;
  HMMIO out = TmpCreate(&copy, (DWORD)size);
  if (out == nullptr) return 0;
  bool ok = true;
  if (size != 0) {
    HMMIO in = TmpOpen(id, 0);
    ok = in != nullptr && MmioCopyAll(out, in);
    if (in) mmioClose(in, 0);
  }
  if (mmioClose(out, 0) != 0) ok = false;
  if (!ok) {
    TmpFree(copy);
    return 0;
  }
  return copy;
}

TmpId TmpRegisterFileName(LPCSTR path) {
  Guard guard;
  if (!tmp::Running() || path == nullptr) return 0;
  HGLOBAL block = tmp::CopyPath(path);
  if (block == nullptr) return 0;
  TmpId id = 0;
  int index = tmp::Insert(TMP_KIND_NAMED, 0, &id);
  if (index < 0) {
    GlobalFree(block);
    return 0;
  }
  TableLock t;
  t.e[index].data = reinterpret_cast<DWORD_PTR>(block);
  return id;
}

TmpId TmpRegisterObject(HMMIO stream) {
  Guard guard;
  if (!tmp::Running() || stream == nullptr) return 0;
  TmpId id = 0;
  int index = tmp::Insert(TMP_KIND_STREAM, 0, &id);
  if (index < 0) return 0;
  TableLock t;
  t.e[index].data = reinterpret_cast<DWORD_PTR>(stream);
  return id;
}

TmpId TmpRegisterMemory(DWORD tag, void* block, DWORD size) {
  Guard guard;
  if (!tmp::Running() || block == nullptr) return 0;
  TmpId id = 0;
  int index = tmp::Insert(TMP_KIND_MEMORY, 0, &id);
  if (index < 0) return 0;
  TableLock t;
  t.e[index].data = reinterpret_cast<DWORD_PTR>(block);
  t.e[index].base = tag;
  t.e[index].length = size;
  return id;
}

TmpId TmpCreateView(TmpId id, DWORD offset, DWORD length) {
  Guard guard;
  if (!tmp::Running()) return 0;
  Entry from;
  if (!tmp::Get(id, &from) || from.kind == TMP_KIND_MEMORY) return 0;
  uint64_t base = (uint64_t)from.base + offset;
  if (base > 0x7FFFFFFF || base + length > 0x7FFFFFFF) return 0;
  DWORD_PTR data = from.data;
  if (from.kind == TMP_KIND_NAMED) {
    std::string path = tmp::NamedPath(from);
    HGLOBAL block = tmp::CopyPath(path.c_str());
    if (block == nullptr) return 0;
    data = reinterpret_cast<DWORD_PTR>(block);
  }
  TmpId view = 0;
  int index = tmp::Insert(from.kind, 1, &view);
  if (index < 0) {
    if (from.kind == TMP_KIND_NAMED) GlobalFree((HGLOBAL)data);
    return 0;
  }
  TableLock t;
  Entry& e = t.e[index];
  e.data = data;
  e.folder = from.folder;
  e.base = (DWORD)base;
  e.length = length;
  e.user = from.user;
  return view;
}

TmpId TmpAddRef(TmpId id) {
  Guard guard;
  if (!tmp::Running()) return 0;
  int index = tmp::Find(id);
  if (index < 0) return 0;
  TableLock t;
  Entry& e = t.e[index];
  if (e.refs < 1 || e.refs >= tmp::kMaxRefs) return 0;
  ++e.refs;
  return id;
}

void TmpFree(TmpId id) {
  Guard guard;
  if (!tmp::Running()) return;
  int index = tmp::Find(id);
  if (index < 0) return;
  DWORD refs;
  {
    TableLock t;
    refs = t.e[index].refs > 0 ? --t.e[index].refs : 0;
  }
  if (refs == 0) tmp::Release(index);
}

HMMIO TmpOpen(TmpId id, int mode) {
  Guard guard;
  if (!tmp::Running()) return nullptr;
  Entry e;
  if (!tmp::Get(id, &e)) return nullptr;
  HMMIO h = nullptr;
  switch (e.kind) {
    case TMP_KIND_FILE:
      h = tmp::OpenStream(tmp::EntryPath(e).c_str(), e, nullptr, MMIO_ALLOCBUF | (mode ? MMIO_READWRITE : MMIO_READ),
                          nullptr);
      break;
    case TMP_KIND_NAMED:
      if (mode == 0) h = tmp::OpenStream(tmp::EntryPath(e).c_str(), e, nullptr, MMIO_ALLOCBUF | MMIO_READ, nullptr);
      break;
    case TMP_KIND_STREAM:
      if (mode == 0)
        h = tmp::OpenStream(nullptr, e, reinterpret_cast<HMMIO>(e.data), MMIO_ALLOCBUF | MMIO_READ, nullptr);
      break;
    default:
      break;
  }
  if (h && e.view && mmioSeek(h, 0, SEEK_SET) != 0) {
    mmioClose(h, 0);
    h = nullptr;
  }
  return h;
}

void* TmpOpenOrGetMemory(TmpId id, int mode, DWORD* tag, BOOL* isStream) {
  Guard guard;
  if (!tmp::Running()) return nullptr;
  Entry e;
  if (!tmp::Get(id, &e)) return nullptr;
  if (e.kind == TMP_KIND_MEMORY) {
    if (tag) *tag = e.base;
    if (isStream) *isStream = FALSE;
    return reinterpret_cast<void*>(e.data);
  }
  if (isStream) *isStream = TRUE;
  return TmpOpen(id, mode);
}

LONG TmpReadHead(TmpId id, void* buffer, LONG count) {
  Guard guard;
  if (!tmp::Running()) return 0;
  HMMIO h = TmpOpen(id, 0);
  if (h == nullptr) return 0;
  LONG n = mmioRead(h, static_cast<HPSTR>(buffer), count);
  mmioClose(h, 0);
  return n;
}

LONG TmpGetSize(TmpId id) {
  Guard guard;
  if (!tmp::Running()) return 0;
  Entry e;
  if (!tmp::Get(id, &e)) return 0;
  switch (e.kind) {
    case TMP_KIND_FILE:
    case TMP_KIND_NAMED: return MmioGetFileSize(tmp::EntryPath(e).c_str());
    case TMP_KIND_STREAM: return e.view ? (LONG)e.length : MmioGetSize(reinterpret_cast<HMMIO>(e.data));
    case TMP_KIND_MEMORY: return (LONG)e.length;
    default: return 0;
  }
}

BOOL TmpGetFileName(TmpId id, LPSTR buffer, int size) {
  Guard guard;
  if (!tmp::Running() || buffer == nullptr || size <= 0) return FALSE;
  Entry e;
  if (!tmp::Get(id, &e) || (e.kind != TMP_KIND_FILE && e.kind != TMP_KIND_NAMED)) return FALSE;
  std::string path = tmp::EntryPath(e);
  std::snprintf(buffer, (size_t)size, "%s", path.c_str());
  return TRUE;
}

BOOL TmpSaveAs(LPCSTR target, TmpId* id) {
  Guard guard;
  if (!tmp::Running() || target == nullptr || *target == 0 || id == nullptr) return FALSE;
  Entry e;
  int index = -1;
  // A view's file is the file of the entry it shows, which stays that
  // entry's.
  if (!tmp::Get(*id, &e, &index) || e.kind != TMP_KIND_FILE || e.view || e.detached) return FALSE;
  std::string path = tmp::EntryPath(e);
  bool renamed = mmioRenameA(path.c_str(), target, nullptr, 0) == 0;
  if (!renamed) {
    // Another file system, or a target that exists: copy beside the target
    // and put the copy in its place in one step, so that a failed copy
    // never leaves a damaged target.
    char folder[MAX_PATH] = {};
    PathSplitDirName(target, folder, nullptr);
    if (folder[0] == '\0') std::snprintf(folder, sizeof folder, "./");
    char partial[MAX_PATH] = {};
    if (GetTempFileNameA(folder, "~SK", 0, partial) == 0) return FALSE;
    // The copy takes a replaced target's permissions (kernel::FinishReplace).
    if (!MmioCopyFile(partial, path.c_str()) || !FinishReplaceA(partial, target)) {
      DeleteFileA(partial);
      return FALSE;
    }
  } else {
    // The name is free again and may be taken by another instance at once:
    // the entry must never delete it.
    TableLock t;
    t.e[index].detached = 1;
  }
  TmpFree(*id);
  *id = 0;
  return TRUE;
}

BOOL TmpSwapData(TmpId a, TmpId b) {
  Guard guard;
  if (!tmp::Running()) return FALSE;
  int ia = tmp::Find(a);
  int ib = tmp::Find(b);
  if (ia < 0 || ib < 0) return FALSE;
  TableLock t;
  Entry& x = t.e[ia];
  Entry& y = t.e[ib];
  // The data word means something else for every kind, so only entries of
  // one kind exchange it.
  if (x.refs != y.refs || x.kind != y.kind) return FALSE;
  std::swap(x.data, y.data);
  std::swap(x.folder, y.folder);
  std::swap(x.detached, y.detached);
  return FALSE;
}

BOOL TmpSetUserValue(TmpId id, DWORD value) {
  Guard guard;
  if (!tmp::Running()) return FALSE;
  int index = tmp::Find(id);
  if (index < 0) return FALSE;
  TableLock t;
  t.e[index].user = value;
  return TRUE;
}

BOOL TmpGetUserValue(TmpId id, DWORD* value) {
  Guard guard;
  if (!tmp::Running() || value == nullptr) return FALSE;
  Entry e;
  if (!tmp::Get(id, &e)) return FALSE;
  *value = e.user;
  return TRUE;
}

BOOL TmpHasFreeSpace(LPSTR buffer, int size, DWORD bytes) {
  Guard guard;
  if (!tmp::Running()) return FALSE;
  for (const tmp::Folder& f : S().folders) {
    if (f.path.empty() || tmp::FreeBytes(f.path) < bytes) continue;
    if (buffer && size > 0) {
      std::string path = f.path;
      if (path.size() > 1) path.pop_back();
      std::snprintf(buffer, (size_t)size, "%s", path.c_str());
    }
    return TRUE;
  }
  return FALSE;
}

LONG TmpRead(HMMIO stream, void* buffer, LONG count) {
  Guard guard;
  return mmioRead(stream, static_cast<HPSTR>(buffer), count);
}

LONG TmpWrite(HMMIO stream, const void* buffer, LONG count) {
  Guard guard;
  return mmioWrite(stream, static_cast<const char*>(buffer), count);
}

LONG TmpSeek(HMMIO stream, LONG offset, int origin) {
  Guard guard;
  if (mmioFlush(stream, 0) != 0) return -1;
  return mmioSeek(stream, offset, origin);
}

BOOL TmpClose(HMMIO stream) {
  Guard guard;
  return mmioClose(stream, 0) == 0;
}

void TmpSetTestHooks(const TmpTestHooks* hooks) {
  Guard guard;
  S().hooks = hooks ? *hooks : TmpTestHooks{};
}

void TmpSetInstanceForTests(int instance) {
  Guard guard;
  S().forcedInstance = instance;
}

int TmpGetInstanceForTests() {
  Guard guard;
  return S().instance;
}

void TmpResetForTests() {
  Guard guard;
  State& s = S();
  if (s.users > 0 || s.semaphore || s.procInstalled) tmp::Stop(false);
  s.hooks = TmpTestHooks{};
  s.forcedInstance = -1;
  s.instance = 0;
}
