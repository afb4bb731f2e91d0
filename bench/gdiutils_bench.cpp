// Path geometry: the weld's boolean operations on seeded random star-shaped
// polygons (50, 250 and 1,000 vertices within +-10^6 design units) beside
// Clipper1 and Clipper2 on the same points with even-odd fill, the combining of paths,
// a union of two curved 500-node paths, and the cutting of an 8,000-node
// fill into pieces of at most 1,500 nodes.
#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>
#if defined(KINRA_BENCH_CLIPPER2)
#include <clipper2/clipper.engine.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <vector>

#include "gdiutils/gduband.h"
#include "gdiutils/gducombine.h"

namespace {

struct Poly {
  std::vector<PathPoint> p;
  std::vector<BYTE> t;
};

Poly Star(uint32_t seed, int n, double cx, double cy, double rmin, double rmax) {
  uint32_t s = seed * 2654435761u + 7;
  auto next = [&s]() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  };
  Poly r;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * (i + 0.1 + 0.8 * (next() % 1000) / 1000.0) / n;
    double rad = rmin + (rmax - rmin) * ((next() % 10000) / 10000.0);
    r.p.push_back({static_cast<LONG>(std::lround(cx + rad * std::cos(a))), static_cast<LONG>(std::lround(cy + rad * std::sin(a)))});
    r.t.push_back(i == 0 ? PATH_MOVE | PATH_CLOSED : PATH_LINE);
  }
  r.p.push_back(r.p[0]);
  r.t.push_back(PATH_LINE | PATH_CLOSED);
  return r;
}

Poly CurvedStar(uint32_t seed, int curves, double cx, double cy) {
  Poly base = Star(seed, curves, cx, cy, 400000, 900000);
  Poly r;
  r.p.push_back(base.p[0]);
  r.t.push_back(PATH_MOVE | PATH_CLOSED);
  for (int i = 1; i <= curves; ++i) {
    PathPoint a = base.p[i - 1], b = base.p[i];
    // Control points bulge outward from the centre.
    r.p.push_back({static_cast<LONG>(a.x + (b.x - a.x) / 3 + (a.x - cx) / 10), static_cast<LONG>(a.y + (b.y - a.y) / 3 + (a.y - cy) / 10)});
    r.p.push_back({static_cast<LONG>(a.x + 2 * (b.x - a.x) / 3 + (b.x - cx) / 10), static_cast<LONG>(a.y + 2 * (b.y - a.y) / 3 + (b.y - cy) / 10)});
    r.p.push_back(b);
    r.t.push_back(PATH_CONTROL);
    r.t.push_back(PATH_CONTROL);
    r.t.push_back(i == curves ? PATH_CURVE_END | PATH_CLOSED : PATH_CURVE_END);
  }
  return r;
}

ClipperLib::Path ToClipper(const Poly& poly) {
  ClipperLib::Path c;
  for (size_t i = 0; i + 1 < poly.p.size(); ++i) c.push_back({poly.p[i].x, poly.p[i].y});
  return c;
}

// The even-odd area of a path of straight subpaths, measured by Clipper.
double EvenOddArea(const std::vector<PathPoint>& p, const std::vector<BYTE>& t, int n) {
  ClipperLib::Clipper c;
  ClipperLib::Path cur;
  for (int i = 0; i < n; ++i) {
    if (PathIsMove(t[i]) && !cur.empty()) {
      c.AddPath(cur, ClipperLib::ptSubject, true);
      cur.clear();
    }
    cur.push_back({p[i].x, p[i].y});
  }
  if (!cur.empty()) c.AddPath(cur, ClipperLib::ptSubject, true);
  ClipperLib::Paths out;
  c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  double a = 0;
  for (const auto& q : out) a += ClipperLib::Area(q);
  return a;
}

void BM_WeldVsClipper(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), op = static_cast<int>(state.range(1));
  Poly a = Star(n, n, 0, 0, 300000, 1000000), b = Star(n + 1000, n, 250000, 100000, 300000, 1000000);
  Poly both = a;
  both.p.insert(both.p.end(), b.p.begin(), b.p.end());
  both.t.insert(both.t.end(), b.t.begin(), b.t.end());
  std::vector<PathPoint> out(4000);
  std::vector<BYTE> ot(4000);
  int count = static_cast<int>(both.p.size()), rn = 0, ok = 0;
  int bounds[3] = {0, static_cast<int>(a.p.size()), count};
  GduClipPathFloat(both.p.data(), both.t.data(), count, bounds, op, out.data(), ot.data(), 4000, &rn, &ok);
  if (!ok) {
    state.SkipWithError("weld failed");
    return;
  }
  double ours = EvenOddArea(out, ot, rn);
  ClipperLib::ClipType ct = op == 0 ? ClipperLib::ctUnion : op == 1 ? ClipperLib::ctIntersection : ClipperLib::ctDifference;
  ClipperLib::Paths ref;
  {
    ClipperLib::Clipper c;
    c.AddPath(ToClipper(a), ClipperLib::ptSubject, true);
    c.AddPath(ToClipper(b), ClipperLib::ptClip, true);
    c.Execute(ct, ref, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  }
  double theirs = 0;
  size_t refNodes = 0;
  for (const auto& q : ref) {
    theirs += ClipperLib::Area(q);
    refNodes += q.size();
  }
  for (auto _ : state) {
    int bb[3] = {0, static_cast<int>(a.p.size()), count};
    GduClipPathFloat(both.p.data(), both.t.data(), count, bb, op, out.data(), ot.data(), 4000, &rn, &ok);
    benchmark::DoNotOptimize(rn);
  }
  state.counters["nodes"] = rn;
  state.counters["clipper_nodes"] = static_cast<double>(refNodes);
  state.counters["area_rel_diff"] = theirs != 0 ? std::fabs(ours - theirs) / std::fabs(theirs) : 0;
}

// The even-odd area of a Clipper result.
double ClipperArea(const ClipperLib::Paths& paths, size_t* nodes) {
  double a = 0;
  *nodes = 0;
  for (const auto& q : paths) {
    a += ClipperLib::Area(q);
    *nodes += q.size();
  }
  return a;
}

#if defined(KINRA_BENCH_CLIPPER2)
Clipper2Lib::Paths64 ToClipper2(const Poly& poly) {
  Clipper2Lib::Path64 c;
  for (size_t i = 0; i + 1 < poly.p.size(); ++i) c.push_back({poly.p[i].x, poly.p[i].y});
  return {c};
}

double Clipper2Area(const Clipper2Lib::Paths64& paths, size_t* nodes) {
  double a = 0;
  *nodes = 0;
  for (const auto& q : paths) {
    a += Clipper2Lib::Area(q);
    *nodes += q.size();
  }
  return a;
}
#endif

bool AreasAgree(double x, double y, double rel) {
  const double scale = std::max(std::fabs(x), std::fabs(y));
  return scale == 0 || std::fabs(x - y) <= rel * scale;
}

// The weld, Clipper1 and (where built) Clipper2 on the same pair in each
// iteration: the reported time is the weld's (manual time); the counters
// give the best time of each in microseconds and the weld's ratios to them
// (ratio: to Clipper1, ratio_c2: to Clipper2).  A weld that fails (a result
// over its node limit) is reported as a failure of the row, with no time
// and no ratio: a failure's time beside the Clippers' answers is no
// comparison.  The
// areas of the three answers must agree: the weld's within a ten-thousandth
// (its snapping of the second operand moves points by up to two units), the
// two Clippers' within a hundred-thousandth (they round crossings apart); a
// disagreement stops the benchmark with the areas.
void WeldBesideClipper(benchmark::State& state, const Poly& a, const Poly& b, int op) {
  Poly both = a;
  both.p.insert(both.p.end(), b.p.begin(), b.p.end());
  both.t.insert(both.t.end(), b.t.begin(), b.t.end());
  std::vector<PathPoint> out(4000);
  std::vector<BYTE> ot(4000);
  int count = static_cast<int>(both.p.size()), rn = 0, ok = 0;
  ClipperLib::Path ca = ToClipper(a), cb = ToClipper(b);
  ClipperLib::ClipType ct = op == 0 ? ClipperLib::ctUnion : op == 1 ? ClipperLib::ctIntersection : ClipperLib::ctDifference;
  auto weld = [&] {
    int bb[3] = {0, static_cast<int>(a.p.size()), count};
    GduClipPathFloat(both.p.data(), both.t.data(), count, bb, op, out.data(), ot.data(), 4000, &rn, &ok);
    benchmark::DoNotOptimize(rn);
  };
  ClipperLib::Paths ref;
  auto clipper1 = [&] {
    ClipperLib::Clipper c;
    c.AddPath(ca, ClipperLib::ptSubject, true);
    c.AddPath(cb, ClipperLib::ptClip, true);
    ref.clear();
    c.Execute(ct, ref, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  };
#if defined(KINRA_BENCH_CLIPPER2)
  Clipper2Lib::Paths64 c2a = ToClipper2(a), c2b = ToClipper2(b);
  Clipper2Lib::ClipType ct2 = op == 0   ? Clipper2Lib::ClipType::Union
                              : op == 1 ? Clipper2Lib::ClipType::Intersection
                                        : Clipper2Lib::ClipType::Difference;
  Clipper2Lib::Paths64 ref2;
  auto clipper2 = [&] {
    Clipper2Lib::Clipper64 c;
    c.AddSubject(c2a);
    c.AddClip(c2b);
    ref2.clear();
    c.Execute(ct2, Clipper2Lib::FillRule::EvenOdd, ref2);
  };
#else
  auto clipper2 = [] {};
#endif
  // The answers once, and their areas.
  weld();
  clipper1();
  clipper2();
  size_t refNodes = 0, ref2Nodes = 0;
  const double area1 = ClipperArea(ref, &refNodes);
  if (!ok) {
    state.SkipWithError("the weld failed (its result is over its node limit): no time, no ratio");
    return;
  }
  const double oursArea = EvenOddArea(out, ot, rn);
  if (!AreasAgree(oursArea, area1, 1e-4)) {
    std::fprintf(stderr, "weld area %.17g, Clipper1 %.17g\n", oursArea, area1);
    state.SkipWithError("the weld's area disagrees with Clipper1's");
    return;
  }
#if defined(KINRA_BENCH_CLIPPER2)
  const double area2 = Clipper2Area(ref2, &ref2Nodes);
  if (!AreasAgree(area1, area2, 1e-5) || !AreasAgree(oursArea, area2, 1e-4)) {
    std::fprintf(stderr, "weld area %.17g, Clipper1 %.17g, Clipper2 %.17g\n", oursArea, area1, area2);
    state.SkipWithError("the areas of the weld and Clipper1 disagree with Clipper2's");
    return;
  }
#endif
  using Clock = std::chrono::steady_clock;
  double bestOurs = 1e30, bestTheirs = 1e30, bestTwo = 1e30;
  for (auto _ : state) {
    auto t0 = Clock::now();
    weld();
    auto t1 = Clock::now();
    clipper1();
    auto t2 = Clock::now();
    clipper2();
    auto t3 = Clock::now();
    double o = std::chrono::duration<double>(t1 - t0).count(), r = std::chrono::duration<double>(t2 - t1).count();
    bestOurs = std::min(bestOurs, o);
    bestTheirs = std::min(bestTheirs, r);
    bestTwo = std::min(bestTwo, std::chrono::duration<double>(t3 - t2).count());
    state.SetIterationTime(o);
  }
  state.counters["weld_ok"] = ok;
  state.counters["nodes"] = rn;
  state.counters["clipper_nodes"] = static_cast<double>(refNodes);
  state.counters["best_us"] = bestOurs * 1e6;
  state.counters["clipper_us"] = bestTheirs * 1e6;
  state.counters["ratio"] = bestOurs / bestTheirs;
#if defined(KINRA_BENCH_CLIPPER2)
  state.counters["clipper2_nodes"] = static_cast<double>(ref2Nodes);
  state.counters["clipper2_us"] = bestTwo * 1e6;
  state.counters["ratio_c2"] = bestOurs / bestTwo;
#endif
}

// Random stars as above (50, 250 and 1,000 vertices: the weld's result of
// the last is over its node limit, so those rows report the failure).
void BM_WeldBesideClipper_RandomStars(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), op = static_cast<int>(state.range(1));
  WeldBesideClipper(state, Star(n, n, 0, 0, 300000, 1000000), Star(n + 1000, n, 250000, 100000, 300000, 1000000),
                    op);
}

// A regular polygon of n vertices whose radius swings `spikes` times
// between r0 and r1, turned by `turn` radians about (cx, cy).
Poly SpikyStar(int n, int spikes, double cx, double cy, double r0, double r1, double turn) {
  Poly r;
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    double rad = r0 + (r1 - r0) * 0.5 * (1 + std::cos(spikes * a));
    r.p.push_back({static_cast<LONG>(std::lround(cx + rad * std::cos(a + turn))),
                   static_cast<LONG>(std::lround(cy + rad * std::sin(a + turn)))});
    r.t.push_back(i == 0 ? PATH_MOVE | PATH_CLOSED : PATH_LINE);
  }
  r.p.push_back(r.p[0]);
  r.t.push_back(PATH_LINE | PATH_CLOSED);
  return r;
}

// 1,000-vertex inputs whose results fit the output: two 12-point stars, the
// second turned and moved; and two rings (a wavy circle offset by a tenth of
// its radius from another).
void BM_WeldBesideClipper_Stars1000(benchmark::State& state) {
  WeldBesideClipper(state, SpikyStar(1000, 12, 0, 0, 500000, 1000000, 0),
                    SpikyStar(1000, 12, 120000, 50000, 500000, 1000000, 0.13), static_cast<int>(state.range(0)));
}
void BM_WeldBesideClipper_OffsetRings1000(benchmark::State& state) {
  WeldBesideClipper(state, SpikyStar(1000, 40, 0, 0, 950000, 1000000, 0),
                    SpikyStar(1000, 40, 100000, 0, 950000, 1000000, 0.05), static_cast<int>(state.range(0)));
}

void BM_Clipper(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), op = static_cast<int>(state.range(1));
  Poly a = Star(n, n, 0, 0, 300000, 1000000), b = Star(n + 1000, n, 250000, 100000, 300000, 1000000);
  ClipperLib::Path ca = ToClipper(a), cb = ToClipper(b);
  ClipperLib::ClipType ct = op == 0 ? ClipperLib::ctUnion : op == 1 ? ClipperLib::ctIntersection : ClipperLib::ctDifference;
  for (auto _ : state) {
    ClipperLib::Clipper c;
    c.AddPath(ca, ClipperLib::ptSubject, true);
    c.AddPath(cb, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    c.Execute(ct, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    benchmark::DoNotOptimize(out.size());
  }
}

void BM_CombineBMinusA(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Poly a = Star(n, n, 0, 0, 300000, 1000000), b = Star(n + 1000, n, 250000, 100000, 300000, 1000000);
  std::vector<PathPoint> pa(13000), out(13000);
  std::vector<BYTE> ta(13000), ot(13000);
  int rn = 0;
  for (auto _ : state) {
    std::copy(a.p.begin(), a.p.end(), pa.begin());
    std::copy(a.t.begin(), a.t.end(), ta.begin());
    int countA = static_cast<int>(a.p.size());
    if (!GduCombinePaths(pa.data(), ta.data(), &countA, 13000, b.p.data(), b.t.data(), static_cast<int>(b.p.size()),
                         out.data(), ot.data(), 13000, &rn, 0, 1)) {
      state.SkipWithError("combine failed");
      return;
    }
  }
  state.counters["nodes"] = rn;
}

void BM_CurvedUnion(benchmark::State& state) {
  Poly a = CurvedStar(3, 166, 0, 0), b = CurvedStar(4, 166, 300000, 0);
  Poly both = a;
  both.p.insert(both.p.end(), b.p.begin(), b.p.end());
  both.t.insert(both.t.end(), b.t.begin(), b.t.end());
  std::vector<PathPoint> out(4000);
  std::vector<BYTE> ot(4000);
  int count = static_cast<int>(both.p.size()), rn = 0, ok = 0;
  for (auto _ : state) {
    int bounds[3] = {0, static_cast<int>(a.p.size()), count};
    GduClipPathFloat(both.p.data(), both.t.data(), count, bounds, 0, out.data(), ot.data(), 4000, &rn, &ok);
    if (!ok) {
      state.SkipWithError("weld failed");
      return;
    }
  }
  state.counters["input_nodes"] = count;
  state.counters["nodes"] = rn;
}

int32_t CountPiece(const PathPoint*, const BYTE*, int32_t n, uintptr_t user) {
  *reinterpret_cast<int*>(user) += 1;
  return n >= 0;
}

void BM_EnumFillPieces(benchmark::State& state) {
  Poly p = Star(99, 7999, 0, 0, 600000, 1000000);
  int pieces = 0;
  for (auto _ : state) {
    pieces = 0;
    if (!GduEnumFillPieces(p.p.data(), p.t.data(), static_cast<int>(p.p.size()), 1500, CountPiece,
                           reinterpret_cast<uintptr_t>(&pieces))) {
      state.SkipWithError("cut failed");
      return;
    }
  }
  state.counters["pieces"] = pieces;
}

}  // namespace

BENCHMARK(BM_WeldVsClipper)->ArgsProduct({{50, 250, 1000}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeldBesideClipper_RandomStars)->ArgsProduct({{50, 250, 1000}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeldBesideClipper_Stars1000)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WeldBesideClipper_OffsetRings1000)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Clipper)->ArgsProduct({{50, 250, 1000}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CombineBMinusA)->Arg(50)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurvedUnion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumFillPieces)->Unit(benchmark::kMicrosecond);
