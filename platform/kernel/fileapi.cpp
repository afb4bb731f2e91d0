/*
 * Maps the Win32 file calls onto POSIX descriptors and reports failures through SetLastError.
 * CreateFileA opens the file and registers a FileObject that owns the descriptor; the calls on a
 * file handle get back to it through AsFile, and CloseHandle unregisters and deletes it. Names
 * pass through HostPath before they reach the system. Errno has to be turned into a Win32 code
 * before another system call overwrites it. The file position lives in the descriptor, so reads,
 * writes, seeks and SetEndOfFile on one handle share it.
 */
#include "platform/kernel/fileapi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/savefile.h"
#include "platform/kernel/kobject.h"

namespace kernel {

namespace {

// Owns its descriptor: deleting the object closes it, and -1 means none is held.
struct FileObject : KernelObject {
  FileObject() : KernelObject(ObjectKind::File) {}
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
};

FileObject* AsFile(HANDLE h) {
  return static_cast<FileObject*>(LookupObject(h, ObjectKind::File));
}

// Returns false so that a BOOL function can end with it; functions with another failure value call
// it before a comma.
bool Fail(int err) {
  SetLastError(ErrnoToError(err));
  return false;
}

void ToFileTime(const struct timespec& ts, FILETIME* ft) {
  // 100-nanosecond intervals since 1601-01-01.
  uint64_t t = ((uint64_t)ts.tv_sec + 11644473600ull) * 10000000ull + (uint64_t)ts.tv_nsec / 100;
  ft->dwLowDateTime = (DWORD)t;
  ft->dwHighDateTime = (DWORD)(t >> 32);
}

}  // namespace

void NormalisePath(LPCSTR in, char* out, size_t outSize) {
  if (outSize == 0) return;
  std::string s = in ? in : "";
  for (char& c : s)
    if (c == '\\') c = '/';
  // Cut to leave room for the null. An outSize of 0 was turned away above, as outSize - 1 would
  // wrap to a huge value.
  size_t n = s.size() < outSize - 1 ? s.size() : outSize - 1;
  memcpy(out, s.data(), n);
  out[n] = 0;
}

// Several errno values share one code, and those not listed become ERROR_INVALID_FUNCTION, such as
// EXDEV from a rename between file systems.
DWORD ErrnoToError(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: return ERROR_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace kernel

using kernel::AsFile;

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES*, DWORD disposition,
                   DWORD flags, HANDLE) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  int oflags = O_CLOEXEC;
  bool rd = (access & GENERIC_READ) != 0, wr = (access & GENERIC_WRITE) != 0;
  // With neither read nor write access asked for, the file is opened read-only.
  oflags |= (rd && wr) ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    // O_EXCL makes open fail with EEXIST when the name is taken, which becomes
    // ERROR_ALREADY_EXISTS.
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  std::string path = kernel::HostPath(name);
  struct stat st;
  // Linux lets a folder be opened for reading, so folders are turned away here.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Asked before open, since afterwards O_CREAT would have made the file exist in any case.
  bool existed = ::access(path.c_str(), F_OK) == 0;
  // The mode counts only for a file this call creates, and the umask of the process takes bits off
  // it.
  mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int fd = ::open(path.c_str(), oflags, mode);
  if (fd < 0) {
    SetLastError(kernel::ErrnoToError(errno));
    return INVALID_HANDLE_VALUE;
  }
  // The name goes at once: nothing can open the file again, and the data
  // stays until the last descriptor or mapping is gone, however the process
  // ends.
  if (flags & FILE_FLAG_DELETE_ON_CLOSE) ::unlink(path.c_str());
  auto* file = new kernel::FileObject();
  file->fd = fd;
  // As on the platform, opening "always" an existing file reports it.
  SetLastError((existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS))
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return kernel::RegisterObject(file);
}

BOOL ReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read, void*) {
  if (read) *read = 0;
  kernel::FileObject* f = AsFile(h);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD total = 0;
  // A read may return less than asked, so the loop goes on until count is reached or the file
  // ends. The end is no error: 100 bytes asked with 30 left gives TRUE and *read 30, and a further
  // call gives 0, which CopyFileA takes as its end.
  while (total < count) {
    ssize_t n = ::read(f->fd, (char*)buffer + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (read) *read = total;
      return kernel::Fail(errno);
    }
    if (n == 0) break;
    total += (DWORD)n;
  }
  if (read) *read = total;
  return TRUE;
}

BOOL WriteFile(HANDLE h, LPCVOID buffer, DWORD count, LPDWORD written, void*) {
  if (written) *written = 0;
  kernel::FileObject* f = AsFile(h);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD total = 0;
  // Goes on after a partial write or a signal; on failure *written still tells how much got out.
  while (total < count) {
    ssize_t n = ::write(f->fd, (const char*)buffer + total, count - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (written) *written = total;
      return kernel::Fail(errno);
    }
    total += (DWORD)n;
  }
  if (written) *written = total;
  return TRUE;
}

DWORD SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method) {
  kernel::FileObject* f = AsFile(h);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // With a high part the low one is taken as unsigned, or its sign bits would overwrite the high
  // part: high 0 with the low bits 0x80000000 makes +2147483648. Without a high part, distance
  // alone is signed and can go back.
  int64_t d = distanceHigh ? (((int64_t)*distanceHigh << 32) | (uint32_t)distance) : (int64_t)distance;
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = ::lseek(f->fd, 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    if (::fstat(f->fd, &st) != 0) return kernel::Fail(errno), INVALID_SET_FILE_POINTER;
    base = st.st_size;
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t target = base + d;
  // Checked before the seek, so a negative target leaves the position as it was.
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(f->fd, target, SEEK_SET) < 0) return kernel::Fail(errno), INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = (LONG)(target >> 32);
  // The low half of a valid position can equal INVALID_SET_FILE_POINTER (position 0xFFFFFFFF), so
  // a caller needs the cleared error to tell success from failure.
  SetLastError(ERROR_SUCCESS);
  return (DWORD)target;
}

DWORD GetFileSize(HANDLE h, LPDWORD high) {
  kernel::FileObject* f = AsFile(h);
  struct stat st;
  // The test of f comes first, so fstat runs only with a descriptor, and errno is used only after
  // fstat has failed.
  if (!f || ::fstat(f->fd, &st) != 0) {
    SetLastError(f ? kernel::ErrnoToError(errno) : ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  if (high) *high = (DWORD)((uint64_t)st.st_size >> 32);
  return (DWORD)st.st_size;
}

BOOL SetEndOfFile(HANDLE h) {
  kernel::FileObject* f = AsFile(h);
  if (!f) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  // The current position becomes the size: a longer file is cut there, a shorter one grows with
  // zero bytes.
  off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd, pos) != 0) return kernel::Fail(errno);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE h) {
  kernel::FileObject* f = AsFile(h);
  if (!f) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  return ::fsync(f->fd) == 0 ? TRUE : kernel::Fail(errno);
}

BOOL GetFileTime(HANDLE h, FILETIME* created, FILETIME* accessed, FILETIME* written) {
  kernel::FileObject* f = AsFile(h);
  struct stat st;
  if (!f || ::fstat(f->fd, &st) != 0) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (created) kernel::ToFileTime(st.st_ctim, created);
  if (accessed) kernel::ToFileTime(st.st_atim, accessed);
  if (written) kernel::ToFileTime(st.st_mtim, written);
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  // Unregistered before the delete, so that no later lookup finds a deleted object. Objects of
  // other kinds end here too: the virtual destructor does what each needs, such as closing a
  // file's descriptor.
  if (!kernel::UnregisterObject(h)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  delete static_cast<kernel::KernelObject*>(h);
  return TRUE;
}

// The descriptor still belongs to the object: CloseHandle closes it, so the caller must not.
int KernelFileDescriptor(HANDLE h) {
  kernel::FileObject* f = AsFile(h);
  return f ? f->fd : -1;
}

BOOL DeleteFileA(LPCSTR name) {
  std::string path = kernel::HostPath(name);
  struct stat st;
  // lstat looks at a link itself, so a link to a folder is removed like a file.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  return ::unlink(path.c_str()) == 0 ? TRUE : kernel::Fail(errno);
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  std::string src = kernel::HostPath(from), dst = kernel::HostPath(to);
  // A missing source is reported first, before the target is looked at.
  if (::access(src.c_str(), F_OK) != 0) return kernel::Fail(errno);
  if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
    // link + unlink refuses an existing target without a window in which
    // another writer could slip in; directories fall back to a checked rename.
    if (::link(src.c_str(), dst.c_str()) == 0) {
      ::unlink(src.c_str());
      return TRUE;
    }
    if (errno == EEXIST) return SetLastError(ERROR_ALREADY_EXISTS), FALSE;
    // Reached when link failed for another reason, such as a file system without hard links;
    // rename alone would replace an existing file.
    if (::access(dst.c_str(), F_OK) == 0) return SetLastError(ERROR_ALREADY_EXISTS), FALSE;
  }
  return ::rename(src.c_str(), dst.c_str()) == 0 ? TRUE : kernel::Fail(errno);
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, 0); }

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  HANDLE in = CreateFileA(from, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE out = CreateFileA(to, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    CloseHandle(in);
    // CREATE_NEW reports a taken name as ERROR_ALREADY_EXISTS, while a copy reports
    // ERROR_FILE_EXISTS.
    SetLastError(e == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : e);
    return FALSE;
  }
  char buf[65536];
  BOOL ok = TRUE;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(in, buf, sizeof buf, &n, nullptr)) { ok = FALSE; break; }
    if (n == 0) break;
    DWORD w = 0;
    if (!WriteFile(out, buf, n, &w, nullptr)) { ok = FALSE; break; }
  }
  // Taken before the handles are closed, as closing may set an error of its own.
  DWORD e = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  if (ok) SetLastError(ERROR_SUCCESS); else SetLastError(e);
  return ok;
}

DWORD GetFileAttributesA(LPCSTR name) {
  std::string path = kernel::HostPath(name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(kernel::ErrnoToError(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  // Only the owner's write bit counts, whoever runs the program.
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  const char* base = strrchr(path.c_str(), '/');
  base = base ? base + 1 : path.c_str();
  // A leading dot in the last part of the path marks a hidden name; "." and ".." themselves do not
  // count.
  if (base[0] == '.' && base[1] != 0 && strcmp(base, "..") != 0) a |= FILE_ATTRIBUTE_HIDDEN;
  if (a == 0) a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  return a;
}

BOOL CreateDirectoryA(LPCSTR name, SECURITY_ATTRIBUTES*) {
  std::string path = kernel::HostPath(name);
  // Makes one level only; a missing parent gives ENOENT and so ERROR_FILE_NOT_FOUND.
  return ::mkdir(path.c_str(), 0777) == 0 ? TRUE : kernel::Fail(errno);
}

BOOL RemoveDirectoryA(LPCSTR name) {
  std::string path = kernel::HostPath(name);
  return ::rmdir(path.c_str()) == 0 ? TRUE : kernel::Fail(errno);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  char tmp[4096];
  if (!::getcwd(tmp, sizeof tmp)) return kernel::Fail(errno), 0;
  std::string cwd;
  if (!kernel::ProgramPath(tmp, &cwd)) return SetLastError(ERROR_INVALID_NAME), 0;
  DWORD len = (DWORD)cwd.size();
  // The size needed counts the null, the length copied does not: a path of 4 characters returns 5
  // for a size of 4, but is copied and returns 4 for a size of 5.
  if (buffer == nullptr || size <= len) return len + 1;
  memcpy(buffer, cwd.c_str(), len + 1);
  return len;
}

BOOL SetCurrentDirectoryA(LPCSTR name) {
  std::string path = kernel::HostPath(name);
  // The current folder belongs to the process, so relative names in other threads follow it too.
  return ::chdir(path.c_str()) == 0 ? TRUE : kernel::Fail(errno);
}
