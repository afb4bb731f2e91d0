// Reads a preferences file the way start-up does (PrefsInit), then every
// getter and the tool-window reopening.  The input goes through a private
// file because the preferences are read from a path.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scene/prefs.h"

namespace {

struct InputFile {
  std::string path;
  InputFile() {
    char name[] = "/tmp/kinra-fuzz-prefs-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
  }
  ~InputFile() {
    std::remove(path.c_str());
    std::remove((path + ".new").c_str());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InputFile input;
  FILE* f = std::fopen(input.path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  PrefsSetFileName(input.path.c_str());
  OSErr status = 0;
  PrefsInit(&status);
  int32_t sink = 0;
  sink += PrefsGetStartupMode() + PrefsGetToolReleaseMode() + PrefsGetUnusedMode();
  sink += PrefsGetUndoLevels() + PrefsGetEditOptionA() + PrefsGetLayout() + PrefsGetLayoutVariant();
  uint8_t place[kPrefsPlaceSize];
  PrefsGetRollupPlace(place);
  PrefsGetFloaterPlace(place);
  sink += place[0];
  sink += PrefsReopenToolWindows();
  // The layout words are always within 0..3 after a read.
  if (PrefsBytes() && (PrefsGetLayout() < 0 || PrefsGetLayout() > 3)) std::abort();
  PrefsDispose();
  // Keeps the getters' answers alive for the optimiser.
  volatile int32_t keep = sink;
  (void)keep;
  return 0;
}
