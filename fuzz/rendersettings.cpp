// The stored render settings block: any 48 bytes read back and written
// again give the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < (size_t)kRenderSettingsStoredSize) return 0;
  RenderSettings s;
  RndReadRenderSettings(data, &s);
  uint8_t out[kRenderSettingsStoredSize];
  RndWriteRenderSettings(&s, out);
  if (std::memcmp(out, data, sizeof out) != 0) std::abort();
  return 0;
}
