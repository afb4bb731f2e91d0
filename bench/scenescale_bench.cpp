// Scenes at scale, as a user makes them: a DXF drawing of separate faces
// (one object each, all in one chain) imported through the import command,
// then the scene prepared (evaluation, world matrices and boxes), unique
// names made over the tree, the scene stream written and read back.  Each
// step reports its time per object at 10,000 and 100,000 faces; the time per
// object must not grow with the scene.  The save's anchor: a plain binary
// write (stdio) of the same meshes' arrays, each object's positions, edges
// and faces as they lie in memory, into a file of its own, measured right
// after the save (save_over_fwrite is the ratio).  Beside the wall-clock
// times, the *_cpu counters give the process's processor time of the same
// steps: on a loaded machine the wall clock also counts the time other
// programs held the core.  The load runs in a fresh process (this program
// started again for it), as a user's open does.  These rows are the
// libraries alone (no program started); bench_appscale has the program's.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/edit/edithooks.h"
#include "engine/evaluate.h"
#include "engine/mesh.h"
#include "engine/naming.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/files.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "render/driver.h"
#include "render/env.h"
#include "render/prim.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/dxfhooks.h"
#include "scene/dxfimport.h"
#include "scene/stream.h"

namespace {

// `count` triangles ten units apart, 10,000 to a layer (the numbers that
// name a layer's parts stay within their limit): no two touch, so each
// becomes an object of its own.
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

std::string WriteTemp(const std::string& text, const char* pattern) {
  std::string path = pattern;
  int fd = mkstemp(path.data());
  if (fd < 0) return "";
  bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
  close(fd);
  return ok ? path : "";
}

void UseResources() {
  static bool done = false;
  if (done) return;
  done = true;
  char exe[1024] = "";
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string self = n > 0 ? std::string(exe, (size_t)n) : std::string();
  std::string lib = self.substr(0, self.find_last_of('/')) + "/../resources/K3DIntl.dll";
  TbSetResourceModule(LoadLibraryA(lib.c_str()));
  // The hooks the program installs at start-up.
  RndInstallTypeHooks();
  RndInitCallbackTable();
  RndInstallViewHooks();
  EditInstallSceneHooks();
  gDxfHooks.undoReset = [] {};
  gDxfHooks.markModified = [] {};
  gDxfHooks.clearSurfaceLibraryChanged = [] {};
  gDxfHooks.messageBox = [](ConstStr255Param t) { std::fprintf(stderr, "import: %.*s\n", t[0], (const char*)t + 1); };
}

int32_t CountTree(SceneObject* o) {
  int32_t n = 0;
  EngWalkTree(
      o, [](SceneObject*, int32_t* control, void* user) -> EngStatus {
        *control = kWalkGoOn;
        ++*(int32_t*)user;
        return kEngOK;
      },
      &n);
  return n;
}

FileRec* OpenFile(const std::string& path) {
  Str255 name;
  name[0] = (unsigned char)path.size();
  std::memcpy(name + 1, path.data(), path.size());
  FileRec* f = nullptr;
  HOpen(name, 0, &f, kHOpenReadWrite);
  return f;
}

// The anchor: every mesh of the tree written with fwrite, array by array.
bool WriteMeshesPlain(SceneObject* root, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  struct Out {
    FILE* f;
    bool ok;
  } out{f, true};
  EngWalkTree(
      root,
      [](SceneObject* o, int32_t* control, void* user) -> EngStatus {
        *control = kWalkGoOn;
        auto* w = (Out*)user;
        const Mesh* m = o->objectMesh;
        if (!m) return kEngOK;
        w->ok = w->ok && std::fwrite(m, sizeof *m, 1, w->f) == 1;
        w->ok = w->ok && std::fwrite(m->positions, sizeof(Vec3), m->vertexCount, w->f) == m->vertexCount;
        w->ok = w->ok && std::fwrite(m->edges, sizeof(MeshEdge), m->edgeCount, w->f) == m->edgeCount;
        w->ok = w->ok && std::fwrite(m->faces, sizeof(MeshFace), m->faceCount, w->f) == m->faceCount;
        return kEngOK;
      },
      &out);
  return std::fclose(f) == 0 && out.ok;
}

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Reads the scene stream of `path` and links it, as the document's open
// does: 0, or the failure.  Wall and processor seconds.
EngStatus LoadScene(const std::string& path, double* wall, double* cpu) {
  SceneDocRecord back;
  std::memset(&back, 0, sizeof back);
  EnvInitDefaults(&back.environment);
  auto t = std::chrono::steady_clock::now();
  double c = CpuSeconds();
  FileRec* f = OpenFile(path);
  back.file.volume = (intptr_t)f;
  EngStatus read = ScnReadScene(&back);
  FSClose(f);
  back.file.volume = 0;
  if (read == kEngOK) {
    read = ScnLinkDocument(&back);
    if (read != kEngOK) std::fprintf(stderr, "link failed\n");
  }
  *wall = Seconds(t);
  *cpu = CpuSeconds() - c;
  return read;
}

// This program run again with --load-child PATH: its answer line is
// "status wall cpu".
EngStatus LoadInFreshProcess(const std::string& path, double* wall, double* cpu) {
  *wall = *cpu = 0;
  char exe[1024] = "";
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return kEngOutOfMemory;
  exe[n] = 0;
  std::string command = std::string("'") + exe + "' --load-child '" + path + "'";
  std::fflush(nullptr);
  FILE* p = popen(command.c_str(), "r");
  if (!p) return kEngOutOfMemory;
  int status = -1;
  const int got = std::fscanf(p, "%d %lf %lf", &status, wall, cpu);
  const int ended = pclose(p);
  return got == 3 && ended == 0 ? (EngStatus)status : (EngStatus)-1;
}

void BM_SceneOfSeparateFaces(benchmark::State& state) {
  UseResources();
  const int faces = (int)state.range(0);
  std::string dxf = WriteTemp(MakeDrawing(faces), "/tmp/kinra-scale-XXXXXX");
  std::string scn = WriteTemp("", "/tmp/kinra-scale-scn-XXXXXX");
  std::string plain = WriteTemp("", "/tmp/kinra-scale-raw-XXXXXX");
  if (dxf.empty() || scn.empty() || plain.empty()) {
    state.SkipWithError("no temporary file");
    return;
  }
  double import = 0, prepare = 0, update = 0, names = 0, save = 0, load = 0, fwrite = 0;
  double importCpu = 0, namesCpu = 0, saveCpu = 0, loadCpu = 0;
  int32_t objects = 0;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    auto t = Clock::now();
    double c = CpuSeconds();
    DxfCommandRequest request{0, 1, dxf.c_str()};
    DxfImportCommand(&request);
    import += Seconds(t);
    importCpu += CpuSeconds() - c;
    SceneObject* root = EngGetSceneRoot();
    if (!root) {
      state.SkipWithError("import failed");
      break;
    }
    objects = CountTree(root);

    t = Clock::now();
    EngPrepareScene();
    prepare += Seconds(t);

    t = Clock::now();
    EngUpdateWorldMatrices(root);
    update += Seconds(t);

    t = Clock::now();
    c = CpuSeconds();
    TbUniqueNamesInTree(root);
    names += Seconds(t);
    namesCpu += CpuSeconds() - c;

    SceneDocRecord doc;
    std::memset(&doc, 0, sizeof doc);
    EnvInitDefaults(&doc.environment);
    doc.sceneRoot = root;
    doc.surfaces = EngGetSurfaceList();
    doc.outlines = EngGetOutlineList();
    t = Clock::now();
    c = CpuSeconds();
    FileRec* f = OpenFile(scn);
    EngStatus written = ScnWriteScene(&doc, f);
    FSClose(f);
    save += Seconds(t);
    saveCpu += CpuSeconds() - c;

    t = Clock::now();
    const bool plainWritten = WriteMeshesPlain(root, plain);
    fwrite += Seconds(t);
    if (!plainWritten) {
      state.SkipWithError("plain write failed");
      break;
    }

    // The load in a fresh process (this program started again for the
    // load alone): read after this process's own scene and its deletion,
    // the heap they left made it 3-4 times slower than a user's open.
    state.PauseTiming();
    double loadWall = 0, loadCpuChild = 0;
    EngStatus read = LoadInFreshProcess(scn, &loadWall, &loadCpuChild);
    load += loadWall;
    loadCpu += loadCpuChild;
    EngDeleteScene();
    state.ResumeTiming();
    if (written != kEngOK || read != kEngOK) {
      std::fprintf(stderr, "stream: write %d, read %d\n", (int)written, (int)read);
      state.SkipWithError("stream failed");
      break;
    }
  }
  unlink(dxf.c_str());
  unlink(scn.c_str());
  unlink(plain.c_str());
  const double n = (double)state.iterations() * faces;
  state.counters["objects"] = objects;
  state.counters["import_us/face"] = import / n * 1e6;
  state.counters["prepare_us/face"] = prepare / n * 1e6;
  state.counters["update_us/face"] = update / n * 1e6;
  state.counters["names_us/face"] = names / n * 1e6;
  state.counters["save_us/face"] = save / n * 1e6;
  state.counters["load_us/face"] = load / n * 1e6;
  state.counters["fwrite_us/face"] = fwrite / n * 1e6;
  state.counters["save_over_fwrite"] = fwrite > 0 ? save / fwrite : 0;
  state.counters["import_cpu_us/face"] = importCpu / n * 1e6;
  state.counters["names_cpu_us/face"] = namesCpu / n * 1e6;
  state.counters["save_cpu_us/face"] = saveCpu / n * 1e6;
  state.counters["load_cpu_us/face"] = loadCpu / n * 1e6;
}
BENCHMARK(BM_SceneOfSeparateFaces)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load-child") == 0) {
    UseResources();
    double wall = 0, cpu = 0;
    const EngStatus read = LoadScene(argv[2], &wall, &cpu);
    std::printf("%d %.9f %.9f\n", (int)read, wall, cpu);
    std::fflush(stdout);
    _exit(0);  // the loaded scene is left to the end of the process
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
