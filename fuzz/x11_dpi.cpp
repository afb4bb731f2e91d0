// The desktop's DPI from an XSETTINGS block and from the X resources' text:
// any bytes are read without reading past them, and a DPI found is positive.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/x11/dpi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exactly the bytes, for the sanitizer to watch
  const int settings = X11DpiFromXSettings(copy.empty() ? nullptr : copy.data(), copy.size());
  const int resources =
      X11DpiFromResources(copy.empty() ? nullptr : reinterpret_cast<const char*>(copy.data()), copy.size());
  if (settings < 0 || resources < 0) std::abort();
  const int halves = X11ScaleHalvesForDpi(settings > 0 ? settings : resources);
  if (halves < 2 || halves > 8) std::abort();
  return 0;
}
