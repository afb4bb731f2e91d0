// A desktop entry's text read for its Exec line, and an Exec line made a
// registered open command: any bytes are read without reading past them,
// and the command always has the place of the file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry/sysanswers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string exec = reg::DesktopEntryExec(text);
  if (exec.find('\n') != std::string::npos) std::abort();
  const std::string command = reg::DesktopEntryCommand(text);
  if (command.find("\"%1\"") == std::string::npos) std::abort();
  reg::DesktopEntryCommand(exec);
  return 0;
}
