// The face classification database: any bytes must be refused at open or
// answer lookups with a result or "not found", reading nothing outside the
// header, the index and the one bucket buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fontman/fmmlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  if (FmmClassOpenDatabaseFile(f)) {
    const char* names[] = {"DejaVu Sans", "A", "", "Synthetic Face", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    for (const char* n : names) {
      PanoseNumber p;
      FmmLookupDatabase(n, 0, -1, &p);
      FmmLookupDatabase(n, 5, 0, &p);
    }
    FmmClassClose();
  }
  return 0;
}
