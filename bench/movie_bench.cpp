// A movie of 60 frames at 640 x 480, antialiased, of the two texts shaded
// (a light frame, about 1.3 ms) and ray-traced (about 0.6 s), through the
// render command as the program runs it (the settings fetched, the main view
// sized to the output, each frame drawn by the view layer's redraw into its
// offscreen and written into a scratch movie), once with every frame drawn in the program
// itself (KINRA_RENDER_WORKERS=1) and once with the frames drawn by worker
// processes (the count set: from frame 0; one per CPU this process may use, at most 8;
// run it under `taskset -c 7-14` for eight).  The two movies are compared byte
// for byte in the same run.  A third render leaves the count unset, as the
// program runs: its workers start as the program decides, as many as it
// chooses (after frame 0, or before it when the movie's last frame 0 in that
// view says they gain).
// Counters: milliseconds per frame of each, the speed-up (one / workers),
// the CPUs used and the speed-up per CPU, and whether the movies agree.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/edit/viewhooks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "bench/benchscene.h"
#include "bench/commandscene.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "engine/window2d.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/winuser.h"
#include "render/driver.h"
#include "render/raycast.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "render/viewmap.h"
#include "scene/eventloop.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/rendercmd.h"
#include "scene/renderhooks.h"
#include "scene/renderworkers.h"

namespace {

constexpr int16_t kW = 640, kH = 480;
constexpr int16_t kFps = 15;
constexpr int kMovieFrames = 60;  // 0 .. 59/15 s at 15 fps

using benchmovie::CommandScene;
using benchmovie::ScratchFolder;
using benchmovie::gSettings;

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return (double)u.ru_utime.tv_sec + (double)u.ru_stime.tv_sec + 1e-6 * (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The command with `workers` workers (1: the program alone; 0: as many as
// the program chooses, the count not set); wall seconds,
// and the CPU seconds of the program and of its workers (reaped at the end
// of the loop).
double RenderWith(CommandScene& scene, const std::string& path, int workers, int32_t* status, double* ownCpu,
                  double* workerCpu) {
  if (workers > 0) setenv("KINRA_RENDER_WORKERS", std::to_string(workers).c_str(), 1);
  // Each render makes a new file: writing over the last run's movie would
  // add the file system's cost of truncating it (and of the flush it then
  // starts on close) to both timings.
  unlink(path.c_str());
  const double own0 = CpuSeconds(RUSAGE_SELF), kids0 = CpuSeconds(RUSAGE_CHILDREN);
  const auto t0 = std::chrono::steady_clock::now();
  *status = scene.Render(path, (float)(kMovieFrames - 1) / kFps);
  const double t = Seconds(t0);
  *ownCpu = CpuSeconds(RUSAGE_SELF) - own0;
  *workerCpu = CpuSeconds(RUSAGE_CHILDREN) - kids0;
  unsetenv("KINRA_RENDER_WORKERS");
  return t;
}

// `mode`: the drawing of every frame (3 shaded, 6 ray-traced).
void Movie60(benchmark::State& state, int16_t mode) {
  ScratchFolder scratch("movie");
  CommandScene scene(kW, kH, kFps, "MovieBench");
  gSettings.mode = mode;
  if (!scene.view || scratch.path.empty()) {
    state.SkipWithError("set-up");
    return;
  }
  unsetenv("KINRA_RENDER_WORKERS");
  const int cpus = MovRenderWorkerCount();
  const std::string one = scratch.File("one.avi"), many = scratch.File("many.avi"),
                    chosen = scratch.File("chosen.avi");
  // A first short render outside the timing pays the first-use costs.
  int32_t status = scene.Render(scratch.File("warm.avi"), 0.0f);
  if (status != 0) {
    state.SkipWithError("render command");
    return;
  }
  double tOne = 1e30, tMany = 1e30, tChosen = 1e30, cpuOne = 1e30, cpuParent = 1e30, cpuWorkers = 1e30;
  bool same = true;
  for (auto _ : state) {
    int32_t a = 0, b = 0;
    double own1 = 0, kids1 = 0, ownN = 0, kidsN = 0;
    const double t1 = RenderWith(scene, one, 1, &a, &own1, &kids1);
    const double tn = RenderWith(scene, many, cpus, &b, &ownN, &kidsN);
    int32_t c = 0;
    double ownC = 0, kidsC = 0;
    const double tc = RenderWith(scene, chosen, 0, &c, &ownC, &kidsC);
    tChosen = std::min(tChosen, tc);
    cpuOne = std::min(cpuOne, own1);
    cpuParent = std::min(cpuParent, ownN);
    cpuWorkers = std::min(cpuWorkers, kidsN);
    if (a != 0 || b != 0 || c != 0) {
      state.SkipWithError("render command");
      break;
    }
    const std::string x = FileBytes(one), y = FileBytes(many);
    same = same && !x.empty() && x == y && FileBytes(chosen) == x;
    tOne = std::min(tOne, t1);
    tMany = std::min(tMany, tn);
    state.SetIterationTime(tn);
  }
  state.counters["one_ms_per_frame"] = tOne * 1e3 / kMovieFrames;
  state.counters["workers_ms_per_frame"] = tMany * 1e3 / kMovieFrames;
  state.counters["cpus"] = cpus;
  state.counters["speedup"] = tOne / tMany;
  state.counters["chosen_speedup"] = tOne / tChosen;
  state.counters["speedup_per_cpu"] = tOne / tMany / cpus;
  // CPU time: on a loaded machine (or one whose scheduler groups a
  // session's processes) the wall times hide what the workers would give
  // on free CPUs; the bound below is the speed-up with one free CPU per
  // worker and one for the program: its own time or the workers' share.
  state.counters["one_cpu_ms_per_frame"] = cpuOne * 1e3 / kMovieFrames;
  state.counters["program_cpu_ms_per_frame"] = cpuParent * 1e3 / kMovieFrames;
  state.counters["workers_cpu_ms_per_frame"] = cpuWorkers * 1e3 / kMovieFrames;
  state.counters["free_cpu_speedup_bound"] = cpuOne / std::max(cpuParent, cpuWorkers / cpus);
  state.counters["movies_equal"] = same ? 1 : 0;
  if (!same) state.SkipWithError("the movies differ");
}
// The shaded texts: a light frame (about 1.3 ms), where the program's
// share (the write, the preview, the copies) and the workers' start
// outweigh the drawing.
void BM_Movie60_640x480_AA1(benchmark::State& state) { Movie60(state, 3); }
BENCHMARK(BM_Movie60_640x480_AA1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// The same texts ray-traced: a frame whose drawing outweighs the rest
// many times over.
void BM_Movie60_640x480_AA1_Traced(benchmark::State& state) { Movie60(state, 6); }
BENCHMARK(BM_Movie60_640x480_AA1_Traced)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
