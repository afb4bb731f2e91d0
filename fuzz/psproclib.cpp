// The PostScript procedure library's reader: any text must parse into at
// most 100 entries whose titles and parameter names fit their 20
// characters and whose parameter counts are at most 5.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "psengine/psproclib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size ? size : 1, "rb");
  if (!f) return 0;
  static PsProcEntry entries[kPsProcMax];
  static char kinds[kPsProcMax];
  static char tokens[kPsProcMax][150];
  int n = size ? PsProcLibParse(f, entries, kinds, tokens) : 0;
  std::fclose(f);
  if (n < 0 || n > kPsProcMax) std::abort();
  for (int i = 0; i < n; ++i) {
    const PsProcEntry& e = entries[i];
    if (e.count > kPsProcParams) std::abort();
    if (std::memchr(e.title, 0, sizeof e.title) == nullptr || std::strlen(e.title) > 20) std::abort();
    for (const auto& name : e.names)
      if (std::memchr(name, 0, sizeof name) == nullptr || std::strlen(name) > 20) std::abort();
    if (kinds[i] != 'F' && kinds[i] != 'S') std::abort();
    if (std::memchr(tokens[i], 0, sizeof tokens[i]) == nullptr) std::abort();
  }
  return 0;
}
