// Resource modules over compiled resource files.  Every module is a record
// kept in one live list; an HMODULE is the record's address and is checked
// against the list before use, an HRSRC the address of one of its directory
// entries, checked against that module's directory.
#include <dlfcn.h>
#include <strings.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "platform/kernel/sysinfo.h"
#include "platform/resource/codemodule.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"

namespace {

constexpr uint16_t kStringType = 6;

struct Module {
  std::string path;  // canonical path of the file; empty for the program's own
  std::string base;  // its file name
  std::vector<uint8_t> owned;
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::vector<resfile::Entry> entries;
  int refs = 0;
  bool program = false;
  void* code = nullptr;  // a shared object of this build (filter plug-ins): its dlopen handle
};

std::mutex& ModuleLock() {
  static std::mutex m;
  return m;
}

std::vector<Module*>& LiveModules() {
  static std::vector<Module*> live;
  return live;
}

// The program's own module, made on first use with an empty table.
Module* ProgramModule() {
  static Module* program = [] {
    Module* m = new Module;
    m->program = true;
    m->base = "";
    LiveModules().push_back(m);
    return m;
  }();
  return program;
}

// The live module behind a handle; null is the program's own module.
Module* FindModule(HMODULE h) {
  if (!h) return ProgramModule();
  for (Module* m : LiveModules())
    if ((HMODULE)m == h) return m;
  return nullptr;
}

bool IsNamed(const resfile::Entry& e) { return (e.flags & resfile::kFlagNamed) != 0; }

const resfile::Entry* FindEntry(const Module* m, uint16_t type, uint16_t id) {
  // The directory is sorted by (type, named, id, language), the numbered
  // entries of a type before its named ones; take the first language.
  size_t lo = 0, hi = m->entries.size();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    const resfile::Entry& e = m->entries[mid];
    if (e.type < type || (e.type == type && !IsNamed(e) && e.id < id))
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < m->entries.size() && m->entries[lo].type == type && !IsNamed(m->entries[lo]) && m->entries[lo].id == id)
    return &m->entries[lo];
  return nullptr;
}

// A named entry of the type, the name compared without regard to case.
const resfile::Entry* FindNamedEntry(const Module* m, uint16_t type, LPCSTR name) {
  if (!name || !*name || std::strlen(name) > resfile::kMaxNameLength) return nullptr;
  const std::string key = resfile::NameKey(name);
  for (const resfile::Entry& e : m->entries)
    if (e.type == type && IsNamed(e) && e.name == key) return &e;
  return nullptr;
}

const resfile::Entry* CheckEntry(const Module* m, HRSRC r) {
  if (!m || !r || m->entries.empty()) return nullptr;
  const resfile::Entry* e = (const resfile::Entry*)r;
  const resfile::Entry* first = m->entries.data();
  for (size_t i = 0; i < m->entries.size(); ++i)
    if (first + i == e) return e;
  return nullptr;
}

// A resource number from a MAKEINTRESOURCE value or a "#n" text.
bool ResourceNumber(LPCSTR s, uint16_t* out) {
  if (!s) return false;
  if (IS_INTRESOURCE(s)) {
    *out = (uint16_t)(uintptr_t)s;
    return true;
  }
  if (s[0] != '#' || s[1] == 0) return false;
  unsigned long v = 0;
  for (const char* p = s + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (unsigned long)(*p - '0');
    if (v > 0xFFFF) return false;
  }
  *out = (uint16_t)v;
  return true;
}

std::string Normalised(LPCSTR name) {
  std::vector<char> buf(std::strlen(name) + 1);
  kernel::NormalisePath(name, buf.data(), buf.size());
  return std::string(buf.data());
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file that starts with the ELF magic is a shared object.
bool IsSharedObject(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char magic[4] = {};
  DWORD got = 0;
  bool elf = ReadFile(f, magic, 4, &got, nullptr) && got == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
  CloseHandle(f);
  return elf;
}

// The platform adds ".dll" to a module name that has no extension.
std::string WithExtension(const std::string& name) {
  if (BaseName(name).find('.') == std::string::npos) return name + ".dll";
  return name;
}

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return std::string();
  std::string path(buf);
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsFile(const std::string& path) {
  DWORD attrs = GetFileAttributesA(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// The file a module name stands for, by the search order; empty when none.
std::string Locate(const std::string& name) {
  if (name.find('/') != std::string::npos) return IsFile(name) ? name : std::string();
  std::vector<std::string> folders;
  std::string exe = ExecutableFolder();
  if (!exe.empty()) folders.push_back(exe);
  const char* env = std::getenv("KINRA3D_RESDIR");
  std::string resources;
  if (env && *env && kernel::ProgramPath(env, &resources)) folders.push_back(resources);
  folders.push_back(".");
  for (const std::string& f : folders) {
    std::string candidate = f + "/" + name;
    if (IsFile(candidate)) return candidate;
  }
  return std::string();
}

std::string Canonical(const std::string& path) {
  char* real = realpath(kernel::HostPath(path.c_str()).c_str(), nullptr);
  if (!real) return path;
  std::string out;
  const bool held = kernel::ProgramPath(real, &out);
  std::free(real);
  return held ? out : path;
}

// Reads a whole file through the kernel's file calls, refusing files larger
// than a resource file may be.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, DWORD* error) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  DWORD high = 0;
  DWORD low = GetFileSize(f, &high);
  if (high != 0 || low == INVALID_FILE_SIZE || low > resfile::kMaxFileSize) {
    CloseHandle(f);
    *error = ERROR_BAD_EXE_FORMAT;
    return false;
  }
  bytes->resize(low);
  DWORD done = 0;
  while (done < low) {
    DWORD got = 0;
    if (!ReadFile(f, bytes->data() + done, low - done, &got, nullptr)) {
      *error = GetLastError();
      CloseHandle(f);
      return false;
    }
    if (got == 0) break;
    done += got;
  }
  CloseHandle(f);
  bytes->resize(done);
  return true;
}

// GetModuleFileNameA of a loaded module: the path of its file, cut to
// size - 1 characters (result size, ERROR_INSUFFICIENT_BUFFER) when it does
// not fit.  The program's own module is the executable.
DWORD ModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
  {
    std::lock_guard<std::mutex> hold(ModuleLock());
    Module* m = FindModule(module);
    if (!m) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = m->path;  // empty for the program's own module
  }
  if (path.empty()) return GetModuleFileNameA(nullptr, buffer, size);
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return (DWORD)path.size();
}

// The kernel names module files through this layer; the hook is set as soon
// as the loader is part of the program.
[[maybe_unused]] const bool kFileNameHookSet = [] {
  KernelSetModuleHooks(KernelModuleHooks{ModuleFileName});
  return true;
}();

}  // namespace

HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  if (file != nullptr || !name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string wanted = WithExtension(Normalised(name));
  std::string found = Locate(wanted);
  if (found.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string canonical = Canonical(found);

  std::lock_guard<std::mutex> hold(ModuleLock());
  for (Module* m : LiveModules()) {
    if (!m->program && m->path == canonical) {
      ++m->refs;
      return (HMODULE)m;
    }
  }
  Module* m = new Module;
  DWORD error = 0;
  if (IsSharedObject(canonical)) {
    // Code libraries are this build's own plug-ins; their resources are
    // exported data blocks reached with GetProcAddress.
    m->code = dlopen(kernel::HostPath(canonical.c_str()).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m->code) {
      delete m;
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    m->path = canonical;
    m->base = BaseName(canonical);
    m->refs = 1;
    LiveModules().push_back(m);
    return (HMODULE)m;
  }
  if (!ReadWholeFile(canonical, &m->owned, &error)) {
    delete m;
    SetLastError(error);
    return nullptr;
  }
  if (!resfile::Parse(m->owned.data(), m->owned.size(), &m->entries, nullptr)) {
    delete m;
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  m->data = m->owned.data();
  m->size = m->owned.size();
  m->path = canonical;
  m->base = BaseName(canonical);
  m->refs = 1;
  LiveModules().push_back(m);
  return (HMODULE)m;
}

HMODULE LoadLibraryA(LPCSTR name) { return LoadLibraryExA(name, nullptr, 0); }

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> hold(ModuleLock());
  Module* m = module ? FindModule(module) : nullptr;
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (m->program) return TRUE;
  if (--m->refs > 0) return TRUE;
  std::vector<Module*>& live = LiveModules();
  for (size_t i = 0; i < live.size(); ++i) {
    if (live[i] == m) {
      live.erase(live.begin() + (std::ptrdiff_t)i);
      break;
    }
  }
  if (m->code) dlclose(m->code);
  delete m;
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  void* code = nullptr;
  {
    std::lock_guard<std::mutex> hold(ModuleLock());
    Module* m = module ? FindModule(module) : nullptr;
    if (!m || !m->code || !name || IS_INTRESOURCE(name)) {
      SetLastError(m && m->code ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
      return nullptr;
    }
    code = m->code;
  }
  void* symbol = dlsym(code, name);
  if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
  return (FARPROC)symbol;
}

HMODULE GetModuleHandleA(LPCSTR name) {
  std::lock_guard<std::mutex> hold(ModuleLock());
  if (!name) return (HMODULE)ProgramModule();
  std::string wanted = WithExtension(Normalised(name));
  bool byPath = wanted.find('/') != std::string::npos;
  std::string canonical = byPath ? Canonical(wanted) : std::string();
  for (Module* m : LiveModules()) {
    if (m->program) continue;
    if (byPath ? m->path == canonical : strcasecmp(m->base.c_str(), wanted.c_str()) == 0) return (HMODULE)m;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  std::lock_guard<std::mutex> hold(ModuleLock());
  Module* m = FindModule(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint16_t t = 0, id = 0;
  if (!ResourceNumber(type, &t)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  // A number (or "#n") names a numbered resource; any other text a named
  // one.
  const resfile::Entry* e = nullptr;
  if (ResourceNumber(name, &id))
    e = FindEntry(m, t, id);
  else if (name && !IS_INTRESOURCE(name))
    e = FindNamedEntry(m, t, name);
  if (!e) {
    bool typeKnown = false;
    for (const resfile::Entry& x : m->entries)
      if (x.type == t) typeKnown = true;
    SetLastError(typeKnown ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return (HRSRC)e;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  std::lock_guard<std::mutex> hold(ModuleLock());
  Module* m = FindModule(module);
  const resfile::Entry* e = CheckEntry(m, resource);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return (HGLOBAL)(m->data + e->offset);
}

LPVOID LockResource(HGLOBAL data) { return data; }

BOOL FreeResource(HGLOBAL) { return FALSE; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  std::lock_guard<std::mutex> hold(ModuleLock());
  const resfile::Entry* e = CheckEntry(FindModule(module), resource);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return e->size;
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size < 1) return 0;
  buffer[0] = 0;
  std::lock_guard<std::mutex> hold(ModuleLock());
  Module* m = FindModule(instance);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const resfile::Entry* e = id <= 0xFFFF ? FindEntry(m, kStringType, (uint16_t)id) : nullptr;
  if (!e) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  size_t n = e->size;
  if (n > (size_t)size - 1) n = (size_t)size - 1;
  std::memcpy(buffer, m->data + e->offset, n);
  buffer[n] = 0;
  return (int)n;
}

bool ResRegisterProgramResources(const uint8_t* image, size_t size) {
  std::vector<resfile::Entry> entries;
  if (!resfile::Parse(image, size, &entries, nullptr)) return false;
  std::lock_guard<std::mutex> hold(ModuleLock());
  Module* m = ProgramModule();
  m->data = image;
  m->size = size;
  m->entries = std::move(entries);
  return true;
}
