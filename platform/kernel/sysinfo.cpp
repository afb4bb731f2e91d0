/*
 * Answers Windows-style system queries from what Linux offers: /proc, sysinfo, statvfs, stat, the
 * password database and the process environment. Paths and environment values go out to the host
 * through kernel::HostPath and come back through kernel::ProgramPath, and several of the string
 * results leave through PutString, which settles the length-or-needed-size answer in one place.
 * The module hooks are the only state held here, guarded by one mutex, and they must be set before
 * a non-null module can be named.
 */
#include "platform/kernel/sysinfo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/winbase.h"
#include "platform/kernel/config.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/pathtext.h"
#include "platform/kernel/savefile.h"

namespace {

KernelModuleHooks g_moduleHooks = {};
std::mutex g_moduleHooksLock;

// The usual "length, or the size needed" answer of the string queries.
DWORD PutString(const std::string& s, LPSTR buffer, DWORD size) {
  // The two results cannot be confused: a text of 5 characters needs size 6 and then returns 5,
  // while size 5 or a null buffer returns 6 and writes nothing. A result below the size passed in
  // therefore means the text was copied.
  if (buffer == nullptr || size <= s.size()) return (DWORD)s.size() + 1;
  memcpy(buffer, s.c_str(), s.size() + 1);
  return (DWORD)s.size();
}

// The folder a disk query is about: the path given, or the current folder.
std::string DiskPath(LPCSTR root) {
  std::string p = kernel::HostPath(root);
  // statvfs and stat fail with ENOENT on an empty path, so the current folder has to be named
  // explicitly.
  return p.empty() ? std::string(".") : p;
}

// An environment variable's name in the host's form.
std::string HostVariableName(LPCSTR name) { return CodePageToUtf8(name, std::strlen(name)); }

}  // namespace

// Replaces the whole record, so passing an empty one takes the hook away again.
void KernelSetModuleHooks(const KernelModuleHooks& hooks) {
  std::lock_guard<std::mutex> guard(g_moduleHooksLock);
  g_moduleHooks = hooks;
}
KernelModuleHooks KernelGetModuleHooks() {
  std::lock_guard<std::mutex> guard(g_moduleHooksLock);
  return g_moduleHooks;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (module != nullptr) {
    KernelModuleHooks hooks;
    {
      // The hook is copied under the lock and called after it is released. The mutex is not
      // recursive, so a hook that itself set or read the hooks would otherwise deadlock.
      std::lock_guard<std::mutex> guard(g_moduleHooksLock);
      hooks = g_moduleHooks;
    }
    if (hooks.fileName) return hooks.fileName(module, buffer, size);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  char host[4096];
  // readlink writes no terminating zero, so one byte is held back for the one added below.
  ssize_t got = ::readlink("/proc/self/exe", host, sizeof host - 1);
  if (got <= 0) {
    SetLastError(kernel::ErrnoToError(errno));
    return 0;
  }
  host[got] = 0;
  std::string name;
  if (!kernel::ProgramPath(host, &name)) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  const char* path = name.c_str();
  const size_t n = name.size();
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The zero needs a place too, so a path of exactly size characters is already cut. With size 4
  // and a path of 10 characters the buffer gets 3 characters and a zero, and the result is 4.
  if ((DWORD)n >= size) {
    memcpy(buffer, path, size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  memcpy(buffer, path, (size_t)n);
  buffer[n] = 0;
  SetLastError(ERROR_SUCCESS);
  return (DWORD)n;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  // The size field is the caller's promise of how much room there is, so it is checked before
  // anything is written. A larger record passes, but only the fields declared here are filled.
  if (info == nullptr || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = 4;
  info->dwMinorVersion = 0;
  info->dwBuildNumber = 1381;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

// Packs the same figures as GetVersionExA, giving 0x05650004; the two must be changed together.
DWORD GetVersion() { return 4u | (0u << 8) | (1381u << 16); }

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char host[256] = {};
  // A name cut by gethostname may lack its zero. The cleared array and the byte held back make
  // sure there is one.
  if (::gethostname(host, sizeof host - 1) != 0) strcpy(host, "localhost");
  DWORD len = (DWORD)strlen(host);
  if (buffer == nullptr || *size <= len) {
    *size = len + 1;
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  memcpy(buffer, host, len + 1);
  *size = len;
  return TRUE;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name;
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  // The entry's strings lie in buf, so the name is copied out. Without an entry the USER variable
  // is tried and then a fixed word, so the name is never empty.
  if (getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name) name = found->pw_name;
  if (name.empty()) {
    const char* env = std::getenv("USER");
    name = env && *env ? env : "user";
  }
  DWORD need = (DWORD)name.size() + 1;
  if (buffer == nullptr || *size < need) {
    *size = need;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buffer, name.c_str(), need);
  *size = need;
  return TRUE;
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (status == nullptr) return;
  struct sysinfo si;
  memset(status, 0, sizeof *status);
  status->dwLength = sizeof *status;
  if (::sysinfo(&si) == 0) {
    // The kernel counts memory in units of mem_unit bytes, and a zero there is taken as plain
    // bytes. Widening to 64 bits first keeps the products from wrapping where the counts are
    // 32-bit.
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    status->dwTotalPhys = (SIZE_T)(si.totalram * unit);
    status->dwAvailPhys = (SIZE_T)((si.freeram + si.bufferram) * unit);
    status->dwTotalPageFile = (SIZE_T)((si.totalram + si.totalswap) * unit);
    status->dwAvailPageFile = (SIZE_T)((si.freeram + si.bufferram + si.freeswap) * unit);
    // Guards the division. With 8 GB in total and 2 GB available the load is 100 - 25 = 75. If
    // sysinfo fails, these fields keep the zeros set above.
    if (status->dwTotalPhys)
      status->dwMemoryLoad = (DWORD)(100 - (status->dwAvailPhys * 100) / status->dwTotalPhys);
  }
  status->dwTotalVirtual = (SIZE_T)1 << 47;
  SIZE_T mapped = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long pages = 0;
    // The first number in statm is the size of the mapped address space in pages. If it can't be
    // read, mapped stays 0 and the whole range is reported as available.
    if (std::fscanf(f, "%lu", &pages) == 1) mapped = (SIZE_T)pages * (SIZE_T)::sysconf(_SC_PAGESIZE);
    std::fclose(f);
  }
  status->dwAvailVirtual = mapped < status->dwTotalVirtual ? status->dwTotalVirtual - mapped : 0;
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  const char* v = name ? std::getenv(HostVariableName(name).c_str()) : nullptr;
  std::string value;
  // A variable that is set but whose value cannot be converted is reported just like a missing
  // one.
  if (v == nullptr || !kernel::ProgramPath(v, &value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return PutString(value, buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  // The environment stores each entry as name=value, so a name holding '=' could not be told from
  // its value.
  if (name == nullptr || *name == 0 || strchr(name, '=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string host = HostVariableName(name);
  // Removing a variable that is not set succeeds, because unsetenv does not count that as an
  // error.
  int r = value ? ::setenv(host.c_str(), kernel::HostPath(value).c_str(), 1) : ::unsetenv(host.c_str());
  if (r != 0) {
    SetLastError(kernel::ErrnoToError(errno));
    return FALSE;
  }
  return TRUE;
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  std::string folder;
  if (!kernel::ProgramPath(KernelConfigFolder().c_str(), &folder) || folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  return PutString(folder, buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); }

BOOL GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                       LPDWORD totalClusters) {
  struct statvfs vfs;
  if (::statvfs(DiskPath(root).c_str(), &vfs) != 0) {
    SetLastError(errno == ENOENT ? (DWORD)ERROR_PATH_NOT_FOUND : kernel::ErrnoToError(errno));
    return FALSE;
  }
  // The block counts of statvfs are in units of f_frsize; f_bsize stands in only when that is
  // zero.
  uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // A 4096-byte block gives 8 sectors and a 4096-byte cluster, for which the cap is 524287
  // clusters. A block under 512 bytes is reported as one sector, and the counts below are rescaled
  // from blocks to clusters to match.
  uint64_t sectors = block >= 512 ? block / 512 : 1;
  uint64_t cluster = sectors * 512;
  // Keep clusters x cluster size below 2 GB.
  uint64_t cap = 0x7FFFFFFFull / cluster;
  uint64_t freeCount = (uint64_t)vfs.f_bavail * block / cluster;
  uint64_t totalCount = (uint64_t)vfs.f_blocks * block / cluster;
  if (sectorsPerCluster) *sectorsPerCluster = (DWORD)sectors;
  if (bytesPerSector) *bytesPerSector = 512;
  if (freeClusters) *freeClusters = (DWORD)(freeCount < cap ? freeCount : cap);
  if (totalClusters) *totalClusters = (DWORD)(totalCount < cap ? totalCount : cap);
  return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR folder, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree) {
  struct statvfs vfs;
  if (::statvfs(DiskPath(folder).c_str(), &vfs) != 0) {
    SetLastError(errno == ENOENT ? (DWORD)ERROR_PATH_NOT_FOUND : kernel::ErrnoToError(errno));
    return FALSE;
  }
  uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out the blocks reserved for privileged users while f_bfree includes them, so
  // this figure can be smaller than totalFree.
  if (freeToCaller) freeToCaller->QuadPart = (uint64_t)vfs.f_bavail * block;
  if (total) total->QuadPart = (uint64_t)vfs.f_blocks * block;
  if (totalFree) totalFree->QuadPart = (uint64_t)vfs.f_bfree * block;
  return TRUE;
}

UINT GetDriveTypeA(LPCSTR root) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder; a plain file does not.
  if (::stat(DiskPath(root).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
  return DRIVE_FIXED;
}

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (filePart) *filePart = nullptr;
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path[0] != '/') {
    char cwd[4096];
    const DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    if (n == 0 || n >= sizeof cwd) return 0;
    path = std::string(cwd) + "/" + path;
  }
  // Noted before folding so that the separator can be put back after it. The root is left alone,
  // since it would otherwise become "//".
  bool trailing = path.back() == '/';
  std::string out = kernel::FoldPath(path);
  if (trailing && out != "/") out += "/";
  DWORD n = PutString(out, buffer, size);
  // Only a result equal to the text's length means the buffer was filled; the needed size is one
  // more, and *filePart then stays null. For "/a/b" the last '/' is at 2, so the pointer lands on
  // "b" at 3.
  if (n == out.size() && filePart && out.back() != '/') *filePart = buffer + out.find_last_of('/') + 1;
  return n;
}

DWORD GetShortPathNameA(LPCSTR longPath, LPSTR buffer, DWORD size) {
  struct stat st;
  if (longPath == nullptr || ::stat(kernel::HostPath(longPath).c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  // The host form serves only the existence test; the caller gets its own spelling back,
  // separators included.
  return PutString(longPath, buffer, size);
}

DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR buffer, DWORD size) {
  return GetShortPathNameA(shortPath, buffer, size);
}
