// The about box's scrambled text block and the processor description the
// registry reads: any bytes must be refused or read without reading past
// them, and a block that passes its check must give exactly its length.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/sysanswers.h"
#include "suite/runtime/splashpriv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> copy(data, data + size);  // exactly the bytes, for the sanitizer to watch
  std::string text = "unchanged";
  if (RtUnscrambleText(copy.empty() ? nullptr : copy.data(), copy.size(), &text)) {
    size_t length = size >= 4 ? (size_t)copy[0] | (size_t)copy[1] << 8 | (size_t)copy[2] << 16 | (size_t)copy[3] << 24 : 0;
    if (text.size() != length) std::abort();
  } else if (text != "unchanged") {
    std::abort();
  }
  reg::CpuInfoShowsFpu(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
