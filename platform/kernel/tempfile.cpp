/*
 * Supplies the temporary folder and unique file names within a folder. GetTempPathA finds or makes
 * a folder private to the effective user and returns it in the program's form. GetTempFileNameA
 * works on whatever folder it is given and either just formats a name from the caller's number or
 * creates an empty file to claim one.
 */
#include "platform/kernel/tempfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"

namespace {

// A folder we may keep private files in: a real folder, ours, closed to
// others.  One of ours that is open to others is closed.
bool UsableFolder(const std::string& path) {
  // lstat does not follow links, so a link placed under the name is refused even when it leads to
  // a folder of ours.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// The private temporary folder, made when missing; empty when none can be had.
std::string PrivateTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  for (char& c : base)
    if (c == '\\') c = '/';
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string stem = base + "/kinra3d-" + std::to_string((unsigned)::geteuid());
  for (int i = 0; i < 10; ++i) {
    std::string path = i == 0 ? stem : stem + "." + std::to_string(i);
    // An existing folder is as welcome as a new one, but both must pass UsableFolder. One that
    // fails it moves the search on to the next name, ".1" up to ".9", while any other mkdir error
    // ends it at once.
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
      if (UsableFolder(path)) return path + "/";
    } else {
      SetLastError(kernel::ErrnoToError(errno));
      return std::string();
    }
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return std::string();
}

}  // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string path;
  const std::string host = PrivateTempFolder();
  if (host.empty()) return 0;
  if (!kernel::ProgramPath(host.c_str(), &path)) return SetLastError(ERROR_PATH_NOT_FOUND), 0;
  if (buffer == nullptr || size <= path.size()) return (DWORD)path.size() + 1;
  memcpy(buffer, path.c_str(), path.size() + 1);
  return (DWORD)path.size();
}

UINT GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR buffer) {
  if (folder == nullptr || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string dir = folder;
  for (char& c : dir)
    if (c == '\\') c = '/';
  // At most 13 more bytes follow: a '/', 3 of prefix, 4 hex digits, ".TMP" and the zero.
  if (dir.size() > MAX_PATH - 14) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
  auto build = [&](UINT number) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", number);
    return dir + pre + hex + ".TMP";
  };
  // Only 16 bits count, so 0x12345 becomes 0x2345, and 0x10000 becomes 0 and asks for a free name.
  unique &= 0xFFFF;
  if (unique != 0) {
    // A number given by the caller only forms the name; no file is created or looked for.
    std::string name = build(unique);
    memcpy(buffer, name.c_str(), name.size() + 1);
    return unique;
  }
  // Start from the clock and count up, skipping 0, until a name is free.
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  UINT start = (UINT)((ts.tv_nsec / 1000 + ts.tv_sec * 7 + ::getpid()) & 0xFFFF);
  if (start == 0) start = 1;
  UINT number = start;
  for (int tries = 0; tries < 0xFFFF; ++tries) {
    std::string name = build(number);
    // O_EXCL makes the test and the creation one step, so two processes cannot both claim a name.
    // The empty file stays behind to hold it.
    int fd = ::open(kernel::HostPath(name.c_str()).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      memcpy(buffer, name.c_str(), name.size() + 1);
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    if (errno != EEXIST) {
      SetLastError(errno == ENOENT ? (DWORD)ERROR_DIRECTORY : kernel::ErrnoToError(errno));
      return 0;
    }
    // Wraps past 0, so the 0xFFFF tries visit each number from 1 to 0xFFFF once.
    number = number == 0xFFFF ? 1 : number + 1;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
