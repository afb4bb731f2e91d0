// The DSC rewrite over any driver file: no read past the input, a failed
// rewrite gives nothing, and a rewrite that succeeds keeps its header's end
// and never grows the text without bound.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "psengine/psdsc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PrintJob job{};
  job.platesStarted = 3;
  job.outputOptions = size && (data[0] & 1) ? PJ_OUT_LEVEL2 : 0;
  std::string in(reinterpret_cast<const char*>(data), size), out = "unchanged";
  if (PsDscRewrite(&job, in, &out)) {
    // Every line comes from the input or replaces one (at most doubling
    // it); the resource lines before each "%%EOF" add under 100 bytes.
    size_t ends = 0;
    for (size_t at = in.find("%%EOF"); at != std::string::npos; at = in.find("%%EOF", at + 1)) ++ends;
    if (out.size() > 2 * in.size() + 100 * ends + 400) std::abort();
    if (out.find("%%EndComments") == std::string::npos && in.find("%%BeginProlog") == std::string::npos)
      std::abort();
  } else if (out != "unchanged") {
    std::abort();
  }
  // The line reader on its own: positions stay inside the data.
  const char* p = in.data();
  const char* end = p + in.size();
  char line[300];
  while (p < end) {
    int incomplete = -1;
    const char* next = PsDscReadLine(p, line, sizeof line, end, &incomplete);
    if (next <= p || next > end || incomplete < 0 || incomplete > 255) std::abort();
    p = next;
  }
  return 0;
}
