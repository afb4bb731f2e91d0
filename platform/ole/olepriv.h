// Shared pieces of the stand-in library.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ole/ole2.h"

namespace ole {
typedef std::vector<uint8_t> Bytes;
// The bytes of a global block (empty for null).
Bytes BlockBytes(HGLOBAL block);
// A new movable block holding the bytes, or null.
HGLOBAL NewBlock(const uint8_t* data, size_t size, UINT flags);
IStream* MemStreamFromBytes(const Bytes& bytes);
}  // namespace ole
