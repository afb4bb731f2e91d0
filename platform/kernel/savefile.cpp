#include "platform/kernel/savefile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <dirent.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"

namespace kernel {

namespace {

DWORD ErrorOfErrno(int err) {
  if (err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  return ErrnoToError(err);
}

// The folder part of a path ("." when it has none) and its name.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += (size_t)n;
  }
  return true;
}

}  // namespace

std::string HostPath(LPCSTR name) {
  std::string out = name ? CodePageToUtf8(name, std::strlen(name)) : std::string();
  // No byte of a longer character is a '\', so each one found is the program's.
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool ProgramPath(const char* host, std::string* out) {
  // A '\' of the host's name would read as a separator; a trail byte 0x5C
  // of a double-byte character is none, so the host's text is looked at.
  if (host && std::strchr(host, '\\')) return out->clear(), false;
  if (!CodePageFromUtf8(host ? host : "", host ? std::strlen(host) : 0, out)) return false;
  return true;
}

DWORD ReadWholeFileBytes(LPCSTR name, size_t limit, std::vector<uint8_t>* bytes) {
  bytes->clear();
  std::string read;
  const DWORD error = ReadWholeFile(HostPath(name), limit, &read);
  if (error == ERROR_SUCCESS) bytes->assign(read.begin(), read.end());
  return error;
}

DWORD ReadWholeFile(const std::string& path, size_t limit, std::string* bytes) {
  bytes->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorOfErrno(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ERROR_ACCESS_DENIED;
  }
  if ((uint64_t)st.st_size > limit) {
    ::close(fd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  bytes->reserve((size_t)st.st_size);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      bytes->clear();
      return ErrorOfErrno(e);
    }
    if (n == 0) break;
    if (bytes->size() + (size_t)n > limit) {
      ::close(fd);
      bytes->clear();
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    bytes->append(buf, (size_t)n);
  }
  ::close(fd);
  return ERROR_SUCCESS;
}

namespace {

// A symbolic link resolved to the file it names (made when it does not
// exist yet); any other path as it is.
std::string Resolved(const std::string& given) {
  std::string path = given;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real) {
      path = real;
      std::free(real);
    } else {
      // A link to a file that does not exist yet: make the file it names.
      char target[PATH_MAX];
      ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      if (n > 0) {
        target[n] = 0;
        path = target[0] == '/' ? std::string(target) : FolderOf(path) + "/" + target;
      }
    }
  }
  return path;
}

// The temps being written by this process, each with the descriptor that
// holds its lock.
std::mutex gTempsLock;
std::map<std::string, int>& Temps() {
  static std::map<std::string, int> temps;
  return temps;
}

void Unmark(const std::string& temp) {
  std::lock_guard<std::mutex> hold(gTempsLock);
  auto it = Temps().find(temp);
  if (it == Temps().end()) return;
  ::close(it->second);
  Temps().erase(it);
}

// Gives a finished new file the old one's permissions and owners.
void TakeOver(int fd, bool existed, const struct stat& old) {
  if (!existed) {
    ::fchmod(fd, 0666 & ~CurrentUmask());
    return;
  }
  mode_t mode = old.st_mode & 07777;
  struct stat now;
  if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
    // The owner only an administrator may give; the group any member of it.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, (uid_t)-1, old.st_gid) != 0) mode &= ~(mode_t)070;
    if (::fstat(fd, &now) == 0 && now.st_gid != old.st_gid) mode &= ~(mode_t)070;
  }
  // A set-id bit is not carried to a file another user may own now.
  if (::fstat(fd, &now) == 0 && now.st_uid != old.st_uid) mode &= ~(mode_t)06000;
  ::fchmod(fd, mode);
}

}  // namespace

unsigned CurrentUmask() {
  // The status file tells it without the race of setting it and back.
  std::string status;
  if (ReadWholeFile("/proc/self/status", 1 << 16, &status) == ERROR_SUCCESS) {
    size_t at = status.find("\nUmask:");
    if (at != std::string::npos) return (unsigned)std::strtoul(status.c_str() + at + 7, nullptr, 8) & 0777;
  }
  mode_t mask = ::umask(022);
  ::umask(mask);
  return (unsigned)mask;
}

DWORD CheckReplaceable(const std::string& given) {
  const std::string path = Resolved(given);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return ERROR_SUCCESS;
  if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  if ((st.st_mode & 0222) == 0) return ERROR_WRITE_PROTECT;
  if (::access(path.c_str(), W_OK) != 0) return errno == EROFS || errno == EACCES ? ERROR_WRITE_PROTECT : ErrorOfErrno(errno);
  return ERROR_SUCCESS;
}

DWORD BeginReplace(const std::string& path, const std::string& temp) {
  const DWORD refused = CheckReplaceable(path);
  if (refused != ERROR_SUCCESS) return refused;
  Unmark(temp);
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return ErrorOfErrno(errno);
  ::flock(fd, LOCK_EX | LOCK_NB);
  std::lock_guard<std::mutex> hold(gTempsLock);
  Temps()[temp] = fd;
  return ERROR_SUCCESS;
}

DWORD FinishReplace(const std::string& temp, const std::string& given) {
  const std::string path = Resolved(given);
  DWORD refused = CheckReplaceable(path);
  struct stat old;
  const bool existed = refused == ERROR_SUCCESS && ::stat(path.c_str(), &old) == 0;
  int fd = refused == ERROR_SUCCESS ? ::open(temp.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (refused == ERROR_SUCCESS && fd < 0) refused = ErrorOfErrno(errno);
  if (fd >= 0) {
    TakeOver(fd, existed, old);
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) refused = ErrorOfErrno(errno);
  }
  Unmark(temp);
  if (refused != ERROR_SUCCESS) ::unlink(temp.c_str());
  return refused;
}

void AbandonReplace(const std::string& temp) {
  Unmark(temp);
  ::unlink(temp.c_str());
}

int RemoveStaleTemps(const std::string& folder, const std::string& suffix) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir || suffix.empty()) {
    if (dir) ::closedir(dir);
    return 0;
  }
  std::vector<std::string> found;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back((folder.empty() ? std::string(".") : folder) + "/" + name);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& path : found) {
    {
      std::lock_guard<std::mutex> hold(gTempsLock);
      if (Temps().count(path)) continue;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat held, named;
    // A temp another program is writing holds its lock; one whose writer
    // was killed holds none.
    const bool stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
                       ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
                       named.st_dev == held.st_dev;
    if (stale && ::unlink(path.c_str()) == 0) ++removed;
    ::close(fd);
  }
  return removed;
}

DWORD SaveWholeFile(const std::string& pathGiven, const std::string& bytes) {
  const std::string path = Resolved(pathGiven);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  const DWORD refused = CheckReplaceable(path);
  if (refused != ERROR_SUCCESS) return refused;
  std::string folder = FolderOf(path);
  std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[32];
    static std::atomic<unsigned> serial{0};
    std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", (int)::getpid(), serial.fetch_add(1));
    temp = folder + "/." + base + suffix;
    // Private while it is written; FinishReplace gives it its modes.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return ErrorOfErrno(errno);
  }
  if (fd < 0) return ERROR_ALREADY_EXISTS;
  bool ok = WriteAll(fd, bytes);
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return err == ENOSPC ? (DWORD)ERROR_DISK_FULL : ErrorOfErrno(err);
  }
  return FinishReplace(temp, path);
}

}  // namespace kernel

namespace {
BOOL Answer(DWORD error) {
  SetLastError(error);
  return error == ERROR_SUCCESS ? TRUE : FALSE;
}
}  // namespace

BOOL CheckReplaceableA(LPCSTR path) { return Answer(kernel::CheckReplaceable(kernel::HostPath(path))); }
BOOL BeginReplaceA(LPCSTR path, LPCSTR temp) {
  return Answer(kernel::BeginReplace(kernel::HostPath(path), kernel::HostPath(temp)));
}
BOOL FinishReplaceA(LPCSTR temp, LPCSTR path) {
  return Answer(kernel::FinishReplace(kernel::HostPath(temp), kernel::HostPath(path)));
}
void AbandonReplaceA(LPCSTR temp) { kernel::AbandonReplace(kernel::HostPath(temp)); }
