// Little-endian loads and stores at any alignment, for the engine's byte
// layouts (run-mask row records, packed DIB headers); thin forwards to the
// shared helpers.
#pragma once

#include <cstdint>

#include "platform/base/byteorder.h"

inline uint16_t RbLoad16(const uint8_t* p) { return LoadLE16(p); }
inline uint32_t RbLoad32(const uint8_t* p) { return LoadLE32(p); }
inline void RbStore16(uint8_t* p, uint32_t v) { StoreLE16(p, static_cast<uint16_t>(v)); }
inline void RbStore32(uint8_t* p, uint32_t v) { StoreLE32(p, v); }
