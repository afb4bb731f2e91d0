// The two texts of the benchmark scene (the sample title's texts, turning
// and moving over 4 s), shaded, 60 frames at 1280 x 720 and 15 fps, through
// the render command as the program runs it (frames drawn in the program
// itself: KINRA_RENDER_WORKERS=1; run it under `taskset -c N` for one
// core), written once uncompressed and once with each of the system's
// encoders the compressor list offers, at the compressor page's defaults
// (quality 75, a key frame every 15 frames, 300 KB/s).
// Counters per codec: milliseconds per frame, the time against the
// uncompressed movie's in the same run (goal for H.264: at most 2), the
// file's bytes and its size against the uncompressed one's (goal for H.264:
// at most 1/50, 0.02).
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
#include "platform/vfw/vfw.h"

namespace {

constexpr int16_t kW = 1280, kH = 720;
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

// The movie with one compressor; wall seconds, its size in *bytes.
double RenderOnce(CommandScene& scene, const std::string& path, DWORD handler, int32_t* status, size_t* bytes) {
  AVICOMPRESSOPTIONS* o = AviCompressOptions();
  o->fccType = streamtypeVIDEO;
  o->fccHandler = handler;
  o->dwQuality = 7500;
  o->dwKeyFrameEvery = 15;
  o->dwBytesPerSecond = 300;
  o->dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE;
  unlink(path.c_str());
  const auto t0 = std::chrono::steady_clock::now();
  *status = scene.Render(path, (float)(kMovieFrames - 1) / kFps);
  const double t = Seconds(t0);
  *bytes = FileBytes(path).size();
  return t;
}

void MovieCodec(benchmark::State& state, DWORD handler) {
  ScratchFolder scratch("moviecodec");
  CommandScene scene(kW, kH, kFps, "MovieCodecBench");
  if (!scene.view || scratch.path.empty()) {
    state.SkipWithError("set-up");
    return;
  }
  bool offered = false;
  DWORD h = 0;
  char name[64];
  for (int i = 0; VfwCompressorAt(i, &h, name, sizeof name); ++i) offered = offered || h == handler;
  if (!offered) {
    state.SkipWithError("the compressor list does not offer this codec");
    return;
  }
  setenv("KINRA_RENDER_WORKERS", "1", 1);
  int32_t status = scene.Render(scratch.File("warm.avi"), 0.0f);
  if (status != 0) {
    state.SkipWithError("render command");
    return;
  }
  double tRaw = 1e30, tCodec = 1e30;
  size_t rawBytes = 0, codecBytes = 0;
  for (auto _ : state) {
    int32_t a = 0, b = 0;
    const double tr = RenderOnce(scene, scratch.File("raw.avi"), kVfwHandlerDIB, &a, &rawBytes);
    const double tc = RenderOnce(scene, scratch.File("codec.avi"), handler, &b, &codecBytes);
    if (a != 0 || b != 0) {
      state.SkipWithError("render command");
      break;
    }
    tRaw = std::min(tRaw, tr);
    tCodec = std::min(tCodec, tc);
    state.SetIterationTime(tc);
  }
  unsetenv("KINRA_RENDER_WORKERS");
  state.counters["raw_ms_per_frame"] = tRaw * 1e3 / kMovieFrames;
  state.counters["codec_ms_per_frame"] = tCodec * 1e3 / kMovieFrames;
  state.counters["time_ratio"] = tCodec / tRaw;
  state.counters["raw_bytes"] = (double)rawBytes;
  state.counters["codec_bytes"] = (double)codecBytes;
  state.counters["size_ratio"] = rawBytes ? (double)codecBytes / (double)rawBytes : 0.0;
}

void BM_MovieCodec_1280x720_H264(benchmark::State& s) { MovieCodec(s, KINRA_VFW_FOURCC('H', '2', '6', '4')); }
void BM_MovieCodec_1280x720_MPEG4(benchmark::State& s) { MovieCodec(s, KINRA_VFW_FOURCC('F', 'M', 'P', '4')); }
void BM_MovieCodec_1280x720_FFV1(benchmark::State& s) { MovieCodec(s, KINRA_VFW_FOURCC('F', 'F', 'V', '1')); }
void BM_MovieCodec_1280x720_Huffyuv(benchmark::State& s) { MovieCodec(s, KINRA_VFW_FOURCC('H', 'F', 'Y', 'U')); }
void BM_MovieCodec_1280x720_MotionJPEG(benchmark::State& s) { MovieCodec(s, kVfwHandlerMJPG); }
BENCHMARK(BM_MovieCodec_1280x720_H264)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovieCodec_1280x720_MPEG4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovieCodec_1280x720_FFV1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovieCodec_1280x720_Huffyuv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MovieCodec_1280x720_MotionJPEG)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
