// The colour comments of linked EPS files as the resource collector reads
// them: random headers (cut, unterminated, no parentheses, "(atend)",
// names of any length) through the custom- and process-colour searches,
// from the file and over the text itself.  No read past the input; every
// name fits its buffer; process values are 0 or 100.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mmio/mmio.h"
#include "psengine/pmrescollect.h"
#include "suite/runtime/hmem.h"

namespace {

void CheckName(const char* name, void*) {
  if (std::strlen(name) > static_cast<size_t>(kPsResNameBytes - 1)) std::abort();
}

void CheckCmyk(const int cmyk[4]) {
  for (int i = 0; i < 4; ++i)
    if (cmyk[i] != 0 && cmyk[i] != 100) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = HmInit();
  (void)started;
  if (size > (1u << 20)) return 0;
  std::vector<char> copy(data, data + size);
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = copy.data();
  info.cchBuffer = static_cast<LONG>(size);
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
  if (h) {
    PsResEpsColours out{};
    PsResScanEpsFile(h, &CheckName, nullptr, &out);
    CheckCmyk(out.cmyk);
    mmioClose(h, 0);
  }
  // Over the text itself, both ends.
  const size_t n = size < static_cast<size_t>(kPsResScanBytes) ? size : static_cast<size_t>(kPsResScanBytes);
  std::string text(reinterpret_cast<const char*>(data), n);
  for (int fromEnd = 0; fromEnd < 2; ++fromEnd) {
    int atend = 0, cmyk[4];
    PsResScanCustomColours(text.c_str(), fromEnd, &CheckName, nullptr, &atend);
    PsResScanProcessColours(text.c_str(), fromEnd, cmyk, &atend);
    CheckCmyk(cmyk);
  }
  return 0;
}
