// The request another start sends the running program over its socket
// (app/shell/shellopen.h): any bytes are refused or give one absolute path
// that the request held whole, which written back as a request reads the
// same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/shellopen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string request(reinterpret_cast<const char*>(data), size);
  std::string file;
  if (!AppParseShellOpenRequest(request, &file)) return 0;
  if (file.empty() || file[0] != '/' || file.size() > 4096) std::abort();
  if (file.find('\n') != std::string::npos || file.find('\0') != std::string::npos) std::abort();
  if (request != "open\n" + file + "\n") std::abort();
  std::string again;
  if (!AppParseShellOpenRequest("open\n" + file + "\n", &again) || again != file) std::abort();
  return 0;
}
