// The render command on a 1280 x 960 antialiased text frame, as the program
// runs it: the render settings fetched, the main view sized to the output,
// the frame loop drawing the view through the view layer's redraw into its
// offscreen, and the frames written into a scratch movie.  One frame, and a
// 16-frame range (0-1 s at 15 fps).
//
// Beside it in the same run, each iteration:
//   the renderer's own time for the same frame (buffers made once, the
//   whole frame as one tile, as the renderer benchmark draws it), and
//   the movie write alone: the same number of 1280 x 960 frames (a frame
//   the command drew) handed to the movie writer.
// Counters: per-frame milliseconds of each (best of the iterations) and the
// ratio command / (renderer + movie write) for one frame and for sixteen.
// The command parks the renderer's buffers for the next one; the one frame
// is also timed after they were given back (cold: new buffers made and
// cleared, as for the first render after the program was idle).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "app/edit/viewhooks.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "bench/benchscene.h"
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

namespace {

constexpr int16_t kW = 1280, kH = 960;
constexpr int16_t kFps = 15;
constexpr int kMovieFrames = 16;  // 0-1 s at 15 fps

MovRenderSettings gSettings;
int32_t FetchSettings(MovRenderSettings* out) {
  *out = gSettings;
  return 1;
}

// The port a frame of the running render is copied into after it reached
// the movie (the progress step runs then, with the view at the output size).
GWorldPtr gCapture = nullptr;
void CaptureFrame(float, float) {
  View3D* v = MovGetRenderView();
  if (!gCapture || !v || !v->offscreen[0]) return;
  const RECT r = {0, 0, kW, kH};
  CopyBits(v->offscreen[0], gCapture, &r, &r, kCopyModeCopy, nullptr);
}

// Files of one run, removed at its end.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    char name[] = "/tmp/kinra-rendercmd-XXXXXX";
    if (mkdtemp(name)) path = name;
    // The program's profile goes there too, never into the user's own.
    setenv("KINRA3D_CONFIG", path.c_str(), 1);
  }
  ~ScratchFolder() {
    if (!path.empty()) {
      const std::string command = "rm -rf '" + path + "'";
      if (std::system(command.c_str()) != 0) {
      }
    }
  }
  std::string File(const char* name) const { return path + "/" + name; }
};

// The text scene in a shown view over a headless window of its own: the
// first pane's view and the head of the view list, drawn shaded; every
// object keyed where it stands, as the program's objects are.
struct CommandScene {
  HMODULE module = nullptr;
  benchscene::Lighting lighting;
  std::vector<SceneObject*> objects;
  View3D* view = nullptr;
  HWND window = nullptr;

  CommandScene() {
    module = LoadLibraryA(KINRA_RESOURCE_FILE);
    TbSetResourceModule(module);
    UserResetState();
    HeadlessClearInput();
    RndInstallRayHooks();
    gRndRayHooks = RndRayHooks{};
    gMovieHooks = MovieHooks{};
    gRenderHooks = RenderHooks{};
    EditInstallViewHooks();
    gVwHooks = VwHooks{};
    gRndViewHooks.preferenceBits = [] { return 0u; };  // no title strips or icons
    TbInitModeFlags();
    TbSetEnvFlags(ENV_MOVIES, 1);
    AppSetRunning(1);
    MovieSettings defaults;
    MovSettingsDefaults(&defaults);
    MovPutSettings(&defaults);

    EngSetCurrentTime(0.0f);
    float x = -1.0f;
    for (int which = 0; which < 2; ++which) {
      Mesh* m = benchscene::TextMesh(which);
      if (!m) continue;
      SceneObject* o = EngNewObject(kObjMesh);
      o->objectMesh = o->displayMesh = m;
      o->surface = lighting.surface;
      o->transform.rotation = {-0.6f, 0.3f, 0.1f};
      o->transform.position = {x, -0.7f, 0};
      o->transform.scale = {1, 1, 0.15f};
      x += 1.1f;
      EngAppendTopLevel(o);
      EngSetKeyNow(o);
      objects.push_back(o);
    }
    EngUpdateAllMatrices();

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "RenderCommandBench";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "RenderCommandBench", "view", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    view = EngNewView(1, nullptr, window);
    if (!view) return;
    view->shown = 1;
    view->slot = 0;
    VwSyncViewRect(view, nullptr);
    EngGetDisplaySettings(&view->display);
    EngSetViewDrawMode(view, 3);
    VwSetPaneView(1, view);
    EngSetViewList(view);
    EngInvalidateView(view);

    gSettings = MovRenderSettings{};
    gSettings.width = kW;
    gSettings.height = kH;
    gSettings.mode = 3;
    gSettings.antialias = 1;
    gSettings.depth = 24;
    gSettings.framesPerSecond = kFps;
    gSettings.end1 = 1.0f;
    gSettings.qualityCode = 4;
    gSettings.outputKind = 4;
    gSettings.outputScale = 1.0f;
    gSettings.options.antialias = 1;
    gRenderHooks.fetchRenderSettings = FetchSettings;
    gRenderHooks.redrawAllViews = VwRedrawAllViews;  // as the shell fills it
  }
  ~CommandScene() {
    EngSetViewList(nullptr);
    if (view) VwDisposeView(&view);
    VwForgetAllViews();
    VwResetPanes();
    gVwHooks = VwHooks{};
    gRenderHooks = RenderHooks{};
    gMovieHooks = MovieHooks{};
    gRndViewHooks.preferenceBits = nullptr;
    gRndViewHooks.attachWindow = nullptr;
    AppSetRunning(0);
    TbInitModeFlags();
    if (window) DestroyWindow(window);
    TbSetResourceModule(nullptr);
    if (module) FreeLibrary(module);
  }

  // The command over 0..end seconds (range mode 3: the time line's range).
  int32_t Render(const std::string& path, float end) {
    gSettings.start2 = 0.0f;
    gSettings.end2 = end;
    EngSetCurrentTime(0.0f);
    MovSetRangeMode(3);
    return MovRender(path.c_str(), nullptr, 0);
  }
};

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The renderer alone on the frame the command draws: buffers made once,
// one warm frame, then the timed one.
double RendererFrame(std::vector<uint32_t>* pixels) {
  const MacRect rect = {0, 0, kH, kW};
  RndSetupViewMapping(rect);
  FRect f;
  EngGetWorldWindow(&f);
  const float window[4] = {f.left, f.top, f.right, f.bottom};
  RenderSettings s;
  RndInitRenderSettings(&s);
  s.mode = kRenderShaded;
  s.antialias = 1;
  s.shading = 0;
  const MacPoint tile = {kH, kW};
  if (RndBeginRender(&rect, window, &tile, nullptr, nullptr, &s) != 1) return -1;
  RndRenderTiled(&rect, &rect, pixels->data(), kW);
  const auto t0 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(RndRenderTiled(&rect, &rect, pixels->data(), kW));
  benchmark::ClobberMemory();
  const double t = Seconds(t0);
  RndEndRender();
  return t;
}

// `frames` frames of the port handed to the movie writer, as the render
// output hands them: the first begins the movie, the others are written,
// then it is finished.  The whole time, or -1 on a failure.
double MovieWrite(GrafPort* port, const std::string& path, int frames) {
  MovieOutput movie{};
  TbFileSpecSetPath(&movie.file, path.c_str());
  movie.framesPerSecond = kFps;
  movie.frameRect = RECT{0, 0, kW, kH};
  movie.rangeStartSec = 0;
  movie.rangeEndSec = frames > 1 ? 1 : 0;
  movie.frameCount = frames;
  AviSetRenderContentChoice(2);
  const auto t0 = std::chrono::steady_clock::now();
  int32_t r = AviBeginMovie(port, &movie);
  for (int i = 1; i < frames && r == 0; ++i) r = AviWriteFrame(port, &movie);
  const int32_t ended = AviEndMovie(&movie);
  const double t = Seconds(t0);
  AviSetRenderContentChoice(-1);
  return r == 0 && ended == 0 ? t : -1;
}

void BM_RenderCommand_Text1280x960_AA1(benchmark::State& state) {
  ScratchFolder scratch;
  CommandScene scene;
  if (!scene.view || scratch.path.empty()) {
    state.SkipWithError("set-up");
    return;
  }
  const std::string one = scratch.File("one.avi"), movie = scratch.File("movie.avi");
  const std::string oneAlone = scratch.File("one-alone.avi"), movieAlone = scratch.File("movie-alone.avi");
  // The movie writer alone takes a copy of the command's frame, kept from
  // a first render outside the timing (which also pays the program's
  // first-use costs).
  GWorldPtr frame = nullptr;
  const RECT bounds = {0, 0, kW, kH};
  if (NewGWorld(&frame, 24, &bounds, nullptr, nullptr, 0) != 0 || !frame) {
    state.SkipWithError("frame port");
    return;
  }
  gCapture = frame;
  gRenderHooks.showProgress = CaptureFrame;
  const int32_t first = scene.Render(one, 0.0f);
  gRenderHooks.showProgress = nullptr;
  gCapture = nullptr;
  if (first != 0) {
    DisposeGWorld(frame);
    state.SkipWithError("render command");
    return;
  }
  // Pixels of the command's frame unlike its corner (the text drawn).
  int64_t drawn = 0;
  {
    const uint32_t* px = reinterpret_cast<const uint32_t*>(TbGetPortPixels(frame));
    const int32_t rowLongs = TbGetPortRowLongs(frame);
    const uint32_t corner = px[0] & 0xFFFFFF;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) drawn += (px[(size_t)y * rowLongs + x] & 0xFFFFFF) != corner;
  }
  if (getenv("ONLY1")) { for (int i = 0; i < 400; ++i) scene.Render(one, 0.0f); }
  std::vector<uint32_t> pixels((size_t)kW * kH);
  double cmd1 = 1e30, cmd16 = 1e30, cold1 = 1e30, own = 1e30, write1 = 1e30, write16 = 1e30;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    const int32_t a = scene.Render(one, 0.0f);
    const double c1 = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    const int32_t b = scene.Render(movie, 1.0f);
    const double c16 = Seconds(t0) / kMovieFrames;
    if (a != 0 || b != 0) {
      state.SkipWithError("render command");
      break;
    }
    RndFreeParkedBuffers(0);
    t0 = std::chrono::steady_clock::now();
    const int32_t c = scene.Render(one, 0.0f);
    const double cold = Seconds(t0);
    if (c != 0) {
      state.SkipWithError("render command");
      break;
    }
    const double o = RendererFrame(&pixels);
    const double w1 = MovieWrite(frame, oneAlone, 1);
    const double w16 = MovieWrite(frame, movieAlone, kMovieFrames) / kMovieFrames;
    if (o < 0 || w1 < 0 || w16 < 0) {
      state.SkipWithError("renderer or movie writer");
      break;
    }
    cmd1 = std::min(cmd1, c1);
    cmd16 = std::min(cmd16, c16);
    cold1 = std::min(cold1, cold);
    own = std::min(own, o);
    write1 = std::min(write1, w1);
    write16 = std::min(write16, w16);
    state.SetIterationTime(c16);
  }
  DisposeGWorld(frame);
  int64_t covered = 0;
  for (uint32_t p : pixels) covered += (p >> 24) != 0;
  state.counters["covered_pixels"] = (double)covered;
  state.counters["command_drawn_pixels"] = (double)drawn;
  state.counters["cmd_1frame_ms"] = cmd1 * 1e3;
  state.counters["cmd_16frames_ms_per_frame"] = cmd16 * 1e3;
  state.counters["cmd_1frame_cold_ms"] = cold1 * 1e3;
  state.counters["renderer_ms"] = own * 1e3;
  state.counters["write_1frame_ms"] = write1 * 1e3;
  state.counters["write_16frames_ms_per_frame"] = write16 * 1e3;
  state.counters["ratio_1frame"] = cmd1 / (own + write1);
  state.counters["ratio_16frames"] = cmd16 / (own + write16);
  state.counters["ratio_1frame_cold"] = cold1 / (own + write1);
}
BENCHMARK(BM_RenderCommand_Text1280x960_AA1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
