// Fuzz target for the reader of a dragged file list (text/uri-list) from
// another X client: every path it gives is absolute and holds no NUL.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/x11/seldata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> paths = ParseUriList(reinterpret_cast<const char*>(data), size, "host");
  for (const std::string& p : paths)
    if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos) std::abort();
  return 0;
}
