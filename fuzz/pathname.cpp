// Path settings read from ini files: a base folder and a value, split at the
// first line break, made relative and absolute with outputs of several sizes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "suite/runtime/pathname.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t cut = text.find('\n');
  std::string base = cut == std::string::npos ? "/base/dir/" : text.substr(0, cut);
  std::string path = cut == std::string::npos ? text : text.substr(cut + 1);
  base = base.c_str();  // the calls see zero-terminated texts
  path = path.c_str();
  for (DWORD room : {1u, 8u, 64u, 1024u}) {
    std::string out(room + 16, '\x7f');
    for (int m = 0; m < 4; ++m) {
      PathMakeRelative(base.c_str(), path.c_str(), out.data(), m, room);
      if (std::memchr(out.data(), 0, room) == nullptr) std::abort();
      if (out[room] != '\x7f') std::abort();
    }
    PathMakeAbsolute(base.c_str(), path.c_str(), out.data(), room);
    if (std::memchr(out.data(), 0, room) == nullptr) std::abort();
    if (out[room] != '\x7f') std::abort();
  }
  return 0;
}
