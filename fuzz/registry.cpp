// The registry file: any bytes must read without harm, and what is written
// from the tree read must read back to the same tree (checked by writing it
// again and comparing the texts).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry/regtree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  FILETIME when = {1, 2};
  reg::Tree first;
  reg::ReadText(text, &first, when);
  std::string written = reg::WriteText(first);
  reg::Tree second;
  reg::ReadText(written, &second, when);
  if (reg::WriteText(second) != written) std::abort();
  return 0;
}
