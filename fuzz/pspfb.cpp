// The font file copy over any PFB or text font: segments whose lengths
// pass the file's end fail without reading past it, and nothing is written
// into a job that has no output (the writer's abort path).  The reader of
// a font file's /FontName gives a short name of name characters or none.
#include <cstdint>
#include <cstdlib>

#include <cstring>

#include "psengine/psfont.h"
#include "psengine/psfontsetup.h"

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
  char name[16];
  if (PsReadType1FontName(data, size, name, sizeof name)) {
    size_t len = std::strlen(name);
    if (len == 0 || len >= sizeof name) std::abort();
    for (size_t i = 0; i < len; ++i)
      if (name[i] <= 32 || name[i] > 126 || std::strchr("()<>[]{}/%", name[i])) std::abort();
  }
  return 0;
}
