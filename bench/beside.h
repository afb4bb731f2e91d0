// Ours beside an anchor library in the same run: each iteration runs both,
// the reported time is ours (manual time), and the best time of each comes
// back for the counters.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>

struct BesideTimes {
  double ours = 1e30;    // seconds
  double anchor = 1e30;  // seconds
};

inline BesideTimes RunBeside(benchmark::State& state, const std::function<void()>& ours,
                             const std::function<void()>& anchor) {
  using Clock = std::chrono::steady_clock;
  BesideTimes best;
  ours();
  anchor();
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours();
    auto t1 = Clock::now();
    anchor();
    auto t2 = Clock::now();
    const double o = std::chrono::duration<double>(t1 - t0).count();
    const double a = std::chrono::duration<double>(t2 - t1).count();
    best.ours = std::min(best.ours, o);
    best.anchor = std::min(best.anchor, a);
    state.SetIterationTime(o);
  }
  return best;
}
