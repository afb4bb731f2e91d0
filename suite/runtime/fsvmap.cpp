// File mappings of the filter file services, over mmap.  A mapping holds
// its own duplicate of the file's descriptor, so it outlives the id it was
// made from, and its views outlive the mapping, as on the platform.
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "suite/runtime/filesvc.h"
#include "suite/runtime/fsvstate.h"

#ifndef ERROR_FILE_INVALID
#define ERROR_FILE_INVALID 1006L
#endif

namespace {

// The handle a caller holds is the address of this record, and it is valid only while that address
// is in Tables::mappings.
struct Mapping {
  int fd;
  bool writable;
  bool copy;  // PAGE_WRITECOPY: changes stay private
  ULONGLONG size;
};

// One lock guards both tables. Views are ordered by start address so that FsvFlushView can find
// the view an inner address lies in.
struct Tables {
  std::mutex lock;
  std::set<Mapping*> mappings;
  std::map<const char*, size_t> views;  // address -> length
};

Tables& T() {
  static Tables t;
  return t;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

HANDLE FsvCreateMapping(DWORD id, SECURITY_ATTRIBUTES*, DWORD protection, DWORD maxSizeHigh, DWORD maxSizeLow,
                        LPCSTR) {
  HANDLE file = nullptr;
  if (!fsv::MappableHandle(id, &file)) return nullptr;
  // Write-copy counts as writable so that FsvMapView grants it FILE_MAP_COPY; the copy flag then
  // makes it refuse FILE_MAP_WRITE.
  bool writable = protection == PAGE_READWRITE || protection == PAGE_WRITECOPY;
  if (protection != PAGE_READONLY && !writable) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  int fd = KernelFileDescriptor(file);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return Fail(ERROR_INVALID_HANDLE), nullptr;
  ULONGLONG size = (ULONGLONG)maxSizeHigh << 32 | maxSizeLow;
  ULONGLONG have = (ULONGLONG)st.st_size;
  if (size == 0) size = have;
  // A size of 0 was just replaced by the file's size, so this catches the empty file, which mmap
  // cannot map.
  if (size == 0) return Fail(ERROR_FILE_INVALID), nullptr;
  if (size > have) {
    // A read-write mapping larger than the file grows the file to its size.
    if (protection != PAGE_READWRITE) return Fail(ERROR_ACCESS_DENIED), nullptr;
    if (::ftruncate(fd, (off_t)size) != 0) return Fail(kernel::ErrnoToError(errno)), nullptr;
  }
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return Fail(kernel::ErrnoToError(errno)), nullptr;
  auto* m = new Mapping{copy, writable, protection == PAGE_WRITECOPY, size};
  std::lock_guard<std::mutex> guard(T().lock);
  T().mappings.insert(m);
  // Clears an older error of the thread, so that it is not taken for the outcome of this call.
  SetLastError(ERROR_SUCCESS);
  return m;
}

LPVOID FsvMapView(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  std::lock_guard<std::mutex> guard(T().lock);
  auto* m = static_cast<Mapping*>(mapping);
  // Only the pointer value is looked up, so an unknown handle fails here before m is read.
  if (T().mappings.count(m) == 0) return Fail(ERROR_INVALID_HANDLE), nullptr;
  ULONGLONG offset = (ULONGLONG)offsetHigh << 32 | offsetLow;
  long page = ::sysconf(_SC_PAGESIZE);
  // An offset below the size keeps m->size - offset at 1 or more, so the subtractions that follow
  // cannot wrap. With size 10000 and offset 8192, a request for 0 bytes becomes 1808 and one for
  // 2000 is refused.
  if (page <= 0 || offset % (ULONGLONG)page != 0 || offset >= m->size) return Fail(ERROR_INVALID_PARAMETER), nullptr;
  if (bytes == 0) bytes = (SIZE_T)(m->size - offset);
  if (bytes > m->size - offset) return Fail(ERROR_ACCESS_DENIED), nullptr;
  bool write = (access & FILE_MAP_WRITE) != 0;
  // Write wins when both bits are set, as they are in FILE_MAP_ALL_ACCESS.
  bool copy = (access & FILE_MAP_COPY) != 0 && !write;
  if ((write && (!m->writable || m->copy)) || (copy && !m->writable)) return Fail(ERROR_ACCESS_DENIED), nullptr;
  int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
  int flags = (copy || m->copy) ? MAP_PRIVATE : MAP_SHARED;
  void* p = ::mmap(nullptr, bytes, prot, flags, m->fd, (off_t)offset);
  if (p == MAP_FAILED) return Fail(kernel::ErrnoToError(errno)), nullptr;
  T().views[static_cast<const char*>(p)] = bytes;
  return p;
}

BOOL FsvUnmapView(LPCVOID address) {
  std::lock_guard<std::mutex> guard(T().lock);
  auto it = T().views.find(static_cast<const char*>(address));
  if (it == T().views.end()) return Fail(ERROR_INVALID_PARAMETER);
  ::munmap(const_cast<char*>(it->first), it->second);
  T().views.erase(it);
  return TRUE;
}

BOOL FsvFlushView(LPCVOID address, SIZE_T bytes) {
  std::lock_guard<std::mutex> guard(T().lock);
  auto* p = static_cast<const char*>(address);
  // The view that holds the address: the last one starting at or before it.
  auto it = T().views.upper_bound(p);
  if (it == T().views.begin()) return Fail(ERROR_INVALID_PARAMETER);
  --it;
  size_t into = (size_t)(p - it->first);
  // The nearest earlier view may end before the address, which then belongs to no view.
  if (into >= it->second) return Fail(ERROR_INVALID_PARAMETER);
  if (bytes == 0 || bytes > it->second - into) bytes = it->second - into;
  long page = ::sysconf(_SC_PAGESIZE);
  // msync wants a page-aligned start, and views start on a page. With 4096-byte pages and into =
  // 5000, lead is 904, so the sync starts at 4096 and is 904 bytes longer.
  size_t lead = into % (size_t)page;
  if (::msync(const_cast<char*>(p - lead), bytes + lead, MS_SYNC) != 0) return Fail(kernel::ErrnoToError(errno));
  return TRUE;
}

BOOL FsvCloseMapping(HANDLE mapping) {
  std::lock_guard<std::mutex> guard(T().lock);
  auto* m = static_cast<Mapping*>(mapping);
  // Erasing by pointer value tests the handle before it is read. Closing the descriptor afterwards
  // leaves the views usable, because mmap keeps its own hold on the file.
  if (T().mappings.erase(m) == 0) return Fail(ERROR_INVALID_HANDLE);
  ::close(m->fd);
  delete m;
  return TRUE;
}
