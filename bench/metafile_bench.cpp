// Playing enhanced metafiles: an EMF of 1,000,000 small records, written by
// the outside fixture writer, played into a callback device whose entries
// do nothing and into a 2,000 x 2,000 raster device.  Anchor: emf2svg-conv
// converting the same file to SVG (time only).
#if __has_include("players/metaplay.h")

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/beside.h"
#include "players/metaplay.h"
#include "raster/rbbitmap.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

// POSIX leaves this declaration to the program; Run hands it to child processes as their
// environment.
extern char** environ;

namespace {

constexpr long kRecords = 1000000;

// Runs a program to its end with its output discarded. The first argument must be a path, since
// posix_spawn does not search PATH. Returns the exit code, or -1 if the program could not be
// started or was ended by a signal.
int Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // Must follow the redirection of descriptor 1: copied earlier, stderr would go to the parent's
  // stdout instead of /dev/null.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (started != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The benchmark file, written once per run into a private folder.
struct BenchFile {
  std::string folder, emf, svg;
  // Stays false when the folder cannot be made, when no fixture writer is configured, or when the
  // writer exits with an error; the benchmarks then skip.
  bool ok = false;
  BenchFile() {
    char pattern[] = "/tmp/kinra_mfbench_XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array.
    if (!mkdtemp(pattern)) return;
    folder = pattern;
    emf = folder + "/records.emf";
    svg = folder + "/records.svg";
#ifdef KINRA_MFFIXTURES
    ok = Run({KINRA_MFFIXTURES, "--bench", emf, std::to_string(kRecords)}) == 0;
#endif
  }
  ~BenchFile() {
    if (folder.empty()) return;
    // The files go first because rmdir removes only an empty folder.
    std::remove(emf.c_str());
    std::remove(svg.c_str());
    rmdir(folder.c_str());
  }
};
// The first call writes the file and later calls reuse it; the destructor cleans up at program
// exit.
BenchFile& File() {
  static BenchFile file;
  return file;
}

int32_t Capable(UdxUserData, int32_t, const void*) { return 1; }
int32_t TakePlayer(UdxUserData, const UdxProcedurePlayer*, UdxProcedurePlayer*) { return 1; }
int32_t Path(UdxUserData, const UdxStyle*, int32_t, const POINT*, const BYTE*, const RECT*, RECT*) { return 0; }
int32_t Bitmap(UdxUserData, const UdxStyle*, ImageObject*, int32_t, const RECT*, const XfMatrix*, const RECT*,
               int32_t, int32_t) {
  return 0;
}
int32_t Text(UdxUserData, const UdxStyle*, int32_t, uint32_t, int32_t, int32_t, const XfMatrix*, const POINT*,
             const uint16_t*, int32_t, const RECT*) {
  return 0;
}

// The best times are in seconds. If ours were 0.5 and the anchor's 2, the rates would be 2,000,000
// and 500,000 records per second and the ratio 0.25, so a ratio below 1 means the player is
// faster.
void Report(benchmark::State& state, const BesideTimes& best, int32_t result) {
  state.counters["records"] = double(kRecords);
  state.counters["result"] = result;
  state.counters["records_per_s"] = double(kRecords) / best.ours;
  state.counters["emf2svg_records_per_s"] = double(kRecords) / best.anchor;
  state.counters["ratio"] = best.ours / best.anchor;
}

// The converter runs as a child process, so its cost includes process start and writing the SVG.
void Emf2Svg() { Run({"/usr/bin/emf2svg-conv", "-i", File().emf, "-o", File().svg}); }

void BM_EmfPlay1MRecordsCallback_BesideEmf2Svg(benchmark::State& state) {
  // Checked before UdxStartup, so the early return has nothing to shut down.
  if (!File().ok) {
    state.SkipWithError("the fixture writer (kinra_mffixtures, a test build) made no file");
    return;
  }
  UdxStartup();
  UdxCallbackTable table{};
  table.queryCapability = Capable;
  table.setProcedurePlayer = TakePlayer;
  table.drawPath = Path;
  table.drawBitmap = Bitmap;
  table.drawWideText = Text;
  UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_CALLBACK, &table);
  // Top is greater than bottom, so y grows upward in the target.
  const RECT target{0, 19999, 19999, 0};
  int32_t result = -1;
  const BesideTimes best = RunBeside(
      state, [&] { result = MetaPlayFile(device, File().emf.c_str(), &target, 0); }, Emf2Svg);
  // The device goes before the library that made it is shut down.
  UdxDestroyDevice(device);
  UdxShutdown();
  Report(state, best, result);
}
BENCHMARK(BM_EmfPlay1MRecordsCallback_BesideEmf2Svg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EmfPlay1MRecordsRaster2000_BesideEmf2Svg(benchmark::State& state) {
  if (!File().ok) {
    state.SkipWithError("the fixture writer (kinra_mffixtures, a test build) made no file");
    return;
  }
  UdxStartup();
  UdxRasterParams p{};
  p.create = 1;
  p.kind = 4;
  p.width = p.height = 2000;
  p.xResolution = p.yResolution = 96;
  // Matches the target rectangle's right and top, so the 2,000 pixels cover about 20,000 units, or
  // ten units to a pixel.
  p.right = p.top = 19999;
  p.fountainSteps = 64;
  UdxDeviceHandle* device = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
  const RECT target{0, 19999, 19999, 0};
  int32_t result = -1;
  const BesideTimes best = RunBeside(
      state, [&] { result = MetaPlayFile(device, File().emf.c_str(), &target, 0); }, Emf2Svg);
  UdxDestroyDevice(device);
  // The bitmap comes back through p and is freed here, after the device that drew into it is gone.
  if (p.bitmap) RasterFreeBitmap(p.bitmap);
  UdxShutdown();
  Report(state, best, result);
}
// The count is fixed at three because each iteration plays and converts a million records.
BENCHMARK(BM_EmfPlay1MRecordsRaster2000_BesideEmf2Svg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

#endif
