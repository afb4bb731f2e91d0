// Reads the input as a library item (the first byte picks the kind: 0
// light, 1 prop, 2 camera; the rest is the item stream) into a fresh scene
// and closes the scene: any input must end in a status, never a crash, a
// leak or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "fuzz/fuzzinput.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "scene/document.h"
#include "scene/libitem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool registry = TbInitObjectRegistry() == 0;
  (void)registry;
  const std::string& path = FuzzInputPath("libitem");
  if (!FuzzWriteInput(path, data + 1, size - 1)) return 0;
  Str255 name;
  name[0] = (unsigned char)(path.size() > 255 ? 255 : path.size());
  std::memcpy(name + 1, path.data(), name[0]);
  FileRec* f = nullptr;
  if (HOpen(name, 0, &f, kHOpenReadWrite) != 0 || !f) return 0;
  static const OSType kinds[3] = {kLibLight, kLibProp, kLibCamera};
  Str255 title = {5, 'I', 't', 'e', 'm', 's'};
  SceneDoc doc = DocNewRecord(title);
  if (doc && DocInitNewRecord(doc) == 0) {
    DocListAdd(doc);
    DocMakeCurrent(doc);
    LibReadItem(f, doc, title, kinds[data[0] % 3]);
  }
  while (DocGetCurrent()) DocCloseCurrent();
  FSClose(f);
  return 0;
}
