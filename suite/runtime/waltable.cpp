// Tables of dialog values loaded from the resource library.
#include "suite/runtime/waltable.h"

#include <cstdint>
#include <cstring>

#include "platform/base/byteorder.h"
#include "platform/kernel/globalmem.h"
#include "platform/resource/libloader.h"

namespace {

constexpr int64_t kHeadBytes = 18;
constexpr int64_t kRecordBytes = 18;

}  // namespace

BOOL WalLoadTableResource(HINSTANCE instance, UINT id, HGLOBAL* handle, void** table) {
  if (handle) *handle = nullptr;
  if (table) *table = nullptr;
  if (!handle || !table || id == 0 || id > 0xFFFF) return FALSE;
  HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), RT_RCDATA);
  if (!found) return FALSE;
  DWORD size = SizeofResource(instance, found);
  HGLOBAL loaded = LoadResource(instance, found);
  const uint8_t* bytes = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  if (!bytes || size < 12) return FALSE;
  // The size comes from the table's own words: a last control before the
  // first, or a size past the resource's end, is refused rather than read.
  int64_t first = static_cast<int16_t>(LoadLE16(bytes + 8));
  int64_t last = static_cast<int16_t>(LoadLE16(bytes + 10));
  if (last < first) return FALSE;
  int64_t length = (last - first) * kRecordBytes + kHeadBytes + kRecordBytes;
  if (length > static_cast<int64_t>(size)) return FALSE;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, static_cast<SIZE_T>(length));
  if (!block) return FALSE;
  void* address = GlobalLock(block);
  if (!address) {
    GlobalFree(block);
    return FALSE;
  }
  std::memcpy(address, bytes, static_cast<size_t>(length));
  *handle = block;
  *table = address;
  return TRUE;
}

void WalFreeTable(HGLOBAL handle) {
  if (!handle) return;
  GlobalUnlock(handle);
  GlobalFree(handle);
}
