// Font-matching benchmarks: the mapping of 1024 wanted names onto the
// installed faces' available list (every style), beside fontconfig's best
// match of the same names (one face a name, as ours gives).  The counter ms_per_name is the cost of one name.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fontman/fmmatch.h"
#include "fontman/fmmlib.h"
#include "fontman/fontman.h"
#include "platform/resource/libloader.h"
#include "suite/runtime/reslib.h"

namespace {

constexpr int kNames = 1024;

// Wanted names: the installed families in part, invented faces with
// classifications spread over the family-2 digits for the rest.
std::vector<std::string> WantedNames() {
  const char* known[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Nimbus Roman", "URW Gothic", "C059"};
  std::vector<std::string> names;
  // Every eighth name is an installed family, 128 of the 1,024, taken in turn: 0 gives "DejaVu
  // Sans", 8 gives "DejaVu Serif", and 48 starts the six again.
  for (int i = 0; i < kNames; ++i)
    names.push_back(i % 8 == 0 ? known[(i / 8) % 6] : "Wanted Face " + std::to_string(i));
  return names;
}

PanoseNumber Spread(int i) {
  PanoseNumber p;
  p.digit[0] = 2;
  // Digits 1 to 9 fall between 2 and 8: i = 1, d = 1 gives 2 + 5 % 7 = 7. The pattern repeats
  // every seven values of i, and digit 4 is always 6 because its factor is 7.
  for (int d = 1; d < 10; ++d) p.digit[d] = BYTE(2 + (i * (d + 3) + d) % 7);
  return p;
}

// Called for each enumerated face style. The data pointer must be the context and list pair made
// in Session; a failed add returns FALSE.
BOOL AddAvailable(LPCSTR name, DWORD* user, void* data) {
  auto* s = static_cast<std::pair<FmmContext*, FmmRecordList**>*>(data);
  return FmmListAdd(s->first, s->second, kFmmTagName, name, kFmmTagUser, user, kFmmTagEnd) == kFmmOk;
}

struct Session {
  Session() {
    library = LoadLibraryA(KINRA_BENCH_RESOURCES);
    RtSetResourceInstance(library);
    FmStartup();
    // The process id in the name keeps two runs at the same time from sharing a file.
    path = "/tmp/fontmatch_bench_" + std::to_string(getpid()) + ".dat";
    FmmOpen(&ctx, path.c_str(), 0);
    // The pair carries the address of the member, not its value, because the list starts out null
    // and the first add has to set it.
    std::pair<FmmContext*, FmmRecordList**> add{ctx, &available};
    FmEnumFaceStyles(AddAvailable, &add);
  }
  ~Session() {
    // The list is freed while its context is still open, because FmmListFree needs the context.
    if (available) FmmListFree(ctx, available);
    if (ctx) FmmClose(ctx, 0);
    std::remove(path.c_str());
    FmShutdown();
    // The resource instance is cleared before the library is freed, so the runtime is not left
    // with the handle of an unloaded module.
    RtSetResourceInstance(nullptr);
    if (library) FreeLibrary(library);
  }
  HMODULE library = nullptr;
  std::string path;
  FmmContext* ctx = nullptr;
  FmmRecordList* available = nullptr;
};

void BM_MapFonts(benchmark::State& state) {
  Session s;
  std::vector<std::string> names = WantedNames();
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh wanted list is built for each iteration and freed after it, both with the timer
    // stopped, so the time is that of FmmMapFonts.
    FmmRecordList* wanted = nullptr;
    for (int i = 0; i < kNames; ++i) {
      PanoseNumber p = Spread(i);
      uint32_t user = uint32_t(i);
      FmmListAdd(s.ctx, &wanted, kFmmTagName, names[i].c_str(), kFmmTagUser, &user, kFmmTagPanose, &p, kFmmTagEnd);
    }
    state.ResumeTiming();
    int cancelled = 0;
    FmmRecordList* result = FmmMapFonts(s.ctx, s.available, wanted, nullptr, 1, 2, &cancelled);
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    if (result) FmmListFree(s.ctx, result);
    FmmListFree(s.ctx, wanted);
    state.ResumeTiming();
  }
  // The flags give the time divided by iterations times the value. With 1.024 as the value, 2.048
  // seconds an iteration come out as 2 milliseconds a name.
  state.counters["ms_per_name"] =
      benchmark::Counter(double(kNames) * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MapFonts)->Unit(benchmark::kMillisecond);

void BM_FcFontMatch(benchmark::State& state) {
  // Loads the configuration before the loop, so its cost is not counted in the matches.
  FcInit();
  std::vector<std::string> names = WantedNames();
  for (auto _ : state) {
    for (const std::string& n : names) {
      FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(n.c_str()));
      // Both substitutions have to be done on the pattern before FcFontMatch, first the
      // configuration's rules and then the defaults for what is still unset.
      FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
      FcDefaultSubstitute(pattern);
      FcResult result;
      FcPattern* match = FcFontMatch(nullptr, pattern, &result);
      benchmark::DoNotOptimize(match);
      // The match is a pattern of its own, separate from the request, so each is destroyed.
      if (match) FcPatternDestroy(match);
      FcPatternDestroy(pattern);
    }
  }
  state.counters["ms_per_name"] =
      benchmark::Counter(double(kNames) * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FcFontMatch)->Unit(benchmark::kMillisecond);

}  // namespace
