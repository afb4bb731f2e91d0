// Ternary raster operations: the 256 boolean functions of pattern, source
// and destination, indexed by bits 16-23 of the operation code.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

namespace gdi {

// Each result bit is bit (p << 2 | s << 1 | d) of `code`, taken bit by bit.
inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  if (code & 0x01) r |= ~p & ~s & ~d;
  if (code & 0x02) r |= ~p & ~s & d;
  if (code & 0x04) r |= ~p & s & ~d;
  if (code & 0x08) r |= ~p & s & d;
  if (code & 0x10) r |= p & ~s & ~d;
  if (code & 0x20) r |= p & ~s & d;
  if (code & 0x40) r |= p & s & ~d;
  if (code & 0x80) r |= p & s & d;
  return r;
}

// The common codes, evaluated directly.
inline uint32_t Rop3Fast(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0xCC: return s;             // SRCCOPY
    case 0xEE: return s | d;         // SRCPAINT
    case 0x88: return s & d;         // SRCAND
    case 0x66: return s ^ d;         // SRCINVERT
    case 0x44: return s & ~d;        // SRCERASE
    case 0x33: return ~s;            // NOTSRCCOPY
    case 0x11: return ~(s | d);      // NOTSRCERASE
    case 0xC0: return p & s;         // MERGECOPY
    case 0xBB: return ~s | d;        // MERGEPAINT
    case 0xF0: return p;             // PATCOPY
    case 0x5A: return p ^ d;         // PATINVERT
    case 0x55: return ~d;            // DSTINVERT
    case 0x00: return 0;             // BLACKNESS
    case 0xFF: return 0xFFFFFFFFu;   // WHITENESS
    case 0xAA: return d;
  }
  return Rop3(code, p, s, d);
}

inline uint8_t RopCode(DWORD rop) { return static_cast<uint8_t>(rop >> 16); }
inline bool RopUsesSource(uint8_t c) { return ((c >> 2) ^ c) & 0x33; }
inline bool RopUsesPattern(uint8_t c) { return ((c >> 4) ^ c) & 0x0F; }
inline bool RopUsesDest(uint8_t c) { return ((c >> 1) ^ c) & 0x55; }

}  // namespace gdi
