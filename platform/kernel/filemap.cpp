/*
 * Turns files into memory views over mmap: CreateFileMappingA checks a file handle and fixes the
 * size and protection, MapViewOfFile maps page-aligned windows of that mapping, and
 * UnmapViewOfFile removes one. Mappings are kernel objects looked up by handle. Views are not tied
 * to them: a process-wide map from base address to length, under one mutex, is what
 * UnmapViewOfFile works from, so a view can outlast its mapping object.
 */
#include "platform/kernel/filemap.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/kobject.h"

#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487L
#endif

namespace kernel {
namespace {

// A mapping keeps a descriptor of its own: closing the file handle first
// (as callers do) leaves the mapping and its views usable.
struct MappingObject : KernelObject {
  MappingObject() : KernelObject(ObjectKind::Mapping) {}
  ~MappingObject() override {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  bool writable = false;
  uint64_t size = 0;
};

// Live views by base address, with their lengths for munmap.
std::mutex& ViewLock() {
  static std::mutex m;
  return m;
}
std::map<const void*, size_t>& Views() {
  static std::map<const void*, size_t> views;
  return views;
}

}  // namespace
}  // namespace kernel

HANDLE CreateFileMappingA(HANDLE file, SECURITY_ATTRIBUTES*, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR) {
  int fd = KernelFileDescriptor(file);
  if (fd < 0) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  if (protect != PAGE_READONLY && protect != PAGE_READWRITE)
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0) return SetLastError(kernel::ErrnoToError(errno)), nullptr;
  // The two halves make one 64-bit size: high 1 and low 0 ask for 4 GiB.
  uint64_t size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  uint64_t current = static_cast<uint64_t>(st.st_size);
  if (size == 0) {
    if (current == 0) return SetLastError(ERROR_FILE_INVALID), nullptr;
    size = current;
  } else if (size > current) {
    if (protect != PAGE_READWRITE) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
    // Pages past the end of a file raise SIGBUS when touched, so the file is grown to the full
    // mapping size before any view exists.
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
      return SetLastError(kernel::ErrnoToError(errno)), nullptr;
  }
  // Close-on-exec keeps the duplicate from leaking into programs started later.
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return SetLastError(kernel::ErrnoToError(errno)), nullptr;
  auto* mapping = new kernel::MappingObject();
  mapping->fd = own;
  mapping->writable = protect == PAGE_READWRITE;
  mapping->size = size;
  SetLastError(ERROR_SUCCESS);
  return kernel::RegisterObject(mapping);
}

LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                     SIZE_T bytes) {
  auto* mapping =
      static_cast<kernel::MappingObject*>(kernel::LookupObject(handle, kernel::ObjectKind::Mapping));
  if (!mapping) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  bool write = (access & FILE_MAP_WRITE) != 0;
  if (write && !mapping->writable) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  long page = ::sysconf(_SC_PAGESIZE);
  // With 4096-byte pages offset 8192 passes and 100 is refused. An offset equal to the size is
  // refused too, so the subtraction below leaves at least 1.
  if (offset % static_cast<uint64_t>(page) != 0 || offset >= mapping->size)
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (bytes == 0) bytes = static_cast<SIZE_T>(mapping->size - offset);
  // Compared by subtraction, since offset + bytes could wrap round.
  if (bytes > mapping->size - offset) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // A copy-on-write view writes to private pages.
  bool copy = (access & FILE_MAP_COPY) != 0 && !write;
  // The write bit wins over the copy bit: FILE_MAP_ALL_ACCESS holds both and gives a shared view.
  // A copy view is allowed on a read-only mapping because its writes never reach the file.
  int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
  void* base = ::mmap(nullptr, bytes, prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->fd,
                      static_cast<off_t>(offset));
  if (base == MAP_FAILED) return SetLastError(kernel::ErrnoToError(errno)), nullptr;
  std::lock_guard<std::mutex> lock(kernel::ViewLock());
  kernel::Views()[base] = bytes;
  return base;
}

BOOL UnmapViewOfFile(LPCVOID base) {
  size_t bytes = 0;
  {
    std::lock_guard<std::mutex> lock(kernel::ViewLock());
    auto it = kernel::Views().find(base);
    if (it == kernel::Views().end()) return SetLastError(ERROR_INVALID_ADDRESS), FALSE;
    bytes = it->second;
    // The entry must go before munmap: once the range is free, another thread's mmap may get the
    // same address, and erasing afterwards would drop that new view's entry.
    kernel::Views().erase(it);
  }
  ::munmap(const_cast<void*>(base), bytes);
  return TRUE;
}
