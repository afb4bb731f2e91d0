// The open dialog's file lists beside `find`: listing a folder of 10,000
// files of the dialog's type into the entry list, and searching a tree of
// 50,000 such files (500 folders) without a query.  Counters: our time and
// find's, in milliseconds, and their ratio.  A second listing of 5,000 files
// shows how the time grows with the count: entries go one by one into a
// list kept at its exact size, so a ratio near 2 is linear, near 4
// quadratic.
//
// Each entry of the list records the file's size and times, so the search
// reads every candidate's inode; `find -type f` tells files by the
// directory's entry kinds alone and reads none.  The tree search also runs
// `find` with a test that needs each file's inode (-links), the same work
// as ours: find_stat_ms and ratio_stat.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "suite/ui/opendlgpriv.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void Touch(const std::string& path) {
  if (FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
}

const std::string& Root() {
  static std::string root;
  if (!root.empty()) return root;
  char dir[] = "/tmp/opendlg-bench-XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  root = dir;
  std::atexit([] { (void)std::system(("rm -rf " + Root()).c_str()); });
  for (int n : {5000, 10000}) {
    std::string flat = root + "/flat" + std::to_string(n);
    mkdir(flat.c_str(), 0700);
    for (int i = 0; i < n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/Scene%05d.k3d", i);
      Touch(flat + name);
    }
  }
  // 50 folders of 10 folders of 100 files.
  std::string tree = root + "/tree";
  mkdir(tree.c_str(), 0700);
  for (int a = 0; a < 50; ++a) {
    std::string top = tree + "/part" + std::to_string(a);
    mkdir(top.c_str(), 0700);
    for (int b = 0; b < 10; ++b) {
      std::string sub = top + "/shot" + std::to_string(b);
      mkdir(sub.c_str(), 0700);
      for (int i = 0; i < 100; ++i) Touch(sub + "/take" + std::to_string(i) + ".k3d");
    }
  }
  return root;
}

double FindMs(const std::string& arguments) {
  std::string command = "find " + arguments + " > /dev/null";
  auto t0 = Clock::now();
  if (std::system(command.c_str()) != 0) return 0;
  return Ms(t0, Clock::now());
}

void Report(benchmark::State& state, double ours, double find, LONG entries, double findStat = 0) {
  const double runs = double(state.iterations());
  state.counters["ms"] = ours / runs;
  state.counters["find_ms"] = find / runs;
  state.counters["ratio"] = find > 0 ? ours / find : 0;
  state.counters["entries"] = double(entries);
  if (findStat > 0) {
    state.counters["find_stat_ms"] = findStat / runs;
    state.counters["ratio_stat"] = ours / findStat;
  }
}

void ListFolder(benchmark::State& state) {
  const std::string folder = Root() + "/flat" + std::to_string(state.range(0));
  OpenDlgContext c{};
  double ours = 0, find = 0;
  LONG entries = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    OpenDlgNewLists(&c);
    OpenDlgListFolder(&c, folder.c_str(), "*.k3d");
    entries = LmGetCount(c.entries);
    ours += Ms(t0, Clock::now());
    find += FindMs(folder + " -maxdepth 1 -iname '*.k3d'");
  }
  OpenDlgFreeLists(&c);
  Report(state, ours, find, entries);
}

void SearchTree(benchmark::State& state) {
  const std::string tree = Root() + "/tree";
  OpenDlgContext c{};
  std::snprintf(c.defExt, sizeof c.defExt, "k3d");
  double ours = 0, find = 0, findStat = 0;
  LONG entries = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    OpenDlgNewLists(&c);
    OpenDlgSearchTreeAt(&c, tree.c_str(), TRUE, nullptr);
    entries = LmGetCount(c.entries);
    ours += Ms(t0, Clock::now());
    find += FindMs(tree + " -xdev -iname '*.k3d' -type f");
    findStat += FindMs(tree + " -xdev -iname '*.k3d' -type f -links +0");
  }
  OpenDlgFreeLists(&c);
  Report(state, ours, find, entries, findStat);
}

// The entries one by one into the exact-size list, as a listing would
// without batching: every append moves the whole list.
void AppendOneByOne(benchmark::State& state) {
  const LONG n = LONG(state.range(0));
  OpenDlgFileEntry e{};
  for (auto _ : state) {
    LmList list = LmCreateList();
    for (LONG i = 0; i < n; ++i) LmAppend(list, &e, LONG(sizeof e));
    LmDestroyList(list);
  }
  state.counters["entries"] = double(n);
}

}  // namespace

BENCHMARK(AppendOneByOne)->Arg(1250)->Arg(2500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ListFolder)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SearchTree)->Unit(benchmark::kMillisecond)->Iterations(2);
