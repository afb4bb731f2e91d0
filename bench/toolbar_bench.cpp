// Toolbar benchmarks: one idle command-update pass over a frame with nine
// docked toolbars of the application's shape (the frame has no handlers,
// so every tool is routed and disabled), and a repaint of the 31-tool bar.
// Microseconds per iteration.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/user/winuser.h"
#include "suite/runtime/reslib.h"
#include "suite/ui/frames.h"
#include "suite/ui/settings.h"
#include "suite/ui/toolbar.h"
#include "suite/ui/toolitem.h"

namespace {

struct Bars {
  CWinApp app;
  WHalvoSDIFrameWnd frame;
  std::vector<ToolRecord> tools;
  std::vector<FlyoutRecord> flyouts;
  WHalvoToolBar* big = nullptr;

  Bars() {
    char exe[MAX_PATH] = "";
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = n > 0 ? std::string(exe, size_t(n)) : std::string();
    std::string lib = self.substr(0, self.find_last_of('/')) + "/../resources/K3DIntl.dll";
    HINSTANCE res = RtLoadResourceLibrary(lib.c_str());
    RtSetResourceInstance(res);
    AfxSetResourceHandle(res);
    WLibSettings s{};
    s.appFolder = "/tmp/";
    s.identity1 = "Kinra 3D";
    s.identity2 = "Halvo";
    s.barsSubPath = "";
    WLibSetSettings(&s);
    // 55 buttons, 6 flyout buttons with a current tool, 7 separators.
    for (UINT i = 0; i < 55; ++i) tools.push_back({32001 + i, 0, ToolCreateButton, 0, int(i)});
    for (UINT i = 0; i < 6; ++i) tools.push_back({32101 + i, 0, ToolCreateCurrentFlyoutButton, 0, 55 + int(i)});
    for (int i = 0; i < 7; ++i) tools.push_back({0, 0, ToolCreateSeparator, 0, 0});
    flyouts = {{32101, 1, 32037}, {32102, 2, 32040}, {32103, 5, 32046},
               {32104, 8, 32049}, {32105, 9, 32051}, {32106, 10, 32055}};
    RECT r{0, 0, 1000, 700};
    frame.Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, r);
    app.m_pMainWnd = &frame;
    frame.EnableDocking(CBRS_ALIGN_ANY);
    ToolbarInit(tools.data(), int(tools.size()), 260, 130, 0, 0, "Kinra", flyouts.data(), int(flyouts.size()),
                nullptr, TRUE);
    ToolbarMakeBarList(&frame, nullptr);
    // The nine bars' tool counts, the 31-tool bar among them.
    const int counts[] = {10, 2, 4, 3, 31, 8, 3, 6, 3};
    UINT next = 32001;
    for (int b = 0; b < 9; ++b) {
      std::vector<UINT> ids;
      for (int i = 0; i < counts[b]; ++i) {
        if (i && i % 5 == 0) ids.push_back(0);
        ids.push_back(next);
        next = next == 32055 ? 32001 : next + 1;
      }
      auto* bar = new WHalvoToolBar;
      bar->Create(&frame, UINT(b + 1), TB_BAR_STYLE | WS_VISIBLE, TB_BAR_CONTROL_ID);
      bar->EnableDocking(CBRS_ALIGN_ANY);
      bar->SetItems(ids.data(), int(ids.size()));
      frame.DockToolBar(bar, AFX_IDW_DOCKBAR_TOP, nullptr);
      if (counts[b] == 31) big = bar;
    }
    frame.RecalcLayout();
    // The first paint loads the fonts and button images: not measured.
    ::InvalidateRect(big->m_hWnd, nullptr, TRUE);
    ::UpdateWindow(big->m_hWnd);
  }
};

Bars& TheBars() {
  static Bars* bars = new Bars;  // kept to the end of the run
  return *bars;
}

void BM_IdleUpdateNineBars(benchmark::State& state) {
  Bars& b = TheBars();
  for (auto _ : state) b.frame.SendIdleUpdate(TRUE);
}
BENCHMARK(BM_IdleUpdateNineBars)->Unit(benchmark::kMicrosecond);

void BM_RepaintThirtyOneToolBar(benchmark::State& state) {
  Bars& b = TheBars();
  for (auto _ : state) {
    ::InvalidateRect(b.big->m_hWnd, nullptr, TRUE);
    ::UpdateWindow(b.big->m_hWnd);
  }
}
BENCHMARK(BM_RepaintThirtyOneToolBar)->Unit(benchmark::kMicrosecond);

}  // namespace
