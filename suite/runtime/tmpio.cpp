// The temporary-file manager's I/O procedures: the file procedure of the
// inner, unbuffered streams over the files themselves, and "HTMP" of the
// outer, buffered streams that callers get, which serves views and moves a
// temporary file to another folder when its disk fills up during a write.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "suite/runtime/memfile.h"
#include "suite/runtime/tmpstate.h"

namespace tmp {

namespace {

// The file procedure keeps the descriptor + 1 in adwInfo[0] (0: none) and a
// copy of the path in adwInfo[2]; adwInfo[1] holds the open options.
constexpr DWORD_PTR kOptNoFollow = 1;

int Fd(const MMIOINFO* info) { return (int)info->adwInfo[0] - 1; }
LPCSTR PathOf(const MMIOINFO* info) { return reinterpret_cast<LPCSTR>(info->adwInfo[2]); }

bool DiskFull(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

LRESULT FileProc(LPSTR lpinfo, UINT msg, LPARAM a, LPARAM b) {
  auto* info = reinterpret_cast<MMIOINFO*>(lpinfo);
  switch (msg) {
    case MMIOM_OPEN: {
      auto name = reinterpret_cast<LPCSTR>(a);
      if (name == nullptr || *name == 0) return MMIOERR_CANNOTOPEN;
      char path[MAX_PATH + 1];
      kernel::NormalisePath(name, path, sizeof path);
      int flags = O_CLOEXEC;
      switch (info->dwFlags & MMIO_RWMODE) {
        case MMIO_WRITE: flags |= O_WRONLY; break;
        case MMIO_READWRITE: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
      }
      if (info->dwFlags & MMIO_CREATE) flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
      if (info->adwInfo[1] & kOptNoFollow) flags |= O_NOFOLLOW;
      // Opened without waiting, so that a registered name that turns out to
      // be a pipe is refused instead of blocking; only plain files are used.
      int fd = ::open(kernel::HostPath(path).c_str(), flags | O_NONBLOCK, 0600);
      if (fd < 0) return errno == EEXIST ? kErrExists : MMIOERR_CANNOTOPEN;
      struct stat st;
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
          ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return MMIOERR_CANNOTOPEN;
      }
      char* copy = strdup(path);
      if (copy == nullptr) {
        ::close(fd);
        return MMIOERR_OUTOFMEMORY;
      }
      info->adwInfo[0] = (DWORD_PTR)fd + 1;
      info->adwInfo[2] = reinterpret_cast<DWORD_PTR>(copy);
      info->lDiskOffset = 0;
      return 0;
    }
    case MMIOM_CLOSE: {
      int fd = Fd(info);
      free(reinterpret_cast<char*>(info->adwInfo[2]));
      info->adwInfo[0] = info->adwInfo[2] = 0;
      return fd >= 0 && ::close(fd) == 0 ? 0 : MMIOERR_CANNOTCLOSE;
    }
    case MMIOM_READ: {
      if (b < 0) return -1;
      auto* buf = reinterpret_cast<char*>(a);
      LONG total = 0;
      while (total < (LONG)b) {
        ssize_t n = ::read(Fd(info), buf + total, (size_t)(b - total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return total > 0 ? total : -1;
        if (n == 0) break;
        total += (LONG)n;
      }
      info->lDiskOffset += total;
      return total;
    }
    case MMIOM_WRITE:
    case MMIOM_WRITEFLUSH: {
      if (b < 0) return -1;
      LONG want = (LONG)b;
      const TmpTestHooks& hooks = S().hooks;
      if (hooks.writeLimit) want = std::clamp(hooks.writeLimit(PathOf(info), want), (LONG)0, want);
      auto* buf = reinterpret_cast<const char*>(a);
      LONG total = 0;
      while (total < want) {
        ssize_t n = ::write(Fd(info), buf + total, (size_t)(want - total));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          // A full disk gives the short count, so that the caller can move
          // the file; other failures are errors.
          if (!DiskFull(errno) && total == 0) return -1;
          break;
        }
        total += (LONG)n;
      }
      info->lDiskOffset += total;
      return total;
    }
    case MMIOM_SEEK: {
      int whence = b == SEEK_CUR ? SEEK_CUR : b == SEEK_END ? SEEK_END : SEEK_SET;
      if (b != SEEK_SET && b != SEEK_CUR && b != SEEK_END) return -1;
      off_t pos = ::lseek(Fd(info), (off_t)a, whence);
      if (pos < 0 || pos > LONG_MAX) return -1;
      info->lDiskOffset = (LONG)pos;
      return (LRESULT)pos;
    }
    default:
      return 0;
  }
}

// The descriptor behind an inner stream of the file procedure, or -1.
int InnerFd(HMMIO inner) {
  MMIOINFO info{};
  if (inner == nullptr || mmioGetInfo(inner, &info, 0) != 0 || info.pIOProc != FileProc) return -1;
  return Fd(&info);
}

bool SameFile(int fd, const std::string& path) {
  struct stat a, b;
  return fd >= 0 && ::fstat(fd, &a) == 0 && ::lstat(kernel::HostPath(path.c_str()).c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// A write to a temporary file came up short (its disk is full): puts the
// file in a file of the same name in the first other folder that has room
// for all of it, writes the rest there and makes that the stream's file.
// Returns the total count written (the partial count when it stayed).
LONG MoveOnFull(MMIOINFO* info, const char* buf, LONG count, LONG written) {
  Guard guard;
  State& s = S();
  auto* inner = reinterpret_cast<HMMIO>(info->adwInfo[1]);
  BYTE kind = (BYTE)(info->adwInfo[0] >> 16);
  BYTE view = (BYTE)(info->adwInfo[0] >> 24);
  // Only the stream of the file's own entry moves it; a view would leave the
  // entry naming the old folder.
  if (s.users <= 0 || kind != TMP_KIND_FILE || view) return written;
  LONG end = mmioSeek(inner, 0, SEEK_END);
  if (end < 0) return written;
  LONG remaining = count - written;
  LONG writeAt = info->lDiskOffset + written;
  int64_t needed = std::max<int64_t>(end, (int64_t)info->lDiskOffset + count);
  if (needed > UINT32_MAX) return written;

  int index = Find((TmpId)(info->adwInfo[0] & 0xFFFF));
  if (index < 0) return written;
  Entry entry;
  {
    TableLock t;
    entry = t.e[index];
  }
  if (entry.kind != TMP_KIND_FILE || entry.view || entry.detached || entry.folder >= s.folders.size()) return written;
  std::string oldPath = FilePath(entry.folder, (DWORD)entry.data);
  // The entry must still stand for this stream's file: after a free while
  // the stream stayed open, its id and name may belong to a new file.
  if (!SameFile(InnerFd(inner), oldPath)) return written;

  for (DWORD f = 0; f < s.folders.size(); ++f) {
    if (f == entry.folder || s.folders[f].path.empty()) continue;
    DWORD room = FreeBytes(s.folders[f].path);
    if (room == 0 || room < (uint64_t)needed) continue;
    std::string path = FilePath(f, (DWORD)entry.data);
    bool exists = false;
    HMMIO moved = OpenInner(path.c_str(), MMIO_CREATE | MMIO_READWRITE, true, &exists);
    if (moved == nullptr) continue;  // a name taken there: the next folder
    bool ok = end == 0 || MmioCopyAll(moved, inner);
    ok = ok && mmioSeek(moved, writeAt, SEEK_SET) == writeAt && mmioWrite(moved, buf + written, remaining) == remaining;
    if (!ok) {
      mmioClose(moved, 0);
      ::unlink(kernel::HostPath(path.c_str()).c_str());
      continue;
    }
    // The new file holds everything now, so the stream and the entry go
    // with it even when the old file cannot be deleted (it is then left
    // for a later clean-up).
    mmioClose(inner, 0);
    ::unlink(kernel::HostPath(oldPath.c_str()).c_str());
    info->adwInfo[1] = reinterpret_cast<DWORD_PTR>(moved);
    TableLock t;
    for (DWORD i = 0; i < s.count; ++i) {
      Entry& e = t.e[i];
      bool same = e.kind == TMP_KIND_FILE && e.data == entry.data && e.folder == entry.folder;
      if (e.id == entry.id || (same && e.view)) e.folder = f;  // its views show the moved file
    }
    return count;
  }
  return written;
}

HMMIO Inner(const MMIOINFO* info) { return reinterpret_cast<HMMIO>(info->adwInfo[1]); }

}  // namespace

HMMIO OpenInner(LPCSTR path, DWORD flags, bool nofollow, bool* exists) {
  MMIOINFO info{};
  info.pIOProc = FileProc;
  info.adwInfo[1] = nofollow ? kOptNoFollow : 0;
  HMMIO h = mmioOpenA(path, &info, flags & ~(DWORD)MMIO_ALLOCBUF);
  if (exists) *exists = h == nullptr && info.wErrorRet == kErrExists;
  return h;
}

LRESULT HtmpProc(LPSTR lpinfo, UINT msg, LPARAM a, LPARAM b) {
  auto* info = reinterpret_cast<MMIOINFO*>(lpinfo);
  BYTE kind = (BYTE)(info->adwInfo[0] >> 16);
  bool view = ((info->adwInfo[0] >> 24) & 0xFF) != 0;
  int64_t base = (int64_t)info->adwInfo[2];
  int64_t limit = base + (int64_t)info->dwReserved1;
  switch (msg) {
    case MMIOM_OPEN: {
      if (kind == TMP_KIND_STREAM) return 0;
      bool exists = false;
      HMMIO inner = OpenInner(reinterpret_cast<LPCSTR>(a), info->dwFlags, kind == TMP_KIND_FILE, &exists);
      if (inner == nullptr) return exists ? kErrExists : MMIOERR_CANNOTOPEN;
      info->adwInfo[1] = reinterpret_cast<DWORD_PTR>(inner);
      return 0;
    }
    case MMIOM_CLOSE:
      if (kind == TMP_KIND_STREAM) return 0;
      return mmioClose(Inner(info), 0);
    case MMIOM_READ: {
      LONG n = (LONG)b;
      if (mmioSeek(Inner(info), info->lDiskOffset, SEEK_SET) != info->lDiskOffset) return -1;
      if (view) n = info->lDiskOffset >= limit ? 0 : (LONG)std::min<int64_t>(n, limit - info->lDiskOffset);
      LONG r = mmioRead(Inner(info), reinterpret_cast<HPSTR>(a), n);
      if (r != -1) info->lDiskOffset += r;
      return r;
    }
    case MMIOM_WRITE:
    case MMIOM_WRITEFLUSH: {
      LONG n = (LONG)b;
      auto* buf = reinterpret_cast<const char*>(a);
      if (mmioSeek(Inner(info), info->lDiskOffset, SEEK_SET) != info->lDiskOffset) return -1;
      LONG r = mmioWrite(Inner(info), buf, n);
      if (r == -1) return -1;
      if (r < n) r = MoveOnFull(info, buf, n, r);
      info->lDiskOffset += r;
      return r;
    }
    case MMIOM_SEEK: {
      if (!view) {
        LONG r = mmioSeek(Inner(info), (LONG)a, (int)b);
        if (r != -1) info->lDiskOffset = r;
        return r;
      }
      int64_t target;
      if (b == SEEK_SET) target = base + (LONG)a;
      else if (b == SEEK_CUR) target = (int64_t)info->lDiskOffset + (LONG)a;
      else if (b == SEEK_END) target = limit + (LONG)a;
      else return -1;
      if (target < base || target > LONG_MAX) return -1;
      info->lDiskOffset = (LONG)target;
      return (LRESULT)(target - base);
    }
    case MMIOM_RENAME:
      return mmioRenameA(reinterpret_cast<LPCSTR>(a), reinterpret_cast<LPCSTR>(b), nullptr, 0);
    default:
      return 0;
  }
}

}  // namespace tmp
