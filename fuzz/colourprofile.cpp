// Colour-profile files (RIFF bundles of kit profiles): any bytes must open,
// give their description, and have their chunks extracted and opened in
// place without harm.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "color/clrcms.h"
#include "color/clrxstate.h"
#include "fuzz/fuzzconfig.h"
#include "platform/cmskit/cmskit.h"
#include "platform/registry/registry.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rthooks.h"

namespace {

// The ids the reader asks for: the form type, the description and one slot.
LPCSTR Words(UINT id) {
  switch (id) {
    case 14801: return "KCMP";
    case 14800: return "DESC";
    case 14811: return "MONI";
    default: return "";
  }
}

struct Setup {
  FuzzConfigFolder folder{"cmsprofile"};
  const std::string& dir = folder.dir;
  Setup() {
    RtHooks hooks{};
    hooks.loadString = Words;
    RtSetHooks(&hooks);
    if (CmsKitInitialize() != 0) std::abort();
    ClrSlotTable(true);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  std::string path = setup.dir + "/input.ccp";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  void* file = nullptr;
  BOOL readOnly = FALSE;
  if (ClrProfOpenFile(path.c_str(), &file, &readOnly) == 0 && file) {
    BYTE description[kClrDescriptionBytes];
    ClrProfReadDescription(file, description);
    ClrProfHasChunk(file, 14811);
    std::string out = setup.dir + "/chunk.icc";
    unlink(out.c_str());
    ClrProfExtractChunk(file, 14811, out.c_str());
    unlink(out.c_str());
    ClrProfOpenChunkProfile(file, 14811, 1);
    ClrCmsCloseProfileSlot(1);
    ClrProfCloseFile(file);
  }
  return 0;
}
