// Stored map channels: any bytes are either refused (too short) or read
// into a channel that writes back to bytes which read and write again to
// the same bytes; the placement matrices are computed from whatever floats
// the record holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/surfevalchan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  MapChannelRecord first;
  const EngStatus st = RndReadMapChannel(data, (int32_t)size, &first);
  if (size < (size_t)kMapChannelStoredSize) {
    if (st != 0x10000) std::abort();
    return 0;
  }
  if (st != kEngOK) std::abort();
  uint8_t once[kMapChannelStoredSize], twice[kMapChannelStoredSize];
  RndWriteMapChannel(&first, once);
  MapChannelRecord second;
  if (RndReadMapChannel(once, kMapChannelStoredSize, &second) != kEngOK) std::abort();
  RndWriteMapChannel(&second, twice);
  if (std::memcmp(once, twice, sizeof once) != 0) std::abort();
  if (first.projection != second.projection) std::abort();
  return 0;
}
