/*
 * Moves whole files between memory and disk and converts names between the program's code page and
 * the host's UTF-8. Reading checks the type and size before it collects the bytes up to the
 * caller's limit. Saving finds the real target behind a link, fills a new file beside it and
 * renames that over the target as the last step, so a failure before the rename leaves the old
 * content in place.
 */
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
#include <unistd.h>

#include "platform/base/codepage.h"
#include "platform/kernel/fileapi.h"

namespace kernel {

namespace {

// ENOTDIR means that a parent in the path is no folder, which callers are to see as a missing
// path.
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

// One write may take only part of the bytes, so it goes on from where the last one stopped; a call
// interrupted by a signal is repeated.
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
  // Folders, pipes and devices are refused, as their st_size does not tell how much a read would
  // give.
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
      // Saved first, because close may change errno.
      int e = errno;
      ::close(fd);
      bytes->clear();
      return ErrorOfErrno(e);
    }
    if (n == 0) break;
    // Checked again while reading, since the file can grow after fstat.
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

DWORD SaveWholeFile(const std::string& pathGiven, const std::string& bytes) {
  std::string path = pathGiven;
  struct stat st;
  // A rename onto the link itself would replace the link, so the path is first changed to the file
  // it names.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real) {
      path = real;
      std::free(real);
    } else {
      // A link to a file that does not exist yet: make the file it names.
      char target[PATH_MAX];
      // readlink adds no zero, so one byte is kept back for it.
      ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      if (n > 0) {
        target[n] = 0;
        // A relative target counts from the link's folder, not from the current one.
        path = target[0] == '/' ? std::string(target) : FolderOf(path) + "/" + target;
      }
    }
  }
  bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  std::string folder = FolderOf(path);
  std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  std::string temp;
  int fd = -1;
  // O_EXCL never opens a file that is already there. A name taken by a leftover moves on to the
  // next serial number; other errors end the attempts at once.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    char suffix[32];
    static std::atomic<unsigned> serial{0};
    std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", (int)::getpid(), serial.fetch_add(1));
    // In the target's folder, because rename works only within one file system.
    temp = folder + "/." + base + suffix;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return ErrorOfErrno(errno);
  }
  if (fd < 0) return ERROR_ALREADY_EXISTS;
  bool ok = WriteAll(fd, bytes);
  // Kept before fchmod and close can overwrite it.
  int err = errno;
  if (ok && existed) ::fchmod(fd, st.st_mode & 07777);
  // Some file systems report a failed write only at close, so the rename must wait for its answer.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return err == ENOSPC ? (DWORD)ERROR_DISK_FULL : ErrorOfErrno(err);
  }
  return ERROR_SUCCESS;
}

}  // namespace kernel
