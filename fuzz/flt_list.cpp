// The filter list file and a library's description block from any bytes:
// the input is written as the list file and the manager started on it,
// then parsed as a description block.  Hostile input registers fewer
// filters, never reads or writes past a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "filters/fltmanager.h"
#include "fuzz/fuzzconfig.h"
#include "platform/resource/libloader.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"

namespace {

struct Setup {
  FuzzConfigFolder folder{"fltlist"};
  const std::string& dir = folder.dir;
  Setup() {
    // A library file for the list to name (any file will do: none is loaded).
    FILE* f = std::fopen((dir + "/filters/a.flt").c_str(), "wb");
    if (f) std::fclose(f);
    const char* res = std::getenv("KINRA3D_RESDIR");
    std::string file = std::string(res ? res : ".") + "/K3DIntl.dll";
    RtSetResourceInstance(LoadLibraryA(file.c_str()));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size > 64 * 1024) return 0;
  std::string path = setup.dir + "/HALVOFLT.INI";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  FltStartupRecord s = {};
  s.size = sizeof s;
  s.flags = 0x43E;
  s.listSection = "Filters";
  FltStartup(&s);
  FltFindFormatByPattern("x.bmp");
  FltDialogInfo work = {};
  FltGetDialogInfo(nullptr, &work, 0x5000, 0);
  std::string lib = setup.dir + "/filters/a.flt";
  FltRegisterDescription(data, size, lib.c_str(), nullptr, 0);
  FltShutdown();
  return 0;
}
