// Reads the input as a scene stream (first byte even) or as a surfaces
// section (odd) through a file, links what was read and frees it: any
// input must end in a status, never a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuzz/fuzzinput.h"
#include "mac/files.h"
#include "render/env.h"
#include "scene/document.h"
#include "scene/stream.h"
#include "scene/surfsection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& path = FuzzInputPath("scnstream");
  if (!FuzzWriteInput(path, data + 1, size - 1)) return 0;
  Str255 name;
  name[0] = (unsigned char)(path.size() > 255 ? 255 : path.size());
  std::memcpy(name + 1, path.data(), name[0]);
  FileRec* f = nullptr;
  if (HOpen(name, 0, &f, kHOpenReadWrite) != 0 || !f) return 0;
  if (data[0] & 1) {
    Surface list = nullptr;
    if (SrfReadSection(f, &list) == 0) SrfDisposeList(list);
  } else {
    SceneDocRecord doc;
    std::memset(&doc, 0, sizeof doc);
    EnvInitDefaults(&doc.environment);
    doc.file.volume = (intptr_t)f;
    if (ScnReadScene(&doc) == 0) ScnLinkDocument(&doc);
    doc.file.volume = 0;
    ScnDisposeDocContent(&doc);
  }
  FSClose(f);
  return 0;
}
