// The program's headless start on the sample document: kinra3d started as
// `kinra3d --screen 1024x768 --screenshot FILE sample.k3d` with an empty
// configuration folder, timed from the start of the process to the first
// idle pass in which no view is out of date (the moment it writes the
// geometry file that KINRA3D_GEOMETRY_FILE names, docs/shell.md).  The
// program then writes its screenshot and ends by itself; that part is not
// timed.  Milliseconds per start.  The time holds the splash screen's
// minimum of 1.5 s from its showing (start-up waits for it before the splash
// goes), so the start's own work is the figure less about that.  No other program opens this format: no
// installable anchor (the label says so).
//
// The sample (kinra-sample's sample.k3d) is made once into a scratch folder
// by the sample tool's steps.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sample/sample.h"

extern char** environ;

namespace {

constexpr const char* kNoAnchor = "no installable anchor";
constexpr int kWaitSeconds = 60;

struct Sample {
  std::string folder;
  std::string document;
  std::string error;

  Sample() {
    char dir[] = "/tmp/kinra-bench-startup-XXXXXX";
    if (!mkdtemp(dir)) {
      error = "no scratch folder";
      return;
    }
    folder = dir;
    setenv("KINRA3D_CONFIG", (folder + "/sample-config").c_str(), 1);
    SampleScene made;
    if (SampleMake(folder + "/out", &made) != 0) {
      error = std::string("the sample failed at ") + SampleStepName(made.failedStep);
      return;
    }
    document = made.documentPath;
  }
  ~Sample() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

Sample& TheSample() {
  static Sample sample;
  return sample;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void BM_HeadlessStartOnTheSample(benchmark::State& state) {
  Sample& s = TheSample();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  // Counted over every call: with repetitions each call would otherwise
  // start at run0 again and find the last call's geometry file there.
  static int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh, empty configuration every time: the first start's path.
    const std::string here = s.folder + "/run" + std::to_string(run++);
    std::filesystem::create_directories(here);
    const std::string geometry = here + "/geometry.txt", shot = here + "/screen.png";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name != "DISPLAY" && name != "KINRA3D_CONFIG" && name != "KINRA3D_GEOMETRY_FILE") env.push_back(entry);
    }
    env.push_back("KINRA3D_CONFIG=" + here + "/config");
    env.push_back("KINRA3D_GEOMETRY_FILE=" + geometry);
    std::vector<std::string> args{KINRA3D_PROGRAM, "--screen", "1024x768", "--screenshot", shot, s.document};
    std::vector<char*> a, e;
    for (std::string& x : args) a.push_back(x.data());
    a.push_back(nullptr);
    for (std::string& x : env) e.push_back(x.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = here + "/output.txt";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int rc = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
    bool drawn = false;
    int status = 0;
    bool ended = false;
    while (rc == 0) {
      if (Exists(geometry)) {
        drawn = true;
        break;
      }
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(kWaitSeconds)) break;
      usleep(500);
    }
    state.PauseTiming();
    posix_spawn_file_actions_destroy(&actions);
    // It ends by itself after its screenshot; a program that does not is
    // stopped (the child started here).
    const auto shotStart = std::chrono::steady_clock::now();
    while (rc == 0 && !ended) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (ended) break;
      if (std::chrono::steady_clock::now() - shotStart > std::chrono::seconds(kWaitSeconds)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(1000);
    }
    state.ResumeTiming();
    if (rc != 0 || !drawn) {
      state.SkipWithError(rc != 0 ? "the program did not start" : "the views were never all drawn");
      break;
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program did not end with 0 after its screenshot");
      break;
    }
  }
  state.SetLabel(kNoAnchor);
}

BENCHMARK(BM_HeadlessStartOnTheSample)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
