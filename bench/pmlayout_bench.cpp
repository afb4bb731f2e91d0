// The print layout: a 16-up sheet (4 x 4 N-up grid) of 1,000 pages built and
// walked sheet by sheet and item by item, as the print loop does, and the
// same with a booklet imposition in every grid cell.  "s_per_sheet" is the
// time of one sheet (build included, shared over the job's sheets).
#include <benchmark/benchmark.h>

#include "printman/pmlayout.h"

namespace {

PrintLayoutParams Params(int kind, int pages) {
  PrintLayoutParams p{};
  p.physical = PsRect{-1079500, 1397000, 1079500, -1397000};
  p.pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
  p.pageCount = pages;
  p.copies = 1;
  p.requestValue = 1;
  p.gapX = p.gapY = 63500;
  PrintLayoutSetKind(&p, kind, 4, 4);
  return p;
}

void Walk(benchmark::State& state, int kind) {
  PrintLayoutParams p = Params(kind, 1000);
  long long sheets = 0, items = 0;
  for (auto _ : state) {
    PrintLayout* layout = PrintLayoutAlloc();
    PrintLayoutBuild(layout, &p);
    LayoutPass pass{};
    LayoutItem item{};
    while (PrintLayoutNextSheet(layout, &pass)) {
      ++sheets;
      while (PrintLayoutNextItem(layout, &item)) {
        ++items;
        benchmark::DoNotOptimize(item);
      }
    }
    PrintLayoutFree(layout);
  }
  state.counters["sheets"] = benchmark::Counter(static_cast<double>(sheets) / state.iterations());
  state.counters["s_per_sheet"] =
      benchmark::Counter(static_cast<double>(sheets), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["items"] = benchmark::Counter(static_cast<double>(items) / state.iterations());
}

void BM_Layout16UpThousandPages(benchmark::State& state) { Walk(state, 1); }
void BM_LayoutBooklet16UpThousandPages(benchmark::State& state) { Walk(state, 3); }

BENCHMARK(BM_Layout16UpThousandPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutBooklet16UpThousandPages)->Unit(benchmark::kMillisecond);

}  // namespace
