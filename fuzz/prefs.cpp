// Reads a preferences file the way start-up does (PrefsInit), then every
// getter and the tool-window reopening.  The input goes through a private
// file because the preferences are read from a path.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzinput.h"
#include "scene/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = FuzzInputPath("prefs");
  // The writer leaves a ".new" file beside the input; it goes at exit too.
  static const int removal = std::atexit([] { std::remove((FuzzInputPath("prefs") + ".new").c_str()); });
  (void)removal;
  if (!FuzzWriteInput(path, data, size)) return 0;
  PrefsSetFileName(path.c_str());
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
