// Putting a whole 1024 x 768 window on an X server: through shared memory
// (XShmPutImage) and through the connection (XPutImage), each frame synced,
// beside the anchor x11perf -shmput500 and -putimage500 run on the same
// server in the same run.  The server is KINRA_TEST_DISPLAY when set, else
// an Xvfb of the benchmark's own.  Microseconds per frame in "us_per_frame";
// the anchors also give their 500 x 500 time scaled to the window's pixels
// and the ratio of ours to it.
#include <benchmark/benchmark.h>
// Xlib's macros after the benchmark library's header.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/user/presenter.h"
#include "platform/user/winuser.h"
#include "platform/x11/x11presenter.h"

namespace {

constexpr int kW = 1024, kH = 768;

pid_t g_xvfb = 0;
std::string g_display;
HWND g_window = nullptr;
double g_ours[2] = {0, 0};  // [shared memory, plain] microseconds per frame

void StopXvfb() {
  if (g_xvfb > 0) {
    kill(g_xvfb, SIGTERM);
    waitpid(g_xvfb, nullptr, 0);
    g_xvfb = 0;
  }
}

// The display to use: the test display, or an Xvfb started here (stopped
// at exit), which picks a free display number itself.
const std::string& ServerName() {
  if (!g_display.empty()) return g_display;
  if (const char* d = std::getenv("KINRA_TEST_DISPLAY"); d && *d) return g_display = d;
  int fds[2];
  if (pipe(fds) != 0) return g_display;
  g_xvfb = fork();
  if (g_xvfb == 0) {
    close(fds[0]);
    // Its notes on busy display numbers are noise here.
    if (FILE* null = std::freopen("/dev/null", "w", stderr)) (void)null;
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[32] = {};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  if (n > 0) {
    g_display = ":" + std::to_string(std::atoi(buf));
    std::atexit(StopXvfb);
  } else {
    StopXvfb();
  }
  return g_display;
}

LRESULT Paint(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    for (int i = 0; i < 16; ++i) {
      RECT band{i * kW / 16, 0, (i + 1) * kW / 16, kH};
      HBRUSH b = CreateSolidBrush(RGB(i * 16, 255 - i * 16, (i * 53) & 255));
      FillRect(dc, &band, b);
      DeleteObject(b);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The presenter with one painted 1024 x 768 window; false without a server.
bool Ready() {
  if (g_window) return true;
  const std::string& display = ServerName();
  if (display.empty() || !X11PresenterOpen(display.c_str())) return false;
  WNDCLASSA wc{};
  wc.lpfnWndProc = Paint;
  wc.lpszClassName = "BenchFrame";
  RegisterClassA(&wc);
  g_window = CreateWindowExA(0, "BenchFrame", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr, nullptr,
                             nullptr);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  X11ProcessEvents();
  return true;
}

void PutFrames(benchmark::State& state, bool shm) {
  if (!Ready()) {
    state.SkipWithError("no X server (Xvfb missing?)");
    return;
  }
  X11UseSharedMemory(shm);
  if (shm && !X11UsingSharedMemory()) {
    state.SkipWithError("the server offers no MIT-SHM");
    return;
  }
  Display* dpy = static_cast<Display*>(X11Connection());
  const RECT all{0, 0, kW, kH};
  for (auto _ : state) {
    UserGetPresenter()->SurfaceChanged(g_window, all);
    XSync(dpy, False);
  }
  X11ProcessEvents();
  state.counters["us_per_frame"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}

void BM_X11_ShmPutImage_1024x768(benchmark::State& state) {
  auto start = std::chrono::steady_clock::now();
  PutFrames(state, true);
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (state.iterations()) g_ours[0] = us / double(state.iterations());
}

void BM_X11_PutImage_1024x768(benchmark::State& state) {
  auto start = std::chrono::steady_clock::now();
  PutFrames(state, false);
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  if (state.iterations()) g_ours[1] = us / double(state.iterations());
}

// Runs x11perf on the same server: milliseconds per 500 x 500 put, or a
// negative number when it could not run.
double X11perf(const char* test) {
  std::string cmd = "x11perf -display " + ServerName() + " -repeat 1 -time 2 " + test + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char line[256];
  double ms = -1;
  while (std::fgets(line, sizeof line, p)) {
    // "  24000 reps @   0.0474 msec ( 21100.0/sec): ShmPutImage 500x500 square"
    const char* at = std::strstr(line, " @ ");
    if (at && std::strstr(line, "msec")) ms = std::atof(at + 3);
  }
  pclose(p);
  return ms;
}

void Anchor(benchmark::State& state, const char* test, int ours) {
  if (!Ready()) {
    state.SkipWithError("no X server");
    return;
  }
  double ms = -1;
  for (auto _ : state) ms = X11perf(test);
  if (ms <= 0) {
    state.SkipWithError("x11perf did not run (install x11-apps)");
    return;
  }
  double perSquare = ms * 1000.0;
  double perFrame = perSquare * double(kW * kH) / (500.0 * 500.0);
  state.counters["us_per_500x500"] = perSquare;
  state.counters["us_per_frame_scaled"] = perFrame;
  if (g_ours[ours] > 0) state.counters["ours_over_anchor"] = g_ours[ours] / perFrame;
}

void BM_X11perf_shmput500(benchmark::State& state) { Anchor(state, "-shmput500", 0); }
void BM_X11perf_putimage500(benchmark::State& state) { Anchor(state, "-putimage500", 1); }

BENCHMARK(BM_X11_ShmPutImage_1024x768)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_X11_PutImage_1024x768)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_X11perf_shmput500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_X11perf_putimage500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
