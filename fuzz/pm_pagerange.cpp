// Typed page ranges and typed numbers: the first three bytes choose the
// highest page (0 .. 65535) and the parity, the rest is the text.  A range
// gives at most 1000 pages, each of the document; the number readers and
// the path split stay inside the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printman/pmnumbers.h"
#include "printman/pmpages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  int highest = data[0] | (data[1] << 8);
  int parity = data[2] % 4;  // 3 is no parity the dialog offers: any page
  std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
  text = text.c_str();  // the text ends at its first terminator

  int count = highest;
  int* pages = PageRangeParse(nullptr, "fuzz", text.c_str(), &count, parity);
  if (pages) {
    if (count < 1 || count > kPageRangeMax) std::abort();
    for (int i = 0; i < count; ++i)
      if (pages[i] < 1 || pages[i] > highest) std::abort();
    std::free(pages);
  } else if (count != highest) {
    std::abort();
  }

  const char* at = text.c_str();
  const char* end = at + text.size();
  while (*at) {
    int number = 0;
    char delimiter = 0;
    const char* next = PageRangeNextToken(at, &number, &delimiter);
    // Every token takes at least one character and stays inside the text.
    if (next <= at || next > end || number > 99999) std::abort();
    at = next;
  }

  (void)PmTextToInt(text.c_str());
  float value = PmTextToFloat(text.c_str());
  (void)value;
  const char* name = nullptr;
  const char* folder = PmSplitPath(text.c_str(), &name);
  if (!folder || !name || std::strlen(folder) > 261 || std::strlen(name) > 260) std::abort();
  return 0;
}
