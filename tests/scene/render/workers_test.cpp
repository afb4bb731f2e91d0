// Movies whose frames are drawn by worker processes: the same bytes as the
// movie the program draws alone (a keyed, moving cube, antialiased or not,
// frame counts that do and do not divide among the workers, the workers
// starting before frame 0 or after the program drew it), the same progress,
// the window showing each frame as the lone loop shows it, an Esc after a
// frame stopping where the lone loop stops, a write failing on the writer
// thread ending the movie as the lone loop's failure does, and the program
// drawing the first frames itself while the workers make their first.
// The worker pool on its own: frames handed over in order with bounded
// slots, a failed or vanished worker never a hang, frames handed on to the
// writer thread written in order until a write fails.
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/edit/vwredraw.h"
#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "platform/kernel/clock.h"
#include "platform/vfw/vfw.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/prim.h"
#include "render/view.h"
#include "scene/eventloop.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/rendercmd.h"
#include "scene/renderhooks.h"
#include "scene/renderworkers.h"
#include "tests/scene/render/keyedcube.h"
#include "tests/support/moviereader.h"
#include "tests/support/viewfixture.h"

namespace {

using testsupport::ScratchDir;

MovRenderSettings gSettings;
int32_t Fetch(MovRenderSettings* out) {
  *out = gSettings;
  return 1;
}

// What the progress step saw: each time shown, whether workers ran then,
// and an Esc posted at the progress call after frame `escAfter` (0-based).
struct Progress {
  std::vector<float> times;
  std::vector<uint32_t> shown;  // by call: a hash of the view window's pixels
  std::vector<bool> running;  // by call
  bool workersSeen = false;
  int32_t escAfter = -1;
};
Progress gProgress;
HWND gWindow = nullptr;  // the view's window

// A hash of the window's pixels as the user sees them.
uint32_t WindowHash(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  HDC dc = GetDC(window);
  uint32_t h = 2166136261u;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) h = (h ^ (uint32_t)GetPixel(dc, x, y)) * 16777619u;
  ReleaseDC(window, dc);
  return h ^ (uint32_t)(r.right - r.left) ^ ((uint32_t)(r.bottom - r.top) << 16);
}

void ShowProgress(float t, float) {
  // Call 0 comes before the first frame, call k + 1 after frame k.
  const int32_t after = (int32_t)gProgress.times.size() - 1;
  gProgress.times.push_back(t);
  gProgress.shown.push_back(WindowHash(gWindow));
  gProgress.running.push_back(MovFrameWorkersRunning());
  if (MovFrameWorkersRunning()) gProgress.workersSeen = true;
  if (after >= 0 && after == gProgress.escAfter) {
    PostMessageA(nullptr, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(nullptr, WM_KEYUP, VK_ESCAPE, 0);
  }
}

// The worker count for one render (0: not set), given back afterwards.
struct Workers {
  explicit Workers(int n) {
    if (n > 0) setenv("KINRA_RENDER_WORKERS", std::to_string(n).c_str(), 1);
  }
  ~Workers() { unsetenv("KINRA_RENDER_WORKERS"); }
};

// The keyed cube (keyedcube.h), its render's progress seen.
struct CubeScene : scenetest::KeyedCubeScene {
  CubeScene() : KeyedCubeScene({0.1f, 0.2f, 0.4f}, "RenderWorkersTest", Fetch) {
    gRenderHooks.showProgress = ShowProgress;
    gWindow = window;
  }
  ~CubeScene() {
    MovStopFrameWorkers();
    gWindow = nullptr;
  }
};

struct Rendered {
  int32_t status = -1;
  std::vector<uint8_t> bytes;  // the whole movie file
  size_t frames = 0;
  Progress progress;
  uint32_t viewFlags = 0;
};

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

MovRenderSettings Settings(int16_t mode, int16_t antialias) {
  MovRenderSettings s{};
  s.width = 64;
  s.height = 48;
  s.mode = mode;
  s.antialias = antialias;
  s.depth = 24;
  s.framesPerSecond = 15;
  s.end1 = 1.0f;
  s.qualityCode = 4;
  s.outputKind = 4;
  s.outputScale = 1.0f;
  s.options.antialias = antialias;
  return s;
}

// How the workers start: before frame 0 (the view layer makes the view's
// offscreen beforehand), or after the program drew frame 0 (without it).
enum class Start { kFrame0, kFrame1 };

// One render of 0..end s in the scene with `workers` workers.
Rendered RenderIn(CubeScene& scene, int workers, const MovRenderSettings& settings, float end,
                  int32_t escAfter, const std::string& path, Start start = Start::kFrame0) {
  Rendered out;
  if (!scene.view) return out;
  Workers forced(workers);
  const auto ready = gRenderHooks.readyOffscreen;
  if (start == Start::kFrame1) gRenderHooks.readyOffscreen = nullptr;
  gSettings = settings;
  gSettings.start2 = 0.0f;
  gSettings.end2 = end;
  gProgress = Progress{};
  gProgress.escAfter = escAfter;
  EngSetCurrentTime(0.0f);
  MovSetRangeMode(3);
  out.status = MovRender(path.c_str(), nullptr, 0);
  gRenderHooks.readyOffscreen = ready;
  EXPECT_FALSE(MovFrameWorkersRunning()) << "the workers end with the loop";
  out.progress = gProgress;
  out.viewFlags = scene.view->flags;
  out.bytes = FileBytes(path);
  out.frames = testsupport::ReadMovieFile(path).frames.size();
  return out;
}

// The same in a fresh scene.
Rendered Render(int workers, const MovRenderSettings& settings, float end, int32_t escAfter,
                const std::string& path, Start start = Start::kFrame0) {
  CubeScene scene;
  return RenderIn(scene, workers, settings, end, escAfter, path, start);
}

// Whether the workers took frame 0: they ran when its progress was shown.
bool TookFrame0(const Rendered& r) { return r.progress.running.size() > 1 && r.progress.running[1]; }

TEST(RenderWorkers, MovieIsByteForByteTheMovieDrawnAlone) {
  struct Case {
    const char* name;
    int16_t mode, antialias;
    float end;
    size_t frames;
  } cases[] = {
      // 16 frames (15 after frame 0): evenly and unevenly by 2 and 3.
      {"shaded, antialiased, 16 frames", 3, 1, 1.0f, 16},
      // 11 frames (10 after frame 0): unevenly by 2 and 3.
      {"smooth, aliased, 11 frames", 4, 0, 10.0f / 15, 11},
      // A worker's first frame takes the same samples as the program's
      // frame after all the frames before it.
      {"traced, antialiased, 6 frames", 6, 1, 5.0f / 15, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Rendered alone =
        Render(1, Settings(c.mode, c.antialias), c.end, -1, dir.file("alone.avi"));
    ASSERT_EQ(alone.status, 0);
    ASSERT_EQ(alone.frames, c.frames);
    EXPECT_FALSE(alone.progress.workersSeen);
    // The window shows each frame as it is made: the moving cube changes it.
    ASSERT_EQ(alone.progress.shown.size(), c.frames + 1);
    EXPECT_NE(alone.progress.shown[1], alone.progress.shown[c.frames]);
    for (int n : {2, 3, 8})
    for (Start start : {Start::kFrame0, Start::kFrame1}) {
      SCOPED_TRACE(n * 10 + (int)start);
      const Rendered shared =
          Render(n, Settings(c.mode, c.antialias), c.end, -1, dir.file("workers.avi"), start);
      EXPECT_EQ(shared.status, 0);
      EXPECT_TRUE(shared.progress.workersSeen) << "the frames went to workers";
      EXPECT_EQ(TookFrame0(shared), start == Start::kFrame0);
      EXPECT_EQ(shared.frames, c.frames);
      EXPECT_TRUE(shared.bytes == alone.bytes) << "movie bytes differ";
      EXPECT_EQ(shared.progress.times, alone.progress.times) << "the progress steps";
      EXPECT_EQ(shared.progress.shown, alone.progress.shown) << "the window after each frame";
      EXPECT_EQ(shared.viewFlags, alone.viewFlags);
    }
  }
}

// A traced movie made again in the same scene is the same file, and the
// same as in a scene of its own: nothing the first render left behind (the
// view sized to the output and back, the time at the end, the objects'
// screen rectangles of the view's drawings) changes what a frame shows.
TEST(RenderWorkers, TracedMovieMadeAgainInTheSameSceneIsTheSameFile) {
  ScratchDir dir;
  const MovRenderSettings s = Settings(6, 0);
  const float end = 10.0f / 15;
  const Rendered alone = Render(1, s, end, -1, dir.file("alone.avi"));
  ASSERT_EQ(alone.status, 0);
  ASSERT_EQ(alone.frames, 11u);
  CubeScene scene;
  for (int render = 0; render < 3; ++render) {
    SCOPED_TRACE(render);
    const Rendered again = RenderIn(scene, 1, s, end, -1, dir.file("again.avi"));
    ASSERT_EQ(again.status, 0);
    EXPECT_TRUE(again.bytes == alone.bytes) << "movie bytes differ";
  }
  // The cube moves: its first and last frames differ.
  const testsupport::MovieRead movie = testsupport::ReadMovieFile(dir.file("alone.avi"));
  ASSERT_EQ(movie.frames.size(), 11u);
  EXPECT_NE(movie.frames.front(), movie.frames.back());
}

// The antialiasing level of a traced movie's settings reaches its frames:
// the command leaves it where the traced drawing reads it (bits 24-27), so
// level 1 gives other pixels than level 0, with and without workers.
TEST(RenderWorkers, TracedMovieFramesTakeTheSettingsAntialiasLevel) {
  ScratchDir dir;
  const float end = 3.0f / 15;
  Rendered by[2][2];  // [level][workers > 1]
  for (int16_t level : {0, 1}) {
    MovRenderSettings s = Settings(6, 0);
    s.options.antialias = level;
    for (int shared : {0, 1}) {
      SCOPED_TRACE(level * 10 + shared);
      Rendered& r = by[level][shared];
      r = Render(shared ? 2 : 1, s, end, -1, dir.file("traced.avi"));
      ASSERT_EQ(r.status, 0);
      ASSERT_EQ(r.frames, 4u);
      EXPECT_EQ((r.viewFlags >> kViewAntialiasShift) & 0xF, (uint32_t)level);
    }
  }
  EXPECT_TRUE(by[0][1].bytes == by[0][0].bytes) << "aliased: workers and alone differ";
  EXPECT_TRUE(by[1][1].bytes == by[1][0].bytes) << "antialiased: workers and alone differ";
  EXPECT_FALSE(by[1][0].bytes == by[0][0].bytes) << "the level did not reach the traced frames";
}

// The cube keyed from outside the view, left of it, at 0 s to the middle
// of the view at 1 s; the scene evaluated at `now`.
void KeyIntoTheView(CubeScene& scene, float now) {
  SceneObject* cube = EngGetSceneRoot();
  ASSERT_TRUE(cube && scene.view);
  EngSetCurrentTime(0.0f);
  cube->transform.position = {-9.0f, -0.3f, 0};
  EngSetKeyNow(cube);
  EngSetCurrentTime(1.0f);
  cube->transform.position = {0.2f, 0.1f, 0};
  EngSetKeyNow(cube);
  EngSetCurrentTime(now);
  EngPrepareScene();
}

// The shaded drawing culls objects by their screen rectangles (and the
// 32-bit drawing draws only inside them); the render marks them when it
// sizes the view, at the time it starts.  An object moving into a view that
// is not a camera's (nothing else marks them as the keys move it) is in
// every frame of the movie as in the frame rendered alone at that time,
// alone and with workers.
TEST(RenderWorkers, AnObjectMovingIntoTheViewIsInEachFrameAsInTheFrameRenderedAlone) {
  struct Case {
    const char* name;
    int16_t mode, antialias;
  } cases[] = {
      {"smooth", 4, 0},
      {"flat, antialiased", 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const MovRenderSettings settings = Settings(c.mode, c.antialias);
    std::vector<std::vector<uint8_t>> alone;  // frames 0, 5, 10 and 15, each rendered alone
    for (int i = 0; i < 16; i += 5) {
      CubeScene scene;
      const float t = (float)((double)i / 15);
      KeyIntoTheView(scene, t);
      gSettings = settings;
      gSettings.start2 = gSettings.end2 = t;
      MovSetRangeMode(3);
      ASSERT_EQ(MovRender(dir.file("alone.avi").c_str(), nullptr, 0), 0);
      const testsupport::MovieRead m = testsupport::ReadMovieFile(dir.file("alone.avi"));
      ASSERT_EQ(m.frames.size(), 1u) << i;
      alone.push_back(m.frames[0]);
    }
    EXPECT_NE(alone.front(), alone.back()) << "the cube shows at 1 s";
    for (int workers : {1, 2}) {
      SCOPED_TRACE(workers);
      CubeScene scene;
      KeyIntoTheView(scene, 0.0f);
      const Rendered r = RenderIn(scene, workers, settings, 1.0f, -1, dir.file("movie.avi"));
      ASSERT_EQ(r.status, 0);
      const testsupport::MovieRead m = testsupport::ReadMovieFile(dir.file("movie.avi"));
      ASSERT_EQ(m.frames.size(), 16u);
      for (size_t k = 0; k < alone.size(); ++k) EXPECT_TRUE(m.frames[5 * k] == alone[k]) << "frame " << 5 * k;
    }
  }
}

TEST(RenderWorkers, EscAfterAFrameStopsWhereTheLoneLoopStops) {
  for (int32_t k : {1, 4}) {
    SCOPED_TRACE(k);
    ScratchDir dir;
    const MovRenderSettings s = Settings(3, 1);
    const Rendered alone = Render(1, s, 1.0f, k, dir.file("alone.avi"));
    EXPECT_EQ(alone.status, 0) << "a stop by the user is no failure";
    EXPECT_EQ(alone.frames, (size_t)k + 1);
    for (Start start : {Start::kFrame0, Start::kFrame1}) {
      SCOPED_TRACE((int)start);
      const Rendered shared = Render(3, s, 1.0f, k, dir.file("workers.avi"), start);
      EXPECT_EQ(shared.status, alone.status);
      EXPECT_TRUE(shared.progress.workersSeen) << "the frames went to workers";
      EXPECT_EQ(TookFrame0(shared), start == Start::kFrame0);
      EXPECT_EQ(shared.frames, alone.frames);
      EXPECT_TRUE(shared.bytes == alone.bytes);
      EXPECT_EQ(shared.progress.times, alone.progress.times);
    }
  }
}

// The movie file may hold only the first `k` frames: the write of frame k
// fails (the library's size limit, as a full disk would).  With workers the
// rows go to the writer thread, whose failure the loop meets frames later:
// it ends with the lone loop's status, at the failed frame's time, with the
// same file (the frames before it, finished as the failed write leaves it).
TEST(RenderWorkers, AWriteThatFailsMidMovieEndsItAsTheLoneLoopEndsIt) {
  ScratchDir dir;
  const MovRenderSettings s = Settings(3, 1);
  const float end = 1.0f;  // 16 frames
  const Rendered whole = Render(1, s, end, -1, dir.file("whole.avi"));
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(whole.frames, 16u);
  // The file: the header area (4096 bytes and the movie list's 12), each
  // frame's chunk, the index (8 and 16 a frame).
  const uint64_t chunk = (whole.bytes.size() - 4096 - 12 - 8) / 16 - 16;
  ASSERT_EQ(4096 + 12 + 16 * (chunk + 16) + 8, whole.bytes.size());
  for (uint64_t k : {1u, 6u, 13u}) {
    SCOPED_TRACE(k);
    const ULONGLONG limit = VfwSetFileSizeLimit(4096 + 12 + k * (chunk + 16) + 8);
    Rendered alone;
    float aloneTime = -1.0f;
    {
      CubeScene scene;
      alone = RenderIn(scene, 1, s, end, -1, dir.file("alone.avi"));
      aloneTime = EngGetCurrentTime();
    }
    EXPECT_NE(alone.status, 0) << "the write of frame " << k << " fails";
    EXPECT_EQ(alone.frames, k);
    for (int n : {2, 8})
      for (Start start : {Start::kFrame0, Start::kFrame1}) {
        SCOPED_TRACE(n * 10 + (int)start);
        CubeScene scene;
        const Rendered shared = RenderIn(scene, n, s, end, -1, dir.file("workers.avi"), start);
        EXPECT_TRUE(shared.progress.workersSeen) << "the frames went to workers";
        EXPECT_EQ(shared.status, alone.status);
        EXPECT_EQ(shared.frames, alone.frames);
        EXPECT_TRUE(shared.bytes == alone.bytes) << "movie bytes differ";
        EXPECT_EQ(EngGetCurrentTime(), aloneTime) << "the time the loop ends at";
      }
    VfwSetFileSizeLimit(limit);
  }
}

// A movie made again of the same view drawn the same way starts its workers
// before frame 0 when its last frame 0 said they pay (the count not set);
// a view of another size has its frame 0 timed in the program again.
// Frames drawn in the program are held up 250 ms, so that frame 0's time
// times the frames comes past what the workers' start is worth.
int32_t (*gRedraw)(View3D*) = nullptr;
int32_t SlowInTheProgram(View3D* view) {
  if (!MovInFrameWorker()) usleep(250000);
  return gRedraw(view);
}

TEST(RenderWorkers, AMovieMadeAgainStartsItsWorkersBeforeFrame0WhenItsFrame0WasSlow) {
  if (MovRenderWorkerCount() < 2) GTEST_SKIP() << "one CPU: no workers";
  ScratchDir dir;
  const MovRenderSettings s = Settings(3, 1);
  MovRenderSettings wider = s;
  wider.width += 4;
  const float end = 10.0f / 15;  // 11 frames
  const Rendered alone = Render(1, s, end, -1, dir.file("alone.avi"));
  ASSERT_EQ(alone.status, 0);
  CubeScene scene;
  // A one-frame movie first, its frame 0 taking no time (the manual clock
  // stands still): no other test's view is taken for this one, and its
  // frame 0 says nothing of what the workers are worth.
  KernelClockSetManual(true);
  ASSERT_EQ(RenderIn(scene, 1, s, 0.0f, -1, dir.file("one.avi")).status, 0);
  KernelClockSetManual(false);
  gRedraw = gRenderHooks.redrawView;
  gRenderHooks.redrawView = SlowInTheProgram;
  const struct {
    const char* name;
    const MovRenderSettings* settings;
    bool tookFrame0;
  } steps[] = {
      {"frame 0 timed in the program", &s, false},
      {"made again", &s, true},
      {"wider: timed again", &wider, false},
      {"wider, made again", &wider, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const Rendered r = RenderIn(scene, 0, *step.settings, end, -1, dir.file("chosen.avi"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.progress.workersSeen) << "the frames went to workers";
    EXPECT_EQ(TookFrame0(r), step.tookFrame0);
    if (step.settings == &s) EXPECT_TRUE(r.bytes == alone.bytes) << "movie bytes differ";
  }
  gRenderHooks.redrawView = gRedraw;
}

// Workers forked before frame 0 of a view whose last frame 0 took 4 ms (on
// the manual clock) leave frames 0, 1 and 2 to the program, which draws
// them while the workers make their first frames (12 ms of it); the movie,
// the progress and the window after each frame are those of the lone loop.
int32_t gProgramFramesWhileWorkersRan = 0;
int32_t FourMsInTheProgram(View3D* view) {
  if (!MovInFrameWorker()) {
    KernelClockAdvance(4);
    if (MovFrameWorkersRunning()) ++gProgramFramesWhileWorkersRan;
  }
  return gRedraw(view);
}

TEST(RenderWorkers, WorkersForkedBeforeACheapFrame0LeaveTheFirstFramesToTheProgram) {
  ScratchDir dir;
  const MovRenderSettings s = Settings(3, 1);
  const float end = 10.0f / 15;  // 11 frames
  const Rendered alone = Render(1, s, end, -1, dir.file("alone.avi"));
  ASSERT_EQ(alone.status, 0);
  CubeScene scene;
  KernelClockSetManual(true);
  gRedraw = gRenderHooks.redrawView;
  gRenderHooks.redrawView = FourMsInTheProgram;
  // Frame 0 timed in the program: 4 ms.
  ASSERT_EQ(RenderIn(scene, 1, s, end, -1, dir.file("timed.avi")).status, 0);
  for (int n : {2, 8}) {
    SCOPED_TRACE(n);
    gProgramFramesWhileWorkersRan = 0;
    const Rendered r = RenderIn(scene, n, s, end, -1, dir.file("workers.avi"));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(TookFrame0(r)) << "forked before frame 0";
    EXPECT_EQ(gProgramFramesWhileWorkersRan, 3) << "frames 0, 1 and 2 drawn in the program";
    EXPECT_TRUE(r.bytes == alone.bytes) << "movie bytes differ";
    EXPECT_EQ(r.progress.times, alone.progress.times);
    // (Before frame 0 the window shows what the last render left.)
    ASSERT_EQ(r.progress.shown.size(), alone.progress.shown.size());
    EXPECT_TRUE(std::equal(r.progress.shown.begin() + 1, r.progress.shown.end(), alone.progress.shown.begin() + 1))
        << "the window after each frame";
  }
  gRenderHooks.redrawView = gRedraw;
  KernelClockSetManual(false);
}

// Without a set count the program times frame 0 (4 ms on the manual clock)
// and starts workers after it when the frames left come to 50 ms of drawing
// or more; they then leave the frames that fit into a worker's first frame
// (12 ms: frames 1, 2 and 3) to the program, which draws them meanwhile.
// Fewer frames stay in the program.  Either way the movie, the progress and
// the window after each frame are those of the lone loop.
TEST(RenderWorkers, TheProgramsOwnCountStartsWorkersForALightMovieLongEnoughToGain) {
  if (MovRenderWorkerCount() < 2) GTEST_SKIP() << "one CPU: no workers";
  const struct {
    const char* name;
    float end;
    bool workers;
    int32_t programFramesWhileWorkersRan;
  } cases[] = {
      {"16 frames: 60 ms after frame 0", 1.0f, true, 3},
      {"11 frames: 40 ms after frame 0", 10.0f / 15, false, 0},
  };
  const MovRenderSettings s = Settings(3, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Rendered alone = Render(1, s, c.end, -1, dir.file("alone.avi"));
    ASSERT_EQ(alone.status, 0);
    CubeScene scene;
    KernelClockSetManual(true);
    gRedraw = gRenderHooks.redrawView;
    gRenderHooks.redrawView = FourMsInTheProgram;
    gProgramFramesWhileWorkersRan = 0;
    const Rendered r = RenderIn(scene, 0, s, c.end, -1, dir.file("chosen.avi"), Start::kFrame1);
    gRenderHooks.redrawView = gRedraw;
    KernelClockSetManual(false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.progress.workersSeen, c.workers);
    EXPECT_EQ(gProgramFramesWhileWorkersRan, c.programFramesWhileWorkersRan);
    EXPECT_TRUE(r.bytes == alone.bytes) << "movie bytes differ";
    EXPECT_EQ(r.progress.times, alone.progress.times);
    EXPECT_EQ(r.progress.shown, alone.progress.shown) << "the window after each frame";
  }
}

// ---- the pool on its own ------------------------------------------------------

constexpr size_t kBytes = 5000;  // not a whole page

// Frame j's bytes: j and the byte's place.
int32_t PatternFrame(int32_t j, uint8_t* out, size_t bytes, void*) {
  for (size_t b = 0; b < bytes; ++b) out[b] = (uint8_t)(j * 31 + b);
  return 0;
}
int32_t FailsAtFive(int32_t j, uint8_t* out, size_t bytes, void* c) { return j == 5 ? 0x50000 : PatternFrame(j, out, bytes, c); }
int32_t VanishesAtFourProc(int32_t j, uint8_t* out, size_t bytes, void* c) {
  if (j == 4) _exit(3);
  return PatternFrame(j, out, bytes, c);
}

TEST(RenderWorkers, PoolHandsOverFramesInOrder) {
  for (int32_t workers : {2, 3, 8}) {
    SCOPED_TRACE(workers);
    ASSERT_TRUE(MovStartFrameWorkers(workers, 10, kBytes, PatternFrame, nullptr));
    std::vector<uint8_t> want(kBytes);
    const uint8_t* got = nullptr;
    for (int32_t j = 0; j < 10; ++j) {
      int32_t status = -1;
      ASSERT_EQ(MovNextWorkerFrame(), j);
      ASSERT_EQ(MovTakeWorkerFrame(&got, nullptr, &status), kMovWorkerFrame) << j;
      EXPECT_EQ(status, 0);
      ASSERT_NE(got, nullptr);
      PatternFrame(j, want.data(), kBytes, nullptr);
      EXPECT_TRUE(std::memcmp(got, want.data(), kBytes) == 0) << "frame " << j;
    }
    // Past the last frame there is nothing to wait for.
    int32_t status = 0;
    EXPECT_EQ(MovTakeWorkerFrame(&got, nullptr, &status), kMovWorkerGone);
    EXPECT_FALSE(MovFrameWorkersRunning());
  }
}

// A worker held up on a frame leaves the frames after it to the others:
// frame 0 waits (10 s at most) until frame 2 is drawn, which a worker that
// drew every n-th frame would have to draw after frame 0 itself.
int gGate[2] = {-1, -1};
int32_t FrameZeroAwaitsFrameTwo(int32_t j, uint8_t* out, size_t bytes, void* c) {
  if (j == 0) {
    pollfd p{gGate[0], POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return 0x70000;
  }
  const int32_t r = PatternFrame(j, out, bytes, c);
  if (j == 2 && write(gGate[1], "x", 1) != 1) return 0x70000;
  return r;
}

TEST(RenderWorkers, PoolFramesGoToTheWorkersFreeForThem) {
  ASSERT_EQ(pipe(gGate), 0);
  ASSERT_TRUE(MovStartFrameWorkers(2, 10, kBytes, FrameZeroAwaitsFrameTwo, nullptr));
  std::vector<uint8_t> want(kBytes);
  const uint8_t* got = nullptr;
  for (int32_t j = 0; j < 10; ++j) {
    int32_t status = -1;
    ASSERT_EQ(MovTakeWorkerFrame(&got, nullptr, &status), kMovWorkerFrame) << j;
    EXPECT_EQ(status, 0) << "frame " << j;
    ASSERT_NE(got, nullptr);
    PatternFrame(j, want.data(), kBytes, nullptr);
    EXPECT_TRUE(std::memcmp(got, want.data(), kBytes) == 0) << "frame " << j;
  }
  MovStopFrameWorkers();
  close(gGate[0]);
  close(gGate[1]);
}

TEST(RenderWorkers, PoolFailuresAndStopsEndTheWaitWithoutAHang) {
  const uint8_t* got = nullptr;
  int32_t status = 0;
  // A failed frame is handed over with its status.
  ASSERT_TRUE(MovStartFrameWorkers(3, 9, kBytes, FailsAtFive, nullptr));
  for (int32_t j = 0; j < 5; ++j) ASSERT_EQ(MovTakeWorkerFrame(&got, nullptr, &status), kMovWorkerFrame);
  EXPECT_EQ(MovTakeWorkerFrame(&got, nullptr, &status), kMovWorkerFrame);
  EXPECT_EQ(status, 0x50000);
  MovStopFrameWorkers();
  EXPECT_FALSE(MovFrameWorkersRunning());

  // A worker that ends before its frame: the wait ends and the pool stops.
  ASSERT_TRUE(MovStartFrameWorkers(2, 9, kBytes, VanishesAtFourProc, nullptr));
  for (int32_t j = 0; j < 4; ++j) ASSERT_EQ(MovTakeWorkerFrame(&got, nullptr, &status), kMovWorkerFrame);
  EXPECT_EQ(MovTakeWorkerFrame(&got, nullptr, &status), kMovWorkerGone);
  EXPECT_FALSE(MovFrameWorkersRunning());

  // The wait's check stops it: the check's answer comes back.
  static int32_t calls = 0;
  calls = 0;
  // A worker that never finishes its frame (the pool's stop kills it).
  auto never = [](int32_t, uint8_t*, size_t, void*) -> int32_t {
    for (;;) pause();
  };
  ASSERT_TRUE(MovStartFrameWorkers(2, 4, kBytes, never, nullptr));
  auto check = []() -> int32_t { return ++calls == 3 ? 0x60000 : 0; };
  EXPECT_EQ(MovTakeWorkerFrame(&got, check, &status), kMovWorkerStopped);
  EXPECT_EQ(status, 0x60000);
  EXPECT_EQ(calls, 3);
  MovStopFrameWorkers();
  EXPECT_FALSE(MovFrameWorkersRunning());
  // Too few frames or workers start nothing.
  EXPECT_FALSE(MovStartFrameWorkers(1, 9, kBytes, PatternFrame, nullptr));
  EXPECT_FALSE(MovStartFrameWorkers(4, 1, kBytes, PatternFrame, nullptr));
}

// What the writer thread was given, in its order (read by the test's thread
// only after MovHandedFrameFailure waited for the writes).
std::vector<std::vector<uint8_t>> gWritten;
int32_t Record(const uint8_t* rows, size_t bytes, void* failAt) {
  gWritten.emplace_back(rows, rows + bytes);
  return (int)gWritten.size() - 1 == *static_cast<int*>(failAt) ? 0x40000 : 0;
}
// Gives up a wait after about 10 s (a slot never given back would hang it).
int32_t GiveUpLate() {
  static int calls = 0;
  return ++calls % 500 == 0 ? 0x70000 : 0;
}

// Frames handed on to the writer thread are written in order, each slot
// given back after its write (more frames than slots come through), and
// the first failed write is reported once, with its frame, and ends the
// writes; frames taken and not handed on still give their slot back at the
// next take.
TEST(RenderWorkers, PoolWritesTheFramesHandedOnInOrderUntilAWriteFails) {
  for (int failAt : {-1, 6}) {
    SCOPED_TRACE(failAt);
    gWritten.clear();
    constexpr int32_t kFrames = 20;  // slots: 2 a worker
    ASSERT_TRUE(MovStartFrameWorkers(3, kFrames, kBytes, PatternFrame, nullptr));
    int32_t handed = 0;
    for (int32_t j = 0; j < kFrames; ++j) {
      const uint8_t* got = nullptr;
      int32_t status = -1;
      ASSERT_EQ(MovTakeWorkerFrame(&got, GiveUpLate, &status), kMovWorkerFrame) << j;
      ASSERT_EQ(status, 0);
      // Every third frame stays with the caller; the rest skip the first byte.
      if (j % 3 == 2) continue;
      ASSERT_TRUE(MovHandOnTakenFrame(got + 1, kBytes - 1, Record, &failAt)) << j;
      ++handed;
      EXPECT_FALSE(MovHandOnTakenFrame(got + 1, kBytes - 1, Record, &failAt)) << "a frame is handed on once";
    }
    int32_t index = -1;
    const int32_t failed = MovHandedFrameFailure(true, &index);
    std::vector<uint8_t> want(kBytes);
    if (failAt < 0) {
      EXPECT_EQ(failed, 0);
      ASSERT_EQ(gWritten.size(), (size_t)handed);
    } else {
      EXPECT_EQ(failed, 0x40000);
      EXPECT_EQ(index, 9) << "the 7th frame handed on is frame 9";
      ASSERT_EQ(gWritten.size(), (size_t)failAt + 1) << "nothing written after the failure";
      EXPECT_EQ(MovHandedFrameFailure(true, &index), 0) << "reported once";
    }
    for (size_t w = 0, j = 0; w < gWritten.size(); ++j) {
      if (j % 3 == 2) continue;
      PatternFrame((int32_t)j, want.data(), kBytes, nullptr);
      EXPECT_TRUE(gWritten[w] == std::vector<uint8_t>(want.begin() + 1, want.end())) << "frame " << j;
      ++w;
    }
    MovStopFrameWorkers();
  }
}

TEST(RenderWorkers, WorkerCountFollowsTheSetting) {
  const struct {
    const char* value;
    int32_t want;
  } cases[] = {{"1", 1}, {"3", 3}, {"0", 1}, {"99", 8}};
  for (const auto& c : cases) {
    setenv("KINRA_RENDER_WORKERS", c.value, 1);
    EXPECT_EQ(MovRenderWorkerCount(), c.want) << c.value;
  }
  unsetenv("KINRA_RENDER_WORKERS");
  const int32_t n = MovRenderWorkerCount();
  EXPECT_GE(n, 1);
  EXPECT_LE(n, 8);
}

}  // namespace
