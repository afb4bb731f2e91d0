// Random input over the running program: kinra3d started on the virtual X
// server (KINRA_TEST_DISPLAY; skipped without one) with the sample scene,
// then, for KINRA_RANDOM_SECONDS (60 by default), random clicks, double
// clicks, drags, keys, menu commands and menu walks into its windows, each
// followed by a look at the program: a crash (an end with a status other
// than 0, or by a signal), a report of the sanitizers in its output, or no
// answer for 10 s of waiting, and none after an Esc either (which stops a
// long task such as Render > Play), fails the run.  A program that ends cleanly
// (File > Exit reached at random) is started again.  At the end the open
// dialogs are closed with Esc and File > Exit ends the program, which must
// end cleanly.
//
// Every input sent is a line of the run's log, in screen coordinates and
// keysyms, so that a log replays the run's input exactly: a failure names
// the seed and the log (kept in KINRA_RANDOM_FAILURES), and
// KINRA_RANDOM_REPLAY=LOG replays it.  The logs of runs that once failed
// are kept in replays/ and replayed with KINRA_RANDOM_REPLAYS=all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/user/menu.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/testsupport.h"
#include "tests/support/x11peer.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;

// Keysyms (X11/keysymdef.h).
constexpr unsigned long kEscape = 0xFF1B, kBackSpace = 0xFF08, kTab = 0xFF09, kReturn = 0xFF0D,
                        kDelete = 0xFFFF, kHome = 0xFF50, kLeft = 0xFF51, kUp = 0xFF52, kRight = 0xFF53,
                        kDown = 0xFF54, kPageUp = 0xFF55, kPageDown = 0xFF56, kEnd = 0xFF57, kF5 = 0xFFC2,
                        kF6 = 0xFFC3, kShift = 0xFFE1, kControl = 0xFFE3, kAlt = 0xFFE9;

constexpr UINT kCmdFilePrint = 57607, kCmdPrintPreview = 57608, kCmdRecentFile = 57616, kCmdAppExit = 57665,
               kCmdPlayRegistered = 32987;

// The run's numbers: xorshift, the same on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    if (!state_) state_ = 1;
  }
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // 0 .. n-1.
  int Below(int n) { return n <= 0 ? 0 : int(Next() % uint64_t(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }

 private:
  uint64_t state_;
};

// One input: its log line, which holds everything needed to send it again.
struct Input {
  std::string kind;  // click, dclick, drag, key, menu
  std::vector<long> n;
  std::string Line() const {
    std::ostringstream s;
    s << kind;
    for (long v : n) s << ' ' << v;
    return s.str();
  }
  static bool Parse(const std::string& line, Input* out) {
    std::istringstream s(line);
    if (!(s >> out->kind)) return false;
    out->n.clear();
    for (long v; s >> v;) out->n.push_back(v);
    const size_t want = out->kind == "click" || out->kind == "dclick" ? 4
                        : out->kind == "drag"                        ? 6
                        : out->kind == "key"                         ? 2
                        : out->kind == "menu"                        ? 1
                                                                     : 0;
    return want && out->n.size() == want;
  }
};

const char* const kReports[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                                "SUMMARY: UndefinedBehaviorSanitizer", "WARNING: ThreadSanitizer"};

// The first line of a sanitizer's report in the program's output, or "".
std::string ReportIn(const std::string& output) {
  for (const char* r : kReports) {
    const size_t at = output.find(r);
    if (at == std::string::npos) continue;
    const size_t start = output.rfind('\n', at);
    const size_t end = output.find('\n', at);
    return output.substr(start == std::string::npos ? 0 : start + 1,
                         end == std::string::npos ? std::string::npos : end - (start == std::string::npos ? 0 : start + 1));
  }
  return "";
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The seed of a run: KINRA_RANDOM_SEED, else one fixed seed, so that the
// suite replays the same input on every run and machine (a failure it
// finds is a change's, not the calendar's); other seeds are explored by
// naming them.
constexpr uint64_t kSuiteSeed = 20812;
uint64_t RunSeed() {
  const std::string chosen = Env("KINRA_RANDOM_SEED");
  if (!chosen.empty()) return std::strtoull(chosen.c_str(), nullptr, 10);
  return kSuiteSeed;
}

int RunSeconds() {
  const std::string chosen = Env("KINRA_RANDOM_SECONDS");
  const int s = chosen.empty() ? 60 : std::atoi(chosen.c_str());
  return s > 0 ? s : 60;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct RandomRun : desktop::Road {
  // A seeded run of `seconds`, or the replay of a log's inputs.
  RandomRun(uint64_t seed, int seconds) : seed_(seed), seconds_(seconds) {}
  explicit RandomRun(std::vector<std::string> replay, std::string name)
      : replay_(std::move(replay)), replaying_(true), name_(std::move(name)) {}

  std::vector<std::string> log;  // the inputs sent, in order
  int starts = 0;                // the program's starts
  int inputs = 0;
  std::string kept;              // where the log of a failed run was kept

  std::string FailureDetail() const override {
    std::ostringstream s;
    if (replaying_) s << "\nthe replay of " << name_ << " after " << inputs << " inputs";
    else s << "\nseed " << seed_ << " (KINRA_RANDOM_SEED=" << seed_ << "), after " << inputs << " inputs";
    if (!kept.empty()) s << "; the log replays it: KINRA_RANDOM_REPLAY=" << kept;
    return s.str();
  }

  bool Prepare(xdrive::Driver&) override {
    services = false;
    const std::string command = "KINRA3D_CONFIG='" + dir.file("config-sample") + "' '" KINRA_SAMPLE_PROGRAM "' '" +
                                dir.file("sample") + "' >'" + dir.file("sample.log") + "' 2>&1 </dev/null";
    if (std::system(command.c_str()) != 0) return Fail("the sample tool");
    sample_ = dir.file("sample/sample.k3d");
    args = {sample_};
    // Whatever a file dialog is given lands in the run's own folder.
    std::filesystem::create_directories(dir.file("work"));
    if (chdir(dir.file("work").c_str()) != 0) return Fail("the run's folder");
    return true;
  }

  bool Configure(std::map<std::string, std::string>* env) override {
    // Help opens in the program's own window, not a browser.
    (*env)["KINRA_HELP_BROWSER"] = "none";
    env_ = *env;
    return true;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    bar_ = bar;
    CollectCommands(bar);
    if (commands_.empty()) return (void)Fail("the menu bar's commands");
    log.push_back(replaying_ ? "# replay of " + name_ : "# seed " + std::to_string(seed_) + " seconds " +
                                                            std::to_string(seconds_));
    Random random(seed_);
    ++starts;
    if (!Started(x, program, title, geometry)) return Keep();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
    size_t next = 0;
    while (true) {
      std::vector<Input> batch;
      if (replaying_) {
        while (next < replay_.size() && batch.empty()) {
          Input in;
          if (Input::Parse(replay_[next++], &in)) batch.push_back(in);
        }
        if (batch.empty()) break;
      } else {
        if (std::chrono::steady_clock::now() >= end) break;
        batch = Make(random, x, program);
      }
      for (const Input& in : batch) {
        log.push_back(in.Line());
        ++inputs;
        Send(x, in);
        if (!Look(x, program, title, geometry)) return Keep();
      }
    }
    if (!Finish(x, program)) return Keep();
    WriteLog(dir.file("random.log"));
  }

 private:
  // The program's frame after a start.
  bool Started(xdrive::Driver& x, desktop::Program& program, const std::string& title, const std::string& geometry) {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return false;
    frame_ = frame.id;
    frameRect_ = frameRect;
    return desktop::Answered(x, frame_, geometry) || Fail("the program's first answer");
  }

  // The program after an input: still answering, or ended cleanly (then
  // started again); false after Fail.
  bool Look(xdrive::Driver& x, desktop::Program& program, const std::string& title, const std::string& geometry) {
    bool gone = desktop::ProcessGone(program.pid());
    if (!gone && !desktop::Answered(x, frame_, geometry) && !desktop::ProcessGone(program.pid())) {
      // A long task the input started (Render > Play over a long range, a
      // render) answers only when it ends: Esc stops it, as it stops it
      // for a user.  A program that answers nothing after that is hung.
      log.push_back("# no answer: Esc");
      x.Key(kEscape);
      if (desktop::Answered(x, frame_, geometry)) return Clean(program);
    }
    if (!gone && !desktop::Answered(x, frame_, geometry)) {
      gone = desktop::ProcessGone(program.pid());
      if (!gone) {
        Evidence(x, program);
        const std::string report = ReportIn(program.Output());
        return Fail(report.empty() ? "an answer: the program did not answer for " + std::to_string(kStepWait / 1000) +
                                         " s (windows: " + desktop::ProgramWindows(x, program) + ")"
                                   : "a clean run: " + report);
      }
    }
    const std::string report = ReportIn(program.Output());
    if (!report.empty()) return Fail("a clean run: " + report);
    if (!gone) return true;
    int status = -2;
    if (!program.Wait(kStepWait, &status)) return Fail("the end of the program that went");
    output = program.Output();
    const std::string after = ReportIn(output);
    if (!after.empty()) return Fail("a clean end: " + after);
    if (status != 0) return Fail("a clean end: the program ended with status " + std::to_string(status) +
                                 (status == -1 ? " (a signal)" : ""));
    // Ended as a user ends it: started again for the rest of the run.
    log.push_back("# the program ended; started again");
    std::remove(geometry.c_str());
    ++starts;
    if (!program.Start(args, {}, env_, dir.file("desktop-" + std::to_string(starts) + ".log")))
      return Fail("the start again");
    return Started(x, program, title, geometry);
  }

  // No report of the sanitizers in the output so far.
  bool Clean(desktop::Program& program) {
    const std::string report = ReportIn(program.Output());
    return report.empty() || Fail("a clean run: " + report);
  }

  // Dialogs closed, then File > Exit (No to a question to save), and a
  // clean end.
  bool Finish(xdrive::Driver& x, desktop::Program& program) {
    log.push_back("# the end");
    for (int i = 0; i < 12 && x.Focus() != frame_ && !desktop::ProcessGone(program.pid()); ++i) {
      // A dialog without the focus (another window took it meanwhile) is
      // given it as a user gives it: a click on its caption.
      const std::vector<xdrive::TopWindow> windows = x.WindowsOf(program.pid());
      if (i % 3 == 2 && !windows.empty() && windows.back().id != frame_) {
        const xdrive::TopWindow& top = windows.back();
        x.MovePointer(top.x + top.width / 2, top.y + 8);
        x.PointerButton(1, true);
        desktop::Pause(30);
        x.PointerButton(1, false);
        desktop::Pause(150);
      }
      x.Key(kEscape);
      desktop::Pause(150);
    }
    // Windows Esc does not close (a help window, a dialog that lost its
    // focus): closed as a window manager's close button closes them, the
    // topmost first.
    for (int round = 0; round < 12 && x.Focus() != frame_ && !desktop::ProcessGone(program.pid()); ++round) {
      const std::vector<xdrive::TopWindow> windows = x.WindowsOf(program.pid());
      for (auto w = windows.rbegin(); w != windows.rend(); ++w)
        if (w->id != frame_) {
          x.Close(w->id);
          break;
        }
      desktop::Pause(300);
    }
    // A menu left open or a view in a drag mode: Esc once more in the frame.
    x.Key(kEscape);
    desktop::Pause(150);
    const desktop::MenuKeys exit = desktop::KeysFor(bar_, kCmdAppExit);
    if (!exit.error.empty()) return Fail(exit.error);
    x.KeyWith(kAlt, (unsigned char)exit.title);
    for (unsigned long key : exit.keys) x.Key(key);
    int status = -2;
    bool ended = false;
    for (int i = 0; i < 8 && !ended; ++i) {
      ended = program.Wait(1500, &status);
      if (ended) break;
      // The question whether to save the scene: No.
      if (x.Focus() != frame_) x.Key('n');
      else if (i == 3) {
        x.KeyWith(kAlt, (unsigned char)exit.title);
        for (unsigned long key : exit.keys) x.Key(key);
      }
      // Last, the frame's own close button.
      if (i == 5) x.Close(frame_);
    }
    if (!ended) ended = program.Wait(kStepWait, &status);
    if (!ended) Evidence(x, program);
    output = program.Output();
    const std::string report = ReportIn(output);
    if (!report.empty()) return Fail("a clean end: " + report);
    if (!ended) return Fail("the end after File > Exit (windows: " + desktop::ProgramWindows(x, program) + ")");
    exitStatus = status;
    if (status != 0) return Fail("a clean end: the program ended with status " + std::to_string(status));
    return true;
  }

  // What the program was doing when it stopped answering, beside the
  // kept log: its windows' pictures and, where gdb is installed, its stack.
  void Evidence(xdrive::Driver& x, const desktop::Program& program) {
    std::filesystem::create_directories(KINRA_RANDOM_FAILURES);
    const std::string base = std::string(KINRA_RANDOM_FAILURES) + "/" + RunName();
    int i = 0;
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) {
      xdrive::Image picture;
      if (x.Grab(w.id, 0, 0, w.width, w.height, &picture))
        xdrive::WriteBmp(picture, base + "-window" + std::to_string(i++) + ".bmp");
    }
    if (access("/usr/bin/gdb", X_OK) == 0) {
      const std::string command = "/usr/bin/gdb -p " + std::to_string(program.pid()) +
                                  " -batch -ex 'thread apply all bt' >'" + base + ".stack' 2>&1 </dev/null";
      if (std::system(command.c_str()) != 0) std::cout << "no stack of the program" << std::endl;
    }
  }

  std::string RunName() const {
    return replaying_ ? "replay-" + std::filesystem::path(name_).stem().string() : "seed-" + std::to_string(seed_);
  }

  void CollectCommands(HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      if (HMENU sub = GetSubMenu(menu, i)) {
        CollectCommands(sub);
        continue;
      }
      const UINT id = GetMenuItemID(menu, i);
      // Not the commands that reach outside the run (a print queue, another
      // program) or end it before its time.
      if (id == 0 || id == UINT(-1) || id == kCmdFilePrint || id == kCmdPrintPreview || id == kCmdRecentFile ||
          id == kCmdAppExit || id == kCmdPlayRegistered)
        continue;
      if (!desktop::KeysFor(bar_, id).error.empty()) continue;
      commands_.push_back(id);
    }
  }

  // A point in one of the program's windows: most often the topmost (a
  // dialog over the frame), else any.
  void Point(Random& random, xdrive::Driver& x, const desktop::Program& program, long* px, long* py) {
    std::vector<xdrive::TopWindow> windows = x.WindowsOf(program.pid());
    xdrive::TopWindow w;
    if (windows.empty()) {
      w.x = frameRect_.left;
      w.y = frameRect_.top;
      w.width = frameRect_.width();
      w.height = frameRect_.height();
    } else {
      w = random.Below(4) ? windows.back() : windows[size_t(random.Below(int(windows.size())))];
    }
    *px = w.x + random.Below(w.width > 0 ? w.width : 1);
    *py = w.y + random.Below(w.height > 0 ? w.height : 1);
  }

  unsigned long Modifier(Random& random) {
    const int m = random.Below(10);
    return m == 0 ? kShift : m == 1 ? kControl : 0;
  }

  unsigned long AnyKey(Random& random) {
    static const unsigned long kKeys[] = {kEscape, kReturn,   kTab,   kBackSpace, kDelete, kHome, kEnd,  kLeft,
                                          kRight,  kUp,       kDown,  kPageUp,    kPageDown, kF5, kF6,   ' ',
                                          '0',     '1',       '5',    '.',        '-'};
    if (random.Below(3) == 0) return 'a' + random.Below(26);
    return kKeys[random.Below(int(sizeof kKeys / sizeof kKeys[0]))];
  }

  std::vector<Input> Make(Random& random, xdrive::Driver& x, const desktop::Program& program) {
    std::vector<Input> out;
    const int pick = random.Below(100);
    long px = 0, py = 0;
    if (pick < 30) {
      Point(random, x, program, &px, &py);
      const long button = random.Below(8) == 0 ? 3 : 1;
      out.push_back({random.Below(6) == 0 ? "dclick" : "click", {px, py, button, long(Modifier(random))}});
    } else if (pick < 45) {
      Point(random, x, program, &px, &py);
      const long tx = px + random.Between(-200, 200), ty = py + random.Between(-150, 150);
      out.push_back({"drag", {px, py, tx, ty, random.Below(10) == 0 ? 3 : 1, long(Modifier(random))}});
    } else if (pick < 75) {
      // Keys, a few at a time; Control with the frame's own keys (not
      // Print nor Exit).
      static const unsigned long kControlKeys[] = {'n', 'o', 's', 'w', 'z', 'y', 'x', 'c', 'v', kTab};
      const int count = random.Between(1, 4);
      for (int i = 0; i < count; ++i) {
        if (random.Below(6) == 0)
          out.push_back({"key", {long(kControlKeys[random.Below(int(sizeof kControlKeys / sizeof kControlKeys[0]))]),
                                 long(kControl)}});
        else
          out.push_back({"key", {long(AnyKey(random)), random.Below(8) == 0 ? long(kShift) : 0}});
      }
    } else if (pick < 88) {
      out.push_back({"menu", {long(commands_[size_t(random.Below(int(commands_.size())))])}});
    } else {
      // A walk: Alt with a title's letter, arrows, then Return or Esc.
      const int titles = GetMenuItemCount(bar_);
      char text[64] = "";
      GetMenuStringA(bar_, UINT(random.Below(titles > 0 ? titles : 1)), text, sizeof text, MF_BYPOSITION);
      const char* amp = std::strchr(text, '&');
      const char letter = amp && amp[1] ? char(std::tolower((unsigned char)amp[1])) : 'f';
      out.push_back({"key", {long(letter), long(kAlt)}});
      static const unsigned long kMoves[] = {kDown, kDown, kDown, kRight, kLeft, kUp};
      const int moves = random.Between(0, 5);
      for (int i = 0; i < moves; ++i) out.push_back({"key", {long(kMoves[random.Below(6)]), 0}});
      out.push_back({"key", {long(random.Below(3) ? kReturn : kEscape), 0}});
    }
    return out;
  }

  void Send(xdrive::Driver& x, const Input& in) {
    const auto& n = in.n;
    if (in.kind == "click" || in.kind == "dclick") {
      x.MovePointer(int(n[0]), int(n[1]));
      if (n[3]) x.KeyState((unsigned long)n[3], true);
      for (int i = 0; i < (in.kind == "dclick" ? 2 : 1); ++i) {
        x.PointerButton(unsigned(n[2]), true);
        desktop::Pause(30);
        x.PointerButton(unsigned(n[2]), false);
        desktop::Pause(30);
      }
      if (n[3]) x.KeyState((unsigned long)n[3], false);
    } else if (in.kind == "drag") {
      x.MovePointer(int(n[0]), int(n[1]));
      if (n[5]) x.KeyState((unsigned long)n[5], true);
      x.PointerButton(unsigned(n[4]), true);
      constexpr int kSteps = 8;
      for (int i = 1; i <= kSteps; ++i) {
        desktop::Pause(15);
        x.MovePointer(int(n[0] + (n[2] - n[0]) * i / kSteps), int(n[1] + (n[3] - n[1]) * i / kSteps));
      }
      desktop::Pause(15);
      x.PointerButton(unsigned(n[4]), false);
      if (n[5]) x.KeyState((unsigned long)n[5], false);
    } else if (in.kind == "key") {
      if (n[1]) x.KeyWith((unsigned long)n[1], (unsigned long)n[0]);
      else x.Key((unsigned long)n[0]);
    } else if (in.kind == "menu") {
      const desktop::MenuKeys k = desktop::KeysFor(bar_, UINT(n[0]));
      if (!k.error.empty()) return;
      x.KeyWith(kAlt, (unsigned char)k.title);
      for (unsigned long key : k.keys) x.Key(key);
    }
  }

  void WriteLog(const std::string& path) {
    std::ofstream out(path);
    for (const std::string& line : log) out << line << '\n';
  }

  // A failed run's log, kept where the suite's failures are.
  void Keep() {
    WriteLog(dir.file("random.log"));
    std::filesystem::create_directories(KINRA_RANDOM_FAILURES);
    kept = std::string(KINRA_RANDOM_FAILURES) + "/" + RunName() + ".log";
    WriteLog(kept);
  }

  uint64_t seed_ = 0;
  int seconds_ = 0;
  std::vector<std::string> replay_;
  bool replaying_ = false;
  std::string name_;
  std::string sample_;
  std::map<std::string, std::string> env_;
  HMENU bar_ = nullptr;
  std::vector<UINT> commands_;
  unsigned long frame_ = 0;
  Rect frameRect_;
};

// One run on the display, holding its lock; null without a test display.
std::unique_ptr<RandomRun> RunOnDisplay(std::unique_ptr<RandomRun> run) {
  const char* display = std::getenv("KINRA_TEST_DISPLAY");
  if (!display || !*display) return nullptr;
  const std::string cwd = std::filesystem::current_path().string();
  x11test::DisplayLock lock;
  lock.Take(display);
  run->Run(display);
  std::filesystem::current_path(cwd);
  return run;
}

#define EXPECT_CLEAN_RUN(run)                                                                      \
  EXPECT_TRUE(run->failure.empty()) << "failed at: " << run->failure << run->FailureDetail() << "\n" \
                                    << run->output.substr(run->output.size() > 6000 ? run->output.size() - 6000 : 0)

TEST(DesktopRandom, ASeededRunOfRandomInputEndsClean) {
  const std::string replay = Env("KINRA_RANDOM_REPLAY");
  std::unique_ptr<RandomRun> run;
  if (!replay.empty()) {
    run = RunOnDisplay(std::make_unique<RandomRun>(ReadLines(replay), replay));
  } else {
    const uint64_t seed = RunSeed();
    std::cout << "random input: seed " << seed << ", " << RunSeconds() << " s" << std::endl;
    run = RunOnDisplay(std::make_unique<RandomRun>(seed, RunSeconds()));
  }
  if (!run) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";
  std::cout << "random input: " << run->inputs << " inputs, " << run->starts << " starts" << std::endl;
  EXPECT_CLEAN_RUN(run);
  EXPECT_GT(run->inputs, 0);
}

// Every kept log of a run that once failed, replayed: the program comes
// through each cleanly now.  The logs replay minutes of input each, so the
// suite's run leaves them to KINRA_RANDOM_REPLAYS=all (the seeded run stays
// about a minute).
TEST(DesktopRandom, TheKeptReplaysEndClean) {
  if (Env("KINRA_RANDOM_REPLAYS") != "all") GTEST_SKIP() << "the kept replays run with KINRA_RANDOM_REPLAYS=all";
  std::vector<std::string> logs;
  if (std::filesystem::is_directory(KINRA_RANDOM_REPLAYS))
    for (const auto& entry : std::filesystem::directory_iterator(KINRA_RANDOM_REPLAYS))
      if (entry.path().extension() == ".log") logs.push_back(entry.path().string());
  std::sort(logs.begin(), logs.end());
  if (logs.empty()) GTEST_SKIP() << "no kept replays";
  for (const std::string& path : logs) {
    auto run = RunOnDisplay(std::make_unique<RandomRun>(ReadLines(path), path));
    if (!run) GTEST_SKIP() << "no test display (KINRA_TEST_DISPLAY)";
    EXPECT_CLEAN_RUN(run);
  }
}

}  // namespace
