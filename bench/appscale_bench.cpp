// Big scenes in the started program: the user's actions on a scene of the
// sample plus N separate faces, each run through the program's own start-up
// (the application object's InitInstance on the headless window system,
// with every hook it connects), at 10,000 and 100,000 faces (and 1,000,000
// with KINRA_BENCH_MILLION=1: that row takes minutes and is left out by
// default).
//
// Every size runs in processes of its own, forked from this one before any
// scene exists, so that no row measures the heap another one left behind:
//   - the making: the program started on a copy of the sample, then
//     File > Import DXF of N triangles ten units apart with the options
//     dialog's "one per layer" and "one parent" as the row says (the
//     command's time holds its undo reset), then File > Save of the copy;
//   - the open: the program started on that document (start-up to the
//     first idle pass with every view drawn), then in the same process
//     File > Save, Edit > Duplicate of one face, Undo and Redo of it, Undo
//     and Redo of a move (Object > Align of the face to another, an undoable
//     transform), Edit > Delete of one face, Object > New Text, a shaded
//     640 x 480 frame through the render command, and a click in a view.
// The peak resident size of the open's process is reported beside the
// times.  For every row the table gives the figures at each size and the
// log-log slope between the smallest and the largest (1 is linear), and
// the goals the rows are held to.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "app/shell/vexaapp.h"
#include "engine/object.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "platform/kernel/clock.h"
#include "platform/user/headless.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "scene/objmenu.h"
#include "scene/prefs.h"
#include "scene/document.h"
#include "scene/renderhooks.h"
#include "scene/rendercmd.h"
#include "tools/sample/sample.h"

namespace {

constexpr UINT kCmdImportDxf = 32773;
constexpr UINT kCmdEditDuplicate = 32779;
constexpr UINT kCmdEditClear = 32778;
constexpr int kDxfPerLayer = 1094;
constexpr int kDxfOneParent = 1095;
constexpr int kDxfFit = 1033;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The process's processor seconds: beside the wall clock, which on a shared
// machine also counts the time other programs held the core.
double Cpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// `count` triangles ten units apart, 10,000 to a layer: no two touch, so
// each becomes an object of its own.
std::string MakeDrawing(int count) {
  std::string t = "0\nSECTION\n2\nENTITIES\n";
  char buf[512];
  for (int i = 0; i < count; ++i) {
    double x = (i % 1000) * 10.0, y = (i / 1000) * 10.0;
    std::snprintf(buf, sizeof buf,
                  "0\n3DFACE\n8\nL%d\n10\n%g\n20\n%g\n30\n0\n11\n%g\n21\n%g\n31\n0\n"
                  "12\n%g\n22\n%g\n32\n1\n13\n%g\n23\n%g\n33\n1\n",
                  i / 10000, x, y, x + 1, y, x, y + 1, x, y + 1);
    t += buf;
  }
  t += "0\nENDSEC\n0\nEOF\n";
  return t;
}

// --- The started program --------------------------------------------------------------

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The messages, then idle passes until the program has nothing left to do
// (every view drawn).
void Settle(CVexaApp& app) {
  for (int round = 0; round < 50; ++round) {
    Pump();
    LONG n = 0;
    while (n < 200 && app.OnIdle(n)) ++n;
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) break;
  }
}

void Command(CVexaApp& app, UINT id) {
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
  Settle(app);
}

// The process as the program's main makes it: the headless screen, a
// configuration folder of its own (the first start's path), the clock of
// the window system standing still so that the splash screen's minimum
// showing is not waited for.
void PrepareProcess(const std::string& folder) {
  std::filesystem::create_directories(folder + "/config");
  setenv("KINRA3D_CONFIG", (folder + "/config").c_str(), 1);
  UserResetState();
  UserSetScreenSize(1024, 768);
  KernelClockSetManual(true);
  HeadlessClearMessageBoxes();
  HeadlessClearInput();
  PrefsSetFileName((folder + "/config/prefs.bin").c_str());
}

BOOL Start(CVexaApp& app, std::string& commandLine) {
  app.m_lpCmdLine = commandLine.data();
  const BOOL ok = app.InitInstance();
  Settle(app);
  return ok;
}

// The file dialog gets the typed name and Return; the options dialog its
// boxes as the row wants them, then Return.
struct ImportAnswers {
  std::string path;
  bool perLayer = false, oneParent = false;
  bool typed = false, confirmed = false;
  static BOOL Idle(void* context) {
    auto* self = static_cast<ImportAnswers*>(context);
    if (HeadlessPendingInput() > 0) return FALSE;
    HWND active = GetActiveWindow();
    if (!active || active == AppMainFrame->GetSafeHwnd()) return FALSE;
    if (!self->confirmed && GetDlgItem(active, kDxfFit)) {
      CheckDlgButton(active, kDxfPerLayer, self->perLayer ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(active, kDxfOneParent, self->oneParent ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(active, kDxfFit, BST_UNCHECKED);
      self->confirmed = true;
      HeadlessKeyPress(VK_RETURN);
      return TRUE;
    }
    if (!self->typed) {
      self->typed = true;
      HeadlessTypeText(self->path.c_str());
      HeadlessKeyPress(VK_RETURN);
      return TRUE;
    }
    return FALSE;
  }
};

// Object > New Text: the text typed into the dialog, then Return (OK).
struct TextAnswers {
  bool typed = false;
  static BOOL Idle(void* context) {
    auto* self = static_cast<TextAnswers*>(context);
    if (HeadlessPendingInput() > 0) return FALSE;
    HWND active = GetActiveWindow();
    if (!active || active == AppMainFrame->GetSafeHwnd() || self->typed) return FALSE;
    self->typed = true;
    HeadlessTypeText("Scale");
    HeadlessKeyPress(VK_RETURN);
    return TRUE;
  }
};

SceneObject* LastTopLevel() {
  SceneObject* o = EngGetSceneRoot();
  while (o && o->next) o = o->next;
  return o;
}

// The face objects: mesh objects at the top level.
int32_t CountObjects() {
  int32_t n = 0;
  EngCountObjects(EngGetSceneRoot(), &n);
  return n;
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// One line a figure: "name value".
struct Report {
  FILE* out;
  void Put(const char* name, double value) { std::fprintf(out, "%s %.9g\n", name, value); }
};

// --- The processes ----------------------------------------------------------------------

// The sample made by the sample tool's steps, into `folder`.
int MakeSample(const std::string& folder, Report& r) {
  setenv("KINRA3D_CONFIG", (folder + "/sample-config").c_str(), 1);
  SampleScene made;
  if (SampleMake(folder + "/sample", &made) != 0) return 1;
  std::filesystem::copy_file(made.documentPath, folder + "/sample.k3d",
                             std::filesystem::copy_options::overwrite_existing);
  r.Put("sample", 1);
  return 0;
}

// The sample's copy started, the faces imported, the copy saved.
int MakeScene(const std::string& folder, int faces, int options, const std::string& document, Report& r) {
  PrepareProcess(folder + "/make" + std::to_string(options));
  const std::string dxf = folder + "/faces.dxf";
  std::filesystem::copy_file(folder + "/sample.k3d", document, std::filesystem::copy_options::overwrite_existing);
  CVexaApp app;
  std::string line = document;
  if (!Start(app, line) || !AppMainFrame) return 2;
  ImportAnswers answers;
  answers.path = dxf;
  answers.perLayer = (options & 1) != 0;
  answers.oneParent = (options & 2) != 0;
  HeadlessSetIdleHook(&ImportAnswers::Idle, &answers);
  auto t = Clock::now();
  double c = Cpu();
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdImportDxf, 0), 0);
  Pump();
  const double import = Since(t);
  r.Put("import_cpu", Cpu() - c);
  HeadlessSetIdleHook(nullptr, nullptr);
  t = Clock::now();
  Settle(app);
  const double drawn = Since(t);
  if (!answers.confirmed) return 3;
  r.Put("import", import);
  r.Put("import_draw", drawn);
  r.Put("objects", CountObjects());
  t = Clock::now();
  Command(app, kCmdFileSave);
  r.Put("save", Since(t));
  r.Put("import_peak_MiB", PeakKiB() / 1024.0);
  _exit(0);  // the heap is not taken down: the process ends here
}

int OpenScene(const std::string& folder, const std::string& document, Report& r) {
  PrepareProcess(folder + "/open");
  CVexaApp app;
  std::string line = document;
  auto t = Clock::now();
  double c = Cpu();
  if (!Start(app, line) || !AppMainFrame) return 2;
  r.Put("open", Since(t));
  r.Put("open_cpu", Cpu() - c);
  r.Put("objects", CountObjects());
  r.Put("menu_items", MenuObjectItemCount(kObjNameMenuSelect));

  // A command's own time (the message sent, the messages it posted), then
  // the idle passes after it that draw the views again ("NAME_redraw").
  auto timed = [&](const char* name, UINT id) {
    auto t0 = Clock::now();
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
    r.Put(name, Since(t0));
    t0 = Clock::now();
    Settle(app);
    r.Put((std::string(name) + "_redraw").c_str(), Since(t0));
  };
  // The file as it came, written again.
  DocMarkModified();
  timed("save", kCmdFileSave);

  SceneObject* face = LastTopLevel();
  EngClearSelection();
  EngSelectObject(face);
  timed("duplicate", kCmdEditDuplicate);
  timed("undo_duplicate", kCmdEditUndo);
  timed("redo_duplicate", kCmdEditRedo);

  // A move as an undoable transform: the face put on another's place.
  SceneObject* other = EngGetSceneRoot();
  EngClearSelection();
  EngSelectObject(face);
  t = Clock::now();
  EditAlignToObject(other, face);
  Pump();
  r.Put("move", Since(t));
  t = Clock::now();
  Settle(app);
  r.Put("move_redraw", Since(t));
  timed("undo_move", kCmdEditUndo);
  timed("redo_move", kCmdEditRedo);

  EngClearSelection();
  EngSelectObject(LastTopLevel());
  timed("delete", kCmdEditClear);

  TextAnswers text;
  HeadlessSetIdleHook(&TextAnswers::Idle, &text);
  t = Clock::now();
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdObjectNewText, 0), 0);
  Pump();
  r.Put("new_text", Since(t));
  HeadlessSetIdleHook(nullptr, nullptr);
  t = Clock::now();
  Settle(app);
  r.Put("new_text_redraw", Since(t));

  // A click in the camera view's middle, then the File menu's state.
  if (CView* view = AppMainFrame->GetActiveView()) {
    RECT rc;
    GetWindowRect(view->GetSafeHwnd(), &rc);
    t = Clock::now();
    HeadlessClick((rc.left + rc.right) / 2 + 7, (rc.top + rc.bottom) / 2 + 5);
    Pump();
    r.Put("click", Since(t));
    // The File menu's items brought up to date, as its opening does.
    t = Clock::now();
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_INITMENUPOPUP, (WPARAM)GetSubMenu(GetMenu(AppMainFrame->GetSafeHwnd()), 0), 0);
    Pump();
    r.Put("file_menu", Since(t));
    t = Clock::now();
    Settle(app);
    r.Put("click_redraw", Since(t));
  }

  // One shaded 640 x 480 frame through the render command, with the
  // settings the program fetches changed to that size and mode.
  static int32_t (*fetch)(MovRenderSettings*) = gRenderHooks.fetchRenderSettings;
  gRenderHooks.fetchRenderSettings = [](MovRenderSettings* s) -> int32_t {
    const int32_t ok = fetch ? fetch(s) : 0;
    if (ok) {
      s->width = 640;
      s->height = 480;
      s->mode = 3;
      s->antialias = 0;
      s->outputScale = 1.0f;
      s->sceneRange = 0;
      s->ownRange = 1;
      s->rangeStart = 0.0f;
      s->rangeEnd = 0.0f;
    }
    return ok;
  };
  const std::string movie = folder + "/frame.bmp";
  // The frames drawn at the output size, as after the movie file dialog.
  MovSetContentOverride(2);
  t = Clock::now();
  c = Cpu();
  const int32_t rendered = MovRender(movie.c_str(), nullptr, 0);
  r.Put("frame", Since(t));
  r.Put("frame_cpu", Cpu() - c);
  r.Put("frame_status", rendered);
  r.Put("open_peak_MiB", PeakKiB() / 1024.0);
  _exit(0);
}

// Runs `body` in a forked process; its figures, read back.
template <typename Body>
std::map<std::string, double> InChild(Body body) {
  int pipes[2];
  if (pipe(pipes) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipes[0]);
    FILE* out = fdopen(pipes[1], "w");
    setvbuf(out, nullptr, _IOLBF, 0);
    Report r{out};
    const int code = body(r);
    std::fflush(out);
    _exit(code);
  }
  close(pipes[1]);
  std::map<std::string, double> figures;
  FILE* in = fdopen(pipes[0], "r");
  char name[128];
  double value;
  while (in && std::fscanf(in, "%127s %lf", name, &value) == 2) figures[name] = value;
  if (in) std::fclose(in);
  int status = 0;
  waitpid(pid, &status, 0);
  figures["exit"] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  return figures;
}

struct Scratch {
  std::string folder;
  bool sample = false;
  Scratch() {
    char dir[] = "/tmp/kinra-bench-appscale-XXXXXX";
    if (mkdtemp(dir)) folder = dir;
  }
  ~Scratch() {
    std::error_code ec;
    if (!folder.empty() && !std::getenv("KINRA_BENCH_KEEP")) std::filesystem::remove_all(folder, ec);
  }
};
Scratch& TheScratch() {
  static Scratch s;
  return s;
}

// Figures by row, then by size.
std::map<std::string, std::map<int, double>>& Table() {
  static std::map<std::string, std::map<int, double>> t;
  return t;
}

void BM_ProgramScene(benchmark::State& state) {
  Scratch& s = TheScratch();
  const int faces = (int)state.range(0);
  const int options = (int)state.range(1);
  if (s.folder.empty()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  if (!s.sample) {
    auto made = InChild([&](Report& r) { return MakeSample(s.folder, r); });
    s.sample = made["exit"] == 0;
    if (!s.sample) {
      state.SkipWithError("the sample was not made");
      return;
    }
  }
  {
    std::ofstream dxf(s.folder + "/faces.dxf", std::ios::binary);
    dxf << MakeDrawing(faces);
  }
  const std::string document = s.folder + "/faces" + std::to_string(faces) + "-" + std::to_string(options) + ".k3d";
  std::map<std::string, double> made, opened;
  for (auto _ : state) {
    made = InChild([&](Report& r) { return MakeScene(s.folder, faces, options, document, r); });
    if (made["exit"] != 0) {
      state.SkipWithError("the import or its save failed");
      return;
    }
    if (options == 0) {
      opened = InChild([&](Report& r) { return OpenScene(s.folder, document, r); });
      if (opened["exit"] != 0) {
        state.SkipWithError("the open failed");
        return;
      }
    }
  }
  static const char* kNames[] = {"import", "import_cpu", "import_draw"};
  const std::string tag = options == 0 ? "" : (options == 1 ? "[per layer]" : options == 2 ? "[one parent]" : "[per layer, one parent]");
  for (const char* n : kNames) {
    state.counters[n] = made[n];
    Table()[std::string(n) + tag][faces] = made[n];
  }
  state.counters["import_peak_MiB"] = made["import_peak_MiB"];
  if (options == 0) {
    Table()["save after import"][faces] = made["save"];
    for (const auto& [name, value] : opened) {
      if (name == "exit" || name == "frame_status") continue;
      state.counters[name] = value;
      Table()[name][faces] = value;
    }
    state.counters["frame_status"] = opened["frame_status"];
  }
  state.counters["objects"] = made["objects"];
}

void Sizes(benchmark::internal::Benchmark* b) {
  std::vector<int> sizes = {10000, 100000};
  if (const char* m = std::getenv("KINRA_BENCH_MILLION"); m && *m == '1') sizes.push_back(1000000);
  // KINRA_BENCH_SIZES=10000,30000 measures those sizes instead.
  if (const char* list = std::getenv("KINRA_BENCH_SIZES"); list && *list) {
    sizes.clear();
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
      if (int n = std::atoi(item.c_str()); n > 0) sizes.push_back(n);
  }
  for (int options = 0; options < 4; ++options)
    for (int n : sizes) b->Args({n, options});
}
BENCHMARK(BM_ProgramScene)->Apply(Sizes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The goals a row is held to at its largest size (seconds; 0: the slope alone).
double Goal(const std::string& row, int faces) {
  if (row == "open" || row == "open_cpu") return faces <= 100000 ? 2.0 : 20.0;
  if (faces == 1000000 && (row == "duplicate" || row == "delete" || row == "undo_duplicate" || row == "redo_duplicate"))
    return 0.002;
  if (faces == 1000000 && (row == "frame" || row == "frame_cpu")) return 3.0;
  if (faces == 100000 && (row == "click" || row == "file_menu")) return 0.1;
  return 0;
}

void PrintTable() {
  if (Table().empty()) return;
  std::vector<int> sizes;
  for (const auto& [row, bySize] : Table())
    for (const auto& [n, v] : bySize)
      if (std::find(sizes.begin(), sizes.end(), n) == sizes.end()) sizes.push_back(n);
  std::sort(sizes.begin(), sizes.end());
  std::printf("\n%-34s", "row (seconds)");
  for (int n : sizes) std::printf(" %12d", n);
  std::printf(" %8s  %s\n", "slope", "goals");
  for (const auto& [row, bySize] : Table()) {
    std::printf("%-34s", row.c_str());
    for (int n : sizes) {
      auto it = bySize.find(n);
      if (it == bySize.end()) std::printf(" %12s", "-");
      else std::printf(" %12.6f", it->second);
    }
    const auto first = bySize.begin(), last = std::prev(bySize.end());
    if (bySize.size() >= 2 && first->second > 0 && last->second > 0 && !(row.find("MiB") != std::string::npos))
      std::printf(" %8.2f", std::log(last->second / first->second) / std::log((double)last->first / first->first));
    else std::printf(" %8s", "-");
    std::string goals;
    for (const auto& [n, v] : bySize) {
      const double g = Goal(row, n);
      if (g <= 0) continue;
      char buf[96];
      std::snprintf(buf, sizeof buf, " %s at %d <= %g s: %s;", row.c_str(), n, g, v <= g ? "met" : "MISSED");
      goals += buf;
    }
    std::printf(" %s\n", goals.c_str());
  }
  std::printf("slope goal: <= 1.15 for every time row; peak goal: open_peak_MiB < 2048 at 1 M\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
