// The progress service's step: 1,000,000 PrgSetPos calls with the dialog
// shown over a parent and nothing waiting in the queue.  Counters: the time
// per call and the repaints the dialog was asked for (at most 100 while it
// shows a percentage).  A second case shows the position, which repaints at
// every step: 10,000 steps there give the cost of one repaint.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/registry/registry.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/progress.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"

namespace {


int g_repaints = 0;
WNDPROC g_dialogProc = nullptr;

LRESULT CountRepaints(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == PRG_CMD_REPAINT) ++g_repaints;
  return CallWindowProcA(g_dialogProc, hwnd, message, wParam, lParam);
}

HWND Setup() {
  static HWND parent = nullptr;
  if (parent) return parent;
  char dir[] = "/tmp/progress-bench-XXXXXX";
  if (mkdtemp(dir)) setenv("KINRA3D_CONFIG", dir, 1);
  RegistryReloadForTests();
  CfgResetForTests();
  // The resource library beside the build's programs holds the template.
  char exe[4096] = "";
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self = n > 0 ? std::string(exe, size_t(n)) : std::string();
  std::string lib = self.substr(0, self.find_last_of('/')) + "/../resources/K3DIntl.dll";
  RtSetResourceInstance(RtLoadResourceLibrary(lib.c_str()));
  UiInitResources();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = "ProgressBenchParent";
  RegisterClassA(&wc);
  parent = CreateWindowExA(0, "ProgressBenchParent", "Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 600,
                           400, nullptr, nullptr, nullptr, nullptr);
  return parent;
}

void Steps(benchmark::State& state, const char* text, LONG steps) {
  HWND parent = Setup();
  double nsPerCall = 0;
  for (auto _ : state) {
    if (!PrgRun(parent, "Bench", text, nullptr, 0, steps, TRUE) || !PrgGetDialog()) {
      state.SkipWithError("no progress dialog (resource library missing?)");
      return;
    }
    g_repaints = 0;
    g_dialogProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(PrgGetDialog(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountRepaints)));
    auto start = std::chrono::steady_clock::now();
    for (LONG p = 1; p <= steps; ++p) benchmark::DoNotOptimize(PrgSetPos(p));
    auto end = std::chrono::steady_clock::now();
    PrgEnd();
    nsPerCall = std::chrono::duration<double, std::nano>(end - start).count() / steps;
  }
  state.counters["ns_per_call"] = nsPerCall;
  state.counters["repaints"] = g_repaints;
}

void BM_ProgressPercent(benchmark::State& state) { Steps(state, nullptr, 1000000); }
void BM_ProgressPosition(benchmark::State& state) { Steps(state, "rows", 10000); }

}  // namespace

BENCHMARK(BM_ProgressPercent)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressPosition)->Iterations(3)->Unit(benchmark::kMillisecond);
