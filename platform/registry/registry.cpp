/*
 * Serves the Win32 registry calls from a tree of keys held in memory and backed by one text file.
 * A call takes the process-wide lock, reloads the tree when the file on disk has changed, turns
 * the handle into a key and then reads or changes it. Calls that change keys also hold a lock file
 * from before the reload until after the write, so a change is made on top of what other processes
 * last saved. Handles remember their root and path, which lets them survive a reload. Paths the
 * stored tree lacks may be answered by the system instead, as read-only keys.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/config.h"
#include "platform/kernel/savefile.h"
#include "platform/registry/regdamage.h"
#include "platform/registry/regtree.h"
#include "platform/registry/sysanswers.h"

namespace {

using reg::Key;
using KeyRef = std::shared_ptr<Key>;

// Registry files larger than this are not read, and then never rewritten.
constexpr size_t kRegistryLimit = 64u << 20;

// What tells one version of the file from another.
struct FileId {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime = {0, 0};
  bool operator==(const FileId& o) const {
    // Two missing files compare equal, because their other fields keep the zero defaults. The
    // nanoseconds catch a rewrite to the same size within one second.
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

// An empty path and a failed stat both give the default id, which reads as "no file".
FileId Identify(const std::string& path) {
  FileId id;
  struct stat st;
  if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
  }
  return id;
}

// What a handle stands for. The shared reference keeps the key object alive even after the tree it
// came from has been replaced or the key was removed from its parent.
struct OpenKey {
  KeyRef key;
  int root = 0;
  std::vector<std::string> path;  // names below the root, to find the key again after a reload
  // Rights granted at opening time; Resolve checks each later use of the handle against them.
  REGSAM access = 0;
};

// The one registry of the process. The functions that take a State expect its lock to be held
// already and do not take it themselves, as the mutex is not recursive.
struct State {
  std::mutex lock;
  std::unique_ptr<reg::Tree> tree;
  bool loaded = false;
  std::string file;  // the registry file of the tree, "" without a configuration folder
  FileId seen;       // the file as last read or written
  // Cleared when the file could not be read or its damaged copy could not be kept. Save then
  // refuses to write until Refresh loads a different version of the file.
  bool writable = true;
  std::unordered_map<HKEY, OpenKey> handles;
  uintptr_t nextHandle = 0x1000;
};

// Allocated once and never destroyed, so registry calls made while the program's static objects
// are being torn down still find a valid state.
State& Registry() {
  static auto* state = new State();
  return *state;
}

FILETIME Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return ft;
}

// The numbers index Tree::roots and are also what OpenKey::root stores, so the order here must
// agree with the tree's. -1 means the handle is not predefined and has to be looked up in the
// table.
int RootIndex(HKEY h) {
  if (h == HKEY_CLASSES_ROOT) return 0;
  if (h == HKEY_CURRENT_USER) return 1;
  if (h == HKEY_LOCAL_MACHINE) return 2;
  if (h == HKEY_USERS) return 3;
  if (h == HKEY_CURRENT_CONFIG) return 4;
  return -1;
}

// Follows the names down from a root; an empty path gives the root itself, and one missing name
// gives null. Child returns a plain pointer, so the child list is searched again for the shared
// reference that owns it.
KeyRef Find(reg::Tree& tree, int root, const std::vector<std::string>& path) {
  KeyRef key = tree.roots[root];
  for (const std::string& name : path) {
    Key* child = key->Child(name);
    if (!child) return nullptr;
    for (const KeyRef& c : key->children)
      if (c.get() == child) key = c;
  }
  return key;
}

// Turns the plain pointer from Child or AddChild into the owning reference held by the parent. A
// handle needs that reference to keep its key alive.
KeyRef ChildRef(const Key& parent, const Key* child) {
  for (const KeyRef& c : parent.children)
    if (c.get() == child) return c;
  return nullptr;
}

// The copy of a damaged registry file, until the start takes the report.
std::string& DamagedCopy() {
  static auto* copy = new std::string();
  return *copy;
}

// A file that did not read whole is kept beside itself as it was, and
// replaced by what could be read of it, so that the damage is found (and
// reported) once and nothing of it is lost.
bool KeepDamaged(State& s, const std::string& file, const std::string& text, const reg::Tree& tree) {
  // The order matters: the copy must be on disk before the original is replaced, or a failure in
  // between would lose the unreadable part. True is returned only when the file itself was
  // rewritten, which tells Refresh that its identity has changed.
  const std::string copy = file + ".damaged";
  if (kernel::SaveWholeFile(copy, text) != ERROR_SUCCESS) {
    s.writable = false;  // without its copy, never write over it
    return false;
  }
  DamagedCopy() = copy;
  return kernel::SaveWholeFile(file, reg::WriteText(tree)) == ERROR_SUCCESS;
}

// Reads the file when it is not the one the tree came from.  Open handles are
// pointed at the keys of their paths in the new tree.
void Refresh(State& s) {
  // The folder is asked for on each call, so a changed configuration folder leads to a reload too.
  // Without a folder the path is empty, and the tree lives in memory only because Save refuses to
  // write.
  std::string folder = KernelConfigFolder();
  std::string file = folder.empty() ? std::string() : folder + "/registry.txt";
  FileId id = Identify(file);
  // The usual way out: nothing is read while path and identity both match the last load or save.
  if (s.loaded && file == s.file && id == s.seen) return;
  auto tree = std::make_unique<reg::Tree>();
  // Each load starts writable again. A file that does not exist stays so, which lets the first
  // Save create it.
  s.writable = true;
  bool rewritten = false;
  if (id.exists) {
    std::string text;
    if (kernel::ReadWholeFile(file, kRegistryLimit, &text) == ERROR_SUCCESS) {
      FILETIME when;
      // Converts the file's Unix time to FILETIME, which counts 100-nanosecond units from 1601:
      // the seconds are moved by the distance between the two epochs and multiplied by ten
      // million, and the nanoseconds are divided by 100. A time of 2 s and 500 ns past 1970 gives
      // (2 + 11644473600) * 10000000 + 5. The two halves are then split off as low and high words.
      uint64_t t = ((uint64_t)id.mtime.tv_sec + 11644473600ull) * 10000000ull + (uint64_t)id.mtime.tv_nsec / 100;
      when.dwLowDateTime = (DWORD)t;
      when.dwHighDateTime = (DWORD)(t >> 32);
      if (!reg::ReadText(text, tree.get(), when)) rewritten = KeepDamaged(s, file, text, *tree);
    } else {
      s.writable = false;  // never write over a file we could not read
    }
  }
  // Handles are moved to the new tree before the old one is given up. The caller's HKEY values
  // stay the same; only the key behind each one changes.
  for (auto& entry : s.handles) {
    OpenKey& open = entry.second;
    if (open.key->answered) continue;  // not part of the file
    KeyRef key = Find(*tree, open.root, open.path);
    if (!key) {
      // The path is gone from the file. A stand-alone key marked deleted takes its place, so that
      // open.key is never null and Resolve reports ERROR_KEY_DELETED.
      key = std::make_shared<Key>();
      key->deleted = true;
    }
    open.key = key;
  }
  // Has to come after the loop above, when open handles no longer point at stored keys of the old
  // tree.
  if (s.tree) s.tree->MarkDeleted();
  s.tree = std::move(tree);
  s.file = file;
  // Rewriting a damaged file gives it a new identity. Keeping the old id would make the next call
  // see a foreign change and load the file again.
  s.seen = rewritten ? Identify(file) : id;
  s.loaded = true;
}

// Holds the lock file of the registry folder while a change is read, made
// and written, so that two processes do not lose each other's changes.
class ChangeLock {
 public:
  // Waits until no other process holds the lock. Without a configuration folder, or when the lock
  // file cannot be opened, fd_ stays -1 and the change goes ahead without it.
  ChangeLock() {
    std::string folder = KernelConfigFolder();
    if (folder.empty()) return;
    fd_ = ::open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~ChangeLock() {
    // Closing the descriptor also releases the flock.
    if (fd_ >= 0) ::close(fd_);
  }
  ChangeLock(const ChangeLock&) = delete;
  ChangeLock& operator=(const ChangeLock&) = delete;

 private:
  int fd_ = -1;
};

// Writes the whole tree, not just the change. The new identity is noted afterwards, so that the
// next Refresh does not take our own write for another process's and reload.
LSTATUS Save(State& s) {
  if (s.file.empty() || !s.writable) return ERROR_CANTWRITE;
  if (kernel::SaveWholeFile(s.file, reg::WriteText(*s.tree)) != ERROR_SUCCESS) return ERROR_CANTWRITE;
  s.seen = Identify(s.file);
  return ERROR_SUCCESS;
}

// The key behind a handle, with the access asked for.
LSTATUS Resolve(State& s, HKEY h, REGSAM need, KeyRef* out) {
  // Predefined keys need no entry in the table and pass without an access check.
  int root = RootIndex(h);
  if (root >= 0) {
    *out = s.tree->roots[root];
    return ERROR_SUCCESS;
  }
  auto it = s.handles.find(h);
  if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
  if (it->second.key->deleted) return ERROR_KEY_DELETED;
  // Only the low six bits, the registry's own rights, are compared, and all of those needed must
  // have been granted. A handle opened with KEY_QUERY_VALUE (1) and used for KEY_SET_VALUE (2)
  // gives 1 & 2 = 0, which is not 2, so access is denied. A need of 0 passes for every live
  // handle.
  REGSAM specific = need & 0x3Fu;
  if ((it->second.access & specific) != specific) return ERROR_ACCESS_DENIED;
  *out = it->second.key;
  return ERROR_SUCCESS;
}

// Splits "a\b\c" into names.  One trailing '\' is allowed; a leading one, an
// empty name or a name too long is not.
LSTATUS SplitPath(LPCSTR subKey, std::vector<std::string>* parts) {
  parts->clear();
  // A null or empty path means the key itself and gives no parts.
  if (subKey == nullptr || *subKey == 0) return ERROR_SUCCESS;
  std::string path = subKey;
  // Only one backslash is dropped: "a\b\" gives a and b, while "a\\" (two at the end) leaves "a\"
  // and fails on the empty name after it. A lone "\" becomes empty and is refused below.
  if (path.back() == '\\') path.pop_back();
  if (path.empty() || path[0] == '\\') return ERROR_BAD_PATHNAME;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('\\', start);
    std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (name.size() > reg::kMaxKeyName) return ERROR_INVALID_PARAMETER;
    parts->push_back(std::move(name));
    if (parts->size() > reg::kMaxDepth) return ERROR_BAD_PATHNAME;
    if (slash == std::string::npos) return ERROR_SUCCESS;
    start = slash + 1;
  }
}

// Climbs to the top, putting each name in front, so the path reads from the root down: for
// Software\App under HKEY_CURRENT_USER it inserts App, then Software before it, and returns 1. A
// key whose top is not one of the stored roots gives 0; for answered keys that number is not used
// again, since Refresh skips them.
int RootOf(const State& s, const Key* key, std::vector<std::string>* path) {
  path->clear();
  while (key->parent) {
    path->insert(path->begin(), key->name);
    key = key->parent;
  }
  for (int r = 0; r < reg::kRootCount; ++r)
    if (s.tree->roots[r].get() == key) return r;
  return 0;
}

HKEY NewHandle(State& s, const KeyRef& key, REGSAM access) {
  OpenKey open;
  open.key = key;
  // Keys answered from the system can be read, never changed.
  open.access = key->answered ? access & (KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) : access;
  open.root = RootOf(s, key.get(), &open.path);
  // The counter only goes up, so the first handle is 0x1004 and a closed one does not come back
  // for another key. Using a closed handle therefore fails with ERROR_INVALID_HANDLE.
  s.nextHandle += 4;
  HKEY h = reinterpret_cast<HKEY>(s.nextHandle);
  s.handles[h] = std::move(open);
  return h;
}

// Looks only at the keys linked below the start and creates nothing. No parts give the start key
// back.
KeyRef Walk(const KeyRef& from, const std::vector<std::string>& parts) {
  KeyRef key = from;
  for (const std::string& name : parts) {
    Key* child = key->Child(name);
    if (!child) return nullptr;
    key = ChildRef(*key, child);
  }
  return key;
}

// A root has depth 0 and its direct children depth 1.
size_t Depth(const Key* key) {
  size_t d = 0;
  for (; key->parent; key = key->parent) ++d;
  return d;
}

// The key at the path below `from`; when the stored tree has none, the key
// the system answers for that path (see sysanswers.h), if any.
KeyRef WalkOrAnswer(State& s, const KeyRef& from, const std::vector<std::string>& parts) {
  KeyRef key = Walk(from, parts);
  // A stored key wins over an answered one. Below a key that is itself an answer, what Walk found
  // is final, because the answer already holds its whole subtree.
  if (key || from->answered || parts.empty()) return key;
  // Answers are looked up by root and full path, so the names above the start key are put in
  // front: starting at key a of a root and asking for b looks up a, b.
  std::vector<std::string> full;
  int root = RootOf(s, from.get(), &full);
  full.insert(full.end(), parts.begin(), parts.end());
  return reg::AnsweredKey(root, full);
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The size protocol of value data shared by the query and enumeration calls.
LSTATUS PutData(const reg::Value& v, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  // The type is filled in first, so the caller gets it even when the call then fails for lack of
  // room.
  if (type) *type = v.type;
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  DWORD size = (DWORD)v.data.size();
  // With neither buffer nor size the caller asked only for the type, or whether the value exists.
  if (!dataSize) return ERROR_SUCCESS;
  if (!data) {
    *dataSize = size;
    return ERROR_SUCCESS;
  }
  // The needed size is reported and the buffer left alone, so the caller can retry. The size
  // returned is always the stored one: a string kept as the 2 bytes "ab" and read into 3 bytes
  // gets a closing zero, yet 2 is reported.
  if (*dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  memcpy(data, v.data.data(), size);
  // A string stored without its zero is ended when there is room for one.
  if (IsStringType(v.type) && (size == 0 || data[size - 1] != 0) && *dataSize > size) data[size] = 0;
  *dataSize = size;
  return ERROR_SUCCESS;
}

LSTATUS PutName(const std::string& name, LPSTR buffer, LPDWORD size) {
  if (!buffer || !size) return ERROR_INVALID_PARAMETER;
  // The size going in counts the closing zero, the one coming out does not: "abc" needs at least 4
  // and returns 3. When it is too small, the size is left as it was.
  if (*size <= name.size()) return ERROR_MORE_DATA;
  memcpy(buffer, name.c_str(), name.size() + 1);
  *size = (DWORD)name.size();
  return ERROR_SUCCESS;
}

LSTATUS OpenKeyLocked(State& s, HKEY key, LPCSTR subKey, REGSAM access, PHKEY result) {
  KeyRef from;
  // No right is needed on the starting handle to open a key below it.
  LSTATUS st = Resolve(s, key, 0, &from);
  if (st != ERROR_SUCCESS) return st;
  std::vector<std::string> parts;
  if ((st = SplitPath(subKey, &parts)) != ERROR_SUCCESS) return st;
  KeyRef target = WalkOrAnswer(s, from, parts);
  if (!target) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(s, target, access);
  return ERROR_SUCCESS;
}

LSTATUS CreateKeyLocked(State& s, HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result,
                        LPDWORD disposition, bool* changed) {
  KeyRef from;
  LSTATUS st = Resolve(s, key, 0, &from);
  if (st != ERROR_SUCCESS) return st;
  std::vector<std::string> parts;
  if ((st = SplitPath(subKey, &parts)) != ERROR_SUCCESS) return st;
  KeyRef k = from;
  size_t i = 0;
  // Follows the part of the path that already exists; i ends at the first name that has to be
  // made, or at parts.size() when the whole path is there.
  for (; i < parts.size(); ++i) {
    Key* child = k->Child(parts[i]);
    if (!child) break;
    k = ChildRef(*k, child);
  }
  bool volatileKey = (options & REG_OPTION_VOLATILE) != 0;
  if (i < parts.size()) {
    // The right to create is checked only when something is really missing, so a read-only handle
    // can still open existing keys through this call. Resolve has already proved that the handle
    // is in the table. Handles to answered keys never carry this right, so nothing can be added
    // below them.
    if (RootIndex(key) < 0) {
      REGSAM granted = s.handles[key].access;
      if (!(granted & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    }
    // Checked before the first key is added, so a refusal leaves no half-made path. With k at
    // depth 2, five parts and i at 3, the new depth would be 2 + 5 - 3 = 4.
    if (Depth(k.get()) + parts.size() - i > reg::kMaxDepth) return ERROR_BAD_PATHNAME;
    // A key meant for the file cannot hang below one that is not saved.
    if (k->isVolatile && !volatileKey) return ERROR_CHILD_MUST_BE_VOLATILE;
    FILETIME now = Now();
    // The existing parent has gained a child, so its time changes together with those of the new
    // keys.
    k->lastWrite = now;
    for (; i < parts.size(); ++i) {
      Key* child = k->AddChild(parts[i]);
      child->isVolatile = volatileKey;
      child->lastWrite = now;
      k = ChildRef(*k, child);
    }
    *changed = !volatileKey;
    if (disposition) *disposition = REG_CREATED_NEW_KEY;
  } else if (disposition) {
    *disposition = REG_OPENED_EXISTING_KEY;
  }
  *result = NewHandle(s, k, access);
  return ERROR_SUCCESS;
}

LSTATUS SetValueLocked(State& s, HKEY key, LPCSTR valueName, DWORD type, const BYTE* data, DWORD size) {
  KeyRef k;
  LSTATUS st = Resolve(s, key, KEY_SET_VALUE, &k);
  if (st != ERROR_SUCCESS) return st;
  // A null name means the key's default value, which is stored under the empty name.
  std::string name = valueName ? valueName : "";
  if (name.size() > reg::kMaxValueName || (data == nullptr && size > 0)) return ERROR_INVALID_PARAMETER;
  // Built with an explicit length, so zero bytes inside the data are kept. The empty literal
  // stands in for null data, which is allowed only with size 0.
  k->SetValue(name, type, std::string(reinterpret_cast<const char*>(data ? data : (const BYTE*)""), size));
  k->lastWrite = Now();
  return k->isVolatile ? ERROR_SUCCESS : Save(s);
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  Refresh(s);
  return OpenKeyLocked(s, key, subKey, access, result);
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  // Nothing is entered in the handle table here, so closing the result later has nothing to
  // remove.
  if (result && RootIndex(key) >= 0 && (subKey == nullptr || *subKey == 0)) {
    *result = key;  // a predefined key opens as itself
    return ERROR_SUCCESS;
  }
  return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD options, REGSAM access, SECURITY_ATTRIBUTES*,
                        PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  // The lock file is taken before Refresh, so the tree that gets changed is the newest saved one.
  // It is released before the mutex, since locals are destroyed in reverse order.
  ChangeLock fileLock;
  Refresh(s);
  bool changed = false;
  LSTATUS st = CreateKeyLocked(s, key, subKey, options, access, result, disposition, &changed);
  // An already existing path and new volatile keys both leave changed false, and the file is not
  // written.
  if (st != ERROR_SUCCESS || !changed) return st;
  return Save(s);
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  if (result && RootIndex(key) >= 0 && (subKey == nullptr || *subKey == 0)) {
    *result = key;
    return ERROR_SUCCESS;
  }
  return RegCreateKeyExA(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LSTATUS RegCloseKey(HKEY key) {
  // Predefined keys are not in the handle table, and closing one does nothing.
  if (RootIndex(key) >= 0) return ERROR_SUCCESS;
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  Refresh(s);
  KeyRef k;
  LSTATUS st = Resolve(s, key, KEY_QUERY_VALUE, &k);
  if (st != ERROR_SUCCESS) return st;
  // A null name asks for the default value.
  reg::Value* v = k->FindValue(valueName ? valueName : "");
  if (!v) return ERROR_FILE_NOT_FOUND;
  return PutData(*v, type, data, dataSize);
}

LSTATUS RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG dataSize) {
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  Refresh(s);
  KeyRef from;
  LSTATUS st = Resolve(s, key, 0, &from);
  if (st != ERROR_SUCCESS) return st;
  std::vector<std::string> parts;
  if ((st = SplitPath(subKey, &parts)) != ERROR_SUCCESS) return st;
  KeyRef k = WalkOrAnswer(s, from, parts);
  if (!k) return ERROR_FILE_NOT_FOUND;
  std::string text;
  if (reg::Value* v = k->FindValue("")) {
    if (v->type != REG_SZ && v->type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    // Cut at the first zero, so anything stored after it is not returned; data without a zero is
    // taken whole. A key with no default value gives an empty string rather than an error.
    text = v->data.substr(0, v->data.find('\0'));
  }
  // Sizes here count the closing zero in both directions: "abc" needs 4 and reports 4.
  LONG need = (LONG)text.size() + 1;
  if (!dataSize) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  if (!data) {
    *dataSize = need;
    return ERROR_SUCCESS;
  }
  if (*dataSize < need) {
    *dataSize = need;
    return ERROR_MORE_DATA;
  }
  memcpy(data, text.c_str(), (size_t)need);
  *dataSize = need;
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  ChangeLock fileLock;
  Refresh(s);
  return SetValueLocked(s, key, valueName, type, data, size);
}

LSTATUS RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
  // The last parameter, a length, is ignored; the text is measured up to its zero.
  if (type != REG_SZ || data == nullptr) return ERROR_INVALID_PARAMETER;
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  ChangeLock fileLock;
  Refresh(s);
  HKEY target = key;
  bool opened = subKey != nullptr && *subKey != 0;
  // The key below is opened, or created, through a temporary handle. Its changed flag is not
  // looked at, because SetValueLocked saves the whole tree and so writes the new keys along with
  // the value.
  if (opened) {
    bool changed = false;
    LSTATUS st = CreateKeyLocked(s, key, subKey, 0, KEY_ALL_ACCESS, &target, nullptr, &changed);
    if (st != ERROR_SUCCESS) return st;
  }
  LSTATUS st = SetValueLocked(s, target, "", REG_SZ, reinterpret_cast<const BYTE*>(data), (DWORD)strlen(data) + 1);
  // The temporary handle is removed whether or not the value could be set, as the caller never
  // learns of it.
  if (opened) s.handles.erase(target);
  return st;
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  ChangeLock fileLock;
  Refresh(s);
  KeyRef k;
  LSTATUS st = Resolve(s, key, KEY_SET_VALUE, &k);
  if (st != ERROR_SUCCESS) return st;
  if (!k->DeleteValue(valueName ? valueName : "")) return ERROR_FILE_NOT_FOUND;
  k->lastWrite = Now();
  return k->isVolatile ? ERROR_SUCCESS : Save(s);
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  ChangeLock fileLock;
  Refresh(s);
  KeyRef from;
  LSTATUS st = Resolve(s, key, 0, &from);
  if (st != ERROR_SUCCESS) return st;
  std::vector<std::string> parts;
  if ((st = SplitPath(subKey, &parts)) != ERROR_SUCCESS) return st;
  // Uses Walk rather than WalkOrAnswer, so a key that exists only as a system answer is not found.
  // An empty path names the key behind the handle itself.
  KeyRef target = Walk(from, parts);
  if (!target) return ERROR_FILE_NOT_FOUND;
  // Roots have no parent and cannot go, and a key with subkeys must be emptied first.
  if (!target->parent || !target->children.empty() || target->answered) return ERROR_ACCESS_DENIED;
  bool wasVolatile = target->isVolatile;
  Key* parent = target->parent;
  // Other handles may still share this key; the flag makes Resolve answer them with
  // ERROR_KEY_DELETED. The local reference keeps the object alive while it is taken out of its
  // parent.
  target->deleted = true;
  parent->RemoveChild(target.get());
  parent->lastWrite = Now();
  return wasVolatile ? ERROR_SUCCESS : Save(s);
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass, LPDWORD classSize,
                      FILETIME* lastWrite) {
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  Refresh(s);
  KeyRef k;
  LSTATUS st = Resolve(s, key, KEY_ENUMERATE_SUB_KEYS, &k);
  if (st != ERROR_SUCCESS) return st;
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  // Indexes count from 0 over the current children, so deleting or adding keys between calls can
  // shift what an index means.
  if (index >= k->children.size()) return ERROR_NO_MORE_ITEMS;
  const Key& child = *k->children[index];
  if ((st = PutName(child.name, name, nameSize)) != ERROR_SUCCESS) return st;
  // Key classes are not stored, so the class is reported as empty.
  if (keyClass && classSize && *classSize > 0) keyClass[0] = 0;
  if (classSize) *classSize = 0;
  if (lastWrite) *lastWrite = child.lastWrite;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
  // The size is a local copy, so the caller does not learn the name's length.
  DWORD size = nameSize;
  return RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  Refresh(s);
  KeyRef k;
  LSTATUS st = Resolve(s, key, KEY_QUERY_VALUE, &k);
  if (st != ERROR_SUCCESS) return st;
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  const reg::Value& v = k->values[index];
  // The name is written before the data. If it does not fit, type and data stay untouched; if only
  // the data does not fit, the name has already been filled in.
  if ((st = PutName(v.name, name, nameSize)) != ERROR_SUCCESS) return st;
  return PutData(v, type, data, dataSize);
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                         LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                         LPDWORD securityDescriptorSize, FILETIME* lastWrite) {
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  Refresh(s);
  KeyRef k;
  LSTATUS st = Resolve(s, key, KEY_QUERY_VALUE, &k);
  if (st != ERROR_SUCCESS) return st;
  DWORD maxKey = 0, maxName = 0, maxData = 0;
  // Name lengths leave out the closing zero, so a caller sizing a buffer for the enumeration calls
  // must add 1. Data lengths are the stored bytes as they are.
  for (const KeyRef& c : k->children) maxKey = std::max(maxKey, (DWORD)c->name.size());
  for (const reg::Value& v : k->values) {
    maxName = std::max(maxName, (DWORD)v.name.size());
    maxData = std::max(maxData, (DWORD)v.data.size());
  }
  if (keyClass && classSize && *classSize > 0) keyClass[0] = 0;
  if (classSize) *classSize = 0;
  if (subKeys) *subKeys = (DWORD)k->children.size();
  if (maxSubKeyLength) *maxSubKeyLength = maxKey;
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = (DWORD)k->values.size();
  if (maxValueNameLength) *maxValueNameLength = maxName;
  if (maxValueLength) *maxValueLength = maxData;
  if (securityDescriptorSize) *securityDescriptorSize = 0;
  if (lastWrite) *lastWrite = k->lastWrite;
  return ERROR_SUCCESS;
}

void RegSetDisplayAnswers(LPCSTR adapterName, LPCSTR driverName) {
  // Takes the same lock under which answers are looked up. The stored tree is not involved, so
  // there is no Refresh.
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  reg::SetDisplayAnswers(adapterName, driverName);
}

LSTATUS RegFlushKey(HKEY key) {
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  Refresh(s);
  KeyRef k;
  // Only checks the handle: the calls that change stored keys save before they return, so nothing
  // is waiting to be written.
  return Resolve(s, key, 0, &k);
}

void RegistryReloadForTests() {
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  // Makes the next Refresh read the file even if its identity is the same. Open handles stay in
  // the table and are pointed at the new tree then.
  s.loaded = false;
  reg::ForgetClassesAnswers();
}

std::string RegTakeDamagedCopy() {
  State& s = Registry();
  std::lock_guard<std::mutex> guard(s.lock);
  // The damage is noticed only while loading, so the file has to be read before the name is looked
  // at.
  Refresh(s);
  std::string copy;
  // Swapping with an empty string hands out the name and clears it in one step, so a second call
  // returns "".
  copy.swap(DamagedCopy());
  return copy;
}
