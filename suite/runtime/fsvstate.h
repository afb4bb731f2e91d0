// The record behind a file id of the filter file services, shared by
// filesvc.cpp and fsvmap.cpp.  Not for use outside those files.
#pragma once

#include <string>

#include "platform/base/windef.h"
#include "platform/mmio/mmio.h"

namespace fsv {

struct Record {
  WORD kind = 0;
  DWORD refs = 1;
  DWORD user = 0;
  char label[20] = {};
  // Kinds 1 and 2: the file's own handle; kind 3: the caller's.
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string path;  // kinds 1 and 2
  HMMIO stream = nullptr;  // kind 4
  BYTE* block = nullptr;   // kind 5
  DWORD blockSize = 0;
  // Kind 6: the id of the file that holds the window (on which the window
  // holds a reference), its base offset and length.
  DWORD holder = 0;
  ULONGLONG base = 0;
  ULONGLONG length = 0;
  ULONGLONG pos = 0;  // kinds 5 and 6
};

// The handle of a kind 1, 2 or 3 id, for a mapping; false with the last
// error 6 (no such id) or 87 (another kind).
bool MappableHandle(DWORD id, HANDLE* file);

}  // namespace fsv
