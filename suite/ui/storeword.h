// The 16-bit words of the stored rollup arrangement (groups and rollups):
// written from the low 16 bits, read back zero-extended, or sign-extended
// for coordinates and the group id.
#pragma once

#include "platform/mfc/archive.h"

inline WORD StoreLow(LONG value) { return WORD(value & 0xFFFF); }

inline int StoreReadWord(CArchive& ar) {
  WORD w = 0;
  ar >> w;
  return int(w);
}

inline int StoreReadSigned(CArchive& ar) { return int(short(StoreReadWord(ar))); }

inline void StoreWriteRect(CArchive& ar, const RECT& r) {
  ar << StoreLow(r.left) << StoreLow(r.top) << StoreLow(r.right) << StoreLow(r.bottom);
}
