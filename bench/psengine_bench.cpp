// PostScript output: a separated job of 4 plates and 200 pages of frame
// only, and 100,000 PsEmit lines, each into a print file, beside
// Ghostscript reading the same file (gs -sDEVICE=nullpage; skipped when gs
// is missing).  "ratio" is our time over Ghostscript's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "bench/beside.h"
#include "platform/mmio/mmio.h"
#include "platform/registry/registry.h"
#include "platform/resource/libloader.h"
#include "printman/psemit.h"
#include "printman/reslist.h"
#include "psengine/psframe.h"
#include "psengine/pspage.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"

namespace {

std::string g_dir;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  g_dir = "/tmp/kinra-bench-ps-" + std::to_string(getpid());
  setenv("KINRA3D_CONFIG", g_dir.c_str(), 1);
  RegistryReloadForTests();
  CfgResetForTests();
  CfgEnsureDefaults();
  RtSetResourceInstance(LoadLibraryA(KINRA_RESOURCE_FILE));
  char data[260];
  CfgGetDataDir(data, sizeof data);
  std::string copy = std::string("cp ") + KINRA_SOURCE_DIR "/resources/postscript/halvops.pro " + data;
  if (std::system(copy.c_str()) != 0) std::fprintf(stderr, "no procedure set\n");
}

PrintJob* NewJob(HMMIO file) {
  PrintJob* job = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
  PrintJobInit(job);
  job->jobOptions = (job->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSFILE;
  job->output = file;
  job->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
  job->pageBounds = job->pageRect;
  job->physicalWidth = 2159000;
  job->physicalHeight = 2794000;
  PrintJobCreateEngine(job);
  PsLockDocumentLists(job);
  return job;
}

void FrameJob(const std::string& path) {
  HMMIO file = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  PrintJob* job = NewJob(file);
  job->jobOptions |= PJ_JOB_SEPARATIONS;
  for (int i = 0; i < 4; ++i) job->engine->plates->plates[i].flags = PLATE_PRINT | PLATE_SELECTED;
  PsBeginJob(job);
  for (int page = 0; page < 200; ++page) {
    job->sheetsStarted++;
    PsBeginPage(job);
    for (int i = 0; i < 4; ++i) {
      job->engine->plateColour = job->engine->plates->plates[i].colour;
      job->platesStarted++;
      PsResetPlateState(job);
      PsBeginPlate(job);
      PsBeginTile(job, 0, nullptr);
      PsEndTile(job, 0);
      if (!(page == 199 && i == 3)) PsEmit(job, " @gs spg @gr\r\n");
      PsEndPlate(job);
    }
  }
  PsEndJob(job);
  PsUnlockDocumentLists(job);
  PrintJobDestroy(job);
  mmioClose(file, 0);
}

void EmitLines(const std::string& path) {
  HMMIO file = mmioOpenA(path.c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  PrintJob* job = NewJob(file);
  PsBeginJob(job);
  for (int i = 0; i < 100000; ++i) PsEmit(job, "%.5lf %.5lf m %d %d L\r\n", i * 0.01, i * 0.02, i % 612, i % 792);
  PsEndJob(job);
  PsUnlockDocumentLists(job);
  PrintJobDestroy(job);
  mmioClose(file, 0);
}

bool HaveGs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

void Beside(benchmark::State& state, void (*ours)(const std::string&), const char* name) {
  Setup();
  std::string path = g_dir + "/" + name + ".ps";
  bool gs = HaveGs();
  std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " + path + " > /dev/null 2>&1";
  BesideTimes t = RunBeside(state, [&] { ours(path); },
                            [&] {
                              if (gs && std::system(cmd.c_str()) != 0) state.SkipWithError("gs failed");
                            });
  state.counters["gs_ms"] = gs ? t.anchor * 1000 : 0;
  state.counters["ratio"] = gs && t.anchor > 0 ? t.ours / t.anchor : 0;
}

void BM_SeparatedFrameJob(benchmark::State& state) { Beside(state, FrameJob, "frames"); }
void BM_EmitLines(benchmark::State& state) { Beside(state, EmitLines, "lines"); }

BENCHMARK(BM_SeparatedFrameJob)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmitLines)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
