// Little-endian loads and stores at any alignment.  Every stored or exchanged
// byte layout goes through these, so files read the same whatever the host's
// byte order and no struct is ever copied to or from disk whole.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t LoadLE16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

inline uint32_t LoadLE32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

inline void StoreLE16(void* p, uint16_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}

inline void StoreLE32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
  b[2] = static_cast<uint8_t>(v >> 16);
  b[3] = static_cast<uint8_t>(v >> 24);
}

// A float travels as its 32-bit IEEE pattern.
inline float LoadLEFloat(const void* p) {
  uint32_t u = LoadLE32(p);
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

inline void StoreLEFloat(void* p, float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  StoreLE32(p, u);
}
