// The font file copy over any PFB or text font: segments whose lengths
// pass the file's end fail without reading past it, and nothing is written
// into a job that has no output (the writer's abort path).
#include <cstdint>
#include <cstdlib>

#include "psengine/psfont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PrintJob job{};
  job.abortFlag = 1;  // every write is refused: the reader is what is tested
  int result = PsCopyFontBytes(&job, data, size, "Fuzz");
  if (result != 0 && result != 1) std::abort();
  uint8_t b[5];
  int32_t v = 0;
  for (size_t i = 0; i < size && i < 4; ++i) v = (v << 8) | data[i];
  int n = T1EncodeNumber(b, v);
  if (n != 1 && n != 2 && n != 5) std::abort();
  return 0;
}
