// Connects the interchange format's PostScript procedure library hooks to
// the PostScript engine's library: texture fills are written with their
// procedure's name and read back by the atom of that name.  Header only,
// so that the bmx library does not depend on the engine: the program (and
// any test) that includes it links psengine.
#pragma once

#include <cstring>

#include "bmx/bmxtables.h"
#include "psengine/psproclib.h"

namespace bmxpsproclib {

inline int32_t GetName(int32_t procedure, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  // Atoms are 16-bit: fills keep them in a signed 16-bit field.
  WORD atom = static_cast<WORD>(procedure & 0xFFFF);
  if (!atom) return 0;
  char name[160] = {};
  int n = PsProcLibGetName(atom, name);
  if (n <= 0) return 0;
  size_t keep = std::strlen(name);
  if (keep >= static_cast<size_t>(size)) keep = static_cast<size_t>(size) - 1;
  std::memcpy(buffer, name, keep);
  buffer[keep] = 0;
  return static_cast<int32_t>(keep);
}

inline int32_t FindAtom(const char* name) { return name && *name ? PsProcLibFindAtom(name) : 0; }

}  // namespace bmxpsproclib

inline void BmxConnectPsProcLib() {
  static const BmxPsProcLibHooks hooks{&bmxpsproclib::GetName, &bmxpsproclib::FindAtom};
  BmxSetPsProcLibHooks(&hooks);
}
