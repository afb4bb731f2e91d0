// Format detection over any bytes: every table entry's own test, the full
// scan from id 0, and the first-pass cut.  The source is copied into a
// block of exactly its size, so that any read past the length is caught.
// The first byte picks a format id to ask for (the caller's id path).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filters/fltdetect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4 * 1024 * 1024) return 0;
  std::vector<uint8_t> exact(data, data + size);
  const uint8_t* bytes = exact.empty() ? nullptr : exact.data();
  int32_t n = (int32_t)size;
  const FltFormatTest* table = FltFormatTable();
  for (int i = 0; i < kFltFormatTestCount; ++i) table[i].test(bytes ? bytes : (const uint8_t*)"", bytes ? n : 0);
  int32_t id = 0;
  FltDetectFormat(&id, bytes, n);
  if (size > 0) {
    int32_t asked = table[data[0] % kFltFormatTestCount].formatId;
    FltDetectFormat(&asked, bytes, n);
    // A shorter length than the block: tests must stop at the length.
    int32_t cut = n / 2;
    int32_t again = 0;
    FltDetectFormat(&again, bytes, cut);
  }
  return 0;
}
