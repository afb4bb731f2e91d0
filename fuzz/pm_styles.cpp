// The print styles of halvoprn.ini from any bytes: the input is the file and
// the style "S" is loaded from it.  Every value read stays in the range of
// its control, and loading writes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/pmfuzzini.h"
#include "printman/pmini.h"
#include "printman/pmstyle.h"

namespace {

// The section prefix, the missing-key marker and the keys, named after
// their numbers.
LPCSTR Text(UINT id) {
  static char keys[80][8];
  if (id == 12688) return "PrintStyle ";
  if (id == 12689) return "@@missing@@";
  if (id >= 12691 && id <= 12754) {
    char* k = keys[id - 12691];
    if (!k[0]) std::snprintf(k, sizeof keys[0], "K%u", id);
    return k;
  }
  return "";
}

void Within(int v, int lo, int hi) {
  if (v < lo || v > hi) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PmFuzzIniSetup setup("pmstyles", Text);
  if (size > 16 * 1024) return 0;
  std::string path = PmGetIniPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::string before = FuzzReadFile(path);

  PrintJob* job = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
  job->physicalWidth = 2159000;
  job->pageRect = PsRect{-500000, 700000, 500000, -700000};
  job->scaleX = job->scaleY = 100;
  job->fountainSteps = 64;
  job->flatness = 100;
  job->pathPointLimit = 1500;
  if (size && (data[0] & 1)) job->deviceFlags |= PJ_DEV_POSTSCRIPT;
  PrintStyleNames(job);
  if (PrintStyleLoad(job, "S")) {
    if (std::strcmp(job->style.name, "S") != 0 || job->styleChanged) std::abort();
    Within(job->fountainSteps, 2, (job->deviceFlags & PJ_DEV_POSTSCRIPT) ? 2000 : 250);
    Within(job->pathPointLimit, 20, 20000);
    Within(job->flatness, 20, 10000);
    Within(job->scaleX, 1, 0x7FFFFFFF);
    Within(job->scaleY, 1, 0x7FFFFFFF);
    Within(job->tileOverlap, 0, job->physicalWidth);
    Within(job->bleedWidth, 0, job->physicalWidth);
    Within(job->maxSpreadWidth, 0, 35277);
    Within(job->spreadTextLimit, 0, 705555);
    for (const char* t : job->textArea)
      if (!std::memchr(t, 0, 64)) std::abort();
  }
  if (FuzzReadFile(path) != before) std::abort();
  std::free(job);
  return 0;
}
