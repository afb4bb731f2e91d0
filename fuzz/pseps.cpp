// The EPS readers over any file: the bounding box from the file's start
// and end (cut files, "(atend)" with no second box, huge numbers), the
// DOS-binary section (offsets past the end), the DCS kind and the plate
// comments' names and sections.  No read past the input; a box read is
// normalised; a section lies inside the file; a plate name has no folder.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "psengine/pseps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  int n = static_cast<int>(size > 1 << 20 ? 1 << 20 : size);
  int head = n < kPsEpsScan ? n : kPsEpsScan;
  PsEpsBox box{0, 0, 0, 0};
  if (PsParseEpsBoundingBox(text, head, text + n - head, head, &box) && (box.right < box.left || box.top < box.bottom))
    std::abort();
  int64_t offset = 0, length = 0;
  if (PsEpsPostScriptSection(data, n, n, &offset, &length) && (offset < 0 || length < 0 || offset + length > n))
    std::abort();
  int kind = PsDcsKindOf(text, n < kPsDcsScan ? n : kPsDcsScan);
  if (kind < 0 || kind > 3) std::abort();
  std::string s(text, static_cast<size_t>(n));
  char name[260];
  if (PsDcsPlateFileName(s.c_str(), name, sizeof name)) {
    if (std::strpbrk(name, "/\\:\r\n") || !std::strcmp(name, ".") || !std::strcmp(name, "..") || !*name) std::abort();
  }
  if (PsDcsPlateSection(s.c_str(), n, &offset, &length) && (offset <= 0 || length <= 0 || offset + length > n))
    std::abort();
  return 0;
}
